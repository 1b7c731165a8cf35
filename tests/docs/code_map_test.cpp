// The map of the code (docs/code-map.md) against the tree as it is: every path it names in a code span is a
// file or folder of the tree, and every routine, type or helper it names is defined in the sources, so that
// a renamed or moved piece cannot leave the map pointing at nothing. The developers' page and the README's
// layout table lead to it.
// Beside it, the section row of the pile data file is named, not numbered, wherever the analysis reads or
// writes it: a column given by number would slip past the one definition of the columns. And the rule of
// the map's "Message lines": no write of the unit layer in terlan/ outside the message module drops its
// status, and every file that writes a line unchecked is named by the module's header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/source_scan.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

std::string page() { return testsupport::read_file(docstest::source_path("docs/code-map.md")); }

std::vector<std::string> code_spans(const std::string& text) {
  std::vector<std::string> out;
  const std::regex span("`([^`\n]+)`");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), span); it != std::sregex_iterator(); ++it) {
    out.push_back((*it)[1]);
  }
  return out;
}

bool is_path(const std::string& s) { return s.find('/') != std::string::npos && s.find(' ') == std::string::npos; }

// A name of the code: a C++ identifier, perhaps qualified, as the map writes routines, types and helpers.
bool is_code_name(const std::string& s) {
  static const std::regex name("([a-z_]+::)*[A-Za-z_][A-Za-z0-9_]*");
  if (!std::regex_match(s, name)) return false;
  // File names and keywords of the input are written in capitals too; a code name has a lower-case letter,
  // an underscore or a digit, or is a routine of the programs (all capitals, four letters or more).
  return s.size() >= 4;
}

const std::vector<std::string>& source_texts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> out;
    for (const char* dir : {"platform", "frame", "feldok", "gencommon", "burmet", "wodrix", "terlan", "tests",
                            "fuzz", "cmake"}) {
      for (const auto& e : fs::recursive_directory_iterator(docstest::source_path(dir))) {
        const auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp" || ext == ".cmake" ||
                                    e.path().filename() == "CMakeLists.txt")) {
          out.push_back(testsupport::read_file(e.path().string()));
        }
      }
    }
    return out;
  }();
  return texts;
}

// Defined: a function or routine followed by its parameter list, a type or namespace after its keyword, a
// CMake function after function(.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

bool defined_in(const std::string& t, const std::string& n) {
  for (std::size_t at = t.find(n); at != std::string::npos; at = t.find(n, at + 1)) {
    const std::size_t end = at + n.size();
    if ((at > 0 && ident_char(t[at - 1])) || (end < t.size() && ident_char(t[end]))) continue;
    std::size_t next = end;
    while (next < t.size() && t[next] == ' ') ++next;
    if (next < t.size() && t[next] == '(') return true;
    for (const std::string keyword : {"struct ", "class ", "namespace ", "enum class ", "function("}) {
      if (at >= keyword.size() && t.compare(at - keyword.size(), keyword.size(), keyword) == 0) return true;
    }
    // A field of a data area, declared with its start value ("std::int32_t NF5 = 0, NF7 = 0").
    std::size_t before = at;
    while (before > 0 && (t[before - 1] == ' ' || t[before - 1] == '\n')) --before;
    const bool declared = before < at && before > 0 && (t[before - 1] == ',' || ident_char(t[before - 1]));
    if (declared && next + 2 < t.size() && t[next] == '=' && t[next + 1] == ' ' &&
        (std::isdigit(static_cast<unsigned char>(t[next + 2])) != 0 || t[next + 2] == '-')) {
      return true;
    }
  }
  return false;
}

bool defined_in_sources(const std::string& qualified) {
  const std::size_t colon = qualified.rfind(':');
  const std::string n = colon == std::string::npos ? qualified : qualified.substr(colon + 1);
  for (const auto& t : source_texts()) {
    if (defined_in(t, n)) return true;
  }
  return false;
}

