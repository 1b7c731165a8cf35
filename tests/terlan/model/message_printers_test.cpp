#include "terlan/model/message_printers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "frame/file_units.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/pile_tip.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/head_stiffness.hpp"
#include "terlan/solve/interface_equations.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/model/two_piles_files.hpp"
#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

using terlan::MessageLine;
using terlantest::TerlanRun;

// The message module writes each line after its carriage-control column and, with 5 star columns, 6
// columns of prefix at severity 0.
const std::string P(7, ' ');
const std::string I15(15, ' ');

std::vector<std::string> printed(TerlanRun& run) { return run.mlg_lines(); }

TEST(ERRMSG, WritesBothFilesAndSetsIerr) {
  TerlanRun run;
  terlan::ERRMSG(run.ctx, 280, 3, 4, 0.0);
  const std::string line = " ***** ERROR MESSAGE :      280       3       4   0.000E+00";
  ASSERT_EQ(line.size(), 59u);
  EXPECT_EQ(run.lis_lines(), (std::vector<std::string>{"", line}));
  EXPECT_EQ(run.mlg_lines(), (std::vector<std::string>{"", line}));
  EXPECT_EQ(run.ctx.rc().IERR, 1);
}

TEST(ERRMSG, ScientificValue) {
  TerlanRun run;
  terlan::ERRMSG(run.ctx, 350, 1, -7, -12345.678);
  EXPECT_EQ(run.mlg_lines().back(), " ***** ERROR MESSAGE :      350       1      -7  -1.235E+04");
}

struct WrnCase {
  std::int32_t status;
  std::int32_t nlines;
  std::vector<std::string> want;
};
class ERRWRNBlock : public testing::TestWithParam<WrnCase> {};

TEST_P(ERRWRNBlock, PrintsHeadingValuesAndRoutine) {
  TerlanRun run;
  const std::vector<MessageLine> lines = {"FIRST VALUE", "", "THIRD", "FOURTH", "FIFTH", "SIXTH"};
  const std::vector<std::int32_t> values = {11, 22, 33, 44, 55, 66};
  terlan::ERRWRN(run.fc, "ROUTIN", "TEXT ONE", "TEXT TWO", lines, values, GetParam().nlines, GetParam().status);
  EXPECT_EQ(printed(run), GetParam().want);
}

const std::vector<std::string> kValueLines = {P + I15 + "FIRST VALUE      11", P + I15 + "      22",
                                              P + I15 + "THIRD      33", P + I15 + "FOURTH      44"};

// status_field: the status as its 8-character field.
std::vector<std::string> block(const std::string& heading, const std::string& status_field, bool values) {
  std::vector<std::string> v = {P, P + heading + "TEXT ONE", P + I15 + "TEXT TWO",
                                P + I15 + "ERROR/WARNING STATUS IS: " + status_field};
  if (values) v.insert(v.end(), kValueLines.begin(), kValueLines.end());
  v.push_back(P + I15 + "ERROR/WARNING IN ROUTINE ROUTIN");
  return v;
}

INSTANTIATE_TEST_SUITE_P(Cases, ERRWRNBlock,
                         testing::Values(WrnCase{0, 0, block(" ** WARNING ** ", "       0", false)},
                                         WrnCase{7, 0, block(" ** WARNING ** ", "       7", false)},
                                         WrnCase{-1, 0, block(" *** ERROR *** ", "      -1", false)},
                                         WrnCase{-1, 6, block(" *** ERROR *** ", "      -1", true)},
                                         WrnCase{0, 4, block(" ** WARNING ** ", "       0", true)}));

TEST(ERRWRN, LongRoutineNameShowsStars) {
  TerlanRun run;
  terlan::ERRWRN(run.fc, "A_VERY_LONG_ROUTINE", "T1", "T2", {}, {}, 0, -1);
  EXPECT_EQ(printed(run).back(), P + I15 + "ERROR/WARNING IN ROUTINE ************");
}

