#include "terlan/model/mindlin.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "platform/units.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/source_code.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/model/two_piles_files.hpp"

namespace {

using G9 = platform::OneBased<double, 9>;
using Vec3 = std::array<double, 3>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- Mindlin's point loads in a homogeneous half-space ----------------------------------------------------
// Mindlin (1936): a point force P inside the half-space z >= 0 (z the depth below its free surface), at
// depth c; the field point lies at (x, y) horizontally from the force and at depth z. R1 is its distance
// from the force, R2 that from the force's image at depth -c. With shear modulus Gm and Poisson's ratio nu,
// a = P / (16 pi Gm (1 - nu)). The result u[3(k-1) + m - 1] is displacement m (x, y, z; z downwards) per unit
// force k (x, y, z).
std::array<double, 9> mindlin(double x, double y, double z, double c, double nu, double Gm) {
  const double R1 = std::sqrt(x * x + y * y + (z - c) * (z - c));
  const double R2 = std::sqrt(x * x + y * y + (z + c) * (z + c));
  const double R1_3 = R1 * R1 * R1, R2_3 = R2 * R2 * R2, R2_5 = R2_3 * R2 * R2;
  const double a = 1.0 / (16.0 * M_PI * Gm * (1.0 - nu));
  const double k1 = 3.0 - 4.0 * nu;
  const double k2 = 4.0 * (1.0 - nu) * (1.0 - 2.0 * nu);
  const double zc = z + c;
  std::array<double, 9> u{};
  // Horizontal force along the first axis t (t = x or y), the second axis n.
  auto along = [&](double t) {
    return a * (k1 / R1 + 1.0 / R2 + t * t / R1_3 + k1 * t * t / R2_3 + 2.0 * c * z / R2_3 * (1.0 - 3.0 * t * t / (R2 * R2)) +
                k2 / (R2 + zc) * (1.0 - t * t / (R2 * (R2 + zc))));
  };
  const double across = a * x * y * (1.0 / R1_3 + k1 / R2_3 - 6.0 * c * z / R2_5 - k2 / (R2 * (R2 + zc) * (R2 + zc)));
  const double vert_h = a * ((z - c) / R1_3 + k1 * (z - c) / R2_3 - 6.0 * c * z * zc / R2_5 + k2 / (R2 * (R2 + zc)));
  const double horz_v = a * ((z - c) / R1_3 + k1 * (z - c) / R2_3 - k2 / (R2 * (R2 + zc)) + 6.0 * c * z * zc / R2_5);
  u[0] = along(x);
  u[1] = across;
  u[2] = x * vert_h;
  u[3] = across;
  u[4] = along(y);
  u[5] = y * vert_h;
  u[6] = x * horz_v;
  u[7] = y * horz_v;
  u[8] = a * (k1 / R1 + (8.0 * (1.0 - nu) * (1.0 - nu) - k1) / R2 + (z - c) * (z - c) / R1_3 +
              (k1 * zc * zc - 2.0 * c * z) / R2_3 + 6.0 * c * z * zc * zc / R2_5);
  return u;
}

// The stresses sigma(i, j) (0-based) at point p = (x, y, z) under unit force k, from central differences of
// the displacements (step h).
std::array<std::array<double, 3>, 3> mindlin_stress(const Vec3& p, double c, double nu, double Gm, int k, double h) {
  std::array<std::array<double, 3>, 3> grad{};  // grad[m][j] = d u_m / d x_j
  for (int j = 0; j < 3; ++j) {
    Vec3 a = p, b = p;
    a[j] += h;
    b[j] -= h;
    const auto ua = mindlin(a[0], a[1], a[2], c, nu, Gm);
    const auto ub = mindlin(b[0], b[1], b[2], c, nu, Gm);
    for (int m = 0; m < 3; ++m) grad[m][j] = (ua[3 * k + m] - ub[3 * k + m]) / (2.0 * h);
  }
  const double lambda = 2.0 * Gm * nu / (1.0 - 2.0 * nu);
  const double div = grad[0][0] + grad[1][1] + grad[2][2];
  std::array<std::array<double, 3>, 3> s{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) s[i][j] = Gm * (grad[i][j] + grad[j][i]) + (i == j ? lambda * div : 0.0);
  return s;
}

// The closed form coded above is checked on its own before it judges the kernel: the surface z = 0 is free
// of traction, the field is in equilibrium away from the force, and close to a deep force it is Kelvin's
// full-space solution, which fixes the size and direction of the force.
TEST(MindlinClosedForm, IsTheHalfSpaceSolutionOfAUnitPointForce) {
  const double Gm = 1000.0;
  for (const double nu : {0.0, 0.25, 0.4}) {
    for (int k = 0; k < 3; ++k) {
      for (const Vec3& p : {Vec3{1.5, 0.7, 0.0}, Vec3{-0.4, 2.0, 0.0}, Vec3{3.0, -1.0, 0.0}}) {
        const auto s = mindlin_stress(p, 2.0, nu, Gm, k, 1e-5);
        double scale = 0.0;
        for (const auto& row : s)
          for (const double v : row) scale = std::max(scale, std::abs(v));
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(s[i][2], 0.0, 1e-6 * scale) << nu << " " << k << " " << i;
      }
      for (const Vec3& p : {Vec3{1.0, 0.5, 0.8}, Vec3{-0.7, 1.2, 3.5}, Vec3{0.3, -0.9, 2.4}}) {
        const double h = 1e-3;
        std::array<double, 3> divergence{};
        double scale = 0.0;
        for (int j = 0; j < 3; ++j) {
          Vec3 a = p, b = p;
          a[j] += h;
          b[j] -= h;
          const auto sa = mindlin_stress(a, 2.0, nu, Gm, k, 1e-4);
          const auto sb = mindlin_stress(b, 2.0, nu, Gm, k, 1e-4);
          for (int i = 0; i < 3; ++i) {
            divergence[i] += (sa[i][j] - sb[i][j]) / (2.0 * h);
            scale = std::max({scale, std::abs(sa[i][j]), std::abs(sb[i][j])});
          }
        }
        // Stresses vary over the distance to the force (at least 0.8 here).
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(divergence[i], 0.0, 1e-5 * scale) << nu << " " << k << " " << i;
      }
    }
    // Kelvin: u_i = F_j ((3 - 4 nu) delta_ij + x_i x_j / R^2) / (16 pi Gm (1 - nu) R).
    const double c = 1e6;
    const Vec3 d{0.6, -0.8, 0.5};
    const double R = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const auto u = mindlin(d[0], d[1], c + d[2], c, nu, Gm);
    for (int k = 0; k < 3; ++k) {
      for (int m = 0; m < 3; ++m) {
        const double kelvin =
            ((k == m ? 3.0 - 4.0 * nu : 0.0) + d[k] * d[m] / (R * R)) / (16.0 * M_PI * Gm * (1.0 - nu) * R);
        EXPECT_NEAR(u[3 * k + m], kelvin, 1e-5 * std::abs(kelvin) + 1e-9 / Gm) << nu << " " << k << " " << m;
      }
    }
  }
}

// ---- a model in memory for MINDL1 -----------------------------------------------------------------------

struct NodeRecord {
  std::int32_t k = 0, i = 0, J = 0;
  std::vector<std::int32_t> codes;
  std::vector<double> values;  // 9 per entry
  double value(std::int32_t j, std::int32_t v) const { return values[static_cast<std::size_t>(9 * (j - 1) + v - 1)]; }
};

// The records of NF11 from its start, up to the end of the file (which must follow a whole record).
std::vector<NodeRecord> read_records(terlan::TerlanContext& ctx) {
  std::vector<NodeRecord> out;
  const std::int32_t nf11 = ctx.rc().nftab.NF11;
  std::int32_t status = 0;
  terlan::REWIND_DA(ctx, nf11, status);
  for (;;) {
    std::array<std::int32_t, 3> head{};
    terlan::SPEED_DA(ctx, terlan::kSpeedRead, nf11, 3, 0, head, {}, status);
    if (status != 0) break;
    NodeRecord r{head[0], head[1], head[2], {}, {}};
    if (r.J > 0) {
      r.codes.resize(static_cast<std::size_t>(r.J));
      r.values.resize(static_cast<std::size_t>(9 * r.J));
      terlan::SPEED_DA(ctx, terlan::kSpeedRead, nf11, r.J, 9 * r.J, r.codes, r.values, status);
      EXPECT_EQ(status, 0);
    }
    out.push_back(std::move(r));
  }
  EXPECT_EQ(status, 4);
  return out;
}

struct MindlinRun : terlantest::TerlanRun {
  MindlinRun() {
    terlan::RUNCOM& rc = ctx.rc();
    rc.INTER = 2;
    rc.DISTIN = 100.0;
    rc.ESOL0 = 3000.0;
    rc.ESOL1 = 0.0;
    rc.POSAVR = 0.3;
    ctx.soilcv->ZMUDL = 0.0;
    ctx.soilcv->PYDIAM(1) = 0.5;
    platform::OpenRequest r;
    r.path = "MINDL.11";
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 256;
    EXPECT_EQ(fc.io.open(rc.nftab.NF11, r), 0);
  }
  // A straight pile of n elements from head a to tip b, with its scour level.
  std::int32_t pile(const Vec3& a, const Vec3& b, std::int32_t n, double scour = 0.0) {
    terlan::RUNCOM& rc = ctx.rc();
    const std::int32_t k = ++rc.NPH;
    rc.NEL(k) = n;
    ctx.pforce.SCOURL(k) = scour;
    for (std::int32_t i = 1; i <= n + 1; ++i) {
      const double t = static_cast<double>(i - 1) / n;
      ctx.pilgeo->XNOD(i, k) = a[0] + t * (b[0] - a[0]);
      ctx.pilgeo->YNOD(i, k) = a[1] + t * (b[1] - a[1]);
      ctx.pilgeo->ZNOD(i, k) = a[2] + t * (b[2] - a[2]);
    }
    return k;
  }
  void force(const Vec3& p) {
    terlan::RUNCOM& rc = ctx.rc();
    const std::int32_t f = ++rc.IFRC;
    ctx.pforce.PFX(f) = p[0];
    ctx.pforce.PFY(f) = p[1];
    ctx.pforce.PFZ(f) = p[2];
  }
  std::int32_t run() { return ends_with([&] { terlan::MINDL1(ctx); }); }
  std::vector<NodeRecord> records() { return read_records(ctx); }
  // Where the source of a code lies: an element's mid-point (depth below the mudline at least 0) or the
  // point force.
  Vec3 source(std::int32_t code) const {
    const terlan::SourceCode s = terlan::decode_source(code);
    const terlan::PILGEO& g = *ctx.pilgeo;
    const double mud = ctx.soilcv->ZMUDL;
    if (s.force != 0) {
      return {ctx.pforce.PFX(s.force), ctx.pforce.PFY(s.force), std::max(0.0, ctx.pforce.PFZ(s.force) - mud)};
    }
    const std::int32_t l = s.pile, m = s.element;
    return {(g.XNOD(m, l) + g.XNOD(m + 1, l)) / 2.0, (g.YNOD(m, l) + g.YNOD(m + 1, l)) / 2.0,
            std::max(0.0, (g.ZNOD(m, l) + g.ZNOD(m + 1, l)) / 2.0 - mud)};
  }
  Vec3 node(std::int32_t k, std::int32_t i) const {
    const terlan::PILGEO& g = *ctx.pilgeo;
    return {g.XNOD(i, k), g.YNOD(i, k), g.ZNOD(i, k) - ctx.soilcv->ZMUDL};
  }
};

std::vector<std::int32_t> entry_counts(const std::vector<NodeRecord>& recs) {
  std::vector<std::int32_t> j;
  for (const auto& r : recs) j.push_back(r.J);
  return j;
}

// ---- Mindlin's closed form through MINDL1 --------------------------------------------------------------

class MINDL1ClosedForm : public testing::TestWithParam<double> {};

// With a modulus constant in depth and equal moduli, every stored entry is Mindlin's displacement per unit
// force in a half-space of shear modulus E0 / (2 (1 + nu)): sources straight above and below the nodes
// (own pile, a point force on the axis), off both axes (an inclined pile, forces aside), on one axis only,
// at the surface and above the mudline.
TEST_P(MINDL1ClosedForm, EntriesAreMindlinsDisplacements) {
  const double nu = GetParam();
  MindlinRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.POSAVR = nu;
  rc.MISC(2) = 10;
  run.ctx.soilcv->ZMUDL = 2.0;
  rc.ESOL0 = 3000.0;
  run.pile({0, 0, 2}, {0, 0, 12}, 5, 2.0);
  run.pile({3, -2, 2}, {5, 1, 12}, 2, 2.0);
  run.force({0, 0, 7});         // straight above and below pile 1's nodes
  run.force({1.5, -2.5, 2.0});  // at the surface
  run.force({-4, 3, 0});        // above the mudline: taken at the surface
  run.force({0, 5, 9});         // beside pile 1 on the y axis
  run.force({2, 0, 5});         // beside pile 1 on the x axis
  ASSERT_EQ(run.run(), -9999) << run.mlg();
  const auto recs = run.records();
  ASSERT_EQ(entry_counts(recs), (std::vector<std::int32_t>{10, 10, 10, 10, 11, 10, 11}));
  const double Gm = 3000.0 / (2.0 * (1.0 + nu));
  std::int32_t checked = 0, above = 0, below = 0, on_axis = 0;
  for (const auto& r : recs) {
    const Vec3 f = run.node(r.k, r.i);
    for (std::int32_t j = 1; j <= r.J; ++j) {
      const Vec3 s = run.source(r.codes[static_cast<std::size_t>(j - 1)]);
      const auto u = mindlin(f[0] - s[0], f[1] - s[1], f[2], s[2], nu, Gm);
      double largest = 0.0;
      for (const double v : u) largest = std::max(largest, std::abs(v));
      for (std::int32_t v = 1; v <= 9; ++v) {
        EXPECT_NEAR(r.value(j, v), u[static_cast<std::size_t>(v - 1)], 1e-12 * largest)
            << "pile " << r.k << " node " << r.i << " code " << r.codes[static_cast<std::size_t>(j - 1)] << " value " << v;
      }
      ++checked;
      (f[2] < s[2] ? above : below) += 1;
      if (f[0] == s[0] && f[1] == s[1]) ++on_axis;
    }
  }
  EXPECT_EQ(checked, 72);
  EXPECT_GT(above, 10);
  EXPECT_GT(below, 10);
  EXPECT_GT(on_axis, 10);
}

INSTANTIATE_TEST_SUITE_P(PoissonRatios, MINDL1ClosedForm, testing::Values(0.0, 0.25, 0.5));

// ---- MINFLU ---------------------------------------------------------------------------------------------

struct StatusCase {
  double Z1, DX, DY, Z2, E0, E1, RATIO, NU, DMIN;
  std::int32_t want;
};

class MINFLUStatus : public testing::TestWithParam<StatusCase> {};

// One row per status; each row also breaks every check tested after its own, so that the order shows.
TEST_P(MINFLUStatus, TestsInItsOrder) {
  const StatusCase c = GetParam();
  G9 G("G");
  G.fill(7.0);
  std::int32_t ist = -5;
  terlan::MINFLU(c.Z1, c.DX, c.DY, c.Z2, c.E0, c.E1, c.RATIO, c.NU, c.DMIN, G, ist);
  EXPECT_EQ(ist, c.want);
  for (std::int32_t v = 1; v <= 9; ++v) {
    if (c.want != 0) {
      EXPECT_EQ(G(v), 7.0) << v;
    } else {
      EXPECT_NE(G(v), 7.0) << v;
      EXPECT_TRUE(std::isfinite(G(v))) << v;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, MINFLUStatus,
    testing::Values(StatusCase{3, 1, 2, 8, 1000, 50, 1.5, 0.3, 0.1, 0},
                    StatusCase{3, 0.5, 0, 3, 1000, 50, 1.5, 0.3, 0.5, 0},              // R1 = DMIN
                    StatusCase{-1, 0.05, 0, -1, -1, -1, 200, 0.7, 0.1, 3},             // R1 < DMIN first
                    StatusCase{5, 0.05, 0.05, 5.05, 1000, 0, 1, 0.3, 0.1, 3},          // R1 from all three offsets
                    StatusCase{-1, 1, 0, -1, -1, -1, 100.5, -0.1, 0.1, 9},             // then RATIO > 100
                    StatusCase{-1, 1, 0, -1, -1, -1, 0.005, -0.1, 0.1, 8},             // RATIO < 0.01
                    StatusCase{-1, 1, 0, -2, -1, -1, 1, 0.7, 0.1, 7},                  // field depth
                    StatusCase{-1, 1, 0, 2, -1, -1, 1, 0.7, 0.1, 6},                   // source depth
                    StatusCase{1, 1, 0, 2, -1, -1, 1, 0.7, 0.1, 5},                    // gradient
                    StatusCase{1, 1, 0, 2, -1, 0, 1, 0.7, 0.1, 4},                     // mudline modulus
                    StatusCase{1, 1, 0, 2, 1000, 0, 1, 0.5000001, 0.1, 2},             // nu above 0.5
                    StatusCase{1, 1, 0, 2, 1000, 0, 1, -1e-9, 0.1, 1},                 // nu negative
                    StatusCase{1, 1, 0, 2, 0, 0, 1, 0.3, 0.1, 10},                     // no modulus at any depth
                    StatusCase{1, 1, 0, 2, 0, 0, 1, 0.5000001, 0.1, 2},                // tested after nu
                    StatusCase{1, 1, 0, 2, 1000, 0, 100, 0.5, 0.1, 0},                 // the limits themselves
                    // No modulus at the mudline, growing with depth: the source at the mudline itself.
                    StatusCase{0, 1, 0, 0, 0, 10, static_cast<double>(0.01f), 0, 0.1, 0},
                    StatusCase{0, 0, 0, 0.5, 0, 10, 1, 0.5, 0.1, 0}));

// The kernel with a modulus growing in depth and unequal moduli: the two horizontal cross terms are one
// value; exchanging the depths of source and field changes only the coupling terms, and those become the
// reciprocal ones of the mirrored offset.
TEST(MINFLU, CrossTermsAndDepthExchange) {
  G9 a("A"), b("B");
  std::int32_t ist = -1;
  terlan::MINFLU(3.0, 1.2, -0.7, 8.0, 1500.0, 120.0, 1.7, 0.35, 0.5, a, ist);
  ASSERT_EQ(ist, 0);
  terlan::MINFLU(8.0, 1.2, -0.7, 3.0, 1500.0, 120.0, 1.7, 0.35, 0.5, b, ist);
  ASSERT_EQ(ist, 0);
  EXPECT_EQ(a(2), a(4));
  EXPECT_NE(a(2), 0.0);
  for (const std::int32_t v : {1, 2, 4, 5, 9}) EXPECT_EQ(a(v), b(v)) << v;
  for (const std::int32_t v : {3, 6, 7, 8}) EXPECT_NE(a(v), b(v)) << v;
  EXPECT_EQ(b(3), -a(7));
  EXPECT_EQ(b(6), -a(8));
  EXPECT_EQ(b(7), -a(3));
  EXPECT_EQ(b(8), -a(6));
}

// Below 0.001 (in single precision, a little above 0.001) of horizontal offset the source counts as
// straight above or below: the direction is the first axis, whichever way the offset points.
TEST(MINFLU, NearlyStraightBelowTakesTheFirstAxis) {
  G9 tiny("T"), axis("X"), wider("W");
  std::int32_t ist = -1;
  const double r = std::sqrt(0.0005 * 0.0005 + 0.0007 * 0.0007);
  ASSERT_LT(r, 0.001);
  terlan::MINFLU(2.0, -0.0005, 0.0007, 9.0, 1000.0, 80.0, 1.0, 0.3, 0.1, tiny, ist);
  ASSERT_EQ(ist, 0);
  terlan::MINFLU(2.0, r, 0.0, 9.0, 1000.0, 80.0, 1.0, 0.3, 0.1, axis, ist);
  for (std::int32_t v = 1; v <= 9; ++v) EXPECT_EQ(tiny(v), axis(v)) << v;
  for (const std::int32_t v : {2, 4, 6, 8}) EXPECT_EQ(tiny(v), 0.0) << v;
  EXPECT_GT(tiny(3), 0.0);
  G9 at("A");
  terlan::MINFLU(2.0, -0.0006, 0.0008, 9.0, 1000.0, 80.0, 1.0, 0.3, 0.1, at, ist);
  EXPECT_GT(at(3), 0.0);
  EXPECT_EQ(at(6), 0.0);
  terlan::MINFLU(2.0, -0.0012, 0.0016, 9.0, 1000.0, 80.0, 1.0, 0.3, 0.1, wider, ist);
  EXPECT_LT(wider(3), 0.0);
  EXPECT_GT(wider(6), 0.0);
  EXPECT_NE(wider(2), 0.0);
}

// MISC(2) up to 10 means equal moduli; from 11 on it is the ratio in per cent, 11 giving 0.11; 20000 gives
// 200, which the kernel refuses with status 9, and the run ends with message 625.
TEST(MINDL1, ModulusRatioFromTheOptionCode) {
  auto values = [](std::int32_t misc2, std::vector<NodeRecord>& recs) {
    MindlinRun run;
    run.ctx.rc().MISC(2) = misc2;
    run.ctx.rc().ESOL1 = 150.0;
    run.pile({0, 0, 0}, {0, 0, 10}, 2);
    run.pile({3, 1, 0}, {3, 1, 10}, 2);
    const std::int32_t code = run.run();
    if (code == -9999) recs = run.records();
    return std::make_pair(code, run.mlg());
  };
  std::vector<NodeRecord> r0, r10, r11, r20000;
  ASSERT_EQ(values(0, r0).first, -9999);
  ASSERT_EQ(values(10, r10).first, -9999);
  ASSERT_EQ(values(11, r11).first, -9999);
  ASSERT_EQ(r0.size(), 4u);
  const double fac = 0.125 * 1.3 / (3.141592653589793 * 0.7);
  for (std::size_t n = 0; n < r0.size(); ++n) {
    EXPECT_EQ(r0[n].values, r10[n].values) << n;
    ASSERT_EQ(r11[n].J, r0[n].J);
    for (std::int32_t j = 1; j <= r0[n].J; ++j) {
      // The stored values are the kernel's for the ratio 0.11, times fac.
      MindlinRun geometry;
      geometry.pile({0, 0, 0}, {0, 0, 10}, 2);
      geometry.pile({3, 1, 0}, {3, 1, 10}, 2);
      const Vec3 s = geometry.source(r11[n].codes[static_cast<std::size_t>(j - 1)]);
      const Vec3 f = geometry.node(r11[n].k, r11[n].i);
      G9 G("G");
      std::int32_t ist = -1;
      terlan::MINFLU(s[2], f[0] - s[0], f[1] - s[1], f[2], 3000.0, 150.0, 0.11, 0.3, 0.5, G, ist);
      ASSERT_EQ(ist, 0);
      for (std::int32_t v = 1; v <= 9; ++v) EXPECT_EQ(r11[n].value(j, v), G(v) * fac) << n << " " << j << " " << v;
      for (const std::int32_t v : {1, 2, 4, 5}) EXPECT_EQ(r11[n].value(j, v), r0[n].value(j, v));
      EXPECT_NEAR(r11[n].value(j, 9), r0[n].value(j, 9) / 0.11, 1e-14 * std::abs(r0[n].value(j, 9)) / 0.11);
    }
  }
  const auto [code, mlg] = values(20000, r20000);
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(contains(mlg, "\n ***** ERROR MESSAGE :      625       1       2   9.000E+00\n")) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n"));
}

// ---- MINDL1 on the two-pile example ----------------------------------------------------------------------

struct ExampleRun : terlantest::PileDataRun {
  // The example's model in the pile records and PILGEO, its interaction distance, MINDL.11 on NF11.
  void prepare_model(std::int32_t inter) {
    ASSERT_EQ(prepare(), -9999) << mlg();
    terlan::RUNCOM& rc = ctx.rc();
    rc.INTER = inter;
    rc.DISTIN = 30.0;
    platform::OpenRequest r;
    r.path = "MINDL.11";
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 256;
    ASSERT_EQ(fc.io.open(rc.nftab.NF11, r), 0);
  }
  std::vector<NodeRecord> records() { return read_records(ctx); }
};

struct ExampleCase {
  std::int32_t inter;
  bool point_force;
  std::vector<std::int32_t> J;
  std::vector<std::int32_t> first_node_codes;
  std::vector<std::string> pile_lines;
};

class MINDL1Example : public testing::TestWithParam<ExampleCase> {};

TEST_P(MINDL1Example, EntriesPerNodeAndPileLines) {
  const ExampleCase c = GetParam();
  ExampleRun run;
  run.prepare_model(c.inter);
  if (c.point_force) {
    run.ctx.rc().IFRC = 1;
    run.ctx.pforce.PFX(1) = 4.0;
    run.ctx.pforce.PFY(1) = 3.0;
    run.ctx.pforce.PFZ(1) = 6.0;
  }
  ASSERT_EQ(run.ends_with([&] { terlan::MINDL1(run.ctx); }), -9999) << run.mlg();
  EXPECT_EQ(run.ctx.IRECPT(11), 1);
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 6u);
  const std::vector<std::pair<std::int32_t, std::int32_t>> nodes = {{1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 2}, {2, 3}};
  for (std::size_t n = 0; n < recs.size(); ++n) {
    EXPECT_EQ(std::make_pair(recs[n].k, recs[n].i), nodes[n]) << n;
    if (c.point_force) {
      EXPECT_EQ(recs[n].codes.back(), 1) << n;
    }
  }
  EXPECT_EQ(entry_counts(recs), c.J);
  EXPECT_EQ(recs[0].codes, c.first_node_codes);
  std::vector<std::string> lines;
  for (const auto& l : run.mlg_lines())
    if (contains(l, " FINISHED   ELMNTS=")) lines.push_back(l);
  EXPECT_EQ(lines, c.pile_lines);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, MINDL1Example,
    testing::Values(
        ExampleCase{2, false, {4, 4, 4, 5, 4, 5}, {103, 104, 201, 202},
                    {"     PILE 01 FINISHED   ELMNTS=    17  DST.MIN=      0.000",
                     "     PILE 02 FINISHED   ELMNTS=     9  DST.MIN=      1.875"}},
        ExampleCase{1, false, {2, 2, 2, 2, 4, 4}, {201, 202},
                    {"     PILE 01 FINISHED   ELMNTS=     8  DST.MIN=     10.625",
                     "     PILE 02 FINISHED   ELMNTS=     8  DST.MIN=     11.250"}},
        ExampleCase{2, true, {5, 5, 5, 6, 5, 6}, {103, 104, 201, 202, 1},
                    {"     PILE 01 FINISHED   ELMNTS=    21  DST.MIN=      0.000",
                     "     PILE 02 FINISHED   ELMNTS=    11  DST.MIN=      1.875"}},
        ExampleCase{1, true, {3, 3, 3, 3, 5, 5}, {201, 202, 1},
                    {"     PILE 01 FINISHED   ELMNTS=    12  DST.MIN=      5.000",
                     "     PILE 02 FINISHED   ELMNTS=    10  DST.MIN=      7.846"}},
        ExampleCase{0, true, {1, 1, 1, 1, 1, 1}, {1},
                    {"     PILE 01 FINISHED   ELMNTS=     4  DST.MIN=      5.000",
                     "     PILE 02 FINISHED   ELMNTS=     2  DST.MIN=      7.846"}}),
    [](const testing::TestParamInfo<ExampleCase>& i) {
      return "Inter" + std::to_string(i.param.inter) + (i.param.point_force ? "WithPointForce" : "");
    });

// Another pile's element may come no closer to a node than half the first pile diameter, and never closer
// than 0.1: inside it the run ends with the pile source's error, just outside it the entry is stored.
struct ClosestCase {
  double diameter;  // PYDIAM(1)
  double aside;     // the other pile's distance from pile 1's axis
  bool refused;
};

class MINDL1Closest : public testing::TestWithParam<ClosestCase> {};

TEST_P(MINDL1Closest, OtherPilesElementComesNoCloserThanHalfTheDiameter) {
  const ClosestCase& c = GetParam();
  MindlinRun run;
  run.ctx.soilcv->PYDIAM(1) = c.diameter;
  run.pile({0, 0, 0}, {0, 0, 10}, 2);
  run.pile({c.aside, 0, 0}, {c.aside, 0, 10}, 1);  // its mid-point c.aside from pile 1's node 2
  const std::int32_t code = run.run();
  if (c.refused) {
    EXPECT_NE(code, -9999);
    EXPECT_TRUE(contains(run.mlg(), "\n ***** ERROR MESSAGE :      625       1       2   3.000E+00\n")) << run.mlg();
  } else {
    EXPECT_EQ(code, -9999) << run.mlg();
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, MINDL1Closest,
                         testing::Values(ClosestCase{0.5, 0.24, true}, ClosestCase{0.5, 0.26, false},
                                         ClosestCase{1.0, 0.45, true}, ClosestCase{1.0, 0.55, false},
                                         ClosestCase{0.1, 0.09, true}, ClosestCase{0.1, 0.12, false}));

// The interaction distance is horizontal: a source straight below a node is in range however deep it
// lies, one at exactly the distance aside is too, one 1.01 times the distance aside is not.
TEST(MINDL1, InteractionDistanceIsHorizontal) {
  MindlinRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.INTER = 1;
  rc.DISTIN = 2.0;
  run.pile({0, 0, 0}, {0, 0, 1}, 1);
  run.pile({0, 0, 60}, {0, 0, 80}, 1);  // straight below, 70 deeper
  run.pile({2, 0, 0}, {2, 0, 2}, 1);    // exactly DISTIN aside
  run.pile({0, 2.02, 0}, {0, 2.02, 2}, 1);  // 1.01 DISTIN aside
  ASSERT_EQ(run.run(), -9999) << run.mlg();
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 5u);  // pile 2's head lies below the scour level too
  EXPECT_EQ(recs[0].k, 1);
  EXPECT_EQ(recs[0].codes, (std::vector<std::int32_t>{201, 301}));
}

// ---- which sources are in range ------------------------------------------------------------------------

// The sources a node holds, found by looking at every element of every pile in file order: the pile a
// source under INTER (INTER 1: every other pile, 2: the node's own too), the element's lower node at least
// EPS below its pile's scour level, not one of the two elements meeting at the node, its middle within
// DISTIN of the node horizontally.
std::vector<std::int32_t> sources_in_range(const MindlinRun& run, std::int32_t k, std::int32_t i) {
  const terlan::RUNCOM& rc = run.ctx.rc();
  const terlan::PILGEO& g = *run.ctx.pilgeo;
  std::vector<std::int32_t> codes;
  for (std::int32_t l = 1; l <= rc.NPH; ++l) {
    if (rc.NEL(l) <= 0 || (rc.INTER == 1 && l == k)) continue;
    for (std::int32_t m = 1; m <= rc.NEL(l); ++m) {
      const bool below = g.ZNOD(m + 1, l) - run.ctx.pforce.SCOURL(l) >= rc.EPS;
      const bool own = l == k && (m == i || m + 1 == i);
      const double dx = g.XNOD(i, k) - (g.XNOD(m, l) + g.XNOD(m + 1, l)) / 2.0;
      const double dy = g.YNOD(i, k) - (g.YNOD(m, l) + g.YNOD(m + 1, l)) / 2.0;
      if (below && !own && dx * dx + dy * dy <= rc.DISTIN * rc.DISTIN) codes.push_back(terlan::encode_source(l, m));
    }
  }
  for (std::int32_t f = 1; f <= rc.IFRC; ++f) codes.push_back(f);
  return codes;
}

// fac of nu 0.3, and the smallest distance of a source on the node's own pile.
const double kFac = 0.125 * 1.3 / (3.141592653589793 * 0.7);
const double kOwnDistance = static_cast<double>(0.001f);

struct RangeCase {
  const char* name;
  std::int32_t inter;
  double distin;
  std::function<void(MindlinRun&)> piles;
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class MINDL1Range : public testing::TestWithParam<RangeCase> {};

// Every node below its scour level gets a record, in pile and node order, holding exactly the sources
// in range in the order of their piles and elements, however the piles lean: piles partly in range, piles
// beside the node on each side of it and across its corners, piles whose elements in range lie above
// their scour level, piles at exactly the distance.
TEST_P(MINDL1Range, EveryNodeHoldsTheSourcesInRange) {
  const RangeCase& c = GetParam();
  MindlinRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.INTER = c.inter;
  rc.DISTIN = c.distin;
  rc.EPS = 0.01;
  rc.ESOL1 = 150.0;
  c.piles(run);
  ASSERT_EQ(run.run(), -9999) << run.mlg();
  const auto recs = run.records();
  std::size_t r = 0;
  std::size_t entries = 0, partly = 0;
  for (std::int32_t k = 1; k <= rc.NPH; ++k) {
    for (std::int32_t i = 1; i <= rc.NEL(k) + 1; ++i) {
      if (run.ctx.pilgeo->ZNOD(i, k) - run.ctx.pforce.SCOURL(k) < rc.EPS) continue;
      ASSERT_LT(r, recs.size());
      EXPECT_EQ(std::make_pair(recs[r].k, recs[r].i), std::make_pair(k, i));
      const std::vector<std::int32_t> want = sources_in_range(run, k, i);
      EXPECT_EQ(recs[r].codes, want) << k << " " << i;
      entries += want.size();
      // Each entry holds the kernel's values for its source, to the last bit, however many sources the
      // node has and wherever the entry lies among them.
      if (recs[r].codes != want) continue;
      const Vec3 f = run.node(k, i);
      for (std::int32_t j = 1; j <= recs[r].J; ++j) {
        const std::int32_t code = recs[r].codes[static_cast<std::size_t>(j - 1)];
        const Vec3 src = run.source(code);
        const double dmin = terlan::decode_source(code).pile == k ? kOwnDistance : 0.25;
        G9 G("G");
        std::int32_t ist = -1;
        terlan::MINFLU(src[2], f[0] - src[0], f[1] - src[1], f[2], 3000.0, rc.ESOL1, 1.0, 0.3, dmin, G, ist);
        ASSERT_EQ(ist, 0);
        for (std::int32_t v = 1; v <= 9; ++v) {
          EXPECT_EQ(recs[r].value(j, v), G(v) * kFac) << k << " " << i << " " << j << " " << v;
        }
      }
      // Sources from piles only some of whose elements are in range.
      for (std::int32_t l = 1; l <= rc.NPH; ++l) {
        const auto from_l = std::count_if(want.begin(), want.end(), [&](std::int32_t code) {
          return terlan::decode_source(code).pile == l;
        });
        if (from_l > 0 && from_l < rc.NEL(l) - 2) partly += 1;
      }
      ++r;
    }
  }
  EXPECT_EQ(r, recs.size());
  // The model does what it is meant to: sources in range, and piles in range only in part.
  EXPECT_GT(entries, 0u);
  EXPECT_GT(partly, 0u);
}

// Piles on a grid of spacing 4 with heads moved by up to 0.4 and tips by up to 1.2 either way from below
// the head (never closer than 0.8 to another), their scour levels 0 to 3 deep; from a fixed seed.
void leaning_grid(MindlinRun& run) {
  std::uint32_t seed = 12345u;
  auto next = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<double>(seed >> 8) / 16777216.0;
  };
  for (std::int32_t gx = 0; gx < 5; ++gx) {
    for (std::int32_t gy = 0; gy < 5; ++gy) {
      const Vec3 head{4.0 * gx + next(-0.4, 0.4), 4.0 * gy + next(-0.4, 0.4), next(-2.0, 1.0)};
      const Vec3 tip{head[0] + next(-1.2, 1.2), head[1] + next(-1.2, 1.2), 20.0 + next(0.0, 10.0)};
      run.pile(head, tip, 8, next(0.0, 3.0));
    }
  }
}

// Piles leaning out of and into range of a vertical pile at the origin (DISTIN 5), on each side of it and
// across its corners; two at exactly the distance and one just beyond it; two whose elements near the
// origin pile lie above the scour level and whose elements below it lie far (or the other way round); two
// point forces, one below the tips.
void leaning_out(MindlinRun& run) {
  run.pile({0, 0, 0}, {0, 0, 20}, 10);
  run.pile({3, 0, 0}, {9, 0, 20}, 10);
  run.pile({0, -2, 0}, {0, -8, 20}, 10);
  run.pile({-8, 0.5, 0}, {-2, 0.5, 20}, 10);
  run.pile({0.5, 8, 0}, {0.5, 2, 20}, 10);
  run.pile({4, 4, 0}, {1, 1, 20}, 10);
  run.pile({-6, -6, 0}, {6, -4, 20}, 10);
  run.pile({-5, 0, 0}, {-5, 0, 20}, 4);
  run.pile({0, 5, 0}, {0, 5, 20}, 4);
  run.pile({5.000000000000001, 0, 0}, {5.000000000000001, 0, 20}, 4);
  run.pile({-1, -1, 0}, {-1, -12, 20}, 10, 10.0);
  run.pile({1, -12, 0}, {1, -1, 20}, 10, 10.0);
  run.force({2, 2, 3});
  run.force({-3, 1, 30});
}

INSTANTIATE_TEST_SUITE_P(
    Models, MINDL1Range,
    testing::Values(RangeCase{"LeaningOutOwnPileToo", 2, 5.0, leaning_out},
                    RangeCase{"LeaningOutOtherPiles", 1, 5.0, leaning_out},
                    RangeCase{"LeaningGrid", 2, 5.5, leaning_grid},
                    RangeCase{"LeaningGridShortDistance", 1, 3.3, leaning_grid}),
    [](const testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

// A node with no source in range and no point force writes its header with J = 0 and no entry record:
// one 64-word block per node.
TEST(MINDL1, NodeWithoutSourcesWritesOnlyItsHeader) {
  MindlinRun run;
  run.ctx.rc().INTER = 1;
  run.pile({0, 0, -5}, {0, 0, 15}, 4, 2.0);  // node 1 at -5 and node 2 at 0 lie above the scour level
  ASSERT_EQ(run.run(), -9999) << run.mlg();
  EXPECT_EQ(run.mlg_lines(), std::vector<std::string>{"     PILE 01 FINISHED   ELMNTS=     0  DST.MIN=1000000.000"});
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 3u);
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(recs[n].i, static_cast<std::int32_t>(n + 3));
    EXPECT_EQ(recs[n].J, 0);
  }
  EXPECT_EQ(std::filesystem::file_size(run.dir.file("MINDL.11")), 3u * 256u);
}

// Element 100 of a pile is written as the pile's next hundred; it reads back as element 100, with the
// values of that element's mid-point.
TEST(MINDL1, ElementHundredIsStoredAsTheNextHundred) {
  MindlinRun run;
  run.ctx.rc().INTER = 1;
  run.pile({0, 0, 0}, {0, 0, 100}, 100);
  run.pile({3, 0, 0}, {3, 0, 1}, 1);
  ASSERT_EQ(run.run(), -9999) << run.mlg();
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 101u);
  const NodeRecord& r = recs.back();
  EXPECT_EQ(std::make_pair(r.k, r.i), std::make_pair(2, 2));
  ASSERT_EQ(r.J, 100);
  EXPECT_EQ(r.codes.front(), 101);
  EXPECT_EQ(r.codes.back(), 200);
  const terlan::SourceCode s = terlan::decode_source(r.codes.back());
  EXPECT_EQ(std::make_pair(s.pile, s.element), std::make_pair(1, 100));
  const Vec3 src = run.source(200), node = run.node(2, 2);
  EXPECT_NEAR(src[2], 99.5, 1e-12);
  G9 G("G");
  std::int32_t ist = -1;
  terlan::MINFLU(src[2], node[0] - src[0], node[1] - src[1], node[2], 3000.0, 0.0, 1.0, 0.3, 0.25, G, ist);
  ASSERT_EQ(ist, 0);
  const double fac = 0.125 * 1.3 / (3.141592653589793 * 0.7);
  for (std::int32_t v = 1; v <= 9; ++v) EXPECT_EQ(r.value(100, v), G(v) * fac) << v;
}

// ---- the run ends -----------------------------------------------------------------------------------------

struct EndCase {
  const char* name;
  std::function<void(MindlinRun&)> setup;
  std::string line;
};

class MINDL1Ends : public testing::TestWithParam<EndCase> {};

TEST_P(MINDL1Ends, WithMessageAndNonZeroStatus) {
  const EndCase& c = GetParam();
  MindlinRun run;
  c.setup(run);
  const std::int32_t code = run.run();
  EXPECT_NE(code, 0);
  EXPECT_NE(code, -9999);
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, c.line)) << mlg;
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_TRUE(contains(run.lis(), c.line));
  EXPECT_FALSE(contains(mlg, "FINISHED   ELMNTS="));
}

