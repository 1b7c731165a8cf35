#include "terlan/model/pile_tip.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/soil_data.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The widened single-precision constants of the tip modulus, written out as the values they widen to.
constexpr double kFactor13 = 1.2999999523162842;
constexpr double kTwelfth = 0.0833333358168602;

void expect_rel(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-12 * std::abs(want)) << what;
}

// One pile of `nel` elements in memory, as CRNF12 hands it to PILTIP and SDISPN: nodes from the head at
// level 0 straight down to level `length` (or along the direction given), one section, one soil layer
// under all nodes.
struct TipPile {
  terlantest::TerlanRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  terlan::PILREC* rec = nullptr;
  terlan::PILGEO* geo = nullptr;
  terlan::SECTAB* sec = nullptr;
  terlan::SOILCV* soil = nullptr;
  std::int32_t nel = 4;

  explicit TipPile(std::int32_t elements = 4, std::int32_t ictip = 2) : nel(elements) {
    auto& ctx = run.ctx;
    ctx.pilrec = std::make_unique<terlan::PILREC>();
    ctx.pilgeo = std::make_unique<terlan::PILGEO>();
    ctx.sectab = std::make_unique<terlan::SECTAB>();
    ctx.soilcv = std::make_unique<terlan::SOILCV>();
    rec = ctx.pilrec.get();
    geo = ctx.pilgeo.get();
    sec = ctx.sectab.get();
    soil = ctx.soilcv.get();
    rc.NPH = 1;
    rc.LAYER = 1;
    rc.NEL(1) = nel;
    rc.ICTIP(1) = ictip;
    run.ctx.pforce.SCOURL(1) = 0.0;
    section(1, 1.5, 2.0e7, 3.0e6, 1.2e6);
    soil_layer(1, 4000.0, 0.3);
    for (std::int32_t e = 1; e <= nel; ++e) {
      rec->ICRSEL(e) = 1;
      rec->DIAEL(e) = 1.5;
    }
    direction(0.0, 0.0, 20.0);
  }
  void section(std::int32_t c, double d, double EA, double EI, double GJ) {
    sec->SECT(c, terlan::seccol::kDiameter) = d;
    sec->SECT(c, terlan::seccol::kAxial) = EA;
    sec->SECT(c, terlan::seccol::kBending) = EI;
    sec->SECT(c, terlan::seccol::kTorsion) = GJ;
  }
  void soil_layer(std::int32_t l, double E, double nu) {
    soil->LAYVAL(4, l) = E;
    soil->LAYVAL(5, l) = nu;
    for (std::int32_t n = 1; n <= nel + 1; ++n) rec->LAYNOD(n) = l;
  }
  // Nodes evenly from (0, 0, 0) to (dx, dy, dz).
  void direction(double dx, double dy, double dz) {
    for (std::int32_t n = 1; n <= nel + 1; ++n) {
      const double f = static_cast<double>(n - 1) / nel;
      geo->XNOD(n, 1) = f * dx;
      geo->YNOD(n, 1) = f * dy;
      geo->ZNOD(n, 1) = f * dz;
    }
  }
  std::int32_t piltip() {
    return run.ends_with([&] { terlan::PILTIP(run.ctx, 1); });
  }
};

// Independent closed forms: the soil modulus under the tip and Hetenyi's head flexibility of a
// semi-infinite beam on an elastic foundation of that modulus.
struct TipClosedForm {
  double k, lam, a, b, c;
  TipClosedForm(double E, double nu, double D, double EI) {
    k = kFactor13 * E * std::pow(E * D * D * D * D / EI, kTwelfth) / (1.0 - nu * nu);
    lam = std::pow(k / (4.0 * EI), 0.25);
    a = 2.0 * lam / k;
    b = 2.0 * lam * lam / k;
    c = 4.0 * lam * lam * lam / k;
  }
};

TEST(PILTIP, SpringsInvertTheSemiInfiniteBeamFlexibility) {
  TipPile p;
  ASSERT_EQ(p.piltip(), -9999);
  EXPECT_EQ(p.rc.IERR, 0);
  const TipClosedForm f(4000.0, 0.3, 1.5, 3.0e6);
  const double k11 = p.rec->TIPSPR(1), k12 = p.rec->TIPSPR(5), k22 = p.rec->TIPSPR(3);
  // [[k11, k12], [k12, k22]] x [[a, b], [b, c]] = I.
  EXPECT_NEAR(k11 * f.a + k12 * f.b, 1.0, 1e-12);
  EXPECT_NEAR(k11 * f.b + k12 * f.c, 0.0, 1e-12);
  EXPECT_NEAR(k12 * f.a + k22 * f.b, 0.0, 1e-12);
  EXPECT_NEAR(k12 * f.b + k22 * f.c, 1.0, 1e-12);
  EXPECT_EQ(p.rec->TIPSPR(4), -p.rec->TIPSPR(5));
  EXPECT_GT(p.rec->TIPSPR(4), 0.0);
}

