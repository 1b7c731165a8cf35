// Support-node matching ZERJAC. At the start of a load vector (LVEC > 0) it clears the resulting head
// displacements and forces of every pile and the interaction node forces, and reads nothing.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void ZERJAC(TerlanContext& ctx);

}  // namespace terlan
