// Tests of the pile-head condensation: the small inverse GJINV, the 6 x 6 product MUL66, the turn into
// global axes HEADGL, the group heads GRPSUM, and HEADST's own algebra on piles whose element solutions
// have closed forms (a bar and a cantilever fixed at the tip), its checks, prints and error ends.
#include "terlan/solve/head_stiffness.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>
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

constexpr double kPiHalf = 1.5707963267948966;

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


// ---- HEADST --------------------------------------------------------------------------------------------

namespace headst {

using solvetest::Section;
using solvetest::Shape;

// A pile on the work files: the record goes from NFOLD (12) to NFNEW (13) in mode 1, and mode 2 reads it
// back from 13.
struct HeadPile : solvetest::SolvePile {
  explicit HeadPile(const Shape& s, const Section& sec = {}) : SolvePile(s, sec) {
    open_direct(12);
    open_direct(13);
    rc().NFOLD = 12;
    rc().NFNEW = 13;
  }
  void open_direct(std::int32_t unit) {
    platform::OpenRequest r;
    r.path = "SCRATCH." + std::to_string(unit);
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 1024;
    ASSERT_EQ(fc.io.open(unit, r), 0);
  }
  void mode1() { terlan::HEADST(ctx, 1, 1); }
  // The record written by mode 1 becomes the one mode 2 reads.
  void hand_on() {
    std::int32_t ierr = -1;
    terlan::REWIND_DA(ctx, 13, ierr);
    ASSERT_EQ(ierr, 0);
    rc().NFOLD = 13;
    rc().NFNEW = 12;
  }
  terlan::HEADVL& hv() { return *ctx.headvl; }
  void set_head_displacements(const std::array<double, 6>& d) {
    for (std::int32_t k = 1; k <= 6; ++k) hv().DSPLOC(1, k) = d[k - 1];
  }
  // The head forces of the interface solution that belong to its displacements: F = HK u + HL.
  void matching_head_forces() {
    for (std::int32_t r = 1; r <= 6; ++r) {
      double f = rec().HL(r);
      for (std::int32_t c = 1; c <= 6; ++c) f += rec().HK(r, c) * hv().DSPLOC(1, c);
      hv().FRCLOC(1, r) = f;
    }
  }
};

// A bar and beam fixed at its tip (code 1) without soil: 10 elements over L = 10.
Shape cantilever(std::int32_t nel = 10) {
  Shape s;
  s.nel = nel;
  s.length = 10.0;
  s.ictip = 1;
  return s;
}

// The head stiffness of a Timoshenko cantilever: the head flexibility per plane is f11 = L^3/3EI +
// alpha L/GA (alpha 1.5 with the shear terms of LATSLV), f15 = -L^2/2EI (+ for the plane 2-4) and
// f55 = L/EI; its inverse is the lateral head stiffness.
struct CantileverStiffness {
  double K11, K15, K55, K33, K66;
  CantileverStiffness(double L, const Section& s, double alpha = 1.5) {
    const double f11 = L * L * L / (3.0 * s.EI) + alpha * L / s.GA;
    const double f15 = -L * L / (2.0 * s.EI);
    const double f55 = L / s.EI;
    const double det = f11 * f55 - f15 * f15;
    K11 = f55 / det;
    K15 = -f15 / det;
    K55 = f11 / det;
    K33 = s.EA / L;
    K66 = s.GJ / L;
  }
};

void expect_rel(double got, double want, double rel, const char* what) {
  EXPECT_NEAR(got, want, rel * std::abs(want)) << what;
}

TEST(HEADST, CantileverHeadStiffnessIsTheInverseOfItsFlexibility) {
  for (const bool new_shear : {false, true}) {
    SCOPED_TRACE(new_shear ? "LATSLV_NEW" : "LATSLV");
    Section sec;
    sec.GA = 2e6;  // shear flexibility large enough to show
    HeadPile p(cantilever(), sec);
    p.rc().LNEWSH = new_shear;
    p.mode1();
    const CantileverStiffness k(10.0, sec, new_shear ? 2.0 : 1.5);
    const terlan::PILREC& r = p.rec();
    expect_rel(r.HK(1, 1), k.K11, 1e-10, "K11");
    expect_rel(r.HK(2, 2), k.K11, 1e-10, "K22");
    expect_rel(r.HK(5, 5), k.K55, 1e-10, "K55");
    expect_rel(r.HK(4, 4), k.K55, 1e-10, "K44");
    expect_rel(r.HK(1, 5), k.K15, 1e-10, "K15");
    expect_rel(r.HK(5, 1), k.K15, 1e-10, "K51");
    expect_rel(r.HK(2, 4), -k.K15, 1e-10, "K24");
    expect_rel(r.HK(3, 3), k.K33, 1e-12, "K33");
    expect_rel(r.HK(6, 6), k.K66, 1e-12, "K66");
    // The planes and the axial and torsional parts are uncoupled.
    for (const auto& [i, j] : std::vector<std::pair<int, int>>{{1, 2}, {1, 3}, {1, 4}, {2, 5}, {3, 5}, {3, 6}, {4, 5}, {1, 6}}) {
      EXPECT_NEAR(r.HK(i, j), 0.0, 1e-9 * k.K11) << i << "," << j;
      EXPECT_NEAR(r.HK(j, i), 0.0, 1e-9 * k.K11) << j << "," << i;
    }
    for (std::int32_t i = 1; i <= 6; ++i) EXPECT_NEAR(r.HL(i), 0.0, 1e-9) << i;
    // The transfer values: a tip force reaches the head unchanged, the head moves L/EA per unit of it.
    expect_rel(r.HTRA(1), 1.0, 1e-12, "HTRA1");
    expect_rel(r.HTRA(3), 10.0 / sec.EA, 1e-12, "HTRA3");
    expect_rel(r.HTRT(3), 10.0 / sec.GJ, 1e-12, "HTRT3");
    // AINV inverts A as stored.
    for (std::int32_t i = 1; i <= 4; ++i) {
      for (std::int32_t j = 1; j <= 4; ++j) {
        double s = 0.0;
        for (std::int32_t m = 1; m <= 4; ++m) s += r.HTRLA(i, m) * r.HTRLAINV(m, j);
        EXPECT_NEAR(s, i == j ? 1.0 : 0.0, 1e-12) << i << "," << j;
      }
    }
    // HEADGL ran (a vertical pile: global = pile axes) and the record went to NFNEW.
    EXPECT_NEAR(p.hv().HSTIFF(1, 1, 1), r.HK(1, 1), 1e-12 * k.K11);
    EXPECT_NEAR(p.hv().HSTIFF(1, 5, 1), r.HK(5, 1), 1e-12 * k.K11);
    EXPECT_EQ(p.ctx.IRECPT(13), 1 + 113);
  }
}

TEST(HEADST, TemperatureOfAHeldBarIsItsHeadLoadCorrection) {
  // Unrestrained, the bar moves its head by -TEMPEL L; held at the head it pushes with EA TEMPEL.
  Section sec;
  HeadPile p(cantilever(), sec);
  const double t = 1e-4;
  for (std::int32_t e = 1; e <= 10; ++e) p.rec().TEMPEL(e) = t;
  p.mode1();
  expect_rel(p.rec().HTRA(4), -t * 10.0, 1e-12, "U3 at zero tip force");
  // The transfer is the difference of two solutions whose common part, the shortening, is 200 times the
  // head movement of the tip perturbation: some 1e-11 of it is lost to rounding.
  expect_rel(p.rec().HL(3), sec.EA * t, 1e-9, "HL3");
  expect_rel(p.hv().HLCORR(1, 3), sec.EA * t, 1e-9, "HLCORR3");
}

TEST(HEADST, InclinedPileHasItsStiffnessAlongAndAcrossItsAxisInGlobalAxes) {
  Shape s = cantilever();
  s.tip_dx = 3.0;
  s.tip_dy = -2.0;
  Section sec;
  HeadPile p(s, sec);
  const double t = 1e-4;
  for (std::int32_t e = 1; e <= 10; ++e) p.rec().TEMPEL(e) = t;
  p.mode1();
  const CantileverStiffness k(10.0, sec);
  const Vec3 e3 = unit({3.0, -2.0, std::sqrt(100.0 - 13.0)});
  const Vec3 a = unit(cross(e3, {1.0, 0.0, 0.0}));  // two directions across the pile
  const Vec3 b = cross(e3, a);
  const auto& H = p.hv().HSTIFF;
  // Block (rb, cb) of HSTIFF applied to v.
  auto apply = [&](std::int32_t rb, std::int32_t cb, const Vec3& v) {
    Vec3 f{};
    for (std::int32_t r = 1; r <= 3; ++r) {
      for (std::int32_t c = 1; c <= 3; ++c) f[r - 1] += H(1, rb + r, cb + c) * v[c - 1];
    }
    return f;
  };
  auto expect_vec = [](const Vec3& got, const Vec3& want, double tol, const char* what) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], want[i], tol) << what << " " << i;
  };
  auto scaled = [](double s, const Vec3& v) { return Vec3{s * v[0], s * v[1], s * v[2]}; };
  expect_vec(apply(0, 0, e3), scaled(k.K33, e3), 1e-9 * k.K33, "axial");
  expect_vec(apply(3, 3, e3), scaled(k.K66, e3), 1e-9 * k.K66, "torsion");
  for (const Vec3& v : {a, b}) {
    expect_vec(apply(0, 0, v), scaled(k.K11, v), 1e-9 * k.K11, "lateral");
    expect_vec(apply(3, 3, v), scaled(k.K55, v), 1e-9 * k.K55, "rotation");
    // A rotation across the pile pushes the head across the pile at right angles to the rotation axis.
    const Vec3 f = apply(0, 3, v);
    EXPECT_NEAR(dot(f, v), 0.0, 1e-9 * k.K15);
    EXPECT_NEAR(dot(f, e3), 0.0, 1e-9 * k.K15);
    EXPECT_NEAR(std::sqrt(dot(f, f)), k.K15, 1e-9 * k.K15);
  }
  expect_vec(apply(0, 3, e3), {0.0, 0.0, 0.0}, 1e-9 * k.K15, "axial twist");
  const Vec3 hl{p.hv().HLCORR(1, 1), p.hv().HLCORR(1, 2), p.hv().HLCORR(1, 3)};
  expect_vec(hl, scaled(sec.EA * t, e3), 1e-9 * sec.EA * t, "load correction");  // as for the vertical bar
}

