// Message module: layout of written messages, "$" fields, wrapping, levels and misuse reports.
#include "frame/messages.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Messages and misuse reports both go to this unit, so a test sees them in one log in the order
// they were written.
constexpr std::int32_t kUnit = 20;

// Each test gets a new context and its own log file, and checks output by reading that file back
// or by looking into msgcom. SetUp does not call MESSAG: a test must do so before its first
// MSGPUT, or the program ends. dir is declared before fc, so fc is destroyed first.
class MessageLog : public testing::Test {
 protected:
  void SetUp() override {
    fc = std::make_unique<frame::FrameContext>();
    platform::OpenRequest req;
    req.path = dir.file("msg.MLG");
    req.status = "NEW";
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its log.
    ASSERT_EQ(fc->io.open(kUnit, req), 0);
    // The misuse reports go to the frame's output unit: point it at the same log.
    std::int32_t in = 5;
    std::int32_t out = kUnit;
    frame::UNITNO(*fc, 1, in, out);
  }
  // The flush comes first because records still held by the unit would be missing from the file.
  // Tests that end the program read the file directly instead, as the unit is closed by then.
  std::vector<std::string> lines() {
    fc->io.flush(kUnit);
    return testsupport::read_lines(dir.file("msg.MLG"));
  }
  std::string text() {
    fc->io.flush(kUnit);
    return testsupport::read_file(dir.file("msg.MLG"));
  }
  // Runs f and expects the program end with code 1.
  template <class F>
  void expect_stop(F f) {
    // Only ProgramEnd is caught. Another exception type leaves the helper and fails the test, and
    // a normal return reaches ADD_FAILURE. The context outlives the throw, so a test can still
    // inspect it.
    try {
      f();
      ADD_FAILURE() << "program did not end";
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.code(), 1);
    }
  }

  testsupport::TempDir dir;
  std::unique_ptr<frame::FrameContext> fc;
};

using MSGUSETest = MessageLog;

// The prefix is one blank, the stars right-justified in NSTARS columns, and one more blank: 5 + 2
// = 7 columns here. Level 2 gives four blanks, "**" and a blank; further lines get 7 blanks so
// that the texts align. Level 0 has no stars, 7 is cut to MSTARU = 2, and 101 shows one star.
TEST_F(MSGUSETest, StarPrefixByLevelAndIndentOfFurtherLines) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "FIRST LINE");
  frame::MSGPUT(*fc, "SECOND LINE");
  frame::MSGUSE(*fc, 2);
  frame::MSGPUT(*fc, "INFO");
  frame::MSGUSE(*fc, 0);
  frame::MSGPUT(*fc, "CUT TO MSTARU");
  frame::MSGUSE(*fc, 7);
  frame::MSGPUT(*fc, "SIGNAL LEVEL");
  frame::MSGUSE(*fc, 101);
  const std::vector<std::string> want = {
      "    ** FIRST LINE", "       SECOND LINE", "       INFO", "    ** CUT TO MSTARU", "     * SIGNAL LEVEL"};
  EXPECT_EQ(lines(), want);
}

// Not even a blank record or a bare prefix may appear when no line is waiting.
TEST_F(MSGUSETest, EmptyBufferWritesNothing) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGUSE(*fc, 1);
  EXPECT_EQ(text(), "");
}

TEST_F(MSGUSETest, UnitBelowOneWritesNothingButEmptiesBuffer) {
  frame::MESSAG(*fc, 0, 5, 2);
  frame::MSGPUT(*fc, "LOST");
  frame::MSGUSE(*fc, 1);
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "KEPT");
  frame::MSGUSE(*fc, 1);
  // the open check is made once, at the first write on a unit of 1 or more
  EXPECT_EQ(lines(), std::vector<std::string>{"     * KEPT"});
}

