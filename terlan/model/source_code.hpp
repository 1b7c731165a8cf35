// Source codes of the Mindlin interaction values: element m of pile l is written as l x 100 + m, single
// point force f (1..45) as f. The code cannot tell element 100 of pile l (l x 100 + 100) from element 0 of
// pile l + 1 by itself; since no element 0 exists, a remainder of 0 is element 100 of the pile before. The
// writing stays as it is, so that interaction files kept from earlier runs stay valid.
#pragma once

#include <cstdint>

namespace terlan {

// The most entries (sources) one node of the interaction file holds: the writer stops beyond it, and the
// reader refuses a count beyond it.
inline constexpr std::int32_t kMaxInteractionEntries = 500;

struct SourceCode {
  std::int32_t force = 0;    // the point force 1..45, or 0 for an element
  std::int32_t pile = 0;     // the source pile of an element, or 0 for a point force
  std::int32_t element = 0;  // the element 1..100 of that pile, or 0 for a point force
};

inline std::int32_t encode_source(std::int32_t pile, std::int32_t element) { return pile * 100 + element; }

// Codes below 100 are point forces; the caller checks the numbers it gets against its model.
inline SourceCode decode_source(std::int32_t code) {
  SourceCode s;
  if (code / 100 == 0) {
    s.force = code;
    return s;
  }
  s.pile = code / 100;
  s.element = code % 100;
  if (s.element == 0) {
    s.pile -= 1;
    s.element = 100;
  }
  return s;
}

}  // namespace terlan
