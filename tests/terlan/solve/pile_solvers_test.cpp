#include "terlan/solve/pile_solvers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <functional>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

using solvetest::SolvePile;
using terlan::PileVector;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr std::array<std::int32_t, 4> kLat = {1, 2, 4, 5};  // the lateral components

using LateralSolver = void (*)(terlan::TerlanContext&, std::int32_t, PileVector&, PileVector&, PileVector&);

struct LateralKind {
  const char* name;
  LateralSolver solve;
  double alpha;  // shear factor of the head flexibility of a free bar: alpha L / GA
};
const LateralKind kLatslv{"LATSLV", terlan::LATSLV, 1.5};
const LateralKind kLatslvNew{"LATSLV_NEW", terlan::LATSLV_NEW, 2.0};

struct Lateral {
  PileVector X{"X"}, F{"F"}, U{"U"};
};

// The same direction of lateral movement at every node.
void set_direction(SolvePile& run, double angle) {
  for (std::int32_t n = 1; n <= run.nel() + 1; ++n) {
    run.rec().LATCOS(n) = std::cos(angle);
    run.rec().LATSIN(n) = std::sin(angle);
  }
}

// The inverse of a 4 x 4 matrix by Gauss-Jordan elimination with row exchanges.
using Mat4 = std::array<std::array<double, 4>, 4>;
Mat4 inverse(Mat4 a) {
  Mat4 b{};
  for (int i = 0; i < 4; ++i) b[i][i] = 1.0;
  for (int c = 0; c < 4; ++c) {
    int p = c;
    for (int r = c + 1; r < 4; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    }
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    const double d = a[c][c];
    for (int j = 0; j < 4; ++j) {
      a[c][j] /= d;
      b[c][j] /= d;
    }
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = a[r][c];
      for (int j = 0; j < 4; ++j) {
        a[r][j] -= f * a[c][j];
        b[r][j] -= f * b[c][j];
      }
    }
  }
  return b;
}
Mat4 product(const Mat4& a, const Mat4& b) {
  Mat4 c{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      for (int k = 0; k < 4; ++k) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

// The head flexibility of the lateral solution of a pile with tip code 1: tip forces in, head forces and
// displacements out, U = G X and F = T X, so that U = G T^-1 F (components 1, 2, 4, 5).
Mat4 head_flexibility(SolvePile& run, const LateralKind& kind, double unit) {
  Mat4 G{}, T{};
  for (int j = 0; j < 4; ++j) {
    Lateral v;
    v.X(kLat[j]) = unit;
    kind.solve(run.ctx, 1, v.X, v.F, v.U);
    for (int i = 0; i < 4; ++i) {
      G[i][j] = v.U(kLat[i]) / unit;
      T[i][j] = v.F(kLat[i]) / unit;
    }
  }
  return product(G, inverse(T));
}

// The flexibility of a free bar of length a clamped at its lower end, loaded at its head.
Mat4 cantilever_flexibility(double a, double EI, double GA, double alpha) {
  const double f11 = a * a * a / (3.0 * EI) + alpha * a / GA;
  const double f15 = -a * a / (2.0 * EI);
  const double f44 = a / EI;
  // rows and columns: 1, 2, 4, 5
  return Mat4{{{f11, 0.0, 0.0, f15}, {0.0, f11, -f15, 0.0}, {0.0, -f15, f44, 0.0}, {f15, 0.0, 0.0, f44}}};
}

void expect_matrix_near(const Mat4& got, const Mat4& want, double rel) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      const double scale = std::sqrt(std::abs(want[i][i] * want[j][j]));
      EXPECT_NEAR(got[i][j], want[i][j], rel * std::max(std::abs(want[i][j]), scale))
          << "entry (" << kLat[i] << "," << kLat[j] << ")";
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// Exact forms of the free bar (no springs, fixed tip), for any mesh.

class ExactFreeBar : public testing::TestWithParam<std::int32_t> {};

TEST_P(ExactFreeBar, AxialBarGivesLengthOverEAAndTheTemperatureStrain) {
  const std::int32_t nel = GetParam();
  SolvePile run({.nel = nel, .length = 12.0, .ictip = 1}, {.EA = 3e7});
  const double L = 12.0, EA = 3e7;

  double X3 = 1000.0, F3 = 0.0, U3 = 0.0;
  terlan::AXSLV(run.ctx, 1, X3, F3, U3);
  EXPECT_NEAR(U3, 1000.0 * L / EA, 1e-12 * 1000.0 * L / EA);
  EXPECT_NEAR(F3, 1000.0, 1e-9);
  EXPECT_EQ(X3, 0.0);

  // Under a temperature strain the bar lengthens by strain x QINC x L, the head moving up (against axis 3).
  run.rc().QINC = 0.5;
  for (std::int32_t e = 1; e <= nel; ++e) run.rec().TEMPEL(e) = 2e-5;
  X3 = 0.0;
  terlan::AXSLV(run.ctx, 1, X3, F3, U3);
  EXPECT_NEAR(U3, -2e-5 * 0.5 * L, 1e-12 * 1e-4);
  EXPECT_NEAR(F3, 0.0, 1e-9);

  // A distributed load q x QINC takes off the force linearly; the shortening is (P L - q L^2 / 2) / EA.
  for (std::int32_t e = 1; e <= nel; ++e) {
    run.rec().TEMPEL(e) = 0.0;
    run.rec().ELLOAD(3, e) = 40.0;
  }
  X3 = 1000.0;
  terlan::AXSLV(run.ctx, 1, X3, F3, U3);
  const double want = (1000.0 * L - 20.0 * L * L / 2.0) / EA;
  EXPECT_NEAR(U3, want, 1e-12 * want);
  EXPECT_NEAR(F3, 1000.0 - 20.0 * L, 1e-9);
}

TEST_P(ExactFreeBar, TorsionGivesLengthOverGJ) {
  const std::int32_t nel = GetParam();
  SolvePile run({.nel = nel, .length = 12.0, .ictip = 1}, {.GJ = 4e6});
  double X6 = 500.0, F6 = 0.0, U6 = 0.0;
  terlan::TORSLV(run.ctx, 1, X6, F6, U6);
  EXPECT_NEAR(U6, 500.0 * 12.0 / 4e6, 1e-12 * 500.0 * 12.0 / 4e6);
  EXPECT_NEAR(F6, 500.0, 1e-9);
  EXPECT_EQ(X6, 500.0);  // the tip torque given is left as it was
}

TEST_P(ExactFreeBar, LateralHeadFlexibilityIsThatOfACantilever) {
  const std::int32_t nel = GetParam();
  const double L = 10.0, EI = 1e6, GA = 1e7;
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    SolvePile run({.nel = nel, .length = L, .ictip = 1}, {.GA = GA, .EI = EI});
    set_direction(run, 0.6);  // the frame of movement turns nothing in a free bar
    expect_matrix_near(head_flexibility(run, kind, 100.0), cantilever_flexibility(L, EI, GA, kind.alpha), 1e-12);
  }
}

// A pile on springs in soil that moves as a rigid body moves with it, without any force: axially a uniform
// soil displacement, laterally a uniform one and one tilted by (g1, g2) per unit length down the pile
// (translation 1 goes with rotation 5 = g1, translation 2 with rotation 4 = -g2).
TEST_P(ExactFreeBar, RigidSoilMotionMovesThePileWithoutForces) {
  const std::int32_t nel = GetParam();
  const double s1 = 0.012, s2 = -0.007, s3 = 0.004, L = 10.0;
  for (const double tilt : {0.0, 1e-3}) {
    const double g1 = tilt, g2 = -0.5 * tilt;
    for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
      SCOPED_TRACE(std::string(kind.name) + (tilt != 0.0 ? " tilted" : " uniform"));
      SolvePile run({.nel = nel, .length = L, .ictip = 0}, {.GA = 1e7, .EI = 1e6});
      run.uniform_springs(1e4, 2e4, 500.0);
      for (std::int32_t n = 1; n <= nel + 1; ++n) run.rec().KLAT2(n) = 3e4;
      set_direction(run, 0.4);
      run.rec().TIPSPR(2) = 5e5;  // the axial tip spring acts on the relative displacement
      const auto depth = [&](std::int32_t n) { return (n - 1) * L / nel; };
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        run.rec().SDINC(1, n) = s1 + g1 * depth(n);
        run.rec().SDINC(2, n) = s2 + g2 * depth(n);
        run.rec().SDINC(3, n) = s3;
      }
      double X3 = s3, F3 = 1.0, U3 = 0.0;
      terlan::AXSLV(run.ctx, 1, X3, F3, U3);
      Lateral v;
      v.X(1) = s1 + g1 * L;
      v.X(2) = s2 + g2 * L;
      v.X(4) = -g2;
      v.X(5) = g1;
      kind.solve(run.ctx, 1, v.X, v.F, v.U);

      const double force_scale = 3e4 * 0.012 * L;
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        EXPECT_NEAR(run.rec().DSPNEW(1, n), s1 + g1 * depth(n), 1e-12 * 0.012) << n;
        EXPECT_NEAR(run.rec().DSPNEW(2, n), s2 + g2 * depth(n), 1e-12 * 0.012) << n;
        EXPECT_NEAR(run.rec().DSPNEW(3, n), s3, 1e-12 * 0.012) << n;
        EXPECT_NEAR(run.rec().DSPNEW(4, n), -g2, 1e-12 * 0.012) << n;
        EXPECT_NEAR(run.rec().DSPNEW(5, n), g1, 1e-12 * 0.012) << n;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        for (std::int32_t j = 1; j <= 10; ++j) EXPECT_NEAR(run.rec().ELFINC(j, e), 0.0, 1e-12 * force_scale) << j;
        for (std::int32_t j = 1; j <= 3; ++j) EXPECT_NEAR(run.rec().ELSINC(j, e), 0.0, 1e-12 * force_scale) << j;
      }
      EXPECT_NEAR(F3, 0.0, 1e-12 * force_scale);
      for (const std::int32_t k : kLat) EXPECT_NEAR(v.F(k), 0.0, 1e-12 * force_scale) << k;
    }
  }
}

// A uniform lateral load q x QINC on the bar with a fixed tip and no tip forces: with x = L the head
// deflection is q x^4 / 24EI - (alpha / 2) q x^2 / GA, the rotation q x^3 / 6EI, the shear -q x and the
// moment q x^2 / 2, each with the sign of its plane.
TEST_P(ExactFreeBar, UniformLateralLoadGivesTheValuesOfAFreeBar) {
  const std::int32_t nel = GetParam();
  const double L = 10.0, EI = 1e6, GA = 1e7, Q = 0.5, q1 = 30.0 * Q, q2 = -20.0 * Q;
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    SolvePile run({.nel = nel, .length = L, .ictip = 1}, {.GA = GA, .EI = EI});
    run.rc().QINC = Q;
    set_direction(run, 0.7);
    for (std::int32_t e = 1; e <= nel; ++e) {
      run.rec().ELLOAD(1, e) = 30.0;
      run.rec().ELLOAD(2, e) = -20.0;
    }
    Lateral v;
    kind.solve(run.ctx, 1, v.X, v.F, v.U);
    const double bend = L * L * L * L / (24.0 * EI), shear = kind.alpha / 2.0 * L * L / GA;
    const double rot = L * L * L / (6.0 * EI);
    EXPECT_NEAR(v.U(1), q1 * (bend - shear), 1e-12 * std::abs(q1 * bend));
    EXPECT_NEAR(v.U(2), q2 * (bend - shear), 1e-12 * std::abs(q1 * bend));
    EXPECT_NEAR(v.U(4), q2 * rot, 1e-12 * std::abs(q1 * rot));
    EXPECT_NEAR(v.U(5), -q1 * rot, 1e-12 * std::abs(q1 * rot));
    EXPECT_NEAR(v.F(1), -q1 * L, 1e-12 * std::abs(q1 * L));
    EXPECT_NEAR(v.F(2), -q2 * L, 1e-12 * std::abs(q1 * L));
    EXPECT_NEAR(v.F(4), q2 * L * L / 2.0, 1e-12 * std::abs(q1 * L * L));
    EXPECT_NEAR(v.F(5), -q1 * L * L / 2.0, 1e-12 * std::abs(q1 * L * L));
  }
}