TEST(STSRPT, BlankFileNameIsReplaced) {
  TerlanRun run;
  std::string name(108, ' ');
  terlan::STSRPT(run.fc, {"OPEMIF", "OPEN73"}, "OPEN FAILED", "SECOND", {}, {}, 0, name, 13);
  EXPECT_EQ(name.substr(0, 22), " NO FILENAME AVAILABLE");
  EXPECT_EQ(name.find_first_not_of(' ', 22), std::string::npos);
  EXPECT_EQ(printed(run), (std::vector<std::string>{
                              P, P + " ** WARNING ** OPEN FAILED", P + I15 + "SECOND",
                              P + I15 + "FILENAME:  NO FILENAME AVAILABLE",
                              P + I15 + "ERROR/WARNING STATUS RETURNED FROM ROUTINE OPEN73      ,",
                              P + I15 + "CALLED FROM OPEMIF       . STATUS FLAG =       13"}));
}

// Six value lines asked for: only four are printed, between the file name and the status lines.
TEST(STSRPT, AtMostFourValueLines) {
  TerlanRun run;
  std::string name = "./T1.FEM";
  const std::vector<MessageLine> lines = {"FIRST VALUE", "", "THIRD", "FOURTH", "FIFTH", "SIXTH"};
  const std::vector<std::int32_t> values = {11, 22, 33, 44, 55, 66};
  terlan::STSRPT(run.fc, {"TINFO1", "GREC73"}, "READ FAILED", "SECOND", lines, values, 6, name, -12);
  std::vector<std::string> want = {P, P + " *** ERROR *** READ FAILED", P + I15 + "SECOND",
                                   P + I15 + "FILENAME: ./T1.FEM"};
  want.insert(want.end(), kValueLines.begin(), kValueLines.end());
  want.push_back(P + I15 + "ERROR/WARNING STATUS RETURNED FROM ROUTINE GREC73      ,");
  want.push_back(P + I15 + "CALLED FROM TINFO1       . STATUS FLAG =      -12");
  EXPECT_EQ(printed(run), want);
}

TEST(STSRPT, ResultsLayerStatusAddsItsText) {
  for (const std::int32_t status : {7301, -7301}) {
    TerlanRun run;
    std::string name = "./M21.JXB";
    terlan::STSRPT(run.fc, {"CLOMIF", "GREC73"}, "T1", "T2", {}, {}, 0, name, status);
    const auto lines = printed(run);
    EXPECT_EQ(lines.back(), P + I15 + "End of result file.") << status;
    EXPECT_EQ(lines[1], P + (status < 0 ? " *** ERROR *** T1" : " ** WARNING ** T1"));
    EXPECT_EQ(name, "./M21.JXB");
  }
}

// "FILENAME: " and 150 characters: 58 characters after 15 blanks, then 48, 48 and 6 after 25 blanks.
TEST(STSRPT, LongFileNameWrapsOverFourLines) {
  TerlanRun run;
  std::string name;
  for (int k = 0; k < 150; ++k) name += static_cast<char>('A' + k % 26);
  const std::string text = "FILENAME: " + name;
  const std::vector<MessageLine> lines = {"COUNT"};
  const std::vector<std::int32_t> values = {5};
  terlan::STSRPT(run.fc, {"A", "B"}, "T1", "T2", lines, values, 1, name, -3);
  const auto out = printed(run);
  ASSERT_EQ(out.size(), 10u);
  const std::string c(25, ' ');
  EXPECT_EQ(out[3], P + I15 + text.substr(0, 58));
  EXPECT_EQ(out[4], P + c + text.substr(58, 48));
  EXPECT_EQ(out[5], P + c + text.substr(106, 48));
  EXPECT_EQ(out[6], P + c + text.substr(154));
  EXPECT_EQ(out[7], P + I15 + "COUNT       5");
  EXPECT_EQ(out[9], P + I15 + "CALLED FROM A            . STATUS FLAG =       -3");
}

