// The pile records of the T-file route: CRNF12_KDMR builds one pile record per pile with elements from
// the model PILEIN_KDMR read (NEL, IFIX, node coordinates, section rows, the elements' own temperature
// strains) and the special values of the T-file (TINFO1, STFRCDIS), writes it to both pile data storage
// files and releases the route's work arrays: all of PILEIN_KDMR's but the node coordinate tables XYZG,
// XYZ and XYZG_COUPL, which stay for the run, and all of TINFO1's.
// Invariants: the pile record is all zeros before each pile is built; the work arrays are released on
// every way out, also when the run ends inside.
// Failure: the checks 420-490 as CRNF12 makes them (ERRMSG, IERR := 1; the pile in hand is finished
// first); a failed selection of the T-file, a negative status of TINFO1, STFRCDIS or GETCONAT and a
// failure of PILTIP or SDISPN end the run after their report; a positive status of TINFO1 (a warning it
// printed) goes on. A failing write prints its line and returns with IERR set, and so does the head-level
// check 470 (whose tolerance is TOLCON times the diameter of the pile's first element): TERLA1 ends the
// run then.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void CRNF12_KDMR(TerlanContext& ctx);

}  // namespace terlan
