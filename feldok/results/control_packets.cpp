#include "feldok/results/control_packets.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <span>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {

std::int64_t written_words(const FileSystemContext& fs, std::int64_t file) {
  if (file < 1 || file > fs.area.NMDF) return 0;
  const std::int64_t w = packet_word(fs, kPacketWords * (file - 1) + 1, packet::kWrittenLength);
  return w == std::numeric_limits<std::int64_t>::min() ? std::numeric_limits<std::int64_t>::max() : std::abs(w);
}

// A length recorded in a damaged file may be near the largest integer: the units saturate.
std::int64_t written_units(const FileSystemContext& fs, std::int64_t file) {
  const std::int64_t words = written_words(fs, file);
  const std::int64_t per_word = std::max<std::int64_t>(fs.NSPI, 1);
  return words > std::numeric_limits<std::int64_t>::max() / per_word ? std::numeric_limits<std::int64_t>::max()
                                                                       : words * per_word;
}

std::array<std::int32_t, kPacketNameUnits> packed_packet_name(std::string_view name) {
  std::array<char, 8> text{};
  platform::assign_text(text, name);
  std::array<std::int32_t, kPacketNameUnits> units{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, units, nword, 1);
  return units;
}

PacketWalk::PacketWalk(FileSystemContext& fs, std::int64_t file, std::int64_t limit)
    : fs_(fs), file_(file), limit_(limit) {}

std::int64_t PacketWalk::pointer_of(const ControlPacket& p) const {
  return units_per_word_ == 2 ? joined_units(p.unit(3), p.unit(4)) : p.unit(3);
}

bool PacketWalk::read(ControlPacket& p) {
  p = ControlPacket{};
  if (packets_ >= limit_) {
    stop_ = WalkStop::kTooManyPackets;
    return false;
  }
  ++packets_;
  const std::int64_t units = written_units(fs_, file_);
  // The name and the count must lie in the file.
  if (at_ < 1 || at_ > units - kPacketNameUnits) {
    stop_ = WalkStop::kOutsideFile;
    return false;
  }
  std::array<std::int32_t, kPacketNameUnits + 1> head{};
  std::int64_t ip = at_;
  MARS02(fs_, file_, ip, static_cast<std::int64_t>(head.size()), head);
  if (fs_.IERR < 0) {
    stop_ = WalkStop::kReadError;
    return false;
  }
  p.at = at_;
  p.count = head[kPacketNameUnits];
  // The data units read: the count and as many more as the packet has, up to five, inside the file.
  const std::int64_t wanted = std::clamp<std::int64_t>(p.count, 1, kPacketDataUnits);
  const std::int64_t in_file = std::min<std::int64_t>(wanted, units - (at_ + kPacketNameUnits) + 1);
  p.data[0] = head[kPacketNameUnits];
  if (in_file > 1) {
    ip = at_ + kPacketNameUnits + 1;
    MARS02(fs_, file_, ip, in_file - 1, std::span(p.data).subspan(1, static_cast<std::size_t>(in_file - 1)));
    if (fs_.IERR < 0) {
      stop_ = WalkStop::kReadError;
      return false;
    }
  }
  // A packed text read from a byte-swapped file has its characters in the wrong order; the repair sees the
  // text as 8-byte words, each unit's four characters followed by four blanks.
  constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
  std::array<std::int64_t, kPacketNameUnits> words{head[0], 0, 0};
  for (std::size_t k = 1; k < words.size(); ++k) {
    words[k] = static_cast<std::int64_t>(kBlankHigh | static_cast<std::uint32_t>(head[k]));
  }
  if (TXSW02(fs_, file_, words) > 0) {
    for (std::size_t k = 1; k < words.size(); ++k) head[k] = low_unit(words[k]);
  }
  std::array<char, 8> name{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(name, nchar, std::span(head).first(kPacketNameUnits), nword, 2);
  p.name = platform::trimmed(std::string_view(name.data(), name.size()));
  return true;
}

}  // namespace feldok