TEST(SMPRTL, BadMarginsEndTheRun) {
  struct Bad {
    std::int32_t lft, nadd, nprlng;
    std::string line;
  };
  for (const Bad& b : std::vector<Bad>{
           {80, 0, 80, " *** ERROR in SMPRTL, input param. LFT_MARG not in [0,79], LFT_MARG:     80"},
           {0, -1, 80, " *** ERROR in SMPRTL, input param. NADD_MARG not in [0,79], NADD_MARG:     -1"},
           {15, 10, 25, " *** ERROR in SMPRTL, input param. NPR_LNG not in [ 26,80], NPR_LNG:     25"},
           {0, 0, 81, " *** ERROR in SMPRTL, input param. NPR_LNG not in [  1,80], NPR_LNG:     81"}}) {
    TerlanRun run;
    EXPECT_EQ(run.ends_with([&] { terlan::SMPRTL(run.fc, "TEXT", b.lft, b.nadd, b.nprlng); }), 1);
    EXPECT_EQ(run.mlg_lines().back(), b.line);
  }
}

TEST(SMPRTL, ShortTextOneLine) {
  TerlanRun run;
  terlan::SMPRTL(run.fc, "SHORT TEXT   ", 3, 2, 20);
  EXPECT_EQ(printed(run), (std::vector<std::string>{P + "   SHORT TEXT"}));
}

struct AllocCase {
  std::int32_t status, after;
  bool real, two;
  std::string status_field;  // the status line's 8-character field
};
class Allocation : public testing::TestWithParam<AllocCase> {};

TEST_P(Allocation, ReportsAndLeavesStatusNegative) {
  const AllocCase& c = GetParam();
  TerlanRun run;
  std::int32_t status = c.status;
  if (c.two) {
    (c.real ? terlan::ALCER2 : terlan::ALCEI2)(run.fc, "GETCEN", "IELEMS  ", 100, 7, status);
  } else {
    (c.real ? terlan::ALCER1 : terlan::ALCEI1)(run.fc, "GETCEN", "IELEMS  ", 100, status);
  }
  EXPECT_EQ(status, c.after);
  const auto out = printed(run);
  if (c.status == 0) {
    EXPECT_EQ(out, (std::vector<std::string>{P}));
    return;
  }
  const std::string kind = c.real ? "REAL" : "INTEGER";
  const std::string dims = c.two ? "WITH DIMENSIONS      100,        7 FAILED." : "WITH DIMENSION      100 FAILED.";
  EXPECT_EQ(out, (std::vector<std::string>{P, P + " ** ERROR ** MEMORY ALLOCATION OF " + kind + " ARRAY IELEMS",
                                           P + I15 + dims,
                                           P + I15 + "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE GETCEN",
                                           P + I15 + "ALLOCATION STATUS = " + c.status_field}));
}

INSTANTIATE_TEST_SUITE_P(Statuses, Allocation,
                         testing::Values(AllocCase{41, -41, false, false, "      41"},
                                         AllocCase{0, 0, false, false, ""},
                                         AllocCase{-41, -41, false, false, "     -41"},
                                         AllocCase{41, -41, true, false, "      41"},
                                         AllocCase{12, -12, false, true, "      12"},
                                         AllocCase{12, -12, true, true, "      12"}, AllocCase{0, 0, true, true, ""}));

// ---- message lines that a unit refuses ----------------------------------------------------------------

// A place of the analysis that writes a message line on the listing and the message log. `make` gives a
// run ready for the place (its message log line by line, as the frame opens it), `act` reaches it; `line`
// begins the line the place writes, `code` is how `act` ends when nothing is refused (-9999: it returns).
// On the listing the line is followed by `more` records of its statement (none when the line goes to the
// log alone).
struct RefusedLineCase {
  const char* name;
  std::function<std::shared_ptr<TerlanRun>()> make;
  std::function<void(terlan::TerlanContext&)> act;
  std::string line;
  std::int32_t code;
  bool listing = true;
  std::size_t more = 0;
};
void PrintTo(const RefusedLineCase& c, std::ostream* os) { *os << c.name; }
class RefusedMessageLine : public testing::TestWithParam<RefusedLineCase> {};

// The error end's lines under the fixed clock.
const std::vector<std::string> kErrorEndLog = {
    "", " ERROR EXIT FROM TERLAN", "", std::string(81, ' '), "", "", "",
    " END OF PROGRAM TERLAN            14-MAR-2026   09:26:53         TIME=       0", "",
    " TIME USED =               0 SECONDS", " "};
