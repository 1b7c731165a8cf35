// Tests of the listing BURMET.LIS: method names and their index rules, page order, the summary's soil-type
// separators, the listing switch, and the whole listing of a small case against its golden file.
#include "burmet/listing.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "burmet/solctl.hpp"
#include "platform/units.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/burmet/curve_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using burmet::CurveKind;

// A code has a meaning only together with its curve kind: 200 is KRAFT for t-z, ELAPLA for q-z and
// unknown for p-y. The expected names are six characters wide, so the leading blank in " API84" is
// part of the value.
struct NameCase {
  CurveKind kind;
  std::int32_t code;
  std::string_view name;
};
class MethodName : public testing::TestWithParam<NameCase> {};
TEST_P(MethodName, CodeGivesItsName) {
  EXPECT_EQ(burmet::method_name(burmet::method_name_index(GetParam().kind, GetParam().code)), GetParam().name);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, MethodName,
    testing::Values(NameCase{CurveKind::PY, 0, "MANUAL"}, NameCase{CurveKind::TZ, 0, "MANUAL"},
                    NameCase{CurveKind::QZ, 99, "MANUAL"}, NameCase{CurveKind::PY, 100, "LINEAR"},
                    NameCase{CurveKind::PY, 101, "AUTO-1"}, NameCase{CurveKind::TZ, 102, "AUTO-2"},
                    NameCase{CurveKind::QZ, 103, "AUTO-3"}, NameCase{CurveKind::PY, 284, " API84"},
                    NameCase{CurveKind::PY, 287, " API87"}, NameCase{CurveKind::PY, 380, " VRK80"},
                    NameCase{CurveKind::PY, 404, "ISO-04"}, NameCase{CurveKind::PY, 570, "MODMAT"},
                    NameCase{CurveKind::TZ, 200, " KRAFT"}, NameCase{CurveKind::QZ, 200, "ELAPLA"},
                    NameCase{CurveKind::TZ, 293, " API93"}, NameCase{CurveKind::QZ, 293, " API93"},
                    // Codes whose index falls outside the 16 names print as unknown.
                    NameCase{CurveKind::PY, 150, " ?????"}, NameCase{CurveKind::TZ, 284, " ?????"},
                    NameCase{CurveKind::PY, 200, " ?????"}, NameCase{CurveKind::QZ, 112, " ?????"}));

// PRINT on a hand-made model: three layers (soil types 1, 1, 2) and two diameters, the listing on unit 16.
struct PrintRun : burmet_test::CurveRun {
  // Three layers of 10 each with curve levels at their mid-points 5, 15 and 25. DEPTH is set equal
  // to ZLAY, which is the state without scour. Tests change the control area after this
  // constructor and before listing().
  PrintRun() {
    auto& t = s();
    t.NUMLAY = 3;
    t.NUMDIA = 2;
    t.DIAM(1) = 1.0;
    t.DIAM(2) = 2.0;
    // 2 asks for the curve pages as well as the summary; with 1 the summary stands alone.
    t.JPRINT = 2;
    t.LABEL = "PRINT CASE";
    for (std::int32_t nl = 1; nl <= 3; ++nl) {
      t.LAYCOD(burmet::kLayTyp, nl) = nl < 3 ? 1 : 2;
      // Layer 1 takes p-y code 0 and the others 380, so that the pages show both a manual and a
      // computed method, and the zero padding of the code.
      t.LAYCOD(burmet::kLayPyCode, nl) = nl == 1 ? 0 : 380;
      t.LAYCOD(burmet::kLayTzCode, nl) = 200;
      t.LAYCOD(burmet::kLayQzCode, nl) = 293;
      t.ZBOTM(nl) = 10.0 * nl;
      t.ZLAY(nl) = 10.0 * nl - 5.0;
      t.DEPTH(nl) = t.ZLAY(nl);
      t.PHIR(nl) = nl < 3 ? 30.0 : 0.0;
      t.SURED(nl) = nl < 3 ? 0.0 : 40.0;
    }
    // EPS50 goes by soil type, not by layer: entry 2 is the one printed for layer 3, whose type is
    // 2.
    t.EPS50(2) = 0.02;
    t.ZCYC = 10.0;  // layer 1 cyclic, layers 2 and 3 static
    platform::OpenRequest lis;
    lis.path = dir.file("BURMET.LIS");
    lis.status = "UNKNOWN";
    // EXPECT and not ASSERT, because the fatal gtest macros return from the enclosing function in
    // a way a constructor does not allow.
    EXPECT_EQ(fc.io.open(16, lis), 0);
  }
  // Runs PRINT and hands back the file as lines. Unit 16 is closed first so that buffered output
  // is on disk before the file is read; since only the constructor opens the unit, call this once
  // per PrintRun, after the last change to the control area.
  std::vector<std::string> listing() {
    const std::array<std::int32_t, 6> idt{2026, 1, 2, 3, 4, 5};
    burmet::PRINT(*ctx, "27-APR-2011", "V6.4-04", idt);
    fc.io.close(16);
    return testsupport::read_lines(dir.file("BURMET.LIS"));
  }
};

