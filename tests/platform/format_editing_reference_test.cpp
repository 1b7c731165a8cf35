// Format engine against an independent reference: E, D, F and I fields of many random values compared with
// fields built here from the exact decimal expansion of each value (printf with enough digits to be exact)
// and the editing rules (round half away from zero, the optional zero, asterisks, the three-digit
// exponent). The values cover the whole range of doubles, exact ties between two shown results, values
// that round up into a new digit or a new exponent, negative zero, subnormals, infinities and NaN.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/format.hpp"

namespace {

using platform::OutItem;

// The exact decimal digits of |x| (x finite, non-zero) and its decimal exponent: |x| = 0.d1d2d3... x 10^exp.
struct Exact {
  std::string digits;
  int exp = 0;
};

Exact exact_digits(double x) {
  std::vector<char> buf(1200);
  // 780 digits after the point hold every double's expansion exactly: nothing is rounded.
  const int n = std::snprintf(buf.data(), buf.size(), "%.780e", std::fabs(x));
  const std::string s(buf.data(), static_cast<std::size_t>(n));
  const auto e = s.find('e');
  Exact r;
  r.digits = s.substr(0, 1) + s.substr(2, e - 2);
  r.exp = std::stoi(s.substr(e + 1)) + 1;
  while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
  return r;
}

// The first n digits of the exact expansion rounded half away from zero; the exponent moves up when the
// rounding carries into a new digit.
std::string rounded(const Exact& ex, int n, int& exp) {
  std::string d = ex.digits;
  if (static_cast<int>(d.size()) < n) d.append(static_cast<std::size_t>(n) - d.size(), '0');
  const bool up = static_cast<int>(d.size()) > n && d[static_cast<std::size_t>(n)] >= '5';
  d.resize(static_cast<std::size_t>(n));
  exp = ex.exp;
  if (up) {
    int i = n - 1;
    while (i >= 0 && d[static_cast<std::size_t>(i)] == '9') d[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d[static_cast<std::size_t>(i)];
    } else {
      d = "1" + d.substr(0, static_cast<std::size_t>(n - 1));
      ++exp;
    }
  }
  return d;
}

// Ew.d (Dw.d with letter 'D') under scale factor k, built from the rules.
std::string reference_exp(double x, const Exact& exact, int w, int d, int k, char letter, bool plus) {
  const std::string stars(static_cast<std::size_t>(w), '*');
  if (std::isnan(x)) return w >= 3 ? std::string(static_cast<std::size_t>(w - 3), ' ') + "NaN" : stars;
  if (std::isinf(x)) {
    std::string t = x < 0 ? (w >= 9 ? "-Infinity" : "-Inf") : plus ? (w >= 9 ? "+Infinity" : "+Inf")
                                                                   : (w >= 8 ? "Infinity" : "Inf");
    return static_cast<int>(t.size()) > w ? stars : std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
  }
  if (k <= -d || k > d + 1) return stars;
  const int n = k > 0 ? d + 1 : d + k;
  std::string digits(static_cast<std::size_t>(n), '0');
  int shown = 0;
  if (x != 0) {
    int exp = 0;
    digits = rounded(exact, n, exp);
    shown = exp - k;
  }
  const int mag = std::abs(shown);
  std::string e;
  char two[8];
  if (mag <= 99) {
    std::snprintf(two, sizeof two, "%02d", mag);
    e = std::string(1, letter) + (shown < 0 ? '-' : '+') + two;
  } else if (mag <= 999) {
    std::snprintf(two, sizeof two, "%03d", mag);
    e = std::string(1, shown < 0 ? '-' : '+') + two;
  } else {
    return stars;
  }
  std::string mant;
  if (k > 0) {
    mant = digits.substr(0, static_cast<std::size_t>(k)) + "." + digits.substr(static_cast<std::size_t>(k));
  } else {
    mant = "." + std::string(static_cast<std::size_t>(-k), '0') + digits;
  }
  const std::string sign = x < 0 ? "-" : plus ? "+" : "";
  std::string body = sign + (k <= 0 ? "0" : "") + mant + e;
  if (static_cast<int>(body.size()) > w && k <= 0) body = sign + mant + e;  // the optional zero goes first
  if (static_cast<int>(body.size()) > w) return stars;
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

// Fw.d under scale factor k, built from the rules: the exact value times 10^k rounded half away from zero
// to d decimals, a negative value keeping its sign where it rounds to zero (negative zero shows none), the
// optional zero dropped only to avoid asterisks.
std::string reference_fixed(double x, const Exact& exact, int w, int d, int k, bool plus) {
  const std::string stars(static_cast<std::size_t>(w), '*');
  if (std::isnan(x)) return w >= 3 ? std::string(static_cast<std::size_t>(w - 3), ' ') + "NaN" : stars;
  if (std::isinf(x)) {
    std::string t = x < 0 ? (w >= 9 ? "-Infinity" : "-Inf") : plus ? (w >= 9 ? "+Infinity" : "+Inf")
                                                                   : (w >= 8 ? "Infinity" : "Inf");
    return static_cast<int>(t.size()) > w ? stars : std::string(static_cast<std::size_t>(w) - t.size(), ' ') + t;
  }
  std::string n;  // |x| * 10^(k+d) rounded to an integer, in decimal digits
  if (x != 0) {
    const int keep = exact.exp + k + d;  // digits of the expansion before the first one dropped
    if (keep >= 0) {
      std::string digits = exact.digits;
      if (static_cast<int>(digits.size()) < keep) digits.append(static_cast<std::size_t>(keep) - digits.size(), '0');
      const bool up = static_cast<int>(digits.size()) > keep && digits[static_cast<std::size_t>(keep)] >= '5';
      n = digits.substr(0, static_cast<std::size_t>(keep));
      if (up) {
        int i = static_cast<int>(n.size()) - 1;
        while (i >= 0 && n[static_cast<std::size_t>(i)] == '9') n[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) {
          ++n[static_cast<std::size_t>(i)];
        } else {
          n.insert(0, 1, '1');
        }
      }
    }
  }
  if (static_cast<int>(n.size()) < d + 1) n.insert(0, static_cast<std::size_t>(d + 1) - n.size(), '0');
  std::string whole = n.substr(0, n.size() - static_cast<std::size_t>(d));
  const std::string decimals = n.substr(n.size() - static_cast<std::size_t>(d));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  const std::string sign = x < 0 ? "-" : plus ? "+" : "";
  std::string body = sign + (whole.empty() ? "0" : whole) + "." + decimals;
  if (static_cast<int>(body.size()) > w && whole.empty()) body = sign + "." + decimals;
  if (static_cast<int>(body.size()) > w) return stars;
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

std::string engine(const std::string& layout, double x) {
  const auto items = platform::out_items(x);
  return platform::format_line(layout, items);
}

struct ExpCase {
  int w, d, k;
  char letter;
  bool plus;
};

std::string layout_of(const ExpCase& c) {
  return "(" + std::string(c.plus ? "SP," : "") + std::to_string(c.k) + "P," + std::string(1, c.letter) +
         std::to_string(c.w) + "." + std::to_string(c.d) + ")";
}

// The descriptors of the listings (1P with three or two decimals, 0P with three or four) and the edges of
// the rules: a field just wide enough, one without room for the optional zero, large and negative scale
// factors, 17 and 18 significant digits.
const std::vector<ExpCase> kCases = {
    {13, 3, 1, 'E', false}, {11, 3, 1, 'E', false}, {9, 2, 1, 'E', false},  {11, 4, 0, 'E', false},
    {10, 3, 0, 'E', false}, {12, 4, 0, 'E', false}, {12, 4, 1, 'D', false}, {12, 4, 0, 'E', true},
    {9, 3, 0, 'E', false},  {8, 3, 0, 'E', false},  {7, 3, 1, 'E', false},  {12, 4, 2, 'E', false},
    {12, 4, -1, 'E', false}, {14, 6, -3, 'E', false}, {9, 2, 3, 'E', false}, {25, 16, 1, 'E', false},
    {26, 17, 1, 'E', false}, {24, 17, 0, 'E', false}, {8, 1, 1, 'E', false}, {6, 0, 1, 'E', false}};

void expect_all_cases(double x) {
  const Exact exact = std::isfinite(x) && x != 0 ? exact_digits(x) : Exact{};
  for (const ExpCase& c : kCases) {
    const std::string layout = layout_of(c);
    ASSERT_EQ(engine(layout, x), reference_exp(x, exact, c.w, c.d, c.k, c.letter, c.plus))
        << layout << " x=" << std::hexfloat << x;
  }
}

// Non-NaN values of random bit patterns over the whole range of doubles.
template <class Check>
void over_random_bits(std::uint64_t seed, int count, Check check) {
  std::mt19937_64 gen(seed);
  for (int i = 0; i < count; ++i) {
    const double x = std::bit_cast<double>(gen());
    if (!std::isnan(x)) check(x);
  }
}

// Values of the magnitudes the listings show: a mantissa in (-10, 10) times 10^e, e in [lo, hi].
template <class Check>
void over_listing_magnitudes(std::uint64_t seed, int count, int lo, int hi, Check check) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> mant(-10.0, 10.0);
  std::uniform_int_distribution<int> exp10(lo, hi);
  for (int i = 0; i < count; ++i) check(mant(gen) * std::pow(10.0, exp10(gen)));
}

struct FixedCase {
  int w, d, k;
  bool plus;
};

// The descriptors of the listings, a field just wide enough or without room for the optional zero, scale
// factors either way (rounding left of the point under -3P), and the most decimals that still give an
// integer below 2^64 (d + k = 19) and one more.
const std::vector<FixedCase> kFixedCases = {
    {10, 3, 0, false}, {8, 2, 0, false},  {12, 4, 0, false}, {6, 1, 0, false},   {5, 1, 0, false},
    {6, 4, 0, false},  {5, 4, 0, false},  {8, 0, 0, false},  {10, 3, 0, true},   {30, 19, 0, false},
    {30, 20, 0, false}, {25, 17, 0, false}, {10, 2, 1, false}, {24, 18, 2, false}, {10, 2, -2, false},
    {12, 0, -3, false}, {12, 1, -3, true}};

void expect_fixed_cases(double x) {
  const Exact exact = std::isfinite(x) && x != 0 ? exact_digits(x) : Exact{};
  for (const FixedCase& c : kFixedCases) {
    const std::string layout = "(" + std::string(c.plus ? "SP," : "") + std::to_string(c.k) + "P,F" +
                               std::to_string(c.w) + "." + std::to_string(c.d) + ")";
    ASSERT_EQ(engine(layout, x), reference_fixed(x, exact, c.w, c.d, c.k, c.plus))
        << layout << " x=" << std::hexfloat << x;
  }
}

TEST(FormatEditingReference, FixedFieldsOverTheWholeRange) {
  over_random_bits(20261216, 5000, expect_fixed_cases);
}

TEST(FormatEditingReference, FixedFieldsOfListingMagnitudes) {
  over_listing_magnitudes(17, 10000, -8, 12, expect_fixed_cases);
}

// Exact ties of Fw.d: (2a+1) / 2^j has j decimals ending in 5, shown with d = j - 1 decimals; integers
// ending in 5 are ties of F8.0 and, followed by zeros, of rounding left of the point under a negative
// scale factor.
TEST(FormatEditingReference, FixedFieldTiesRoundAwayFromZero) {
  std::mt19937_64 gen(13);
  std::uniform_int_distribution<std::uint64_t> odd(0, (1ULL << 20) - 1);
  std::uniform_int_distribution<int> scale(1, 20);
  for (int i = 0; i < 5000; ++i) {
    const int j = scale(gen);
    double x = std::ldexp(static_cast<double>(2 * odd(gen) + 1), -j);
    if (i % 2 == 1) x = -x;
    const Exact exact = exact_digits(x);
    const int d = j - 1;
    const int w = d + 12;
    const std::string layout = "(F" + std::to_string(w) + "." + std::to_string(d) + ")";
    ASSERT_EQ(engine(layout, x), reference_fixed(x, exact, w, d, 0, false))
        << layout << " x=" << std::hexfloat << x;
    const double y = static_cast<double>(10 * (odd(gen) % 100000) + 5) * (i % 3 == 0 ? 100.0 : 1.0);
    const Exact ey = exact_digits(y);
    const int k = i % 3 == 0 ? -3 : 0;
    const std::string ly = "(" + std::to_string(k) + "P,F12.0)";
    ASSERT_EQ(engine(ly, y), reference_fixed(y, ey, 12, 0, k, false)) << ly << " y=" << y;
  }
}

TEST(FormatEditingReference, RandomBitPatternsOverTheWholeRange) {
  over_random_bits(20261215, 20000, expect_all_cases);
}

TEST(FormatEditingReference, RandomValuesOfListingMagnitudes) {
  over_listing_magnitudes(7, 30000, -12, 12, expect_all_cases);
}

// Exact ties: (2a+1) / 2^j has j decimals ending in 5; the descriptor is chosen so that that digit is the
// first one dropped. Integers ending in 5 followed by zeros are ties to the left of the point.
TEST(FormatEditingReference, ExactTiesRoundAwayFromZero) {
  std::mt19937_64 gen(11);
  std::uniform_int_distribution<std::uint64_t> odd(0, (1ULL << 20) - 1);
  std::uniform_int_distribution<int> scale(1, 30);
  int ties = 0;
  for (int i = 0; i < 20000; ++i) {
    double x = std::ldexp(static_cast<double>(2 * odd(gen) + 1), -scale(gen));
    if (i % 3 == 0) x = static_cast<double>((10 * (odd(gen) % 100000) + 5) * 1000);
    if (i % 2 == 1) x = -x;
    const Exact exact = exact_digits(x);
    const int sig = static_cast<int>(exact.digits.size());
    for (const int k : {0, 1}) {
      const int d = k == 1 ? sig - 2 : sig - 1;  // n = sig - 1 digits kept
      if (d < 1 || d > 30) continue;
      const int w = d + 9;
      const std::string layout = "(" + std::to_string(k) + "P,E" + std::to_string(w) + "." + std::to_string(d) + ")";
      ASSERT_EQ(engine(layout, x), reference_exp(x, exact, w, d, k, 'E', false)) << layout << " x=" << std::hexfloat << x;
      ++ties;
    }
  }
  EXPECT_GT(ties, 20000);
}

// Halves next to a power of ten: (k + 1/2) x 10^j with k just above 10^(n-1) or just below 10^n, for every
// count n of digits kept and decimal exponents from -8 to +30, wherever the half is a double, together with
// the doubles on either side of it. They round up into a new digit and a new exponent (just below 10^n),
// lie where the decimal exponent read from the binary one is one short (from 10^m up to the next power of
// two), and take the division for values of more than n digits before the point.
TEST(FormatEditingReference, HalvesNextToPowersOfTen) {
  int halves = 0;
  for (int n = 1; n <= 17; ++n) {
    std::uint64_t low = 1;
    for (int i = 1; i < n; ++i) low *= 10;
    const std::uint64_t high = low * 10;
    std::vector<std::uint64_t> ks;
    for (std::uint64_t k = low; k < low + 4; ++k) ks.push_back(k);
    for (std::uint64_t k = high - 4; k < high; ++k) ks.push_back(k);
    for (const std::uint64_t k : ks) {
      for (int m = -8; m <= 30; ++m) {
        // the half as decimal text: the digits of k, a 5, and the exponent of the 5
        const std::string text = std::to_string(k) + "5e" + std::to_string(m - n);
        const double x = std::strtod(text.c_str(), nullptr);
        const Exact exact = exact_digits(x);
        const bool is_half = exact.digits == std::to_string(k) + "5";
        if (is_half) ++halves;
        for (const double v : {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300), -x}) {
          const Exact ev = exact_digits(v);
          for (const int kp : {0, 1}) {
            const int d = kp == 1 ? n - 1 : n;
            const int w = d + 9;
            const std::string layout =
                "(" + std::to_string(kp) + "P,E" + std::to_string(w) + "." + std::to_string(d) + ")";
            ASSERT_EQ(engine(layout, v), reference_exp(v, ev, w, d, kp, 'E', false))
                << layout << " x=" << std::hexfloat << v << " near " << text;
          }
        }
      }
    }
  }
  EXPECT_GT(halves, 300);
}

TEST(FormatEditingReference, EdgeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> values = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      9.9995,
                                      9.99949999,
                                      0.99995,
                                      9.9995e99,
                                      9.9994e99,
                                      1e100,
                                      1e-100,
                                      9.99999e-100,
                                      1e-99,
                                      std::numeric_limits<double>::denorm_min(),
                                      std::numeric_limits<double>::min(),
                                      std::nextafter(std::numeric_limits<double>::min(), 0.0),
                                      std::numeric_limits<double>::max(),
                                      -std::numeric_limits<double>::max(),
                                      std::numeric_limits<double>::epsilon(),
                                      0.5,
                                      0.125,
                                      -2.5e-3,
                                      123456789012345678.0,
                                      9007199254740993.0,
                                      inf,
                                      -inf,
                                      std::numeric_limits<double>::quiet_NaN()};
  for (const double x : values) {
    expect_all_cases(x);
    expect_fixed_cases(x);
  }
}

