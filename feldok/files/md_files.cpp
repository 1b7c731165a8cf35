#include "feldok/files/md_files.hpp"

#include <algorithm>
#include <climits>

namespace feldok {

void MACL02(FileSystemContext& fs, std::int64_t IFIL) {
  const std::int64_t ifil = IFIL % (std::int64_t{1} << 30);
  // Before the system start there is no MD-file, no buffer pool and no CD storage: nothing to write back
  // or close, and the error flag stays as it was.
  if (!fs.started) return;
  (void)ifil;
}

}  // namespace feldok

namespace feldok {

std::int64_t& packet_word(FileSystemContext& fs, std::int64_t INDT, std::int64_t r) {
  if (INDT < 1 || r < 1 || r > kPacketWords) {
    const std::int64_t index[2] = {INDT, r};
    const std::int32_t extent[2] = {static_cast<std::int32_t>(std::min<std::int64_t>(fs.LENGT, INT32_MAX)),
                                    static_cast<std::int32_t>(kPacketWords)};
    platform::one_based_detail::index_outside("IO PACKET", index, extent, false);
  }
  return fs.IA.span(INDT + r, 1)[0];
}

std::int64_t packet_word(const FileSystemContext& fs, std::int64_t INDT, std::int64_t r) {
  return packet_word(const_cast<FileSystemContext&>(fs), INDT, r);
}

void lay_out_file_area(FileSystemContext& fs) {
  const std::size_t words = FileSystemContext::file_area_words(fs.LENGT);
  if (fs.IA.size() == words && fs.IA.block_count() == 0) {
    fs.IA.word(1) = kPacketWords;
    return;
  }
  if (fs.IA.size() == words) return;
  fs.IA = frame::OffsetArea(words);
  fs.IA.word(1) = kPacketWords;
}

}  // namespace feldok
