// Tests of the global interface equations: the block solver against a dense Cholesky solve of the test's
// own on systems of known condition, the factor rows in memory and the record sizes on the work file, the
// block transfers the solver makes (each assembled row read once, no factor row on a file), the solution
// to the last bit against the passes as written, also where leading blocks of rows are zero, the residual
// check, the statuses of a matrix that is not positive definite, the failures of the work-file transfers,
// and SOLVE1 on small models without a superstructure (supports in pile order, members following their
// group head, pile axes, head forces) and with one.
#include "terlan/solve/interface_equations.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "frame/file_units.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/work_arrays.hpp"
#include "terlan/solve/block_kernels.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/superelement_file.hpp"

namespace {

bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }

std::int32_t blocks_of(std::int32_t reals) { return (reals + 127) / 128; }

// A dense symmetric matrix of order n, column by column.
struct Dense {
  std::int32_t n = 0;
  std::vector<double> a;
  explicit Dense(std::int32_t order) : n(order), a(static_cast<std::size_t>(order) * order, 0.0) {}
  double& operator()(std::int32_t i, std::int32_t j) { return a[static_cast<std::size_t>(j - 1) * n + (i - 1)]; }
  double operator()(std::int32_t i, std::int32_t j) const {
    return a[static_cast<std::size_t>(j - 1) * n + (i - 1)];
  }
};

// A := H A H with the reflector H = I - 2 v vt / (vt v).
void reflect(Dense& A, const std::vector<double>& v) {
  const std::int32_t n = A.n;
  double vv = 0.0;
  for (const double x : v) vv += x * x;
  std::vector<double> w(static_cast<std::size_t>(n), 0.0);  // A v
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) w[i - 1] += A(i, j) * v[j - 1];
  }
  double vAv = 0.0;
  for (std::int32_t i = 0; i < n; ++i) vAv += v[i] * w[i];
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= n; ++i) {
      A(i, j) += -2.0 / vv * (v[i - 1] * w[j - 1] + w[i - 1] * v[j - 1]) + 4.0 * vAv / (vv * vv) * v[i - 1] * v[j - 1];
    }
  }
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = j + 1; i <= n; ++i) A(j, i) = A(i, j);  // exactly symmetric
  }
}

// A symmetric positive definite matrix of order n with eigenvalues spread evenly on a log scale from 1 to
// `condition`, turned by two reflectors so that every entry is filled.
Dense spd_matrix(std::int32_t n, double condition, std::mt19937_64& rng) {
  Dense A(n);
  for (std::int32_t i = 1; i <= n; ++i) A(i, i) = n == 1 ? 1.0 : std::pow(condition, (i - 1.0) / (n - 1.0));
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int r = 0; r < 2; ++r) {
    std::vector<double> v(static_cast<std::size_t>(n));
    for (double& x : v) x = u(rng);
    reflect(A, v);
  }
  return A;
}

// The test's own Cholesky factor L (A = L Lt) and solve.
Dense cholesky(const Dense& A) {
  Dense L(A.n);
  for (std::int32_t j = 1; j <= A.n; ++j) {
    double d = A(j, j);
    for (std::int32_t k = 1; k < j; ++k) d -= L(j, k) * L(j, k);
    L(j, j) = std::sqrt(d);
    for (std::int32_t i = j + 1; i <= A.n; ++i) {
      double s = A(i, j);
      for (std::int32_t k = 1; k < j; ++k) s -= L(i, k) * L(j, k);
      L(i, j) = s / L(j, j);
    }
  }
  return L;
}
std::vector<double> cholesky_solve(const Dense& L, std::vector<double> x) {
  const std::int32_t n = L.n;
  for (std::int32_t i = 1; i <= n; ++i) {
    for (std::int32_t k = 1; k < i; ++k) x[i - 1] -= L(i, k) * x[k - 1];
    x[i - 1] /= L(i, i);
  }
  for (std::int32_t i = n; i >= 1; --i) {
    for (std::int32_t k = i + 1; k <= n; ++k) x[i - 1] -= L(k, i) * x[k - 1];
    x[i - 1] /= L(i, i);
  }
  return x;
}

double max_abs(const std::vector<double>& v) {
  double m = 0.0;
  for (const double x : v) m = std::max(m, std::abs(x));
  return m;
}
double norm_inf(const Dense& A) {
  double m = 0.0;
  for (std::int32_t i = 1; i <= A.n; ++i) {
    double s = 0.0;
    for (std::int32_t j = 1; j <= A.n; ++j) s += std::abs(A(i, j));
    m = std::max(m, s);
  }
  return m;
}

// A run with SCRATCH.18 and SCRATCH.19 open as the run control opens them (direct access, blocks of 256
// words).
struct Equations : terlantest::TerlanRun {
  terlan::RUNCOM& rc = ctx.rc();
  terlan::EQUATION_WORK& w = *ctx.eqwork;
  terlan::HEADVL& hv = *ctx.headvl;

  Equations() {
    for (const auto& [unit, ext] : {std::pair{rc.nftab.NF18, ".18"}, std::pair{rc.nftab.NF19, ".19"}}) {
      std::int32_t status = -1;
      frame::OPNDIR(fc, unit, "", "SCRATCH", ext, "SCRATCH", 256, "UNFORMATTED", status);
      EXPECT_EQ(status, 0);
    }
  }

  // The bytes on a work file.
  std::uintmax_t file_bytes(std::int32_t unit) {
    fc.io.flush(unit);
    struct stat st {};
    EXPECT_EQ(fstat(fc.io.descriptor(unit), &st), 0);
    return static_cast<std::uintmax_t>(st.st_size);
  }

  // The block rows of A as records 1..nb of NF18, as BUILD writes them; B into EQLOAD.
  void write_rows(const Dense& A, const std::vector<double>& B) {
    const std::int32_t nb = A.n / 6;
    std::int32_t status = -1;
    terlan::REWIND_DA(ctx, rc.nftab.NF18, status);
    for (std::int32_t k = 1; k <= nb; ++k) {
      for (std::int32_t c = 1; c <= 6 * k; ++c) {
        for (std::int32_t r = 1; r <= 6; ++r) w.EQWORK(6 * (c - 1) + r) = A(6 * (k - 1) + r, c);
      }
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, rc.nftab.NF18, 0, 36 * k, {}, w.EQWORK.storage(), status);
      ASSERT_EQ(status, 0);
    }
    terlan::REWIND_DA(ctx, rc.nftab.NF18, status);
    for (std::int32_t i = 1; i <= A.n; ++i) w.EQLOAD(i) = B[i - 1];
  }

  // Record k of a work file read at its place in the file, into `to` (36k reals).
  std::vector<double> record(std::int32_t unit, std::int32_t k) {
    std::int32_t at = 1;
    for (std::int32_t h = 1; h < k; ++h) at += blocks_of(36 * h);
    ctx.IRECPT(unit) = at;
    std::vector<double> to(static_cast<std::size_t>(36 * k));
    std::int32_t status = -1;
    terlan::SPEED_DA(ctx, terlan::kSpeedRead, unit, 0, 36 * k, {}, to, status);
    EXPECT_EQ(status, 0);
    ctx.IRECPT(unit) = 1;
    return to;
  }

  // Factor row k as the solver keeps it (36k values).
  std::vector<double> factor_row(std::int32_t k) {
    std::vector<double> row(static_cast<std::size_t>(36 * k));
    for (std::int32_t e = 1; e <= 36 * k; ++e) row[static_cast<std::size_t>(e - 1)] = w.EQFACT(18 * k * (k - 1) + e);
    return row;
  }

  std::int32_t solve(std::int32_t n6) {
    std::int32_t status = -7;
    terlan::SOLVER(ctx, rc.nftab.NF18, w.EQWORK, rc.nftab.NF19, w.FACROW, w.EQLOAD, w.EQSOLN, n6, status,
                   rc.nftab.NF14, rc.nftab.NF16);
    return status;
  }
  void abmult(std::int32_t n6) {
    terlan::ABMULT(ctx, rc.nftab.NF18, w.EQWORK, w.EQSOLN, w.EQRESI, n6, rc.nftab.NF14, rc.nftab.NF16);
  }
  std::vector<double> solution(std::int32_t n6) {
    std::vector<double> x(static_cast<std::size_t>(n6));
    for (std::int32_t i = 1; i <= n6; ++i) x[i - 1] = w.EQSOLN(i);
    return x;
  }
};

// A random system of nb block rows: A of condition 1e6, the exact solution x, B = A x.
struct System {
  Dense A;
  std::vector<double> x, B;
  static constexpr double kCondition = 1e6;
  System(std::int32_t nb, std::uint64_t seed) : A(6 * nb) {
    std::mt19937_64 rng(seed);
    A = spd_matrix(6 * nb, kCondition, rng);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    x.resize(static_cast<std::size_t>(6 * nb));
    for (double& v : x) v = u(rng);
    B.assign(x.size(), 0.0);
    for (std::int32_t j = 1; j <= A.n; ++j) {
      for (std::int32_t i = 1; i <= A.n; ++i) B[i - 1] += A(i, j) * x[j - 1];
    }
  }
};

// ---- SOLVER and ABMULT --------------------------------------------------------------------------------

class SOLVERRandomSystems : public testing::TestWithParam<std::int32_t> {};

