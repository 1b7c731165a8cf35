// Manual-curve, modification and given-displacement sections of the input: the placing of manual curves
// in the curve arrays, every rule with its message, the modification value codes and their order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "burmet/input_reader.hpp"
#include "tests/burmet/burmet_input.hpp"

namespace {

using burmet_test::expect_rule;
using burmet_test::InputBuilder;
using burmet_test::ReaderRun;

// Layer 1 with manual curves of the given kind (801 column 5, 6 or 7 set to 0), its lines placed in the
// manual section (tags 9xx for p-y, 12xx t-z, 15xx q-z: 1 first line, 2 second line of each diameter).
InputBuilder manual(int kind_column, const std::vector<std::string>& lines) {
  InputBuilder in;
  // Code 100 for a kind that is not under test, 0 for the one whose curves the case supplies.
  // Columns 5, 6 and 7 of the layer row map to indexes 0, 1 and 2, so kind_column must stay within
  // 5 to 7.
  std::string codes[3] = {"100", "100", "100"};
  codes[kind_column - 5] = "0";
  in.set(801, "1 1 1 10.0 " + codes[0] + " " + codes[1] + " " + codes[2]);
  // The lines go in just ahead of the section that follows the manual curves of this kind: 1000
  // after p-y, 1300 after t-z, 1600 after q-z.
  const int next_section = kind_column == 5 ? 1000 : kind_column == 6 ? 1300 : 1600;
  const int tag = kind_column == 5 ? 901 : kind_column == 6 ? 1201 : 1501;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Inserting one element at a time before the same fixed tag keeps the given order, and gives
    // element i its own tag: four p-y lines become 901 to 904, so 904 is the second line of the
    // second diameter.
    in.insert_before(next_section, {lines[i]}, tag + static_cast<int>(i));
  }
  return in;
}

// n numbers from `from` in steps, compact, wrapped into physical lines of at most 70 characters.
std::string points(int n, double step, double from = 0.0, std::string head = "") {
  std::string out = head;
  // `line` mirrors just the physical line being filled, while `out` collects the whole text. The
  // head counts towards the first line's width.
  std::string line = head;
  for (int k = 0; k < n; ++k) {
    // Each number is computed from k instead of by repeated addition, so rounding does not build
    // up, and is written with six decimals.
    const std::string buf = " " + std::to_string(from + step * k);
    // The width is tested before the number is added, so a number is never split. With head "1 1.0
    // 12" (8 characters) and 9 characters per number, six numbers reach 62; the seventh would make
    // 71 and starts a new line.
    if (line.size() + buf.size() > 70) {
      out += "\n";
      line.clear();
    }
    out += buf;
    line += buf;
  }
  return out;
}

// A layer, diameter, count and the stresses stand on the first line of a pair, the displacements
// on the second. Point 1 lands in slot 12 and point 3 in slot 14. Array indexes run slot,
// diameter, layer.
TEST(READG3, ManualPyCurvesGoFromTheOriginSlotOutwards) {
  ReaderRun run(manual(5, {"1 1.0 3 0 10 20", "0 0.1 0.2", "1 2.0 3 0 15 30", "0 0.1 0.3"}).text());
  burmet::READGE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  const auto& c = run.ctx->crvtab;
  EXPECT_EQ(c.NPY(1, 1), 3);
  EXPECT_EQ(c.NPY(2, 1), 3);
  EXPECT_EQ(c.PYSTR(12, 1, 1), 0.0);
  EXPECT_EQ(c.PYSTR(13, 1, 1), 10.0);
  EXPECT_EQ(c.PYSTR(14, 1, 1), 20.0);
  EXPECT_EQ(c.PYDSP(14, 1, 1), 0.2);
  EXPECT_EQ(c.PYSTR(14, 2, 1), 30.0);
  EXPECT_EQ(c.PYDSP(14, 2, 1), 0.3);
  // Slot 11 still holds 0.0: reading places the given points from the origin slot upwards and
  // leaves the negative side alone.
  EXPECT_EQ(c.PYSTR(11, 1, 1), 0.0);
  // Layer 2 keeps its code 100 and so has no manual curve to count.
  EXPECT_EQ(c.NPY(1, 2), 0);
}

