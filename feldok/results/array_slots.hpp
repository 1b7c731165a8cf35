// The slot operations of the toolkit and its version record.
// RELSLT gives back slot ISLOT, or every slot in use for ISLOT -1: IERR 0 released, 1 the slot was free or
// never opened (it is free now), -1 ISLOT neither -1 nor 1..99, -2 an internal slot (nothing changes).
// NEWSLT takes the lowest free slot for owner NAME (its first 6 characters) with the description TEXT (its
// first 50): IERR 0 with the slot in ISLOT, -1 none free (ISLOT unchanged).
// FNDSLT finds a slot in use whose owner equals NAME (blank-padded to the longer length) and whose text
// begins with TEXT without its trailing blanks: from ISLOT when it lies in 1..99 (ISLOT first, and once
// more last), else from the slot after the one found last. IERR 0 with ISLOT and TEXT (the slot's whole
// text, padded or cut to TEXT's length) set; 1 none (both unchanged).
// TOLVRS fills the toolkit's version record, each field padded or cut to the caller's text.
// set_up_slots fills the registry as the toolkit start does for NARR arrays: every slot "NOT OPENED",
// slots 1..NARR free, with NARR of 50 or more slots 10..50 the library's, then the toolkit's own slots
// (10, 7, 8, 9 below 50 arrays; 10, 45..50 from 50 on), which it returns in that order.
// No operation prints anything.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace feldok {

struct ResultsContext;

void RELSLT(ResultsContext& rc, std::int32_t ISLOT, std::int32_t& IERR);
void NEWSLT(ResultsContext& rc, std::string_view NAME, std::string_view TEXT, std::int32_t& ISLOT, std::int32_t& IERR);
void FNDSLT(ResultsContext& rc, std::string_view NAME, std::span<char> TEXT, std::int32_t& ISLOT, std::int32_t& IERR);
void TOLVRS(std::span<char> NAME, std::span<char> TITLE, std::span<char> VERSION, std::span<char> FIELD4,
            std::span<char> FIELD5, std::span<char> DATE);

std::vector<std::int64_t> set_up_slots(ResultsContext& rc, std::int32_t NARR);

}  // namespace feldok
