// Tests of the API, ISO and modified soft-clay p-y curves against the published formulas, each evaluated
// here from its own definition (the digitised tables of the rules are inputs), and of the shared routines.
#include "burmet/api_curves.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "burmet/solctl.hpp"
#include "tests/burmet/curve_fixture.hpp"

namespace {

using burmet::kOriginSlot;
using burmet_test::CurveRun;
using burmet_test::Kind;

constexpr double kPi = 3.141592653589793;

void call(CurveRun& r, void (*method)(burmet::BurmetContext&, std::int32_t&, std::int32_t&)) {
  std::int32_t NL = 1;
  std::int32_t ND = 1;
  method(*r.ctx, NL, ND);
}

// API RP 2A sand (O'Neill and Murchison): C1, C2, C3 from their closed forms; per unit of diameter.
struct SandResistance {
  double pus;
  double pud;
};
SandResistance api_sand(double phi_deg, double X, double g, double D) {
  const double phi = phi_deg * kPi / 180.0;
  const double a = phi / 2.0;
  const double b = kPi / 4.0 + phi / 2.0;
  const double k0 = 0.4;
  const double ka = std::pow(std::tan(kPi / 4.0 - phi / 2.0), 2);
  const double c1 = std::pow(std::tan(b), 2) * std::tan(a) / std::tan(b - phi) +
                    k0 * (std::tan(phi) * std::sin(b) / (std::cos(a) * std::tan(b - phi)) +
                          std::tan(b) * (std::tan(phi) * std::sin(b) - std::tan(a)));
  const double c2 = std::tan(b) / std::tan(b - phi) - ka;
  const double c3 = ka * (std::pow(std::tan(b), 8) - 1.0) + k0 * std::tan(phi) * std::pow(std::tan(b), 4);
  return {(c1 * X + c2 * D) * g * X / D, c3 * D * g * X / D};
}

TEST(APILAT, SandByTheClosedForms) {
  const SandResistance want = api_sand(35.0, 5.0, 10.0, 1.0);
  EXPECT_NEAR(want.pus, 913.57, 0.01);
  EXPECT_NEAR(want.pud, 2690.0, 10.0);
  double pu = 0.0;
  std::int32_t ierr = -1;
  burmet::APILAT(1987, 0.0, 0.5, 35.0, 5.0, 50.0, 10.0, 1.0, 0, pu, ierr);
  EXPECT_EQ(ierr, 0);
  // 1e-5: the rule's pi and pi/4 are single-precision constants.
  EXPECT_NEAR(pu, want.pus, 1e-5 * want.pus);
  // Deep below the surface the wedge gives way to the flow-around resistance.
  const SandResistance deep = api_sand(30.0, 40.0, 10.0, 1.0);
  burmet::APILAT(1987, 0.0, 0.5, 30.0, 40.0, 400.0, 10.0, 1.0, 0, pu, ierr);
  EXPECT_LT(deep.pud, deep.pus);
  // tan^8 of the single-precision 45 degrees carries eight times its rounding.
  EXPECT_NEAR(pu, deep.pud, 5e-5 * deep.pud);
}

TEST(APILAT, ClayIsTheLesserOfWedgeAndFlow) {
  double pu = 0.0;
  std::int32_t ierr = -1;
  burmet::APILAT(1987, 20.0, 0.5, 0.0, 3.0, 24.0, 8.0, 2.0, 1, pu, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(pu, 3.0 * 20.0 + 8.0 * 3.0 + 0.5 * 20.0 * 3.0 / 2.0);  // 99
  burmet::APILAT(1987, 20.0, 0.5, 0.0, 30.0, 240.0, 8.0, 2.0, 0, pu, ierr);
  EXPECT_DOUBLE_EQ(pu, 9.0 * 20.0);
}

struct CheckCase {
  std::int32_t want;
  std::int32_t year;
  double C, PHI, X, SIGV, GAMP, D;
  std::int32_t ICYC;
};
class APILATChecks : public testing::TestWithParam<CheckCase> {};
TEST_P(APILATChecks, HighestCodeWins) {
  const auto& p = GetParam();
  double pu = 5.0;
  std::int32_t ierr = -1;
  burmet::APILAT(p.year, p.C, 0.5, p.PHI, p.X, p.SIGV, p.GAMP, p.D, p.ICYC, pu, ierr);
  EXPECT_EQ(ierr, p.want);
  EXPECT_EQ(pu, 0.0);
}
INSTANTIATE_TEST_SUITE_P(Codes, APILATChecks,
                         testing::Values(CheckCase{1, 1987, 0, 0, 1, 1, 1, 1, 0},
                                         CheckCase{2, 1987, 0, 0, 5.0e-7, 1, 1, 1, 0},
                                         CheckCase{3, 1987, 0, 0, 0, -1, 1, 1, 0},
                                         CheckCase{4, 1987, 0, 0, 0, -1, 1, 0, 0},
                                         CheckCase{5, 1987, 0, 0, 0, -1, 1, 0, 2},
                                         CheckCase{6, 1987, 0, 0, 0, -1, -1, 0, 2},
                                         CheckCase{7, 0, 0, 0, 0, -1, -1, 0, 2}));

// API 1987 / ISO 2004 sand: p = A pu tanh(k X y / (A pu)) at every generated displacement, with
// A = max(0.9, 3 - 0.8 X / D) for static and 0.9 for cyclic loading.
struct TanhCase {
  double X;
  bool cyclic;
  double A;  // by hand
};
class API87SandTanh : public testing::TestWithParam<TanhCase> {};
TEST_P(API87SandTanh, CurveByThePublishedExpression) {
  const TanhCase& tc = GetParam();
  CurveRun r;
  r.sand(35.0, tc.X, 10.0);
  if (tc.cyclic) r.s().ZCYC = 10.0;
  call(r, burmet::API87);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 21);
  const SandResistance sand = api_sand(35.0, tc.X, 10.0, 1.0);
  const double pu = std::min(sand.pus, sand.pud);
  const double A = tc.cyclic ? 0.9 : std::max(0.9, 3.0 - 0.8 * tc.X / 1.0);
  EXPECT_NEAR(A, tc.A, 1e-12);
  const double k = (869.0 + (2498.0 - 869.0) * 5.0 / 6.0) * 10.0;  // submerged, phi 35 between 30 and 36
  for (std::int32_t slot = 13; slot <= 21; ++slot) {
    const double y = r.py_y(slot);
    const double want = A * pu * std::tanh(k * tc.X * y / (A * pu));
    EXPECT_NEAR(r.py_p(slot), want, 1e-5 * want) << "slot " << slot;
  }
  EXPECT_EQ(r.py_y(22), 1000.0);
  EXPECT_NEAR(r.py_p(22), A * pu, 1e-5 * A * pu);
}
INSTANTIATE_TEST_SUITE_P(Loading, API87SandTanh,
                         testing::Values(TanhCase{5.0, false, 0.9}, TanhCase{5.0, true, 0.9},
                                         TanhCase{1.0, false, 2.2}, TanhCase{1.0, true, 0.9}));

TEST(API87, SandCurveAboveTheWaterTableAndLikeIso) {
  CurveRun r;
  r.sand(35.0, 5.0, 10.0);
  r.s().ZWATER = 20.0;
  call(r, burmet::API87);
  CurveRun iso;
  iso.sand(35.0, 5.0, 10.0);
  iso.s().ZWATER = 20.0;
  call(iso, burmet::ISO04);
  const double pu = api_sand(35.0, 5.0, 10.0, 1.0).pus;
  const double A = 0.9;
  const double k = (1222.0 + (4263.0 - 1222.0) * 5.0 / 6.0) * 10.0;
  const double y = r.py_y(15);
  EXPECT_NEAR(r.py_p(15), A * pu * std::tanh(k * 5.0 * y / (A * pu)), 1e-5 * pu);
  for (std::int32_t slot = 1; slot <= 23; ++slot) {
    EXPECT_EQ(r.py_p(slot), iso.py_p(slot));
    EXPECT_EQ(r.py_y(slot), iso.py_y(slot));
  }
}

// Matlock soft clay as API RP 2A tabulates it, and the two early points of the ISO rules.
TEST(API87, SoftClayStaticPoints) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0, 0.02, 0.5);
  r.s().DIAM(1) = 2.0;
  call(r, burmet::API87);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 9);
  const double pu = 99.0;
  const double yc = 2.5 * 0.02 * 2.0;
  EXPECT_NEAR(r.py_y(13), yc, 1e-15);
  EXPECT_NEAR(r.py_p(13), 0.5 * pu, 1e-12);
  EXPECT_NEAR(r.py_y(14), 3.0 * yc, 1e-15);
  EXPECT_NEAR(r.py_p(14), 0.72 * pu, 1e-7 * pu);  // 0.72 single precision
  EXPECT_NEAR(r.py_y(15), 8.0 * yc, 1e-15);
  EXPECT_NEAR(r.py_p(15), pu, 1e-12);
  EXPECT_EQ(r.py_p(16), pu);
}

