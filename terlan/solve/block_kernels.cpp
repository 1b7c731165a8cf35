#include "terlan/solve/block_kernels.hpp"

#include "platform/processor.hpp"
#include "terlan/solve/pair_lanes.hpp"

#if OFFSHORE_PILES_X86_64
#include <immintrin.h>
#endif

namespace terlan {
namespace {

#ifdef OFFSHORE_PILES_GENERIC_BLOCK_KERNEL
constexpr bool kBuildForcesGeneric = true;
#else
constexpr bool kBuildForcesGeneric = false;
#endif

// ---- the generic kernel -----------------------------------------------------------------------------------

// The sums S(m, j) of the three factor rows j = j0 + 1..j0 + 3 (F points at row j0 + 1), k increasing:
// the 18 of them side by side in nine registers of two.
inline void update_three(const double* A, const double* F, std::int32_t K, double* S) {
  // Nine named sums rather than a table of them, so that all nine stay in registers through the loop.
  Pair s00 = load_pair(S), s01 = load_pair(S + 2), s02 = load_pair(S + 4);
  Pair s10 = load_pair(S + 6), s11 = load_pair(S + 8), s12 = load_pair(S + 10);
  Pair s20 = load_pair(S + 12), s21 = load_pair(S + 14), s22 = load_pair(S + 16);
  for (std::int32_t k = 0; k < K; ++k) {
    const double* a = A + 6 * k;
    const double* f = F + 6 * k;
    const Pair a0 = load_pair(a), a1 = load_pair(a + 2), a2 = load_pair(a + 4);
    const Pair f0 = {f[0], f[0]}, f1 = {f[1], f[1]}, f2 = {f[2], f[2]};
    s00 += a0 * f0;
    s01 += a1 * f0;
    s02 += a2 * f0;
    s10 += a0 * f1;
    s11 += a1 * f1;
    s12 += a2 * f1;
    s20 += a0 * f2;
    s21 += a1 * f2;
    s22 += a2 * f2;
  }
  store_pair(S, s00);
  store_pair(S + 2, s01);
  store_pair(S + 4, s02);
  store_pair(S + 6, s10);
  store_pair(S + 8, s11);
  store_pair(S + 10, s12);
  store_pair(S + 12, s20);
  store_pair(S + 14, s21);
  store_pair(S + 16, s22);
}

void generic_product(const double* A, const double* F, std::int32_t K, double* S) {
  if (K <= 0) return;  // no terms (and A, F perhaps pointing nowhere)
  update_three(A, F, K, S);
  update_three(A, F + 3, K, S + 18);
}

// ---- the wide kernel --------------------------------------------------------------------------------------

#if OFFSHORE_PILES_X86_64

// The 36 sums in nine registers of four: rows 1-4 of each factor row j in one register (S at 6(j-1)),
// rows 5-6 of two factor rows j, j + 1 in one, in the order S(5, j), S(5, j + 1), S(6, j), S(6, j + 1).
// Per k: column k of A as rows 1-4 and as rows 5, 5, 6, 6 (the one rearrangement of the step), each value
// of column k of F over four lanes and the pairs of them twice over (f1 f2 f1 f2, ...), which the loads
// give as they are. Multiplications and additions are separate instructions (the target has no fused
// multiply-add and the build contracts none), each lane the same operations in the same order as the
// generic kernel's. The four-wide values never leave this function.
OFFSHORE_PILES_X86_64_TARGET("avx2") void wide_product(const double* A, const double* F, std::int32_t K, double* S) {
  __m256d r0 = _mm256_loadu_pd(S), r1 = _mm256_loadu_pd(S + 6), r2 = _mm256_loadu_pd(S + 12);
  __m256d r3 = _mm256_loadu_pd(S + 18), r4 = _mm256_loadu_pd(S + 24), r5 = _mm256_loadu_pd(S + 30);
  // S(5, j) S(6, j) S(5, j + 1) S(6, j + 1) as they lie, then lanes 2 and 3 exchanged.
  __m256d q0 = _mm256_permute4x64_pd(_mm256_loadu2_m128d(S + 10, S + 4), 0xD8);
  __m256d q1 = _mm256_permute4x64_pd(_mm256_loadu2_m128d(S + 22, S + 16), 0xD8);
  __m256d q2 = _mm256_permute4x64_pd(_mm256_loadu2_m128d(S + 34, S + 28), 0xD8);
  for (std::int32_t k = 0; k < K; ++k) {
    const double* a = A + 6 * k;
    const double* f = F + 6 * k;
    const __m256d a14 = _mm256_loadu_pd(a);
    const __m256d a5566 = _mm256_permute4x64_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a + 4)), 0x50);
    r0 = _mm256_add_pd(r0, _mm256_mul_pd(a14, _mm256_broadcast_sd(f)));
    r1 = _mm256_add_pd(r1, _mm256_mul_pd(a14, _mm256_broadcast_sd(f + 1)));
    r2 = _mm256_add_pd(r2, _mm256_mul_pd(a14, _mm256_broadcast_sd(f + 2)));
    r3 = _mm256_add_pd(r3, _mm256_mul_pd(a14, _mm256_broadcast_sd(f + 3)));
    r4 = _mm256_add_pd(r4, _mm256_mul_pd(a14, _mm256_broadcast_sd(f + 4)));
    r5 = _mm256_add_pd(r5, _mm256_mul_pd(a14, _mm256_broadcast_sd(f + 5)));
    q0 = _mm256_add_pd(q0, _mm256_mul_pd(a5566, _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(f))));      // f1 f2 f1 f2
    q1 = _mm256_add_pd(q1, _mm256_mul_pd(a5566, _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(f + 2))));  // f3 f4 f3 f4
    q2 = _mm256_add_pd(q2, _mm256_mul_pd(a5566, _mm256_broadcast_pd(reinterpret_cast<const __m128d*>(f + 4))));  // f5 f6 f5 f6
  }
  _mm256_storeu_pd(S, r0);
  _mm256_storeu_pd(S + 6, r1);
  _mm256_storeu_pd(S + 12, r2);
  _mm256_storeu_pd(S + 18, r3);
  _mm256_storeu_pd(S + 24, r4);
  _mm256_storeu_pd(S + 30, r5);
  _mm256_storeu2_m128d(S + 10, S + 4, _mm256_permute4x64_pd(q0, 0xD8));
  _mm256_storeu2_m128d(S + 22, S + 16, _mm256_permute4x64_pd(q1, 0xD8));
  _mm256_storeu2_m128d(S + 34, S + 28, _mm256_permute4x64_pd(q2, 0xD8));
}
#endif

}  // namespace

// Processors other than x86-64 have no wide kernel: the generic one is theirs with no test at run time.
bool wide_block_kernel_available() {
#if OFFSHORE_PILES_X86_64
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
#else
  return false;
#endif
}

BlockKernel default_block_kernel() {
  return !kBuildForcesGeneric && wide_block_kernel_available() ? BlockKernel::wide : BlockKernel::generic;
}

std::string_view block_kernel_name(BlockKernel kernel) {
  return kernel == BlockKernel::wide ? "wide (AVX2, four sums to a register)" : "generic (two sums to a register)";
}

BlockKernel block_product(BlockKernel kernel, const double* A, const double* F, std::int32_t K,
                          std::span<double, 36> S) {
#if OFFSHORE_PILES_X86_64
  if (kernel == BlockKernel::wide && wide_block_kernel_available()) {
    wide_product(A, F, K, S.data());
    return BlockKernel::wide;
  }
#else
  (void)kernel;
#endif
  generic_product(A, F, K, S.data());
  return BlockKernel::generic;
}

}  // namespace terlan
