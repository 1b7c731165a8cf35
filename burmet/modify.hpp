// Curve modification of the soil-curve generator.
// MODIFY removes the resistance of soil taken away by local scour, applies the P-Y, T-Z and Q-Z
// modification values (scaling, gap, cap, end points), extends every curve to all 23 slots and checks that
// the displacements of every curve increase. Diameters outer, layers inner.
// Failure: writes its message on the message unit, sets IERR = 1 and returns at once.
#pragma once

namespace burmet {

struct BurmetContext;

void MODIFY(BurmetContext& ctx);

}  // namespace burmet
