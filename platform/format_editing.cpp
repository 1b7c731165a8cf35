// Format engine: number editing of I, F, E, D and G fields from the exact binary value.
// The significant digits of E, D and G fields (up to 17, for normal values of moderate exponent) come from
// integer arithmetic on the mantissa and exponent bits, which rounds the exact value half away from zero
// directly. Elsewhere std::to_chars gives correctly rounded digits (ties to even), and a value lying
// exactly halfway between two results is recognised from the bits of the double (its odd form m * 2^q);
// when rounding to even took it down, its last digit is raised by one, which gives rounding half away
// from zero. No second conversion is made.
//
// A fast way and a general way give the same characters for every value the fast way takes; a change to
// the rounding (or to the optional zero, the sign, the asterisks) is made in both members of a pair:
// | what is made                  | fast way (integer arithmetic)            | general way         |
// |-------------------------------|------------------------------------------|---------------------|
// | E and D fields                | put_exp_short, put_exp_digits (the .hpp) | put_exp_general     |
// | F fields, and the F of G      | put_fixed_short                          | put_fixed after it  |
// | significant digits of E and G | sig_digits_integer                       | sig_digits after it |
// | digits of the general F way   | fixed_digits_integer                     | fixed_digits        |
// The fast ways share the exact scaling of format_editing.hpp (scaled_floor, round_significand), the
// general ways std::to_chars with tie_rounded_down. tests/platform/format_editing_reference_test.cpp
// checks the fields of both against the exact decimal expansion of many values.
#include "platform/format_editing.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/format_internal.hpp"

namespace platform::format_detail {
namespace {

// The odd form of a value: x = m * 2^q with m odd, read from the bits of the double (x > 0, finite;
// a subnormal has no hidden bit and the exponent of the smallest normal).
struct OddForm {
  std::uint64_t m;
  int q;
};

OddForm odd_form(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  int q = (biased == 0 ? 1 : biased) - 1075;
  const int tz = std::countr_zero(m);
  m >>= tz;
  q += tz;
  return {m, q};
}

bool divisible_by_pow5(std::uint64_t m, int j) {
  return j < static_cast<int>(kPow5.size()) && m % kPow5[static_cast<std::size_t>(j)] == 0;
}

// A value exactly halfway between two multiples of 10^p, x = (k + 1/2) * 10^p, has the odd form
// m * 2^q with q = p - 1 and 2k+1 = m * 5^-p (p <= 0) or m / 5^p (p > 0, when 5^p divides m).
// The rounding to even that std::to_chars applies takes such a tie down to k when k is even; since
// 5 = 1 (mod 4), 2k+1 = m (mod 4), so that happens exactly when m = 1 (mod 4), and then the result is
// one unit short of rounding half away from zero. Returns true in that case. The last digit kept is
// then even, so raising it by one never carries.
bool tie_rounded_down(const OddForm& v, int p) {
  if (v.q != p - 1) return false;
  if (p > 0 && !divisible_by_pow5(v.m, p)) return false;
  return (v.m & 3) == 1;
}

constexpr std::size_t kDigitBuf = 1600;  // 309 integer digits + point + 1074 exact decimals, with room

// Increments a digit string in place; returns true when it carried out of the first digit.
bool increment_digits(char* s, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return false;
    }
    s[i] = '0';
  }
  return true;
}

// Digits of x (>= 0, finite) rounded to a multiple of 10^-D: digits[0..len), the point after `point`
// digits. D may be negative (a negative scale factor on F output).
struct FixedDigits {
  std::array<char, kDigitBuf> buf;
  const char* digits = nullptr;
  int len = 0;
  int point = 0;
};

void fixed_digits(double x, int D, FixedDigits& fd) {
  char* b = fd.buf.data();
  if (D >= 0) {
    // "int.frac" from std::to_chars (correctly rounded, ties to even), then the integer digits are moved
    // onto the point.
    const auto r = std::to_chars(b + 1, b + kDigitBuf, x, std::chars_format::fixed, D);
    const int n = static_cast<int>(r.ptr - (b + 1));
    char* s = b + 1;
    int ip = n;
    if (D > 0) {
      ip = n - 1 - D;
      std::memmove(b + 2, b + 1, static_cast<std::size_t>(ip));
      s = b + 2;
    }
    const int len = D > 0 ? n - 1 : n;
    if (x > 0 && tie_rounded_down(odd_form(x), -D)) ++s[len - 1];
    fd.digits = s;
    fd.len = len;
    fd.point = ip;
    return;
  }
  // Rounding left of the point: the first dropped digit lies in the integer part, so the exact integer
  // part (truncated, never rounded) decides: '5' and beyond is at least half.
  const int p = -D;
  char* s = b + 1 + p;  // room for leading zeros and a carry
  const auto r = std::to_chars(s, b + kDigitBuf, std::trunc(x), std::chars_format::fixed, 0);
  int ip = static_cast<int>(r.ptr - s);
  // pad to p+1 integer digits so the first dropped digit and one kept digit exist
  while (ip < p + 1) {
    *--s = '0';
    ++ip;
  }
  const int keep = ip - p;
  const bool up = s[keep] >= '5';
  for (int i = keep; i < ip; ++i) s[i] = '0';
  if (up && increment_digits(s, static_cast<std::size_t>(keep))) {
    *--s = '1';
    ++ip;
  }
  fd.digits = s;
  fd.len = ip;
  fd.point = ip;
}