INSTANTIATE_TEST_SUITE_P(Meshes, ExactFreeBar, testing::Values(1, 3, 10, 100));

// ---------------------------------------------------------------------------------------------------------
// A pile on uniform springs against the closed forms of a beam on an elastic foundation, marched from the
// given tip values. Each solution is second order in the element length.

// The error of each mesh against a bound C (mu h)^2, and the order: halving h cuts the error 4-fold.
struct Convergence {
  std::vector<double> errors, bounds;
  void add(double error, double bound) {
    errors.push_back(error);
    bounds.push_back(bound);
  }
  void expect_second_order() const {
    for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_LT(errors[i], bounds[i]) << "mesh " << i;
    for (std::size_t i = 1; i < errors.size(); ++i) {
      const double ratio = errors[i - 1] / errors[i];
      EXPECT_NEAR(ratio, 4.0, 0.4) << "halving " << i << ": errors " << errors[i - 1] << " " << errors[i];
    }
  }
};

double rel(double got, double want) { return std::abs(got - want) / std::abs(want); }

// Axial: EA 2e7, k_a 2e4, L 50, mu = sqrt(k_a / EA); at the head (x = L above the tip)
// u = z (cosh mu x + b sinh mu x) and N = EA mu z (sinh mu x + b cosh mu x), b = Kb / (EA mu), for a tip
// displacement z and a tip spring Kb; with a fixed tip and a tip force P, u = P sinh mu x / (EA mu) and
// N = P cosh mu x.
struct AxialCase {
  std::int32_t ictip;
  double Kb;  // tip spring
};
class ElasticFoundationAxial : public testing::TestWithParam<AxialCase> {};

TEST_P(ElasticFoundationAxial, HeadValuesConvergeToTheClosedForm) {
  const AxialCase& c = GetParam();
  const double EA = 2e7, ka = 2e4, L = 50.0;
  const double mu = std::sqrt(ka / EA), ch = std::cosh(mu * L), sh = std::sinh(mu * L);
  Convergence conv;
  for (const std::int32_t nel : {16, 32, 64}) {  // mu h = 0.099, 0.049, 0.025
    SolvePile run({.nel = nel, .length = L, .ictip = c.ictip}, {.EA = EA});
    run.uniform_springs(0.0, ka, 0.0);
    run.rec().TIPSPR(2) = c.Kb;
    double X3 = c.ictip == 1 ? 1000.0 : 0.01;
    double u = 0.0, N = 0.0;
    if (c.ictip == 1) {
      u = 1000.0 * sh / (EA * mu);
      N = 1000.0 * ch;
    } else {
      const double b = c.Kb / (EA * mu);
      u = 0.01 * (ch + b * sh);
      N = EA * mu * 0.01 * (sh + b * ch);
    }
    double F3 = 0.0, U3 = 0.0;
    terlan::AXSLV(run.ctx, 1, X3, F3, U3);
    const double muh = mu * L / nel;
    conv.add(std::max(rel(U3, u), rel(F3, N)), 0.15 * muh * muh);
  }
  conv.expect_second_order();
}

INSTANTIATE_TEST_SUITE_P(Tips, ElasticFoundationAxial,
                         testing::Values(AxialCase{0, 0.0}, AxialCase{0, 1.5e5}, AxialCase{2, 6e5},
                                         AxialCase{1, 0.0}));

// Torsion: the twist t of a node gives the torque per length PI D^2 G t, so that
// mu_t = sqrt(PI D^2 G / GJ); a free tip twisted by t0 gives t = t0 cosh mu_t x, T = GJ mu_t t0 sinh mu_t x.
TEST(TORSLV, HeadValuesConvergeToTheClosedForm) {
  const double GJ = 2e7, G = 5000.0, L = 50.0, D = 1.0;
  const double mu = std::sqrt(solvetest::kPi * D * D * G / GJ);  // mu_t = 0.028, mu_t L = 1.4
  for (const std::int32_t ictip : {0, 1}) {
    SCOPED_TRACE(ictip);
    Convergence conv;
    for (const std::int32_t nel : {16, 32, 64}) {  // mu_t h = 0.088, 0.044, 0.022
      SolvePile run({.nel = nel, .length = L, .ictip = ictip}, {.D = D, .GJ = GJ});
      run.uniform_springs(0.0, 0.0, G);
      double X6 = ictip == 1 ? 1000.0 : 0.002, F6 = 0.0, U6 = 0.0;
      terlan::TORSLV(run.ctx, 1, X6, F6, U6);
      const double ch = std::cosh(mu * L), sh = std::sinh(mu * L);
      const double t = ictip == 1 ? 1000.0 * sh / (GJ * mu) : 0.002 * ch;
      const double T = ictip == 1 ? 1000.0 * ch : GJ * mu * 0.002 * sh;
      const double muh = mu * L / nel;
      conv.add(std::max(rel(U6, t), rel(F6, T)), 0.15 * muh * muh);
    }
    conv.expect_second_order();
  }
}

// Lateral: in each plane of the frame of movement the deflection w obeys EI w'''' + k w = 0 with
// beta = (k / 4EI)^(1/4). Marching upwards from the tip, the state (w, w', w'', w''') follows from its
// tip values through the functions Y1 = cosh cos, Y2 = (cosh sin + sinh cos) / 2, Y3 = sinh sin / 2,
// Y4 = (cosh sin - sinh cos) / 4 of beta x (Hetenyi). Plane a (translation along the movement) has
// w' = -r_b, w'' = -M_b / EI, w''' = -V_a / EI; plane b has w' = r_a, w'' = M_a / EI, w''' = -V_b / EI.
struct PlaneState {
  double w, w1, w2, w3;
};
PlaneState winkler(const PlaneState& tip, double beta, double x) {
  const double ch = std::cosh(beta * x), sh = std::sinh(beta * x), c = std::cos(beta * x), s = std::sin(beta * x);
  const double Y1 = ch * c, Y2 = (ch * s + sh * c) / 2.0, Y3 = sh * s / 2.0, Y4 = (ch * s - sh * c) / 4.0;
  const double b = beta, b2 = b * b, b3 = b2 * b;
  return {tip.w * Y1 + tip.w1 / b * Y2 + tip.w2 / b2 * Y3 + tip.w3 / b3 * Y4,
          -4.0 * b * tip.w * Y4 + tip.w1 * Y1 + tip.w2 / b * Y2 + tip.w3 / b2 * Y3,
          -4.0 * b2 * tip.w * Y3 - 4.0 * b * tip.w1 * Y4 + tip.w2 * Y1 + tip.w3 / b * Y2,
          -4.0 * b3 * tip.w * Y2 - 4.0 * b2 * tip.w1 * Y3 - 4.0 * b * tip.w2 * Y4 + tip.w3 * Y1};
}

class ElasticFoundationLateral : public testing::TestWithParam<LateralKind> {};

TEST_P(ElasticFoundationLateral, HeadValuesConvergeToTheClosedForm) {
  const LateralKind& kind = GetParam();
  const double EI = 1e6, GA = 1e12, L = 10.0, ka = 1e4, kb = 1.2e4;
  const double angle = 0.5, c = std::cos(angle), s = std::sin(angle);
  const double ba = std::pow(ka / (4.0 * EI), 0.25), bb = std::pow(kb / (4.0 * EI), 0.25);  // 0.224, 0.234
  const double X1 = 0.01, X2 = -0.004, X4 = 0.001, X5 = 0.002;

  // The closed form, in the frame of movement and back in pile axes.
  const PlaneState a = winkler({X1 * c + X2 * s, -(X5 * c - X4 * s), 0.0, 0.0}, ba, L);
  const PlaneState b = winkler({X2 * c - X1 * s, X4 * c + X5 * s, 0.0, 0.0}, bb, L);
  const double u_a = a.w, r_b = -a.w1, M_b = -EI * a.w2, V_a = -EI * a.w3;
  const double u_b = b.w, r_a = b.w1, M_a = EI * b.w2, V_b = -EI * b.w3;
  const double U1 = u_a * c - u_b * s, U2 = u_a * s + u_b * c, U4 = r_a * c - r_b * s, U5 = r_b * c + r_a * s;
  const double F1 = V_a * c - V_b * s, F2 = V_a * s + V_b * c, F4 = M_a * c - M_b * s, F5 = M_b * c + M_a * s;

  Convergence conv;
  for (const std::int32_t nel : {24, 48, 96}) {  // beta h <= 0.098, 0.049, 0.024
    SolvePile run({.nel = nel, .length = L, .ictip = 0}, {.GA = GA, .EI = EI});
    run.uniform_springs(ka, 0.0, 0.0);
    for (std::int32_t n = 1; n <= nel + 1; ++n) run.rec().KLAT2(n) = kb;
    set_direction(run, angle);
    Lateral v;
    v.X(1) = X1;
    v.X(2) = X2;
    v.X(4) = X4;
    v.X(5) = X5;
    kind.solve(run.ctx, 1, v.X, v.F, v.U);
    const double us = std::max(std::abs(U1), std::abs(U2)), rs = std::max(std::abs(U4), std::abs(U5));
    const double fs = std::max(std::abs(F1), std::abs(F2)), ms = std::max(std::abs(F4), std::abs(F5));
    const double bh = bb * L / nel;
    conv.add(std::max({std::abs(v.U(1) - U1) / us, std::abs(v.U(2) - U2) / us,
                                    std::abs(v.U(4) - U4) / rs, std::abs(v.U(5) - U5) / rs,
                                    std::abs(v.F(1) - F1) / fs, std::abs(v.F(2) - F2) / fs,
                      std::abs(v.F(4) - F4) / ms, std::abs(v.F(5) - F5) / ms}),
             0.7 * bh * bh);
  }
  conv.expect_second_order();
}

INSTANTIATE_TEST_SUITE_P(Solvers, ElasticFoundationLateral, testing::Values(kLatslv, kLatslvNew),
                         [](const auto& info) { return info.index == 0 ? "LATSLV" : "LATSLVNEW"; });

// ---------------------------------------------------------------------------------------------------------
// A pile whose springs, soil movements, loads, sections and element lengths differ from node to node and
// from element to element, against a reference that solves the same beam the other way round: the head
// forces are given, and the element relations written from beam theory, assembled into the equilibrium of
// every node and solved at once by Gaussian elimination, give every node's displacements and the tip
// values; fed with those tip values, each solver's march from the tip must give back the head forces, the
// node displacements and the element end forces.
// The beam: each element of its own length and section, loaded by a uniform element load and by the soil,
// whose force per length runs linearly between the spring forces k (u - s) of the element's lower and upper
// node (laterally with the springs KLAT1 along and KLAT2 across the direction of movement at the element's
// lower node). With x upwards from the lower node, axially N' = p - q, u' = N / EA - temperature strain;
// laterally, per axis of the plane, V' = p - q, m' = -V, phi' = m / EI, w' = phi, and the shear adds to an
// element's deflection the integral of V / GA' (GA' = GA / 2) for LATSLV_NEW, 1.5 L / GA times the mean of
// the element's end shears for LATSLV; in torsion T' = PI D^2 / 2 x the shear stress 2 TORSTF t, t' = T / GJ.
// In pile axes the lateral state of a node is w = (u1, u2), phi = (-r5, r4), V = (F1, F2), m = (-F5, F4).
// Tolerances: the two solutions differ only by rounding. Axially and in torsion a few operations per
// element on values of one size (1e-13 of each quantity's largest value); laterally the march carries the
// growing and decaying solutions of the beam on springs together (1e-9).

