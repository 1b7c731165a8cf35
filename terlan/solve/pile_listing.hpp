// The results routine PRT6 of every increment: head stiffness print, interface output, the tables along
// each pile, the summary of pile solutions and the maxima.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void PRT6(TerlanContext& ctx);

}  // namespace terlan
