#include "feldok/files/md_control.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/cio_layer.hpp"
#include "tests/feldok/files/library_fixture.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"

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
  // The word of up to eight bytes, first byte lowest; bytes beyond the text are 0.
  auto word = [](std::string_view bytes) {
    std::uint64_t w = 0;
    for (std::size_t k = std::min<std::size_t>(bytes.size(), 8); k-- > 0;) {
      w = w << 8 | static_cast<unsigned char>(bytes[k]);
    }
    return static_cast<std::int64_t>(w);
  };
  const std::array<std::int64_t, 4> read{3 + 256 * 8, word("DLEF"), word("  KO????"), word("keep")};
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

// ---- MAOP02 ----

using testsupport::packet_name_units;
using testsupport::read_file;
using testsupport::write_file;
using testsupport::text_unit;

class MAOP02Test : public testsupport::MdOpenFixture {
 protected:
  // A file with the given packets from unit 1, as units, made up to `words` words.
  static std::vector<std::int32_t> packets(std::initializer_list<std::pair<std::string, std::vector<std::int32_t>>> p) {
    std::vector<std::int32_t> u;
    for (const auto& [name, data] : p) {
      const auto n = packet_name_units(name);
      u.insert(u.end(), n.begin(), n.end());
      u.insert(u.end(), data.begin(), data.end());
    }
    return u;
  }
};

// A NEW file holds "FELDOK", "FILENAME" and "IEND" from unit 1; after data and MACL02 of the file the
// "FELDOK" packet holds the written length in units 8 and 9; reopened OLD the file has that length, and
// READ refuses writes.
TEST_F(MAOP02Test, NewFileHoldsItsPacketsAndItsLength) {
  EXPECT_EQ(open(1, "M21.JXD", "NEW"), "EMPTY");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_GT(KMAX(1), 0);
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 2001);
  std::vector<std::int64_t> data(3000);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::int64_t>(k * 7919 + 1);
  write_words(1, kNWR + 1, data);
  ASSERT_EQ(fs.IERR, 0);
  const std::int64_t mrc = MRC(1);
  EXPECT_EQ(mrc, kNWR + 3000);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(KMAX(1), 0);
  EXPECT_EQ(MRC(1), 0);

  const auto u = units_of("M21.JXD");
  const std::vector<std::int32_t> want{2051, text_unit("FELD"), text_unit("OK  "), 7, 0, 1, 2,
                                       static_cast<std::int32_t>(mrc), 0, 0,
                                       2051, text_unit("FILE"), text_unit("NAME"), 4, 1795, text_unit("M21."),
                                       text_unit("JXD "),
                                       2051, text_unit("IEND"), text_unit("    "), 5, 0, 0, 0, 0};
  ASSERT_GE(u.size(), want.size());
  EXPECT_EQ(std::vector<std::int32_t>(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(want.size())), want);

  EXPECT_EQ(open(1, "M21.JXD", "OLD"), "OLD");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), mrc);
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 2001);
  EXPECT_EQ(read_words(1, kNWR + 1, 3000), data);
  feldok::MACL02(fs, 1);

  EXPECT_EQ(open(1, "M21.JXD", "READ"), "READ");
  EXPECT_LT(KMAX(1), 0);
  EXPECT_EQ(MRC(1), mrc);
  write_words(1, kNWR + 1, {5});
  EXPECT_EQ(fs.IERR, -219);
  fs.IERR = 0;
  feldok::MACL02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
}

TEST_F(MAOP02Test, LengthUpToTheFirstBlockIsEmpty) {
  EXPECT_EQ(open(1, "short.jxd", "NEW"), "EMPTY");
  write_words(1, kNWR, {42});  // the last word of the first block
  feldok::MACL02(fs, 1);
  EXPECT_EQ(open(1, "short.jxd", "OLD"), "EMPTY");
  EXPECT_EQ(MRC(1), kNWR);
  feldok::MACL02(fs, 1);
  // Opened READ or EXTEND the status word is kept.
  EXPECT_EQ(open(1, "short.jxd", "READ"), "READ");
  EXPECT_EQ(fs.IERR, 0);
}

// The first packet of SCRATCH, UNKNOWN and EMPTY files is named by the status keyword; ANY writes nothing.
struct FirstPacketCase {
  std::string status;
  std::string returned;
  std::vector<std::int32_t> units;  // the first units of the file after MACL02
};
class MAOP02FirstPacket : public testsupport::MdOpenFixture, public testing::WithParamInterface<FirstPacketCase> {};