// x (> 0, finite) rounded half away from zero to n significant digits (1 <= n <= kMaxDigits + 2):
// the n digits at `digits`, value = 0.d1d2...dn x 10^exp10; returns exp10.
struct SigDigits {
  std::array<char, kMaxDigits + 40> buf;  // NOLINT: filled by to_chars before use
  char* digits = nullptr;
};

// The common case of sig_digits (n <= 17 digits, normal values) in integer arithmetic on the bits of x.
// False where the terms do not fit; sig_digits then takes the general way.
inline bool sig_digits_integer(double x, int n, SigDigits& sd, int& exp10) {
  if (n > 17) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0) return false;  // subnormal
  const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t q = 0;
  if (!round_significand(M, biased - 1075, n, q, exp10)) return false;
  sd.digits = sd.buf.data();
  put_digits(sd.digits, q, n);
  return true;
}

// | x | x 10^D rounded half away from zero, for a normal x of the given bits and biased exponent; false |
// where the value does not fit below 2^64 or the scaling is out of the table's range.
[[gnu::always_inline]] inline bool scaled_rounded(std::uint64_t bits, int biased, int D, std::uint64_t& q) {
  const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t t = 0;
  bool half = false;
  if (!scaled_floor(M, biased - 1075, D, t, half)) return false;
  q = t + (half ? 1 : 0);
  return q >= t;  // a carry out of 2^64 does not fit
}

// fixed_digits in integer arithmetic where x * 10^D rounds to an integer below 2^64 (D <= 19, x zero or
// normal): one exact scaling, rounded half away from zero directly. False elsewhere; fixed_digits then
// takes the general way.
inline bool fixed_digits_integer(double x, int D, FixedDigits& fd) {
  if (D > 19) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;
  if (biased == 0) {
    if (bits != 0) return false;  // subnormal
  } else {
    if (!scaled_rounded(bits, biased, D, q)) return false;
  }
  char* b = fd.buf.data();
  fd.digits = b;
  const int nd = digit_count(q);
  if (D >= 0) {  // at least one integer digit, as "0.050" gives "0050" with the point after one digit
    fd.len = std::max(nd, D + 1);
    put_digits(b, q, fd.len);
    fd.point = fd.len - D;
  } else if (q == 0) {  // rounded to zero left of the point
    b[0] = '0';
    fd.len = 1;
    fd.point = 1;
  } else {  // the digits of q, then -D zeros up to the point
    put_digits(b, q, nd);
    fd.len = nd;
    fd.point = nd - D;
  }
  return true;
}

int sig_digits(double x, int n, SigDigits& sd) {
  if (int exp10 = 0; sig_digits_integer(x, n, sd, exp10)) return exp10;
  char* b = sd.buf.data();
  // "d.ddde+XX": correctly rounded to n digits, ties to even; the exponent has two or three digits.
  const auto r = std::to_chars(b, b + sd.buf.size(), x, std::chars_format::scientific, n - 1);
  const char* p = b + (n > 1 ? n + 1 : 1);  // at 'e'
  if (n > 1) {
    b[1] = b[0];  // the first digit moves onto the point: the n digits are contiguous from b+1
    sd.digits = b + 1;
  } else {
    sd.digits = b;
  }
  ++p;
  const bool negative = *p++ == '-';
  int xr = 0;
  for (; p < r.ptr; ++p) xr = xr * 10 + (*p - '0');
  if (negative) xr = -xr;
  // A tie lies halfway between multiples of 10^(X-n+1), X the exponent of the exact value. X is xr
  // unless the rounding carried into a new digit (X = xr-1); a carried tie rounds up under ties to
  // even already (its last kept digit was 9), so only the uncarried case, X = xr, needs the test. When
  // the odd form fits an uncarried tie at xr, the exact value cannot have carried (it would lie in
  // [10^n - 1/2, 10^n) x 10^(xr-n) with a denominator of at most 5^(xr-n), which holds no such value).
  if (tie_rounded_down(odd_form(x), xr - n + 1)) ++sd.digits[n - 1];
  return xr + 1;
}

