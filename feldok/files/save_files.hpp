// The save files of the library start (SAOP00) and the records of a sequential save file (ITPO00, ITPI00,
// ITPR00, ITPB00).
// SAOP00 (NSF, MNWSR, MSFU) lays out one IO packet per save file after the MD-file packets and opens a
// scratch file on each unit given: MSFU(i) positive a sequential file (frame's unformatted units) on that
// unit, negative a direct-access file on its absolute value, 0 only reserves the packet. MNWSR(i) is the
// record length in words and gets the block size in force. Packet word 10 is -1 for a sequential file and
// 0 for a direct-access one; words 14, 15, 16 the block size, maximum length and base.
// Failure of SAOP00: IERR -4 when the next free index of the file area is negative, -1 when a save file
// could not be opened (the later ones are not opened), each with " *** ERROR RETURN FROM SAOP00 ***" and
// "ERROR FLAG ="; nothing is done when IERR is negative on entry.
// ITPO00 writes and ITPI00 reads one unformatted record of word-4 words (the packet's record length) on
// the packet's unit; ITPR00 rewinds it, ITPB00 steps back one record. Each keeps the position (word 2), the
// file end (word 1) and the transfer count (word 6) and returns the words moved (0 for rewind and
// backspace), or, when the unit layer fails with status s, -s for a positive s (else s) after the
// routine's error line, header and the status text. None of them looks at IERR.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

void SAOP00(FileSystemContext& fs, std::int64_t NSF, std::span<std::int64_t> MNWSR, std::span<std::int64_t> MSFU);

std::int64_t ITPO00(FileSystemContext& fs, std::int64_t INDT, std::span<const std::int64_t> A);
std::int64_t ITPI00(FileSystemContext& fs, std::int64_t INDT, std::span<std::int64_t> A);
std::int64_t ITPR00(FileSystemContext& fs, std::int64_t INDT);
std::int64_t ITPB00(FileSystemContext& fs, std::int64_t INDT);

}  // namespace feldok
