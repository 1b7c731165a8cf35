// The registry SLOTAB of the toolkit's 99 numbered array slots. A slot number is the number of one of the
// library's CD-arrays; the registry records which are free for the toolkit's users, which are in use and
// by whom, and which the library and the toolkit keep for themselves. The toolkit start fills it once per
// run; from then on only RELSLT, NEWSLT and FNDSLT change it.
// Invariants: a free slot (state 0) has owner "<NONE>" and text "FREE"; only free slots are taken; internal
// slots (state 2) are never released. The owner of a slot never opened stays as it was (blank at start).
#pragma once

#include <cstdint>

#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {

inline constexpr std::int32_t kSlots = 99;

namespace slotstate {
inline constexpr std::int32_t kNotOpened = -2;
inline constexpr std::int32_t kFree = 0;
inline constexpr std::int32_t kInUse = 1;
inline constexpr std::int32_t kInternal = 2;
}  // namespace slotstate

struct SlotEntry {
  std::int32_t state = 0;
  platform::FixedText<6> owner;
  platform::FixedText<50> text;
};

struct SlotRegistry {
  platform::OneBased<SlotEntry, kSlots> SLOTAB{"SLOTAB"};
  std::int32_t LASTSL = 0;  // the slot FNDSLT found last; 0 at program start, never reset
};

}  // namespace feldok
