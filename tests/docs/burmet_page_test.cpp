// The manual's page of BURMET.INP (docs/burmet-input.md) against the soil-curve generator as it is.
// - The readers' lines are found in the readers' own sources (burmet/*.cpp): every call of the section
//   reader with its location code, the section titles and heading-line counts, and the fields of the
//   program that each line fills. The scan is strict: a read whose location it cannot work out, a check
//   that names another location than the line it checks, a second reader object or a line read past the
//   section reader fail the test, so that a new line cannot slip past it. Every line so found must have its
//   row on the page with the names of its values, and every row of the page must be a line the readers
//   read: taking a row out, or leaving one for a line that is gone, fails.
// - The bundled decks (examples/*/BURMET.INP) name every value line in a comment "* CODE  NAMES" above it.
//   Each such line, with its last value replaced by a letter, must make BURMET refuse the deck at that
//   code, and the page's row for the code must carry the names the comment gives. Comment lines must not
//   change SOIL.10.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = testsupport::source_dir();
const std::string kPage = kRoot + "/docs/burmet-input.md";
const std::vector<std::string> kDecks = {"examples/case/BURMET.INP", "examples/jacket/BURMET.INP",
                                         "examples/tfile/BURMET.INP"};

bool identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

// `word` stands in `text` with no letter, digit or underscore right before or after it.
bool has_word(std::string_view text, std::string_view word) {
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + 1)) {
    const bool start = at == 0 || !identifier_char(text[at - 1]);
    const std::size_t end = at + word.size();
    const bool stop = end >= text.size() || !identifier_char(text[end]) || !identifier_char(word.back());
    if (start && stop) return true;
  }
  return false;
}

// A location as the page and the scan give it: a code, or the base of a family "base + index".
struct Location {
  std::int32_t code = 0;
  bool family = false;
  bool operator<(const Location& o) const { return code != o.code ? code < o.code : family < o.family; }
  bool operator==(const Location& o) const { return code == o.code && family == o.family; }
};
std::string to_string(const Location& l) { return std::to_string(l.code) + (l.family ? " + index" : ""); }

// ---- The page: the rows of its tables whose heading's first cell is "Location".

struct PageRow {
  Location location;
  std::vector<std::string> cells;
  std::string text;
  int line = 0;
};

std::vector<std::string> table_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|') {
      cells.push_back(testsupport::trim_space(cell));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

std::vector<PageRow> page_rows(std::vector<std::string>& errors) {
  const auto lines = testsupport::read_lines(kPage);
  std::vector<PageRow> rows;
  const std::regex fixed(R"(^(\d+)$)");
  const std::regex family(R"(^(\d+) \+ [A-Za-z]+$)");
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].rfind("|", 0) != 0 || lines[k + 1].rfind("|---", 0) != 0) continue;
    const bool locations = table_cells(lines[k]).front() == "Location";
    std::size_t r = k + 2;
    for (; r < lines.size() && lines[r].rfind("|", 0) == 0; ++r) {
      if (!locations) continue;
      PageRow row;
      row.cells = table_cells(lines[r]);
      row.text = lines[r];
      row.line = static_cast<int>(r + 1);
      std::smatch m;
      if (std::regex_match(row.cells.front(), m, fixed)) {
        row.location = {std::stoi(m[1]), false};
      } else if (std::regex_match(row.cells.front(), m, family)) {
        row.location = {std::stoi(m[1]), true};
      } else {
        errors.push_back("page line " + std::to_string(row.line) + ": no location code in its first cell");
        continue;
      }
      rows.push_back(row);
    }
    k = r - 1;
  }
  return rows;
}

// ---- The readers: every call of the section reader in burmet/*.cpp.

enum class ReadKind { Section, Text, Value };

struct SourceRead {
  ReadKind kind = ReadKind::Value;
  Location location;
  std::string title;            // Section: as the messages print it
  std::string heading_lines;    // Section: the count of heading lines
  std::set<std::string> names;  // the program's fields that the line fills
  std::string where;            // file:line
};

struct Scan {
  std::vector<SourceRead> reads;
  std::vector<std::string> errors;
};

