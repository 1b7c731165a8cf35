// The page docs/wodrix-input.md against the pile-model generator as it is.
// The location codes are taken from the generator's readers themselves (every call of its line readers in
// wodrix/*.cpp, scanned strictly: a location argument of a form the scan does not know fails the test), and
// each must have its row on the page with as many value names as the reader reads values. The annotated
// decks of the examples (a comment "* 301  MAT EMOD ... : text" above each value line) are run with the last
// value of each annotated line turned into a letter: the generator must report the location code that the
// annotation gives, and the page must give that code to a line of those names. Finally the comment lines
// change nothing the generator writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

std::string root() { return testsupport::source_dir(); }
std::string page_text() { return testsupport::read_file(root() + "/docs/wodrix-input.md"); }

std::vector<std::string> words(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> w;
  for (std::string s; in >> s;) w.push_back(s);
  return w;
}

// A location expression reduced to its form: blanks dropped, every name replaced by '#', so that the
// reader's "300 + j" and the page's "300 + MAT" are the same form "300+#".
std::string shape_of(std::string_view expr) {
  std::string out;
  for (std::size_t i = 0; i < expr.size();) {
    const char c = expr[i];
    if (std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_') {
      while (i < expr.size() && (std::isalnum(static_cast<unsigned char>(expr[i])) != 0 || expr[i] == '_')) ++i;
      out += '#';
    } else {
      if (std::isspace(static_cast<unsigned char>(c)) == 0) out += c;
      ++i;
    }
  }
  return out;
}

// The value of a form with its '#' replaced in turn by the given numbers (integers, + - * and brackets).
class FormValue {
 public:
  FormValue(std::string_view form, std::vector<int> indices) : s_(form), idx_(std::move(indices)) {}
  std::optional<long> value() {
    const std::optional<long> v = sum();
    if (!ok_ || at_ != s_.size()) return std::nullopt;
    return v;
  }

 private:
  std::optional<long> sum() {
    std::optional<long> v = product();
    while (v && at_ < s_.size() && (s_[at_] == '+' || s_[at_] == '-')) {
      const char op = s_[at_++];
      const std::optional<long> r = product();
      if (!r) return std::nullopt;
      v = op == '+' ? *v + *r : *v - *r;
    }
    return v;
  }
  std::optional<long> product() {
    std::optional<long> v = factor();
    while (v && at_ < s_.size() && s_[at_] == '*') {
      ++at_;
      const std::optional<long> r = factor();
      if (!r) return std::nullopt;
      v = *v * *r;
    }
    return v;
  }
  std::optional<long> factor() {
    if (at_ >= s_.size()) return fail();
    if (s_[at_] == '(') {
      ++at_;
      const std::optional<long> v = sum();
      if (!v || at_ >= s_.size() || s_[at_] != ')') return fail();
      ++at_;
      return v;
    }
    if (s_[at_] == '#') {
      ++at_;
      if (next_ >= idx_.size()) return fail();
      return idx_[next_++];
    }
    if (std::isdigit(static_cast<unsigned char>(s_[at_])) == 0) return fail();
    long v = 0;
    while (at_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[at_])) != 0) v = 10 * v + (s_[at_++] - '0');
    return v;
  }
  std::optional<long> fail() {
    ok_ = false;
    return std::nullopt;
  }
  std::string s_;
  std::vector<int> idx_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
  bool ok_ = true;
};

