// Pile-head stiffness and pile groups of the analysis.
// HEADST condenses a pile with elements to its head: in mode 1 (before the interface equations) it solves
// the pile from the tip for zero and for perturbed tip values, keeps the transfer values HTRA, HTRT and
// the lateral transfer (U0, F0, A, B, AINV) in the pile record, forms the head stiffness HK and load
// correction HL in pile axes (head force F = HK U + HL) and hands them to HEADGL; in mode 2 (after them)
// it solves the pile again for the tip values that give the head displacements found, and checks that the
// pile reproduces them. HEADGL turns HK and HL into global axes (HSTIFF, HLCORR of HEADVL); GRPSUM sums
// the piles fixed to a group head into the head's own stiffness and load correction.
// Mode 1 reads the record in memory and writes it to NFNEW; mode 2 reads it from NFOLD and leaves the
// solution in memory. The head force mismatch warning of mode 2 appears once per run
// (SolutionState::head_force_warned); a head displacement mismatch is repeated once per call with the
// detailed prints on, and a second mismatch ends the run.
// Failure: error messages 1010 (lateral transfer not invertible or inaccurate), 1020 and 1030 (no axial or
//   torsional transfer), 1040 (head stiffness diagonal not positive) and 1050 (head displacement
//   mismatch, on its repetition), a failed transfer of the pile record, and a line of the prints or the
//   warning that the listing or the message log refuses (with the write's status, under HEADST), end the
//   run through the error end. GJINV only returns its status.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// MODE 2 runs mode 2, any other value mode 1.
void HEADST(TerlanContext& ctx, std::int32_t IP, std::int32_t MODE);

// The inverse of the leading N x N part of A (N <= 4) by Gauss-Jordan elimination with partial pivoting;
// NW, the width of the work matrix, must be 2N. IST: 0 done, 1 NW not 2N, 2 the largest pivot candidate
// of a column not above 1e-30 in magnitude, otherwise 3 x the number of entries of A x AINV - I of
// magnitude 0.001 or more.
void GJINV(std::int32_t N, std::int32_t NW, const platform::OneBased<double, 4, 4>& A,
           platform::OneBased<double, 4, 4>& AINV, std::int32_t& IST);

// HK and HL of the pile record in memory into HSTIFF(IP) and HLCORR(IP).
void HEADGL(TerlanContext& ctx, std::int32_t IP);

// C = A x B.
void MUL66(const platform::OneBased<double, 6, 6>& A, const platform::OneBased<double, 6, 6>& B,
           platform::OneBased<double, 6, 6>& C);

// The head stiffness and load correction of every pile without elements.
void GRPSUM(TerlanContext& ctx);

}  // namespace terlan