// The solution agrees with the test's dense Cholesky solve and with the exact solution to 1e-12 of the
// condition number; the factor rows in EQFACT are the rows of L; SCRATCH.18 holds records of 36k reals in
// blocks of 128, and nothing is written on SCRATCH.19 (no step reads it); both files are rewound; the
// residual A X - B of ABMULT is within 1e-12 |A| |X|.
TEST_P(SOLVERRandomSystems, SolveAsTheDenseCholeskyDoes) {
  const std::int32_t nb = GetParam();
  const std::int32_t n6 = 6 * nb;
  Equations run;
  const System s(nb, 1234 + static_cast<std::uint64_t>(nb));
  run.write_rows(s.A, s.B);
  ASSERT_EQ(run.solve(n6), 0);

  const Dense L = cholesky(s.A);
  const std::vector<double> ref = cholesky_solve(L, s.B);
  const std::vector<double> x = run.solution(n6);
  std::vector<double> d_ref(x.size()), d_exact(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) {
    d_ref[i] = x[i] - ref[i];
    d_exact[i] = x[i] - s.x[i];
  }
  const double bound = 1e-12 * System::kCondition;
  EXPECT_LE(max_abs(d_ref) / max_abs(ref), bound);
  EXPECT_LE(max_abs(d_exact) / max_abs(s.x), bound);
  for (std::int32_t i = 1; i <= n6; ++i) EXPECT_EQ(run.w.EQLOAD(i), s.B[i - 1]);  // B is kept

  EXPECT_EQ(run.ctx.IRECPT(run.rc.nftab.NF18), 1);
  EXPECT_EQ(run.ctx.IRECPT(run.rc.nftab.NF19), 1);
  std::uintmax_t bytes = 0;
  for (std::int32_t k = 1; k <= nb; ++k) bytes += 1024u * static_cast<std::uintmax_t>(blocks_of(36 * k));
  EXPECT_EQ(run.file_bytes(run.rc.nftab.NF18), bytes);
  EXPECT_EQ(run.file_bytes(run.rc.nftab.NF19), 0u);

  double lmax = 0.0;
  for (const double v : L.a) lmax = std::max(lmax, std::abs(v));
  for (const std::int32_t k : {1, (nb + 1) / 2, nb}) {
    const std::vector<double> row = run.factor_row(k);
    for (std::int32_t c = 1; c <= 6 * k; ++c) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        const std::int32_t i = 6 * (k - 1) + r;
        const double got = row[static_cast<std::size_t>(6 * (c - 1) + r - 1)];
        if (c <= i) {
          EXPECT_NEAR(got, L(i, c), bound * lmax) << "row " << i << " column " << c;
        } else {
          EXPECT_EQ(got, s.A(i, c)) << "above the diagonal the assembled value stays";
        }
      }
    }
  }

  run.abmult(n6);
  std::vector<double> res(x.size()), prod(x.size(), 0.0);
  for (std::int32_t j = 1; j <= n6; ++j) {
    for (std::int32_t i = 1; i <= n6; ++i) prod[i - 1] += s.A(i, j) * x[j - 1];
  }
  for (std::int32_t i = 1; i <= n6; ++i) {
    res[i - 1] = run.w.EQRESI(i) - s.B[i - 1];
    prod[i - 1] -= run.w.EQRESI(i);
  }
  EXPECT_LE(max_abs(res), 1e-12 * norm_inf(s.A) * max_abs(x));
  EXPECT_LE(max_abs(prod), 1e-13 * norm_inf(s.A) * max_abs(x));
  EXPECT_EQ(run.ctx.IRECPT(run.rc.nftab.NF18), 1);
}

INSTANTIATE_TEST_SUITE_P(BlockRows, SOLVERRandomSystems, testing::Values(1, 2, 7, 100),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                           return "Nb" + std::to_string(info.param);
                         });

// The passes as they are written, every block of every row in full, one DOTACC per sum, on the matrix in
// memory: the block solver gives the same solution to the last bit, whatever way it organises its sums and
// whatever terms it leaves out. `factor` (when given) receives the factor rows.
std::vector<double> literal_solve(const Dense& A, std::vector<double> X,
                                  std::vector<std::vector<double>>* factor = nullptr) {
  const std::int32_t nb = A.n / 6;
  std::vector<std::vector<double>> rows(static_cast<std::size_t>(nb));
  for (std::int32_t d = 1; d <= nb; ++d) {
    std::vector<double>& a = rows[d - 1];
    a.assign(static_cast<std::size_t>(36 * d), 0.0);
    for (std::int32_t c = 1; c <= 6 * d; ++c) {
      for (std::int32_t r = 1; r <= 6; ++r) a[6 * (c - 1) + r - 1] = A(6 * (d - 1) + r, c);
    }
    for (std::int32_t h = 1; h < d; ++h) {
      const std::vector<double>& f = rows[h - 1];
      for (std::int32_t m = 1; m <= 6; ++m) {
        for (std::int32_t c = 6 * (h - 1) + 1; c <= 6 * h; ++c) {
          const std::int32_t lr = c - 6 * (h - 1);
          double& z = a[6 * (c - 1) + m - 1];
          terlan::DOTACC(&a[m - 1], &f[lr - 1], z, 6, 6, c - 1, -1);
          z /= f[6 * (c - 1) + lr - 1];
        }
      }
    }
    for (std::int32_t g = 1; g <= 6; ++g) {
      for (std::int32_t j = 1; j <= g; ++j) {
        const std::int32_t c = 6 * (d - 1) + j;
        double& z = a[6 * (c - 1) + g - 1];
        terlan::DOTACC(&a[g - 1], &a[j - 1], z, 6, 6, c - 1, -1);
        z = j == g ? std::sqrt(z) : z / a[6 * (c - 1) + j - 1];
      }
      const std::int32_t r = 6 * (d - 1) + g;
      terlan::DOTACC(&a[g - 1], X.data(), X[r - 1], 6, 1, r - 1, -1);
      X[r - 1] /= a[6 * (r - 1) + g - 1];
    }
  }
  for (std::int32_t d = nb; d >= 1; --d) {
    const std::vector<double>& f = rows[d - 1];
    for (std::int32_t i = 0; i <= 5; ++i) {
      const std::int32_t r = 6 * d - i;
      const std::int32_t g = r - 6 * (d - 1);
      if (i > 0) terlan::DOTACC(&f[6 * (r - 1) + g], &X[r], X[r - 1], 1, 1, i, -1);
      X[r - 1] /= f[6 * (r - 1) + g - 1];
    }
    for (std::int32_t c = 1; c <= 6 * (d - 1); ++c) {
      terlan::DOTACC(&f[6 * (c - 1)], &X[6 * (d - 1)], X[c - 1], 1, 1, 6, -1);
    }
  }
  if (factor) *factor = rows;
  return X;
}

// The same value, bit for bit, or both NaN.
bool same_bits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

// With either block kernel (the generic one forced through the work arrays, or the build's choice, the
// wide one where the processor has it): the solution and every factor row are the passes' to the last
// bit, and the work arrays count the block products under the kernel that formed them.
class SOLVERKernels : public testing::TestWithParam<bool> {};

TEST_P(SOLVERKernels, TakeEverySumInIncreasingOrder) {
  const bool generic = GetParam();
  const bool wide = !generic && terlan::default_block_kernel() == terlan::BlockKernel::wide;
  Equations run;
  run.w.generic_block_kernel = generic;
  const System s(9, 77);
  run.write_rows(s.A, s.B);
  ASSERT_EQ(run.solve(54), 0);
  std::vector<std::vector<double>> factor;
  const std::vector<double> want = literal_solve(s.A, s.B, &factor);
  const std::vector<double> got = run.solution(54);
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << "equation " << i + 1;
  for (std::int32_t k = 1; k <= 9; ++k) {
    const std::vector<double> row = run.factor_row(k);
    for (std::int32_t c = 1; c <= 6 * k; ++c) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        // Above the diagonal of the diagonal block the row keeps assembled values in both.
        const std::size_t e = static_cast<std::size_t>(6 * (c - 1) + r - 1);
        EXPECT_TRUE(same_bits(row[e], factor[static_cast<std::size_t>(k - 1)][e])) << "row " << k << " at " << e;
      }
    }
  }
  // Rows 2..9, each reduced by its earlier rows but the first (whose product has no earlier columns,
  // 0 + 1 + ... + 7) and with its diagonal block (8).
  const std::int64_t products = 8 * 7 / 2 + 8;
  EXPECT_EQ(run.w.wide_block_products, wide ? products : 0);
  EXPECT_EQ(run.w.generic_block_products, wide ? 0 : products);
}

INSTANTIATE_TEST_SUITE_P(Kernels, SOLVERKernels, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "GenericForced" : "BuildsChoice");
                         });

// A system of 12 supports of which some are coupled to others and some to none: block (i, k), k < i, is
// filled only for the pairs below, so that rows 1, 2, 4, 6, 8 and 11 have nothing left of their diagonal
// block, rows 3, 5, 9 and 12 start at a later block than the first, and rows 7 and 10 at the first; every
// other entry left of a diagonal block is 0 (or -0 where `negative_zeros`). The diagonal blocks are
// symmetric and strongly dominant, so the matrix is positive definite.
struct MixedSystem {
  static constexpr std::int32_t kRows = 12;
  Dense A{6 * kRows};
  std::vector<double> B;
  explicit MixedSystem(bool negative_zeros) {
    const std::pair<std::int32_t, std::int32_t> coupled[] = {{3, 2}, {5, 2}, {5, 4}, {7, 1}, {7, 6}, {9, 8},
                                                              {10, 1}, {10, 9}, {12, 5}, {12, 11}};
    std::mt19937_64 rng(4711);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::int32_t i = 1; i <= A.n; ++i) {
      for (std::int32_t k = 1; k < i; ++k) A(i, k) = A(k, i) = negative_zeros ? -0.0 : 0.0;
    }
    for (std::int32_t b = 0; b < kRows; ++b) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        for (std::int32_t c = 1; c <= r; ++c) A(6 * b + r, 6 * b + c) = A(6 * b + c, 6 * b + r) = u(rng) + (r == c ? 40.0 : 0.0);
      }
    }
    for (const auto& [i, k] : coupled) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        for (std::int32_t c = 1; c <= 6; ++c) A(6 * (i - 1) + r, 6 * (k - 1) + c) = A(6 * (k - 1) + c, 6 * (i - 1) + r) = u(rng);
      }
    }
    B.resize(static_cast<std::size_t>(A.n));
    for (double& v : B) v = u(rng);
  }
  // Block (i, k) and its transpose 0.
  void uncouple(std::int32_t i, std::int32_t k) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      for (std::int32_t c = 1; c <= 6; ++c) A(6 * (i - 1) + r, 6 * (k - 1) + c) = A(6 * (k - 1) + c, 6 * (i - 1) + r) = 0.0;
    }
  }
  void nan_load(std::int32_t row, std::int32_t dof) {
    B[static_cast<std::size_t>(6 * (row - 1) + dof - 1)] = std::numeric_limits<double>::quiet_NaN();
  }
};

