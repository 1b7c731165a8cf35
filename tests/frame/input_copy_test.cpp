// Tests of the comment-free input copy: what is copied and where the copy stops, a copy cut by a failed read
// of the input, a failed write of the copy, and the value-line read that tells a cut copy from a bad line.
#include "frame/input_copy.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "tests/support/test_support.hpp"

namespace {

constexpr std::int32_t kIn = 10;
constexpr std::int32_t kCopy = 12;
constexpr std::int32_t kMsg = 11;

std::string padded(std::string_view s) {
  std::string out(s.substr(0, 80));
  out.resize(80, ' ');
  return out;
}

class CopyFixture : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  frame::InputCopy copy;

  void open(std::int32_t unit, const std::string& name, const char* status) {
    platform::OpenRequest r;
    r.path = dir.file(name);
    r.status = status;
    ASSERT_EQ(fc->io.open(unit, r), 0);
  }

  // The input file as given, the copy and the message file opened new.
  void input(std::string_view text) {
    testsupport::write_file(dir.file("input.txt"), text);
    open(kIn, "input.txt", "OLD");
    open(kCopy, "copy.txt", "NEW");
    open(kMsg, "messages.txt", "NEW");
  }

  std::int32_t make_copy(frame::TitleLine title = frame::TitleLine::MayEndCopy) {
    return frame::copy_without_comments(fc->io, kIn, kCopy, title, copy);
  }

  // The copy as the readers see it: from its start, line by line.
  std::vector<std::string> copied() {
    std::vector<std::string> lines;
    std::string line;
    fc->io.rewind(kCopy);
    while (fc->io.read_line(kCopy, line) == 0) lines.push_back(line);
    return lines;
  }

  std::string messages() {
    fc->io.close(kMsg);
    return testsupport::read_file(dir.file("messages.txt"));
  }
};

// ---- what is copied -----------------------------------------------------------------------------------

struct CopyCase {
  const char* label;
  std::string input;
  frame::TitleLine title;
  std::vector<std::string> want;  // the copy's lines before padding to 80 columns
};
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.label; }

class CopyWithoutComments : public CopyFixture, public testing::WithParamInterface<CopyCase> {};

TEST_P(CopyWithoutComments, KeepsTheLinesTheReadersRead) {
  const CopyCase& c = GetParam();
  input(c.input);
  ASSERT_EQ(make_copy(c.title), 0);
  std::vector<std::string> want;
  for (const std::string& w : c.want) want.push_back(padded(w));
  EXPECT_EQ(copied(), want);
  EXPECT_EQ(copy.lines, static_cast<std::int32_t>(want.size()));
  EXPECT_EQ(copy.read_status, 0);
}

constexpr auto kGen = frame::TitleLine::MayEndCopy;
constexpr auto kAll = frame::TitleLine::AlwaysCopied;

INSTANTIATE_TEST_SUITE_P(
    Lines, CopyWithoutComments,
    testing::Values(
        CopyCase{"CommentsLeftOut", "TITLE\n* star\nC capital\n 1 2\nc small\n  C indented\n", kGen,
                 {"TITLE", " 1 2", "c small", "  C indented"}},
        CopyCase{"TitleLineIsNeverAComment", "* TITLE\nC\n3\n", kGen, {"* TITLE", "3"}},
        CopyCase{"EndMarkerStopsTheCopy", "T\n1\nEND\n2\n", kGen, {"T", "1"}},
        CopyCase{"EndMarkerInColumnsOneToThree", "T\n1\nENDING\n2\n", kAll, {"T", "1"}},
        CopyCase{"IndentedEndIsData", "T\n END\n2\n", kGen, {"T", " END", "2"}},
        CopyCase{"EndTitleEndsTheGeneratorsCopy", "END\n1\n", kGen, {}},
        CopyCase{"EndTitleIsCopiedForTheAnalysis", "END\n1\nEND\n2\n", kAll, {"END", "1"}},
        CopyCase{"LinesCutAndPaddedToEightyColumns", "T\n" + std::string(85, '7') + "\n\n", kGen,
                 {"T", std::string(80, '7'), ""}},
        CopyCase{"LastLineWithoutLineEnd", "T\n5", kGen, {"T", "5"}},
        CopyCase{"EmptyInput", "", kGen, {}}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.label); });

// ---- a copy cut by a failed read ----------------------------------------------------------------------

// The n-th read of the input fails: the copy holds the lines before it, keeps the read's status and is
// complete as far as it goes (no write failure); a later copy of an intact input starts afresh.
class CopyCutByFailedRead : public CopyFixture, public testing::WithParamInterface<int> {};