TEST(CodeMap, EveryPathItNamesIsInTheTree) {
  int paths = 0;
  for (const auto& s : code_spans(page())) {
    if (!is_path(s)) continue;
    ++paths;
    EXPECT_TRUE(fs::exists(docstest::source_path(s)))
        << "docs/code-map.md names `" << s << "`, which is not in the tree";
  }
  EXPECT_GT(paths, 40) << "the map names the files of every step";
}

TEST(CodeMap, EveryRoutineItNamesIsDefined) {
  // Names of things that are not routines of ours: file names and the programs, the lock and test
  // variables, the BLAS, the test runner.
  const std::set<std::string> not_code{"TERLAN", "BURMET", "WODRIX", "UPDATE_GOLDEN", "snake_case", "printf", "ctest"};
  int names = 0;
  for (const auto& s : code_spans(page())) {
    if (is_path(s) || !is_code_name(s) || not_code.count(s) != 0) continue;
    ++names;
    EXPECT_TRUE(defined_in_sources(s)) << "docs/code-map.md names `" << s << "`, which no source defines";
  }
  EXPECT_GT(names, 40) << "the map names the routine of every step";
}

TEST(CodeMap, TheDevelopersPageAndTheReadmeLeadToIt) {
  EXPECT_NE(testsupport::read_file(docstest::source_path("docs/development.md")).find("(code-map.md)"),
            std::string::npos);
  EXPECT_NE(testsupport::read_file(docstest::source_path("README.md")).find("(docs/code-map.md)"),
            std::string::npos);
}

TEST(SectionColumns, TheAnalysisNamesEveryColumnOfTheSectionRow) {
  // SECT(c, 12) and the like: a second argument that is a bare number.
  const std::regex numbered("\\bSECT\\s*\\(\\s*[^(),]+(\\([^()]*\\))?[^(),]*,\\s*[0-9]+\\s*\\)");
  for (const auto& e : fs::recursive_directory_iterator(docstest::source_path("terlan"))) {
    if (!e.is_regular_file()) continue;
    const std::string text = testsupport::read_file(e.path().string());
    std::smatch m;
    EXPECT_FALSE(std::regex_search(text, m, numbered))
        << e.path().string() << " reads a section column by number: " << m.str();
  }
}

// ---- the message lines of the analysis -----------------------------------------------------------------

// A write of the unit layer: a member write... of an IoContext (which the sources always call `io`, as
// `ctx.fc.io.write(...)` or `io.write_record(...)`), or a call of write_wide_fields. `start` is the first token
// of the call's expression.
bool unit_write_at(const std::vector<docstest::Token>& tk, std::size_t i, std::size_t& start) {
  using docstest::is;
  using docstest::Kind;
  if (tk[i].kind != Kind::Identifier || i + 1 >= tk.size() || !is(tk[i + 1], "(")) return false;
  const auto member_of = [&](std::size_t k) { return k >= 2 && (is(tk[k - 1], ".") || is(tk[k - 1], "->")); };
  if (tk[i].text.rfind("write", 0) == 0 && member_of(i) && is(tk[i - 2], "io")) {
    start = i - 2;
    while (member_of(start) && tk[start - 2].kind == Kind::Identifier) start -= 2;
    return true;
  }
  if (tk[i].text != "write_wide_fields" || member_of(i)) return false;
  // After a type word it is the declaration or the definition.
  static const std::set<std::string> kBeforeCall = {"return", "else", "do", "case"};
  if (i > 0 && tk[i - 1].kind == Kind::Identifier && kBeforeCall.count(tk[i - 1].text) == 0) return false;
  start = i;
  while (start >= 2 && is(tk[start - 1], "::") && tk[start - 2].kind == Kind::Identifier) start -= 2;
  return true;
}

// The status of the call whose expression starts at `start` is dropped: the call is a statement of its own
// (after a statement, a block's brace, the condition of an if or a loop, a label, else or do), or is cast to
// void.
bool status_dropped(const std::vector<docstest::Token>& tk, std::size_t start) {
  using docstest::is;
  if (start == 0) return true;
  const docstest::Token& p = tk[start - 1];
  for (const char* before : {";", "{", "}", ")", ":", "else", "do"}) {
    if (is(p, before)) return true;
  }
  return is(p, "(") && start >= 5 && is(tk[start - 2], ">") && is(tk[start - 3], "void") && is(tk[start - 4], "<") &&
         is(tk[start - 5], "static_cast");
}

