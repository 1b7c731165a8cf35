// Soil values at the nodes of a pile and the springs below its tip.
// PILTIP derives, for the pile whose record is in memory (ctx.pilrec), the transformation between global
// and pile axes (TRMAT, TRMATT of PILGEO), the six tip springs (TIPSPR of the record) and the three tip
// factors (TIPFAC of PILGEO). SDISPN fills the imposed soil displacements (SDIMP, pile axes), the open-hole
// gaps and largest lateral displacements of the nodes (GAPND, DMAXND) and the distributed weight loads of
// the elements (ELLOAD).
// Both read NEL, ICTIP, NSDSP, the accelerations and the constants of RUNCOM, the scour level SCOURL, the
// node coordinates of PILGEO, the section table SECTAB and the soil data SOILCV.
// Failure: the numbered checks go through ERRMSG (which sets IERR := 1). A zero soil modulus at the tip and
// a pile of zero length end the run at once; bad section or soil values (510, 520, 530) end it after all
// three are reported; 540 leaves IERR set and the routine completes; 560 is a warning that leaves IERR as
// it was before its message. A line that the listing or the message log refuses ends the run at once
// with the write's status. Every end of the run is the error end of TERLA1 (run code -1).
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void PILTIP(TerlanContext& ctx, std::int32_t IP);
void SDISPN(TerlanContext& ctx, std::int32_t IP);

}  // namespace terlan