// A value linear in the unknowns of the reference: coefficients and a constant.
struct Affine {
  std::vector<double> a;
  double c = 0.0;
  explicit Affine(std::size_t n = 0, double constant = 0.0) : a(n, 0.0), c(constant) {}
  static Affine unknown(std::size_t n, std::size_t i) {
    Affine x(n);
    x.a[i] = 1.0;
    return x;
  }
  double at(const std::vector<double>& x) const {
    double v = c;
    for (std::size_t i = 0; i < a.size(); ++i) v += a[i] * x[i];
    return v;
  }
};
Affine operator+(Affine x, const Affine& y) {
  for (std::size_t i = 0; i < x.a.size(); ++i) x.a[i] += y.a[i];
  x.c += y.c;
  return x;
}
Affine operator*(double f, Affine x) {
  for (double& v : x.a) v *= f;
  x.c *= f;
  return x;
}
Affine operator-(const Affine& x, const Affine& y) { return x + (-1.0) * y; }
Affine operator+(Affine x, double v) {
  x.c += v;
  return x;
}
Affine operator-(Affine x, double v) { return x + (-v); }

// The unknowns that make every equation (value = 0) hold: Gaussian elimination with row exchanges.
std::vector<double> solve_equations(const std::vector<Affine>& equations) {
  const std::size_t n = equations.size();
  std::vector<std::vector<double>> m(n, std::vector<double>(n + 1));
  for (std::size_t i = 0; i < n; ++i) {
    EXPECT_EQ(equations[i].a.size(), n);
    for (std::size_t j = 0; j < n; ++j) m[i][j] = equations[i].a[j];
    m[i][n] = -equations[i].c;
  }
  for (std::size_t col = 0; col < n; ++col) {
    std::size_t p = col;
    for (std::size_t r = col + 1; r < n; ++r) {
      if (std::abs(m[r][col]) > std::abs(m[p][col])) p = r;
    }
    std::swap(m[col], m[p]);
    for (std::size_t r = col + 1; r < n; ++r) {
      const double f = m[r][col] / m[col][col];
      for (std::size_t j = col; j <= n; ++j) m[r][j] -= f * m[col][j];
    }
  }
  std::vector<double> x(n);
  for (std::size_t i = n; i-- > 0;) {
    double v = m[i][n];
    for (std::size_t j = i + 1; j < n; ++j) v -= m[i][j] * x[j];
    x[i] = v / m[i][i];
  }
  return x;
}

// The largest magnitude among the values.
double largest(const std::vector<double>& v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::abs(x));
  return m;
}

// Six elements of lengths 1.6 .. 2.85 on three sections; every node with springs, directions of movement and
// soil displacements of its own; loads and temperature strains per element; a special spring, load and
// displacement at node 3 and second-order moments at node 4; tip springs; load factor 0.8.
void vary(SolvePile& run) {
  terlan::RUNCOM& rc = run.rc();
  terlan::PILREC& r = run.rec();
  terlan::SECTAB& st = *run.ctx.sectab;
  const std::int32_t nel = run.nel();
  rc.QINC = 0.8;
  rc.NUMCRS = 3;
  const double EA[3] = {2.0e7, 3.1e7, 1.4e7}, GA[3] = {4.0e6, 9.0e6, 2.5e6};
  const double EI[3] = {1.0e6, 1.7e6, 0.6e6}, GJ[3] = {8.0e6, 1.3e7, 5.0e6};
  for (std::int32_t js = 1; js <= 3; ++js) {
    st.SECT(js, 5) = EA[js - 1];
    st.SECT(js, 6) = GA[js - 1];
    st.SECT(js, 7) = EI[js - 1];
    st.SECT(js, 8) = GJ[js - 1];
    st.SECT(js, 12) = 0.0;
  }
  const std::int32_t section[6] = {2, 1, 3, 3, 1, 2};
  for (std::int32_t e = 1; e <= nel; ++e) {
    r.ICRSEL(e) = section[e - 1];
    r.ELLEN(e) = 1.6 + 0.25 * (e - 1);
    r.DIAEL(e) = 0.8 + 0.1 * (e % 3);
    r.ELLOAD(1, e) = 30.0 - 8.0 * e;
    r.ELLOAD(2, e) = 12.0 + 5.0 * (e % 2);
    r.ELLOAD(3, e) = 40.0 - 15.0 * (e % 3);
    r.TEMPEL(e) = 1e-5 * (e - 3);
  }
  // Springs of each node, far from uniform and from any trend along the pile.
  const double along[7] = {0.4e4, 2.6e4, 1.1e4, 3.3e4, 0.7e4, 2.0e4, 1.5e4};
  const double across[7] = {1.9e4, 0.5e4, 2.8e4, 1.2e4, 3.6e4, 0.9e4, 2.2e4};
  const double axial[7] = {0.6e4, 3.0e4, 1.4e4, 4.2e4, 0.9e4, 2.7e4, 1.8e4};
  const double torsion[7] = {900.0, 4200.0, 1800.0, 5100.0, 700.0, 3300.0, 2500.0};
  for (std::int32_t n = 1; n <= nel + 1; ++n) {
    r.KLAT1(n) = along[n - 1];
    r.KLAT2(n) = across[n - 1];
    r.KAXL(n) = axial[n - 1];
    r.TORSTF(n) = torsion[n - 1];
    const double angle = 0.35 + 0.9 * n - 0.2 * n * n;
    r.LATCOS(n) = std::cos(angle);
    r.LATSIN(n) = std::sin(angle);
    r.SDINC(1, n) = 1e-3 * std::sin(0.9 * n);
    r.SDINC(2, n) = -8e-4 * std::cos(1.3 * n);
    r.SDINC(3, n) = 5e-4 * std::sin(0.6 * n + 0.2);
  }
  for (std::int32_t k = 1; k <= 6; ++k) {
    r.SPV1(k, 3) = (k <= 3 ? 2e4 : 3e4) * k;
    r.SPV2(k, 3) = 25.0 * (k - 3.5);
    r.SPV3(k, 3) = 2e-4 * (4 - k);
  }
  r.SOMOM1(4) = 35.0;
  r.SOMOM2(4) = -22.0;
  r.TIPSPR(1) = 4e4;
  r.TIPSPR(2) = 6e5;
  r.TIPSPR(3) = 9e4;
  r.TIPSPR(4) = -2.5e4;
  r.TIPSPR(5) = 1.5e4;
  r.TIPSPR(6) = 3e4;
}

// The force of pile component k carried up through node n, as a value of the reference.
Affine carried(SolvePile& run, std::int32_t k, std::int32_t n, const Affine& force, const Affine& d) {
  const terlan::PILREC& r = run.rec();
  const double Q = run.rc().QINC;
  Affine f = force - r.SPV2(k, n) * Q + r.SPV1(k, n) * (d - r.SPV3(k, n) * Q);
  if (k == 4) f = f - r.SOMOM1(n);
  if (k == 5) f = f - r.SOMOM2(n);
  return f;
}

// ELSINC of element e: the soil force, upper minus lower end force, with the tip force added to the last
// element where the solver counts it there.
double soil_force(const std::vector<double>& upper, const std::vector<double>& lower, std::size_t e,
                  bool tip_counted) {
  return upper[e] - lower[e] + (tip_counted && e + 1 == upper.size() ? lower[e] : 0.0);
}

// The equilibrium of a shaft's nodes in pile component k: the head load on the upper end of element 1,
// at every node between two elements the lower end of the one above against the upper end of the one below,
// and at the tip node the lower end of the last element against the tip's own force. `at` gives each
// node's unknown displacement.
template <class NodeUnknown>
std::vector<Affine> shaft_equations(SolvePile& run, std::int32_t k, const std::vector<Affine>& upper,
                                    const std::vector<Affine>& lower, const NodeUnknown& at, double head,
                                    const Affine& tip) {
  const auto nel = static_cast<std::int32_t>(upper.size());
  std::vector<Affine> eq;
  eq.push_back(carried(run, k, 1, upper[0], at(1)) - head);
  for (std::int32_t n = 2; n <= nel; ++n) {
    const std::size_t below = static_cast<std::size_t>(n - 1);  // the element below node n
    eq.push_back(lower[below - 1] - carried(run, k, n, upper[below], at(n)));
  }
  eq.push_back(lower.back() - carried(run, k, nel + 1, tip, at(nel + 1)));
  return eq;
}

// The values of the reference at the solution x: every node's displacement and every element's upper and
// lower end force.
struct ShaftValues {
  std::vector<double> nodes, upper, lower;
  double node_scale() const { return largest(nodes); }
  double force_scale() const { return std::max(largest(upper), largest(lower)); }
};
template <class NodeUnknown>
ShaftValues shaft_values(const std::vector<double>& x, const NodeUnknown& at, const std::vector<Affine>& upper,
                         const std::vector<Affine>& lower) {
  ShaftValues v;
  for (std::int32_t n = 1; n <= static_cast<std::int32_t>(upper.size()) + 1; ++n) v.nodes.push_back(at(n).at(x));
  for (std::size_t e = 0; e < upper.size(); ++e) {
    v.upper.push_back(upper[e].at(x));
    v.lower.push_back(lower[e].at(x));
  }
  return v;
}

class VariedPile : public testing::TestWithParam<std::int32_t> {};

// Axially: unknowns z(1..N) and the tip force.
TEST_P(VariedPile, AxialMarchMatchesTheBarSolvedFromItsHeadForce) {
  const std::int32_t ictip = GetParam();
  SolvePile run({.nel = 6, .length = 13.5, .ictip = ictip});
  vary(run);
  const terlan::PILREC& r = run.rec();
  const terlan::SECTAB& st = *run.ctx.sectab;
  const std::int32_t nel = run.nel(), N = nel + 1;
  const std::size_t size = static_cast<std::size_t>(N) + 1;
  const double Q = run.rc().QINC, head_force = 1500.0;
  const auto z = [&](std::int32_t n) { return Affine::unknown(size, static_cast<std::size_t>(n - 1)); };
  const Affine tip_force = Affine::unknown(size, static_cast<std::size_t>(N));

  std::vector<Affine> lower, upper;  // per element
  for (std::int32_t e = 1; e <= nel; ++e) {
    const double L = r.ELLEN(e), EA = st.SECT(r.ICRSEL(e), 5), q = r.ELLOAD(3, e) * Q;
    const Affine p_l = r.KAXL(e + 1) * (z(e + 1) - r.SDINC(3, e + 1));
    const Affine p_u = r.KAXL(e) * (z(e) - r.SDINC(3, e));
    const Affine N_l =
        (EA / L) * (z(e) - z(e + 1)) + EA * r.TEMPEL(e) * Q - (L / 3.0) * p_l - (L / 6.0) * p_u + q * L / 2.0;
    lower.push_back(N_l);
    upper.push_back(N_l + (L / 2.0) * (p_l + p_u) - q * L);
  }
  std::vector<Affine> eq = shaft_equations(run, 3, upper, lower, z, head_force, tip_force);
  if (ictip == 1) {
    eq.push_back(z(N));
  } else {
    const double s = ictip == 3 ? 0.0 : r.SDINC(3, N);
    eq.push_back(tip_force - r.TIPSPR(2) * (z(N) - s));
  }
  const std::vector<double> x = solve_equations(eq);

  double X3 = ictip == 1 ? tip_force.at(x) : z(N).at(x), F3 = 0.0, U3 = 0.0;
  terlan::AXSLV(run.ctx, 1, X3, F3, U3);
  const ShaftValues v = shaft_values(x, z, upper, lower);
  const double zscale = v.node_scale(), fscale = v.force_scale();
  EXPECT_NEAR(F3, head_force, 1e-13 * fscale);
  EXPECT_NEAR(U3, v.nodes[0], 1e-13 * zscale);
  for (std::int32_t n = 1; n <= N; ++n) {
    EXPECT_NEAR(r.DSPNEW(3, n), v.nodes[static_cast<std::size_t>(n - 1)], 1e-13 * zscale) << n;
  }
  for (std::int32_t e = 1; e <= nel; ++e) {
    const std::size_t i = static_cast<std::size_t>(e - 1);
    EXPECT_NEAR(r.ELFINC(5, e), v.upper[i], 1e-13 * fscale) << e;
    EXPECT_NEAR(r.ELFINC(6, e), v.lower[i], 1e-13 * fscale) << e;
    EXPECT_NEAR(r.ELSINC(3, e), soil_force(v.upper, v.lower, i, ictip < 1), 1e-13 * fscale) << e;
  }
}

