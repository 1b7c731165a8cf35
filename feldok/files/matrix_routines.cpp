#include "feldok/files/matrix_routines.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "feldok/files/print_unit.hpp"
#include "platform/one_based.hpp"
#include "platform/processor.hpp"

// The Fortran BLAS entry points the matrix routines use (32-bit integers), and OpenBLAS's own setting of
// its number of threads and the end of its worker threads (weak: absent from another BLAS, which then keeps
// its own setting). Neither entry point takes a work buffer of the library's.
extern "C" {
void openblas_set_num_threads(int num_threads) __attribute__((weak));
int blas_thread_shutdown_() __attribute__((weak));
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void daxpy_(const int* n, const double* alpha, const double* x, const int* incx, double* y, const int* incy);
}

namespace feldok {

namespace {

// A span too short for the matrix its counts describe: the caller's fault, which ends the run.
void require_values(const char* matrix, std::size_t held, std::int64_t needed) {
  if (needed <= static_cast<std::int64_t>(held)) return;
  const std::int64_t index[] = {needed};
  const std::int32_t extent[] = {
      static_cast<std::int32_t>(std::min<std::size_t>(held, std::numeric_limits<std::int32_t>::max()))};
  platform::index_outside(matrix, index, extent);
}

// ---- the general product ------------------------------------------------------------------------------

// The operands of a general product and how it is formed.
struct GeneralOperands {
  const double* A;
  const double* B;
  double* C;
  std::size_t M, N, K;
  bool a_transposed, b_transposed, accumulate, subtract;
};

// Rows first .. first + kRows - 1 of column j of C, side by side: each element with its own sum over the
// inner dimension in its order, held in a register, so that the sums of the other rows fill the wait of
// each fused term.
template <std::size_t kRows>
[[gnu::always_inline]] inline void product_rows(const GeneralOperands& p, std::size_t j, std::size_t first) {
  double sum[kRows] = {};
  for (std::size_t k = 0; k < p.K; ++k) {
    const double b = p.b_transposed ? p.B[k * p.N + j] : p.B[j * p.K + k];
#pragma GCC unroll 8
    for (std::size_t r = 0; r < kRows; ++r) {
      const std::size_t i = first + r;
      const double a = p.a_transposed ? p.A[i * p.K + k] : p.A[k * p.M + i];
      sum[r] = std::fma(a, b, sum[r]);
    }
  }
#pragma GCC unroll 8
  for (std::size_t r = 0; r < kRows; ++r) {
    double& c = p.C[j * p.M + first + r];
    const double base = p.accumulate ? c : 0.0;
    c = p.subtract ? base - sum[r] : base + sum[r];
  }
}

// C (M x N) := base + sign * op(A) op(B), base 0 (set) or C itself (accumulate), op(A) M x K and op(B)
// K x N. The BLAS general product took a work buffer of its own at its first call, and under an
// address-space limit too tight for that buffer the library retried for ever, so a run never ended: the
// products are formed here instead, and exactly as the BLAS formed them, so that every result and file
// stays as it was. Each element is the sum over the inner dimension in its order, each term fused into the
// sum with one rounding (the sum starting from 0), and that sum added to the base with its sign; a set C
// starts from +0, whatever it held (NaN included). On an x86-64 processor with fused multiply-add the clone
// built for it forms each term with the instruction instead of a call of the C library's fma: the same
// single rounding, so the same bits, without a call per term. The rows of each column go eight at a time (see
// product_rows), then the rest together.
OFFSHORE_PILES_X86_64_CLONES("fma", "default") void general_product(const GeneralOperands& p) {
  constexpr std::size_t kRowsSideBySide = 8;
  for (std::size_t j = 0; j < p.N; ++j) {
    std::size_t first = 0;
    for (; first + kRowsSideBySide <= p.M; first += kRowsSideBySide) product_rows<kRowsSideBySide>(p, j, first);
    switch (p.M - first) {
      case 1: product_rows<1>(p, j, first); break;
      case 2: product_rows<2>(p, j, first); break;
      case 3: product_rows<3>(p, j, first); break;
      case 4: product_rows<4>(p, j, first); break;
      case 5: product_rows<5>(p, j, first); break;
      case 6: product_rows<6>(p, j, first); break;
      case 7: product_rows<7>(p, j, first); break;
      default: break;
    }
  }
}

// ---- the column-update kernel of the symmetric products ----------------------------------------------

// The operands of a symmetric product: C (M x M) from op(A) (M x L) times op(B) (L x M).
struct KernelOperands {
  const double* a;
  const double* b;
  std::size_t L;
  std::size_t M;
  bool b_transposed;  // B stored M x L
};

// op(B)(k, j), 1-based.
double multiplier(const KernelOperands& op, std::size_t k, std::size_t j) {
  return op.b_transposed ? op.b[(k - 1) * op.M + (j - 1)] : op.b[(j - 1) * op.L + (k - 1)];
}

// One row of a column update by kCount multipliers b, taken in turn: c +- b(1) op(A)(i, k) +- b(2)
// op(A)(i, k+1) ... ; `a` is op(A)(i, k) and `next` the distance to op(A)(i, k+1).
template <int kCount, bool kSubtract>
[[gnu::always_inline]] inline double row_update(double c, const double* a, std::size_t next, const double* b) {
  for (int q = 0; q < kCount; ++q) {
    const double t = b[q] * a[static_cast<std::size_t>(q) * next];
    c = kSubtract ? c - t : c + t;
  }
  return c;
}

// Rows j..M of column j of C (`c` at C(j, j), `rows` of them) updated by kCount multipliers; `a` is
// op(A)(j, k). A used plainly is walked down its columns, a transposed A along its rows with stride L.
// The rows go eight at a time.
template <bool kTransposedA, int kCount, bool kSubtract>
void column_update(double* c, std::size_t rows, const double* a, const KernelOperands& op, const double* b) {
  const std::size_t down = kTransposedA ? op.L : 1;  // from op(A)(i, k) to op(A)(i+1, k)
  const std::size_t next = kTransposedA ? 1 : op.M;  // from op(A)(i, k) to op(A)(i, k+1)
  std::size_t r = 0;
  for (; r + 8 <= rows; r += 8) {
    for (std::size_t t = 0; t < 8; ++t) {
      c[r + t] = row_update<kCount, kSubtract>(c[r + t], a + (r + t) * down, next, b);
    }
  }
  for (; r < rows; ++r) c[r] = row_update<kCount, kSubtract>(c[r], a + r * down, next, b);
}

// The lower triangle with the diagonal of C, column by column: set to 0 first when `set`, then the
// product added (or subtracted) as a sequence of column updates over the inner dimension: one multiplier
// and then two when needed to make the rest a multiple of four, then four at a time. A multiplier, pair
// or group of four is skipped only when all of it is exactly 0 (a NaN is not 0), so the zeros of the
// sparse matrices of a structural model cost nothing and a NaN always reaches C.
template <bool kTransposedA, bool kSubtract>
void lower_triangle(const KernelOperands& op, bool set, double* C) {
  const std::size_t next = kTransposedA ? 1 : op.M;
  for (std::size_t j = 1; j <= op.M; ++j) {
    double* c = C + (j - 1) * op.M + (j - 1);
    const std::size_t rows = op.M - j + 1;
    if (set) std::fill(c, c + rows, 0.0);
    // op(A)(j, 1)
    const double* a_j = kTransposedA ? op.a + (j - 1) * op.L : op.a + (j - 1);
    std::size_t k = 1;
    double b[4];
    if (op.L % 2 == 1) {
      b[0] = multiplier(op, k, j);
      if (!(b[0] == 0.0)) column_update<kTransposedA, 1, kSubtract>(c, rows, a_j, op, b);
      k += 1;
    }
    if (op.L % 4 >= 2) {
      b[0] = multiplier(op, k, j);
      b[1] = multiplier(op, k + 1, j);
      if (!(b[0] == 0.0 && b[1] == 0.0)) {
        column_update<kTransposedA, 2, kSubtract>(c, rows, a_j + (k - 1) * next, op, b);
      }
      k += 2;
    }
    for (; k + 3 <= op.L; k += 4) {
      for (std::size_t q = 0; q < 4; ++q) b[q] = multiplier(op, k + q, j);
      if (!(b[0] == 0.0 && b[1] == 0.0 && b[2] == 0.0 && b[3] == 0.0)) {
        column_update<kTransposedA, 4, kSubtract>(c, rows, a_j + (k - 1) * next, op, b);
      }
    }
  }
}

// The symmetric product of form d (1 to 4): C's lower triangle set (`set`) or accumulated, added or
// subtracted, then copied into the upper triangle.
void symmetric_product(const double* A, const double* B, double* C, std::size_t L, std::size_t M, int d, bool set,
                       bool subtract) {
  const bool a_transposed = d == 2 || d == 4;
  const KernelOperands op{A, B, L, M, d == 3 || d == 4};
  if (a_transposed) {
    subtract ? lower_triangle<true, true>(op, set, C) : lower_triangle<true, false>(op, set, C);
  } else {
    subtract ? lower_triangle<false, true>(op, set, C) : lower_triangle<false, false>(op, set, C);
  }
  for (std::size_t j = 2; j <= M; ++j) {
    for (std::size_t i = 1; i < j; ++i) C[(j - 1) * M + (i - 1)] = C[(i - 1) * M + (j - 1)];
  }
}

}  // namespace

void INSM11(FileSystemContext& fs, std::span<const double> A, std::span<double> B, std::int32_t MA,
            std::int32_t NA, std::int32_t MB, std::int32_t NB, std::int32_t IB, std::int32_t JB, std::int32_t IOP,
            std::int64_t& IERR) {
  static constexpr std::string_view kEntering = "(/1X,'ENTERING FELDOK ROUTINE INSM11',' WITH MA,NA,MB,NB,IB,JB=',6I5/)";
  static constexpr std::string_view kLeaving = "(/1X,'LEAVING FELDOK ROUTINE INSM11'/)";
  PrintUnit out(fs);
  if (fs.IPSW01 > 0) out.write(kEntering, MA, NA, MB, NB, IB, JB, IOP);

  const bool accepted = MA > 0 && NA > 0 && MB > 0 && NB > 0 && IB > 0 && JB > 0 &&
                        std::int64_t{IB} + MA - 1 <= MB && std::int64_t{JB} + NA - 1 <= NB &&
                        (IOP == 0 || IOP == 1 || IOP == -1);
  if (!accepted) {
    IERR = kMatrixCallRefused;
    out.write("(/1X,'*** ERROR RETURN FROM FELDOK ROUTINE INSM11 ***'/5X,'ERROR FLAG IERR = ',I4/)", IERR);
    out.write(kEntering, MA, NA, MB, NB, IB, JB, IOP);
    out.write(kLeaving);
    return;
  }
  require_values("INSM11 A", A.size(), std::int64_t{MA} * NA);
  require_values("INSM11 B", B.size(), std::int64_t{MB} * NB);

  const int n = MA;
  const int unit_stride = 1;
  const double alpha = IOP < 0 ? -1.0 : 1.0;
  for (std::int64_t j = 1; j <= NA; ++j) {
    const double* from = A.data() + (j - 1) * MA;
    double* to = B.data() + (JB + j - 2) * std::int64_t{MB} + (IB - 1);
    if (IOP == 0) {
      dcopy_(&n, from, &unit_stride, to, &unit_stride);
    } else {
      daxpy_(&n, &alpha, from, &unit_stride, to, &unit_stride);
    }
  }

  if (fs.IPSW01 > 0) out.write(kLeaving);
  if (!out.ok()) IERR = kMatrixCallRefused;
}

void MULT10(FileSystemContext& fs, std::span<const double> A, std::span<const double> B, std::span<double> C,
            std::int32_t L, std::int32_t MC, std::int32_t NC, std::int32_t IOP, std::int64_t& IERR) {
  static constexpr std::string_view kEntering = "(/1X,'ENTERING FELDOK ROUTINE MULT10',' WITH L,MC,NC,IOP=',4I5/)";
  PrintUnit out(fs);
  if (fs.IPSW01 > 0) out.write(kEntering, L, MC, NC, IOP);

  const std::int64_t magnitude = IOP < 0 ? -std::int64_t{IOP} : std::int64_t{IOP};
  const std::int64_t digit = magnitude % 10;
  // Symmetric forms: 21 to 24 set, 31 to 34 accumulate. Every other magnitude from 20 on is refused
  // (from 41 on too, where no product would be formed).
  const bool symmetric = (magnitude >= 21 && magnitude <= 24) || (magnitude >= 31 && magnitude <= 34);
  const bool accepted = L > 0 && MC > 0 && NC > 0 && (magnitude < 20 || (symmetric && MC == NC));
  if (!accepted) {
    IERR = kMatrixCallRefused;
    out.write("(/1X,'*** ERROR RETURN FROM  FELDOK ROUTINE MULT10 ***'/5X,'ERROR FLAG IERR = ',I4/)", IERR);
    out.write(kEntering, L, MC, NC, IOP);
    out.write("(/1X,'LEAVING  FELDOK ROUTINE MULT10'/)");
    return;
  }
  const bool a_transposed = digit == 2 || digit == 4;
  const bool b_transposed = digit == 3 || digit == 4;
  require_values("MULT10 A", A.size(), std::int64_t{MC} * L);
  require_values("MULT10 B", B.size(), std::int64_t{L} * NC);
  require_values("MULT10 C", C.size(), std::int64_t{MC} * NC);

  if (magnitude < 20) {
    general_product(GeneralOperands{A.data(), B.data(), C.data(), static_cast<std::size_t>(MC),
                                    static_cast<std::size_t>(NC), static_cast<std::size_t>(L), a_transposed,
                                    b_transposed, magnitude >= 10, IOP < 0});
  } else {
    symmetric_product(A.data(), B.data(), C.data(), static_cast<std::size_t>(L), static_cast<std::size_t>(MC),
                      static_cast<int>(digit), magnitude < 30, IOP < 0);
  }
  if (!out.ok()) IERR = kMatrixCallRefused;
}

void use_one_blas_thread() {
  if (openblas_set_num_threads != nullptr) openblas_set_num_threads(1);
  // OpenBLAS starts its worker threads when it is loaded, and each waits busily for work for a while
  // before it sleeps: on one thread they are never given any, so they are ended at once (after the count
  // is set, which would otherwise start them again), as the library itself ends them before a fork.
  if (blas_thread_shutdown_ != nullptr) (void)blas_thread_shutdown_();
}

}  // namespace feldok
