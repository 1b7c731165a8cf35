#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "platform/program_end.hpp"
#include "terlan/model/input_reader.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/model/two_piles_files.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"
#include "tests/terlan/tfile_builder.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using terlantest::TerlanRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(PROGID, FillsIdentity) {
  platform::FixedText<10> name, version, update;
  platform::FixedText<100> title, notes;
  platform::FixedText<11> release;
  update = "X";
  notes = "Y";
  terlan::PROGID(name.span(), title.span(), version.span(), update.span(), notes.span(), release.span());
  EXPECT_EQ(name.str(), "TERLAN    ");
  EXPECT_EQ(title, "Structure/Pile/Soil Interaction Analysis");
  EXPECT_EQ(version, "V6.4-04");
  EXPECT_TRUE(update.is_blank());
  EXPECT_TRUE(notes.is_blank());
  EXPECT_EQ(release.str(), "27-APR-2011");
}

// ---- the whole program ---------------------------------------------------------------------------------

struct ProgramRun {
  testsupport::TempDir dir;
  testsupport::RunResult result;
  std::string mlg, lis;

  // Files named and not yet written are made empty, LOAD.09 one that ends the run at its first load vector.
  void run(const std::vector<std::string>& files, const std::map<std::string, std::string>& env = {}) {
    for (const auto& f : files) {
      if (testsupport::file_exists(dir.file(f))) continue;
      if (f == "LOAD.09") {
        terlantest::write_stopping_load_file(dir.file(f));
      } else {
        testsupport::write_file(dir.file(f), "");
      }
    }
    result = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path(), env);
    mlg = testsupport::read_file(dir.file("TERLAN.MLG"));
    lis = testsupport::file_exists(dir.file("TERLAN.LIS")) ? testsupport::read_file(dir.file("TERLAN.LIS")) : "";
  }
  void with_input(const std::string& text) { testsupport::write_file(dir.file("TERLAN.INP"), text); }
  // The soil and pile data files of the two-pile example (or of a description changed from it).
  void with_data(const testsupport::SoilFileDesc& soil = terlantest::two_piles_soil(),
                 const testsupport::PileFileDesc& pile = terlantest::two_piles_pile()) {
    testsupport::write_soil_file(dir.file("SOIL.10"), soil);
    testsupport::write_pile_file(dir.file("PILE.07"), pile);
  }
};

// Beyond the shared filter: the user's name in the banner and the whole seconds of the time used, which a
// loaded machine may push past 0.
std::string run_independent(const std::string& text) {
  static const std::regex user(R"((User id +: )\S+ *)");
  static const std::regex used(R"(TIME USED = +\d+ SECONDS)");
  return std::regex_replace(std::regex_replace(text, user, "$1<user> "), used, "TIME USED = <s> SECONDS");
}

bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(TERLAN, EmptyDirectoryEndsWithFileNotFound) {
  ProgramRun p;
  p.run({});
  EXPECT_EQ(p.result.exit_status, 29);
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("TERLAN.TMP")));
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"TERLAN.INP\"  IERR=   29\n"
                              " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
  EXPECT_TRUE(contains(p.mlg, " END OF PROGRAM TERLAN"));
  EXPECT_TRUE(contains(p.mlg, " TIME USED ="));
  EXPECT_FALSE(contains(p.mlg, "NORMAL EXIT"));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n")) << p.lis;
}

// The example's LOAD.09 names no pile: the driver's first load vector ends the run (exit status 1).
TEST(TERLAN, ExampleEndsAtItsLoadFileAsError) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.with_data();
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1) << p.mlg;
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("TERLAN.TMP")));
  EXPECT_EQ(testsupport::compare_golden("terlan_example.LIS", run_independent(p.lis)), "");
  EXPECT_EQ(testsupport::compare_golden("terlan_example.MLG", run_independent(p.mlg)), "");
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : PILE INPUT FILE NAME:  PILE.07\n"));
  EXPECT_TRUE(contains(p.mlg, terlantest::kStopsAtFirstVector));
  EXPECT_TRUE(contains(p.lis, " LAST PILE SOLUTION ON FILE :   12\n"));
  EXPECT_FALSE(contains(p.mlg + p.lis, "NORMAL EXIT"));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n"));
}

// Without PILE.07 the pile model comes from the T-file: FELDOK.MNT is opened and then the T-file, whose
// absence ends the run with the open report for file 2 and run code -2 (no interface file is closed).
TEST(TERLAN, WithoutPileFileOrTFileEndsAtTheTFileOpen) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.run({"SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 29);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME: ./T1.FEM\n")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, " ** WARNING ** NOT POSSIBLE TO OPEN PILE INPUT INTERFACE FILE.\n")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, " FILENAME: ./T1.FEM\n"));
  EXPECT_TRUE(contains(p.mlg, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       2\n"));
  EXPECT_TRUE(contains(p.mlg, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPENRF      ,\n"));
  EXPECT_TRUE(contains(p.mlg, " CALLED FROM OPEMIF       . STATUS FLAG =       29\n"));
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR=   29\n"
                              " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
  EXPECT_TRUE(testsupport::file_exists(p.dir.file("FELDOK.MNT")));
  EXPECT_FALSE(contains(p.mlg, "SOIL.10"));
  EXPECT_FALSE(contains(p.mlg, "MATRIX INTERFACE FILE."));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n")) << p.lis;
}

// With a T-file the route goes on past the open to the soil data (here an empty file, which ends the
// run); without a superstructure the M-file is never opened and the T-file is left as it was.
TEST(TERLAN, WithTFileTheRouteGoesOn) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  const std::string tfile = testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/tfile/pile.jxt");
  testsupport::write_file(p.dir.file("T1.FEM"), tfile);
  p.run({"SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "NOT POSSIBLE TO")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "OPEN ERROR")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/SOILIN : END-OF-FILE AT UNIT \"NF10\"\n")) << p.mlg;
  EXPECT_EQ(testsupport::read_file(p.dir.file("T1.FEM")), tfile);
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("T1.FEM.bak")));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("M21.JXB")));
}

