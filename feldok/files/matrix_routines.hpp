// Dense matrix routines of the library: INSM11 puts a submatrix into a larger matrix (or adds it there),
// MULT10 forms a matrix product with transposes, accumulation and sign chosen by one option number.
// Matrices are double-precision and stored column by column with a leading dimension equal to their
// number of rows: element (i, j) of a matrix of m rows is value (j-1)*m + i of its span.
// INSM11 goes through the BLAS (copy and update of columns, which take no work buffer). The options of
// MULT10 below 20 in magnitude are formed by the library's own loops, each element as the BLAS general
// product forms it (the terms fused into the sum in the order of the inner dimension): the BLAS product
// itself needs a work buffer, and under a tight address-space limit it never returned. The options 21 to
// 24 and 31 to 34 (either sign), whose result is symmetric, go through the library's own column-update
// kernel, which forms only the lower triangle with the diagonal and then copies it into the upper triangle.
// use_one_blas_thread keeps the BLAS on the calling thread.
// Traces: with the print switch IPSW01 above 0 the entry (and INSM11's way out) is written to IW.
// Failure: a refused call changes no matrix, sets the caller's status IERR to -1 and writes its report to
//   IW whatever IPSW01 is; a successful call leaves IERR as it was (a caller that tests it clears it
//   first). A line that cannot be written to IW gives -1 as well. A span shorter than the matrix its
//   counts describe is a fault of the caller and ends the run with an internal-error message.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// The status of a refused call.
inline constexpr std::int64_t kMatrixCallRefused = -1;

// A (MA x NA) into B (MB x NB) with A(1, 1) at B(IB, JB): IOP 0 replaces that block of B, 1 adds A to
// it, -1 subtracts A from it.
void INSM11(FileSystemContext& fs, std::span<const double> A, std::span<double> B, std::int32_t MA,
            std::int32_t NA, std::int32_t MB, std::int32_t NB, std::int32_t IB, std::int32_t JB, std::int32_t IOP,
            std::int64_t& IERR);

// C (MC x NC) from op(A) (MC x L) times op(B) (L x NC), L the inner dimension. The last digit d of |IOP|
// chooses the form: 1 A.B, 2 At.B, 3 A.Bt, 4 At.Bt (below 20 every other digit is A.B). |IOP| 0 to 9 sets
// C, 10 to 19 adds to C; 21 to 24 set and 31 to 34 add a symmetric result (MC = NC); a negative IOP
// negates the product. A used transposed is stored L x MC, B used transposed NC x L.
void MULT10(FileSystemContext& fs, std::span<const double> A, std::span<const double> B, std::span<double> C,
            std::int32_t L, std::int32_t MC, std::int32_t NC, std::int32_t IOP, std::int64_t& IERR);

// Holds the BLAS to the calling thread for the rest of the process: the products of the matrix routines
// are far too small to gain from worker threads. Called once, at the start of a program that uses them.
void use_one_blas_thread();

}  // namespace feldok
