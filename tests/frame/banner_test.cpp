/*
 * Checks the start banner and its helpers at three depths. The first tests call the routines
 * directly on a context whose system data is fixed, write to a scratch file and compare exact text
 * and columns. The next drive the whole start and wind-up inside the test process, with the real
 * system and a redirected environment, and the last launch the real program and read its message
 * log. Configuration reaches all three the same way: an ini file in the config home names an
 * installation folder, whose configuration file sets the letter case, addresses and memory size.
 * The system must be in place in the context before a routine is called, and a log is read after
 * its run has ended.
 */
#include "frame/banner.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/config.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "frame/stores.hpp"
#include "platform/iostat.hpp"
#include "platform/sysinfo.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/test_support.hpp"

namespace {

using frame::FrameContext;

// Answers the system queries with constants, so that banner lines can be compared as literals. The
// values are chosen to show conversions: single-digit day, hour, minute and second need leading
// zeros, and the kernel release has more parts than the banner prints.
class FixedSystem : public platform::SystemInfo {
 public:
  std::map<std::string, std::string> envs;
  std::string user_name() const override { return "tester"; }
  std::int32_t process_id() const override { return 4242; }
  // A name that was not set gives nullopt, which a caller can tell from a variable set to an empty
  // string. The real environment is never consulted.
  std::optional<std::string> env(std::string_view name) const override {
    const auto it = envs.find(std::string(name));
    if (it == envs.end()) return std::nullopt;
    return it->second;
  }
  std::string host_name() const override { return "PC7"; }
  std::string machine() const override { return "x86_64"; }
  std::string kernel_release() const override { return "6.1.0-18-amd64"; }
  std::vector<std::array<std::uint8_t, 6>> adapter_addresses() const override {
    return {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}};
  }
  platform::LocalTime local_time() const override { return {2011, 4, 7, 9, 5, 3}; }
  double monotonic_seconds() const override { return 0.0; }
};

// Takes the whole buffer by its size, trailing blanks included, because these fixed-length texts
// carry no terminator.
std::string sv(const auto& a) { return std::string(a.data(), a.size()); }

// The analysis program's identity.
constexpr std::string_view kTitle = "Structure/Pile/Soil Interaction Analysis";

// Gives each test a scratch folder, fixed system data and a new context. Tests choose the run mode
// or configuration first and then call banner(), since the form is settled when the banner is
// written.
class BannerRun : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp.file("xdg"));
    sys.envs["XDG_CONFIG_HOME"] = tmp.file("xdg");
    sys.envs["HOME"] = tmp.file("home");
    // The context is pointed at the fixed system straight away; a routine called earlier would not
    // see the constants.
    fc = std::make_unique<FrameContext>();
    fc->sys = &sys;
  }
  // Reads the given configuration records as the start-up does.
  void configure(const std::string& records) {
    // Builds the chain that the configuration reader follows: the ini file in the config home
    // names the inst folder, and inst/etc holds the records. Both files must exist before CFGRED
    // is called.
    std::filesystem::create_directories(tmp.file("inst/etc"));
    testsupport::write_file(tmp.file("inst/etc/lconfig.cfg"), records);
    testsupport::write_file(tmp.file("xdg/belskarn.ini"), "[General]\nBELSKARN_HOME=" + tmp.file("inst") + "\n");
    std::int32_t status = 0;
    frame::CFGRED(*fc, 99, "TERLAN", status);
    // A failed ASSERT leaves just this helper, not the calling test, so the test's own checks
    // still run afterwards.
    ASSERT_EQ(status, 0);
  }
  void batch_mode() {
    // The options form one single word after the program name, with the slashes separating them,
    // as the run-mode option is not at the start of it.
    const std::vector<std::string> words{"TERLAN", "/NOHEADER /NAME=TERLAN/RUN-MODE=BATCH"};
    frame::ParseCmdLine(*fc, "TERLAN", words);
  }
  // Writes one banner through unit 10 and returns it as lines. The name, version and update texts
  // are blank-padded to ten characters. The unit is closed before the file is read back, so that
  // the text is on disk, and a test can call this twice because the unit is free again.
  std::vector<std::string> banner(std::string_view word, std::string_view notes = "", std::string_view title = kTitle) {
    platform::OpenRequest req;
    req.path = tmp.file("banner.txt");
    req.status = "UNKNOWN";
    EXPECT_EQ(fc->io.open(10, req), 0);
    frame::LSTBAN(*fc, 10, "TERLAN    ", title, "V6.4-04   ", "          ", notes, "27-APR-2011", word);
    fc->io.close(10);
    return testsupport::read_lines(tmp.file("banner.txt"));
  }
  static bool holds(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }
  static std::size_t longest(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n = std::max(n, l.size());
    return n;
  }
  // Returns the zero-based line, or -1 when the text is absent. Callers assert that the result is
  // not negative before casting it to size_t, where -1 would become a huge index.
  static std::ptrdiff_t index_of(const std::vector<std::string>& lines, const std::string& text) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return static_cast<std::ptrdiff_t>(i);
    return -1;
  }

  // Members are destroyed in reverse order, so the context goes before the system it points to,
  // and the folder goes last.
  testsupport::TempDir tmp;
  FixedSystem sys;
  std::unique_ptr<FrameContext> fc;
};

