// What the direct-access readers keep between calls: for each catalogue entry, the links of a type-5
// chain followed since the walk last took a record from the pointer table, so that a chain that runs in
// a circle, or longer than its file could hold, ends with "Record is empty or destroyed." instead of
// being followed for ever over the calls.
// A fresh state is the state at program start: no chain followed.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"

namespace feldok {

struct ReaderState {
  platform::OneBased<std::int64_t, 200> chain_links{"CHAINLNK"};
};

}  // namespace feldok