// The result of the first open check is kept. Unit 33 is closed at the first MSGUSE, so the second
// one writes nothing although the unit has been opened in between.
TEST_F(MSGUSETest, UnitNotOpenAtFirstWriteStaysSilentForTheRun) {
  frame::MESSAG(*fc, 33, 5, 2);
  frame::MSGPUT(*fc, "NOT OPEN");
  frame::MSGUSE(*fc, 1);
  platform::OpenRequest req;
  req.path = dir.file("late.MLG");
  req.status = "NEW";
  ASSERT_EQ(fc->io.open(33, req), 0);
  frame::MSGPUT(*fc, "OPEN NOW");
  frame::MSGUSE(*fc, 1);
  fc->io.flush(33);
  EXPECT_EQ(testsupport::read_file(dir.file("late.MLG")), "");
}

// Only the first piece gets the 7-column prefix. The pieces after a newline start with a single
// blank, so the empty piece gives " " and the last one " CD".
TEST_F(MSGUSETest, NewlineSplitsRecordsAndEmptyPieceIsOneBlank) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "AB\n\nCD");
  frame::MSGUSE(*fc, 0);
  EXPECT_EQ(lines(), (std::vector<std::string>{"       AB", " ", " CD"}));
}

// OFF with level 1 silences levels 0 and 1 but not 2. HIDDEN must not turn up in front of LEVEL
// TWO: a suppressed MSGUSE still uses up the buffer.
TEST_F(MSGUSETest, SuppressedLevelWritesNothingYetEmpties) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGLVL(*fc, "OFF", 1);
  frame::MSGPUT(*fc, "HIDDEN");
  frame::MSGUSE(*fc, 1);
  frame::MSGPUT(*fc, "LEVEL TWO");
  frame::MSGUSE(*fc, 2);
  frame::MSGLVL(*fc, "ON", 1);
  frame::MSGPUT(*fc, "BACK");
  frame::MSGUSE(*fc, 1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"    ** LEVEL TWO", "     * BACK"}));
}

// The report lists the buffer without emptying it, so TEXT appears twice: with the report's 6
// blanks, then as the message itself with the 7-column prefix of level 0.
TEST_F(MSGUSETest, IllegalSeverityIsReportedAndCurrentLevelUsed) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "TEXT");
  frame::MSGUSE(*fc, -5);
  const auto l = lines();
  ASSERT_GE(l.size(), 5u);
  EXPECT_EQ(l[0], "***** ILLEGAL USE OF \"MESSAG\" MODULE *****");
  EXPECT_EQ(l[1], "      SUBROUTINE: MSGUSE");
  EXPECT_EQ(l[2], "      ILLEGAL VALUE OF ISEV=       -5");
  EXPECT_EQ(l[3], "      CONTENTS OF MESSAGE BUFFER:");
  EXPECT_EQ(l[4], "      TEXT");
  EXPECT_EQ(l.back(), "       TEXT");
}

using MSGPUTTest = MessageLog;

// A buffer line has 80 columns. The first piece holds 78 characters and " &"; a middle piece loses
// two more to the leading "& " and holds 76. For 200 characters this leaves 200 - 78 - 76 = 46 for
// the third line.
TEST_F(MSGPUTTest, LongTextWrapsWithMarks) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  std::string t;
  for (int i = 0; i < 200; ++i) t += static_cast<char>('A' + i % 26);
  frame::MSGPUT(*fc, t);
  const auto& m = fc->msgcom;
  ASSERT_EQ(m.line_count, 3);
  EXPECT_EQ(m.buffer[0].view(), t.substr(0, 78) + " &");
  EXPECT_EQ(m.buffer[1].view(), "& " + t.substr(78, 76) + " &");
  EXPECT_EQ(m.buffer[2].trimmed(), "& " + t.substr(154));
  EXPECT_EQ(t.substr(154).size(), 46u);
}