TEST_P(MAOP02FirstPacket, NamedByTheStatus) {
  const auto& c = GetParam();
  EXPECT_EQ(open(2, "first.dat", c.status), c.returned);
  ASSERT_EQ(fs.IERR, 0);
  write_words(2, 2 * kNWR, {9});
  feldok::MACL02(fs, 2);
  ASSERT_EQ(fs.IERR, 0);
  const auto u = units_of("first.dat");
  ASSERT_GE(u.size(), c.units.size());
  EXPECT_EQ(std::vector<std::int32_t>(u.begin(), u.begin() + static_cast<std::ptrdiff_t>(c.units.size())), c.units);
}

INSTANTIATE_TEST_SUITE_P(Statuses, MAOP02FirstPacket, testing::Values(
    FirstPacketCase{"UNKNOWN", "EMPTY", {2051, text_unit("UNKN"), text_unit("OWN "), 7, 0, 1, 2, 2048, 0, 0,
                                          2051, text_unit("IEND"), text_unit("    "), 5, 0, 0, 0, 0}},
    FirstPacketCase{"EMPTY", "EMPTY", {2051, text_unit("EMPT"), text_unit("Y   "), 7, 0, 1, 2, 2048, 0, 0,
                                        2051, text_unit("IEND")}},
    FirstPacketCase{"ANY", "ANY", {0, 0, 0, 0}}),
    [](const auto& info) { return info.param.status; });

TEST_F(MAOP02Test, ScratchFileLeavesNothingBehind) {
  EXPECT_EQ(open(3, "scr.dat", "SCRATCH"), "EMPTY");
  ASSERT_EQ(fs.IERR, 0);
  std::array<std::int32_t, 3> head{};
  std::int64_t ip = 1;
  feldok::MARS02(fs, 3, ip, 3, head);
  EXPECT_EQ(head[1], text_unit("SCRA"));
  feldok::MACL02(fs, 3);
  EXPECT_EQ(fs.IERR, 0);
}

// A FELDOK packet written with one unit per word (N = 3) holds its length in units.
TEST_F(MAOP02Test, OneUnitPerWordFileIsConverted) {
  make_file("one.dat", packets({{"FELDOK", {3, 4999, 1}}, {"IEND", {5, 0, 0, 0, 0}}}), 3000);
  EXPECT_EQ(open(1, "one.dat", "OLD"), "OLD");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 2500);
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 1001);
  EXPECT_EQ(feldok::MDIP02(fs, 1), 1);
}

struct BadFeldok {
  std::string name;
  std::vector<std::int32_t> data;
};
class MAOP02BadFeldok : public testsupport::MdOpenFixture, public testing::WithParamInterface<BadFeldok> {};

TEST_P(MAOP02BadFeldok, RefusedWithItsLines) {
  std::vector<std::int32_t> u = packet_name_units("FELDOK");
  u.insert(u.end(), GetParam().data.begin(), GetParam().data.end());
  make_file("bad.dat", u, 1024);
  EXPECT_EQ(open(1, "bad.dat", "OLD"), "ERROR");
  EXPECT_EQ(fs.IERR, -204);
  const auto p = printed();
  const std::vector<std::string> tail{"", "", "", " *** ERROR RETURN FROM MAOP02 ***", "", "     ERROR FLAG =    -204",
                                      " *** Integer data type in file:       1",
                                      " cannot be processed by this library version.",
                                      " cannot be processed by this library version."};
  ASSERT_GE(p.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(p.end() - static_cast<std::ptrdiff_t>(tail.size()), p.end()), tail);
}

