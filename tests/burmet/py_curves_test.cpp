// Tests of the manual, linear, automatic and 1980-rule p-y curves, and the slot contract of every p-y code.
#include "burmet/py_curves.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/burmet/curve_fixture.hpp"

namespace {

using burmet_test::CurveRun;
using burmet_test::Kind;

// A manual curve of n points from the origin (slots 12..12+n-1), as the reader stores it.
void manual(CurveRun& r, std::int32_t n) {
  for (std::int32_t k = 1; k < n; ++k) {
    r.c().PYDSP(12 + k, 1, 1) = 0.01 * k;
    r.c().PYSTR(12 + k, 1, 1) = 10.0 * k;
  }
  r.c().NPY(1, 1) = n;
}

TEST(PYMAN, ElevenPointsGetAnEndPointAtTheLastDisplacementPlusDlarge) {
  CurveRun r;
  manual(r, 11);
  std::int32_t NL = 1, ND = 1;
  burmet::PYMAN(*r.ctx, NL, ND);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 23);
  EXPECT_EQ(r.c().PYSTR(23, 1, 1), 100.0);
  EXPECT_DOUBLE_EQ(r.c().PYDSP(23, 1, 1), 0.1 + 1000.0);
  EXPECT_DOUBLE_EQ(r.c().PYDSP(1, 1, 1), -(0.1 + 1000.0));
}

TEST(PYMAN, TwelvePointsAreOnlyMirrored) {
  CurveRun r;
  manual(r, 12);
  std::int32_t NL = 1, ND = 1;
  burmet::PYMAN(*r.ctx, NL, ND);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 23);
  EXPECT_DOUBLE_EQ(r.c().PYDSP(23, 1, 1), 0.11);
  EXPECT_EQ(r.c().PYSTR(1, 1, 1), -110.0);
}

TEST(PYMAN, ShortCurveGetsOneEndPoint) {
  CurveRun r;
  manual(r, 3);
  std::int32_t NL = 1, ND = 1;
  burmet::PYMAN(*r.ctx, NL, ND);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 7);
  EXPECT_EQ(r.c().PYSTR(15, 1, 1), 20.0);
}

TEST(PYAUTO, LinearCurveReachesAHundredDiameters) {
  CurveRun r;
  r.sand(30.0, 4.0, 10.0);
  r.s().DIAM(1) = 2.0;
  std::int32_t NL = 1, ND = 1, code = 100;
  burmet::PYAUTO(*r.ctx, NL, ND, code);
  double pu = 0.0;
  burmet::AUTLAT(30.0 / 180.0 * 3.141592653589793, 0.0, 4.0, 40.0, 2.0, pu);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 3);
  EXPECT_NEAR(r.c().PYDSP(13, 1, 1), 200.0, 1e-5);  // 1000 x 0.1 D, 0.1 in single precision
  EXPECT_EQ(r.c().PYSTR(13, 1, 1), 1000.0 * pu);
}

TEST(PYAUTO, AutomaticCurvesReachResistanceAtATenthOfTheDiameter) {
  CurveRun r;
  r.clay(40.0, 2.0, 8.0);
  std::int32_t NL = 1, ND = 1, code = 103;
  burmet::PYAUTO(*r.ctx, NL, ND, code);
  double pu = 0.0;
  burmet::AUTLAT(0.0, 40.0, 2.0, 16.0, 1.0, pu);
  const auto& c = r.c();
  EXPECT_NEAR(c.PYDSP(13, 1, 1), 0.03, 1e-8);
  EXPECT_EQ(c.PYSTR(13, 1, 1), 0.75 * pu);
  EXPECT_NEAR(c.PYDSP(14, 1, 1), 0.1, 1e-8);
  EXPECT_EQ(c.PYSTR(14, 1, 1), pu);
  EXPECT_NEAR(c.PYDSP(15, 1, 1), 0.2, 1e-8);
  EXPECT_EQ(c.PYSTR(15, 1, 1), 0.5 * pu);
  EXPECT_EQ(c.PYDSP(16, 1, 1), 1000.0);
  EXPECT_EQ(c.PYSTR(16, 1, 1), 0.5 * pu);
}

