// MRES73 copies every record of the selected input file into the selected output file, converting between
// the three file types; records longer than a buffer move part by part.
// A direct-access input is copied group by group in catalogue order (IOPT mod 10: 1 without "HIERARCH"
// and "HSUPTRAN", 2 only these two), each group's records through its pointer table; a sequential input
// record by record until it ends. An unformatted output starts with "IRECSIZE" 1024; a sequential output
// ends with "IEND" 1.0. A direct-access output below IOPT 10 has its superelement selection released first.
// Whole records move 1028 values at a time (1025 for groups of types 2 to 5), the rest of a longer record
// in pieces of 1024 through the part readers and writers, in the precision of the loop that met it; that
// loop goes on after the record, so double-precision records are never narrowed. A sequential input
// chooses its loop by the output's number width alone.
// Input and output are tested for being one file before anything is written (7308, nothing copied), so
// that an unformatted output never writes into the input on the same unit.
// IERR: 0, or the last non-negative status of a writer or table routine; 7301 / 7302 at the input's end on
// a direct-access output; the status of the closing "IEND" on a sequential output; 7308 one file; a
// negative or unexpected status of a called routine after the error line (then no "IEND"), -7304 for a
// piece that moves nothing while more is announced, -7337 for a catalogue extent beyond 32 bits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void MRES73(ResultsContext& rc, std::int32_t IOPT, std::int32_t& IERR);

}  // namespace feldok
