// Curve modification of the soil-curve generator.
// MODIFY removes the resistance above the local scour bottom, applies the p-y, t-z and q-z modification
// values of every layer and diameter (diameters outer, layers inner), extends every curve to all 23 slots
// in steps of 1.0 and checks that the displacements increase.
// Invariant afterwards: every count of CRVTAB is 23 (for the curves processed).
// Failure: writes its message on NFMSG, sets IERR = 1 and returns at once.
#pragma once

namespace burmet {

struct BurmetContext;

void MODIFY(BurmetContext& ctx);

}  // namespace burmet
