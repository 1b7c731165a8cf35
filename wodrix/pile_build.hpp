// Pile model build of the pile-model generator.
// BUILD_WDRX forms the 15-value row of every cross section and, pile by pile in increasing order, the
// elements and nodes of each pile: from its segment list, as a copy of an earlier pile, or as a dummy pile
// with its head node only.
// Invariants: a pile never holds more than 100 elements (101 nodes).
// Failure: a pile length error or an element total above 100 stops the build at once (IERR = 1); tip code
//   and fixed-to errors are reported pile by pile with IERR = 1 and the checking goes on.
#pragma once

#include "wodrix/pilctl.hpp"

namespace wodrix {

void BUILD_WDRX(WodrixContext& wc);

}  // namespace wodrix
