// Whole-pile responses through the iterations (soil springs, element solutions, head stiffness,
// convergence test and update together), checked against closed forms of beams and bars on springs:
// the Hetenyi flexibilities of a free lateral pile, the axial and torsional head stiffnesses of a bar on
// springs, the semi-infinite pile below a tip that continues it, second order moments, the softening of a
// yielded section and the plastic limits of the soil.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "terlan/model/pile_record.hpp"
#include "terlan/model/pile_tip.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/terlan/solve/iteration_harness.hpp"
#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

using solvetest::IterationHarness;
using solvetest::Matrix6;
using solvetest::Section;
using solvetest::Shape;
using solvetest::SoilCurves;
using solvetest::SolvePile;

double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

// The head stiffness HK of a pile on straight soil curves after one increment without load.
Matrix6 head_stiffness(const Shape& shape, const Section& section, const SoilCurves& soil, std::int32_t misc2 = 0,
                       bool semi_infinite_tip = false) {
  SolvePile pile(shape, section);
  pile.linear_soil(soil);
  pile.rc().MISC(2) = misc2;
  if (semi_infinite_tip) terlan::PILTIP(pile.ctx, 1);
  IterationHarness h(pile);
  EXPECT_TRUE(h.increment());
  return h.head_stiffness();
}

Matrix6 inverse(const Matrix6& k) {
  Matrix6 f{};
  EXPECT_TRUE(solvetest::invert6(k, f));
  return f;
}

// ---- Hetenyi: the free lateral pile -------------------------------------------------------------------------
//
// EI y'''' + k y = 0 on 0 <= x <= L, lambda^4 = k / 4EI, both ends free of moment and shear at the tip.
// With xi = L - x and u = lambda xi the solutions are the functions Y1 = cosh u cos u,
// Y2 = (cosh u sin u + sinh u cos u)/2, Y3 = sinh u sin u / 2, Y4 = (cosh u sin u - sinh u cos u)/4, with
// Y1' = -4 Y4, Y2' = Y1, Y3' = Y2, Y4' = Y3 and Y1(0) = 1, Y2..4(0) = 0. The free tip (y'' = y''' = 0 at
// u = 0) leaves y = a Y1 + b Y2, so that at the head (u = x = lambda L)
//   y''/lambda^2 = -4 (a Y3 + b Y4),  y'''/lambda^3 = -4 (a Y2 + b Y3),  det = Y3^2 - Y2 Y4 = (sh^2 - s^2)/8.
// A head shear P (|y'''| = P / EI, so |a Y2 + b Y3| = P lambda / k, a Y3 + b Y4 = 0) gives
//   y = (P lambda/k)(Y2 Y3 - Y1 Y4)/det      with Y2 Y3 - Y1 Y4 = (sh ch - s c)/4,
//   y' = lambda (P lambda/k)(4 Y4^2 + Y1 Y3)/det  with 4 Y4^2 + Y1 Y3 = (sh^2 + s^2)/4,
// and a head moment M (|a Y3 + b Y4| = M lambda^2 / k, a Y2 + b Y3 = 0) the rotation
//   y' = lambda (M lambda^2/k)(4 Y3 Y4 + Y1 Y2)/det  with 4 Y3 Y4 + Y1 Y2 = (sh ch + s c)/2.
// Hence, with x = lambda L and D = sinh^2 x - sin^2 x:
//   f11 = (2 lambda/k)(sinh x cosh x - sin x cos x)/D,  |f15| = (2 lambda^2/k)(sinh^2 x + sin^2 x)/D,
//   f55 = (4 lambda^3/k)(sinh x cosh x + sin x cos x)/D.
// For a long pile (D -> sinh^2 x, sh ch -> sh^2) f11 = 2 lambda/k, |f15| = 2 lambda^2/k, f55 = 4 lambda^3/k,
// whose inverse is K11 = 4 EI lambda^3, |K15| = 2 EI lambda^2, K55 = 2 EI lambda (using k = 4 EI lambda^4).
struct Hetenyi {
  double f11, f15, f55;
  Hetenyi(double k, double EI, double L) {
    const double lam = std::pow(k / (4.0 * EI), 0.25);
    const double x = lam * L;
    const double sh = std::sinh(x), ch = std::cosh(x), s = std::sin(x), c = std::cos(x);
    const double d = sh * sh - s * s;
    f11 = 2.0 * lam / k * (sh * ch - s * c) / d;
    f15 = 2.0 * lam * lam / k * (sh * sh + s * s) / d;
    f55 = 4.0 * lam * lam * lam / k * (sh * ch + s * c) / d;
  }
};

