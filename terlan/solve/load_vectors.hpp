// The load-vector routine LOAD: the current load vector's increments, keep code and factors, the fixed
// interface loads from LOAD.09, the loads of grouped piles moved to their group head, the restart of the
// resulting head values, the load-vector heading and the restart read.
// LOAD.09 on NF9 is read vector by vector across the run and rewound only at the first load vector. Per
// vector: a label record of 80 bytes, a count record of 4 bytes and as many pile records of 4 + 48 bytes
// (pile number, six loads) as the count; a record of any other length is a read error. The print switch
// of the fixed loads (RUNCOM fixed_load_print) is taken from SUBMODE at the first load vector, which is
// then set to 0.
// Failure: every fault ends the run with a non-zero exit status, through the error end of the run
// control: an end of file or a failed read of NF9 (" **** SR/LOAD : END-OF-FILE AT UNIT "9"", " **** SR/LOAD
// : ERROR TRYING TO READ FILE "9""; the status the record layer gave, 1 for a record of the wrong length),
// a count other than NLPH (error 820), a pile number outside 1..NPH (IERR 1), a refused INSM11 call (its
// status) and a line the listing or the message log refuses (its status).
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

void LOAD(TerlanContext& ctx);
// The same for the T-file route: the superstructure loads are addressed by the M-file node of each support.
void LOAD_KDMR(TerlanContext& ctx);

// The turning matrix TRAN66: COS in rows and columns 1-3 and again in 4-6, zero elsewhere, built by two
// INSM11 insertions; status is INSM11's (0 on success).
void build_tran66(TerlanContext& ctx, platform::OneBased<double, 6, 6>& TRAN66, std::int64_t& status);

// Our own helper for LOAD (and tests): whether load vector LC reads the restart values (RSTART(1)): not
// when LC > 1 and KEEP = 1 (the vector goes on from the previous one), else when ISTART is neither 0 nor
// 10 (a restart file was given for reading).
bool restart_read_at_load(std::int32_t LC, std::int32_t KEEP, std::int32_t ISTART);

}  // namespace terlan
