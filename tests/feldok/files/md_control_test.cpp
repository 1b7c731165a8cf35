#include "feldok/files/md_control.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "tests/feldok/files/library_fixture.hpp"

namespace {

// The 4-byte unit holding four characters in file order (first character in the low byte).
std::int32_t unit(std::string_view four) {
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = u << 8 | static_cast<unsigned char>(four[static_cast<std::size_t>(k)]);
  return static_cast<std::int32_t>(u);
}

std::string text_of(const std::vector<char>& t) { return std::string(t.begin(), t.end()); }

// ---- TXPK02 ----

struct PackCase {
  std::string text;
  std::int64_t nchar, nword;
  std::vector<std::int32_t> units;  // the units packed, from the count unit
};
class TXPK02Pack : public testing::TestWithParam<PackCase> {};

TEST_P(TXPK02Pack, CountUnitThenFourCharactersAUnit) {
  const auto& c = GetParam();
  std::vector<char> text(c.text.begin(), c.text.end());
  std::vector<std::int32_t> iword(30, -1);
  std::int64_t nchar = -1, nword = -1;
  feldok::TXPK02(text, nchar, iword, nword, 1);
  EXPECT_EQ(nchar, c.nchar);
  EXPECT_EQ(nword, c.nword);
  for (std::size_t k = 0; k < c.units.size(); ++k) EXPECT_EQ(iword[k], c.units[k]) << "unit " << k + 1;
  EXPECT_EQ(iword[static_cast<std::size_t>(nword)], -1) << "a unit beyond NWORD was written";
}

INSTANTIATE_TEST_SUITE_P(Texts, TXPK02Pack, testing::Values(
    PackCase{"FELD", 4, 2, {2 + 256 * 4, unit("FELD")}},
    PackCase{"FELDOK  ", 8, 3, {2051, unit("FELD"), unit("OK  ")}},
    PackCase{"IEND    ", 8, 3, {2051, unit("IEND"), unit("    ")}},
    PackCase{"M21.JXD", 7, 3, {1795, unit("M21."), unit("JXD ")}},
    PackCase{"A", 1, 2, {2 + 256, unit("A   ")}},
    PackCase{std::string(100, 'x'), 80, 21, {21 + 256 * 80, unit("xxxx")}}));

TEST(TXPK02, UnpackGivesBackWhatWasPacked) {
  const std::string name = "a/longer/path/to/the/results.JXD";
  std::vector<char> text(name.begin(), name.end());
  std::vector<std::int32_t> iword(12);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(text, nchar, iword, nword, 1);
  std::vector<char> back(40, '?');
  std::int64_t nchar2 = 0, nword2 = 0;
  feldok::TXPK02(back, nchar2, iword, nword2, 2);
  EXPECT_EQ(nchar2, 32);
  EXPECT_EQ(nword2, 9);
  EXPECT_EQ(text_of(back), name + std::string(8, ' '));
}

TEST(TXPK02, OtherOptionsDoNothing) {
  std::vector<char> text{'A', 'B'};
  std::vector<std::int32_t> iword{7, 7};
  std::int64_t nchar = 5, nword = 6;
  feldok::TXPK02(text, nchar, iword, nword, 3);
  EXPECT_EQ(nchar, 5);
  EXPECT_EQ(nword, 6);
  EXPECT_EQ(iword[0], 7);
  EXPECT_EQ(text_of(text), "AB");
}

// An invalid count leaves the text blank and NCHAR 0; a count of more than 34 units would write beyond the
// 132-character line, and one beyond the units passed would read beyond them: both are invalid too.
struct BadCount {
  std::int32_t count;
  std::size_t units_passed;
  std::int64_t nword;
};
class TXPK02Invalid : public testing::TestWithParam<BadCount> {};

TEST_P(TXPK02Invalid, BlankTextAndNoCharacters) {
  const auto& c = GetParam();
  std::vector<std::int32_t> iword(c.units_passed, unit("ABCD"));
  iword[0] = c.count;
  std::vector<char> text(200, '?');
  std::int64_t nchar = -1, nword = -1;
  feldok::TXPK02(text, nchar, iword, nword, 2);
  EXPECT_EQ(nchar, 0);
  EXPECT_EQ(nword, c.nword);
  EXPECT_EQ(text_of(text), std::string(200, ' '));
}

INSTANTIATE_TEST_SUITE_P(Counts, TXPK02Invalid, testing::Values(
    BadCount{1 + 256 * 1, 4, 1},            // NWORD below 2
    BadCount{3 + 256 * 1, 4, 3},            // fewer characters than the units need
    BadCount{3 + 256 * 9, 4, 3},            // more characters than the units hold
    BadCount{35 + 256 * 136, 40, 35},       // 34 units of characters: beyond the 132-character line
    BadCount{5 + 256 * 16, 4, 5},           // one unit beyond the units passed
    BadCount{-(3 + 256 * 8), 4, -3}));      // a negative count

TEST(TXPK02, ThirtyFourUnitsFillTheWholeLine) {
  std::vector<std::int32_t> iword(34, unit("WXYZ"));
  iword[0] = 34 + 256 * 132;
  std::vector<char> text(140, '?');
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(text, nchar, iword, nword, 2);
  EXPECT_EQ(nchar, 132);
  std::string want;
  for (int k = 0; k < 33; ++k) want += "WXYZ";
  EXPECT_EQ(text_of(text), want + "        ");
  // A shorter TEXT takes the line's beginning.
  std::vector<char> short_text(6);
  feldok::TXPK02(short_text, nchar, iword, nword, 2);
  EXPECT_EQ(text_of(short_text), "WXYZWX");
}

// ---- TXSW02 and the per-file codes ----

class MdControlFixture : public testsupport::LibraryFixture {};

// A packed text read from a file of the other byte order: a count word, then per word four characters
// reversed in its first four bytes. TXSW02 puts each word back as the four characters in reading order
// followed by four blanks, only when the file's byte-order mode is positive.
TEST_F(MdControlFixture, TXSW02RepairsOnlyFilesFoundSwapped) {
  auto word = [](std::string_view eight) {
    std::uint64_t w = 0;
    for (int k = 7; k >= 0; --k) w = w << 8 | static_cast<unsigned char>(eight[static_cast<std::size_t>(k)]);
    return static_cast<std::int64_t>(w);
  };
  const std::array<std::int64_t, 4> read{3 + 256 * 8, word("DLEF\0\0\0\0"), word("  KO????"), word("keep")};
  auto iword8 = read;
  EXPECT_EQ(feldok::TXSW02(fs, 3, iword8), 0);  // mode -2: native until tested
  EXPECT_EQ(iword8, read);
  feldok::CioSwapMode(fs, -5, 3);
  EXPECT_EQ(feldok::TXSW02(fs, 3, iword8), 0);
  EXPECT_EQ(iword8, read);

  feldok::CioSwapMode(fs, feldok::kSwapDetected, 3);
  EXPECT_EQ(feldok::TXSW02(fs, 3, iword8), 3);
  EXPECT_EQ(iword8[1], word("FELD    "));
  EXPECT_EQ(iword8[2], word("OK      "));
  EXPECT_EQ(iword8[3], read[3]);  // beyond the count

  // The packed name in 4-byte units as TXPK02 unpacks it: "FELDOK  ".
  std::array<std::int32_t, 3> units{static_cast<std::int32_t>(iword8[0]),
                                    static_cast<std::int32_t>(iword8[1] & 0xFFFFFFFF),
                                    static_cast<std::int32_t>(iword8[2] & 0xFFFFFFFF)};
  std::vector<char> name(8);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(name, nchar, units, nword, 2);
  EXPECT_EQ(text_of(name), "FELDOK  ");

  // A count beyond the words passed repairs only those.
  std::array<std::int64_t, 2> short_text{9 + 256 * 30, word("ABCD    ")};
  EXPECT_EQ(feldok::TXSW02(fs, 3, short_text), 9);
  EXPECT_EQ(short_text[1], word("DCBA    "));
}

TEST_F(MdControlFixture, PerFileCodesOfThePacket) {
  fs.area.NMDF = 2;
  const std::int64_t INDT = 19 + 1;  // file 2
  feldok::packet_word(fs, INDT, feldok::packet::kFileCode) = 2003;
  feldok::packet_word(fs, INDT, feldok::packet::kBlockCode) = 64;
  feldok::packet_word(fs, INDT, feldok::packet::kMaxLength) = 1000;
  EXPECT_EQ(feldok::MDIP02(fs, 2), 2);
  EXPECT_EQ(feldok::MDPR02(fs, 2), 3);
  EXPECT_EQ(feldok::NWSI02(fs, 2), 21);
  feldok::packet_word(fs, INDT, feldok::packet::kFileCode) = 1001;
  feldok::packet_word(fs, INDT, feldok::packet::kBlockCode) = 1;
  EXPECT_EQ(feldok::NWSI02(fs, 2), 1);
  feldok::packet_word(fs, INDT, feldok::packet::kMaxLength) = 0;
  EXPECT_EQ(feldok::NWSI02(fs, 2), 0);  // not open
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_TRUE(lines().empty());
}

struct AccessorCase {
  const char* name;
  std::int64_t (*routine)(feldok::FileSystemContext&, std::int64_t);
  std::vector<std::string> lines;
};
class AccessorErrors : public testsupport::LibraryFixture, public testing::WithParamInterface<AccessorCase> {};

TEST_P(AccessorErrors, FileNumberOutsideTheMdFiles) {
  fs.area.NMDF = 2;
  for (std::int64_t bad : {0, 3}) {
    fs.IERR = 0;
    EXPECT_EQ(GetParam().routine(fs, bad), 0);
    EXPECT_EQ(fs.IERR, -1);
  }
  // With IERR negative nothing is looked at or printed.
  EXPECT_EQ(GetParam().routine(fs, 1), 0);
  const auto got = lines();
  ASSERT_EQ(got.size(), 2 * GetParam().lines.size());
  for (std::size_t k = 0; k < GetParam().lines.size(); ++k) EXPECT_EQ(got[k], GetParam().lines[k]);
}

INSTANTIATE_TEST_SUITE_P(Routines, AccessorErrors, testing::Values(
    AccessorCase{"MDIP02", feldok::MDIP02, {"", "", "", " *** ERROR RETURN FROM MDIP02 ***", "",
                                            "     ERROR FLAG = -1"}},
    AccessorCase{"MDPR02", feldok::MDPR02, {"", "", "", " *** ERROR RETURN FROM MDPR02 ***", "",
                                            "     ERROR FLAG = -1"}},
    AccessorCase{"NWSI02", feldok::NWSI02, {"", "", "", " *** ERROR RETURN FROM NWSI02 ***", "",
                                            "     ERROR FLAG = -1", "", "      IFILE=    0"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
