// The increment summary PRTSUM on the listing.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void PRTSUM(TerlanContext& ctx);

}  // namespace terlan
