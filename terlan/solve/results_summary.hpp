// The increment summary PRTSUM on the listing NF14, at the end of every increment after the pile records
// are updated: whether the increment converged, the last equation residual (MISC(1) = 1), and, as the
// digits of IPRT2 ask, the tables of resulting and incremental head displacements and forces of every
// pile in global axes. Digit by digit: units the resulting displacements, tens the resulting forces and
// their resultant, hundreds the incremental displacements, IPRT2 / 1000 (any value other than 0) the
// incremental forces and their resultant.
// The resultant sums the head forces about the origin over the piles that are not their own group head
// (IFIX(i) <> i), so that a load carried by a group's members is not counted again at its dummy head.
// Keeps nothing between calls; writes only to the listing. Failure: a line the listing refuses is reported
// on the message log and ends the run with the write's status (it does not return).
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void PRTSUM(TerlanContext& ctx);

}  // namespace terlan
