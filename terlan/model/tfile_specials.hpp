// The special node values of the T-file route. TINFO1 reads once the springs to ground, the nodal loads of
// load case 1 and the boundary conditions with their prescribed displacements into
// TerlanContext::route.specials; STFRCDIS fills the springs, loads and prescribed displacements of the
// nodes of one pile in the pile record in memory. Both leave their result in IERR.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void TINFO1(TerlanContext& ctx);
void STFRCDIS(TerlanContext& ctx, std::int32_t& pile, std::int32_t& NEL);

}  // namespace terlan
