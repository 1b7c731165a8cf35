// The root README.md as the front door of the package, and the links of every page of the manual:
// - the README is short (at most 130 lines);
// - every relative link of the README, of docs/*.md and of the examples' README.md pages leads to a file
//   or folder of the tree, and a link with "#anchor" to a heading of the page it names (the anchors as the
//   repository's web view makes them from the headings);
// - the scripts the README names exist and can be run, the programs' paths it names are where the build
//   puts them (and where the example script takes them from), and the continuous integration runs the
//   README's test command;
// - the manual's table lists every page of docs/, the layout table's folders exist, and each bundled
//   example named in the examples' table has the files its row names, its inputs in its folder and its
//   results after a run of the chain on it, with every fixed text the row quotes in the result named
//   before it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <filesystem>
#include <map>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

namespace fs = std::filesystem;

std::string source_file(const std::string& relative) {
  return testsupport::read_file(docstest::source_path(relative));
}

bool is_fence(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  return first != std::string::npos && line.compare(first, 3, "```") == 0;
}

// The lines of a page outside its fenced code blocks.
std::vector<std::string> prose_lines(const std::string& text) {
  std::vector<std::string> out;
  bool in_block = false;
  for (const std::string& line : testsupport::lines_of(text)) {
    if (is_fence(line)) {
      in_block = !in_block;
      continue;
    }
    if (!in_block) out.push_back(line);
  }
  return out;
}

// A line without its code spans (`...`), in which brackets are no links.
std::string without_code_spans(const std::string& line) {
  std::string out;
  bool in_code = false;
  for (char c : line) {
    if (c == '`') {
      in_code = !in_code;
      continue;
    }
    if (!in_code) out += c;
  }
  return out;
}

// The anchor the web view gives a heading: lower case, blanks to hyphens, every other character but
// letters, digits, hyphens and underscores dropped.
std::string anchor_of(const std::string& heading) {
  std::string out;
  for (char c : heading) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 || c == '-' || c == '_' || u >= 0x80) {
      out += static_cast<char>(std::tolower(u));
    } else if (c == ' ') {
      out += '-';
    }
  }
  return out;
}

// The anchors of a page's headings; a repeated heading gets "-1", "-2", ... as the web view numbers it.
std::set<std::string> anchors_of(const std::string& text) {
  std::set<std::string> out;
  std::map<std::string, int> seen;
  for (const std::string& line : prose_lines(text)) {
    if (!line.starts_with("#")) continue;
    const std::size_t blank = line.find(' ');
    if (blank == std::string::npos || line.find_first_not_of('#') != blank) continue;
    const std::string anchor = anchor_of(testsupport::trim_blanks(line.substr(blank + 1)));
    const int n = seen[anchor]++;
    out.insert(n == 0 ? anchor : anchor + "-" + std::to_string(n));
  }
  return out;
}

// The pages whose links are checked, relative to the source root.
std::vector<std::string> pages() {
  std::vector<std::string> out{"README.md"};
  std::vector<std::string> more;
  for (const auto& e : fs::directory_iterator(docstest::source_path("docs"))) {
    if (e.path().extension() == ".md") more.push_back("docs/" + e.path().filename().string());
  }
  for (const auto& e : fs::directory_iterator(docstest::source_path("examples"))) {
    if (fs::exists(e.path() / "README.md")) more.push_back("examples/" + e.path().filename().string() + "/README.md");
  }
  std::sort(more.begin(), more.end());
  out.insert(out.end(), more.begin(), more.end());
  return out;
}

struct Link {
  int line;
  std::string target;
};

std::vector<Link> links_of(const std::string& text) {
  static const std::regex link(R"(\[[^\]]*\]\(([^)\s]+)\))");
  std::vector<Link> out;
  int number = 0;
  bool in_block = false;
  for (const std::string& line : testsupport::lines_of(text)) {
    ++number;
    if (is_fence(line)) in_block = !in_block;
    if (in_block) continue;
    const std::string prose = without_code_spans(line);
    for (auto m = std::sregex_iterator(prose.begin(), prose.end(), link); m != std::sregex_iterator(); ++m) {
      out.push_back({number, (*m)[1]});
    }
  }
  return out;
}