TEST_F(MSGPUTTest, TwentyFifthLineClearsBufferAndBecomesLineOne) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "LINE WITH FIELD $$$$");
  for (int i = 2; i <= 24; ++i) frame::MSGPUT(*fc, "LINE " + std::to_string(i));
  frame::MSGPUT(*fc, "LINE 25");
  const auto& m = fc->msgcom;
  EXPECT_EQ(m.line_count, 1);
  EXPECT_EQ(m.buffer[0].trimmed(), "LINE 25");
  for (std::size_t i = 1; i < 24; ++i) EXPECT_TRUE(m.buffer[i].is_blank()) << i;
  const auto l = lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[2], "      CLEARING BUFFER: TOO MANY LINES IN BUFFER:       24");
}

TEST_F(MSGPUTTest, BeforeMessagStopsWithReportWindupAndWalk) {
  expect_stop([&] { frame::MSGPUT(*fc, "TOO EARLY"); });
  // PGEXIT closed the unit: the whole report is on disk.
  const auto l = testsupport::read_lines(dir.file("msg.MLG"));
  const std::vector<std::string> want = {
      "***** ILLEGAL USE OF \"MESSAG\" MODULE *****",
      "      SUBROUTINE: MSGICK",
      "      MESSAGE HAS NOT BEEN INITIALISED        1",
      "      MESSAGE BUFFER IS EMPTY.",
      " ",
      " ***** WINDUP DUMMY ROUTINE CALLED",
      "        ",
      "        ",
      " %PROGRAM WALKBACK BY AUXLIB:WALK:",
      " _________________________________",
      "        ",
      " %NOT IMPLEMENTED"};
  // The sizes must match before the loop, which indexes l by the positions of want.
  ASSERT_EQ(l.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    // This record is checked by a part of its text only; entry 2 of want just keeps the positions
    // in step.
    if (i == 2) {
      EXPECT_NE(l[i].find("MESSAG HAS NOT BEEN INITIALISED"), std::string::npos) << l[i];
    } else {
      EXPECT_EQ(l[i], want[i]) << i;
    }
  }
}

using MSGADDTest = MessageLog;

TEST_F(MSGADDTest, AppendsAfterBlanksAndBreaksAtLastBlankWithinWidth) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGADD(*fc, -3, "START");  // empty buffer: a first line is started; negative blanks count as 0
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "START");
  frame::MSGADD(*fc, 2, "NEXT");
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "START  NEXT");
  // usable width 78 - 5 = 73: the line holds 11, the text starts at column 13
  const std::string words = std::string(50, 'X') + " " + std::string(20, 'Y');
  frame::MSGADD(*fc, 1, words);
  EXPECT_EQ(fc->msgcom.line_count, 2);
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "START  NEXT " + std::string(50, 'X'));
  EXPECT_EQ(fc->msgcom.buffer[1].trimmed(), std::string(20, 'Y'));
  frame::MSGADD(*fc, 1, std::string(60, 'Z'));  // no blank to break at: a new line
  EXPECT_EQ(fc->msgcom.line_count, 3);
  EXPECT_EQ(fc->msgcom.buffer[2].trimmed(), std::string(60, 'Z'));
}

// A blanks count near the 32-bit limit puts the text past the usable width: it starts a new line. The
// column sum must not wrap round to a column inside (or before) the line.
class MSGADDHugeBlanks : public MessageLog, public testing::WithParamInterface<std::int32_t> {};

TEST_P(MSGADDHugeBlanks, TextStartsANewLine) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "HEAD");
  frame::MSGADD(*fc, GetParam(), "TAIL");
  EXPECT_EQ(fc->msgcom.line_count, 2);
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "HEAD");
  EXPECT_EQ(fc->msgcom.buffer[1].trimmed(), "TAIL");
}

