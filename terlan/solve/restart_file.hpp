// The restart file RESTART.17 (unit NF17): RSTART(1) reads the stored state, any other MODE stores it.
// The file is an unformatted sequential record file of the platform record module (each record framed by
// its byte count), 32-bit integers, 64-bit reals and an 80-character text, little-endian:
// - record 1: TITLE (80 characters), NPH, NEL(1..NPH);
// - per pile i = 1..NPH: 12 reals (DSPRES(i, c), FRCRES(i, c)), c = 1..6; then three records of 50 reals,
//   NODFRC(i, e, k) for e = 1..50, one per component k = 1, 2, 3;
// - per pile with elements, for n = 1..51: a node record of 22 reals, (NDSRES(k, n), DSPNEW(k, n)) for
//   k = 1..6, (SDRES(1, n), GAPND(n)), (SDRES(2, n), DMAXND(n)), (SDRES(3, n), ELSTRS(n)), SOLRES(1..4, n);
//   after node record n for n = 1..50 an element record of 12 reals, ELFRES(1..12, n).
// So a pile with elements always has 101 node and element records, whatever its number of elements: the
// values of nodes beyond 51 and elements beyond 50 are not kept, and a read leaves them as the pile record
// holds them.
// A read restores the incremental values of the stored run and, when the units digit of ISTART is 2, also
// its resulting values; otherwise the resulting values start from zero (those of the head, and of the
// nodes 1..NEL + 1 and elements 1..NEL of every pile record).
// Failure: every record is read at its exact length. A unit that is not open, a file that ends early or a
// record of another length, a different number of piles (910, checked before any element count is taken),
// different element counts (920, every pile reported first), a pile record that cannot be read or written
// and a failed write on NF17 are reported on NF14 and NF16 and end the run with a non-zero status; so
// does a refused line of the listing that reports the store or the read done.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void RSTART(TerlanContext& ctx, std::int32_t MODE);

}  // namespace terlan