// ---- LSTBAN ------------------------------------------------------------------------------------------

TEST_F(BannerRun, LSTBANNoneWritesNothing) { EXPECT_TRUE(banner("NONE ").empty()); }

TEST_F(BannerRun, LSTBANBlankWordOutsideBatchModeIsTheNarrowForm) {
  const auto lines = banner("     ");
  ASSERT_FALSE(lines.empty());
  // A "1" in the first column is the page feed, which this form must not have.
  EXPECT_NE(lines[0].substr(0, 1), "1");
  EXPECT_LE(longest(lines), 79u);
  EXPECT_TRUE(holds(lines, "   Program id   : V6.4-04"));
  EXPECT_TRUE(holds(lines, "   Release date : 27-APR-2011"));
  EXPECT_TRUE(holds(lines, "   Access time  : 07-APR-2011 09:05:03"));
  EXPECT_TRUE(holds(lines, "   User id      : tester"));
  EXPECT_FALSE(holds(lines, "Account"));
  // 1009475149 is hexadecimal 3C2B5E4D. These are the last four bytes of the fixed adapter
  // address, 2B 3C 4D 5E, with the two bytes of each pair swapped.
  EXPECT_TRUE(holds(lines, "CPU id           : 1009475149"));
  // With no installation configured the name is a lone comma, followed by the host; a configured
  // one gives "ACME PC7" instead.
  EXPECT_TRUE(holds(lines, "Installation     : , PC7"));
  EXPECT_TRUE(holds(lines, "Computer         : 8664"));
  // Release 6.1.0-18-amd64 is cut to its first two numbers, with the third in brackets.
  EXPECT_TRUE(holds(lines, "Operating system : Linux 6.1 [0]"));
  EXPECT_TRUE(holds(lines, "T E R L A N"));
  // The right column starts at column 44 on the line of the first left entry.
  const auto row = index_of(lines, "Program id");
  ASSERT_GE(row, 0);
  // substr counts from 0, so 43 is column 44, and 19 is the length of the label with its padding
  // and colon.
  EXPECT_EQ(lines[static_cast<std::size_t>(row)].substr(43, 19), "Computer         : ");
  // The title is centred on column 41.
  const auto t = index_of(lines, std::string(kTitle));
  ASSERT_GE(t, 0);
  // The title has 40 characters, so it starts at index 41 - 1 - 20 = 20, which is column 21, and
  // runs to column 60.
  EXPECT_EQ(lines[static_cast<std::size_t>(t)].find(kTitle), 41u - 1 - kTitle.size() / 2);
  for (const auto& l : lines) EXPECT_FALSE(l.empty());  // at least one character a line
}

// The same blank word as in the narrow test, so the form follows from the run mode alone.
TEST_F(BannerRun, LSTBANBlankWordInBatchModeIsTheWideForm) {
  batch_mode();
  const auto lines = banner("     ");
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1");
  EXPECT_LE(longest(lines), 131u);
  // The lower bound matters: without it a narrow banner would meet the limit of 131 as well.
  EXPECT_GT(longest(lines), 79u);
  const auto row = index_of(lines, "Program id   : V6.4-04");
  ASSERT_GE(row, 0);
  EXPECT_EQ(lines[static_cast<std::size_t>(row)].find("Program id"), 16u);
  EXPECT_EQ(lines[static_cast<std::size_t>(row)].find("Computer"), 80u);
  // The program name in big letters at lines 25 to 31.
  EXPECT_NE(lines[24].find('*', 1), std::string::npos);
  // The search starts at index 1 to leave out the first column, which holds the page control. The
  // rest of the line may contain nothing but stars and blanks.
  EXPECT_EQ(lines[24].find_first_not_of(" *", 1), std::string::npos);
}

// What a banner word must give: a page feed or not, the widest line allowed, and whether the
// family name is printed as spaced capitals.
struct StyleCase {
  std::string word;
  bool page_feed;
  std::size_t max_width;
  bool spaced_family;
};
class LSTBANStyles : public BannerRun, public testing::WithParamInterface<StyleCase> {};
TEST_P(LSTBANStyles, FollowTheBannerWord) {
  const auto lines = banner(GetParam().word);
  ASSERT_FALSE(lines.empty());
  // Compares two truth values, so a page feed that should be absent fails just like a missing one.
  EXPECT_EQ(lines[0] == "1", GetParam().page_feed);
  EXPECT_LE(longest(lines), GetParam().max_width);
  EXPECT_EQ(holds(lines, "Q  U  A  R  O"), GetParam().spaced_family);
  EXPECT_TRUE(holds(lines, "Program id   : V6.4-04"));
}
// SHORT and NARROW share the width of 79 and differ in the page feed. /SMALL adds the spaced
// family name and changes nothing else checked here, LONG and WIDE expect the same form, and the
// lower-case word shows that case does not count.
INSTANTIATE_TEST_SUITE_P(Words, LSTBANStyles,
                         testing::Values(StyleCase{"SHORT", false, 79, false}, StyleCase{"SHORT/SMALL", false, 79, true},
                                         StyleCase{"NARROW", true, 79, false}, StyleCase{"NARROW/SMALL", true, 79, true},
                                         StyleCase{"LONG", true, 131, false}, StyleCase{"WIDE", true, 131, false},
                                         StyleCase{"short", false, 79, false}));

