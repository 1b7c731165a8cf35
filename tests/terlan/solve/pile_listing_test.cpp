// The results listing of the piles: which parts each digit of IPRT3 prints and in what order, the head
// stiffness print against HSTIFF and HLCORR, the node stress of an axially loaded pile under a head
// moment, the second maximum of the summary, the moments below the fixing node of a negative tip code,
// the maxima on the message log, the node selection of short and long piles, the failures of a pass over
// the pile records and of a listing line, and golden listings of two complete results listings.
#include "terlan/solve/pile_listing.hpp"
#include "terlan/solve/results_summary.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/file_units.hpp"
#include "platform/units.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

constexpr const char* kStiffnessHeading = " PILE HEAD GLOBAL STIFFNESS MATRICES AND LOAD CORRECTION VECTORS";
constexpr const char* kDisplacementHeading = "RESULTING DISPLACEMENTS AND MOMENTS";
constexpr const char* kStressHeading = "RESULTING SHEAR AND STRESSES";
constexpr const char* kSummaryHeading = " SUMMARY OF PILE SOLUTIONS";
constexpr const char* kMaximumStress = " Maximum pile stresses =";

// The cross section of every element: area A and section modulus W, different so that a swap shows.
constexpr double kArea = 0.5, kModulus = 0.25;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The value of a fixed field of a listing line.
double field(const std::string& line, std::size_t from, std::size_t width) {
  return std::stod(line.substr(from, width));
}
std::int32_t int_field(const std::string& line, std::size_t from, std::size_t width) {
  return std::stoi(line.substr(from, width));
}

// Whether a printed value equals the expected one within the rounding of its `significant` digits.
testing::AssertionResult printed_as(double printed, double expected, int significant) {
  const double scale = expected == 0.0 ? 1.0 : std::pow(10.0, std::floor(std::log10(std::abs(expected))));
  const double half_unit = 0.5 * scale * std::pow(10.0, 1 - significant) * (1.0 + 1e-9);
  if (std::abs(printed - expected) <= half_unit) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "printed " << printed << ", expected " << expected << " within "
                                     << half_unit;
}

// A prepared results context: NPH piles, each either with elements (its pile record on NFOLD) or a dummy
// head without elements. The default is one group member, pile 1 of 6 elements, fixed to its dummy head,
// pile 2. Every element has section 1 (A = kArea, W = kModulus) and diameter 2; node levels run from 1.0
// at the head in steps of 1.5; the transformation to pile axes is the identity.
struct ListingRun : terlantest::TerlanRun {
  std::map<std::int32_t, std::unique_ptr<terlan::PILREC>> records;

  ListingRun() {
    terlan::RUNCOM& r = ctx.rc();
    r.RELDAT = "27-APR-2011";
    r.TITLE = "RESULTS LISTING OF A PILE GROUP";
    r.TITLE2 = "LOAD VECTOR 1: VERTICAL AND LATERAL HEAD LOADS";
    r.TITLE3 = "NO SUPERSTRUCTURE LOAD CASE";
    r.LOAPIL = 1;
    r.LVEC = 1;
    r.NINC = 3;
    r.NUMCRS = 1;
    ctx.sectab->SECT(1, 3) = kArea;
    ctx.sectab->SECT(1, 4) = kModulus;
    piles({6, 0}, {2, 2});
  }

  // The piles: their element counts and the piles they are fixed to (a dummy head to itself).
  void piles(const std::vector<std::int32_t>& nel, const std::vector<std::int32_t>& ifix) {
    terlan::RUNCOM& r = ctx.rc();
    records.clear();
    r.NPH = static_cast<std::int32_t>(nel.size());
    for (std::int32_t j = 1; j <= r.NPH; ++j) {
      r.NEL(j) = nel[static_cast<std::size_t>(j - 1)];
      r.IFIX(j) = ifix[static_cast<std::size_t>(j - 1)];
      r.ICTIP(j) = 0;
      terlan::PILGEO& g = *ctx.pilgeo;
      for (std::int32_t n = 1; n <= terlan::kMaxNodes; ++n) {
        g.XNOD(n, j) = 10.0 * (j - 1);
        g.ZNOD(n, j) = 1.0 + 1.5 * (n - 1);
      }
      for (std::int32_t m = 1; m <= 9; ++m) g.TRMATT(m, j) = (m == 1 || m == 5 || m == 9) ? 1.0 : 0.0;
      if (r.NEL(j) == 0) continue;
      auto rec = std::make_unique<terlan::PILREC>();
      for (std::int32_t e = 1; e <= r.NEL(j); ++e) {
        rec->ICRSEL(e) = 1;
        rec->DIAEL(e) = 2.0;
      }
      for (std::int32_t n = 1; n <= r.NEL(j) + 1; ++n) {
        rec->LAYNOD(n) = 1 + n / 4;
        rec->IDIANO(n) = 1;
      }
      records[j] = std::move(rec);
    }
  }

  terlan::PILREC& rec(std::int32_t pile = 1) { return *records.at(pile); }