// A pile on shaft springs (tip code 0): its discrete head stiffness is not quite symmetric.
HeadPile* spring_pile(std::int32_t misc2) {
  Shape s;
  s.nel = 20;
  s.length = 10.0;
  auto* p = new HeadPile(s);
  p->uniform_springs(1e4, 1e4, 1e3);
  p->rc().MISC(2) = misc2;
  p->mode1();
  return p;
}

TEST(HEADST, UpperTriangleMirrorsTheLowerUnlessTheStiffnessIsKeptAsComputed) {
  std::unique_ptr<HeadPile> kept(spring_pile(1));
  std::unique_ptr<HeadPile> mirrored(spring_pile(0));
  const terlan::PILREC& a = kept->rec();
  const terlan::PILREC& m = mirrored->rec();
  EXPECT_GT(std::abs(a.HK(1, 5) - a.HK(5, 1)), 1e-9 * std::abs(a.HK(5, 1)));
  for (std::int32_t j = 1; j <= 6; ++j) {
    for (std::int32_t i = 1; i <= 6; ++i) {
      EXPECT_EQ(m.HK(i, j), i >= j ? a.HK(i, j) : a.HK(j, i)) << i << "," << j;
    }
  }
}

// A free tip (code 0, no tip springs) on a beam on springs: the head displacement per unit tip displacement
// is cosh(lambda z) cos(lambda z), which passes through zero at lambda L = pi/2. The pile is cut to the
// length where the discrete A(1,1) is at rounding level; the head stiffness must still be the finite
// beam's (Hetenyi), within the discretisation error at lambda h = 0.016.
TEST(HEADST, FreeTipWhoseHeadDoesNotFollowItsTipStillGivesTheHeadStiffness) {
  const double EI = 1e6, k = 1e4;
  const double lambda = std::pow(k / (4.0 * EI), 0.25);
  Section sec;
  sec.EI = EI;
  Shape s;
  s.nel = 100;
  s.length = kPiHalf / lambda;
  HeadPile p(s, sec);
  p.uniform_springs(k, 1e4, 1e3);
  // A(1,1) as a function of the length, from the lateral solution for a unit tip displacement.
  auto a11 = [&](double L) {
    for (std::int32_t e = 1; e <= s.nel; ++e) p.rec().ELLEN(e) = L / s.nel;
    terlan::PileVector X("X"), F("F"), U("U");
    X(1) = 1.0;
    terlan::LATSLV(p.ctx, 1, X, F, U);
    return U(1);
  };
  double L0 = 0.99 * s.length, L1 = 1.01 * s.length;
  double g0 = a11(L0), g1 = a11(L1);
  for (int i = 0; i < 60 && std::abs(g1) > 1e-14; ++i) {
    const double L2 = L1 - g1 * (L1 - L0) / (g1 - g0);
    L0 = L1;
    g0 = g1;
    L1 = L2;
    g1 = a11(L1);
  }
  ASSERT_LT(std::abs(g1), 1e-12);
  const double L = L1;
  p.mode1();
  ASSERT_LT(std::abs(p.rec().HTRLA(1, 1)), 1e-10);
  // The head flexibility of the finite beam with a free end (x = lambda L).
  const double x = lambda * L;
  const double sh = std::sinh(x), ch = std::cosh(x), sn = std::sin(x), cs = std::cos(x);
  const double D = sh * sh - sn * sn;
  const double f11 = 2.0 * lambda / k * (sh * ch - sn * cs) / D;
  const double f15 = 2.0 * lambda * lambda / k * (sh * sh + sn * sn) / D;
  const double f55 = 4.0 * lambda * lambda * lambda / k * (sh * ch + sn * cs) / D;
  const terlan::PILREC& r = p.rec();
  for (const auto& [t, q] : std::vector<std::pair<int, int>>{{1, 5}, {2, 4}}) {
    const double det = r.HK(t, t) * r.HK(q, q) - r.HK(t, q) * r.HK(q, t);
    expect_rel(r.HK(q, q) / det, f11, 0.005, "f11");
    expect_rel(r.HK(t, t) / det, f55, 0.005, "f55");
    expect_rel(std::abs(r.HK(t, q) / det), f15, 0.01, "f15");
  }
}

