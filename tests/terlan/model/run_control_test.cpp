#include "terlan/model/run_control.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "terlan/model/input_reader.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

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

  void run(const std::vector<std::string>& files) {
    for (const auto& f : files) testsupport::write_file(dir.file(f), "");
    result = testsupport::run_program(TERLAN_EXE, {}, dir.path());
    mlg = testsupport::read_file(dir.file("TERLAN.MLG"));
    lis = testsupport::file_exists(dir.file("TERLAN.LIS")) ? testsupport::read_file(dir.file("TERLAN.LIS")) : "";
  }
  void with_input(const std::string& text) { testsupport::write_file(dir.file("TERLAN.INP"), text); }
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

TEST(TERLAN, ExampleEndsAtPreparationAsError) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1) << p.mlg;
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("TERLAN.TMP")));
  EXPECT_EQ(testsupport::compare_golden("terlan_example.LIS", run_independent(p.lis)), "");
  EXPECT_EQ(testsupport::compare_golden("terlan_example.MLG", run_independent(p.mlg)), "");
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : PILE INPUT FILE NAME:  PILE.07\n"));
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : MODEL PREPARATION AND SOLUTION NOT YET AVAILABLE\n"));
  EXPECT_TRUE(contains(p.lis, " LAST PILE SOLUTION ON FILE :    0\n"));
  EXPECT_FALSE(contains(p.mlg + p.lis, "NORMAL EXIT"));
  EXPECT_TRUE(ends_with(p.lis, "\n ERROR EXIT FROM TERLAN\n"));
}

TEST(TERLAN, WithoutPileFileTakesInterfaceRoute) {
  ProgramRun p;
  p.with_input(terlantest::example_input());
  p.run({"SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME: ./T1.FEM\n")) << p.mlg;
  EXPECT_TRUE(contains(
      p.mlg, "\n **** SR/TERLA1 : INTERFACE-FILE ROUTE (M-FILE OR T-FILE) NOT YET AVAILABLE\n\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("FELDOK.MNT")));
  EXPECT_FALSE(contains(p.mlg, "SOIL.10"));
}

TEST(TERLAN, MatrixFileRouteStopsBeforeOpening) {
  ProgramRun p;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[7] = "1";
  p.with_input(terlantest::join_lines(lines));
  p.run({"PILE.07", "SOIL.10", "LOAD.09"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_TRUE(contains(p.mlg, " **** SR/READSP : MATRIX INTERFACE FILE NAME: ./M21.JXB\n"));
  EXPECT_TRUE(contains(p.mlg, " **** SR/TERLA1 : INTERFACE-FILE ROUTE (M-FILE OR T-FILE) NOT YET AVAILABLE\n"));
  EXPECT_FALSE(testsupport::file_exists(p.dir.file("FELDOK.MNT")));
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
  p.run({"PILE.07", "SOIL.10"});
  EXPECT_EQ(p.result.exit_status, 1);
  EXPECT_TRUE(contains(p.mlg, "\n **** SR/TERLA1 : FILE \"LOAD.09\" NOT FOUND, NO PILEHEAD LOAD FILE AVAILABLE. "
                              "OPENING CODE=   29\n"))
      << p.mlg;
  EXPECT_TRUE(contains(p.mlg, "MODEL PREPARATION AND SOLUTION NOT YET AVAILABLE"));
  EXPECT_TRUE(contains(p.lis, "FILE NUMBERS SET BY PROGRAM"));
}

// The Mindlin file: "OLD" for a negative interaction code (a missing file is reported, the run goes on),
// a scratch file for 0, a new file for a positive code.
TEST(TERLAN, MindlinFileByInteractionCode) {
  for (const auto& [inter, kept, reported] :
       std::vector<std::tuple<std::string, bool, bool>>{{"-1", false, true}, {"0", false, false}, {"2", true, false}}) {
    ProgramRun p;
    auto lines = terlantest::split_lines(terlantest::example_input());
    lines[34] = inter;
    p.with_input(terlantest::join_lines(lines));
    p.run({"PILE.07", "SOIL.10", "LOAD.09"});
    EXPECT_EQ(p.result.exit_status, 1) << inter;
    EXPECT_EQ(testsupport::file_exists(p.dir.file("MINDL.11")), kept) << inter;
    EXPECT_EQ(contains(p.mlg, "\n **** SR/TERLA1 : FILE \"MINDL.11\" NOT POSSIBLE TO OPEN, NO MINDLIN INFLUENCE "
                              "VALUES MAY BE STORED. IERR=   29\n"),
              reported)
        << inter << p.mlg;
    EXPECT_TRUE(contains(p.mlg, "MODEL PREPARATION AND SOLUTION NOT YET AVAILABLE")) << inter;
  }
}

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
  for (const char* f : {"PILE.07", "SOIL.10", "LOAD.09"}) testsupport::write_file(run.dir.file(f), "");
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
  for (const char* f : {"PILE.07", "SOIL.10", "LOAD.09"}) testsupport::write_file(run.dir.file(f), "");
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
  const std::string meaning = c.meaning.empty() ? "" : c.meaning + "\n";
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

}  // namespace
