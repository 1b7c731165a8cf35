// Format engine, private to its pieces: number editing as the output of format_output.cpp calls it.
// The usual fields of a listing are made here, inline in the writer's loop; every other case goes to the
// general ways of format_editing.cpp. The file comment of format_editing.cpp names the pairs of a fast and
// a general way that give the same characters.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::format_detail {

// ---- short runs of characters ---------------------------------------------------------------------------
// The pieces of a field are a few characters long: these fill and copy them with a couple of overlapping
// fixed-size stores, without a library call; longer runs go to memset and memcpy.
[[gnu::always_inline]] inline void fill_chars(char* p, std::size_t n, char c) {
  if (n >= 16) {
    std::memset(p, c, n);
    return;
  }
  const std::uint64_t v = 0x0101010101010101ULL * static_cast<unsigned char>(c);
  if (n >= 8) {
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    std::memcpy(p, &v, 4);
    std::memcpy(p + n - 4, &v, 4);
  } else if (n >= 2) {
    std::memcpy(p, &v, 2);
    std::memcpy(p + n - 2, &v, 2);
  } else if (n == 1) {
    *p = c;
  }
}

[[gnu::always_inline]] inline void copy_chars(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    std::memcpy(dst, src, n);
    return;
  }
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, src, 2);
    std::memcpy(&b, src + n - 2, 2);
    std::memcpy(dst, &a, 2);
    std::memcpy(dst + n - 2, &b, 2);
  } else if (n == 1) {
    *dst = *src;
  }
}

// A copy of a number's digits, n <= 32 characters: at most two overlapping fixed-size moves.
[[gnu::always_inline]] inline void copy_digits(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    char a[16], b[16];
    std::memcpy(a, src, 16);
    std::memcpy(b, src + n - 16, 16);
    std::memcpy(dst, a, 16);
    std::memcpy(dst + n - 16, b, 16);
    return;
  }
  copy_chars(dst, src, n);
}

// "00" .. "99": two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The four digits of v < 10^4 at out, leading zeros included.
[[gnu::always_inline]] inline void put_four(char* out, std::uint32_t v) {
  const std::uint32_t hi = v / 100;
  std::memcpy(out, kDigitPairs.data() + 2 * hi, 2);
  std::memcpy(out + 2, kDigitPairs.data() + 2 * (v - 100 * hi), 2);
}

// The eight digits of v < 10^8 at out, leading zeros included.
[[gnu::always_inline]] inline void put_eight(char* out, std::uint32_t v) {
  const std::uint32_t hi = v / 10000;
  put_four(out, hi);
  put_four(out + 4, v - 10000 * hi);
}

// The n decimal digits of k at out, leading zeros included (k < 10^n, 1 <= n <= 20): made in groups of
// four or eight, without a loop, and the last n of them copied.
[[gnu::always_inline]] inline void put_digits(char* out, std::uint64_t k, int n) {
  if (n <= 0) return;
  if (n == 4) {
    put_four(out, static_cast<std::uint32_t>(k));
    return;
  }
  char buf[20];
  if (n <= 4) {
    put_four(buf, static_cast<std::uint32_t>(k));
    copy_digits(out, buf + 4 - n, static_cast<std::size_t>(n));
    return;
  }
  if (n <= 8) {
    put_eight(buf, static_cast<std::uint32_t>(k));
    copy_digits(out, buf + 8 - n, static_cast<std::size_t>(n));
    return;
  }
  const std::uint64_t hi = k / 100000000;
  const auto lo = static_cast<std::uint32_t>(k - hi * 100000000);
  if (n <= 16) {
    put_eight(buf, static_cast<std::uint32_t>(hi));
    put_eight(buf + 8, lo);
    copy_digits(out, buf + 16 - n, static_cast<std::size_t>(n));
    return;
  }
  const std::uint64_t top = hi / 100000000;  // below 10^4: k < 2^64
  put_four(buf, static_cast<std::uint32_t>(top));
  put_eight(buf + 4, static_cast<std::uint32_t>(hi - top * 100000000));
  put_eight(buf + 12, lo);
  copy_digits(out, buf + 20 - n, static_cast<std::size_t>(n));
}