TEST(ISO04, SoftClayEarlyPointsAndCyclicPlateau) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0, 0.02, 0.5);
  r.s().DIAM(1) = 2.0;
  r.s().ZCYC = 10.0;  // cyclic
  call(r, burmet::ISO04);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 13);
  const double pu = 99.0;
  const double yc = 0.1;
  // The factors are single-precision constants: 1e-7 relative.
  EXPECT_NEAR(r.py_y(13), 0.1 * yc, 1e-7 * yc);
  EXPECT_NEAR(r.py_p(13), 0.23 * pu, 1e-7 * pu);
  EXPECT_NEAR(r.py_y(14), 0.3 * yc, 1e-7 * yc);
  EXPECT_NEAR(r.py_p(14), 0.33 * pu, 1e-7 * pu);
  EXPECT_NEAR(r.py_p(16), 0.72 * pu, 1e-5);
  // XR = 6 D / (g' D / c + J) = 9.231 lies beyond 2.5 D, so the reduction is X / XR; plateau from 15 yc.
  const double xr = 6.0 * 2.0 / (8.0 * 2.0 / 20.0 + 0.5);
  EXPECT_NEAR(xr, 9.231, 1e-3);
  const double plateau = 0.72 * pu * 3.0 / xr;
  EXPECT_NEAR(plateau, 23.166, 1e-3);
  EXPECT_NEAR(r.py_y(17), 15.0 * yc, 1e-12);
  EXPECT_NEAR(r.py_p(17), plateau, 1e-5);
  EXPECT_NEAR(r.py_p(18), plateau, 1e-5);
}

