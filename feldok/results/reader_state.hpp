// What the direct-access readers keep between calls: for each catalogue entry, the links of a type-5
// chain followed since the walk last took a record from the pointer table, and the address the walk
// compares later links with (doubling the distance each time it is passed), so that a chain that runs in
// a circle, or longer than its file could hold, ends with "Record is empty or destroyed." instead of
// being followed for ever over the calls.
// A fresh state is the state at program start: no chain followed.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"

namespace feldok {

struct ChainWalk {
  std::int64_t links = 0;   // links followed since the record taken from the table
  std::int64_t mark = 0;    // an earlier address of the walk; meeting it again closes a circle
  std::int64_t span = 1;    // links after which the mark moves on (doubled each time)
  std::int64_t since = 0;   // links since the mark was set
};

struct ReaderState {
  platform::OneBased<ChainWalk, 200> chains{"CHAINWALK"};
};

}  // namespace feldok
