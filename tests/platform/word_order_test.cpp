// Tests of the byte order of file values: the bytes of each kind of value written out by hand, round trips of
// every kind of bit pattern, and arrays against values encoded one at a time. The same tests run a second
// time in a build with PLATFORM_PORTABLE_WORD_ORDER, which takes the path of a host whose order is not the
// file's.
#include "platform/word_order.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using platform::from_file_order;
using platform::to_file_order;

template <class T>
std::vector<std::byte> encoded(const std::vector<T>& v) {
  std::vector<std::byte> out(sizeof(T) * v.size(), std::byte{0xEE});
  to_file_order(std::span<const T>(v), out.data());
  return out;
}

std::vector<std::byte> bytes_of(std::initializer_list<unsigned> b) {
  std::vector<std::byte> out;
  for (const unsigned x : b) out.push_back(static_cast<std::byte>(x));
  return out;
}

TEST(FileOrder, TheBuildTakesThePathItWasAskedFor) {
#if defined(PLATFORM_PORTABLE_WORD_ORDER)
  EXPECT_FALSE(platform::kHostIsFileOrder);
#else
  EXPECT_EQ(platform::kHostIsFileOrder, std::endian::native == std::endian::little);
#endif
}

// The bytes on file, worked out by hand: least significant byte first, a real's low word first.
TEST(ToFileOrder, PutsTheLeastSignificantByteFirst) {
  EXPECT_EQ(encoded(std::vector<std::int32_t>{0x01020304}), bytes_of({0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(encoded(std::vector<std::int32_t>{-2}), bytes_of({0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(encoded(std::vector<std::int32_t>{std::numeric_limits<std::int32_t>::min()}),
            bytes_of({0x00, 0x00, 0x00, 0x80}));
  // 1.0 = 0x3FF0000000000000, -2.5 = 0xC004000000000000, 0.1 = 0x3FB999999999999A.
  EXPECT_EQ(encoded(std::vector<double>{1.0}), bytes_of({0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  EXPECT_EQ(encoded(std::vector<double>{-2.5}), bytes_of({0, 0, 0, 0, 0, 0, 0x04, 0xC0}));
  EXPECT_EQ(encoded(std::vector<double>{0.1}), bytes_of({0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}));
  // 1.5f = 0x3FC00000.
  EXPECT_EQ(encoded(std::vector<float>{1.5f}), bytes_of({0x00, 0x00, 0xC0, 0x3F}));
  EXPECT_EQ(encoded(std::vector<std::int64_t>{0x0102030405060708}),
            bytes_of({0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}));
}

TEST(FromFileOrder, AssemblesTheValuesFromTheirBytes) {
  const std::vector<std::byte> ints = bytes_of({0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF});
  std::vector<std::int32_t> i(2);
  from_file_order(ints.data(), std::span<std::int32_t>(i));
  EXPECT_EQ(i, (std::vector<std::int32_t>{0x01020304, -2}));
  const std::vector<std::byte> reals =
      bytes_of({0, 0, 0, 0, 0, 0, 0x04, 0xC0, 0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F});
  std::vector<double> r(2);
  from_file_order(reals.data(), std::span<double>(r));
  EXPECT_EQ(r, (std::vector<double>{-2.5, 0.1}));
}

// Every bit pattern comes back as it went: NaN payloads, negative zero, subnormals and infinities are not
// touched on the way.
TEST(FileOrder, RoundTripKeepsEveryBitPattern) {
  const std::vector<std::uint64_t> patterns = {0x0000000000000000, 0x8000000000000000, 0x7FF0000000000000,
                                               0xFFF0000000000000, 0x7FF8000000000001, 0xFFF4000000ABCDEF,
                                               0x0000000000000001, 0x800FFFFFFFFFFFFF, 0x3FF0000000000001};
  std::vector<double> reals;
  for (const std::uint64_t p : patterns) reals.push_back(std::bit_cast<double>(p));
  const std::vector<std::byte> file = encoded(reals);
  std::vector<double> back(reals.size(), 7.0);
  from_file_order(file.data(), std::span<double>(back));
  for (std::size_t k = 0; k < patterns.size(); ++k) EXPECT_EQ(std::bit_cast<std::uint64_t>(back[k]), patterns[k]) << k;

  const std::vector<float> singles = {std::bit_cast<float>(0x7FC00001u), std::bit_cast<float>(0x80000000u),
                                      std::bit_cast<float>(0x00000001u)};
  const std::vector<std::byte> sfile = encoded(singles);
  std::vector<float> sback(singles.size());
  from_file_order(sfile.data(), std::span<float>(sback));
  for (std::size_t k = 0; k < singles.size(); ++k)
    EXPECT_EQ(std::bit_cast<std::uint32_t>(sback[k]), std::bit_cast<std::uint32_t>(singles[k])) << k;
}

// A whole array is the values one after another, each encoded as a single value is by shifts here, and
// only its own bytes are written.
TEST(ToFileOrder, ArrayIsItsValuesBackToBack) {
  std::vector<std::int32_t> ints(1000);
  std::vector<double> reals(333);
  for (std::size_t k = 0; k < ints.size(); ++k) ints[k] = static_cast<std::int32_t>(k * 2654435761u);
  for (std::size_t k = 0; k < reals.size(); ++k) {
    const double sign = k % 3 == 0 ? -1.0 : 1.0;
    reals[k] = sign * std::ldexp(1.0 + static_cast<double>(k) * 1.0e-3, static_cast<int>(k % 50) - 25);
  }
  std::vector<std::byte> out(4 * ints.size() + 8 * reals.size() + 4, std::byte{0xEE});
  to_file_order(std::span<const std::int32_t>(ints), out.data());
  to_file_order(std::span<const double>(reals), out.data() + 4 * ints.size());
  for (std::size_t k = 0; k < ints.size(); ++k) {
    const auto bits = static_cast<std::uint32_t>(ints[k]);
    for (std::size_t b = 0; b < 4; ++b)
      ASSERT_EQ(std::to_integer<unsigned>(out[4 * k + b]), (bits >> (8 * b)) & 0xFFu) << k;
  }
  for (std::size_t k = 0; k < reals.size(); ++k) {
    const auto bits = std::bit_cast<std::uint64_t>(reals[k]);
    for (std::size_t b = 0; b < 8; ++b)
      ASSERT_EQ(std::to_integer<unsigned>(out[4 * ints.size() + 8 * k + b]), (bits >> (8 * b)) & 0xFFu) << k;
  }
  for (std::size_t b = out.size() - 4; b < out.size(); ++b) EXPECT_EQ(out[b], std::byte{0xEE});

  std::vector<std::int32_t> iback(ints.size());
  std::vector<double> rback(reals.size());
  from_file_order(out.data(), std::span<std::int32_t>(iback));
  from_file_order(out.data() + 4 * ints.size(), std::span<double>(rback));
  EXPECT_EQ(iback, ints);
  EXPECT_EQ(rback, reals);
}

TEST(FileOrder, EmptyArraysTouchNothing) {
  std::byte sentinel{0x5A};
  to_file_order(std::span<const double>(), &sentinel);
  std::span<std::int32_t> none;
  from_file_order(&sentinel, none);
  EXPECT_EQ(sentinel, std::byte{0x5A});
}

}  // namespace