// In torsion: unknowns t(1..N) and the tip torque.
TEST_P(VariedPile, TorsionMarchMatchesTheShaftSolvedFromItsHeadTorque) {
  const std::int32_t ictip = GetParam();
  SolvePile run({.nel = 6, .length = 13.5, .ictip = ictip});
  vary(run);
  const terlan::PILREC& r = run.rec();
  const terlan::SECTAB& st = *run.ctx.sectab;
  const std::int32_t nel = run.nel(), N = nel + 1;
  const std::size_t size = static_cast<std::size_t>(N) + 1;
  const double head_torque = 300.0, pi = run.rc().PI;
  const auto t = [&](std::int32_t n) { return Affine::unknown(size, static_cast<std::size_t>(n - 1)); };
  const Affine tip_torque = Affine::unknown(size, static_cast<std::size_t>(N));

  std::vector<Affine> lower, upper;
  for (std::int32_t e = 1; e <= nel; ++e) {
    const double L = r.ELLEN(e), GJ = st.SECT(r.ICRSEL(e), 8), D = r.DIAEL(e), w = pi * D * D / 2.0;
    const Affine tau_l = 2.0 * r.TORSTF(e + 1) * t(e + 1);
    const Affine tau_u = 2.0 * r.TORSTF(e) * t(e);
    const Affine T_l = (GJ / L) * (t(e) - t(e + 1)) - (w * L / 3.0) * tau_l - (w * L / 6.0) * tau_u;
    lower.push_back(T_l);
    upper.push_back(T_l + (w * L / 2.0) * (tau_l + tau_u));
  }
  std::vector<Affine> eq = shaft_equations(run, 6, upper, lower, t, head_torque, tip_torque);
  eq.push_back(ictip == 1 ? t(N) : tip_torque - r.TIPSPR(6) * t(N));
  const std::vector<double> x = solve_equations(eq);

  double X6 = ictip == 1 ? tip_torque.at(x) : t(N).at(x), F6 = 0.0, U6 = 0.0;
  terlan::TORSLV(run.ctx, 1, X6, F6, U6);
  const ShaftValues v = shaft_values(x, t, upper, lower);
  const double tscale = v.node_scale(), fscale = v.force_scale();
  EXPECT_NEAR(F6, head_torque, 1e-13 * fscale);
  EXPECT_NEAR(U6, v.nodes[0], 1e-13 * tscale);
  for (std::int32_t n = 1; n <= N; ++n) {
    EXPECT_NEAR(r.DSPNEW(6, n), v.nodes[static_cast<std::size_t>(n - 1)], 1e-13 * tscale) << n;
  }
  for (std::int32_t e = 1; e <= nel; ++e) {
    EXPECT_NEAR(r.ELFINC(11, e), v.upper[static_cast<std::size_t>(e - 1)], 1e-13 * fscale) << e;
    EXPECT_NEAR(r.ELFINC(12, e), v.lower[static_cast<std::size_t>(e - 1)], 1e-13 * fscale) << e;
  }
}

// A pair of values of the reference: the two axes of a lateral vector.
struct Pair {
  Affine x, y;
};
Pair operator+(const Pair& a, const Pair& b) { return {a.x + b.x, a.y + b.y}; }
Pair operator-(const Pair& a, const Pair& b) { return {a.x - b.x, a.y - b.y}; }
Pair operator*(double f, const Pair& a) { return {f * a.x, f * a.y}; }
Pair minus_constant(const Pair& a, double cx, double cy) { return {a.x - cx, a.y - cy}; }
Pair constant_pair(std::size_t n, double cx, double cy) { return {Affine(n, cx), Affine(n, cy)}; }

// Laterally: per node the unknowns u1, u2, r4, r5, then the four tip forces F1, F2, F4, F5.
TEST_P(VariedPile, LateralMarchMatchesTheBeamSolvedFromItsHeadForces) {
  const std::int32_t ictip = GetParam();
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    const bool exact_shear = kind.solve == terlan::LATSLV_NEW;
    SolvePile run({.nel = 6, .length = 13.5, .ictip = ictip});
    vary(run);
    const terlan::PILREC& r = run.rec();
    const terlan::SECTAB& st = *run.ctx.sectab;
    const std::int32_t nel = run.nel(), N = nel + 1;
    const std::size_t size = 4 * static_cast<std::size_t>(N) + 4;
    const double Q = run.rc().QINC;
    const std::array<double, 4> head{200.0, -150.0, 80.0, 120.0};  // F1, F2, F4, F5
    // Node n's unknown of pile component k (1, 2, 4, 5); the tip force of component k.
    const auto dof = [&](std::int32_t k, std::int32_t n) {
      const std::size_t slot = k <= 2 ? static_cast<std::size_t>(k - 1) : static_cast<std::size_t>(k - 2);
      return Affine::unknown(size, 4 * static_cast<std::size_t>(n - 1) + slot);
    };
    const auto tip = [&](std::int32_t k) {
      const std::size_t slot = k <= 2 ? static_cast<std::size_t>(k - 1) : static_cast<std::size_t>(k - 2);
      return Affine::unknown(size, 4 * static_cast<std::size_t>(N) + slot);
    };
    const auto w = [&](std::int32_t n) { return Pair{dof(1, n), dof(2, n)}; };
    const auto phi = [&](std::int32_t n) { return Pair{(-1.0) * dof(5, n), dof(4, n)}; };

    // Per element the end forces in pile components 1, 2, 4, 5.
    std::vector<std::array<Affine, 4>> lower, upper;
    for (std::int32_t e = 1; e <= nel; ++e) {
      const std::int32_t js = r.ICRSEL(e);
      const double L = r.ELLEN(e), EI = st.SECT(js, 7), GA = st.SECT(js, 6);
      const double c = r.LATCOS(e + 1), s = r.LATSIN(e + 1);
      // The spring tensor of a node's springs in the frame of the element's lower node.
      const auto spring = [&](std::int32_t n, const Pair& rel) {
        const double ka = r.KLAT1(n), kb = r.KLAT2(n);
        const double kxx = ka * c * c + kb * s * s, kyy = ka * s * s + kb * c * c, kxy = (ka - kb) * c * s;
        return Pair{kxx * rel.x + kxy * rel.y, kxy * rel.x + kyy * rel.y};
      };
      const Pair p_l = spring(e + 1, minus_constant(w(e + 1), r.SDINC(1, e + 1), r.SDINC(2, e + 1)));
      const Pair p_u = spring(e, minus_constant(w(e), r.SDINC(1, e), r.SDINC(2, e)));
      const Pair q = constant_pair(size, r.ELLOAD(1, e) * Q, r.ELLOAD(2, e) * Q);
      const double L2 = L * L, L3 = L2 * L, L4 = L2 * L2;
      const Pair P = (L / 2.0) * (p_l + p_u) - L * q;
      const Pair P1 = (L2 / 3.0) * p_l + (L2 / 6.0) * p_u - (L2 / 2.0) * q;
      const Pair P2 = (L3 / 8.0) * p_l + (L3 / 24.0) * p_u - (L3 / 6.0) * q;
      const Pair P3 = (L4 / 30.0) * p_l + (L4 / 120.0) * p_u - (L4 / 24.0) * q;
      // Shear deformation sigma V_l + S0.
      const double sigma = exact_shear ? 2.0 * L / GA : 1.5 * L / GA;
      const Pair S0 = exact_shear ? (2.0 / GA) * P1 : (0.75 * L / GA) * P;
      const Pair A = phi(e) - phi(e + 1) + (1.0 / EI) * P2;
      const Pair B = w(e) - w(e + 1) - L * phi(e + 1) + (1.0 / EI) * P3 - S0;
      const double a11 = L / EI, a12 = -L2 / (2.0 * EI), a21 = L2 / (2.0 * EI), a22 = sigma - L3 / (6.0 * EI);
      const double det = a11 * a22 - a12 * a21;
      const Pair m_l = (1.0 / det) * ((a22 * A) - (a12 * B));
      const Pair V_l = (1.0 / det) * ((a11 * B) - (a21 * A));
      const Pair V_u = V_l + P;
      const Pair m_u = m_l - L * V_l - P1;
      lower.push_back({V_l.x, V_l.y, m_l.y, (-1.0) * m_l.x});
      upper.push_back({V_u.x, V_u.y, m_u.y, (-1.0) * m_u.x});
    }
    constexpr std::array<std::int32_t, 4> comps{1, 2, 4, 5};
    std::vector<Affine> eq;
    for (std::size_t j = 0; j < 4; ++j) {
      eq.push_back(carried(run, comps[j], 1, upper[0][j], dof(comps[j], 1)) - head[j]);
    }
    for (std::int32_t n = 2; n <= nel; ++n) {
      for (std::size_t j = 0; j < 4; ++j) {
        const std::size_t below = static_cast<std::size_t>(n - 1);  // the element below node n
        eq.push_back(lower[below - 1][j] - carried(run, comps[j], n, upper[below][j], dof(comps[j], n)));
      }
    }
    for (std::size_t j = 0; j < 4; ++j) {
      eq.push_back(lower.back()[j] - carried(run, comps[j], N, tip(comps[j]), dof(comps[j], N)));
    }
    if (ictip == 1) {
      for (const std::int32_t k : comps) eq.push_back(dof(k, N));
    } else {
      eq.push_back(tip(1) - r.TIPSPR(1) * dof(1, N) - r.TIPSPR(4) * dof(5, N));
      eq.push_back(tip(2) - r.TIPSPR(1) * dof(2, N) - r.TIPSPR(5) * dof(4, N));
      eq.push_back(tip(4) - r.TIPSPR(5) * dof(2, N) - r.TIPSPR(3) * dof(4, N));
      eq.push_back(tip(5) - r.TIPSPR(4) * dof(1, N) - r.TIPSPR(3) * dof(5, N));
    }
    const std::vector<double> x = solve_equations(eq);

    Lateral v;
    for (const std::int32_t k : comps) v.X(k) = ictip == 1 ? tip(k).at(x) : dof(k, N).at(x);
    kind.solve(run.ctx, 1, v.X, v.F, v.U);

    // Scales: translations, rotations, forces, moments over the whole pile.
    std::vector<double> trans, rots, forces, moments;
    for (std::int32_t n = 1; n <= N; ++n) {
      for (const std::int32_t k : {1, 2}) trans.push_back(dof(k, n).at(x));
      for (const std::int32_t k : {4, 5}) rots.push_back(dof(k, n).at(x));
    }
    for (std::size_t e = 0; e < lower.size(); ++e) {
      for (std::size_t j = 0; j < 4; ++j) {
        (j < 2 ? forces : moments).push_back(lower[e][j].at(x));
        (j < 2 ? forces : moments).push_back(upper[e][j].at(x));
      }
    }
    const double scale[4] = {largest(forces), largest(forces), largest(moments), largest(moments)};
    const double dscale[4] = {largest(trans), largest(trans), largest(rots), largest(rots)};
    constexpr double kTol = 1e-9;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::int32_t k = comps[j];
      EXPECT_NEAR(v.F(k), head[j], kTol * scale[j]) << k;
      EXPECT_NEAR(v.U(k), dof(k, 1).at(x), kTol * dscale[j]) << k;
      for (std::int32_t n = 1; n <= N; ++n) {
        EXPECT_NEAR(r.DSPNEW(k, n), dof(k, n).at(x), kTol * dscale[j]) << k << " node " << n;
      }
    }
    // ELFINC: 1, 3, 7, 9 at the upper end, 2, 4, 8, 10 at the lower end of each element.
    constexpr std::array<std::int32_t, 4> at_upper{1, 3, 7, 9};
    for (std::int32_t e = 1; e <= nel; ++e) {
      const std::size_t i = static_cast<std::size_t>(e - 1);
      for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_NEAR(r.ELFINC(at_upper[j], e), upper[i][j].at(x), kTol * scale[j]) << at_upper[j] << " element " << e;
        EXPECT_NEAR(r.ELFINC(at_upper[j] + 1, e), lower[i][j].at(x), kTol * scale[j])
            << at_upper[j] + 1 << " element " << e;
      }
      for (std::size_t j = 0; j < 2; ++j) {
        const double up = upper[i][j].at(x), low = lower[i][j].at(x);
        const double want = e == nel ? up : up - low;  // the tip force counts in the last element
        EXPECT_NEAR(r.ELSINC(static_cast<std::int32_t>(j + 1), e), want, kTol * scale[j]) << j + 1 << " element " << e;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TipCodes, VariedPile, testing::Values(0, 1, 3),
                         [](const testing::TestParamInfo<std::int32_t>& i) { return "Tip" + std::to_string(i.param); });

