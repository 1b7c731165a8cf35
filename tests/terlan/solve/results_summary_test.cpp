// Tests of the increment summary PRTSUM: the tables its output code asks for, the convergence and residual
// lines, the per-pile lines and the resultant of the head forces about the origin, which must equal the
// load the members carry (a group's dummy head left out).
#include "terlan/solve/results_summary.hpp"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/terlan/solve/results_fixture.hpp"

namespace {

using resultstest::PileSpec;
using resultstest::ResultsRun;

constexpr const char* kResDsp = " PILE HEAD GLOBAL RESULTING DISPLACEMENTS";
constexpr const char* kResFrc = " PILE HEAD GLOBAL RESULTING FORCES";
constexpr const char* kIncDsp = " PILE HEAD GLOBAL INCREMENTAL DISPLACEMENTS";
constexpr const char* kIncFrc = " PILE HEAD GLOBAL INCREMENTAL FORCES";
constexpr const char* kSum = "SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. DUMMY PILES NOT INCLUDED";

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  std::string w;
  while (in >> w) v.push_back(std::stod(w));
  return v;
}

// The printed value must equal the exact one within the printed digits (E12.4: 5 significant digits).
void expect_printed(double printed, double exact) {
  EXPECT_NEAR(printed, exact, 5.01e-5 * std::abs(exact) + 1e-300) << "exact " << exact;
}

std::string summary(std::int32_t iprt2, std::int32_t iconv = 0) {
  ResultsRun run({{4, 0}, {4, 0}});
  run.put_head_values(1);
  run.rc().IPRT2 = iprt2;
  run.rc().ICONV = iconv;
  run.rc().IT = 3;
  terlan::PRTSUM(run.ctx);
  return run.lis();
}

struct DigitsCase {
  std::int32_t iprt2;
  std::vector<const char*> tables;  // in the order printed
};

class PRTSUMDigits : public testing::TestWithParam<DigitsCase> {};

TEST_P(PRTSUMDigits, EachTableAppearsExactlyWhenItsDigitAsksInOrder) {
  const DigitsCase& c = GetParam();
  const std::vector<std::string> lines = terlantest::split_lines(summary(c.iprt2));
  std::vector<std::string> found;
  std::int32_t sums = 0;
  for (const std::string& l : lines) {
    for (const char* h : {kResDsp, kResFrc, kIncDsp, kIncFrc}) {
      if (l == h) found.emplace_back(h);
    }
    if (l.find(kSum) != std::string::npos) ++sums;
  }
  std::vector<std::string> want(c.tables.begin(), c.tables.end());
  EXPECT_EQ(found, want);
  std::int32_t force_tables = 0;
  for (const char* t : c.tables) force_tables += (t == kResFrc || t == kIncFrc) ? 1 : 0;
  EXPECT_EQ(sums, force_tables) << "each force table is followed by its resultant";
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[2], " CONV CRIT SATISFIED AFTER     3 ITERATIONS");
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PRTSUMDigits,
    testing::Values(DigitsCase{0, {}}, DigitsCase{1, {kResDsp}}, DigitsCase{10, {kResFrc}},
                    DigitsCase{100, {kIncDsp}}, DigitsCase{1000, {kIncFrc}}, DigitsCase{2000, {kIncFrc}},
                    DigitsCase{12000, {kIncFrc}}, DigitsCase{101, {kResDsp, kIncDsp}},
                    DigitsCase{1111, {kResDsp, kResFrc, kIncDsp, kIncFrc}},
                    DigitsCase{9999, {kResDsp, kResFrc, kIncDsp, kIncFrc}}));

TEST(PRTSUM, CodeZeroPrintsTheConvergenceLineAlone) {
  const std::vector<std::string> lines = terlantest::split_lines(summary(0));
  EXPECT_EQ(lines, (std::vector<std::string>{"", "", " CONV CRIT SATISFIED AFTER     3 ITERATIONS"}));
}

TEST(PRTSUM, ThousandsTwoEqualsOne) { EXPECT_EQ(summary(2000), summary(1000)); }

TEST(PRTSUM, IterationLimitGivesTheNodesOutside) {
  const std::vector<std::string> lines = terlantest::split_lines(summary(0, 17));
  EXPECT_EQ(lines, (std::vector<std::string>{"", "", " MAX ITERATIONS REACHED     17 NODES OUTSIDE CRITERION"}));
}

TEST(PRTSUM, ResidualLineWithMiscOne) {
  ResultsRun run({{4, 0}});
  run.rc().MISC(1) = 1;
  run.rc().EQERR = 1.5e-7;
  run.rc().IT = 2;
  terlan::PRTSUM(run.ctx);
  const std::vector<std::string> lines = run.lis_lines();
  EXPECT_EQ(lines, (std::vector<std::string>{"", "", " CONV CRIT SATISFIED AFTER     2 ITERATIONS", "",
                                             " LAST EQUATION SOLUTION ERROR =   1.500E-07"}));
}

