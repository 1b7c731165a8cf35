// The map of the code (docs/code-map.md) against the tree as it is: every path it names in a code span is a
// file or folder of the tree, and every routine, type or helper it names is defined in the sources, so that
// a renamed or moved piece cannot leave the map pointing at nothing. The developers' page and the README's
// layout table lead to it.
// Beside it, the section row of the pile data file is named, not numbered, wherever the analysis reads or
// writes it: a column given by number would slip past the one definition of the columns.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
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

}  // namespace
