// Convergence test, relaxation and update of the pile records.
// PROCSS(pile) runs once per pile with elements in the second half of every iteration, on the pile record
// that the head routine's mode 2 left in memory (ctx.pilrec): it counts the pile's nodes outside the
// convergence criterion in ICONV, forms the second order moment terms when ISECM asks for them, relaxes the
// node displacements (MISC(3) per cent) and the interaction node forces (MISC(4) per cent), prints the node
// trace of MISC(10) and writes the record to NFNEW.
// UPDATE runs once per closed increment: every pile record with elements is read from NFOLD, the
// increment's forces, displacements and soil reactions are added to the resulting values, the gap and the
// combined element stress are renewed, and the record is written to NFNEW; then the head arrays add their
// increments. The driver rewinds and swaps the two pile data files around both.
// Within an increment DSPOLD holds the last computed (unrelaxed) node displacements and DSPNEW the relaxed
// ones the next iteration starts from; UPDATE leaves DSPOLD at zero.
// Failure: a failed read or write of a pile record prints " ERROR OCCURED IN SR/PROCSS    PILE,LOCATION ="
// (or SR/UPDATE) with the pile and the location on the listing and the message log and ends the run through
// the error end with the record service's status.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void PROCSS(TerlanContext& ctx, std::int32_t pile);
void UPDATE(TerlanContext& ctx);

}  // namespace terlan