// Whether a form gives the code for some row and vector numbers 1 to 99.
bool form_gives(const std::string& form, long code) {
  const auto holes = static_cast<std::size_t>(std::count(form.begin(), form.end(), '#'));
  if (holes > 2) return false;
  const int top = holes == 0 ? 1 : 99;
  for (int a = 1; a <= top; ++a) {
    for (int b = 1; b <= (holes == 2 ? 99 : 1); ++b) {
      std::vector<int> idx;
      if (holes >= 1) idx.push_back(a);
      if (holes == 2) idx.push_back(b);
      if (FormValue(form, idx).value() == code) return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// The page: every row of a Markdown table whose first cell is one code span beginning with a digit (a
// location: "`215`", "`300 + MAT`"); its value names are the code spans of the second cell.
struct PageRow {
  std::string location;  // as written
  std::string form;      // shape_of(location)
  std::vector<std::string> names;
  std::string line;
};

std::vector<std::string> code_spans(std::string_view cell) {
  std::vector<std::string> spans;
  for (std::size_t at = cell.find('`'); at != std::string_view::npos;) {
    const std::size_t end = cell.find('`', at + 1);
    if (end == std::string_view::npos) break;
    spans.emplace_back(cell.substr(at + 1, end - at - 1));
    at = cell.find('`', end + 1);
  }
  return spans;
}

std::vector<PageRow> location_rows(const std::string& page) {
  std::vector<PageRow> rows;
  for (const std::string& line : testsupport::lines_of(page)) {
    if (line.empty() || line[0] != '|') continue;
    std::vector<std::string> cells;
    std::size_t at = 1;
    for (std::size_t bar = line.find('|', at); bar != std::string::npos; bar = line.find('|', at)) {
      cells.push_back(testsupport::trim_space(std::string_view(line).substr(at, bar - at)));
      at = bar + 1;
    }
    if (cells.size() < 2) continue;
    const std::string& first = cells[0];
    if (first.size() < 3 || first.front() != '`' || first.back() != '`') continue;
    const std::string location = first.substr(1, first.size() - 2);
    if (location.find('`') != std::string::npos || std::isdigit(static_cast<unsigned char>(location[0])) == 0) continue;
    rows.push_back({location, shape_of(location), code_spans(cells[1]), line});
  }
  return rows;
}

// ---------------------------------------------------------------------------------------------------------
// The readers: every call of a line reader of the generator, with the location it passes and, for a value
// line, the number of values it reads.
struct ReaderFunction {
  const char* name;
  int location_arg;  // index of the location among the arguments
  int count_arg;     // index of the count of values, -1 for a text line
};
constexpr ReaderFunction kReaders[] = {
    {"read_values", 1, 0},      {"read_copy_values", 3, 2}, {"read_text", 0, -1},   {"read_copy_text", 2, -1},
    {"section_start", 0, -1},   {"expect_blank", 0, -1},    {"read_failed", 0, -1},
};

struct ReaderCall {
  std::string where;  // file:line
  std::string function;
  std::string form;  // location form; a literal code is its digits
  bool value_line = false;
  int count = 0;  // values read (negative: the line carries its own count after |count| values)
  std::vector<std::string> args;
};

// The arguments of the call whose opening bracket is at `open`.
std::optional<std::vector<std::string>> call_args(const std::string& src, std::size_t open, std::size_t& close) {
  std::vector<std::string> args;
  int depth = 0;
  std::string arg;
  for (std::size_t i = open; i < src.size(); ++i) {
    const char c = src[i];
    if (c == '(') {
      if (depth++ > 0) arg += c;
    } else if (c == ')') {
      if (--depth == 0) {
        args.push_back(testsupport::trim_space(arg));
        close = i;
        return args;
      }
      arg += c;
    } else if (c == ',' && depth == 1) {
      args.push_back(testsupport::trim_space(arg));
      arg.clear();
    } else {
      arg += c;
    }
  }
  return std::nullopt;
}

// The source without its // comments (no string of the readers holds "//").
std::string without_comments(const std::string& text) {
  std::string out;
  for (const std::string& line : testsupport::lines_of(text)) {
    const std::size_t c = line.find("//");
    out += (c == std::string::npos ? line : line.substr(0, c)) + "\n";
  }
  return out;
}

// Every constexpr table of integers in a source ("kLocations = {215, 220, ...}"), by name.
std::map<std::string, std::vector<long>> integer_tables(const std::string& src) {
  std::map<std::string, std::vector<long>> tables;
  static const std::regex table(R"((\w+)\s*=\s*\{\s*(\d+(?:\s*,\s*\d+)*)\s*\})");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), table); it != std::sregex_iterator(); ++it) {
    std::vector<long> values;
    std::string list = (*it)[2];
    std::replace(list.begin(), list.end(), ',', ' ');
    for (const std::string& w : words(list)) values.push_back(std::stol(w));
    tables[(*it)[1]] = values;
  }
  return tables;
}

bool is_declaration(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) {
    return a.find("std::") != std::string::npos || a.find('&') != std::string::npos ||
           a.find("const ") != std::string::npos;
  });
}