// ---------------------------------------------------------------------------------------------------------
// Solutions from the pile's terms, side by side: each the same to the last bit as the solver's own call,
// and the record as the last call leaves it.

struct SideBySideCase {
  std::int32_t ictip;
  bool exact_shear;
};

class SideBySide : public testing::TestWithParam<SideBySideCase> {};

// Two copies of the varied pile, the second with its section 2 softened (LVEC 2: not the first vector).
void softened_vary(SolvePile& run) {
  vary(run);
  run.rc().LVEC = 2;
  run.ctx.sectab->SECT(2, 12) = 50.0;
  for (std::int32_t e = 1; e <= run.nel(); ++e) run.rec().ELSTRS(e) = 60.0;
}

// The record's reals, compared bit for bit (a NaN would compare unequal to itself and show as a fault).
void expect_same_record(const terlan::PILREC& got, const terlan::PILREC& want) {
  const auto a = got.reals();
  const auto b = want.reals();
  for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i], b[i]) << "real " << i + 1;
}

TEST_P(SideBySide, SolutionsAreThoseOfTheSolversCalledInTurn) {
  const auto [ictip, exact_shear] = GetParam();
  SolvePile one({.nel = 6, .length = 13.5, .ictip = ictip});
  SolvePile side({.nel = 6, .length = 13.5, .ictip = ictip});
  for (SolvePile* run : {&one, &side}) softened_vary(*run);
  // Values of an earlier pass in the second copy's record: nothing of them may come through.
  for (std::int32_t n = 1; n <= 7; ++n) {
    for (std::int32_t j = 1; j <= 6; ++j) side.rec().DSPNEW(j, n) = 3.0;
  }
  for (std::int32_t e = 1; e <= 6; ++e) {
    for (std::int32_t j = 1; j <= 12; ++j) side.rec().ELFINC(j, e) = -5.0;
  }

  const std::array<double, 2> tip3{0.0, 0.004}, tip6{0.0, 0.002};
  std::array<double, 2> F3{}, U3{}, F6{}, U6{};
  std::array<double, 2> want_X3{}, want_F3{}, want_U3{}, want_F6{}, want_U6{};
  for (std::size_t j = 0; j < 2; ++j) {
    want_X3[j] = tip3[j];
    terlan::AXSLV(one.ctx, 1, want_X3[j], want_F3[j], want_U3[j]);
  }
  terlan::PileTerms terms;
  terlan::form_pile_terms(side.ctx, 1, exact_shear, terms);
  ASSERT_TRUE(terms.quiet);
  std::array<double, 2> X3 = tip3;
  terlan::axial_solutions(side.ctx, 1, X3, F3, U3, terms);
  EXPECT_EQ(X3, want_X3);
  EXPECT_EQ(F3, want_F3);
  EXPECT_EQ(U3, want_U3);

  for (std::size_t j = 0; j < 2; ++j) {
    double x = tip6[j];
    terlan::TORSLV(one.ctx, 1, x, want_F6[j], want_U6[j]);
  }
  std::array<double, 2> X6 = tip6;
  terlan::torsion_solutions(side.ctx, 1, X6, F6, U6, terms);
  EXPECT_EQ(X6, tip6);
  EXPECT_EQ(F6, want_F6);
  EXPECT_EQ(U6, want_U6);

  const auto tip = [](std::size_t j, PileVector& X) {
    if (j > 0) X(kLat[j - 1]) = 0.01 * static_cast<double>(j);
  };
  std::array<Lateral, terlan::kLateralSolutions> want;
  for (std::size_t j = 0; j < want.size(); ++j) {
    tip(j, want[j].X);
    (exact_shear ? terlan::LATSLV_NEW : terlan::LATSLV)(one.ctx, 1, want[j].X, want[j].F, want[j].U);
  }
  std::array<PileVector, 5> X{PileVector{"X"}, PileVector{"X"}, PileVector{"X"}, PileVector{"X"}, PileVector{"X"}};
  std::array<PileVector, 5> F{PileVector{"F"}, PileVector{"F"}, PileVector{"F"}, PileVector{"F"}, PileVector{"F"}};
  std::array<PileVector, 5> U{PileVector{"U"}, PileVector{"U"}, PileVector{"U"}, PileVector{"U"}, PileVector{"U"}};
  for (std::size_t j = 0; j < X.size(); ++j) tip(j, X[j]);
  terlan::lateral_solutions(side.ctx, 1, X, F, U, terms);
  for (std::size_t j = 0; j < X.size(); ++j) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      EXPECT_EQ(X[j](k), want[j].X(k)) << j << " " << k;
      EXPECT_EQ(F[j](k), want[j].F(k)) << j << " " << k;
      EXPECT_EQ(U[j](k), want[j].U(k)) << j << " " << k;
    }
  }
  expect_same_record(side.rec(), one.rec());
}

INSTANTIATE_TEST_SUITE_P(TipCodes, SideBySide,
                         testing::Values(SideBySideCase{0, false}, SideBySideCase{1, false}, SideBySideCase{3, false},
                                         SideBySideCase{-4, false}, SideBySideCase{0, true}, SideBySideCase{1, true},
                                         SideBySideCase{-4, true}),
                         [](const testing::TestParamInfo<SideBySideCase>& i) {
                           return "Tip" + std::string(i.param.ictip < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(i.param.ictip)) + (i.param.exact_shear ? "Exact" : "");
                         });

// A factor that is reported makes the terms not quiet: the solutions are then made one after the other, so
// that each one's messages stay together, as the solver's own calls print them.
TEST(SideBySide, ReportedFactorSolvesInTurnWithTheSameMessages) {
  SolvePile one({.nel = 6, .length = 13.5, .ictip = 0});
  SolvePile side({.nel = 6, .length = 13.5, .ictip = 0});
  for (SolvePile* run : {&one, &side}) {
    softened_vary(*run);
    run->rec().KAXL(4) = 1e12;  // the axial factor of element 4 far below zero
  }
  std::array<double, 2> want_F{}, want_U{};
  for (std::size_t j = 0; j < 2; ++j) {
    double x = 0.001 * static_cast<double>(j);
    terlan::AXSLV(one.ctx, 1, x, want_F[j], want_U[j]);
  }
  terlan::PileTerms terms;
  terlan::form_pile_terms(side.ctx, 1, false, terms);
  EXPECT_FALSE(terms.quiet);
  std::array<double, 2> X{0.0, 0.001}, F{}, U{};
  terlan::axial_solutions(side.ctx, 1, X, F, U, terms);
  EXPECT_EQ(F, want_F);
  EXPECT_EQ(U, want_U);
  EXPECT_EQ(side.mlg(), one.mlg());
  EXPECT_EQ(side.lis(), one.lis());
  EXPECT_NE(side.mlg().find("1110"), std::string::npos);
  expect_same_record(side.rec(), one.rec());
}

// The three solutions of one pile in one pass: the results and the record of the three calls, and their
// messages in the order of the calls even where every one of them reports factors.
class OnePass : public testing::TestWithParam<SideBySideCase> {};

TEST_P(OnePass, SolutionIsThatOfTheThreeCalls) {
  const auto [ictip, exact_shear] = GetParam();
  SolvePile one({.nel = 6, .length = 13.5, .ictip = ictip});
  SolvePile pass({.nel = 6, .length = 13.5, .ictip = ictip});
  for (SolvePile* run : {&one, &pass}) {
    softened_vary(*run);
    run->rec().KAXL(2) = 1e12;   // the axial factor of element 2 far below zero
    run->rec().TORSTF(1) = 1e9;  // the torsional factor of element 1
    run->rec().KLAT1(2) = 1e12;  // the lateral factors of element 2 in both planes
    run->rec().KLAT2(2) = 1e12;
  }
  double want_X3 = 0.002, want_F3 = 0.0, want_U3 = 0.0, want_X6 = 0.001, want_F6 = 0.0, want_U6 = 0.0;
  Lateral want;
  want.X(1) = 0.01;
  want.X(5) = -0.002;
  terlan::AXSLV(one.ctx, 1, want_X3, want_F3, want_U3);
  terlan::TORSLV(one.ctx, 1, want_X6, want_F6, want_U6);
  (exact_shear ? terlan::LATSLV_NEW : terlan::LATSLV)(one.ctx, 1, want.X, want.F, want.U);

  double X3 = 0.002, F3 = 0.0, U3 = 0.0, X6 = 0.001, F6 = 0.0, U6 = 0.0;
  Lateral got;
  got.X(1) = 0.01;
  got.X(5) = -0.002;
  terlan::pile_solution(pass.ctx, 1, exact_shear, X3, F3, U3, X6, F6, U6, got.X, got.F, got.U);
  EXPECT_EQ(X3, want_X3);
  EXPECT_EQ(F3, want_F3);
  EXPECT_EQ(U3, want_U3);
  EXPECT_EQ(X6, want_X6);
  EXPECT_EQ(F6, want_F6);
  EXPECT_EQ(U6, want_U6);
  for (std::int32_t k = 1; k <= 6; ++k) {
    EXPECT_EQ(got.X(k), want.X(k)) << k;
    EXPECT_EQ(got.F(k), want.F(k)) << k;
    EXPECT_EQ(got.U(k), want.U(k)) << k;
  }
  expect_same_record(pass.rec(), one.rec());
  const std::string log = one.mlg();
  EXPECT_EQ(pass.mlg(), log);
  EXPECT_EQ(pass.lis(), one.lis());
  EXPECT_LT(log.find("1110"), log.find("1210"));
  EXPECT_LT(log.find("1210"), log.find("1310"));
  EXPECT_LT(log.find("1310"), log.find("1320"));
}