// Six piles of 100 elements side by side: 500 sources for pile 1's node 2 from five of them.
void many_piles(MindlinRun& run, std::int32_t piles) {
  run.ctx.rc().INTER = 1;
  run.pile({0, 0, 0}, {0, 0, 10}, 1);
  for (std::int32_t p = 1; p <= piles; ++p) run.pile({static_cast<double>(p), 0, 0}, {static_cast<double>(p), 0, 100}, 100);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, MINDL1Ends,
    testing::Values(
        EndCase{"Poisson", [](MindlinRun& r) { r.ctx.rc().POSAVR = 0.5000001; r.pile({0, 0, 0}, {0, 0, 5}, 1); },
                "\n ***** ERROR MESSAGE :      610       0       0   5.000E-01\n"},
        EndCase{"PoissonNegative", [](MindlinRun& r) { r.ctx.rc().POSAVR = -0.1; },
                "\n ***** ERROR MESSAGE :      610       0       0  -1.000E-01\n"},
        EndCase{"PileSourceTooClose",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.pile({0.2, 0, 0}, {0.2, 0, 10}, 1);  // its mid-point 0.2 from pile 1's node 2
                },
                "\n ***** ERROR MESSAGE :      625       1       2   3.000E+00\n"},
        // The first source too close is the one reported, whether or not a source before it is in order.
        EndCase{"PileSourceTooCloseAfterOneInOrder",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.pile({3, 0, 0}, {3, 0, 10}, 1);
                  r.pile({0.2, 0, 0}, {0.2, 0, 10}, 1);
                  r.pile({0, 0.2, 0}, {0, 0.2, 10}, 1);
                },
                "\n ***** ERROR MESSAGE :      625       1       3   3.000E+00\n"},
        EndCase{"PileSourceTooCloseBeforeAnother",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.pile({0.2, 0, 0}, {0.2, 0, 10}, 1);
                  r.pile({0, 0.2, 0}, {0, 0.2, 10}, 1);
                },
                "\n ***** ERROR MESSAGE :      625       1       2   3.000E+00\n"},
        EndCase{"PileEntries", [](MindlinRun& r) { many_piles(r, 6); },
                "\n ***** ERROR MESSAGE :      630       1       2   5.000E+02\n"},
        EndCase{"ForceEntries",
                [](MindlinRun& r) {
                  many_piles(r, 5);
                  r.force({-3, 0, 4});
                },
                "\n ***** ERROR MESSAGE :      640       1       2   5.000E+02\n"},
        EndCase{"ForceTooClose",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.force({9, 9, 9});
                  r.force({0, 0.2, 5});  // within max(0.1, PYDIAM(1) / 2) = 0.25
                },
                "\n ***** ERROR MESSAGE :      660       1       2   3.000E+00\n"},
        // A soil without stiffness (both moduli 0): the kernel's status 10 for the first source met.
        EndCase{"NoSoilModulusPileSource",
                [](MindlinRun& r) {
                  r.ctx.rc().INTER = 1;
                  r.ctx.rc().ESOL0 = 0.0;
                  r.ctx.rc().ESOL1 = 0.0;
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.pile({3, 0, 0}, {3, 0, 10}, 2);
                },
                "\n ***** ERROR MESSAGE :      625       1       2   1.000E+01\n"},
        EndCase{"NoSoilModulusForce",
                [](MindlinRun& r) {
                  r.ctx.rc().INTER = 1;
                  r.ctx.rc().ESOL0 = 0.0;
                  r.ctx.rc().ESOL1 = 0.0;
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.force({3, 0, 4});
                },
                "\n ***** ERROR MESSAGE :      660       1       1   1.000E+01\n"},
        EndCase{"HeaderWrite",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
                },
                "\n ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=    1    2    0    1 100608\n"},
        EndCase{"EntryWrite",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.force({1, 1, 1});
                  r.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
                },
                "\n ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=    1    2    1    2 100608\n"},
        // The real block of the entry record (the third write): a status of seven digits.
        EndCase{"EntryRealWrite",
                [](MindlinRun& r) {
                  r.pile({0, 0, 0}, {0, 0, 10}, 2);
                  r.force({1, 1, 1});
                  r.fc.io.fail_after(platform::IoOp::Write, 3, ENOSPC);
                },
                "\n ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=    1    2    1    2 1000608\n"}),
    [](const testing::TestParamInfo<EndCase>& i) { return std::string(i.param.name); });


