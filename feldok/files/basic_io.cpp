#include "feldok/files/basic_io.hpp"

namespace feldok {

std::int64_t ICAT00(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t&, std::int64_t, std::string_view,
                    std::int64_t&, std::int64_t) { return -1; }
std::int64_t ICAT00_scratch(FileSystemContext&, std::int64_t&, std::int64_t, std::int64_t&) { return -1; }
std::int64_t ICAT00_unknown(FileSystemContext&, std::int64_t&, std::int64_t, std::int64_t&, std::string_view) {
  return -1;
}
std::int64_t IINP00(FileSystemContext&, std::int64_t, std::int64_t, std::span<std::int64_t>, std::int64_t,
                    std::int64_t) { return -1; }
std::int64_t IOUT00(FileSystemContext&, std::int64_t, std::int64_t, std::span<std::int64_t>, std::int64_t,
                    std::int64_t) { return -1; }
std::int64_t IWAT00(FileSystemContext&, std::int64_t) { return 0; }
std::int64_t ICHK00(FileSystemContext&, std::int64_t, std::int64_t) { return 0; }
std::int64_t ICLR00(FileSystemContext&, std::int64_t) { return 0; }
std::int64_t ICLR00_twin(FileSystemContext&, std::int64_t) { return 0; }
std::int64_t ICMT00(FileSystemContext&, std::int64_t) { return 0; }
std::int64_t ICLU00(FileSystemContext&, std::int64_t, std::int64_t) { return 0; }
std::int64_t DAOP00(FileSystemContext&, std::string_view, std::int64_t) { return 0; }
std::int64_t packet_file_end(FileSystemContext&, std::int64_t) { return 0; }
std::int64_t direct_record_transfer(FileSystemContext&, std::int64_t, std::int64_t, std::int64_t,
                                    std::span<std::int64_t>, std::int64_t) { return -999; }

}  // namespace feldok
