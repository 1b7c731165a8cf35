// Whole runs of the analysis on linear springs against rigid-cap physics derived by hand.
//
// Four equal vertical piles at (±s, ±s) under a dummy group head at their head level, no interaction. With
// the single pile's head stiffness in global axes (vertical pile: pile axes = global axes)
//   a = K11 = K22, c = K33, b = K44 = K55, g = K15 = -K24, t = K66,
// and a member at (dx, dy) from the head following the head's displacement U rigidly,
//   u = Tt U: u1 = U1 - U6 dy, u2 = U2 + U6 dx, u3 = U3 - U5 dx + U4 dy, u4..6 = U4..6,
// its head force f = K u is carried to the group head as T f: F1..3 += f1..3, F4 += f4 + dy f3,
// F5 += f5 - dx f3, F6 += f6 + dx f2 - dy f1. Summed over the four members (sum dx = sum dy = 0,
// sum dx^2 = sum dy^2 = 4 s^2, sum dx dy = 0):
// - vertical load V: F3 = 4 c U3, so U3 = V / (4c) and each pile carries V / 4;
// - moment M about YY (U1, U5 only): F1 = 4a U1 + 4g U5 = 0, F5 = 4g U1 + 4(b + s^2 c) U5 = M; the member
//   at dx carries the axial force f3 = c u3 = -dx c U5 (the piles on the +x side pull, those on -x push);
// - torque M (U6 only): F6 = sum (t + dx^2 a + dy^2 a) U6 = 4(t + 2 s^2 a) U6 = M.
// The other runs check what holds for any linear model: equilibrium of the members' head forces with the
// applied load about the origin, superposition of loads and of increments, and a rigid-body movement of
// the whole group with a uniform soil displacement.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "terlan/model/head_values.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace {

using solvetest::LinearModel;
using solvetest::ModelPile;
using Vec6 = std::array<double, 6>;

constexpr double kS = 3.0;         // half the pile spacing
constexpr double kLength = 12.0;   // pile length
constexpr std::int32_t kNel = 12;  // elements per pile

// One whole run of the analysis on the model's files in a fresh directory; the run's head arrays stay
// readable in its context after the program end.
struct ModelRun : terlantest::TerlanRun {
  std::int32_t code = -9999;

  ModelRun() : TerlanRun(false) {}
  void run(const LinearModel& m) {
    solvetest::write_linear_model(dir.path(), m);
    code = ends_with([&] { terlan::TERLA1(ctx); });
  }
  const terlan::HEADVL& hv() const { return *ctx.headvl; }
  Vec6 dspres(std::int32_t i) const { return row(hv().DSPRES, i); }
  Vec6 dspinc(std::int32_t i) const { return row(hv().DSPINC, i); }
  Vec6 frcres(std::int32_t i) const { return row(hv().FRCRES, i); }
  double K(std::int32_t i, std::int32_t r, std::int32_t c) const { return hv().HSTIFF(i, r, c); }

  static Vec6 row(const platform::OneBased<double, 100, 6>& a, std::int32_t i) {
    Vec6 v{};
    for (std::int32_t k = 1; k <= 6; ++k) v[static_cast<std::size_t>(k - 1)] = a(i, k);
    return v;
  }
};

// The number of increments of the model that the message log shows solved in two iterations: on
// constant springs the second iteration finds what the first did.
std::size_t solved_in_two(const std::string& mlg) {
  std::size_t n = 0;
  for (std::size_t at = mlg.find("SOLUTION OBTAINED AFTER   2 ITERATIONS"); at != std::string::npos;
       at = mlg.find("SOLUTION OBTAINED AFTER   2 ITERATIONS", at + 1)) {
    ++n;
  }
  return n;
}
std::size_t increments(const LinearModel& m) {
  std::size_t n = 0;
  for (const auto& v : m.vectors) n += v.increments.size();
  return n;
}