std::vector<ReaderCall> reader_calls(std::vector<std::string>& unknown) {
  std::vector<ReaderCall> calls;
  static const std::regex arithmetic(R"(^\d+(\s*[-+*]\s*(\d+|[A-Za-z_]\w*|\(\s*[A-Za-z_]\w*\s*[-+]\s*\d+\s*\)))*$)");
  static const std::regex table_entry(R"(^([A-Za-z_]\w*)\[\s*[A-Za-z_]\w*\s*\]$)");
  for (const auto& entry : fs::directory_iterator(root() + "/wodrix")) {
    if (entry.path().extension() != ".cpp") continue;
    const std::string src = without_comments(testsupport::read_file(entry.path().string()));
    const auto tables = integer_tables(src);
    for (const ReaderFunction& f : kReaders) {
      const std::regex call(std::string(R"((^|[^\w:])()") + f.name + R"()\s*\()");
      for (auto it = std::sregex_iterator(src.begin(), src.end(), call); it != std::sregex_iterator(); ++it) {
        const std::size_t open = static_cast<std::size_t>(it->position(0) + it->length(0) - 1);
        const auto line = std::count(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(open), '\n') + 1;
        const std::string where = entry.path().filename().string() + ":" + std::to_string(line);
        std::size_t close = 0;
        const auto args = call_args(src, open, close);
        if (!args || static_cast<int>(args->size()) <= std::max(f.location_arg, f.count_arg)) {
          unknown.push_back(where + " " + f.name + ": arguments not found");
          continue;
        }
        if (is_declaration(*args)) continue;
        const std::string& location = (*args)[static_cast<std::size_t>(f.location_arg)];
        if (location == "location") continue;  // a reader passing its own location on
        ReaderCall c{where, f.name, "", f.count_arg >= 0, 0, *args};
        if (c.value_line) {
          const std::string& n = (*args)[static_cast<std::size_t>(f.count_arg)];
          if (!std::regex_match(n, std::regex(R"(-?\d+)"))) {
            unknown.push_back(where + " " + f.name + ": count \"" + n + "\"");
            continue;
          }
          c.count = std::stoi(n);
        }
        std::smatch m;
        if (std::regex_match(location, m, table_entry)) {
          const auto t = tables.find(m[1]);
          if (t == tables.end()) {
            unknown.push_back(where + " " + f.name + ": table \"" + location + "\"");
            continue;
          }
          for (const long code : t->second) {
            ReaderCall one = c;
            one.form = std::to_string(code);
            calls.push_back(one);
          }
        } else if (std::regex_match(location, arithmetic)) {
          c.form = shape_of(location);
          calls.push_back(c);
        } else {
          unknown.push_back(where + " " + f.name + ": location \"" + location + "\"");
        }
      }
    }
  }
  return calls;
}

// The names a page row needs for a value line of `count` values: count names, or for a line that carries its
// own count after |count| values, those |count| and one name for the list ("SEG(1..NSEG)").
bool names_fit(const std::vector<std::string>& names, int count) {
  if (count > 0) return static_cast<int>(names.size()) == count;
  const auto fixed = static_cast<std::size_t>(-count);
  return names.size() == fixed + 1 && names.back().find("..") != std::string::npos;
}

TEST(WodrixPage, EveryLocationOfTheReadersHasItsRowWithTheNamesOfItsValues) {
  std::vector<std::string> unknown;
  const std::vector<ReaderCall> calls = reader_calls(unknown);
  for (const std::string& u : unknown) ADD_FAILURE() << "a reader call the scan does not know: " << u;
  // The scan must have found the readers of both source files and the codes they are known to use.
  std::set<std::string> files;
  std::set<std::string> forms;
  for (const ReaderCall& c : calls) {
    files.insert(c.where.substr(0, c.where.find(':')));
    forms.insert(c.form);
  }
  EXPECT_TRUE(files.count("input_reader.cpp") == 1 && files.count("load_vectors.cpp") == 1);
  for (const char* known : {"215", "255", "300+#", "2100+100*(#-1)+#", "1200+#"}) {
    EXPECT_EQ(forms.count(known), 1u) << known << " was not found in the readers";
  }

  const std::vector<PageRow> rows = location_rows(page_text());
  for (const ReaderCall& c : calls) {
    std::vector<const PageRow*> matching;
    for (const PageRow& r : rows) {
      if (r.form == c.form) matching.push_back(&r);
    }
    if (matching.empty()) {
      ADD_FAILURE() << "docs/wodrix-input.md has no row for location " << c.form << " (" << c.where << ")";
      continue;
    }
    if (!c.value_line) continue;
    const bool named = std::any_of(matching.begin(), matching.end(), [&](const PageRow* r) {
      return names_fit(r->names, c.count);
    });
    EXPECT_TRUE(named) << "location " << c.form << " (" << c.where << ") reads " << c.count
                       << " values; no row of the page names them:\n"
                       << matching.front()->line;
  }
  // And no row on the page gives a location the readers do not use.
  for (const PageRow& r : rows) {
    EXPECT_EQ(forms.count(r.form), 1u) << "the page gives a location no reader uses:\n" << r.line;
  }
}

