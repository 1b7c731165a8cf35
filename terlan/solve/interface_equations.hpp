// The global interface equations: SOLVE1 assembles one 6 x 6 block row per support (BUILD) onto
// SCRATCH.18, factorises and solves them by block rows (SOLVER, the factor rows kept in memory), checks the
// residual (ABMULT) and spreads the solution over the pile heads.
// Layout: a block row k holds the 6 rows of support k over the 6k columns of supports 1..k, column by column
// (element (r, c) at 6(c-1) + r); record k of SCRATCH.18 is block row k of the assembled matrix A (0
// integers and 36k reals), factor row k in EQUATION_WORK's EQFACT the same rows of its lower triangular
// factor L (A = L Lt). Every block left of the diagonal is on the file, also when it is zero. BUILD forms
// one block row at a time in EQWORK; SOLVER reads each into its place in EQFACT, where it is reduced to
// its factor row, so that the factor is in memory whole (at most 181800 values). SCRATCH.19 stays open
// and is only rewound: no step reads a factor row back from a file.
// Without a superstructure every pile with IFIX 0 or its own number is a support of its own, in pile order;
// group members follow their group head rigidly. With a superstructure (JACK <> 0) the supports are those
// of the support matching (NSUPRT, ISUPPL): block (i, k) of A is the superelement's condensed stiffness
// between the M-file nodes of supports i and k from AMDSTIFF on the matrix interface file (MD-file 1, the
// selected input), turned into the analysis axes as TRAN66t block TRAN66 unless NOPOS, with the head
// stiffness of the support's pile added on the diagonal. AMDSTIFF(matrix, I, J), I <= J, holds at element
// (l, m) the force at dof l of node J per unit displacement m of node I. The M-file node of support k is k
// on the pile-file route (BUILD) and NODE_COUPL(k) on the T-file route (BUILD_KDMR), where a record is
// taken transposed when the column's node is the higher. Both routes share one assembly. The
// superstructure's part of every block row is formed from the file at the first build of the run and held
// (EQUATION_WORK's superstructure rows, at most 181800 values) for every later build of the same matrix,
// route, axes and support nodes; the element and matrix records are still read at every build. Where
// that memory cannot be had, or while the matrix routines or the results layer trace their calls, a
// build forms its rows from the file.
// The 6 x 6 block products of the factorisation go through the block kernels (block_kernels.hpp): the
// wide one where the processor has it, unless the work arrays ask for the generic one.
// Every sum of products is taken in increasing order of its terms, as DOTACC takes it, so that a solution
// is the same to the last bit wherever it is computed.
// Failure: a failed read of the M-file, a missing stiffness entry in AMATRIX, a storage code other than 1
// or a block whose degrees of freedom are not 6 and 6 is reported through STSRPT under "BUILD" or
// "BUILD_KDMR" with the M-file path and ends the run (status 1 where the routine found the fault itself);
// a refused INSM11 or MULT10 call ends it with the call's status.
// A failed transfer on SCRATCH.18 writes the routine's location line on the listing (while it is open)
// and the message log and ends the run with the record service's status (with the write's status, under
// the routine's name, when one of the two refuses that line); a matrix that
// is not positive definite ends it with error 1410, 1420 or 1430 (SOLVER's STATUS 1, 2 or 3: the first of
// a zero or negative assembled diagonal, a reduced pivot <= 0, a reduced pivot below 1e-10 of its
// assembled value that holds). A line of the prints on the message log (the block rows with MISC(1) = 2,
// the residual line, the head values with MISC(7) = 1) that the log refuses ends the run with the write's
// status, under BUILD (BUILD_KDMR) or SOLVE1.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

using EquationRow = platform::OneBased<double, 3600>;     // EQWORK, FACROW
using EquationVector = platform::OneBased<double, 600>;   // EQLOAD, EQSOLN, EQRESI

void SOLVE1(TerlanContext& ctx);

// Writes the block rows on NF18 and fills EQLOAD (B = FIXLOD QINC - HLCORR of each support's pile); without
// a superstructure it sets NSUPRT. NF8 is not used.
void BUILD(TerlanContext& ctx, std::int32_t NF8, std::int32_t NF18, EquationRow& EQWORK, EquationVector& EQLOAD);

// The same for the T-file route: the superstructure blocks are addressed by the M-file nodes NODE_COUPL of
// the supports.
void BUILD_KDMR(TerlanContext& ctx, std::int32_t NF8, std::int32_t NF18, EquationRow& EQWORK,
                EquationVector& EQLOAD);

// Solves A X = B for X = EQSOLN (B = EQLOAD is copied into it first) from the block rows on NF18, the
// factor rows into EQFACT of the run's EQUATION_WORK (NF19 is only rewound, FACROW not used); STATUS 0 on success,
// 1, 2 or 3 for a matrix that is not positive definite (both files rewound, X partly reduced, EQWORK
// holding the failing row as far as it was reduced). NF14 and NF16 are the run's listing and message log:
// the line of a failed transfer goes to them through the message module, as every message line does.
void SOLVER(TerlanContext& ctx, std::int32_t NF18, EquationRow& EQWORK, std::int32_t NF19, EquationRow& FACROW,
            EquationVector& EQLOAD, EquationVector& EQSOLN, std::int32_t N6, std::int32_t& STATUS,
            std::int32_t NF14, std::int32_t NF16);

// EQRESI := A EQSOLN from the block rows on NF18; NF14 and NF16 as for SOLVER.
void ABMULT(TerlanContext& ctx, std::int32_t NF18, EquationRow& EQWORK, EquationVector& EQSOLN,
            EquationVector& EQRESI, std::int32_t N6, std::int32_t NF14, std::int32_t NF16);

// S = sum over j = 1..N of X(1 + (j-1) INCX) Y(1 + (j-1) INCY), in increasing j (0 when N < 1);
// Z := S when K = 0, else Z := K S + Z. X and Y point at the first elements; the caller guarantees that
// every element reached lies in its array.
void DOTACC(const double* X, const double* Y, double& Z, std::int32_t INCX, std::int32_t INCY, std::int32_t N,
            std::int32_t K);

}  // namespace terlan
