// The load-vector routine LOAD: the current load vector's increments, keep code and factors, the fixed
// interface loads from LOAD.09 and from the superstructure's load vectors on the M-file (MD-file 1, which
// the caller leaves selected), the loads of grouped piles moved to their group head, the restart of the
// resulting head values, the load-vector heading and the restart read.
// LOAD.09 on NF9 is read vector by vector across the run, through its record module
// (terlan/model/load_file.hpp, which gives its layout), and rewound only at the first load vector; the run
// control has counted its load vectors at its open, so that a file that holds fewer than NUMVEC ended the
// run there. The print switch
// of the fixed loads (RUNCOM fixed_load_print) is taken from SUBMODE at the first load vector, which is
// then set to 0.
// With a jacket, support k = 1..NLPH takes the AMDLOAD record (load-vector matrix, k, LC) of the M-file,
// turned into the analysis axes by TRAN66 transposed unless NOPOS, into FIXLOD of its pile ISUPPL(k); a
// missing record is a zero load. Without a load-vector matrix in AMATRIX the M-file adds nothing (a
// warning). LOAD_KDMR is the same routine for the T-file route: its texts name "LOAD_KDMR", it addresses
// AMDLOAD by the M-file node NODE_COUPL(k) of support k and clears the results through ZERJAC_KDMR.
// Failure: every fault ends the run with a non-zero exit status, through the error end of the run
// control: an end of file or a failed read of NF9 (" **** SR/LOAD : END-OF-FILE AT UNIT "9"", " **** SR/LOAD
// : ERROR TRYING TO READ FILE "9""; the status the record layer gave, 1 for a record of the wrong length),
// a count other than NLPH (error 820), a pile number outside 1..NPH (IERR 1), a refused INSM11 or MULT10
// call (its status), a line the listing or the message log refuses (its status), a failed read of the
// M-file or a load record without six degrees of freedom (STSRPT with the M-file path; the results
// layer's status, -1 for the degrees of freedom), and more loaded piles than supports
// (" **** SR/LOAD : MORE LOADED PILES THAN SUPERSTRUCTURE SUPPORTS", IERR 1).
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

void LOAD(TerlanContext& ctx);
void LOAD_KDMR(TerlanContext& ctx);

// The turning matrix TRAN66: COS in rows and columns 1-3 and again in 4-6, zero elsewhere, built by two
// INSM11 insertions; status is INSM11's (0 on success).
void build_tran66(TerlanContext& ctx, platform::OneBased<double, 6, 6>& TRAN66, std::int64_t& status);

// Our own helper for LOAD (and tests): whether load vector LC reads the restart values (RSTART(1)): not
// when LC > 1 and KEEP = 1 (the vector goes on from the previous one), else when ISTART is neither 0 nor
// 10 (a restart file was given for reading).
bool restart_read_at_load(std::int32_t LC, std::int32_t KEEP, std::int32_t ISTART);

}  // namespace terlan