struct MixedCase {
  const char* name;
  bool negative_zeros;
  void (*spoil)(MixedSystem&);  // a value that is not finite, or nothing
};

class SOLVERMixedCoupling : public testing::TestWithParam<MixedCase> {};

// The solution and every factor row are those of the passes taken in full, to the last bit: the zero
// blocks ahead of a row's first coupled block that the solver leaves out change nothing, also when a load
// or a stiffness is not finite (where 0 times it is not 0 and the full passes spread it to every later
// row).
TEST_P(SOLVERMixedCoupling, GivesThePassesInFullToTheLastBit) {
  const MixedCase& c = GetParam();
  MixedSystem m(c.negative_zeros);
  if (c.spoil) c.spoil(m);
  Equations run;
  run.write_rows(m.A, m.B);
  const std::int32_t n6 = m.A.n;
  ASSERT_EQ(run.solve(n6), 0);
  std::vector<std::vector<double>> rows;
  const std::vector<double> want = literal_solve(m.A, m.B, &rows);
  const std::vector<double> got = run.solution(n6);
  for (std::int32_t i = 0; i < n6; ++i) {
    EXPECT_TRUE(same_bits(got[i], want[i])) << "equation " << i + 1 << ": " << got[i] << " against " << want[i];
  }
  for (std::int32_t d = 1; d <= MixedSystem::kRows; ++d) {
    const std::vector<double> row = run.factor_row(d);
    for (std::size_t e = 0; e < row.size(); ++e) {
      EXPECT_TRUE(same_bits(row[e], rows[d - 1][e])) << "factor row " << d << " value " << e + 1;
    }
  }
  if (!c.spoil) {
    const Dense L = cholesky(m.A);
    const std::vector<double> ref = cholesky_solve(L, m.B);
    for (std::int32_t i = 0; i < n6; ++i) EXPECT_NEAR(got[i], ref[i], 1e-14) << "equation " << i + 1;
  }
}

// One run solves systems one after another whose rows start at other blocks: the coupled system, the same
// with supports 12 and 10 cut loose from the others (their rows start later than before), the system with
// -0 ahead of the diagonal blocks, and the coupled one again. Every factor row and solution is that of the
// passes taken in full, to the last bit: what an earlier solve left in the factor ahead of a row's first
// coupled block is never taken for the 0 of the row.
TEST(SOLVER, LaterSolvesOfOtherCouplingsKeepTheFactorOfTheirOwnRows) {
  MixedSystem coupled(false);
  MixedSystem loose(false);
  for (const auto& [i, k] : {std::pair{12, 5}, std::pair{12, 11}, std::pair{10, 1}, std::pair{10, 9}}) loose.uncouple(i, k);
  const MixedSystem negative(true);
  Equations run;
  const std::int32_t n6 = coupled.A.n;
  for (const MixedSystem* m : std::vector<const MixedSystem*>{&coupled, &loose, &negative, &coupled}) {
    run.write_rows(m->A, m->B);
    ASSERT_EQ(run.solve(n6), 0);
    std::vector<std::vector<double>> rows;
    const std::vector<double> want = literal_solve(m->A, m->B, &rows);
    const std::vector<double> got = run.solution(n6);
    for (std::int32_t i = 0; i < n6; ++i) EXPECT_TRUE(same_bits(got[i], want[i])) << "equation " << i + 1;
    for (std::int32_t d = 1; d <= MixedSystem::kRows; ++d) {
      const std::vector<double> row = run.factor_row(d);
      for (std::size_t e = 0; e < row.size(); ++e) {
        EXPECT_TRUE(same_bits(row[e], rows[d - 1][e])) << "factor row " << d << " value " << e + 1;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, SOLVERMixedCoupling,
    testing::Values(MixedCase{"Finite", false, nullptr}, MixedCase{"NegativeZeros", true, nullptr},
                    // A load that is NaN: in the full passes every equation after it is NaN in the forward
                    // pass, also those of rows that nothing couples to it (0 times NaN), and every equation
                    // before it in the backward pass. Of support 2; of support 11 with support 12 made
                    // uncoupled (nothing but 0 times NaN reaches row 12 in the forward pass); of the last
                    // support with support 1 made uncoupled (nothing but 0 times NaN reaches row 1 in the
                    // backward pass).
                    MixedCase{"NaNLoad", false, [](MixedSystem& m) { m.nan_load(2, 3); }},
                    MixedCase{"NaNLoadAheadOfAnUncoupledRow", false,
                              [](MixedSystem& m) {
                                m.uncouple(12, 5);
                                m.uncouple(12, 11);
                                m.nan_load(11, 4);
                              }},
                    MixedCase{"NaNLoadOfTheLastRow", false,
                              [](MixedSystem& m) {
                                m.uncouple(7, 1);
                                m.uncouple(10, 1);
                                m.nan_load(12, 6);
                              }},
                    // A stiffness of support 4: an infinite pivot.
                    MixedCase{"InfiniteStiffness", false,
                              [](MixedSystem& m) { m.A(6 * 3 + 1, 6 * 3 + 1) = std::numeric_limits<double>::infinity(); }}),
    [](const testing::TestParamInfo<MixedCase>& info) { return std::string(info.param.name); });

// Every block transfer of the solver, counted: the assembled rows once each and nothing else, no factor
// row written or read back. The last of them is the last block of record nb of SCRATCH.18: a failure there
// ends the run at block nb, location 1; one read more would never be asked for, and a write refused from
// the first on is never met.
class SOLVERBlockTransfers : public testing::TestWithParam<std::int32_t> {};

TEST_P(SOLVERBlockTransfers, ReadEveryAssembledRowOnceAndNoFactorRow) {
  const std::int32_t nb = GetParam();
  std::int32_t reads = 0;
  for (std::int32_t d = 1; d <= nb; ++d) reads += blocks_of(36 * d);
  const System s(nb, 5);
  {
    Equations run;
    run.write_rows(s.A, s.B);
    run.fc.io.fail_after(platform::IoOp::Read, reads + 1, EIO);
    run.fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
    ASSERT_EQ(run.solve(6 * nb), 0);
    run.fc.io.clear_failures();
    EXPECT_FALSE(contains(run.mlg(), "ERROR"));
  }
  Equations run;
  run.write_rows(s.A, s.B);
  run.fc.io.fail_after(platform::IoOp::Read, reads, EIO);
  const std::int32_t code = run.ends_with([&] { run.solve(6 * nb); });
  EXPECT_NE(platform::exit_status(code), 0);
  char line[80];
  std::snprintf(line, sizeof line, "\n ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =%5d    1\n", nb);
  EXPECT_TRUE(contains(run.mlg(), line)) << run.mlg();
}

INSTANTIATE_TEST_SUITE_P(BlockRows, SOLVERBlockTransfers, testing::Values(2, 4, 8),
                         [](const testing::TestParamInfo<std::int32_t>& info) {
                           return "Nb" + std::to_string(info.param);
                         });

// A failed transfer on a work file writes the block and the location on the listing and the message log and
// ends the run with the record service's status: "ERROR EXIT FROM TERLAN", never a normal exit.
struct TransferFailure {
  const char* name;
  platform::IoOp op;
  int nth;
  bool residual;  // the failure is in ABMULT
  const char* line;
};

class EquationTransferFailures : public testing::TestWithParam<TransferFailure> {};

TEST_P(EquationTransferFailures, EndTheRunWithTheLocation) {
  const TransferFailure& c = GetParam();
  Equations run;
  const System s(3, 9);
  run.write_rows(s.A, s.B);
  if (c.residual) {
    ASSERT_EQ(run.solve(18), 0);
  }
  run.fc.io.fail_after(c.op, c.nth, c.op == platform::IoOp::Write ? ENOSPC : EIO);
  const std::int32_t code = run.ends_with([&] {
    if (c.residual) {
      run.abmult(18);
    } else {
      run.solve(18);
    }
  });
  EXPECT_NE(code, -9999);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_TRUE(contains(run.mlg(), std::string("\n") + c.line + "\n")) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), std::string(c.line) + "\n")) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(run.mlg(), "NORMAL EXIT"));
}

// Block transfers of three block rows: NF18 rows of 1, 1, 1 blocks, read one after another.
INSTANTIATE_TEST_SUITE_P(
    Transfers, EquationTransferFailures,
    testing::Values(
        TransferFailure{"ReadingTheFirstAssembledRow", platform::IoOp::Read, 1, false,
                        " ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =    1    1"},
        TransferFailure{"ReadingTheSecondAssembledRow", platform::IoOp::Read, 2, false,
                        " ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =    2    1"},
        TransferFailure{"ReadingTheThirdAssembledRow", platform::IoOp::Read, 3, false,
                        " ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =    3    1"},
        TransferFailure{"ReadingAnAssembledRowForTheResidual", platform::IoOp::Read, 2, true,
                        " ERROR OCCURED IN SR/ABMULT   BLOCK,LOC=    2    1"}),
    [](const testing::TestParamInfo<TransferFailure>& info) { return std::string(info.param.name); });

// ---- DOTACC -------------------------------------------------------------------------------------------------

