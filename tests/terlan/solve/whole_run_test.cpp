// The whole analysis on piles on linear springs: the run through the program frame ends normally with the
// load-vector block, the fixed-load table, the increment pages and their trace tables, every increment
// solved in two iterations; failures injected on the pile data file, the solver's factor file and the
// pile-head load file each end the run with their location line and the error exit.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "frame/run_frame.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Two vertical piles 5 apart, each its own support, loaded at their heads; the first load vector in two
// increments (the first traced at pile 1), the second in one. IPRT1 10 asks for the fixed-load table.
solvetest::LinearModel two_free_piles() {
  solvetest::LinearModel m;
  m.piles = {solvetest::vertical_pile(0.0, 0.0, 0.0, 20.0, 10), solvetest::vertical_pile(5.0, 0.0, 0.0, 20.0, 10)};
  m.iprt1 = 10;
  solvetest::ModelLoadVector first;
  first.label = "FIRST LOAD VECTOR";
  first.loads = {{1, {100.0, 0.0, 500.0, 0.0, 0.0, 0.0}}, {2, {0.0, 50.0, 300.0, 0.0, 0.0, 20.0}}};
  solvetest::IncrementLine half;
  half.qtot = 0.5;
  half.nptrc = 1;
  solvetest::IncrementLine full;
  first.increments = {half, full};
  solvetest::ModelLoadVector second;
  second.label = "SECOND LOAD VECTOR";
  second.loads = {{1, {0.0, -80.0, 200.0, 0.0, 0.0, 0.0}}, {2, {40.0, 0.0, 100.0, 0.0, 0.0, 0.0}}};
  m.vectors = {first, second};
  return m;
}

