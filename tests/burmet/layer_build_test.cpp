// Soil layer build: every value against hand calculations from the soil mechanics it stands for
// (effective stress by layers, the decay of the scoured overburden, Boussinesq's and Osterberg's
// surface-load stresses, the small-strain modulus correlations).
#include "burmet/layer_build.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "burmet/constants.hpp"
#include "burmet/input_reader.hpp"
#include "tests/burmet/burmet_input.hpp"

namespace {

using burmet_test::InputBuilder;
using burmet_test::ReaderRun;
constexpr double kPi = std::numbers::pi;
constexpr double kRel = 1e-9;  // the build is a handful of operations: agreement to rounding

void expect_rel(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, kRel * std::max(1.0, std::abs(want))) << what;
}

// The small case set straight into the control area (as READGE leaves it), for cases the input rules
// would not let through or that are easier to state as values.
struct BuildRun : ReaderRun {
  BuildRun() : ReaderRun("") {
    auto& v = s();
    v.FORFAC = v.LENFAC = 1.0;
    v.SFTPHI = v.SFSU = 1.0;
    v.NUMTYP = 2;
    v.NUMLAY = 2;
    v.NUMDIA = 2;
    v.DIAM(1) = 1.0;
    v.DIAM(2) = 2.0;
    v.MIDBOT = 1;
    v.GAMWAT = 10.0;
    v.ATMPRS = 101.3;
    v.ZWATER = -50.0;
    v.GAMPWP = 10.0;
    v.GAMTOT(1) = 20.0;
    v.PHI(1) = 35.0;
    v.GAMTOT(2) = 18.0;
    v.SU0(2) = 20.0;
    v.SU100(2) = 220.0;
    v.ZBOTM(1) = 10.0;
    v.ZBOTM(2) = 40.0;
    v.LAYCOD(burmet::kLayTyp, 1) = 1;
    v.LAYCOD(burmet::kLayTyp, 2) = 2;
    v.NUMTQZ = 2;
    v.ZTQZ(1) = 0.0;
    v.ZTQZ(2) = 40.0;
    v.POIS(1) = 0.30;
    v.POIS(2) = 0.45;
  }
};

double sand_g(double atm, double phi_deg, double sigma, double pois) {
  return 500.0 * atm * std::tan(phi_deg * kPi / 180.0) * std::sqrt(sigma / atm) / (1.0 + pois);
}

TEST(BUILDBRMT, SmallCaseAfterTheReaderMatchesHandCalculation) {
  ReaderRun run(InputBuilder().text());
  burmet::READGE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  burmet::BUILD_BRMT(*run.ctx);
  auto& s = run.s();
  ASSERT_EQ(s.IERR, 0) << run.log();
  // Water table above the surface: both layers submerged.
  const double g1 = 20.0 - 10.0, g2 = 18.0 - 10.0;
  const double sig1 = g1 * 5.0;                       // mid-point of 0..10
  const double sig2 = g1 * 10.0 + g2 * 15.0;          // mid-point of 10..40
  const double su2 = 20.0 + (220.0 - 20.0) / 100.0 * 25.0;
  expect_rel(s.ZLAY(1), 5.0, "ZLAY 1");
  expect_rel(s.ZLAY(2), 25.0, "ZLAY 2");
  expect_rel(s.GAMEFF(1), g1, "GAMEFF 1");
  expect_rel(s.GAMEFF(2), g2, "GAMEFF 2");
  expect_rel(s.SIGZRES(1), sig1, "SIGZRES 1");
  expect_rel(s.SIGZRES(2), sig2, "SIGZRES 2");
  EXPECT_EQ(s.SIGZRES(2), 220.0);
  expect_rel(s.SURED(1), 0.0, "SURED 1");
  expect_rel(s.SURED(2), su2, "SURED 2");
  expect_rel(s.PHIR(1), 35.0, "PHIR 1");
  expect_rel(s.DEPTH(1), 5.0, "DEPTH 1");
  expect_rel(s.DEPTH(2), 25.0, "DEPTH 2");
  EXPECT_EQ(s.DSIGZ(1), 0.0);
  ASSERT_EQ(s.NCLAY, 1);
  expect_rel(s.CLYLST(1, burmet::kClySu), su2, "clay SU");
  expect_rel(s.CLYLST(1, burmet::kClyDepth), 25.0, "clay DEPTH");
  expect_rel(s.CLYLST(1, burmet::kClyZlay), 25.0, "clay ZLAY");
  // Row at 0: governed by the sand layer; row at 40: by the clay, OCR from 4 SU / sigma.
  expect_rel(s.G0SOIL(1), sand_g(101.3, 35.0, sig1, 0.30), "G0SOIL 1");
  const double ocr = 4.0 * su2 / sig2;
  expect_rel(s.G0SOIL(2), su2 * (300.0 - 85.0 * std::sqrt(ocr - 1.0)), "G0SOIL 2");
  EXPECT_NEAR(s.G0SOIL(1), 19166.52, 0.01);
  EXPECT_NEAR(s.G0SOIL(2), 17892.71, 0.01);
}

