#include "feldok/files/library_messages.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "tests/feldok/files/direct_io_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Lines = std::vector<std::string>;

class LibraryMessages : public testsupport::DirectIoFixture {
 protected:
  static constexpr std::int32_t kMessageUnit = 41;
  // Lines as written, trailing blanks included.
  Lines raw() { return lines(); }
};

struct PrintCase {
  std::int64_t len;
  bool warned;
};

class Prtl00Width : public LibraryMessages, public testing::WithParamInterface<PrintCase> {};

// Lines up to 132 characters come out whole; a longer one is announced, naming its length and 132, and
// cut to 132. The line is blank afterwards over its whole length.
TEST_P(Prtl00Width, WritesWholeOrWarnsAndCuts) {
  const auto c = GetParam();
  std::string text(static_cast<std::size_t>(std::max<std::int64_t>(c.len, 1)) + 5, 'x');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  const std::string original = text;
  feldok::PRTL00(fs, text, c.len);
  EXPECT_EQ(text, std::string(original.size(), ' '));
  const std::string want = original.substr(0, static_cast<std::size_t>(std::clamp<std::int64_t>(c.len, 0, 132)));
  if (c.warned) {
    char warning[120];
    std::snprintf(warning, sizeof warning,
                  " ** WARNING ** From print routine.  Next line has %4lld characters - truncated to 132",
                  static_cast<long long>(c.len));
    EXPECT_EQ(raw(), (Lines{"", "", "", warning, want}));
  } else {
    EXPECT_EQ(raw(), (Lines{want}));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, Prtl00Width,
                         testing::Values(PrintCase{0, false}, PrintCase{-3, false}, PrintCase{1, false},
                                         PrintCase{131, false}, PrintCase{132, false}, PrintCase{133, true},
                                         PrintCase{200, true}));

TEST_F(LibraryMessages, Cmsg00WithoutMessageFilePrintsOnIw) {
  feldok::CMSG00(fs, "     SOME MESSAGE   ", 18);
  feldok::CMSG00_error(fs, "ABCDEF", 3);
  EXPECT_EQ(raw(), (Lines{" ROUTINE CMSG00 CALLED:", "      SOME MESSAGE ", " ROUTINE CMSG00 CALLED:", " ABC"}));
  EXPECT_FALSE(testsupport::file_exists("FELDOK.MLG"));
}

// With the message-file unit set, each line is appended to FELDOK.MLG with its date and time, and the same
// dated line goes to IW; the unit is closed again after each line.
TEST_F(LibraryMessages, Cmsg00AppendsDatedLinesToTheMessageFile) {
  fs.message_unit = kMessageUnit;
  feldok::CMSG00(fs, "FIRST LINE", 10);
  feldok::CMSG00(fs, "SECOND", 6);
  const Lines want = {" FIRST LINE DATE 30/03-2011 TIME  9:05:03", " SECOND DATE 30/03-2011 TIME  9:05:03"};
  EXPECT_EQ(testsupport::read_lines("FELDOK.MLG"), want);
  EXPECT_EQ(raw(), want);
  EXPECT_FALSE(fc.io.is_open(kMessageUnit));
}

TEST_F(LibraryMessages, Msga00WritesTheLineWithoutDate) {
  feldok::MSGA00(fs, "PLAIN LINE");
  fs.message_unit = kMessageUnit;
  feldok::MSGA00(fs, std::string(130, 'm'));
  EXPECT_EQ(raw(), (Lines{" PLAIN LINE", " ROUTINE MSGA00 CALLED:", " " + std::string(120, 'm')}));
  EXPECT_EQ(testsupport::read_lines("FELDOK.MLG"), (Lines{" " + std::string(120, 'm')}));
}

struct WarningCase {
  bool as_cmsg;
  bool close_fails;
};

class MessageFileWarnings : public LibraryMessages, public testing::WithParamInterface<WarningCase> {};

// A message file that cannot be opened (a directory holds its name) or closed gives the warning naming the
// routine; nothing else is printed for the line on IW.
TEST_P(MessageFileWarnings, WarnsOnIw) {
  const auto c = GetParam();
  fs.message_unit = kMessageUnit;
  if (c.close_fails) {
    fc.io.fail_after(platform::IoOp::Close, 1, EIO);
  } else {
    std::filesystem::create_directory("FELDOK.MLG");
  }
  if (c.as_cmsg) {
    feldok::CMSG00(fs, "LINE", 4);
  } else {
    feldok::MSGA00(fs, "LINE");
  }
  const std::string routine = c.as_cmsg ? "CMSG00" : "MSGA00";
  Lines want;
  if (!c.as_cmsg) want.push_back(" LINE");
  want.insert(want.end(), {"", "", " *** WARNING ***  \"" + routine + "\" WAS NOT ABLE TO " +
                                       (c.close_fails ? "CLOSE" : "OPEN") + " THE MESSAGE FILE \"FELDOK.MLG\"."});
  EXPECT_EQ(raw(), want);
  EXPECT_FALSE(fc.io.is_open(kMessageUnit));
}

INSTANTIATE_TEST_SUITE_P(Cases, MessageFileWarnings,
                         testing::Values(WarningCase{true, false}, WarningCase{true, true}, WarningCase{false, false},
                                         WarningCase{false, true}));

TEST_F(LibraryMessages, Msgw00AndTheWordsMessage) {
  feldok::MSGW00(fs);
  std::vector<std::int64_t> words(20);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const char text[8] = {static_cast<char>('A' + i), 'B', 'C', 'D', 'x', 'x', 'x', 'x'};
    std::memcpy(&words[i], text, 8);
  }
  feldok::message_of_words(fs, 13, words);   // (13 - 1) / 4 = 3 words
  feldok::message_of_words(fs, 200, words);  // at most 15
  feldok::message_of_words(fs, 1, words);    // none
  std::string fifteen;
  for (int i = 0; i < 15; ++i) fifteen += std::string(1, static_cast<char>('A' + i)) + "BCD";
  const Lines got = printed();
  EXPECT_EQ(got, (Lines{" DUMMY ROUTINE MSGW00 CALLED:", " ROUTINE CMSG00 CALLED:", " ABCDBBCDCBCD",
                        " ROUTINE CMSG00 CALLED:", " " + fifteen, " ROUTINE CMSG00 CALLED:", ""}));
}