TEST(API87, CyclicReductionFloorOfTwoAndAHalfDiameters) {
  CurveRun r;
  r.clay(5.0, 3.0, 8.0, 0.02, 0.5);
  r.s().DIAM(1) = 2.0;
  r.s().ZCYC = 10.0;
  call(r, burmet::API87);
  ASSERT_EQ(r.s().IERR, 0);
  // XR = 12 / 3.7 = 3.24 < 2.5 D = 5: the reduction is X / (2.5 D).
  const double pu = std::min(3.0 * 5.0 + 8.0 * 3.0 + 0.5 * 5.0 * 3.0 / 2.0, 9.0 * 5.0);
  EXPECT_NEAR(r.py_p(15), 0.72 * pu * 3.0 / 5.0, 1e-5);
}

TEST(API87, CurveLevelAtTheCyclicLevelIsStatic) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().ZCYC = 3.0;
  call(r, burmet::API87);
  EXPECT_NEAR(r.py_p(15), r.py_p(16), 1e-12);  // (8 yc, pu) then (DLARGE, pu)
  EXPECT_GT(r.py_p(15), r.py_p(14));
}

// Without undrained strength (SURED below EPS) the depth of reduced resistance is XR = 0, so the reduction
// is X / (2.5 D); a strength of 5e-11 with no effective weight would give XR = 6 D / J = 12 by the division.
struct NoStrengthCase {
  double su;
  double J;
};
class MODMATNoStrength : public testing::TestWithParam<NoStrengthCase> {};
TEST_P(MODMATNoStrength, ReductionDepthIsZero) {
  CurveRun r;
  r.sand(35.0, 2.0, 0.0);
  r.s().SURED(1) = GetParam().su;
  r.s().APIJ(1) = GetParam().J;
  r.s().SIGZRES(1) = 30.0;
  r.s().DSIGZ(1) = 30.0;  // all of the stress from a surface load: g' = 0
  call(r, burmet::MODMAT);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 9);
  for (std::int32_t k = 8; k <= 16; ++k) {
    EXPECT_TRUE(std::isfinite(r.py_p(k))) << k;
    EXPECT_TRUE(std::isfinite(r.py_y(k))) << k;
  }
  // Sand resistance by the closed forms (a strength below 1e-6 counts as none) with the vertical stress
  // 30 = 15 x X, per unit of diameter.
  const SandResistance sand = api_sand(35.0, 2.0, 15.0, 1.0);
  const double pu = std::min(sand.pus, sand.pud);
  ASSERT_GT(pu, 0.0);
  const double yc = 2.5 * 0.01 * 1.0;
  const double xr = 0.0;
  EXPECT_EQ(burmet::cyclic_reduction_depth(1.0, 0.0, GetParam().su, GetParam().J, 1.0e-10), xr);
  const double reduction = std::min(1.0, 2.0 / std::max(2.5 * 1.0, xr));  // 0.8
  EXPECT_NEAR(r.py_y(13), 0.21 * yc, 1e-8);
  EXPECT_NEAR(r.py_p(13), 0.3 * pu, 1e-5 * pu);
  EXPECT_NEAR(r.py_p(14), 0.5 * pu, 1e-5 * pu);
  EXPECT_EQ(r.py_y(15), 15.0 * yc);
  EXPECT_NEAR(r.py_p(15), 0.5 * pu * reduction, 1e-5 * pu);
  EXPECT_EQ(r.py_p(16), r.py_p(15));
}
INSTANTIATE_TEST_SUITE_P(Strengths, MODMATNoStrength,
                         testing::Values(NoStrengthCase{0.0, 0.5}, NoStrengthCase{0.0, 0.0},
                                         NoStrengthCase{5.0e-11, 0.5}));