// ---- the records of a pile written together ----

// The records of MINDL.11 as its bytes lie (64-word blocks): a header of 3 integers, then for J > 0 the J
// codes and the 9J values, each part from a block of its own.
struct FileRecord {
  bool header = false;
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
};
std::vector<FileRecord> file_records(const std::string& raw) {
  std::vector<FileRecord> out;
  const auto blocks = [](std::size_t bytes) { return (bytes + 255) / 256 * 256; };
  for (std::size_t at = 0; at + 256 <= raw.size();) {
    FileRecord head{true, {}, {}};
    for (std::size_t w = 0; w < 3; ++w) head.ints.push_back(testsupport::i32_at(raw, at + 4 * w));
    at += 256;
    const auto j = static_cast<std::size_t>(head.ints[2]);
    out.push_back(head);
    if (j == 0) continue;
    FileRecord e;
    for (std::size_t w = 0; w < j; ++w) e.ints.push_back(testsupport::i32_at(raw, at + 4 * w));
    at += blocks(4 * j);
    for (std::size_t w = 0; w < 9 * j; ++w) e.reals.push_back(testsupport::f64_at(raw, at + 8 * w));
    at += blocks(72 * j);
    out.push_back(std::move(e));
  }
  return out;
}

// Pair: two piles of three elements 3 apart and a point force: nodes 2 to 4 of each pile take the other
// pile's three elements and the force, 4 blocks a node (header, one integer block, two real blocks), 12 a
// pile. Close: a third pile besides, whose one element lies 0.2 from pile 1's node 4: its source is too
// close. Long: two piles of 100 elements with full interaction, about 200 entries and 61 blocks a node,
// whose records are written in more than one run a pile.
enum class Model { Pair, Close, Long };
void pile_pair(MindlinRun& r, Model model) {
  if (model == Model::Long) {
    r.pile({0, 0, 0}, {0, 0, 100}, 100);
    r.pile({3, 0, 0}, {3, 0, 100}, 100);
    return;
  }
  r.ctx.rc().INTER = 1;
  r.pile({0, 0, 0}, {0, 0, 9}, 3);
  r.pile({3, 0, 0}, {3, 0, 9}, 3);
  if (model == Model::Close) r.pile({0.2, 0, 8}, {0.2, 0, 10}, 1);
  r.force({-2, 1, 4});
}