// Two vertical piles of the linear model given by a T-file in place of PILE.07 (the structure's axes, z
// up, turned into the pile group's by the input's cosines diag(1, -1, -1)): the road goes through the
// T-file's pile reader, pile records and load route to the normal exit, and the T-file is left as it was.
TEST(TERLAN, WithTFileEndsNormally) {
  ProgramRun p;
  solvetest::LinearModel m;
  m.piles = {solvetest::vertical_pile(0, 0, 0, 20, 4), solvetest::vertical_pile(10, 0, 0, 20, 4)};
  m.vectors[0].loads = {{1, {100, 0, 500, 0, 0, 0}}, {2, {100, 0, 500, 0, 0, 0}}};
  solvetest::write_linear_model(p.dir.path(), m);
  std::filesystem::remove(p.dir.file("PILE.07"));
  tfiletest::TFileBuilder t;
  t.pipe(1, m.section.D, m.section.wall);
  t.material(1, m.section.E, 0.3, 0.0, 0.0);
  for (const auto& pile : m.piles) t.vertical_pile(pile.head[0], -pile.head[1], 0.0, -20.0, 4, 1, 1, 0.0);
  t.write(p.dir.file("T1.FEM"));
  const std::string tfile = testsupport::read_file(p.dir.file("T1.FEM"));
  p.run({});
  EXPECT_EQ(p.result.exit_status, 0) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME: ./T1.FEM\n")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n NORMAL EXIT FROM TERLAN\n")) << p.mlg;
  EXPECT_TRUE(ends_with(p.lis, "\n NORMAL EXIT FROM TERLAN\n")) << p.lis;
  EXPECT_FALSE(contains(p.mlg, "NOT POSSIBLE TO")) << p.mlg;
  EXPECT_EQ(testsupport::read_file(p.dir.file("T1.FEM")), tfile);
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("T1.FEM.bak")));
}

// With a superstructure the M-file is opened after FELDOK.MNT; a missing one ends the run with the open
// report for file 1 and run code -2, so that nothing is written in its place.
TEST(TERLAN, MissingMatrixFileEndsAtItsOpen) {
  ProgramRun p;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[7] = "1";
  p.with_input(terlantest::join_lines(lines));
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 29);
  EXPECT_TRUE(contains(p.mlg, " **** SR/READSP : MATRIX INTERFACE FILE NAME: ./M21.JXB\n"));
  EXPECT_TRUE(contains(p.mlg, " ** WARNING ** NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.\n")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, " FILENAME: ./M21.JXB\n"));
  EXPECT_TRUE(contains(p.mlg, " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n"));
  EXPECT_TRUE(contains(p.mlg, " ERROR/WARNING STATUS RETURNED FROM ROUTINE OPENRF      ,\n"));
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR=   29\n"));
  EXPECT_TRUE(testsupport::file_exists(p.dir.file("FELDOK.MNT")));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("M21.JXB")));
  EXPECT_FALSE(contains(p.mlg, "CLOMIF"));
}

// A superstructure on the T-file route, stopped by the empty soil data file (run code -1): a run that
// fails never writes the M-file back. The file read at the start stays under its name as it was, no
// ".bak" is made, the lock file beside it stays, and the log and the listing say that the M-file was left
// as read; the T-file is closed and never written.
TEST(TERLAN, StopAfterTheOpenLeavesTheMatrixFileAsRead) {
  ProgramRun p;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[7] = "1";
  p.with_input(terlantest::join_lines(lines));
  const std::string tfile = testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/tfile/pile.jxt");
  const std::string mfile = testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/mfile/M21.JXB");
  testsupport::write_file(p.dir.file("T1.FEM"), tfile);
  testsupport::write_file(p.dir.file("M21.JXB"), mfile);
  p.run({"SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/SOILIN : END-OF-FILE AT UNIT \"NF10\"\n")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "NOT POSSIBLE TO")) << p.mlg;
  const std::string left = "\n **** SR/RUNTRC : MATRIX INTERFACE FILE NOT WRITTEN BACK, LEFT AS READ: ./M21.JXB\n";
  EXPECT_TRUE(contains(p.mlg, left)) << p.mlg;
  EXPECT_TRUE(contains(p.lis, left)) << p.lis;
  EXPECT_EQ(testsupport::read_file(p.dir.file("M21.JXB")), mfile);
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("M21.JXB.bak")));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("M21.JXB.new")));
  EXPECT_TRUE(testsupport::file_exists(p.dir.file(".M21.JXB.lock")));
  EXPECT_EQ(testsupport::read_file(p.dir.file("T1.FEM")), tfile);
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("T1.FEM.bak")));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n")) << p.lis;
}

TEST(TERLAN, WithoutSoilFileEndsWithItsOpenError) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.run({"PILE.07", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 29);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"SOIL.10\"  IERR=   29\n"
                              " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
  EXPECT_FALSE(contains(p.lis, "FILE NUMBERS SET BY PROGRAM"));
}

TEST(TERLAN, WithoutLoadFileGoesOn) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.with_data();
  p.run({"PILE.07", "SOIL.10"});
  // The load vector cannot be read from a unit that was never opened (26).
  EXPECT_EQ(p.result.exit_status, 26);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : FILE \"LOAD.09\" NOT FOUND, NO PILEHEAD LOAD FILE AVAILABLE. "
                              "OPENING CODE=   29\n"))
      << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/LOAD : ERROR TRYING TO READ FILE \"9\"\n"));
  EXPECT_TRUE(contains(p.lis, "FILE NUMBERS SET BY PROGRAM"));
}

// The example's deck with the interaction code `inter` (location 205).
std::string input_with_inter(const std::string& inter) {
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[34] = inter;
  return terlantest::join_lines(lines);
}

// The Mindlin file: a scratch file for 0, a new file for a positive code, which the run keeps; a negative
// code reads the kept file ("OLD") and goes on as the positive one does.
TEST(TERLAN, MindlinFileByInteractionCode) {
  ProgramRun p;
  p.with_data();
  for (const auto& [inter, kept] : std::vector<std::tuple<std::string, bool>>{{"0", false}, {"2", true}, {"-2", true}}) {
    p.with_input(input_with_inter(inter));
    p.run({"PILE.07", "SOIL.10", "LOAD.09"});
    EXPECT_EQ(p.result.exit_status, 1) << inter;
    EXPECT_EQ(testsupport::file_exists(p.dir.file("MINDL.11")), kept) << inter;
    EXPECT_FALSE(contains(p.mlg, "MINDL.11\"")) << inter << p.mlg;
    EXPECT_TRUE(contains(p.mlg, terlantest::kStopsAtFirstVector)) << inter;
  }
}

struct EarlierValuesCase {
  const char* name;
  const char* inter;
  bool empty_file;  // MINDL.11 is there and empty, else missing
  bool backup;      // MINDL.11.bak is there
  std::string line;
  int status;
};
void PrintTo(const EarlierValuesCase& c, std::ostream* os) { *os << c.name; }
class EarlierMindlinValues : public testing::TestWithParam<EarlierValuesCase> {};

