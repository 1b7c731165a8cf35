// Reading and writing MD-files: words (NW values of the file's precision, s words each), 64-bit integers,
// 4-byte units, and NW copies of one integer. Each routine does nothing when IERR is negative on entry;
// failures set IERR. On success the pointer points just behind the data moved.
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
void MDCI02(FileSystemContext& fs, std::int64_t IFILE, std::int64_t& IP, std::int64_t NW, std::int64_t I);

}  // namespace feldok