// The report pattern: header, the line to the message routine, then the print line with or without the
// marker; the reason line from column 6.
TEST_F(LibraryMessages, ReportLineMarksThePrintedCopy) {
  feldok::ReportLine line;
  line = "     SOMETHING FAILED";
  feldok::report_line(fs, " HEADER ONE", line, feldok::ReportMarker::AfterMessage);
  EXPECT_TRUE(line.is_blank());
  line = "     SECOND";
  feldok::report_line(fs, " HEADER TWO", line, feldok::ReportMarker::BeforeMessage);
  line = "     THIRD";
  feldok::report_line(fs, " HEADER THREE", line, feldok::ReportMarker::None);
  feldok::report_errno(fs, line, ENOSPC);
  feldok::report_iostat(fs, line, 29);
  platform::FixedText<80> iostat_text;
  frame::IOSTXT(29, iostat_text.span());
  const Lines want = {" HEADER ONE",   " ROUTINE CMSG00 CALLED:", "      SOMETHING FAILED", " *** SOMETHING FAILED",
                      " HEADER TWO",   " ROUTINE CMSG00 CALLED:", "  *** SECOND",           " *** SECOND",
                      " HEADER THREE", " ROUTINE CMSG00 CALLED:", "      THIRD",            "     THIRD",
                      " ROUTINE CMSG00 CALLED:", "      No space left on device", "     No space left on device",
                      " ROUTINE CMSG00 CALLED:", "      " + iostat_text.trimmed(), "     " + iostat_text.trimmed()};
  EXPECT_EQ(printed(), want);
  const Lines all = raw();
  EXPECT_EQ(all[3].size(), 131u);
  EXPECT_EQ(all[2].size(), 132u);
}

}  // namespace
