// The map of the code (docs/code-map.md) against the tree as it is: every path it names in a code span is a
// file or folder of the tree, and every routine, type or helper it names is defined in the sources, so that
// a renamed or moved piece cannot leave the map pointing at nothing. The developers' page and the README's
// layout table lead to it.
// Beside it, the section row of the pile data file is named, not numbered, wherever the analysis reads or
// writes it: a column given by number would slip past the one definition of the columns. And the rule of
// the map's "Message lines": no write of the unit layer in terlan/ outside the message module drops its
// status, and every file that writes a line unchecked is named by the module's header.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/source_scan.hpp"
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
  // variables, the BLAS.
  const std::set<std::string> not_code{"TERLAN", "BURMET", "WODRIX", "UPDATE_GOLDEN", "snake_case", "printf"};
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

}  // namespace
