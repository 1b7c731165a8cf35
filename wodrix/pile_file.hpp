// Pile data file writer of the pile-model generator.
// PILE.07, unformatted sequential, on unit NFPILE:
//   1 label (80 characters); 2 NUMPIL, NUMCRS (int32); 3 per section its 15-value row (float64);
//   per pile: 4 NP, IFIX, NEL, ICTIP (int32); 5, 6, 7 x, y, z of nodes 1..NEL+1 (float64);
//   8 eighteen records of NEL+1 float64: per component k = 1..6 springs, loads, soil displacements;
//   only when NEL > 0: 9 per element diameter, length (float64 pairs); 10 per element section number
//   (int32) and temperature strain (float64), 12 bytes a pair without padding.
// Failure: a special row whose last node lies beyond the pile's tip (IERR = 1), soil displacements at a
//   dummy pile without springs (IERR = 2), or a failed write (IERR = 1) stop the writer at once; the file
//   then ends after the records already written.
#pragma once

#include "wodrix/pilctl.hpp"

namespace wodrix {

void SAVE_WDRX(WodrixContext& wc);

}  // namespace wodrix
