#include "terlan/model/input_reader.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/iostat.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

using terlantest::TerlanRun;

// The example input with some of its lines (1-based) replaced; a replacement holding "\n" inserts lines.
std::string mutated(const std::vector<std::pair<int, std::string>>& changes) {
  auto lines = terlantest::split_lines(terlantest::example_input());
  auto sorted = changes;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [line, text] : sorted) lines[static_cast<std::size_t>(line - 1)] = text;
  return terlantest::join_lines(lines);
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

constexpr const char* kCauseRead = " Error occurred while reading the bottom line :";
constexpr const char* kCauseEof = " An end-of-file was encountered at the bottom line :";
constexpr const char* kCauseLinerd = " The error was detected by SR/LINERD :";
constexpr const char* kCauseValue = " Non-accepted value(s) exist in the input :";

struct ErrorCase {
  const char* name;
  std::vector<std::pair<int, std::string>> changes;
  std::vector<std::string> messages;  // lines (or parts of lines) expected in the message log, in order
  const char* cause;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class READSPErrors : public testing::TestWithParam<ErrorCase> {};

// The whole initial road: TERLA1 reads the input and stops at the first error with the error exit, before
// any data file is opened.
TEST_P(READSPErrors, ReportsFirstErrorAndEndsBeforeDataFiles) {
  const ErrorCase& c = GetParam();
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), mutated(c.changes));
  for (const char* f : {"PILE.07", "SOIL.10", "LOAD.09"}) testsupport::write_file(run.dir.file(f), "");
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  std::size_t pos = 0;
  for (const std::string& m : c.messages) {
    const std::size_t at = mlg.find(m, pos);
    ASSERT_NE(at, std::string::npos) << "missing: [" << m << "]\n" << mlg;
    pos = at + m.size();
  }
  EXPECT_TRUE(contains(mlg, c.cause)) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
  EXPECT_FALSE(contains(mlg, "PILE INPUT FILE NAME"));
  EXPECT_FALSE(contains(mlg, "START OF PROGRAM"));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("MINDL.11")));
  EXPECT_TRUE(contains(run.lis(), " ERROR EXIT FROM TERLAN"));
}

const std::string kLong53(53, 'D');

