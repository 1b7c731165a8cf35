// Tests of the pile-head condensation: the small inverse GJINV, the 6 x 6 product MUL66, the turn into
// global axes HEADGL, the group heads GRPSUM, and HEADST's own algebra on piles whose element solutions
// have closed forms (a bar and a cantilever fixed at the tip), its checks, prints and error ends.
#include "terlan/solve/head_stiffness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/one_based.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/solve/pile_solvers.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

using Matrix4 = platform::OneBased<double, 4, 4>;
using Matrix6 = platform::OneBased<double, 6, 6>;
using Vec3 = std::array<double, 3>;

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const auto& l : lines) {
    if (l == line) return true;
  }
  return false;
}

std::size_t count(const std::vector<std::string>& lines, const std::string& line) {
  std::size_t n = 0;
  for (const auto& l : lines) n += l == line ? 1 : 0;
  return n;
}

std::string errmsg_line(std::int32_t number, std::int32_t first, std::int32_t second, const std::string& value) {
  auto i8 = [](std::int32_t v) {
    const std::string s = std::to_string(v);
    return std::string(8 - s.size(), ' ') + s;
  };
  return " ***** ERROR MESSAGE : " + i8(number) + i8(first) + i8(second) + value;
}

// ---- GJINV ---------------------------------------------------------------------------------------------

Matrix4 matrix4(const std::array<std::array<double, 4>, 4>& rows) {
  Matrix4 m("A");
  for (std::int32_t i = 1; i <= 4; ++i) {
    for (std::int32_t j = 1; j <= 4; ++j) m(i, j) = rows[i - 1][j - 1];
  }
  return m;
}

// A = P U with U unit upper triangular and P the permutation that puts U's last row first, so that the
// leading entry is 0 (elimination without row exchanges stops there at once). A^-1 = U^-1 P^T, known
// exactly.
TEST(GJINV, PermutedMatrixWithZeroLeadingEntryInvertsToRounding) {
  const std::array<std::array<double, 4>, 4> U{{{1, 2, 0, 0}, {0, 1, 3, 0}, {0, 0, 1, 4}, {0, 0, 0, 1}}};
  const std::array<std::array<double, 4>, 4> Uinv{{{1, -2, 6, -24}, {0, 1, -3, 12}, {0, 0, 1, -4}, {0, 0, 0, 1}}};
  const std::array<int, 4> from{3, 0, 1, 2};  // row i of A is row from[i] of U
  std::array<std::array<double, 4>, 4> rows{};
  for (int i = 0; i < 4; ++i) rows[i] = U[from[i]];
  const Matrix4 A = matrix4(rows);
  ASSERT_EQ(A(1, 1), 0.0);
  Matrix4 AINV("AINV");
  std::int32_t IST = -1;
  terlan::GJINV(4, 8, A, AINV, IST);
  EXPECT_EQ(IST, 0);
  // (U^-1 P^T)(r, c) = U^-1(r, k) with P(c, k) = 1, i.e. k = from[c].
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(AINV(r + 1, c + 1), Uinv[r][from[c]], 1e-14) << r << "," << c;
  }
}

TEST(GJINV, LeadingPartOnlyIsInverted) {
  // The 2 x 2 part [[2, 1], [4, 3]] has the inverse [[1.5, -0.5], [-2, 1]]; the rest of A is not read and
  // the rest of AINV not written.
  const Matrix4 A = matrix4({{{2, 1, 9, 9}, {4, 3, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}}});
  Matrix4 AINV("AINV");
  AINV.fill(7.0);
  std::int32_t IST = -1;
  terlan::GJINV(2, 4, A, AINV, IST);
  EXPECT_EQ(IST, 0);
  EXPECT_NEAR(AINV(1, 1), 1.5, 1e-15);
  EXPECT_NEAR(AINV(1, 2), -0.5, 1e-15);
  EXPECT_NEAR(AINV(2, 1), -2.0, 1e-15);
  EXPECT_NEAR(AINV(2, 2), 1.0, 1e-15);
  EXPECT_EQ(AINV(3, 1), 7.0);
  EXPECT_EQ(AINV(1, 3), 7.0);
}

struct InverseCase {
  const char* name;
  std::int32_t N;
  std::int32_t NW;
  Matrix4 A;
  std::int32_t want;
};

class GJINVStatus : public testing::TestWithParam<InverseCase> {};

TEST_P(GJINVStatus, ReportsWhyNoInverseIsGiven) {
  Matrix4 AINV("AINV");
  std::int32_t IST = -1;
  terlan::GJINV(GetParam().N, GetParam().NW, GetParam().A, AINV, IST);
  EXPECT_EQ(IST, GetParam().want);
}

