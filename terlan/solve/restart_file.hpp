// The restart file RESTART.17: RSTART(1) reads the stored state, any other MODE stores it.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void RSTART(TerlanContext& ctx, std::int32_t MODE);

}  // namespace terlan