TEST_P(CopyCutByFailedRead, KeepsTheLinesBeforeAndTheStatus) {
  const int failing = GetParam();
  input("T\n* note\n1\n2\n3\n");
  fc->io.fail_after(platform::IoOp::Read, failing, EIO);
  ASSERT_EQ(make_copy(), 0);
  const std::vector<std::string> all = {padded("T"), padded("1"), padded("2"), padded("3")};
  // The comment line is the second read; the lines kept are those read before the failing one.
  const int kept = failing <= 2 ? failing - 1 : failing - 2;
  EXPECT_EQ(copy.read_status, platform::iostat::kReadError);
  EXPECT_EQ(copy.lines, kept);
  EXPECT_EQ(copied(), std::vector<std::string>(all.begin(), all.begin() + kept));
  EXPECT_TRUE(copy.cut_at(kept));
  EXPECT_FALSE(copy.cut_at(kept - 1));

  fc->io.clear_failures();
  ASSERT_EQ(make_copy(), 0);
  EXPECT_EQ(copy.read_status, 0);
  EXPECT_EQ(copy.lines, 4);
  EXPECT_FALSE(copy.cut_at(4));
}
INSTANTIATE_TEST_SUITE_P(Reads, CopyCutByFailedRead, testing::Values(1, 2, 3, 5));

// A record longer than the platform's limit (here one without a line end) cannot be read: it cuts the copy
// with its own status, not as the end of the input.
TEST_F(CopyFixture, RecordBeyondTheLimitCutsTheCopy) {
  input("T\n1\n" + std::string(70000, '1'));
  ASSERT_EQ(make_copy(), 0);
  EXPECT_EQ(copy.read_status, platform::iostat::kInputRecordTooLong);
  EXPECT_EQ(copy.lines, 2);
  EXPECT_TRUE(copy.cut_at(2));
}

// ---- a failed write of the copy -----------------------------------------------------------------------

// The n-th write of the copy fails: the status comes back, so that the caller reports the write failure
// (not an end of its user's intact input); nothing is reported here.
class CopyWriteFails : public CopyFixture, public testing::WithParamInterface<int> {};

TEST_P(CopyWriteFails, ReturnsTheStatus) {
  input("T\n1\n2\n3\n");
  fc->io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  EXPECT_EQ(make_copy(), platform::iostat::kNoSpace);
  EXPECT_EQ(copy.read_status, 0);
  EXPECT_LT(copy.lines, 4);
  EXPECT_EQ(messages(), "");
}
INSTANTIATE_TEST_SUITE_P(Writes, CopyWriteFails, testing::Values(1, 3, 4));

// ---- InputCopy::cut_at --------------------------------------------------------------------------------

struct CutCase {
  frame::InputCopy copy;
  std::int32_t lines_read;
  bool want;
};
class InputCopyCutAt : public testing::TestWithParam<CutCase> {};

TEST_P(InputCopyCutAt, OnlyAtTheEndOfACutCopy) {
  EXPECT_EQ(GetParam().copy.cut_at(GetParam().lines_read), GetParam().want);
}
INSTANTIATE_TEST_SUITE_P(Counts, InputCopyCutAt,
                         testing::Values(CutCase{{5, 0}, 5, false}, CutCase{{5, 0}, 9, false},
                                         CutCase{{5, platform::iostat::kReadError}, 4, false},
                                         CutCase{{5, platform::iostat::kReadError}, 5, true},
                                         CutCase{{5, platform::iostat::kReadError}, 6, true},
                                         CutCase{{0, platform::iostat::kReadError}, 0, true}));

// ---- the value-line read ------------------------------------------------------------------------------

class ValueLineFixture : public CopyFixture {
 protected:
  std::string line = std::string(640, ' ');
  std::vector<double> values = std::vector<double>(52, 99.0);
  std::int32_t physical = -1;

  frame::ValueLine read(std::int32_t lines_read, std::int32_t n) {
    return frame::read_value_line(*fc, copy, lines_read, n, 105, kCopy, kMsg, line, values, physical);
  }
};

TEST_F(ValueLineFixture, ReadsTheValuesOfAnIntactCopy) {
  input("T\n1.5 2.5\n");
  ASSERT_EQ(make_copy(), 0);
  std::string title;
  ASSERT_EQ(fc->io.read_line(kCopy, title), 0);
  EXPECT_EQ(read(1, 2), frame::ValueLine::Read);
  EXPECT_EQ(physical, 1);
  EXPECT_EQ(values[0], 1.5);
  EXPECT_EQ(values[1], 2.5);
  EXPECT_EQ(values[2], 0.0);  // zeroed before the read
}

// A line the input could not give: nothing is read and nothing reported.
TEST_F(ValueLineFixture, CopyCutBeforeTheLine) {
  input("T\n1\n");
  ASSERT_EQ(make_copy(), 0);
  copy.read_status = platform::iostat::kReadError;
  EXPECT_EQ(read(2, 1), frame::ValueLine::CutCopy);
  EXPECT_EQ(physical, 0);
  EXPECT_EQ(values[0], 99.0);
  EXPECT_EQ(messages(), "");
}

// A value line continued into the place of the unreadable input line has met that line (CutCopy); the same
// short line in an intact copy is LINERD's own error.
TEST_F(ValueLineFixture, ContinuationIntoTheCutIsTheCutNotALinerdError) {
  input("1 2\n");
  ASSERT_EQ(make_copy(), 0);
  copy.read_status = platform::iostat::kReadError;
  EXPECT_EQ(read(0, 3), frame::ValueLine::CutCopy);
  EXPECT_GE(physical, 1);

  copy.read_status = 0;
  fc->io.rewind(kCopy);
  EXPECT_EQ(read(0, 3), frame::ValueLine::LinerdError);
  EXPECT_NE(messages(), "");
}

}  // namespace