TEST(MODMAT, SoftClayPointsStatic) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0, 0.02, 0.5);
  r.s().DIAM(1) = 2.0;
  r.s().ZCYC = 10.0;  // MODMAT takes no cyclic loading
  call(r, burmet::MODMAT);
  const double xr = 6.0 * 2.0 / (8.0 * 2.0 / 20.0 + 0.5);
  EXPECT_NEAR(r.py_p(15), 0.5 * 99.0 * 3.0 / xr, 1e-9);
  EXPECT_NEAR(r.py_y(15), 15.0 * 0.1, 1e-12);
}

// Reese, Cox and Koop (1975), stiff clay below the water, in kilonewtons and metres.
struct Rck {
  double pc, As, Ac, yc, kx;
};
Rck rck_values(double su, double H, double b, double gam, double eps50) {
  const double pct = 2.0 * su * b + gam * b * H + 2.83 * su * H;
  const double pcd = 11.0 * su * b;
  Rck v{};
  v.pc = std::min(pct, pcd);
  v.As = 0.6;  // H / b >= 4
  v.Ac = 0.3;
  v.yc = eps50 * b;
  v.kx = 271500.0 * H;
  return v;
}

TEST(PYRCK, StaticExpressions) {
  const std::vector<double> zl{0.0, 100.0};
  const std::vector<double> sul{150.0, 150.0};
  std::array<double, 11> P{};
  std::array<double, 11> Y{};
  std::int32_t ierr = -1;
  burmet::PYRCK(2, zl, sul, 10.0, 1.0, 0, 5.0, 0.0, 0, P, Y, ierr);
  ASSERT_EQ(ierr, 0);
  const Rck v = rck_values(150.0, 5.0, 1.0, 10.0, 0.005);
  const double ay = v.As * v.yc;
  auto parabola = [&](double y) { return 0.5 * v.pc * std::sqrt(y / v.yc); };
  EXPECT_EQ(P[0], 0.0);
  EXPECT_EQ(Y[0], 0.0);
  for (int k = 2; k <= 4; ++k) {
    const double y = (k - 1) * ay / 3.0;
    EXPECT_NEAR(Y[k - 1], y, 1e-15);
    EXPECT_NEAR(P[k - 1], std::min(parabola(y), v.kx * y), 1e-9 * v.pc);
  }
  const double mult[] = {2.25, 3.5, 4.75, 6.0};
  for (int k = 5; k <= 8; ++k) {
    const double y = mult[k - 5] * ay;
    EXPECT_NEAR(Y[k - 1], y, 1e-15);
    EXPECT_NEAR(P[k - 1], parabola(y) - 0.055 * v.pc * std::pow((y - ay) / ay, 1.25), 1e-9 * v.pc);
  }
  const double top = (0.5 * std::sqrt(6.0 * v.As) - 0.411) * v.pc;
  EXPECT_NEAR(P[8], top - 0.0625 / v.yc * v.pc * ay, 1e-9 * v.pc);
  EXPECT_NEAR(P[9], std::max(0.0, top - 0.75 * v.As * v.pc), 1e-9 * v.pc);
  EXPECT_NEAR(Y[9], 18.0 * ay, 1e-15);
  EXPECT_EQ(P[10], P[9]);
  EXPECT_EQ(Y[10], 1000.0);
}