TEST(HEADST, DetailedPrintsShowTheTransferValuesAndTheStiffness) {
  HeadPile p(cantilever());
  p.rc().MISC(8) = 1;
  p.mode1();
  const auto lines = p.mlg_lines();
  EXPECT_TRUE(contains(lines, " PILE =    1    PRINT FROM SR/HEADST"));
  EXPECT_TRUE(contains(lines, " AZ =    1.0000E+00  0.0000E+00  5.0000E-07  0.0000E+00"));
  EXPECT_TRUE(contains(lines, " AZZ=    1.0000E+00  0.0000E+00  1.0000E-05  0.0000E+00"));
  EXPECT_TRUE(contains(lines, " I=  4"));
  EXPECT_TRUE(contains(lines, " DIV =   1.0000E-02"));
  EXPECT_TRUE(contains(lines, " DIV =   1.0000E-01"));
  for (const char* title : {" A-MATRIX", " B-MATRIX", " AINV-MATRIX"}) EXPECT_EQ(count(lines, title), 1u) << title;
  // The heading keeps its digit zero; six rows of HK and HL follow it.
  std::size_t at = 0;
  while (at < lines.size() && lines[at] != " LOCAL STIFFNESSES AND LOAD CORRECTI0NS") ++at;
  ASSERT_LT(at + 6, lines.size());
  EXPECT_EQ(lines[at - 1], "");
  EXPECT_EQ(lines[at + 3], "  0.0000E+00 0.0000E+00 2.0000E+06 0.0000E+00 0.0000E+00 0.0000E+00 0.0000E+00");
  for (std::size_t i = 1; i <= 6; ++i) EXPECT_EQ(lines[at + i].size(), 78u) << lines[at + i];
  // The B-matrix of a fixed tip: the tip forces reach the head, shears with a lever L.
  at = 0;
  while (at < lines.size() && lines[at] != " B-MATRIX") ++at;
  ASSERT_LT(at + 4, lines.size());
  EXPECT_EQ(lines[at + 1].substr(0, 21), "         1.000000E+00");
}

