// The pile model from the pile input interface file (T-file, MD-file 2): PILEIN_KDMR fills the pile
// geometry, the cross-section table, the pile counts and connections of RUNCOM, the supports (with dummy
// piles for piles fixed to a structure node), the description line PFDESC and the tables of
// TerlanContext::route.model. It ends the run itself on every error.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void PILEIN_KDMR(TerlanContext& ctx);

}  // namespace terlan