TEST(PRINT, CurvePagesDiameterByDiameter) {
  PrintRun run;
  const auto lines = run.listing();
  std::vector<std::string> pages;
  std::int32_t marks = 0;
  for (const auto& l : lines) {
    if (l == "1") ++marks;
    // The matched heading is 33 characters long; cutting at 36 also drops the three characters
    // after it, so each entry starts at "LAYER:".
    if (l.rfind(" COMPLETE P-Y / T-Z / Q-Z RESULTS", 0) == 0) pages.push_back(l.substr(36));
  }
  // A line holding just "1" is the Fortran carriage control for a new page: one for the summary,
  // then 3 layers x 2 diameters = 6 curve pages.
  EXPECT_EQ(marks, 1 + 6);
  ASSERT_EQ(pages.size(), 6u);
  // Layers run fastest: the page of layer nl and diameter nd has index 3 (nd - 1) + nl - 1, so
  // layer 1 of the second diameter is pages[3].
  EXPECT_EQ(pages[0], "LAYER:  1  DEPTH:  5.00     DIAM:  1.00    ");
  EXPECT_EQ(pages[2], "LAYER:  3  DEPTH:  25.0     DIAM:  1.00    ");
  EXPECT_EQ(pages[3], "LAYER:  1  DEPTH:  5.00     DIAM:  2.00    ");
  EXPECT_EQ(pages[5], "LAYER:  3  DEPTH:  25.0     DIAM:  2.00    ");
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "           PY-CODE= 000  MANUAL    TZ-CODE= 200   KRAFT    QZ-CODE= 293   API93"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "           PY-CODE= 380   VRK80    TZ-CODE= 200   KRAFT    QZ-CODE= 293   API93"),
            lines.end());
}

TEST(PRINT, SoilLinesAndLoading) {
  PrintRun run;
  const auto lines = run.listing();
  std::vector<std::string> soil;
  for (const auto& l : lines) {
    if (l.rfind(" SOIL TYPE : ", 0) == 0) soil.push_back(l);
  }
  // Each curve page repeats the soil line of its layer, hence six; the first three belong to
  // layers 1 to 3 at the first diameter. Sand shows PHI, clay shows SU and EPS50.
  ASSERT_EQ(soil.size(), 6u);
  EXPECT_EQ(soil[0], " SOIL TYPE : SAND   PHI = 30.0 DEGR   GAMEFF = 0.1000E+02   CYCLIC P-Y");
  EXPECT_EQ(soil[1], " SOIL TYPE : SAND   PHI = 30.0 DEGR   GAMEFF = 0.0000E+00   STATIC P-Y");
  EXPECT_EQ(soil[2], " SOIL TYPE : CLAY  SU = 0.400E+02 GAMEFF = 0.000E+00 EPS50 =0.0200  STATIC P-Y");
}