INSTANTIATE_TEST_SUITE_P(TipCodes, OnePass,
                         testing::Values(SideBySideCase{0, false}, SideBySideCase{1, false}, SideBySideCase{-4, false},
                                         SideBySideCase{0, true}, SideBySideCase{3, true}),
                         [](const testing::TestParamInfo<SideBySideCase>& i) {
                           return "Tip" + std::string(i.param.ictip < 0 ? "Minus" : "") +
                                  std::to_string(std::abs(i.param.ictip)) + (i.param.exact_shear ? "Exact" : "");
                         });

// ---------------------------------------------------------------------------------------------------------
// Tip codes.

TEST(PileSolvers, FixedTipReturnsTheGivenTipForcesWithZeroTipDisplacement) {
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    SolvePile run({.nel = 6, .length = 12.0, .ictip = 1});
    run.uniform_springs(1e4, 2e4, 300.0);
    run.rec().TIPSPR(1) = 7e5;  // tip springs play no part at a fixed tip
    run.rec().TIPSPR(2) = 7e5;
    run.rec().TIPSPR(6) = 7e5;
    double X3 = 250.0, F3 = 0.0, U3 = 0.0;
    terlan::AXSLV(run.ctx, 1, X3, F3, U3);
    EXPECT_EQ(X3, 0.0);
    EXPECT_EQ(run.rec().DSPNEW(3, 7), 0.0);
    EXPECT_EQ(run.rec().ELFINC(6, 6), 250.0);

    double X6 = 40.0, F6 = 0.0, U6 = 0.0;
    terlan::TORSLV(run.ctx, 1, X6, F6, U6);
    EXPECT_EQ(X6, 40.0);
    EXPECT_EQ(run.rec().DSPNEW(6, 7), 0.0);
    EXPECT_EQ(run.rec().ELFINC(12, 6), 40.0);

    Lateral v;
    const std::array<double, 6> given = {11.0, -12.0, 99.0, 14.0, -15.0, 16.0};
    for (std::int32_t k = 1; k <= 6; ++k) v.X(k) = given[k - 1];
    kind.solve(run.ctx, 1, v.X, v.F, v.U);
    for (std::int32_t k = 1; k <= 5; ++k) EXPECT_EQ(v.X(k), 0.0) << k;
    EXPECT_EQ(v.X(6), 16.0);
    for (const std::int32_t k : kLat) EXPECT_EQ(run.rec().DSPNEW(k, 7), 0.0) << k;
    EXPECT_EQ(run.rec().ELFINC(2, 6), 11.0);
    EXPECT_EQ(run.rec().ELFINC(4, 6), -12.0);
    EXPECT_EQ(run.rec().ELFINC(8, 6), 14.0);
    EXPECT_EQ(run.rec().ELFINC(10, 6), -15.0);
  }
}

// Tip code -k: the torsional and lateral solutions are those of the pile cut at node k with its tip there;
// below it everything is zero, whatever the record held. The axial solution covers the whole pile.
TEST(PileSolvers, NegativeTipCodeStartsTwistAndLateralAtItsNode) {
  const std::int32_t nel = 8, k = 4;
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    SolvePile cut({.nel = nel, .length = 16.0, .ictip = -k}, {.GA = 1e8});
    SolvePile shorter({.nel = k - 1, .length = 6.0, .ictip = 0}, {.GA = 1e8});
    SolvePile whole({.nel = nel, .length = 16.0, .ictip = 0}, {.GA = 1e8});
    for (SolvePile* run : {&cut, &shorter, &whole}) {
      run->uniform_springs(1e4, 2e4, 300.0);
      for (const std::int32_t j : {1, 3, 4, 6}) run->rec().TIPSPR(j) = 1e5 * j;
      run->rec().TIPSPR(5) = -4e5;
      run->rec().TIPSPR(2) = 5e5;
    }
    // Values of an earlier pass below the cut.
    for (std::int32_t n = k + 1; n <= nel + 1; ++n) {
      for (std::int32_t j = 1; j <= 6; ++j) cut.rec().DSPNEW(j, n) = 7.0;
    }
    for (std::int32_t e = k; e <= nel; ++e) {
      for (std::int32_t j = 1; j <= 12; ++j) cut.rec().ELFINC(j, e) = 7.0;
      for (std::int32_t j = 1; j <= 3; ++j) cut.rec().ELSINC(j, e) = 7.0;
    }

    Lateral a, b;
    for (Lateral* v : {&a, &b}) {
      v->X(1) = 0.01;
      v->X(2) = 0.02;
      v->X(4) = -0.003;
      v->X(5) = 0.004;
    }
    kind.solve(cut.ctx, 1, a.X, a.F, a.U);
    kind.solve(shorter.ctx, 1, b.X, b.F, b.U);
    for (const std::int32_t j : kLat) {
      EXPECT_DOUBLE_EQ(a.F(j), b.F(j)) << j;
      EXPECT_DOUBLE_EQ(a.U(j), b.U(j)) << j;
    }
    double t1 = 0.001, T1 = 0.0, V1 = 0.0, t2 = 0.001, T2 = 0.0, V2 = 0.0;
    terlan::TORSLV(cut.ctx, 1, t1, T1, V1);
    terlan::TORSLV(shorter.ctx, 1, t2, T2, V2);
    EXPECT_DOUBLE_EQ(T1, T2);
    EXPECT_DOUBLE_EQ(V1, V2);

    for (std::int32_t n = k + 1; n <= nel + 1; ++n) {
      for (const std::int32_t j : {1, 2, 4, 5, 6}) EXPECT_EQ(cut.rec().DSPNEW(j, n), 0.0) << j << " " << n;
    }
    for (std::int32_t e = k; e <= nel; ++e) {
      for (const std::int32_t j : {1, 2, 3, 4, 7, 8, 9, 10, 11, 12}) EXPECT_EQ(cut.rec().ELFINC(j, e), 0.0) << j;
      EXPECT_EQ(cut.rec().ELSINC(1, e), 0.0);
      EXPECT_EQ(cut.rec().ELSINC(2, e), 0.0);
    }

    // Axially the cut pile is the whole pile.
    double z1 = 0.01, N1 = 0.0, W1 = 0.0, z2 = 0.01, N2 = 0.0, W2 = 0.0;
    terlan::AXSLV(cut.ctx, 1, z1, N1, W1);
    terlan::AXSLV(whole.ctx, 1, z2, N2, W2);
    EXPECT_DOUBLE_EQ(N1, N2);
    EXPECT_DOUBLE_EQ(W1, W2);
    for (std::int32_t n = 1; n <= nel + 1; ++n) EXPECT_DOUBLE_EQ(cut.rec().DSPNEW(3, n), whole.rec().DSPNEW(3, n));
    for (std::int32_t e = 1; e <= nel; ++e) EXPECT_DOUBLE_EQ(cut.rec().ELSINC(3, e), whole.rec().ELSINC(3, e));
  }
}

// A pile on springs k whose tip carries the springs of a semi-infinite pile in the same soil is itself a
// semi-infinite pile: whatever the tip values, the head forces are the semi-infinite stiffness times the
// head displacements (laterally the inverse of the flexibility [2 lam / k, 2 lam^2 / k; 4 lam^3 / k] with
// lam = (k / 4EI)^(1/4), axially sqrt(k_a EA), in torsion GJ mu_t). The soil forces of the elements, with
// the tip force counted in the last element where the tip code asks for it, balance the head forces.
TEST(PileSolvers, SemiInfiniteTipSpringsMakeTheHeadSemiInfinite) {
  const double EI = 1e6, GA = 1e12, EA = 2e7, GJ = 2e7, k = 1e4, ka = 2e4, G = 5000.0, L = 10.0;
  const double lam = std::pow(k / (4.0 * EI), 0.25);
  const double fa = 2.0 * lam / k, fb = 2.0 * lam * lam / k, fc = 4.0 * lam * lam * lam / k, det = fc * fa - fb * fb;
  const double Kax = std::sqrt(ka * EA), mut = std::sqrt(solvetest::kPi * G / GJ);
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    for (const std::int32_t ictip : {0, 2}) {
      SCOPED_TRACE(std::string(kind.name) + " tip code " + std::to_string(ictip));
      Convergence conv;
      for (const std::int32_t nel : {24, 48, 96}) {  // lam h <= 0.093
        SolvePile run({.nel = nel, .length = L, .ictip = ictip}, {.EA = EA, .GA = GA, .EI = EI, .GJ = GJ});
        run.uniform_springs(k, ka, G);
        set_direction(run, 0.3);
        terlan::PILREC& r = run.rec();
        r.TIPSPR(1) = fc / det;
        r.TIPSPR(2) = Kax;
        r.TIPSPR(3) = fa / det;
        r.TIPSPR(4) = fb / det;
        r.TIPSPR(5) = -fb / det;
        r.TIPSPR(6) = GJ * mut;
        Lateral v;
        v.X(1) = 0.002;
        v.X(2) = -0.001;
        v.X(4) = 3e-4;
        v.X(5) = 5e-4;
        kind.solve(run.ctx, 1, v.X, v.F, v.U);
        double X3 = 0.001, F3 = 0.0, U3 = 0.0, X6 = 1e-4, F6 = 0.0, U6 = 0.0;
        terlan::AXSLV(run.ctx, 1, X3, F3, U3);
        terlan::TORSLV(run.ctx, 1, X6, F6, U6);

        const double K1 = r.TIPSPR(1), K3 = r.TIPSPR(3), K4 = r.TIPSPR(4), K5 = r.TIPSPR(5);
        const double fs = std::max(std::abs(v.F(1)), std::abs(v.F(2)));
        const double ms = std::max(std::abs(v.F(4)), std::abs(v.F(5)));
        const double err = std::max({std::abs(K1 * v.U(1) + K4 * v.U(5) - v.F(1)) / fs,
                                     std::abs(K1 * v.U(2) + K5 * v.U(4) - v.F(2)) / fs,
                                     std::abs(K5 * v.U(2) + K3 * v.U(4) - v.F(4)) / ms,
                                     std::abs(K4 * v.U(1) + K3 * v.U(5) - v.F(5)) / ms});
        const double lh = lam * L / nel;
        conv.add(err, 0.2 * lh * lh);
        const double mh = std::sqrt(ka / EA) * L / nel;
        EXPECT_LT(rel(F3, Kax * U3), 0.15 * mh * mh) << nel;
        EXPECT_LT(rel(F6, GJ * mut * U6), 0.15 * mut * mut * L * L / (nel * nel)) << nel;

        double soil1 = 0.0, soil2 = 0.0, soil3 = 0.0;
        for (std::int32_t e = 1; e <= nel; ++e) {
          soil1 += r.ELSINC(1, e);
          soil2 += r.ELSINC(2, e);
          soil3 += r.ELSINC(3, e);
        }
        EXPECT_NEAR(soil1, v.F(1), 1e-10 * fs);
        EXPECT_NEAR(soil2, v.F(2), 1e-10 * fs);
        const double tip = ictip < 1 ? 0.0 : r.ELFINC(6, nel);  // the tip force of a tip spring of its own
        EXPECT_NEAR(soil3 + tip, F3, 1e-10 * std::abs(F3));
      }
      conv.expect_second_order();
    }
  }
}