// Unlike a manual p-y curve, a t-z curve brings its own negative branch, so it is stored from slot
// 1 on. The 23 points, stresses -11 to 11, run through to slot 23, which makes a shift by one slot
// visible at either end.
TEST(READG3, ManualTzCurveFillsSlotsFromOne) {
  const std::string displs = points(23, 0.01, -0.11);
  ReaderRun run(manual(6, {points(23, 1.0, -11.0, "1 1.0 23"), displs, points(23, 1.0, -11.0, "1 2.0 23"), displs}).text());
  burmet::READGE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  const auto& c = run.ctx->crvtab;
  EXPECT_EQ(c.NTZ(2, 1), 23);
  EXPECT_EQ(c.TZSTR(1, 1, 1), -11.0);
  EXPECT_EQ(c.TZSTR(23, 2, 1), 11.0);
  EXPECT_DOUBLE_EQ(c.TZDSP(1, 1, 1), -0.11);
}

struct RuleCase {
  const char* name;
  int kind_column;  // 5 p-y, 6 t-z, 7 q-z
  std::vector<std::string> lines;
  const char* message;
  // The line tagged here is the second of a pair even where the fault stands on the first, as with
  // a wrong layer or count: both lines are read before the rules run.
  int bottom;  // tag of the report's bottom line
};
class READG3Manual : public testing::TestWithParam<RuleCase> {};

TEST_P(READG3Manual, MessageAndReport) {
  expect_rule(manual(GetParam().kind_column, GetParam().lines), GetParam().message, GetParam().bottom);
}