// The text of a call's arguments, split at the commas outside brackets; `open` is at the "(".
std::vector<std::string> call_arguments(const std::string& text, std::size_t open, std::size_t& close) {
  std::vector<std::string> args;
  std::string arg;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = open + 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' && text[i - 1] != '\\') quoted = !quoted;
    if (!quoted && (c == '(' || c == '[' || c == '{')) ++depth;
    if (!quoted && (c == ')' || c == ']' || c == '}')) {
      if (depth == 0) {
        args.push_back(testsupport::trim_space(arg));
        close = i;
        return args;
      }
      --depth;
    }
    if (!quoted && depth == 0 && c == ',') {
      args.push_back(testsupport::trim_space(arg));
      arg.clear();
    } else {
      arg += c;
    }
  }
  close = text.size();
  return args;
}

std::string without_line_comments(const std::string& source) {
  std::istringstream in(source);
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    for (std::size_t at = line.find("//"); at != std::string::npos; at = line.find("//", at + 2)) {
      if (at == 0 || line[at - 1] == ' ') {
        line.erase(at);
        break;
      }
    }
    out += line + "\n";
  }
  return out;
}

// The per-kind values of the KindText table of the curve sections: kind -> field -> value as written.
std::map<std::string, std::map<std::string, std::string>> kind_table(const std::string& text, Scan& scan) {
  std::map<std::string, std::map<std::string, std::string>> table;
  const auto start = text.find("struct KindText {");
  if (start == std::string::npos) return table;
  const auto end = text.find("};", start);
  std::vector<std::string> fields;
  const std::regex member(R"(\n\s*[\w:<>]+\s+(\w+);)");
  const std::string body = text.substr(start, end - start);
  for (std::sregex_iterator it(body.begin(), body.end(), member), stop; it != stop; ++it) fields.push_back((*it)[1]);
  const std::regex entry(R"(case Kind::(\w+):\s*(?:default:\s*)?return \{([^;]*)\};)");
  for (std::sregex_iterator it(text.begin(), text.end(), entry), stop; it != stop; ++it) {
    std::size_t close = 0;
    const std::string list = "(" + std::string((*it)[2]) + ")";
    const auto values = call_arguments(list, 0, close);
    if (values.size() != fields.size()) {
      scan.errors.push_back("KindText entry of kind " + std::string((*it)[1]) + " does not match its fields");
      continue;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) table[(*it)[1]][fields[i]] = values[i];
  }
  if (table.empty()) scan.errors.push_back("the KindText table has no entries the scan can read");
  return table;
}

// The fields a region of code assigns: "s.NAME = ", "c.NAME(...) = " and the like; for each the kind of
// the "case Kind::X:" branch it stands in ("" outside such a branch) and the statement it begins.
struct Assignment {
  std::string name;
  std::string kind;
  std::string statement;
};
std::vector<Assignment> assignments(const std::string& region) {
  std::vector<Assignment> found;
  const std::regex assign(R"(\b[sc]\.([A-Z][A-Z0-9]*)\b(\([^;=]*?\))?\s*[*+/-]?=(?!=))");
  const std::regex label(R"(case Kind::(\w+):|break;|\})");
  std::vector<std::pair<std::size_t, std::string>> kinds;  // position -> active kind from there on
  for (std::sregex_iterator it(region.begin(), region.end(), label), stop; it != stop; ++it) {
    kinds.emplace_back(static_cast<std::size_t>(it->position()), (*it)[1].matched ? std::string((*it)[1]) : "");
  }
  for (std::sregex_iterator it(region.begin(), region.end(), assign), stop; it != stop; ++it) {
    const auto at = static_cast<std::size_t>(it->position());
    std::string kind;
    for (const auto& [pos, k] : kinds) {
      if (pos < at) kind = k;
    }
    const auto end = region.find(';', at);
    found.push_back({(*it)[1], kind, region.substr(at, end - at)});
  }
  return found;
}