// Brinch Hansen without friction: Kq vanishes and Kc runs from pi/2 + 1 at the surface to
// (pi + 2) x 1.58 at great depth.
TEST(AUTLAT, PureClayEarthPressureFactors) {
  const double pi = 3.141592653589793;
  double pu = 0.0;
  burmet::AUTLAT(0.0, 1.0, 0.0, 123.0, 1.0, pu);
  EXPECT_NEAR(pu, pi / 2.0 + 1.0, 1e-12);
  burmet::AUTLAT(0.0, 1.0, 1.0e9, 123.0, 1.0, pu);
  EXPECT_NEAR(pu, (pi + 2.0) * static_cast<double>(1.58f), 1e-6);
  burmet::AUTLAT(0.0, 0.0, 5.0, 123.0, 1.0, pu);
  EXPECT_EQ(pu, 0.0);
}

// Brinch Hansen at a friction angle of 30 degrees, by hand: tan 30 = 0.57735, Nc = (e^(pi t) tan^2 60 - 1) / t
// = 30.14 (the textbook bearing-capacity factor), dc = 1.58 + 4.09 t^4 = 2.0344, Kc-inf = Nc dc = 61.317,
// K0 = 1 - sin 30 = 0.5, Kq-inf = Kc-inf K0 t = 17.701; at the surface Kq0 = 4.7531 and Kc0 = 6.9736. At
// X / D = 2 the blend gives Kq = 7.0173 and Kc = 23.697, so that with sigma'v 30 and c 10 the resistance is
// 447.49 per unit of projected area; at great depth Kc tends to Kc-inf.
TEST(AUTLAT, FrictionalSoilAgainstAHandComputation) {
  const double phi = 30.0 / 180.0 * 3.141592653589793;
  double pu = 0.0;
  burmet::AUTLAT(phi, 10.0, 3.0, 30.0, 1.5, pu);
  EXPECT_NEAR(pu, 447.48882609, 1e-6);
  burmet::AUTLAT(phi, 1.0, 1.0e12, 0.0, 1.0, pu);
  EXPECT_NEAR(pu, 30.13962779 * 2.03444450, 1e-6);
  burmet::AUTLAT(phi, 0.0, 0.0, 1.0, 1.0, pu);
  EXPECT_NEAR(pu, 4.75305577, 1e-8);
}

TEST(AUTLAT, FrictionGivesResistanceGrowingWithDepth) {
  double shallow = 0.0;
  double deep = 0.0;
  const double phi = 30.0 / 180.0 * 3.141592653589793;
  burmet::AUTLAT(phi, 0.0, 0.5, 100.0, 1.0, shallow);
  burmet::AUTLAT(phi, 0.0, 20.0, 100.0, 1.0, deep);
  EXPECT_GT(shallow, 0.0);
  EXPECT_GT(deep, shallow);
  EXPECT_TRUE(std::isfinite(deep));
}

struct VrklatCase {
  std::int32_t want;
  double C, PHI, X, SIGV, D;
  std::int32_t ICYC;
  double GAMP;
  std::int32_t IYEAR;
};
class VRKLATChecks : public testing::TestWithParam<VrklatCase> {};
TEST_P(VRKLATChecks, HighestCodeWins) {
  const auto& p = GetParam();
  double pu = 99.0;
  std::int32_t ierr = -1;
  burmet::VRKLAT(p.IYEAR, p.C, 0.0, p.PHI, p.X, p.SIGV, p.GAMP, p.D, p.ICYC, pu, ierr);
  EXPECT_EQ(ierr, p.want);
  EXPECT_EQ(pu, 0.0);
}
INSTANTIATE_TEST_SUITE_P(Codes, VRKLATChecks,
                         testing::Values(VrklatCase{1, 0, 0, 1, 1, 1, 0, 1, 1980},
                                         VrklatCase{2, 0, 0, 0, 1, 1, 0, 1, 1980},
                                         VrklatCase{3, 10, 0, 0, 0, 1, 0, 1, 1980},
                                         VrklatCase{4, 10, 0, 1, 0, 0, 0, 1, 1980},
                                         VrklatCase{5, 10, 0, 1, 1, 1, 2, 1, 1980},
                                         VrklatCase{6, 0, 0, 0, 0, 0, 2, 0, 1980},
                                         VrklatCase{7, 0, 0, 0, 0, 0, 2, 0, 0}));