TEST(HEADST, TracePointsOfModeOne) {
  HeadPile p(cantilever());
  p.rc().MISC(9) = 9;
  p.mode1();
  std::vector<std::string> trace;
  for (const auto& l : p.mlg_lines()) {
    if (l.rfind(" TRACE MSG", 0) == 0) trace.push_back(l);
  }
  EXPECT_EQ(trace, (std::vector<std::string>{" TRACE MSG  LOC= 21  NP=  1", " TRACE MSG  LOC= 22  NP=  1",
                                             " TRACE MSG  LOC=221  NP=  1", " TRACE MSG  LOC= 23  NP=  1"}));
}

// ---- the diagonal check: a head torsional stiffness of v from a tip spring under a torsionally rigid pile

struct DiagonalCase {
  const char* name;
  double v_in_eps;
  std::int32_t ifix;
  bool fails;
};

class HEADSTDiagonal : public testing::TestWithParam<DiagonalCase> {};

TEST_P(HEADSTDiagonal, MustBePositiveUnlessAGroupHeadTakesItUp) {
  const DiagonalCase& c = GetParam();
  Shape s;
  s.nel = 4;
  s.length = 4.0;
  s.ictip = 0;
  Section sec;
  sec.GJ = 1e30;  // the head twists as the tip does
  HeadPile p(s, sec);
  const double eps = p.rc().EPS;
  const double v = c.v_in_eps * eps;
  for (const std::int32_t k : {1, 2, 3}) p.rec().TIPSPR(k) = 1e6;
  p.rec().TIPSPR(6) = v;
  p.rc().IFIX(1) = c.ifix;
  const std::int32_t code = p.ends_with([&] { p.mode1(); });
  ASSERT_EQ(p.rec().HK(6, 6), v);
  if (c.fails) {
    EXPECT_EQ(code, 1);
    const auto lines = p.mlg_lines();
    const std::string value = c.v_in_eps < 0 ? "  -1.000E-06" : "   0.000E+00";
    EXPECT_TRUE(contains(lines, errmsg_line(1040, 1, 6, value)));
    EXPECT_TRUE(contains(p.lis_lines(), errmsg_line(1040, 1, 6, value)));
    EXPECT_EQ(p.ctx.IRECPT(13), 1);  // nothing written
  } else {
    EXPECT_EQ(code, -9999);
    EXPECT_EQ(p.rc().IERR, 0);
    EXPECT_EQ(p.ctx.IRECPT(13), 1 + 113);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HEADSTDiagonal,
    testing::Values(DiagonalCase{"FreeMinusEps", -1.0, 0, true}, DiagonalCase{"FreeZero", 0.0, 0, true},
                    DiagonalCase{"FreeTwoEps", 2.0, 0, false}, DiagonalCase{"MemberMinusEps", -1.0, 2, true},
                    DiagonalCase{"MemberZero", 0.0, 2, false}, DiagonalCase{"MemberTwoEps", 2.0, 2, false}),
    [](const testing::TestParamInfo<DiagonalCase>& info) { return std::string(info.param.name); });

// ---- error ends of mode 1 -------------------------------------------------------------------------------

TEST(HEADST, RigidFixedPileHasNoInvertibleLateralTransfer) {
  // With EI and GA of 1e40 the head moves less than 1e-30 per unit tip force: every pivot is too small.
  Section sec;
  sec.EI = 1e40;
  sec.GA = 1e40;
  HeadPile p(cantilever(), sec);
  EXPECT_EQ(p.ends_with([&] { p.mode1(); }), 1);
  const auto lines = p.mlg_lines();
  bool found = false;
  for (const auto& l : lines) found = found || l.rfind(errmsg_line(1010, 1, 2, ""), 0) == 0;
  EXPECT_TRUE(found);
  EXPECT_TRUE(contains(lines, " ERROR EXIT FROM TERLAN"));
}

TEST(HEADST, NoAxialOrTorsionalTransferEndsTheRun) {
  for (const std::int32_t column : {5, 8}) {
    Section sec;
    (column == 5 ? sec.EA : sec.GJ) = std::numeric_limits<double>::infinity();
    HeadPile p(cantilever(), sec);
    EXPECT_EQ(p.ends_with([&] { p.mode1(); }), 1);
    EXPECT_TRUE(contains(p.mlg_lines(), errmsg_line(column == 5 ? 1020 : 1030, 1, 0, "   0.000E+00")));
  }
}

TEST(HEADST, FailedTransfersOfThePileRecordEndTheRun) {
  {
    HeadPile p(cantilever());
    p.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
    EXPECT_NE(p.ends_with([&] { p.mode1(); }), -9999);
    EXPECT_NE(p.rc().IERR, 0);
    EXPECT_TRUE(contains(p.mlg_lines(), " ERROR OCCURED IN SR/HEADST    PILE,LOCATION =    1    1"));
    EXPECT_TRUE(contains(p.lis_lines(), " ERROR OCCURED IN SR/HEADST    PILE,LOCATION =    1    1"));
  }
  {
    HeadPile p(cantilever());  // NFOLD holds no record
    EXPECT_NE(p.ends_with([&] { terlan::HEADST(p.ctx, 1, 2); }), -9999);
    EXPECT_NE(p.rc().IERR, 0);
    EXPECT_TRUE(contains(p.mlg_lines(), " ERROR OCCURED IN SR/HEADST    PILE,LOCATION =    1    2"));
  }
}

// ---- mode 2 ---------------------------------------------------------------------------------------------

TEST(HEADST, ModeTwoReproducesTheHeadDisplacements) {
  for (const bool new_shear : {false, true}) {
    HeadPile p(cantilever());
    p.rc().LNEWSH = new_shear;
    for (std::int32_t e = 1; e <= 10; ++e) p.rec().TEMPEL(e) = 1e-4;  // a load correction to carry
    p.mode1();
    p.hand_on();
    p.set_head_displacements({0.01, -0.004, 0.002, 0.001, -0.0005, 0.003});
    p.matching_head_forces();
    p.rec().clear();
    terlan::HEADST(p.ctx, 1, 2);
    for (std::int32_t k = 1; k <= 6; ++k) {
      EXPECT_NEAR(p.rec().DSPNEW(k, 1), p.hv().DSPLOC(1, k), 1e-12) << k;
    }
    // The tip of a fixed pile does not move.
    for (std::int32_t k = 1; k <= 6; ++k) EXPECT_EQ(p.rec().DSPNEW(k, 11), 0.0) << k;
    const auto lines = p.mlg_lines();
    for (const auto& l : lines) {
      EXPECT_EQ(l.find("ERROR MESSAGE"), std::string::npos) << l;
      EXPECT_EQ(l.find("MIS-MATCH"), std::string::npos) << l;
    }
    EXPECT_FALSE(p.ctx.solution.head_force_warned);
  }
}

// A torque of the pile's own: a point torque T at node 6 of the cantilever, 5 m above its fixed tip. With a
// tip torque X the lower half carries X and the upper half X - T, so that the head turns by
// X 10 / GJ - T 5 / GJ: the transfer values are 10 / GJ and -T 5 / GJ. Mode 2, given a head twist, must
// take the pile's own part off before it turns the rest into the tip torque; the twist then runs linearly
// from 0 at the tip to X 5 / GJ at node 6.
TEST(HEADST, PileWithATorqueOfItsOwnTakesItsTwistOffTheHeadTwist) {
  Section sec;
  HeadPile p(cantilever());
  const double T = 40.0;
  const double GJ = sec.GJ;
  p.rec().SPV2(6, 6) = T;
  p.mode1();
  expect_rel(p.rec().HTRT(3), 10.0 / GJ, 1e-12, "HTRT3");
  expect_rel(p.rec().HTRT(4), -T * 5.0 / GJ, 1e-12, "HTRT4");
  p.hand_on();
  const double head_twist = 0.004;
  p.set_head_displacements({0.0, 0.0, 0.0, 0.0, 0.0, head_twist});
  p.matching_head_forces();
  p.rec().clear();
  terlan::HEADST(p.ctx, 1, 2);
  const double X = (head_twist + T * 5.0 / GJ) * GJ / 10.0;
  EXPECT_NEAR(p.rec().DSPNEW(6, 1), head_twist, 1e-12);
  for (std::int32_t n = 6; n <= 11; ++n) {
    EXPECT_NEAR(p.rec().DSPNEW(6, n), X * (11 - n) / GJ, 1e-9 * head_twist) << "node " << n;
  }
}

// The pile stiffened or softened after mode 1 by the factor s: its head moves (1/s) as far as mode 1's
// transfer values expect.
struct MismatchCase {
  const char* name;
  std::array<double, 3> dsp;
  double stiffer;
  bool accepted;
  std::int32_t J;
};

class HEADSTMismatch : public testing::TestWithParam<MismatchCase> {};

TEST_P(HEADSTMismatch, LargestHeadTranslationIsComparedAndRepeatedOnceWithPrints) {
  const MismatchCase& c = GetParam();
  HeadPile p(cantilever());
  p.mode1();
  p.hand_on();
  p.set_head_displacements({c.dsp[0], c.dsp[1], c.dsp[2], 0.0, 0.0, 0.0});
  p.matching_head_forces();
  p.ctx.sectab->SECT(1, 5) *= c.stiffer;
  p.ctx.sectab->SECT(1, 7) *= c.stiffer;
  const std::int32_t code = p.ends_with([&] { terlan::HEADST(p.ctx, 1, 2); });
  const auto lines = p.mlg_lines();
  std::vector<std::string> messages, details;
  for (const auto& l : lines) {
    if (l.rfind(" ***** ERROR MESSAGE", 0) == 0) messages.push_back(l);
    if (l.rfind(" NP,J,DMAX,DDD,ERR=", 0) == 0) details.push_back(l);
  }
  if (c.accepted) {
    EXPECT_EQ(code, -9999);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(count(lines, " REPEAT WITH PRINT OF HEAD/TIP VALUES"), 0u);
    return;
  }
  EXPECT_EQ(code, 1);
  ASSERT_EQ(messages.size(), 2u);
  ASSERT_EQ(details.size(), 2u);
  EXPECT_EQ(messages[0].substr(0, 47), errmsg_line(1050, 1, c.J, ""));
  EXPECT_EQ(messages[1], messages[0]);
  EXPECT_EQ(details[0].substr(0, 29), " NP,J,DMAX,DDD,ERR=    1    " + std::to_string(c.J));
  EXPECT_EQ(count(lines, " REPEAT WITH PRINT OF HEAD/TIP VALUES"), 1u);
  // The repetition prints its solves; the prints were off before it.
  std::size_t axial = 0;
  for (const auto& l : lines) axial += l.rfind(" AXIAL TD,HF,HD =", 0) == 0 ? 1 : 0;
  EXPECT_EQ(axial, 1u);
  EXPECT_TRUE(contains(lines, " ERROR EXIT FROM TERLAN"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HEADSTMismatch,
    testing::Values(MismatchCase{"HalfPercentAccepted", {0.0, 0.0, 0.01}, 1.0 / 1.005, true, 3},
                    MismatchCase{"TwoPercentFails", {0.0, 0.0, 0.01}, 1.0 / 1.02, false, 3},
                    MismatchCase{"TwoPercentStifferFails", {0.001, 0.0, 0.01}, 1.02, false, 3},
                    MismatchCase{"TieGoesToTheLaterLateral", {0.01, -0.01, 0.0}, 1.02, false, 2},
                    MismatchCase{"TieGoesToTheAxial", {0.0, 0.01, -0.01}, 1.02, false, 3},
                    MismatchCase{"LargestFirst", {0.02, 0.01, 0.01}, 1.02, false, 1}),
    [](const testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

TEST(HEADST, MismatchDetailsGiveTheHeadDisplacementsAndTheRelativeError) {
  HeadPile p(cantilever());
  p.mode1();
  p.hand_on();
  p.set_head_displacements({0.0, 0.0, 0.01, 0.0, 0.0, 0.0});
  p.ctx.sectab->SECT(1, 5) /= 1.02;  // the head moves 1.02 times as far
  EXPECT_EQ(p.ends_with([&] { terlan::HEADST(p.ctx, 1, 2); }), 1);
  const auto lines = p.mlg_lines();
  EXPECT_TRUE(contains(lines, errmsg_line(1050, 1, 3, "   2.000E-04")));
  EXPECT_TRUE(contains(lines, " NP,J,DMAX,DDD,ERR=    1    3   0.1000E-01   0.1020E-01   0.1961E-01"));
  EXPECT_TRUE(contains(lines, " AXIAL TD,HF,HD =  0.0000E+00  2.0000E+04  1.0200E-02"));
}

// The lateral head forces of the interface solution against those of the pile, for a head moved 0.01
// along pile axis 1.
struct ForceCase {
  const char* name;
  double fx, fy, fz;  // in units of the pile's lateral head force
  bool warned;
};

class HEADSTForces : public testing::TestWithParam<ForceCase> {};

TEST_P(HEADSTForces, LateralMismatchOfFivePercentIsReported) {
  const ForceCase& c = GetParam();
  HeadPile p(cantilever());
  p.mode1();
  p.hand_on();
  p.set_head_displacements({0.01, 0.0, 0.0, 0.0, 0.0, 0.0});
  const double F = CantileverStiffness(10.0, Section{}).K11 * 0.01;
  p.hv().FRCLOC(1, 1) = c.fx * F;
  p.hv().FRCLOC(1, 2) = c.fy * F;
  p.hv().FRCLOC(1, 3) = c.fz * F;
  terlan::HEADST(p.ctx, 1, 2);
  EXPECT_EQ(p.ctx.solution.head_force_warned, c.warned);
  EXPECT_EQ(count(p.mlg_lines(), "      WARNING FROM SR/HEADST :  PILE HEAD LOCAL FORCES MIS-MATCH"),
            c.warned ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HEADSTForces,
    testing::Values(ForceCase{"SixPercentMore", 1.06, 0.0, 0.0, true}, ForceCase{"FourPercentMore", 1.04, 0.0, 0.0, false},
                    ForceCase{"SixPercentLess", 0.94, 0.0, 0.0, true},
                    ForceCase{"ResultantOfBothComponents", 0.6 * 1.06, 0.8 * 1.06, 0.0, true},
                    ForceCase{"MatchingResultant", 0.6, 0.8, 0.0, false},
                    ForceCase{"LateralShareBelowOnePercent", 1.06, 0.0, 1000.0, false},
                    ForceCase{"LateralShareAboveOnePercent", 1.06, 0.0, 10.0, true},
                    ForceCase{"NoForces", 0.0, 0.0, 0.0, false}),
    [](const testing::TestParamInfo<ForceCase>& info) { return std::string(info.param.name); });

TEST(HEADST, ForceMismatchWarningIsPrintedOncePerRun) {
  HeadPile p(cantilever());
  p.mode1();
  p.hand_on();
  // The head moved so far that the pile's lateral head force is 1000; the interface solution has 2000.
  p.set_head_displacements({1000.0 / CantileverStiffness(10.0, Section{}).K11, 0.0, 0.0, 0.0, 0.0, 0.0});
  p.hv().FRCLOC(1, 1) = 2000.0;
  terlan::HEADST(p.ctx, 1, 2);
  std::int32_t ierr = -1;
  terlan::REWIND_DA(p.ctx, 13, ierr);
  terlan::HEADST(p.ctx, 1, 2);
  const std::string stars = "      " + std::string(58, '*');
  const std::vector<std::string> block{"",
                                       stars,
                                       "      WARNING FROM SR/HEADST :  PILE HEAD LOCAL FORCES MIS-MATCH",
                                       "      " + std::string(58, '-'),
                                       "      PILE   1 INCR FORCES      X LOCAL     Y LOCAL     Z LOCAL",
                                       "      INTERFACE SOLUTION" + std::string(4, ' ') +
                                           "   2.000E+03   0.000E+00   0.000E+00"};
  for (const auto& lines : {p.mlg_lines(), p.lis_lines()}) {
    EXPECT_EQ(count(lines, block[2]), 1u);
    std::size_t at = 0;
    while (at < lines.size() && lines[at] != stars) ++at;
    ASSERT_GE(at, 1u);
    ASSERT_LT(at + 7, lines.size());
    for (std::size_t i = 0; i < block.size(); ++i) EXPECT_EQ(lines[at - 1 + i], block[i]) << i;
    EXPECT_EQ(lines[at + 5].substr(0, 40), "      PILE TIP/TOP SOLUTION    1.000E+03");
    EXPECT_EQ(lines[at + 6], stars);
    EXPECT_EQ(lines[at + 7], " ");
  }
}

}  // namespace headst

}  // namespace
