// The interface output file INTERF.15 of the results routine (unit NF15): head values and pile records of
// the increment, as the option T = IPRT3 / 1000 asks (1 head values, 2 pile records, 3 both; any other
// value writes nothing). No program of the system reads the file; it is an output for other tools.
//
// Layout: direct access, unformatted, records of 256 four-byte words (1024 bytes); every byte of a record
// behind the values written into it is zero, and records not yet written read as zeros.
// - record 1: bytes 1-80 the second title line TITLE2, 81-160 the third TITLE3 (blank-padded ASCII),
//   161-164 the load vector LVEC, 165-168 the increment NINC (32-bit little-endian integers);
// - record 1 + j, j = 1..NPH: the 12 values DSPRES(j, k), FRCRES(j, k) for k = 1..6 in that order
//   (64-bit little-endian reals), the resulting head displacement and force of pile j in global axes.
//   Record 1 and the head records are rewritten at every increment with T = 1 or 3;
// - pile records: with T = 2 or 3, the pile record PILREC of every pile with elements, in pile order, in
//   the blocked form of the pile data storage files (113 direct-access records per pile). The record
//   pointer of NF15 starts at NPH + 2 when the file opens, whatever T is then, and the records of each
//   increment follow those of the one before: head records and pile records never overlap, and no pile
//   record is overwritten.
//
// Lifecycle: the file is opened ("NEW": an existing INTERF.15 is kept as INTERF.15.bak) at the first
// increment that asks for it, once per run (ctx.nf15_open). A failed open is reported on NF16, IERR is set
// back to 0 and the file is left out for the rest of the run (ctx.nf15_disabled); the run goes on.
// Failure: a pile record that cannot be read from NFOLD (location 1), a pile record that cannot be written
// (location 2) or a head record that cannot be written (location 3, with pile 0 for record 1) prints
// " ERROR OCCURED IN SR/" + routine + "    PILE,LOCATION =" on NF14 and NF16 and ends the run with the
// failing status; routine is the results routine that writes the file ("PRT6", or "PRT6_KDMR" on the T-file
// route).
#pragma once

#include <string_view>

#include "terlan/model/run_context.hpp"

namespace terlan {

void write_interface_output(TerlanContext& ctx, std::string_view routine);

}  // namespace terlan