TEST_F(BannerRun, LSTBANInCapitalsWhenTheConfigurationSaysUpper) {
  configure("  INSTALLATION ACME\n  LETTER-CASE UPPER\n");
  const auto lines = banner("     ");
  EXPECT_TRUE(holds(lines, "INSTALLATION     : ACME PC7"));
  EXPECT_TRUE(holds(lines, "PROGRAM ID   : V6.4-04"));
  for (const auto& l : lines) {
    std::string up = l;
    // The cast to unsigned char is needed because toupper is undefined for a negative char, which
    // a byte above 127 can be.
    for (char& c : up) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Comparing a line with its own capitals lets digits and punctuation pass and catches a
    // lower-case letter anywhere in the banner.
    EXPECT_EQ(l, up);
  }
}

TEST_F(BannerRun, LSTBANSplitsTheNotesIntoPiecesOf50) {
  // Each piece has its own letter, so a cut at the wrong place would mix letters: 120 characters
  // give lines of 50, 50 and 20.
  const std::string notes = std::string(50, 'a') + std::string(50, 'b') + std::string(20, 'c');
  const auto lines = banner("     ", notes);
  const auto head = index_of(lines, "Special notes for this program version :");
  ASSERT_GE(head, 0);
  const auto h = static_cast<std::size_t>(head);
  // Guards the three reads below, which go up to index h + 3.
  ASSERT_GT(lines.size(), h + 3);
  EXPECT_EQ(lines[h + 1], "   " + std::string(50, 'a'));
  EXPECT_EQ(lines[h + 2], "   " + std::string(50, 'b'));
  EXPECT_EQ(lines[h + 3], "   " + std::string(20, 'c'));
  // Notes that are all blank must drop the heading too, not leave it above empty lines.
  EXPECT_FALSE(holds(banner("     ", std::string(100, ' ')), "Special notes"));
}

TEST_F(BannerRun, LSTBANPrintsOnlyTheLocalAddressesThatExist) {
  const auto without = banner("     ");
  ASSERT_FALSE(without.empty());
  EXPECT_NE(without.back().find("maintained by"), std::string::npos);  // the maker line ends it

  // The second record has no keyword and continues the address list. The configuration is read
  // between two banners of the same context, so the difference in their last lines comes from it.
  configure("  LOCAL-ADDRESSES DESK-ONE\n    DESK-TWO\n");
  const auto with = banner("     ");
  ASSERT_GE(with.size(), 2u);
  EXPECT_EQ(with[with.size() - 2], "   DESK-ONE");
  EXPECT_EQ(with[with.size() - 1], "   DESK-TWO");
}

// The sign takes one of the ten places, so -5 is padded to nine digits, where a positive id has
// ten.
TEST_F(BannerRun, LSTBANWritesANegativeCpuIdWithNineDigits) {
  fc->cfgtab.hostno = -5;
  EXPECT_TRUE(holds(banner("     "), "CPU id           : -000000005"));
}

TEST_F(BannerRun, LSTBANShowsTheLongerPartsOfTheTitle) {
  // The title is read in pieces of 80: the x's are the first, the blanks the second, and "third
  // part" begins the third.
  const std::string title = std::string(80, 'x') + std::string(80, ' ') + "third part";
  const auto lines = banner("     ", "", title);
  // Just 79 of the 80 x's are asked for, because the narrow form is 79 wide and the last one does
  // not fit.
  EXPECT_TRUE(holds(lines, std::string(80, 'x').substr(0, 79)));
  const auto credit = index_of(lines, "Supported by the Foundation Help Desk");
  const auto third = index_of(lines, "third part");
  ASSERT_GE(credit, 0);
  // The blank second piece must not leave a line of its own, so the third follows the credit line
  // directly.
  EXPECT_EQ(third, credit + 1);
  EXPECT_LE(longest(lines), 79u);
}

// ---- HDRTXT ------------------------------------------------------------------------------------------

TEST_F(BannerRun, HDRTXTFillsFourLinesInCapitals) {
  // Five lines are passed but a count of four. Filling them with X shows both that the four are
  // fully overwritten and that the fifth is left alone.
  std::vector<platform::FixedText<72>> lines(5, platform::FixedText<72>(std::string(72, 'X')));
  std::int32_t n = 4;
  // The analysis passes its release date as the third text.
  frame::HDRTXT(*fc, "TERLAN    ", "V6.4-04   ", "27-APR-2011", n, lines);
  EXPECT_EQ(n, 4);
  EXPECT_EQ(platform::trimmed(lines[0].sub(9, 72)), "DATE:     07-APR-2011         TIME:         09:05:03");
  EXPECT_EQ(lines[1].sub(39, 51), "VERSION:     ");
  // sub counts columns from 1 and includes both ends, so 53 to 72 is 20 characters: 7 for the
  // version, a blank, 11 for the date and one blank of padding.
  EXPECT_EQ(lines[1].sub(53, 72), "V6.4-04 27-APR-2011 ");
  EXPECT_EQ(lines[1].sub(9, 38), "PROGRAM:  QUARO TERLAN        ");
  EXPECT_EQ(lines[2].sub(9, 38), "COMPUTER: 8664 LINUX 6.1 [0]  ");
  EXPECT_EQ(platform::trimmed(lines[2].sub(39, 72)), "INSTALLATION: , PC7");
  EXPECT_EQ(platform::trimmed(lines[3].sub(9, 38)), "USER:     TESTER");
  EXPECT_EQ(platform::trimmed(lines[3].sub(39, 51)), "ACCOUNT:");
  EXPECT_EQ(lines[0].sub(1, 8), "        ");
  EXPECT_EQ(lines[4].str(), std::string(72, 'X'));  // beyond the count: untouched
}