// ---- exact scaling --------------------------------------------------------------------------------------
// 5^0 .. 5^27, the powers of five below 2^64. From 5^23 on each exceeds every 53-bit odd part, which
// therefore has no such factor.
inline constexpr std::array<std::uint64_t, 28> kPow5 = [] {
  std::array<std::uint64_t, 28> p{};
  std::uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 5;
  }
  return p;
}();

using u128 = unsigned __int128;

// 10^0 .. 10^19, the powers of ten below 2^64.
inline constexpr std::array<std::uint64_t, 20> kPow10Word = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

// The number of decimal digits of v (1 for 0), from its bit length: floor(bits * log10(2)) or one more.
[[gnu::always_inline]] inline int digit_count(std::uint64_t v) {
  const int t = ((64 - std::countl_zero(v | 1)) * 1233) >> 12;
  return t + ((v | 1) >= kPow10Word[static_cast<std::size_t>(t)] ? 1 : 0);
}

// The reciprocals of 5^1 .. 5^27 for quotient_by_pow5: with l the bit length of 5^j, m = ceil(2^(63+l) / 5^j),
// which is below 2^64, and shift 63 + l.
struct Pow5Reciprocal {
  std::uint64_t m;
  int shift;
};
inline constexpr std::array<Pow5Reciprocal, 28> kPow5Reciprocal = [] {
  std::array<Pow5Reciprocal, 28> r{};
  for (std::size_t j = 1; j < r.size(); ++j) {
    const std::uint64_t p5 = kPow5[j];
    const int l = std::bit_width(p5);
    const u128 num = static_cast<u128>(1) << (63 + l);
    r[j].m = static_cast<std::uint64_t>((num + p5 - 1) / p5);
    r[j].shift = 63 + l;
  }
  return r;
}();

// floor(n / 5^j) for n < 2^63 and 1 <= j <= 27, by one multiplication in place of a division. With m and
// the shift of kPow5Reciprocal, m 5^j = 2^(63+l) + e with 0 <= e < 5^j <= 2^l, so n m / 2^(63+l) exceeds
// n / 5^j by n e / (5^j 2^(63+l)), less than 1 / 5^j for n < 2^63: too little to pass the next integer
// (n / 5^j is at most 1 / 5^j below it), so both have the same floor.
[[gnu::always_inline]] inline std::uint64_t quotient_by_pow5(std::uint64_t n, int j) {
  const Pow5Reciprocal& r = kPow5Reciprocal[static_cast<std::size_t>(j)];
  const auto hi = static_cast<std::uint64_t>((static_cast<u128>(n) * r.m) >> 64);
  return hi >> (r.shift - 64);
}

// floor(x * 10^s) for x = M * 2^E (M < 2^53) into t, and in `half` whether the part dropped is at least
// one half, in exact integer arithmetic. With 10^s = 5^s * 2^s, for s >= 0 that is the integer M * 5^s
// shifted right by -(E + s) (the half is the last bit shifted out), for s < 0 the quotient of M * 2^(E+s)
// by 5^-s (the half from the remainder). False where a term does not fit; the caller takes the general way.
[[gnu::always_inline]] inline bool scaled_floor(std::uint64_t M, int E, int s, std::uint64_t& t, bool& half) {
  if (s >= 0) {
    if (s >= static_cast<int>(kPow5.size())) return false;
    const u128 num = static_cast<u128>(M) * kPow5[static_cast<std::size_t>(s)];  // < 2^117
    const int sh = -(E + s);
    if (sh > 0) {
      if (sh > 120) return false;
      const u128 v = num >> (sh - 1);  // the result, and the half in its lowest bit
      if ((v >> 65) != 0) return false;
      t = static_cast<std::uint64_t>(v >> 1);
      half = (static_cast<std::uint64_t>(v) & 1) != 0;
      return true;
    }
    if (sh <= -64 || (num >> (64 + sh)) != 0) return false;  // an integer, which must fit 64 bits
    t = static_cast<std::uint64_t>(num) << -sh;
    half = false;
    return true;
  }
  const int j = -s;
  if (j >= static_cast<int>(kPow5.size())) return false;
  const std::uint64_t p5 = kPow5[static_cast<std::size_t>(j)];
  const int a = E - j;  // x * 10^s = M * 2^a / 5^j
  if (a < 0) {
    if (a <= -64 || (p5 >> (64 + a)) != 0) return false;
    const std::uint64_t den = p5 << -a;
    // floor(M / (5^j 2^b)) = floor(floor(M / 2^b) / 5^j): the quotient by the power of five alone, by
    // its reciprocal; the remainder from the quotient, as by a division.
    t = quotient_by_pow5(M >> -a, j);
    const std::uint64_t r = M - t * den;
    half = r >= den - r;
    return true;
  }
  if (a <= 10) {  // M * 2^a below 2^63
    const std::uint64_t num = M << a;
    t = quotient_by_pow5(num, j);
    const std::uint64_t r = num - t * p5;
    half = r >= p5 - r;
    return true;
  }
  if (a > 74) return false;
  const u128 num = static_cast<u128>(M) << a;
  const u128 q = num / p5;
  if ((q >> 64) != 0) return false;
  t = static_cast<std::uint64_t>(q);
  const std::uint64_t r = static_cast<std::uint64_t>(num - q * p5);
  half = r >= p5 - r;
  return true;
}

