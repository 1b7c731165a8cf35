// Tests of the shared input-line reader: logical lines over several records, every error with its report,
// the caller's array as the limit, the last-lines report and the echo print.
#include "frame/input_reader.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr std::int32_t kIn = 10;
constexpr std::int32_t kMsg = 11;
constexpr std::size_t kCapacity = 52;
constexpr double kGuard = -12345.0;

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Numbers from..to separated by blanks.
std::string numbers(int from, int to) {
  std::string out;
  for (int i = from; i <= to; ++i) out += (out.empty() ? "" : " ") + std::to_string(i);
  return out;
}

class ReaderFixture : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::string line = std::string(640, ' ');
  std::vector<double> values = std::vector<double>(kCapacity + 1, 99.0);  // the last element guards the array

  void SetUp() override {
    values[kCapacity] = kGuard;
    platform::OpenRequest msg;
    msg.path = dir.file("messages.txt");
    msg.status = "NEW";
    ASSERT_EQ(fc->io.open(kMsg, msg), 0);
  }

  void input(std::string_view text) {
    testsupport::write_file(dir.file("input.txt"), text);
    platform::OpenRequest in;
    in.path = dir.file("input.txt");
    in.status = "OLD";
    ASSERT_EQ(fc->io.open(kIn, in), 0);
  }

  std::string messages() {
    fc->io.close(kMsg);
    return testsupport::read_file(dir.file("messages.txt"));
  }

  struct Outcome {
    std::int32_t n = 0;
    std::int32_t records = -1;
    std::int32_t error = -1;
  };

  Outcome read(std::int32_t n, std::int32_t location = 7) {
    Outcome o;
    o.n = n;
    frame::LINERD(*fc, o.n, location, kIn, kMsg, o.records, line, std::span(values.data(), kCapacity), o.error);
    return o;
  }
};

// ---- accepted lines -----------------------------------------------------------------------------------

struct GoodCase {
  const char* label;
  std::string input;
  std::int32_t n;
  std::int32_t want_n;
  std::int32_t want_records;
  std::vector<double> want_values;
};

class LINERDGood : public ReaderFixture, public testing::WithParamInterface<GoodCase> {};

TEST_P(LINERDGood, ReadsTheValuesAndZeroFillsTheRest) {
  const GoodCase& c = GetParam();
  input(c.input);
  const Outcome o = read(c.n);
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.n, c.want_n);
  EXPECT_EQ(o.records, c.want_records);
  for (std::size_t i = 0; i < kCapacity; ++i) {
    const double want = i < c.want_values.size() ? c.want_values[i] : 0.0;
    EXPECT_EQ(values[i], want) << "value " << i + 1;
  }
  EXPECT_EQ(values[kCapacity], kGuard);
  EXPECT_EQ(messages(), "");
}

std::vector<double> one_to(int n) {
  std::vector<double> v;
  for (int i = 1; i <= n; ++i) v.push_back(i);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LINERDGood,
    testing::Values(GoodCase{"FourthNumberIgnored", "1 2 3 4\n", 3, 3, 1, {1, 2, 3}},
                    GoodCase{"TwoRecords", "1 2\n3\n", 3, 3, 2, {1, 2, 3}},
                    GoodCase{"FirstRecordTakesOnlyN", "1 2 3\n", 2, 2, 1, {1, 2}},
                    GoodCase{"AnyCount", "5 6 7\n", 0, 3, 1, {5, 6, 7}},
                    GoodCase{"SelfCounting", "9 4 1 2 3 4\n", -2, 6, 1, {9, 4, 1, 2, 3, 4}},
                    GoodCase{"ExponentD", "1.5D2\n", 1, 1, 1, {150}},
                    // A tab from an editor separates values as a blank does: not 12 and 3.
                    GoodCase{"TabSeparates", "1\t2 3\n", 3, 3, 1, {1, 2, 3}},
                    GoodCase{"TabsOnly", "\t7\t\t8\t\n", 0, 2, 1, {7, 8}},
                    // Columns 81 on are not part of the record: "2" stands in column 80, "99" after it.
                    GoodCase{"RecordCutAt80", "1" + std::string(78, ' ') + "299\n", 0, 2, 1, {1, 2}},
                    GoodCase{"FullArrayOverTwoRecords", numbers(1, 26) + "\n" + numbers(27, 52) + "\n", 52, 52, 2,
                             one_to(52)}),
    [](const testing::TestParamInfo<GoodCase>& info) { return std::string(info.param.label); });

