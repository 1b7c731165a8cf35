// The input of the direct-access readers' harness (feldok_jxd_read_fuzz) and of its seed test: a head of
// kHeadBytes bytes naming up to four catalogue entries, followed by the bytes of a JXD file. The readers
// find a group's pointer table through its catalogue words; the head gives those words for groups whose
// tables the file may hold, so that arbitrary tables and records are read, besides whatever the file's own
// superelement directory restores.
// Each entry takes kEntryBytes bytes, little-endian: group (1 byte, index into kGroups modulo its size;
// 0xFF no entry), flags (bit 0 double precision, bits 1-3 the reading order), NWALL, NWALL2, NWALL3
// (16-bit signed each), IPTAB (32-bit signed), NWTAB (16-bit signed), IPSEQ (16-bit signed).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace jxdfuzz {

inline constexpr std::size_t kEntries = 4;
inline constexpr std::size_t kEntryBytes = 16;
inline constexpr std::size_t kHeadBytes = kEntries * kEntryBytes;

// Groups of every type and reference count (name, type code without precision).
struct GroupName {
  std::string_view name;
  std::int64_t code;
};
inline constexpr std::array<GroupName, 10> kGroups{{{"SCONCEPT", 1},
                                                    {"AMDDISP", 3},
                                                    {"W1PANEL", 2},
                                                    {"GNODE", 31},
                                                    {"BNLOAD", 52},
                                                    {"BLDEP", 51},
                                                    {"DATE", 40},
                                                    {"TDNODE", 41},
                                                    {"CPDATA", 0},
                                                    {"GCOORD", 21}}};

struct Entry {
  std::size_t group = 0;
  bool dbl = false;
  std::int64_t order = 1;
  std::int64_t NWALL = 0, NWALL2 = 0, NWALL3 = 0, IPTAB = 0, NWTAB = 0, IPSEQ = 0;
};

inline std::int64_t i16(const std::uint8_t* p) { return static_cast<std::int16_t>(p[0] | (p[1] << 8)); }
inline std::int64_t i32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// The entries of a head (at least kHeadBytes bytes).
inline std::vector<Entry> decode(const std::uint8_t* head) {
  std::vector<Entry> out;
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::uint8_t* p = head + i * kEntryBytes;
    if (p[0] == 0xFF) continue;
    Entry e;
    e.group = p[0] % kGroups.size();
    e.dbl = (p[1] & 1) != 0;
    e.order = (p[1] >> 1) & 7;
    e.NWALL = i16(p + 2);
    e.NWALL2 = i16(p + 4);
    e.NWALL3 = i16(p + 6);
    e.IPTAB = i32(p + 8);
    e.NWTAB = i16(p + 12);
    e.IPSEQ = i16(p + 14);
    out.push_back(e);
  }
  return out;
}

// The head of the given entries (at most kEntries; the others absent).
inline std::vector<std::uint8_t> encode(const std::vector<Entry>& entries) {
  std::vector<std::uint8_t> head(kHeadBytes, 0);
  auto put = [&](std::size_t at, std::int64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) head[at + static_cast<std::size_t>(b)] = static_cast<std::uint8_t>((static_cast<std::uint64_t>(v) >> (8 * b)) & 0xFF);
  };
  for (std::size_t i = 0; i < kEntries; ++i) {
    const std::size_t at = i * kEntryBytes;
    if (i >= entries.size()) {
      head[at] = 0xFF;
      continue;
    }
    const Entry& e = entries[i];
    head[at] = static_cast<std::uint8_t>(e.group);
    head[at + 1] = static_cast<std::uint8_t>((e.dbl ? 1 : 0) | ((e.order & 7) << 1));
    put(at + 2, e.NWALL, 2);
    put(at + 4, e.NWALL2, 2);
    put(at + 6, e.NWALL3, 2);
    put(at + 8, e.IPTAB, 4);
    put(at + 12, e.NWTAB, 2);
    put(at + 14, e.IPSEQ, 2);
  }
  return head;
}

}  // namespace jxdfuzz
