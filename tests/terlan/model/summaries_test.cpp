// Input and capacity summaries: the axial capacity of a pile by hand, the summaries each digit of IPRT1
// asks for, the tip-code column, the read failures of the two passes over the pile records, a refused
// listing line, and the pages of the two-pile example against their golden listings.
#include "terlan/model/summaries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/terlan/model/two_piles_files.hpp"

namespace {

using terlantest::PileDataRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The example prepared up to its pile records on NF12 (read in the summaries as NFOLD), with the clock of
// the page headers taken, the release date and title in place and the run's earlier pages counted, as
// TERLA1 reaches the summaries. `change` alters the example's files and input values before they are read.
struct SummaryRun : PileDataRun {
  void ready(const std::function<void(SummaryRun&)>& change = {}) {
    terlan::RUNCOM& rc = ctx.rc();
    rc.RELDAT = "27-APR-2011";
    rc.TITLE = "TWO PILES, NO SUPERSTRUCTURE, LOADS FROM LOAD.09";
    if (change) change(*this);
    ASSERT_EQ(prepare(), -9999) << mlg();
    rc.NFOLD = rc.nftab.NF12;
    rc.NFNEW = rc.nftab.NF13;
    terlan::RUNTRC(ctx, 3, rc.KZERO, rc.KZERO);
    rc.NPAGE = 2;
    lis_before = lis();
  }
  // What PRT2 added to the listing.
  std::string pages() { return lis().substr(lis_before.size()); }
  std::int32_t run_prt2(std::int32_t iprt1) {
    ctx.rc().IPRT1 = iprt1;
    return ends_with([&] { terlan::PRT2(ctx); });
  }
  std::string lis_before;
};

// The example with every summary in it: pile 1 with the special tip (code 3), a third pile without
// elements, layer 2 with open reversal and curve summaries, two soil displacement levels and two point
// forces.
void every_summary(SummaryRun& run, bool displacements = true) {
  run.pile.piles[0].ictip = 3;
  run.pile.piles.push_back(testsupport::straight_pile(3, 0, {20, 5, -1.5}, {20, 5, -1.5}, 1.0));
  run.ctx.rc().NPH = 3;
  for (std::size_t l = 0; l < 3; ++l) {
    for (std::size_t d = 0; d < 2; ++d) {
      auto& s = run.soil.layers[l].curves[d].summary;
      const double f = static_cast<double>(l + 1) * (d == 0 ? 1.0 : 1.5);
      s[0] = {120.0 * f, 15.0 * f, 900.0 * f};    // largest stresses: p-y, t-z, q-z
      s[1] = {4.0e4 * f, 2.5e4 * f, 0.0};         // stiffnesses
      s[2] = {l == 1 ? 1.0 : 0.0, -12.0 * f, -30.0 * f};  // reversal flag (p-y), smallest t-z and q-z
    }
  }
  if (displacements) {
    run.soil.displacements = {{2.0, 0.015, -0.0025, 0.0, 1.2}, {12.5, 0.004, 0.0, 0.001, 0.0}};
    run.ctx.rc().NSDSP = 2;
  }
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.IFRC = 2;
  terlan::PFORCE& pf = run.ctx.pforce;
  pf.PFX(1) = 5.0, pf.PFY(1) = 0.0, pf.PFZ(1) = 7.25, pf.PFFX(1) = 150.0, pf.PFFY(1) = 0.0, pf.PFFZ(1) = -20.0;
  pf.PFX(2) = 11.0, pf.PFY(2) = -0.5, pf.PFZ(2) = 3.0, pf.PFFX(2) = 0.0, pf.PFFY(2) = 75.5, pf.PFFZ(2) = 1.0e3;
}

// ---- axial capacity by hand ----------------------------------------------------------------------------

// A vertical pile of diameter 1.0 with nodes at levels -5, 0, 5, 10, 15, 20 (five elements of length 5),
// soil layers with bottoms 10 and 30 (a node on a layer bottom belongs to that layer: nodes -5 .. 10 lie
// in layer 1, 15 and 20 in layer 2), t-z summaries 20 / -20 (rows 1 / 3) in layer 1 and 50 / -40 in
// layer 2, q-z summary 2000 / -50 in layer 2; section area 0.1, unit weights 78.5 (wall) and 10
// (contents), vertical acceleration ratio 1.
//
// Self weight: per length 78.5 x 0.1 + 10 x (pi/4 x 1.0^2 - 0.1) = 7.85 + 10 (pi/4 - 0.1), over the
// length 25: SW = 25 (7.85 + 10 (pi/4 - 0.1)) = 367.5995408.
// Skin friction with the scour level at 2.5, each element's shaft pi x 1.0 x 5 = 5 pi:
//   element 1 (-5 .. 0): lower node above the scour level, nothing;
//   element 2 (0 .. 5): upper node above, lower node below: (0 + 20) x 0.5 x 5 pi = 50 pi, tension -50 pi;
//   element 3 (5 .. 10): (20 + 20) x 2.5 pi = 100 pi, tension -100 pi;
//   element 4 (10 .. 15): (20 + 50) x 2.5 pi = 175 pi, tension (-20 - 40) x 2.5 pi = -150 pi;
//   element 5 (15 .. 20): (50 + 50) x 2.5 pi = 250 pi, tension -200 pi;
//   SFC = 575 pi, |SFT| = 500 pi.
// With the scour level less than 1e-6 above the node at 5 (5 - 0.5e-6) that node counts as above it:
// element 2 adds nothing, element 3 half its lower node, 50 pi (tension -50 pi): SFC = 475 pi,
// |SFT| = 400 pi. With the scour level 2e-6 above the node it counts as below: the values of 2.5.
// Tip area pi/4 x 1.0^2: TC = 2000 pi/4 = 500 pi, TT = 50 pi/4 = 12.5 pi.
// Capacities: SFC + TC - SW and SW + |SFT| + TT; for scour 2.5: 1075 pi - SW = 3009.612562 and
// SW + 512.5 pi = 1977.665776.
struct CapacityCase {
  double scour;
  double sfc_pi, sft_pi;  // skin friction in compression and tension, in multiples of pi
};
class AxialCapacityByHand : public testing::TestWithParam<CapacityCase> {};

void capacity_case(SummaryRun& run, double scour) {
  testsupport::SoilFileDesc& soil = run.soil;
  soil.layers.resize(2);
  soil.layers[0].bottom = 10.0;
  soil.layers[1].bottom = 30.0;
  soil.diameters = {1.0};
  for (auto& layer : soil.layers) layer.curves.resize(1);
  soil.layers[0].curves[0].summary[0][1] = 20.0;
  soil.layers[0].curves[0].summary[2][1] = -20.0;
  soil.layers[1].curves[0].summary[0][1] = 50.0;
  soil.layers[1].curves[0].summary[2][1] = -40.0;
  soil.layers[1].curves[0].summary[0][2] = 2000.0;
  soil.layers[1].curves[0].summary[2][2] = -50.0;
  std::array<double, 15> section = terlantest::tube_section(1.0, 0.04);
  section[2] = 0.1;
  run.pile.sections = {section};
  testsupport::PileDesc p = testsupport::straight_pile(1, 5, {0, 0, -5}, {0, 0, 20}, 1.0, 1);
  p.ictip = 0;
  run.pile.piles = {p};
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.NPH = 1;
  rc.LAYER = 2;
  rc.ACCZ = 1.0;
  run.ctx.pforce.SCOURL(1) = scour;
}

TEST_P(AxialCapacityByHand, SevenValues) {
  const CapacityCase& c = GetParam();
  SummaryRun run;
  run.ready([&](SummaryRun& r) { capacity_case(r, c.scour); });
  terlan::PILREC rec;
  std::int32_t status = 0;
  terlan::REWIND_DA(run.ctx, 12, status);
  terlan::SPEED_DA(run.ctx, terlan::kSpeedRead, 12, terlan::kNUMI, terlan::kNUMR, rec.ints(), rec.reals(), status);
  ASSERT_EQ(status, 0);
  const terlan::AxialCapacity v = terlan::axial_capacity(run.ctx, 1, rec);
  const double pi = M_PI;
  const double SW = 25.0 * (7.85 + 10.0 * (pi / 4.0 - 0.1));
  const double want[7] = {SW,
                          c.sfc_pi * pi,
                          c.sft_pi * pi,
                          500.0 * pi,
                          12.5 * pi,
                          c.sfc_pi * pi + 500.0 * pi - SW,
                          SW + c.sft_pi * pi + 12.5 * pi};
  for (std::int32_t k = 1; k <= 7; ++k) {
    EXPECT_NEAR(v(k), want[k - 1], 1e-12 * std::abs(want[k - 1])) << "value " << k;
  }
  EXPECT_NEAR(SW, 367.5995408, 1e-7);
  if (c.scour == 2.5) {
    EXPECT_NEAR(v(6), 3009.612562, 1e-6);
    EXPECT_NEAR(v(7), 1977.665776, 1e-6);
  }
}

INSTANTIATE_TEST_SUITE_P(ScourLevels, AxialCapacityByHand,
                         testing::Values(CapacityCase{2.5, 575.0, 500.0}, CapacityCase{5.0 - 0.5e-6, 475.0, 400.0},
                                         CapacityCase{5.0 - 2e-6, 575.0, 500.0}));

// The same pile through PRT2: the capacity row of the listing.
TEST(PRT2, CapacityRowOfTheHandCase) {
  SummaryRun run;
  run.ready([](SummaryRun& r) { capacity_case(r, 2.5); });
  ASSERT_EQ(run.run_prt2(1), -9999) << run.mlg();
  // SW 367.60, SFC 1806.42, |SFT| 1570.80, TC 1570.80, TT 39.27, 3009.61, 1977.67.
  EXPECT_TRUE(contains(run.pages(), "\n\n   1   3.676E+02  1.806E+03 1.571E+03  1.571E+03 3.927E+01  3.010E+03 "
                                    "1.978E+03\n"))
      << run.pages();
}

// ---- the summaries of each digit ----------------------------------------------------------------------

// Page titles by letter: G geometry, S sections, L soil layers, D soil displacements, T special tips,
// F point forces, C capacities.
const std::vector<std::pair<char, std::string>> kTitles = {
    {'G', " SUMMARY OF PILE GEOMETRY VALUES"},
    {'S', " SUMMARY OF CROSS SECTION DATA"},
    {'L', " SUMMARY OF SOIL LAYER DATA"},
    {'D', " SUMMARY OF SPECIFIED SOIL DISPLACEMENTS"},
    {'T', " SPECIAL PILE TIP AXIAL FORCE/DISPLACEMENT DATA"},
    {'F', " SPECIFIED POINT FORCES"},
    {'C', " SUMMARY OF PILE AXIAL CAPACITIES"}};

struct DigitCase {
  std::int32_t iprt1;
  std::int32_t ifrc;    // point forces of the example (0 or 2)
  bool displacements;   // soil displacement levels in the soil data file (NSDSP 2 or 0)
  std::string pages;    // the page titles in order
  std::int32_t submode;
};
void PrintTo(const DigitCase& c, std::ostream* os) {
  *os << "IPRT1 " << c.iprt1 << " IFRC " << c.ifrc << " NSDSP " << (c.displacements ? 2 : 0);
}
class PRT2Digits : public testing::TestWithParam<DigitCase> {};

TEST_P(PRT2Digits, PagesAndFixedLoadSwitch) {
  const DigitCase& c = GetParam();
  SummaryRun run;
  run.ready([&](SummaryRun& r) { every_summary(r, c.displacements); });
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.IFRC = c.ifrc;
  rc.SUBMODE = 7;
  ASSERT_EQ(run.run_prt2(c.iprt1), -9999) << run.mlg();
  std::string titles;
  std::int32_t headers = 0;
  for (const std::string& line : terlantest::split_lines(run.pages())) {
    if (line == "1") ++headers;
    for (const auto& [letter, title] : kTitles) {
      if (line == title) titles += letter;
    }
  }
  EXPECT_EQ(titles, c.pages);
  // Each summary on a page of its own.
  EXPECT_EQ(headers, static_cast<std::int32_t>(c.pages.size()));
  EXPECT_EQ(rc.NPAGE, 2 + headers);
  EXPECT_EQ(rc.SUBMODE, c.submode);
  EXPECT_EQ(rc.IERR, 0);
  // The passes over the pile records leave NFOLD rewound (CRNF12 left it after the last record).
  EXPECT_EQ(run.ctx.IRECPT(rc.NFOLD), c.iprt1 % 10 != 0 ? 1 : 227);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, PRT2Digits,
    testing::Values(DigitCase{10, 0, true, "", 1}, DigitCase{10, 2, true, "F", 1},
                    DigitCase{100, 0, true, "L", 0}, DigitCase{100, 2, true, "LF", 0},
                    DigitCase{1, 0, true, "GSTC", 0}, DigitCase{1, 2, true, "GSTFC", 0},
                    DigitCase{1000, 0, true, "D", 0}, DigitCase{1000, 0, false, "", 0},
                    DigitCase{2020, 0, true, "D", 1}, DigitCase{11, 0, false, "GSTC", 1},
                    DigitCase{1111, 2, true, "GSLDTFC", 1}, DigitCase{1111, 0, false, "GSLTC", 1}));

// ---- rows in groups of five ---------------------------------------------------------------------------

// Six piles, sections, layers, soil displacement levels and point forces: every table has a line with one
// blank after its fifth row, and the section table one more after the table.
TEST(PRT2, RowsInGroupsOfFive) {
  SummaryRun run;
  run.ready([](SummaryRun& r) {
    every_summary(r);
    r.pile.piles.pop_back();
    for (std::int32_t n = 3; n <= 6; ++n) {
      const double x = 10.0 * n;
      r.pile.piles.push_back(testsupport::straight_pile(n, 2, {x, 0, 0}, {x, 0, 10}, 1.0, 2));
    }
    while (r.pile.sections.size() < 6) r.pile.sections.push_back(r.pile.sections[1]);
    const std::array<double, 6> bottoms = {5.0, 10.0, 15.0, 20.0, 30.0, 40.0};
    r.soil.layers.resize(6, r.soil.layers[2]);
    for (std::size_t l = 0; l < 6; ++l) r.soil.layers[l].bottom = bottoms[l];
    r.soil.displacements.resize(6, r.soil.displacements[1]);
    for (std::size_t k = 0; k < 6; ++k) r.soil.displacements[k].level = 2.0 * static_cast<double>(k + 1);
    terlan::RUNCOM& rc = r.ctx.rc();
    rc.NPH = 6;
    rc.LAYER = 6;
    rc.NSDSP = 6;
    rc.IFRC = 6;
    for (std::int32_t k = 3; k <= 6; ++k) r.ctx.pforce.PFX(k) = static_cast<double>(k);
  });
  ASSERT_EQ(run.run_prt2(1111), -9999) << run.mlg();
  const std::vector<std::string> lines = terlantest::split_lines(run.pages());
  // Title and the lines from it to the first row, per table.
  const std::vector<std::pair<std::string, std::size_t>> tables = {
      {" SUMMARY OF PILE GEOMETRY VALUES", 6},          {" SUMMARY OF CROSS SECTION DATA", 5},
      {" SUMMARY OF SOIL LAYER DATA", 6},               {" SUMMARY OF SPECIFIED SOIL DISPLACEMENTS", 5},
      {" SPECIFIED POINT FORCES", 5}};
  for (const auto& [title, first] : tables) {
    const auto at = std::find(lines.begin(), lines.end(), title);
    ASSERT_NE(at, lines.end()) << title;
    const std::size_t t = static_cast<std::size_t>(at - lines.begin()) + first;
    ASSERT_LT(t + 7, lines.size()) << title;
    EXPECT_EQ(lines[t - 1], " ") << title;
    for (std::size_t k = 0; k < 5; ++k) {
      EXPECT_NE(lines[t + k].find_first_not_of(' '), std::string::npos) << title << " row " << k + 1;
    }
    EXPECT_EQ(lines[t + 5], " ") << title;
    EXPECT_EQ(lines[t + 6].substr(0, 5).find('6'), lines[t + 6].substr(0, 5).find_first_not_of(' '))
        << title << ": " << lines[t + 6];
    const bool sections = title == " SUMMARY OF CROSS SECTION DATA";
    EXPECT_EQ(lines[t + 7] == " ", sections) << title << ": " << lines[t + 7];
  }
}

// ---- cross sections ------------------------------------------------------------------------------------

// Yield stresses of at least 1e-6 are listed; none gives the elastic line. The heading names unit weights
// on the pile data file route and densities on the T-file route.
struct SectionCase {
  std::vector<double> yields;  // value 12 of each section
  bool tfile;
  std::vector<std::string> tail;  // the lines after the table's closing blank line
};
class PRT2Sections : public testing::TestWithParam<SectionCase> {};

TEST_P(PRT2Sections, YieldLinesAndHeading) {
  const SectionCase& c = GetParam();
  SummaryRun run;
  run.ready([&](SummaryRun& r) {
    r.pile.sections.resize(c.yields.size(), r.pile.sections[1]);
    for (std::size_t k = 0; k < c.yields.size(); ++k) r.pile.sections[k][11] = c.yields[k];
  });
  run.ctx.rc().LTFILE = c.tfile;
  ASSERT_EQ(run.run_prt2(1), -9999) << run.mlg();
  const std::vector<std::string> lines = terlantest::split_lines(run.pages());
  const auto at = std::find(lines.begin(), lines.end(), " SUMMARY OF CROSS SECTION DATA");
  ASSERT_NE(at, lines.end());
  const std::size_t t = static_cast<std::size_t>(at - lines.begin());
  EXPECT_EQ(lines[t + 3], std::string(" SECT DIAM      WALL      AREA     SCT MODLS   EA        GA        EI        GIP") +
                              "     " + (c.tfile ? " RO WALL  RO FLUID  TEMP.COEF" : "GAM WALL  GAM FLUID TEMP.COEF"));
  const std::size_t end = t + 5 + c.yields.size();
  EXPECT_EQ(lines[end], " ");
  for (std::size_t k = 0; k < c.tail.size(); ++k) EXPECT_EQ(lines[end + 1 + k], c.tail[k]) << k;
  EXPECT_EQ(lines[end + 1 + c.tail.size()], "1");  // the next page
}

INSTANTIATE_TEST_SUITE_P(
    Yields, PRT2Sections,
    testing::Values(
        SectionCase{{0.0, 0.0, 0.0}, false, {"       ALL CROSS SECTIONS ARE LINEARLY ELASTIC"}},
        SectionCase{{0.0, 0.0, 0.0}, true, {"       ALL CROSS SECTIONS ARE LINEARLY ELASTIC"}},
        SectionCase{{0.5e-6, 1e-6, 0.0, 2.5e5},
                    false,
                    {"       CROSS SECTION   2  HAS YIELD STRESS =  1.000E-06  FOR INCREMENTAL LOADING",
                     "       CROSS SECTION   4  HAS YIELD STRESS =  2.500E+05  FOR INCREMENTAL LOADING"}}));

// ---- the tip-code column -------------------------------------------------------------------------------

// Pile 1 of the example with 12 elements of 2.0 from level 0 to 24, its tip in layer 3, whose q-z
// summary holds 1234 as the largest stress: codes 0-3 show their word with the general layout, negative
// codes a hyphen, the two digits and a hyphen with the fixed layout; the last column holds the tip's
// largest q-z stress for codes below 1.
struct TipCase {
  std::int32_t code;
  std::string row;
};
class PRT2TipCodes : public testing::TestWithParam<TipCase> {};

TEST_P(PRT2TipCodes, Column) {
  const TipCase& c = GetParam();
  SummaryRun run;
  run.ready([&](SummaryRun& r) {
    testsupport::PileDesc p = testsupport::straight_pile(1, 12, {0, 0, 0}, {0, 0, 24}, 1.5, 1);
    p.ictip = c.code;
    r.pile.piles[0] = p;
    for (auto& set : r.soil.layers[2].curves) set.summary[0][2] = 1234.0;
  });
  ASSERT_EQ(run.run_prt2(1), -9999) << run.mlg();
  const std::vector<std::string> lines = terlantest::split_lines(run.pages());
  bool found = false;
  for (const std::string& line : lines) found = found || line == c.row;
  EXPECT_TRUE(found) << c.row << "\n" << run.pages();
}

// The general layout: pile I4, IFIX and NEL 2I5, one blank, the word A4, six coordinates 1PG10.3 (0 as
// "  0.00    ", 24 as "  24.0    "), the stress E11.3. The fixed one: "-", 2I1, "-", two groups
// F10.3, 2F9.3, the stress E11.3.
const std::string kGeneralHead = "   1    0   12 ";
const std::string kGeneralCoordinates = "  0.00      0.00      0.00      0.00      0.00      24.0    ";
const std::string kFixedCoordinates = "     0.000    0.000    0.000     0.000    0.000   24.000";
void PrintTo(const TipCase& c, std::ostream* os) { *os << "tip code " << c.code; }

INSTANTIATE_TEST_SUITE_P(
    Codes, PRT2TipCodes,
    testing::Values(TipCase{0, kGeneralHead + "FREE" + kGeneralCoordinates + "  1.234E+03"},
                    TipCase{1, kGeneralHead + "FIXD" + kGeneralCoordinates + "  0.000E+00"},
                    TipCase{2, kGeneralHead + "ELST" + kGeneralCoordinates + "  0.000E+00"},
                    TipCase{3, kGeneralHead + "SPEC" + kGeneralCoordinates + "  0.000E+00"},
                    TipCase{-12, kGeneralHead + "-12-" + kFixedCoordinates + "  1.234E+03"},
                    TipCase{-5, kGeneralHead + "-05-" + kFixedCoordinates + "  1.234E+03"}));

// ---- failures ------------------------------------------------------------------------------------------

// A pile record that cannot be read: each record is 113 direct-access blocks, the geometry pass reads
// piles 1 and 2 (blocks 1-226), the tip-data pass pile 1 again (from block 227).
struct ReadFailureCase {
  int failing_read;
  std::int32_t pile, location;
};
class PRT2ReadFailure : public testing::TestWithParam<ReadFailureCase> {};

TEST_P(PRT2ReadFailure, LocationMessageEndsRun) {
  const ReadFailureCase& c = GetParam();
  SummaryRun run;
  run.ready([](SummaryRun& r) { every_summary(r); });
  run.fc.io.fail_after(platform::IoOp::Read, c.failing_read, EIO);
  const std::int32_t code = run.run_prt2(1);
  EXPECT_NE(code, -9999);
  EXPECT_NE(code, 0);
  EXPECT_EQ(code, run.ctx.rc().IERR);
  char text[80];
  std::snprintf(text, sizeof text, "\n\n ERROR OCCURED IN SR/PRT2    PILE,LOCATION =%5d%5d\n", c.pile, c.location);
  const std::string lis = run.lis();
  EXPECT_TRUE(contains(lis, text)) << lis;
  EXPECT_TRUE(contains(run.mlg(), text)) << run.mlg();
  EXPECT_TRUE(contains(lis, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(run.mlg() + lis, "NORMAL EXIT"));
  // The geometry page is complete before the tip-data pass.
  EXPECT_EQ(contains(lis, " SUMMARY OF CROSS SECTION DATA"), c.location == 2);
  EXPECT_FALSE(contains(lis, " SUMMARY OF PILE AXIAL CAPACITIES"));
}

INSTANTIATE_TEST_SUITE_P(Passes, PRT2ReadFailure,
                         testing::Values(ReadFailureCase{1, 1, 1}, ReadFailureCase{114, 2, 1},
                                         ReadFailureCase{227, 1, 2}));

// A line the listing refuses ends the run with its status.
TEST(PRT2, RefusedListingLineEndsRun) {
  SummaryRun run;
  run.ready();
  run.fc.io.fail_after(platform::IoOp::Write, 12, ENOSPC);
  const std::int32_t code = run.run_prt2(1111);
  EXPECT_EQ(code, 608);
  EXPECT_TRUE(contains(run.mlg(), "\n **** SR/PRT2 : WRITE ERROR ON UNIT   14  IERR=  608\n")) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
}

// ---- golden listings -----------------------------------------------------------------------------------

// The pages of the example (IPRT1 1111), and of the example with every summary in it, against their
// golden listings (dates and times masked by the shared filter).
TEST(PRT2, ExamplePagesGolden) {
  SummaryRun run;
  run.ready();
  ASSERT_EQ(run.run_prt2(1111), -9999) << run.mlg();
  EXPECT_EQ(testsupport::compare_golden("../terlan/two_piles_summaries.LIS", run.pages()), "");
}

TEST(PRT2, EverySummaryPagesGolden) {
  SummaryRun run;
  run.ready([](SummaryRun& r) { every_summary(r); });
  ASSERT_EQ(run.run_prt2(1111), -9999) << run.mlg();
  EXPECT_EQ(testsupport::compare_golden("../terlan/two_piles_every_summary.LIS", run.pages()), "");
}

}  // namespace
