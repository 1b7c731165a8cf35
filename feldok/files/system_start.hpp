// The library's start: OPEN00, the identity record and version text (VERI00, VERS00) and the toolkit's
// start counter and flag (NXST00, ISTC00, SSTF00, ISTF00).
// OPEN00 is the one start routine of the library. In this order it resets IERR, checks the caller's counts
// (the first failing check wins), prints the control information, opens the MD-files of the start
// (MDOP00), the save files (SAOP00) and the CD storage (CDOP00), builds the buffer pool (BUOP01), opens
// the allocation accounts when CD-array 10 lies on the Master-file and the CD-file (ALOP03, or ALRE03 in a
// restart start) and, except in a restart start, writes the control information of the MD-files (SCRP02).
// Arguments (by reference where the caller gets a value back):
//   NCDA CD-arrays 0..200; NMDF MD-files 0..25; NSF save files up to 25, negative = a restart start (the
//   caller's variable gets its absolute value); NWR buffer size, 0 or 1 = the library's default, written
//   back, and written back again after the MD-files are open; MNWSR (NSF entries) record lengths of the
//   save files; MNWS (NMDF) block-size options of the MD-files; MCDFU (2) units of the Master-file and the
//   CD-file; MMDFU (NMDF) units of the MD-files (0: packet reserved only); MSFU (NSF) units of the save
//   files (positive sequential, negative direct access, 0 reserved only). Each array must hold at least the
//   count of entries that the call reads; an index beyond it ends the run with an internal error.
// Result in IERR: 0, or the code of the first failing check (-2 NCDA, or fewer than 10 CD-arrays while an
//   MD-file has a unit; -3 NMDF; -4 NSF; -5 buffer size; -6 a save-file record length; -8 a negative CD
//   unit), or -1 after a failure of one of the openers (its own report comes first). Every failure prints
//   " *** ERROR RETURN FROM OPEN00 ***", "ERROR FLAG =" and the entry trace, whatever IPSWAL; a failed check
//   opens nothing.
// From the first OPEN00 of a context on, the shape of the file area is fixed: IGVR00 refuses LENGT, NWR,
// NSPI and NBYIN.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Length of the version text.
inline constexpr std::size_t kVersionTextLength = 30;

void OPEN00(FileSystemContext& fs, std::int64_t& NCDA, std::int64_t& NMDF, std::int64_t& NSF, std::int64_t& NWR,
            std::span<std::int64_t> MNWSR, std::span<std::int64_t> MNWS, std::span<std::int64_t> MCDFU,
            std::span<std::int64_t> MMDFU, std::span<std::int64_t> MSFU);

// The version text: the name padded to 7 characters, the version, "/", the release date and the precision
// tag ("/SP" for the single-precision build "FELDOKS", else "/DP"), blank-padded into TEXT (cut to its
// length when shorter than 30 characters).
void VERS00(FileSystemContext& fs, std::span<char> TEXT);

// The identity record, each field blank-padded (or cut) to the caller's text: name (7), title (100),
// version (7), implementation note (50), special notes (100), release date (11).
void VERI00(FileSystemContext& fs, std::span<char> NAME, std::span<char> TITLE, std::span<char> VERSION,
            std::span<char> NOTE, std::span<char> SPECIAL, std::span<char> DATE);

// The toolkit's start counter and start flag (bit 0: a new start with a fresh scratch-file name).
void NXST00(FileSystemContext& fs);
std::int64_t ISTC00(const FileSystemContext& fs);
void SSTF00(FileSystemContext& fs, std::int64_t FLAG);
std::int64_t ISTF00(const FileSystemContext& fs);

}  // namespace feldok