// Every section the readers open, with its title and its count of heading lines, is in the page's table
// of sections ("blank line + 2 heading lines").
TEST(WodrixPage, EverySectionHasItsTitleAndHeadingLineCount) {
  const std::string page = page_text();
  std::vector<std::string> overview;
  for (const std::string& line : testsupport::lines_of(page)) {
    if (line.rfind("| ", 0) == 0 && line.find("blank line") != std::string::npos) overview.push_back(line);
  }
  int sections = 0;
  for (const char* file : {"input_reader.cpp", "load_vectors.cpp"}) {
    const std::string src = without_comments(testsupport::read_file(root() + "/wodrix/" + file));
    static const std::regex start(R"re(section_start\(\s*\d+\s*,\s*"([^"]+)"\s*,\s*(\d+)\s*\))re");
    static const std::regex blank(R"re(expect_blank\(\s*\d+\s*,\s*"([^"]+)"\s*\))re");
    for (auto it = std::sregex_iterator(src.begin(), src.end(), start); it != std::sregex_iterator(); ++it) {
      ++sections;
      const std::string title = "\"" + (*it)[1].str() + "\"";
      const std::string count = "blank line + " + (*it)[2].str() + " heading line";
      EXPECT_TRUE(std::any_of(overview.begin(), overview.end(), [&](const std::string& l) {
        return l.find(title) != std::string::npos && l.find(count) != std::string::npos;
      })) << title << " with \"" << count << "\" is not in the page's table of sections";
    }
    for (auto it = std::sregex_iterator(src.begin(), src.end(), blank); it != std::sregex_iterator(); ++it) {
      const std::string title = "\"" + (*it)[1].str() + "\"";
      EXPECT_TRUE(std::any_of(overview.begin(), overview.end(), [&](const std::string& l) {
        return l.find(title) != std::string::npos;
      })) << title << " is not in the page's table of sections";
    }
  }
  EXPECT_EQ(sections, 6);  // CONTROL to PILE GEOMETRY and the special node values
}

// ---------------------------------------------------------------------------------------------------------
// The annotated decks.
struct Annotation {
  std::size_t line = 0;  // index of the value line it names
  long code = 0;
  std::vector<std::string> names;
};

bool all_numbers(const std::string& line) {
  const std::vector<std::string> w = words(line);
  if (w.empty()) return false;
  return std::all_of(w.begin(), w.end(), [](const std::string& s) {
    std::size_t used = 0;
    try {
      (void)std::stod(s, &used);
    } catch (const std::exception&) {
      return false;
    }
    return used == s.size();
  });
}

std::vector<Annotation> annotations(const std::vector<std::string>& lines) {
  std::vector<Annotation> found;
  static const std::regex note(R"(^\* (\d+)  ([^:]*?)\s*(:.*)?$)");
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::smatch m;
    if (!docstest::comment_line(lines[i], i) || !std::regex_match(lines[i], m, note)) continue;
    EXPECT_FALSE(docstest::comment_line(lines[i + 1], i + 1) || testsupport::trim_space(lines[i + 1]).empty())
        << "the annotation \"" << lines[i] << "\" stands above no value line";
    found.push_back({i + 1, std::stol(m[1]), words(m[2].str())});
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

struct WodrixRun {
  int status = -1;
  std::string log;
};
WodrixRun run_wodrix(const testsupport::TempDir& dir, const std::string& deck) {
  testsupport::write_file(dir.file("WODRIX.INP"), deck);
  const testsupport::RunResult r = testsupport::run_program(testsupport::wodrix_exe(), {}, dir.path());
  const std::string log = dir.file("WODRIX.MLG");
  return {r.exit_status, testsupport::file_exists(log) ? testsupport::read_file(log) : ""};
}

// The location codes a log reports: " AT LOCATION = 215", "AT LOCATION =  215", "  LOC= 1301".
std::set<long> reported_codes(const std::string& log) {
  std::set<long> codes;
  static const std::regex at(R"((LOCATION =|LOC=) *(\d+))");
  for (auto it = std::sregex_iterator(log.begin(), log.end(), at); it != std::sregex_iterator(); ++it) {
    codes.insert(std::stol((*it)[2]));
  }
  return codes;
}

class WodrixDeck : public testing::TestWithParam<const char*> {
 protected:
  std::string path() const { return root() + "/examples/" + GetParam() + "/WODRIX.INP"; }
};

TEST_P(WodrixDeck, EveryValueLineIsAnnotated) {
  const std::vector<std::string> lines = testsupport::read_lines(path());
  const std::vector<Annotation> notes = annotations(lines);
  std::set<std::size_t> named;
  for (const Annotation& a : notes) named.insert(a.line);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].rfind("END", 0) == 0) break;
    if (docstest::comment_line(lines[i], i) || !all_numbers(lines[i])) continue;
    EXPECT_EQ(named.count(i), 1u) << "line " << i + 1 << " \"" << lines[i] << "\" has no annotation above it";
  }
}

