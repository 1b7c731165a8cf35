// The CIO layer: the seven small functions every direct-access file of the library goes through, over the
// handle-based files of the platform (platform/cio.hpp) kept in the file-system context (fs.cio).
// Words are 8 bytes, in the byte order of the machine (a file holds the words as the writer's memory did);
// a handle whose swap flag is 1 reverses the bytes of every 4-byte group of what it reads.
// Keeps: the swap flag of each handle (fs.swap_flag) and the byte-order mode of each packet slot
// (fs.byte_order, slots 1..100, -2 at start). CioOpen opens, for a name the caller has listed in
// fs.work_copies, the work file listed for it instead.
// Failure: every function reports the system error number in ERR (0 when none) and its status as below.
//   CioOpen: HANDLE -1 (a name over 512 characters: ERR 0). CioTransfer: DONE negative: -7 for no space
//   (ENOSPC, EDQUOT, EFBIG), -1 for a write through a swapped handle (ERR EBADF) or a transfer the data
//   cannot hold (ERR EINVAL), else the failing system call's result. CioCommit / CioClose: STATUS -1.
//   CioRename: 1 no old file, 0 old file not testable (nothing done), -1 rename failed, -16 new name not
//   replaceable, -17 a name over 512 characters, -18 old file not writable.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/files/md_files.hpp"

namespace feldok {

// Opening modes (ICAT00's status codes): 1 NEW, 2 OLD, 3 UNKNOWN, 5 SCRATCH, 6 READ.
inline constexpr std::int64_t kCioNew = 1;
inline constexpr std::int64_t kCioOld = 2;
inline constexpr std::int64_t kCioUnknown = 3;
inline constexpr std::int64_t kCioScratch = 5;
inline constexpr std::int64_t kCioRead = 6;
// Transfer operations.
inline constexpr std::int64_t kCioWrite = 1;
inline constexpr std::int64_t kCioReadOp = 2;
// A transfer that met a full device or quota.
inline constexpr std::int64_t kCioNoSpace = -7;
// Longest name the layer takes.
inline constexpr std::size_t kCioNameLength = 512;

// Opens NAME (trailing blanks cut, at least one character kept) with MODE; SIZE: the length in whole words.
// A new file (kCioNew) is made where a symbolic link under NAME leads; the link stays.
void CioOpen(FileSystemContext& fs, std::int64_t MODE, std::int64_t& ERR, std::int64_t& HANDLE, std::int64_t& SIZE,
             std::string_view NAME);
// Moves COUNT words between DATA (which must hold them) and the file at word address IP (from 0). OP 1
// writes, any other OP reads. Interrupted and short system transfers are continued until all COUNT words
// are moved, the end of the file is met or an error stops it; DONE: the whole words moved, or negative.
void CioTransfer(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t OP, std::int64_t IP, std::int64_t COUNT,
                 std::span<std::int64_t> DATA, std::int64_t& ERR, std::int64_t& DONE);
void CioCommit(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t& ERR, std::int64_t& STATUS);
void CioClose(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t& ERR, std::int64_t& STATUS);
void CioSetSwap(FileSystemContext& fs, std::int64_t HANDLE, std::int64_t VALUE);
void CioRename(FileSystemContext& fs, std::string_view OLD, std::string_view NEW, std::int64_t& ERR,
               std::int64_t& STATUS);
// VALUE 0 returns the mode of SLOT; any other VALUE becomes the slot's mode and is returned.
std::int64_t CioSwapMode(FileSystemContext& fs, std::int64_t VALUE, std::int64_t SLOT);

}  // namespace feldok