// The axial tip spring acts on the tip displacement relative to the soil's, except with tip code 3, where it
// acts on the tip displacement itself.
TEST(AXSLV, TipSpringActsOnTheRelativeTipDisplacementExceptWithTipCodeThree) {
  for (const std::int32_t ictip : {0, 2, 3}) {
    SCOPED_TRACE(ictip);
    SolvePile run({.nel = 2, .length = 4.0, .ictip = ictip});
    run.rec().TIPSPR(2) = 1e5;
    run.rec().SDINC(3, 3) = 0.004;
    double X3 = 0.01, F3 = 0.0, U3 = 0.0;
    terlan::AXSLV(run.ctx, 1, X3, F3, U3);
    EXPECT_DOUBLE_EQ(run.rec().ELFINC(6, 2), ictip == 3 ? 1e3 : 6e2);
    EXPECT_EQ(X3, 0.01);
    EXPECT_EQ(run.rec().DSPNEW(3, 3), 0.01);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Softening: with its stress at the section's limit an element carries a hundredth of its stiffness,
// except in a first load vector of one increment.

struct SofteningCase {
  std::int32_t lvec, numinc;
  double limit, stress;
  double divisor;
};
class Softening : public testing::TestWithParam<SofteningCase> {};

TEST_P(Softening, DividesTheStiffnessesOfTheElementByAHundred) {
  const SofteningCase& c = GetParam();
  // The fixed-tip bar of four elements, element 2 at its stress; every flexibility grows from 4 h to
  // (3 + divisor) h over the stiffness.
  const auto solve_all = [&](bool softened) {
    SolvePile run({.nel = 4, .length = 8.0, .ictip = 1}, {.yield = c.limit});
    run.rc().LVEC = c.lvec;
    run.rc().NUMINC = c.numinc;
    if (softened) run.rec().ELSTRS(2) = c.stress;
    std::array<double, 5> out{};
    double X3 = 100.0, F3 = 0.0;
    terlan::AXSLV(run.ctx, 1, X3, F3, out[0]);
    double X6 = 100.0, F6 = 0.0;
    terlan::TORSLV(run.ctx, 1, X6, F6, out[1]);
    // Bending alone: a tip moment under a rigid shear stiffness; shear alone: a tip force under a rigid EI.
    int i = 2;
    for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
      run.ctx.sectab->SECT(1, 6) = kInf;
      Lateral m;
      m.X(5) = 100.0;
      kind.solve(run.ctx, 1, m.X, m.F, m.U);
      out[i] = m.U(5);
      if (i == 2) {
        run.ctx.sectab->SECT(1, 6) = 1e7;
        run.ctx.sectab->SECT(1, 7) = kInf;
        Lateral f;
        f.X(1) = 100.0;
        kind.solve(run.ctx, 1, f.X, f.F, f.U);
        out[4] = f.U(1);
        run.ctx.sectab->SECT(1, 7) = 1e6;
      }
      ++i;
    }
    return out;
  };
  const std::array<double, 5> base = solve_all(false);
  const std::array<double, 5> soft = solve_all(true);
  const char* names[5] = {"axial", "torsion", "LATSLV bending", "LATSLV_NEW bending", "LATSLV shear"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NE(base[i], 0.0) << names[i];
    EXPECT_NEAR(soft[i] / base[i], (3.0 + c.divisor) / 4.0, 1e-12) << names[i];
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Softening,
    testing::Values(SofteningCase{1, 1, 100.0, 200.0, 1.0},      // first load vector of one increment
                    SofteningCase{2, 1, 100.0, 200.0, 100.0},    // a later load vector
                    SofteningCase{1, 2, 100.0, 100.0, 100.0},    // several increments; the limit itself
                    SofteningCase{2, 1, 100.0, 99.99, 1.0},      // below the limit
                    SofteningCase{2, 1, 0.5e-6, 1e9, 1.0},       // a limit below EPS: elastic section
                    SofteningCase{2, 1, 1e-6, 1e-6, 100.0}));   // a limit of EPS is a limit

// ---------------------------------------------------------------------------------------------------------
// Node passage: special loads, special springs with their displacements and the second-order moments of
// a node act on the force carried upwards through it.

TEST(PileSolvers, NodePassageAddsSpecialValuesAndTakesOffNodeMoments) {
  const double EI = 1e6, EA = 2e7, h = 2.0, a = 2.0 * h;  // node 3 lies 2 h below the head
  for (const LateralKind& kind : {kLatslv, kLatslvNew}) {
    SCOPED_TRACE(kind.name);
    SolvePile run({.nel = 4, .length = 4.0 * h, .ictip = 1}, {.EA = EA, .GA = kInf, .EI = EI});
    run.rc().QINC = 0.5;
    terlan::PILREC& r = run.rec();
    // Axially and in torsion a load at the tip node, and at node 3 a load and a spring pulled towards a
    // given displacement; the tip stays fixed.
    r.SPV2(3, 5) = -60.0;
    r.SPV2(3, 3) = -300.0;
    r.SPV1(3, 3) = 1e4;
    r.SPV3(3, 3) = 0.002;
    r.SPV2(6, 5) = -40.0;
    r.SPV2(6, 3) = -100.0;
    r.SPV1(6, 3) = 1e3;
    r.SPV3(6, 3) = 0.01;
    double X3 = 0.0, F3 = 0.0, U3 = 0.0;
    terlan::AXSLV(run.ctx, 1, X3, F3, U3);
    // The lower two elements carry the tip load; node 3 moves by z3 under it.
    const double N_low = 30.0, z3 = N_low * a / EA, N = N_low + 300.0 * 0.5 + (z3 - 0.002 * 0.5) * 1e4;
    EXPECT_NEAR(F3, N, 1e-9);
    EXPECT_NEAR(U3, z3 + N * a / EA, 1e-12 * std::abs(N * a / EA));
    EXPECT_NEAR(r.ELFINC(5, 3), N_low, 1e-9);
    EXPECT_NEAR(r.ELFINC(6, 2), N, 1e-9);
    double X6 = 0.0, F6 = 0.0, U6 = 0.0;
    terlan::TORSLV(run.ctx, 1, X6, F6, U6);
    const double T_low = 20.0, t3 = T_low * a / 1e6, T = T_low + 100.0 * 0.5 + (t3 - 0.01 * 0.5) * 1e3;
    EXPECT_NEAR(F6, T, 1e-9);
    EXPECT_NEAR(U6, t3 + T * a / 1e6, 1e-12 * std::abs(T * a / 1e6));

    r.SPV2(1, 3) = -200.0;
    r.SPV2(2, 3) = 100.0;
    r.SOMOM1(3) = 80.0;  // second-order moments are not scaled by the load factor
    r.SOMOM2(3) = -60.0;
    Lateral v;
    kind.solve(run.ctx, 1, v.X, v.F, v.U);
    EXPECT_NEAR(v.F(1), 100.0, 1e-9);
    EXPECT_NEAR(v.F(2), -50.0, 1e-9);
    EXPECT_NEAR(v.F(4), -80.0 + 50.0 * a, 1e-9);  // the moment of the shear carried over a
    EXPECT_NEAR(v.F(5), 60.0 + 100.0 * a, 1e-9);
    // The part above node 3 is a cantilever clamped there, loaded by the head forces.
    const Mat4 f = cantilever_flexibility(a, EI, kInf, 0.0);
    for (int i = 0; i < 4; ++i) {
      double want = 0.0;
      for (int j = 0; j < 4; ++j) want += f[i][j] * v.F(kLat[j]);
      EXPECT_NEAR(v.U(kLat[i]), want, 1e-14) << kLat[i];
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// LATSLV and LATSLV_NEW differ only in the shear deformation.

TEST(LATSLVNEW, AgreesWithLATSLVForARigidShearStiffness) {
  for (const std::int32_t ictip : {0, 2, -5}) {
    SCOPED_TRACE(ictip);
    const auto solve = [&](const LateralKind& kind, double GA, Lateral& v) {
      auto run = std::make_unique<SolvePile>(solvetest::Shape{.nel = 10, .length = 15.0, .ictip = ictip},
                                             solvetest::Section{.GA = GA, .EI = 2e6});
      terlan::PILREC& r = run->rec();
      const std::int32_t nel = run->nel();
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        r.KLAT1(n) = 1e4 + 300.0 * n;
        r.KLAT2(n) = 1.5e4 + 200.0 * n;
        r.LATCOS(n) = std::cos(0.1 * n);
        r.LATSIN(n) = std::sin(0.1 * n);
        r.SDINC(1, n) = 1e-3 * std::sin(0.7 * n);
        r.SDINC(2, n) = 2e-3 * std::cos(0.3 * n);
        r.SOMOM1(n) = 3.0 * n;
        r.SOMOM2(n) = -2.0 * n;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        r.ELLOAD(1, e) = 50.0 + e;
        r.ELLOAD(2, e) = -20.0 * e;
      }
      r.SPV1(1, 4) = 1e5;
      r.SPV3(1, 4) = 1e-3;
      r.SPV2(5, 3) = 400.0;
      for (const std::int32_t j : {1, 3, 4}) r.TIPSPR(j) = 1e5 * j;
      r.TIPSPR(5) = -4e5;
      run->rc().QINC = 0.7;
      v.X(1) = 0.01;
      v.X(2) = -0.02;
      v.X(4) = 0.003;
      v.X(5) = 0.001;
      kind.solve(run->ctx, 1, v.X, v.F, v.U);
      return run;
    };
    Lateral a, b, c;
    const auto ra = solve(kLatslv, kInf, a);
    const auto rb = solve(kLatslvNew, kInf, b);
    const auto rc = solve(kLatslvNew, 1e7, c);
    const double fs = std::max(std::abs(a.F(1)), std::abs(a.F(2))), ms = std::max(std::abs(a.F(4)), std::abs(a.F(5)));
    const double us = std::max(std::abs(a.U(1)), std::abs(a.U(2))), rs = std::max(std::abs(a.U(4)), std::abs(a.U(5)));
    for (const std::int32_t j : {1, 2}) {
      EXPECT_NEAR(a.F(j), b.F(j), 1e-12 * fs) << j;
      EXPECT_NEAR(a.U(j), b.U(j), 1e-12 * us) << j;
    }
    for (const std::int32_t j : {4, 5}) {
      EXPECT_NEAR(a.F(j), b.F(j), 1e-12 * ms) << j;
      EXPECT_NEAR(a.U(j), b.U(j), 1e-12 * rs) << j;
    }
    double differs = 0.0;
    for (const std::int32_t j : kLat) differs = std::max(differs, rel(c.U(j), a.U(j)));
    EXPECT_GT(differs, 1e-6);  // a finite shear stiffness does show
    for (std::int32_t n = 1; n <= 11; ++n) {
      for (const std::int32_t j : kLat) {
        EXPECT_NEAR(ra->rec().DSPNEW(j, n), rb->rec().DSPNEW(j, n), 1e-12 * 0.1) << j << " " << n;
      }
    }
    for (std::int32_t e = 1; e <= 10; ++e) {
      for (const std::int32_t j : {1, 2, 3, 4, 7, 8, 9, 10}) {
        EXPECT_NEAR(ra->rec().ELFINC(j, e), rb->rec().ELFINC(j, e), 1e-11 * (1.0 + std::abs(ra->rec().ELFINC(j, e))));
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------------------
// A non-positive element factor is reported, the solution goes on with it and the error flag is cleared.

struct FactorCase {
  const char* name;
  std::int32_t number;
  std::function<double(SolvePile&)> solve;  // sets the springs of the one element and returns a head value
  double head;                              // that head value, solved with the factor -1
};
class ElementFactor : public testing::TestWithParam<FactorCase> {};

TEST_P(ElementFactor, IsReportedAndTheSolutionGoesOn) {
  const FactorCase& c = GetParam();
  // One element of length 1 with EA = GA = GJ = 1 and a rigid EI: each factor is 1 - (spring) x (a term
  // of the element's flexibility), made -1 by the spring.
  SolvePile run({.nel = 1, .length = 1.0, .ictip = 1}, {.EA = 1.0, .GA = 1.0, .EI = kInf, .GJ = 1.0});
  run.rc().IERR = 0;
  const double head = c.solve(run);
  EXPECT_NEAR(head, c.head, 1e-12);
  EXPECT_EQ(run.rc().IERR, 0);
  char line[64];
  std::snprintf(line, sizeof line, " ***** ERROR MESSAGE : %8d       1       1  -1.000E+00", c.number);
  for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(line)), 1) << terlantest::join_lines(lines);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ElementFactor,
    testing::Values(
        // c = 1 - k L^2 / (6 EA): the head moves by P L / EA / c.
        FactorCase{"AXSLV", 1110,
                   [](SolvePile& run) {
                     run.uniform_springs(0.0, 12.0, 0.0);
                     double X3 = 1.0, F3 = 0.0, U3 = 0.0;
                     terlan::AXSLV(run.ctx, 1, X3, F3, U3);
                     return U3;
                   },
                   -1.0},
        // c = 1 - k (PI D^2 / 6) L^2 / GJ.
        FactorCase{"TORSLV", 1210,
                   [](SolvePile& run) {
                     run.uniform_springs(0.0, 0.0, 12.0 / solvetest::kPi);
                     double X6 = 1.0, F6 = 0.0, U6 = 0.0;
                     terlan::TORSLV(run.ctx, 1, X6, F6, U6);
                     return U6;
                   },
                   -1.0},
        // D = 1 - 0.375 k L^2 / GA in the direction of movement (KLAT1) and across it (KLAT2); the head
        // moves by 1.5 P L / GA / D.
        FactorCase{"LATSLV a", 1310,
                   [](SolvePile& run) {
                     run.uniform_springs(16.0 / 3.0, 0.0, 0.0);
                     run.rec().KLAT2(1) = 0.0;
                     Lateral v;
                     v.X(1) = 1.0;
                     terlan::LATSLV(run.ctx, 1, v.X, v.F, v.U);
                     return v.U(1);
                   },
                   -1.5},
        FactorCase{"LATSLV b", 1320,
                   [](SolvePile& run) {
                     run.uniform_springs(0.0, 0.0, 0.0);
                     run.rec().KLAT2(1) = 16.0 / 3.0;
                     Lateral v;
                     v.X(2) = 1.0;
                     terlan::LATSLV(run.ctx, 1, v.X, v.F, v.U);
                     return v.U(2);
                   },
                   -1.5},
        // D = 1 - k L^2 / (6 GA') with GA' = GA / 2; the head moves by P L / GA' / D.
        FactorCase{"LATSLV_NEW a", 1310,
                   [](SolvePile& run) {
                     run.uniform_springs(6.0, 0.0, 0.0);
                     run.rec().KLAT2(1) = 0.0;
                     Lateral v;
                     v.X(1) = 1.0;
                     terlan::LATSLV_NEW(run.ctx, 1, v.X, v.F, v.U);
                     return v.U(1);
                   },
                   -2.0},
        FactorCase{"LATSLV_NEW b", 1320,
                   [](SolvePile& run) {
                     run.uniform_springs(0.0, 0.0, 0.0);
                     run.rec().KLAT2(1) = 6.0;
                     Lateral v;
                     v.X(2) = 1.0;
                     terlan::LATSLV_NEW(run.ctx, 1, v.X, v.F, v.U);
                     return v.U(2);
                   },
                   -2.0}),
    [](const auto& info) {
      std::string n = info.param.name;
      std::replace(n.begin(), n.end(), ' ', '_');
      n.erase(std::remove(n.begin(), n.end(), '_'), n.end());
      return n;
    });

// ---------------------------------------------------------------------------------------------------------
// The trace of the element solutions on unit MISC(11).

struct TraceCase {
  const char* name;
  std::function<void(SolvePile&)> solve;
  std::vector<std::string> heading;
  std::string first_line;  // the line of element 2, the first one solved
};
void PrintTo(const TraceCase& c, std::ostream* os) { *os << c.name; }
class SolverTrace : public testing::TestWithParam<TraceCase> {};

// The trace unit 30 on a new TRACE.LIS in the run's directory.
int open_trace_file(SolvePile& run) {
  platform::OpenRequest trace;
  trace.path = "TRACE.LIS";
  trace.status = "NEW";
  return run.fc.io.open(30, trace);
}

TEST_P(SolverTrace, PrintsAHeadingAndOneLinePerElement) {
  const TraceCase& c = GetParam();
  SolvePile run({.nel = 2, .length = 20.0, .ictip = 1}, {.EA = 2e7, .GA = 1e7, .EI = 1e6, .GJ = 4e6});
  ASSERT_EQ(open_trace_file(run), 0);
  run.rc().MISC(11) = 30;
  c.solve(run);
  run.fc.io.flush(30);
  const std::vector<std::string> lines =
      terlantest::split_lines(testsupport::read_file(run.dir.file("TRACE.LIS")));
  ASSERT_EQ(lines.size(), c.heading.size() + 2) << terlantest::join_lines(lines);
  for (std::size_t i = 0; i < c.heading.size(); ++i) EXPECT_EQ(lines[i], c.heading[i]) << i;
  EXPECT_EQ(lines[c.heading.size()], c.first_line);
  EXPECT_EQ(lines[c.heading.size() + 1].substr(0, 6), "  1  1");
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A trace line the unit refuses ends the run at once under the solution's name (LATSLV_NEW traces as
// LATSLV), with the write's status.
TEST_P(SolverTrace, ARefusedLineEndsTheRun) {
  const TraceCase& c = GetParam();
  SolvePile run({.nel = 2, .length = 20.0, .ictip = 1}, {.EA = 2e7, .GA = 1e7, .EI = 1e6, .GJ = 4e6});
  ASSERT_EQ(open_trace_file(run), 0);
  ASSERT_EQ(run.fc.io.set_message_log(30), 0);  // each record to the system by itself: the 6th is element 2's
  run.rc().MISC(11) = 30;
  run.fc.io.fail_after(platform::IoOp::LineWrite, static_cast<int>(c.heading.size()) + 1, ENOSPC);
  EXPECT_EQ(run.ends_with([&] { c.solve(run); }), platform::iostat::kNoSpace);
  const std::string routine = std::string(c.name).substr(0, 6);
  EXPECT_TRUE(contains(run.mlg(), "\n **** SR/" + routine + " : WRITE ERROR ON UNIT   30  IERR=  608\n"))
      << run.mlg();
  const std::string traced = testsupport::read_file(run.dir.file("TRACE.LIS"));
  EXPECT_FALSE(contains(traced, c.first_line)) << traced;
  EXPECT_FALSE(contains(traced, "\n  1  1")) << traced;
}

// A trace unit that is not open gets nothing, and the solution goes on as without a trace.
TEST_P(SolverTrace, AUnitNotOpenGetsNothing) {
  const TraceCase& c = GetParam();
  SolvePile run({.nel = 2, .length = 20.0, .ictip = 1}, {.EA = 2e7, .GA = 1e7, .EI = 1e6, .GJ = 4e6});
  run.rc().MISC(11) = 30;
  EXPECT_EQ(run.ends_with([&] { c.solve(run); }), -9999) << run.mlg();
  EXPECT_FALSE(contains(run.mlg(), "WRITE ERROR")) << run.mlg();
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, SolverTrace,
    testing::Values(
        // A tip force of 1000 over an element of 10: C1 = C2 = 0, c = 1, C4 = z = 1000 x 10 / 2e7.
        TraceCase{"AXSLV",
                  [](SolvePile& run) {
                    double X3 = 1000.0, F3 = 0.0, U3 = 0.0;
                    terlan::AXSLV(run.ctx, 1, X3, F3, U3);
                  },
                  {"", " PRINT FROM AXSLV", "",
                   "  I  J    C1      C2       EA       DIV      C4      DSPINC    TAU1    FORCE", " "},
                  "  2  1 0.00E+00 0.00E+00 2.00E+07 1.00E+00 5.00E-04 5.00E-04 0.00E+00 1.00E+03"},
        // A tip torque of 400: h = 10 / 4e6, a = PI / 6, c = 1, twist 1e-3, torque 400 at both ends.
        TraceCase{"TORSLV",
                  [](SolvePile& run) {
                    double X6 = 400.0, F6 = 0.0, U6 = 0.0;
                    terlan::TORSLV(run.ctx, 1, X6, F6, U6);
                  },
                  {"", " PRINT FROM TORSLV", "",
                   "  I  J   H(I)     HGI      C1       DIV     ROT     TAU1       T1      T2", " "},
                  "  2  1 1.00E+01 2.50E-06 5.24E-01 1.00E+00 1.00E-03 0.00E+00 4.00E+02 4.00E+02"},
        // Tip forces (30, 40) and the direction of movement (0.6, 0.8): V_a = 50, the rest 0 at the tip.
        TraceCase{"LATSLV",
                  [](SolvePile& run) {
                    set_direction(run, std::atan2(0.8, 0.6));
                    Lateral v;
                    v.X(1) = 30.0;
                    v.X(2) = 40.0;
                    terlan::LATSLV(run.ctx, 1, v.X, v.F, v.U);
                  },
                  {"", " PRINT FROM LATSLV * VALUES IN X-LOC-LOC AT ELM BOTTOM", "",
                   "  I  J   COS      SIN     DX2      DYY2     FX2      FYY2    SOILX2    QX2", " "},
                  "  2  1 6.00E-01 8.00E-01 0.00E+00 0.00E+00 5.00E+01 0.00E+00 0.00E+00 0.00E+00"},
        TraceCase{"LATSLVNEW",
                  [](SolvePile& run) {
                    set_direction(run, std::atan2(0.8, 0.6));
                    Lateral v;
                    v.X(1) = 30.0;
                    v.X(2) = 40.0;
                    terlan::LATSLV_NEW(run.ctx, 1, v.X, v.F, v.U);
                  },
                  {"", " PRINT FROM LATSLV * VALUES IN X-LOC-LOC AT ELM BOTTOM", "",
                   "  I  J   COS      SIN     DX2      DYY2     FX2      FYY2    SOILX2    QX2", " "},
                  "  2  1 6.00E-01 8.00E-01 0.00E+00 0.00E+00 5.00E+01 0.00E+00 0.00E+00 0.00E+00"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------------------------------------
// The fixture's inclined pile: axis 3 from head to tip, the transformation orthonormal.

TEST(SolvePileFixture, InclinedPileHasItsAxisFromHeadToTip) {
  SolvePile run({.nel = 5, .length = 13.0, .tip_dx = 3.0, .tip_dy = 4.0});
  const terlan::PILGEO& g = *run.ctx.pilgeo;
  EXPECT_NEAR(g.ZNOD(6, 1) - g.ZNOD(1, 1), 12.0, 1e-12);
  EXPECT_NEAR(g.TRMAT(7, 1), 3.0 / 13.0, 1e-15);
  EXPECT_NEAR(g.TRMAT(8, 1), 4.0 / 13.0, 1e-15);
  EXPECT_NEAR(g.TRMAT(9, 1), 12.0 / 13.0, 1e-15);
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) {
      double d = 0.0;
      for (std::int32_t k = 1; k <= 3; ++k) d += g.TRMAT(3 * i + k, 1) * g.TRMAT(3 * j + k, 1);
      EXPECT_NEAR(d, i == j ? 1.0 : 0.0, 1e-15);
      EXPECT_EQ(g.TRMATT(3 * i + j + 1, 1), g.TRMAT(3 * j + i + 1, 1));
    }
  }
  EXPECT_LT(run.ctx.pforce.SCOURL(1), g.ZNOD(1, 1));
}

}  // namespace
