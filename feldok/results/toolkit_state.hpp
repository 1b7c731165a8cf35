// What the toolkit start keeps for the rest of the run besides the slot registry: the toolkit's own
// internal slots, the MD-file table (the absolute unit of each MD-file, which the results-file open uses),
// the words-per-sector options handed to the library, the identity record and the start's outcome.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed_text.hpp"

namespace feldok {

struct ToolkitIdentity {
  platform::FixedText<7> name;
  platform::FixedText<100> title;
  platform::FixedText<10> version;
  platform::FixedText<10> update;
  platform::FixedText<100> notes;
  platform::FixedText<11> date;
};

struct ToolkitState {
  std::vector<std::int64_t> internal_slots;    // up to seven slot numbers the start marked as its own
  std::int64_t NMD = 0;                        // number of MD-files
  std::vector<std::int64_t> md_units;          // md_units[i-1]: the absolute unit of MD-file i
  std::vector<std::int64_t> words_per_sector;  // one option per MD-file, always 1
  ToolkitIdentity identity;
  std::int32_t start_status = 0;               // the start's IERR, returned again by every later call
};

}  // namespace feldok
