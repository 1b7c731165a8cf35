// The 6 x 6 block products of the factorisation of the interface equations, in two kernels: the generic
// loop, two sums to a register, which every processor runs, and the wide kernel, four sums to a
// register with all 36 sums held at once, for x86-64 processors with 256-bit registers (AVX2; other
// processors have the generic one only). The factorisation takes the wide kernel where the processor has it, unless its work arrays ask for the generic one (a
// test seam: no input or option of the program sets it), and the generic one everywhere in a build
// configured with OFFSHORE_PILES_GENERIC_BLOCK_KERNEL, so that the whole suite can run on each.
// A block product continues each of the 36 sums S(m, j), m, j = 1..6, by the terms A(m, k) F(j, k) for
// k = 1..K in increasing k, where A and F are block rows (6 rows, column by column: element (r, k) at
// 6(k-1) + r) and S(m, j) lies at 6(j-1) + m. Each product is rounded and then added to its own sum (no
// fused multiply-add), one term after the other: each sum is the one a plain loop over k gives, and the
// two kernels give the same bits.
// Failure: none. The caller guarantees 6K values in A and F.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace terlan {

enum class BlockKernel : std::int32_t { generic = 0, wide = 1 };

// Whether this processor runs the wide kernel.
bool wide_block_kernel_available();

// The kernel the block products take unless the generic one is asked for: the wide one where the
// processor has it and the build does not force the generic one.
BlockKernel default_block_kernel();

std::string_view block_kernel_name(BlockKernel kernel);

// S(m, j) += sum over k = 1..K of A(m, k) F(j, k), as above, with the kernel asked for (the generic one
// when the wide one is asked for on a processor without it). Returns the kernel that ran.
BlockKernel block_product(BlockKernel kernel, const double* A, const double* F, std::int32_t K,
                          std::span<double, 36> S);

}  // namespace terlan