// HEAD fills 4 columns, so the text would start at column 4 + count + 1. With max - 5 this is
// exactly the 32-bit maximum, with max - 4 it is the first sum to overflow. The last count is far
// from the limit but still well past the line.
INSTANTIATE_TEST_SUITE_P(Counts, MSGADDHugeBlanks,
                         testing::Values(std::numeric_limits<std::int32_t>::max(),
                                         std::numeric_limits<std::int32_t>::max() - 4,
                                         std::numeric_limits<std::int32_t>::max() - 5, 1000000000));

using FINDLCTest = MessageLog;

// Each value takes the next field to the right. "$$$$$" is 5 wide and gives "   12"; "$$$.$$" is 6
// wide with 2 decimals and gives "  1.50".
TEST_F(FINDLCTest, FillsSuccessiveFields) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "NODE$$$$$ AT$$$.$$");
  frame::MSGINT(*fc, 12);
  frame::MSGREA(*fc, 1.5);
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "NODE   12 AT  1.50");
}

// A value that does not fit still uses up its field: 123456 needs 6 columns of 5, and LONG then
// goes to the second field, where it needs 4 of 3.
TEST_F(FINDLCTest, ValueTooWideFillsStars) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "NODE$$$$$ TEXT$$$");
  frame::MSGINT(*fc, 123456);
  frame::MSGTXT(*fc, "LONG");
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "NODE***** TEXT***");
}

// The width counts the letter too: 6 + 1 + 4 = 11, with the 4 signs after G as digits. G keeps
// four significant digits, so 1234.5 becomes "  1235." followed by 4 blanks. The E field is 12
// wide with 2 decimals and one digit before the point. Text is left-justified in its field.
TEST_F(FINDLCTest, RealFieldKinds) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "G=$$$$$$G$$$$ E=$$$$$$$$$E$$ T=$$$$");
  std::int32_t row = 0, col = 0, width = 0, dec = 0;
  char kind = ' ';
  frame::FINDLC(*fc, row, col, width, dec, kind);
  EXPECT_EQ(kind, 'G');
  EXPECT_EQ(width, 11);
  EXPECT_EQ(dec, 4);
  EXPECT_EQ(row, 1);
  EXPECT_EQ(col, 3);
  // FINDLC has moved the scan past the first field. It goes back to 1 so that the first MSGREA
  // fills that same field.
  fc->msgcom.scan_position = 1;
  frame::MSGREA(*fc, 1234.5);
  frame::MSGREA(*fc, 1234.5);
  frame::MSGTXT(*fc, "AB");
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "G=  1235.     E=    1.23E+03 T=AB");
}

// A malformed field ends the program, whereas a missing field is only reported and the value
// appended.
TEST_F(FINDLCTest, FieldEndingInKindLetterStops) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "BAD $$.$$E");
  expect_stop([&] { frame::MSGREA(*fc, 1.0); });
  const auto l = testsupport::read_lines(dir.file("msg.MLG"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[1], "      SUBROUTINE: FINDLC");
  EXPECT_NE(l[2].find("$$ FIELD MAY NOT END WITH . E F G"), std::string::npos);
}

// Without a field, each value is added after one blank and takes only the width it needs. The
// misuse report does not stop the run.
TEST_F(FINDLCTest, NoFieldAppendsValues) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "COUNT");
  frame::MSGINT(*fc, -42);
  frame::MSGREA(*fc, 2.5);
  frame::MSGTXT(*fc, "DONE  ");
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "COUNT -42 2.5 DONE");
  const auto l = lines();
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[1], "      SUBROUTINE: FINDLC");
  EXPECT_EQ(l[2], "      $$ FIELD NOT FOUND, J=        1");
}

// A field left unfilled in a longer message must not take a value of a later message.
TEST_F(FINDLCTest, StaleFieldOfEarlierMessageIsGone) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "ONE");
  frame::MSGPUT(*fc, "TWO");
  frame::MSGPUT(*fc, "THREE $$$$");
  frame::MSGUSE(*fc, 1);
  frame::MSGPUT(*fc, "PLAIN");
  frame::MSGINT(*fc, 7);
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "PLAIN 7");
  EXPECT_TRUE(fc->msgcom.buffer[2].is_blank());
  frame::MSGUSE(*fc, 1);
  const std::string t = text();
  EXPECT_NE(t.find("$$ FIELD NOT FOUND, J="), std::string::npos);
  EXPECT_NE(t.find("     * PLAIN 7\n"), std::string::npos);
}