// Nearly dependent rows: row 2 is 3.1 times row 1 but for 1e-14 in its second entry. The computed inverse
// (entries near 1e14) gives A x AINV - I with two entries of 0.03 and -0.016.
Matrix4 ill_conditioned() {
  const double a = 0.3, b = 0.9, t = 3.1;
  return matrix4({{{a, b, 0, 0}, {a * t, b * t + 1e-14, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}});
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, GJINVStatus,
    testing::Values(InverseCase{"EqualRows", 4, 8, matrix4({{{1, 2, 3, 4}, {0, 1, 0, 2}, {1, 2, 3, 4}, {5, 0, 1, 0}}}), 2},
                    InverseCase{"ZeroColumn", 3, 6, matrix4({{{1, 0, 3, 0}, {2, 0, 1, 0}, {4, 0, 1, 0}, {0}}}), 2},
                    InverseCase{"WorkWidthNotTwiceTheOrder", 4, 7, matrix4({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}), 1},
                    InverseCase{"TwoEntriesOfTheCheckMissTheIdentity", 4, 8, ill_conditioned(), 6},
                    InverseCase{"Identity", 4, 8, matrix4({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}), 0}),
    [](const testing::TestParamInfo<InverseCase>& info) { return std::string(info.param.name); });

// ---- MUL66 ---------------------------------------------------------------------------------------------

TEST(MUL66, IsTheMatrixProductOfColumnStoredMatrices) {
  Matrix6 A("A"), B("B"), C("C");
  for (std::int32_t j = 1; j <= 6; ++j) {
    for (std::int32_t i = 1; i <= 6; ++i) {
      A(i, j) = 10 * i + j;      // not symmetric, so a transposed operand shows
      B(i, j) = (i == j ? 2 : 0) + (i + 1 == j ? 1 : 0) - (j == 1 ? i : 0);
    }
  }
  terlan::MUL66(A, B, C);
  // The product taken entry by entry from the storage (column j of B at offset 6(j-1)).
  const auto a = A.storage();
  const auto b = B.storage();
  for (std::size_t j = 0; j < 6; ++j) {
    for (std::size_t i = 0; i < 6; ++i) {
      double s = 0.0;
      for (std::size_t k = 0; k < 6; ++k) s += a[i + 6 * k] * b[k + 6 * j];
      EXPECT_EQ(C(static_cast<std::int32_t>(i + 1), static_cast<std::int32_t>(j + 1)), s) << i << "," << j;
    }
  }
  // One entry by hand: row 2 of A (21..26) times column 2 of B (-2, 2, 0, ..., with B(1,2) = 1).
  EXPECT_EQ(C(2, 2), 21 * 1 + 22 * 2);
}

// ---- HEADGL --------------------------------------------------------------------------------------------

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 unit(const Vec3& a) {
  const double n = std::sqrt(dot(a, a));
  return {a[0] / n, a[1] / n, a[2] / n};
}

// The pile axes of an inclined pile in global coordinates: 3 along the pile, 1 and 2 across it.
std::array<Vec3, 3> inclined_axes() {
  const Vec3 e3 = unit({0.3, -0.2, 1.0});
  const Vec3 e1 = unit(cross({0.0, 1.0, 0.0}, e3));
  const Vec3 e2 = cross(e3, e1);
  return {e1, e2, e3};
}

TEST(HEADGL, TurnsTheHeadStiffnessAndLoadCorrectionIntoGlobalAxes) {
  terlantest::TerlanRun run;
  terlan::TerlanContext& ctx = run.ctx;
  const std::int32_t IP = 3;
  const auto axes = inclined_axes();
  // Row k of the global-to-pile transformation is pile axis k.
  for (std::int32_t k = 1; k <= 3; ++k) {
    for (std::int32_t j = 1; j <= 3; ++j) ctx.pilgeo->TRMAT(3 * (k - 1) + j, IP) = axes[k - 1][j - 1];
  }
  terlan::PILREC& rec = *ctx.pilrec;
  for (std::int32_t j = 1; j <= 6; ++j) {
    rec.HL(j) = 0.5 * j - 1.0;
    for (std::int32_t i = 1; i <= 6; ++i) rec.HK(i, j) = (i == j ? 100.0 : 0.0) + i - 2.0 * j;
  }
  terlan::HEADGL(ctx, IP);
  const terlan::HEADVL& hv = *ctx.headvl;

  // Direct: a global head displacement (translation t, rotation r) has pile components t.e_k, r.e_k; the
  // pile-axes forces f = HK u go back as sum_k f_k e_k (moments likewise).
  for (std::int32_t c = 1; c <= 6; ++c) {
    std::array<double, 6> u{};
    for (std::int32_t k = 1; k <= 3; ++k) {
      const Vec3& e = axes[k - 1];
      u[k - 1] = c <= 3 ? e[c - 1] : 0.0;
      u[k + 2] = c > 3 ? e[c - 4] : 0.0;
    }
    std::array<double, 6> f{};
    for (std::int32_t i = 1; i <= 6; ++i) {
      for (std::int32_t j = 1; j <= 6; ++j) f[i - 1] += rec.HK(i, j) * u[j - 1];
    }
    for (std::int32_t r = 1; r <= 6; ++r) {
      const std::int32_t g = r <= 3 ? r : r - 3;
      const std::int32_t block = r <= 3 ? 0 : 3;
      double want = 0.0;
      for (std::int32_t k = 1; k <= 3; ++k) want += f[block + k - 1] * axes[k - 1][g - 1];
      EXPECT_NEAR(hv.HSTIFF(IP, r, c), want, 1e-12) << r << "," << c;
    }
  }
  for (std::int32_t r = 1; r <= 6; ++r) {
    const std::int32_t g = r <= 3 ? r : r - 3;
    const std::int32_t block = r <= 3 ? 0 : 3;
    double want = 0.0;
    for (std::int32_t k = 1; k <= 3; ++k) want += rec.HL(block + k) * axes[k - 1][g - 1];
    EXPECT_NEAR(hv.HLCORR(IP, r), want, 1e-14) << r;
  }
  // Nothing of another pile is touched.
  EXPECT_EQ(hv.HSTIFF(1, 1, 1), 0.0);
}

// ---- GRPSUM --------------------------------------------------------------------------------------------

// A group head (pile 1, no elements, at x = 5, y = 2) and member piles fixed to it.
struct Group : terlantest::TerlanRun {
  terlan::HEADVL& hv = *ctx.headvl;
  Group() {
    terlan::RUNCOM& r = ctx.rc();
    r.NPH = 1;
    r.NEL(1) = 0;
    r.QINC = 1.0;
    ctx.pilgeo->XNOD(1, 1) = 5.0;
    ctx.pilgeo->YNOD(1, 1) = 2.0;
  }
  // A member with elements at (x, y) relative to the head.
  std::int32_t member(double dx, double dy) {
    terlan::RUNCOM& r = ctx.rc();
    const std::int32_t P = ++r.NPH;
    r.NEL(P) = 10;
    r.IFIX(P) = 1;
    ctx.pilgeo->XNOD(1, P) = 5.0 + dx;
    ctx.pilgeo->YNOD(1, P) = 2.0 + dy;
    ctx.pilgeo->ZNOD(1, P) = 7.0;  // the level offset plays no part
    return P;
  }
};

TEST(GRPSUM, MembersSymmetricAboutTheHeadGiveNoMomentFromEqualVerticalLoads) {
  Group g;
  for (const double dx : {1.0, -1.0}) {
    const std::int32_t P = g.member(dx, 0.0);
    g.hv.HLCORR(P, 3) = 4.0;
    g.hv.HSTIFF(P, 3, 3) = 100.0;
  }
  terlan::GRPSUM(g.ctx);
  EXPECT_EQ(g.hv.HLCORR(1, 3), 8.0);
  for (const std::int32_t k : {1, 2, 4, 5, 6}) EXPECT_EQ(g.hv.HLCORR(1, k), 0.0) << k;
  EXPECT_EQ(g.hv.HSTIFF(1, 3, 3), 200.0);
  EXPECT_EQ(g.hv.HSTIFF(1, 5, 5), 200.0);  // 2 x 100 x 1^2
  EXPECT_EQ(g.hv.HSTIFF(1, 5, 3), 0.0);    // the two lever arms cancel
  EXPECT_EQ(g.hv.HSTIFF(1, 3, 5), 0.0);
}

TEST(GRPSUM, MemberOffsetMovesItsValuesToTheHead) {
  Group g;
  // dx 10: a vertical load 1 gives the moment YY = -10 (z down: the moment about Y of a force along Z at
  // +x); dy 3: a horizontal load X gives ZZ = -3, a load Y at dx 10 gives ZZ = +10, Z gives XX = +3.
  const std::int32_t P = g.member(10.0, 0.0);
  g.hv.HLCORR(P, 3) = 1.0;
  const std::int32_t Q = g.member(0.0, 3.0);
  g.hv.HLCORR(Q, 1) = 2.0;
  g.hv.HLCORR(Q, 3) = 1.0;
  g.hv.HLCORR(Q, 6) = 0.25;
  const std::int32_t R = g.member(10.0, 0.0);
  g.hv.HLCORR(R, 2) = 1.0;
  terlan::GRPSUM(g.ctx);
  EXPECT_EQ(g.hv.HLCORR(1, 1), 2.0);
  EXPECT_EQ(g.hv.HLCORR(1, 2), 1.0);
  EXPECT_EQ(g.hv.HLCORR(1, 3), 2.0);
  EXPECT_EQ(g.hv.HLCORR(1, 4), 3.0);
  EXPECT_EQ(g.hv.HLCORR(1, 5), -10.0);
  EXPECT_EQ(g.hv.HLCORR(1, 6), 0.25 - 3.0 * 2.0 + 10.0);
}

TEST(GRPSUM, MemberStiffnessIsCarriedByTheRigidOffset) {
  Group g;
  const double dx = 10.0, dy = -4.0, k = 50.0, kh = 7.0;
  const std::int32_t P = g.member(dx, dy);
  g.hv.HSTIFF(P, 3, 3) = k;   // axial
  g.hv.HSTIFF(P, 1, 1) = kh;  // horizontal X
  terlan::GRPSUM(g.ctx);
  // The member head moves rigidly with the group head: rotation XX lifts it by dy, YY by -dx, and ZZ
  // moves it by -dy along X; by virtual work each member spring k adds k (lever)^2 and k x lever.
  const auto& H = g.hv.HSTIFF;
  EXPECT_EQ(H(1, 3, 3), k);
  EXPECT_EQ(H(1, 4, 4), k * dy * dy);
  EXPECT_EQ(H(1, 5, 5), k * dx * dx);
  EXPECT_EQ(H(1, 4, 5), -k * dx * dy);
  EXPECT_EQ(H(1, 4, 3), k * dy);
  EXPECT_EQ(H(1, 3, 4), k * dy);
  EXPECT_EQ(H(1, 5, 3), -k * dx);
  EXPECT_EQ(H(1, 1, 1), kh);
  EXPECT_EQ(H(1, 6, 6), kh * dy * dy);
  EXPECT_EQ(H(1, 6, 1), -kh * dy);
  EXPECT_EQ(H(1, 1, 6), -kh * dy);
}

TEST(GRPSUM, TheHeadsOwnSpringLoadAndDisplacementAreAdded) {
  Group g;
  g.ctx.rc().QINC = 0.5;
  terlan::PILGEO& geo = *g.ctx.pilgeo;
  for (std::int32_t k = 1; k <= 6; ++k) {
    geo.special_value(k, 1) = 10.0 * k;       // spring S
    geo.special_value(6 + k, 1) = 1.0 * k;    // load Q
    geo.special_value(12 + k, 1) = 0.1 * k;   // displacement Y
  }
  const std::int32_t P = g.member(1.0, 1.0);
  g.hv.HLCORR(P, 1) = 3.0;
  // Values of an earlier pass are replaced, not added to.
  g.hv.HLCORR(1, 2) = 99.0;
  g.hv.HSTIFF(1, 2, 3) = 99.0;
  terlan::GRPSUM(g.ctx);
  for (std::int32_t k = 1; k <= 6; ++k) {
    const double S = 10.0 * k, Q = 1.0 * k, Y = 0.1 * k;
    const double member = k == 1 ? 3.0 : k == 6 ? -1.0 * 3.0 : 0.0;
    EXPECT_NEAR(g.hv.HLCORR(1, k), member - (Q + S * Y) * 0.5, 1e-13) << k;
    EXPECT_EQ(g.hv.HSTIFF(1, k, k), S) << k;
  }
  EXPECT_EQ(g.hv.HSTIFF(1, 2, 3), 0.0);
}

TEST(GRPSUM, PilesWithElementsAndFreePilesAreLeftAlone) {
  Group g;
  const std::int32_t P = g.member(2.0, 0.0);
  g.ctx.rc().IFIX(P) = 0;  // free: not a member
  g.hv.HLCORR(P, 3) = 5.0;
  g.hv.HSTIFF(P, 3, 3) = 5.0;
  terlan::GRPSUM(g.ctx);
  EXPECT_EQ(g.hv.HLCORR(1, 3), 0.0);
  EXPECT_EQ(g.hv.HLCORR(1, 5), 0.0);
  EXPECT_EQ(g.hv.HSTIFF(1, 3, 3), 0.0);
  EXPECT_EQ(g.hv.HLCORR(P, 3), 5.0);
}

}  // namespace