INSTANTIATE_TEST_SUITE_P(
    Rules, READSPErrors,
    testing::Values(
        ErrorCase{"NoBlankBeforeControl", {{2, "X"}}, {" **** SR/READSP : NO BLANK LINE AT START OF \"CONTROL SECTION\"", "\n X\n"}, kCauseValue},
        ErrorCase{"NoBlankBeforeInterfaceFile", {{18, "  Y"}}, {"NO BLANK LINE AT START OF \"NAME AND TYPE OF MATRIX INT. FILE\"", "\n   Y\n"}, kCauseValue},
        ErrorCase{"NoBlankBeforePosition", {{23, "Z"}}, {"NO BLANK LINE AT START OF \"POSITION OF TERLAN/PILE GROUP\""}, kCauseValue},
        ErrorCase{"NoBlankBeforeInteraction", {{33, "Z"}}, {"NO BLANK LINE AT START OF \"INTERACTION AND PILE SCOUR\""}, kCauseValue},
        ErrorCase{"NoBlankBeforePointForces", {{39, "Z"}}, {"NO BLANK LINE AT START OF \"POINT FORCES SECTION\""}, kCauseValue},
        ErrorCase{"NoBlankBeforeLoads", {{43, "Z"}}, {"NO BLANK LINE AT START OF \"LOAD APPLICATION SECTION\""}, kCauseValue},
        ErrorCase{"UnreadableNumber", {{4, "ABC"}}, {" **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION =   105"}, kCauseLinerd},
        ErrorCase{"InfiniteFactor", {{4, "INF"}}, {"ERROR FROM SR/LINERD AT LOCATION =   105"}, kCauseLinerd},
        ErrorCase{"OverflowingCount", {{6, "1E999"}}, {"ERROR FROM SR/LINERD AT LOCATION =   115"}, kCauseLinerd},
        ErrorCase{"CommentInColumnTwoIsData", {{6, " C 2"}}, {"ERROR FROM SR/LINERD AT LOCATION =   115"}, kCauseLinerd},
        // A heading that begins with "C" is a comment line and vanishes from the copy: the lines after it
        // move up one location, and the jacket code 1 arrives as the load code 3.
        ErrorCase{"HeadingBeginningWithCVanishes", {{3, "CONTROL SECTION"}}, {" **** SR/READSP : LOAD FROM WODRIX CODE =    3"}, kCauseValue},
        ErrorCase{"NoPiles", {{6, "0"}}, {" **** SR/READSP : NUMBER OF PILES   NPH,MAX=    0  100"}, kCauseValue},
        ErrorCase{"TooManyPiles", {{6, "101"}}, {"NUMBER OF PILES   NPH,MAX=  101  100"}, kCauseValue},
        ErrorCase{"TooManyLoadedPiles", {{7, "3"}}, {" **** SR/READSP : NUMBER OF LOADED PILES  NLPH,NPH=    3    2"}, kCauseValue},
        ErrorCase{"NegativeLoadedPiles", {{7, "-1"}}, {"NUMBER OF LOADED PILES  NLPH,NPH=   -1    2"}, kCauseValue},
        ErrorCase{"JacketCodeTwo", {{8, "2"}}, {"JACK SET TO 0 OR 1 =>  'OLD' APPROXIMATE CALCULATION OF PILE", "                  SHEAR DEFORMATION.", " **** SR/READSP : JACKET CODE =    2"}, kCauseValue},
        ErrorCase{"LoadCode", {{9, "2"}}, {" **** SR/READSP : LOAD FROM WODRIX CODE =    2"}, kCauseValue},
        ErrorCase{"NoLayers", {{10, "0"}}, {" **** SR/READSP : SOIL LAYERS   LAYER,MAX=    0  100"}, kCauseValue},
        ErrorCase{"TooManyLayers", {{10, "101"}}, {"SOIL LAYERS   LAYER,MAX=  101  100"}, kCauseValue},
        ErrorCase{"NegativeDisplLevels", {{11, "-1"}}, {" **** SR/READSP : SOIL DISPL LEVELS   NSDSP,MAX=   -1   25"}, kCauseValue},
        ErrorCase{"TooManyDisplLevels", {{11, "26"}}, {" **** SR/READSP : SOIL DISPL LEVELS   NSDSP,MAX=   26   25"}, kCauseValue},
        ErrorCase{"NoLoadVectors", {{12, "0"}}, {" **** SR/READSP : LOAD VECTORS   NUMVEC,MAX=    0 5000"}, kCauseValue},
        ErrorCase{"TooManyLoadVectors", {{12, "5001"}}, {"LOAD VECTORS   NUMVEC,MAX= 5001 5000"}, kCauseValue},
        ErrorCase{"RestartUnits3", {{13, "3"}}, {" **** SR/READSP : ISTART CODE =    3"}, kCauseValue},
        ErrorCase{"RestartTens2", {{13, "20"}}, {"ISTART CODE =   20"}, kCauseValue},
        ErrorCase{"RestartNegative", {{13, "-1"}}, {"ISTART CODE =   -1"}, kCauseValue},
        ErrorCase{"SecondOrderCode", {{14, "2"}}, {" **** SR/READSP : ISECM CODE =    2"}, kCauseValue},
        ErrorCase{"DirectoryTooLong", {{20, kLong53}}, {" **** SR/READSP : TEXT TOO LONG AT LOCATION =  167", "\n  LENGTH,MAX=   53   52"}, kCauseValue},
        ErrorCase{"NameTooLong", {{21, "  " + kLong53 + "  "}}, {"TEXT TOO LONG AT LOCATION =  168", "  LENGTH,MAX=   53   52"}, kCauseValue},
        ErrorCase{"FormTooLong", {{22, "UNFORMATTEDX"}}, {"TEXT TOO LONG AT LOCATION =  169", "  LENGTH,MAX=   12   11"}, kCauseValue},
        ErrorCase{"UnknownForm", {{22, "BINARY"}}, {" *** ERROR *** FORMAT OF MATRIX INTERF. FILE IS NOT 'FORMATTED'/'UNFORMATTE\n", "'FELDOK', WHICH IT SHOULD BE. SPECIFIED: BINARY", "ERROR/WARNING STATUS IS:       -1", "ERROR/WARNING IN ROUTINE READSP"}, kCauseValue},
        ErrorCase{"FormInSmallLetters", {{22, "formatted"}}, {"SPECIFIED: formatted"}, kCauseValue},
        ErrorCase{"AlfaAndBeta", {{25, "30"}, {26, "10"}}, {" **** SR/READSP : BOTH ALFA AND BETA FOR SUPERSTRUCTURE SPECIFIED30.0000010.00000"}, kCauseValue},
        ErrorCase{"InteractionCodeHigh", {{35, "3"}}, {" **** SR/READSP : INTERACTION CODE INTER =    3"}, kCauseValue},
        ErrorCase{"InteractionCodeLow", {{35, "-3"}}, {"INTERACTION CODE INTER =   -3"}, kCauseValue},
        ErrorCase{"ScourFirstNotOne", {{38, "2 2 -1.5"}}, {" **** SR/READSP : PILE SCOUR LINE  1 :    2    2   -1.5000"}, kCauseValue},
        ErrorCase{"ScourFirstBelowOne", {{38, "0 2 0.0"}}, {"PILE SCOUR LINE  1 :    0    2    0.0000"}, kCauseValue},
        ErrorCase{"ScourBeyondLastPile", {{38, "1 3 0.0"}}, {"PILE SCOUR LINE  1 :    1    3    0.0000"}, kCauseValue},
        ErrorCase{"ScourFirstAfterLast", {{38, "1 1 0.0\n2 1 0.0"}}, {"PILE SCOUR LINE  2 :    2    1    0.0000"}, kCauseValue},
        ErrorCase{"TooManyPointForces", {{41, "46"}}, {" **** SR/READSP : POINT FORCES   IFRC,MAX=   46   45"}, kCauseValue},
        ErrorCase{"NegativePointForces", {{41, "-1"}}, {" **** SR/READSP : POINT FORCES   IFRC,MAX=   -1   45"}, kCauseValue},
        ErrorCase{"PointForceSequence", {{41, "1"}, {42, " NO\n2 0 0 -5 1 1 1"}}, {" **** SR/READSP : POINT FORCES SEQUENCE     1    2"}, kCauseValue},
        ErrorCase{"LoadVectorSequence", {{47, "2 2 0 1.0 0.0 0.0"}}, {" **** SR/READSP : LOAD VECTOR LINES SEQUENCE     1    2"}, kCauseValue},
        ErrorCase{"TooManyIncrements", {{47, "1 26 0 1.0 0.0 0.0"}}, {" **** SR/READSP : LOAD VECTOR INCRMNTS  N,NUMINC,MAX=    1   26   25"}, kCauseValue},
        ErrorCase{"NoIncrements", {{47, "1 0 0 1.0 0.0 0.0"}}, {"LOAD VECTOR INCRMNTS  N,NUMINC,MAX=    1    0   25"}, kCauseValue},
        ErrorCase{"KeepCode", {{47, "1 2 2 1.0 0.0 0.0"}}, {" **** SR/READSP : LOAD VECTOR KEEP CODE   N,KEEP=    1    2"}, kCauseValue},
        ErrorCase{"EndMarkerCutsInput", {{37, "END\n FIRST LAST LEVEL"}}, {" **** SR/READSP : END-OF-FILE AT LOCATION =   215"}, kCauseEof},
        ErrorCase{"EndMarkerBeforeNumbers", {{36, "END"}}, {"ERROR FROM SR/LINERD AT LOCATION =   210"}, kCauseLinerd}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

// A value that is no longer a finite number once multiplied by its unit factor (1e308 times 10) is refused:
// a scour level with its line's message, the other values as the read error at their location.
INSTANTIATE_TEST_SUITE_P(
    ScaledValues, READSPErrors,
    testing::Values(
        ErrorCase{"Distance", {{5, "10.0"}, {36, "1E308"}}, {"\n **** SR/READSP : FORMAT ERROR AT LOCATION =  210\n"}, kCauseRead},
        ErrorCase{"ScourLevel", {{5, "10.0"}, {38, "1 2 1E308"}}, {"\n **** SR/READSP : PILE SCOUR LINE  1 :    1    2"}, kCauseValue},
        ErrorCase{"PointForceLevel", {{5, "10.0"}, {41, "1"}, {42, " NO\n1 0 0 1E308 0 0 0"}},
                  {"\n **** SR/READSP : FORMAT ERROR AT LOCATION =  321\n"}, kCauseRead},
        ErrorCase{"PointForce", {{4, "10.0"}, {41, "1"}, {42, " NO\n1 0 0 0 0 0 -1E308"}},
                  {"\n **** SR/READSP : FORMAT ERROR AT LOCATION =  321\n"}, kCauseRead}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return std::string(i.param.name); });

struct WindowCase {
  const char* name;
  std::vector<std::pair<int, std::string>> changes;
  std::string shown;  // the numbered lines of the report
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }
class READSPWindow : public testing::TestWithParam<WindowCase> {};

// The report shows the last five lines of the scratch copy up to the failing one; a logical line that
// runs over two physical lines counts as two.
TEST_P(READSPWindow, ShowsLastFiveLinesUpToTheFailingOne) {
  TerlanRun run;
  run.input(mutated(GetParam().changes));
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n The  5 last lines read from the temporary input file are shown below.\n")) << mlg;
  EXPECT_TRUE(contains(mlg, GetParam().shown)) << mlg;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, READSPWindow,
    testing::Values(WindowCase{"ScratchLineTwelve", {{12, "0"}},
                               "    8 : 0\n    9 : 1\n   10 : 3\n   11 : 0\n   12 : 0\n"},
                    WindowCase{"AfterContinuedCosineRow", {{30, "1.0 0.0\n0.0"}, {35, "3"}},
                               "   32 : 0.0 -1.0 0.0\n   33 : 0.0 0.0 -1.0\n   34 : \n"
                               "   35 :  INTERACTION AND PILE SCOUR\n   36 : 3\n"}),
    [](const testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

// A read failure on a text line is a format error at its location (here the title, location 100).
TEST(READSP, ReadFailureOnTextLineIsFormatError) {
  TerlanRun run;
  run.input(terlantest::example_input());
  // The copy reads the 51 lines up to the end marker; the next read is the title's.
  run.fc.io.fail_after(platform::IoOp::Read, 52, EIO);
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  100\n")) << mlg;
  EXPECT_TRUE(contains(mlg, kCauseRead)) << mlg;
}

// A comment line ("C" or "*" in column 1) in the middle of a section is invisible to the reading; the
// line counter counts lines of the scratch copy.
TEST(READSP, CommentLinesAreDroppedFromTheCopy) {
  TerlanRun run;
  run.input(mutated({{5, "1.0\nC A COMMENT\n* ANOTHER ONE"}}));
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  EXPECT_EQ(run.ctx.rc().NPH, 2);
  EXPECT_EQ(run.ctx.line_count, 48);
}

// Line 1 is the title and is always copied, even when it begins with "END", "C" or "*".
TEST(READSP, TitleIsNeverTheEndMarker) {
  TerlanRun run;
  run.input(mutated({{1, "END BEARING CHECK"}}));
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  EXPECT_EQ(run.ctx.rc().TITLE, "END BEARING CHECK");
}

TEST(READSP, ExampleFillsTheRunArea) {
  TerlanRun run;
  run.input(terlantest::example_input());
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.TITLE, "TWO PILES, NO SUPERSTRUCTURE, LOADS FROM LOAD.09");
  EXPECT_EQ(rc.NPH, 2);
  EXPECT_EQ(rc.NLPH, 2);
  EXPECT_EQ(rc.JACK, 0);
  EXPECT_FALSE(rc.LNEWSH);
  EXPECT_EQ(rc.LOAPIL, 1);
  EXPECT_EQ(rc.LAYER, 3);
  EXPECT_EQ(rc.NUMVEC, 1);
  EXPECT_EQ(rc.IPRT1, 101);
  EXPECT_EQ(rc.JECHO, 1);
  EXPECT_EQ(rc.MISC(2), 1);
  EXPECT_EQ(rc.MFPATH, "./M21.JXB");
  EXPECT_EQ(rc.TFPATH, "./T1.FEM");
  EXPECT_EQ(rc.MFFORM, "UNFORMATTED");
  EXPECT_EQ(rc.TFFORM, "FORMATTED");
  EXPECT_FALSE(rc.NOPOS);
  const double want[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(rc.COS(i, j), want[i - 1][j - 1]) << i << "," << j;
  }
  EXPECT_EQ(rc.INTER, 2);
  EXPECT_EQ(rc.DISTIN, 30.0);
  EXPECT_EQ(rc.SCOUR, 0.0);
  EXPECT_EQ(rc.IFRC, 0);
  EXPECT_EQ(rc.ACCZ, 1.0);
  const terlan::LoadVector& lv = run.ctx.lvtab(1);
  EXPECT_EQ(lv.NUMINC, 2);
  EXPECT_EQ(lv.KEEP, 0);
  EXPECT_EQ(lv.VECFAC[0], 1.0);
  EXPECT_EQ(lv.VECFAC[1], 0.0);
  EXPECT_EQ(lv.VECFAC[2], 0.0);
  // JACK = 0: the matrix interface file name is not announced.
  EXPECT_FALSE(contains(run.mlg(), "MATRIX INTERFACE FILE NAME"));
}

TEST(READSP, JacketCodeElevenSelectsNewShearDeformation) {
  TerlanRun run;
  run.input(mutated({{8, "11"}, {22, "FELDOK"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.JACK, 1);
  EXPECT_TRUE(rc.LNEWSH);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : JACK SET TO 10 OR 11 =>  'NEW' 'CORRECT' CALCULATION OF PILE\n"
                            "                  SHEAR DEFORMATION.\n"));
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : MATRIX INTERFACE FILE NAME: ./M21.JXD\n")) << mlg;
}

TEST(READSP, BlankInterfaceTextsTakeDefaults) {
  TerlanRun run;
  run.input(mutated({{20, ""}, {21, "   "}, {22, ""}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.MFNAME, "M21");
  EXPECT_EQ(rc.MFFORM, "UNFORMATTED");
  EXPECT_EQ(rc.MFPATH, "M21.JXB");
  EXPECT_EQ(rc.TFPATH, "T1.FEM");
}

// The longest texts that fit their fields pass whole.
TEST(READSP, TextsOfFullFieldLengthPass) {
  TerlanRun run;
  const std::string dir(51, 'd');
  const std::string name(52, 'n');
  run.input(mutated({{20, " " + dir + "/ "}, {21, name}, {22, " UNFORMATTED"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.MFDIR, dir + "/");
  EXPECT_EQ(rc.MFNAME, name);
  EXPECT_EQ(rc.MFPATH, dir + "/" + name + ".JXB");
}

TEST(READSP, JechoOutsideRangeWarnsAndClamps) {
  for (const auto& [given, taken] : {std::pair{5, 1}, std::pair{-3, 0}}) {
    TerlanRun run;
    run.input(mutated({{16, std::to_string(given)}}));
    terlan::READSP(run.ctx, 0, 0);
    EXPECT_EQ(run.ctx.rc().IERR, 0);
    EXPECT_EQ(run.ctx.rc().JECHO, taken);
    const std::string field = given == 5 ? "    5" : "   -3";
    EXPECT_TRUE(contains(run.mlg(), "\n WARNING FROM SR/READSP :  JECHO =" + field + "\n")) << run.mlg();
  }
}

struct FactorCase {
  const char* given;
  double taken;
};
class READSPFactors : public testing::TestWithParam<FactorCase> {};

// The force and length factors are compared with the double 1e-6: a value just below it (but above 1e-6
// in single precision) is taken as 1.0, 1e-6 itself stays.
TEST_P(READSPFactors, BelowDoubleThresholdTakenAsOne) {
  TerlanRun run;
  run.input(mutated({{4, GetParam().given}, {5, GetParam().given}}));
  terlan::READSP(run.ctx, 0, 0);
  ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  EXPECT_EQ(run.ctx.rc().FFORCE, GetParam().taken) << GetParam().given;
  EXPECT_EQ(run.ctx.rc().FLENGT, GetParam().taken) << GetParam().given;
}

INSTANTIATE_TEST_SUITE_P(Values, READSPFactors,
                         testing::Values(FactorCase{"0.0000009", 1.0}, FactorCase{"-2", 1.0},
                                         FactorCase{"0.0000009999999999", 1.0}, FactorCase{"0.000001", 1e-6},
                                         FactorCase{"2.5", 2.5}));

// ALFA = 30 alone: the rotation by 30 degrees about X.
TEST(READSP, AlfaAloneGivesRotationAboutX) {
  TerlanRun run;
  run.input(mutated({{25, "30"}, {30, "0 0 0"}, {31, "0 0 0"}, {32, "0 0 0"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  const double c = std::sqrt(3.0) / 2.0;
  const double s = 0.5;
  const double want[3][3] = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rc.COS(i, j), want[i - 1][j - 1], 1e-15) << i << "," << j;
  }
  EXPECT_FALSE(contains(run.mlg(), "NEITHER"));
}

// BETA alone: rotation about Y, row 1 = (cos B, 0, sin B).
TEST(READSP, BetaAloneGivesRotationAboutY) {
  TerlanRun run;
  run.input(mutated({{26, "90"}, {30, "0 0 0"}, {31, "0 0 0"}, {32, "0 0 0"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0);
  const double want[3][3] = {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rc.COS(i, j), want[i - 1][j - 1], 1e-15) << i << "," << j;
  }
}

TEST(READSP, NoPositionGivesAlfa180) {
  TerlanRun run;
  run.input(mutated({{30, "0 0 0"}, {31, "0 0 0"}, {32, "0 0 0"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.ALFA, 180.0);
  const double want[3][3] = {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rc.COS(i, j), want[i - 1][j - 1], 1e-15) << i << "," << j;
  }
  EXPECT_TRUE(contains(run.mlg(), "\n\n\n **** SR/READSP : NEITHER ALFA/BETA, NOR DIRCOS SPECIFIED FOR SUPERSTRUCTURE\n"
                                  "                  ALFA= 180.0 DEGR. USED AS DEFAULT.\n\n\n"))
      << run.mlg();
}

// Angle and cosines together: the note, and the given cosines stay (not normalised).
TEST(READSP, AngleAndCosinesKeepCosines) {
  TerlanRun run;
  run.input(mutated({{25, "30"}, {30, "2 0 0"}}));
  terlan::READSP(run.ctx, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.COS(1, 1), 2.0);
  EXPECT_EQ(rc.COS(2, 2), -1.0);
  EXPECT_TRUE(contains(run.mlg(), " **** SR/READSP : BOTH ALFA/BETA, AND DIRCOS SPECIFIED FOR SUPERSTRUCTURE\n"
                                  "                THE DIRECTION COSINES ARE USED\n"));
}

// The position values count as given from 1e-6 in single precision (9.999999974752427e-7) on: a value
// between that and the double 1e-6 is an angle, one below it is none.
TEST(READSP, PositionThresholdIsSinglePrecision) {
  for (const auto& [alfa, given] : {std::pair{"0.000000999999999", true}, std::pair{"0.0000009999999", false}}) {
    TerlanRun run;
    run.input(mutated({{25, alfa}, {30, "0 0 0"}, {31, "0 0 0"}, {32, "0 0 0"}}));
    terlan::READSP(run.ctx, 0, 0);
    ASSERT_EQ(run.ctx.rc().IERR, 0);
    EXPECT_EQ(run.ctx.rc().ALFA == 180.0, !given) << alfa;
    EXPECT_EQ(contains(run.mlg(), "NEITHER ALFA/BETA"), !given) << alfa;
  }
}

TEST(READSP, TwoScourLinesCoverFivePiles) {
  TerlanRun run;
  run.input(mutated({{5, "2.0"}, {6, "5"}, {38, "1 3 -20\n4 5 -25"}}));
  terlan::READSP(run.ctx, 0, 0);
  ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(run.ctx.pforce.SCOURL(p), -40.0);
  for (int p = 4; p <= 5; ++p) EXPECT_EQ(run.ctx.pforce.SCOURL(p), -50.0);
  EXPECT_EQ(run.ctx.rc().SCOUR, -50.0);
  EXPECT_EQ(run.ctx.rc().DISTIN, 60.0);
}

TEST(READSP, PointForcesScaledAndWarnedBelowSoilSurface) {
  TerlanRun run;
  run.input(mutated({{4, "10"}, {5, "2"}, {41, "2"}, {42, " FORCES\n1 1 2 3 4 5 6\n2 0 0 -5 1 1 1"}}));
  terlan::READSP(run.ctx, 0, 0);
  ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  const terlan::PFORCE& pf = run.ctx.pforce;
  EXPECT_EQ(pf.PFX(1), 2.0);
  EXPECT_EQ(pf.PFY(1), 4.0);
  EXPECT_EQ(pf.PFZ(1), 6.0);
  EXPECT_EQ(pf.PFFX(1), 40.0);
  EXPECT_EQ(pf.PFFY(1), 50.0);
  EXPECT_EQ(pf.PFFZ(1), 60.0);
  EXPECT_EQ(pf.PFZ(2), -10.0);
  const std::string warning =
      "\n WARNING FROM SR/READSP : POINT FORCES Z-LEVEL :\n FORCE, Z-LEV, SOIL SURF =    2      -10.000        0.000\n";
  EXPECT_TRUE(contains(run.mlg(), warning)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), warning)) << run.lis();
  EXPECT_EQ(run.mlg().find("POINT FORCES Z-LEVEL"), run.mlg().rfind("POINT FORCES Z-LEVEL"));
}

// ---- increment lines ----------------------------------------------------------------------------------

struct IncrementRun : TerlanRun {
  explicit IncrementRun(const std::string& text) {
    input(text);
    terlan::READSP(ctx, 0, 0);
  }
};

TEST(READSPIncrement, ReadsLinesInSequence) {
  IncrementRun run(terlantest::example_input());
  ASSERT_EQ(run.ctx.rc().IERR, 0);
  terlan::READSP(run.ctx, 1, 1);
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.INCRD, 1);
  EXPECT_EQ(rc.MAXIT, 30);
  EXPECT_EQ(rc.QTOT, 0.5);
  EXPECT_EQ(rc.CONV, 0.001);
  terlan::READSP(run.ctx, 1, 2);
  EXPECT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.INCRD, 2);
  EXPECT_EQ(rc.QTOT, 1.0);
  EXPECT_EQ(run.ctx.increment_lines, 2);
}

TEST(READSPIncrement, MiscCodesAndLengthFactor) {
  IncrementRun run(mutated({{5, "2"}, {49, "1 1 30 4 5 0 0.5 0.01 6 7 8 9 10 11"}}));
  terlan::READSP(run.ctx, 1, 1);
  const terlan::RUNCOM& rc = run.ctx.rc();
  ASSERT_EQ(rc.IERR, 0) << run.mlg();
  EXPECT_EQ(rc.IPRT2, 4);
  EXPECT_EQ(rc.IPRT3, 5);
  EXPECT_EQ(rc.CONV, 0.02);
  for (int j = 6; j <= 11; ++j) EXPECT_EQ(rc.MISC(j), j);
}

// The increment lines are read at location 600 + k: the second line at 602.
TEST(READSPIncrement, SecondLineReadAtLocation602) {
  IncrementRun run(mutated({{50, "1 2 30"}}));
  terlan::READSP(run.ctx, 1, 1);
  ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  terlan::READSP(run.ctx, 1, 2);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION =   602\n")) << mlg;
  EXPECT_TRUE(contains(mlg, kCauseLinerd));
}

// The convergence criterion is compared with 1e-6 in single precision: a value just below the double
// 1e-6 but above the single one stays, a value below both becomes the default with the warning.
TEST(READSPIncrement, ConvergenceThresholdIsSinglePrecision) {
  for (const auto& [conv, kept] : {std::pair{"0.000000999999999", true}, std::pair{"0.0000009999999", false}}) {
    IncrementRun run(mutated({{49, std::string("1 1 30 0 0 0 0.5 ") + conv + " 0 0 0 0 0 0"}}));
    terlan::READSP(run.ctx, 1, 1);
    ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
    EXPECT_EQ(run.ctx.rc().CONV == 0.0010000000474974513, !kept) << conv;
    EXPECT_EQ(contains(run.mlg(), "\"CONV\" CHANGED TO"), !kept) << conv;
  }
}

TEST(READSPIncrement, ZeroConvergenceBecomesSinglePrecisionDefault) {
  IncrementRun run(mutated({{49, "1 1 30 0 0 0 0.5 0 0 0 0 0 0 0"}}));
  terlan::READSP(run.ctx, 1, 1);
  EXPECT_EQ(run.ctx.rc().IERR, 0);
  EXPECT_EQ(run.ctx.rc().CONV, 0.0010000000474974513);
  EXPECT_TRUE(contains(run.mlg(), "\n WARNING FROM SR/READSP : \"CONV\" CHANGED TO   0.00100\n")) << run.mlg();
}

struct IncrementError {
  const char* name;
  std::string line601;
  std::int32_t lc, inc;
  std::vector<std::string> messages;
};
void PrintTo(const IncrementError& c, std::ostream* os) { *os << c.name; }

class READSPIncrementErrors : public testing::TestWithParam<IncrementError> {};

TEST_P(READSPIncrementErrors, ReportsAndSetsIerr) {
  const IncrementError& c = GetParam();
  IncrementRun run(mutated({{49, c.line601}}));
  ASSERT_EQ(run.ctx.rc().IERR, 0);
  terlan::READSP(run.ctx, c.lc, c.inc);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  for (const auto& m : c.messages) EXPECT_TRUE(contains(mlg, m)) << m << "\n" << mlg;
  EXPECT_TRUE(contains(mlg, kCauseValue) || contains(mlg, kCauseLinerd));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, READSPIncrementErrors,
    testing::Values(
        IncrementError{"Sequence", "1 2 30 0 0 0 0.5 0.001 0 0 0 0 0 0", 1, 1,
                       {"\n **** SR/READSP : LOAD INCREMENT LINE SEQUENCE ERROR\n"
                        " VECTOR,INCR=    1    2   EXPECTED VALUES=    1    1\n"}},
        IncrementError{"MaxitAbove100", "1 1 101 0 0 0 0.5 0.001 0 0 0 0 0 0", 1, 1,
                       {" **** SR/READSP : LOAD INCREMENT LINE   MAXIT=  101"}},
        IncrementError{"MaxitNegative", "1 1 -1 0 0 0 0.5 0.001 0 0 0 0 0 0", 1, 1,
                       {" **** SR/READSP : LOAD INCREMENT LINE   MAXIT=   -1"}},
        IncrementError{"TracePileBeyondLast", "1 1 30 0 0 3 0.5 0.001 0 0 0 0 0 0", 1, 1,
                       {" **** SR/READSP : LOAD INCREMENT LINE   NPRTC,MAX=    3    2"}},
        IncrementError{"TracePileNegative", "1 1 30 0 0 -1 0.5 0.001 0 0 0 0 0 0", 1, 1,
                       {" **** SR/READSP : LOAD INCREMENT LINE   NPRTC,MAX=   -1    2"}},
        IncrementError{"TooFewValues", "1 1 30", 1, 1, {"ERROR FROM SR/LINERD AT LOCATION =   601"}}),
    [](const testing::TestParamInfo<IncrementError>& i) { return std::string(i.param.name); });

// With ISTART 0 an error on a later increment line opens RESTART.17 new for the values computed so far;
// an error on the very first line does not.
TEST(READSPIncrement, ErrorAfterFirstLineOpensRestartFile) {
  {
    IncrementRun run(mutated({{49, "1 1 101 0 0 0 0.5 0.001 0 0 0 0 0 0"}}));
    terlan::READSP(run.ctx, 1, 1);
    EXPECT_EQ(run.ctx.rc().IERR, 1);
    EXPECT_FALSE(run.ctx.nf17_open);
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("RESTART.17")));
  }
  {
    IncrementRun run(mutated({{50, "1 2 101 0 0 0 0.5 0.001 0 0 0 0 0 0"}}));
    terlan::READSP(run.ctx, 1, 1);
    ASSERT_EQ(run.ctx.rc().IERR, 0);
    terlan::READSP(run.ctx, 1, 2);
    EXPECT_EQ(run.ctx.rc().IERR, 1);
    EXPECT_TRUE(run.ctx.nf17_open);
    EXPECT_FALSE(run.ctx.nf17_read_only);
    EXPECT_TRUE(run.fc.io.is_open(17));
    EXPECT_TRUE(testsupport::file_exists(run.dir.file("RESTART.17")));
  }
}

TEST(READSPIncrement, FailedRestartOpenIsReported) {
  IncrementRun run(mutated({{50, "1 2 101 0 0 0 0.5 0.001 0 0 0 0 0 0"}}));
  terlan::READSP(run.ctx, 1, 1);
  ASSERT_EQ(run.ctx.rc().IERR, 0);
  run.fc.io.fail_after(platform::IoOp::Open, 1, ENOSPC);
  terlan::READSP(run.ctx, 1, 2);
  EXPECT_EQ(run.ctx.rc().IERR, platform::iostat::kNoSpace);
  EXPECT_FALSE(run.ctx.nf17_open);
  EXPECT_TRUE(contains(run.mlg(),
                       "\n **** SR/READSP : FILE \"RESTART.17\" NOT POSSIBLE TO OPEN. THEREFORE RESTART\n"
                       "                  AFTER FORMAT ERROR WITH CALCULATED VALUES FROM THIS RUN IS\n"
                       "                  NOT POSSIBLE. IERR=  608\n"))
      << run.mlg();
}

// ---- scaled values, failed reads of the input, failed writes of the copy ---------------------------

// The largest products that are still finite are taken as they are: the check refuses only what overflows.
TEST(READSP, ScaledValuesUpToTheLargestFiniteAreTaken) {
  TerlanRun run;
  run.input(mutated({{5, "10.0"}, {36, "1.7E307"}, {49, "1 1 30 0 0 0 0.5 1.7E307 0 0 0 0 0 0"}}));
  terlan::READSP(run.ctx, 0, 0);
  ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  EXPECT_EQ(run.ctx.rc().DISTIN, 1.7e307 * 10.0);
  EXPECT_TRUE(std::isfinite(run.ctx.rc().DISTIN));
  terlan::READSP(run.ctx, 1, 1);
  EXPECT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
  EXPECT_EQ(run.ctx.rc().CONV, 1.7e307 * 10.0);
}

// A convergence criterion that overflows with the length factor is refused at its increment line and is
// not stored.
TEST(READSPIncrement, ConvergenceBeyondFiniteIsRefused) {
  IncrementRun run(mutated({{5, "10.0"}, {49, "1 1 30 0 0 0 0.5 1E308 0 0 0 0 0 0"}}));
  ASSERT_EQ(run.ctx.rc().IERR, 0);
  terlan::READSP(run.ctx, 1, 1);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  601\n")) << mlg;
  EXPECT_TRUE(contains(mlg, kCauseRead));
  EXPECT_TRUE(std::isfinite(run.ctx.rc().CONV));
}

// A read of TERLAN.INP that fails ends the copy there; the reader reports the read error at the location
// it reaches on the missing line (a text line, a value line, a line continued across the cut, an increment
// line read later), never an end of file of the user's input.
struct CutCase {
  const char* name;
  std::vector<std::pair<int, std::string>> changes;
  int failing_read;      // the read of TERLAN.INP that fails, counted from the first (line n)
  int increments;        // increment lines read after the initial read (the last one fails)
  std::string message;
};
void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
class READSPCutInput : public testing::TestWithParam<CutCase> {};

TEST_P(READSPCutInput, ReadErrorAtTheLocationReached) {
  const CutCase& c = GetParam();
  TerlanRun run;
  run.input(mutated(c.changes));
  run.fc.io.fail_after(platform::IoOp::Read, c.failing_read, EIO);
  terlan::READSP(run.ctx, 0, 0);
  for (int inc = 1; inc <= c.increments; ++inc) {
    ASSERT_EQ(run.ctx.rc().IERR, 0) << run.mlg();
    terlan::READSP(run.ctx, 1, inc);
  }
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, c.message)) << mlg;
  EXPECT_TRUE(contains(mlg, kCauseRead)) << mlg;
  EXPECT_FALSE(contains(mlg, "SR/READSP : END-OF-FILE")) << mlg;
  EXPECT_FALSE(contains(mlg, "ERROR FROM SR/LINERD")) << mlg;
}
INSTANTIATE_TEST_SUITE_P(
    Places, READSPCutInput,
    testing::Values(
        CutCase{"Title", {}, 1, 0, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  100\n"},
        CutCase{"ValueLine", {}, 5, 0, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  110\n"},
        CutCase{"SectionHeading", {}, 19, 0, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  166\n"},
        CutCase{"ContinuedCosineRow", {{30, "1.0 0.0\n0.0"}}, 31, 0,
                "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  175\n"},
        CutCase{"SecondIncrementLine", {}, 50, 2, "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  602\n"}),
    [](const testing::TestParamInfo<CutCase>& i) { return std::string(i.param.name); });

// A line longer than the record limit (here one without a line end at all) is the read status 22 of the
// platform; the copy ends before it and the reader reports it at the next value's location.
TEST(READSP, RecordBeyondTheLimitIsAReadError) {
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines.resize(16);
  std::string text = terlantest::join_lines(lines) + std::string(70000, '1');
  TerlanRun run;
  run.input(text);
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.input_copy.read_status, platform::iostat::kInputRecordTooLong);
  EXPECT_EQ(run.ctx.input_copy.lines, 16);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_TRUE(contains(run.mlg(), "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  165\n")) << run.mlg();
}

// A device without line ends as the input: the reading ends (within the record limit) with the read error
// at the title.
TEST(READSP, DeviceWithoutLineEndsIsAReadError) {
  TerlanRun run;
  ASSERT_EQ(::symlink("/dev/zero", run.dir.file("TERLAN.INP").c_str()), 0);
  platform::OpenRequest inp;
  inp.path = "TERLAN.INP";
  inp.status = "OLD";
  ASSERT_EQ(run.fc.io.open(run.ctx.rc().nftab.NF5, inp), 0);
  platform::OpenRequest tmp;
  tmp.status = "SCRATCH";
  ASSERT_EQ(run.fc.io.open(run.ctx.rc().nftab.NF26, tmp), 0);
  terlan::READSP(run.ctx, 0, 0);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_EQ(run.ctx.input_copy.read_status, platform::iostat::kInputRecordTooLong);
  EXPECT_TRUE(contains(run.mlg(), "\n **** SR/READSP : FORMAT ERROR AT LOCATION =  100\n")) << run.mlg();
}

// A failed write of the scratch copy (the first line, a later one) is the write failure it is: the unit
// and the status, IERR the status, the run's error end with it; no end-of-file report about the user's
// intact input and no report of lines read.
class READSPCopyWrite : public testing::TestWithParam<int> {};

TEST_P(READSPCopyWrite, ReportedWithItsStatus) {
  TerlanRun run(false);
  testsupport::write_file(run.dir.file("TERLAN.INP"), terlantest::example_input());
  // Nothing is written before the copy in the run's road; the n-th write is the copy's n-th line.
  run.fc.io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  const std::int32_t code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  EXPECT_EQ(code, platform::iostat::kNoSpace);
  EXPECT_NE(platform::exit_status(code), 0);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n **** SR/READSP : WRITE ERROR ON UNIT   26  IERR=  608\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "END-OF-FILE")) << mlg;
  EXPECT_FALSE(contains(mlg, "last lines read")) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
}
INSTANTIATE_TEST_SUITE_P(Lines, READSPCopyWrite, testing::Values(1, 30));

}  // namespace