TEST(VRKLAT, CyclicSandFactorGrowsToThreeAtTwoDiameters) {
  const double phi = 30.0 / 180.0 * static_cast<double>(3.14159f);
  const double kp = (1.0 + std::sin(phi)) / (1.0 - std::sin(phi));
  double pu = 0.0;
  std::int32_t ierr = 0;
  burmet::VRKLAT(1980, 0.0, 0.0, 30.0, 2.0, 20.0, 10.0, 2.0, 1, pu, ierr);
  EXPECT_NEAR(pu, 1.5 * kp * 20.0, 1e-9);
  burmet::VRKLAT(1980, 0.0, 0.0, 30.0, 5.0, 50.0, 10.0, 2.0, 1, pu, ierr);
  EXPECT_NEAR(pu, 3.0 * kp * 50.0, 1e-9);
  burmet::VRKLAT(1980, 0.0, 0.0, 30.0, 5.0, 50.0, 10.0, 2.0, 0, pu, ierr);
  EXPECT_NEAR(pu, 4.0 * kp * 50.0, 1e-9);
}

TEST(VRKLAT, ClayBearingFactorCappedAtEight) {
  double pu = 0.0;
  std::int32_t ierr = 0;
  // OCR 1 (normally consolidated): X0 = 10; static Np = 1 + 7 X / (10 D).
  burmet::VRKLAT(1980, 20.0, 1.0, 0.0, 5.0, 40.0, 8.0, 1.0, 0, pu, ierr);
  EXPECT_DOUBLE_EQ(pu, (1.0 + 7.0 * 5.0 / 10.0) * 20.0);
  burmet::VRKLAT(1980, 20.0, 2.0, 0.0, 50.0, 400.0, 8.0, 1.0, 1, pu, ierr);
  EXPECT_DOUBLE_EQ(pu, 8.0 * 20.0);
}

TEST(VRK80, SandModulusFactorSteps) {
  for (const auto& [phi, kf] : {std::pair{30.0, 500.0}, std::pair{36.0, 1200.0}, std::pair{36.5, 1800.0}}) {
    CurveRun r;
    r.sand(phi, 5.0, 10.0);
    std::int32_t NL = 1, ND = 1;
    burmet::VRK80(*r.ctx, NL, ND);
    ASSERT_EQ(r.s().IERR, 0);
    const double k = kf * 10.0 * 5.0 / 1.0;
    double pu = 0.0;
    std::int32_t ierr = 0;
    burmet::VRKLAT(1980, 0.0, 0.0, phi, 5.0, 50.0, 10.0, 1.0, 0, pu, ierr);
    const double yu = static_cast<double>(0.04f);
    const double F = 1.0 - pu / (k * yu);
    ASSERT_GE(F, 1e-10);
    // The hyperbola p = y / (y / (pu/F) + 1/k) starts with slope k and reaches pu at yu.
    const double y1 = r.c().PYDSP(13, 1, 1);
    EXPECT_NEAR(y1, yu / 6.0, 1e-15);
    EXPECT_NEAR(r.c().PYSTR(13, 1, 1), y1 / (y1 / (pu / F) + 1.0 / k), 1e-9 * pu);
    EXPECT_NEAR(yu / (yu / (pu / F) + 1.0 / k), pu, 1e-9 * pu);
    EXPECT_EQ(r.c().PYSTR(18, 1, 1), pu);
    EXPECT_EQ(r.c().PYSTR(20, 1, 1), pu);  // residual factor 1 for sand
  }
}

TEST(VRK80, AtTheScourBottomThreePointZeroCurve) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().DEPTH(1) = 0.0;
  std::int32_t NL = 1, ND = 1;
  burmet::VRK80(*r.ctx, NL, ND);
  EXPECT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 3);
  EXPECT_EQ(r.c().PYDSP(13, 1, 1), 1000.0);
  EXPECT_EQ(r.c().PYSTR(13, 1, 1), 0.0);
}

TEST(VRK80, SoftModulusGivesNoHyperbola) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().EPS50(1) = 1.0e-5;  // F1 pu / (eps50^0.25 D) x F2 eps50 D < pu
  std::int32_t NL = 1, ND = 1;
  burmet::VRK80(*r.ctx, NL, ND);
  EXPECT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 7);
}

TEST(VRK80, ResistanceErrorNamesLayerDiameterAndCode) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().SIGZRES(1) = 0.0;  // no effective stress: code 6 (GAMP) wins over 3
  std::int32_t NL = 1, ND = 1;
  burmet::VRK80(*r.ctx, NL, ND);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/VRK80 : ERROR FROM SR/VRKLAT  NL,ND,IERR=    1    1    6"), std::string::npos)
      << r.log();
}

}  // namespace