// ---- errors -------------------------------------------------------------------------------------------

struct BadCase {
  const char* label;
  std::string input;
  std::int32_t n;
  std::int32_t want_records;
  std::string want_heading;  // the error text after its empty line
  std::optional<std::int32_t> want_n = std::nullopt;  // N as it comes back, where it matters
};

class LINERDBad : public ReaderFixture, public testing::WithParamInterface<BadCase> {};

TEST_P(LINERDBad, ReportsTheErrorAndTheLine) {
  const BadCase& c = GetParam();
  input(c.input);
  line.replace(0, 9, "PREVIOUS ");
  const Outcome o = read(c.n);
  EXPECT_EQ(o.error, 1);
  EXPECT_EQ(o.records, c.want_records);
  if (c.want_n) {
    EXPECT_EQ(o.n, *c.want_n);
  }
  EXPECT_EQ(values[kCapacity], kGuard) << "nothing is written past the caller's array";
  const std::string log = messages();
  const std::string report_head =
      "      LINE ABOVE INPUT LINE AND INPUT LINE IS PRINTED BELOW WITH A '-' IN FRONT.\n";
  EXPECT_EQ(log.rfind("\n" + c.want_heading + "\n" + report_head, 0), 0u) << log;
  const std::string ruler = " " + std::string(79, '-') + "\n\n - PREVIOUS\n";
  EXPECT_NE(log.find(ruler), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("\n\n\n")) << log;
  EXPECT_EQ(log.find("'PHYSICAL CONTINUATION LINE' IS PRINTED") != std::string::npos, c.want_records > 1) << log;
}

std::string count_error(int n, int total) {
  return platform::format_line(
      "(' **** SR/READ : NUMBER OF VARIABLES WHICH SHOULD BE ON LINE:',I5,','/16X,"
      "'WAS NOT EQUAL TO NUMBER OF INPUT VARIABLES FOUND:',I5,','/16X,'AT LOCATION = ',I5)",
      platform::out_items(n, total, 7));
}

const std::string kSixteen(16, ' ');
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
const std::string kNoNumbers = " **** SR/READ : NO NUMBERS FOUND AT LOCATION =    7";
const std::string kFortyNumbers = numbers(1, 20) + "\n" + numbers(21, 40) + "\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, LINERDBad,
    testing::Values(
        BadCase{"MoreOnContinuation", "1 2\n3 4\n", 3, 2, count_error(3, 4)},
        BadCase{"NotANumber", "1 X 3\n", 3, 1, count_error(3, 1)},
        BadCase{"BlankRecord", "\n", 3, 1, kNoNumbers},
        BadCase{"BlankContinuation", "1 2\n   \n", 3, 2,
                kNoNumbers + ", ON A 'PHYSICAL CONTINUATION\n" + kSixteen + "LINE.'"},
        BadCase{"EndOfFile", "", 3, 0, " **** SR/READ : END-OF-FILE AT LOCATION =     7"},
        // The caller's array holds 52 values.
        BadCase{"MoreThanFitOnContinuation", kFortyNumbers + numbers(41, 53) + "\n", 52, 3, count_error(52, 53)},
        BadCase{"CountAboveCapacity", kFortyNumbers + numbers(41, 53) + "\n", 53, 1, count_error(53, 20)},
        BadCase{"SelfCountAboveCapacity", "1 60\n", -2, 1, count_error(62, 2)},
        BadCase{"SelfCountZero", "-1 5\n", -1, 1, count_error(0, 2)},
        // Texts that the conversion would take for numbers, or could not hold.
        BadCase{"Infinity", "1 INF\n", 2, 1, count_error(2, 1)},
        BadCase{"NotANumberText", "1 NAN\n", 2, 1, count_error(2, 1)},
        BadCase{"OutOfRange", "1 1E400\n", 2, 1, count_error(2, 1)},
        BadCase{"FieldOver50", "1 " + std::string(50, '0') + "1\n", 2, 1, count_error(2, 1)},
        // Counts taken from huge input values (through the saturating nint) as the caller's count: a
        // negative one is a self-count whose index lies far beyond the array, a positive one more values
        // than the array holds. Neither may be negated, summed or used as an index in 32 bits.
        BadCase{"CountMinus1E308", "1 2 3\n", frame::nint(-1E308), 1, count_error(kMax, 3), kMax},
        BadCase{"CountMinus3E9", "1 2 3\n", frame::nint(-3E9), 1, count_error(kMax, 3), kMax},
        BadCase{"Count4294967296", "1 2 3\n", frame::nint(4294967296.0), 1, count_error(kMax, 3), kMax},
        BadCase{"Count1E10", "1 2 3\n", frame::nint(1E10), 1, count_error(kMax, 3), kMax},
        // The same values as a line's own count ("1 4294967296" of a self-counting row): |N| plus the
        // saturated value stays saturated instead of wrapping round.
        BadCase{"SelfCountMinus1E308", "1 -1E308\n", -2, 1, count_error(kMin + 2, 2), kMin + 2},
        BadCase{"SelfCountMinus3E9", "1 -3E9\n", -2, 1, count_error(kMin + 2, 2), kMin + 2},
        BadCase{"SelfCount4294967296", "1 4294967296\n", -2, 1, count_error(kMax, 2), kMax},
        BadCase{"SelfCount1E10", "1 1E10\n", -2, 1, count_error(kMax, 2), kMax},
        BadCase{"SelfCountNegative", "1 -5\n", -2, 1, count_error(-3, 2), -3}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.label); });

