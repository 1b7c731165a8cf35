// The chain of control packets at the start of a direct-access results file, as the selection routines
// walk it: each packet is its 8-character name as packed text (3 units), its count N and N - 1 further
// units; the next packet follows N units after the name, and an "IEXT" packet continues the chain at the
// unit pointer it holds. A walk reads one packet at a time, repairs its name for a byte-swapped file and
// unpacks it; what a name means is left to the caller.
// Invariants: a walk never reads outside the file's written length, and never reads more packets than its
// limit; the pointer of a walk is a unit pointer (4-byte units from 1).
// Failure: read() returns false and says why (a pointer outside the file, a read error of the library with
// IERR as the library left it, or more packets than the limit); nothing is printed here.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "feldok/files/md_files.hpp"

namespace feldok {

// The units of a packet name: the count unit and 8 characters.
inline constexpr std::int64_t kPacketNameUnits = 3;
// The data units a walk reads of a packet (its count N and four more, as far as the packet has them).
inline constexpr std::size_t kPacketDataUnits = 5;

struct ControlPacket {
  std::string name;         // unpacked, trailing blanks cut; blank when the count unit is no packed text
  std::int64_t at = 0;      // unit pointer of the name
  std::int64_t count = 0;   // N, the packet's first data unit
  std::array<std::int32_t, kPacketDataUnits> data{};  // data units 1..5 (unit 1 is N); 0 where N ends

  // Data unit k (1..5).
  std::int32_t unit(std::size_t k) const { return data.at(k - 1); }
  // The unit pointer of the packet after this one.
  std::int64_t next() const { return at + kPacketNameUnits + count; }
};

enum class WalkStop { kNone, kOutsideFile, kReadError, kTooManyPackets };

class PacketWalk {
 public:
  // A walk of MD-file `file` from unit pointer 1 that reads at most `limit` packets.
  PacketWalk(FileSystemContext& fs, std::int64_t file, std::int64_t limit);

  // Reads the packet at the walk's pointer into p. False when the walk cannot go on; stop() tells why.
  bool read(ControlPacket& p);
  // Steps over p, or continues at unit pointer `to`.
  void step_over(const ControlPacket& p) { at_ = p.next(); }
  void continue_at(std::int64_t to) { at_ = to; }
  void restart() {
    at_ = 1;
    packets_ = 0;
  }

  // The units per word of the file as its "FELDOK" (or "SCRATCH") packet gives them: data unit 4 when the
  // count exceeds 3, else 1.
  void take_units_per_word(const ControlPacket& p) { units_per_word_ = p.count > 3 ? p.unit(4) : 1; }
  std::int64_t units_per_word() const { return units_per_word_; }
  // The 64-bit pointer held in data units 3 and 4 of an "IEXT" or "RESULTS" packet: unit 4 is its high
  // half on a file with two units per word.
  std::int64_t pointer_of(const ControlPacket& p) const;

  WalkStop stop() const { return stop_; }
  std::int64_t pointer() const { return at_; }
  std::int64_t file() const { return file_; }

 private:
  FileSystemContext& fs_;
  std::int64_t file_;
  std::int64_t limit_;
  std::int64_t at_ = 1;
  std::int64_t packets_ = 0;
  std::int64_t units_per_word_ = 1;
  WalkStop stop_ = WalkStop::kNone;
};

// The written length of MD-file `file` in units (its written length in words times the library's units per
// word); 0 for a file number outside the library's MD-files.
std::int64_t written_units(const FileSystemContext& fs, std::int64_t file);
// The same in words.
std::int64_t written_words(const FileSystemContext& fs, std::int64_t file);

// Packs an 8-character packet name into its three units.
std::array<std::int32_t, kPacketNameUnits> packed_packet_name(std::string_view name);

// The low and high halves of a 64-bit value held in two units, and back.
inline std::int32_t low_unit(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) & 0xFFFFFFFFu));
}
inline std::int32_t high_unit(std::int64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
}
inline std::int64_t joined_units(std::int32_t low, std::int32_t high) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(low)) |
                                   static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32);
}

}  // namespace feldok