// A pivot that fails leaves the failing block row in EQWORK as far as it was reduced, not as it was read:
// with A11 = 4 I and A(7, 1) = 2 the coupling is reduced to 2 / 2 = 1, and the pivot of row 7 to 1 - 1 = 0.
TEST(SOLVER, FailingRowIsLeftInTheWorkRowAsReduced) {
  Dense A(12);
  for (std::int32_t i = 1; i <= 6; ++i) A(i, i) = 4.0;
  for (std::int32_t i = 7; i <= 12; ++i) A(i, i) = 1.0;
  A(7, 1) = A(1, 7) = 2.0;
  Equations run;
  run.write_rows(A, std::vector<double>(12, 1.0));
  ASSERT_EQ(run.solve(12), 2);
  EXPECT_EQ(run.w.EQWORK(1), 1.0);   // L(7, 1), reduced from the 2 read
  EXPECT_EQ(run.w.EQWORK(8), 0.0);   // L(8, 2)
  EXPECT_EQ(run.w.EQWORK(37), 0.0);  // the pivot of row 7 as reduced
  EXPECT_EQ(run.w.EQWORK(44), 1.0);  // A(8, 8), not reached
}

TEST(DOTACC, SumsWithStridesAndAccumulates) {
  const double x[] = {1.0, 100.0, 2.0, 100.0, 3.0};
  const double y[] = {4.0, 5.0, 6.0};
  double z = 10.0;
  terlan::DOTACC(x, y, z, 2, 1, 3, 0);
  EXPECT_EQ(z, 1.0 * 4.0 + 2.0 * 5.0 + 3.0 * 6.0);
  z = 10.0;
  terlan::DOTACC(x, y, z, 2, 1, 3, 1);
  EXPECT_EQ(z, 42.0);
  z = 10.0;
  terlan::DOTACC(x, y, z, 2, 1, 3, -1);
  EXPECT_EQ(z, -22.0);
  z = 10.0;
  terlan::DOTACC(x, y, z, 2, 1, 0, 0);  // nothing to sum
  EXPECT_EQ(z, 0.0);
  z = 10.0;
  terlan::DOTACC(x, y, z, 2, 1, -3, -1);
  EXPECT_EQ(z, 10.0);
  // Increasing j: 1e16 + 1 - 1e16 gives 0 in this order (1 in the opposite one).
  const double a[] = {1e16, 1.0, -1e16};
  const double ones[] = {1.0, 1.0, 1.0};
  terlan::DOTACC(a, ones, z, 1, 1, 3, 0);
  EXPECT_EQ(z, 0.0);
}

// ---- SOLVE1 and BUILD ---------------------------------------------------------------------------------------

// A model without a superstructure, filled by the test: piles of elements and dummy heads, head
// stiffnesses, load corrections and fixed loads as the head stiffness and load routines leave them.
struct Model : Equations {
  explicit Model(std::int32_t nph) {
    rc.NPH = nph;
    rc.QINC = 1.0;
    for (std::int32_t i = 1; i <= nph; ++i) {
      rc.NEL(i) = 4;
      for (std::int32_t r = 1; r <= 6; ++r) hv.HSTIFF(i, r, r) = 1.0;
      terlan::PILGEO& g = *ctx.pilgeo;
      for (const std::int32_t k : {1, 5, 9}) g.TRMAT(k, i) = 1.0;  // vertical
    }
  }
  std::int32_t solve1() {
    return ends_with([&] { terlan::SOLVE1(ctx); });
  }
};

// The supports are the piles with IFIX 0 or their own number, in pile order (a dummy group head among
// them); block row k of SCRATCH.18 holds 36k values: zeros left of the diagonal, the pile's head
// stiffness in the diagonal block; B = FIXLOD QINC - HLCORR; the block rows are printed with MISC(1) = 2.
TEST(BUILD, GivesABlockRowToEveryFreePileAndGroupHeadInPileOrder) {
  Model run(7);
  // 1 free, 2 a dummy group head with members 3 and 4, 5 free, 6 a member of 5, 7 free.
  const std::int32_t ifix[] = {0, 2, 2, 2, 5, 5, 0};
  for (std::int32_t i = 1; i <= 7; ++i) run.rc.IFIX(i) = ifix[i - 1];
  run.rc.NEL(2) = 0;
  run.rc.IGROUP = 1;
  run.rc.QINC = 0.5;
  run.rc.MISC(1) = 2;
  for (std::int32_t i = 1; i <= 7; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      for (std::int32_t c = 1; c <= 6; ++c) run.hv.HSTIFF(i, r, c) = 100.0 * i + 10.0 * r + c + (r == c ? 1000.0 : 0.0);
      run.hv.FIXLOD(i, r) = 2.0 * i + r;
      run.hv.HLCORR(i, r) = 0.25 * r;
    }
  }
  run.w.EQWORK.fill(-9.0);
  terlan::BUILD(run.ctx, run.rc.nftab.NF8, run.rc.nftab.NF18, run.w.EQWORK, run.w.EQLOAD);
  ASSERT_EQ(run.rc.NSUPRT, 4);
  EXPECT_EQ(run.ctx.IRECPT(run.rc.nftab.NF18), 1);
  EXPECT_EQ(run.file_bytes(run.rc.nftab.NF18), 1024u * (1 + 1 + 1 + 2));
  const std::int32_t pile[] = {1, 2, 5, 7};
  for (std::int32_t k = 1; k <= 4; ++k) {
    const std::int32_t o = pile[k - 1];
    const std::vector<double> row = run.record(run.rc.nftab.NF18, k);
    ASSERT_EQ(row.size(), 36u * k);
    for (std::int32_t c = 1; c <= 6 * k; ++c) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        const double want = c <= 6 * (k - 1) ? 0.0 : run.hv.HSTIFF(o, r, c - 6 * (k - 1));
        EXPECT_EQ(row[static_cast<std::size_t>(6 * (c - 1) + r - 1)], want) << "support " << k;
      }
    }
    for (std::int32_t r = 1; r <= 6; ++r) EXPECT_EQ(run.w.EQLOAD(6 * (k - 1) + r), (2.0 * o + r) * 0.5 - 0.25 * r);
  }
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n\n\n STIFFNESSES AND LOADS  SUPPORT,PILE=    3    5\n\n"
                            "  1.511E+03  5.120E+02  5.130E+02  5.140E+02  5.150E+02  5.160E+02    5.250E+00\n"))
      << mlg;
}

// A block row that cannot be written ends the run with the pile and location 2.
TEST(BUILD, FailedWriteEndsTheRunWithThePile) {
  Model run(3);
  run.rc.IFIX(2) = 1;
  run.rc.IGROUP = 1;
  run.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
  EXPECT_NE(platform::exit_status(run.solve1()), 0);
  const std::string line = " ERROR OCCURED IN SR/BUILD  PILE,LOCATION =    3    2\n";
  EXPECT_TRUE(contains(run.mlg(), "\n" + line)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), line)) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

// The prints of the equations on the message log: a line the log refuses ends the run with the write's
// status and the error exit on the listing, never in success.
struct PrintCase {
  const char* name;
  std::int32_t misc1, misc7;
};

class SOLVE1RefusedPrint : public testing::TestWithParam<PrintCase> {};

TEST_P(SOLVE1RefusedPrint, EndsTheRun) {
  const PrintCase& c = GetParam();
  Model run(2);
  run.rc.MISC(1) = c.misc1;
  run.rc.MISC(7) = c.misc7;
  run.fc.io.close(run.rc.nftab.NF16);
  const std::int32_t code = run.solve1();
  EXPECT_NE(code, -9999);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n")) << run.lis();
  EXPECT_FALSE(contains(run.lis(), "NORMAL EXIT"));
}

INSTANTIATE_TEST_SUITE_P(Prints, SOLVE1RefusedPrint,
                         testing::Values(PrintCase{"ResidualLine", 1, 0}, PrintCase{"BlockRows", 2, 0},
                                         PrintCase{"HeadValues", 0, 1}),
                         [](const testing::TestParamInfo<PrintCase>& info) { return std::string(info.param.name); });

// A matrix that is not positive definite: the first of a zero or negative assembled diagonal (1), a reduced
// pivot at or below zero (2) and a reduced pivot below 1e-10 of its assembled value (3) that holds gives
// the status, and SOLVE1 ends the run with error 1400 + 10 x status.
struct PivotCase {
  const char* name;
  double k11, k12, k22;
  std::int32_t status;
};

class SOLVERPivots : public testing::TestWithParam<PivotCase> {};

TEST_P(SOLVERPivots, GiveTheFirstStatusThatHolds) {
  const PivotCase& c = GetParam();
  Model run(2);
  // Pile 2's components 1 and 2 carry the 2 x 2 block under test; every other diagonal is 1.
  run.hv.HSTIFF(2, 1, 1) = c.k11;
  run.hv.HSTIFF(2, 1, 2) = c.k12;
  run.hv.HSTIFF(2, 2, 1) = c.k12;
  run.hv.HSTIFF(2, 2, 2) = c.k22;
  const std::int32_t code = run.solve1();
  EXPECT_EQ(code, 1);
  // The value is the first of the failing block row, left of the diagonal: 0.
  const std::string line = " ***** ERROR MESSAGE :     " + std::to_string(1400 + 10 * c.status) +
                           "      12       2   0.000E+00\n";
  EXPECT_TRUE(contains(run.mlg(), line)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), line)) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SOLVERPivots,
    testing::Values(PivotCase{"ZeroDiagonal", 1.0, 0.0, 0.0, 1},
                    PivotCase{"ZeroDiagonalWithCoupling", 1.0, 1.0, 0.0, 1},
                    PivotCase{"NegativeDiagonal", 1.0, 2.0, -1.0, 1},
                    PivotCase{"ZeroFirstDiagonal", 0.0, 0.0, 1.0, 1},
                    PivotCase{"PivotReducedToZero", 1.0, 1.0, 1.0, 2},
                    PivotCase{"PivotReducedBelowZero", 1.0, 2.0, 1.0, 2},
                    PivotCase{"PivotBelowTheSmallestShare", 1.0, 1.0, 1.0 + 1e-12, 3}),
    [](const testing::TestParamInfo<PivotCase>& info) { return std::string(info.param.name); });

// A pivot reduced to just above 1e-10 of its value is accepted.
TEST(SOLVER, AcceptsAPivotAtTheSmallestShare) {
  Model run(1);
  run.hv.HSTIFF(1, 1, 2) = 1.0;
  run.hv.HSTIFF(1, 2, 1) = 1.0;
  run.hv.HSTIFF(1, 2, 2) = 1.0 + 2e-10;
  EXPECT_EQ(run.solve1(), -9999);
}