TEST(PRINT, SummaryBlankLineOnlyBetweenSoilTypes) {
  PrintRun run;
  const auto lines = run.listing();
  std::size_t first = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Layer number in three columns, soil type in four: this is the summary row of layer 1, type
    // 1.
    if (lines[i].rfind("  1   1", 0) == 0) {
      first = i;
      break;
    }
  }
  // Zero means the row was not found; stopping here also keeps the unsigned first - 1 from
  // wrapping round.
  ASSERT_GT(first, 0u);
  EXPECT_EQ(lines[first - 1], " ");
  EXPECT_EQ(lines[first + 1].substr(0, 7), "  2   1");
  // Layers 1 and 2 share type 1 and stand together; layer 3 is type 2, so a separator precedes it.
  // The separator is a line of one blank, unlike the empty line that ends the table.
  EXPECT_EQ(lines[first + 2], " ");
  EXPECT_EQ(lines[first + 3].substr(0, 7), "  3   2");
  EXPECT_EQ(lines[first + 4], "");
  EXPECT_EQ(lines[first + 5], " P-Y AND T-Z DATA TO BE GENERATED AT LAYER MID POINT");
}

TEST(PRINT, OriginRowBetweenBlankLines) {
  PrintRun run;
  const auto lines = run.listing();
  std::size_t at = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With 23 points to a curve the origin is point 12, with 11 on either side. The search stops
    // at the first such row.
    if (lines[i].rfind("    12 ", 0) == 0) {
      at = i;
      break;
    }
  }
  ASSERT_GT(at, 0u);
  EXPECT_EQ(lines[at - 1], " ");
  EXPECT_EQ(lines[at + 1], " ");
  EXPECT_EQ(lines[at - 2].substr(0, 7), "    11 ");
  EXPECT_EQ(lines[at + 2].substr(0, 7), "    13 ");
}

TEST(PRINT, SummaryOnlyWithListingSwitchOne) {
  PrintRun run;
  run.s().JPRINT = 1;
  // Two displacement points are given on purpose: switch 1 must suppress their table too, not only
  // the curve pages.
  run.s().NUMDSP = 2;
  const auto lines = run.listing();
  std::int32_t marks = 0;
  for (const auto& l : lines) {
    if (l == "1") ++marks;
    EXPECT_EQ(l.find("COMPLETE P-Y"), std::string::npos);
    EXPECT_EQ(l.find("GIVEN SOIL DISPLACEMENTS"), std::string::npos);
  }
  EXPECT_EQ(marks, 1);
  EXPECT_EQ(lines.back(), " P-Y AND T-Z DATA TO BE GENERATED AT LAYER MID POINT");
}

TEST(PRINT, PageHeaderCarriesReleaseDateAndTime) {
  PrintRun run;
  const auto lines = run.listing();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "1");
  EXPECT_EQ(lines[2].rfind(" BURMET Output   Program Version = 27-APR-2011     Time = ", 0), 0u) << lines[2];
  // dd-MMM-ccyy  hh:mm:ss
  const std::string stamp = lines[2].substr(58);
  // 11 characters of date, 2 blanks and 8 of time make 21, which puts the first colon at index 13
  // + 2 = 15. Only the shape of the stamp is checked, not its value.
  ASSERT_EQ(stamp.size(), 21u) << stamp;
  EXPECT_EQ(stamp[2], '-');
  EXPECT_NE(std::string("JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC").find(stamp.substr(3, 3)), std::string::npos);
  EXPECT_EQ(stamp.substr(11, 2), "  ");
  EXPECT_EQ(stamp[15], ':');
}

