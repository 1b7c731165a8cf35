// The library's control parameters by name: IGVR00.
// The parameters themselves live in the file-system context (md_files.hpp): the control area GVRCTL and
// the further parameters beside it. IGVR00 gets (IOP 2) or sets (IOP 1) one of them by its name, which is
// compared blank-padded and with regard to letter case. Logical parameters travel as 1 (true) and 0
// (false); setting one with any other value leaves it unchanged without a line.
// Setting IERR, IW, MAXSUB, NWORK, NIWORK, LENGT, NWR, LENEXT, LZERO or DIRTRA prints a confirmation line
// on the print unit whatever the print switches (IW's on the new unit); the others are set silently.
// A name beginning with "IPSW" that names none of the thirteen print switches is ignored without a line.
// With IPSWAL above 2 the call is traced on entry and on the way out.
// Failure: an unknown name, a set of a count that only the system start sets (NMDF, NSF, NCDF, NCDA), or,
//   once the context's first OPEN00 has run, a set of LENGT, NWR, NSPI or NBYIN (the shape of the file
//   area and the pool), prints "Not allowed to change parameter: " with the name, leaves the value as it
//   is, prints the error lines and returns at once; an unknown option prints its line and
//   goes on. None of these changes IERR. A line that cannot be written to the print unit sets IERR to
//   kPrintFailed (unless IERR already holds an error), so that no caller goes on as if it had been written.
#pragma once

#include <cstdint>
#include <string_view>

#include "feldok/files/md_files.hpp"

namespace feldok {

// The options of IGVR00.
inline constexpr std::int64_t kSetParameter = 1;
inline constexpr std::int64_t kGetParameter = 2;

// IERR after a line of the library that could not be written to the print unit.
inline constexpr std::int64_t kPrintFailed = -1;

void IGVR00(FileSystemContext& fs, std::string_view CPAR, std::int64_t& IPAR, std::int64_t IOP);

}  // namespace feldok
