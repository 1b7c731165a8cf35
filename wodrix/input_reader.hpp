// Input reader of the pile-model generator.
// READPI copies WODRIX.INP without comment lines to WODRIX.TMP and reads from the copy the label line and
// the CONTROL, MATERIAL TYPES, CROSS SECTION TYPE DATA, PILE SEGMENT TYPE DATA, PILE GEOMETRY (with its
// segment and tip/fix tables) and SPECIAL PILE NODE VALUES sections into PILCTL, scaled to consistent
// units; omitted sections and piles are interpolated.
// LINCNT counts the lines of the copy read so far, physical continuation lines included, so that the
// report of the last lines ends on the failing line.
// Failure: the first refused line writes its message and the report of the last lines read, then
//   IERR = 1; values stored before it stay.
#pragma once

#include "wodrix/pilctl.hpp"

namespace wodrix {

void READPI(WodrixContext& wc);

}  // namespace wodrix
