// Input reader of the soil-curve generator: the comment-free copy, the first four sections and their
// rules, the error end with its line report.
#include "burmet/input_reader.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "burmet/constants.hpp"
#include "tests/burmet/burmet_input.hpp"

namespace {

using burmet_test::InputBuilder;
using burmet_test::ReaderRun;

std::string scratch_copy(ReaderRun& run) {
  run.fc.io.rewind(15);
  std::string all;
  std::string line;
  while (run.fc.io.read_line(15, line) == 0) all += platform::trimmed(line) + "\n";
  return all;
}

// The bottom line of the report: "nnnnn : text".
std::string report_line(int number, std::string_view text) {
  return platform::format_line("(I5,' : ',A)", platform::out_items(number, text));
}

TEST(READGE, ReadsTheSmallCase) {
  ReaderRun run(InputBuilder().text());
  burmet::READGE(*run.ctx);
  auto& s = run.s();
  ASSERT_EQ(s.IERR, 0) << run.log();
  EXPECT_EQ(s.LABEL, "SMALL TWO-LAYER CASE");
  EXPECT_EQ(s.NUMTYP, 2);
  EXPECT_EQ(s.NUMLAY, 2);
  EXPECT_EQ(s.NUMDIA, 2);
  EXPECT_DOUBLE_EQ(s.DIAM(2), 2.0);
  EXPECT_DOUBLE_EQ(s.ATMPRS, 101.3);
  EXPECT_DOUBLE_EQ(s.ZWATER, -50.0);
  EXPECT_DOUBLE_EQ(s.ZBOTM(1), 10.0);
  EXPECT_DOUBLE_EQ(s.ZBOTM(2), 40.0);
  EXPECT_EQ(s.LAYCOD(burmet::kLayTyp, 2), 2);
  EXPECT_EQ(s.LAYCOD(burmet::kLayQzCode, 1), 100);
  // Defaults of the soil-type row, in their widened single-precision values.
  EXPECT_EQ(s.EPS50(1), burmet::kSp0p01);
  EXPECT_EQ(s.EPS50(2), 0.02);
  EXPECT_EQ(s.APIJ(1), 0.25);
  EXPECT_EQ(s.TRTMAX(1), 1.0);
  EXPECT_EQ(s.TZZRES(1), burmet::kSp0p1);
  EXPECT_EQ(run.log().find("****"), std::string::npos) << run.log();
}

TEST(READGE, CopyDropsCommentsAndStopsAtEnd) {
  InputBuilder in;
  in.set(0, "C LABEL THAT LOOKS LIKE A COMMENT" + std::string(60, '.'));  // longer than 80: cut
  in.insert_after(215, {"* a comment", "C another comment"});
  // A blank line with characters beyond column 80 counts as blank.
  in.set(300, std::string(85, ' ') + "X");
  ReaderRun run(in.text() + "garbage after the end line\n");
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
  const std::string copy = scratch_copy(run);
  EXPECT_EQ(copy.substr(0, copy.find('\n')), "C LABEL THAT LOOKS LIKE A COMMENT" + std::string(47, '.'));
  EXPECT_EQ(copy.find("comment"), std::string::npos);
  EXPECT_EQ(copy.find("garbage"), std::string::npos);
  EXPECT_EQ(copy.find("END"), std::string::npos);
}

TEST(READGE, LowerCaseCIsNoComment) {
  InputBuilder in;
  in.insert_after(215, {"c not a comment"});
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_NE(scratch_copy(run).find("c not a comment\n"), std::string::npos);
  EXPECT_EQ(run.s().IERR, 1);  // the line is read as the value of 220
  EXPECT_NE(run.log().find(" **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   220"), std::string::npos);
}

TEST(READGE, EndAsFirstLineLeavesTheCopyEmpty) {
  ReaderRun run("END\n" + InputBuilder().text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find(" **** SR/READGE : END-OF-FILE AT LOCATION =   200"), std::string::npos) << log;
  EXPECT_NE(log.find(" The  1 last lines read from the temporary input file are shown below."), std::string::npos);
  EXPECT_NE(log.find(" An end-of-file was encountered at the bottom line :"), std::string::npos);
  EXPECT_EQ(run.log_lines().back(), "    1 : ");
}

// A rule of the first four sections: the replaced line, the message and the line the report ends on.
struct RuleCase {
  const char* name;
  int location;
  const char* text;
  const char* message;  // empty: accepted
  int bottom;           // location of the report's bottom line
};

class READGERules : public testing::TestWithParam<RuleCase> {};

TEST_P(READGERules, MessageAndReport) {
  const RuleCase& c = GetParam();
  InputBuilder in;
  in.set(c.location, c.text);
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  if (std::string_view(c.message).empty()) {
    EXPECT_EQ(run.s().IERR, 0) << log;
    return;
  }
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(log.find(std::string("\n") + c.message + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Non-accepted value(s) exist in the input :"), std::string::npos) << log;
  const int bottom = in.line_of(c.bottom);
  EXPECT_EQ(run.log_lines().back().substr(0, 8), report_line(bottom, "").substr(0, 8)) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, READGERules,
    testing::Values(
        // The control values 225-270 are all read before their rules run.
        RuleCase{"NumtypAbove", 225, "101", " **** SR/READGE : NUMTYP ERROR  NUMTYP,MAX=  101  100", 270},
        RuleCase{"NumtypZero", 225, "0", " **** SR/READGE : NUMTYP ERROR  NUMTYP,MAX=    0  100", 270},
        RuleCase{"Numtqz", 230, "0", " **** SR/READGE : NUMTQZ ERROR  NUMTQZ,MAX=    0  100", 270},
        RuleCase{"Numlay", 235, "101", " **** SR/READGE : NUMLAY ERROR  NUMLAY,MAX=  101  100", 270},
        RuleCase{"Numdsp", 240, "26", " **** SR/READGE : NUMDSP ERROR  NUMDSP,MAX=   26   25", 270},
        RuleCase{"NumdspNegative", 240, "-1", " **** SR/READGE : NUMDSP ERROR  NUMDSP,MAX=   -1   25", 270},
        RuleCase{"Midbot", 245, "3", " **** SR/READGE : MIDBOT ERROR  MIDBOT =     3", 270},
        RuleCase{"Gamwat", 250, "0", " **** SR/READGE : GAMWAT ERROR  GAMWAT =      0.000", 270},
        RuleCase{"Atmprs", 252, "-1", " **** SR/READGE : ATMPRS ERROR  ATMPRS =    -1.000", 270},
        RuleCase{"Sftphi", 305, "0", " **** SR/READGE : SFTPHI ERROR  SFTPHI =     0.000", 320},
        RuleCase{"Sfsu", 310, "0", " **** SR/READGE : SFSU ERROR  SFSU =     0.000", 320},
        RuleCase{"Sfskf", 315, "0", " **** SR/READGE : SFSKF ERROR  SFSKF =     0.000", 320},
        RuleCase{"Sfsigt", 320, "0", " **** SR/READGE : SFSIGT ERROR  SFSIGT =     0.000", 320},
        RuleCase{"NumdiaZero", 405, "0", " **** SR/READGE : NUMDIA ERROR  NUMDIA,MAX=    0   50", 425},
        RuleCase{"EqualDiameters", 410, "2.0 2.0", " **** SR/READGE : DIAM SEQUENCE ERROR     2.000     2.000", 425},
        RuleCase{"Esol1", 420, "-1", " **** SR/READGE : ESOL0,ESOL1 ERROR     0.000    -1.000", 425},
        RuleCase{"PosavrAbove", 425, "0.5001", " **** SR/READGE : POSAVR ERROR     0.500", 425},
        RuleCase{"PosavrWidenedLimit", 425, "0.5000100135803223", "", 0},
        RuleCase{"PosavrNegative", 425, "-0.01", " **** SR/READGE : POSAVR ERROR    -0.010", 425},
        RuleCase{"Scrgen", 510, "-1", " **** SR/READGE : SCRGEN,SCRLOC ERROR    -1.000     0.000", 530},
        RuleCase{"LocalAboveGeneral", 510, "2", " **** SR/READGE : SCRGEN,SCRLOC ERROR     2.000     0.000", 530},
        RuleCase{"SlopeSteep", 520, "89.91", " **** SR/READGE : LOCAL SCOUR SLOPE ERROR    89.910", 530},
        RuleCase{"SlopeWidenedLimit", 520, "89.9000015258789", "", 0},
        RuleCase{"SlopeNegative", 520, "-1", " **** SR/READGE : LOCAL SCOUR SLOPE ERROR    -1.000", 530},
        RuleCase{"Gampwp", 530, "21.0", " **** SR/READGE : GAMPWP,GAMMAW ERROR    21.000    10.000", 530},
        RuleCase{"GampwpWidenedLimit", 530, "20.999999046325684", "", 0},
        RuleCase{"GampwpNegative", 530, "-1", " **** SR/READGE : GAMPWP,GAMMAW ERROR    -1.000    10.000", 530}),
    [](const testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

// Several faults at once: the section's values are all read before its rules run, and the rules run in
// their fixed order, so the message is that of the first rule that fails and no later one is written.
struct OrderCase {
  const char* name;
  std::vector<std::pair<int, std::string>> lines;
  const char* first;
  const char* absent;
};
class READGERuleOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(READGERuleOrder, FirstFailedRuleOnly) {
  const OrderCase& c = GetParam();
  InputBuilder in;
  for (const auto& [location, text] : c.lines) in.set(location, text);
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(log.find(std::string("\n") + c.first + "\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(c.absent), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Sections, READGERuleOrder,
    testing::Values(
        OrderCase{"ControlReadWhole", {{225, "0"}, {270, "x"}},
                  " **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   270", "NUMTYP ERROR"},
        OrderCase{"NumtypBeforeNumlay", {{225, "0"}, {235, "0"}},
                  " **** SR/READGE : NUMTYP ERROR  NUMTYP,MAX=    0  100", "NUMLAY ERROR"},
        OrderCase{"NumdspBeforeMidbot", {{240, "30"}, {245, "0"}},
                  " **** SR/READGE : NUMDSP ERROR  NUMDSP,MAX=   30   25", "MIDBOT ERROR"},
        OrderCase{"MidbotBeforeGamwat", {{245, "3"}, {250, "0"}},
                  " **** SR/READGE : MIDBOT ERROR  MIDBOT =     3", "GAMWAT ERROR"},
        OrderCase{"AtmprsBeforeSustifWarning", {{252, "0"}, {260, "0"}},
                  " **** SR/READGE : ATMPRS ERROR  ATMPRS =     0.000", "SUSTIF"},
        OrderCase{"GamwatBeforeJprintWarning", {{250, "0"}, {265, "7"}},
                  " **** SR/READGE : GAMWAT ERROR  GAMWAT =      0.000", "JPRINT"},
        OrderCase{"MaterialReadWhole", {{305, "0"}, {320, "x"}},
                  " **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   320", "SFTPHI ERROR"},
        OrderCase{"SftphiBeforeSfsigt", {{305, "0"}, {320, "0"}},
                  " **** SR/READGE : SFTPHI ERROR  SFTPHI =     0.000", "SFSIGT ERROR"},
        OrderCase{"DiameterSectionReadWhole", {{405, "0"}, {425, "x"}},
                  " **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   425", "NUMDIA ERROR"},
        OrderCase{"NumdiaBeforePosavr", {{405, "0"}, {410, "1.0"}, {425, "0.6"}},
                  " **** SR/READGE : NUMDIA ERROR  NUMDIA,MAX=    0   50", "POSAVR ERROR"},
        OrderCase{"DiametersBeforeEsol1", {{410, "2.0 1.0"}, {420, "-1"}},
                  " **** SR/READGE : DIAM SEQUENCE ERROR     2.000     1.000", "ESOL0,ESOL1 ERROR"},
        OrderCase{"Esol1BeforePosavr", {{420, "-1"}, {425, "0.6"}},
                  " **** SR/READGE : ESOL0,ESOL1 ERROR     0.000    -1.000", "POSAVR ERROR"},
        OrderCase{"SurfaceReadWhole", {{510, "-1"}, {530, "x"}},
                  " **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   530", "SCRGEN,SCRLOC ERROR"},
        OrderCase{"ScourDepthBeforeSlope", {{510, "-1"}, {520, "95"}},
                  " **** SR/READGE : SCRGEN,SCRLOC ERROR    -1.000     0.000", "SLOPE ERROR"},
        OrderCase{"SlopeBeforeGampwp", {{520, "95"}, {530, "30"}},
                  " **** SR/READGE : LOCAL SCOUR SLOPE ERROR    95.000", "GAMPWP,GAMMAW ERROR"}),
    [](const testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// Every value line is named by its location code when LINERD refuses it.
class READGELocations : public testing::TestWithParam<int> {};

TEST_P(READGELocations, LinerdErrorNamesTheLine) {
  InputBuilder in;
  in.set(GetParam(), "x");
  burmet_test::expect_linerd_error(in, "READGE", GetParam(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(Values, READGELocations,
                         testing::Values(215, 220, 225, 245, 252, 255, 265, 270, 305, 320, 405, 410, 415, 425, 505,
                                         520, 530));

TEST(READGE, LocalScourNeedsASlope) {
  InputBuilder in;
  in.set(515, "2.0");  // local scour deeper than the general one, slope 0
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find(" **** SR/READGE : LOCAL SCOUR SLOPE ERROR     0.000"), std::string::npos);

  // The least slope is 0.1 in single precision (0.10000000149011612): 0.1 as read lies below it.
  for (const auto& [slope, accepted] : {std::pair<const char*, bool>{"0.1", false}, {"0.10000000149011612", true}}) {
    InputBuilder sloped;
    sloped.set(515, "2.0").set(520, slope);
    ReaderRun r(sloped.text());
    burmet::READGE(*r.ctx);
    EXPECT_EQ(r.s().IERR, accepted ? 0 : 1) << slope << r.log();
  }

  InputBuilder same;  // SCRLOC = SCRGEN with slope 0 is accepted
  same.set(510, "2.0").set(515, "2.0");
  ReaderRun ok(same.text());
  burmet::READGE(*ok.ctx);
  EXPECT_EQ(ok.s().IERR, 0) << ok.log();
}

struct WarningCase {
  int location;
  const char* text;
  const char* message;
};
class READGEWarnings : public testing::TestWithParam<WarningCase> {};

TEST_P(READGEWarnings, WarnAndGoOn) {
  InputBuilder in;
  in.set(GetParam().location, GetParam().text);
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
  EXPECT_NE(run.log().find(std::string("\n") + GetParam().message + "\n"), std::string::npos) << run.log();
}

INSTANTIATE_TEST_SUITE_P(
    Control, READGEWarnings,
    testing::Values(WarningCase{260, "0", " **** WARNING FROM SR/READGE : SUSTIF =      0.000"},
                    WarningCase{260, "1013.1", " **** WARNING FROM SR/READGE : SUSTIF =   1013.100"},
                    WarningCase{265, "5", " **** WARNING FROM SR/READGE : JPRINT =    5"},
                    WarningCase{270, "-3", " **** WARNING FROM SR/READGE : JECHO =   -3"}));

TEST(READGE, SwitchesAreClampedAndFactorsDefaulted) {
  InputBuilder in;
  in.set(215, "0").set(220, "-2").set(265, "5").set(270, "-3");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
  EXPECT_EQ(run.s().FORFAC, 1.0);
  EXPECT_EQ(run.s().LENFAC, 1.0);
  EXPECT_EQ(run.s().JPRINT, 2);
  EXPECT_EQ(run.s().JECHO, 0);

  InputBuilder low;
  low.set(265, "-3").set(270, "4");
  ReaderRun run2(low.text());
  burmet::READGE(*run2.ctx);
  EXPECT_EQ(run2.s().JPRINT, 0);
  EXPECT_EQ(run2.s().JECHO, 1);
}

TEST(READGE, FactorsConvertEveryValue) {
  // Lengths in units of 0.5 (LENFAC 2), forces in units of 3 (FORFAC 3): SF = 3/4, UW = 3/8.
  InputBuilder in;
  in.set(215, "3.0").set(220, "2.0").set(250, "80.0").set(252, "4.0").set(410, "1.0 2.0").set(525, "-5");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  auto& s = run.s();
  ASSERT_EQ(s.IERR, 0) << run.log();
  EXPECT_DOUBLE_EQ(s.GAMWAT, 80.0 * 3.0 / 8.0);
  EXPECT_DOUBLE_EQ(s.ATMPRS, 4.0 * 0.75);
  EXPECT_DOUBLE_EQ(s.DIAM(2), 4.0);
  EXPECT_DOUBLE_EQ(s.ZWATER, -10.0);
  EXPECT_DOUBLE_EQ(s.ZBOTM(2), 80.0);
}

TEST(READGE, TooManyDiametersStopsWithoutReport) {
  InputBuilder in;
  in.set(405, "51");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  const std::string log = run.log();
  EXPECT_NE(log.find("\n **** SR/READGE : NUMDIA,MAXDIA=   51   50\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("last lines read"), std::string::npos);
}

TEST(READGE, NegativeDiameterCountStaysInsideTheValueArray) {
  InputBuilder in;
  in.set(405, "-60").set(410, "1.0 2.0");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find("last lines read"), std::string::npos) << run.log();
}

TEST(READGE, MissingBlankLineShowsTheLine) {
  InputBuilder in;
  in.set(300, " X");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  const std::string want = std::string(" **** SR/READ : NO BLANK LINE AT START OF   \"MATERIAL COEFFICIENTS SECTION\"\n") +
                           "  X" + std::string(78, ' ') + "\n";
  EXPECT_NE(run.log().find(want), std::string::npos) << run.log();
}

TEST(READGE, EndOfFileAtASectionLine) {
  std::string text = InputBuilder().text();
  text = text.substr(0, text.find(" PILE DIAMETER") - 1);  // ends after 320
  ReaderRun run(text);
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find(" **** SR/READGE : END-OF-FILE AT LOCATION =   400"), std::string::npos) << run.log();
}

// A value line continued over physical lines counts all of them: the report ends on the failing line.
TEST(READGE, ReportEndsOnTheFailingLineAfterAContinuedLine) {
  InputBuilder in;
  in.set(410, "1.0").insert_after(410, {"2.0"}).set(425, "0.6");
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_EQ(platform::trimmed(run.log_lines().back()), report_line(in.line_of(425), "0.6")) << run.log();
}

// ---- lines that cannot be read, a copy that cannot be written, values the factors make non-finite -------

// A line of BURMET.INP longer than the line read keeps (64 KiB: a file without line ends, a device) ends
// the copy there. The reader that comes to that place reports the read failure at its location (code 1,
// the report's bottom line the unreadable one), not the end of the input, whichever reader it is.
struct UnreadableCase {
  const char* name;
  int tag;             // the line replaced by the long one (0: the label line)
  bool continued;      // the long line continues a value line (410 holds one diameter of two)
  const char* routine;
  int location;
};
class READGEUnreadableLine : public testing::TestWithParam<UnreadableCase> {};

TEST_P(READGEUnreadableLine, ReadFailureAtTheLocationReached) {
  const UnreadableCase& c = GetParam();
  const std::string long_tail(70000, ' ');
  InputBuilder in;
  int bottom = 0;
  if (c.continued) {
    in.set(410, "1.0").insert_after(410, {"2.0" + long_tail});
    bottom = in.line_of(410) + 1;
  } else {
    in.set(c.tag, "0.0" + long_tail);
    if (c.tag == 0 || c.tag == 500) in.set(c.tag, long_tail);
    bottom = in.line_of(c.tag);
  }
  ReaderRun run(in.text());
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_EQ(run.ctx->input_copy.read_status, platform::iostat::kInputRecordTooLong);
  const std::string message = platform::format_line("(' **** SR/',A,' : FORMAT ERROR AT LOCATION = ',I5)",
                                                    platform::out_items(c.routine, c.location));
  EXPECT_NE(log.find("\n" + message + "\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\n Error occurred while reading the bottom line :\n"), std::string::npos) << log;
  // The reader itself never calls it the end of the input (LINERD, on the continued line, may).
  EXPECT_EQ(log.find("SR/" + std::string(c.routine) + " : END-OF-FILE"), std::string::npos) << log;
  // The unreadable line is not in the copy: the report shows its number only.
  EXPECT_EQ(run.log_lines().back(), platform::format_line("(I5,' : ')", platform::out_items(bottom))) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Places, READGEUnreadableLine,
    testing::Values(UnreadableCase{"Label", 0, false, "READGE", 200},
                    UnreadableCase{"ValueLine", 415, false, "READGE", 415},
                    UnreadableCase{"SectionBlankLine", 500, false, "READGE", 500},
                    UnreadableCase{"ContinuationOfAValueLine", 410, true, "READGE", 410},
                    UnreadableCase{"SoilTypeRow", 601, false, "READG2", 601},
                    UnreadableCase{"ModificationRow", 1001, false, "READG3", 1001}),
    [](const testing::TestParamInfo<UnreadableCase>& i) { return std::string(i.param.name); });

// Lines after the "END" line are never read, so a long one there changes nothing.
TEST(READGE, UnreadableLineAfterTheEndLineIsNotRead) {
  ReaderRun run(InputBuilder().text() + std::string(70000, '1') + "\n");
  burmet::READGE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0) << run.log();
  EXPECT_EQ(run.ctx->input_copy.read_status, 0);
}

// A write of the comment-free copy that fails (a full disk: status 608) is that write failure, with the
// unit and its status; the copy is not read, so no end-of-file is reported against the intact input and no
// line report shows a copy that lacks lines.
class READGECopyWrite : public testing::TestWithParam<int> {};

TEST_P(READGECopyWrite, ReportedAsTheWriteFailure) {
  ReaderRun run(InputBuilder().text());
  run.fc.io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);  // the n-th line of the copy
  burmet::READGE(*run.ctx);
  const std::string log = run.log();
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_EQ(log, "\n **** SR/READGE : WRITE ERROR ON UNIT   15  IERR=  608\n");
}

INSTANTIATE_TEST_SUITE_P(Lines, READGECopyWrite, testing::Values(1, 2, 30));

// A value that is finite as read but not once scaled by the run's unit factors (1e308 times a factor
// above 1) is refused on its own row as a number that cannot be used: the LINERD message at the row's
// location and the report ending on that row. Factors: FORFAC 1e4, LENFAC 10, so the stress factor is 100,
// the unit-weight factor 10 and the length factor 10.
struct NonFiniteCase {
  int location;
  const char* text;
  const char* routine;
};
class READGEScaledNonFinite : public testing::TestWithParam<NonFiniteCase> {};

TEST_P(READGEScaledNonFinite, RefusedOnItsRow) {
  const NonFiniteCase& c = GetParam();
  InputBuilder in;
  in.set(215, "1.0E4").set(220, "10.0").set(c.location, c.text);
  burmet_test::expect_linerd_error(in, c.routine, c.location, c.location);
  // With factors 1 the same value is finite and passes the check (whatever the rules say of it).
  InputBuilder plain;
  plain.set(c.location, c.text);
  ReaderRun run(plain.text());
  burmet::READGE(*run.ctx);
  const std::string message = platform::format_line("(' **** SR/',A,' : ERROR FROM SR/LINERD AT LOCATION = ',I5)",
                                                    platform::out_items(c.routine, c.location));
  EXPECT_EQ(run.log().find(message), std::string::npos) << run.log();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, READGEScaledNonFinite,
    testing::Values(NonFiniteCase{250, "1.0E308", "READGE"},  // GAMWAT, unit weight
                    NonFiniteCase{255, "1.0E308", "READGE"},  // ZCYC, length
                    NonFiniteCase{410, "1.0 1.0E308", "READGE"},
                    NonFiniteCase{415, "1.0E308", "READGE"},  // ESOL0, stress
                    NonFiniteCase{530, "1.0E308", "READGE"},
                    NonFiniteCase{590, "1.0E308", "READG2"},  // point load, force
                    NonFiniteCase{602, "2 18.0 0.0 1.0E308 220.0 0.02 0.0 0.5 0 0.0 0.0", "READG2"},
                    NonFiniteCase{722, "40.0 10.0 10.0 0.0 0.01 1.0E308 0.45 0.05", "READG2"},
                    NonFiniteCase{802, "2 2 2 1.0E308 100 100 100", "READG2"},
                    NonFiniteCase{1001, "1 2 1.0E308 1 1 0 1 1 1", "READG3"}),
    [](const testing::TestParamInfo<NonFiniteCase>& i) { return "Location" + std::to_string(i.param.location); });

// The stress factor itself may overflow (FORFAC 1e300 over LENFAC 1e-5 squared): every stress is then
// refused, the first at its row (GAMWAT at 250), rather than carried as an infinity into SOIL.10.
TEST(READGE, OverflowingStressFactorRefusesTheFirstStress) {
  InputBuilder in;
  in.set(215, "1.0E300").set(220, "1.0E-5");
  burmet_test::expect_linerd_error(in, "READGE", 250, 250);
}

}  // namespace