// Uncoupled supports solved exactly (powers of two): the residual check prints error 0.0 at the last
// equation and keeps it in EQERR.
TEST(SOLVE1, ResidualCheckOfAnExactSystemGivesZeroAtTheLastEquation) {
  Model run(2);
  run.rc.MISC(1) = 1;
  run.rc.EQERR = 5.0;
  for (std::int32_t i = 1; i <= 2; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      run.hv.HSTIFF(i, r, r) = std::ldexp(1.0, 2 * (r + i));  // squares: exact pivots
      run.hv.FIXLOD(i, r) = 3.0 * r;
    }
  }
  EXPECT_EQ(run.solve1(), -9999);
  EXPECT_EQ(run.rc.EQERR, 0.0);
  EXPECT_TRUE(run.mlg_lines().front() == "      EQUATION SOLUTION ERROR   ELM , ERR =   12   0.000E+00") << run.mlg();
  EXPECT_EQ(run.hv.DSPINC(2, 6), 18.0 / 65536.0);
}

// The largest residual and the last equation that has it; with MISC(1) other than 1 nothing is checked.
TEST(SOLVE1, ResidualCheckFindsTheLargestResidual) {
  Model run(2);
  run.rc.MISC(1) = 1;
  const double k[6] = {3.0, 7.0, 11.0, 13.0, 3.0, 49.0};
  for (std::int32_t i = 1; i <= 2; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      run.hv.HSTIFF(i, r, r) = k[r - 1] * i;
      run.hv.FIXLOD(i, r) = 1.0 + 0.1 * r;
    }
  }
  EXPECT_EQ(run.solve1(), -9999);
  double worst = 0.0;
  std::int32_t at = 0;
  for (std::int32_t i = 1; i <= 2; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      const double e = std::abs(run.hv.HSTIFF(i, r, r) * run.hv.DSPINC(i, r) - run.hv.FIXLOD(i, r));
      if (e >= worst) {
        worst = e;
        at = 6 * (i - 1) + r;
      }
    }
  }
  ASSERT_GT(worst, 0.0);
  EXPECT_EQ(run.rc.EQERR, worst);
  char line[80];
  std::snprintf(line, sizeof line, "EQUATION SOLUTION ERROR   ELM , ERR =%5d", at);
  EXPECT_TRUE(contains(run.mlg(), line)) << run.mlg();

  Model quiet(1);
  quiet.rc.EQERR = 5.0;
  EXPECT_EQ(quiet.solve1(), -9999);
  EXPECT_EQ(quiet.rc.EQERR, 5.0);
  EXPECT_FALSE(contains(quiet.mlg(), "EQUATION SOLUTION ERROR"));
}

// A group of a dummy head (pile 2, no elements) with members 3 and 4 beside a free inclined pile 1 and a
// free vertical pile 5: the supports' displacements solve their own stiffness; the members follow the head
// as a rigid body; displacements and forces are turned into each pile's axes; the head forces are
// HSTIFF DSPINC + HLCORR, so that a support carries exactly its fixed load.
TEST(SOLVE1, SpreadsTheSolutionOverSupportsAndGroupMembers) {
  Model run(5);
  const std::int32_t ifix[] = {0, 2, 2, 2, 0};
  for (std::int32_t i = 1; i <= 5; ++i) run.rc.IFIX(i) = ifix[i - 1];
  run.rc.NEL(2) = 0;
  run.rc.IGROUP = 1;
  run.rc.QINC = 0.5;
  run.rc.MISC(7) = 1;
  terlan::PILGEO& g = *run.ctx.pilgeo;
  // Head nodes: group head at (1, 2), members at (4, 0) and (-1, 5).
  g.XNOD(1, 2) = 1.0;
  g.YNOD(1, 2) = 2.0;
  g.XNOD(1, 3) = 4.0;
  g.YNOD(1, 3) = 0.0;
  g.XNOD(1, 4) = -1.0;
  g.YNOD(1, 4) = 5.0;
  // Pile 1 inclined in the XZ plane: axis 1 = (0.8, 0, -0.6), axis 2 = Y, axis 3 = (0.6, 0, 0.8).
  const double t[9] = {0.8, 0.0, -0.6, 0.0, 1.0, 0.0, 0.6, 0.0, 0.8};
  for (std::int32_t m = 1; m <= 9; ++m) g.TRMAT(m, 1) = t[m - 1];

  // Pile 1: lateral-rocking coupling 1-5; group head: diagonal 2; pile 5: diagonal 4.
  run.hv.HSTIFF(1, 1, 1) = 4.0;
  run.hv.HSTIFF(1, 1, 5) = 2.0;
  run.hv.HSTIFF(1, 5, 1) = 2.0;
  run.hv.HSTIFF(1, 5, 5) = 3.0;
  for (std::int32_t r = 1; r <= 6; ++r) {
    run.hv.HSTIFF(2, r, r) = 2.0;
    run.hv.HSTIFF(5, r, r) = 4.0;
    run.hv.HSTIFF(3, r, r) = 10.0 * r;  // members keep their own stiffness for their head forces
    run.hv.HLCORR(3, r) = 0.5;
  }
  // Loads: pile 1 B = (2, 0, 1, 0, 1, 0); head B = 2 U with U = (0.1, 0.2, 0.3, 0.01, 0.02, 0.03);
  // pile 5 B = 4 (1..6).
  const double u_head[6] = {0.1, 0.2, 0.3, 0.01, 0.02, 0.03};
  for (std::int32_t r = 1; r <= 6; ++r) {
    run.hv.HLCORR(1, r) = 0.25;
    run.hv.FIXLOD(1, r) = 2.0 * ((r == 1 ? 2.0 : (r == 3 || r == 5) ? 1.0 : 0.0) + 0.25);
    run.hv.FIXLOD(2, r) = 2.0 * 2.0 * u_head[r - 1];
    run.hv.FIXLOD(5, r) = 2.0 * 4.0 * r;
  }
  ASSERT_EQ(run.solve1(), -9999);
  EXPECT_EQ(run.rc.NSUPRT, 3);
  const terlan::HEADVL& hv = run.hv;
  constexpr double kTol = 1e-14;

  // Pile 1: [[4, 2], [2, 3]] (u1, th5) = (2, 1) gives u1 = 0.5, th5 = 0; u3 = 1.
  const double u1[6] = {0.5, 0.0, 1.0, 0.0, 0.0, 0.0};
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_NEAR(hv.DSPINC(1, c), u1[c - 1], kTol) << c;
    EXPECT_NEAR(hv.DSPINC(2, c), u_head[c - 1], kTol) << c;
    EXPECT_NEAR(hv.DSPINC(5, c), static_cast<double>(c), kTol) << c;
  }
  // Member 3: dx = 3, dy = -2; member 4: dx = -2, dy = 3.
  const double m3[6] = {0.1 - 0.03 * -2.0, 0.2 + 0.03 * 3.0, 0.3 - 0.02 * 3.0 + 0.01 * -2.0, 0.01, 0.02, 0.03};
  const double m4[6] = {0.1 - 0.03 * 3.0, 0.2 + 0.03 * -2.0, 0.3 - 0.02 * -2.0 + 0.01 * 3.0, 0.01, 0.02, 0.03};
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_NEAR(hv.DSPINC(3, c), m3[c - 1], kTol) << c;
    EXPECT_NEAR(hv.DSPINC(4, c), m4[c - 1], kTol) << c;
  }
  // Pile axes of pile 1: (u1, 0, u3) = (0.5, 0, 1) gives 0.8 x 0.5 - 0.6, 0, 0.6 x 0.5 + 0.8.
  EXPECT_NEAR(hv.DSPLOC(1, 1), -0.2, kTol);
  EXPECT_NEAR(hv.DSPLOC(1, 2), 0.0, kTol);
  EXPECT_NEAR(hv.DSPLOC(1, 3), 1.1, kTol);
  for (std::int32_t c = 4; c <= 6; ++c) EXPECT_NEAR(hv.DSPLOC(1, c), 0.0, kTol);
  // Vertical piles keep global axes; the dummy head has no pile axes.
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_NEAR(hv.DSPLOC(5, c), static_cast<double>(c), kTol);
    EXPECT_NEAR(hv.DSPLOC(3, c), m3[c - 1], kTol);
    EXPECT_EQ(hv.DSPLOC(2, c), 0.0);
    EXPECT_EQ(hv.FRCLOC(2, c), 0.0);
  }
  // Head forces: a support carries its fixed load; a member its own stiffness times its displacement.
  for (std::int32_t r = 1; r <= 6; ++r) {
    for (const std::int32_t i : {1, 2, 5}) EXPECT_NEAR(hv.FRCINC(i, r), hv.FIXLOD(i, r) * 0.5, kTol) << i;
    EXPECT_NEAR(hv.FRCINC(3, r), 10.0 * r * m3[r - 1] + 0.5, kTol) << r;
  }
  // Forces of pile 1 in its axes: FRCINC(1) = (2.25, .25, 1.25, .25, 1.25, .25).
  EXPECT_NEAR(hv.FRCLOC(1, 1), 0.8 * 2.25 - 0.6 * 1.25, kTol);
  EXPECT_NEAR(hv.FRCLOC(1, 3), 0.6 * 2.25 + 0.8 * 1.25, kTol);
  EXPECT_NEAR(hv.FRCLOC(1, 4), 0.8 * 0.25 - 0.6 * 0.25, kTol);
  EXPECT_NEAR(hv.FRCLOC(1, 6), 0.6 * 0.25 + 0.8 * 0.25, kTol);

  const std::string mlg = run.mlg();
  // The message log opens with the print: an empty line, the heading, then the vectors.
  EXPECT_EQ(mlg.rfind("\n PILE HEAD NUMBER =    1    PRINT FROM SR/SOLVER1\n"
                            " VECTOR  2.0000E+00  0.0000E+00  1.0000E+00  0.0000E+00  1.0000E+00  0.0000E+00\n"
                            " FRC GL  2.2500E+00  2.5000E-01  1.2500E+00  2.5000E-01  1.2500E+00  2.5000E-01\n"
                      " DSP GL  5.0000E-01",
                      0),
            0u)
      << mlg;
  EXPECT_TRUE(contains(mlg, " DSP LC -2.0000E-01"));
  // The dummy head has no pile axes: no DSP LC line after its DSP GL line.
  const std::size_t head2 = mlg.find("PILE HEAD NUMBER =    2");
  const std::size_t head3 = mlg.find("PILE HEAD NUMBER =    3");
  ASSERT_NE(head2, std::string::npos);
  EXPECT_EQ(mlg.substr(head2, head3 - head2).find("DSP LC"), std::string::npos);
}