struct WaterCase {
  const char* name;
  double zwater;
  double gameff;  // of the sand layer 0..10 (GAMTOT 20, GAMPWP 10)
};
class BUILDBRMTWater : public testing::TestWithParam<WaterCase> {};

TEST_P(BUILDBRMTWater, EffectiveUnitWeight) {
  BuildRun run;
  run.s().ZWATER = GetParam().zwater;
  burmet::BUILD_BRMT(*run.ctx);
  expect_rel(run.s().GAMEFF(1), GetParam().gameff, GetParam().name);
  // Stress at the mid-point 5: dry above the water table, submerged below it.
  const double zw = std::clamp(GetParam().zwater, 0.0, 5.0);
  expect_rel(run.s().SIGZRES(1), 20.0 * zw + 10.0 * (5.0 - zw), "SIGZRES");
}

INSTANTIATE_TEST_SUITE_P(Levels, BUILDBRMTWater,
                         testing::Values(WaterCase{"Inside", 4.0, (4.0 * 20.0 + 6.0 * 10.0) / 10.0},
                                         WaterCase{"AtTop", 0.0, 10.0}, WaterCase{"AtBottom", 10.0, 20.0},
                                         WaterCase{"Below", 60.0, 20.0}));

TEST(BUILDBRMT, BottomLevelCurvesUpdateTheStressOncePerLayer) {
  BuildRun run;
  run.s().MIDBOT = 2;
  burmet::BUILD_BRMT(*run.ctx);
  expect_rel(run.s().ZLAY(2), 40.0, "ZLAY");
  expect_rel(run.s().SIGZRES(1), 10.0 * 10.0, "SIGZRES 1");
  expect_rel(run.s().SIGZRES(2), 10.0 * 10.0 + 8.0 * 30.0, "SIGZRES 2");
}

TEST(BUILDBRMT, GeneralScourOnly) {
  BuildRun run;
  run.s().SCRGEN = 2.0;
  run.s().SCRLOC = 2.0;
  burmet::BUILD_BRMT(*run.ctx);
  // Hole width DIAM(1)/1000, no scoured overburden: plain effective stress from the general scour level.
  expect_rel(run.s().SIGZRES(1), 10.0 * (5.0 - 2.0), "SIGZRES 1");
  expect_rel(run.s().DEPTH(1), 5.0 - 2.0, "DEPTH 1");
  expect_rel(run.s().DEPTH(2), 25.0 - 2.0, "DEPTH 2");
}

