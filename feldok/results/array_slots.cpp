/*
 * Keeps the slot registry in the results context by moving entries between the states not opened,
 * free, in use and internal. set_up_slots has to run first, since it rewrites every entry and
 * would drop the slots in use. After that NEWSLT turns a free slot into one in use, FNDSLT looks
 * it up by owner and leading text, and RELSLT frees it again. Searches share LASTSL, which a
 * successful FNDSLT moves.
 */
#include "feldok/results/array_slots.hpp"

#include "feldok/results/results_context.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

void make_free(SlotEntry& s) {
  s.state = slotstate::kFree;
  s.owner = "<NONE>";
  s.text = "FREE";
}

void make_internal(SlotEntry& s, std::string_view owner, std::string_view text) {
  s.state = slotstate::kInternal;
  s.owner = owner;
  s.text = text;
}

// The state test comes first, so free and internal slots never match by owner. An empty lead
// accepts every text of that owner; a text shorter than lead fails, as substr stops at its end.
bool matches(const SlotEntry& s, std::string_view name, std::string_view lead) {
  if (s.state != slotstate::kInUse || !platform::text_equal(s.owner.view(), name)) return false;
  return s.text.view().substr(0, lead.size()) == lead;
}

}  // namespace

void RELSLT(ResultsContext& rc, std::int32_t ISLOT, std::int32_t& IERR) {
  auto& slots = rc.slots.SLOTAB;
  if (ISLOT == -1) {
    IERR = 0;
    for (std::int32_t i = 1; i <= kSlots; ++i) {
      // Internal and not-opened slots keep their state in this sweep.
      if (slots(i).state == slotstate::kInUse) make_free(slots(i));
    }
    return;
  }
  if (ISLOT < 1 || ISLOT > kSlots) {
    IERR = -1;
    return;
  }
  SlotEntry& s = slots(ISLOT);
  if (s.state == slotstate::kInternal) {
    IERR = -2;
    return;
  }
  // A slot that was free or never opened is written as free too, and so joins the free slots.
  IERR = s.state == slotstate::kInUse ? 0 : 1;
  make_free(s);
}

void NEWSLT(ResultsContext& rc, std::string_view NAME, std::string_view TEXT, std::int32_t& ISLOT, std::int32_t& IERR) {
  // Stays -1 when the scan ends without a free slot.
  IERR = -1;
  auto& slots = rc.slots.SLOTAB;
  for (std::int32_t i = 1; i <= kSlots; ++i) {
    SlotEntry& s = slots(i);
    if (s.state != slotstate::kFree) continue;
    s.state = slotstate::kInUse;
    s.owner = NAME;  // cut to 6 characters
    s.text = TEXT;   // cut to 50 characters
    ISLOT = i;
    IERR = 0;
    return;
  }
}

void FNDSLT(ResultsContext& rc, std::string_view NAME, std::span<char> TEXT, std::int32_t& ISLOT, std::int32_t& IERR) {
  IERR = 1;
  auto& slots = rc.slots.SLOTAB;
  const std::string_view whole(TEXT.data(), TEXT.size());
  const std::string_view lead = whole.substr(0, platform::blank_trimmed_length(whole));
  // A given slot is tried first and once more last; otherwise the search starts after the slot found last.
  const bool given = ISLOT >= 1 && ISLOT <= kSlots;
  const std::int32_t first = given ? ISLOT : rc.slots.LASTSL + 1;
  const std::int32_t tries = given ? kSlots + 1 : kSlots;
  for (std::int32_t k = 0; k < tries; ++k) {
    // Wraps past the last slot: with LASTSL 99, first is 100 and k = 0 gives slot 1.
    const std::int32_t i = (first - 1 + k) % kSlots + 1;
    if (!matches(slots(i), NAME, lead)) continue;
    // lead views TEXT itself, so this overwrites the search key; the search must end here.
    platform::assign_text(TEXT, slots(i).text.view());
    IERR = 0;
    rc.slots.LASTSL = i;
    ISLOT = i;
    return;
  }
}

void TOLVRS(std::span<char> NAME, std::span<char> TITLE, std::span<char> VERSION, std::span<char> FIELD4,
            std::span<char> FIELD5, std::span<char> DATE) {
  platform::assign_text(NAME, "PLIDKIT");
  platform::assign_text(TITLE, "Quaro Interface File Toolkit");
  platform::assign_text(VERSION, "D8.3-07");
  platform::assign_text(FIELD4, " ");
  platform::assign_text(FIELD5, " ");
  platform::assign_text(DATE, "30-MAR-2011 11:03");
}

std::vector<std::int64_t> set_up_slots(ResultsContext& rc, std::int32_t NARR) {
  auto& slots = rc.slots.SLOTAB;
  for (std::int32_t i = 1; i <= kSlots; ++i) {
    slots(i).state = slotstate::kNotOpened;
    slots(i).text = "NOT OPENED";
  }
  const std::int32_t opened = NARR < kSlots ? NARR : kSlots;
  // With NARR 60, slots 1..60 become free here; the steps below then take 10..50, leaving 1..9 and
  // 51..60 for NEWSLT.
  for (std::int32_t i = 1; i <= opened; ++i) make_free(slots(i));
  std::vector<std::int64_t> own;
  if (NARR >= 50) {
    for (std::int32_t i = 10; i <= 50; ++i) make_internal(slots(i), "FELDOK", "INTERNAL FELDOK ARRAY");
    own = {10, 45, 46, 47, 48, 49, 50};
  } else {
    own = {10, 7, 8, 9};
  }
  // Must follow the library's marking, which it partly overwrites: from 50 arrays on, 11..44 stay
  // with FELDOK. Below 50, slots 7..10 become internal even when NARR is smaller.
  for (const std::int64_t i : own) make_internal(slots(i), "JXTTOL", "INTERNAL PLIDKIT ARRAY");
  return own;
}

}  // namespace feldok