// The n significant digits (1 <= n <= 17) of x = M * 2^E, a normal value, rounded half away from zero:
// q with 10^(n-1) <= q < 10^n and exp10 with x = 0.q x 10^exp10 after rounding. One exact scaling: the
// decimal exponent X of x is taken from its binary one, which gives it or one less; in that case
// floor(x * 10^(n-1-X)) has one digit more, and that digit alone decides the rounding (the part below it
// is less than one unit of it, so that the two together reach a half exactly when the digit is 5 or more).
// False where the terms do not fit.
[[gnu::always_inline]] inline bool round_significand(std::uint64_t M, int E, int n, std::uint64_t& q, int& exp10) {
  const int L = E + 52;       // 2^L <= x < 2^(L+1)
  const int X = (L * 78913) >> 18;  // floor(L * log10(2)) for |L| < 1700 (an arithmetic shift floors)
  std::uint64_t t = 0;
  bool half = false;
  if (!scaled_floor(M, E, n - 1 - X, t, half)) return false;
  const std::uint64_t top = kPow10Word[static_cast<std::size_t>(n)];
  // Whether X was one short depends on the value's mantissa, not on the field: both roundings are made
  // and one is selected, without a branch to mispredict. With n + 1 digits, (t + 5) / 10 is t / 10 raised
  // by one exactly when its last digit is 5 or more.
  const bool longer = t >= top;
  const std::uint64_t q_longer = (t + 5) / 10;
  const std::uint64_t q_exact = t + (half ? 1 : 0);
  q = longer ? q_longer : q_exact;
  exp10 = X + 1 + (longer ? 1 : 0);
  if (q == top) {  // rounded up into a new digit: 10...0, one exponent up
    q = kPow10Word[static_cast<std::size_t>(n - 1)];
    ++exp10;
  }
  return true;
}

// ---- the fast fields ------------------------------------------------------------------------------------
inline void fill_stars(char* f, int w) { std::memset(f, '*', static_cast<std::size_t>(w)); }

[[gnu::always_inline]] inline void put_int(char* f, int w, int m, std::int64_t v, bool plus) {
  if (m == 0 && v == 0) {
    fill_chars(f, static_cast<std::size_t>(w), ' ');
    return;
  }
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[24];
  const int nd = digit_count(mag);
  put_digits(digits, mag, nd);
  const int zeros = m > nd ? m - nd : 0;
  const int sign = (v < 0 || plus) ? 1 : 0;
  const int len = sign + zeros + nd;
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = v < 0 ? '-' : '+';
  fill_chars(p, static_cast<std::size_t>(zeros), '0');
  p += zeros;
  copy_chars(p, digits, static_cast<std::size_t>(nd));
}

// The exponent part of a shown exponent from -99 to +99 after its letter: its sign and two digits.
inline constexpr std::array<char, 199 * 4> kExponentParts = [] {
  std::array<char, 199 * 4> t{};
  for (int e = -99; e <= 99; ++e) {
    const int m = e < 0 ? -e : e;
    const auto i = static_cast<std::size_t>(4 * (e + 99));
    t[i] = ' ';  // the letter's place, written by the caller
    t[i + 1] = e < 0 ? '-' : '+';
    t[i + 2] = static_cast<char>('0' + m / 10);
    t[i + 3] = static_cast<char>('0' + m % 10);
  }
  return t;
}();

