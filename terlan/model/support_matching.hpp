// Support-node matching ZERJAC. At the start of a load vector (LVEC > 0) it clears the resulting head
// displacements and forces (DSPRES, FRCRES) of every pile 1..NPH and the interaction node forces NODFRC of
// its nodes 1..100, so that the load vector starts from an unloaded state; it reads nothing and cannot
// fail. The reading of the superstructure (LVEC = -1) and the matching of its supports (LVEC = 0) are not
// part of this build: for LVEC <= 0 ZERJAC changes nothing.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void ZERJAC(TerlanContext& ctx);
void ZERJAC_KDMR(TerlanContext& ctx);

}  // namespace terlan