struct UnitWrites {
  int seen = 0;
  std::vector<std::string> dropped;  // "path:line: the call's name"
};

UnitWrites unit_writes(const docstest::Source& src) {
  UnitWrites out;
  for (std::size_t i = 0, start = 0; i < src.tokens.size(); ++i) {
    if (!unit_write_at(src.tokens, i, start)) continue;
    ++out.seen;
    if (status_dropped(src.tokens, start)) {
      out.dropped.push_back(src.path + ":" + std::to_string(src.tokens[i].line) + ": " + src.tokens[i].text);
    }
  }
  return out;
}

struct WriteCase {
  const char* name;
  std::string code;
  int seen, dropped;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
class UnitWriteScan : public testing::TestWithParam<WriteCase> {};

// The scan itself, on pieces of code: every form a dropped status takes in these sources, and the forms that
// use it.
TEST_P(UnitWriteScan, FindsTheCallsThatDropTheirStatus) {
  const WriteCase& c = GetParam();
  const docstest::Source src{"piece.cpp", docstest::tokenize(c.code)};
  const UnitWrites w = unit_writes(src);
  EXPECT_EQ(w.seen, c.seen) << c.code;
  EXPECT_EQ(static_cast<int>(w.dropped.size()), c.dropped) << c.code;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, UnitWriteScan,
    testing::Values(
        WriteCase{"Statement", "void f() { ctx.fc.io.write(6, \"(A)\", t); }", 1, 1},
        WriteCase{"AfterAStatement", "x = 1; fc_.io.write(6, \"(A)\", t);", 1, 1},
        WriteCase{"AfterACondition", "if (open) io.write(14, \"(A)\", t);", 1, 1},
        WriteCase{"AfterElse", "if (a) { g(); } else ctx.fc.io.write_line(6, t);", 1, 1},
        WriteCase{"AfterALabel", "switch (c) { case 1: io.write(6, \"()\"); }", 1, 1},
        WriteCase{"CastToVoid", "(void)io.write(6, \"()\"); static_cast<void>(u->io.write_fmt(6, l, i));", 2, 2},
        WriteCase{"ABinaryRecord", "ctx.fc.io.write_record(17, bytes);", 1, 1},
        WriteCase{"WideFields", "write_wide_fields(ctx.fc.io, 6, \"(6I7)\", {1, 2});", 1, 1},
        WriteCase{"Compared", "if (ctx.fc.io.write(6, \"(A)\", t) != 0) g();", 1, 0},
        WriteCase{"Kept", "const std::int32_t s = io.write(6, \"(A)\", t); st = io.write_direct(12, 1, d);", 2, 0},
        WriteCase{"Returned", "return io.write(unit, layout, values);", 1, 0},
        WriteCase{"WideFieldsKept", "s = terlan::write_wide_fields(io, 6, l, v); return write_wide_fields(io, 6, l, v);",
                  2, 0},
        WriteCase{"TheDeclaration", "std::int32_t write_wide_fields(platform::IoContext& io, std::int32_t unit);", 0, 0},
        WriteCase{"ThroughTheModule", "checked_write(ctx, \"RUNTRC\", 6, \"(A)\", t); unchecked_write(fc, 6, \"()\");",
                  0, 0},
        WriteCase{"AnotherWriter", "w.write(bytes); out.write_line(t);", 0, 0}),
    [](const testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

bool in_message_module(const std::string& path) {
  return path == "terlan/model/message_printers.hpp" || path == "terlan/model/message_printers.cpp";
}

// Every line of the analysis goes through the message module, so that a line a unit refuses ends the run
// where it was refused: outside the module no write of the unit layer leaves its status aside.
TEST(MessageLines, NoUnitWriteOfTheAnalysisDropsItsStatus) {
  int seen = 0;
  for (const docstest::Source& src : docstest::sources_under({"terlan"})) {
    if (in_message_module(src.path)) continue;
    const UnitWrites w = unit_writes(src);
    seen += w.seen;
    for (const std::string& call : w.dropped) {
      ADD_FAILURE() << call << " drops the status of a unit write: write the line through checked_write, "
                    << "to_listing_and_log or ERRMSG (terlan/model/message_printers.hpp)";
    }
  }
  // The writes that keep their status (the pile records, the restart records, the wide fields' own write)
  // are found, so the scan sees the calls it judges.
  EXPECT_GE(seen, 5);
}

// A line that goes out unchecked does so only where the module's header says why: every file that calls
// unchecked_write is named there.
TEST(MessageLines, EveryUncheckedLineIsNamedByTheModule) {
  const std::string header = testsupport::read_file(docstest::source_path("terlan/model/message_printers.hpp"));
  int files = 0;
  for (const docstest::Source& src : docstest::sources_under({"terlan"})) {
    if (in_message_module(src.path) || docstest::calls_of(src, "unchecked_write").empty()) continue;
    ++files;
    const std::string name = fs::path(src.path).filename().string();
    EXPECT_NE(header.find(name), std::string::npos)
        << src.path << " writes a line through unchecked_write, but terlan/model/message_printers.hpp does not "
        << "name " << name << " among the places that may";
  }
  EXPECT_GE(files, 1);
}

// ---- the data side: the units, the restart state, the record forms ------------------------------------

std::string source(const std::string& relative) { return testsupport::read_file(docstest::source_path(relative)); }

// The source files of the programs and the frame, by path.
const std::vector<std::pair<std::string, std::string>>& program_sources() {
  static const std::vector<std::pair<std::string, std::string>> files = [] {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* dir : {"terlan", "burmet", "wodrix", "frame"}) {
      for (const auto& e : fs::recursive_directory_iterator(docstest::source_path(dir))) {
        const auto ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".cpp" || ext == ".hpp")) {
          out.emplace_back(e.path().string(), testsupport::read_file(e.path().string()));
        }
      }
    }
    return out;
  }();
  return files;
}

