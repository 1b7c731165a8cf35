// Reading and writing MD-files: words (NW values of the file's precision, s words each), 64-bit integers,
// 4-byte units, and NW copies of one integer. Each routine does nothing when IERR is negative on entry;
// failures set IERR. On success the pointer points just behind the data moved.
// A file's words go through the buffer pool (block-size code positive) or straight to the file layer in
// whole sectors (code negative: the pointer must be on a sector boundary). Word t of a file beyond its KMAX
// is word t - KMAX + NWR of its extension file; reads walk into the extension only beyond KMAX (a read in
// the unwritten words up to KMAX is -3), MAWS02 writes on into it, MAWT02 and MAWI02 stop at KMAX. The
// pointer returned counts in the caller's file, across its extension files.
// Units: NSPI (2) units per word, the first unit of a word its low 32 bits (its first 4 bytes in the file).
// Files of 4-byte integers (NSPI 1 in the file's code) are read and written by MARI02 and MAWI02 through the
// unit routines, 1024 values a call.
// Failure (IERR, after the error block " *** ERROR RETURN FROM <routine> ***" on IW): -1 pool or transfer,
// -2 argument (file number, pointer <= 0, NW < 0 for writes, or pointer arithmetic that would overflow),
// -3 read outside the written data, -4 write outside the file limit, -5 unbuffered pointer not on a sector
// boundary, -6 unbuffered transfer status or words inside the written length that the file does not hold
// (an unbuffered read that brings fewer words than asked; a buffered read beyond the file's end rounded
// up to a whole block, as of a file cut short of its recorded length), -7 file could not be made longer,
// -8 file control information
// (precision code <= 0, or a block-size code 0, a memory-held file that no open of this library makes),
// -9 more than 1024 integers to convert, -218 file not open, -219 file protected against writing.
// Nothing is written before -2, -4 (MAWT02, MAWI02), -5, -8, -9, -218 or -219; MAWS02 writes the units up
// to the last file of its chain before -4. The pointer is left as it was on every failure.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

void MARD02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<std::int64_t> A);
void MAWT02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<const std::int64_t> A);
void MARI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<std::int64_t> A);
void MAWI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IPT, std::int64_t NW,
            std::span<const std::int64_t> A);
void MARS02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW,
            std::span<std::int32_t> A);
void MAWS02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW,
            std::span<const std::int32_t> A);
// Fills NW words from IP with I in chunks of whole sectors (at most 1024 words) through MAWI02.
void MDCI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW, std::int64_t I);

}  // namespace feldok