TEST_F(ReaderFixture, ContinuationLinesAreReportedPieceByPiece) {
  input("1 2\n3 4\n");
  line.replace(0, 4, "PREV");
  read(3);
  EXPECT_EQ(messages(), "\n" + count_error(3, 4) +
                            "\n      LINE ABOVE INPUT LINE AND INPUT LINE IS PRINTED BELOW WITH A '-' IN FRONT.\n"
                            "      'PHYSICAL CONTINUATION LINE' IS PRINTED WITH A '&' IN FRONT.\n " +
                            std::string(79, '-') + "\n\n - PREV\n - 1 2\n & 3 4\n\n\n\n");
}

// Eight records with numbers in columns 1 and 80 reach past position 640 in the eighth; its second number
// does not fit and must not vanish.
TEST_F(ReaderFixture, RecordThatDoesNotFitMakesTheLineTooLong) {
  std::string text;
  for (int i = 0; i < 8; ++i) text += "1" + std::string(78, ' ') + "2\n";
  input(text);
  const Outcome o = read(16);
  EXPECT_EQ(o.error, 1);
  EXPECT_EQ(o.records, 8);
  const std::string log = messages();
  EXPECT_EQ(log.rfind("\n **** SR/READ : LENGTH OF ONE LOGICAL INPUT LINE LONGER THAN:  647 CHARACTERS.\n" +
                          kSixteen + "AT LOCATION =     7\n",
                      0),
            0u)
      << log;
  // The eighth piece holds what fit: its first number only.
  EXPECT_EQ(log.substr(log.size() - 8), " & 1\n\n\n\n") << log;
}

TEST_F(ReaderFixture, LineReachingPosition639IsTooLong) {
  // Seven records of 80 characters end at 566; an eighth of 72 characters starts at 568 and ends at 639.
  std::string text;
  for (int i = 0; i < 7; ++i) text += "1" + std::string(78, ' ') + "2\n";  // pieces end at 80, 161, ..., 566
  text += "1" + std::string(70, ' ') + "2\n";  // starts at 568, ends at 639
  input(text);
  const Outcome o = read(20);
  EXPECT_EQ(o.error, 1);
  EXPECT_EQ(o.records, 8);
  EXPECT_EQ(messages().rfind("\n **** SR/READ : LENGTH OF ONE LOGICAL INPUT LINE LONGER THAN:  639 CHARACTERS.\n", 0),
            0u);
}

