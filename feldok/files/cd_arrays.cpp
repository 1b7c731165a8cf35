#include "feldok/files/cd_arrays.hpp"

namespace feldok {

void NCDR01(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<std::int64_t>) {}
void NCDW01(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<const std::int64_t>) {}
std::int64_t ICDR00(FileSystemContext&, std::int64_t, std::int64_t) { return 0; }
void CDAC01(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::int64_t) {}
std::int64_t IWRB01(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) { return -2; }

}  // namespace feldok
