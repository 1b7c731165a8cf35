// Format engine: the case table of layouts and values with their expected fields (worked out by hand from
// the editing rules), input conversion, reversion and termination, internal files and layout errors.
#include "platform/format.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include "platform/iostat.hpp"

namespace {

using platform::OutItem;

std::vector<std::string> records_of(std::string_view layout, const std::vector<OutItem>& items,
                                    std::int32_t want_status = 0) {
  std::int32_t st = -99;
  const auto parsed = platform::Layout::parse(layout, st);
  EXPECT_EQ(st, 0) << layout;
  std::vector<std::string> recs;
  if (!parsed) return recs;
  EXPECT_EQ(platform::format_output(*parsed, items, recs), want_status) << layout;
  return recs;
}

// ---- output: one record ---------------------------------------------------------------------------------
struct OutCase {
  std::string_view layout;
  std::vector<OutItem> items;
  std::string want;
};

std::ostream& operator<<(std::ostream& os, const OutCase& c) { return os << c.layout << " -> \"" << c.want << "\""; }

class FormatOutputTest : public testing::TestWithParam<OutCase> {};

TEST_P(FormatOutputTest, WritesTheFieldsOfOneRecord) {
  const OutCase& c = GetParam();
  const auto recs = records_of(c.layout, c.items);
  ASSERT_EQ(recs.size(), 1u) << c.layout;
  EXPECT_EQ(recs[0], c.want) << c.layout;
}

OutCase oc(std::string_view layout, std::vector<OutItem> items, std::string want) {
  return {layout, std::move(items), std::move(want)};
}

const auto R = [](double v) { return OutItem::real(v); };
const auto N = [](std::int64_t v) { return OutItem::integer(v); };
const auto S = [](std::string_view v) { return OutItem::text(v); };

INSTANTIATE_TEST_SUITE_P(
    Integers, FormatOutputTest,
    testing::Values(oc("(I5)", {N(123456)}, "*****"), oc("(I5)", {N(12345)}, "12345"), oc("(I5)", {N(-1234)}, "-1234"),
                    oc("(I5)", {N(-12345)}, "*****"), oc("(I10.9)", {N(-5)}, "-000000005"),
                    oc("(I4.0)", {N(0)}, "    "), oc("(I4.1)", {N(0)}, "   0"), oc("(I3.3)", {N(7)}, "007"),
                    oc("(I20)", {N(std::numeric_limits<std::int64_t>::min())}, "-9223372036854775808"),
                    oc("(I19)", {N(std::numeric_limits<std::int64_t>::max())}, "9223372036854775807"),
                    oc("(G6.2)", {N(42)}, "    42"), oc("(SP,I3,SS,I3)", {N(5), N(5)}, " +5  5")));

INSTANTIATE_TEST_SUITE_P(
    Fixed, FormatOutputTest,
    testing::Values(oc("(F5.0)", {R(3)}, "   3."), oc("(F5.2)", {R(0.125)}, " 0.13"), oc("(F5.2)", {R(-0.125)}, "-0.13"),
                    oc("(F3.2)", {R(0.5)}, ".50"), oc("(F4.2)", {R(-0.5)}, "-.50"), oc("(F5.2)", {R(-0.5)}, "-0.50"),
                    oc("(F3.0)", {R(2.5)}, " 3."), oc("(F4.0)", {R(-2.5)}, " -3."), oc("(F4.2)", {R(0.375)}, "0.38"),
                    // 0.15 is stored as 0.1499999999999999944...: the exact value rounds down
                    oc("(F4.1)", {R(0.15)}, " 0.1"), oc("(F4.1)", {R(0.25)}, " 0.3"), oc("(F2.0)", {R(0.5)}, "1."),
                    oc("(F6.2)", {R(1000.0)}, "******"), oc("(F6.2)", {R(-100.0)}, "******"),
                    oc("(F6.2)", {R(999.99)}, "999.99"), oc("(F8.3)", {R(1.0e-4)}, "   0.000"),
                    oc("(F10.3)", {R(-1234.5678)}, " -1234.568"), oc("(F6.2)", {R(1.0e300)}, "******"),
                    // negative zero shows no sign; a negative value that rounds to zero keeps it
                    oc("(F5.2)", {R(-0.0)}, " 0.00"), oc("(F5.2)", {R(-0.001)}, "-0.00"),
                    oc("(F6.1)", {R(std::numeric_limits<double>::quiet_NaN())}, "   NaN"),
                    oc("(F6.1)", {R(-std::numeric_limits<double>::infinity())}, "  -Inf")));

INSTANTIATE_TEST_SUITE_P(
    Exponent, FormatOutputTest,
    testing::Values(oc("(E11.3)", {R(1234.5)}, "  0.123E+04"), oc("(E9.3)", {R(-1234.5)}, "-.123E+04"),
                    oc("(E8.3)", {R(-1234.5)}, "********"), oc("(E8.3)", {R(1.0)}, ".100E+01"),
                    oc("(E12.4)", {R(1e100)}, "  0.1000+101"), oc("(E12.4)", {R(1e-100)}, "  0.1000E-99"),
                    oc("(E12.4)", {R(1e-300)}, "  0.1000-299"), oc("(1PE12.3)", {R(0.0)}, "   0.000E+00"),
                    oc("(E10.3)", {R(0.0)}, " 0.000E+00"), oc("(E10.3)", {R(-0.0)}, " 0.000E+00"),
                    oc("(E10.2)", {R(0.125)}, "  0.13E+00"), oc("(E10.3)", {R(9.9996)}, " 0.100E+02"),
                    oc("(1PE10.3)", {R(0.00123456)}, " 1.235E-03"), oc("(2PE11.3)", {R(1234.5)}, "  12.35E+02"),
                    oc("(-1PE11.3)", {R(1234.5)}, "  0.012E+05"), oc("(E12.4E3)", {R(1.5e-5)}, " 0.1500E-004"),
                    oc("(E10.3E1)", {R(1e10)}, "**********"), oc("(D12.4)", {R(-2.5)}, " -0.2500D+01"),
                    oc("(1P6E12.4)", {R(1.0)}, "  1.0000E+00"), oc("(1PE12.4)", {R(-9.99996e99)}, " -1.0000+100")));

INSTANTIATE_TEST_SUITE_P(
    General, FormatOutputTest,
    testing::Values(oc("(1PG11.4)", {R(12345.678)}, " 1.2346E+04"), oc("(G11.4)", {R(1.5)}, "  1.500    "),
                    oc("(G11.4)", {R(9999.6)}, " 0.1000E+05"), oc("(G11.4)", {R(0.0)}, "  0.000    "),
                    oc("(G11.4)", {R(0.1)}, " 0.1000    "), oc("(G11.4)", {R(0.05)}, " 0.5000E-01"),
                    oc("(G11.4)", {R(999.96)}, "  1000.    "), oc("(G11.4)", {R(1234.4)}, "  1234.    "),
                    oc("(1PG11.4)", {R(1.5)}, "  1.500    "), oc("(G10.3)", {R(-12.5)}, " -12.5    "),
                    oc("(1P,G10.3,F6.2)", {R(100.0), R(1.5)}, "  100.     15.00")));

INSTANTIATE_TEST_SUITE_P(
    ScaleFactor, FormatOutputTest,
    testing::Values(oc("(1P,E10.3,F6.2)", {R(1.5), R(1.5)}, " 1.500E+00 15.00"),
                    oc("(1P,E10.3,0P,F6.2)", {R(1.5), R(1.5)}, " 1.500E+00  1.50"),
                    oc("(-2PF8.1)", {R(12345.0)}, "   123.5"), oc("(-2PF8.1)", {R(4944.9)}, "    49.4"),
                    oc("(-2PF8.1)", {R(4945.0)}, "    49.5"), oc("(-1PF6.0)", {R(49.5)}, "    5."),
                    oc("(-1PF6.0)", {R(-44.9)}, "   -4.")));

INSTANTIATE_TEST_SUITE_P(
    TextsAndPositions, FormatOutputTest,
    testing::Values(oc("(A)", {S("HELLO")}, "HELLO"), oc("(A3)", {S("HELLO")}, "HEL"), oc("(A7)", {S("HELLO")}, "  HELLO"),
                    oc("(1X,'LOAD VECTOR',I5)", {N(3)}, " LOAD VECTOR    3"), oc("('IT''S',\"A\")", {}, "IT'SA"),
                    oc("(3HABC,I2)", {N(5)}, "ABC 5"), oc("(I2,5X)", {N(1)}, " 1"), oc("(5X,I2)", {N(1)}, "      1"),
                    oc("(T5,I2,T1,I1)", {N(7), N(9)}, "9    7"), oc("(I3,TL1,I1)", {N(123), N(9)}, "129"),
                    oc("(I1,TR2,I1)", {N(1), N(2)}, "1  2"), oc("(2(I1,2(A1)))", {N(1), S("a"), S("b"), N(2), S("c"), S("d")}, "1ab2cd"),
                    oc("( 2 ( i 2 ) , f 5 . 1 )", {N(1), N(2), R(0.5)}, " 1 2  0.5"),
                    oc("I3", {N(4)}, "  4")));

// ---- output: rounding against the exact decimal expansion ------------------------------------------------
// The reference rounds the full exact expansion of the binary value (every double has one of at most 767
// significant digits) half away from zero on the digit string; values m/2^j hit exact ties often.
std::string round_digit_string(std::string digits, std::size_t keep, bool& carried) {
  carried = false;
  const bool up = digits.size() > keep && digits[keep] >= '5';
  digits.resize(keep);
  if (up) {
    std::size_t i = keep;
    while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
    if (i == 0) {
      digits.insert(digits.begin(), '1');
      carried = true;
    } else {
      ++digits[i - 1];
    }
  }
  return digits;
}

std::string reference_f(double x, int d) {
  std::array<char, 2000> b{};
  const auto r = std::to_chars(b.data(), b.data() + b.size(), std::fabs(x), std::chars_format::fixed, 1100);
  const std::string exact(b.data(), r.ptr);
  const std::size_t dot = exact.find('.');
  const std::string all = exact.substr(0, dot) + exact.substr(dot + 1);
  bool carried = false;
  std::string kept = round_digit_string(all, dot + static_cast<std::size_t>(d), carried);
  const std::size_t int_len = dot + (carried ? 1 : 0);
  std::string ip = kept.substr(0, int_len);
  while (ip.size() > 1 && ip[0] == '0') ip.erase(0, 1);
  std::string out = (x < 0 ? "-" : "") + ip + "." + kept.substr(int_len);
  return std::string(30 - out.size(), ' ') + out;
}

std::string reference_e(double x, int d) {
  if (x == 0) return std::string(30 - 6 - d, ' ') + "0." + std::string(static_cast<std::size_t>(d), '0') + "E+00";
  std::array<char, 2000> b{};
  const auto r = std::to_chars(b.data(), b.data() + b.size(), std::fabs(x), std::chars_format::scientific, 767);
  const std::string exact(b.data(), r.ptr);
  const std::size_t e = exact.find('e');
  const std::string all = exact.substr(0, 1) + exact.substr(2, e - 2);
  int ex = std::stoi(exact.substr(e + 1)) + 1;
  bool carried = false;
  std::string kept = round_digit_string(all, static_cast<std::size_t>(d), carried);
  if (carried) {
    kept.resize(static_cast<std::size_t>(d));
    ++ex;
  }
  const int mag = ex < 0 ? -ex : ex;
  std::string digits = std::to_string(mag);
  if (digits.size() < 2) digits.insert(0, "0");
  // an exponent beyond +-99 takes the letter's place
  std::string out = std::string(x < 0 ? "-" : "") + "0." + kept + (mag > 99 ? "" : "E") + (ex < 0 ? "-" : "+") + digits;
  return std::string(30 - out.size(), ' ') + out;
}

TEST(FormatOutput, RoundsLikeTheExactExpansionHalfAwayFromZero) {
  std::mt19937_64 gen(12345);
  std::vector<double> values;
  for (int i = 0; i < 3000; ++i) {
    const double m = static_cast<double>(gen() % (1u << 22)) - static_cast<double>(1u << 21);
    values.push_back(std::ldexp(m, -static_cast<int>(gen() % 14)));  // many exact halves
  }
  for (int i = 0; i < 3000; ++i) {
    const double mant = std::uniform_real_distribution<double>(1.0, 10.0)(gen);
    values.push_back((i % 2 ? -1 : 1) * std::ldexp(mant, static_cast<int>(gen() % 60) - 20));
  }
  int ties = 0;
  for (const double x : values) {
    for (const int d : {0, 1, 3}) {
      const std::string want = reference_f(x, d);
      const std::string layout = "(F30." + std::to_string(d) + ")";
      ASSERT_EQ(platform::format_line(layout, platform::out_items(x)), want) << layout << " of " << x;
    }
    for (const int d : {1, 4, 7}) {
      const std::string want = reference_e(x, d);
      const std::string layout = "(E30." + std::to_string(d) + ")";
      ASSERT_EQ(platform::format_line(layout, platform::out_items(x)), want) << layout << " of " << x;
    }
    const double scaled = std::fabs(x) * 1000;  // exact for these values: a tie at F.3 shows as .5
    if (scaled - std::floor(scaled) == 0.5) ++ties;
  }
  EXPECT_GT(ties, 100);  // the table really exercised ties
}

// Random bit patterns cover every exponent, subnormals included, at 1 to 20 significant digits: the digits
// come from integer arithmetic on the bits up to 17 digits and from the general conversion beyond (and for
// subnormals and extreme exponents); both must match the exact expansion.
TEST(FormatOutput, RandomBitPatternsRoundLikeTheExactExpansion) {
  std::mt19937_64 gen(2024);
  for (int i = 0; i < 1500; ++i) {
    double x = std::bit_cast<double>(gen());
    if (!std::isfinite(x)) continue;
    if (i % 5 == 0) x = std::bit_cast<double>(gen() >> 12);  // a subnormal
    for (int d = 1; d <= 20; ++d) {
      const std::string want = reference_e(x, d);
      const std::string layout = "(E30." + std::to_string(d) + ")";
      ASSERT_EQ(platform::format_line(layout, platform::out_items(x)), want) << layout << " of " << x;
    }
  }
}

// ---- output: ties and near-ties -------------------------------------------------------------------------
// Values at or one step beside an exact decimal tie, where rounding to even, or a rounding that first steps
// to the neighbouring double, differs from rounding the exact binary value half away from zero. Each text
// is derived by hand from the exact value, given in the note (2^-17 = 0.00000762939453125,
// 2^-52 = 2.220446049250313080847263336181640625e-16, 2^-60 = 5^60 x 10^-60 with
// 5^60 = 867361737988403547205962240695953369140625).
struct TieCase {
  std::string_view layout;
  double value;
  std::string_view want;
  std::string_view note;
};

std::ostream& operator<<(std::ostream& os, const TieCase& c) {
  return os << c.layout << " of " << c.note << " -> \"" << c.want << "\"";
}

class FormatTieTest : public testing::TestWithParam<TieCase> {};

TEST_P(FormatTieTest, RoundsTheExactValueHalfAwayFromZero) {
  const TieCase& c = GetParam();
  EXPECT_EQ(platform::format_line(c.layout, platform::out_items(c.value)), c.want);
}

double below(double x) { return std::nextafter(x, -std::numeric_limits<double>::infinity()); }
double above(double x) { return std::nextafter(x, std::numeric_limits<double>::infinity()); }

INSTANTIATE_TEST_SUITE_P(
    Fixed, FormatTieTest,
    testing::Values(
        // 0.125 = 1/8 lies halfway between 0.12 and 0.13 (to even: 0.12)
        TieCase{"(F5.2)", 0.125, " 0.13", "1/8"}, TieCase{"(F5.2)", -0.125, "-0.13", "-1/8"},
        // the neighbours 1/8 - 2^-56 and 1/8 + 2^-55 are no ties: nearest is 0.12 and 0.13
        TieCase{"(F5.2)", below(0.125), " 0.12", "1/8 - 2^-56"}, TieCase{"(F5.2)", above(0.125), " 0.13", "1/8 + 2^-55"},
        // 2.5 between 2 and 3 (to even: 2); 2.5 -+ 2^-51 round to 2 and 3; 3.5 goes to 4 by either rule
        TieCase{"(F3.0)", 2.5, " 3.", "5/2"}, TieCase{"(F3.0)", below(2.5), " 2.", "5/2 - 2^-51"},
        TieCase{"(F3.0)", above(2.5), " 3.", "5/2 + 2^-51"}, TieCase{"(F3.0)", 3.5, " 4.", "7/2"},
        // 1 + 2^-17 = 1.00000762939453125: at 16 decimals halfway between ...312 and ...313
        TieCase{"(F19.16)", 1 + 0x1p-17, " 1.0000076293945313", "1 + 2^-17"},
        // 10^15 - 1/8 is a double (spacing 1/8 in [2^49, 2^50)); .875 is halfway between .87 and .88, and
        // its neighbour above is 10^15 itself (1000000000000000.00); the neighbour below is .75 exactly
        TieCase{"(F19.2)", 1e15 - 0.125, " 999999999999999.88", "10^15 - 1/8"},
        TieCase{"(F19.2)", 1e15 - 0.25, " 999999999999999.75", "10^15 - 1/4"},
        // under 1P the value shown is 12.5 x 10^-1 = 1.25: halfway between 1.2 and 1.3
        TieCase{"(1PF6.1)", 0.125, "   1.3", "1/8"},
        // under -1P the value shown is 25 x 10^-1 = 2.5: halfway between 2 and 3
        TieCase{"(-1PF6.0)", 25.0, "    3.", "25"}, TieCase{"(-1PF6.0)", -25.0, "   -3.", "-25"},
        // negative zero shows no sign
        TieCase{"(F3.0)", -0.0, " 0.", "-0"}));

INSTANTIATE_TEST_SUITE_P(
    Exponent, FormatTieTest,
    testing::Values(
        // two significant digits of 1/8: 0.125 between 0.12 and 0.13
        TieCase{"(E10.2)", 0.125, "  0.13E+00", "1/8"}, TieCase{"(E10.2)", -0.125, " -0.13E+00", "-1/8"},
        TieCase{"(E10.2)", below(0.125), "  0.12E+00", "1/8 - 2^-56"},
        // one digit of 5/2 between 2 and 3; of 5/2 - 2^-51 nearest is 2
        TieCase{"(E8.1)", 2.5, " 0.3E+01", "5/2"}, TieCase{"(E8.1)", below(2.5), " 0.2E+01", "5/2 - 2^-51"},
        // 99.5: two digits between 99 and 100, which carries into the exponent
        TieCase{"(E9.2)", 99.5, " 0.10E+03", "199/2"},
        // 17 digits of 1 + 2^-17 = 1.0000076293945312|5: a tie; of 1 + 2^-17 -+ 2^-52 =
        // 1.0000076293945310|2795... and 1.0000076293945314|7204...: below and above a half
        TieCase{"(E24.17)", 1 + 0x1p-17, " 0.10000076293945313E+01", "1 + 2^-17"},
        TieCase{"(E24.17)", below(1 + 0x1p-17), " 0.10000076293945310E+01", "1 + 2^-17 - 2^-52"},
        TieCase{"(E24.17)", above(1 + 0x1p-17), " 0.10000076293945315E+01", "1 + 2^-17 + 2^-52"},
        // 2^-60 has the 42 digits of 5^60, the last one 5: at 41 digits a tie, ...0625 -> ...063
        TieCase{"(E48.41)", 0x1p-60, " 0.86736173798840354720596224069595336914063E-18", "2^-60"},
        // 1P: d+1 significant digits. 1/8, 5/8: 1.25, 6.25 at two digits (to even: 1.2, 6.2); 9/8 = 1.125
        // at three digits (to even: 1.12); 11/8 = 1.375 goes to 1.38 by either rule
        TieCase{"(1PE9.1)", 0.125, "  1.3E-01", "1/8"}, TieCase{"(1PE9.1)", 0.625, "  6.3E-01", "5/8"},
        TieCase{"(1PE10.2)", 1.125, "  1.13E+00", "9/8"}, TieCase{"(1PE10.2)", 1.375, "  1.38E+00", "11/8"},
        // 2P: three digits, two before the point; -1P: d-1 = 2 digits after one zero
        TieCase{"(2PE10.2)", 1.125, "  11.3E-01", "9/8"}, TieCase{"(-1PE10.3)", 1.25, " 0.013E+02", "5/4"},
        TieCase{"(1PE10.3)", -0.0, " 0.000E+00", "-0"},
        // G picks its form from the value rounded the same way: 0.13 (to even 0.12) in F6.2 and blanks
        TieCase{"(G10.2)", 0.125, "  0.13    ", "1/8"}, TieCase{"(G11.4)", -0.0, "  0.000    ", "-0"},
        // the smallest subnormal 2^-1074 = 4.9406564584124654...e-324, the largest subnormal
        // 2^-1022 - 2^-1074 = 2.2250738585072009...e-308 and the smallest normal 2^-1022 =
        // 2.2250738585072014...e-308; a three-digit exponent takes the letter's place
        TieCase{"(E12.4)", 0x1p-1074, "  0.4941-323", "2^-1074"},
        TieCase{"(E12.4)", 0x1p-1022 - 0x1p-1074, "  0.2225-307", "2^-1022 - 2^-1074"},
        TieCase{"(E12.4)", 0x1p-1022, "  0.2225-307", "2^-1022"},
        // the largest double (2^53 - 1) x 2^971 = 1.7976931348623157|08...e308
        TieCase{"(E23.16)", std::numeric_limits<double>::max(), " 0.1797693134862316+309", "largest"},
        TieCase{"(1PE12.4)", std::numeric_limits<double>::max(), "  1.7977+308", "largest"},
        TieCase{"(1PE12.4)", -std::numeric_limits<double>::max(), " -1.7977+308", "-largest"}));

// 2^-1074 = 5^1074 x 10^-1074, and 5^1074 (751 digits) ends in 5625 like every even power of 5 from 5^4 on:
// the exact value has 1074 decimals ending ...5625, 751 significant digits. Cut at 1073 decimals, or at 750
// digits, it is a tie ...562|5 that goes up to ...563 (to even: ...562); at 1072 decimals ...56|25 goes down.
// Under 99P, F shows x * 10^99: its 974 decimals are the first 1073 decimals of x.
TEST(FormatTie, SmallestSubnormalAtItsLastDigits) {
  const auto f = [](std::string_view layout) { return platform::format_line(layout, platform::out_items(0x1p-1074)); };
  const std::string f1073 = f("(99PF980.974)");  // four blanks, "0.", 974 decimals
  ASSERT_EQ(f1073.size(), 980u);
  EXPECT_EQ(f1073.substr(0, 8), "    0.00");
  EXPECT_EQ(f1073.substr(980 - 3), "563");
  EXPECT_EQ(f("(99PF980.973)").substr(980 - 2), "56");
  const std::string e750 = f("(E760.750)");  // four blanks, "0.", 750 digits, "-323"
  ASSERT_EQ(e750.size(), 760u);
  EXPECT_EQ(e750.substr(0, 13), "    0.4940656");
  EXPECT_EQ(e750.substr(760 - 7), "563-323");
}

// ---- output: records, reversion and termination ---------------------------------------------------------
struct RecordsCase {
  std::string_view layout;
  std::vector<OutItem> items;
  std::vector<std::string> want;
};

std::ostream& operator<<(std::ostream& os, const RecordsCase& c) { return os << c.layout; }

class FormatRecordsTest : public testing::TestWithParam<RecordsCase> {};

TEST_P(FormatRecordsTest, RevertsAndTerminatesAsTheItemsSay) {
  const RecordsCase& c = GetParam();
  EXPECT_EQ(records_of(c.layout, c.items), c.want);
}

std::vector<OutItem> one_to(int n) {
  std::vector<OutItem> v;
  for (int i = 1; i <= n; ++i) v.push_back(OutItem::integer(i));
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatRecordsTest,
    testing::Values(RecordsCase{"(' X',2I3)", one_to(5), {" X  1  2", " X  3  4", " X  5"}},
                    RecordsCase{"(' X',2I3)", one_to(4), {" X  1  2", " X  3  4"}},
                    RecordsCase{"(' X',2(I3))", one_to(5), {" X  1  2", "  3  4", "  5"}},
                    RecordsCase{"(I2,2(I3),'|')", one_to(7), {" 1  2  3|", "  4  5|", "  6  7|"}},
                    RecordsCase{"(I3,' KN',I3,' M')", one_to(1), {"  1 KN"}},
                    RecordsCase{"(I3,:,' KN')", one_to(1), {"  1"}},
                    RecordsCase{"(' HEAD',I3)", {}, {" HEAD"}},
                    RecordsCase{"(/1X,'A'/)", {}, {"", " A", ""}},
                    RecordsCase{"(I1,2/I1)", one_to(2), {"1", "", "2"}},
                    RecordsCase{"(1PE10.3)", {OutItem::real(1.5), OutItem::real(2.5)}, {" 1.500E+00", " 2.500E+00"}},
                    RecordsCase{"(1X,I4,1X,1P,6E11.3)",
                                {OutItem::integer(12), OutItem::real(1.0), OutItem::real(-2.5), OutItem::real(1e-3),
                                 OutItem::real(123456.0), OutItem::real(0.0), OutItem::real(6.02e23)},
                                {"   12   1.000E+00 -2.500E+00  1.000E-03  1.235E+05  0.000E+00  6.020E+23"}}));

TEST(FormatOutput, KindMismatchIs61) {
  EXPECT_EQ(records_of("(I5)", {OutItem::real(1.5)}, 61), std::vector<std::string>{});
  records_of("(F5.1)", {OutItem::integer(1)}, 61);
  records_of("(A5)", {OutItem::integer(1)}, 61);
  records_of("(E10.3)", {OutItem::text("X")}, 61);
}

TEST(FormatOutput, RevertedPartWithoutFieldsIsALayoutError) {
  records_of("(I3,('X'))", one_to(2), platform::iostat::kFormatSyntaxError);
}

TEST(FormatOutput, OutItemsFlattensScalarsTextsAndArrays) {
  const std::vector<double> v{1.5, 2.5};
  const platform::FixedText<4> t("AB");
  const auto items = platform::out_items(std::int32_t{3}, 0.5f, t, std::span<const double>(v));
  EXPECT_EQ(platform::format_line("(I2,F4.1,A,2F4.1)", items), " 3 0.5AB   1.5 2.5");
}

// ---- input ----------------------------------------------------------------------------------------------
struct RealInCase {
  std::string_view layout;
  std::string_view record;
  double want;
};

std::ostream& operator<<(std::ostream& os, const RealInCase& c) { return os << c.layout << " \"" << c.record << "\""; }

// A value followed by more blanks than any number holds.
const std::string kLongRecord = "2.5" + std::string(297, ' ');

class FormatInputRealTest : public testing::TestWithParam<RealInCase> {};

TEST_P(FormatInputRealTest, ReadsTheValue) {
  const RealInCase& c = GetParam();
  platform::FormatCache cache;
  double x = -99;
  ASSERT_EQ(platform::read_internal(cache, c.record, c.layout, platform::in_items(x)), 0);
  EXPECT_EQ(x, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatInputRealTest,
    testing::Values(RealInCase{"(F50.0)", "1.5D2", 150.0}, RealInCase{"(F10.2)", "12345", 123.45},
                    RealInCase{"(F10.2)", "  1 2 3 4 5", 12.34}, RealInCase{"(F10.2)", "123.", 123.0},
                    RealInCase{"(F10.0)", "", 0.0}, RealInCase{"(F10.0)", "          ", 0.0},
                    RealInCase{"(E10.3)", "1.5e3", 1500.0}, RealInCase{"(F10.3)", "1.5-3", 0.0015},
                    RealInCase{"(F10.3)", "15+2", 1.5}, RealInCase{"(F10.0)", "-2.5d-1", -0.25},
                    RealInCase{"(F10.0)", "+.5E+1", 5.0}, RealInCase{"(G10.0)", "0.1", 0.1},
                    RealInCase{"(2PF10.0)", "150", 1.5}, RealInCase{"(2PF10.0)", "1.5E2", 150.0},
                    RealInCase{"(BZ,F4.1)", "1 2 ", 102.0}, RealInCase{"(F3.0)", "12345", 123.0},
                    RealInCase{"(2X,F3.0)", "12345", 345.0}, RealInCase{"(F10.0)", "1e-320", 1e-320},
                    RealInCase{"(F300.0)", "  2.5", 2.5}, RealInCase{"(F300.0)", kLongRecord, 2.5},
                    // BZ makes zeros of the blanks after the field's first character only: leading
                    // blanks stay out, so that a sign after them still leads the number.
                    RealInCase{"(BZ,F7.2)", "  -1.5 ", -1.5}, RealInCase{"(BZ,F6.1)", "   1 5", 10.5}));

class FormatInputErrorTest : public testing::TestWithParam<std::string_view> {};

TEST_P(FormatInputErrorTest, GivesInputConversionError) {
  platform::FormatCache cache;
  double x = -99;
  EXPECT_EQ(platform::read_internal(cache, GetParam(), "(F10.0)", platform::in_items(x)),
            platform::iostat::kInputConversionError);
  EXPECT_EQ(x, -99);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatInputErrorTest,
                         testing::Values("abc", "INF", "NAN", "1E400", "-1D999", "1.2.3", "1E", "+", "--1", "1.5x",
                                         "E5", "1e+", "."));

struct IntInCase {
  std::string_view layout;
  std::string_view record;
  std::int32_t status;
  std::int64_t want;
};

std::ostream& operator<<(std::ostream& os, const IntInCase& c) { return os << c.layout << " \"" << c.record << "\""; }

class FormatInputIntTest : public testing::TestWithParam<IntInCase> {};

TEST_P(FormatInputIntTest, ReadsInto32And64Bits) {
  const IntInCase& c = GetParam();
  platform::FormatCache cache;
  std::int32_t n = -99;
  ASSERT_EQ(platform::read_internal(cache, c.record, c.layout, platform::in_items(n)), c.status);
  if (c.status == 0) {
    EXPECT_EQ(n, c.want);
  }
  std::int64_t l = -99;
  ASSERT_EQ(platform::read_internal(cache, c.record, c.layout, platform::in_items(l)), c.status);
  if (c.status == 0) {
    EXPECT_EQ(l, c.want);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatInputIntTest,
    testing::Values(IntInCase{"(I4)", "132 ", 0, 132}, IntInCase{"(I4)", " 1 2", 0, 12}, IntInCase{"(I4)", "    ", 0, 0},
                    IntInCase{"(I4)", "-12", 0, -12}, IntInCase{"(I11)", "-2147483648", 0, -2147483648LL},
                    IntInCase{"(BZ,I4)", "1 2 ", 0, 1020}, IntInCase{"(I4)", "1.5", 64, 0}, IntInCase{"(I4)", "abc", 64, 0},
                    IntInCase{"(I4)", " - 1", 0, -1}, IntInCase{"(I4)", "1-", 64, 0}, IntInCase{"(I4)", "-", 64, 0},
                    IntInCase{"(BZ,I5)", "  -12", 0, -12}, IntInCase{"(BZ,I6)", "  +1 2", 0, 102},
                    IntInCase{"(BZ,I4)", "    ", 0, 0}));

TEST(FormatInput, IntegerOverflowDependsOnTheTarget) {
  platform::FormatCache cache;
  std::int32_t n = 0;
  std::int64_t l = 0;
  EXPECT_EQ(platform::read_internal(cache, "2147483648", "(I12)", platform::in_items(n)), 64);
  EXPECT_EQ(platform::read_internal(cache, "2147483648", "(I12)", platform::in_items(l)), 0);
  EXPECT_EQ(l, 2147483648LL);
  EXPECT_EQ(platform::read_internal(cache, "9223372036854775808", "(I20)", platform::in_items(l)), 64);
}

TEST(FormatInput, FloatTargetRefusesValuesBeyondItsRange) {
  platform::FormatCache cache;
  float f = 0;
  EXPECT_EQ(platform::read_internal(cache, "1.5", "(F10.0)", platform::in_items(f)), 0);
  EXPECT_EQ(f, 1.5f);
  EXPECT_EQ(platform::read_internal(cache, "1E39", "(F10.0)", platform::in_items(f)), 64);
}

TEST(FormatInput, KindMismatchIs61) {
  platform::FormatCache cache;
  double x = 0;
  std::int32_t n = 0;
  EXPECT_EQ(platform::read_internal(cache, "1", "(I3)", platform::in_items(x)), 61);
  EXPECT_EQ(platform::read_internal(cache, "1", "(F5.0)", platform::in_items(n)), 61);
  EXPECT_EQ(platform::read_internal(cache, "1", "(A3)", platform::in_items(n)), 61);
}

struct TextInCase {
  std::string_view layout;
  std::string_view record;
  std::size_t length;
  std::string want;
};

std::ostream& operator<<(std::ostream& os, const TextInCase& c) { return os << c.layout << " \"" << c.record << "\""; }

class FormatInputTextTest : public testing::TestWithParam<TextInCase> {};

TEST_P(FormatInputTextTest, FillsTheCallersText) {
  const TextInCase& c = GetParam();
  platform::FormatCache cache;
  std::string t(c.length, '#');
  ASSERT_EQ(platform::read_internal(cache, c.record, c.layout, platform::in_items(std::span<char>(t))), 0);
  EXPECT_EQ(t, c.want);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatInputTextTest,
                         testing::Values(TextInCase{"(A5)", "ABCDEF", 3, "CDE"}, TextInCase{"(A2)", "ABCD", 5, "AB   "},
                                         TextInCase{"(A)", "WXYZQ", 4, "WXYZ"}, TextInCase{"(A5)", "AB", 5, "AB   "},
                                         TextInCase{"(A5)", "AB", 3, "   "}, TextInCase{"(3X,A2)", "ABCDEF", 2, "DE"},
                                         TextInCase{"(T4,TL2,A2)", "ABCDEF", 2, "BC"}));

// Records handed out one by one, counting the calls.
struct Records {
  std::vector<std::string> lines;
  std::size_t calls = 0;
  platform::RecordSource source() {
    return [this](std::string& rec) {
      if (calls >= lines.size()) return platform::iostat::kEndOfFile;
      rec = lines[calls++];
      return platform::iostat::kOk;
    };
  }
};

TEST(FormatInput, RevertsToANewRecordForRemainingItems) {
  Records r{{"  1  2", "  3  4", "  5"}};
  std::int32_t v[5] = {};
  std::int32_t st = -1;
  const auto parsed = platform::Layout::parse("(2I3)", st);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(platform::format_input(*parsed, r.source(), platform::in_items(std::span<std::int32_t>(v))), 0);
  EXPECT_EQ(r.calls, 3u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(v[i], i + 1);
}

TEST(FormatInput, SlashTakesTheNextRecordAndEndOfFileIsReported) {
  std::int32_t st = 0;
  const auto parsed = platform::Layout::parse("(I3/I3)", st);
  ASSERT_NE(parsed, nullptr);
  std::int32_t a = 0, b = 0;
  Records two{{"  1\r", "  2"}};
  EXPECT_EQ(platform::format_input(*parsed, two.source(), platform::in_items(a, b)), 0);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  Records one{{"  1"}};
  EXPECT_EQ(platform::format_input(*parsed, one.source(), platform::in_items(a, b)), platform::iostat::kEndOfFile);
  Records none{{}};
  EXPECT_EQ(platform::format_input(*parsed, none.source(), platform::in_items(a)), platform::iostat::kEndOfFile);
}

TEST(FormatInput, ReadsSeveralKindsFromOneRecord) {
  platform::FormatCache cache;
  std::int32_t n = 0;
  double x = 0;
  platform::FixedText<4> name;
  EXPECT_EQ(platform::read_internal(cache, "PILE   12   2.5E1", "(A4,I5,F8.0)", platform::in_items(name, n, x)), 0);
  EXPECT_EQ(name, "PILE");
  EXPECT_EQ(n, 12);
  EXPECT_EQ(x, 25.0);
}

// ---- internal write ---------------------------------------------------------------------------------------
TEST(WriteInternal, BlanksTheTextAndWritesOneRecord) {
  platform::FormatCache cache;
  std::string t(8, 'X');
  EXPECT_EQ(platform::write_internal(cache, t, "(I2)", platform::out_items(5)), 0);
  EXPECT_EQ(t, " 5      ");
}

TEST(WriteInternal, LongerRecordIs66AndKeepsItsFirstCharacters) {
  platform::FormatCache cache;
  std::string t(5, 'X');
  EXPECT_EQ(platform::write_internal(cache, t, "(I6)", platform::out_items(12)),
            platform::iostat::kOutputOverflowsRecord);
  EXPECT_EQ(t, "    1");
}

TEST(WriteInternal, SecondRecordIs66) {
  platform::FormatCache cache;
  std::string t(4, 'X');
  EXPECT_EQ(platform::write_internal(cache, t, "(I1/I1)", platform::out_items(1, 2)),
            platform::iostat::kOutputOverflowsRecord);
  EXPECT_EQ(t, "1   ");
}

TEST(WriteInternal, BadLayoutIs62) {
  platform::FormatCache cache;
  std::string t(4, 'X');
  EXPECT_EQ(platform::write_internal(cache, t, "(I1", platform::out_items(1)), platform::iostat::kFormatSyntaxError);
}

// ---- parse and cache --------------------------------------------------------------------------------------
class LayoutParseErrorTest : public testing::TestWithParam<std::string_view> {};

TEST_P(LayoutParseErrorTest, Gives62) {
  std::int32_t st = 0;
  EXPECT_EQ(platform::Layout::parse(GetParam(), st), nullptr);
  EXPECT_EQ(st, platform::iostat::kFormatSyntaxError);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutParseErrorTest,
                         testing::Values("(I3", "I3)", "(Q5)", "(F5)", "(I)", "(E10)", "('ABC)", "(I3,,I4)", "(,I3)",
                                         "(0I3)", "(I3,)", "(3)", "(-2I3)", "(T)", "(4H12)", "(I5.6)", "(2(I3)",
                                         "(P)", "(B)"));

class LayoutParseTest : public testing::TestWithParam<std::string_view> {};

TEST_P(LayoutParseTest, Parses) {
  std::int32_t st = -1;
  EXPECT_NE(platform::Layout::parse(GetParam(), st), nullptr);
  EXPECT_EQ(st, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutParseTest,
                         testing::Values("I5", "(1X,'LOAD VECTOR',I5,1P,6E12.4)", "(1P6E12.4)", "( 2 ( I 3 ) )",
                                         "(E12.4E3,G10.3E2)", "(A,A10,:,/)", "(BN,BZ,S,SP,SS,TL2,TR2,T10)",
                                         "(i5,f8.2,e10.3)", "(2P,-1P,0P)", "()", "(I3/I4)", "(I3//)",
                                         "(1X,A,'(not a group)')"));

TEST(FormatCache, ParsesOnceAndRefusesBadLayouts) {
  platform::FormatCache cache;
  std::int32_t st = -1;
  const platform::Layout* a = cache.get("(I5)", st);
  EXPECT_EQ(st, 0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(cache.get(std::string("(I5)"), st), a);
  EXPECT_NE(cache.get("(I6)", st), a);
  EXPECT_EQ(cache.get("(I6", st), nullptr);
  EXPECT_EQ(st, platform::iostat::kFormatSyntaxError);
}

// Layouts are found again by the address of their text first: a text rewritten in place (same address,
// same length) must still get its own parse, and a copied or moved cache its own answers.
TEST(FormatCache, TextRewrittenAtTheSameAddressGetsItsOwnLayout) {
  platform::FormatCache cache;
  std::string layout = "(I5)";
  std::int32_t st = -1;
  const platform::Layout* i5 = cache.get(layout, st);
  ASSERT_NE(i5, nullptr);
  const char* address = layout.data();
  layout[2] = '3';  // "(I3)" in the same place
  ASSERT_EQ(layout.data(), address);
  const platform::Layout* i3 = cache.get(layout, st);
  ASSERT_NE(i3, nullptr);
  EXPECT_NE(i3, i5);
  EXPECT_EQ(platform::format_line(*i3, platform::out_items(7)), "  7");
  layout[2] = '5';
  EXPECT_EQ(cache.get(layout, st), i5);
  layout = "(I6";  // no longer parses, same address again
  EXPECT_EQ(cache.get(layout, st), nullptr);
  EXPECT_EQ(st, platform::iostat::kFormatSyntaxError);

  platform::FormatCache copy = cache;
  EXPECT_EQ(copy.get("(I5)", st), i5);  // the copy shares the parses
  platform::FormatCache moved = std::move(cache);
  EXPECT_EQ(moved.get("(I3)", st), i3);
}

TEST(FormatLine, JoinsRecordsWithLineEnds) {
  EXPECT_EQ(platform::format_line("(I1/I1)", platform::out_items(1, 2)), "1\n2");
  EXPECT_EQ(platform::format_line("(I1", platform::out_items(1)), "");
}

// ---- layouts without groups: the step list ----------------------------------------------------------------
// A layout without groups is walked over its step list, one with groups node by node. The same list inside
// one group reverts to that group, which is the whole list again: both must give the same records, whatever
// the scale factor and sign mode left in force at the end of a pass, the colon, "/" and tabs.
struct StepCase {
  std::string_view list;
  std::vector<OutItem> items;
};
class StepListTest : public testing::TestWithParam<StepCase> {};
TEST_P(StepListTest, GivesTheRecordsOfTheGroupedWalk) {
  const StepCase& c = GetParam();
  const std::string flat = "(" + std::string(c.list) + ")";
  const std::string grouped = "((" + std::string(c.list) + "))";
  std::int32_t st = -1;
  const auto a = platform::Layout::parse(flat, st);
  ASSERT_NE(a, nullptr) << flat;
  const auto b = platform::Layout::parse(grouped, st);
  ASSERT_NE(b, nullptr) << grouped;
  std::vector<std::string> ra, rb;
  const std::int32_t sa = platform::format_output(*a, c.items, ra);
  const std::int32_t sb = platform::format_output(*b, c.items, rb);
  EXPECT_EQ(sa, sb) << c.list;
  EXPECT_EQ(ra, rb) << c.list;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, StepListTest,
    testing::Values(
        StepCase{"I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,E11.3",
                 {OutItem::integer(7), OutItem::real(-1.5625e5), OutItem::real(0.0), OutItem::real(-0.0),
                  OutItem::real(2.955e3), OutItem::real(9.9995e-3), OutItem::real(1e-300)}},
        // the scale factor set late in a pass applies to the first field of the next one
        StepCase{"E10.3,1P,2E10.2", {OutItem::real(1.25), OutItem::real(2.5), OutItem::real(-3.75),
                                     OutItem::real(4.0), OutItem::real(0.0), OutItem::real(6e7)}},
        StepCase{"SP,F6.2,SS,2I3,:,' END'", {OutItem::real(1.0), OutItem::integer(2), OutItem::integer(3),
                                             OutItem::real(-4.0), OutItem::integer(5)}},
        StepCase{"3(I2)", {OutItem::integer(1), OutItem::integer(2)}},  // already grouped: node by node
        StepCase{"T10,A,TL4,I2,/,2X,D12.4", {OutItem::text("AB"), OutItem::integer(9), OutItem::real(0.5),
                                              OutItem::text("C"), OutItem::integer(1)}},
        StepCase{"-2P,E12.3,G10.3,F8.2", {OutItem::real(123.456), OutItem::real(0.5), OutItem::real(7.0)}},
        StepCase{"2I3,F5.1", {OutItem::integer(1), OutItem::text("X")}},  // 61 after the first field
        StepCase{"300I1", {OutItem::integer(1), OutItem::integer(2), OutItem::integer(3)}}));  // too long a list

// The input reader's number: the same value and status as "(Fw.d)" through read_internal.
class ReadInternalRealTest : public testing::TestWithParam<std::string_view> {};
TEST_P(ReadInternalRealTest, ReadsAsTheRealFieldDoes) {
  platform::FormatCache cache;
  for (const std::int32_t d : {0, 2}) {
    const std::string layout = "(F50." + std::to_string(d) + ")";
    double want = -7.0;
    const std::int32_t want_status = platform::read_internal(cache, GetParam(), layout, platform::in_items(want));
    double got = -7.0;
    const std::int32_t status = platform::read_internal_real(GetParam(), d, got);
    EXPECT_EQ(status, want_status) << GetParam() << " d=" << d;
    if (want_status == 0) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want)) << GetParam() << " d=" << d;
    } else {
      EXPECT_EQ(got, 0.0);
    }
  }
}
INSTANTIATE_TEST_SUITE_P(Fields, ReadInternalRealTest,
                         testing::Values("1.5", "-2E3", "125", "1.5\r", "", " ", "1 5", "+.5D-1", "3-2", "-0",
                                         "abc", "1.2.3", "1e400", "1E", "\r", "4.0E+1\r\r",
                                         "0.1000000000000000055511151231257827"));

}  // namespace