// The table rows of the map under a heading, each cut into its cells.
std::vector<std::vector<std::string>> rows_under(const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  bool in = false;
  for (const std::string& line : testsupport::lines_of(page())) {
    if (line.rfind("#", 0) == 0) in = line == heading;
    if (!in || line.rfind("| `", 0) != 0) continue;
    std::vector<std::string> cells;
    std::string cell;
    for (std::size_t k = 1; k < line.size(); ++k) {
      if (line[k] == '|') {
        cells.push_back(cell);
        cell.clear();
      } else {
        cell += line[k];
      }
    }
    rows.push_back(cells);
  }
  return rows;
}

// A file's open in the sources: the kind of open (OPNSEQ, OPNFMT, OPNDIR) and the text it is in. The
// analysis opens its files by unit and name in one call, its scratch files in a loop over pairs of unit
// and extension; the generators by their own unit fields.
struct Open {
  std::string kind, path, text, call;
};
std::vector<Open> opens_of(const std::string& file, const std::string& unit = "[^,]+") {
  const std::size_t dot = file.find('.');
  const std::string stem = file.substr(0, dot), ext = file.substr(dot);
  const std::regex direct("\\b(OPNSEQ|OPNFMT|OPNDIR)\\(\\s*[^,]+,\\s*" + unit + ",\\s*\"[^\"]*\",\\s*\"" + stem +
                          "\",\\s*\"\\" + ext + "\"");
  const std::regex pair("\\{(rc\\.)?(nf|nftab)\\." + (unit == "[^,]+" ? std::string("NF[0-9]+") : unit.substr(unit.rfind('.') + 1)) +
                        ",\\s*\"\\" + ext + "\"\\}");
  const std::regex looped("\\b(OPNSEQ|OPNFMT|OPNDIR)\\(\\s*[^,]+,\\s*unit,\\s*\"[^\"]*\",\\s*\"" + stem + "\",\\s*ext\\b");
  std::vector<Open> out;
  for (const auto& [path, text] : program_sources()) {
    if (text.find("\"" + ext + "\"") == std::string::npos) continue;
    std::smatch m;
    if (std::regex_search(text, m, direct)) out.push_back({m[1], path, text, m[0]});
    if (std::regex_search(text, pair) && std::regex_search(text, m, looped)) out.push_back({m[1], path, text, m[0]});
  }
  return out;
}