TEST(PYRCK, CyclicExpressions) {
  const std::vector<double> zl{0.0, 100.0};
  const std::vector<double> sul{150.0, 150.0};
  std::array<double, 11> P{};
  std::array<double, 11> Y{};
  std::int32_t ierr = -1;
  burmet::PYRCK(2, zl, sul, 10.0, 1.0, 1, 5.0, 0.0, 0, P, Y, ierr);
  ASSERT_EQ(ierr, 0);
  const Rck v = rck_values(150.0, 5.0, 1.0, 10.0, 0.005);
  const double yp = 4.1 * v.As * v.yc;
  const double y5 = 0.45 * yp;
  const double bpc = v.Ac * v.pc;
  const double kc = 0.4 * v.kx;
  auto g = [&](double y) { return bpc * (1.0 - std::pow(std::abs((y - y5) / y5), 2.5)); };
  for (int k = 1; k <= 5; ++k) {
    const double y = (k - 1) * y5 / 4.0;
    EXPECT_NEAR(Y[k - 1], y, 1e-15);
    const double p = kc * y5 <= bpc ? g(y) : std::min(g(y), kc * y);
    EXPECT_NEAR(P[k - 1], p, 1e-9 * v.pc);
  }
  const double fractions[] = {0.5, 0.55, 0.6};
  for (int k = 6; k <= 8; ++k) {
    const double y = fractions[k - 6] * yp;
    EXPECT_NEAR(Y[k - 1], y, 1e-15);
    EXPECT_NEAR(P[k - 1], g(y), 1e-9 * v.pc);
  }
  EXPECT_NEAR(Y[8], 0.7 * yp, 1e-15);
  EXPECT_NEAR(P[8], 0.936 * v.Ac * v.pc - 0.085 * v.pc / v.yc * 0.1 * yp, 1e-9 * v.pc);
  EXPECT_NEAR(P[9], std::max(0.0, 0.936 * v.Ac * v.pc - 0.102 * v.pc * yp / v.yc), 1e-9 * v.pc);
  EXPECT_NEAR(Y[9], 1.8 * yp, 1e-15);
  EXPECT_EQ(P[10], P[9]);
  EXPECT_EQ(Y[10], 1000.0);
}

TEST(PYRCK, AboveTheScourLevelNoResistance) {
  const std::vector<double> zl{0.0, 100.0};
  const std::vector<double> sul{150.0, 150.0};
  std::array<double, 11> P{};
  std::array<double, 11> Y{};
  std::int32_t ierr = -1;
  burmet::PYRCK(2, zl, sul, 10.0, 2.0, 0, 1.0, 2.0, 0, P, Y, ierr);
  EXPECT_EQ(ierr, 0);
  for (int k = 1; k <= 10; ++k) {
    EXPECT_EQ(P[k - 1], 0.0);
    EXPECT_DOUBLE_EQ(Y[k - 1], 0.01 * (k - 1));
  }
  EXPECT_EQ(Y[10], 2000.0);
}

// Stiff clay through API87: the run's units to kilonewtons and metres and back, the clay list kept. The
// same soil (strength 150 kPa, 10 kN/m3, 5 m deep, a 1 m pile) in kilopascals and metres and in megapascals
// and millimetres, against the stiff-clay curve in kilonewtons and metres.
struct UnitCase {
  double atmprs;   // atmospheric pressure in the run's stress unit
  double gamwat;   // unit weight of water in the run's units
  double stress;   // run's stress unit per kilopascal
  double length;   // run's length unit per metre
  std::int32_t icyc;
};
class API87StiffClayUnits : public testing::TestWithParam<UnitCase> {};
TEST_P(API87StiffClayUnits, CurveInTheRunsUnits) {
  const UnitCase& u = GetParam();
  CurveRun r;
  r.s().ATMPRS = u.atmprs;
  r.s().GAMWAT = u.gamwat;
  r.s().SUSTIF = 100.0 * u.stress;
  r.s().DIAM(1) = 1.0 * u.length;
  r.s().DLARGE = 1000.0 * u.length;
  if (u.icyc == 1) r.s().ZCYC = 100.0 * u.length;
  r.clay(150.0 * u.stress, 5.0 * u.length, 10.0 * u.stress / u.length);
  const double su_before = r.s().CLYLST(1, burmet::kClySu);
  const double depth_before = r.s().CLYLST(2, burmet::kClyDepth);
  call(r, burmet::API87);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 21);
  EXPECT_EQ(r.s().CLYLST(1, burmet::kClySu), su_before);
  EXPECT_EQ(r.s().CLYLST(2, burmet::kClyDepth), depth_before);
  const std::vector<double> zl{0.0, 100.0};
  const std::vector<double> sul{150.0, 150.0};
  std::array<double, 11> P{};
  std::array<double, 11> Y{};
  std::int32_t ierr = -1;
  burmet::PYRCK(2, zl, sul, 10.0, 1.0, u.icyc, 5.0, 0.0, 0, P, Y, ierr);
  ASSERT_EQ(ierr, 0);
  // Force per unit length over the 1 m diameter is kilopascals. 1e-6: the conversion factors 101.3 and
  // 10.13 are single-precision constants.
  for (int k = 2; k <= 11; ++k) {
    const double p = P[static_cast<std::size_t>(k - 1)] * u.stress;
    const double y = Y[static_cast<std::size_t>(k - 1)] * u.length;
    EXPECT_NEAR(r.py_p(kOriginSlot + k - 1), p, 1e-6 * std::abs(p)) << "point " << k;
    EXPECT_NEAR(r.py_y(kOriginSlot + k - 1), y, 1e-6 * y) << "point " << k;
  }
}
INSTANTIATE_TEST_SUITE_P(Units, API87StiffClayUnits,
                         testing::Values(UnitCase{101.3, 10.0, 1.0, 1.0, 0}, UnitCase{0.1013, 1.0e-5, 1.0e-3, 1000.0, 0},
                                         UnitCase{0.1013, 1.0e-5, 1.0e-3, 1000.0, 1}));