// ---- BUILD and BUILD_KDMR with a superstructure ----------------------------------------------------------

// A symmetric positive definite superstructure K of M nodes whose off-diagonal blocks are not symmetric:
// K = Gt G / (6M) + I for a random G.
solvetest::DenseMatrix superstructure(std::int32_t nodes, std::uint64_t seed) {
  const std::int32_t n = 6 * nodes;
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  solvetest::DenseMatrix G(n), K(n);
  for (double& x : G.a) x = u(rng);
  for (std::int32_t j = 1; j <= n; ++j) {
    for (std::int32_t i = 1; i <= j; ++i) {
      double s = 0.0;
      for (std::int32_t k = 1; k <= n; ++k) s += G(k, i) * G(k, j);
      K(i, j) = K(j, i) = s / n + (i == j ? 1.0 : 0.0);
    }
  }
  return K;
}

// A turn of the superstructure's axes against the analysis axes: about (1, 2, 2) / 3 by 0.7 rad.
void turned_axes(terlan::RUNCOM& rc) {
  const double a[3] = {1.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0};
  const double c = std::cos(0.7), s = std::sin(0.7);
  for (std::int32_t i = 1; i <= 3; ++i) {
    for (std::int32_t j = 1; j <= 3; ++j) {
      double r = (1.0 - c) * a[i - 1] * a[j - 1] + (i == j ? c : 0.0);
      const std::int32_t k = 6 - i - j;  // the third axis when i <> j
      if (i != j) r += ((j - i + 3) % 3 == 1 ? -1.0 : 1.0) * s * a[k - 1];
      rc.COS(i, j) = r;
    }
  }
}

// The test's own dense system of the coupled supports: A = Tt Ks T + blockdiag(HSTIFF(ISUPPL(k))), with Ks
// the blocks of K between the M-file nodes of the supports and T = blockdiag(TRAN66); F = FIXLOD QINC -
// HLCORR of each support's pile. Solved by Gaussian elimination with partial pivoting.
std::vector<double> dense_support_solution(const terlan::TerlanContext& ctx, const solvetest::DenseMatrix& K,
                                           const std::vector<std::int32_t>& node) {
  const terlan::RUNCOM& rc = ctx.rc();
  const terlan::HEADVL& hv = *ctx.headvl;
  const std::int32_t ns = rc.NSUPRT, n = 6 * ns;
  double T[6][6] = {};
  for (std::int32_t i = 0; i < 3; ++i) {
    for (std::int32_t j = 0; j < 3; ++j) {
      T[i][j] = rc.NOPOS ? (i == j ? 1.0 : 0.0) : rc.COS(i + 1, j + 1);
      T[i + 3][j + 3] = T[i][j];
    }
  }
  std::vector<std::vector<double>> A(static_cast<std::size_t>(n), std::vector<double>(n + 1, 0.0));
  for (std::int32_t p = 0; p < ns; ++p) {
    for (std::int32_t q = 0; q < ns; ++q) {
      for (std::int32_t r = 0; r < 6; ++r) {
        for (std::int32_t c = 0; c < 6; ++c) {
          double s = 0.0;  // (Tt Kpq T)(r, c)
          for (std::int32_t x = 0; x < 6; ++x) {
            for (std::int32_t y = 0; y < 6; ++y) {
              s += T[x][r] * K(6 * (node[p] - 1) + x + 1, 6 * (node[q] - 1) + y + 1) * T[y][c];
            }
          }
          A[6 * p + r][6 * q + c] = s;
        }
      }
    }
    const std::int32_t P = rc.ISUPPL(p + 1);
    for (std::int32_t r = 0; r < 6; ++r) {
      for (std::int32_t c = 0; c < 6; ++c) A[6 * p + r][6 * p + c] += hv.HSTIFF(P, r + 1, c + 1);
      A[6 * p + r][n] = hv.FIXLOD(P, r + 1) * rc.QINC - hv.HLCORR(P, r + 1);
    }
  }
  for (std::int32_t k = 0; k < n; ++k) {
    std::int32_t piv = k;
    for (std::int32_t i = k + 1; i < n; ++i) {
      if (std::abs(A[i][k]) > std::abs(A[piv][k])) piv = i;
    }
    std::swap(A[k], A[piv]);
    for (std::int32_t i = k + 1; i < n; ++i) {
      const double f = A[i][k] / A[k][k];
      for (std::int32_t j = k; j <= n; ++j) A[i][j] -= f * A[k][j];
    }
  }
  std::vector<double> x(static_cast<std::size_t>(n));
  for (std::int32_t i = n - 1; i >= 0; --i) {
    double s = A[i][n];
    for (std::int32_t j = i + 1; j < n; ++j) s -= A[i][j] * x[j];
    x[i] = s / A[i][i];
  }
  return x;
}

// Four piles under a superstructure of `mfile_nodes` M-file nodes, the supports resting on the piles in
// the order ISUPPL = 3, 1, 4, 2; each pile with a coupled head stiffness of its own, fixed loads and load
// corrections.
struct Jacket : Model {
  solvetest::SuperelementFile file;
  explicit Jacket(std::int32_t mfile_nodes, std::uint64_t seed = 11) : Model(4) {
    rc.JACK = 1;
    rc.QINC = 0.75;
    rc.NSUPRT = 4;
    const std::int32_t piles[] = {3, 1, 4, 2};
    for (std::int32_t k = 1; k <= 4; ++k) rc.ISUPPL(k) = piles[k - 1];
    turned_axes(rc);
    std::mt19937_64 rng(seed + 1);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (std::int32_t i = 1; i <= 4; ++i) {
      for (std::int32_t r = 1; r <= 6; ++r) {
        for (std::int32_t c = 1; c <= r; ++c) {
          const double v = 0.3 * u(rng) + (r == c ? 2.0 + i : 0.0);
          hv.HSTIFF(i, r, c) = hv.HSTIFF(i, c, r) = v;
        }
        hv.FIXLOD(i, r) = u(rng);
        hv.HLCORR(i, r) = 0.1 * u(rng);
      }
    }
    file.K = superstructure(mfile_nodes, seed);
  }

  // The T-file route: support k on M-file node `nodes[k-1]`, the element record buffer allocated.
  void on_tfile_route(const std::vector<std::int32_t>& nodes) {
    rc.LTFILE = true;
    std::int32_t status = 0;
    terlan::SupportTables& st = ctx.route.support;
    st.NMNODE = file.nodes();
    ASSERT_TRUE(terlan::allocate_work_array(ctx, "ZERJAC_KDMR", st.REC_GELMNT1, status, st.NMNODE + 8));
    ASSERT_TRUE(terlan::allocate_work_array(ctx, "ZERJAC_KDMR", st.NODE_COUPL, status, rc.NSUPRT));
    for (std::int32_t k = 1; k <= rc.NSUPRT; ++k) st.NODE_COUPL(k) = nodes[static_cast<std::size_t>(k - 1)];
  }

  // The largest difference of the support displacements from the dense solution, relative to its largest
  // component.
  double error_against_dense(const std::vector<std::int32_t>& nodes) {
    const std::vector<double> x = dense_support_solution(ctx, file.K, nodes);
    double worst = 0.0;
    for (std::int32_t k = 1; k <= rc.NSUPRT; ++k) {
      for (std::int32_t c = 1; c <= 6; ++c) {
        worst = std::max(worst, std::abs(hv.DSPINC(rc.ISUPPL(k), c) - x[static_cast<std::size_t>(6 * (k - 1) + c - 1)]));
      }
    }
    return worst / max_abs(x);
  }
};

struct CouplingCase {
  const char* name;
  std::int32_t mfile_nodes;
  std::vector<std::int32_t> nodes;  // M-file node of each support; empty: the pile-file route (1..4)
  bool nopos;
  bool reopened = false;  // the FELDOK file closed and opened again as a run opens it
};

class SOLVE1Coupling : public testing::TestWithParam<CouplingCase> {};