// The bodies of the definitions of a routine in a source text (every overload).
std::vector<std::string> bodies_of(const std::string& t, const std::string& name) {
  std::vector<std::string> out;
  for (std::size_t at = t.find(name + "("); at != std::string::npos; at = t.find(name + "(", at + 1)) {
    const std::size_t line = t.rfind('\n', at) + 1;
    if (at == line || t[line] == ' ' || (at > 0 && ident_char(t[at - 1]))) continue;  // a call, not a definition
    int depth = 0;
    std::size_t k = at + name.size();
    for (; k < t.size(); ++k) {
      if (t[k] == '(') ++depth;
      if (t[k] == ')' && --depth == 0) break;
    }
    const std::size_t open = t.find_first_of("{;", k);
    if (open == std::string::npos || t[open] == ';') continue;
    depth = 0;
    for (std::size_t e = open; e < t.size(); ++e) {
      if (t[e] == '{') ++depth;
      if (t[e] == '}' && --depth == 0) {
        out.push_back(t.substr(open, e - open + 1));
        break;
      }
    }
  }
  return out;
}

// Whether a routine of the file calls `target`, itself or through a routine of the same file it calls.
bool reaches(const std::string& file, const std::string& routine, const std::string& target, int depth = 2) {
  const std::regex call("\\b([A-Za-z_][A-Za-z0-9_]*)\\s*\\(");
  for (const std::string& body : bodies_of(file, routine)) {
    for (auto it = std::sregex_iterator(body.begin(), body.end(), call); it != std::sregex_iterator(); ++it) {
      const std::string called = (*it)[1];
      if (called == target) return true;
      if (depth > 0 && called != routine && reaches(file, called, target, depth - 1)) return true;
    }
  }
  return false;
}

