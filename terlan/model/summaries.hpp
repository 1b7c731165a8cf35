// Input and capacity summaries of the analysis: PRT2 prints, each on a page of its own (PAGEHD), the
// summaries the start condition output code IPRT1 asks for on the listing NF14, and computes the axial
// capacity of every pile from its t-z and q-z curve summaries.
// IPRT1 is taken digit by digit: U = units, T = tens, H = hundreds, M = IPRT1 / 1000.
// - U: pile geometry with tip codes, cross sections with yield stresses, special pile tip data (when a
//   pile has tip code 3) and the axial capacities;
// - H: soil layers with their curve summaries, p-y diameters, scour line and the Mindlin soil modulus;
// - M with NSDSP > 0: the specified soil displacements;
// - IFRC > 0, whatever the code: the single point forces.
// T prints nothing here: PRT2 leaves SUBMODE = 1 when T is not 0, else 0, as the fixed-load print switch of
// the first load vector.
// The pile records are read from NFOLD in pile order, one at a time into ctx.pilrec; NFOLD is rewound
// before and after each pass over them.
// Failure: a pile record that cannot be read prints the location message (location 1 in the geometry pass,
// 2 in the tip-data pass) on NF14 and NF16 and ends the run (RUNTRC -1); a line the listing refuses is
// reported on NF16 and ends the run with its status.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

void PRT2(TerlanContext& ctx);

// The axial capacity of one pile: its seven values in the order self weight, skin friction in compression
// and (as a magnitude) in tension, tip resistance in compression and in tension, and the resulting
// capacities SFC + TC - SW in compression and SW + |SFT| + TT in tension.
using AxialCapacity = platform::OneBased<double, 7>;

// Our own helper of PRT2 (and tests): the axial capacity of pile i with elements from its record rec, its
// node levels, its scour level and the soil curve summaries.
AxialCapacity axial_capacity(const TerlanContext& ctx, std::int32_t i, const PILREC& rec);

}  // namespace terlan
