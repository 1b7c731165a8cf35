// PTXT73 on a direct-access results file: the values of code-40 and code-41 records with their texts
// packed, read back from the file unit by unit, the tables made for text groups and unknown names, and the
// refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/text_records.hpp"
#include "tests/feldok/results/direct_writes.hpp"

namespace testsupport {
namespace {

using feldok::catword::IATAB;
using feldok::catword::NRTAB;
using feldok::catword::NWALL;
using feldok::catword::NWTAB;

// Checks PTXT73 by writing a record, finding its address through the group's pointer table and
// comparing the 32-bit units read from there with values worked out in the test. A record mixes
// two kinds of unit: the leading control values are floats, reinterpreted from their bits by
// value(), and the rest are packed characters compared as integers. The write must return 0 before
// entry() can be asked for an address. Code-40 records are looked up by sequence number and
// code-41 records by their first reference value, so the index given to entry() follows the
// group's type.
class Ptxt73Direct : public DirectWrites {
 protected:
  std::int32_t ptxt73(std::string_view name, std::array<std::int32_t, 2> iref, std::int32_t niref,
                      std::string_view tname, std::int32_t ntname, const std::vector<std::string>& lines) {
    // The views point into the caller's strings, so lines has to stay alive until PTXT73 returns.
    std::vector<std::string_view> views(lines.begin(), lines.end());
    std::int32_t st = 0;
    feldok::PTXT73(rc, name, iref, niref, tname, ntname, views, static_cast<std::int32_t>(lines.size()), st);
    return st;
  }
  // The single-precision value k of a record as its unit holds it.
  static float value(const std::vector<std::int32_t>& u, std::size_t k) { return std::bit_cast<float>(u[k - 1]); }
};

// The analysis program's DATE record: 4 lines of 72 characters.
TEST_F(Ptxt73Direct, DateRecordHoldsItsLinesPacked) {
  std::vector<std::string> lines;
  for (const char* t : {"TERLAN  V6.4-04  27-APR-2011", "RUN 15-DEC-2026 21:00", "PILE GROUP OF FOUR PILES",
                        "SOIL FROM BORING 7"}) {
    lines.push_back(padded(t, 72));
  }
  ASSERT_EQ(ptxt73("DATE", {1, 0}, 0, "", 0, lines), 0);
  // The remainder drops the precision, kept in the hundreds of NRTAB, and leaves the type and
  // reference digits.
  EXPECT_EQ(cat("DATE", NRTAB) % 100, 40);
  EXPECT_EQ(cat("DATE", NWALL), -1);
  EXPECT_EQ(cat("DATE", NWTAB), 1);
  const std::int64_t a = entry("DATE", 1);
  // 81 is 5 control values plus 4 lines of 19 units: 72 characters fill 18 units of four, and a
  // packed line takes one more.
  const auto u = units(a, 81);
  EXPECT_EQ(value(u, 1), 81.0f);
  EXPECT_EQ(value(u, 2), 1.0f);
  EXPECT_EQ(value(u, 3), 0.0f);
  EXPECT_EQ(value(u, 4), 4.0f);
  EXPECT_EQ(value(u, 5), 72.0f);
  std::vector<std::int32_t> want;
  for (const auto& l : lines) {
    const auto p = packed(l);
    ASSERT_EQ(p.size(), 19u);
    want.insert(want.end(), p.begin(), p.end());
  }
  EXPECT_EQ(std::vector<std::int32_t>(u.begin() + 5, u.end()), want);
  // The packed lines give the texts back.
  std::array<char, 80> text{};
  std::int64_t nchar = 0, nword = 0;
  // Units 6 to 24 are the first line's 19.
  std::vector<std::int32_t> first(u.begin() + 5, u.begin() + 24);
  feldok::TXPK02(text, nchar, first, nword, 2);
  EXPECT_EQ(std::string(text.data(), 72), lines[0]);
}

// Only the first reference value: value 3 is 0.
TEST_F(Ptxt73Direct, TextRecordWithOneReferenceValue) {
  ASSERT_EQ(ptxt73("TEXT", {3, 9}, 1, "", 0, {padded("ONE LINE", 20)}), 0);
  // The record is at entry 1 although its reference is 3, because a code-40 group is filled in
  // sequence. Its length is 5 control values plus 6 units for 20 characters; the 9 passed as
  // second reference must not appear.
  const auto u = units(entry("TEXT", 1), 5 + 6);
  EXPECT_EQ(value(u, 1), 11.0f);
  EXPECT_EQ(value(u, 2), 3.0f);
  EXPECT_EQ(value(u, 3), 0.0f);
  EXPECT_EQ(value(u, 5), 20.0f);
}

// K1, the length of the name text, by the text and its declared length.
struct NameLength {
  // Trailing blanks count: the size of this string is the declared length.
  std::string tname;
  std::int32_t k1;
};
class Ptxt73NameLength : public Ptxt73Direct, public testing::WithParamInterface<NameLength> {};

TEST_P(Ptxt73NameLength, NameTextTakesItsTrimmedLengthRaisedAndCut) {
  const std::string& tname = GetParam().tname;
  const std::int32_t k1 = GetParam().k1;
  const std::vector<std::string> lines{padded("FIRST LINE", 20), padded("SECOND", 20)};
  ASSERT_EQ(ptxt73("TDNODE", {5, 0}, 0, tname, 1, lines), 0);
  const std::int64_t a = entry("TDNODE", 5);
  const auto head = units(a, 4);
  const std::vector<std::int32_t> name = packed(tname.substr(0, static_cast<std::size_t>(k1)));
  const std::vector<std::int32_t> line = packed(lines[0]);
  // For the name "A", k1 is 8 and packs into 3 units, so n is 4 + 3 + 2 * 6 = 19.
  const auto n = static_cast<std::int64_t>(4 + name.size() + 2 * line.size());
  const auto u = units(a, n);
  EXPECT_EQ(value(u, 1), static_cast<float>(n));
  EXPECT_EQ(value(u, 2), 5.0f);
  // Value 3 joins the number of names, times 100, with k1; value 4 does the same for 2 lines of 20
  // characters, giving 220.
  EXPECT_EQ(value(u, 3), static_cast<float>(100 + k1));
  EXPECT_EQ(value(u, 4), 220.0f);
  std::vector<std::int32_t> want = name;
  want.insert(want.end(), line.begin(), line.end());
  const auto second = packed(lines[1]);
  want.insert(want.end(), second.begin(), second.end());
  EXPECT_EQ(std::vector<std::int32_t>(u.begin() + 4, u.end()), want);
}
// The trimmed length is raised to 8 and cut at 64, but never exceeds the declared length, so "AB"
// declared as 4 stays 4. An all-blank name still takes 8.
INSTANTIATE_TEST_SUITE_P(Names, Ptxt73NameLength,
                         testing::Values(NameLength{DirectWrites::padded("A", 16), 8}, NameLength{DirectWrites::padded("ABCDEFGHIJ", 12), 10},
                                         NameLength{std::string(70, 'X'), 64}, NameLength{DirectWrites::padded("AB", 4), 4},
                                         NameLength{std::string(16, ' '), 8}));

TEST_F(Ptxt73Direct, NameGroupWithoutTextsHasFourValues) {
  // With ntname 0 the name text passed is ignored, leaving just the 4 control values.
  ASSERT_EQ(ptxt73("TDNODE", {2, 0}, 0, padded("NODE", 16), 0, {}), 0);
  const auto u = units(entry("TDNODE", 2), 4);
  EXPECT_EQ(value(u, 1), 4.0f);
  EXPECT_EQ(value(u, 2), 2.0f);
  EXPECT_EQ(value(u, 3), 0.0f);
  EXPECT_EQ(value(u, 4), 0.0f);
}

TEST_F(Ptxt73Direct, UnknownNameBecomesANameGroup) {
  ASSERT_EQ(ptxt73("MYNAMES", {4, 0}, 0, padded("PILE A", 8), 1, {}), 0);
  EXPECT_EQ(cat("MYNAMES", NRTAB) % 100, 41);
  EXPECT_EQ(cat("MYNAMES", NWALL), -1);
  EXPECT_GT(cat("MYNAMES", IATAB), 0);
  // "PILE A" trims to 6 and is raised to 8, hence 108 and 4 + 3 units.
  const auto u = units(entry("MYNAMES", 4), 7);
  EXPECT_EQ(value(u, 1), 7.0f);
  EXPECT_EQ(value(u, 3), 108.0f);
}

TEST_F(Ptxt73Direct, GroupOfAnotherTypeIsRefused) {
  mark();
  EXPECT_EQ(ptxt73("GNODE", {1, 0}, 0, "", 0, {padded("X", 72)}), -7301);
  EXPECT_EQ(printed(), (std::vector<std::string>{"     Impossible data group type.",
                                                 " *** ERROR RETURN FROM PTXT73, ERROR FLAG = -7301"}));
  // The refusal must come before a catalogue entry is made for the group.
  EXPECT_EQ(idgr("GNODE"), 0);
}

// A second DATE record goes to the next place of the sequence.
TEST_F(Ptxt73Direct, DateRecordsStandInSequence) {
  ASSERT_EQ(ptxt73("DATE", {1, 0}, 0, "", 0, {padded("FIRST RUN", 72)}), 0);
  ASSERT_EQ(ptxt73("DATE", {2, 0}, 0, "", 0, {padded("SECOND RUN", 72)}), 0);
  EXPECT_EQ(cat("DATE", NWTAB), 2);
  EXPECT_EQ(value(units(entry("DATE", 2), 2), 2), 2.0f);
}

}  // namespace
}  // namespace testsupport
