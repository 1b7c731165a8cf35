#include "terlan/model/message_printers.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/terlan/model/terlan_fixture.hpp"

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

}  // namespace