// Runs the model and stops the test unless the run ended normally with every increment solved in two
// iterations.
#define RUN_MODEL(r, m)                                                                            \
  do {                                                                                             \
    (r).run(m);                                                                                    \
    ASSERT_EQ((r).code, 0) << (r).mlg();                                                           \
    ASSERT_NE((r).mlg().find(" NORMAL EXIT FROM TERLAN"), std::string::npos) << (r).mlg();         \
    ASSERT_EQ(solved_in_two((r).mlg()), increments(m)) << (r).mlg();                               \
  } while (0)

testsupport::PileLoad load_on(std::int32_t pile, Vec6 values) { return {pile, values}; }

// One load vector of one increment with total load factor qtot and load multiplier vfact.
void single_vector(LinearModel& m, std::vector<testsupport::PileLoad> loads, double qtot = 1.0,
                   double vfact = 1.0) {
  m.vectors.assign(1, solvetest::ModelLoadVector{});
  m.vectors[0].loads = std::move(loads);
  m.vectors[0].factors = {vfact, 1.0, 1.0};
  m.vectors[0].increments[0].qtot = qtot;
}

// The four members at (xc ± s, yc ± s) and level z, piles 1..4, under the dummy head 5 at (xc, yc, z).
// `batter`: each tip lies that far further out from the group's centre in x and y per unit length.
LinearModel four_pile_cap(double xc = 0.0, double yc = 0.0, double z = 0.0, double batter = 0.0) {
  LinearModel m;
  m.scour = z;
  const std::array<std::array<double, 2>, 4> signs = {{{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}};
  for (const auto& sg : signs) {
    ModelPile p;
    p.head = {xc + sg[0] * kS, yc + sg[1] * kS, z};
    p.tip = {p.head[0] + sg[0] * batter * kLength, p.head[1] + sg[1] * batter * kLength, z + kLength};
    p.nel = kNel;
    p.ifix = 5;
    m.piles.push_back(p);
  }
  m.piles.push_back(solvetest::dummy_head(xc, yc, z));
  return m;
}

double max_abs(const Vec6& v) {
  double a = 0.0;
  for (double x : v) a = std::max(a, std::abs(x));
  return a;
}

// Relative agreement of two values.
::testing::AssertionResult Rel(double actual, double expected, double tol) {
  if (std::abs(actual - expected) <= tol * std::abs(expected)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " vs " << expected << " (relative "
                                       << std::abs(actual - expected) / std::abs(expected) << ")";
}

// Agreement of two vectors to tol times `scale`, component by component.
::testing::AssertionResult Near6(const Vec6& actual, const Vec6& expected, double tol, double scale) {
  for (std::size_t k = 0; k < 6; ++k) {
    if (!(std::abs(actual[k] - expected[k]) <= tol * scale)) {
      return ::testing::AssertionFailure() << "component " << k + 1 << ": " << actual[k] << " vs " << expected[k]
                                           << " (scale " << scale << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// The head stiffness values of one free vertical pile of the cap's kind, from its own run.
struct PileStiffness {
  double a = 0, b = 0, c = 0, g = 0, t = 0;
};

class RigidCap : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ModelRun r;
    LinearModel m;
    m.piles = {solvetest::vertical_pile(0.0, 0.0, 0.0, kLength, kNel)};
    single_vector(m, {load_on(1, {10.0, 0, 100.0, 0, 0, 0})});
    r.run(m);
    ASSERT_EQ(r.code, 0) << r.mlg();
    k_ = {r.K(1, 1, 1), r.K(1, 5, 5), r.K(1, 3, 3), r.K(1, 1, 5), r.K(1, 6, 6)};
    for (std::int32_t i = 1; i <= 6; ++i) {
      for (std::int32_t j = 1; j <= 6; ++j) single_[static_cast<std::size_t>(6 * (i - 1) + j - 1)] = r.K(1, i, j);
    }
  }
  static PileStiffness k_;
  static std::array<double, 36> single_;
};
PileStiffness RigidCap::k_;
std::array<double, 36> RigidCap::single_;

// The single pile's stiffness has the form the closed forms assume: lateral the same in both planes,
// coupling only between each translation and its rotation, with opposite signs in the two planes, axial
// and torsion uncoupled.
TEST_F(RigidCap, SinglePileStiffnessHasTheVerticalPileForm) {
  const auto K = [](std::int32_t i, std::int32_t j) { return single_[static_cast<std::size_t>(6 * (i - 1) + j - 1)]; };
  ASSERT_GT(k_.a, 0.0);
  ASSERT_GT(k_.b, 0.0);
  ASSERT_GT(k_.c, 0.0);
  ASSERT_GT(k_.t, 0.0);
  ASSERT_NE(k_.g, 0.0);
  EXPECT_TRUE(Rel(K(2, 2), k_.a, 1e-9));
  EXPECT_TRUE(Rel(K(4, 4), k_.b, 1e-9));
  EXPECT_TRUE(Rel(K(2, 4), -k_.g, 1e-9));
  EXPECT_TRUE(Rel(K(5, 1), k_.g, 1e-9));
  const double scale = std::max({k_.a, k_.b, k_.c, k_.t});
  for (std::int32_t i = 1; i <= 6; ++i) {
    for (std::int32_t j = 1; j <= 6; ++j) {
      const bool coupled = i == j || (i == 1 && j == 5) || (i == 5 && j == 1) || (i == 2 && j == 4) ||
                           (i == 4 && j == 2);
      if (!coupled) {
        EXPECT_LE(std::abs(K(i, j)), 1e-12 * scale) << i << "," << j;
      }
    }
  }
}

TEST_F(RigidCap, VerticalLoadSharedEquallyByTheFourPiles) {
  const double V = 4000.0;
  ModelRun r;
  LinearModel m = four_pile_cap();
  single_vector(m, {load_on(5, {0, 0, V, 0, 0, 0})});
  RUN_MODEL(r, m);
  const double w = V / (4.0 * k_.c);
  EXPECT_TRUE(Rel(r.dspres(5)[2], w, 1e-9));
  EXPECT_TRUE(Near6(r.dspres(5), {0, 0, w, 0, 0, 0}, 1e-9, w));
  for (std::int32_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(Rel(r.dspres(i)[2], w, 1e-9));
    EXPECT_TRUE(Rel(r.frcres(i)[2], V / 4.0, 1e-9));
    EXPECT_TRUE(Near6(r.frcres(i), {0, 0, V / 4.0, 0, 0, 0}, 1e-9, V));
  }
}

TEST_F(RigidCap, MomentAboutYYTiltsTheCapAgainstAxialAndLateralStiffness) {
  const double M = 2.0e4;
  ModelRun r;
  LinearModel m = four_pile_cap();
  single_vector(m, {load_on(5, {0, 0, 0, 0, M, 0})});
  RUN_MODEL(r, m);
  // [[4a, 4g], [4g, 4(b + s^2 c)]] (u, theta) = (0, M), by Cramer's rule.
  const double A11 = 4.0 * k_.a, A12 = 4.0 * k_.g, A22 = 4.0 * (k_.b + kS * kS * k_.c);
  const double det = A11 * A22 - A12 * A12;
  const double u = -A12 * M / det, theta = A11 * M / det;
  const Vec6 head = r.dspres(5);
  EXPECT_TRUE(Rel(head[0], u, 1e-9));
  EXPECT_TRUE(Rel(head[4], theta, 1e-9));
  EXPECT_TRUE(Near6(head, {u, 0, 0, 0, theta, 0}, 1e-9, std::abs(u) + kS * std::abs(theta)));
  const std::array<double, 4> dx = {kS, -kS, -kS, kS};
  for (std::int32_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const double axial = -dx[static_cast<std::size_t>(i - 1)] * k_.c * theta;
    EXPECT_TRUE(Rel(r.frcres(i)[2], axial, 1e-9));
    EXPECT_TRUE(Rel(r.dspres(i)[2], -dx[static_cast<std::size_t>(i - 1)] * theta, 1e-9));
  }
}

TEST_F(RigidCap, TorqueTwistsTheCapAgainstTwistAndLateralStiffness) {
  const double M = 700.0;
  ModelRun r;
  LinearModel m = four_pile_cap();
  single_vector(m, {load_on(5, {0, 0, 0, 0, 0, M})});
  RUN_MODEL(r, m);
  const double theta = M / (4.0 * (k_.t + 2.0 * kS * kS * k_.a));
  EXPECT_TRUE(Rel(r.dspres(5)[5], theta, 1e-9));
  EXPECT_TRUE(Near6(r.dspres(5), {0, 0, 0, 0, 0, theta}, 1e-9, kS * theta));
  // Member at (dx, dy) moves (-dy, dx) theta sideways.
  const std::array<std::array<double, 2>, 4> at = {{{kS, kS}, {-kS, kS}, {-kS, -kS}, {kS, -kS}}};
  for (std::int32_t i = 1; i <= 4; ++i) {
    SCOPED_TRACE(i);
    const auto& p = at[static_cast<std::size_t>(i - 1)];
    EXPECT_TRUE(Rel(r.dspres(i)[0], -p[1] * theta, 1e-9));
    EXPECT_TRUE(Rel(r.dspres(i)[1], p[0] * theta, 1e-9));
  }
}

// ---- any linear model ---------------------------------------------------------------------------------

// The resultant about the origin of head forces F at head points (x, y, z).
void add_about_origin(Vec6& R, const Vec6& F, double x, double y, double z) {
  R[0] += F[0];
  R[1] += F[1];
  R[2] += F[2];
  R[3] += F[3] - F[1] * z + F[2] * y;
  R[4] += F[4] + F[0] * z - F[2] * x;
  R[5] += F[5] - F[0] * y + F[1] * x;
}

// A battered cap away from the origin and above it, with a load on the head and another on a member.
LinearModel battered_cap() { return four_pile_cap(1.5, -0.75, -2.0, 0.125); }
const Vec6 kHeadLoad = {300.0, -150.0, 2000.0, 250.0, -400.0, 120.0};
const Vec6 kMemberLoad = {-80.0, 60.0, 500.0, 0.0, 30.0, -20.0};

TEST(RigidCapEquilibrium, MembersHeadForcesBalanceTheFactoredLoadAboutTheOrigin) {
  LinearModel m = battered_cap();
  single_vector(m, {load_on(5, kHeadLoad), load_on(2, kMemberLoad)}, 0.75, 1.5);
  m.vectors[0].increments[0].iprt2 = 10;
  ModelRun r;
  RUN_MODEL(r, m);
  const double factor = r.ctx.rc().VFACT(1) * r.ctx.rc().QTOT;
  ASSERT_EQ(factor, 1.5 * 0.75);
  Vec6 load{}, members{};
  const auto at = [&](std::int32_t i) { return m.piles[static_cast<std::size_t>(i - 1)].head; };
  Vec6 head_load = kHeadLoad, member_load = kMemberLoad;
  for (auto* v : {&head_load, &member_load}) {
    for (double& x : *v) x *= factor;
  }
  add_about_origin(load, head_load, at(5)[0], at(5)[1], at(5)[2]);
  add_about_origin(load, member_load, at(2)[0], at(2)[1], at(2)[2]);
  for (std::int32_t i = 1; i <= 4; ++i) add_about_origin(members, r.frcres(i), at(i)[0], at(i)[1], at(i)[2]);
  EXPECT_TRUE(Near6(members, load, 1e-9, max_abs(load)));

  // The increment summary's resultant of the head forces (tens digit of IPRT2) prints the same balance,
  // within its printed digits: five significant digits in 1PE12.4.
  const std::string lis = r.lis();
  const std::string heading = "SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. DUMMY PILES NOT INCLUDED";
  const std::size_t at_heading = lis.find(heading);
  ASSERT_NE(at_heading, std::string::npos) << lis;
  std::size_t line_start = lis.find('\n', at_heading);
  while (line_start != std::string::npos && line_start + 1 < lis.size() && lis[line_start + 1] == '\n') ++line_start;
  const std::string line = lis.substr(line_start + 1, lis.find('\n', line_start + 1) - line_start - 1);
  ASSERT_EQ(line.size(), 38u + 6u * 12u) << line;
  for (std::size_t k = 0; k < 6; ++k) {
    const double printed = std::stod(line.substr(38 + 12 * k, 12));
    EXPECT_NEAR(printed, load[k], 5e-5 * std::abs(load[k]) + 1e-9 * max_abs(load)) << "component " << k + 1;
  }
}

TEST(RigidCapSuperposition, DisplacementsOfTwoLoadsAddUp) {
  const auto run_with = [](std::vector<testsupport::PileLoad> loads, std::array<Vec6, 5>& dsp) {
    LinearModel m = battered_cap();
    single_vector(m, std::move(loads));
    ModelRun r;
    RUN_MODEL(r, m);
    for (std::int32_t i = 1; i <= 5; ++i) dsp[static_cast<std::size_t>(i - 1)] = r.dspres(i);
  };
  std::array<Vec6, 5> d1{}, d2{}, d12{};
  Vec6 sum_load{};
  for (std::size_t k = 0; k < 6; ++k) sum_load[k] = kHeadLoad[k] + kMemberLoad[k];
  ASSERT_NO_FATAL_FAILURE(run_with({load_on(5, kHeadLoad)}, d1));
  ASSERT_NO_FATAL_FAILURE(run_with({load_on(5, kMemberLoad)}, d2));
  ASSERT_NO_FATAL_FAILURE(run_with({load_on(5, sum_load)}, d12));
  double scale = 0.0;
  for (const Vec6& v : d12) scale = std::max(scale, max_abs(v));
  ASSERT_GT(scale, 0.0);
  for (std::size_t i = 0; i < 5; ++i) {
    Vec6 sum{};
    for (std::size_t k = 0; k < 6; ++k) sum[k] = d1[i][k] + d2[i][k];
    EXPECT_TRUE(Near6(d12[i], sum, 1e-10, scale)) << "pile " << i + 1;
  }
}

TEST(RigidCapSuperposition, HalfAndFullLoadFactorGiveEqualIncrements) {
  LinearModel m = battered_cap();
  single_vector(m, {load_on(5, kHeadLoad), load_on(3, kMemberLoad)});
  m.vectors[0].increments.resize(2);
  m.vectors[0].increments[0].qtot = 0.5;
  m.vectors[0].increments[1].qtot = 1.0;
  ModelRun r;
  RUN_MODEL(r, m);
  for (std::int32_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const Vec6 total = r.dspres(i), second = r.dspinc(i);
    Vec6 first{};
    for (std::size_t k = 0; k < 6; ++k) first[k] = total[k] - second[k];
    ASSERT_GT(max_abs(second), 0.0);
    EXPECT_TRUE(Near6(first, second, 1e-10, max_abs(total)));
  }
}

// ---- rigid soil movement ------------------------------------------------------------------------------

struct SoilMovementCase {
  const char* name;
  double batter;
};
void PrintTo(const SoilMovementCase& c, std::ostream* os) { *os << c.name; }
class RigidSoilMovement : public ::testing::TestWithParam<SoilMovementCase> {};

// The whole soil moves by s: every pile and the cap move with it, and nothing is strained.
TEST_P(RigidSoilMovement, CapAndPilesMoveWithTheSoilUnstrained) {
  const Vec6 s = {0.012, -0.02, 0.005, 0, 0, 0};
  LinearModel m = four_pile_cap(0.0, 0.0, 0.0, GetParam().batter);
  m.soil_displacement = std::array<double, 3>{s[0], s[1], s[2]};
  single_vector(m, {});
  ModelRun r;
  RUN_MODEL(r, m);
  const double ds = std::hypot(s[0], s[1], s[2]);
  const solvetest::LinearSprings k = m.springs;
  // The force a pile would take if the soil moved by s past it.
  const double force_scale = std::max(k.k_lat, k.k_ax) * kLength * ds;
  for (std::int32_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(i);
    const Vec6 d = r.dspres(i);
    EXPECT_TRUE(Near6(d, s, 1e-9, ds));
    EXPECT_TRUE(Near6(r.frcres(i), {}, 1e-9, force_scale));
  }
}

INSTANTIATE_TEST_SUITE_P(Groups, RigidSoilMovement,
                         ::testing::Values(SoilMovementCase{"Vertical", 0.0}, SoilMovementCase{"Battered", 0.125}),
                         [](const ::testing::TestParamInfo<SoilMovementCase>& i) { return std::string(i.param.name); });

}  // namespace
