// The walk over the entries of an AMATRIX value array and the place of the degrees of freedom in AMDLOAD.
#include "terlan/solve/amatrix_entries.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Values 1..8 of the header (NV, E at value 5), then the entries.
std::vector<double> amatrix(double nv, double e, const std::vector<double>& entries) {
  // Only values 1 and 5 are set and the other six header values stay zero, so the first entry
  // starts at value 9.
  std::vector<double> v = {nv, 0.0, 0.0, 0.0, e, 0.0, 0.0, 0.0};
  v.insert(v.end(), entries.begin(), entries.end());
  return v;
}

// One row of the walk's table. The first value in `want` is a position in the whole array, counted
// from 1 with the header included: with E = 4 the entries start at 9 and 13.
struct Walk {
  std::string name;
  std::vector<double> values;
  // Per entry: type, number, storage, first value.
  std::vector<std::array<std::int32_t, 4>> want;
};

class AmatrixEntriesWalk : public testing::TestWithParam<Walk> {};

TEST_P(AmatrixEntriesWalk, GivesTheEntriesInOrder) {
  const Walk& w = GetParam();
  const terlan::AmatrixEntries got = terlan::amatrix_entries(w.values);
  // A wrong count must stop the test here, since the loop indexes `got.entries` by the size of
  // `want`.
  ASSERT_EQ(got.entries.size(), w.want.size());
  for (std::size_t k = 0; k < w.want.size(); ++k) {
    // Entries are numbered from 1, while `k` starts at 0.
    EXPECT_EQ(got.entries[k].entry, static_cast<std::int32_t>(k + 1));
    EXPECT_EQ(got.entries[k].type, w.want[k][0]) << k;
    EXPECT_EQ(got.entries[k].number, w.want[k][1]) << k;
    EXPECT_EQ(got.entries[k].storage, w.want[k][2]) << k;
    EXPECT_EQ(got.entries[k].first_value, w.want[k][3]) << k;
  }
}

// NaN compares false with every number, so a check like E <= 0 does not catch it; it needs a row
// of its own.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// NV counts the header too: 16 leaves eight values, two entries of four. With NV = 15 seven are
// left, so one entry fits and the last three values are dropped. In CountBeyondTheArray the array
// holds 18 values; a third entry would run from 17 to 20 and is left out. The 3e9 of HugeCount is
// beyond the 32-bit integer range, yet the one entry present must still be found.
INSTANTIATE_TEST_SUITE_P(
    Rows, AmatrixEntriesWalk,
    testing::Values(
        Walk{"TwoEntriesOfFour", amatrix(16, 4, {1, 7, 2, 0, 4, 9, 1, 0}), {{1, 7, 2, 9}, {4, 9, 1, 13}}},
        Walk{"OneEntryOfEight", amatrix(16, 8, {4, 3, 1, 0, 0, 0, 0, 0}), {{4, 3, 1, 9}}},
        // Integers travel as reals: they are rounded, halves away from zero.
        Walk{"ValuesRounded", amatrix(12.4, 3.6, {3.5, 6.49, -0.5, 9}), {{4, 6, -1, 9}}},
        Walk{"LengthZeroNoEntries", amatrix(16, 0, {1, 2, 3, 4, 5, 6, 7, 8}), {}},
        Walk{"NegativeLengthNoEntries", amatrix(16, -4, {1, 2, 3, 4, 5, 6, 7, 8}), {}},
        Walk{"NotANumberLengthNoEntries", amatrix(16, kNaN, {1, 2, 3, 4, 5, 6, 7, 8}), {}},
        Walk{"HeaderOnly", amatrix(8, 4, {}), {}},
        Walk{"OneValueShortOfAnEntry", amatrix(11, 4, {4, 1, 1}), {}},
        Walk{"PartEntryDropped", amatrix(15, 4, {4, 1, 1, 0, 4, 2, 1}), {{4, 1, 1, 9}}},
        // NV larger than the array handed in: only entries that lie inside the array are taken.
        Walk{"CountBeyondTheArray", amatrix(1000, 4, {4, 1, 1, 0, 4, 2, 1, 0, 4, 3}), {{4, 1, 1, 9}, {4, 2, 1, 13}}},
        Walk{"HugeCount", amatrix(3e9, 4, {4, 5, 1, 0}), {{4, 5, 1, 9}}},
        // Entries shorter than three values hold only their first fields.
        Walk{"EntriesOfOneValue", amatrix(10, 1, {4, 5}), {{4, 0, 0, 9}, {5, 0, 0, 10}}},
        Walk{"EntriesOfTwoValues", amatrix(12, 2, {4, 5, 6, 7}), {{4, 5, 0, 9}, {6, 7, 0, 11}}},
        Walk{"ShortArrayNoHeader", std::vector<double>{16, 0, 0}, {}},
        Walk{"EmptyArray", std::vector<double>{}, {}}),
    [](const testing::TestParamInfo<Walk>& info) { return info.param.name; });

TEST(AmatrixEntries, FirstOfType) {
  // Type 4 occurs twice, with numbers 9 and 11, so the lookup has to return the earlier one.
  const terlan::AmatrixEntries got = terlan::amatrix_entries(amatrix(20, 4, {1, 7, 2, 0, 4, 9, 1, 0, 4, 11, 1, 0}));
  EXPECT_EQ(got.NV, 20);
  EXPECT_EQ(got.E, 4);
  // The optional must hold a value before the next lines dereference it.
  ASSERT_TRUE(got.first_of_type(4).has_value());
  EXPECT_EQ(got.first_of_type(4)->number, 9);
  EXPECT_EQ(got.first_of_type(4)->entry, 2);
  EXPECT_FALSE(got.first_of_type(5).has_value());
  // With E = 0 there are no entries, so the 4 among the raw values must not be found.
  EXPECT_FALSE(terlan::amatrix_entries(amatrix(20, 0, {4, 9, 1, 0})).first_of_type(4).has_value());
}

// An empty `value` means that entries of length `E` have no such position.
struct DofPlace {
  std::int32_t E;
  std::optional<std::int32_t> value;
};

class AmdloadDofPosition : public testing::TestWithParam<DofPlace> {};

TEST_P(AmdloadDofPosition, ByEntryLength) {
  EXPECT_EQ(terlan::amdload_dof_position(GetParam().E), GetParam().value);
}

// Lengths 3, 5, 6 and 12 rule out a rule by range or by multiples of 4: only exactly 4 and 8 give
// a position.
INSTANTIATE_TEST_SUITE_P(Rows, AmdloadDofPosition,
                         testing::Values(DofPlace{4, 5}, DofPlace{8, 6}, DofPlace{0, std::nullopt},
                                         DofPlace{-4, std::nullopt}, DofPlace{3, std::nullopt},
                                         DofPlace{5, std::nullopt}, DofPlace{6, std::nullopt},
                                         DofPlace{12, std::nullopt}));

}  // namespace