// The error end on the listing begins after two empty lines with this one, and ends with the exit text.
const std::string kErrorEndListing = " EXECUTION OF THIS RUN TERMINATED :  14-MAR-2026  AT   09:26:53 HOURS";

// The line on the message log that the system refuses (no space left) ends the run at once with the
// write's status, as every checked line does: the log holds the lines before it and then the error end,
// the listing the line itself (it is written there first) and then the error end, and nothing the place
// would have written after it.
TEST_P(RefusedMessageLine, EndsTheRunWhereItIsRefused) {
  const RefusedLineCase& c = GetParam();
  const auto begins_line = [&](const std::string& l) { return l.rfind(c.line, 0) == 0; };
  std::vector<std::string> clean;
  std::size_t before = 0;
  {
    const auto run = c.make();
    before = run->mlg_lines().size();
    ASSERT_EQ(run->ends_with([&] { c.act(run->ctx); }), c.code);
    clean = run->mlg_lines();
  }
  const auto at = std::find_if(clean.begin() + static_cast<std::ptrdiff_t>(before), clean.end(), begins_line);
  ASSERT_NE(at, clean.end()) << c.line;
  const auto kept = static_cast<std::size_t>(at - clean.begin());

  const auto run = c.make();
  run->fc.io.fail_after(platform::IoOp::LineWrite, static_cast<int>(kept - before + 1), ENOSPC);
  EXPECT_EQ(run->ends_with([&] { c.act(run->ctx); }), platform::iostat::kNoSpace);
  const std::vector<std::string> mlg = run->mlg_lines();
  ASSERT_GT(mlg.size(), kept);
  EXPECT_EQ(std::vector<std::string>(mlg.begin(), mlg.begin() + static_cast<std::ptrdiff_t>(kept)),
            std::vector<std::string>(clean.begin(), at));
  EXPECT_EQ(std::vector<std::string>(mlg.begin() + static_cast<std::ptrdiff_t>(kept), mlg.end()), kErrorEndLog);
  const std::vector<std::string> lis = run->lis_lines();
  const auto shown = std::find_if(lis.begin(), lis.end(), begins_line);
  ASSERT_EQ(shown != lis.end(), c.listing);
  const auto end = std::find(lis.begin(), lis.end(), kErrorEndListing);
  ASSERT_NE(end, lis.end());
  EXPECT_EQ(lis.back(), " ERROR EXIT FROM TERLAN");
  if (c.listing) {
    EXPECT_EQ(end - shown, static_cast<std::ptrdiff_t>(1 + c.more + 2));
  }
}

template <class Run>
std::shared_ptr<Run> line_by_line(std::shared_ptr<Run> run) {
  EXPECT_EQ(run->fc.io.set_message_log(6), 0);
  return run;
}

// The two-pile model with its soil read: PILEIN names the pile data file first.
std::shared_ptr<TerlanRun> pile_data_run() {
  auto run = line_by_line(std::make_shared<terlantest::PileDataRun>());
  run->connect();
  terlan::SOILIN(run->ctx);
  return run;
}

// A pile whose torsional decay is so fast that its tip factor vanishes: error 560 and the warning after it.
std::shared_ptr<TerlanRun> vanishing_torsion_run() {
  solvetest::Section section;
  section.GJ = 1e-3;
  auto run = line_by_line(std::make_shared<solvetest::SolvePile>(solvetest::Shape{}, section));
  solvetest::SoilCurves soil;
  soil.E = 4000.0;
  run->linear_soil(soil);
  return run;
}

// A cantilever on the work files 12 and 13 with the detailed prints of the head condensation.
std::shared_ptr<TerlanRun> head_prints_run() {
  solvetest::Shape shape;
  shape.nel = 10;
  shape.ictip = 1;
  auto run = line_by_line(std::make_shared<solvetest::SolvePile>(shape));
  for (const std::int32_t unit : {12, 13}) {
    platform::OpenRequest r;
    r.path = "SCRATCH." + std::to_string(unit);
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 1024;
    EXPECT_EQ(run->fc.io.open(unit, r), 0);
  }
  run->rc().NFOLD = 12;
  run->rc().NFNEW = 13;
  run->rc().MISC(8) = 1;
  return run;
}