// The eighth record starts at position 568 of the logical line, after seven records whose pieces end at
// 80, 161, ..., 566. Its last character lands in column 640 (the last of the line) or 641 (one past it).
struct LineEndCase {
  const char* label;
  std::string eighth;
  std::string want_heading;
  std::string want_last_piece;
};

class LINERDLineEnd : public ReaderFixture, public testing::WithParamInterface<LineEndCase> {};

TEST_P(LINERDLineEnd, LineReachingItsLastColumnsIsTooLong) {
  std::string text;
  for (int i = 0; i < 7; ++i) text += "1" + std::string(78, ' ') + "2\n";
  input(text + GetParam().eighth + "\n");
  const Outcome o = read(20);
  EXPECT_EQ(o.error, 1);
  EXPECT_EQ(o.records, 8);
  const std::string log = messages();
  EXPECT_EQ(log.rfind("\n" + GetParam().want_heading + "\n" + kSixteen + "AT LOCATION =     7\n", 0), 0u) << log;
  EXPECT_TRUE(log.ends_with("\n & " + GetParam().want_last_piece + "\n\n\n\n")) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Columns, LINERDLineEnd,
    testing::Values(
        // Column 640 fits: the record is kept whole, and the line has reached 640.
        LineEndCase{"EndsInColumn640", "1" + std::string(71, ' ') + "2",
                    " **** SR/READ : LENGTH OF ONE LOGICAL INPUT LINE LONGER THAN:  640 CHARACTERS.",
                    "1" + std::string(71, ' ') + "2"},
        // Column 641 does not: the line is too long at 641 and its piece holds what fit.
        LineEndCase{"EndsInColumn641", "1" + std::string(72, ' ') + "2",
                    " **** SR/READ : LENGTH OF ONE LOGICAL INPUT LINE LONGER THAN:  641 CHARACTERS.", "1"}),
    [](const testing::TestParamInfo<LineEndCase>& info) { return std::string(info.param.label); });

TEST_F(ReaderFixture, ReadErrorIsAFormatError) {
  input("1 2 3\n");
  fc->io.fail_after(platform::IoOp::Read, 1, EIO);
  const Outcome o = read(3);
  EXPECT_EQ(o.error, 1);
  EXPECT_EQ(o.records, 0);
  EXPECT_EQ(messages().rfind("\n **** SR/READ : FORMAT ERROR AT LOCATION =    7\n", 0), 0u);
}

TEST_F(ReaderFixture, ConsecutiveLinesReadOnFromTheFile) {
  input("1 2\n3 4 5\n");
  Outcome o = read(2);
  EXPECT_EQ(o.error, 0);
  o = read(0);
  EXPECT_EQ(o.error, 0);
  EXPECT_EQ(o.n, 3);
  EXPECT_EQ(values[0], 3.0);
  EXPECT_EQ(line.substr(0, 6), "3 4 5 ");
}

// ---- LINNUM -------------------------------------------------------------------------------------------

TEST(LINNUM, StopsAtTheGivenCountAndZeroFills) {
  frame::FrameContext fc;
  std::vector<double> v(6, 9.0);
  std::int32_t count = 2;
  std::int32_t error = 5;
  frame::LINNUM(fc, "  1   2.5E1 3  ", 2, v, count, 6, error);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v, (std::vector<double>{9.0, 1.0, 25.0, 0.0, 0.0, 0.0}));
}

TEST(LINNUM, CountsNumbersBeyondTheArray) {
  frame::FrameContext fc;
  std::vector<double> v(4, 9.0);
  std::int32_t count = 0;
  std::int32_t error = 0;
  frame::LINNUM(fc, "1 2 3 4 5", 3, std::span(v.data(), 3), count, 6, error);
  EXPECT_EQ(error, frame::kLinnumArrayFull);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(v, (std::vector<double>{9.0, 9.0, 1.0, 9.0}));
}

// ---- INPERR -------------------------------------------------------------------------------------------

struct InperrCase {
  const char* label;
  std::int32_t lines_read;
  std::int32_t cause;
  std::string want;
};

class INPERRTest : public ReaderFixture, public testing::WithParamInterface<InperrCase> {};

