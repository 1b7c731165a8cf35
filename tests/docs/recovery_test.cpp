// What the pages tell a user about runs that end early or start from an earlier run's files, done as the
// pages tell it:
// - docs/messages.md: a T-file cut short ends the analysis with the results library's -7301 and exit status
//   123, the lowest 8 bits of the status;
// - docs/terlan-input.md (Interaction, Restart): a run refused at the open of the M-file, because another
//   run holds it, has already moved MINDL.11 and RESTART.17 to their .bak and left them empty; a later run
//   with INTER -1 stops on the empty file, and the page's `mv` takes the file back, after which it runs;
// - docs/terlan-input.md (Restart): only the counts of a RESTART.17 are checked, so the file of another mesh
//   with the same numbers of piles and elements is taken;
// - docs/README.md: two failed runs in a row leave no good listing, while a copy under another name keeps
//   it; a tab alone on the line that opens a section is refused by each program;
// - docs/messages.md: TERLAN run first in a directory with only the decks ends at the T-file with status 29,
//   and the rows of its lines say that the generators were not run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

std::string page(const char* name) { return testsupport::read_file(docstest::source_path(name)); }

// The page's text with its lines joined by single blanks.
std::string joined(const std::string& text) {
  std::string out;
  for (const std::string& line : testsupport::lines_of(text)) out += " " + testsupport::trim_blanks(line);
  return out;
}

testsupport::RunResult terlan(const testsupport::TempDir& dir) {
  return testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
}

// Sets the value line under "* CODE" of the deck in dir to `value`.
void set_line(const testsupport::TempDir& dir, const std::string& deck, int code, const std::string& value) {
  std::vector<std::string> lines = testsupport::lines_of(testsupport::read_file(dir.file(deck)));
  const std::size_t at = docstest::annotated_line(lines, code);
  ASSERT_LT(at, lines.size()) << deck << " has no line under \"* " << code << "\"";
  lines[at] = value;
  testsupport::write_file(dir.file(deck), docstest::joined_lines(lines));
}

// `mv FROM TO` in dir, as the page writes it.
void mv(const testsupport::TempDir& dir, const std::string& command) {
  const std::vector<std::string> w = docstest::words_of(command);
  ASSERT_EQ(w.size(), 3u) << command;
  ASSERT_EQ(w[0], "mv");
  ASSERT_EQ(std::rename(dir.file(w[1]).c_str(), dir.file(w[2]).c_str()), 0) << command;
}

// The first line of a code block of `text` that begins with `start`.
std::string code_line(const std::string& text, const std::string& start) {
  for (const std::string& line : testsupport::lines_of(text)) {
    const std::string t = testsupport::trim_blanks(line);
    if (t.starts_with(start)) return t;
  }
  ADD_FAILURE() << "no line \"" << start << "...\"";
  return "";
}

// Holds the lock file of an M-file as another run does while it uses it.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT, 0644)) {
    EXPECT_GE(fd_, 0) << path;
    if (fd_ >= 0) {
      EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
  }
  ~HeldLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

TEST(Recovery, ATFileCutShortEndsWithMinus7301AndExitStatus123) {
  const std::string text = joined(page("docs/messages.md"));
  EXPECT_NE(text.find("-7301 (a T-file cut short) gives 123"), std::string::npos);
  EXPECT_NE(text.find("(a T-file cut short ends TERLAN with `ERROR FLAG = -7301` and exit status 123)"),
            std::string::npos);
  EXPECT_EQ(-7301 & 0xff, 123) << "the lowest 8 bits";

  testsupport::TempDir dir;
  docstest::copy_example(docstest::tfile_example(), dir);
  const std::string tfile = testsupport::read_file(dir.file("T1.FEM"));
  testsupport::write_file(dir.file("T1.FEM"), tfile.substr(0, tfile.size() / 3));
  const testsupport::RunResult r = docstest::run_chain(dir, false);
  EXPECT_EQ(r.exit_status, 123) << r.err;
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  EXPECT_NE(log.find("ERROR FLAG = -7301"), std::string::npos);
  EXPECT_NE(log.find(" ERROR EXIT FROM TERLAN"), std::string::npos);
}