TEST(API87, StrengthAtTheStiffLimitIsSoft) {
  CurveRun r;
  r.clay(100.0, 5.0, 10.0);
  call(r, burmet::API87);
  EXPECT_EQ(r.c().NPY(1, 1), 9);
  CurveRun above;
  above.clay(100.0001, 5.0, 10.0);
  call(above, burmet::API87);
  EXPECT_EQ(above.c().NPY(1, 1), 21);
}

// The 1974 sand curve (API 1984): the parabola p = C y^(1/n) through (ym, pm) and (yu, pu) with its
// straight start k X y / D up to yk.
TEST(API84, SandParabolaWithItsStraightStart) {
  CurveRun r;
  r.sand(35.0, 5.0, 10.0);
  call(r, burmet::API84);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 13);
  double ps = 0.0;
  std::int32_t ierr = 0;
  burmet::APILAT(1984, 0.0, 0.5, 35.0, 5.0, 50.0, 10.0, 1.0, 0, ps, ierr);
  const double A = static_cast<double>(0.88f);  // X/D = 5, static
  const double B = static_cast<double>(0.50f);
  const double D = 1.0;
  const double X = 5.0;
  const double pu = A * ps;
  const double pm = B * ps;
  const double k = 1628.0 * 10.0;
  const double ym = D / 60.0;
  const double yu = 3.0 * D / 80.0;
  const double m = (pu - pm) / (yu - ym);
  const double n = pm / (m * ym);
  const double C = pm / std::pow(ym, 1.0 / n);
  const double yk = std::pow(C / (k * X / D), n / (n - 1.0));
  ASSERT_LT(yk, ym);
  const double h = (ym - yk) / 3.0;
  const double ys[] = {yk, yk + h, yk + 2.0 * h, ym, yu};
  const double ps_[] = {k * X * yk / D, C * std::pow(yk + h, 1.0 / n), C * std::pow(yk + 2.0 * h, 1.0 / n), pm, pu};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(r.py_y(13 + i), ys[i], 1e-9 * ys[i]) << "slot " << 13 + i;
    EXPECT_NEAR(r.py_p(13 + i), ps_[i], 1e-9 * ps_[i]) << "slot " << 13 + i;
  }
  EXPECT_NEAR(C * std::pow(yk, 1.0 / n), k * X * yk / D, 1e-9 * pm);  // the start meets the parabola
  EXPECT_EQ(r.py_y(18), 1000.0);
}