// MESSAG must blank the lines and not just reset the count: otherwise 3 could land in the "$$$$"
// of the old second line instead of being appended to C.
TEST_F(FINDLCTest, MessagEmptiesBufferLines) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "A");
  frame::MSGPUT(*fc, "B $$$$");
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "C");
  frame::MSGINT(*fc, 3);
  EXPECT_EQ(fc->msgcom.buffer[0].trimmed(), "C 3");
  EXPECT_TRUE(fc->msgcom.buffer[1].is_blank());
}

using MESSAGTest = MessageLog;

// Only MSTARU is limited to 10. NSTARS is the column width of the stars and stays at 12.
TEST_F(MESSAGTest, MstaruAboveTenUsesTen) {
  frame::MESSAG(*fc, kUnit, 12, 12);
  EXPECT_EQ(fc->msgcom.MSTARU, 10);
  EXPECT_EQ(fc->msgcom.NSTARS, 12);
  EXPECT_NE(text().find("MSTARU TOO LARGE. MAX VALUE USED:       10"), std::string::npos);
}

// The star columns must hold the highest star count, so NSTARS is raised from 3 to 5. Level 5 then
// fills them: a blank, five stars and a blank.
TEST_F(MESSAGTest, NstarsBelowMstaruUsesMstaru) {
  frame::MESSAG(*fc, kUnit, 3, 5);
  EXPECT_EQ(fc->msgcom.NSTARS, 5);
  EXPECT_NE(text().find("NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:        5"), std::string::npos);
  frame::MSGPUT(*fc, "TOP");
  frame::MSGUSE(*fc, 5);
  EXPECT_EQ(lines().back(), " ***** TOP");
}

// An indent or a level below 0 is refused (reported, and the nearest sound value used), so that a message
// of several lines is still written with a prefix of a real width.
struct NegativeCase {
  // The label becomes part of the test name, so it must be unique and made of letters, digits or
  // underscores.
  const char* label;
  std::int32_t nstars;
  std::int32_t mstaru;
  std::int32_t want_nstars;
  std::int32_t want_mstaru;
  // These texts stand without the 6 leading blanks and the newline, which the test adds to match
  // whole records.
  std::vector<std::string> want_reports;
  std::vector<std::string> want_message;  // FIRST and SECOND at level 2
};

class MESSAGNegative : public MessageLog, public testing::WithParamInterface<NegativeCase> {};

TEST_P(MESSAGNegative, IsRefusedAndTwoLineMessagesStillGoOut) {
  const NegativeCase& c = GetParam();
  frame::MESSAG(*fc, kUnit, c.nstars, c.mstaru);
  EXPECT_EQ(fc->msgcom.NSTARS, c.want_nstars);
  EXPECT_EQ(fc->msgcom.MSTARU, c.want_mstaru);
  const std::string reports = text();
  for (const auto& r : c.want_reports) EXPECT_NE(reports.find("      " + r + "\n"), std::string::npos) << r;
  // The reports of MESSAG are already in the same log, so only the records after this count belong
  // to the message.
  const std::size_t before = lines().size();
  frame::MSGPUT(*fc, "FIRST");
  frame::MSGPUT(*fc, "SECOND");
  EXPECT_NO_THROW(frame::MSGUSE(*fc, 2));
  const auto l = lines();
  EXPECT_EQ(std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(before), l.end()), c.want_message);
}