TEST(PILTIP, AxialAndTorsionalSpringsAndTipFactors) {
  TipPile p;
  ASSERT_EQ(p.piltip(), -9999);
  const double E = 4000.0, nu = 0.3, D = 1.5, EA = 2.0e7, GJ = 1.2e6, z = 20.0;
  const double kA = M_PI * E / (3.0 * (1.0 + nu));
  const double G = E / (2.0 * (1.0 + nu));
  expect_rel(p.rec->TIPSPR(2), std::sqrt(kA * EA), "axial spring");
  expect_rel(p.rec->TIPSPR(6), std::sqrt(M_PI * D * D * G * GJ), "torsional spring");
  const TipClosedForm f(E, nu, D, 3.0e6);
  expect_rel(p.geo->TIPFAC(1, 1), std::exp(-std::sqrt(kA / EA) * z), "axial factor");
  expect_rel(p.geo->TIPFAC(2, 1), std::exp(-std::sqrt(M_PI * D * D * G / GJ) * z), "torsional factor");
  expect_rel(p.geo->TIPFAC(3, 1), std::exp(-f.lam * z), "lateral factor");
}

// The depth of the tip factors is counted from the pile's scour level.
TEST(PILTIP, TipFactorDepthBelowScour) {
  TipPile p;
  p.run.ctx.pforce.SCOURL(1) = 4.0;
  ASSERT_EQ(p.piltip(), -9999);
  const double kA = M_PI * 4000.0 / (3.0 * 1.3);
  expect_rel(p.geo->TIPFAC(1, 1), std::exp(-std::sqrt(kA / 2.0e7) * 16.0), "axial factor");
}

TEST(PILTIP, TipCodeZeroHasNoSprings) {
  TipPile p(2, 0);
  ASSERT_EQ(p.piltip(), -9999);
  for (std::int32_t i = 1; i <= 6; ++i) EXPECT_EQ(p.rec->TIPSPR(i), 0.0) << i;
  EXPECT_GT(p.geo->TIPFAC(1, 1), 0.0);
}

// A negative tip code -k takes section, diameter and soil of element k - 1 and node k; it has no axial
// tip spring.
TEST(PILTIP, NegativeTipCodeTakesUpperElement) {
  TipPile p(4, -3);
  p.section(2, 1.0, 5.0e6, 8.0e5, 3.0e5);
  p.rec->ICRSEL(2) = 2;
  p.rec->DIAEL(2) = 1.0;
  p.soil->LAYVAL(4, 2) = 9000.0;
  p.soil->LAYVAL(5, 2) = 0.25;
  p.rec->LAYNOD(3) = 2;
  ASSERT_EQ(p.piltip(), -9999);
  const TipClosedForm f(9000.0, 0.25, 1.0, 8.0e5);
  EXPECT_NEAR(p.rec->TIPSPR(1) * f.a + p.rec->TIPSPR(5) * f.b, 1.0, 1e-12);
  EXPECT_NEAR(p.rec->TIPSPR(5) * f.b + p.rec->TIPSPR(3) * f.c, 1.0, 1e-12);
  EXPECT_EQ(p.rec->TIPSPR(2), 0.0);
  const double G = 9000.0 / 2.5;
  expect_rel(p.rec->TIPSPR(6), std::sqrt(M_PI * 1.0 * G * 3.0e5), "torsional spring");
  // Node 3 lies at level 10.
  expect_rel(p.geo->TIPFAC(3, 1), std::exp(-f.lam * 10.0), "lateral factor");
}

struct DirectionCase {
  const char* name;
  double dx, dy, dz;
  std::array<double, 9> trmat;
};
void PrintTo(const DirectionCase& c, std::ostream* os) { *os << c.name; }
class PILTIPTransformation : public testing::TestWithParam<DirectionCase> {};