// A line the listing refuses ends the run with the write's status, never in success.
TEST(PRTSUM, RefusedListingLineEndsTheRun) {
  ResultsRun run({{4, 0}});
  run.rc().IPRT2 = 1111;
  run.fc.io.close(run.rc().nftab.NF14);
  const std::int32_t code = run.ends_with([&] { terlan::PRTSUM(run.ctx); });
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -9999);
  const std::string mlg = run.mlg();
  EXPECT_NE(mlg.find(" **** SR/PRTSUM : WRITE ERROR ON UNIT   14"), std::string::npos) << mlg;
  EXPECT_NE(mlg.find(" ERROR EXIT FROM TERLAN"), std::string::npos) << mlg;
  EXPECT_EQ(mlg.find("NORMAL EXIT"), std::string::npos);
}

// Every pile line holds the pile, its IFIX, the head coordinates and the six values; a blank line follows
// every fifth pile.
TEST(PRTSUM, PileLinesAndBlankLineAfterEveryFifth) {
  ResultsRun run({{4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}, {4, 0}});
  run.put_head_values(2);
  run.rc().IPRT2 = 1;
  terlan::PRTSUM(run.ctx);
  const std::vector<std::string> lines = run.lis_lines();
  std::size_t first = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].rfind(" PILE CON", 0) == 0) first = k + 2;
  }
  ASSERT_GT(first, 0u);
  ASSERT_EQ(lines.size(), first + 7);
  for (std::int32_t i = 1; i <= 6; ++i) {
    const std::size_t at = first + static_cast<std::size_t>(i - 1) + (i > 5 ? 1 : 0);
    const std::vector<double> v = numbers(lines[at]);
    ASSERT_EQ(v.size(), 11u) << lines[at];
    EXPECT_EQ(v[0], i);
    EXPECT_EQ(v[1], 0);
    expect_printed(v[2], run.ctx.pilgeo->XNOD(1, i));
    expect_printed(v[3], run.ctx.pilgeo->YNOD(1, i));
    expect_printed(v[4], run.ctx.pilgeo->ZNOD(1, i));
    for (std::int32_t k = 1; k <= 6; ++k) expect_printed(v[4 + k], run.hv().DSPRES(i, k));
  }
  EXPECT_EQ(lines[first + 5].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[first + 1].substr(0, 8), "   2   0");
}

// A cap carried by two members of a group at (x1, y1) and (x2, y2), head level z, under a vertical load V
// at their centroid and a horizontal load H in X at the head level: each member carries V/2 and H/2. The
// dummy head carries the group's sum again. The resultant about the origin is the applied load about the
// origin: (H, 0, V, V yc, -V xc + H z, -H yc). A free pile beside them with a torque T adds T to R6 only.
TEST(PRTSUM, ResultantLeavesOutTheDummyHeadAndEqualsTheAppliedLoad) {
  ResultsRun run({{4, 3}, {4, 3}, {0, 3}, {4, 0}});
  terlan::PILGEO& g = *run.ctx.pilgeo;
  const double x1 = 3.0, y1 = 1.0, x2 = -1.0, y2 = 5.0, z = 2.5, V = 800.0, H = 120.0, T = 45.0;
  g.XNOD(1, 1) = x1, g.YNOD(1, 1) = y1, g.ZNOD(1, 1) = z;
  g.XNOD(1, 2) = x2, g.YNOD(1, 2) = y2, g.ZNOD(1, 2) = z;
  g.XNOD(1, 3) = 0.5 * (x1 + x2), g.YNOD(1, 3) = 0.5 * (y1 + y2), g.ZNOD(1, 3) = z;
  g.XNOD(1, 4) = 7.0, g.YNOD(1, 4) = -7.0, g.ZNOD(1, 4) = z;
  for (const bool incremental : {false, true}) {
    auto& f = incremental ? run.hv().FRCINC : run.hv().FRCRES;
    for (std::int32_t i : {1, 2}) {
      f(i, 1) = H / 2.0;
      f(i, 3) = V / 2.0;
    }
    f(3, 1) = H;
    f(3, 3) = V;
    f(4, 6) = T;
  }
  run.rc().IPRT2 = 1010;
  terlan::PRTSUM(run.ctx);
  const std::vector<std::string> lines = run.lis_lines();
  const double xc = 0.5 * (x1 + x2), yc = 0.5 * (y1 + y2);
  const double want[6] = {H, 0.0, V, V * yc, -V * xc + H * z, T - H * yc};
  std::int32_t sums = 0;
  for (std::size_t k = 0; k + 2 < lines.size(); ++k) {
    if (lines[k].find(kSum) == std::string::npos) continue;
    ++sums;
    EXPECT_EQ(lines[k].find(kSum), 37u);
    EXPECT_EQ(lines[k + 1], "");
    const std::vector<double> v = numbers(lines[k + 2]);
    ASSERT_EQ(v.size(), 6u) << lines[k + 2];
    for (int c = 0; c < 6; ++c) expect_printed(v[c], want[c]);
  }
  EXPECT_EQ(sums, 2);
}

}  // namespace
