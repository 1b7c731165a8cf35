// CDOP00: the CD storage of the library start (called by OPEN00 only), laid out after the IO packets of
// the MD-files and the save files.
// With both units given it opens the Master-file (the directory) and the CD-file (the data blocks) as
// scratch direct-access files, places their IO packets, one 4-word control entry per CD-array after them
// and writes the empty directory: NCDA blocks of NWR zero words. The entry of array j has its chain head
// at the CD-file packet's INDX (its base + 18) + 4j, so that its four words are the last four words of an
// IO packet (unit index, the two links of the array's buffer chain, the written length) and entry 1 lies
// after the CD-file packet. With a unit of 0 the layer's words are reserved and nothing is opened, without
// a message.
// Arguments: NCDA arrays (negative: a re-opening of existing storage, which skips the directory write; its
// absolute value is written back); NWR the block size of both files; MCDFU the two units.
// Failure (IERR, after " *** ERROR RETURN FROM CDOP00 ***", "ERROR FLAG =" and the open line with the
// values at hand): -1 a file could not be opened, -2 fewer than 3 buffers would remain, -3 the Master-file
// is shorter than NCDA x NWR, -4 a file came back sequential, -5 a block size differs from NWR, -7 writing
// the directory failed. Nothing is done when IERR is negative on entry.
// A negative Master-file unit would select CD storage kept in the file area; the start refuses negative
// units, so that storage is not built.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Index of the chain head (the forward-link word) of CD-array j's control entry.
std::int64_t cd_entry_head(const FileSystemContext& fs, std::int64_t j);

void CDOP00(FileSystemContext& fs, std::int64_t& NCDA, std::int64_t NWR, std::span<std::int64_t> MCDFU);

}  // namespace feldok