// A negative interaction code reads the values an earlier run kept in MINDL.11: with the file missing or
// empty the run ends at its open with the line that says so (naming the ".bak" a refused or failed run
// leaves, when there is one) and the error exit, before it opens the pile data; nothing of MINDL.11 and
// its ".bak" changes.
TEST_P(EarlierMindlinValues, MissingOrEmptyFileEndsTheRunAtItsOpen) {
  const EarlierValuesCase& c = GetParam();
  ProgramRun p;
  p.with_input(input_with_inter(c.inter));
  p.with_data();
  if (c.empty_file) testsupport::write_file(p.dir.file("MINDL.11"), "");
  if (c.backup) testsupport::write_file(p.dir.file("MINDL.11.bak"), "values of an earlier run");
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, c.status);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : " + c.line + "\n\n ERROR EXIT FROM TERLAN\n")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "NOT POSSIBLE TO OPEN")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "PILE.07")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg + p.lis, "NORMAL EXIT"));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n")) << p.lis;
  EXPECT_EQ(testsupport::file_exists(p.dir.file("MINDL.11")), c.empty_file);
  if (c.empty_file) EXPECT_EQ(testsupport::read_file(p.dir.file("MINDL.11")), "");
  EXPECT_EQ(testsupport::file_exists(p.dir.file("MINDL.11.bak")), c.backup);
  if (c.backup) EXPECT_EQ(testsupport::read_file(p.dir.file("MINDL.11.bak")), "values of an earlier run");
}

const std::string kNotFound =
    "FILE \"MINDL.11\" NOT FOUND: A NEGATIVE INTER READS THE MINDLIN INFLUENCE VALUES OF AN EARLIER RUN";
const std::string kEmpty =
    "FILE \"MINDL.11\" IS EMPTY: A NEGATIVE INTER READS THE MINDLIN INFLUENCE VALUES OF AN EARLIER RUN";
const std::string kBackup = "; \"MINDL.11.bak\" MAY HOLD THEM";

INSTANTIATE_TEST_SUITE_P(
    Files, EarlierMindlinValues,
    testing::Values(EarlierValuesCase{"Missing", "-1", false, false, kNotFound + ". IERR=   29", 29},
                    EarlierValuesCase{"Empty", "-2", true, false, kEmpty + ". IERR=   -1", 255},
                    EarlierValuesCase{"MissingWithBackup", "-2", false, true, kNotFound + kBackup + ". IERR=   29", 29},
                    EarlierValuesCase{"EmptyWithBackup", "-1", true, true, kEmpty + kBackup + ". IERR=   -1", 255}),
    [](const testing::TestParamInfo<EarlierValuesCase>& i) { return std::string(i.param.name); });

// A MINDL.11 that is there but cannot be opened ends a run with a negative interaction code at its open as
// a missing one does, with the line that names the system's reason and the open's status as the exit
// status (modulo 256): a directory (opened as a file: 30), and a file the user may not read (600), which
// only an unprivileged user meets: a test run as root runs the program as user and group 65534, a test run
// by any other user runs it itself. What stands under the name is left as it was.
struct UnopenableCase {
  const char* name;
  bool directory;
  std::string reason;
  int status;
};
void PrintTo(const UnopenableCase& c, std::ostream* os) { *os << c.name; }
class UnopenableMindlinFile : public testing::TestWithParam<UnopenableCase> {};

TEST_P(UnopenableMindlinFile, EndsTheRunAtItsOpenWithTheReason) {
  const UnopenableCase& c = GetParam();
  ProgramRun p;
  p.with_input(input_with_inter("-1"));
  p.with_data();
  terlantest::write_stopping_load_file(p.dir.file("LOAD.09"));
  const std::string mindlin = p.dir.file("MINDL.11");
  std::string exe = testsupport::terlan_exe();
  std::vector<std::string> args;
  if (c.directory) {
    ASSERT_TRUE(std::filesystem::create_directory(mindlin));
  } else {
    testsupport::write_file(mindlin, "values of an earlier run");
    std::filesystem::permissions(mindlin, std::filesystem::perms::none);
    if (::geteuid() == 0) {
      if (!testsupport::file_exists("/usr/bin/setpriv")) GTEST_SKIP() << "no setpriv to run as another user";
      std::filesystem::permissions(p.dir.path(), std::filesystem::perms::all);
      args = {"--reuid=65534", "--regid=65534", "--clear-groups", exe};
      exe = "/usr/bin/setpriv";
    }
  }
  p.result = testsupport::run_program(exe, args, p.dir.path());
  p.mlg = testsupport::read_file(p.dir.file("TERLAN.MLG"));
  EXPECT_EQ(p.result.exit_status, c.status % 256) << p.mlg << p.result.err;
  const std::string status = std::to_string(c.status);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : FILE \"MINDL.11\" CANNOT BE OPENED (" + c.reason +
                                  "): A NEGATIVE INTER READS THE MINDLIN INFLUENCE VALUES OF AN EARLIER RUN. IERR=" +
                                  std::string(5 - status.size(), ' ') + status + "\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "NOT POSSIBLE TO OPEN")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "PILE.07")) << p.mlg;
  if (c.directory) {
    EXPECT_TRUE(std::filesystem::is_directory(mindlin));
    EXPECT_TRUE(std::filesystem::is_empty(mindlin));
  } else {
    std::filesystem::permissions(mindlin, std::filesystem::perms::owner_read);
    EXPECT_EQ(testsupport::read_file(mindlin), "values of an earlier run");
  }
  EXPECT_FALSE(testsupport::file_exists(mindlin + ".bak"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UnopenableMindlinFile,
                         testing::Values(UnopenableCase{"Directory", true, "Is a directory", 30},
                                         UnopenableCase{"UnreadableFile", false, "Permission denied", 600}),
                         [](const testing::TestParamInfo<UnopenableCase>& i) { return std::string(i.param.name); });

TEST(TERLAN, NoEchoWhenCodeZero) {
  ProgramRun p;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[15] = "0";
  p.with_input(terlantest::join_lines(lines));
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_FALSE(contains(p.lis, "ECHO PRINT OF INPUT DATA"));
  EXPECT_TRUE(contains(p.lis, "FILE NUMBERS SET BY PROGRAM"));
}

TEST(TERLAN, InputErrorEndsBeforeDataFiles) {
  ProgramRun p;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[5] = "0";
  p.with_input(terlantest::join_lines(lines));
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_TRUE(contains(p.mlg, " **** SR/READSP : NUMBER OF PILES   NPH,MAX=    0  100"));
  EXPECT_TRUE(contains(p.mlg, " Non-accepted value(s) exist in the input :"));
  EXPECT_TRUE(contains(p.mlg, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("MINDL.11")));
  EXPECT_FALSE(contains(p.mlg, "PILE.07"));
}

// An input that is a device without line ends: the read of its first line ends at the record limit, and
// the reader reports the read error at the title's location; the run ends with status 1.
TEST(TERLAN, InputWithoutLineEndsIsAReadError) {
  ProgramRun p;
  ASSERT_EQ(::symlink("/dev/zero", p.dir.file("TERLAN.INP").c_str()), 0);
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  100\n")) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, " Error occurred while reading the bottom line :")) << p.mlg;
  EXPECT_FALSE(contains(p.mlg, "END-OF-FILE"));
  EXPECT_TRUE(contains(p.mlg, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(p.mlg + p.lis, "NORMAL EXIT"));
}

// ---- the road in one process ---------------------------------------------------------------------------

// Only a missing pile data file selects the T-file; any other failure to open it is an error end.
TEST(TERLA1, PileFileOpenFailureOtherThanMissingIsError) {
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  for (const char* f : {"PILE.07", "SOIL.10"}) testsupport::write_file(run.dir.file(f), "");
  terlantest::write_stopping_load_file(run.dir.file("LOAD.09"));
  // Opens before PILE.07: TERLAN.LIS, TERLAN.INP, TERLAN.TMP, LOAD.09, MINDL.11.
  run.fc.io.fail_after(platform::IoOp::Open, 6, EACCES);
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, platform::iostat::kAccessNotAllowed);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"PILE.07\"  IERR=  600\n\n ERROR EXIT FROM TERLAN\n"))
      << mlg;
  EXPECT_FALSE(run.ctx.rc().LTFILE);
  EXPECT_FALSE(contains(mlg, "INTERFACE FILE NAME"));
}