  // Every printed value of the pile records and head arrays set to a value of its own, for the golden
  // listings.
  void fill_every_value() {
    for (auto& [j, p] : records) {
      const std::int32_t nel = ctx.rc().NEL(j);
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        for (std::int32_t k = 1; k <= 6; ++k) p->NDSRES(k, n) = 1e-3 * (k + 0.1 * n) * (k % 2 ? 1 : -1);
        for (std::int32_t k = 1; k <= 3; ++k) p->SDRES(k, n) = 2e-4 * (k + 0.01 * n);
        for (std::int32_t k = 1; k <= 4; ++k) p->SOLRES(k, n) = 15.0 * k + n;
        p->KLAT1(n) = 1000.0 + n;
        p->KLAT2(n) = 2000.0 + n;
        p->KAXL(n) = 3000.0 + n;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        for (std::int32_t k = 1; k <= 12; ++k) p->ELFRES(k, e) = (10.0 * k + e) * (k % 3 ? 1.0 : -1.0) * j;
      }
      p->TIPSPR(2) = 5.5e4;
    }
    terlan::HEADVL& h = *ctx.headvl;
    for (std::int32_t j = 1; j <= ctx.rc().NPH; ++j) {
      for (std::int32_t k = 1; k <= 6; ++k) {
        for (std::int32_t c = 1; c <= 6; ++c) h.HSTIFF(j, k, c) = (k == c ? 1.0e5 : -1.0e3) * (j + 0.1 * k + 0.01 * c);
        h.HLCORR(j, k) = -12.5 * k * j;
        h.DSPRES(j, k) = 1e-3 * k * j;
      }
    }
  }

  // The pile records on NF12 (NFOLD) in pile order, NF13 as NFNEW, both rewound.
  void write_records() {
    terlan::RUNCOM& r = ctx.rc();
    std::int32_t status = 0;
    for (const std::int32_t unit : {r.nftab.NF12, r.nftab.NF13}) {
      if (!fc.io.is_open(unit)) {
        frame::OPNDIR(fc, unit, "", "SCRATCH", ".12", "SCRATCH", 256, "UNFORMATTED", status);
        ASSERT_EQ(status, 0);
      }
    }
    r.NFOLD = r.nftab.NF12;
    r.NFNEW = r.nftab.NF13;
    terlan::REWIND_DA(ctx, r.NFOLD, status);
    for (auto& [j, p] : records) {
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, r.NFOLD, r.NUMI, r.NUMR, p->ints(), p->reals(), status);
      ASSERT_EQ(status, 0);
    }
    terlan::REWIND_DA(ctx, r.NFOLD, status);
    terlan::REWIND_DA(ctx, r.NFNEW, status);
  }

  // PRT6 with the output code IPRT3 on the records as they stand; the exit code when it ended the run
  // (-9999 when it returned).
  std::int32_t run(std::int32_t iprt3) {
    write_records();
    ctx.rc().IPRT3 = iprt3;
    return ends_with([&] { terlan::PRT6(ctx); });
  }

  // The first line index at or after `from` that holds `part` (-1 when none does).
  static std::int64_t find(const std::vector<std::string>& lines, const std::string& part, std::int64_t from = 0) {
    for (std::int64_t i = from; i < static_cast<std::int64_t>(lines.size()); ++i) {
      if (contains(lines[static_cast<std::size_t>(i)], part)) return i;
    }
    return -1;
  }

  // The data rows of the table whose heading is the first line holding `heading` at or after `from`: the
  // lines up to the next page whose first character other than a blank is a digit.
  static std::vector<std::string> rows(const std::vector<std::string>& lines, const std::string& heading,
                                       std::int64_t from = 0) {
    std::vector<std::string> out;
    const std::int64_t h = find(lines, heading, from);
    if (h < 0) return out;
    for (std::size_t i = static_cast<std::size_t>(h) + 1; i < lines.size() && lines[i] != "1"; ++i) {
      const std::size_t c = lines[i].find_first_not_of(' ');
      if (c != std::string::npos && lines[i][c] >= '0' && lines[i][c] <= '9') out.push_back(lines[i]);
    }
    return out;
  }
};

// ---- the digits of IPRT3 ------------------------------------------------------------------------------

