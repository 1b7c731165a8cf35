// The special node values of the T-file route. TINFO1 reads once the springs to ground, the nodal loads of
// load case 1 and the boundary conditions with their prescribed displacements of the T-file (MD-file 2,
// selected as the input results file) into TerlanContext::route.specials; STFRCDIS fills the springs,
// loads and prescribed displacements of the nodes of one pile in the pile record in memory. Both leave
// their result in IERR.
// Tables: I_SPRING/R_SPRING per spring element (NSPRNG of them), I_BNLOAD/R_BNLOAD per load of load case 1
// (NBNLOD), I_BNBCD/R_BNDISPL per boundary record (NBNBCD); every real table starts at 0.0, so a
// component not given is 0.0. Node numbers are the T-file's internal node numbers.
// STFRCDIS turns loads and prescribed displacements from the model's global axes into pile-group axes by
// TRANS = diag(COS, COS) transposed (unless NOPOS); spring stiffnesses are never turned. A dummy pile
// (number above NPILTF) has no node list on the T-file and gets nothing.
// Failure, TINFO1: a failed record read is reported by STSRPT under "TINFO1" and the failing reader; a
// negative status returns at once with that status (the run is to end). A positive status (a record or
// group that is not there) is a warning: the entry keeps the value it states (a spring without its
// MGSPRNG record stiffness 0.0, a boundary record without the BNDISPL record its code 2 needs
// displacements 0.0), and reading goes on with the next entry; a record of a table that cannot be read
// ends that table, and the later tables are read all the same. IERR is then the first such warning's
// status. A spring of other than 6 degrees of freedom, a load or boundary record whose count of components
// lies outside 0..6, and a spring or boundary node outside the T-file's nodes are reported by ERRWRN and
// give -1; a failed allocation gives the allocation report's negative status.
// Failure, STFRCDIS: a refused INSM11 or MULT10 is reported by ERRWRN under "STFRCDIS" with its status.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void TINFO1(TerlanContext& ctx);
void STFRCDIS(TerlanContext& ctx, std::int32_t& pile, std::int32_t& NEL);

}  // namespace terlan
