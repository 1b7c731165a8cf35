// Pile records from the pile data file PILE.07 (unit NF7).
// PILEIN reads the head of the file: the title, the counts and the cross-section table SECTAB. CRNF12
// reads the per-pile records, fills the node coordinates of PILGEO and the pile codes NEL, IFIX, ICTIP and
// IGROUP of RUNCOM, builds one pile record PILREC per pile with elements (layers, p-y diameters, tip
// springs, soil values, weight loads) and writes it to both pile data storage files NF12 and NF13.
// Invariants: every record of PILE.07 is read at the size its layout states; nothing read from the file
// is stored beyond a table (a pile count, element count or section count outside its table is reported
// and its records are not stored); the pile record is all zeros before each pile is built, so that no
// value of one pile reaches the record of the next; piles without elements write no record.
// Failure: the data checks (280, 290, 410-490) go through ERRMSG and set IERR := 1; every check of a pile
// is reported before the run ends. A read failure of PILE.07, a node below the last soil layer and a
// failing write end the run at once. Every end is the error end of TERLA1 (run code -1, IERR non-zero).
// 470 is reported after all piles; TERLA1 ends the run when IERR is then set.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void PILEIN(TerlanContext& ctx);
void CRNF12(TerlanContext& ctx);

}  // namespace terlan