TEST_F(BannerRun, HDRTXTCutsTheVersionFieldAtColumn72) {
  std::vector<platform::FixedText<72>> lines(4);
  std::int32_t n = 4;
  frame::HDRTXT(*fc, "TERLAN", "V6.4-04-LONG", "27-APR-2011-EXTRA", n, lines);
  // The 20 columns hold the 12 characters of the version, a blank and the first 7 of the date
  // text; the rest is dropped without running into the next line.
  EXPECT_EQ(lines[1].sub(53, 72), "V6.4-04-LONG 27-APR-");
}

TEST_F(BannerRun, HDRTXTWithThreeLinesLeavesThemBlank) {
  // The X in each line makes the blanking visible. With fewer than four lines no part of the
  // header is written, and the count comes back unchanged.
  std::vector<platform::FixedText<72>> lines(3, platform::FixedText<72>("X"));
  std::int32_t n = 3;
  frame::HDRTXT(*fc, "TERLAN", "V6.4-04", "", n, lines);
  for (const auto& l : lines) EXPECT_TRUE(l.is_blank());
  EXPECT_EQ(n, 3);
}

// ---- BIGLET ------------------------------------------------------------------------------------------

struct BigletCase {
  // The text to draw, the room in each of the seven rows, and the width that must be reported.
  std::string text;
  std::size_t line_length;
  std::int32_t width;
};
class BIGLETWidths : public testing::TestWithParam<BigletCase> {};
TEST_P(BIGLETWidths, PlacesGlyphsWithTwoBlankColumnsBetween) {
  std::array<std::string, 7> rows;
  std::array<std::span<char>, 7> spans;
  for (std::size_t i = 0; i < 7; ++i) {
    // The question marks show up columns that were never written: the check below allows blanks
    // and the mark alone, so the routine has to blank the rest of each row as well.
    rows[i].assign(GetParam().line_length, '?');
    // Each span points into its string, so the rows must not be resized between here and the
    // checks.
    spans[i] = std::span<char>(rows[i]);
  }
  // Starts at -1 because 0 is a valid answer, for the empty text.
  std::int32_t width = -1;
  frame::BIGLET(GetParam().text, "#", spans, width);
  EXPECT_EQ(width, GetParam().width);
  for (const auto& r : rows) {
    EXPECT_EQ(r.find_first_not_of(" #"), std::string::npos);
    // Looks for marks beyond the reported width. The test is skipped when the width fills the row,
    // as there is nothing to the right of it.
    if (width < static_cast<std::int32_t>(r.size())) {
      EXPECT_EQ(r.find('#', static_cast<std::size_t>(width)), std::string::npos);
    }
  }
}
// A glyph is 7 columns wide, K is 6, and 1 and the full stop are 5, with 2 between neighbours. So
// "A1." gives 7 + 2 + 5 + 2 + 5 = 21 and "QUARO" gives 35 + 8 = 43. In "A#B" the unknown character
// takes no columns, and in "ABC" the third letter would need 25 of the 20 columns, so the width
// stays 16.
INSTANTIATE_TEST_SUITE_P(Texts, BIGLETWidths,
                         testing::Values(BigletCase{"AB", 40, 16}, BigletCase{"ab  ", 40, 16}, BigletCase{"K", 40, 6},
                                         BigletCase{"1", 40, 5}, BigletCase{".", 40, 5}, BigletCase{"A1.", 40, 21},
                                         BigletCase{"A#B", 40, 16}, BigletCase{"ABC", 20, 16}, BigletCase{"", 40, 0},
                                         BigletCase{"QUARO", 131, 43}));

TEST(BIGLET, EveryCharacterOfTheFontHasAGlyph) {
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.")) {
    std::array<std::string, 7> rows;
    std::array<std::span<char>, 7> spans;
    for (std::size_t i = 0; i < 7; ++i) {
      // Ten columns hold the widest glyph, which is 7, so no character is left out for lack of
      // room.
      rows[i].assign(10, ' ');
      spans[i] = std::span<char>(rows[i]);
    }
    std::int32_t width = 0;
    frame::BIGLET(std::string(1, c), "*", spans, width);
    EXPECT_EQ(width, c == 'K' ? 6 : (c == '1' || c == '.') ? 5 : 7) << c;
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const std::string& r) { return r.find('*') != std::string::npos; }))
        << c;
  }
}