// Iw and Iw.m against the decimal text of the integer.
TEST(FormatEditingReference, IntegersAgainstTheirDecimalText) {
  std::mt19937_64 gen(3);
  std::vector<std::int64_t> values = {0, 1, -1, 9, 10, 99, 100, -100, INT64_MAX, INT64_MIN, 1000000000000000000};
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t bits = gen();
    values.push_back(static_cast<std::int64_t>(bits >> (bits % 64)) * ((bits & 1) != 0 ? -1 : 1));
  }
  for (std::int64_t v = -100000001; v <= 100000001; v += 99999999) values.push_back(v);  // 10^8 - 1, 10^8
  for (std::int64_t p = 1; p <= 100000000; p *= 10) values.insert(values.end(), {p - 1, p, -p, 1 - p});
  for (const std::int64_t v : values) {
    for (const int w : {1, 3, 6, 8, 9, 12, 16, 17, 20, 22}) {
      for (const int m : {-1, 0, 3, 8}) {
        if (m > w) continue;
        for (const bool plus : {false, true}) {
          std::string mag = v < 0 ? std::to_string(v).substr(1) : std::to_string(v);
          if (m >= 0 && static_cast<int>(mag.size()) < m) mag.insert(0, static_cast<std::size_t>(m) - mag.size(), '0');
          if (m == 0 && v == 0) mag.clear();
          std::string body = (v < 0 ? "-" : plus && !mag.empty() ? "+" : "") + mag;
          std::string want = static_cast<int>(body.size()) > w ? std::string(static_cast<std::size_t>(w), '*')
                                                               : std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
          const std::string layout = std::string(plus ? "(SP,I" : "(I") + std::to_string(w) +
                                     (m >= 0 ? "." + std::to_string(m) : std::string()) + ")";
          const auto items = platform::out_items(v);
          ASSERT_EQ(platform::format_line(layout, items), want) << layout << " v=" << v;
        }
      }
    }
  }
}

}  // namespace

