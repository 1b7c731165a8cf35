// What the pile-model accessors keep between calls: JXTGF1's last element record.
// JXTGF1 keeps the last "GELREF1" record it read (up to 420 values), the element number of that record and
// the node count of the element, which it learns only when a per-node list is asked for.
// Invariants: element 0 means no record was read yet (then count is 0 and node_count_known false);
//   0 <= count <= 420; a new record forgets the node count.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"

namespace feldok {

inline constexpr std::int32_t kElementRecordValues = 420;

struct AccessorState {
  platform::OneBased<float, kElementRecordValues> element_record{"GELREF1"};
  std::int32_t count = 0;          // values of the kept record (its NW as read)
  std::int32_t element = 0;        // element number of the kept record; 0 none yet
  bool node_count_known = false;   // node_count holds the node count of the kept element's type
  std::int32_t node_count = 0;     // from the element type; 0 until needed
};

}  // namespace feldok
