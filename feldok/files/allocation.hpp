// Allocation accounts of the MD-files, kept in CD-array 10: the slot, the first-fit free list, the end of
// the file and its limit, per file; allocation inside CD-arrays. Each routine does nothing when IERR is
// negative on entry; the integer functions then return 0 (IACD03 the result of its previous call).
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
