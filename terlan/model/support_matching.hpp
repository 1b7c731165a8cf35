// Support-node matching of a coupled superstructure: ZERJAC for a pile model from the pile data file,
// ZERJAC_KDMR for one from the pile input interface file (T-file). Both act on the current load vector
// number LVEC:
// - LVEC > 0 (start of a load vector): the resulting head displacements and forces (DSPRES, FRCRES) of
//   every pile 1..NPH and the interaction node forces NODFRC of its nodes 1..100 are cleared; nothing is
//   read and nothing can fail.
// - LVEC = -1: the superstructure's description line SSDESC is built from the M-file's first IDENT and
//   DATE records and printed (" SUPERSTRUCTURE USED :"); ZERJAC takes NSUPRT and ISUPPL(k) = k from the
//   node list of the type-70 element, ZERJAC_KDMR the number of M-file nodes NMNODE and its record buffer.
// - LVEC = 0: the matching. ZERJAC assigns to each superelement node the last candidate pile head (the
//   dummy piles when there are any, else every pile) within 0.01 (single precision, widened) x PYDIAM(1);
//   ZERJAC_KDMR assigns to each connection node and to every node of every T-file pile the lowest M-file
//   node within 10 x EPS, keeping NODE_COUPL and NODW_DISP in SupportTables for the later routines of its
//   route, and leaves MD-file 1 selected as input and output.
// ZERJAC reads the results file selected as input at the time of the call (the M-file, MD-file 1);
// ZERJAC_KDMR selects MD-file 1 itself.
//
// Consistency checks, each a numbered error line through ERRMSG (first integer, second integer, value):
//   310 fewer than 1 or more than NPH supports (NSUPRT, NPH, 0.0); also a type-70 element with more than
//       100 node numbers, which ZERJAC rejects when it reads the list (101, NPH, 0.0), before any of them
//       is stored;
//   320 a support's pile outside 1..NPH (support, pile, 0.0);
//   330 a support on a pile fixed to another pile (pile, IFIX of it, 0.0);
//   340 a free pile or group head that carries no support (pile, IFIX of it, 0.0);
//   350 (ZERJAC) a support not closer to its pile head than the tolerance (support, pile, distance);
//   360 two supports rest on one pile: support k's pile is that of an earlier support (k, pile, 0.0); on
//       the T-file route also two supports on one M-file node (k, pile, the M-file node).
// Failure: every failure ends the run through the error end (run code -1), after the report: a record
//   reader's failure by STSRPT with the M-file's path MFPATH; a failed work array by its allocation
//   report; a support (or pile node) without partner by the message module, after all of them have been
//   examined; failed checks by ERRMSG with the coordinate listing. A type-70 node list that is not
//   numbered 1..NSUPRT in order (ZERJAC) is reported on NF16, one report per node out of order, and ends
//   the run with IERR = 1.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

void ZERJAC(TerlanContext& ctx);
void ZERJAC_KDMR(TerlanContext& ctx);

}  // namespace terlan