// The line after the scratch copy's open error, written independently of the program: TMPDIR's value (or
// "/tmp" when it is not set) and the system's text of the reason.
std::string scratch_directory_line(const char* tmpdir, int err) {
  const std::string where = tmpdir != nullptr && *tmpdir != '\0' ? "TMPDIR=\"" + std::string(tmpdir) + "\""
                                                                  : "\"/tmp\" (TMPDIR IS NOT SET)";
  return " SCRATCH FILES ARE MADE IN " + where + ": " + std::strerror(err);
}

struct OpenFailureCase {
  const char* name;
  int open_number;  // the failing open of TERLA1, counted from the listing's
  int err;          // errno of the failure; 0: the unit is taken before the run
  std::string message;
  std::int32_t status;
  std::string meaning;  // the line after the message, empty when the status has none
};
void PrintTo(const OpenFailureCase& c, std::ostream* os) { *os << c.name; }
class TERLA1OpenFailures : public testing::TestWithParam<OpenFailureCase> {};

// Each failing open of the listing, the input, its scratch copy, the soil data file and the four work
// files ends the run with its message, the meaning of the status where it has one, the error exit text
// and IERR as exit code.
TEST_P(TERLA1OpenFailures, EndsWithMessageMeaningAndStatus) {
  const OpenFailureCase& c = GetParam();
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  for (const char* f : {"PILE.07", "SOIL.10"}) testsupport::write_file(run.dir.file(f), "");
  terlantest::write_stopping_load_file(run.dir.file("LOAD.09"));
  if (c.err == 0) {
    platform::OpenRequest taken;
    taken.status = "SCRATCH";
    ASSERT_EQ(run.fc.io.open(26, taken), 0);
  } else {
    run.fc.io.fail_after(platform::IoOp::Open, c.open_number, c.err);
  }
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, c.status);
  EXPECT_EQ(run.ctx.rc().IERR, c.status);
  const std::string mlg = run.mlg();
  const std::string head = "\n **** SR/TERLA1 : " + c.message + "  IERR=" +
                           std::string(5 - std::to_string(c.status).size(), ' ') + std::to_string(c.status) + "\n";
  std::string meaning = c.meaning.empty() ? "" : c.meaning + "\n";
  // The scratch copy refused by the system: the line after names the scratch directory and the reason.
  if (c.open_number == 3 && c.err != 0) meaning += scratch_directory_line(std::getenv("TMPDIR"), c.err) + "\n";
  EXPECT_TRUE(contains(mlg, head + meaning + "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_TRUE(contains(mlg, " END OF PROGRAM TERLAN"));
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
  const bool listing = c.open_number > 1;
  EXPECT_EQ(testsupport::file_exists(run.dir.file("TERLAN.LIS")), listing);
  if (listing) {
    const std::string lis = run.lis();
    EXPECT_TRUE(ends_with(lis, "\n ERROR EXIT FROM TERLAN\n")) << lis;
    EXPECT_EQ(contains(lis, "FILE NUMBERS SET BY PROGRAM"), false);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, TERLA1OpenFailures,
    testing::Values(
        OpenFailureCase{"Listing", 1, EIO, "OPEN ERROR FOR FILE \"TERLAN.LIS\"", 30,
                        " ABOVE ERROR CODE MEANS OPEN FAILURE"},
        OpenFailureCase{"Input", 2, ENOENT, "OPEN ERROR FOR FILE \"TERLAN.INP\"", 29,
                        " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND"},
        OpenFailureCase{"ScratchCopyName", 3, ENAMETOOLONG, "OPEN ERROR FOR FILE \"TERLAN.TMP\"", 43,
                        " ABOVE ERROR CODE MEANS FILE NAME SPECIFICATION ERROR"},
        OpenFailureCase{"ScratchCopyUnitTaken", 3, 0, "OPEN ERROR FOR FILE \"TERLAN.TMP\"", 34,
                        " ABOVE ERROR CODE MEANS UNIT ALREADY OPEN"},
        OpenFailureCase{"SoilData", 7, EACCES, "OPEN ERROR FOR FILE \"SOIL.10\"", 600, ""},
        OpenFailureCase{"FirstWorkFile", 8, ENOSPC, "OPEN ERROR FOR FILE \"SCRATCH.12\"", 608, ""},
        OpenFailureCase{"SecondWorkFile", 9, EIO, "OPEN ERROR FOR FILE \"SCRATCH.13\"", 30,
                        " ABOVE ERROR CODE MEANS OPEN FAILURE"},
        OpenFailureCase{"EquationFile", 10, ENOSPC, "OPEN ERROR FOR FILE \"SCRATCH.18\"", 608, ""},
        OpenFailureCase{"FactorFile", 11, ENOSPC, "OPEN ERROR FOR FILE \"SCRATCH.19\"", 608, ""}),
    [](const testing::TestParamInfo<OpenFailureCase>& i) { return std::string(i.param.name); });

struct RestartCase {
  std::int32_t istart;
  bool file_present;
  bool opened, read_only, allowed;
  std::string reason;
};
class RestartUnit : public testing::TestWithParam<RestartCase> {};

// The driver stores restart values only into a file it may write: never into the user's file opened for
// reading (ISTART 1 or 2), never into a unit that is not open.
TEST_P(RestartUnit, OpenedAsCodeSaysAndStoreCheck) {
  const RestartCase& c = GetParam();
  TerlanRun run;
  if (c.file_present) testsupport::write_file(run.dir.file("RESTART.17"), "");
  run.ctx.rc().ISTART = c.istart;
  terlan::open_restart_unit(run.ctx);
  EXPECT_EQ(run.ctx.nf17_open, c.opened);
  EXPECT_EQ(run.fc.io.is_open(17), c.opened);
  EXPECT_EQ(run.ctx.nf17_read_only, c.read_only);
  EXPECT_EQ(terlan::restart_store_allowed(run.ctx), c.allowed);
  const std::string mlg = run.mlg();
  if (c.reason.empty()) {
    EXPECT_FALSE(contains(mlg, "RE-START VALUES NOT STORED"));
  } else {
    EXPECT_TRUE(contains(mlg, "\n **** SR/INCDRV : RE-START VALUES NOT STORED, \"RESTART.17\" " + c.reason + "\n"))
        << mlg;
  }
}

INSTANTIATE_TEST_SUITE_P(Codes, RestartUnit,
                         testing::Values(RestartCase{0, true, false, false, false, "IS NOT OPEN"},
                                         RestartCase{1, true, true, true, false, "IS READ ONLY"},
                                         RestartCase{2, true, true, true, false, "IS READ ONLY"},
                                         RestartCase{10, false, true, false, true, ""},
                                         RestartCase{11, true, true, false, true, ""},
                                         RestartCase{12, true, true, false, true, ""},
                                         RestartCase{1, false, false, false, false, "IS NOT OPEN"}));

TEST(RestartUnit, FailedOldOpenIsReportedAndRunGoesOn) {
  TerlanRun run;
  run.ctx.rc().ISTART = 11;
  terlan::open_restart_unit(run.ctx);
  EXPECT_TRUE(contains(run.mlg(), "\n **** SR/TERLA1 : FILE \"RESTART.17\" NOT POSSIBLE TO OPEN, NO RE-START VALUES "
                                  "MAY BE STORED. IERR=   29\n"));
  EXPECT_FALSE(run.ctx.nf17_open);
}

// ISTART 0: the file READSP opens after a later increment error takes the values.
TEST(RestartUnit, OpenedByReaderAfterIncrementErrorTakesValues) {
  TerlanRun run;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[49] = "1 2 101 0 0 0 1.0 0.001 0 0 0 0 0 0";
  run.input(terlantest::join_lines(lines));
  terlan::READSP(run.ctx, 0, 0);
  terlan::READSP(run.ctx, 1, 1);
  terlan::READSP(run.ctx, 1, 2);
  ASSERT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_TRUE(terlan::restart_store_allowed(run.ctx));
}

// ---- soil and pile data into the pile records -----------------------------------------------------------

// The example with its data files: both files name their labels, the log shows the two stages, the run
// stops at the first load vector of its LOAD.09 and leaves no scratch file behind.
TEST(TERLAN, ExampleReadsDataFilesAndStopsAtTheLoadFile) {
  ProgramRun p;
  testsupport::TempDir tmp;
  p.with_input(terlantest::example_input());
  p.with_data();
  p.run({"LOAD.09"}, {{"TMPDIR", tmp.path()}});
  EXPECT_EQ(p.result.exit_status, 1) << p.mlg;
  for (const std::string* text : {&p.mlg, &p.lis}) {
    EXPECT_TRUE(contains(*text, "\n SOIL DATA FILE USED : \n SOIL OF THE TWO-PILE EXAMPLE")) << *text;
    EXPECT_TRUE(contains(*text, "\n PILE DATA FILE USED : \n PILES OF THE TWO-PILE EXAMPLE")) << *text;
  }
  const std::regex read_line(R"(\n\n SOIL AND PILE CROSS SECTION DATA HAVE BEEN READ +TIME= +\d+\n)");
  const std::regex generated(R"(\n PILE DATA FILE NF12 HAS BEEN GENERATED +TIME= +\d+\n)");
  EXPECT_TRUE(std::regex_search(p.mlg, read_line)) << p.mlg;
  EXPECT_TRUE(std::regex_search(p.mlg, generated)) << p.mlg;
  EXPECT_LT(p.mlg.find("HAVE BEEN READ"), p.mlg.find("NF12 HAS BEEN GENERATED"));
  EXPECT_LT(p.mlg.find("NF12 HAS BEEN GENERATED"), p.mlg.find(terlantest::kStopsAtFirstVector));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
  for (const auto& entry : std::filesystem::directory_iterator(p.dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find("SCRATCH"), std::string::npos) << entry.path();
  }
}

// The road in one process up to the pile records: both storage files hold the example's two records (113 blocks
// each, the same bytes), with the values hand-computed from the example's pile model.
TEST(TERLA1, ExampleRecordsAtTheSeam) {
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  terlantest::write_stopping_load_file(run.dir.file("LOAD.09"));
  testsupport::write_soil_file(run.dir.file("SOIL.10"), terlantest::two_piles_soil());
  const testsupport::PileFileDesc pile = terlantest::two_piles_pile();
  testsupport::write_pile_file(run.dir.file("PILE.07"), pile);
  ASSERT_EQ(run.ends_with([&] { terlan::run_to_pile_records(run.ctx); }), -9999) << run.mlg();
  terlan::TerlanContext& ctx = run.ctx;
  const terlan::RUNCOM& rc = ctx.rc();
  EXPECT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.NFOLD, 12);
  EXPECT_EQ(rc.NFNEW, 13);
  EXPECT_EQ(ctx.IRECPT(12), 227);
  EXPECT_EQ(ctx.IRECPT(13), 227);
  EXPECT_FALSE(run.fc.io.is_open(7));
  EXPECT_FALSE(run.fc.io.is_open(10));

  std::array<std::array<std::unique_ptr<terlan::PILREC>, 2>, 2> recs;
  for (std::size_t f = 0; f < 2; ++f) {
    const std::int32_t unit = f == 0 ? 12 : 13;
    std::int32_t status = 0;
    terlan::REWIND_DA(ctx, unit, status);
    for (std::size_t k = 0; k < 2; ++k) {
      recs[f][k] = std::make_unique<terlan::PILREC>();
      terlan::SPEED_DA(ctx, 2, unit, terlan::kNUMI, terlan::kNUMR, recs[f][k]->ints(), recs[f][k]->reals(), status);
      ASSERT_EQ(status, 0);
    }
    // Nothing after the second record.
    terlan::PILREC extra;
    terlan::SPEED_DA(ctx, 2, unit, terlan::kNUMI, terlan::kNUMR, extra.ints(), extra.reals(), status);
    EXPECT_EQ(status, 4) << unit;
  }
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_TRUE(std::equal(recs[0][k]->ints().begin(), recs[0][k]->ints().end(), recs[1][k]->ints().begin()));
    EXPECT_TRUE(std::equal(recs[0][k]->reals().begin(), recs[0][k]->reals().end(), recs[1][k]->reals().begin()));
  }
  const terlan::PILREC& p1 = *recs[0][0];
  const terlan::PILREC& p2 = *recs[0][1];
  const std::vector<std::int32_t> lay1 = {1, 1, 2, 2, 3}, dia1 = {2, 2, 2, 1, 1}, lay2 = {1, 1, 2};
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_EQ(p1.LAYNOD(n), lay1[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(p1.IDIANO(n), dia1[static_cast<std::size_t>(n - 1)]) << n;
  }
  for (std::int32_t n = 1; n <= 3; ++n) {
    EXPECT_EQ(p2.LAYNOD(n), lay2[static_cast<std::size_t>(n - 1)]) << n;
    EXPECT_EQ(p2.IDIANO(n), 1) << n;
  }
  const terlan::PILGEO& geo = *ctx.pilgeo;
  const double l = std::sqrt(2.5 * 2.5 + 10.0 * 10.0);
  const double c = 10.0 / l, sn = 2.5 / l;
  const std::array<double, 9> identity = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const std::array<double, 9> inclined = {c, 0, -sn, 0, 1, 0, sn, 0, c};
  for (std::int32_t m = 1; m <= 9; ++m) {
    EXPECT_EQ(geo.TRMAT(m, 1), identity[static_cast<std::size_t>(m - 1)]) << m;
    EXPECT_NEAR(geo.TRMAT(m, 2), inclined[static_cast<std::size_t>(m - 1)], 1e-15) << m;
  }
  EXPECT_NEAR(geo.TRMAT(1, 2), 0.9701425, 1e-7);
  EXPECT_NEAR(geo.TRMAT(3, 2), -0.2425356, 1e-7);
  // Pile 2: node 2 carries a spring, so its special displacement is no soil displacement; node 3's is,
  // turned into pile axes.
  for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(p2.SDIMP(k, 2), 0.0) << k;
  EXPECT_NEAR(p2.SDIMP(1, 3), 0.01 * c, 1e-12 * 0.01);
  EXPECT_EQ(p2.SDIMP(2, 3), 0.0);
  EXPECT_NEAR(p2.SDIMP(3, 3), 0.01 * sn, 1e-12 * 0.01);
  EXPECT_NEAR(p2.SDIMP(1, 3), 0.009701425, 1e-9);
  EXPECT_NEAR(p2.SDIMP(3, 3), 0.002425356, 1e-9);
  // Weight per length of section 2 and an element of diameter 1.0, with the example's accelerations
  // (0, 0, 1): w (-sin, 0, cos) in pile axes.
  const auto& s2 = pile.sections[1];
  const double w = s2[8] * s2[2] + (M_PI / 4.0 * 1.0 * 1.0 - s2[2]) * s2[9];
  for (std::int32_t e = 1; e <= 2; ++e) {
    EXPECT_NEAR(p2.ELLOAD(1, e), -w * sn, 1e-12 * w) << e;
    EXPECT_EQ(p2.ELLOAD(2, e), 0.0) << e;
    EXPECT_NEAR(p2.ELLOAD(3, e), w * c, 1e-12 * w) << e;
  }
  // Pile 1's tip factors: its tip lies 20 below the scour level 0, in layer 3.
  const double E = terlantest::kLayerModulus[2], nu = terlantest::kLayerPoisson[2];
  const auto& s1 = pile.sections[1];  // the tip element has section 2
  const double EA = s1[4], EI = s1[6], GJ = s1[7], D = 1.0;
  const double k = 1.2999999523162842 * E * std::pow(E * D * D * D * D / EI, 0.0833333358168602) / (1.0 - nu * nu);
  const double lam = std::pow(k / (4.0 * EI), 0.25);
  const double lamA = std::sqrt(M_PI * E / (3.0 * (1.0 + nu)) / EA);
  const double lamT = std::sqrt(M_PI * D * D * E / (2.0 * (1.0 + nu)) / GJ);
  EXPECT_NEAR(geo.TIPFAC(3, 1), std::exp(-lam * 20.0), 1e-12 * std::exp(-lam * 20.0));
  EXPECT_NEAR(geo.TIPFAC(1, 1), std::exp(-lamA * 20.0), 1e-12);
  EXPECT_NEAR(geo.TIPFAC(2, 1), std::exp(-lamT * 20.0), 1e-12 * std::exp(-lamT * 20.0));
  EXPECT_NEAR(p1.TIPSPR(2), lamA * EA, 1e-12 * lamA * EA);
  for (std::int32_t i = 1; i <= 6; ++i) EXPECT_EQ(p2.TIPSPR(i), 0.0) << i;
}

// Every check of the soil and pile data ends the run: one change of the example per check, its message in
// the message log, the error exit in the listing and a non-zero status.
struct DataCheckCase {
  const char* name;
  std::function<void(testsupport::SoilFileDesc&, testsupport::PileFileDesc&, std::vector<std::string>&)> mutate;
  std::string message;
  int status = 1;
};
void PrintTo(const DataCheckCase& c, std::ostream* os) { *os << c.name; }
class TERLANDataChecks : public testing::TestWithParam<DataCheckCase> {};

TEST_P(TERLANDataChecks, EndRunWithMessage) {
  const DataCheckCase& c = GetParam();
  ProgramRun p;
  auto soil = terlantest::two_piles_soil();
  auto pile = terlantest::two_piles_pile();
  auto lines = terlantest::split_lines(terlantest::example_input());
  c.mutate(soil, pile, lines);
  p.with_input(terlantest::join_lines(lines));
  p.with_data(soil, pile);
  p.run({"LOAD.09"});
  EXPECT_EQ(p.result.exit_status, c.status) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, c.message)) << p.mlg;
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n")) << p.lis;
  EXPECT_FALSE(contains(p.mlg, "NF12 HAS BEEN GENERATED"));
  EXPECT_FALSE(contains(p.mlg + p.lis, "NORMAL EXIT"));
}