TEST(CodeMapData, TheUnitTableHoldsEveryUnitOfTheAnalysisWithItsNumberFileAndOpener) {
  const std::string settings = source("terlan/model/run_control.cpp");
  std::set<std::string> in_table;
  int files = 0;
  for (const std::vector<std::string>& cells : rows_under("### Units of the analysis")) {
    ASSERT_EQ(cells.size(), 6u) << cells.front();
    std::vector<std::string> units, numbers;
    for (const std::string& span : code_spans(cells[0])) units.push_back(span);
    static const std::regex integer("[0-9]+");
    for (auto it = std::sregex_iterator(cells[1].begin(), cells[1].end(), integer); it != std::sregex_iterator(); ++it) {
      numbers.push_back(it->str());
    }
    ASSERT_EQ(units.size(), numbers.size()) << cells[0] << "|" << cells[1];
    for (std::size_t k = 0; k < units.size(); ++k) {
      in_table.insert(units[k]);
      EXPECT_NE(settings.find("nf." + units[k] + " = " + numbers[k] + ";"), std::string::npos)
          << "the map gives " << units[k] << " the number " << numbers[k];
    }
    const std::vector<std::string> file_spans = code_spans(cells[2]);
    if (file_spans.empty() || file_spans.front().find('.') == std::string::npos) continue;
    const std::string file = file_spans.front();
    const std::vector<std::string> openers = code_spans(cells[3]);
    ASSERT_FALSE(openers.empty()) << "no opener of " << file;
    ++files;
    if (file.ends_with(".MLG")) {
      // The message log is the frame's output unit, opened before the analysis' own units.
      std::smatch m;
      const std::string frame = source("frame/run_frame.hpp");
      ASSERT_TRUE(std::regex_search(frame, m, std::regex(R"(output_unit = ([0-9]+);)")));
      EXPECT_EQ(m[1].str(), numbers.front()) << "the frame's output unit";
      EXPECT_NE(source("frame/run_frame.cpp").find("\".MLG\", \"NEW\""), std::string::npos);
      EXPECT_TRUE(reaches(source("frame/run_frame.cpp"), openers.front(), "OPNMLG")) << openers.front();
      continue;
    }
    const std::vector<Open> found = opens_of(file, "(rc\\.)?(nf|nftab|rc\\.nftab)\\." + units.front());
    ASSERT_FALSE(found.empty()) << "no open of " << file << " on " << units.front() << " in the analysis";
    // The open stands in the body of the routine the map names.
    const auto opened_there = [&](const Open& o) {
      const std::vector<std::string> bodies = bodies_of(o.text, openers.front());
      return std::any_of(bodies.begin(), bodies.end(), [&](const std::string& b) { return b.find(o.call) != std::string::npos; });
    };
    EXPECT_TRUE(std::any_of(found.begin(), found.end(), opened_there))
        << file << " is opened in " << found.front().path << ", not in a routine " << openers.front();
  }
  EXPECT_GT(files, 10);
  const std::string table = source("terlan/model/run_context.hpp");
  const std::size_t from = table.find("struct NFTAB"), to = table.find("};", from);
  ASSERT_NE(from, std::string::npos);
  const std::string fields = table.substr(from, to - from);
  static const std::regex unit("\\bNF[0-9]+\\b");
  for (auto it = std::sregex_iterator(fields.begin(), fields.end(), unit); it != std::sregex_iterator(); ++it) {
    EXPECT_EQ(in_table.count(it->str()), 1u) << "the unit table of the map has no row of " << it->str();
  }
}

TEST(CodeMapData, TheRestartStateIsStoredAndReadFromTheRoutinesTheMapNames) {
  const std::string text = page();
  std::smatch stored, read;
  ASSERT_TRUE(std::regex_search(text, stored, std::regex(R"(stored by `RSTART`\s*\([^)]*\)\s*from `([A-Za-z0-9_]+)`)")));
  ASSERT_TRUE(std::regex_search(text, read, std::regex(R"(read back by it from `([A-Za-z0-9_]+)`)")));
  for (const std::string routine : {stored[1].str(), read[1].str()}) {
    bool found = false;
    for (const auto& [path, file] : program_sources()) {
      if (path.find("/terlan/") != std::string::npos && !bodies_of(file, routine).empty()) {
        found = found || reaches(file, routine, "RSTART");
      }
    }
    EXPECT_TRUE(found) << "`" << routine << "` does not call RSTART";
  }
}

TEST(CodeMapData, TheFramedAndTheFixedRecordsAreTheFilesOpenedSequentiallyAndDirectly) {
  const std::string text = page();
  const std::size_t at = text.find("**Binary layouts.**");
  ASSERT_NE(at, std::string::npos);
  const std::string paragraph = text.substr(at, text.find("\n\n", at) - at);
  int files = 0;
  for (const std::string& sentence : docstest::sentences_of(std::regex_replace(paragraph, std::regex("\n"), " "))) {
    const bool framed = sentence.find("framed records") != std::string::npos;
    const bool fixed = sentence.find("fixed records") != std::string::npos;
    if (!framed && !fixed) continue;
    // The part of the sentence that speaks of each kind of record.
    const std::size_t split = sentence.find("; ");
    for (const std::string& part : {sentence.substr(0, split), split == std::string::npos ? std::string() : sentence.substr(split)}) {
      const std::string kind = part.find("framed records") != std::string::npos ? "OPNSEQ"
                               : part.find("fixed records") != std::string::npos ? "OPNDIR"
                                                                                  : "";
      if (kind.empty()) continue;
      for (const std::string& span : code_spans(part)) {
        if (span.find('.') == std::string::npos || span.front() == '.') continue;
        ++files;
        const std::vector<Open> found = opens_of(span);
        ASSERT_FALSE(found.empty()) << "no open of " << span;
        for (const Open& o : found) EXPECT_EQ(o.kind, kind) << span << " in " << o.path;
      }
    }
  }
  EXPECT_GE(files, 6);
  EXPECT_TRUE(std::regex_search(paragraph, std::regex(R"(`\.JXD` alone is written in the byte order of\s+the machine that writes it)")))
      << paragraph;
}