TEST(RootReadme, IsAtMost130Lines) {
  const std::vector<std::string> lines = testsupport::lines_of(source_file("README.md"));
  EXPECT_GT(lines.size(), 20u);
  EXPECT_LE(lines.size(), 130u);
}

TEST(ManualLinks, EveryRelativeLinkLeadsToAFileAndAHeading) {
  std::size_t relative = 0, anchored = 0;
  for (const std::string& page : pages()) {
    const std::string text = source_file(page);
    const fs::path dir = fs::path(page).parent_path();
    for (const Link& l : links_of(text)) {
      if (l.target.find("://") != std::string::npos || l.target.starts_with("mailto:")) continue;
      ++relative;
      const std::size_t hash = l.target.find('#');
      const std::string file = l.target.substr(0, hash);
      const std::string where = page + ":" + std::to_string(l.line) + ": (" + l.target + ")";
      const fs::path resolved = file.empty() ? fs::path(page) : (dir / file).lexically_normal();
      ASSERT_FALSE(resolved.string().starts_with("..")) << where << " leads out of the tree";
      if (!fs::exists(docstest::source_path(resolved.string()))) {
        ADD_FAILURE() << where << ": no file " << resolved.string();
        continue;
      }
      if (hash == std::string::npos) continue;
      ++anchored;
      const std::set<std::string> anchors = anchors_of(source_file(resolved.string()));
      EXPECT_EQ(anchors.count(l.target.substr(hash + 1)), 1u) << where << ": no such heading in " << resolved.string();
    }
  }
  // The pages link to one another, and to their sections, in many places.
  EXPECT_GT(relative, 100u);
  EXPECT_GT(anchored, 50u);
}

// The anchors as the web view makes them, on headings of the pages' own kinds.
TEST(ManualLinks, AnchorsAreMadeAsTheWebViewMakesThem) {
  EXPECT_EQ(anchor_of("What the analysis models and what it leaves out"),
            "what-the-analysis-models-and-what-it-leaves-out");
  EXPECT_EQ(anchor_of("Increment lines (locations 601, 602, ...)"), "increment-lines-locations-601-602-");
  EXPECT_EQ(anchor_of("`BURMET.LIS`"), "burmetlis");
  EXPECT_EQ(anchor_of("The depth table \"SKIN FRICTION AND TIP RESISTANCE\""),
            "the-depth-table-skin-friction-and-tip-resistance");
  EXPECT_EQ(anchors_of("# A\n```\n# not a heading\n```\n## A\n#no heading\n"), (std::set<std::string>{"a", "a-1"}));
}

TEST(RootReadme, TheScriptsItNamesExistAndRun) {
  const std::string readme = source_file("README.md");
  static const std::regex script(R"(\bscripts/[A-Za-z0-9_-]+\.sh\b)");
  std::set<std::string> named;
  for (auto m = std::sregex_iterator(readme.begin(), readme.end(), script); m != std::sregex_iterator(); ++m) {
    named.insert(m->str());
  }
  for (const char* s : {"scripts/run-example.sh", "scripts/test.sh", "scripts/run-chain.sh"}) {
    EXPECT_EQ(named.count(s), 1u) << "the README names " << s;
  }
  for (const std::string& s : named) {
    struct stat st {};
    ASSERT_EQ(::stat(docstest::source_path(s).c_str(), &st), 0) << s;
    EXPECT_NE(st.st_mode & S_IXUSR, 0u) << s << " cannot be run";
  }
}