// Each annotated line with its last value turned into a letter: the generator refuses it with the location
// code of the annotation, and the page gives that code to a line of the annotation's names.
TEST_P(WodrixDeck, AnnotatedLineWithALetterReportsTheLocationOfThePage) {
  const std::vector<std::string> lines = testsupport::read_lines(path());
  const std::vector<Annotation> notes = annotations(lines);
  ASSERT_GE(notes.size(), 20u);
  const std::vector<PageRow> rows = location_rows(page_text());
  testsupport::TempDir dir;
  for (const Annotation& a : notes) {
    SCOPED_TRACE(lines[a.line - 1]);
    const bool on_page = std::any_of(rows.begin(), rows.end(), [&](const PageRow& r) {
      return r.names == a.names && form_gives(r.form, a.code);
    });
    EXPECT_TRUE(on_page) << "no row of docs/wodrix-input.md gives location " << a.code << " to a line of these names";

    std::vector<std::string> broken = lines;
    std::string& line = broken[a.line];
    const std::size_t end = line.find_last_not_of(' ');
    ASSERT_NE(end, std::string::npos);
    const std::size_t start = line.find_last_of(' ', end);
    line = line.substr(0, start == std::string::npos ? 0 : start + 1) + "X";
    const WodrixRun run = run_wodrix(dir, joined(broken));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.log.find(" ERROR EXIT FROM WODRIX"), std::string::npos) << run.log;
    EXPECT_EQ(reported_codes(run.log), std::set<long>{a.code}) << run.log;
  }
}

// The comment lines change nothing the generator writes: the deck without them gives the same PILE.07 and
// LOAD.09 byte for byte, and the same listing but for its time stamps.
TEST_P(WodrixDeck, CommentLinesChangeNothingWritten) {
  const std::vector<std::string> lines = testsupport::read_lines(path());
  std::vector<std::string> bare;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!docstest::comment_line(lines[i], i)) bare.push_back(lines[i]);
  }
  ASSERT_LT(bare.size() + 20, lines.size());
  testsupport::TempDir annotated;
  testsupport::TempDir plain;
  ASSERT_EQ(run_wodrix(annotated, joined(lines)).status, 0);
  ASSERT_EQ(run_wodrix(plain, joined(bare)).status, 0);
  for (const char* name : {"PILE.07", "LOAD.09"}) {
    ASSERT_EQ(testsupport::file_exists(annotated.file(name)), testsupport::file_exists(plain.file(name))) << name;
    if (!testsupport::file_exists(plain.file(name))) continue;
    EXPECT_EQ(testsupport::read_file(annotated.file(name)), testsupport::read_file(plain.file(name))) << name;
  }
  EXPECT_TRUE(testsupport::file_exists(annotated.file("PILE.07")));
  EXPECT_EQ(testsupport::filter_run_details(testsupport::read_file(annotated.file("WODRIX.LIS"))),
            testsupport::filter_run_details(testsupport::read_file(plain.file("WODRIX.LIS"))));
}

INSTANTIATE_TEST_SUITE_P(Examples, WodrixDeck, testing::Values("case", "jacket"));

}  // namespace