INSTANTIATE_TEST_SUITE_P(Packets, MAOP02BadFeldok, testing::Values(
    BadFeldok{"Count11", {11, 0, 1, 2, 5000, 0, 0, 0, 0, 0, 0}},
    BadFeldok{"Count2", {2, 0}},
    BadFeldok{"Nspi3", {7, 0, 1, 3, 5000, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// Walks that would never end: a self-pointing IEXT, a cycle of two and a negative count end the walk as an
// unknown name does; MAOP02 OLD and MACL02(0) return.
struct EndlessCase {
  std::string name;
  std::vector<std::int32_t> after_feldok;
};
class MAOP02EndlessWalk : public testsupport::MdOpenFixture, public testing::WithParamInterface<EndlessCase> {};

TEST_P(MAOP02EndlessWalk, EndsAndCloses) {
  std::vector<std::int32_t> u = packet_name_units("FELDOK");
  const std::vector<std::int32_t> feldok{7, 0, 1, 2, 1500, 0, 0};
  u.insert(u.end(), feldok.begin(), feldok.end());
  u.insert(u.end(), GetParam().after_feldok.begin(), GetParam().after_feldok.end());
  make_file("loop.dat", u, 1500);
  EXPECT_EQ(open(1, "loop.dat", "OLD"), "OLD");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 1500);
  write_words(1, 1500, {77});
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(units_of("loop.dat")[7], 1500);
}

INSTANTIATE_TEST_SUITE_P(Chains, MAOP02EndlessWalk, testing::Values(
    // unit 11: an IEXT packet pointing at unit 11 itself
    EndlessCase{"SelfPointing", {2051, text_unit("IEXT"), text_unit("    "), 5, 0, 11, 0, 0}},
    // unit 11 points at 19, 19 back at 11
    EndlessCase{"CycleOfTwo", {2051, text_unit("IEXT"), text_unit("    "), 5, 0, 19, 0, 0,
                               2051, text_unit("IEXT"), text_unit("    "), 5, 0, 11, 0, 0}},
    EndlessCase{"NegativeCount", {2051, text_unit("FILE"), text_unit("NAME"), -3, 0, 0}},
    EndlessCase{"BeyondTheBlock", {2051, text_unit("IEXT"), text_unit("    "), 5, 0, 2046, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// An IEXT packet continues the walk at the unit it names: a "RESULTS" packet there is found.
TEST_F(MAOP02Test, IextContinuesTheWalk) {
  auto u = packets({{"FELDOK", {7, 0, 1, 2, 2000, 0, 0}}, {"IEXT", {5, 0, 101, 0, 0}}});
  u.resize(100, 0);
  const auto more = packets({{"RESULTS", {1}}, {"IEND", {5, 0, 0, 0, 0}}});
  u.insert(u.end(), more.begin(), more.end());
  make_file("res.jxd", u, 2000);
  EXPECT_EQ(open(1, "res.jxd", "OLD"), "RESULTS");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 2000);
}

// An "EXTEND" packet opens the reserved extension file it names; an extension file that is no MD-file
// (its first packet carries no length) is refused with -7 and left as it was.
TEST_F(MAOP02Test, ExtensionMustBeAnMdFile) {
  write_file("notes.txt", "These are notes, not an MD-file.\n");
  const std::string before = read_file("notes.txt");
  std::vector<char> ext_name(9, ' ');
  std::string en = "notes.txt";
  std::vector<std::int32_t> packed(4);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(en, nchar, packed, nword, 1);
  std::vector<std::int32_t> extend{static_cast<std::int32_t>(5 + nword), 5000, 0, 0, 0};
  extend.insert(extend.end(), packed.begin(), packed.begin() + nword);
  make_file("main.dat", packets({{"FELDOK", {7, 0, 1, 2, 3000, 0, 0}}, {"EXTEND", extend}, {"IEND", {5, 0, 0, 0, 0}}}),
            3000);
  word(1, feldok::packet::kExtension) = -38;  // file 2 is reserved as the extension
  open(1, "main.dat", "OLD");
  EXPECT_EQ(fs.IERR, -7);
  EXPECT_EQ(last_name, "notes.txt");
  EXPECT_TRUE(printed_line(" Unable to open Extension file:notes.txt"));
  EXPECT_EQ(KMAX(2), 0);
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  EXPECT_EQ(read_file("notes.txt"), before);

  // Without a reserved extension entry the packet is refused too.
  make_file("main.dat", packets({{"FELDOK", {7, 0, 1, 2, 3000, 0, 0}}, {"EXTEND", extend}}), 3000);
  word(1, feldok::packet::kExtension) = 0;
  open(1, "main.dat", "OLD");
  EXPECT_EQ(fs.IERR, -7);
  EXPECT_TRUE(printed_line(" Extension file control packet not defined."));
}

TEST_F(MAOP02Test, ExtensionFileIsOpenedAndClosedWithTheFile) {
  EXPECT_EQ(open(2, "ext.dat", "NEW"), "EMPTY");
  write_words(2, kNWR + 1, {11, 12, 13});
  feldok::MACL02(fs, 2);
  std::string en = "ext.dat";
  std::vector<std::int32_t> packed(4);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(en, nchar, packed, nword, 1);
  std::vector<std::int32_t> extend{static_cast<std::int32_t>(5 + nword), 1500, 0, 0, 0};
  extend.insert(extend.end(), packed.begin(), packed.begin() + nword);
  make_file("main.dat", packets({{"FELDOK", {7, 0, 1, 2, 1500, 0, 0}}, {"EXTEND", extend}, {"IEND", {5, 0, 0, 0, 0}}}),
            1500);
  word(1, feldok::packet::kExtension) = -38;
  EXPECT_EQ(open(1, "main.dat", "OLD"), "OLD");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(KMAX(1), 1500);
  EXPECT_EQ(word(1, feldok::packet::kExtension), 38);
  EXPECT_NE(KMAX(2), 0);
  EXPECT_EQ(MRC(2), kNWR + 3);
  feldok::MACL02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(KMAX(2), 0);
  EXPECT_EQ(word(1, feldok::packet::kExtension), -38);
}

// A second open over an open file is refused whatever its written length (an ANY file has none).
TEST_F(MAOP02Test, OpenOverAnOpenFileIsRefused) {
  write_file("any.dat", "");
  EXPECT_EQ(open(1, "any.dat", "ANY"), "ANY");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 0);
  const std::int64_t handle = word(1, feldok::packet::kHandle);
  const std::size_t handles = fs.cio.open_count();
  open(1, "any.dat", "OLD");
  EXPECT_EQ(fs.IERR, -208);
  EXPECT_TRUE(printed_line(" *** File is open, IFILE:       1"));
  EXPECT_EQ(word(1, feldok::packet::kHandle), handle);
  EXPECT_EQ(fs.cio.open_count(), handles);
}

TEST_F(MAOP02Test, ArgumentErrors) {
  open(4, "x.dat", "NEW");
  EXPECT_EQ(fs.IERR, -202);
  EXPECT_TRUE(printed_line(" *** FILE NUMBER IS WRONG       4 MAXIMUM       3"));
  fs.IERR = 0;
  open(1, "x.dat", "NEW", 0);
  EXPECT_EQ(fs.IERR, -206);
  EXPECT_TRUE(printed_line("*** NWS=0 I=   1 ILLEGAL FOR STANDARD VERSION ***"));
  fs.IERR = -1;
  EXPECT_EQ(open(1, "x.dat", "NEW"), "NEW");  // nothing done
  EXPECT_EQ(KMAX(1), 0);
  // Bits above the 30th are ignored.
  fs.IERR = 0;
  EXPECT_EQ(open((std::int64_t{1} << 30) + 2, "x.dat", "NEW"), "EMPTY");
  EXPECT_NE(KMAX(2), 0);
}

TEST_F(MAOP02Test, FailedOpeningPrintsItsBlockAndLeavesThePacketFree) {
  open(1, "missing.dat", "OLD");
  EXPECT_EQ(fs.IERR, feldok::kOpenNotFound);
  EXPECT_EQ(open(1, "missing.dat", "OLD"), "OLD");  // IERR negative: nothing
  fs.IERR = 0;
  mark();
  EXPECT_EQ(open(1, "missing.dat", "OLD"), "ERROR");
  for (std::int64_t r = 13; r <= 19; ++r) EXPECT_EQ(word(1, r), 0) << r;
  EXPECT_TRUE(printed_line("      *** MD-FILE    1 NOT OPENED. UNIT  41 INDEX   1 STATUS:     -11"));
  EXPECT_TRUE(printed_line("                  NAME   missing.dat"));
  EXPECT_TRUE(printed_line("                  STATUS OLD"));
  EXPECT_TRUE(printed_line("     File not found."));
  fs.IERR = 0;
  EXPECT_EQ(open(1, "missing.dat", "NEW"), "EMPTY");  // the packet is free for a new attempt
}

// NWS negative: that block size, no control information read or written.
TEST_F(MAOP02Test, NegativeBlockSizeHasNoPackets) {
  EXPECT_EQ(open(1, "raw.dat", "NEW", -64), "NEW");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(last_nws, -64);
  EXPECT_EQ(word(1, feldok::packet::kBlockCode), -64);
  EXPECT_EQ(MRC(1), 0);
  feldok::MACL02(fs, 1);
  EXPECT_EQ(read_file("raw.dat"), "");
}

// The restart walk takes the length from "FELDOK" without its checks and ends at "ALLOCATE".
TEST_F(MAOP02Test, RestartWalk) {
  make_file("rst.dat", packets({{"FELDOK", {7, 0, 1, 2, 4000, 0, 0}}, {"FILENAME", {2, 0}}, {"ALLOCATE", {21}}}),
            4000);
  EXPECT_EQ(open(1, "rst.dat", "RESTART"), "RESTART");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 4000);
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 2001);
  feldok::MACL02(fs, 1);
  make_file("rst.dat", packets({{"FELDOK", {3, 4, 1}}}), 100);
  EXPECT_EQ(open(1, "rst.dat", "RESTART"), "EMPTY");
}

// The precision word of "FELDOK" comes from the file: at the integer limit the per-file code is still
// 2000 plus that word (or 1000 plus it for a file of one unit per word), not a wrapped value.
TEST_F(MAOP02Test, PrecisionWordAtTheIntegerLimitKeepsItsCode) {
  constexpr std::int32_t kWord = std::numeric_limits<std::int32_t>::max() - 5;
  for (const char* status : {"OLD", "RESTART"}) {
    SCOPED_TRACE(status);
    make_file("big.dat", packets({{"FELDOK", {7, 0, kWord, 2, 2000, 0, 0}}, {"IEND", {5, 0, 0, 0, 0}}}), 2000);
    open(1, "big.dat", status);
    EXPECT_EQ(word(1, feldok::packet::kFileCode), 2000 + std::int64_t{kWord});
    fs.IERR = 0;
    feldok::MACL02(fs, 1);
  }
  make_file("one.dat", packets({{"FELDOK", {3, 4999, std::numeric_limits<std::int32_t>::max()}},
                                {"IEND", {5, 0, 0, 0, 0}}}),
            3000);
  open(1, "one.dat", "OLD");
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 1000 + std::int64_t{std::numeric_limits<std::int32_t>::max()});
}

// A recorded length beyond the end of the file (rounded up to a block) is warned about, and the file opens.
TEST_F(MAOP02Test, TruncatedFileIsWarnedAbout) {
  EXPECT_EQ(open(1, "cut.dat", "NEW"), "EMPTY");
  std::vector<std::int64_t> data(3 * kNWR, 5);
  write_words(1, kNWR + 1, data);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  std::string bytes = read_file("cut.dat");
  ASSERT_EQ(bytes.size(), 4 * kNWR * 8);
  write_file("cut.dat", bytes.substr(0, 3 * kNWR * 8 - 8));  // one block and a word short
  EXPECT_EQ(open(1, "cut.dat", "OLD"), "OLD");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(MRC(1), 4 * kNWR);
  const auto m = messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_NE(m[0].find("**"), std::string::npos);
  EXPECT_NE(m[0].find("MD-file cut.dat is shorter than its recorded length:"), std::string::npos);
  EXPECT_NE(m[1].find("recorded length 4096 words, file length 3071 words"), std::string::npos);
  feldok::MACL02(fs, 1);
  // Cut inside the last block only: no warning.
  write_file("cut.dat", bytes.substr(0, 4 * kNWR * 8 - 8));
  EXPECT_EQ(open(1, "cut.dat", "READ"), "READ");
  EXPECT_EQ(messages().size(), 2u);
}

// The words a cut file lacks: a read of them through the pool fails as an unbuffered read does (-6), be it
// a single word or a transfer straight from the file; the block the file holds in part reads with IZERO
// after its end. The file holds words 1 to 3071 of a recorded 4096.
TEST_F(MAOP02Test, WordsBeyondTheEndOfACutFileAreAReadError) {
  EXPECT_EQ(open(1, "cut.dat", "NEW"), "EMPTY");
  std::vector<std::int64_t> data(3 * kNWR);
  for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::int64_t>(k) + 11;
  write_words(1, kNWR + 1, data);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const std::string bytes = read_file("cut.dat");
  write_file("cut.dat", bytes.substr(0, 3 * kNWR * 8 - 8));
  fs.DIRTRA = 2 * kNWR;
  ASSERT_EQ(open(1, "cut.dat", "OLD"), "OLD");
  ASSERT_EQ(MRC(1), 4 * kNWR);
  // Word 3071 is the file's last; 3072 lies in the block the file holds in part.
  EXPECT_EQ(read_words(1, 3070, 3), (std::vector<std::int64_t>{data[3070 - kNWR - 1], data[3071 - kNWR - 1],
                                                                fs.IZERO}));
  EXPECT_EQ(fs.IERR, 0);
  struct Read {
    std::int64_t ipt, nw;
  };
  for (const Read r : {Read{3073, 1}, Read{3000, 200}, Read{4096, 1}, Read{2 * kNWR + 1, 2 * kNWR}}) {
    mark();
    std::vector<std::int64_t> a(static_cast<std::size_t>(r.nw), -77);
    std::int64_t ip = r.ipt;
    feldok::MARD02(fs, 1, ip, r.nw, a);
    EXPECT_EQ(fs.IERR, -6) << r.ipt << " " << r.nw;
    EXPECT_EQ(ip, r.ipt);
    EXPECT_TRUE(printed_line("     Error status from direct transfer routine.")) << r.ipt;
    EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM MARD02 ***")) << r.ipt;
    fs.IERR = 0;
  }
  // The unit and integer readers alike.
  std::vector<std::int32_t> u(2);
  std::int64_t ip = 2 * 3072 + 1;
  feldok::MARS02(fs, 1, ip, 2, u);
  EXPECT_EQ(fs.IERR, -6);
  fs.IERR = 0;
  std::vector<std::int64_t> i(1);
  ip = 3500;
  feldok::MARI02(fs, 1, ip, 1, i);
  EXPECT_EQ(fs.IERR, -6);
  fs.IERR = 0;
  feldok::MACL02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
}

// Files an OLD open refuses: no MD-file (its first packet has none of the packet names, or the file is
// empty), or a "FELDOK" packet recording a length no MD-file can have. Each gives -204, STATUS "ERROR"
// and a line naming the file; the file is left byte for byte as it was and its packet free, so that the
// next open of a sound file on it succeeds.
struct DamagedFile {
  const char* label;
  std::vector<std::int32_t> units;  // the file's first units
  std::size_t words;                // its length in words
  const char* line;                 // the last line printed
};
class MAOP02DamagedFile : public MAOP02Test, public testing::WithParamInterface<DamagedFile> {};

TEST_P(MAOP02DamagedFile, RefusedAtAnOldOpen) {
  const DamagedFile& c = GetParam();
  make_file("bad.dat", c.units, c.words);
  if (c.words == 0) write_file("bad.dat", "");
  const std::string before = read_file("bad.dat");
  mark();
  EXPECT_EQ(open(2, "bad.dat", "OLD"), "ERROR");
  EXPECT_EQ(fs.IERR, -204);
  const auto p = printed();
  ASSERT_GE(p.size(), 4u);
  EXPECT_EQ(p[p.size() - 2], "     ERROR FLAG =    -204");
  EXPECT_EQ(p.back(), c.line);
  EXPECT_EQ(KMAX(2), 0);
  EXPECT_EQ(MRC(2), 0);
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  EXPECT_EQ(read_file("bad.dat"), before);
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

std::vector<std::int32_t> feldok_with_length(std::int32_t low, std::int32_t high) {
  std::vector<std::int32_t> u = packet_name_units("FELDOK");
  const std::vector<std::int32_t> d{7, 0, 1, 2, low, high, 0};
  u.insert(u.end(), d.begin(), d.end());
  const auto iend = packet_name_units("IEND");
  u.insert(u.end(), iend.begin(), iend.end());
  return u;
}

// Bytes of no pattern: the units of a fixed linear congruential sequence.
std::vector<std::int32_t> noise(std::size_t n) {
  std::vector<std::int32_t> u(n);
  std::uint32_t x = 12345;
  for (auto& v : u) {
    x = x * 1103515245u + 12345u;
    v = static_cast<std::int32_t>(x);
  }
  return u;
}

const char* const kNoMdFile = " *** File bad.dat is no MD-file: its first packet has none of the packet names.";
const char* const kOtherOrder = " *** MD-file bad.dat was written on a machine of the other byte order: such a "
                                "file crosses as .JXT or .JXB.";

// The units of a file whose 8-byte words are those of `units` with their bytes reversed, as the machine of
// the other byte order holds the same words.
std::vector<std::int32_t> words_reversed(std::vector<std::int32_t> units) {
  if (units.size() % 2 != 0) units.push_back(0);
  for (std::size_t k = 0; k < units.size(); k += 2) {
    const std::uint64_t w = std::uint64_t{static_cast<std::uint32_t>(units[k + 1])} << 32 |
                            static_cast<std::uint32_t>(units[k]);
    std::uint64_t r = 0;
    for (int b = 0; b < 8; ++b) r = r << 8 | (w >> (8 * b) & 0xFFu);
    units[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(r));
    units[k + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(r >> 32));
  }
  return units;
}
// The same units each with its four bytes reversed.
std::vector<std::int32_t> units_reversed(std::vector<std::int32_t> units) {
  for (auto& u : units) {
    const auto v = static_cast<std::uint32_t>(u);
    u = static_cast<std::int32_t>(v >> 24 | (v >> 8 & 0xFF00u) | (v << 8 & 0xFF0000u) | v << 24);
  }
  return units;
}
// A file whose first packet is "IEND".
std::vector<std::int32_t> iend_first() {
  std::vector<std::int32_t> u = packet_name_units("IEND");
  u.insert(u.end(), {5, 0, 0, 0, 0});
  return u;
}

INSTANTIATE_TEST_SUITE_P(
    Files, MAOP02DamagedFile,
    testing::Values(DamagedFile{"AllZeros", {}, 2048, kNoMdFile}, DamagedFile{"RandomBytes", noise(4096), 2048, kNoMdFile},
                    DamagedFile{"ZeroBytes", {}, 0, kNoMdFile},
                    // The words of a sound file as a machine of the other byte order holds them, and of a file
                    // whose first packet, so turned, is no "FELDOK" packet; and 4-byte groups reversed, as the
                    // file layer's swapped reader would read them, are no sign of the other order either.
                    DamagedFile{"WordsOfTheOtherByteOrder", words_reversed(feldok_with_length(2048, 0)), 2048,
                                kOtherOrder},
                    DamagedFile{"OtherFirstPacketOfTheOtherByteOrder",
                                words_reversed(iend_first()), 2048, kNoMdFile},
                    DamagedFile{"UnitsOfTheOtherByteOrder", units_reversed(feldok_with_length(2048, 0)), 2048,
                                kNoMdFile},
                    DamagedFile{"NegativeLength", feldok_with_length(-5, -1), 2048,
                                " *** MD-file bad.dat is damaged: recorded length                   -5 words."},
                    // 2**40 words, above the largest MD-file (2**37 - 512 words)
                    DamagedFile{"LengthAboveMaximum", feldok_with_length(0, 256), 2048,
                                " *** MD-file bad.dat is damaged: recorded length        1099511627776 words."}),
    [](const auto& info) { return std::string(info.param.label); });

// The M-file of a big-endian machine, tests/fixtures/mfile/M21_BIG_ENDIAN.JXD: the MD-file "M21.JXD" that
// this fixture's library creates NEW and closes at once (its "FELDOK", "FILENAME" and "IEND" packets in
// one block of 1024 words), as a machine of that order writes it. It was made here as the file
// written on this little-endian machine with the bytes of every 8-byte word reversed, which is all that
// differs between the two machines' files; on a big-endian machine the file written there is the fixture
// itself. Opened OLD on a machine of the other order it is refused with the line that names the byte order
// (status -204, STATUS "ERROR", the file byte for byte as it was, its packet free for a sound file); on
// one of its own order it opens, and the little-endian machine's file is refused there.
class BigEndianMFile : public MAOP02Test {
 protected:
  static std::string fixture() {
    return read_file(std::string(testsupport::fixtures_dir()) + "/mfile/M21_BIG_ENDIAN.JXD");
  }
  // The bytes of every 8-byte word of a file reversed.
  static std::string words_turned(std::string bytes) {
    for (std::size_t k = 0; k + 8 <= bytes.size(); k += 8) std::reverse(bytes.begin() + k, bytes.begin() + k + 8);
    return bytes;
  }
};

TEST_F(BigEndianMFile, IsTheLibrarysNewFileAsThatMachineWritesIt) {
  EXPECT_EQ(open(1, "M21.JXD", "NEW"), "EMPTY");
  ASSERT_EQ(fs.IERR, 0);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const std::string written = read_file("M21.JXD");
  const std::string big_endian = std::endian::native == std::endian::big ? written : words_turned(written);
  ASSERT_FALSE(fixture().empty());
  EXPECT_TRUE(big_endian == fixture()) << "the library's new M21.JXD, as a big-endian machine holds it, is not the fixture";
}

TEST_F(BigEndianMFile, FileOfTheOtherByteOrderIsRefusedWithTheLineThatNamesIt) {
  // The fixture here, or on a big-endian machine the fixture turned round: the little-endian one's file.
  const bool big = std::endian::native == std::endian::big;
  const std::string other = big ? words_turned(fixture()) : fixture();
  const std::string own = big ? fixture() : words_turned(fixture());
  ASSERT_EQ(other.size(), 8 * kNWR);
  write_file("M21.JXD", other);
  mark();
  EXPECT_EQ(open(1, "M21.JXD", "OLD"), "ERROR");
  EXPECT_EQ(fs.IERR, -204);
  const std::vector<std::string> tail{
      " *** ERROR RETURN FROM MAOP02 ***", "", "     ERROR FLAG =    -204",
      " *** MD-file M21.JXD was written on a machine of the other byte order: such a file crosses as .JXT or .JXB."};
  const auto p = printed();
  ASSERT_GE(p.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(p.end() - static_cast<std::ptrdiff_t>(tail.size()), p.end()), tail);
  EXPECT_FALSE(printed_line("is no MD-file"));
  EXPECT_EQ(KMAX(1), 0);
  EXPECT_EQ(MRC(1), 0);
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  EXPECT_TRUE(read_file("M21.JXD") == other);
  EXPECT_EQ(fs.cio.open_count(), 0u);
  // The packet takes the file of this machine's order.
  write_file("M21.JXD", own);
  EXPECT_EQ(open(1, "M21.JXD", "OLD"), "EMPTY");
  EXPECT_EQ(fs.IERR, 0);
  feldok::MACL02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
}

// The refusal is of OLD opens only, and of none of the files this library makes: a file created UNKNOWN
// or EMPTY, written, closed and opened OLD again opens (its first packet is named by that status); the
// same zeros opened READ open as before. (A file found written in the other byte order, whose packets are
// not recognised, opens too: SwappedFileOpensReadOnly.)
TEST_F(MAOP02Test, FilesOfTheLibraryStillOpenOld) {
  for (const char* status : {"UNKNOWN", "EMPTY"}) {
    EXPECT_EQ(open(1, "made.dat", status), "EMPTY") << status;
    write_words(1, 2 * kNWR, {9});
    feldok::MACL02(fs, 1);
    ASSERT_EQ(fs.IERR, 0);
    EXPECT_EQ(open(1, "made.dat", "OLD"), "OLD") << status;
    EXPECT_EQ(fs.IERR, 0);
    EXPECT_GT(KMAX(1), 0);
    feldok::MACL02(fs, 1);
    ASSERT_EQ(fs.IERR, 0);
    std::remove("made.dat");
  }
  make_file("zeros.dat", {}, 2048);
  EXPECT_EQ(open(1, "zeros.dat", "READ"), "READ");
  EXPECT_EQ(fs.IERR, 0);
  feldok::MACL02(fs, 1);
}

// A ".JXD" file written on a machine of the other byte order (synthetic bytes: its first word read as a
// little-endian integer above 65535, its second "FELD" and four blanks) opened OLD becomes read-only with
// a warning; its packets, held in 8-byte words, are not recognised, so no length is read.
TEST_F(MAOP02Test, SwappedFileOpensReadOnly) {
  std::string bytes(8 * 2048, '\0');
  // The count 2051 as a big-endian 64-bit word, then "FELD    " and "OK      ".
  bytes[6] = 0x08;
  bytes[7] = 0x03;
  bytes.replace(8, 8, "FELD    ");
  bytes.replace(16, 8, "OK      ");
  write_file("OTHER.JXD", bytes);
  EXPECT_EQ(open(1, "OTHER.JXD", "OLD"), "OLD");
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_LT(KMAX(1), 0);
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 1), feldok::kSwapDetected);
  EXPECT_EQ(MRC(1), kNWR);  // no "FELDOK" packet recognised
  const auto m = messages();
  ASSERT_EQ(m.size(), 1u);
  EXPECT_NE(m[0].find("**"), std::string::npos);
  EXPECT_NE(m[0].find("Only Reading is allowed from existing file OTHER.JXD"), std::string::npos);
  write_words(1, 1, {1});
  EXPECT_EQ(fs.IERR, -219);
  fs.IERR = 0;
  feldok::MACL02(fs, 1);
  EXPECT_EQ(read_file("OTHER.JXD"), bytes);
}

}  // namespace