// The support displacements solve (Tt K T + blockdiag(HSTIFF)) u = F, also with the superstructure's
// nodes in another order than the supports (T-file route); blocks written the other way round do not.
TEST_P(SOLVE1Coupling, SolvesTheDenseCoupledSystem) {
  const CouplingCase& c = GetParam();
  std::vector<std::int32_t> nodes = c.nodes.empty() ? std::vector<std::int32_t>{1, 2, 3, 4} : c.nodes;
  for (const bool transposed : {false, true}) {
    Jacket run(c.mfile_nodes);
    run.rc.NOPOS = c.nopos;
    run.rc.MISC(1) = 1;
    if (!c.nodes.empty()) run.on_tfile_route(nodes);
    run.file.transposed = transposed;
    run.file.reference_in_element = c.nodes.empty();
    solvetest::make_matrix_file(run, run.file);
    if (c.reopened) solvetest::reopen_matrix_file(run);
    ASSERT_EQ(run.solve1(), -9999) << run.mlg();
    const double e = run.error_against_dense(nodes);
    if (!transposed) {
      EXPECT_LT(e, 1e-9);
      EXPECT_LT(run.rc.EQERR, 1e-12);
      // The head forces are HSTIFF DSPINC + HLCORR of every pile.
      for (std::int32_t r = 1; r <= 6; ++r) {
        double f = run.hv.HLCORR(3, r);
        for (std::int32_t k = 1; k <= 6; ++k) f += run.hv.HSTIFF(3, r, k) * run.hv.DSPINC(3, k);
        EXPECT_NEAR(run.hv.FRCINC(3, r), f, 1e-14);
      }
    } else {
      EXPECT_GT(e, 1e-3) << "blocks written transposed";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, SOLVE1Coupling,
    testing::Values(CouplingCase{"PileFile", 4, {}, false}, CouplingCase{"PileFileNopos", 4, {}, true},
                    CouplingCase{"TFileReverseOrder", 7, {7, 5, 3, 2}, false},
                    CouplingCase{"TFileMixedOrder", 7, {2, 6, 1, 4}, false},
                    CouplingCase{"PileFileReopened", 4, {}, false, true},
                    CouplingCase{"TFileReopened", 7, {7, 5, 3, 2}, false, true}),
    [](const testing::TestParamInfo<CouplingCase>& i) { return std::string(i.param.name); });

// Block row i on SCRATCH.18: the superstructure's blocks (i, k) turned into the analysis axes, HSTIFF of
// the support's pile added on the diagonal; B from that pile; the print with MISC(1) = 2 names the support
// (BUILD) or its M-file node (BUILD_KDMR) and the pile.
TEST(BUILD, WritesTheTurnedSuperstructureRowsWithThePilesOnTheDiagonal) {
  for (const bool tfile : {false, true}) {
    Jacket run(tfile ? 7 : 4);
    run.rc.MISC(1) = 2;
    run.rc.NOPOS = true;  // blocks as on the file
    const std::vector<std::int32_t> nodes = tfile ? std::vector<std::int32_t>{7, 5, 3, 2} : std::vector<std::int32_t>{1, 2, 3, 4};
    if (tfile) run.on_tfile_route(nodes);
    solvetest::make_matrix_file(run, run.file);
    if (tfile) {
      terlan::BUILD_KDMR(run.ctx, run.rc.nftab.NF8, run.rc.nftab.NF18, run.w.EQWORK, run.w.EQLOAD);
    } else {
      terlan::BUILD(run.ctx, run.rc.nftab.NF8, run.rc.nftab.NF18, run.w.EQWORK, run.w.EQLOAD);
    }
    EXPECT_EQ(run.rc.NSUPRT, 4);
    EXPECT_EQ(run.ctx.IRECPT(run.rc.nftab.NF18), 1);
    for (std::int32_t i = 1; i <= 4; ++i) {
      const std::vector<double> row = run.record(run.rc.nftab.NF18, i);
      const std::int32_t P = run.rc.ISUPPL(i);
      for (std::int32_t k = 1; k <= i; ++k) {
        for (std::int32_t m = 1; m <= 6; ++m) {
          for (std::int32_t l = 1; l <= 6; ++l) {
            double want = run.file.K(6 * (nodes[i - 1] - 1) + l, 6 * (nodes[k - 1] - 1) + m);
            if (k == i) want += run.hv.HSTIFF(P, l, m);
            EXPECT_EQ(row[static_cast<std::size_t>(6 * (6 * (k - 1) + m - 1) + l - 1)], want)
                << "row " << i << " block " << k;
          }
        }
      }
      for (std::int32_t r = 1; r <= 6; ++r) {
        EXPECT_EQ(run.w.EQLOAD(6 * (i - 1) + r), run.hv.FIXLOD(P, r) * 0.75 - run.hv.HLCORR(P, r));
      }
    }
    const std::string heading = tfile ? "\n\n\n STIFFNESSES AND LOADS  SUPPORT,PILE=    5    1\n\n"
                                      : "\n\n\n STIFFNESSES AND LOADS  SUPPORT,PILE=    2    1\n\n";
    EXPECT_TRUE(contains(run.mlg(), heading)) << run.mlg();
  }
}

// Two supports on one pile: that pile's head stiffness and fixed loads enter both rows; the pile keeps the
// later support's displacements.
TEST(SOLVE1, TwoSupportsOnOnePileTakeItsStiffnessTwiceAndTheLaterDisplacement) {
  Jacket run(4);
  run.rc.ISUPPL(4) = 3;  // supports 1 and 4 on pile 3
  run.file.K = solvetest::DenseMatrix(24);
  for (std::int32_t i = 1; i <= 24; ++i) run.file.K(i, i) = 1.0;
  run.rc.NOPOS = true;
  for (std::int32_t r = 1; r <= 6; ++r) {
    for (std::int32_t c = 1; c <= 6; ++c) run.hv.HSTIFF(3, r, c) = r == c ? 3.0 : 0.0;
  }
  solvetest::make_matrix_file(run, run.file);
  ASSERT_EQ(run.solve1(), -9999) << run.mlg();
  // Both rows: (1 + 3) u = FIXLOD(3) QINC - HLCORR(3).
  for (std::int32_t c = 1; c <= 6; ++c) {
    EXPECT_NEAR(run.w.EQSOLN(c), run.w.EQSOLN(18 + c), 1e-15);
    EXPECT_NEAR(run.hv.DSPINC(3, c), (run.hv.FIXLOD(3, c) * 0.75 - run.hv.HLCORR(3, c)) / 4.0, 1e-15);
  }
}

// A superstructure that couples supports 2 and 4 and neither of them to supports 1 and 3 (blocks of
// zeros between them on the M-file), no head stiffness: a matrix that is not positive definite in a row
// whose leading blocks are zero still ends the run with the status's error and the row's first value (0),
// through SOLVE1 as anywhere: a zero assembled diagonal of support 3 (1410) and a pivot of support 4
// reduced below zero by its coupling to support 2 (1420).
struct MixedPivotCase {
  const char* name;
  double k13;     // K at dof 1 of support 3
  double k24;     // the coupling between supports 2 and 4, dof by dof
  const char* line;
};

class SOLVE1MixedCouplingPivots : public testing::TestWithParam<MixedPivotCase> {};

TEST_P(SOLVE1MixedCouplingPivots, EndTheRunWithTheStatusError) {
  const MixedPivotCase& c = GetParam();
  Jacket run(4);
  run.rc.NOPOS = true;
  run.file.K = solvetest::DenseMatrix(24);
  for (std::int32_t i = 1; i <= 24; ++i) run.file.K(i, i) = 1.0;
  run.file.K(13, 13) = c.k13;
  for (std::int32_t r = 1; r <= 6; ++r) run.file.K(6 + r, 18 + r) = run.file.K(18 + r, 6 + r) = c.k24;
  for (std::int32_t p = 1; p <= 4; ++p) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      for (std::int32_t q = 1; q <= 6; ++q) run.hv.HSTIFF(p, r, q) = 0.0;
    }
  }
  solvetest::make_matrix_file(run, run.file);
  EXPECT_EQ(run.solve1(), 1) << run.mlg();
  EXPECT_TRUE(contains(run.mlg(), c.line)) << run.mlg();
  EXPECT_TRUE(contains(run.lis(), c.line)) << run.lis();
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, SOLVE1MixedCouplingPivots,
    testing::Values(MixedPivotCase{"ZeroDiagonalOfAnUncoupledSupport", 0.0, 0.5,
                                   " ***** ERROR MESSAGE :     1410      24       4   0.000E+00\n"},
                    MixedPivotCase{"PivotReducedBelowZeroByTheCoupling", 1.0, 2.0,
                                   " ***** ERROR MESSAGE :     1420      24       4   0.000E+00\n"}),
    [](const testing::TestParamInfo<MixedPivotCase>& i) { return std::string(i.param.name); });

struct BuildFailure {
  const char* name;
  void (*spoil)(solvetest::SuperelementFile&);
  const char* called;
  std::vector<std::string> lines;
};

class BUILDFailures : public testing::TestWithParam<BuildFailure> {};

