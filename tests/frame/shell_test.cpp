/*
 * Checks the shell entry points of the frame library from outside, by what they return and by what
 * they write. A test makes its own FrameContext where one is needed, so handles and arguments
 * stored by one test don't reach another. The output tests put a capture, or a pseudo-terminal, in
 * place of a standard stream, call the routine, put the stream back and then compare the text. A
 * capture has to begin before the call that writes and be collected before the comparison.
 */
#include "frame/shell.hpp"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "frame/command_line.hpp"
#include "frame/frame_context.hpp"

namespace {

using frame::FrameContext;

TEST(ShellMain, StoresTheHandlesAndReturnsZero) {
  auto fc = std::make_unique<FrameContext>();
  int instance = 0;
  testing::internal::CaptureStdout();  // the command line's summary goes to standard output
  const std::int32_t rc = frame::ShellMain(*fc, &instance, "TERLAN", "/NOHEADER /NAME=TERLAN/RUN-MODE=BATCH", 1);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(frame::HasArg(*fc, "HWND"), 1);
  EXPECT_EQ(frame::HasArg(*fc, "HINST"), 1);
  EXPECT_EQ(frame::BATMOD(*fc), -1);  // the command line was parsed
}

// A null instance still leaves HINST present, so HasArg tells that the handle was stored and not
// that it is non-null. Without a RUN-MODE word BATMOD stays 0, against -1 in the test above.
TEST(ShellMain, ReturnsZeroWithoutInstanceOrUserWords) {
  auto fc = std::make_unique<FrameContext>();
  testing::internal::CaptureStdout();
  EXPECT_EQ(frame::ShellMain(*fc, nullptr, "BURMET", "/NOHEADER /NAME=BURMET", 1), 0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(frame::HasArg(*fc, "HWND"), 1);
  EXPECT_EQ(frame::HasArg(*fc, "HINST"), 1);
  EXPECT_EQ(frame::BATMOD(*fc), 0);
  EXPECT_NE(frame::Qelmain(*fc, nullptr, "BURMET", 1), nullptr);
}

struct BoxCase {
  // Blanks at the end of the text are part of the input: they must be gone from the line.
  std::int32_t kind;
  std::string text;
  std::string line;
};
class ShowMsgBoxKinds : public testing::TestWithParam<BoxCase> {};
TEST_P(ShowMsgBoxKinds, WritesCaptionAndTextAsOneLine) {
  auto fc = std::make_unique<FrameContext>();
  testing::internal::CaptureStderr();
  frame::ShowMsgBox(*fc, GetParam().kind, GetParam().text);
  // Captured standard error is no terminal, so no bell comes before an error box.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), GetParam().line + "\n");
}
// The kind 999 matches no caption, so the text stands alone without "Error: " or the like. The
// last case gives its length, 24 characters of message plus two NULs and two blanks, because a
// plain literal would end at the first NUL. NULs and blanks at the end are both cut.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ShowMsgBoxKinds,
    testing::Values(BoxCase{frame::MSGBOX_ERROR, "Disk full   ", "Error: Disk full"},
                    BoxCase{frame::MSGBOX_INFORMATION, "Done", "Information: Done"},
                    BoxCase{frame::MSGBOX_WARNING, "Low", "Warning: Low"}, BoxCase{frame::MSGBOX_HELP, "Ask", "Help: Ask"},
                    BoxCase{999, "Disk full", "Disk full"},
                    BoxCase{frame::MSGBOX_ERROR, std::string("Error opening TERLAN.MLG\0\0  ", 28),
                            "Error: Error opening TERLAN.MLG"}));

// With standard input closed nothing waits for an answer.
TEST(ShowMsgBox, NeverWaitsForTheUser) {
  auto fc = std::make_unique<FrameContext>();
  // The duplicate keeps the real standard input reachable, since later tests in the same process
  // need it back.
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ::close(STDIN_FILENO);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  frame::ShowMsgBox(*fc, frame::MSGBOX_ERROR, "Error opening X");
  frame::ShowMsgBox(*fc, frame::MSGBOX_HELP, "help");
  const std::int32_t rc = frame::ShellMain(*fc, nullptr, "WODRIX", "/NOHEADER /NAME=WODRIX", 1);
  // This capture also spans the ShellMain call, so the comparison below shows that ShellMain adds
  // nothing to standard error after the two boxes.
  const std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(err, "Error: Error opening X\nHelp: help\n");
}

// Where standard error is a terminal, an error box rings the bell first and the other kinds do not.
struct BellCase {
  std::int32_t kind;
  // Its length also tells the reading loop how many characters to wait for.
  std::string seen;  // on the terminal, which turns each line end into a carriage return and line feed
};
class ShowMsgBoxOnATerminal : public testing::TestWithParam<BellCase> {};
TEST_P(ShowMsgBoxOnATerminal, RingsTheBellOnlyBeforeAnErrorBox) {
  // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminal on this machine";
  // The terminal end can be opened only after grantpt and unlockpt have run on the master end.
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);
  // Standard error is switched before the box is shown and put back straight after it, so that
  // just the box's output lands on the pseudo-terminal.
  const int saved = ::dup(STDERR_FILENO);
  ::dup2(terminal, STDERR_FILENO);
  auto fc = std::make_unique<FrameContext>();
  frame::ShowMsgBox(*fc, GetParam().kind, "Disk full   ");
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::string seen;
  pollfd p{master, POLLIN, 0};
  // The text may come in several pieces. The loop ends once the expected length is reached, 19
  // characters for the error case, or when nothing arrives for 1000 milliseconds, so missing
  // output gives a failed comparison and not a hang. The terminal end stays open meanwhile,
  // because reading the master can fail once it is closed.
  while (seen.size() < GetParam().seen.size() && ::poll(&p, 1, 1000) == 1) {
    char buf[64];
    const ssize_t n = ::read(master, buf, sizeof buf);
    if (n <= 0) break;
    seen.append(buf, static_cast<std::size_t>(n));
  }
  ::close(terminal);
  ::close(master);
  EXPECT_EQ(seen, GetParam().seen);
}
INSTANTIATE_TEST_SUITE_P(Kinds, ShowMsgBoxOnATerminal,
                         testing::Values(BellCase{frame::MSGBOX_ERROR, "\aError: Disk full\r\n"},
                                         BellCase{frame::MSGBOX_INFORMATION, "Information: Disk full\r\n"},
                                         BellCase{999, "Disk full\r\n"}));

// Both streams are captured, so text that slipped out on either one would fail the test.
TEST(MsgWin, NeverExistsAndAppendingDoesNothing) {
  EXPECT_EQ(frame::MsgWinExists(), 0);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  frame::MsgWinAppend("text  ");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