TEST(TERLAN, LinearSpringsRunToNormalExit) {
  testsupport::TempDir dir;
  solvetest::write_linear_model(dir.path(), two_free_piles());
  int status = -1;
  {
    testsupport::ChangeDir cd(dir.path());
    char name[] = "TERLAN";
    char* argv[] = {name, nullptr};
    status = frame::run_program(1, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
  }
  const std::string mlg = testsupport::read_file(dir.file("TERLAN.MLG"));
  const std::string lis = testsupport::read_file(dir.file("TERLAN.LIS"));
  EXPECT_EQ(status, 0) << mlg;
  EXPECT_TRUE(contains(mlg, "\n NORMAL EXIT FROM TERLAN\n")) << mlg;
  EXPECT_TRUE(contains(lis, "\n NORMAL EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(mlg, "ERROR"));

  // The load-vector block of both vectors, the fixed loads of the first with their sum about the origin.
  for (const char* block : {" ------------------------\n LOAD VECTOR NUMBER =   1\n ------------------------\n",
                            " ------------------------\n LOAD VECTOR NUMBER =   2\n ------------------------\n"}) {
    EXPECT_TRUE(contains(lis, block)) << block;
  }
  EXPECT_TRUE(contains(lis, " FIXED INTERFACE LOAD VECTOR\n ***************************\n"));
  EXPECT_TRUE(contains(lis, "\n   1   1.000E+02  0.000E+00  5.000E+02  0.000E+00  0.000E+00  0.000E+00\n"
                            "   2   0.000E+00  5.000E+01  3.000E+02  0.000E+00  0.000E+00  2.000E+01\n"))
      << lis;
  // S5 = 0 x F1 - x F3 = -5 x 300; S6 = 20 + x F2 - y F1 = 20 + 5 x 50.
  EXPECT_TRUE(contains(lis, "       SUM OF FIXED FORCES AND MOMENTS WITH RESPECT TO ORIGIN\n\n"
                            "       1.000E+02  5.000E+01  8.000E+02  0.000E+00 -1.500E+03  2.700E+02\n"))
      << lis;

  // The increment pages; the first carries the trace table of pile 1 with one line per iteration.
  EXPECT_EQ(count_of(lis, " LOAD INCREMENT NUMBER  =    1"), 2u);
  EXPECT_EQ(count_of(lis, " LOAD INCREMENT NUMBER  =    2"), 1u);
  EXPECT_EQ(count_of(lis, " TRACE OF COMPUTED INCREMENTAL GLOBAL DISPLACEMENTS AND FORCES AT PILE HEAD   1\n"), 1u);
  const std::regex trace_lines(R"(\n  1 [ -]\d\.\d{3}E[-+]\d\d.{101}  [ \d]\d\n  2 [ -]\d\.\d{3}E[-+]\d\d.{101}   0\n)");
  EXPECT_TRUE(std::regex_search(lis, trace_lines)) << lis;
  EXPECT_EQ(count_of(mlg, "\n      DISPL TRACE : "), 2u);

  // Constant springs: the second iteration finds nothing changed.
  EXPECT_EQ(count_of(mlg, "  SOLUTION OBTAINED AFTER "), 3u) << mlg;
  EXPECT_EQ(count_of(mlg, " LOAD INCREMENT =   1  SOLUTION OBTAINED AFTER   2 ITERATIONS"), 2u) << mlg;
  EXPECT_EQ(count_of(mlg, " LOAD INCREMENT =   2  SOLUTION OBTAINED AFTER   2 ITERATIONS"), 1u) << mlg;
  EXPECT_EQ(count_of(mlg, "  RESULTING VALUES UPDATED"), 3u);
}

// ---- failures ending the run ----------------------------------------------------------------------------

enum class Arm { BeforeDriver, BeforeSolve, BeforeSecondPass };

// Steps that arm the failure at the start of the first iteration's solve or second pass.
class ArmingSteps : public terlan::IterationSteps {
 public:
  Arm arm = Arm::BeforeDriver;
  platform::IoOp op = platform::IoOp::Write;
  int nth = 1;
  int err = ENOSPC;

  void solve(terlan::TerlanContext& ctx) override {
    if (arm == Arm::BeforeSolve && ctx.rc().IT == 1) ctx.fc.io.fail_after(op, nth, err);
    IterationSteps::solve(ctx);
  }
  void second_pass(terlan::TerlanContext& ctx) override {
    if (arm == Arm::BeforeSecondPass && ctx.rc().IT == 1) ctx.fc.io.fail_after(op, nth, err);
    IterationSteps::second_pass(ctx);
  }
};

struct InjectionCase {
  const char* name;
  Arm arm;
  platform::IoOp op;
  int nth;
  int err;
  std::string location;  // the location line on the message log
  std::int32_t status;   // the exit status
  bool on_listing;       // the location line is on the listing as well
};

class TERLANInjection : public testing::TestWithParam<InjectionCase> {};

// The road of TERLA1 for a model without interaction, point forces or summaries, with the driver's steps
// in the test's hands.
TEST_P(TERLANInjection, LocationLineAndErrorExit) {
  const InjectionCase& c = GetParam();
  terlantest::TerlanRun run(false);
  solvetest::write_linear_model(run.dir.path(), two_free_piles());
  ArmingSteps steps;
  steps.arm = c.arm;
  steps.op = c.op;
  steps.nth = c.nth;
  steps.err = c.err;
  const std::int32_t code = run.ends_with([&] {
    terlan::run_to_pile_records(run.ctx);
    run.ctx.rc().IPRT1 = 0;
    if (c.arm == Arm::BeforeDriver) run.fc.io.fail_after(c.op, c.nth, c.err);
    terlan::INCDRV(run.ctx, steps);
  });
  const std::string mlg = testsupport::read_file(run.dir.file("TERLAN.MLG"));
  const std::string lis = testsupport::read_file(run.dir.file("TERLAN.LIS"));
  EXPECT_EQ(code, c.status) << mlg;
  EXPECT_TRUE(contains(mlg, c.location)) << mlg;
  EXPECT_EQ(contains(lis, c.location), c.on_listing);
  EXPECT_TRUE(contains(lis, "\n ERROR EXIT FROM TERLAN\n")) << lis;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
  EXPECT_FALSE(contains(lis, "NORMAL EXIT"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TERLANInjection,
    testing::Values(
        // The first write of the second pass is the record of pile 1 to NFNEW: the record service reports
        // no space as 608 + 100000.
        InjectionCase{"PileRecordInConvergenceTest", Arm::BeforeSecondPass, platform::IoOp::Write, 1, ENOSPC,
                      "\n ERROR OCCURED IN SR/PROCSS    PILE,LOCATION =    1    1\n", 100608, true},
        // The writes of the solve: the progress line, then the two block rows of BUILD on NF18 (one block
        // each; the factor rows stay in memory); a row holds reals only, so the status is 608 + 1000000.
        InjectionCase{"BlockRowOfBuild", Arm::BeforeSolve, platform::IoOp::Write, 3, ENOSPC,
                      "\n ERROR OCCURED IN SR/BUILD  PILE,LOCATION =    2    2\n", 1000608, true},
        // The first read of the driver is the label record of LOAD.09.
        InjectionCase{"LoadFileLabel", Arm::BeforeDriver, platform::IoOp::Read, 1, EIO,
                      "\n **** SR/LOAD : ERROR TRYING TO READ FILE \"9\"\n", 39, false}),
    [](const testing::TestParamInfo<InjectionCase>& info) { return std::string(info.param.name); });

// The listing's last block, handed to the system at the end of the run, is refused (a full disk): the run
// ends with 1 (the program end names the file on standard error), and the message log, which still takes
// lines, ends with the error exit rather than the normal one.
class LastListingBlockLost : public terlan::IterationSteps {
 public:
  void end_increment(terlan::TerlanContext& ctx) override {
    terlan::IterationSteps::end_increment(ctx);
    const terlan::RUNCOM& rc = ctx.rc();
    if (rc.LVEC == rc.NUMVEC && rc.NINC == rc.NUMINC) ctx.fc.io.fail_after(platform::IoOp::BlockWrite, 1, ENOSPC);
  }
};

TEST(TERLAN, LostLastListingBlockEndsTheLogWithTheErrorExit) {
  terlantest::TerlanRun run(false);
  ASSERT_EQ(run.fc.io.set_message_log(6), 0);  // as the frame opens the log: line by line, no blocks
  solvetest::write_linear_model(run.dir.path(), two_free_piles());
  LastListingBlockLost steps;
  const std::int32_t code = run.ends_with([&] {
    terlan::run_to_pile_records(run.ctx);
    terlan::INCDRV(run.ctx, steps);
  });
  const std::string mlg = testsupport::read_file(run.dir.file("TERLAN.MLG"));
  const std::string lis = testsupport::read_file(run.dir.file("TERLAN.LIS"));
  EXPECT_EQ(code, 1) << mlg;
  EXPECT_TRUE(mlg.ends_with("\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT")) << mlg;
  // The end of the run went with the listing's last block.
  EXPECT_FALSE(contains(lis, "EXECUTION OF THIS RUN TERMINATED")) << lis;
  EXPECT_FALSE(contains(lis, "EXIT FROM TERLAN")) << lis;
}

}  // namespace
