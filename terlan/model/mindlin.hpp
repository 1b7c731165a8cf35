// Mindlin interaction values of the analysis: the soil displacement at every pile node below its scour
// level caused by a unit force at the middle of every nearby pile element and at every single point force.
// MINFLU is the kernel: an elastic half-space of Mindlin type whose modulus grows linearly with depth.
// MINDL1 writes the values of the whole model to MINDL.11 (unit NF11) through the blocked record store,
// for every pile k = 1..NPH with elements and every node i whose level is at least EPS below SCOURL(k), in
// this order: a header record of 3 integers (k, i, J) and, when J > 0, an entry record of J integers (the
// source codes, encode_source(l, m) for element m of pile l, f for point force f) and 9 J reals (entry j's
// nine values at 9(j-1) + v, value 3(k-1) + m being displacement m per unit force k in global axes, already
// multiplied by fac = 0.125 (1 + nu) / (PI (1 - nu))). Source codes are read back with decode_source
// (terlan/model/source_code.hpp), which also tells element 100 of a pile from the next pile. The records of a
// pile's nodes go to the file together when the pile is done (and before any error of a later node is
// reported), in one call of the record store: the file, the record pointer and every message are as after
// one write per record.
// Failure: MINFLU returns a status (0 values computed; 3 source and field closer than DMIN, 9 RATIO above
// 100, 8 RATIO below 0.01, 7 field depth, 6 source depth, 5 modulus gradient, 4 mudline modulus negative,
// 2 NU above 0.5, 1 NU negative, 10 both moduli E0 and E1 zero; tested in that order) and leaves G as it was
// unless the status is 0.
// MINDL1 ends the run through the analysis' error end on error messages 610, 625, 630, 640 and 660 and on a
// failed write of NF11.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// Z1 source depth below the mudline, (DX, DY) horizontal offset field minus source, Z2 field depth, E0 the
// modulus at the mudline, E1 its gradient with depth, RATIO vertical over horizontal modulus, NU Poisson's
// ratio, DMIN the smallest admissible distance. G(3(k-1)+m): displacement m per unit force k, before fac.
void MINFLU(double Z1, double DX, double DY, double Z2, double E0, double E1, double RATIO, double NU, double DMIN,
            platform::OneBased<double, 9>& G, std::int32_t& IST);

// Writes MINDL.11 for the whole model and prints one line per field pile on NF16; NF11 is rewound before
// and after. Returns only on success.
void MINDL1(TerlanContext& ctx);

}  // namespace terlan