TEST(BUILDBRMT, LocalScourDecayIsZeroAtTheBottomAndTendsToTheScouredWeight) {
  BuildRun run;
  auto& s = run.s();
  s.MIDBOT = 2;
  s.SCRGEN = 0.0;
  s.SCRLOC = 4.0;
  s.SCRSLP = 30.0;
  s.ZBOTM(1) = 4.0;     // curve level at the local scour bottom
  s.ZBOTM(2) = 4000.0;  // far below it
  s.GAMTOT(2) = 20.0;
  s.PHI(2) = 30.0;
  s.SU0(2) = s.SU100(2) = 0.0;
  burmet::BUILD_BRMT(*run.ctx);
  const double sigscr = 10.0 * 4.0;  // submerged sand between 0 and 4
  const double hole = 4.0 / std::tan(30.0 * kPi / 180.0);
  EXPECT_EQ(s.SIGZRES(1), 0.0);
  const double plain = 10.0 * (4000.0 - 4.0);
  const double decay = 1.0 - std::pow(static_cast<double>(0.31f), (4000.0 - 4.0) / hole);
  expect_rel(s.SIGZRES(2), plain + decay * sigscr, "SIGZRES 2");
  EXPECT_NEAR(s.SIGZRES(2) - plain, sigscr, 1e-9);
  expect_rel(s.DEPTH(2), std::min(3996.0 + 4.0, 3996.0 * (1.0 + 4.0 / hole)), "DEPTH 2");
  EXPECT_EQ(s.DEPTH(1), 0.0);
}

// The scoured overburden returns as 1 - 0.31^(depth below the scour bottom / hole width): one hole width
// down, 0.69 of it. Worked by hand: local scour 4 deep with a 45 degree slope, so the hole is 4 / tan 45 = 4
// wide; all soil submerged (10 effective), so SIGSCR = 20 x 4 - 4 x 10 = 40; the curve level of layer 2 (its
// bottom, 8) lies 4 below the scour bottom, one hole width: plain stress 20 x 4 - 4 x 10 = 40, and
// SIGZRES = 40 + (1 - 0.31) x 40 = 67.6, with the single-precision base 0.3100000023841858:
// 40 + 0.6899999976158142 x 40 = 67.59999990463257.
TEST(BUILDBRMT, ScouredOverburdenReturnsWithTheBaseThirtyOneHundredths) {
  BuildRun run;
  auto& s = run.s();
  s.MIDBOT = 2;
  s.SCRGEN = 0.0;
  s.SCRLOC = 4.0;
  s.SCRSLP = 45.0;
  s.ZBOTM(1) = 4.0;
  s.ZBOTM(2) = 8.0;
  s.GAMTOT(2) = 20.0;
  s.PHI(2) = 30.0;
  s.SU0(2) = s.SU100(2) = 0.0;
  burmet::BUILD_BRMT(*run.ctx);
  ASSERT_EQ(s.IERR, 0) << run.log();
  EXPECT_EQ(s.SIGZRES(1), 0.0);
  EXPECT_NEAR(s.SIGZRES(2), 67.59999990463257, 1e-9);
}

TEST(BUILDBRMT, LayerAboveTheLocalScourBottomCarriesNoStress) {
  BuildRun run;
  auto& s = run.s();
  s.SCRLOC = 6.0;
  s.SCRSLP = 45.0;
  s.QSURF = 30.0;
  burmet::BUILD_BRMT(*run.ctx);
  EXPECT_EQ(s.SIGZRES(1), 0.0);
  EXPECT_EQ(s.DSIGZ(1), 0.0);
  expect_rel(s.DEPTH(1), 5.0 - 6.0, "DEPTH 1");
  expect_rel(s.DSIGZ(2), 30.0, "DSIGZ 2");
}

TEST(BUILDBRMT, PointAndCircularLoadsFollowBoussinesq) {
  BuildRun run;
  auto& s = run.s();
  s.QSURF = 5.0;
  s.NUMFRC = 2;
  s.FRCLOD(1) = 1000.0;
  s.FRCDST(1) = 0.0;
  s.FRCLOD(2) = 500.0;
  s.FRCDST(2) = 4.0;
  s.QCIRC = 100.0;
  s.RCIRC = 3.0;
  burmet::BUILD_BRMT(*run.ctx);
  for (int nl = 1; nl <= 2; ++nl) {
    const double z = s.ZLAY(nl);
    // Point load P at horizontal distance r: 3 P z^3 / (2 pi R^5), R the distance from the load.
    auto point = [z](double p, double r) { return 3.0 * p * z * z * z / (2.0 * kPi * std::pow(std::hypot(r, z), 5)); };
    // Centre of a loaded circle of radius a: q (1 - z^3 / (a^2 + z^2)^(3/2)).
    const double circle = 100.0 * (1.0 - z * z * z / std::pow(9.0 + z * z, 1.5));
    const double want = 5.0 + point(1000.0, 0.0) + point(500.0, 4.0) + circle;
    expect_rel(s.DSIGZ(nl), want, "DSIGZ");
  }
  expect_rel(s.SIGZRES(1), 50.0 + s.DSIGZ(1), "SIGZRES 1");
}