using Soil = testsupport::SoilFileDesc;
using Pile = testsupport::PileFileDesc;
using Lines = std::vector<std::string>;
const std::string kErr = "\n ***** ERROR MESSAGE :      ";

INSTANTIATE_TEST_SUITE_P(
    Checks, TERLANDataChecks,
    testing::Values(
        DataCheckCase{"LayerCount", [](Soil& s, Pile&, Lines&) { s.numlay = 2; }, kErr + "210       2       3"},
        DataCheckCase{"LevelCount", [](Soil& s, Pile&, Lines&) { s.numdsp = 1; }, kErr + "220       1       0"},
        DataCheckCase{"DiameterCount", [](Soil& s, Pile&, Lines&) { s.numdia = 0; }, kErr + "221       0       1"},
        DataCheckCase{"Mudline", [](Soil& s, Pile&, Lines&) { s.z_mudline = 1.0; }, kErr + "230       0       0"},
        DataCheckCase{"DiameterOrder", [](Soil& s, Pile&, Lines&) { s.diameters = {1.5, 1.0}; },
                      kErr + "240       2       0   1.000E+00"},
        DataCheckCase{"SoilSequence",
                      [](Soil& s, Pile&, Lines&) { s.sequence_fault = testsupport::SoilSequenceFault{2, 1, 2, 2}; },
                      "\n **** SR/SOILIN : SEQUENCE ERROR FILE NF10   NL,ND=    2    1\n"},
        DataCheckCase{"CurveSlot", [](Soil& s, Pile&, Lines&) { s.layers[1].curves[0].py.origin = 24; },
                      "\n **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND="},
        DataCheckCase{"SoilCut", [](Soil& s, Pile&, Lines&) { s.cut_after = 5; },
                      "\n **** SR/SOILIN : END-OF-FILE AT UNIT \"NF10\"\n"},
        DataCheckCase{"PileCount", [](Soil&, Pile& p, Lines&) { p.numpil = 1; }, kErr + "280       1       2"},
        DataCheckCase{"SectionCount", [](Soil&, Pile& p, Lines&) { p.numcrs = 101; }, kErr + "290     101     100"},
        DataCheckCase{"PileNumber", [](Soil&, Pile& p, Lines&) { p.piles[1].number = 1; }, kErr + "410       2       1"},
        DataCheckCase{"FixedTo", [](Soil&, Pile& p, Lines&) { p.piles[0].ifix = 3; }, kErr + "420       1       3"},
        DataCheckCase{"Elements", [](Soil&, Pile& p, Lines&) { p.piles[0].nel = 101; }, kErr + "430       1     101"},
        DataCheckCase{"TipCode", [](Soil&, Pile& p, Lines&) { p.piles[1].ictip = -3; }, kErr + "440       2      -3"},
        DataCheckCase{"FixedToItself", [](Soil&, Pile& p, Lines&) { p.piles[1].ifix = 2; }, kErr + "450       2       2"},
        DataCheckCase{"FixedWithoutElements",
                      [](Soil&, Pile& p, Lines&) {
                        p.piles[1].nel = -1;
                        p.piles[1].ifix = 1;
                        p.piles[1].ictip = 0;
                      },
                      kErr + "460       2       1"},
        // Three piles: a dummy pile heading the two, the second's head 1e-5 below the dummy's.
        DataCheckCase{"HeadLevel",
                      [](Soil&, Pile& p, Lines& l) {
                        l[5] = "3";
                        for (auto& line : l) {
                          if (line == "1 2 0.0") line = "1 3 0.0";
                        }
                        p.piles.insert(p.piles.begin(), testsupport::straight_pile(1, 0, {5, 0, 0}, {5, 0, 0}, 0.0));
                        p.piles[1].number = 2;
                        p.piles[1].ifix = 1;
                        p.piles[2].number = 3;
                        p.piles[2].ifix = 1;
                        p.piles[2].z = {1e-5, 5.0 + 1e-5, 10.0};
                      },
                      kErr + "470       3       1   1.000E-05"},
        DataCheckCase{"Section", [](Soil&, Pile& p, Lines&) { p.piles[0].elements[1].section = 3; },
                      kErr + "480       1       2   3.000E+00"},
        DataCheckCase{"Diameter", [](Soil&, Pile& p, Lines&) { p.piles[1].elements[0].diameter = -1.0; },
                      kErr + "490       2       1  -1.000E+00"},
        DataCheckCase{"BendingStiffness", [](Soil&, Pile& p, Lines&) { p.sections[1][6] = 0.0; },
                      kErr + "510       1       0   0.000E+00"},
        DataCheckCase{"SoilPoisson", [](Soil& s, Pile&, Lines&) { s.layers[2].values[4] = 0.6; },
                      kErr + "520       1       0   6.000E-01"},
        DataCheckCase{"AxialStiffness", [](Soil&, Pile& p, Lines&) { p.sections[1][4] = 0.0; },
                      kErr + "530       1       0   0.000E+00"},
        DataCheckCase{"SingularTip",
                      [](Soil& s, Pile& p, Lines&) {
                        s.layers[2].values[3] = 1e14;
                        p.sections[1][6] = 1e17;
                      },
                      kErr + "540       1       0"},
        // The same pile's vanishing axial tip factor is only a warning: the run still ends for the 540.
        DataCheckCase{"SingularTipThenWarning",
                      [](Soil& s, Pile& p, Lines&) {
                        s.layers[2].values[3] = 1e14;
                        p.sections[1][6] = 1e17;
                      },
                      "\n WARNING :  BAD PILE MODELLING  NP,J,COUPL=    1    1   0.000E+00\n"},
        DataCheckCase{"ZeroLength",
                      [](Soil&, Pile& p, Lines&) {
                        p.piles[1].x = {10, 10, 10};
                        p.piles[1].z = {0, 0, 0};
                      },
                      kErr + "550       2       0   0.000E+00"},
        DataCheckCase{"ZeroSoilModulus", [](Soil& s, Pile&, Lines&) { s.layers[2].values[3] = 0.0; },
                      "\n ERROR IN SR/PILTIP : ZERO SOIL MODULUS\n NP,ND,MAT,SOILM=    1    5    3 0.00000E+00\n"},
        DataCheckCase{"NodeBelowLastLayer", [](Soil&, Pile& p, Lines&) { p.piles[0].z[4] = 41.0; },
                      " **** SR/CRNF12 : ERROR, PILE NODE BELOW LAST SOIL LAYER\n"
                      " **** PILE,NODE,Z-NODE,Z-LAYER =     1    5    41.000    40.000\n"},
        DataCheckCase{"PileFileCutInHead", [](Soil&, Pile& p, Lines&) { p.cut_after = 3; },
                      "\n **** SR/PILEIN : END-OF-FILE AT UNIT \"NF7\"\n"},
        DataCheckCase{"PileFileCutInPile", [](Soil&, Pile& p, Lines&) { p.cut_after = 40; },
                      "\n **** SR/CRNF12 : END-OF-FILE AT UNIT \"NF7\"\n"}),
    [](const testing::TestParamInfo<DataCheckCase>& i) { return std::string(i.param.name); });