// ---- dates -------------------------------------------------------------------------------------------

TEST_F(BannerRun, GETDATGETTIMDATTXTGiveTheLocalTime) {
  // The buffers have exactly the length of the text, with no room for a terminator, so they are
  // compared through sv().
  std::array<char, 8> d{};
  frame::GETDAT(*fc, d);
  EXPECT_EQ(sv(d), "20110407");
  std::array<char, 8> t{};
  frame::GETTIM(*fc, t);
  EXPECT_EQ(sv(t), "09:05:03");
  std::array<char, 11> l{};
  frame::DATTXT(*fc, l);
  EXPECT_EQ(sv(l), "07-APR-2011");
}

// The direction of the conversion is not passed: it follows from the form of the input and the
// length of the output.
struct DatcnvCase {
  std::string in;
  std::size_t out_length;
  std::string out;  // "?" when nothing is written
};
class DATCNVCases : public testing::TestWithParam<DatcnvCase> {};
TEST_P(DATCNVCases, ConvertsByTheInputLength) {
  // Filling with question marks tells an output left alone from one that was blanked.
  std::string out(GetParam().out_length, '?');
  frame::DATCNV(GetParam().in, out);
  EXPECT_EQ(out, GetParam().out);
}
// Digits need room for 11 characters, or 9 with a two-digit year, and one place more is
// blank-padded. Trailing blanks in the input do not count, and a blank before a single-digit day
// becomes 0. Too little room, month 13, an unknown month name or seven digits leave the output
// untouched.
INSTANTIATE_TEST_SUITE_P(Dates, DATCNVCases,
                         testing::Values(DatcnvCase{"20110427", 11, "27-APR-2011"}, DatcnvCase{"27-APR-2011", 8, "20110427"},
                                         DatcnvCase{"20110427  ", 12, "27-APR-2011 "}, DatcnvCase{"110427", 9, "27-APR-11"},
                                         DatcnvCase{"27-APR-11", 6, "110427"}, DatcnvCase{" 7-APR-2011", 8, "20110407"},
                                         DatcnvCase{"20110427", 10, "??????????"}, DatcnvCase{"27-APR-2011", 7, "???????"},
                                         DatcnvCase{"20111327", 11, "???????????"},
                                         DatcnvCase{"27-XYZ-2011", 8, "????????"}, DatcnvCase{"2011042", 11, "???????????"}));

// The day-number formula as the date utility's users know it, in whole-number arithmetic.
std::int64_t formula(int y, int m, int d) {
  // Each division drops its remainder, so the order of the operations matters. For 01-JAN-2000 the
  // terms are 1 + 30 + 734000 - 3500 + 1721014 = 2451545. There is no century correction: every
  // fourth year counts as a leap year.
  return d + m * 275 / 9 + y * 367 - ((m + 9) / 12 + y) * 7 / 4 + 1721014;
}

std::string eight(const std::chrono::year_month_day& ymd) {
  // Eight digits and the terminator fit easily; the zero padding keeps month and day at two
  // places, as the eight-digit form requires.
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return buf;
}

TEST(DATUTL, DayNumbersMatchTheFormulaInItsRangeAndTheCalendarEverywhere) {
  using namespace std::chrono;
  // Turns the days counted by the chrono library into a day number: 01-JAN-2000 is 10957 days
  // after the epoch, and 2440588 + 10957 = 2451545.
  constexpr std::int64_t kUnixEpochJulianDay = 2440588;  // 01-JAN-1970
  std::string second(11, ' ');
  // Both ends lie next to a 29 February that does not exist, in 1900 and in 2100. Between them the
  // formula and the calendar agree.
  const sys_days first = year{1900} / March / 1;
  const sys_days last = year{2100} / February / 28;
  for (sys_days d = first; d <= last; d += days{1}) {
    const year_month_day ymd{d};
    std::int32_t r = 0;
    frame::DATUTL("JULIAN", eight(ymd), second, r);
    const int y = static_cast<int>(ymd.year());
    const int m = static_cast<int>(static_cast<unsigned>(ymd.month()));
    const int dd = static_cast<int>(static_cast<unsigned>(ymd.day()));
    // ASSERT stops at the first day that differs; with some 73,000 days in the loop, a wrong term
    // would otherwise fill the log.
    ASSERT_EQ(r, formula(y, m, dd)) << eight(ymd);
    ASSERT_EQ(r, d.time_since_epoch().count() + kUnixEpochJulianDay) << eight(ymd);
  }
  // Outside the range just the calendar counts. For 01-MAR-2100 the formula gives 2488130, one
  // more than the calendar's 2488129, because it takes 2100 for a leap year.
  for (const sys_days d : {sys_days{year{1899} / December / 31}, sys_days{year{2100} / March / 1},
                           sys_days{year{2400} / February / 29}, sys_days{year{1600} / March / 1}}) {
    std::int32_t r = 0;
    frame::DATUTL("JULIAN", eight(year_month_day{d}), second, r);
    EXPECT_EQ(r, d.time_since_epoch().count() + kUnixEpochJulianDay) << eight(year_month_day{d});
  }
}

