// The defaults of the matrix interface file's two text lines (location 168, its name; 169, its form), as
// every page that states them gives them, against the analysis run on the jacket example with those lines
// blank: the file the message log names as read must be the stated name with the extension of the stated
// form, and the run must read that file and no other (the example's other M-file taken away, the run still
// ends normally; the stated file taken away, it ends with an error).
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using namespace docstest;

// The extension each form word gives the file.
const std::map<std::string, std::string> kExtension = {{"FORMATTED", ".JXT"}, {"UNFORMATTED", ".JXB"}, {"FELDOK", ".JXD"}};

struct StatedDefault {
  std::string page;
  int line = 0;
  int code = 0;  // 168 or 169
  std::string value;
};

// The defaults the pages state for 168 and 169: in a table row that has the code as a cell of its own, the
// word after "blank gives" or "blank means"; in a row headed by the code without such words, its last cell
// when that is one code span.
std::vector<StatedDefault> stated_defaults() {
  std::vector<StatedDefault> out;
  static const std::regex blank(R"(blank (gives|means) `([^`]*)`)");
  for (const char* page : {"README.md", "burmet-input.md", "wodrix-input.md", "terlan-input.md", "listings.md",
                           "interface-files.md", "messages.md", "development.md"}) {
    for (const Statement& s : page_statements(page)) {
      if (s.form != Form::TableRow) continue;
      const std::vector<std::string> cells = cells_of(s.text);
      for (const int code : {168, 169}) {
        bool has = false;
        for (const std::string& c : cells) has = has || c == std::to_string(code);
        if (!has) continue;
        std::smatch m;
        if (std::regex_search(s.text, m, blank)) {
          out.push_back({page, s.line, code, m[2]});
        } else if (!cells.empty() && cells.front() == std::to_string(code)) {
          const std::string& last = cells.back();
          if (last.size() > 2 && last.front() == '`' && last.back() == '`' && last.find('`', 1) == last.size() - 1) {
            out.push_back({page, s.line, code, last.substr(1, last.size() - 2)});
          }
        }
      }
    }
  }
  return out;
}

// The jacket example's analysis with its lines 168 and 169 as given, in a directory holding the M-files
// named; the generators' files are made once.
class JacketRuns {
 public:
  struct Outcome {
    int status = -1;
    std::string read;  // the file the message log names as the matrix interface file
  };

  Outcome run(const std::string& name_line, const std::string& form_line, const std::vector<std::string>& mfiles) {
    if (generated_.empty()) generate();
    testsupport::TempDir dir;
    for (const auto& [file, bytes] : generated_) testsupport::write_file(dir.file(file), bytes);
    for (const std::string& m : mfiles) testsupport::write_file(dir.file(m), read_example(m));
    std::vector<std::string> deck = testsupport::lines_of(read_example("TERLAN.INP"));
    for (const auto& [code, line] : {std::pair{168, name_line}, std::pair{169, form_line}}) {
      const std::size_t at = annotated_line(deck, code);
      EXPECT_LT(at, deck.size()) << "examples/jacket/TERLAN.INP has no line under \"* " << code << "\"";
      if (at < deck.size()) deck[at] = line;
    }
    testsupport::write_file(dir.file("TERLAN.INP"), joined_lines(deck));
    Outcome o;
    o.status = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path()).exit_status;
    const std::string log = testsupport::file_exists(dir.file("TERLAN.MLG")) ? testsupport::read_file(dir.file("TERLAN.MLG")) : "";
    std::smatch m;
    if (std::regex_search(log, m, std::regex(R"(MATRIX INTERFACE FILE NAME: \./(\S+))"))) o.read = m[1];
    return o;
  }

 private:
  static std::string read_example(const std::string& name) { return testsupport::read_file(source_path("examples/jacket/" + name)); }

  void generate() {
    testsupport::TempDir dir;
    copy_example(jacket_example(), dir);
    const testsupport::RunResult r = run_chain(dir, true);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
    for (const char* f : {"SOIL.10", "PILE.07"}) generated_[f] = testsupport::read_file(dir.file(f));
  }

  std::map<std::string, std::string> generated_;
};

TEST(MFileDefaults, TheBlankLinesReadTheFileThePagesName) {
  const std::vector<StatedDefault> stated = stated_defaults();
  std::set<std::string> pages;
  for (const StatedDefault& d : stated) pages.insert(d.page + "#" + std::to_string(d.code));
  // Both the deck page and the interface page state both defaults.
  for (const char* want : {"terlan-input.md#168", "terlan-input.md#169", "interface-files.md#168", "interface-files.md#169"}) {
    EXPECT_EQ(pages.count(want), 1u) << want << " states no default";
  }

  JacketRuns runs;
  // The name blank (the form given as FORMATTED), the form blank (the name given as M21), both blank.
  const JacketRuns::Outcome name_blank = runs.run("", "FORMATTED", {"M21.JXT"});
  const JacketRuns::Outcome form_blank = runs.run("M21", "", {"M21.JXB"});
  const JacketRuns::Outcome both_blank = runs.run("", "", {"M21.JXB"});
  EXPECT_EQ(name_blank.status, 0);
  EXPECT_EQ(form_blank.status, 0);
  EXPECT_EQ(both_blank.status, 0);
  // With the other form's file alone the blank form finds nothing to read.
  EXPECT_NE(runs.run("M21", "", {"M21.JXT"}).status, 0) << "the blank form read the text M-file";

  for (const StatedDefault& d : stated) {
    const std::string where = d.page + " line " + std::to_string(d.line);
    if (d.code == 168) {
      EXPECT_EQ(name_blank.read, d.value + ".JXT") << where << ": a blank 168 is said to give " << d.value;
      EXPECT_EQ(both_blank.read.substr(0, both_blank.read.find('.')), d.value) << where;  // all of it without a '.'
    } else {
      const auto ext = kExtension.find(d.value);
      ASSERT_NE(ext, kExtension.end()) << where << ": \"" << d.value << "\" is no form";
      EXPECT_EQ(form_blank.read, "M21" + ext->second) << where << ": a blank 169 is said to give " << d.value;
      const std::size_t dot = both_blank.read.find('.');
      EXPECT_EQ(dot == std::string::npos ? std::string() : both_blank.read.substr(dot), ext->second) << where;
    }
  }
}

}  // namespace