// The blocks of the nodes of the first run a pile's records go to the file in: the nodes up to the first
// whose records reach a megabyte.
int first_run_blocks(const std::string& raw) {
  int blocks = 0;
  for (std::size_t at = 0; blocks < 4096;) {
    const auto j = static_cast<std::size_t>(testsupport::i32_at(raw, at + 8));
    const auto node = static_cast<int>(1 + (4 * j + 255) / 256 + (72 * j + 255) / 256);
    blocks += node;
    at += 256 * static_cast<std::size_t>(node);
  }
  return blocks;
}

// The per-record path the run must look like: the records of a run without failure (as the file holds them)
// written through SPEED_DA one by one, each pile's listing line after its records, up to the first write
// that fails. Gives the message log, the file and the failing record's (node, record, status), or the node
// and 0 after the last record.
struct OneCallPerRecord {
  std::string mlg, file;
  std::int32_t pile = 0, node = 0, entries = 0, record = 0, status = 0;
};
OneCallPerRecord one_call_per_record(Model model, int failing_write, std::vector<FileRecord> recs,
                                     const std::vector<std::string>& pile_lines) {
  MindlinRun ref;
  pile_pair(ref, model);
  if (failing_write > 0) ref.fc.io.fail_after(platform::IoOp::Write, failing_write, ENOSPC);
  OneCallPerRecord out;
  const std::int32_t nf11 = ref.ctx.rc().nftab.NF11;
  std::int32_t pile = recs.empty() ? 0 : recs[0].ints[0];
  for (std::size_t r = 0; r < recs.size() && out.status == 0; ++r) {
    const bool header = recs[r].header;
    if (header) {
      if (recs[r].ints[0] != pile) {
        ref.fc.io.write(6, "(A)", pile_lines[static_cast<std::size_t>(pile - 1)]);
        pile = recs[r].ints[0];
      }
      out.node = recs[r].ints[1];
      out.entries = recs[r].ints[2];
    }
    terlan::SPEED_DA(ref.ctx, terlan::kSpeedWrite, nf11, static_cast<std::int32_t>(recs[r].ints.size()),
                     static_cast<std::int32_t>(recs[r].reals.size()), recs[r].ints, recs[r].reals, out.status);
    if (out.status != 0) {
      out.pile = pile;
      out.record = header ? 1 : 2;
    }
  }
  ref.fc.io.flush(nf11);
  out.mlg = ref.mlg();
  out.file = testsupport::read_file(ref.dir.file("MINDL.11"));
  return out;
}

