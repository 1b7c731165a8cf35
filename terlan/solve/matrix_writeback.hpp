// The write-back of the results to the matrix interface file (MD-file 1, selected as the results layer's
// input and output file; JACK = 1): at the first increment of the first load vector the pointer table of
// AMDDISP, the DATE record of this program and the displacement matrix's entry in AMATRIX; at the last
// increment of every load vector one AMDDISP record per support (and, on the T-file route, per pile node)
// with the resulting displacements in the superstructure's axes. DATINF writes the DATE record.
//
// AMDDISP: a double-precision table of three references, maxima (1, nodes, NUMVEC) with nodes = NSUPRT
// (NSUPRT + NPNODE on the T-file route); each record (12, 1, node, LC, 0, 6, d1..d6). The node is the
// support number k (the M-file node NODE_COUPL(k) on the T-file route, and NODW_DISP(i, j) for node i of
// T-file pile j). d = TRAN66·u, or u itself with NOPOS; u is DSPRES of the support's pile, or for a pile
// node its NDSRES of the pile record turned into global axes by TRMATT (translations and rotations
// apart).
// AMATRIX (reference 1, at most 200 values): the entry (5, 1, 0, ...) of the displacement matrix, values
// beyond the eight given 0. When an old AMDDISP table was deleted the first type-5 entry is reused and the
// number of values NV stays; otherwise, and when an old table was deleted but no type-5 entry is found
// (reported through ERRWRN, status -1; the run goes on), the entry is appended: NV := NV + E.
// An old table found (7310) or of larger extents (7333) is reported as a warning, deleted with its records
// and made again; a position of it that held no record (7306, as after a run that stopped before its last
// increment) does not stop the deletion.
// Failure: every failing call is reported through STSRPT under ("PRT6" or "PRT6_KDMR", the failing
//   routine) with its two texts and values, the M-file path MFPATH and the status, and the run ends
//   (RUNTRC -1). So are an appended entry that would take AMATRIX past 200 values (checked before the old
//   record is deleted, status -1: the file keeps its old AMATRIX), a second 7310 or 7333 after the
//   deletion, and a failing INSM11 or MULT10. On pile-node records the status 7307 means that the node's
//   record for this load case is written already (a pile head at its own connection node) and is no
//   failure. A pile record that cannot be read ends the run through pile_record_failed (location 1).
//   DATINF reports its own failure and ends the run. None of these returns.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "terlan/model/run_context.hpp"

namespace terlan {

// The write-back part of PRT6 (pile_nodes false) and of PRT6_KDMR (true); nothing unless JACK = 1.
void write_back_displacements(TerlanContext& ctx, bool pile_nodes);

// path: the M-file path of the reports (108 characters). status: 0 written (7305 counts as written).
void DATINF(TerlanContext& ctx, std::span<char> path, std::int32_t& status);

// Our own seam for tests: called just before each results-layer call of the write-back (DATINF's
// included) with the routine's name ("PTAB73", "DTAB73", "PTXT73", "GRES73", "DREC73", "PRES73") and the
// group's, so that a test can make that one call fail as the layer fails (a file protected against
// writing, say). The run passes no hook.
using ResultsCallHook = std::function<void(std::string_view routine, std::string_view group)>;
void write_back_displacements(TerlanContext& ctx, bool pile_nodes, const ResultsCallHook& before_call);

}  // namespace terlan