// The usual E or D field in one pass: zero or a normal value, n = 1..17 significant digits (so that
// round_significand gives them), an exponent of two digits and a field wide enough for the optional zero.
// Its characters are those of put_exp_general (format_editing.cpp), which takes every other case (false
// here, nothing written). Zero, of either sign, shows no sign (unless SP asks for one) and the exponent +00.
// Called with a constant n, the digits are made and placed without a test of their count.
[[gnu::always_inline]] inline bool put_exp_digits(char* f, int w, int d, int k, int n, double x, char letter,
                                                  bool plus) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;  // zero: n zeros
  int shown = 0;
  bool neg = false;
  if (biased == 0 || biased == 0x7ff) [[unlikely]] {  // subnormal, infinite, NaN: the general way
    if ((bits << 1) != 0) return false;
  } else {
    const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int exp10 = 0;
    if (!round_significand(M, biased - 1075, n, q, exp10)) return false;
    shown = exp10 - k;
    if (static_cast<unsigned>(shown + 99) > 198u) return false;
    neg = (bits >> 63) != 0;
  }
  const int body = d + 2 + 4;  // the mantissa (d+2 characters either way, k <= 0 with its zero), exponent
  const int sign = (neg || plus) ? 1 : 0;
  if (sign + body > w) return false;
  // The blanks depend on the sign of each value; so that no branch follows it, a field of 8 to 16 columns
  // is blanked whole by two overlapping stores, and the column before the body takes the sign or stays
  // blank (where there is one: without a sign the body may fill the field).
  if (w >= 8 && w <= 16) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::memcpy(f, &kBlanks, 8);
    std::memcpy(f + w - 8, &kBlanks, 8);
  } else {
    fill_chars(f, static_cast<std::size_t>(w - body), ' ');
  }
  if (w > body) f[w - body - 1] = neg ? '-' : (plus ? '+' : ' ');
  char* p = f + (w - body);
  if (k > 0) {
    // the n digits one place on, then the first k of them back in front of the point
    put_digits(p + 1, q, n);
    if (k == 1) {
      p[0] = p[1];
    } else {
      std::memmove(p, p + 1, static_cast<std::size_t>(k));
    }
    p[k] = '.';
    p += n + 1;
  } else {  // 0.(-k zeros)ddd
    p[0] = '0';
    p[1] = '.';
    p += 2;
    fill_chars(p, static_cast<std::size_t>(-k), '0');
    p += -k;
    put_digits(p, q, n);
    p += n;
  }
  std::memcpy(p, kExponentParts.data() + 4 * (shown + 99), 4);
  p[0] = letter;
  return true;
}

[[gnu::always_inline]] inline bool put_exp_short(char* f, int w, int d, int k, double x, char letter, bool plus) {
  const int n = k > 0 ? d + 1 : d + k;  // the significant digits shown
  if (k > n) return false;              // k > d + 1: more digits before the point than the field has
  switch (n) {  // the usual counts with their own code
    case 2:
      return put_exp_digits(f, w, d, k, 2, x, letter, plus);
    case 3:
      return put_exp_digits(f, w, d, k, 3, x, letter, plus);
    case 4:
      return put_exp_digits(f, w, d, k, 4, x, letter, plus);
    case 5:
      return put_exp_digits(f, w, d, k, 5, x, letter, plus);
    default:
      if (n < 1 || n > 17) return false;
      return put_exp_digits(f, w, d, k, n, x, letter, plus);
  }
}

// ---- the general ways (format_editing.cpp) --------------------------------------------------------------
// Right-aligns the text of a value in its field.
void right_align(char* f, int w, const char* s, int len);
// Fw.d under scale factor k (the value shown is x * 10^k).
void put_fixed(char* f, int w, int d, int k, double x, bool plus);
// Ew.d / Ew.dEe / Dw.d under scale factor k, every case (put_exp tries the short way first).
void put_exp_general(char* f, int w, int d, int e, int k, double x, char letter, bool plus);
// Ew.d / Ew.dEe / Dw.d under scale factor k.
void put_exp(char* f, int w, int d, int e, int k, double x, char letter, bool plus);
// Gw.d / Gw.dEe: fixed form when the rounded value has 0..d digits before the point (ignoring the scale
// factor, followed by the blanks of an exponent part), else the E form under the scale factor.
void put_general(char* f, int w, int d, int e, int k, double x, bool plus);

}  // namespace platform::format_detail