TEST_P(PILTIPTransformation, RowsAndTranspose) {
  const DirectionCase& c = GetParam();
  TipPile p(2, 0);
  p.direction(c.dx, c.dy, c.dz);
  ASSERT_EQ(p.piltip(), -9999);
  for (std::int32_t m = 1; m <= 9; ++m) {
    EXPECT_NEAR(p.geo->TRMAT(m, 1), c.trmat[static_cast<std::size_t>(m - 1)], 1e-7) << m;
  }
  for (std::int32_t k = 1; k <= 3; ++k) {
    for (std::int32_t j = 1; j <= 3; ++j) EXPECT_EQ(p.geo->TRMATT(3 * (k - 1) + j, 1), p.geo->TRMAT(3 * (j - 1) + k, 1));
  }
  // Row 3 is the unit vector from head to tip.
  const double l = std::sqrt(c.dx * c.dx + c.dy * c.dy + c.dz * c.dz);
  EXPECT_NEAR(p.geo->TRMAT(7, 1), c.dx / l, 1e-15);
  EXPECT_NEAR(p.geo->TRMAT(8, 1), c.dy / l, 1e-15);
  EXPECT_NEAR(p.geo->TRMAT(9, 1), c.dz / l, 1e-15);
}

INSTANTIATE_TEST_SUITE_P(
    Piles, PILTIPTransformation,
    testing::Values(DirectionCase{"Vertical", 0, 0, 20, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
                    DirectionCase{"Inclined", 2.5, 0, 10,
                                  {0.9701425, 0, -0.2425356, 0, 1, 0, 0.2425356, 0, 0.9701425}},
                    DirectionCase{"AlongSecondAxis", 0, 8, 0, {1, 0, 0, 0, 0, -1, 0, 1, 0}},
                    DirectionCase{"AgainstSecondAxis", 0, -8, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}}),
    [](const testing::TestParamInfo<DirectionCase>& i) { return std::string(i.param.name); });

