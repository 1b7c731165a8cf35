#include "feldok/files/allocation.hpp"

namespace feldok {

void ALOP03(FileSystemContext&, std::int64_t, std::span<std::int64_t>, std::span<std::int64_t>) {}
void ALRE03(FileSystemContext&, std::int64_t, std::span<std::int64_t>, std::span<std::int64_t>) {}
void ALMD03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t, std::int64_t&, std::span<char>,
            std::int64_t&) {}
std::int64_t IAMS03(FileSystemContext&, std::int64_t&, std::int64_t) { return 0; }
std::int64_t IAMD03(FileSystemContext&, std::int64_t&, std::int64_t) { return 0; }
std::int64_t IAMI03(FileSystemContext&, std::int64_t&, std::int64_t) { return 0; }
void REMS03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) {}
void REMD03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) {}
void REMI03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) {}
std::int64_t IACD03(FileSystemContext&, std::int64_t, std::int64_t) { return 0; }
void RECD03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) {}
void ALDU03(FileSystemContext&, std::int64_t) {}
void FRIN03(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t) {}
void FRSL03(FileSystemContext&, std::int64_t) {}
std::int64_t IRCD03(FileSystemContext&, std::int64_t, std::int64_t) { return 0; }

}  // namespace feldok
