// The restart file RESTART.17 (unit NF17): RSTART(1) reads the stored state, any other MODE stores it.
// The file is an unformatted sequential record file of the platform record module (each record framed by
// its byte count), 32-bit integers, 64-bit reals and an 80-character text, little-endian:
// - record 1: TITLE (80 characters), NPH, NEL(1..NPH);
// - per pile i = 1..NPH: 12 reals (DSPRES(i, c), FRCRES(i, c)), c = 1..6; then three records of 50 reals,
//   NODFRC(i, e, k) for e = 1..50, one per component k = 1, 2, 3;
// - per pile with elements, for n = 1..51: a node record of 22 reals, (NDSRES(k, n), DSPNEW(k, n)) for
//   k = 1..6, (SDRES(1, n), GAPND(n)), (SDRES(2, n), DMAXND(n)), (SDRES(3, n), ELSTRS(n)), SOLRES(1..4, n);
//   after node record n for n = 1..50 an element record of 12 reals, ELFRES(1..12, n);
// - after the last of these, per pile with more than 50 elements, in pile order: the element record of
//   element 51, the node record of node 52, element 52, ..., element NEL, node NEL + 1 (so that with the
//   pile's records above they run element after node through the whole pile), then three records of
//   NEL - 50 reals, NODFRC(i, e, k) for e = 51..NEL, one per component k = 1, 2, 3.
// So the file keeps every node and element of every pile; a file of piles of at most 50 elements has the
// first three parts only, and a reader of those parts reads any file. A file that ends where the records
// of the longer piles should begin (one written when only the first three parts were kept) is read as it
// stands: each such pile is named in a warning on NF14 and NF16, and its nodes beyond 51, elements beyond
// 50 and their NODFRC keep the values the pile record and the run hold before the read.
// A read restores the incremental values of the stored run and, when the units digit of ISTART is 2, also
// its resulting values; otherwise the resulting values start from zero (those of the head, and of the
// nodes 1..NEL + 1 and elements 1..NEL of every pile record).
// Failure: every record is read at its exact length, and the whole file is read before any pile record
// changes. A unit that is not open, a file that ends early (anywhere but where the records of the longer
// piles begin) or a record of another length, a different number of piles (910, checked before any
// element count is taken), different element counts (920, every pile reported first), a pile record that
// cannot be read or written and a failed write on NF17 are reported on NF14 and NF16 and end the run with
// a non-zero status; so does a refused line of the listing that reports the store or the read done, or
// of the warning.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void RSTART(TerlanContext& ctx, std::int32_t MODE);

}  // namespace terlan