// One call of the date utility. The second text is input for DIF but output for LONG and SHORT,
// hence the two fields for it.
struct DatutlCase {
  std::string op;
  std::string first;
  std::string second;
  std::int32_t result;
  std::string second_after;  // "" when unchanged
};
class DATUTLCases : public testing::TestWithParam<DatutlCase> {};
TEST_P(DATUTLCases, GivesTheResultOfTheOperation) {
  std::string second = GetParam().second;
  // 99 is not expected by any case, so a result that was never set is noticed.
  std::int32_t r = 99;
  frame::DATUTL(GetParam().op, GetParam().first, second, r);
  EXPECT_EQ(r, GetParam().result);
  // An empty second_after means the text must come back as it went in, which also covers the LONG
  // case that lacks room.
  EXPECT_EQ(second, GetParam().second_after.empty() ? GetParam().second : GetParam().second_after);
}
// DIF is the first date minus the second: 2 across the end of February 2012, but 1 in 1900 and
// 2100, which are not leap years. -1 stands both for one day earlier and for a date, length or
// operation that is not accepted. FORMAT tells the two notations apart, 1 for digits and 2 for a
// month name. LONG needs 11 characters of room, so 10 are refused.
INSTANTIATE_TEST_SUITE_P(
    Operations, DATUTLCases,
    testing::Values(DatutlCase{"JULIAN", "20000101", "", 2451545, ""},
                    DatutlCase{"JULIAN", "01-jan-2000", "", 2451545, ""},
                    DatutlCase{"DIF", "01-MAR-2012", "28-FEB-2012", 2, ""},
                    DatutlCase{"DIF", "21000301", "21000228", 1, ""},
                    DatutlCase{"DIF", "01-MAR-1900", "28-FEB-1900", 1, ""},
                    DatutlCase{"DIF", "20110427", "20110428", -1, ""},
                    DatutlCase{"DIF", "20110427", "20111328", -1, ""},
                    DatutlCase{"JULIAN", "20110132", "", -1, ""}, DatutlCase{"JULIAN", "20111301", "", -1, ""},
                    DatutlCase{"JULIAN", "20110001", "", -1, ""}, DatutlCase{"JULIAN", "32-JAN-2011", "", -1, ""},
                    DatutlCase{"FORMAT", "20110427", "", 1, ""}, DatutlCase{"FORMAT", "27-APR- 2011", "", 2, ""},
                    DatutlCase{"LONG", "20110427", "           ", 0, "27-APR-2011"},
                    DatutlCase{"LONG", "20110427", "          ", -1, ""},
                    DatutlCase{"SHORT", " 7-apr-2011", "        ", 0, "20110407"},
                    DatutlCase{"WEEKDAY", "20110427", "", -1, ""}));

// ---- whole runs through the road -----------------------------------------------------------------------

void analysis_identity(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
                       std::span<char> notes, std::span<char> release) {
  // Serves both as the callback given to run_program and as a plain call in the body. Update and
  // notes are blanked rather than skipped, because the body passes on whole buffers, whatever they
  // hold.
  platform::assign_text(name, "TERLAN");
  platform::assign_text(title, kTitle);
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

// A run of the road with a body that only starts and winds up, in a fresh working directory whose
// config home is a test folder.
class RoadRun : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(tmp.file("xdg"));
    std::filesystem::create_directories(tmp.file("work"));
  }
  // Runs the start and wind-up in this process and returns the exit code. The arguments are taken
  // by value because the program name is put in front and the strings must be writable for argv.
  int run(std::vector<std::string> args) {
    testsupport::ChangeDir cd(tmp.file("work"));
    args.insert(args.begin(), "TERLAN");
    std::vector<char*> argv;
    // The pointers are taken after the insertion, which may move the strings, and args is not
    // changed again while argv is in use.
    for (auto& a : args) argv.push_back(a.data());
    // Reset for each run: -1 afterwards means that the body never got as far as asking for the
    // memory size.
    memsiz = -1;
    testing::internal::CaptureStdout();
    const int rc = frame::run_program(static_cast<int>(argv.size()), argv.data(), "TERLAN", analysis_identity,
                                      [this](FrameContext& fc) {
                                        std::array<char, 10> name{};
                                        std::array<char, 100> title{};
                                        std::array<char, 10> version{};
                                        std::array<char, 10> update{};
                                        std::array<char, 100> notes{};
                                        std::array<char, 11> release{};
                                        analysis_identity(name, title, version, update, notes, release);
                                        std::int32_t flag = 0;
                                        // The blank banner word leaves the choice of form to the
                                        // run mode, so the command line decides between narrow and
                                        // wide.
                                        frame::PRGINI(fc, sv(name), sv(title), sv(version), sv(update), sv(notes),
                                                      sv(release), "     ", flag);
                                        // Asked after PRGINI and before PRGEND, while the run is
                                        // active, and kept in the fixture for the checks after it.
                                        memsiz = frame::MEMSIZ(fc, "");
                                        frame::PRGEND(fc, sv(name));
                                      });
    // Ends the capture begun above; the text itself is dropped, since the tests read the log file.
    testing::internal::GetCapturedStdout();
    return rc;
  }
  std::vector<std::string> log() const { return testsupport::read_lines(tmp.file("work/TERLAN.MLG")); }
  // The installation is the same for each caller; what varies is the folder of the ini file that
  // points to it. This separates the config home, where the file counts, from the working
  // directory, where it does not.
  void install_into(const std::string& ini_dir) {
    std::filesystem::create_directories(tmp.file("inst/etc"));
    testsupport::write_file(tmp.file("inst/etc/lconfig.cfg"),
                            "  INSTALLATION ACME\n  LETTER-CASE UPPER\n  MSIZE-TERLAN 4000000\n  CONFIG-OPTIONS  PRINT\n");
    testsupport::write_file(ini_dir + "/belskarn.ini", "[General]\nBELSKARN_HOME=" + tmp.file("inst") + "\n");
  }
  static bool holds(const std::vector<std::string>& lines, const std::regex& re) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); });
  }

  // Declared before the environment guards, because their initialisers call tmp.file(). It is also
  // destroyed after them, so the environment is restored while the folder still exists.
  testsupport::TempDir tmp;
  std::int64_t memsiz = -1;

 private:
  // These runs use the real system rather than the fixed one, so the environment of the test
  // process itself has to be redirected.
  testsupport::ScopedEnv xdg_{"XDG_CONFIG_HOME", tmp.file("xdg")};
  testsupport::ScopedEnv home_{"HOME", tmp.file("home")};
  testsupport::ScopedEnv belskarn_home_{"BELSKARN_HOME", std::nullopt};
  testsupport::ScopedEnv quaro_home_{"QUARO_HOME", std::nullopt};
};

