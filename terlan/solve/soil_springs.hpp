// Soil springs and pile/soil relative displacements of one iteration.
// RELDSP reads the next pile record from NFOLD into ctx.pilrec, brings the node's incremental soil
// displacements SDINC up to date (imposed part and, through MINSUM, the interaction part of MINDL.11),
// forms the pile/soil relative displacements and leaves in the record the relaxed secant springs KLAT1,
// KLAT2, KAXL, TORSTF, the directions of lateral movement LATSIN, LATCOS and the unrelaxed tip spring
// TIPSPR(2). Nothing is written back: the pile-head routine writes the record to NFNEW.
// STIFF gives the secant stiffness of one node's p-y, t-z or q-z curve (or of the elastic-soil springs
// when INTER >= 2) for a relative displacement increment; its message counters NOVSHT and NSTFWN and the
// values of its trace live in ctx.solution and are cleared at the first iteration of an increment line
// numbered 1. STIFF divides DRES, DINC (and QR for t-z and p-y) by the node diameter in place and
// multiplies them back only when it prints its trace.
// MINSUM recomputes SDINC of every node of a pile from the interaction records of MINDL.11 (NF11), which
// it reads in order: one header (pile, node, count) per node below the scour level, then the count source
// codes and nine values per source.
// Failure: a pile record that cannot be read, an interaction record of another pile or node, a failed
// read of an interaction record, a source code naming no point force 1..IFRC nor an element of a pile
// 1..NPH, an elastic soil spring that is not positive or not finite, and a failed message write end the
// run through the error end (IERR set, run code -1). Curve evaluations never fail.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void RELDSP(TerlanContext& ctx, std::int32_t IP);
void STIFF(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, double& DRES, double& QR,
           double& DINC, double& STF);
void MINSUM(TerlanContext& ctx, std::int32_t IP);

}  // namespace terlan
