// CD-arrays: growable arrays of 64-bit words, numbered 1..NCDA, addressed by 1-based word pointers and
// kept in CD-file blocks behind the Master-file's directory, read and written through the buffer pool.
// Every routine returns at once (ICDR00 with 0) when IERR is negative on entry.
// Layout: chunk q of an array (words q*L + 1 .. (q+1)*L, L = NWR - 3) lies in a CD-file block whose first
// three words are the chunk's first word and the addresses of the array's previous and next block; the
// array's directory block in the Master-file (block IA, continued in blocks appended at the end of the
// file) holds the block addresses of its chunks from word 4 on. Blocks are created in order, for every
// missing chunk up to the one written, and never given back. The buffers of an array's blocks are kept
// in the array's own chain (most recent first), owned by the CD-file (+INDX of its packet when modified).
// Failure (IERR, with the routine's error lines): -2 an array number outside 1..NCDA, IP <= 0 or NW < 0;
// -3 a read beyond the array's written length; -4 a block would lie beyond the Master-file's or the
// CD-file's maximum length (a write that needs more blocks than the CD-file can still take is refused
// before any block is created); -1 a failed block transfer, a damaged chain or directory, or storage
// that was not opened (a start with a unit of 0). The direction of NCDR01 is "read" again after every
// call.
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
// position of IP in the block (IP - its first word; the word is at data position 3 + that), or -2 a read
// failed (reported at once, no retry) or the chain or directory is damaged, -3 a write failed, -4 a block
// would lie beyond a file's maximum length. ENTRY is the array's chain head (cd_entry_head). While it
// works the array's buffers are the CD-file's chain, so that the pool's look-ups see them.
std::int64_t IWRB01(FileSystemContext& fs, std::int64_t IA, std::int64_t IP, std::int64_t ENTRY);

}  // namespace feldok