TEST_P(INPERRTest, ShowsTheLastLines) {
  std::string text;
  for (int i = 1; i <= 12; ++i) text += "LINE " + std::to_string(i) + " " + repeat("X", 70) + "\n";
  input(text);
  std::string scratch;
  fc->io.read_line(kIn, scratch);  // the unit is rewound first
  frame::INPERR(*fc, kIn, kMsg, GetParam().lines_read, GetParam().cause);
  EXPECT_EQ(messages(), GetParam().want);
}

std::string shown(int number) {
  const std::string text = "LINE " + std::to_string(number) + " " + repeat("X", 70);
  return platform::format_line("(I5,' : ',A)", platform::out_items(number, text.substr(0, 70))) + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Lines, INPERRTest,
    testing::Values(
        InperrCase{"Three", 3, 3,
                   "\n The  3 last lines read from the temporary input file are shown below.\n"
                   " The error was detected by SR/LINERD :\n \n" +
                       shown(1) + shown(2) + shown(3)},
        InperrCase{"Twelve", 12, 1,
                   "\n The  5 last lines read from the temporary input file are shown below.\n"
                   " Error occurred while reading the bottom line :\n \n" +
                       shown(8) + shown(9) + shown(10) + shown(11) + shown(12)},
        InperrCase{"PastTheEnd", 14, 9,
                   "\n The  5 last lines read from the temporary input file are shown below.\n" + shown(10) +
                       shown(11) + shown(12) + "   13 : \n"}),
    [](const testing::TestParamInfo<InperrCase>& info) { return std::string(info.param.label); });

// ---- ECHO ---------------------------------------------------------------------------------------------

TEST_F(ReaderFixture, EchoPrintsTheNumberedInputUnderTheRuler) {
  input("TITLE OF THE RUN\n1 2 3\n" + std::string(79, ' ') + "9\n");
  std::array<char, 6> name{'T', 'E', 'R', 'L', 'A', 'N'};
  frame::PRGNAM(*fc, "PUT", name);
  frame::ECHO(*fc, kIn, kMsg);
  const std::string listing = messages();
  EXPECT_EQ(testsupport::compare_golden("echo_terlan.lis", listing), "");
  // The input unit is rewound after the copy.
  std::string first;
  EXPECT_EQ(fc->io.read_line(kIn, first), 0);
  EXPECT_EQ(first, "TITLE OF THE RUN");
}

TEST_F(ReaderFixture, EchoReadErrorGoesToStandardOutput) {
  input("A\nB\nC\n");
  fc->io.fail_after(platform::IoOp::Read, 2, EIO);
  testing::internal::CaptureStdout();
  frame::ECHO(*fc, kIn, kMsg);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, " **** ERROR IN SR/ECHO  NFR,NFW,NOW=   10   11    2\n");
  const std::string listing = messages();
  EXPECT_NE(listing.find("    1---- A\n"), std::string::npos);
  EXPECT_EQ(listing.find("    2----"), std::string::npos);
}

}  // namespace

// A listing write that fails stops the echo and its status reaches the caller: the heading, the ruler, a
// numbered line and the closing ruler in turn (writes 1, 3, 5 and 6 of a two-line input).
class EchoWriteFailure : public ReaderFixture, public testing::WithParamInterface<int> {};
TEST_P(EchoWriteFailure, StopsAndReturnsTheStatus) {
  input("A\nB\n");
  fc->io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  EXPECT_EQ(frame::ECHO(*fc, kIn, kMsg), platform::iostat::kNoSpace);
  fc->io.clear_failures();
  // Nothing is written after the failed line.
  const std::string listing = messages();
  std::size_t lines = 0;
  for (const char c : listing) lines += c == '\n' ? 1 : 0;
  EXPECT_LT(lines, 9u) << listing;
  if (GetParam() <= 4) {
    EXPECT_EQ(listing.find("    2---- B"), std::string::npos) << listing;
  }
}
INSTANTIATE_TEST_SUITE_P(Writes, EchoWriteFailure, testing::Values(1, 3, 4, 6));

TEST_F(ReaderFixture, EchoReturnsZeroWhenEveryLineIsWritten) {
  input("A\nB\n");
  EXPECT_EQ(frame::ECHO(*fc, kIn, kMsg), 0);
}
