// MDOP00: the MD-files of the library start (called by OPEN00 only).
// Clears the file area, lays out one IO packet per MD-file from the bottom of the area and opens a scratch
// direct-access file on each unit given (a unit of 0 only reserves the packet for a later MAOP02), then
// counts the buffers that fit above the packets.
// Arguments: NMDF files; NWR the buffer size (rewritten, with the library's NWR, when the first file opened
// brings another block size); MNWS (NMDF) block-size options (1 = NWR, above 1 that size, negative that
// size without file control information, 0 refused); MMDFU (NMDF) units; LMAX (NMDF) receives each file's
// maximum length.
// Failure (IERR, after the line of the cause and " *** ERROR RETURN FROM MDOP00 ***" with "ERROR FLAG ="):
//   -1 a scratch file could not be opened, -2 fewer than 3 buffers fit, -3 a sequential unit, -5 block
//   sizes differ between the files, -6 MNWS(i) = 0. The loop stops at the first failure. Nothing is done
//   when IERR is negative on entry.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

void MDOP00(FileSystemContext& fs, std::int64_t NMDF, std::int64_t& NWR, std::span<std::int64_t> MNWS,
            std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX);

}  // namespace feldok