void put_nonfinite(char* f, int w, double x, bool plus) {
  const char* t = nullptr;
  if (std::isnan(x)) {
    t = "NaN";
  } else if (x < 0) {
    t = w >= 9 ? "-Infinity" : "-Inf";
  } else if (plus) {
    t = w >= 9 ? "+Infinity" : "+Inf";
  } else {
    t = w >= 8 ? "Infinity" : "Inf";
  }
  const int len = static_cast<int>(std::strlen(t));
  if (len > w) {
    fill_stars(f, w);
  } else {
    right_align(f, w, t, len);
  }
}

// The usual F field in one pass: zero or a normal value whose x * 10^(d+k) rounds to an integer q below
// 2^64 (0 <= d+k <= 19), shown as the digits of q with d decimals, in a field wide enough. Its characters
// are those of put_fixed's general way below, which takes every other case (false here, nothing written).
[[gnu::always_inline]] inline bool put_fixed_short(char* f, int w, int d, int k, double x, bool plus) {
  const int D = d + k;
  if (D < 0 || D > 19 || d > 19) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;
  if (biased == 0 || biased == 0x7ff) {  // subnormal, infinite, NaN: the general way
    if ((bits << 1) != 0) return false;
  } else {
    if (!scaled_rounded(bits, biased, D, q)) return false;
  }
  // a negative value keeps its sign even when it rounds to zero; -0.0 shows none
  const bool neg = (bits >> 63) != 0 && (bits << 1) != 0;
  const int sign = (neg || plus) ? 1 : 0;
  const int nd = digit_count(q);
  const int int_digits = nd > d && q != 0 ? nd - d : 0;
  int lead_zero = int_digits == 0 ? 1 : 0;
  int len = sign + int_digits + lead_zero + 1 + d;
  if (len > w && lead_zero != 0) {  // the optional zero goes only to avoid asterisks
    lead_zero = 0;
    --len;
  }
  if (len > w) return false;
  char digits[20];  // the int_digits + d digits of q, leading zeros included
  put_digits(digits, q, int_digits + d);
  fill_chars(f, static_cast<std::size_t>(w - len), ' ');
  char* p = f + (w - len);
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (lead_zero != 0) *p++ = '0';
  copy_digits(p, digits, static_cast<std::size_t>(int_digits));
  p += int_digits;
  *p++ = '.';
  copy_digits(p, digits + int_digits, static_cast<std::size_t>(d));
  return true;
}

}  // namespace

// Right-aligns the text of a value in its field.
void right_align(char* f, int w, const char* s, int len) {
  fill_chars(f, static_cast<std::size_t>(w - len), ' ');
  copy_chars(f + (w - len), s, static_cast<std::size_t>(len));
}

// Fw.d under scale factor k (the value shown is x * 10^k).
void put_fixed(char* f, int w, int d, int k, double x, bool plus) {
  if (put_fixed_short(f, w, d, k, x, plus)) return;
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  const int D = d + k;
  if (D > static_cast<int>(kDigitBuf) - 400 || D < -400) {
    fill_stars(f, w);
    return;
  }
  FixedDigits fd;
  if (!fixed_digits_integer(std::fabs(x), D, fd)) fixed_digits(std::fabs(x), D, fd);
  const int point = fd.point + k;
  int first = 0;  // first non-zero integer digit
  const int int_end = std::min(point, fd.len);
  while (first < int_end && fd.digits[first] == '0') ++first;
  const int int_digits = std::max(0, point - first);
  // a negative value keeps its sign even when it rounds to zero; -0.0 shows none
  const bool neg = x < 0;
  const int sign = (neg || plus) ? 1 : 0;
  bool lead_zero = int_digits == 0;
  int len = sign + int_digits + (lead_zero ? 1 : 0) + 1 + d;
  if (len > w && lead_zero) {  // the optional zero goes only to avoid asterisks
    lead_zero = false;
    --len;
  }
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (lead_zero) *p++ = '0';
  for (int i = first; i < point; ++i) *p++ = i < fd.len ? fd.digits[i] : '0';
  *p++ = '.';
  for (int j = 0; j < d; ++j) {
    const int i = point + j;
    *p++ = (i >= 0 && i < fd.len) ? fd.digits[i] : '0';
  }
}