// The cantilever of head_prints_run after its head condensation (prints off), stiffened axially and in
// bending by 2 %: its head moves less than the condensation expects, so that HEADST's second mode finds
// the mismatch, and repeats the pile with its prints before it ends the run.
std::shared_ptr<TerlanRun> head_mismatch_run() {
  auto run = head_prints_run();
  terlan::RUNCOM& rc = run->ctx.rc();
  rc.MISC(8) = 0;
  terlan::HEADST(run->ctx, 1, 1);
  std::int32_t status = -1;
  terlan::REWIND_DA(run->ctx, 13, status);
  EXPECT_EQ(status, 0);
  rc.NFOLD = 13;
  rc.NFNEW = 12;
  run->ctx.headvl->DSPLOC(1, 3) = 0.01;
  run->ctx.sectab->SECT(1, 5) *= 1.02;
  run->ctx.sectab->SECT(1, 7) *= 1.02;
  return run;
}

// Empty equation work files: SOLVER finds no first block row.
std::shared_ptr<TerlanRun> empty_equations_run() {
  auto run = line_by_line(std::make_shared<TerlanRun>());
  const terlan::NFTAB& nf = run->ctx.rc().nftab;
  for (const auto& [unit, ext] : {std::pair{nf.NF18, ".18"}, std::pair{nf.NF19, ".19"}}) {
    std::int32_t status = -1;
    frame::OPNDIR(run->fc, unit, "", "SCRATCH", ext, "SCRATCH", 256, "UNFORMATTED", status);
    EXPECT_EQ(status, 0);
  }
  return run;
}

void solve_one_block_row(terlan::TerlanContext& ctx) {
  const terlan::NFTAB& nf = ctx.rc().nftab;
  terlan::EQUATION_WORK& w = *ctx.eqwork;
  std::int32_t status = 0;
  terlan::SOLVER(ctx, nf.NF18, w.EQWORK, nf.NF19, w.FACROW, w.EQLOAD, w.EQSOLN, 6, status, nf.NF14, nf.NF16);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedMessageLine,
    testing::Values(
        // The title of the file follows on the listing.
        RefusedLineCase{"PileDataFileTitle", pile_data_run, terlan::PILEIN, " PILE DATA FILE USED :", -9999, true, 1},
        RefusedLineCase{"ErrorMessageOfTheTipFactor", vanishing_torsion_run,
                        [](terlan::TerlanContext& ctx) { terlan::PILTIP(ctx, 1); },
                        " ***** ERROR MESSAGE :      560       1       2", -9999},
        RefusedLineCase{"WarningOfTheTipFactor", vanishing_torsion_run,
                        [](terlan::TerlanContext& ctx) { terlan::PILTIP(ctx, 1); },
                        " WARNING :  BAD PILE MODELLING  NP,J,COUPL=    1    2", -9999},
        RefusedLineCase{"HeadCondensationPrint", head_prints_run,
                        [](terlan::TerlanContext& ctx) { terlan::HEADST(ctx, 1, 1); },
                        " PILE =    1    PRINT FROM SR/HEADST", -9999, false},
        // Later lines of the same print: the title of its first and of its last matrix.
        RefusedLineCase{"HeadCondensationFirstMatrix", head_prints_run,
                        [](terlan::TerlanContext& ctx) { terlan::HEADST(ctx, 1, 1); }, " A-MATRIX", -9999, false},
        RefusedLineCase{"HeadCondensationLastMatrix", head_prints_run,
                        [](terlan::TerlanContext& ctx) { terlan::HEADST(ctx, 1, 1); }, " AINV-MATRIX", -9999, false},
        RefusedLineCase{"HeadMismatchRepetition", head_mismatch_run,
                        [](terlan::TerlanContext& ctx) { terlan::HEADST(ctx, 1, 2); },
                        " REPEAT WITH PRINT OF HEAD/TIP VALUES", 1, false},
        // A line on the way to the error end: the refused line's status ends the run in place of the
        // read's.
        RefusedLineCase{"MissingBlockRow", empty_equations_run, solve_one_block_row,
                        " ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =    1    1", 9}),
    [](const testing::TestParamInfo<RefusedLineCase>& i) { return std::string(i.param.name); });

}  // namespace