// The calls of the end forces ELFRES(k, e) and ELFINC(k, e) in a source, and those whose component k is an
// integer literal. Members are called as rec.ELFRES(...), so the scan takes the name wherever a "(" follows.
struct EndForceCalls {
  int seen = 0;
  std::vector<std::string> numbered;  // "path:line: the call"
};

EndForceCalls end_force_calls(const docstest::Source& src) {
  EndForceCalls out;
  const std::vector<docstest::Token>& tk = src.tokens;
  for (std::size_t i = 0; i + 1 < tk.size(); ++i) {
    if (tk[i].kind != docstest::Kind::Identifier || (tk[i].text != "ELFRES" && tk[i].text != "ELFINC")) continue;
    if (!docstest::is(tk[i + 1], "(")) continue;
    ++out.seen;
    std::size_t end = 0;
    const std::vector<std::vector<docstest::Token>> args = docstest::arguments(tk, i + 1, end);
    if (!args.empty() && args[0].size() == 1 && docstest::integer_literal(args[0][0])) {
      out.numbered.push_back(src.path + ":" + std::to_string(tk[i].line) + ": " + docstest::Call{&src, i, args}.text());
    }
  }
  return out;
}

TEST(NamedPositions, TheEndForceScanFindsAComponentGivenByNumber) {
  struct Case {
    const char* code;
    std::size_t numbered;
  };
  for (const Case& c : {Case{"x = rec.ELFRES(5, e);", 1}, Case{"r.ELFINC(12, e - 1) = T0;", 1},
                        Case{"a = ELFRES(0x6, n) + ctx.pilrec->ELFINC(1'0, n);", 2},
                        Case{"x = rec.ELFRES(endforce::kAxialFirst, 5) + rec.ELFINC(k, 1);", 0},
                        Case{"x = rec.ELFRES(k + 1, e); // ELFRES(5, e)", 0},
                        Case{"double& ELFRES(std::int32_t k, std::int32_t n);", 0}}) {
    const docstest::Source src{"piece.cpp", docstest::tokenize(c.code)};
    EXPECT_EQ(end_force_calls(src).numbered.size(), c.numbered) << c.code;
  }
}

TEST(NamedPositions, TheTFileTablesTheRestartNodeRecordAndTheEndForcesAreNeverIndexedByABareNumber) {
  int seen = 0;
  for (const docstest::Source& src : docstest::sources_under({"terlan"})) {
    const EndForceCalls calls = end_force_calls(src);
    seen += calls.seen;
    for (const std::string& call : calls.numbered) {
      ADD_FAILURE() << call << " gives the end-force component by number: name it from endforce "
                    << "(terlan/model/pile_record.hpp)";
    }
  }
  // The solvers, the listing, the update and the restart all reach the end forces: the scan sees them.
  EXPECT_GE(seen, 50);

  struct Table {
    const char* file;
    const char* pattern;
  };
  for (const Table& t : {Table{"terlan/model/tfile_piles.cpp", R"(\bR_(GPIPE|GBEAMG|MISOSEL)\(\s*[0-9]+\s*,)"},
                         Table{"terlan/model/tfile_piles.cpp", R"(\bfile\.(at|whole)\(\s*[0-9]+\s*\))"},
                         Table{"terlan/solve/restart_file.cpp", R"(\bv\.node\(\s*[0-9]+\s*,)"}}) {
    const std::string text = source(t.file);
    std::smatch m;
    EXPECT_FALSE(std::regex_search(text, m, std::regex(t.pattern))) << t.file << " reads a position by number: " << m.str();
  }
}

}  // namespace