// MSTARU is raised to 0 before NSTARS is compared with it. In the second case -5 would pass
// against -7, but against 0 it is raised to 0, leaving a prefix of two blanks. In the last two
// cases MSTARU is 0, so level 2 shows no stars.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MESSAGNegative,
    testing::Values(
        NegativeCase{"NegativeIndent", -3, 2, 2, 2, {"NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:        2"},
                     {" ** FIRST", "    SECOND"}},
        NegativeCase{"NegativeIndentAndLevel", -5, -7, 0, 0,
                     {"MSTARU NEGATIVE. VALUE USED:        0", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:        0"},
                     {"  FIRST", "  SECOND"}},
        NegativeCase{"NegativeLevel", 4, -1, 4, 0, {"MSTARU NEGATIVE. VALUE USED:        0"},
                     {"      FIRST", "      SECOND"}}),
    [](const testing::TestParamInfo<NegativeCase>& info) { return std::string(info.param.label); });

// A second MESSAG starts every level's suppression counter at 0, those from MSTARU up included.
TEST_F(MESSAGTest, SecondCallClearsEverySuppressionCounter) {
  // Two OFF calls raise the counters to 2, so one ON would not be enough to clear them. RESET
  // would not do either, since it leaves the levels from MSTARU up alone.
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGLVL(*fc, "OFF", 10);
  frame::MSGLVL(*fc, "OFF", 10);
  frame::MESSAG(*fc, kUnit, 5, 2);
  for (std::size_t level = 0; level <= 10; ++level) EXPECT_EQ(fc->msgcom.suppression[level], 0) << level;
  frame::MSGPUT(*fc, "SHOWN");
  frame::MSGUSE(*fc, 2);
  EXPECT_EQ(lines().back(), "    ** SHOWN");
}

using MSGLVLTest = MessageLog;

// The report names level 0, not the 2 that was passed, since level 0 has no OFF to undo either.
// The later message still goes out.
TEST_F(MSGLVLTest, OnWithoutOffIsReportedAndGoesOn) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGLVL(*fc, "ON", 2);
  EXPECT_NE(text().find("ILLEGAL \"ON: CALL. LEVEL=        0"), std::string::npos);
  frame::MSGPUT(*fc, "STILL RUNNING");
  frame::MSGUSE(*fc, 1);
  EXPECT_EQ(lines().back(), "     * STILL RUNNING");
}

// The operation is case-sensitive: "off" is not OFF, and an unknown word ends the program.
TEST_F(MSGLVLTest, UnknownOperationStops) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  expect_stop([&] { frame::MSGLVL(*fc, "off", 1); });
  const auto l = testsupport::read_lines(dir.file("msg.MLG"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[2], "      ILLEGAL VALUE OF OPTION =  off");
}

// OFF with level 3 sets the counters of levels 0 to 3 to 1. RESET with MSTARU = 2 clears levels 0
// and 1 only.
TEST_F(MSGLVLTest, ResetClearsLevelsBelowMstaru) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGLVL(*fc, "OFF", 3);
  frame::MSGLVL(*fc, "RESET", 0);
  EXPECT_EQ(fc->msgcom.suppression[0], 0);
  EXPECT_EQ(fc->msgcom.suppression[1], 0);
  EXPECT_EQ(fc->msgcom.suppression[2], 1);
  EXPECT_EQ(fc->msgcom.suppression[3], 1);
}

using MSGSEVTest = MessageLog;

// The error level comes first, the warning level second. Equal values are refused too, and the
// error threshold of 3 from the earlier call stays.
TEST_F(MSGSEVTest, WarningMustBeBelowError) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGSEV(*fc, 3, 1);
  EXPECT_EQ(fc->msgcom.error_threshold, 3);
  EXPECT_EQ(fc->msgcom.warning_threshold, 1);
  frame::MSGSEV(*fc, 2, 2);
  EXPECT_EQ(fc->msgcom.error_threshold, 3);
  EXPECT_NE(text().find("CALL IGNORED: IWAR MUST BE < IERR. IERR:        2"), std::string::npos);
}