// Every row of the failure table: the report under BUILD (or BUILD_KDMR) with the M-file path, then the
// error end.
TEST_P(BUILDFailures, ReportTheRowAndEndTheRun) {
  for (const bool tfile : {false, true}) {
    Jacket run(4);
    if (tfile) run.on_tfile_route({1, 2, 3, 4});
    GetParam().spoil(run.file);
    solvetest::make_matrix_file(run, run.file);
    EXPECT_NE(platform::exit_status(run.solve1()), 0);
    const std::string mlg = run.mlg();
    for (const std::string& l : GetParam().lines) EXPECT_TRUE(contains(mlg, l)) << l << "\n" << mlg;
    EXPECT_TRUE(contains(mlg, "FILENAME: M21.JXD\n")) << mlg;
    EXPECT_TRUE(contains(mlg, std::string("RETURNED FROM ROUTINE ") + GetParam().called + " ")) << mlg;
    EXPECT_TRUE(contains(mlg, tfile ? "CALLED FROM BUILD_KDMR " : "CALLED FROM BUILD ")) << mlg;
    EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BUILDFailures,
    testing::Values(
        BuildFailure{"NoSuperelement", [](solvetest::SuperelementFile& f) { f.with_superelement = false; }, "GREC73",
                     {" ** WARNING ** NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.",
                      "               WHEN READING FROM MATRIX INTERFACE FILE."}},
        BuildFailure{"NoGelref1",
                     [](solvetest::SuperelementFile& f) {
                       f.reference_in_element = false;
                       f.with_gelref = false;
                     },
                     "GRES73",
                     {"NOT FOUND 'GELREF1' REC. FOR STIFFNES FOR SUPER-",
                      "               STRUCT. WHEN READING FROM MATRIX INTERFACE FILE.",
                      "               INTERN. ELEMENT NO.:       2"}},
        BuildFailure{"NoAmatrix", [](solvetest::SuperelementFile& f) { f.with_amatrix = false; }, "GRES73",
                     {"NOT FOUND MATRIX CONTROL DATA FOR STIFFNES FOR SUPER-",
                      "               STRUCT. WHEN READING FROM MATRIX INTERFACE FILE."}},
        BuildFailure{"NoStiffnessEntry", [](solvetest::SuperelementFile& f) { f.with_stiffness_entry = false; },
                     "GRES73",
                     {" ** WARNING ** SUPERSTRUCTURE STIFFNESS MATRIX NOT FOUND",
                      "               WHEN READING FROM MATRIX INTERFACE FILE.", "STATUS FLAG =        1"}},
        BuildFailure{"NoEntries", [](solvetest::SuperelementFile& f) { f.no_entries = true; }, "GRES73",
                     {"SUPERSTRUCTURE STIFFNESS MATRIX NOT FOUND"}},
        BuildFailure{"StorageCodeNotOne", [](solvetest::SuperelementFile& f) { f.storage = 2; }, "GRES73",
                     {"SUPERSTRUCTURE STIFFNESS MATRIX NOT STORED AS",
                      "               UPPER TRIANGLE ON MATRIX INTERFACE FILE."}},
        BuildFailure{"DegreesOfFreedomNotSix",
                     [](solvetest::SuperelementFile& f) { f.odd_dofs_block = std::pair{2, 3}; }, "GRES73",
                     {"NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT.",
                      "NODE I:       2\n                      DEGREES OF FREEDOM:       6\n"
                      "                      NODE J:       3\n                      DEGREES OF FREEDOM:       5\n"}},
        BuildFailure{"MissingBlock", [](solvetest::SuperelementFile& f) { f.missing_block = std::pair{1, 4}; },
                     "GRES73",
                     {"NODAL STIFFNESS FOR SUPERSTRUCTURE NOT FOUND",
                      "NODE I:       1\n                      NODE J:       4\n"}}),
    [](const testing::TestParamInfo<BuildFailure>& i) { return std::string(i.param.name); });

// A block row that cannot be written ends the run with the support's pile and location 1: the second row
// is support 2's, on pile 1.
TEST(BUILD, FailedWriteWithASuperstructureEndsTheRunWithThePile) {
  for (const bool tfile : {false, true}) {
    Jacket run(4);
    if (tfile) run.on_tfile_route({1, 2, 3, 4});
    solvetest::make_matrix_file(run, run.file);
    run.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
    EXPECT_NE(platform::exit_status(run.solve1()), 0);
    const std::string line = std::string(" ERROR OCCURED IN SR/") + (tfile ? "BUILD_KDMR" : "BUILD") +
                             "  PILE,LOCATION =    1    1\n";
    EXPECT_TRUE(contains(run.mlg(), "\n" + line)) << run.mlg();
    EXPECT_TRUE(contains(run.lis(), line)) << run.lis();
  }
}

// Without a superstructure the T-file route has the uncoupled rows of the pile-file route, and its failed
// write names BUILD_KDMR with location 2.
TEST(BUILDKDMR, WithoutASuperstructureFailsAsBuildDoesUnderItsOwnName) {
  Model run(3);
  run.rc.LTFILE = true;
  run.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
  EXPECT_NE(platform::exit_status(run.solve1()), 0);
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR OCCURED IN SR/BUILD_KDMR  PILE,LOCATION =    2    2\n")) << run.mlg();
}

// ---- the superstructure rows held from the first build ----------------------------------------------------

// The block rows on SCRATCH.18 and the loads after a build of `run`'s route.
struct BuiltRows {
  std::vector<std::vector<double>> rows;
  std::vector<double> loads;
};
BuiltRows build_rows(Jacket& run) {
  if (run.rc.LTFILE) {
    terlan::BUILD_KDMR(run.ctx, run.rc.nftab.NF8, run.rc.nftab.NF18, run.w.EQWORK, run.w.EQLOAD);
  } else {
    terlan::BUILD(run.ctx, run.rc.nftab.NF8, run.rc.nftab.NF18, run.w.EQWORK, run.w.EQLOAD);
  }
  BuiltRows b;
  for (std::int32_t i = 1; i <= run.rc.NSUPRT; ++i) b.rows.push_back(run.record(run.rc.nftab.NF18, i));
  for (std::int32_t i = 1; i <= 6 * run.rc.NSUPRT; ++i) b.loads.push_back(run.w.EQLOAD(i));
  return b;
}
void expect_same_bits(const BuiltRows& got, const BuiltRows& want, const std::string& what) {
  ASSERT_EQ(got.rows.size(), want.rows.size()) << what;
  for (std::size_t i = 0; i < got.rows.size(); ++i) {
    ASSERT_EQ(got.rows[i].size(), want.rows[i].size()) << what;
    for (std::size_t e = 0; e < got.rows[i].size(); ++e) {
      EXPECT_TRUE(same_bits(got.rows[i][e], want.rows[i][e])) << what << ": row " << i + 1 << " value " << e + 1;
    }
  }
  for (std::size_t e = 0; e < got.loads.size(); ++e) EXPECT_TRUE(same_bits(got.loads[e], want.loads[e])) << what;
}

// The head values of a later iteration: another stiffness and load correction on every pile.
void next_iteration(Jacket& run) {
  for (std::int32_t i = 1; i <= 4; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      run.hv.HSTIFF(i, r, r) *= 1.25;
      run.hv.HLCORR(i, r) += 0.125 * r;
    }
  }
}

struct HeldCase {
  const char* name;
  std::vector<std::int32_t> nodes;  // empty: the pile-file route
  bool nopos;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.name; }

class BUILDHeldRows : public testing::TestWithParam<HeldCase> {};

// The rows of three builds of a run on the case's route, the head values changed between builds, with
// the run's table for the rows or (`from_file`) without it, as when its memory cannot be had. Each run is
// a directory of its own, so one is made after the other.
std::vector<BuiltRows> three_builds(const HeldCase& c, bool from_file) {
  Jacket run(c.nodes.empty() ? 4 : 7);
  if (from_file) run.ctx.failing_allocation = "SUPERSTRUCTURE_ROWS";
  run.rc.NOPOS = c.nopos;
  if (!c.nodes.empty()) run.on_tfile_route(c.nodes);
  solvetest::make_matrix_file(run, run.file);
  std::vector<BuiltRows> builds;
  for (std::int32_t build = 1; build <= 3; ++build) {
    builds.push_back(build_rows(run));
    EXPECT_EQ(run.w.superstructure.rows, from_file ? 0 : 4);
    EXPECT_EQ(run.w.superstructure.unavailable, from_file);
    next_iteration(run);
  }
  return builds;
}

// Every build of a run whose superstructure rows are held writes the rows and loads of a run that forms
// every row from the file, to the last bit, also after the head values have changed.
TEST_P(BUILDHeldRows, GiveTheRowsFormedFromTheFile) {
  const std::vector<BuiltRows> held = three_builds(GetParam(), false);
  const std::vector<BuiltRows> from_file = three_builds(GetParam(), true);
  for (std::size_t b = 0; b < held.size(); ++b) expect_same_bits(held[b], from_file[b], "build " + std::to_string(b + 1));
}

// Once the first build holds the rows, the later ones read no block: with the blocks' table gone from
// the M-file they still write the first build's rows; a build while the matrix routines trace their
// calls forms its rows from the file, and so meets the missing blocks.
TEST_P(BUILDHeldRows, ReadNoBlockAfterTheFirstBuild) {
  const HeldCase& c = GetParam();
  Jacket run(c.nodes.empty() ? 4 : 7);
  run.rc.NOPOS = c.nopos;
  if (!c.nodes.empty()) run.on_tfile_route(c.nodes);
  solvetest::make_matrix_file(run, run.file);
  const BuiltRows first = build_rows(run);
  std::int32_t status = -1;
  feldok::DTAB73(run.ctx.results, "AMDSTIFF", status);
  ASSERT_TRUE(status == 0 || status == 7306) << status;  // 7306: places of the table without a record (I > J)
  expect_same_bits(build_rows(run), first, "later build");
  run.ctx.fs.IPSW01 = 1;
  EXPECT_NE(platform::exit_status(run.ends_with([&] { build_rows(run); })), 0);
  EXPECT_TRUE(contains(run.mlg(), "NODAL STIFFNESS FOR SUPERSTRUCTURE NOT FOUND")) << run.mlg();
}

INSTANTIATE_TEST_SUITE_P(Routes, BUILDHeldRows,
                         testing::Values(HeldCase{"PileFile", {}, false}, HeldCase{"PileFileNopos", {}, true},
                                         HeldCase{"TFile", {7, 5, 3, 2}, false}),
                         [](const testing::TestParamInfo<HeldCase>& i) { return std::string(i.param.name); });

struct ChangeCase {
  const char* name;
  bool tfile;
  void (*change)(Jacket&);
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }

class BUILDHeldRowsChanged : public testing::TestWithParam<ChangeCase> {};

// Rows held for other axes or other support nodes are not taken: after the change a build writes the
// rows of a run that had the new values from its start.
TEST_P(BUILDHeldRowsChanged, AreFormedAgain) {
  const ChangeCase& c = GetParam();
  const auto rows_after_change = [&](bool built_before) {
    Jacket run(7);
    if (c.tfile) run.on_tfile_route({7, 5, 3, 2});
    solvetest::make_matrix_file(run, run.file);
    if (built_before) build_rows(run);
    c.change(run);
    const BuiltRows b = build_rows(run);
    EXPECT_EQ(run.w.superstructure.rows, 4);
    return b;
  };
  const BuiltRows changed = rows_after_change(true);
  expect_same_bits(changed, rows_after_change(false), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BUILDHeldRowsChanged,
    testing::Values(ChangeCase{"OtherAxes", false, [](Jacket& r) { r.rc.COS(1, 2) += 0.25; }},
                    ChangeCase{"AxesKept", false, [](Jacket& r) { r.rc.NOPOS = true; }},
                    ChangeCase{"OtherNodes", true,
                               [](Jacket& r) {
                                 const std::int32_t nodes[] = {1, 6, 4, 2};
                                 for (std::int32_t k = 1; k <= 4; ++k) r.ctx.route.support.NODE_COUPL(k) = nodes[k - 1];
                               }}),
    [](const testing::TestParamInfo<ChangeCase>& i) { return std::string(i.param.name); });

}  // namespace