// Osterberg's half-embankment: ramp of width a, crest of width b, stress under the crest's edge.
double osterberg(double q, double a, double b, double z) {
  const double alpha2 = std::atan(b / z);
  const double alpha1 = std::atan((a + b) / z) - alpha2;
  return q / kPi * ((a + b) / a * (alpha1 + alpha2) - b / a * alpha2);
}

struct StripCase {
  double z;
  double want;       // -1: Osterberg's formula by hand
  double tolerance;  // of `want`: 1e-9 for the exact QSTRIP/2 at the surface, half the last digit else
};
class BUILDBRMTStrip : public testing::TestWithParam<StripCase> {};

TEST_P(BUILDBRMTStrip, HalfEmbankmentStress) {
  BuildRun run;
  auto& s = run.s();
  s.MIDBOT = 2;
  s.SCRGEN = s.SCRLOC = 10.0;  // z measured from the general scour level
  s.ZBOTM(1) = 10.0 + GetParam().z;
  s.ZBOTM(2) = 200.0;
  s.QSTRIP = 100.0;
  s.AEMB = 5.0;
  s.BEMB = 5.0;
  s.PHI(2) = 30.0;
  s.SU0(2) = s.SU100(2) = 0.0;
  burmet::BUILD_BRMT(*run.ctx);
  ASSERT_TRUE(std::isfinite(s.DSIGZ(1)));
  if (GetParam().want < 0.0) {
    expect_rel(s.DSIGZ(1), osterberg(100.0, 5.0, 5.0, GetParam().z), "Osterberg");
  } else {
    EXPECT_NEAR(s.DSIGZ(1), GetParam().want, GetParam().tolerance);
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, BUILDBRMTStrip,
                         testing::Values(StripCase{0.0, 50.0, 1e-9}, StripCase{1e-6, 50.0, 1e-9},
                                         StripCase{1.0, 49.938, 5e-4}, StripCase{10.0, 35.242, 5e-4},
                                         StripCase{100.0, 4.755, 5e-4}, StripCase{1.0, -1, 0.0},
                                         StripCase{10.0, -1, 0.0}, StripCase{100.0, -1, 0.0},
                                         StripCase{150.0, -1, 0.0}));

TEST(BUILDBRMT, StripStressFallsWithDepth) {
  BuildRun run;
  auto& s = run.s();
  s.NUMLAY = 2;
  s.QSTRIP = 100.0;
  s.AEMB = 5.0;
  s.BEMB = 5.0;
  burmet::BUILD_BRMT(*run.ctx);
  EXPECT_LT(s.DSIGZ(1), 50.0);
  EXPECT_LT(s.DSIGZ(2), s.DSIGZ(1));
  EXPECT_GT(s.DSIGZ(2), 0.0);
}

// A layer bottom at the general scour level (curves at the bottom): z = 0 for the surface loads.
TEST(BUILDBRMT, SurfaceLoadsAtZeroDepthStayFinite) {
  for (const double radius : {2.0, 0.0}) {
    BuildRun run;
    auto& s = run.s();
    s.MIDBOT = 2;
    s.SCRGEN = s.SCRLOC = 10.0;
    s.NUMFRC = 1;
    s.FRCLOD(1) = 100.0;
    s.FRCDST(1) = 0.0;
    s.QCIRC = 50.0;
    s.RCIRC = radius;
    burmet::BUILD_BRMT(*run.ctx);
    ASSERT_TRUE(std::isfinite(s.SIGZRES(1)));
    ASSERT_TRUE(std::isfinite(s.DSIGZ(1)));
    EXPECT_EQ(s.DSIGZ(1), radius > 0.0 ? 50.0 : 0.0);
    EXPECT_TRUE(std::isfinite(s.G0SOIL(1)));
  }
}

TEST(BUILDBRMT, NegativeModulusInputAsksForAMultiple) {
  BuildRun run;
  auto& s = run.s();
  s.NUMTQZ = 4;
  s.ZTQZ(1) = 1.0;
  s.ZTQZ(2) = 2.0;
  s.ZTQZ(3) = 3.0;
  s.ZTQZ(4) = 90.0;  // below the last layer: governed by it
  s.G0SOIL(1) = 0.0;
  s.G0SOIL(2) = -2.0;
  s.G0SOIL(3) = 1234.0;
  s.POIS(1) = s.POIS(2) = s.POIS(4) = 0.3;
  burmet::BUILD_BRMT(*run.ctx);
  expect_rel(s.G0SOIL(1), sand_g(101.3, 35.0, 50.0, 0.3), "G");
  expect_rel(s.G0SOIL(2), 2.0 * s.G0SOIL(1), "2G");
  EXPECT_EQ(s.G0SOIL(3), 1234.0);
  const double ocr = 4.0 * 70.0 / 220.0;
  expect_rel(s.G0SOIL(4), 70.0 * (300.0 - 85.0 * std::sqrt(ocr - 1.0)), "last layer");
}

TEST(BUILDBRMT, ClayModulusWithGivenOcr) {
  BuildRun run;
  auto& s = run.s();
  s.OCR(2) = 20.0;  // taken as 10 at most: KG = 300 - 85 * 3 = 45, below 50
  burmet::BUILD_BRMT(*run.ctx);
  expect_rel(s.G0SOIL(2), 70.0 * 50.0, "G at OCR 10");
}

struct StrengthCase {
  const char* name;
  double su0_sand;
  double su0_clay;
  const char* first;
  const char* second;
};
class BUILDBRMTStrength : public testing::TestWithParam<StrengthCase> {};

TEST_P(BUILDBRMTStrength, StopsBeforeTheEquivalentDepth) {
  BuildRun run;
  auto& s = run.s();
  s.SU0(1) = GetParam().su0_sand;
  s.SU100(1) = GetParam().su0_sand;
  s.SU0(2) = GetParam().su0_clay;
  s.SU100(2) = GetParam().su0_clay;
  s.DEPTH(1) = -99.0;
  s.DEPTH(2) = -99.0;
  burmet::BUILD_BRMT(*run.ctx);
  EXPECT_EQ(s.IERR, 1);
  EXPECT_EQ(s.DEPTH(1), -99.0);
  EXPECT_EQ(s.DEPTH(2), -99.0);
  EXPECT_EQ(s.NCLAY, 0);
  const std::string want = std::string("\n") + GetParam().first + "\n" + GetParam().second + "\n";
  EXPECT_NE(run.log().find(want), std::string::npos) << run.log();
}

INSTANTIATE_TEST_SUITE_P(
    Errors, BUILDBRMTStrength,
    testing::Values(StrengthCase{"NegativeSu", 0.0, -10.0, " **** SR/BUILD : NEGATIVE SU VALUE CALCULATED",
                                 " LAY,TYP,SU0,SU100,ZLAY,SU=    2    2   -10.000   -10.000    25.000   -10.000"},
                    StrengthCase{"PhiAndSu", 10.0, 20.0, " **** SR/BUILD : BOTH PHI AND SU ARE NON-ZERO",
                                 " LAY,PHI,SU=    1    35.000    10.000"}),
    [](const testing::TestParamInfo<StrengthCase>& i) { return std::string(i.param.name); });

TEST(BUILDBRMT, NonPositiveUnitWeightOnlyWarns) {
  BuildRun run;
  run.s().GAMTOT(1) = 10.0;  // all of it taken by the pore-water pressure
  burmet::BUILD_BRMT(*run.ctx);
  EXPECT_EQ(run.s().IERR, 0);
  EXPECT_NE(run.log().find("\n WARNING FROM SR/BUILD : LAY,GAMEFF=    1     0.000\n"), std::string::npos)
      << run.log();
}

}  // namespace