TEST_F(RoadRun, DefaultRunWritesTheNarrowBanner) {
  ASSERT_EQ(run({}), 0);
  const auto lines = log();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines[0].substr(0, 1), "1");
  for (const auto& l : lines) EXPECT_LE(l.size(), 79u) << l;
  EXPECT_TRUE(holds(lines, std::regex("Program id   : V6\\.4-04")));
  EXPECT_TRUE(holds(lines, std::regex("Release date : 27-APR-2011")));
  // The clock is the real one here, so the line is checked by its pattern instead of a fixed time.
  EXPECT_TRUE(holds(lines, std::regex("Access time  : [0-3][0-9]-[A-Z]{3}-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
  EXPECT_TRUE(holds(lines, std::regex("CPU id           : [0-9]{10}$")));
  EXPECT_TRUE(holds(lines, std::regex("Installation     : , " + platform::real_system().host_name())));
  // Without a configuration there is no memory size to report. It is 0, not the -1 set before the
  // run, so the body did ask.
  EXPECT_EQ(memsiz, 0);
}

TEST_F(RoadRun, BatchRunWritesTheWideBanner) {
  ASSERT_EQ(run({"/RUN-MODE=BATCH"}), 0);
  const auto lines = log();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], "1");
  std::size_t longest = 0;
  for (const auto& l : lines) longest = std::max(longest, l.size());
  EXPECT_LE(longest, 131u);
  EXPECT_GT(longest, 79u);
}

TEST_F(RoadRun, TestInstallationGivesCapitalsListingAndMemorySize) {
  install_into(tmp.file("xdg"));
  ASSERT_EQ(run({}), 0);
  const auto lines = log();
  std::string host = platform::real_system().host_name();
  // The configuration asks for capitals, so the host name has to be raised before it is compared.
  for (char& c : host) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(holds(lines, std::regex("INSTALLATION     : ACME " + host)));
  EXPECT_FALSE(holds(lines, std::regex("[a-z]")));
  const std::string dbg = testsupport::read_file(tmp.file("work/config.dbg"));
  // The number is that of the records written by install_into(), so adding or removing one there
  // changes it. The listing itself comes with the PRINT option among them.
  EXPECT_NE(dbg.find(" No of lines      :          4"), std::string::npos);
  EXPECT_EQ(memsiz, 4000000);
}

// Mirrors the previous test with the ini file moved: mixed case, no listing and memory size 0 show
// that none of its four records was applied.
TEST_F(RoadRun, AnIniFileInTheWorkingDirectoryChangesNothing) {
  install_into(tmp.file("work"));
  ASSERT_EQ(run({}), 0);
  const auto lines = log();
  EXPECT_TRUE(holds(lines, std::regex("Installation     : , ")));
  EXPECT_TRUE(holds(lines, std::regex("[a-z]")));
  EXPECT_FALSE(testsupport::file_exists(tmp.file("work/config.dbg")));
  EXPECT_EQ(memsiz, 0);
}

// ---- the analysis program itself ----------------------------------------------------------------------

// The banner of a run of the real program: the message log's lines up to the maker line, which ends the
// banner when the installation has no local addresses.
struct ProgramBanner {
  std::vector<std::string> lines;
  std::string work;  // the run's working directory
};

// One run of the real program: its arguments, the place of the ini file and the checks on the
// banner that comes out.
struct ProgramBannerCase {
  const char* label;
  std::vector<std::string> args;
  std::string ini_in;  // "xdg", "work" or none: where the test installation's belskarn.ini lies
  std::function<void(const ProgramBanner&)> check;
};

