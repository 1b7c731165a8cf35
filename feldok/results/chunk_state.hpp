// The chunk set of the record space: one MD-file at a time hands out the file space of its records in
// chunks of CS units, one chunk per first reference value up to 50.
#pragma once

#include <cstdint>

#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {

inline constexpr std::int32_t kChunks = 50;

struct Chunk {
  std::int64_t next = 0;  // next free address
  std::int64_t free = 0;  // free length in units
};

struct ChunkSet {
  platform::FixedText<8> name;
  std::int64_t file = 0;   // MD-file; 0 no chunk set
  std::int64_t size = 0;   // CS = NWR * NSPI units
  std::int64_t NCHNK = 0;  // highest first reference value seen
  platform::OneBased<Chunk, kChunks> chunks{"CHUNKS"};
};

}  // namespace feldok