std::int32_t count_of(const std::string& text, const std::string& part) {
  std::int32_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class PRT6Digits : public testing::TestWithParam<std::int32_t> {};

// Each part appears exactly when its digit asks for it, once per pile with elements for the tables along
// a pile, in the order head stiffness, displacements, shear and stresses, summary; NFOLD is rewound.
TEST_P(PRT6Digits, EachPartExactlyWhenItsDigitAsks) {
  const std::int32_t iprt3 = GetParam();
  const bool units = iprt3 % 10 != 0, tens = iprt3 / 10 % 10 != 0, hundreds = iprt3 / 100 % 10 != 0;
  ListingRun run;
  run.piles({6, 4, 0}, {3, 3, 3});
  run.rec(1).ELFRES(5, 1) = 120.0;
  run.rec(2).ELFRES(5, 1) = -80.0;
  ASSERT_EQ(run.run(iprt3), -9999) << run.mlg();
  const std::string lis = run.lis();
  const std::string mlg = run.mlg();
  EXPECT_EQ(count_of(lis, kStiffnessHeading), units ? 1 : 0);
  EXPECT_EQ(count_of(lis, kDisplacementHeading), tens ? 2 : 0);
  EXPECT_EQ(count_of(lis, kStressHeading), tens ? 2 : 0);
  EXPECT_EQ(count_of(lis, kSummaryHeading), hundreds ? 1 : 0);
  EXPECT_EQ(count_of(mlg, kMaximumStress), hundreds ? 1 : 0);
  EXPECT_EQ(count_of(mlg, " Maximum resulting displ = "), hundreds ? 1 : 0);
  // Pages: one per part, one per pile and table.
  EXPECT_EQ(run.ctx.rc().NPAGE, (units ? 1 : 0) + (tens ? 4 : 0) + (hundreds ? 1 : 0));
  if (iprt3 == 0) {
    EXPECT_EQ(lis, "");
  }

  // The order: every part after the one before it; pile 1's tables before pile 2's.
  std::vector<std::size_t> order;
  for (const char* part : {kStiffnessHeading, "CONDITIONS ALONG PILE   1   AFTER LOAD INCREMENT   3    RESULTING D",
                           "CONDITIONS ALONG PILE   2   AFTER LOAD INCREMENT   3    RESULTING D",
                           "CONDITIONS ALONG PILE   1   AFTER LOAD INCREMENT   3    RESULTING S",
                           "CONDITIONS ALONG PILE   2   AFTER LOAD INCREMENT   3    RESULTING S", kSummaryHeading}) {
    if (const std::size_t p = lis.find(part); p != std::string::npos) order.push_back(p);
  }
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(order.size(), (units ? 1u : 0u) + (tens ? 4u : 0u) + (hundreds ? 1u : 0u));

  // The summary holds the piles with elements only, with the axial head forces read from their records.
  if (hundreds) {
    const auto rows = ListingRun::rows(run.lis_lines(), kSummaryHeading);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(int_field(rows[0], 0, 4), 1);
    EXPECT_EQ(int_field(rows[0], 4, 4), 3);
    EXPECT_TRUE(printed_as(field(rows[0], 11, 10), 120.0, 3));
    EXPECT_EQ(int_field(rows[1], 0, 4), 2);
    EXPECT_TRUE(printed_as(field(rows[1], 11, 10), -80.0, 3));
  }
  EXPECT_EQ(run.ctx.IRECPT(run.ctx.rc().NFOLD), 1);
}

INSTANTIATE_TEST_SUITE_P(UnitsTensHundreds, PRT6Digits,
                         testing::Values(0, 1, 10, 11, 20, 21, 100, 101, 110, 111, 120, 121));

// IPRT3 100: the summary and the maxima alone, no table along a pile and no head stiffness.
TEST(PRT6, HundredGivesTheSummaryAlone) {
  ListingRun run;
  run.rec().ELFRES(5, 1) = 40.0;
  ASSERT_EQ(run.run(100), -9999) << run.mlg();
  const auto lines = run.lis_lines();
  const std::int64_t summary = ListingRun::find(lines, kSummaryHeading);
  ASSERT_GE(summary, 0);
  EXPECT_FALSE(contains(run.lis(), "CONDITIONS ALONG PILE"));
  EXPECT_FALSE(contains(run.lis(), kStiffnessHeading));
  // The page holds the title lines before the summary: label line when LOAPIL = 1, load-case line.
  EXPECT_GE(ListingRun::find(lines, " LOAD VECTOR 1: VERTICAL AND LATERAL HEAD LOADS"), 0);
  EXPECT_LT(ListingRun::find(lines, " NO SUPERSTRUCTURE LOAD CASE"), summary);
  const auto rows = ListingRun::rows(lines, kSummaryHeading);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(printed_as(field(rows[0], 11, 10), 40.0, 3));
}

// ---- head stiffness -----------------------------------------------------------------------------------

// Every pile, the dummy head among them, prints its six stiffness rows each followed by its load
// correction, equal to HSTIFF and HLCORR within their four printed digits.
TEST(PRT6, HeadStiffnessEqualsHstiffAndHlcorr) {
  ListingRun run;
  run.fill_every_value();
  ASSERT_EQ(run.run(1), -9999) << run.mlg();
  const auto lines = run.lis_lines();
  const terlan::HEADVL& h = *run.ctx.headvl;
  for (std::int32_t j = 1; j <= 2; ++j) {
    const std::int64_t first = ListingRun::find(lines, "  PILE:  " + std::to_string(j));
    ASSERT_GE(first, 0);
    EXPECT_EQ(lines[static_cast<std::size_t>(first) - 1], "");
    for (std::int32_t k = 1; k <= 6; ++k) {
      const std::string& line = lines[static_cast<std::size_t>(first + k - 1)];
      ASSERT_EQ(line.size(), 11u + 66u + 17u) << line;
      if (k > 1) {
        EXPECT_EQ(line.substr(0, 11), std::string(11, ' '));
      }
      for (std::int32_t c = 1; c <= 6; ++c) {
        EXPECT_TRUE(printed_as(field(line, 11 + 11 * (c - 1), 11), h.HSTIFF(j, k, c), 4)) << j << k << c;
      }
      EXPECT_TRUE(printed_as(field(line, 77, 17), h.HLCORR(j, k), 4));
    }
  }
}

// ---- node stress --------------------------------------------------------------------------------------

struct HeadLoadCase {
  double N, M1, M2;
};
class PRT6HeadStress : public testing::TestWithParam<HeadLoadCase> {};

// A pile with axial force N and head moment M shows at the head the stress |M| / W + |N / A| signed by
// N / A, in the stress table and as summary value 5, beside the head forces of the summary.
TEST_P(PRT6HeadStress, ShowsMomentOverModulusPlusAxialOverArea) {
  const HeadLoadCase c = GetParam();
  ListingRun run;
  terlan::PILREC& p = run.rec();
  p.ELFRES(5, 1) = c.N;
  p.ELFRES(7, 1) = c.M1;
  p.ELFRES(9, 1) = c.M2;
  p.ELFRES(1, 1) = 3.0;
  p.ELFRES(3, 1) = 4.0;
  p.ELFRES(11, 1) = 7.5;
  ASSERT_EQ(run.run(110), -9999) << run.mlg();
  const double moment = std::hypot(c.M1, c.M2);
  const double s = std::copysign(moment / kModulus + std::abs(c.N / kArea), c.N);
  const auto lines = run.lis_lines();
  const auto table = ListingRun::rows(lines, kStressHeading);
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(int_field(table[0], 0, 4), 1);
  EXPECT_TRUE(printed_as(field(table[0], 41, 11), s, 4)) << table[0];
  const auto summary = ListingRun::rows(lines, kSummaryHeading);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_TRUE(printed_as(field(summary[0], 11, 10), c.N, 3));
  EXPECT_TRUE(printed_as(field(summary[0], 21, 10), 5.0, 3));
  EXPECT_TRUE(printed_as(field(summary[0], 31, 10), moment, 3));
  EXPECT_TRUE(printed_as(field(summary[0], 41, 10), 7.5, 3));
  EXPECT_TRUE(printed_as(field(summary[0], 53, 10), s, 3)) << summary[0];
  // Node 2 takes the lower end of element 1, which carries nothing here.
  EXPECT_EQ(field(table[1], 41, 11), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Loads, PRT6HeadStress,
                         testing::Values(HeadLoadCase{250.0, 30.0, 40.0}, HeadLoadCase{-250.0, 30.0, 40.0},
                                         HeadLoadCase{-1.0, 0.0, 75.0}, HeadLoadCase{0.0, 12.0, 0.0}));

// At a node between two elements the stress of the element below (J) is taken only when its magnitude
// exceeds that of the element above (K): on equal magnitudes the node keeps K's sign.
TEST(PRT6, NodeStressTakesTheElementBelowOnlyWhenGreater) {
  ListingRun run;
  terlan::PILREC& p = run.rec();
  p.ELFRES(6, 1) = -10.0 * kArea;  // K at node 2: -10
  p.ELFRES(5, 2) = 10.0 * kArea;   // J at node 2: +10, equal magnitude
  p.ELFRES(6, 2) = 4.0 * kArea;    // K at node 3: 4
  p.ELFRES(5, 3) = -6.0 * kArea;   // J at node 3: -6, greater
  ASSERT_EQ(run.run(10), -9999) << run.mlg();
  const auto table = ListingRun::rows(run.lis_lines(), kStressHeading);
  ASSERT_EQ(table.size(), 7u);
  EXPECT_TRUE(printed_as(field(table[1], 41, 11), -10.0, 4)) << table[1];
  EXPECT_TRUE(printed_as(field(table[2], 41, 11), -6.0, 4)) << table[2];
}

// ---- summary value 6 ----------------------------------------------------------------------------------

struct ProfileCase {
  std::vector<double> stresses;  // node stresses from the head to the tip
  double value6;
  std::int32_t node6;  // the node whose level is value 7
};
class PRT6SecondMaximum : public testing::TestWithParam<ProfileCase> {};

// Value 6 is the tip stress when the stress falls all the way from the head, else the largest stress
// below the node where it first stops falling; value 7 is that node's level.
TEST_P(PRT6SecondMaximum, FollowsTheStressDownThePile) {
  const ProfileCase c = GetParam();
  const auto nel = static_cast<std::int32_t>(c.stresses.size()) - 1;
  ListingRun run;
  run.piles({nel, 0}, {2, 2});
  terlan::PILREC& p = run.rec();
  // Equal stresses at both element ends meeting at a node: each node shows its own.
  for (std::int32_t n = 1; n <= nel + 1; ++n) {
    const double N = c.stresses[static_cast<std::size_t>(n - 1)] * kArea;
    if (n <= nel) p.ELFRES(5, n) = N;
    if (n > 1) p.ELFRES(6, n - 1) = N;
  }
  ASSERT_EQ(run.run(100), -9999) << run.mlg();
  const auto summary = ListingRun::rows(run.lis_lines(), kSummaryHeading);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_TRUE(printed_as(field(summary[0], 53, 10), c.stresses[0], 3));
  EXPECT_TRUE(printed_as(field(summary[0], 63, 10), c.value6, 3)) << summary[0];
  EXPECT_EQ(field(summary[0], 73, 10), 1.0 + 1.5 * (c.node6 - 1)) << summary[0];
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, PRT6SecondMaximum,
    testing::Values(ProfileCase{{10.0, 8.0, 6.0, 4.0, 2.0}, 2.0, 5},                   // falls to the tip
                    ProfileCase{{-10.0, 8.0, -6.0, 4.0, -2.0}, -2.0, 5},               // signs kept
                    ProfileCase{{10.0, 6.0, 3.0, 5.0, -9.0, 4.0, 2.0}, -9.0, 5},       // minimum at node 3
                    ProfileCase{{10.0, 10.0, 7.0, 8.0, 8.0, 1.0}, 10.0, 2},            // stops falling at once
                    ProfileCase{{0.0, 0.0, 0.0}, 0.0, 1}));                            // nothing: the head level

// ---- tip code -k --------------------------------------------------------------------------------------

// With tip code -4 nodes 1-3 show the upper ends of their elements, nodes 4-6 the lower end of the element
// above for the moments and shear (the upper end of their own element for the axial force), and the tip
// node the lower end of element 6 throughout.
TEST(PRT6, NegativeTipCodeTakesTheElementAboveFromItsNodeDown) {
  ListingRun run;
  run.ctx.rc().ICTIP(1) = -4;
  terlan::PILREC& p = run.rec();
  for (std::int32_t e = 1; e <= 6; ++e) {
    for (std::int32_t k = 1; k <= 10; ++k) p.ELFRES(k, e) = 100.0 * k + e;
  }
  ASSERT_EQ(run.run(10), -9999) << run.mlg();
  const auto lines = run.lis_lines();
  const auto moments = ListingRun::rows(lines, kDisplacementHeading);
  const auto shear = ListingRun::rows(lines, kStressHeading);
  ASSERT_EQ(moments.size(), 7u);
  ASSERT_EQ(shear.size(), 7u);
  for (std::int32_t n = 1; n <= 7; ++n) {
    const std::string& m = moments[static_cast<std::size_t>(n - 1)];
    const std::string& s = shear[static_cast<std::size_t>(n - 1)];
    ASSERT_EQ(int_field(m, 0, 3), n);
    const bool above = n >= 4;
    const std::int32_t e = above ? n - 1 : n;
    EXPECT_TRUE(printed_as(field(m, 90, 11), above ? 800.0 + e : 700.0 + e, 4)) << m;
    EXPECT_TRUE(printed_as(field(m, 101, 11), above ? 1000.0 + e : 900.0 + e, 4)) << m;
    EXPECT_TRUE(printed_as(field(m, 112, 11), n == 7 ? 606.0 : 500.0 + n, 4)) << m;
    EXPECT_TRUE(printed_as(field(s, 19, 11), above ? 200.0 + e : 100.0 + e, 4)) << s;
    EXPECT_TRUE(printed_as(field(s, 30, 11), above ? 400.0 + e : 300.0 + e, 4)) << s;
    // The cross section column: that of the element below, at the tip the one above.
    EXPECT_EQ(int_field(m, 6, 3), 1);
  }
}

// ---- global axes and the torsion columns -------------------------------------------------------------

// The pile and soil displacements are turned into global axes with TRMATT; with MISC(7) = 2 the soil
// columns give the local rotations and the first two contact columns the twist and the torque.
TEST(PRT6, GlobalAxesAndTorsionColumns) {
  for (const std::int32_t misc7 : {0, 2}) {
    ListingRun run;
    run.ctx.rc().MISC(7) = misc7;
    // Pile axis 1 along global Y, axis 2 along -X, axis 3 along Z: TRMATT row k holds global k in pile axes.
    terlan::PILGEO& g = *run.ctx.pilgeo;
    const double t[9] = {0.0, -1.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0};
    for (std::int32_t m = 1; m <= 9; ++m) g.TRMATT(m, 1) = t[m - 1];
    terlan::PILREC& p = run.rec();
    for (std::int32_t n = 1; n <= 7; ++n) {
      for (std::int32_t k = 1; k <= 6; ++k) p.NDSRES(k, n) = 0.01 * k + 0.001 * n;
      for (std::int32_t k = 1; k <= 3; ++k) p.SDRES(k, n) = 0.1 * k + 0.01 * n;
      p.SOLRES(1, n) = 30.0;
      p.SOLRES(2, n) = 50.0;
      p.SOLRES(3, n) = 70.0;
      p.SOLRES(4, n) = 9.0;
    }
    for (std::int32_t e = 1; e <= 6; ++e) {
      p.ELFRES(11, e) = 110.0 + e;
      p.ELFRES(12, e) = 120.0 + e;
    }
    ASSERT_EQ(run.run(10), -9999) << run.mlg();
    const auto lines = run.lis_lines();
    EXPECT_EQ(ListingRun::find(lines, "** LOCAL ROTATIONS XX-YY-ZZ **") >= 0, misc7 == 2);
    EXPECT_EQ(ListingRun::find(lines, "*** TORSIONAL TORSIONAL ***") >= 0, misc7 == 2);
    const auto dsp = ListingRun::rows(lines, kDisplacementHeading);
    const auto str = ListingRun::rows(lines, kStressHeading);
    ASSERT_EQ(dsp.size(), 7u);
    ASSERT_EQ(str.size(), 7u);
    for (std::int32_t n = 1; n <= 7; ++n) {
      const std::string& d = dsp[static_cast<std::size_t>(n - 1)];
      const std::string& s = str[static_cast<std::size_t>(n - 1)];
      EXPECT_TRUE(printed_as(field(d, 23, 11), -p.NDSRES(2, n), 4)) << d;
      EXPECT_TRUE(printed_as(field(d, 34, 11), p.NDSRES(1, n), 4)) << d;
      EXPECT_TRUE(printed_as(field(d, 45, 11), p.NDSRES(3, n), 4)) << d;
      if (misc7 == 2) {
        for (std::int32_t k = 1; k <= 3; ++k) {
          EXPECT_TRUE(printed_as(field(d, 56 + 11 * (k - 1), 11), p.NDSRES(3 + k, n), 4)) << d;
        }
        EXPECT_TRUE(printed_as(field(s, 53, 10), p.NDSRES(6, n), 3)) << s;
        EXPECT_TRUE(printed_as(field(s, 63, 10), n == 7 ? 126.0 : 110.0 + n, 3)) << s;
      } else {
        EXPECT_TRUE(printed_as(field(d, 56, 11), -p.SDRES(2, n), 4)) << d;
        EXPECT_TRUE(printed_as(field(d, 67, 11), p.SDRES(1, n), 4)) << d;
        EXPECT_TRUE(printed_as(field(d, 78, 11), p.SDRES(3, n), 4)) << d;
        // Contact stresses: per unit diameter (2.0), the axial one also per PI.
        EXPECT_TRUE(printed_as(field(s, 53, 10), 15.0, 3)) << s;
        EXPECT_TRUE(printed_as(field(s, 63, 10), 25.0, 3)) << s;
      }
      EXPECT_TRUE(printed_as(field(s, 73, 10), 35.0 / run.ctx.rc().PI, 3)) << s;
      EXPECT_TRUE(printed_as(field(s, 83, 10), 9.0, 3)) << s;
    }
  }
}

// ---- maxima -------------------------------------------------------------------------------------------

struct MaximaCase {
  double second_scale;  // pile 2's values as a multiple of pile 1's
  const char* winner;   // the pile every maximum names
  const char* tension_winner;
};
class PRT6Maxima : public testing::TestWithParam<MaximaCase> {};

// The four maxima over the piles with elements: a later pile wins only when strictly greater (smaller
// for the tension), so ties go to the first pile.
TEST_P(PRT6Maxima, LaterPileWinsOnlyWhenStrictlyBeyond) {
  const MaximaCase c = GetParam();
  ListingRun run;
  run.piles({4, 4, 0}, {3, 3, 3});
  for (std::int32_t j = 1; j <= 2; ++j) {
    const double f = j == 1 ? 1.0 : c.second_scale;
    run.rec(j).ELFRES(5, 1) = 300.0 * f * kArea;
    run.rec(j).NDSRES(3, 1) = 0.002 * j;
    for (std::int32_t k = 1; k <= 3; ++k) run.ctx.headvl->DSPRES(j, k) = 0.01 * f;
  }
  ASSERT_EQ(run.run(100), -9999) << run.mlg();
  const std::string mlg = run.mlg();
  const std::string w = c.winner;
  EXPECT_TRUE(contains(mlg, " for pile   " + w + " at z-level =    1.00")) << mlg;
  const auto at = [&](const std::string& head) {
    const std::size_t p = mlg.find(head);
    return p == std::string::npos ? std::string() : mlg.substr(p, mlg.find('\n', p) - p);
  };
  EXPECT_EQ(at(" Maximum pile compression =").substr(50, 3), w) << mlg;
  EXPECT_EQ(at(" Maximum pile tension =").substr(50, 3), c.tension_winner) << mlg;
  EXPECT_EQ(at(" Maximum resulting displ =").substr(50, 3), w) << mlg;
  // The axial head displacement of the winning pile goes with the force.
  EXPECT_TRUE(printed_as(field(at(" Maximum pile compression ="), 63, 13), 0.002 * std::stoi(w), 4));
}

INSTANTIATE_TEST_SUITE_P(Piles, PRT6Maxima,
                         testing::Values(MaximaCase{1.0, "001", "001"}, MaximaCase{1.5, "002", "001"},
                                         MaximaCase{0.5, "001", "002"}));

// Without a pile with elements the maxima keep their start values, single-precision 1e24 widened.
TEST(PRT6, MaximaWithoutPilesKeepTheirStartValues) {
  ListingRun run;
  run.piles({0}, {1});
  ASSERT_EQ(run.run(100), -9999) << run.mlg();
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, " Maximum pile stresses =    -1.000E+24 for pile   000 at z-level =    0.00")) << mlg;
  EXPECT_TRUE(contains(mlg, " Maximum pile compression = -1.000E+24 for pile   000 DSP.AXL =    0.000E+00")) << mlg;
  EXPECT_TRUE(contains(mlg, " Maximum pile tension =      1.000E+24 for pile   000 DSP.AXL =    0.000E+00")) << mlg;
  EXPECT_TRUE(contains(mlg, " Maximum resulting displ =  -1.000E+24 for pile   000")) << mlg;
}

