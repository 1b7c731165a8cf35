// The global interface equations: SOLVE1 assembles one 6 x 6 block row per support (BUILD) onto
// SCRATCH.18, factorises and solves them by block rows (SOLVER, factor rows on SCRATCH.19), checks the
// residual (ABMULT) and spreads the solution over the pile heads.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

void SOLVE1(TerlanContext& ctx);

}  // namespace terlan
