// Input error report of the generators: the window of the last 12 lines, the cause line, the line
// numbers and the end of the file met early.
#include "gencommon/linrpt.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

// The fixture writes a numbered input file, opens it on unit 15 and a log on unit 6, and reads one
// line ahead so that a report starting from the current position would show the wrong lines.
// report() then runs LINRPT on these units and returns the log as lines, which the tests compare
// with shown(), an independent rendering of one input line. Each ReportRun serves one report,
// since a second would find the first still in the log.
struct ReportRun {
  testsupport::TempDir dir;
  frame::FrameContext fc;
  explicit ReportRun(int lines) {
    std::string text;
    for (int n = 1; n <= lines; ++n) text += "LINE " + std::to_string(n) + std::string(80, 'x') + "\n";
    testsupport::write_file(dir.file("COPY.TMP"), text);
    platform::OpenRequest in;
    in.path = dir.file("COPY.TMP");
    in.status = "OLD";
    EXPECT_EQ(fc.io.open(15, in), 0);
    platform::OpenRequest out;
    out.path = dir.file("LOG");
    out.status = "UNKNOWN";
    EXPECT_EQ(fc.io.open(6, out), 0);
    std::string first;
    fc.io.read_line(15, first);  // the reader's position does not matter: the report rewinds
  }
  std::vector<std::string> report(int nlines, int cause) {
    gencommon::LINRPT(fc, 15, 6, nlines, cause);
    // Unit 6 stays open, so its output must be flushed before the log is read by name.
    fc.io.flush(6);
    return testsupport::read_lines(dir.file("LOG"));
  }
};

std::string shown(int n) {
  std::string text = "LINE " + std::to_string(n) + std::string(80, 'x');
  return platform::format_line("(I5,' : ',A)", platform::out_items(n, std::string_view(text).substr(0, 70)));
}

struct WindowCase {
  int file_lines;
  int nlines;
  int first;
  const char* heading;
};
class LINRPTWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(LINRPTWindow, ShowsTheLastLinesRead) {
  const WindowCase& c = GetParam();
  ReportRun run(c.file_lines);
  const auto lines = run.report(c.nlines, 4);
  // Four lines precede the window: for nlines 13 and first 2, 4 + 13 - 2 + 1 = 16 lines, 12 of
  // them from the file.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(4 + c.nlines - c.first + 1));
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], c.heading);
  EXPECT_EQ(lines[2], " Non-accepted value(s) exist in the input :");
  EXPECT_EQ(lines[3], " ");
  for (int n = c.first; n <= c.nlines; ++n) EXPECT_EQ(lines[static_cast<std::size_t>(4 + n - c.first)], shown(n));
}

INSTANTIATE_TEST_SUITE_P(
    Windows, LINRPTWindow,
    testing::Values(
        WindowCase{50, 5, 1, " The  5 last lines read from the temporary input file are shown below."},
        WindowCase{50, 12, 1, " The 12 last lines read from the temporary input file are shown below."},
        WindowCase{50, 13, 2, " The 12 last lines read from the temporary input file are shown below."},
        WindowCase{50, 40, 29, " The 12 last lines read from the temporary input file are shown below."}));

TEST(LINRPT, CauseLines) {
  const std::pair<int, const char*> causes[] = {
      {1, " Error occurred while reading the bottom line :"},
      {2, " An end-of-file was encountered at the bottom line :"},
      {3, " The error was detected by SR/LINERD :"},
      {4, " Non-accepted value(s) exist in the input :"}};
  for (const auto& [cause, text] : causes) {
    ReportRun run(3);
    const auto lines = run.report(2, cause);
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[2], text);
    EXPECT_EQ(lines[3], " ");
  }
  // An unknown cause drops both the cause line and the blank after it, so the file's lines begin
  // at index 2.
  ReportRun none(3);
  const auto lines = none.report(2, 7);
  ASSERT_EQ(lines.size(), 4u);  // empty line, heading, the two lines
  EXPECT_EQ(lines[2], shown(1));
}

TEST(LINRPT, EndOfFileBeforeTheLastLine) {
  ReportRun run(3);
  const auto lines = run.report(5, 2);
  ASSERT_EQ(lines.size(), 4u + 4u);
  EXPECT_EQ(lines[6], shown(3));
  EXPECT_EQ(lines[7], "    4 : ");
}

}  // namespace