// Where the straight start k X y / D meets the parabola only beyond ym, the curve starts at (ym, pm).
TEST(API84, StraightStartBeyondYmLeavesThreePoints) {
  CurveRun r;
  r.sand(30.0, 0.1, 10.0);
  r.s().SIGZRES(1) = 10.0;  // a surface load raises the resistance, not the modulus k
  r.s().DSIGZ(1) = 9.0;
  call(r, burmet::API84);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 7);
  double ps = 0.0;
  std::int32_t ierr = 0;
  burmet::APILAT(1984, 0.0, 0.5, 30.0, 0.1, 10.0, 10.0, 1.0, 0, ps, ierr);
  // X/D = 0.1 between the first two rows of the static tables.
  const double A = static_cast<double>(2.91f) + 0.1 * (static_cast<double>(2.10f) - static_cast<double>(2.91f));
  const double B = static_cast<double>(2.15f) + 0.1 * (static_cast<double>(1.54f) - static_cast<double>(2.15f));
  const double pu = A * ps;
  const double pm = B * ps;
  const double k = 543.0 * 10.0;  // phi at most 30
  const double ym = 1.0 / 60.0;
  const double yu = 3.0 / 80.0;
  const double n = pm / ((pu - pm) / (yu - ym) * ym);
  const double C = pm / std::pow(ym, 1.0 / n);
  const double yk = std::pow(C / (k * 0.1), n / (n - 1.0));
  ASSERT_GT(yk, ym);
  EXPECT_NEAR(r.py_y(13), ym, 1e-15);
  EXPECT_NEAR(r.py_p(13), pm, 1e-9 * pm);
  EXPECT_NEAR(r.py_y(14), yu, 1e-15);
  EXPECT_NEAR(r.py_p(14), pu, 1e-9 * pu);
  EXPECT_EQ(r.py_y(15), 1000.0);
  EXPECT_EQ(r.py_p(15), r.py_p(14));
}

// The 1984 sand modulus at exactly 30 degrees is the loose-sand value 543 x GAMWAT ("543 when PHIR <= 30"),
// not the medium 1628. Worked by hand from the formulas for PHIR = 30, X = 5, D = 1, SIGV = 50 (10 x 5),
// GAMWAT = 10, static: APILAT with the single-precision constants (pi 3.14159, 0.7853975, K0 0.4) gives the
// shallow pus = 611.25783097 below the deep pud = 1437.23, so ps = 611.25783097; at X/D = 5 the tables give
// A = 0.88 (0.8799999952) and B = 0.50, so pu = 537.9069, pm = 305.6289; ym = 1/60, yu = 3/80,
// n = pm (yu - ym) / (ym (pu - pm)) = 1.644736863; with k = 5430:
// yk = (pm D / (k X ym^(1/n)))^(n/(n-1)) = 0.0061248194480 (below ym, so the straight start is kept) and
// pk = k X yk / D = 166.288848012. (With k = 16280 the point would be (0.000372072, 30.2867).)
TEST(API84, SandModulusAtExactlyThirtyDegreesIsTheLooseValue) {
  CurveRun r;
  r.sand(30.0, 5.0, 10.0);
  call(r, burmet::API84);
  ASSERT_EQ(r.s().IERR, 0) << r.log();
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 13);
  EXPECT_NEAR(r.py_y(13), 0.0061248194479609, 1e-12);
  EXPECT_NEAR(r.py_p(13), 166.28884801213843, 1e-8);
  EXPECT_NEAR(r.py_y(16), 1.0 / 60.0, 1e-15);
  EXPECT_NEAR(r.py_p(16), 305.62891548581615, 1e-8);
}

// The cyclic stiff-clay curve's initial modulus kc = 0.4 kx, where the straight start cuts the parabola
// (kc y5 > Bpc). Worked by hand for a uniform strength 150 kPa, H = ZZ - ZSCR = 0.5 m, b = 1 m,
// GAM = 10 kN/m3: H/b = 0.5 gives As = 0.2 + 0.5 (0.42 - 0.2) = 0.31 and Ac = 0.2 + 0.5 (0.28 - 0.2) = 0.24;
// the strength lies in 95.8..191.6, so kx = 271500 H = 135750 and eps50 = 0.005, yc = 0.005;
// pct = 2 x 150 + 10 x 0.5 + 2.83 x 150 x 0.5 = 517.25 < pcd = 11 x 150 = 1650, so pc = 517.25 and
// Bpc = Ac pc = 124.14; yp = 4.1 As yc = 0.006355, y5 = 0.45 yp = 0.00285975, dy = y5/4 = 0.0007149375;
// kc = 54300 and kc y5 = 155.28 > Bpc, so p = min(g(y), kc y): at dy, 2 dy, 3 dy kc y = 38.82110625,
// 77.6422125, 116.46331875 lie below g = 63.667, 102.195, 120.261; at y5 the parabola's top Bpc = 124.14.
TEST(PYRCK, CyclicStraightStartIsFourTenthsOfTheStaticModulus) {
  const std::vector<double> zl{0.0, 100.0};
  const std::vector<double> sul{150.0, 150.0};
  std::array<double, 11> P{};
  std::array<double, 11> Y{};
  std::int32_t ierr = -1;
  burmet::PYRCK(2, zl, sul, 10.0, 1.0, 1, 0.5, 0.0, 0, P, Y, ierr);
  ASSERT_EQ(ierr, 0);
  const double want_y[] = {0.0, 0.0007149375, 0.001429875, 0.0021448125, 0.00285975};
  const double want_p[] = {0.0, 38.82110625, 77.6422125, 116.46331875, 124.14};
  for (int k = 0; k < 5; ++k) {
    EXPECT_NEAR(Y[static_cast<std::size_t>(k)], want_y[k], 1e-15) << "point " << k + 1;
    EXPECT_NEAR(P[static_cast<std::size_t>(k)], want_p[k], 1e-9) << "point " << k + 1;
  }
}

