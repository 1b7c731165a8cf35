// Pile records from the pile data file PILE.07 (unit NF7).
// PILEIN reads the head of the file: the title, the counts and the cross-section table SECTAB. CRNF12
// reads the per-pile records, fills the node coordinates of PILGEO and the pile codes NEL, IFIX, ICTIP and
// IGROUP of RUNCOM, builds one pile record PILREC per pile with elements (layers, p-y diameters, tip
// springs, soil values, weight loads) and writes it to both pile data storage files NF12 and NF13.
// Invariants: every record of PILE.07 is read at the size its layout states; nothing read from the file
// is stored beyond a table (a pile count, element count or section count outside its table is reported
// and its records are not stored); the pile record is all zeros before each pile is built, so that no
// value of one pile reaches the record of the next; piles without elements write no record.
// Failure: the data checks (280, 290, 410-490) go through ERRMSG and set IERR := 1; every check of a pile
// is reported before the run ends. A read failure of PILE.07, a node below the last soil layer and a
// failing write (a message line that the listing or the message log refuses included) end the run at
// once. Every end is the error end of TERLA1 (run code -1, IERR non-zero). 470 is reported after all
// piles; TERLA1 ends the run when IERR is then set.
#pragma once

#include <cstdint>
#include <string_view>

#include "terlan/model/run_context.hpp"

namespace terlan {

void PILEIN(TerlanContext& ctx);
void CRNF12(TerlanContext& ctx);

// The steps the pile records of the T-file route share with CRNF12, for the pile n whose NEL, IFIX and
// ICTIP are in RUNCOM and whose record is in memory; `routine` names the caller in its messages.
// The head checks 410-460 (410 when `number`, the pile number read, is not n); IFIX(n) := n and IGROUP := 1
// for a pile without elements. False when the element count lies outside 0..MAXEL.
bool pile_head_checks(TerlanContext& ctx, std::int32_t n, std::int32_t number);
// The element checks 480 and 490; false when any was found.
bool pile_element_checks(TerlanContext& ctx, std::int32_t n);
// The special values of a pile without elements into TRMAT and TRMATT.
void keep_special_values(TerlanContext& ctx, std::int32_t n);
// LAYNOD of every node; a node below the last soil layer ends the run.
void pile_node_layers(TerlanContext& ctx, std::string_view routine, std::int32_t n);
// IDIANO of every node.
void pile_node_diameters(TerlanContext& ctx, std::int32_t n);
// The record to NF12 and NF13; a failing write prints " ERROR OCCURED IN SR/" + routine with the operation,
// the unit and the status on NF16 and gives that status (0 when both writes succeed).
std::int32_t write_pile_record(TerlanContext& ctx, std::string_view routine);
// Check 470 of pile w against its group head IFIX(w): a head level more than `tolerance` away.
void check_head_level(TerlanContext& ctx, std::int32_t w, double tolerance);

}  // namespace terlan