// The counts are tried at their limits. Twelve p-y points fill slots 12 to 23 and a thirteenth
// would need slot 24; a t-z curve has 23 slots, so 24 points are refused. One point is too few.
// Equal displacements (0.2, 0.2) fail like falling ones, and the diameter of pair n must be the
// n-th of the run, here 1.0 and then 2.0.
INSTANTIATE_TEST_SUITE_P(
    Curves, READG3Manual,
    testing::Values(
        RuleCase{"PyTwelvePoints", 5,
                 {points(12, 1.0, 0.0, "1 1.0 12"), points(12, 0.1), points(12, 1.0, 0.0, "1 2.0 12"), points(12, 0.1)}, "", 0},
        RuleCase{"PyThirteenPoints", 5, {points(13, 1.0, 0.0, "1 1.0 13"), points(13, 0.1)},
                 " **** SR/READG3 : MANUAL P-Y CURVE POINTS  NL,NUM=    1   13", 902},
        RuleCase{"PyOnePoint", 5, {"1 1.0 1 0", "0"}, " **** SR/READG3 : MANUAL P-Y CURVE POINTS  NL,NUM=    1    1", 902},
        RuleCase{"PyFirstPoint", 5, {"1 1.0 2 0 10", "0.05 0.1"},
                 " **** SR/READG3 : MANUAL P-Y FIRST POINT NOT ZERO\n                   1     0.000     0.050", 902},
        RuleCase{"PyLayer", 5, {"2 1.0 2 0 10", "0 0.1"},
                 " **** SR/READG3 : MANUAL P-Y LAYER SEQUENCE  NL,LAY    1    2", 902},
        RuleCase{"PyWrongDiameter", 5, {"1 1.0 2 0 10", "0 0.1", "1 3.0 2 0 10", "0 0.1"},
                 " **** SR/READG3 : MANUAL P-Y DIAMETER  NL,DIA=    1     3.000", 904},
        RuleCase{"PyDisplacements", 5, {"1 1.0 3 0 10 20", "0 0.2 0.2"},
                 " **** SR/READG3 : MANUAL P-Y Y-DISPL SEQUENCE ERROR\n                   1     0.200     0.200", 902},
        RuleCase{"TzTwentyFourPoints", 6, {points(24, 1.0, 0.0, "1 1.0 24"), points(24, 0.1)},
                 " **** SR/READG3 : MANUAL T-Z CURVE POINTS  NL,NUM=    1   24", 1202},
        RuleCase{"TzDisplacements", 6, {"1 1.0 2 -5 5", "0.1 -0.1"},
                 " **** SR/READG3 : MANUAL T-Z Z-DISPL SEQUENCE ERROR\n                   1     0.100    -0.100", 1202},
        RuleCase{"QzDiameter", 7, {"1 1.5 2 0 5", "0 0.1"},
                 " **** SR/READG3 : MANUAL Q-Z DIAMETER  NL,DIA=    1     1.500", 1502},
        RuleCase{"QzLayer", 7, {"3 1.0 2 0 5", "0 0.1"},
                 " **** SR/READG3 : MANUAL Q-Z LAYER SEQUENCE  NL,LAY    1    3", 1502}),
    [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// Modification rows of one section: tag 1000, 1300 or 1600 + k for row k.
InputBuilder modification(int section, const std::vector<std::string>& rows) {
  InputBuilder in;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    // Rows are tagged from section + 11 up, so that section + 1 still names the line already
    // standing there, which closes the section. The first p-y row is therefore 1011 and the second
    // 1012.
    in.insert_before(section + 1, {rows[k]}, section + 11 + static_cast<int>(k));
  }
  return in;
}

struct ModifCase {
  const char* name;
  int section;
  std::vector<std::string> rows;
  const char* message;
  // Tag of the row at fault, since a modification row is checked as soon as it has been read: a
  // bad second row ends the report on 1012, not on the end of the section.
  int bottom;
};
class READG3Modification : public testing::TestWithParam<ModifCase> {};

TEST_P(READG3Modification, MessageAndReport) {
  expect_rule(modification(GetParam().section, GetParam().rows), GetParam().message, GetParam().bottom);
}

// The first row must start at layer 1; a later one either repeats the previous layer range for
// another diameter or continues after it. Sequence is checked before range, so "2 3" in a
// two-layer case gives the sequence message. For p-y the fourth value has two codes, 4 above 1 and
// 5 below 0, which moves the last two values to codes 6 and 7. Where a row breaks several value
// rules the highest code is expected: -1 0 -1 1.5 -1 0 reports 7.
INSTANTIATE_TEST_SUITE_P(
    Rows, READG3Modification,
    testing::Values(
        ModifCase{"PyStartValues", 1000, {"1 2 0 1 1 0 1 1 1"}, "", 0},
        ModifCase{"TwoDiametersSameLayers", 1000, {"1 2 1.0 1 1 0 1 1 1", "1 2 2.0 1 1 0 1 1 1"}, "", 0},
        ModifCase{"FirstRowNotLayer1", 1000, {"2 2 0 1 1 0 1 1 1"},
                  " **** SR/READG3 : P-Y MODIF LAYER SEQUENCE ERROR\n NOW,L1,L2,LAST1,LAST2=    1    2    2    0    0",
                  1011},
        ModifCase{"Overlap", 1000, {"1 2 0 1 1 0 1 1 1", "2 2 0 1 1 0 1 1 1"},
                  " **** SR/READG3 : P-Y MODIF LAYER SEQUENCE ERROR\n NOW,L1,L2,LAST1,LAST2=    2    2    2    1    2",
                  1012},
        ModifCase{"Range", 1000, {"1 3 0 1 1 0 1 1 1"}, " **** SR/READG3 : P-Y MODIF LAYER ERROR  LAY,NUMLAY=    3    2",
                  1011},
        ModifCase{"NegativeFirstLayer", 1000, {"1 2 1.0 1 1 0 1 1 1", "-1 2 2.0 1 1 0 1 1 1"},
                  " **** SR/READG3 : P-Y MODIF LAYER SEQUENCE ERROR\n NOW,L1,L2,LAST1,LAST2=    2   -1    2    1    2",
                  1012},
        ModifCase{"SequenceBeforeRange", 1000, {"2 3 0 1 1 0 1 1 1"},
                  " **** SR/READG3 : P-Y MODIF LAYER SEQUENCE ERROR\n NOW,L1,L2,LAST1,LAST2=    1    2    3    0    0",
                  1011},
        ModifCase{"Diameter", 1000, {"1 2 1.5 1 1 0 1 1 1"}, " **** SR/READG3 : P-Y MODIF DIAM  NOW,DIA=    1     1.500",
                  1011},
        ModifCase{"PyCap", 1000, {"1 2 0 1 1 0 1.5 1 1"}, " **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=    1    4", 1011},
        ModifCase{"PyEndDisplacementFirst", 1000, {"1 2 0 -1 0 -1 1.5 -1 0"},
                  " **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=    1    7", 1011},
        ModifCase{"PyEndStress", 1000, {"1 2 0 -1 1 0 1 -1 1"}, " **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=    1    6",
                  1011},
        ModifCase{"PyDisplacementFactor", 1000, {"1 2 0 1 0 0 1 1 1"},
                  " **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=    1    2", 1011},
        ModifCase{"PyLastHoldingCode", 1000, {"1 2 0 -1 1 -1 -1 1 1"},
                  " **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=    1    5", 1011},
        ModifCase{"TzEndDisplacement", 1300, {"1 2 0 -1 -1 0 -1 0"},
                  " **** SR/READG3 : T-Z MODIF VALUES  NOW,IERR=    1    5", 1311},
        ModifCase{"TzEndStress", 1300, {"1 2 0 1 1 1 -1 1"}, " **** SR/READG3 : T-Z MODIF VALUES  NOW,IERR=    1    4", 1311},
        ModifCase{"TzDisplacementFactor", 1300, {"1 2 0 -1 1 0 1 1"},
                  " **** SR/READG3 : T-Z MODIF VALUES  NOW,IERR=    1    3", 1311},
        ModifCase{"QzTension", 1600, {"1 2 0 1 -1 1 1 1"}, " **** SR/READG3 : Q-Z MODIF VALUES  NOW,IERR=    1    2", 1611},
        ModifCase{"QzRange", 1600, {"1 5 0 1 0 1 1 1"}, " **** SR/READG3 : Q-Z MODIF LAYER ERROR  LAY,NUMLAY=    5    2",
                  1611}),
    [](const testing::TestParamInfo<ModifCase>& i) { return std::string(i.param.name); });

// Every value line is named by its location code when LINERD refuses it: manual curves at 900/950,
// 1200/1250, 1500/1550 + NL, modification rows at 1000, 1300, 1600 + row, given displacements at 1700 + row.
struct LocationCase {
  const char* name;
  int kind_column;  // 5, 6, 7: layer 1 with manual curves of that kind; 0: none
  std::vector<std::string> lines;
  // Location code in the message, which differs from the tag for the second line of a manual pair:
  // location 951 is 950 + layer 1, while that line is tagged 902.
  int location;
  int bottom;  // tag of the refused line
};
class READG3Locations : public testing::TestWithParam<LocationCase> {};

TEST_P(READG3Locations, LinerdErrorNamesTheLine) {
  const LocationCase& c = GetParam();
  InputBuilder in = c.kind_column == 0 ? InputBuilder() : manual(c.kind_column, c.lines);
  // Without manual curves the refused line is an existing one, replaced in place, so its tag and
  // its location code are the same number.
  if (c.kind_column == 0) in.set(c.bottom, "x");
  burmet_test::expect_linerd_error(in, "READG3", c.location, c.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Values, READG3Locations,
    testing::Values(LocationCase{"PyFirst", 5, {"x"}, 901, 901}, LocationCase{"PySecond", 5, {"1 1.0 2 0 10", "x"}, 951, 902},
                    LocationCase{"TzFirst", 6, {"x"}, 1201, 1201}, LocationCase{"TzSecond", 6, {"1 1.0 2 -5 5", "x"}, 1251, 1202},
                    LocationCase{"QzFirst", 7, {"x"}, 1501, 1501}, LocationCase{"QzSecond", 7, {"1 1.0 2 0 5", "x"}, 1551, 1502},
                    LocationCase{"PyModification", 0, {}, 1001, 1001}, LocationCase{"TzModification", 0, {}, 1301, 1301},
                    LocationCase{"QzModification", 0, {}, 1601, 1601}),
    [](const testing::TestParamInfo<LocationCase>& i) { return std::string(i.param.name); });

TEST(READG3, GivenDisplacementLineNamedByItsRow) {
  InputBuilder in;
  // Two displacement rows are announced, so that the reader goes on past the good first row and
  // meets the unreadable second one.
  in.set(240, "2");
  // Each insertion hangs on the tag of the one before, which builds the section in reading order:
  // blank line, title, dashes, then rows 1701 and 1702.
  in.insert_after(1601, {""}, 1700);
  in.insert_after(1700, {" GIVEN SOIL DISPL AND OPEN HOLE"}, 1798);
  in.insert_after(1798, {"  ---"}, 1799);
  in.insert_after(1799, {"1 0 0 0 0"}, 1701);
  in.insert_after(1701, {"x"}, 1702);
  burmet_test::expect_linerd_error(in, "READG3", 1702, 1702);
}

TEST(READG3, EndRowStillNeedsItsFullCount) {
  InputBuilder in;
  // A first value of 0 ends the section, but the row is read with its full number of values first,
  // so three numbers are not enough.
  in.set(1001, "0 0 0");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find("\n **** SR/READG3 : ERROR FROM SR/LINERD AT LOCATION =  1001\n"), std::string::npos)
      << run.log();
}

TEST(READG3, ModificationValuesGoToTheirLayersAndDiameters) {
  // Diameter 0 addresses both diameters of the run, while 2.0 selects the second one alone.
  InputBuilder in = modification(1000, {"1 1 0 2 3 0.5 0.8 4 5", "2 2 2.0 6 7 0.1 0.2 8 9"});
  in.set(220, "2.0");  // the gap width and the row diameter are lengths
  // With a length factor of 2 these become 1.0 and 2.0, the diameters the run has without scaling.
  in.set(410, "0.5 1.0");
  // The second row now names its diameter as 1.0, in input units: the value is scaled to 2.0
  // before it is matched with the run's diameters. Left at 2.0 it would become 4.0 and match
  // neither.
  ReaderRun run(in.set(1011, "1 1 0 2 3 0.5 0.8 4 5").set(1012, "2 2 1.0 6 7 0.1 0.2 8 9").text());
  burmet::READGE(*run.ctx);
  auto& s = run.s();
  ASSERT_EQ(s.IERR, 0) << run.log();
  for (int nd = 1; nd <= 2; ++nd) {
    EXPECT_EQ(s.PYMOD(1, nd, 1), 2.0);
    EXPECT_EQ(s.PYMOD(3, nd, 1), 1.0);  // 0.5 x LENFAC
    EXPECT_EQ(s.PYMOD(6, nd, 1), 5.0);
  }
  EXPECT_EQ(s.PYMOD(1, 2, 2), 6.0);
  // Third value of the row, a length: 0.1 x 2. The first value, 6, is a factor and stays as read.
  EXPECT_EQ(s.PYMOD(3, 2, 2), 0.2);
  EXPECT_EQ(s.PYMOD(1, 1, 2), 1.0);  // start value kept
  EXPECT_EQ(s.PYMOD(3, 1, 2), 0.0);
  EXPECT_EQ(s.QZMOD(2, 1, 1), 0.0);
}

// Both rows give a tension value of 0.5, so a warning written per row would appear twice.
TEST(READG3, PileTipTensionWarningOnce) {
  ReaderRun run(modification(1600, {"1 1 0 1 0.5 1 1 1", "2 2 0 1 0.5 1 1 1"}).text());
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  EXPECT_EQ(run.s().IERR, 0) << log;
  const std::string warning = "\n **** SR/READGE WARNING : PILE TIP TENSION ALLOWED\n \n";
  ASSERT_NE(log.find(warning), std::string::npos) << log;
  // The search resumes one character after the first hit, so a second copy of the warning anywhere
  // later in the log fails the test.
  EXPECT_EQ(log.find(warning, log.find(warning) + 1), std::string::npos);
  EXPECT_EQ(run.s().QZMOD(2, 2, 2), 0.5);
}

TEST(READG3, GivenDisplacements) {
  struct Case {
    std::vector<std::string> rows;
    const char* message;
  };
  // Depths must strictly increase, so a repeated 1.0 is refused at row 2. The first row is held
  // against a starting depth too, which -2000000 does not exceed. For that case the message is
  // matched by its first line alone.
  const Case cases[] = {
      {{"1 0.1 0.2 0.3 0.5", "2 0 0 0 0"}, ""},
      {{"1 0 0 0 0", "1 0 0 0 0"},
       " **** SR/READG3 : GIVEN SOIL DISPL SEQUENCE ERROR\n N,ZLAST,ZNOW=    2     1.000     1.000"},
      {{"-2000000 0 0 0 0"}, " **** SR/READG3 : GIVEN SOIL DISPL SEQUENCE ERROR"},
      {{"1 0 0 0 -1"}, " **** SR/READG3 : HOLE DIAM   N,HOLDIA=    1    -1.000"},
  };
  for (const auto& c : cases) {
    InputBuilder in;
    // The announced count follows the case, so the reader takes exactly the rows supplied.
    in.set(240, std::to_string(c.rows.size()));
    std::vector<std::string> lines{"", " GIVEN SOIL DISPL AND OPEN HOLE", "  ---"};
    lines.insert(lines.end(), c.rows.begin(), c.rows.end());
    // Heading and rows go in together under one starting tag; these cases look at the message and
    // not at the line the report ends on.
    in.insert_after(1601, lines, 1799);
    ReaderRun run(in.text());
    burmet::READGE(*run.ctx);
    const std::string log = run.log();
    if (std::string_view(c.message).empty()) {
      ASSERT_EQ(run.s().IERR, 0) << log;
      EXPECT_EQ(run.s().HOLDIA(1), 0.5);
      // Third number of the row 1 0.1 0.2 0.3 0.5; the fifth is the hole diameter checked above.
      EXPECT_EQ(run.s().DSPY(1), 0.2);
    } else {
      EXPECT_EQ(run.s().IERR, 1);
      EXPECT_NE(log.find(std::string("\n") + c.message + "\n"), std::string::npos) << log;
    }
  }
}

TEST(READG3, WithoutDisplacementsNothingAfterTheLastSectionIsRead) {
  InputBuilder in;
  // Neither line could pass as a displacement section, so an accepted run shows that reading
  // stopped at the end of the q-z modifications.
  in.insert_after(1601, {"not a section", "1 2 3"});
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
}

// A manual curve continued over physical lines counts each of them in the line report.
TEST(READG3, ContinuedManualLinesCountInTheReport) {
  // The first diameter's count and stresses are split over two physical lines, the second
  // diameter's are not, so five lines stand for four value lines.
  InputBuilder in = manual(6, {"1 1.0 3", "-5 0 5", "-0.1 0 0.1", "1 2.0 3 -5 0 5", "-0.1 0 0.1"});
  // The fault is put in the section after the curves: if the continuation were not counted, the
  // report would end one line too early. The -1 in the first value gives code 1.
  in.set(1301, "1 2 0 -1 1 1 1 1");
  expect_rule(in, " **** SR/READG3 : T-Z MODIF VALUES  NOW,IERR=    1    1", 1301);
}

}  // namespace