TEST(Recovery, ARefusedRunLeavesMindlAndRestartEmptyAndThePagesMvTakesThemBack) {
  const std::string text = page("docs/terlan-input.md");
  const std::string mindl = code_line(text, "mv MINDL.11.bak");
  const std::string restart = "mv RESTART.17.bak RESTART.17";
  ASSERT_NE(text.find("`" + restart + "`"), std::string::npos);

  // The jacket example (INTER 1, an M-file) run once with ISTART 10: MINDL.11 and RESTART.17 are written.
  testsupport::TempDir dir;
  docstest::copy_example(docstest::jacket_example(), dir);
  set_line(dir, "TERLAN.INP", 145, "10");
  testsupport::RunResult r = docstest::run_chain(dir, true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string mindl_bytes = testsupport::read_file(dir.file("MINDL.11"));
  const std::string restart_bytes = testsupport::read_file(dir.file("RESTART.17"));
  ASSERT_FALSE(mindl_bytes.empty());
  ASSERT_FALSE(restart_bytes.empty());

  // Refused while another run holds the M-file.
  {
    const HeldLock other(dir.file(".M21.JXT.lock"));
    r = terlan(dir);
  }
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_NE(r.err.find("another TERLAN run is using the matrix interface file"), std::string::npos) << r.err;
  EXPECT_EQ(testsupport::read_file(dir.file("MINDL.11")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("MINDL.11.bak")), mindl_bytes);
  EXPECT_EQ(testsupport::read_file(dir.file("RESTART.17")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("RESTART.17.bak")), restart_bytes);

  // A second refused run: the .bak keeps the file.
  {
    const HeldLock other(dir.file(".M21.JXT.lock"));
    r = terlan(dir);
  }
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(testsupport::read_file(dir.file("MINDL.11.bak")), mindl_bytes);

  // INTER -1 on the empty file stops; the page's mv takes it back, and the run goes through.
  set_line(dir, "TERLAN.INP", 145, "0");
  set_line(dir, "TERLAN.INP", 205, "-1");
  r = terlan(dir);
  EXPECT_NE(r.exit_status, 0);
  const std::string refused_log = testsupport::read_file(dir.file("TERLAN.MLG"));
  EXPECT_NE(refused_log.find("FILE \"MINDL.11\" IS EMPTY: A NEGATIVE INTER READS THE MINDLIN INFLUENCE VALUES OF AN "
                             "EARLIER RUN; \"MINDL.11.bak\" MAY HOLD THEM"),
            std::string::npos)
      << refused_log;
  mv(dir, mindl);
  mv(dir, restart);
  EXPECT_EQ(testsupport::read_file(dir.file("MINDL.11")), mindl_bytes);
  EXPECT_EQ(testsupport::read_file(dir.file("RESTART.17")), restart_bytes);
  r = terlan(dir);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(testsupport::last_line(dir.file("TERLAN.MLG")), " NORMAL EXIT FROM TERLAN");
}

TEST(Recovery, ARestartFileOfAnotherMeshWithTheSameCountsIsTaken) {
  const std::string text = joined(page("docs/terlan-input.md"));
  EXPECT_NE(text.find("A `RESTART.17` of another mesh with the same counts, or of other soil or loads, is taken "
                      "without a word"),
            std::string::npos);

  // The first-yield example writes its state; a mesh with other element lengths but the same counts reads it.
  testsupport::TempDir dir;
  for (const char* name : {"BURMET.INP", "WODRIX.INP", "TERLAN.INP"}) {
    testsupport::write_file(dir.file(name), page((std::string("docs/first-yield/") + name).c_str()));
  }
  set_line(dir, "TERLAN.INP", 145, "10");
  testsupport::RunResult r = docstest::run_chain(dir, true);
  ASSERT_EQ(r.exit_status, 0) << r.err;
  ASSERT_FALSE(testsupport::read_file(dir.file("RESTART.17")).empty());

  // 4 to 14 m and 14 to 25 m become 4 to 12 m and 12 to 25 m, with the same 20 and 11 elements.
  docstest::change_value_line(dir, "WODRIX.INP", {3, 1, 1, 10.0, 20}, "  3 1 1 8.0 20");
  docstest::change_value_line(dir, "WODRIX.INP", {4, 1, 1, 11.0, 11}, "  4 1 1 13.0 11");
  r = testsupport::run_program(testsupport::wodrix_exe(), {}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  set_line(dir, "TERLAN.INP", 145, "2");
  r = terlan(dir);
  EXPECT_EQ(r.exit_status, 0) << r.err;
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  EXPECT_EQ(testsupport::last_line(dir.file("TERLAN.MLG")), " NORMAL EXIT FROM TERLAN");
  // Nothing at the read: neither count check speaks. The state of other nodes then shows on the way.
  const auto message = [&](int number) {
    return std::regex_search(log, std::regex("ERROR MESSAGE : +" + std::to_string(number) + " "));
  };
  EXPECT_FALSE(message(910));
  EXPECT_FALSE(message(920));
  EXPECT_NE(log.find(" ** WARNING IN STIFF"), std::string::npos);
  EXPECT_TRUE(message(1310));
  EXPECT_TRUE(message(1320));
}

TEST(Recovery, TwoFailedRunsInARowLeaveNoGoodListingWhileACopyKeepsIt) {
  const std::string item = docstest::page_item("README.md", "- **Two failed runs in a row lose the last good listing.**");
  const std::string copy = "cp TERLAN.LIS storm.LIS";
  ASSERT_NE(item.find("`" + copy + "`"), std::string::npos) << item;
  testsupport::TempDir dir;
  docstest::copy_example(docstest::case_example(), dir);
  ASSERT_EQ(docstest::run_chain(dir, true).exit_status, 0);
  const std::string good = testsupport::read_file(dir.file("TERLAN.LIS"));
  const std::vector<std::string> w = docstest::words_of(copy);
  ASSERT_EQ(w.size(), 3u);
  testsupport::write_file(dir.file(w[2]), testsupport::read_file(dir.file(w[1])));
  set_line(dir, "TERLAN.INP", 115, "150");  // NPH above its limit: refused once the listing is open
  for (int run = 1; run <= 2; ++run) {
    const testsupport::RunResult r = terlan(dir);
    EXPECT_NE(r.exit_status, 0) << "failed run " << run;
    EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.LIS.bak")) == good, run == 1) << "after failed run " << run;
  }
  EXPECT_EQ(testsupport::read_file(dir.file("TERLAN.MLG.bak")).find(" NORMAL EXIT FROM TERLAN"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(dir.file(w[2])), good) << "the copy";
}

TEST(Recovery, TheAnalysisFirstInADirectoryOfDecksEndsAtTheTFileAndTheRowsNameTheCause) {
  testsupport::TempDir dir;
  docstest::copy_example(docstest::case_example(), dir);
  const testsupport::RunResult r = terlan(dir);
  EXPECT_EQ(r.exit_status, 29);
  const std::string log = testsupport::read_file(dir.file("TERLAN.MLG"));
  const std::vector<std::string> lines = {" **** SR/TERLA1 : FILE \"LOAD.09\" NOT FOUND, NO PILEHEAD LOAD FILE AVAILABLE.",
                                          " **** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME:",
                                          " **** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR=   29"};
  std::size_t last = 0;
  for (const std::string& line : lines) {
    const std::size_t at = log.find(line, last);
    EXPECT_NE(at, std::string::npos) << "the log has not, in this order: " << line << "\n" << log;
    if (at != std::string::npos) last = at;
  }
  // Each row says that the generators were not run.
  const std::string text = page("docs/messages.md");
  for (const char* row : {"| `**** SR/TERLA1 : FILE \"LOAD.09\" NOT FOUND", "| `**** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME:`",
                          "| `**** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR=`"}) {
    std::string found;
    for (const std::string& line : testsupport::lines_of(text)) {
      if (line.rfind(row, 0) == 0) found = line;
    }
    ASSERT_FALSE(found.empty()) << row;
    EXPECT_TRUE(std::regex_search(found, std::regex(R"(`WODRIX` (has not|were not))"))) << found;
  }
}

TEST(Recovery, ATabAloneOnTheLineThatOpensASectionIsRefused) {
  const std::string text = joined(page("docs/README.md"));
  ASSERT_NE(text.find("a line holding only a tab (or blanks and a tab) is refused with the same \"NO BLANK LINE AT START OF\" message"),
            std::string::npos);
  for (const docstest::Program p : {docstest::Program::Burmet, docstest::Program::Wodrix, docstest::Program::Terlan}) {
    std::vector<std::string> deck = docstest::case_deck(p);
    const auto blank = std::find_if(deck.begin() + 1, deck.end(), [](const std::string& l) { return l.empty(); });
    ASSERT_NE(blank, deck.end()) << docstest::deck_name(p);
    *blank = "\t";
    docstest::CaseRuns runs;
    const docstest::Outcome& o = runs.run(p, docstest::joined_lines(deck));
    EXPECT_NE(o.status, 0) << docstest::deck_name(p);
    EXPECT_NE(o.log.find("NO BLANK LINE AT START OF"), std::string::npos) << docstest::deck_name(p) << "\n" << o.log;
  }
}

}  // namespace