struct GatherCase {
  const char* name;
  Model model;
  int failing;      // the write that fails, 0 none; of Long: after the first run of the pile's records
  std::int32_t pile, node, entries, record;  // of the failing write (not checked for Long)
  const char* status;
};

class MINDL1Gathered : public testing::TestWithParam<GatherCase> {};

// The file holds exactly the records before the failing write, the message log holds what one SPEED_DA call
// per record gives (the piles finished before, the SPEED_DA line of the failing record), then MINDL1's line
// for that node and record, or the computing error of a later node only where every record before it was
// written.
TEST_P(MINDL1Gathered, FailsAsOneWritePerRecord) {
  const GatherCase& c = GetParam();
  MindlinRun clean;
  pile_pair(clean, c.model);
  clean.run();
  const std::string clean_file = testsupport::read_file(clean.dir.file("MINDL.11"));
  std::vector<std::string> pile_lines;
  for (const std::string& l : clean.mlg_lines()) {
    if (contains(l, "FINISHED   ELMNTS=")) pile_lines.push_back(l);
  }
  const std::vector<FileRecord> recs = file_records(clean_file);
  int failing = c.failing;
  if (c.model == Model::Long) {
    failing += first_run_blocks(clean_file);
  } else if (c.model == Model::Close) {
    // Nodes 2 and 3 of pile 1 are written before node 4's source is found too close.
    ASSERT_EQ(recs.size(), 4u);
    EXPECT_EQ(clean_file.size(), 2u * 4u * 256u);
    EXPECT_EQ(recs[2].ints, (std::vector<std::int32_t>{1, 3, 5}));
  } else {
    ASSERT_EQ(recs.size(), c.model == Model::Long ? 400u : 12u);
    ASSERT_EQ(pile_lines.size(), 2u);
  }
  const OneCallPerRecord want = one_call_per_record(c.model, failing, recs, pile_lines);

  MindlinRun run;
  pile_pair(run, c.model);
  if (failing > 0) run.fc.io.fail_after(platform::IoOp::Write, failing, ENOSPC);
  EXPECT_NE(run.run(), 0);
  const std::string mlg = run.mlg();
  EXPECT_EQ(testsupport::read_file(run.dir.file("MINDL.11")), want.file);
  ASSERT_EQ(mlg.substr(0, want.mlg.size()), want.mlg) << mlg;
  std::string line;
  if (failing > 0) {
    if (c.model != Model::Long) {
      EXPECT_EQ(want.pile, c.pile);
      EXPECT_EQ(want.node, c.node);
      EXPECT_EQ(want.entries, c.entries);
      EXPECT_EQ(want.record, c.record);
    }
    char text[96];
    std::snprintf(text, sizeof text, "\n ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=%5d%5d%5d%5d %s\n", want.pile,
                  want.node, want.entries, want.record, std::to_string(want.status).c_str());
    line = text;
    EXPECT_EQ(std::to_string(want.status), std::string(c.status));
  } else {
    line = "\n ***** ERROR MESSAGE :      625       1       3   3.000E+00\n";
  }
  EXPECT_EQ(mlg.substr(want.mlg.size(), line.size()), line) << mlg;
  EXPECT_TRUE(contains(run.lis(), line));
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_EQ(contains(mlg, "ERROR MESSAGE :      625"), c.model == Model::Close && c.failing == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Writes, MINDL1Gathered,
    testing::Values(
        GatherCase{"HeaderOfTheFirstNode", Model::Pair, 1, 1, 2, 4, 1, "100608"},
        GatherCase{"EntriesOfAMiddleNode", Model::Pair, 6, 1, 3, 4, 2, "100608"},
        GatherCase{"RealPartOfThePilesLastNode", Model::Pair, 12, 1, 4, 4, 2, "1000608"},
        // Pile 1's 12 records and its listing line come first.
        GatherCase{"HeaderOfTheSecondPile", Model::Pair, 14, 2, 2, 4, 1, "100608"},
        GatherCase{"RealPartOfTheLastNode", Model::Pair, 25, 2, 4, 4, 2, "1000608"},
        // Node 3's header fails before node 4 is computed: its failure is reported, not node 4's error.
        GatherCase{"PendingHeaderBeforeAComputingError", Model::Close, 5, 1, 3, 5, 1, "100608"},
        GatherCase{"PendingRealsBeforeAComputingError", Model::Close, 8, 1, 3, 5, 2, "1000608"},
        GatherCase{"ComputingErrorAfterTheWrittenNodes", Model::Close, 0, 1, 0, 0, 0, ""},
        // The last block of a pile's first run and the header after it, which starts the next run.
        GatherCase{"LastBlockOfAPilesFirstRun", Model::Long, 0, 0, 0, 0, 0, "1000608"},
        GatherCase{"HeaderAfterAPilesFirstRun", Model::Long, 1, 0, 0, 0, 0, "100608"}),
    [](const testing::TestParamInfo<GatherCase>& i) { return std::string(i.param.name); });

// ---- the whole program ---------------------------------------------------------------------------------

std::string bytes_of(const testsupport::TempDir& dir, const std::string& name) {
  return testsupport::read_file(dir.file(name));
}

// The example (full interaction) computes its Mindlin values after the pile records, keeps them in
// MINDL.11 (six nodes: 6 headers and 6 entry records of 3 blocks each) and stops at the first load vector
// of its LOAD.09 (exit status 1);
// a second run in the same directory keeps the first file as MINDL.11.bak.
TEST(TERLAN, ExampleComputesMindlinValuesBeforeTheLoads) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("TERLAN.INP"), terlantest::example_input());
  terlantest::write_stopping_load_file(dir.file("LOAD.09"));
  testsupport::write_soil_file(dir.file("SOIL.10"), terlantest::two_piles_soil());
  testsupport::write_pile_file(dir.file("PILE.07"), terlantest::two_piles_pile());
  const testsupport::RunResult first = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
  const std::string mlg = bytes_of(dir, "TERLAN.MLG");
  EXPECT_EQ(first.exit_status, 1) << mlg;
  const std::regex computed(
      R"(\n     PILE 01 FINISHED   ELMNTS=    17  DST\.MIN=      0\.000\n     PILE 02 FINISHED   ELMNTS=     9  )"
      R"(DST\.MIN=      1\.875\n MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED +TIME= +\d+\n)");
  EXPECT_TRUE(std::regex_search(mlg, computed)) << mlg;
  EXPECT_LT(mlg.find("NF12 HAS BEEN GENERATED"), mlg.find("PILE 01 FINISHED"));
  EXPECT_LT(mlg.find("MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED"),
            mlg.find(terlantest::kStopsAtFirstVector));
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT"));
  ASSERT_TRUE(testsupport::file_exists(dir.file("MINDL.11")));
  const std::string values = bytes_of(dir, "MINDL.11");
  EXPECT_EQ(values.size(), 24u * 256u);

  const testsupport::RunResult second = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
  EXPECT_EQ(second.exit_status, 1);
  ASSERT_TRUE(testsupport::file_exists(dir.file("MINDL.11.bak")));
  EXPECT_EQ(bytes_of(dir, "MINDL.11.bak"), values);
  EXPECT_EQ(bytes_of(dir, "MINDL.11"), values);

  // A negative code reuses the file as it is: nothing is computed, nothing moved aside.
  std::filesystem::remove(dir.file("MINDL.11.bak"));
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[34] = "-2";
  testsupport::write_file(dir.file("TERLAN.INP"), terlantest::join_lines(lines));
  const testsupport::RunResult kept = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
  const std::string kept_mlg = bytes_of(dir, "TERLAN.MLG");
  EXPECT_EQ(kept.exit_status, 1) << kept_mlg;
  EXPECT_FALSE(contains(kept_mlg, "FINISHED   ELMNTS="));
  EXPECT_FALSE(contains(kept_mlg, "MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED"));
  EXPECT_EQ(bytes_of(dir, "MINDL.11"), values);
  EXPECT_FALSE(testsupport::file_exists(dir.file("MINDL.11.bak")));
}

