// The byte order of values in the unformatted files: 32-bit two's complement integers and IEEE reals, least
// significant byte first (a 64-bit real is its low 32-bit word followed by its high one, each so).
// On a host of that order the bytes of an array of values are their bytes on file, and a whole array is
// moved with one copy; any other host assembles each value from its bytes by shifts, which gives the same
// file on every host. The definition PLATFORM_PORTABLE_WORD_ORDER selects the assembling path whatever the
// host, so that a test build checks it on a little-endian machine. Each path lives in an inline namespace
// of its own: objects compiled either way name different functions and may link into one program.
// Invariant: to_file_order and from_file_order are inverse for every bit pattern (no value is normalised on
// the way, a NaN keeps its payload and a negative zero its sign).
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

namespace platform {

#if defined(PLATFORM_PORTABLE_WORD_ORDER)
inline namespace portable_word_order {
inline constexpr bool kHostIsFileOrder = false;
#else
inline namespace host_word_order {
inline constexpr bool kHostIsFileOrder = std::endian::native == std::endian::little;
#endif

// The kinds of value the files hold.
template <class T>
concept FileValue = std::same_as<T, std::int32_t> || std::same_as<T, std::uint32_t> || std::same_as<T, float> ||
                    std::same_as<T, double> || std::same_as<T, std::int64_t> || std::same_as<T, std::uint64_t>;

template <FileValue T>
using FileBits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// The file's bytes of `values` at `out`, which holds sizeof(T) x values.size() bytes.
template <FileValue T>
void to_file_order(std::span<const T> values, std::byte* out) {
  if (values.empty()) return;
  if constexpr (kHostIsFileOrder) {
    std::memcpy(out, values.data(), values.size_bytes());
  } else {
    for (const T v : values) {
      const auto bits = std::bit_cast<FileBits<T>>(v);
      for (std::size_t k = 0; k < sizeof(T); ++k) *out++ = static_cast<std::byte>((bits >> (8 * k)) & 0xFFu);
    }
  }
}

// `values` from the file's bytes at `in`, which holds sizeof(T) x values.size() bytes.
template <FileValue T>
void from_file_order(const std::byte* in, std::span<T> values) {
  if (values.empty()) return;
  if constexpr (kHostIsFileOrder) {
    std::memcpy(values.data(), in, values.size_bytes());
  } else {
    for (T& v : values) {
      FileBits<T> bits = 0;
      for (std::size_t k = 0; k < sizeof(T); ++k) {
        bits |= static_cast<FileBits<T>>(std::to_integer<unsigned>(in[k])) << (8 * k);
      }
      in += sizeof(T);
      v = std::bit_cast<T>(bits);
    }
  }
}

// One value in the file's byte order at `out` (sizeof(T) bytes), and one value from the file's bytes at `in`.
template <FileValue T>
void put_file_value(T value, std::byte* out) {
  to_file_order(std::span<const T>(&value, 1), out);
}
template <FileValue T>
T file_value(const std::byte* in) {
  T value{};
  from_file_order(in, std::span<T>(&value, 1));
  return value;
}

}  // namespace host_word_order / portable_word_order
}  // namespace platform
