// Soil sections of the input (surface loads, soil types, depth table, layer divisions): every rule with
// its message and report window, the defaults and the conversions.
#include <gtest/gtest.h>

#include <string>

#include "burmet/constants.hpp"
#include "burmet/input_reader.hpp"
#include "tests/burmet/burmet_input.hpp"

namespace {

using burmet_test::expect_rule;
using burmet_test::InputBuilder;
using burmet_test::ReaderRun;

// One altered value line and the outcome expected of it. Only that line departs from the builder's
// default input, so the second rows lean on the default first rows: DepthSequence refuses depth
// 0.0 at 722 because 721 already stands at 0.00, and LevelNotDeeper refuses 10.0 at 802 because
// the division above ends at 10.0. Changing those defaults changes the expected messages.
struct RuleCase {
  // Becomes the last part of the test's name through the lambda of the instantiation, so it must
  // be unique and hold no blanks or punctuation.
  const char* name;
  int location;
  const char* text;
  const char* message;  // empty: accepted
  // Location code of the line on which the report must end, 0 in the accepted rows. It can lie
  // below the altered line: a bad 565 is reported with 595, and a bad first depth row 721 with
  // 722.
  int bottom;
};
class READG2Rules : public testing::TestWithParam<RuleCase> {};

TEST_P(READG2Rules, MessageAndReport) {
  InputBuilder in;
  in.set(GetParam().location, GetParam().text);
  expect_rule(in, GetParam().message, GetParam().bottom);
}

constexpr const char* kSand = "1 20.0 35.0 0.0 0.0 ";  // columns 1-5 of soil type 1

INSTANTIATE_TEST_SUITE_P(
    Sections, READG2Rules,
    testing::Values(
        RuleCase{"Numfrc", 585, "46", " **** SR/READG2 : NUMFRC ERROR  NUMFRC,MAX=   46   45", 585},
        RuleCase{"NumfrcNegative", 585, "-2", "", 0},
        RuleCase{"Aemb", 565, "-1", " **** SR/READG2 : AEMB ERROR    -1.000", 595},
        RuleCase{"Rcirc", 580, "-1", " **** SR/READG2 : RADIUS CIRCULAR LOAD ERROR    -1.000", 595},
        RuleCase{"TypeSequence", 601, "2 20.0 35.0 0 0 0 0 0 0 0 0", " **** SR/READG2 : SOIL TYPE SEQUENCE ERROR    1    2",
                 601},
        RuleCase{"Phi", 601, "1 20.0 89.5 0 0 0 0 0 0 0 0", " **** SR/READG2 : TYP,PHI-ANGLE=    1    89.500", 601},
        RuleCase{"PhiNegative", 601, "1 20.0 -1 0 0 0 0 0 0 0 0", " **** SR/READG2 : TYP,PHI-ANGLE=    1    -1.000", 601},
        RuleCase{"Eps50", 601, "1 20.0 35.0 0 0 0.6 0 0 0 0 0", " **** SR/READG2 : TYP,EPS50=    1     0.600", 601},
        RuleCase{"Ocr", 601, "1 20.0 35.0 0 0 0 101 0 0 0 0", " **** SR/READG2 : TYP,OCR=    1   101.000", 601},
        RuleCase{"Apij", 601, "1 20.0 35.0 0 0 0 0 1.1 0 0 0", " **** SR/READG2 : TYP,APIJ=    1     1.100", 601},
        RuleCase{"OpenRoundsUp", 601, "1 20.0 35.0 0 0 0 0 0 0.6 0 0", "", 0},
        RuleCase{"Open", 601, "1 20.0 35.0 0 0 0 0 0 1.6 0 0", " **** SR/READG2 : TYP,OPEN=    1    2", 601},
        RuleCase{"Trtmax", 601, "1 20.0 35.0 0 0 0 0 0 0 1.02 0", " **** SR/READG2 : TYP,TRES/TMAX=    1     1.020", 601},
        RuleCase{"TrtmaxWidenedLimit", 601, "1 20.0 35.0 0 0 0 0 0 0 1.0099999904632568 0", "", 0},
        RuleCase{"Tzzres", 601, "1 20.0 35.0 0 0 0 0 0 0 0 -1", " **** SR/READG2 : TYP,TZZRES=    1    -1.000", 601},
        RuleCase{"FirstFailingColumn", 602, "2 18.0 90 20 220 0.7 0 0 0 0 0",
                 " **** SR/READG2 : TYP,PHI-ANGLE=    2    90.000", 602},
        RuleCase{"Zoninf", 705, "1.0", " **** SR/READG2 : ZONINF ERROR     1.000", 705},
        RuleCase{"ZoninfWidenedLimit", 705, "1.0099999904632568", "", 0},
        RuleCase{"Rftz", 710, "1.1", " **** SR/READG2 : RFTZ ERROR     1.100", 710},
        RuleCase{"DepthSequence", 722, "0.0 10 10 0 0.01 100 0.45 0.05",
                 " **** SR/READG2 : TZ/QZ SEQUENCE ERROR  2    0.00    0.00", 722},
        RuleCase{"Tcmp", 721, "0.0 -1 10 0 0.01 100 0.30 0.05", " **** SR/READG2 : TCMP,TTNS ERROR  N,IERR=    1    1",
                 722},
        RuleCase{"Ttns", 722, "40.0 10 -1 0 0.01 100 0.45 0.05",
                 " **** SR/READG2 : TCMP,TTNS ERROR  N,IERR=    2    1", 722},
        RuleCase{"G0soil", 721, "0.0 10 10 -150 0.01 100 0.30 0.05", " **** SR/READG2 : TYP,G0SOIL=    1  -150.000", 722},
        RuleCase{"Tzdrat", 721, "0.0 10 10 0 0.6 100 0.30 0.05", " **** SR/READG2 : TYP,TZ/D-RATIO=    1     0.600", 722},
        RuleCase{"Sigtip", 721, "0.0 10 10 0 0.01 -1 0.30 0.05", " **** SR/READG2 : TYP,SIGTIP=    1    -1.000", 722},
        RuleCase{"Pois", 721, "0.0 10 10 0 0.01 100 0.51 0.05", " **** SR/READG2 : TYP,POIS=    1     0.510", 722},
        RuleCase{"Qzdrat", 721, "0.0 10 10 0 0.01 100 0.30 0.6", " **** SR/READG2 : TYP,QZ/D-RATIO=    1     0.600", 722},
        RuleCase{"LevelAtSurface", 801, "1 1 1 0.0 100 100 100",
                 " **** SR/READG2 : LAYER Z-SEQUENCE ERROR    1     0.000     0.000", 801},
        RuleCase{"LevelNotDeeper", 802, "2 2 2 10.0 100 100 100",
                 " **** SR/READG2 : LAYER Z-SEQUENCE ERROR    2    10.000    10.000", 802},
        RuleCase{"FirstRowNotLayer1", 801, "2 2 1 10.0 100 100 100",
                 " **** SR/READG2 : LAYER NUMBERING  NOW,L1,L2,MAX=    1    2    2  100", 801},
        RuleCase{"BeyondNumlay", 802, "2 3 2 40.0 100 100 100",
                 " **** SR/READG2 : LAYER NUMBERING  NOW,L1,L2,MAX=    2    2    3  100", 802},
        RuleCase{"LastBelowFirst", 802, "2 1 2 40.0 100 100 100",
                 " **** SR/READG2 : LAYER NUMBERING  NOW,L1,L2,MAX=    2    2    1  100", 802},
        RuleCase{"SoilType", 801, "1 1 3 10.0 100 100 100",
                 " **** SR/READG2 : SOIL TYPE ERROR  NOW,TYPE,NUMTYP=    1    3    2", 801},
        RuleCase{"PyCode293", 801, "1 1 1 10.0 293 100 100",
                 " **** SR/READG2 : PY/TZ/QZ CODE ERROR  NOW,CODES=    1  293  100  100", 801},
        RuleCase{"TzCode284", 801, "1 1 1 10.0 100 284 100",
                 " **** SR/READG2 : PY/TZ/QZ CODE ERROR  NOW,CODES=    1  100  284  100", 801},
        RuleCase{"TzCode201", 801, "1 1 1 10.0 100 201 100",
                 " **** SR/READG2 : PY/TZ/QZ CODE ERROR  NOW,CODES=    1  100  201  100", 801},
        RuleCase{"QzCode104", 801, "1 1 1 10.0 100 100 104",
                 " **** SR/READG2 : PY/TZ/QZ CODE ERROR  NOW,CODES=    1  100  100  104", 801},
        RuleCase{"EveryValidCode", 801, "1 1 1 10.0 570 293 200", "", 0}),
    [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// Every value line is named by its location code when LINERD refuses it (rows: 600 + type, 720 + row,
// 800 + division row).
class READG2Locations : public testing::TestWithParam<int> {};

// A letter where a number belongs stops the reader at that very line, so the same code is expected
// twice. A number out of range can be reported further down: at 565 the refused "x" names 565,
// while the refused -1 ends its report on 595.
TEST_P(READG2Locations, LinerdErrorNamesTheLine) {
  InputBuilder in;
  in.set(GetParam(), "x");
  burmet_test::expect_linerd_error(in, "READG2", GetParam(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, READG2Locations,
                         testing::Values(555, 560, 565, 570, 575, 580, 585, 590, 595, 601, 602, 705, 710, 721, 722,
                                         801, 802));

// The end of the file at a section's text lines names the section's location code.
TEST(READG2, EndOfFileAtASection) {
  for (const int section : {600, 700, 800}) {
    // The input up to the section's blank line and none of it.
    const InputBuilder in;
    const std::string text = in.text();
    std::size_t end = 0;
    for (int n = 1; n < in.line_of(section); ++n) end = text.find('\n', end) + 1;
    ReaderRun run(text.substr(0, end));
    burmet::READGE(*run.ctx);
    EXPECT_EQ(run.s().IERR, 1);
    const std::string message = platform::format_line("(' **** SR/READG2 : END-OF-FILE AT LOCATION = ',I5)",
                                                      platform::out_items(section));
    // The newlines on both sides make the message match as a whole line of the log, not as part of
    // a longer one.
    EXPECT_NE(run.log().find("\n" + message + "\n"), std::string::npos) << run.log();
    EXPECT_NE(run.log().find(" An end-of-file was encountered at the bottom line :"), std::string::npos);
  }
}

// A soil-type row continued over two physical lines counts both: the report ends on the refused row.
TEST(READG2, ReportEndsOnTheFailingLineAfterAContinuedLine) {
  InputBuilder in;
  // Five values, then six: the eleven columns of a soil-type row, with the line break inside the
  // text set for one location.
  in.set(601, "1 20.0 35.0 0.0 0.0\n0.0 0.0 0.0 0 0.0 0.0");
  // Only the ninth value, OPEN = 3, breaks a rule here, so the message also shows that the columns
  // of the row before were counted rightly across its two lines.
  in.set(602, "2 18.0 0.0 20.0 220.0 0.02 0.0 0.5 3 0.0 0.0");
  expect_rule(in, " **** SR/READG2 : TYP,OPEN=    2    3", 602);
}

TEST(READG2, MissingBlankLine) {
  InputBuilder in;
  // The line that opens the section must be blank; text on it is refused before a soil type is
  // read.
  in.set(600, "X");
  expect_rule(in, " **** SR/READG2 : NO BLANK LINE AT START OF \"SOIL TYPE AND PROPERTY SECTION\"", 600);
}

TEST(READG2, Warnings) {
  InputBuilder in;
  in.set(601, "1 35.0 35.0 0 0 0 0 0 0 0 0");   // GAMTOT/GAMWAT 3.5
  in.set(602, "2 25.0 0 20 220 0 0 0 0 0 0");    // 2.5: silent
  in.set(721, "0.0 5 10 0 0.01 100 0.30 0.05");  // TCMP below TTNS
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  // Warnings go to the log but leave IERR at 0, so the input is still accepted.
  EXPECT_EQ(run.s().IERR, 0) << log;
  EXPECT_NE(log.find("\n **** SR/READG2 : TYP,GAMTOT,GAMMAW=    1    35.000    10.000\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("GAMMAW=    2"), std::string::npos) << log;
  EXPECT_NE(log.find("\n **** WARNING FROM SR/READG2 : TCMP.LT.TTNS    1     5.000    10.000\n"), std::string::npos);
}

TEST(READG2, DefaultsAndConversions) {
  InputBuilder in;
  // With lengths and forces both scaled by 2, stresses scale by 2 / 2² = 0.5 and unit weights by 2
  // / 2³ = 0.25.
  in.set(215, "2.0").set(220, "2.0");  // SF = 0.5, UW = 0.25
  in.set(250, "40.0");
  // Two loads are announced at 585, so 590 and 595 each carry two numbers.
  in.set(585, "2").set(590, "100 200").set(595, "1.5 2.5");
  in.set(601, "1 80.0 35.0 0 0 0 0 0 0 0 0");
  // The zeros in the fifth and eighth columns ask for the default ratios; the row below gives its
  // own, which must be kept.
  in.set(721, "0.0 10 10 -5 0 100 0.30 0");
  in.set(722, "40.0 10 10 8 0.02 100 0.45 0.1");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  auto& s = run.s();
  ASSERT_EQ(s.IERR, 0) << run.log();
  EXPECT_EQ(s.NUMFRC, 2);
  // Second load: 200 x 2 = 400, and its distance 2.5 x 2 = 5. Below, GAMTOT is 80 x 0.25 = 20 and
  // the depth 40 x 2 = 80.
  EXPECT_DOUBLE_EQ(s.FRCLOD(2), 400.0);
  EXPECT_DOUBLE_EQ(s.FRCDST(2), 5.0);
  EXPECT_DOUBLE_EQ(s.GAMTOT(1), 20.0);
  // Scaling would have made this -2.5, whereas the positive 8 of the second row does become 8 x
  // 0.5 = 4.
  EXPECT_EQ(s.G0SOIL(1), -5.0);  // at or below EPS: kept as read for the layer build
  EXPECT_DOUBLE_EQ(s.G0SOIL(2), 4.0);
  EXPECT_EQ(s.TZDRAT(1), burmet::kSp0p01);
  EXPECT_EQ(s.QZDRAT(1), burmet::kSp0p05);
  EXPECT_EQ(s.TZDRAT(2), 0.02);
  EXPECT_DOUBLE_EQ(s.ZTQZ(2), 80.0);
}

TEST(READG2, NoPointLoadsStillReadsOneNumberEach) {
  InputBuilder in;
  // 585 is left as the builder has it. One number is still taken from each of these lines and
  // stored in element 1.
  in.set(590, "7").set(595, "3");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
  EXPECT_EQ(run.s().FRCLOD(1), 7.0);
  EXPECT_EQ(run.s().FRCDST(1), 3.0);
}

TEST(READG2, DivisionsSplitIntoEqualLayers) {
  InputBuilder in;
  // The first layer starts at 1.0, not at 0, which decides the thickness: (9 - 1) / 4 = 2 for
  // layers 1 to 4, where a start at 0 would give 2.25. Layers 5 to 10 get (21 - 9) / 6 = 2.
  in.set(235, "10").set(505, "1.0");
  in.set(801, "1 4 1 9.0 100 100 100");
  in.set(802, "5 10 2 21.0 0 101 200");
  ReaderRun run(in.text() /* manual p-y curves are asked for layers 5-10 */);
  burmet::READGE(*run.ctx);
  auto& s = run.s();
  // The run ends in an error, yet these values can be checked, because the divisions are already
  // split into layers when READG3 stops.
  for (int nl = 1; nl <= 4; ++nl) EXPECT_DOUBLE_EQ(s.ZBOTM(nl), 1.0 + 2.0 * nl);
  for (int nl = 5; nl <= 10; ++nl) EXPECT_DOUBLE_EQ(s.ZBOTM(nl), 9.0 + 2.0 * (nl - 4));
  // Layers 4 and 5 lie on either side of the border between the divisions, so an error of one
  // layer in the split would show here.
  EXPECT_EQ(s.LAYCOD(burmet::kLayTyp, 4), 1);
  EXPECT_EQ(s.LAYCOD(burmet::kLayTyp, 5), 2);
  EXPECT_EQ(s.LAYCOD(burmet::kLayTzCode, 10), 101);
  EXPECT_EQ(s.LAYCOD(burmet::kLayQzCode, 10), 200);
  // Layer 5 has PY-CODE 0 and no manual curve is given: READG3 stops on the missing line.
  EXPECT_EQ(s.IERR, 1);
  EXPECT_NE(run.log().find("LOCATION =   905"), std::string::npos) << run.log();
}

}  // namespace
