// CD-arrays: growable arrays of 64-bit words, numbered 1..NCDA, addressed by 1-based word pointers and
// kept in CD-file blocks behind the Master-file's directory, read and written through the buffer pool.
// Every routine returns at once (ICDR00 with 0) when IERR is negative on entry.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Reads NW words of array IA from IP on into A (IP advanced by NW); in "write" direction writes them.
void NCDR01(FileSystemContext& fs, std::int64_t IA, std::int64_t& IP, std::int64_t NW, std::span<std::int64_t> A);
// Writes NW words from A to array IA from IP on (IP advanced by NW).
void NCDW01(FileSystemContext& fs, std::int64_t IA, std::int64_t& IP, std::int64_t NW,
            std::span<const std::int64_t> A);
// The word at IP of array IA.
std::int64_t ICDR00(FileSystemContext& fs, std::int64_t IA, std::int64_t IP);
// Fills NW words of array IARR from IP on with ICD (IP advanced by NW).
void CDAC01(FileSystemContext& fs, std::int64_t IARR, std::int64_t& IP, std::int64_t NW, std::int64_t ICD);
// Brings the block holding word IP of array IA into a buffer at the front of the array's chain; the
// position of IP in the block, or -2, -3, -4 on failure.
std::int64_t IWRB01(FileSystemContext& fs, std::int64_t IA, std::int64_t IP, std::int64_t ENTRY);

}  // namespace feldok