// Without interaction the values of the point forces alone are computed, on a scratch file.
TEST(TERLAN, PointForcesWithoutInteractionComputeOnScratch) {
  testsupport::TempDir dir;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[34] = "0";
  lines[40] = "1";
  lines.insert(lines.begin() + 42, "1 4.0 3.0 6.0 0.0 0.0 100.0");
  testsupport::write_file(dir.file("TERLAN.INP"), terlantest::join_lines(lines));
  terlantest::write_stopping_load_file(dir.file("LOAD.09"));
  testsupport::write_soil_file(dir.file("SOIL.10"), terlantest::two_piles_soil());
  testsupport::write_pile_file(dir.file("PILE.07"), terlantest::two_piles_pile());
  const testsupport::RunResult run = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
  const std::string mlg = bytes_of(dir, "TERLAN.MLG");
  EXPECT_EQ(run.exit_status, 1) << mlg;
  EXPECT_TRUE(contains(mlg, "\n     PILE 01 FINISHED   ELMNTS=     4  DST.MIN=      5.000\n"
                            "     PILE 02 FINISHED   ELMNTS=     2  DST.MIN=      7.846\n"
                            " MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED ")) << mlg;
  EXPECT_FALSE(testsupport::file_exists(dir.file("MINDL.11")));
}

// Without interaction and without point forces nothing is computed, and the scratch file leaves nothing
// behind.
TEST(TERLAN, NoInteractionComputesNothing) {
  testsupport::TempDir dir;
  auto lines = terlantest::split_lines(terlantest::example_input());
  lines[34] = "0";
  testsupport::write_file(dir.file("TERLAN.INP"), terlantest::join_lines(lines));
  terlantest::write_stopping_load_file(dir.file("LOAD.09"));
  testsupport::write_soil_file(dir.file("SOIL.10"), terlantest::two_piles_soil());
  testsupport::write_pile_file(dir.file("PILE.07"), terlantest::two_piles_pile());
  const testsupport::RunResult run = testsupport::run_program(testsupport::terlan_exe(), {}, dir.path());
  const std::string mlg = bytes_of(dir, "TERLAN.MLG");
  EXPECT_EQ(run.exit_status, 1) << mlg;
  EXPECT_FALSE(contains(mlg, "FINISHED   ELMNTS="));
  EXPECT_FALSE(contains(mlg, "MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED"));
  EXPECT_TRUE(contains(mlg, terlantest::kStopsAtFirstVector));
  EXPECT_FALSE(testsupport::file_exists(dir.file("MINDL.11")));
}

}  // namespace