Scan scan_readers() {
  Scan scan;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(kRoot + "/burmet")) {
    if (e.path().extension() == ".cpp" && e.path().filename() != "input_lines.cpp") files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) scan.errors.push_back("no reader sources under burmet/");
  const std::set<std::string> reads{"text_line", "open_section", "value_line", "value", "scaled_value"};
  const std::set<std::string> checks{"scale", "check_scaled"};
  const std::set<std::string> accessors{"val", "values"};
  const std::regex call(R"(\brd\.(\w+)\()");
  const std::regex bypass(R"(\b(LINERD|read_value_line)\s*\()");
  const std::regex reader_object(R"(\bSectionReader\s*&?\s+(\w+)\b)");
  const std::regex fixed(R"(^(\d+)$)");
  const std::regex family(R"(^(\d+) \+ \w+$)");
  const std::regex kind_field(R"(^kt\.(\w+)( \+ \w+)?$)");
  const std::regex field(R"(^[sc]\.([A-Z][A-Z0-9]*)\b)");
  const std::regex value_index(R"(\bv\[(\d+)\])");

  for (const fs::path& file : files) {
    const std::string text = without_line_comments(testsupport::read_file(file.string()));
    const std::string name = file.filename().string();
    auto where = [&](std::size_t at) {
      return name + ":" + std::to_string(1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    };
    for (std::sregex_iterator it(text.begin(), text.end(), bypass), stop; it != stop; ++it) {
      scan.errors.push_back(where(static_cast<std::size_t>(it->position())) + ": a line read past the section reader");
    }
    for (std::sregex_iterator it(text.begin(), text.end(), reader_object), stop; it != stop; ++it) {
      if ((*it)[1] != "rd") {
        scan.errors.push_back(where(static_cast<std::size_t>(it->position())) + ": a section reader not named rd");
      }
    }
    const auto kinds = kind_table(text, scan);
    std::vector<std::int32_t> locations;
    if (std::smatch m; std::regex_search(text, m, std::regex(R"(\blocations\[\]\s*=\s*\{([^}]*)\})"))) {
      std::istringstream in(std::regex_replace(std::string(m[1]), std::regex(","), " "));
      for (std::int32_t v = 0; in >> v;) locations.push_back(v);
    }

    struct Call {
      std::size_t at = 0, end = 0;
      std::string method;
      std::vector<std::string> args;
    };
    std::vector<Call> calls;
    for (std::sregex_iterator it(text.begin(), text.end(), call), stop; it != stop; ++it) {
      Call c;
      c.at = static_cast<std::size_t>(it->position());
      c.method = (*it)[1];
      c.args = call_arguments(text, c.at + it->length() - 1, c.end);
      if (accessors.count(c.method) != 0) continue;
      if (reads.count(c.method) == 0 && checks.count(c.method) == 0) {
        scan.errors.push_back(where(c.at) + ": rd." + c.method + " is a call the scan does not know");
        continue;
      }
      calls.push_back(c);
    }

    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Call& c = calls[i];
      if (reads.count(c.method) == 0) continue;
      // The region of the line: up to the next line read or the end of the function.
      std::size_t region_end = text.find("\n}", c.end);
      for (std::size_t j = i + 1; j < calls.size(); ++j) {
        if (reads.count(calls[j].method) != 0) {
          region_end = std::min(region_end, calls[j].at);
          break;
        }
      }
      if (region_end == std::string::npos) region_end = text.size();
      const std::string region = text.substr(c.end, region_end - c.end);
      for (std::size_t j = i + 1; j < calls.size() && calls[j].at < region_end; ++j) {
        if (checks.count(calls[j].method) != 0 && calls[j].args.front() != c.args.front()) {
          scan.errors.push_back(where(calls[j].at) + ": rd." + calls[j].method + " names " + calls[j].args.front() +
                                " for the line read at " + c.args.front());
        }
      }

      SourceRead base;
      base.kind = c.method == "open_section" ? ReadKind::Section : c.method == "text_line" ? ReadKind::Text : ReadKind::Value;
      base.where = where(c.at);
      const std::string out = c.method == "scaled_value" ? c.args.back() : c.args.size() > 1 ? c.args[1] : "";
      std::smatch m;
      if (base.kind != ReadKind::Section && std::regex_search(out, m, field)) base.names.insert(m[1]);
      const auto assigned = assignments(region);

      // One line read for every kind of the curve sections when its location comes from their table.
      std::vector<std::string> instances{""};
      if (c.args.front().rfind("kt.", 0) == 0) {
        instances.clear();
        for (const auto& [kind, _] : kinds) instances.push_back(kind);
      }
      for (const std::string& kind : instances) {
        auto value_of = [&](const std::string& arg) {
          std::smatch f;
          if (kind.empty() || !std::regex_match(arg, f, kind_field)) return arg;
          const auto at = kinds.at(kind).find(f[1]);
          return at == kinds.at(kind).end() ? std::string("?") : at->second + std::string(f[2]);
        };
        const std::string location = value_of(c.args.front());
        std::vector<std::pair<Location, std::int32_t>> codes;  // location, index into `locations` or -1
        if (std::regex_match(location, m, fixed)) {
          codes.push_back({{std::stoi(m[1]), false}, -1});
        } else if (std::regex_match(location, m, family)) {
          codes.push_back({{std::stoi(m[1]), true}, -1});
        } else if (location == "locations[i]" && !locations.empty()) {
          for (std::size_t k = 0; k < locations.size(); ++k) codes.push_back({{locations[k], false}, static_cast<std::int32_t>(k)});
        } else {
          scan.errors.push_back(base.where + ": the location " + c.args.front() + " is a form the scan does not know");
          continue;
        }
        for (const auto& [loc, index] : codes) {
          SourceRead r = base;
          r.location = loc;
          if (r.kind == ReadKind::Section) {
            r.title = value_of(c.args.at(1));
            r.heading_lines = c.args.at(2);
            if (r.title.size() < 2 || r.title.front() != '"' || std::regex_search(r.heading_lines, std::regex(R"(\D)"))) {
              scan.errors.push_back(r.where + ": a section whose title or heading lines the scan cannot read");
            }
            r.title = r.title.substr(1, r.title.size() - 2);
          }
          for (const Assignment& a : assigned) {
            if (a.name == "IERR" || (!a.kind.empty() && a.kind != kind)) continue;
            if (index >= 0) {
              std::smatch v;
              if (!std::regex_search(a.statement, v, value_index) || std::stoi(v[1]) != index) continue;
            }
            r.names.insert(a.name);
          }
          scan.reads.push_back(r);
        }
      }
    }
  }
  return scan;
}