using SYSERRTest = MessageLog;

// The waiting buffer goes out under the header with the 7-column prefix and no stars, before
// windup and walkback, so its text is on disk when the program ends. The buffer is empty
// afterwards.
TEST_F(SYSERRTest, WritesBufferWindupWalkAndStops) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  frame::MSGPUT(*fc, "DISK GONE");
  expect_stop([&] { frame::SYSERR(*fc, "OPNRES"); });
  const auto l = testsupport::read_lines(dir.file("msg.MLG"));
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], " ***** SYSTEM ERROR IN ROUTINE: OPNRES *****");
  EXPECT_EQ(l[1], "       DISK GONE");
  EXPECT_EQ(l[2], " ");
  EXPECT_EQ(l[3], " ***** WINDUP DUMMY ROUTINE CALLED");
  EXPECT_EQ(l.back(), " %NOT IMPLEMENTED");
  EXPECT_EQ(fc->msgcom.line_count, 0);
}

// QELLTX supplies its own two message lines, so the caller needs no MSGPUT before it.
TEST_F(SYSERRTest, QelltxNamesItself) {
  frame::MESSAG(*fc, kUnit, 5, 2);
  expect_stop([&] { frame::QELLTX(*fc); });
  const auto l = testsupport::read_lines(dir.file("msg.MLG"));
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ(l[0], " ***** SYSTEM ERROR IN ROUTINE: QELLTX *****");
  EXPECT_EQ(l[1], "       This routine was missing when linking");
  EXPECT_EQ(l[2], "       this program.");
}

// The string views point to literals in the table below, which live for the whole run. Leading
// blanks in want count, trailing ones do not, as the test trims the result.
struct NumfmtCase {
  double value;
  std::string_view justification;
  std::string_view style;
  std::int32_t field;
  std::string_view want;
};
// This fixture needs no log: NUMFMT writes into the caller's text, so a bare context is enough.
class NUMFMTTest : public testing::TestWithParam<NumfmtCase> {};

TEST_P(NUMFMTTest, FormatsAndJustifies) {
  frame::FrameContext fc;
  const auto& c = GetParam();
  platform::FixedText<40> text;
  frame::NUMFMT(fc, c.value, c.justification, c.style, 0, text.span(), c.field);
  EXPECT_EQ(text.trimmed(), c.want);
}

// Pretty drops trailing zeros but keeps the point (100.), and its exponent form has a mantissa
// below 1: 1.5e-5 is 0.15E-04. Centring 2.5 in 9 columns leaves 6 spare, 3 of them in front. The
// explicit format rounds the tie 3.25 up to 3.3, and Left removes its leading blanks. A number
// wider than its field becomes stars, 123456 in 4 columns for example.
INSTANTIATE_TEST_SUITE_P(
    Values, NUMFMTTest,
    testing::Values(NumfmtCase{1.5, "Left", "Pretty", 30, "1.5"}, NumfmtCase{-2.25, "Left", "Pretty", 30, "-2.25"},
                    NumfmtCase{100.0, "Left", "Pretty", 30, "100."},
                    NumfmtCase{1.5e-5, "Left", "Pretty", 30, "0.15E-04"},
                    NumfmtCase{2.5, "Right", "Pretty", 10, "       2.5"},
                    NumfmtCase{2.5, "Centre", "Pretty", 9, "   2.5"},
                    NumfmtCase{3.25, "Left", "(F6.1)", 10, "3.3"},
                    NumfmtCase{123456.0, "Left", "Pretty", 4, "****"},
                    NumfmtCase{-1.5e-5, "Left", "Pretty", 30, "-0.15E-04"},
                    // A three-digit exponent is written without its letter; the zeros before it go too.
                    NumfmtCase{-1e-300, "Left", "Pretty", 30, "-0.1-299"},
                    NumfmtCase{2.5e300, "Left", "Pretty", 30, "0.25+301"}));

}  // namespace
