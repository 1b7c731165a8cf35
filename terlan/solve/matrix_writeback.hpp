// The write-back of the results to the matrix interface file (MD-file 1, JACK = 1): at the first
// increment of the first load vector the pointer table of AMDDISP, the DATE record of this program and the
// displacement matrix's entry in AMATRIX; at the last increment of every load vector one AMDDISP record
// per support (and, on the T-file route, per pile node) with the resulting displacements in the
// superstructure's axes. DATINF writes the DATE record.
#pragma once

#include <cstdint>
#include <span>

#include "terlan/model/run_context.hpp"

namespace terlan {

// The write-back part of PRT6 (pile_nodes false) and of PRT6_KDMR (true); nothing unless JACK = 1.
void write_back_displacements(TerlanContext& ctx, bool pile_nodes);

void DATINF(TerlanContext& ctx, std::span<char> path, std::int32_t& status);

}  // namespace terlan
