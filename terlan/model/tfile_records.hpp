// The pile records of the T-file route: CRNF12_KDMR builds one pile record per pile with elements from
// the model PILEIN_KDMR read and the special values of the T-file, writes it to both pile data storage
// files and releases the route's work arrays (all but the node coordinate tables).
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void CRNF12_KDMR(TerlanContext& ctx);

}  // namespace terlan