// A gathered block that the system refuses: the run ends with that file's write-failure message and the
// status of its errno, as a failed write of the same file does. The run's first block is the scratch copy
// of the input, handed to the system at its rewind before it is read.
struct LostBlockCase {
  const char* name;
  int nth_block;
  int err;
  std::string message;
  std::int32_t status;
};
void PrintTo(const LostBlockCase& c, std::ostream* os) { *os << c.name; }
class TERLA1LostBlock : public testing::TestWithParam<LostBlockCase> {};

TEST_P(TERLA1LostBlock, EndsWithTheWriteFailure) {
  const LostBlockCase& c = GetParam();
  TerlanRun run(false);
  ASSERT_EQ(run.fc.io.set_message_log(6), 0);  // as the frame opens the log: line by line, no blocks
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  run.fc.io.fail_after(platform::IoOp::BlockWrite, c.nth_block, c.err);
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, c.status);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, c.message)) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "END-OF-FILE")) << mlg;
  EXPECT_FALSE(contains(mlg, "last lines read")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
}
INSTANTIATE_TEST_SUITE_P(
    Blocks, TERLA1LostBlock,
    testing::Values(LostBlockCase{"InputCopyOnAFullDisk", 1, ENOSPC,
                                  "\n **** SR/READSP : WRITE ERROR ON UNIT   26  IERR=  608\n", 608},
                    LostBlockCase{"InputCopyOnAFailingDisk", 1, EIO,
                                  "\n **** SR/READSP : WRITE ERROR ON UNIT   26  IERR=   38\n", 38}),
    [](const testing::TestParamInfo<LostBlockCase>& i) { return std::string(i.param.name); });