// ---- node selection -----------------------------------------------------------------------------------

struct SelectionCase {
  std::int32_t nel, tens;
  std::vector<std::int32_t> nodes;
};
std::vector<std::int32_t> span_of(std::int32_t a, std::int32_t b, std::vector<std::int32_t> v = {}) {
  for (std::int32_t n = a; n <= b; ++n) v.push_back(n);
  return v;
}
class PRT6NodeSelection : public testing::TestWithParam<SelectionCase> {};

// Both tables print the same nodes, each once and none beyond the tip, with an empty line after every
// fifth printed line.
TEST_P(PRT6NodeSelection, PrintsEachSelectedNodeOnce) {
  const SelectionCase c = GetParam();
  ListingRun run;
  run.piles({c.nel, 0}, {2, 2});
  ASSERT_EQ(run.run(10 * c.tens), -9999) << run.mlg();
  const auto lines = run.lis_lines();
  for (const char* heading : {kDisplacementHeading, kStressHeading}) {
    std::vector<std::int32_t> nodes;
    for (const auto& r : ListingRun::rows(lines, heading)) nodes.push_back(int_field(r, 0, 4));
    EXPECT_EQ(nodes, c.nodes) << heading;
    // The empty line after every fifth row.
    const std::int64_t h = ListingRun::find(lines, heading);
    std::int32_t printed = 0;
    for (std::size_t i = static_cast<std::size_t>(h) + 4; i < lines.size() && lines[i] != "1"; ++i) {
      if (lines[i].empty()) continue;
      ++printed;
      if (printed % 5 == 0 && i + 1 < lines.size()) {
        EXPECT_EQ(lines[i + 1], "") << heading << " row " << printed;
      }
      if (printed % 5 != 0 && printed < static_cast<std::int32_t>(c.nodes.size())) {
        EXPECT_NE(lines[i + 1], "") << heading << " row " << printed;
      }
    }
    EXPECT_EQ(printed, static_cast<std::int32_t>(c.nodes.size()));
  }
  for (std::int32_t n = 0; n <= c.nel + 2; ++n) {
    const bool want = std::find(c.nodes.begin(), c.nodes.end(), n) != c.nodes.end();
    EXPECT_EQ(terlan::pile_node_listed(c.tens, c.nel, n), want) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(Piles, PRT6NodeSelection,
                         testing::Values(SelectionCase{30, 2, span_of(26, 31, span_of(1, 15))},
                                         SelectionCase{12, 2, span_of(1, 13)}, SelectionCase{19, 2, span_of(1, 20)},
                                         SelectionCase{20, 2, span_of(1, 21)}, SelectionCase{21, 2, span_of(17, 22, span_of(1, 15))},
                                         SelectionCase{30, 1, span_of(1, 31)}, SelectionCase{1, 2, span_of(1, 2)},
                                         SelectionCase{100, 9, span_of(96, 101, span_of(1, 15))}));

// ---- failures -----------------------------------------------------------------------------------------

struct ReadFailureCase {
  std::int32_t iprt3;
  int failing_read;  // the direct-access read that fails (0: no record on NFOLD at all)
  std::int32_t location;
};
class PRT6ReadFailure : public testing::TestWithParam<ReadFailureCase> {};

// The results routine of each route: PRT6 and PRT6_KDMR print the same listing, each under its own name.
struct ResultsRoutine {
  std::string name;
  void (*routine)(terlan::TerlanContext&);
};
const std::vector<ResultsRoutine> kRoutines = {{"PRT6", terlan::PRT6}, {"PRT6_KDMR", terlan::PRT6_KDMR}};

// A pile record that cannot be read names the routine, the pile and the pass on both units and ends the
// run with a non-zero status and the error exit.
TEST_P(PRT6ReadFailure, NamesPileAndPassThenEnds) {
  const ReadFailureCase c = GetParam();
  for (const ResultsRoutine& routine : kRoutines) {
    ListingRun run;
    run.write_records();
    terlan::RUNCOM& r = run.ctx.rc();
    if (c.failing_read == 0) {
      r.NFOLD = r.nftab.NF13;  // nothing written there
    } else {
      run.fc.io.fail_after(platform::IoOp::Read, c.failing_read, EIO);
    }
    r.IPRT3 = c.iprt3;
    const std::int32_t code = run.ends_with([&] { routine.routine(run.ctx); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -9999);
    const std::string line =
        " ERROR OCCURED IN SR/" + routine.name + "    PILE,LOCATION =    1    " + std::to_string(c.location);
    EXPECT_TRUE(contains(run.lis(), line)) << run.lis();
    EXPECT_TRUE(contains(run.mlg(), line)) << run.mlg();
    EXPECT_TRUE(contains(run.lis(), " ERROR EXIT FROM TERLAN"));
    EXPECT_FALSE(contains(run.mlg(), " NORMAL EXIT FROM TERLAN"));
  }
}

// A pile record takes 113 direct-access records: read 114 is the first of the second pass.
INSTANTIATE_TEST_SUITE_P(Passes, PRT6ReadFailure,
                         testing::Values(ReadFailureCase{10, 0, 2}, ReadFailureCase{100, 0, 3},
                                         ReadFailureCase{110, 1, 2}, ReadFailureCase{110, 114, 3},
                                         ReadFailureCase{110, 200, 3}));

// A listing line that cannot be written ends the run with the write status, never in success.
TEST(PRT6, RefusedListingLineEndsTheRun) {
  for (const ResultsRoutine& routine : kRoutines) {
    ListingRun run;
    run.write_records();
    run.fc.io.close(run.ctx.rc().nftab.NF14);
    run.ctx.rc().IPRT3 = 100;
    const std::int32_t code = run.ends_with([&] { routine.routine(run.ctx); });
    EXPECT_NE(code, 0);
    EXPECT_NE(code, -9999);
    EXPECT_TRUE(contains(run.mlg(), " **** SR/" + routine.name + " : WRITE ERROR ON UNIT   14")) << run.mlg();
    EXPECT_FALSE(contains(run.mlg(), " NORMAL EXIT FROM TERLAN"));
  }
}

// Without a superstructure PRT6_KDMR prints, line for line, the listing and the maxima of PRT6.
TEST(PRT6KDMR, PrintsTheListingOfPRT6) {
  std::vector<std::string> listings, logs;
  for (const ResultsRoutine& routine : kRoutines) {
    ListingRun run;
    run.piles({24, 6, 0}, {3, 3, 3});
    run.fill_every_value();
    run.write_records();
    run.ctx.rc().IPRT3 = 121;
    ASSERT_EQ(run.ends_with([&] { routine.routine(run.ctx); }), -9999) << run.mlg();
    listings.push_back(run.lis());
    logs.push_back(run.mlg());
  }
  EXPECT_TRUE(contains(listings[0], kSummaryHeading));
  EXPECT_EQ(listings[1], listings[0]);
  EXPECT_EQ(logs[1], logs[0]);
}

// ---- golden listings ----------------------------------------------------------------------------------

class PRT6Golden : public testing::TestWithParam<std::int32_t> {};

// Two complete results listings of the group (a member of 24 elements with tip code 1 and one of 6 with
// tip code -4, both fixed to their dummy head): all nodes, and the selected nodes only.
TEST_P(PRT6Golden, MatchesTheGoldenListing) {
  const std::int32_t iprt3 = GetParam();
  ListingRun run;
  run.piles({24, 6, 0}, {3, 3, 3});
  run.ctx.rc().ICTIP(1) = 1;
  run.ctx.rc().ICTIP(2) = -4;
  run.fill_every_value();
  ASSERT_EQ(run.run(iprt3), -9999) << run.mlg();
  EXPECT_EQ(testsupport::compare_golden("terlan_pile_listing_" + std::to_string(iprt3) + ".LIS", run.lis()), "");
  EXPECT_EQ(testsupport::compare_golden("terlan_pile_listing_" + std::to_string(iprt3) + ".MLG", run.mlg()), "");
}

INSTANTIATE_TEST_SUITE_P(Codes, PRT6Golden, testing::Values(111, 121));

// The whole end of an increment, summary and results listing, for a converged increment (IPRT3 121) and
// for one closed at the iteration limit with nodes still outside the criterion (IPRT3 111), both with
// every table of the summary (IPRT2 1111).
struct IncrementEndCase {
  std::int32_t iprt3;
  std::int32_t iconv;
  std::string golden;
};

class IncrementEndGolden : public testing::TestWithParam<IncrementEndCase> {};

TEST_P(IncrementEndGolden, MatchesTheGoldenListing) {
  const IncrementEndCase& c = GetParam();
  ListingRun run;
  run.piles({24, 6, 0}, {3, 3, 3});
  run.ctx.rc().ICTIP(1) = 1;
  run.ctx.rc().ICTIP(2) = -4;
  run.fill_every_value();
  run.write_records();
  // Head values of their own for the summary's tables: forces in hundreds, increments as fractions.
  terlan::HEADVL& h = *run.ctx.headvl;
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      h.FRCRES(i, k) = 100.0 * i + 10.0 * k;
      h.DSPINC(i, k) = 0.0001 * (i + k);
      h.FRCINC(i, k) = -5.0 * i + 0.5 * k;
    }
  }
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.IPRT2 = 1111;
  rc.IPRT3 = c.iprt3;
  rc.ICONV = c.iconv;
  rc.IT = c.iconv == 0 ? 4 : rc.MAXIT;
  ASSERT_EQ(run.ends_with([&] {
    terlan::PRTSUM(run.ctx);
    terlan::PRT6(run.ctx);
  }),
            -9999)
      << run.mlg();
  EXPECT_EQ(contains(run.lis(), c.iconv == 0 ? " CONV CRIT SATISFIED AFTER     4 ITERATIONS"
                                             : " MAX ITERATIONS REACHED      7 NODES OUTSIDE CRITERION"),
            true)
      << run.lis();
  EXPECT_EQ(testsupport::compare_golden(c.golden + ".LIS", run.lis()), "");
}

INSTANTIATE_TEST_SUITE_P(Increments, IncrementEndGolden,
                         testing::Values(IncrementEndCase{121, 0, "terlan_increment_end_converged"},
                                         IncrementEndCase{111, 7, "terlan_increment_end_iteration_limit"}));

// ---- PRTSUM and PRT6 together ------------------------------------------------------------------------

// The digits of IPRT2 for PRTSUM: units, tens and hundreds 0 or 1, thousands 0 to 4.
std::vector<std::int32_t> iprt2_codes() {
  std::vector<std::int32_t> codes;
  for (std::int32_t th = 0; th <= 4; ++th) {
    for (std::int32_t h = 0; h <= 1; ++h) {
      for (std::int32_t t = 0; t <= 1; ++t) {
        for (std::int32_t u = 0; u <= 1; ++u) codes.push_back(1000 * th + 100 * h + 10 * t + u);
      }
    }
  }
  return codes;
}

// The listing of one increment with its page numbers masked, so that two increments compare.
std::string without_page_numbers(std::string text) {
  for (std::size_t p = text.find("PAGE:"); p != std::string::npos; p = text.find("PAGE:", p + 1)) {
    text.replace(p + 5, 4, "####");
  }
  return text;
}

class PRTSUMAndPRT6Digits : public testing::TestWithParam<std::int32_t> {};

// The increment end on the group member and its dummy head, through every combination of the IPRT2 digits
// for this IPRT3: each table appears exactly when its digit asks for it, PRTSUM's before PRT6's, each in
// its order; IPRT2 2000 to 4000 print what 1000 prints; the thousands digit of IPRT3 (the interface output
// file) changes nothing in the listing.
TEST_P(PRTSUMAndPRT6Digits, EachTableExactlyWhenItsDigitAsksInOrder) {
  const std::int32_t iprt3 = GetParam();
  ListingRun run;
  run.fill_every_value();
  run.write_records();
  std::map<std::int32_t, std::string> increments;
  for (const std::int32_t iprt2 : iprt2_codes()) {
    terlan::RUNCOM& r = run.ctx.rc();
    r.IPRT2 = iprt2;
    r.IPRT3 = iprt3;
    const std::size_t before = run.lis().size();
    ASSERT_EQ(run.ends_with([&] {
      terlan::PRTSUM(run.ctx);
      terlan::PRT6(run.ctx);
    }),
              -9999)
        << run.mlg();
    const std::string text = run.lis().substr(before);
    struct Part {
      const char* marker;
      bool wanted;
    };
    const bool forces = iprt2 / 10 % 10 != 0, incremental_forces = iprt2 / 1000 != 0;
    const std::vector<Part> parts = {
        {" CONV CRIT SATISFIED AFTER", true},
        {" PILE HEAD GLOBAL RESULTING DISPLACEMENTS", iprt2 % 10 != 0},
        {" PILE HEAD GLOBAL RESULTING FORCES", forces},
        {"SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN.", forces},
        {" PILE HEAD GLOBAL INCREMENTAL DISPLACEMENTS", iprt2 / 100 % 10 != 0},
        {" PILE HEAD GLOBAL INCREMENTAL FORCES", incremental_forces},
        {"SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN.", incremental_forces},
        {kStiffnessHeading, iprt3 % 10 != 0},
        {kDisplacementHeading, iprt3 / 10 % 10 != 0},
        {kStressHeading, iprt3 / 10 % 10 != 0},
        {kSummaryHeading, iprt3 / 100 % 10 != 0},
    };
    std::size_t at = 0;
    std::int32_t sums = 0;
    for (const Part& part : parts) {
      if (!part.wanted) {
        if (std::string(part.marker).rfind("SUM OF", 0) != 0) {
          EXPECT_FALSE(contains(text, part.marker)) << iprt2 << " " << iprt3 << ": " << part.marker;
        }
        continue;
      }
      if (std::string(part.marker).rfind("SUM OF", 0) == 0) ++sums;
      const std::size_t p = text.find(part.marker, at);
      ASSERT_NE(p, std::string::npos) << iprt2 << " " << iprt3 << ": " << part.marker << " missing or out of order";
      at = p + 1;
    }
    EXPECT_EQ(count_of(text, "SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN."), sums) << iprt2;
    EXPECT_EQ(count_of(text, "CONDITIONS ALONG PILE"), iprt3 / 10 % 10 != 0 ? 2 : 0) << iprt2;
    increments[iprt2] = without_page_numbers(text);
  }
  for (const std::int32_t low : {0, 1, 10, 11, 100, 101, 110, 111}) {
    for (const std::int32_t th : {2, 3, 4}) {
      EXPECT_EQ(increments[1000 * th + low], increments[1000 + low]) << th * 1000 + low;
    }
  }
  // The same increments without the interface output file.
  if (iprt3 >= 1000) {
    ListingRun plain;
    plain.fill_every_value();
    plain.write_records();
    for (const std::int32_t iprt2 : {0, 1111}) {
      plain.ctx.rc().IPRT2 = iprt2;
      plain.ctx.rc().IPRT3 = iprt3 % 1000;
      const std::size_t before = plain.lis().size();
      ASSERT_EQ(plain.ends_with([&] {
        terlan::PRTSUM(plain.ctx);
        terlan::PRT6(plain.ctx);
      }),
                -9999);
      const std::string text = without_page_numbers(plain.lis().substr(before));
      EXPECT_EQ(text, increments[iprt2]) << iprt2;
    }
  }
}

std::vector<std::int32_t> iprt3_codes() {
  std::vector<std::int32_t> codes;
  for (std::int32_t th = 0; th <= 4; ++th) {
    for (std::int32_t h = 0; h <= 1; ++h) {
      for (std::int32_t t = 0; t <= 2; ++t) {
        for (std::int32_t u = 0; u <= 1; ++u) codes.push_back(1000 * th + 100 * h + 10 * t + u);
      }
    }
  }
  return codes;
}

INSTANTIATE_TEST_SUITE_P(EveryCode, PRTSUMAndPRT6Digits, testing::ValuesIn(iprt3_codes()));

}  // namespace