TEST(RootReadme, TheProgramsAreWhereItSays) {
  const std::string readme = source_file("README.md");
  static const std::regex program(R"(\bbuild/[a-z/]+/[A-Z]+\b)");
  std::set<std::string> named;
  for (auto m = std::sregex_iterator(readme.begin(), readme.end(), program); m != std::sregex_iterator(); ++m) {
    named.insert(m->str());
  }
  const std::map<std::string, std::string> built{{"build/burmet/BURMET", testsupport::burmet_exe()},
                                                 {"build/wodrix/WODRIX", testsupport::wodrix_exe()},
                                                 {"build/terlan/model/TERLAN", testsupport::terlan_exe()}};
  std::set<std::string> expected;
  for (const auto& [path, exe] : built) expected.insert(path);
  EXPECT_EQ(named, expected);
  // This build puts each program at the same place below its build folder; the build script's folder is
  // build/, and the example script runs the programs from there.
  std::set<std::string> build_dirs;
  for (const auto& [path, exe] : built) {
    const std::string below = path.substr(std::string("build").size());
    ASSERT_TRUE(exe.size() > below.size() && exe.ends_with(below)) << exe << " is not at " << path;
    build_dirs.insert(exe.substr(0, exe.size() - below.size()));
    EXPECT_TRUE(testsupport::file_exists(exe)) << exe;
  }
  EXPECT_EQ(build_dirs.size(), 1u);
  EXPECT_NE(source_file("scripts/build.sh").find("cmake -S . -B build "), std::string::npos);
  const std::string example = source_file("scripts/run-example.sh");
  for (const std::string& path : expected) {
    EXPECT_NE(example.find("\"$root/" + path + "\""), std::string::npos) << "run-example.sh runs " << path;
  }
}

TEST(RootReadme, ContinuousIntegrationRunsItsTestCommand) {
  EXPECT_NE(source_file("README.md").find("\n    ./scripts/test.sh\n"), std::string::npos);
  bool runs = false;
  for (const std::string& line : testsupport::lines_of(source_file(".ci/run"))) {
    const std::string command = testsupport::trim_blanks(line);
    if (!command.starts_with("#") && command.starts_with("./scripts/test.sh")) runs = true;
  }
  EXPECT_TRUE(runs) << ".ci/run does not run ./scripts/test.sh";
}

// The table rows of the README's section `heading`, each split into its cells.
std::vector<std::vector<std::string>> table_rows(const std::string& heading) {
  std::vector<std::vector<std::string>> rows;
  bool in = false;
  for (const std::string& line : prose_lines(source_file("README.md"))) {
    if (line.starts_with("## ")) in = line == heading;
    if (!in || !line.starts_with("|") || line.starts_with("|---")) continue;
    std::vector<std::string> cells;
    std::size_t at = 1;
    for (std::size_t bar = line.find('|', at); bar != std::string::npos; bar = line.find('|', at)) {
      cells.push_back(testsupport::trim_blanks(line.substr(at, bar - at)));
      at = bar + 1;
    }
    rows.push_back(cells);
  }
  EXPECT_GT(rows.size(), 1u) << heading;
  if (!rows.empty()) rows.erase(rows.begin());  // the column headings
  return rows;
}

// The code spans of a text (without their backticks).
std::vector<std::string> code_spans(const std::string& text) {
  std::vector<std::string> out;
  for (std::size_t a = text.find('`'); a != std::string::npos; a = text.find('`', a + 1)) {
    const std::size_t b = text.find('`', a + 1);
    if (b == std::string::npos) break;
    out.push_back(text.substr(a + 1, b - a - 1));
    a = b;
  }
  return out;
}

TEST(RootReadme, TheManualTableListsEveryPage) {
  std::set<std::string> listed, present;
  static const std::regex page(R"(^\[(docs/[A-Za-z-]+\.md)\]\(\1\)$)");
  for (const auto& cells : table_rows("## The manual")) {
    std::smatch m;
    ASSERT_TRUE(!cells.empty() && std::regex_match(cells[0], m, page)) << cells[0];
    listed.insert(m[1]);
  }
  for (const auto& e : fs::directory_iterator(docstest::source_path("docs"))) {
    if (e.path().extension() == ".md") present.insert("docs/" + e.path().filename().string());
  }
  EXPECT_EQ(listed, present);
}

TEST(RootReadme, TheLayoutTableNamesFoldersThatExist) {
  std::size_t folders = 0;
  for (const auto& cells : table_rows("## Layout of the source")) {
    ASSERT_FALSE(cells.empty());
    for (const std::string& name : code_spans(cells[0])) {
      EXPECT_TRUE(name.ends_with("/") && fs::is_directory(docstest::source_path(name))) << name;
      ++folders;
    }
  }
  EXPECT_GE(folders, 10u);
}