// Ew.d / Ew.dEe / Dw.d under scale factor k, every case (put_exp tries the short way first).
void put_exp_general(char* f, int w, int d, int e, int k, double x, char letter, bool plus) {
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  if (k <= -d || k > d + 1) {  // the scale factor leaves no significant digit, or too many
    fill_stars(f, w);
    return;
  }
  const int n = k > 0 ? d + 1 : d + k;
  SigDigits sd;
  int shown_exp = 0;
  const double ax = std::fabs(x);
  if (ax == 0) {
    sd.digits = sd.buf.data();
    fill_chars(sd.digits, static_cast<std::size_t>(n), '0');
  } else {
    shown_exp = sig_digits(ax, n, sd) - k;
  }
  const char* digits = sd.digits;
  // exponent part
  char ebuf[16];
  int elen = 0;
  const int mag = shown_exp < 0 ? -shown_exp : shown_exp;
  const char esign = shown_exp < 0 ? '-' : '+';
  if (e == 0) {
    if (mag <= 99) {
      ebuf[0] = letter;
      ebuf[1] = esign;
      ebuf[2] = static_cast<char>('0' + mag / 10);
      ebuf[3] = static_cast<char>('0' + mag % 10);
      elen = 4;
    } else if (mag <= 999) {  // a three-digit exponent takes the letter's place
      ebuf[0] = esign;
      ebuf[1] = static_cast<char>('0' + mag / 100);
      ebuf[2] = static_cast<char>('0' + mag / 10 % 10);
      ebuf[3] = static_cast<char>('0' + mag % 10);
      elen = 4;
    } else {
      fill_stars(f, w);
      return;
    }
  } else {
    int limit = 1;
    for (int i = 0; i < e; ++i) limit *= 10;
    if (mag >= limit) {
      fill_stars(f, w);
      return;
    }
    ebuf[0] = letter;
    ebuf[1] = esign;
    int v = mag;
    for (int i = e; i > 0; --i) {
      ebuf[1 + i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    elen = e + 2;
  }
  const bool neg = x < 0;
  const int sign = (neg || plus) ? 1 : 0;
  bool lead_zero = k <= 0;
  // mantissa: k > 0: k digits, point, d-k+1 digits; k <= 0: point, -k zeros, d+k digits
  const int mant = k > 0 ? k + 1 + (d - k + 1) : 1 + d;
  int len = sign + (lead_zero ? 1 : 0) + mant + elen;
  if (len > w && lead_zero) {
    lead_zero = false;
    --len;
  }
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (k > 0) {
    copy_chars(p, digits, static_cast<std::size_t>(k));
    p += k;
    *p++ = '.';
    copy_chars(p, digits + k, static_cast<std::size_t>(d - k + 1));
    p += d - k + 1;
  } else {
    if (lead_zero) *p++ = '0';
    *p++ = '.';
    fill_chars(p, static_cast<std::size_t>(-k), '0');
    p += -k;
    copy_chars(p, digits, static_cast<std::size_t>(n));
    p += n;
  }
  copy_chars(p, ebuf, static_cast<std::size_t>(elen));
}

// Ew.d / Ew.dEe / Dw.d under scale factor k.
void put_exp(char* f, int w, int d, int e, int k, double x, char letter, bool plus) {
  if (e == 0 && put_exp_short(f, w, d, k, x, letter, plus)) return;
  put_exp_general(f, w, d, e, k, x, letter, plus);
}

// Gw.d / Gw.dEe: fixed form when the rounded value has 0..d digits before the point (ignoring the scale
// factor, followed by the blanks of an exponent part), else the E form under the scale factor.
void put_general(char* f, int w, int d, int e, int k, double x, bool plus) {
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  const int trail = e == 0 ? 4 : e + 2;
  const double ax = std::fabs(x);
  int fixed_decimals = -1;
  if (d > 0) {
    if (ax == 0) {
      fixed_decimals = d - 1;
    } else {
      SigDigits sd;
      const int ex = sig_digits(ax, d, sd);
      if (ex >= 0 && ex <= d) fixed_decimals = d - ex;
    }
  }
  if (fixed_decimals < 0) {
    put_exp(f, w, d, e, k, x, 'E', plus);
    return;
  }
  if (w - trail < 1) {
    fill_stars(f, w);
    return;
  }
  put_fixed(f, w - trail, fixed_decimals, 0, x, plus);
  if (f[0] == '*') {
    fill_stars(f, w);
    return;
  }
  std::memset(f + (w - trail), ' ', static_cast<std::size_t>(trail));
}

}  // namespace platform::format_detail