constexpr double kHetenyiK = 1e4, kHetenyiEI = 1e6;

Section hetenyi_section() {
  Section s;
  s.EI = kHetenyiEI;
  s.GA = 1e12;
  return s;
}
SoilCurves hetenyi_soil() {
  SoilCurves c;
  c.k_lat = kHetenyiK;
  c.k_ax = 2e4;
  c.G = 1e3 / solvetest::kPi;
  return c;
}

class HEADSTHetenyi : public testing::TestWithParam<double> {};

// Meshes of 25, 50 and 100 elements (the record holds at most 100): lambda h from 0.27 down to 0.022.
TEST_P(HEADSTHetenyi, FlexibilityOfTheFreePileConvergesInTheSquareOfTheElementLength) {
  const double L = GetParam();
  const double lam = std::pow(kHetenyiK / (4.0 * kHetenyiEI), 0.25);
  const Hetenyi exact(kHetenyiK, kHetenyiEI, L);
  std::vector<std::array<double, 3>> errors;
  for (const std::int32_t nel : {25, 50, 100}) {
    Shape shape;
    shape.nel = nel;
    shape.length = L;
    const Matrix6 K = head_stiffness(shape, hetenyi_section(), hetenyi_soil());
    // Both lateral planes alike; the coupling of translation 1 with rotation 5 opposite to that of 2 with 4.
    EXPECT_NEAR(K[0][0], K[1][1], 1e-12 * K[0][0]) << nel;
    EXPECT_NEAR(K[3][3], K[4][4], 1e-12 * K[4][4]) << nel;
    EXPECT_NEAR(K[0][4], -K[1][3], 1e-12 * std::abs(K[0][4])) << nel;
    EXPECT_GT(std::abs(K[0][4]), 0.0);
    const Matrix6 F = inverse(K);
    const std::array<double, 3> e = {rel(F[0][0], exact.f11), rel(std::abs(F[0][4]), exact.f15),
                                     rel(F[4][4], exact.f55)};
    errors.push_back(e);
    if (lam * L / nel <= 0.1) {
      EXPECT_LT(e[0], 0.005) << "f11, NEL " << nel;
      EXPECT_LT(e[1], 0.01) << "f15, NEL " << nel;
      EXPECT_LT(e[2], 0.005) << "f55, NEL " << nel;
    }
    if (L >= 30.0 && nel == 100) {
      EXPECT_LT(rel(K[0][0], 4.0 * kHetenyiEI * lam * lam * lam), 0.005);
      EXPECT_LT(rel(std::abs(K[0][4]), 2.0 * kHetenyiEI * lam * lam), 0.005);
      EXPECT_LT(rel(K[4][4], 2.0 * kHetenyiEI * lam), 0.005);
    }
  }
  for (std::size_t m = 0; m + 1 < errors.size(); ++m) {
    for (int j = 0; j < 3; ++j) {
      const double ratio = errors[m][j] / errors[m + 1][j];
      EXPECT_NEAR(ratio, 4.0, 0.4) << "value " << j << ", halving " << m << ": " << errors[m][j] << " -> "
                                   << errors[m + 1][j];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, HEADSTHetenyi, testing::Values(10.0, 30.0));

// Taken as computed (MISC(2) = 1) the stiffness is not quite symmetric; the asymmetry is a discretisation
// error and falls with the square of the element length.
TEST(HEADST, AsymmetryOfTheUnmirroredStiffnessFallsWithTheMesh) {
  std::vector<double> asym;
  for (const std::int32_t nel : {25, 50, 100}) {
    Shape shape;
    shape.nel = nel;
    shape.length = 10.0;
    const Matrix6 K = head_stiffness(shape, hetenyi_section(), hetenyi_soil(), 1);
    asym.push_back(std::abs(K[0][4] - K[4][0]) / std::sqrt(K[0][0] * K[4][4]));
  }
  for (std::size_t m = 0; m + 1 < asym.size(); ++m) {
    EXPECT_NEAR(asym[m] / asym[m + 1], 4.0, 0.8) << asym[m] << " -> " << asym[m + 1];
  }
}

// ---- Axial and torsional bars on springs ---------------------------------------------------------------------
//
// EA u'' = k_a u, mu^2 = k_a / EA, head at x = 0, tip at x = L; with xi = L - x, u = C1 cosh mu xi + C2 sinh
// mu xi, and the head force N0 = EA mu (C1 sinh mu L + C2 cosh mu L), u0 = C1 cosh mu L + C2 sinh mu L.
// - free tip (N = 0 at xi = 0: C2 = 0): K33 = EA mu tanh mu L;
// - fixed tip (u = 0 at xi = 0: C1 = 0): K33 = EA mu coth mu L;
// - tip spring Kb (EA mu C2 = Kb C1): K33 = EA mu (Kb + EA mu tanh mu L) / (EA mu + Kb tanh mu L).
// Torsion alike: GJ phi'' = k_t phi with the torque per length k_t phi = (pi D^2 / 2) x 2 G phi (the shear
// stress 2 G phi on the circumference pi D at the radius D/2), so mu_t^2 = pi D^2 G / GJ and, free tip,
// K66 = GJ mu_t tanh mu_t L.
constexpr double kAxEA = 2e7, kAxK = 2e4, kAxL = 50.0, kTorGJ = 1e6;

struct BarCase {
  const char* name;
  std::int32_t ictip;
  double k_tip;
  std::int32_t index;  // 2 axial, 5 torsion (0-based into HK)
  double (*exact)();
};

double mu() { return std::sqrt(kAxK / kAxEA); }
double torsion_g() { return 1e3 / solvetest::kPi; }  // k_t = pi D^2 G = 1e3 with D = 1
double mu_t() { return std::sqrt(solvetest::kPi * torsion_g() / kTorGJ); }
constexpr double kTipSpring = 6.324555320336759e5;  // about EA mu

void PrintTo(const BarCase& c, std::ostream* os) { *os << c.name; }
class HEADSTBar : public testing::TestWithParam<BarCase> {};

TEST_P(HEADSTBar, HeadStiffnessOfABarOnSprings) {
  const BarCase& c = GetParam();
  std::vector<double> errors;
  for (const std::int32_t nel : {20, 40, 80}) {
    Shape shape;
    shape.nel = nel;
    shape.length = kAxL;
    shape.ictip = c.ictip;
    Section section;
    section.EA = kAxEA;
    section.GJ = kTorGJ;
    SoilCurves soil;
    soil.k_lat = 1e4;
    soil.k_ax = kAxK;
    soil.k_tip = c.k_tip;
    soil.G = torsion_g();
    const Matrix6 K = head_stiffness(shape, section, soil);
    const double e = rel(K[c.index][c.index], c.exact());
    errors.push_back(e);
    // mu h and mu_t h are at most 0.08.
    EXPECT_LT(e, 0.001) << "NEL " << nel << ": " << K[c.index][c.index] << " against " << c.exact();
  }
  for (std::size_t m = 0; m + 1 < errors.size(); ++m) {
    EXPECT_NEAR(errors[m] / errors[m + 1], 4.0, 0.4) << errors[m] << " -> " << errors[m + 1];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Tips, HEADSTBar,
    testing::Values(BarCase{"AxialFreeTip", 0, 0.0, 2, [] { return kAxEA * mu() * std::tanh(mu() * kAxL); }},
                    BarCase{"AxialFixedTip", 1, 0.0, 2, [] { return kAxEA * mu() / std::tanh(mu() * kAxL); }},
                    BarCase{"AxialTipSpring", 0, kTipSpring, 2,
                            [] {
                              const double ea = kAxEA * mu(), t = std::tanh(mu() * kAxL);
                              return ea * (kTipSpring + ea * t) / (ea + kTipSpring * t);
                            }},
                    BarCase{"TorsionFreeTip", 0, 0.0, 5,
                            [] { return kTorGJ * mu_t() * std::tanh(mu_t() * kAxL); }}),
    [](const testing::TestParamInfo<BarCase>& i) { return std::string(i.param.name); });

// ---- The semi-infinite tip -----------------------------------------------------------------------------------
//
// Tip code 2 puts below the tip the springs of a semi-infinite continuation of the pile in a soil of modulus E
// and Poisson's ratio nu. When the shaft springs are those of the same soil, lateral Es = 1.3 E (E D^4 /
// EI)^(1/12) / (1 - nu^2), axial k_a = pi E / (3 (1 + nu)), torsion G = E / (2 (1 + nu)), the pile and its
// continuation are one semi-infinite pile whatever the length above the tip: K11 = 4 EI lambda^3,
// |K15| = 2 EI lambda^2, K55 = 2 EI lambda with lambda^4 = Es / 4EI (see the Hetenyi limit above),
// K33 = EA mu = sqrt(k_a EA) and K66 = GJ mu_t = sqrt(pi D^2 G GJ) (the long-bar limits, tanh -> 1).
class HEADSTSemiInfiniteTip : public testing::TestWithParam<std::int32_t> {};

TEST_P(HEADSTSemiInfiniteTip, MakesEveryLengthASemiInfinitePile) {
  const double L = GetParam();
  const double E = 1e4, nu = 0.3, D = 1.0;
  Section section;
  section.EI = 1e6;
  section.EA = 2e7;
  section.GJ = 1e6;
  const double es = 1.3 * E * std::pow(E * D * D * D * D / section.EI, 1.0 / 12.0) / (1.0 - nu * nu);
  const double ka = solvetest::kPi * E / (3.0 * (1.0 + nu));
  const double G = E / (2.0 * (1.0 + nu));
  const double lam = std::pow(es / (4.0 * section.EI), 0.25);
  Shape shape;
  shape.length = L;
  shape.ictip = 2;
  shape.nel = std::min<std::int32_t>(100, static_cast<std::int32_t>(std::ceil(lam * L / 0.1 / 5.0)) * 5 + 10);
  SoilCurves soil;
  soil.k_lat = es;
  soil.k_ax = ka;
  soil.E = E;
  soil.nu = nu;
  soil.G = G;
  ASSERT_LE(lam * L / shape.nel, 0.1);
  const Matrix6 K = head_stiffness(shape, section, soil, 0, true);
  EXPECT_LT(rel(K[0][0], 4.0 * section.EI * lam * lam * lam), 0.005) << K[0][0];
  EXPECT_LT(rel(std::abs(K[0][4]), 2.0 * section.EI * lam * lam), 0.005) << K[0][4];
  EXPECT_LT(rel(K[4][4], 2.0 * section.EI * lam), 0.005) << K[4][4];
  EXPECT_LT(rel(K[2][2], std::sqrt(ka * section.EA)), 0.005) << K[2][2];
  EXPECT_LT(rel(K[5][5], std::sqrt(solvetest::kPi * D * D * G * section.GJ)), 0.005) << K[5][5];
}

INSTANTIATE_TEST_SUITE_P(Lengths, HEADSTSemiInfiniteTip, testing::Values(5, 10, 40));

// ---- Second order moments ------------------------------------------------------------------------------------

// The head deflection of the Hetenyi pile (L 10, 50 elements) under a lateral head force, with an axial head
// force N along the pile axis (+ compression, - tension). Second order moments N x the relative deflection of
// an element's ends amplify the deflection under compression and reduce it under tension; without them the
// axial force does not reach the lateral deflection.
double head_deflection(std::int32_t isecm, double n) {
  Shape shape;
  shape.nel = 50;
  shape.length = 10.0;
  SolvePile pile(shape, hetenyi_section());
  pile.linear_soil(hetenyi_soil());
  pile.rc().ISECM = isecm;
  IterationHarness h(pile);
  h.max_iterations = 200;
  pile.ctx.headvl->FIXLOD(1, 1) = 10.0;
  pile.ctx.headvl->FIXLOD(1, 3) = n;
  EXPECT_TRUE(h.increment()) << isecm << " " << n;
  return pile.ctx.headvl->DSPRES(1, 1);
}

TEST(PROCSS, SecondOrderMomentsRaiseTheDeflectionUnderCompressionAndLowerItUnderTension) {
  const double plain = head_deflection(0, 0.0);
  ASSERT_GT(plain, 0.0);
  // About 2 sqrt(k EI) = 2e5 buckles the pile; a quarter of it amplifies the deflection markedly.
  EXPECT_NEAR(head_deflection(0, 5e4), plain, 1e-9 * plain);
  EXPECT_NEAR(head_deflection(1, 0.0), plain, 1e-9 * plain);
  const double compressed = head_deflection(1, 5e4);
  const double pulled = head_deflection(1, -5e4);
  EXPECT_GT(compressed, 1.05 * plain);
  EXPECT_LT(pulled, 0.95 * plain);
}

// ---- Softening of a yielded section ---------------------------------------------------------------------------

// A bar fixed at its tip without shaft springs: the axial head displacement of a head force N is N L / EA.
// The first of two increments loads the section past its yield value (N / A above SECT(1, 12)); UPDATE
// leaves the combined stress N / A in every element, and the second increment, with the same force,
// meets the stiffnesses divided by 100.
TEST(UPDATE, AxialStressPastYieldSoftensThePileInTheNextIncrement) {
  for (const double yield : {0.0, 1e5}) {
    Shape shape;
    shape.nel = 10;
    shape.length = 10.0;
    shape.ictip = 1;
    Section section;
    section.yield = yield;
    SolvePile pile(shape, section);
    SoilCurves soil;
    soil.k_lat = 1e4;
    pile.linear_soil(soil);
    pile.rc().NUMINC = 2;
    IterationHarness h(pile);
    const double n = 2e4;
    pile.ctx.headvl->FIXLOD(1, 3) = n;
    ASSERT_TRUE(h.increment());
    const double first = pile.ctx.headvl->DSPINC(1, 3);
    EXPECT_NEAR(first, n * shape.length / section.EA, 1e-9 * first);
    for (std::int32_t e = 1; e <= shape.nel; ++e) {
      EXPECT_NEAR(pile.ctx.pilrec->ELSTRS(e), n / section.area(), 1e-6 * n / section.area()) << e;
    }
    ASSERT_GT(n / section.area(), 1e5);
    ASSERT_TRUE(h.increment());
    const double second = pile.ctx.headvl->DSPINC(1, 3);
    EXPECT_NEAR(second / first, yield > 0.0 ? 100.0 : 1.0, 1e-6) << yield;
  }
}

// ---- Plastic limits --------------------------------------------------------------------------------------------

// Axial: t-z and q-z curves yielding at 0.01 D (tau_max = k_a/(pi D) x 0.01 D, q_max = k_tip/A x 0.01 D). A
// special spring at the head, a thousand times as stiff as the pile, drives the head down by 2 yield
// displacements per increment; after 10 increments every node has yielded and the axial force at the head
// is the capacity pi D L tau_max + (pi D^2 / 4) q_max = 0.01 D (L k_a + k_tip).
TEST(UPDATE, AxialForceReachesTheShaftAndTipCapacity) {
  Shape shape;
  shape.nel = 20;
  shape.length = 10.0;
  Section section;
  section.EA = 2e7;
  SolvePile pile(shape, section);
  SoilCurves soil;
  soil.k_lat = 1e4;
  soil.k_ax = 2e4;
  soil.k_tip = 2e4;
  const double y = 0.01 * section.D;
  soil.y_yield_ax = y;
  soil.y_yield_tip = y;
  soil.G = 1e3 / solvetest::kPi;
  pile.linear_soil(soil);
  pile.rc().NUMINC = 10;
  pile.rec().SPV1(3, 1) = 2e8;  // about 1e3 x the elastic axial head stiffness 2.1e5
  pile.rec().SPV3(3, 1) = 2.0 * y;
  IterationHarness h(pile, 1e-9);
  h.max_iterations = 200;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(h.increment()) << i;
  const double capacity = 0.01 * section.D * (shape.length * soil.k_ax + soil.k_tip);
  EXPECT_LT(rel(std::abs(pile.ctx.pilrec->ELFRES(5, 1)), capacity), 0.005) << pile.ctx.pilrec->ELFRES(5, 1);
}

// Lateral: a rigid pile (lambda L = 0.22) in soil of uniform ultimate resistance p_u = k x 0.01 D per length,
// free at head and tip. At collapse it turns about the depth z0 with p_u against the head force above z0
// and with it below: H = p_u (2 z0 - L) and, moments about the head, p_u z0^2 / 2 = p_u (L^2 - z0^2) / 2,
// so z0 = L / sqrt 2 and H = (sqrt 2 - 1) p_u L.
struct RigidPile : SolvePile {
  static Shape shape_of() {
    Shape s;
    s.nel = 20;
    s.length = 10.0;
    return s;
  }
  static Section section_of() {
    Section s;
    s.EI = 1e10;
    return s;
  }
  RigidPile() : SolvePile(shape_of(), section_of()) {
    SoilCurves soil;
    soil.k_lat = 1e4;
    soil.y_yield_lat = 0.01 * section.D;
    soil.k_ax = 2e4;
    soil.G = 1e3 / solvetest::kPi;
    linear_soil(soil);
  }
  double p_u() const { return 1e4 * 0.01 * section.D; }
  double limit() const { return (std::sqrt(2.0) - 1.0) * p_u() * shape.length; }
};

TEST(UPDATE, RigidPileReachesTheLateralLimitAndCarriesMostOfIt) {
  {
    RigidPile pile;
    ASSERT_LE(std::pow(1e4 / (4.0 * pile.section.EI), 0.25) * pile.shape.length, 0.3);
    pile.rc().NUMINC = 20;
    pile.rec().SPV1(1, 1) = 1e8;  // about 1e3 x the head stiffness k L / 4 of the free rigid pile
    pile.rec().SPV3(1, 1) = 5.0 * 0.01 * pile.section.D;
    IterationHarness h(pile);
    h.max_iterations = 200;
    for (int i = 0; i < 20; ++i) EXPECT_TRUE(h.increment()) << i;
    EXPECT_LT(rel(std::abs(pile.ctx.pilrec->ELFRES(1, 1)), pile.limit()), 0.01) << pile.ctx.pilrec->ELFRES(1, 1);
  }
  {
    RigidPile pile;
    pile.rc().NUMINC = 10;
    IterationHarness h(pile);
    h.max_iterations = 200;
    pile.ctx.headvl->FIXLOD(1, 1) = 0.95 * pile.limit();
    for (int i = 0; i < 10; ++i) EXPECT_TRUE(h.increment(0.1)) << i;
    EXPECT_NEAR(pile.ctx.headvl->FRCRES(1, 1), 0.95 * pile.limit(), 1e-6 * pile.limit());
  }
}

}  // namespace