class BundledExample : public testing::TestWithParam<docstest::Example> {};

// A file name as the README writes one: a word with a dot, no folder.
bool names_a_file(const std::string& s) {
  static const std::regex file(R"(^[A-Za-z0-9_]+(\.[A-Za-z0-9_]+)+$)");
  return std::regex_match(s, file);
}

TEST_P(BundledExample, HasTheFilesAndTextsItsRowNames) {
  const docstest::Example& e = GetParam();
  const std::string folder = std::string("examples/") + e.name;
  const std::vector<std::vector<std::string>> rows = table_rows("## The bundled examples");
  const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto& cells) {
    return !cells.empty() && cells[0] == "`" + folder + "`";
  });
  ASSERT_NE(row, rows.end()) << "the README's examples table has no row for " << folder;
  ASSERT_EQ(row->size(), 3u);

  testsupport::TempDir dir;
  docstest::copy_example(e, dir);
  const testsupport::RunResult r = docstest::run_chain(dir, e.wodrix);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;

  // Every file the row names is an input in the example's folder or a result of the run; every text it
  // quotes (but an abbreviated one) stands in the result named last before it.
  std::size_t files = 0, texts = 0;
  for (std::size_t c = 1; c < row->size(); ++c) {
    const std::string& cell = (*row)[c];
    std::string result;
    static const std::regex token(R"(`([^`]+)`|"([^"]+)\")");
    for (auto m = std::sregex_iterator(cell.begin(), cell.end(), token); m != std::sregex_iterator(); ++m) {
      if ((*m)[1].matched) {
        const std::string name = (*m)[1];
        if (name.find('/') != std::string::npos) {
          EXPECT_TRUE(fs::exists(docstest::source_path(name))) << name;
        } else if (names_a_file(name)) {
          ++files;
          const bool input = fs::exists(docstest::source_path(folder + "/" + name));
          EXPECT_TRUE(input || testsupport::file_exists(dir.file(name))) << folder << ": " << name;
          if (!input) result = name;
        }
        continue;
      }
      const std::string text = (*m)[2];
      if (text.find("...") != std::string::npos) continue;
      ++texts;
      // "TEXT" in `FILE` names its file after it.
      std::smatch after;
      const std::string rest = cell.substr(static_cast<std::size_t>(m->position() + m->length()));
      static const std::regex in_file(R"(^ in `([^`]+)`)");
      const std::string in = std::regex_search(rest, after, in_file) ? after[1].str() : result;
      ASSERT_FALSE(in.empty()) << "no result named for \"" << text << "\"";
      EXPECT_NE(testsupport::read_file(dir.file(in)).find(text), std::string::npos)
          << folder << ": \"" << text << "\" in " << in;
    }
  }
  EXPECT_GE(files, 3u);
  if (std::string(e.name) != "jacket") {
    EXPECT_GE(texts, 1u);
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledExample,
                         testing::Values(docstest::case_example(), docstest::jacket_example(),
                                         docstest::tfile_example()),
                         [](const testing::TestParamInfo<docstest::Example>& i) { return std::string(i.param.name); });

// The README's sentences after the table: the two examples with a page of their own, and the tests that
// run the three.
TEST(RootReadme, TheExamplesPagesAndTestsItNamesExist) {
  const std::string readme = source_file("README.md");
  EXPECT_NE(readme.find("Each folder of the last two has a `README.md`"), std::string::npos);
  for (const char* page : {"examples/jacket/README.md", "examples/tfile/README.md"}) {
    EXPECT_TRUE(fs::exists(docstest::source_path(page))) << page;
  }
  for (const char* test : {"tests/integration/chain_test.cpp", "tests/terlan/interface/jacket_example_test.cpp",
                           "tests/terlan/interface/tfile_example_test.cpp"}) {
    EXPECT_NE(readme.find(fs::path(test).filename().string()), std::string::npos) << test;
    EXPECT_TRUE(fs::exists(docstest::source_path(test))) << test;
  }
}

}  // namespace