TEST(PILTIP, ZeroSoilModulusEndsRun) {
  TipPile p;
  p.soil_layer(1, 0.0, 0.3);
  EXPECT_EQ(p.piltip(), 1);
  const std::string text = "\n ERROR IN SR/PILTIP : ZERO SOIL MODULUS\n NP,ND,MAT,SOILM=    1    5    1 0.00000E+00\n";
  EXPECT_TRUE(contains(p.run.mlg(), text)) << p.run.mlg();
  EXPECT_TRUE(contains(p.run.lis(), text));
  EXPECT_TRUE(contains(p.run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
}

struct TipErrorCase {
  const char* name;
  double E, nu, EA, EI, GJ;
  double length;             // head to tip
  std::string messages;      // every ERRMSG line expected, in order
  bool ends;                 // the routine ends the run
  std::int32_t flag_after;   // IERR when the routine returns
  std::string warning;       // the warning line of 560, empty when none
};
void PrintTo(const TipErrorCase& c, std::ostream* os) { *os << c.name; }
class PILTIPErrors : public testing::TestWithParam<TipErrorCase> {};

TEST_P(PILTIPErrors, ReportedAndRunEndedAsTheirKindSays) {
  const TipErrorCase& c = GetParam();
  TipPile p;
  p.section(1, 1.5, c.EA, c.EI, c.GJ);
  p.soil_layer(1, c.E, c.nu);
  p.direction(0.0, 0.0, c.length);
  const std::int32_t code = p.piltip();
  EXPECT_EQ(code, c.ends ? 1 : -9999);
  if (!c.ends) {
    EXPECT_EQ(p.rc.IERR, c.flag_after);
  }
  const std::string mlg = p.run.mlg();
  EXPECT_TRUE(contains(mlg, c.messages)) << mlg;
  EXPECT_TRUE(contains(p.run.lis(), c.messages));
  if (!c.warning.empty()) {
    EXPECT_TRUE(contains(mlg, c.warning)) << mlg;
  }
  EXPECT_EQ(contains(mlg, "ERROR EXIT FROM TERLAN"), c.ends);
}

INSTANTIATE_TEST_SUITE_P(
    Checks, PILTIPErrors,
    testing::Values(
        TipErrorCase{"BendingStiffness", 4000, 0.3, 2e7, 0.0, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      510       1       0   0.000E+00\n", true, 1, ""},
        TipErrorCase{"PoissonAbove", 4000, 0.6, 2e7, 3e6, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      520       1       0   6.000E-01\n", true, 1, ""},
        TipErrorCase{"PoissonBelow", 4000, -0.1, 2e7, 3e6, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      520       1       0  -1.000E-01\n", true, 1, ""},
        TipErrorCase{"AxialStiffness", 4000, 0.3, 0.0, 3e6, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      530       1       0   0.000E+00\n", true, 1, ""},
        // All three section and soil checks are reported before the run ends.
        TipErrorCase{"AllThree", 4000, 0.7, 0.0, 0.0, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      510       1       0   0.000E+00\n"
                     "\n ***** ERROR MESSAGE :      520       1       0   7.000E-01\n"
                     "\n ***** ERROR MESSAGE :      530       1       0   0.000E+00\n",
                     true, 1, ""},
        // det = 1 / (Es EI) below 1e-30: reported, the routine completes, the flag stays set.
        TipErrorCase{"SingularFlexibility", 1e14, 0.3, 1e25, 1e17, 1e25, 20,
                     "\n ***** ERROR MESSAGE :      540       1       0 ", false, 1, ""},
        TipErrorCase{"ZeroLength", 4000, 0.3, 2e7, 3e6, 1.2e6, 0,
                     "\n ***** ERROR MESSAGE :      550       1       0   0.000E+00\n", true, 1, ""},
        // A lateral tip factor below 1e-30 is a warning: the flag is clear again.
        TipErrorCase{"VanishingLateralFactor", 1e4, 0.3, 2e7, 1.0, 1.2e6, 20,
                     "\n ***** ERROR MESSAGE :      560       1       3 ", false, 0,
                     "\n WARNING :  BAD PILE MODELLING  NP,J,COUPL=    1    3 "},
        // 540 and then 560 of the same pile: the warning leaves the flag of the error set.
        TipErrorCase{"SingularThenVanishingTorsion", 1e14, 0.3, 1e25, 1e17, 1e-3, 20,
                     "\n ***** ERROR MESSAGE :      540       1       0   1.087E-31\n"
                     "\n ***** ERROR MESSAGE :      560       1       2   0.000E+00\n",
                     false, 1, "\n WARNING :  BAD PILE MODELLING  NP,J,COUPL=    1    2   0.000E+00\n"}),
    [](const testing::TestParamInfo<TipErrorCase>& i) { return std::string(i.param.name); });

// The determinant of the lateral head flexibility is 1 / (Es EI); below 1e-30 it is reported and replaced
// by 1e-6, so that the springs are those of the flexibility scaled by 1e-6.
TEST(PILTIP, SingularFlexibilityReportedWithDeterminant) {
  TipPile p;
  p.section(1, 1.5, 1e25, 1e17, 1e25);
  p.soil_layer(1, 1e14, 0.3);
  ASSERT_EQ(p.piltip(), -9999);
  const TipClosedForm f(1e14, 0.3, 1.5, 1e17);
  const double det = f.c * f.a - f.b * f.b;
  expect_rel(det, 1.0 / (f.k * 1e17), "determinant");
  ASSERT_LE(det, 1e-30);
  EXPECT_TRUE(contains(p.run.mlg(), "\n ***** ERROR MESSAGE :      540       1       0   1.087E-31\n")) << det;
  expect_rel(p.rec->TIPSPR(1), f.c / 1e-6, "TIPSPR(1)");
  expect_rel(p.rec->TIPSPR(3), f.a / 1e-6, "TIPSPR(3)");
}

// A vanishing tip factor is replaced by 1e-30.
TEST(PILTIP, VanishingFactorReplaced) {
  TipPile p;
  p.section(1, 1.5, 2e7, 1.0, 1.2e6);
  p.soil_layer(1, 1e4, 0.3);
  ASSERT_EQ(p.piltip(), -9999);
  EXPECT_NEAR(p.geo->TIPFAC(3, 1), 1e-30, 1e-42);
}

// ---- SDISPN ----------------------------------------------------------------------------------------------

// The inclined pile of the two-pile example: node 2 a spring with a special x displacement of 0.02, node 3
// a special x displacement of 0.01; no soil displacement table.
TEST(SDISPN, SpecialDisplacementOfNodeWithoutSpringInPileAxes) {
  TipPile p(2, 0);
  p.direction(2.5, 0.0, 10.0);
  p.rec->SPV1(1, 2) = 5000.0;
  p.rec->SPV3(1, 2) = 0.02;
  p.rec->SPV3(1, 3) = 0.01;
  ASSERT_EQ(p.piltip(), -9999);
  terlan::SDISPN(p.run.ctx, 1);
  const double l = std::sqrt(2.5 * 2.5 + 100.0);
  const std::array<double, 3> want3 = {0.01 * 10.0 / l, 0.0, 0.01 * 2.5 / l};
  for (std::int32_t k = 1; k <= 3; ++k) {
    EXPECT_NEAR(p.rec->SDIMP(k, 3), want3[static_cast<std::size_t>(k - 1)], 1e-17) << k;
    EXPECT_EQ(p.rec->SDIMP(k, 2), 0.0) << k;
    EXPECT_EQ(p.rec->SDIMP(k, 1), 0.0) << k;
  }
  EXPECT_NEAR(p.rec->SDIMP(1, 3), 0.009701425, 1e-9);
  EXPECT_NEAR(p.rec->SDIMP(3, 3), 0.002425356, 1e-9);
}

// The weight per length of wall and contents, w = g_wall A + (pi D^2 / 4 - A) g_contents, acts along the
// accelerations, turned into pile axes.
TEST(SDISPN, WeightLoadsOfElementsInPileAxes) {
  TipPile p(2, 0);
  p.direction(2.5, 0.0, 10.0);
  p.sec->SECT(1, terlan::seccol::kArea) = 0.05;
  p.sec->SECT(1, terlan::seccol::kWallWeight) = 78.5;
  p.sec->SECT(1, terlan::seccol::kFluidWeight) = 10.0;
  p.rec->DIAEL(2) = 1.2;
  p.rc.ACCX = 0.5;
  p.rc.ACCY = -0.25;
  p.rc.ACCZ = 1.0;
  ASSERT_EQ(p.piltip(), -9999);
  terlan::SDISPN(p.run.ctx, 1);
  const double l = std::sqrt(2.5 * 2.5 + 100.0);
  const double c = 10.0 / l, s = 2.5 / l;
  for (std::int32_t e = 1; e <= 2; ++e) {
    const double D = e == 1 ? 1.5 : 1.2;
    const double w = 78.5 * 0.05 + (M_PI * D * D / 4.0 - 0.05) * 10.0;
    // Rows of the transformation: (c, 0, -s), (0, 1, 0), (s, 0, c).
    expect_rel(p.rec->ELLOAD(1, e), w * (c * 0.5 - s * 1.0), "ELLOAD 1");
    expect_rel(p.rec->ELLOAD(2, e), w * -0.25, "ELLOAD 2");
    expect_rel(p.rec->ELLOAD(3, e), w * (s * 0.5 + c * 1.0), "ELLOAD 3");
  }
}

// A soil displacement table of two levels, 0 and 20: x displacement 0 to 0.02, z 0.01 throughout, hole
// diameter 1.0 at the top to 2.0 at level 20.
struct TablePile : TipPile {
  TablePile() : TipPile(4, 0) {
    rc.NSDSP = 2;
    soil->SDLEV(1) = 0.0;
    soil->SDLEV(2) = 20.0;
    soil->SDVAL(1, 1) = 0.0;
    soil->SDVAL(1, 2) = 0.02;
    soil->SDVAL(3, 1) = 0.01;
    soil->SDVAL(3, 2) = 0.01;
    soil->SDVAL(4, 1) = 1.0;
    soil->SDVAL(4, 2) = 2.0;
    for (std::int32_t n = 1; n <= 5; ++n) rec->IDIANO(n) = 1;
    soil->PYDIAM(1) = 1.5;
  }
  void sdispn() {
    ASSERT_EQ(piltip(), -9999);
    terlan::SDISPN(run.ctx, 1);
  }
};

TEST(SDISPN, TableDisplacementsAndGapsBelowScourOnly) {
  TablePile p;
  p.run.ctx.pforce.SCOURL(1) = 6.0;
  for (std::int32_t n = 1; n <= 5; ++n) p.rec->SPV1(1, n) = 1.0;  // springs everywhere: no special values
  p.rec->SDIMP(1, 1) = 7.0;  // values of an earlier pass are replaced
  p.sdispn();
  for (std::int32_t n = 1; n <= 2; ++n) {  // levels 0 and 5 lie above the scour level
    for (std::int32_t k = 1; k <= 3; ++k) EXPECT_EQ(p.rec->SDIMP(k, n), 0.0) << n;
    EXPECT_EQ(p.rec->GAPND(n), 0.0) << n;
  }
  for (std::int32_t n = 3; n <= 5; ++n) {
    const double z = 5.0 * (n - 1);
    EXPECT_NEAR(p.rec->SDIMP(1, n), 0.001 * z, 1e-15) << n;
    EXPECT_EQ(p.rec->SDIMP(2, n), 0.0) << n;
    EXPECT_NEAR(p.rec->SDIMP(3, n), 0.01, 1e-15) << n;
    const double hole = 1.0 + z / 20.0;
    EXPECT_NEAR(p.rec->GAPND(n), std::max(0.0, (hole - 1.5) * 0.5), 1e-15) << n;
  }
}

// A gap of 1e-7 is no gap: the largest lateral displacement becomes 0.
TEST(SDISPN, TinyGapIsNoGap) {
  TablePile p;
  p.soil->SDVAL(4, 1) = 1.5 + 2e-7;
  p.soil->SDVAL(4, 2) = 1.5 + 2e-7;
  for (std::int32_t n = 1; n <= 5; ++n) p.rec->DMAXND(n) = 3.0;
  p.sdispn();
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_NEAR(p.rec->GAPND(n), 1e-7, 1e-15) << n;
    EXPECT_EQ(p.rec->DMAXND(n), 0.0) << n;
  }
}

// The line of slope K0 from the gap meets a two-segment p-y curve: (0, 0), (0.01, 1.0), (0.1, 1.5), the
// curve starting at slot 3, K0 = 200 (diameter 1). The gap g = 0.05 (hole 1.1, element diameter 1.0): the
// line p = 200 (u - 0.05) passes the first segment (it meets its extension at u = 0.1, beyond 0.01) and
// meets the second, p = 1.0 + (0.5 / 0.09)(u - 0.01), at u = (10 + 1 - 0.01 m) / (200 - m), m = 0.5 / 0.09.
struct GapCurvePile : TablePile {
  explicit GapCurvePile(std::int32_t origin = 3) {
    for (std::int32_t e = 1; e <= 4; ++e) rec->DIAEL(e) = 1.0;
    soil->PYDIAM(1) = 1.0;
    soil->SDVAL(4, 1) = 1.1;
    soil->SDVAL(4, 2) = 1.1;
    soil->PYSUM(2, 1, 1) = 200.0;
    soil->IPY0(1, 1) = origin;
    const std::array<std::pair<double, double>, 3> points = {{{0.0, 0.0}, {0.01, 1.0}, {0.1, 1.5}}};
    for (std::int32_t j = 0; j < 3 && origin + j <= 23; ++j) {
      soil->PYDSP(origin + j, 1, 1) = points[static_cast<std::size_t>(j)].first;
      soil->PYSTR(origin + j, 1, 1) = points[static_cast<std::size_t>(j)].second;
    }
  }
};

TEST(SDISPN, LargestDisplacementWhereGapLineMeetsCurve) {
  GapCurvePile p;
  p.sdispn();
  const double m = 0.5 / 0.09;
  const double u = (10.0 + 1.0 - 0.01 * m) / (200.0 - m);
  ASSERT_GT(u, 0.01);
  ASSERT_LT(u, 0.1);
  for (std::int32_t n = 1; n <= 5; ++n) {
    EXPECT_NEAR(p.rec->GAPND(n), 0.05, 1e-15) << n;
    expect_rel(p.rec->DMAXND(n), u, "DMAXND");
  }
}

// When no segment meets the line, the value stays as it was; a curve origin at the last slot has no
// segment at all, and no slot beyond the 23rd is read.
TEST(SDISPN, NoMeetingKeepsEarlierValue) {
  // Origin 2 scans one segment (slots 2 and 3), origin 22 only the segment of slots 22 and 23: both miss.
  for (const std::int32_t origin : {2, 22}) {
    GapCurvePile p(origin);
    for (std::int32_t n = 1; n <= 5; ++n) p.rec->DMAXND(n) = 0.75;
    p.sdispn();
    for (std::int32_t n = 1; n <= 5; ++n) EXPECT_EQ(p.rec->DMAXND(n), 0.75) << origin << " " << n;
  }
  GapCurvePile last(21);
  last.soil->IPY0(1, 1) = 23;
  for (std::int32_t n = 1; n <= 5; ++n) last.rec->DMAXND(n) = 0.5;
  last.sdispn();
  EXPECT_EQ(last.rec->DMAXND(1), 0.5);
}

}  // namespace