// ---- the scratch directory and inputs that are no files ------------------------------------------------

// A scratch copy that the system refuses for its directory: the open error, the meaning of the status, the
// line naming TMPDIR with its value and the system's reason, then the error exit with the status.
struct TmpdirCase {
  const char* name;
  std::string tmpdir;  // "<file>" a regular file, "<long>" a directory name too long for a path
  std::int32_t status;
  std::string meaning;
  std::string reason;
};
void PrintTo(const TmpdirCase& c, std::ostream* os) { *os << c.name; }
class TerlanTmpdir : public testing::TestWithParam<TmpdirCase> {};

TEST_P(TerlanTmpdir, OpenErrorNamesTheDirectory) {
  const TmpdirCase& c = GetParam();
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.with_data();
  testsupport::TempDir other;
  testsupport::write_file(other.file("FILE"), "x");
  std::string tmpdir = other.file(c.tmpdir);
  if (c.tmpdir == "<file>") tmpdir = other.file("FILE");
  if (c.tmpdir == "<long>") tmpdir = other.path() + "/" + std::string(300, 'T');
  p.run({"PILE.07", "SOIL.10", "LOAD.09"}, {{"TMPDIR", tmpdir}});
  EXPECT_EQ(p.result.exit_status, c.status) << p.mlg;
  const std::string status = std::string(5 - std::to_string(c.status).size(), ' ') + std::to_string(c.status);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"TERLAN.TMP\"  IERR=" + status + "\n" +
                                  c.meaning + "\n SCRATCH FILES ARE MADE IN TMPDIR=\"" + tmpdir + "\": " + c.reason +
                                  "\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
}

