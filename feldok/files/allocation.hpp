// Allocation accounts of the MD-files, kept in CD-array 10: the slot, the first-fit free list, the end of
// the file and its limit, per file; allocation inside CD-arrays. Each routine does nothing when IERR is
// negative on entry; the integer functions then return 0 (IACD03 the result of its previous call).
// CD-array 10: NWR, L = NWR - 3, zeros, T = 10 NMDF + 11 in words 1..10; the account of MD-file k in
// 10k + 1 .. 10k + 10 (status, ISAV, IPSL1, IPSL2, IPL1, IPL2, IPLU, IPRFI, 0, 0); the first-free table
// of the CD-arrays from T; the free-list blocks of L words from the first block boundary after it.
// Invariants: every area handed out is a whole number of sectors in [IPLU, IPL2); the free-list entries
// lie below the slot [IPSL1, IPSL2); ends are exclusive.
// Failure: allocation -2 (file number, NW, a file that is not open or has a precision code of 0), -3 (no
// space, no account), -319 (protected file); warnings +1 (release of an area that was not allocated),
// +2 (REMD03 on a file without account; ALMD03 on a stored account that is not sound, which leaves the
// file without account), +3 (space taken beyond 80 per cent); a positive IERR is cleared by the next
// allocation or release. A chain of free-list blocks is followed only inside the account array.
#pragma once

#include <cstdint>
#include <span>

#include "feldok/files/md_files.hpp"

namespace feldok {

void ALOP03(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX);
void ALRE03(FileSystemContext& fs, std::int64_t NWR, std::span<std::int64_t> MMDFU, std::span<std::int64_t> LMAX);
// Opens the account of MD-file IFILE by its status keyword; IPU comes back past the "ALLOCATE" packet.
void ALMD03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t NWR, std::int64_t ALLOC, std::int64_t& MAXLEN,
            std::span<char> STATUS, std::int64_t& IPU);
std::int64_t IAMS03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW);
std::int64_t IAMD03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW);
std::int64_t IAMI03(FileSystemContext& fs, std::int64_t& IFILE, std::int64_t NW);
void REMS03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW);
void REMD03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW);
void REMI03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t IP, std::int64_t NW);
std::int64_t IACD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t NW);
void RECD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t IP, std::int64_t NW);
void ALDU03(FileSystemContext& fs, std::int64_t IFILE);
void FRIN03(FileSystemContext& fs, std::int64_t IFILE, std::int64_t START, std::int64_t END);
void FRSL03(FileSystemContext& fs, std::int64_t IFILE);
std::int64_t IRCD03(FileSystemContext& fs, std::int64_t IARR, std::int64_t IP);

}  // namespace feldok