class TerlanBanner : public testing::TestWithParam<ProgramBannerCase> {};

TEST_P(TerlanBanner, WritesTheBannerOfItsInstallation) {
  const ProgramBannerCase& c = GetParam();
  testsupport::TempDir tmp;
  // The folders are made before the run because the work folder is the child's working directory
  // and the others are named in its environment or written to below.
  for (const char* d : {"xdg", "home", "work", "inst/etc"}) std::filesystem::create_directories(tmp.file(d));
  if (!c.ini_in.empty()) {
    testsupport::write_file(tmp.file("inst/etc/lconfig.cfg"),
                            "  INSTALLATION ACME\n  LETTER-CASE UPPER\n  MSIZE-TERLAN 4000000\n  CONFIG-OPTIONS  PRINT\n");
    testsupport::write_file(tmp.file(c.ini_in) + "/belskarn.ini", "[General]\nBELSKARN_HOME=" + tmp.file("inst") + "\n");
  }
  // The program runs as a child process, so its environment is passed along with the call and the
  // test's own stays as it is.
  const testsupport::RunResult r = testsupport::run_program(
      testsupport::terlan_exe(), c.args, tmp.file("work"),
      {{"XDG_CONFIG_HOME", tmp.file("xdg")}, {"HOME", tmp.file("home")}, {"BELSKARN_HOME", ""}, {"QUARO_HOME", ""}});
  // The analysis itself ends on the missing input file TERLAN.INP.
  EXPECT_EQ(r.exit_status, platform::iostat::kFileNotFound) << r.err;
  ProgramBanner b{{}, tmp.file("work")};
  for (const auto& l : testsupport::read_lines(tmp.file("work/TERLAN.MLG"))) {
    // The line is stored before the maker text is looked for, so the maker line itself belongs to
    // the banner. The comparison is made in capitals because one installation prints the whole
    // banner that way.
    b.lines.push_back(l);
    std::string up = l;
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (up.find("MAINTAINED BY THE PACKAGE AUTHORS") != std::string::npos) break;
  }
  // A shorter log means the banner was not written. Stopping here also protects the checks, which
  // read the first line without testing for an empty list.
  ASSERT_GT(b.lines.size(), 10u);
  c.check(b);
}

bool any_line(const std::vector<std::string>& lines, const std::string& pattern) {
  // The expression is compiled once, not anew for every line.
  const std::regex re(pattern);
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return std::regex_search(l, re); });
}

std::size_t widest(const std::vector<std::string>& lines) {
  std::size_t w = 0;
  for (const auto& l : lines) w = std::max(w, l.size());
  return w;
}

std::string upper_host() {
  std::string host = platform::real_system().host_name();
  for (char& ch : host) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return host;
}

// Shared by the run without an installation and the one whose ini file lies in the working
// directory; using the same checks is what shows that the file has no effect.
void default_banner(const ProgramBanner& b) {
  EXPECT_NE(b.lines[0].substr(0, 1), "1");
  EXPECT_LE(widest(b.lines), 79u);
  EXPECT_TRUE(any_line(b.lines, "Program id   : V6\\.4-04"));
  EXPECT_TRUE(any_line(b.lines, "Release date : 27-APR-2011"));
  EXPECT_TRUE(any_line(b.lines, "Access time  : [0-3][0-9]-[A-Z]{3}-[0-9]{4} [0-2][0-9]:[0-5][0-9]:[0-6][0-9]"));
  EXPECT_TRUE(any_line(b.lines, "CPU id           : [0-9]{10}$"));
  // The closing anchor makes sure that nothing follows the host name on the line.
  EXPECT_TRUE(any_line(b.lines, "Installation     : , " + platform::real_system().host_name() + "$"));
  EXPECT_FALSE(testsupport::file_exists(b.work + "/config.dbg"));
}

// The label becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. An empty third field means that no ini file or installation is written.
INSTANTIATE_TEST_SUITE_P(
    Runs, TerlanBanner,
    testing::Values(
        ProgramBannerCase{"Default", {}, "", default_banner},
        ProgramBannerCase{"BatchRunMode", {"/RUN-MODE=BATCH"}, "",
                          [](const ProgramBanner& b) {
                            EXPECT_EQ(b.lines[0], "1");
                            EXPECT_LE(widest(b.lines), 131u);
                            EXPECT_GT(widest(b.lines), 79u);
                          }},
        ProgramBannerCase{"TestInstallation", {}, "xdg",
                          [](const ProgramBanner& b) {
                            EXPECT_TRUE(any_line(b.lines, "INSTALLATION     : ACME " + upper_host() + "$"));
                            EXPECT_FALSE(any_line(b.lines, "[a-z]"));
                            EXPECT_NE(testsupport::read_file(b.work + "/config.dbg").find(" No of lines      :          4\n"),
                                      std::string::npos);
                          }},
        // An ini file in the working directory does not redirect the installation.
        ProgramBannerCase{"IniInWorkingDirectory", {}, "work", default_banner}),
    [](const testing::TestParamInfo<ProgramBannerCase>& info) { return std::string(info.param.label); });

}  // namespace