bool row_carries(const PageRow& row, const SourceRead& r) {
  if (!(row.location == r.location)) return false;
  if (r.kind == ReadKind::Section) {
    const bool count = std::find(row.cells.begin(), row.cells.end(), r.heading_lines) != row.cells.end();
    return count && row.text.find("\"" + r.title + "\"") != std::string::npos;
  }
  return std::all_of(r.names.begin(), r.names.end(), [&](const std::string& n) { return has_word(row.text, n); });
}

std::string describe(const SourceRead& r) {
  std::string s = r.where + ": location " + to_string(r.location);
  if (r.kind == ReadKind::Section) return s + ", section \"" + r.title + "\" with " + r.heading_lines + " heading lines";
  s += r.kind == ReadKind::Text ? " (text line)" : "";
  for (const auto& n : r.names) s += " " + n;
  return s;
}

TEST(BurmetPage, EveryLineTheReadersReadHasItsRowWithTheNamesOfItsValues) {
  const Scan scan = scan_readers();
  for (const auto& e : scan.errors) ADD_FAILURE() << e;
  // The scan reads the three readers: the label, the first section and the last one at least.
  std::set<Location> seen;
  for (const auto& r : scan.reads) seen.insert(r.location);
  for (const Location l : {Location{200, false}, Location{215, false}, Location{1700, true}, Location{1550, true}}) {
    EXPECT_EQ(seen.count(l), 1u) << "the scan found no read at " << to_string(l);
  }
  std::vector<std::string> errors;
  const auto rows = page_rows(errors);
  for (const auto& e : errors) ADD_FAILURE() << e;
  std::vector<std::string> missing;
  for (const SourceRead& r : scan.reads) {
    if (std::none_of(rows.begin(), rows.end(), [&](const PageRow& row) { return row_carries(row, r); })) {
      missing.push_back(describe(r));
    }
  }
  EXPECT_TRUE(missing.empty()) << "lines the readers read without their row on docs/burmet-input.md:\n"
                               << [&] {
                                    std::string s;
                                    for (const auto& m : missing) s += "  " + m + "\n";
                                    return s;
                                  }();
}

TEST(BurmetPage, EveryRowOfThePageIsALineTheReadersRead) {
  const Scan scan = scan_readers();
  std::set<Location> read;
  for (const auto& r : scan.reads) read.insert(r.location);
  std::vector<std::string> errors;
  for (const PageRow& row : page_rows(errors)) {
    EXPECT_EQ(read.count(row.location), 1u)
        << "docs/burmet-input.md line " << row.line << ": no reader reads location " << to_string(row.location);
  }
  for (const auto& e : errors) ADD_FAILURE() << e;
}

// ---- The bundled decks.

