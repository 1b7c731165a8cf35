// Values rounded to single precision and widened again must keep that rounding wherever they are built
// into one aggregate. The readers of the interface files and the tolerances of the analysis rely on it
// (a coordinate or a tolerance held in single precision is compared as the widened single value). The
// straight-line vectoriser of some compiler releases drops the rounding of two such values stored side
// by side; the build turns it off, and these cases show whether it is off.
#include <gtest/gtest.h>

#include <array>

namespace {

struct Pair {
  double a, b;
};

[[gnu::noinline]] Pair widened_pair(double x, double y) {
  return {static_cast<double>(static_cast<float>(x)), static_cast<double>(static_cast<float>(y))};
}

[[gnu::noinline]] std::array<double, 4> widened_four(const double* v) {
  return {static_cast<double>(static_cast<float>(v[0])), static_cast<double>(static_cast<float>(v[1])),
          static_cast<double>(static_cast<float>(v[2])), static_cast<double>(static_cast<float>(v[3]))};
}

TEST(SinglePrecision, RoundingSurvivesSideBySide) {
  volatile double x = 0.1, y = 0.2;
  const Pair p = widened_pair(x, y);
  EXPECT_EQ(p.a, 0.100000001490116119384765625);
  EXPECT_EQ(p.b, 0.20000000298023223876953125);

  const double v[4] = {0.01, 5.0 / 3.0, -1e-7, 12345.678};
  const std::array<double, 4> w = widened_four(v);
  for (int i = 0; i < 4; ++i) {
    volatile float f = static_cast<float>(v[i]);
    EXPECT_EQ(w[i], static_cast<double>(f)) << i;
  }
}

}  // namespace
