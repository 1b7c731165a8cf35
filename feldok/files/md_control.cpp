#include "feldok/files/md_control.hpp"

namespace feldok {

void MAOP02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<char>, std::span<char>) {}
void TXPK02(std::span<char>, std::int64_t&, std::span<std::int32_t>, std::int64_t&, std::int64_t) {}
std::int64_t TXSW02(FileSystemContext&, std::int64_t, std::span<std::int64_t>) { return 0; }
std::int64_t MDIP02(const FileSystemContext&, std::int64_t) { return 0; }
std::int64_t MDPR02(const FileSystemContext&, std::int64_t) { return 0; }
std::int64_t NWSI02(const FileSystemContext&, std::int64_t) { return 0; }
void write_control_information(FileSystemContext&, std::int64_t) {}

}  // namespace feldok