struct ScourCase {
  void (*method)(burmet::BurmetContext&, std::int32_t&, std::int32_t&);
};
class ApiAtScourBottom : public testing::TestWithParam<ScourCase> {};
TEST_P(ApiAtScourBottom, ThreePointZeroCurve) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().DEPTH(1) = 0.0;
  call(r, GetParam().method);
  EXPECT_EQ(r.s().IERR, 0);
  burmet_test::expect_contract(r.c(), Kind::PY, 1, 1, 3);
  EXPECT_EQ(r.py_y(13), 1000.0);
  EXPECT_EQ(r.py_p(13), 0.0);
}
INSTANTIATE_TEST_SUITE_P(Methods, ApiAtScourBottom,
                         testing::Values(ScourCase{burmet::API84}, ScourCase{burmet::API87},
                                         ScourCase{burmet::ISO04}, ScourCase{burmet::MODMAT}));

TEST(ISO04, ResistanceFailureReportedUnderApi87) {
  CurveRun r;
  r.clay(20.0, 3.0, 8.0);
  r.s().DEPTH(1) = 5.0e-7;  // below the scour bottom, but less than the resistance routine's least depth
  call(r, burmet::ISO04);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** SR/API87 : ERROR FROM SR/APILAT  NL,ND,IERR=    1    1    2\n"),
            std::string::npos)
      << r.log();
  EXPECT_EQ(r.c().NPY(1, 1), 0);
}

TEST(MODMAT, ResistanceFailureNamesModmat) {
  CurveRun r;
  r.clay(0.0, 3.0, 8.0);  // neither strength nor friction
  call(r, burmet::MODMAT);
  EXPECT_EQ(r.s().IERR, 1);
  EXPECT_NE(r.log().find("\n **** MODMAT : ERROR FROM SR/APILAT  NL,ND,IERR=    1    1    1\n"), std::string::npos)
      << r.log();
}

TEST(INTPOL, TableRules) {
  const std::vector<double> x{0.0, 1.0, 3.0};
  const std::vector<double> y{10.0, 20.0, 40.0};
  double v = 0.0;
  std::int32_t ierr = -1;
  burmet::INTPOL(3, 1, x, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(v, 30.0);
  burmet::INTPOL(3, 1, x, y, 1.0, v, ierr);
  EXPECT_EQ(v, 20.0);
  burmet::INTPOL(3, 1, x, y, -5.0, v, ierr);
  EXPECT_EQ(v, 10.0);
  burmet::INTPOL(3, 1, x, y, 7.0, v, ierr);
  EXPECT_EQ(v, 40.0);
  const std::vector<double> xd{3.0, 1.0, 0.0};
  burmet::INTPOL(3, -1, xd, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_DOUBLE_EQ(v, 15.0);
  burmet::INTPOL(3, 1, xd, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 2);
  EXPECT_EQ(v, 1.0e10);
  burmet::INTPOL(3, -1, x, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 3);
  burmet::INTPOL(3, 0, x, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 1);
  EXPECT_EQ(v, 1.0e10);
  const std::vector<double> flat{0.0, 0.0, 3.0};
  burmet::INTPOL(3, 1, flat, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 2);
  burmet::INTPOL(1, 1, x, y, 2.0, v, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(v, 10.0);
  const std::vector<double> big(401, 1.0);
  burmet::INTPOL(401, 1, big, big, 2.0, v, ierr);
  EXPECT_EQ(ierr, 4);
  EXPECT_EQ(v, 1.0e10);
}

}  // namespace