INSTANTIATE_TEST_SUITE_P(
    Directories, TerlanTmpdir,
    testing::Values(TmpdirCase{"Missing", "MISSING", 29, " ABOVE ERROR CODE MEANS THAT FILE WAS NOT FOUND",
                               "No such file or directory"},
                    TmpdirCase{"NotADirectory", "<file>", 30, " ABOVE ERROR CODE MEANS OPEN FAILURE", "Not a directory"},
                    TmpdirCase{"TooLong", "<long>", 43, " ABOVE ERROR CODE MEANS FILE NAME SPECIFICATION ERROR",
                               "File name too long"}),
    [](const testing::TestParamInfo<TmpdirCase>& i) { return std::string(i.param.name); });

// Without TMPDIR the scratch copy goes to /tmp, and its line says so: here the system refuses it (a
// read-only file system), in one process.
TEST(TERLA1, ScratchCopyWithoutTmpdirNamesTheDirectoryUsed) {
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  const testsupport::ScopedEnv no_tmpdir("TMPDIR", std::nullopt);
  run.fc.io.fail_after(platform::IoOp::Open, 3, EROFS);  // TERLAN.LIS, TERLAN.INP, TERLAN.TMP
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, platform::iostat::kReadOnlyFileSystem);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"TERLAN.TMP\"  IERR=  607\n"
                            " SCRATCH FILES ARE MADE IN \"/tmp\" (TMPDIR IS NOT SET): Read-only file system\n\n"
                            " ERROR EXIT FROM TERLAN\n"))
      << mlg;
}

// SOIL.10 as a FIFO (the analysis opens its inputs for reading and writing, which a FIFO never refuses):
// the open error with 51 at once, and the error exit, instead of a run that waits for ever.
TEST(TERLAN, SoilFileThatIsAFifoIsRefused) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.with_data();
  std::filesystem::remove(p.dir.file("SOIL.10"));
  ASSERT_TRUE(testsupport::make_fifo(p.dir.file("SOIL.10")));
  p.run({"PILE.07", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 51) << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR FILE \"SOIL.10\"  IERR=   51\n\n ERROR EXIT FROM TERLAN\n"))
      << p.mlg;
}

}  // namespace
