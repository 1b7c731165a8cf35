#include "feldok/files/md_transfer.hpp"

namespace feldok {

void MARD02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<std::int64_t>) {}
void MAWT02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<const std::int64_t>) {}
void MARI02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<std::int64_t>) {}
void MAWI02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<const std::int64_t>) {}
void MARS02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<std::int32_t>) {}
void MAWS02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<const std::int32_t>) {}
void MDCI02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::int64_t) {}

}  // namespace feldok
