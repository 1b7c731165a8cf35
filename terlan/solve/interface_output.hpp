// The interface output file INTERF.15 of the results routine: head values and pile records of the
// increment, as the thousands digit of IPRT3 asks.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void write_interface_output(TerlanContext& ctx);

}  // namespace terlan
