// The pile model from the pile input interface file (T-file, MD-file 2): PILEIN_KDMR fills the pile
// geometry, the cross-section table, the pile counts and connections of RUNCOM, the supports (with dummy
// piles for piles fixed to a structure node), the description line PFDESC and the tables of
// TerlanContext::route.model, every one of them a heap work array under its own name.
// Elements of one material, geometry and attribute set share one section row, whose temperature strain is
// that of the element that made it; TEMP_STRAIN keeps every element's own (its temperature times its
// material's expansion) for the pile records.
// Failure: it ends the run itself on every error (the error end, run code -1): a failed reader call is
// reported by STSRPT with the T-file path and the reader's status, a number from the file that the tables
// cannot take (more than 100 piles or section rows, a section or material number without its record,
// invalid material or pipe values, a node, element or connection number outside the file's records, a
// pile concept without beam elements) and a connection error by ERRWRN, a failed allocation by the
// allocation report under the array's name; the accessors print their own messages.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void PILEIN_KDMR(TerlanContext& ctx);

}  // namespace terlan