namespace {

// The quotients by powers of five: values with more digits before the point than the field shows, for
// every count of digits kept. Each is taken exactly halfway between two shown results (an integer of
// n + 1 digits ending in 5, times 10^(m-1)), with its neighbours, and at the largest mantissas (2^53 - 1
// times a power of two), where the numerator of the quotient is largest.
TEST(FormatEditingReference, QuotientsByPowersOfFive) {
  std::mt19937_64 gen(5);
  std::vector<double> values;
  for (int n = 1; n <= 17; ++n) {
    std::uint64_t low = 1;
    for (int i = 1; i < n; ++i) low *= 10;
    std::uniform_int_distribution<std::uint64_t> digits(low, 10 * low - 1);
    for (int m = 1; m <= 24; ++m) {
      for (int r = 0; r < 3; ++r) {
        const std::string text = std::to_string(digits(gen)) + "5e" + std::to_string(m - 1);
        const double x = std::strtod(text.c_str(), nullptr);
        values.insert(values.end(), {x, std::nextafter(x, 0.0), std::nextafter(x, 1e300)});
      }
    }
  }
  for (int e = 0; e <= 90; ++e) {
    const double top = std::ldexp(static_cast<double>((1ULL << 53) - 1), e);
    values.insert(values.end(), {top, -top, std::ldexp(1.0, 52 + e), std::ldexp(1.5, 52 + e)});
  }
  for (const double x : values) {
    const Exact exact = exact_digits(x);
    for (int n = 1; n <= 17; ++n) {
      for (const int kp : {0, 1}) {
        const int d = kp == 1 ? n - 1 : n;
        if (d < 1) continue;
        const int w = d + 9;
        const std::string layout =
            "(" + std::to_string(kp) + "P,E" + std::to_string(w) + "." + std::to_string(d) + ")";
        ASSERT_EQ(engine(layout, x), reference_exp(x, exact, w, d, kp, 'E', false))
            << layout << " x=" << std::hexfloat << x;
      }
    }
  }
}

// Powers of ten and their neighbours over the whole exponent range: where the decimal exponent read from
// the binary one is exact or one short, and where rounding carries into a new digit and a new exponent
// (at the two- and three-digit exponent limits too).
TEST(FormatEditingReference, PowersOfTenAndTheirNeighbours) {
  for (int m = -320; m <= 308; ++m) {
    const double p = std::strtod(("1e" + std::to_string(m)).c_str(), nullptr);
    for (const double x : {p, std::nextafter(p, 0.0), std::nextafter(p, 1e308), -p,
                           std::strtod(("9.9995e" + std::to_string(m)).c_str(), nullptr),
                           std::strtod(("9.99949999e" + std::to_string(m)).c_str(), nullptr)}) {
      if (std::isfinite(x)) expect_all_cases(x);
    }
  }
}

// A row of fields side by side: each field's characters are those of the field alone, whatever its
// neighbours hold, for widths around the fields blanked by whole stores (8 to 16 columns) and beyond,
// both signs, zero of both signs, a negative value in a field with no room for its sign, and SP.
TEST(FormatEditingReference, FieldsOfARowKeepTheirNeighbours) {
  struct Field {
    int w, d, k;
    bool plus;
  };
  const std::vector<std::vector<Field>> rows = {
      {{13, 3, 1, false}, {11, 3, 1, false}, {13, 3, 1, false}, {11, 3, 1, false}},
      {{8, 1, 1, false}, {9, 3, 0, false}, {16, 9, 1, false}, {17, 10, 1, false}, {7, 0, 1, false}},
      {{10, 3, 1, true}, {10, 3, 1, true}, {26, 17, 1, true}, {12, 4, 0, true}},
      {{9, 2, 1, false}, {15, 8, 1, false}, {14, 6, -3, false}, {8, 2, 0, false}}};
  std::mt19937_64 gen(8);
  std::uniform_real_distribution<double> mant(-10.0, 10.0);
  std::uniform_int_distribution<int> exp10(-12, 12);
  for (int i = 0; i < 3000; ++i) {
    for (const auto& row : rows) {
      std::string layout = "('<'";
      std::string want = "<";
      std::vector<OutItem> items;
      bool plus = false;
      for (const Field& f : row) {
        double x = mant(gen) * std::pow(10.0, exp10(gen));
        if (i % 7 == 0) x = 0.0;
        if (i % 7 == 1) x = -0.0;
        const Exact exact = std::isfinite(x) && x != 0 ? exact_digits(x) : Exact{};
        layout += std::string(f.plus != plus ? (f.plus ? ",SP" : ",SS") : "") + "," + std::to_string(f.k) +
                  "P,E" + std::to_string(f.w) + "." + std::to_string(f.d);
        plus = f.plus;
        want += reference_exp(x, exact, f.w, f.d, f.k, 'E', f.plus);
        items.push_back(OutItem::real(x));
      }
      layout += ",'>')";
      want += ">";
      ASSERT_EQ(platform::format_line(layout, items), want) << layout;
    }
  }
}

}  // namespace