bool is_number(const std::string& word) {
  char* end = nullptr;
  std::strtod(word.c_str(), &end);
  return !word.empty() && end == word.c_str() + word.size();
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

struct AnnotatedLine {
  std::size_t index = 0;  // of the value line in the deck's lines
  std::int32_t code = 0;
  std::vector<std::string> names;
};

// The value lines of a deck with the "* CODE  NAMES" comment above each; a value line (numbers only)
// without one, or a comment above a line that holds no value, is an error.
std::vector<AnnotatedLine> annotated_lines(const std::vector<std::string>& lines, std::vector<std::string>& errors) {
  const std::regex annotation(R"(^\* (\d+)  (\S.*)$)");
  std::vector<AnnotatedLine> found;
  std::optional<AnnotatedLine> pending;
  for (std::size_t k = 1; k < lines.size() && lines[k].rfind("END", 0) != 0; ++k) {
    std::smatch m;
    if (std::regex_match(lines[k], m, annotation)) {
      pending = AnnotatedLine{};
      pending->code = std::stoi(m[1]);
      for (const std::string& w : words(m[2])) {
        if (w.front() == '(') break;
        pending->names.push_back(w);
      }
      continue;
    }
    if (docstest::comment_line(lines[k], k)) continue;
    const auto w = words(lines[k]);
    const bool value_line = !w.empty() && std::all_of(w.begin(), w.end(), is_number);
    if (pending && value_line) {
      pending->index = k;
      found.push_back(*pending);
    } else if (pending) {
      errors.push_back("line " + std::to_string(k + 1) + " is no value line, but has a location comment above it");
    } else if (value_line) {
      errors.push_back("line " + std::to_string(k + 1) + " is a value line without a location comment");
    }
    pending.reset();
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\n";
  return text;
}

struct BurmetRun {
  int status = -1;
  std::string log;
  std::string soil;
};

// BURMET on a deck in a directory of its own. The bundled decks are alike, so a test runs each distinct
// deck once and takes the outcome of that run for the others.
class BurmetRuns {
 public:
  const BurmetRun& run(const std::string& deck) {
    const auto at = runs_.find(deck);
    if (at != runs_.end()) return at->second;
    testsupport::TempDir dir;
    testsupport::write_file(dir.file("BURMET.INP"), deck);
    BurmetRun r;
    r.status = testsupport::run_program(testsupport::burmet_exe(), {"/RUN-MODE=BATCH"}, dir.path()).exit_status;
    r.log = testsupport::read_file(dir.file("BURMET.MLG"));
    r.soil = testsupport::read_file(dir.file("SOIL.10"));
    return runs_.emplace(deck, r).first->second;
  }

 private:
  std::map<std::string, BurmetRun> runs_;
};

// The page's row for a code: a row of that code carrying the names, else the family whose base lies
// nearest below it.
const PageRow* page_row_for(const std::vector<PageRow>& rows, std::int32_t code, const std::vector<std::string>& names) {
  auto carries = [&](const PageRow& row) {
    return std::all_of(names.begin(), names.end(), [&](const std::string& n) { return has_word(row.text, n); });
  };
  for (const PageRow& row : rows) {
    if (!row.location.family && row.location.code == code && carries(row)) return &row;
  }
  const PageRow* nearest = nullptr;
  for (const PageRow& row : rows) {
    if (row.location.family && row.location.code < code && (!nearest || row.location.code > nearest->location.code)) {
      nearest = &row;
    }
  }
  return nearest && carries(*nearest) ? nearest : nullptr;
}

TEST(BurmetDecks, EachValueLineWithALetterIsRefusedAtTheCodeThePageGivesIt) {
  std::vector<std::string> page_errors;
  const auto rows = page_rows(page_errors);
  const std::regex refused(R"(\*\*\*\* SR/READG[E23] : ERROR FROM SR/LINERD AT LOCATION = +(\d+))");
  std::vector<std::string> failures;
  BurmetRuns runs;
  for (const std::string& name : kDecks) {
    const auto lines = testsupport::read_lines(kRoot + "/" + name);
    ASSERT_FALSE(lines.empty()) << name;
    std::vector<std::string> errors;
    const auto annotated = annotated_lines(lines, errors);
    for (const auto& e : errors) failures.push_back(name + " " + e);
    EXPECT_GT(annotated.size(), 40u) << name;
    for (const AnnotatedLine& a : annotated) {
      const std::string where = name + " line " + std::to_string(a.index + 1) + " (" + std::to_string(a.code) + ")";
      const PageRow* row = page_row_for(rows, a.code, a.names);
      if (row == nullptr) failures.push_back(where + ": no row of the page has this code with the comment's names");
      std::vector<std::string> broken = lines;
      std::string& line = broken[a.index];
      const auto last = line.find_last_not_of(' ');
      const auto first = line.find_last_of(' ', last);
      line = line.substr(0, first == std::string::npos ? 0 : first + 1) + "X";
      const BurmetRun& r = runs.run(joined(broken));
      std::smatch m;
      if (r.status != 1 || !std::regex_search(r.log, m, refused)) {
        failures.push_back(where + ": not refused as an unreadable number (exit status " + std::to_string(r.status) + ")");
      } else if (std::stoi(m[1]) != a.code) {
        failures.push_back(where + ": refused at location " + std::string(m[1]));
      }
    }
  }
  std::string all;
  for (const auto& f : failures) all += "  " + f + "\n";
  EXPECT_TRUE(failures.empty()) << all;
}

TEST(BurmetDecks, CommentLinesLeaveTheSoilFileAsItIs) {
  BurmetRuns runs;
  for (const std::string& name : kDecks) {
    const auto lines = testsupport::read_lines(kRoot + "/" + name);
    std::vector<std::string> bare;
    for (std::size_t k = 0; k < lines.size(); ++k) {
      if (!docstest::comment_line(lines[k], k)) bare.push_back(lines[k]);
    }
    ASSERT_LT(bare.size(), lines.size()) << name << " has no comment lines";
    const BurmetRun& annotated = runs.run(joined(lines));
    const BurmetRun& plain = runs.run(joined(bare));
    ASSERT_EQ(annotated.status, 0) << name << "\n" << annotated.log;
    ASSERT_EQ(plain.status, 0) << name << "\n" << plain.log;
    EXPECT_FALSE(annotated.soil.empty());
    EXPECT_TRUE(annotated.soil == plain.soil) << name << ": SOIL.10 differs from the one without comment lines";
  }
}

TEST(BurmetPage, ALimitBelowWhichAValueIsTakenIsRefusedItself) {
  // The two values compared with a limit of single precision (1.01 as 1.0099999905): the page says
  // "0 to below L", L refused with the row's message and a value a hair below L passed.
  struct Limited {
    const char* name;
    int code, column;
    const char* message;
  };
  const std::vector<docstest::Statement> page = docstest::page_statements("burmet-input.md");
  const std::vector<std::string> deck = docstest::case_deck(docstest::Program::Burmet);
  const std::vector<std::string> water = docstest::words_of(deck.at(docstest::annotated_line(deck, 250)));
  ASSERT_EQ(water.size(), 1u) << "GAMWAT of examples/case";
  const double gamwat = std::stod(water.front());
  docstest::CaseRuns runs;
  for (const Limited& v : {Limited{"TRTMAX", 602, 10, " **** SR/READG2 : TYP,TRES/TMAX="},
                           Limited{"GAMPWP", 530, 1, " **** SR/READGE : GAMPWP,GAMMAW ERROR"}}) {
    SCOPED_TRACE(v.name);
    std::optional<double> limit;
    for (const docstest::Statement& s : page) {
      std::smatch m;
      if (s.form != docstest::Form::TableRow || s.text.find("| `" + std::string(v.name) + "` |") == std::string::npos) continue;
      ASSERT_TRUE(std::regex_search(s.text, m, std::regex(R"(\| 0 to below ([0-9.]+)( x `GAMWAT`)?)"))) << s.text;
      limit = std::stod(m[1]) * (m[2].matched ? gamwat : 1.0);
    }
    ASSERT_TRUE(limit) << "the row of " << v.name;
    auto with = [&](double value) -> const docstest::Outcome& {
      std::vector<std::string> lines = deck;
      const std::size_t at = docstest::annotated_line(lines, v.code);
      std::vector<std::string> words = docstest::words_of(lines.at(at));
      char text[40];
      std::snprintf(text, sizeof text, "%.9g", value);
      words.at(static_cast<std::size_t>(v.column - 1)) = text;
      lines[at].clear();
      for (const std::string& w : words) lines[at] += (lines[at].empty() ? "" : " ") + w;
      return runs.run(docstest::Program::Burmet, docstest::joined_lines(lines));
    };
    const docstest::Outcome& at_limit = with(*limit);
    EXPECT_NE(at_limit.status, 0) << *limit << " is taken";
    EXPECT_NE(at_limit.log.find(v.message), std::string::npos) << at_limit.log;
    // Passed by the check (a pore water as heavy as the example's soil may stop the run later).
    const docstest::Outcome& below = with(*limit * (1.0 - 1e-7));
    EXPECT_EQ(below.log.find(v.message), std::string::npos) << below.log;
  }
}

}  // namespace
