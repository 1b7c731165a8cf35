// Selection of the results layer's input and output file.
// SRES73 selects the current input and output logical file of RESFIL, each named by a file unit
// ("FORMATTED", "UNFORMATTED") or an MD-file number ("FELDOK"), and sets the print switch IPSW73. A file
// named again under the same code and number finds its logical file (input and output may share one); a
// negative number releases the logical file of that number; "DEFAULT" keeps the selection, "CURRENT" gives
// the current number back, any other code clears the current logical file of that side.
// Invariants: at most ten logical files are in use; a new selection starts from a free logical file with
// nothing of an earlier file in it (width, record size, read-ahead state).
// A direct-access file newly selected has its chain of control packets walked: the input reports 7341
// (with "is empty." from print switch 1) when the chain holds no "RESULTS" packet, or a packet count
// outside 1..100; on both sides a walk that leaves the file, fails to read or meets 1000 packets gives
// 7341 too (the library's flag reset). The file is selected all the same. When the output becomes the
// input, the temporary pointer tables of both files of the call are completed first.
// Failure: status 7399 when all ten logical files are in use and another is asked for; that side's
//   selection stays as it was, and on the input side the output side is not looked at. A failing
//   completion of a temporary table gives its negative status.
#pragma once

#include <cstdint>
#include <string_view>

#include "feldok/results/results_context.hpp"

namespace feldok {

// The words in the selection notes between a file-type code and a sequential file's unit number.
inline constexpr std::string_view kUnitLabel = " Unit";

void SRES73(ResultsContext& rc, std::int32_t& NIN, std::string_view TYPEIN, std::int32_t& NOUT,
            std::string_view TYPEOUT, std::int32_t IPRINT, std::int32_t& ISTAT);

}  // namespace feldok