TEST(PRINT, SoilDisplacementTableAfterTheCurvePages) {
  PrintRun run;
  auto& t = run.s();
  t.NUMDSP = 2;
  t.ZDSP(1) = 1.5;
  t.DSPX(1) = 0.01;
  t.DSPZ(1) = -0.02;
  t.HOLDIA(1) = 2.0;
  t.ZDSP(2) = 12.25;
  t.DSPY(2) = 0.5;
  const auto lines = run.listing();
  ASSERT_GE(lines.size(), 12u);
  // The table page is the end of the listing: ten lines of page header and headings, then one row
  // for each of the two points.
  const std::vector<std::string> tail(lines.end() - 12, lines.end());
  EXPECT_EQ(tail[0], "");
  EXPECT_EQ(tail[1], "1");
  EXPECT_EQ(tail[2].rfind(" BURMET Output   Program Version = 27-APR-2011     Time = ", 0), 0u) << tail[2];
  EXPECT_EQ(tail[3], "");
  // The label is printed at its full width of 80, here 10 characters and 70 blanks, and the
  // trailing blanks count in the comparison.
  EXPECT_EQ(tail[4], " PRINT CASE" + std::string(70, ' '));
  EXPECT_EQ(tail[5], "");
  EXPECT_EQ(tail[6], " GIVEN SOIL DISPLACEMENTS AND OPEN HOLE");
  EXPECT_EQ(tail[7], " " + std::string(38, '*'));
  EXPECT_EQ(tail[8], "");
  EXPECT_EQ(tail[9], " POINT  Z-LEVEL    DISPL-X     DISPL-Y     DISPL-Z   OPEN HOLE DIAM");
  EXPECT_EQ(tail[10], "   1      1.500   1.000E-02   0.000E+00  -2.000E-02   2.000E+00");
  // Components not set for a point print as zero.
  EXPECT_EQ(tail[11], "   2     12.250   0.000E+00   5.000E-01   0.000E+00   0.000E+00");
  // The table follows the six curve pages.
  std::int32_t marks = 0;
  for (const auto& l : lines) marks += l == "1" ? 1 : 0;
  EXPECT_EQ(marks, 1 + 6 + 1);
}

// ---- whole program --------------------------------------------------------------------------------------

// Sand over clay: p-y 287, t-z and q-z 293 in the sand, 404, 200, 200 in the clay, with the full listing.
burmet_test::InputBuilder api_case() {
  burmet_test::InputBuilder in;
  in.set(265, "2");
  // The last three fields are the p-y, t-z and q-z codes, in that order; the value before them is
  // the layer bottom.
  in.set(801, "1 1 1 10.0 287 293 293");
  in.set(802, "2 2 2 40.0 404 200 200");
  return in;
}

TEST(BURMET, ApiCaseListingMatchesGolden) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), api_case().text());
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  EXPECT_EQ(r.exit_status, 0);
  const auto log = testsupport::read_lines(dir.file("BURMET.MLG"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(platform::trimmed(log.back()), " NORMAL EXIT FROM BURMET");
  const std::string diff = testsupport::compare_golden("burmet_api_case.LIS",
                                                        testsupport::read_file(dir.file("BURMET.LIS")));
  EXPECT_EQ(diff, "");

  // SOIL.10 of the run in the layout the analysis reads: every curve head with 23 points around slot 12.
  platform::IoContext io;
  platform::OpenRequest in;
  in.path = dir.file("SOIL.10");
  in.status = "OLD";
  in.form = platform::Form::Unformatted;
  ASSERT_EQ(io.open(10, in), 0);
  std::vector<std::vector<std::byte>> recs;
  std::vector<std::byte> rec;
  while (io.read_record(10, rec) == 0) recs.push_back(rec);
  // Two leading records, then for each of two diameters one record and three for each of two
  // layers, then a closing one: 2 + 2 x 7 + 1 = 17.
  ASSERT_EQ(recs.size(), 2u + 2u * (1u + 3u * 2u) + 1u);
  // The curve heads, counted from 0: the first diameter's own record is 2, so its layers start at
  // 3 and 6; the second's is 9, so its layers start at 10 and 13.
  for (const std::size_t at : {3u, 6u, 10u, 13u}) {
    // Eight 32-bit integers, the size of the head array read below.
    ASSERT_EQ(recs[at].size(), 32u);
    platform::RecordReader r(recs[at]);
    std::array<std::int32_t, 8> head{};
    ASSERT_TRUE(r.i32s(head));
    EXPECT_EQ(head[2], 23);
    EXPECT_EQ(head[3], 23);
    EXPECT_EQ(head[4], 23);
    EXPECT_EQ(head[5], 12);
    EXPECT_EQ(head[7], 12);
  }
  EXPECT_EQ(recs.back().size(), 432u);
}

}  // namespace
