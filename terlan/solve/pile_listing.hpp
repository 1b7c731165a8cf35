// The results routine PRT6 of every increment: head stiffness print, interface output, the tables along
// each pile, the summary of pile solutions and the maxima.
// PRT6 runs its parts in a fixed order, each as a digit of the increment's output code IPRT3 asks:
//   1. the head stiffness matrices and load corrections of every pile (units digit);
//   2. the write-back to the matrix interface file (JACK = 1; write_back_displacements);
//   3. the interface output file INTERF.15 (write_interface_output, thousands digit);
//   4. the displacements and moments along every pile with elements (tens digit);
//   5. the shear and stresses along every pile (tens digit), in the same pass over the pile records as the
//      collection of the summary values (hundreds digit);
//   6. the summary of pile solutions on the listing and the four maxima on the message log (hundreds).
// Each pass reads the pile records of the piles with elements in pile order from NFOLD and rewinds NFOLD
// after the last one, so that NFOLD is at its first record again when PRT6 returns.
// With a tens digit above 1 the two tables show nodes 1..15 and NEL-4..NEL+1 only, each node once and
// none beyond the tip.
// PRT6_KDMR, the results routine of the T-file route, runs the same steps; its write-back adds the
// displacements of every pile node, and every report of its own steps names "PRT6_KDMR".
// Failure: a pile record that cannot be read prints " ERROR OCCURED IN SR/PRT6    PILE,LOCATION =" with
//   the pile and the pass (2 displacement table, 3 stress table and summary collection) on the listing
//   and the message log and ends the run with the read status; a line the listing or the message log
//   refuses ends the run with the write status. Neither returns.
#pragma once

#include <cstdint>

#include "terlan/model/run_context.hpp"

namespace terlan {

void PRT6(TerlanContext& ctx);
void PRT6_KDMR(TerlanContext& ctx);

// Our own helper of the two tables along a pile (and of their tests): whether node n of a pile of NEL
// elements is printed for the tens digit `tens` of IPRT3 (0: no table, so no node).
bool pile_node_listed(std::int32_t tens, std::int32_t NEL, std::int32_t n);

}  // namespace terlan
