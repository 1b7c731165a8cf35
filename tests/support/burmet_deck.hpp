// The end of a soil-curve generator deck that gives no curves by hand and changes none: the manual and
// modification sections of the p-y, t-z and q-z curves, each empty but for the modification sections'
// ending rows, then END, as the tests' hand-written decks close.
#pragma once

#include <string>

namespace testsupport {

// From the manual p-y section on when `with_py`, else from the manual t-z section on (for a deck that
// gives its p-y curves by hand).
inline std::string burmet_deck_end(bool with_py = true) {
  std::string end;
  if (with_py) {
    end += "\n MANUAL P-Y DATA SECTION\n  NONE\n\n P-Y DATA MODIFICATION SECTION\n  NONE\n0 0 0 0 0 0 0 0 0\n";
  }
  end += "\n MANUAL T-Z DATA SECTION\n  NONE\n\n T-Z DATA MODIFICATION SECTION\n  NONE\n0 0 0 0 0 0 0 0\n";
  end += "\n MANUAL Q-Z DATA SECTION\n  NONE\n\n Q-Z DATA MODIFICATION SECTION\n  NONE\n0 0 0 0 0 0 0 0\n";
  return end + "END\n";
}

}  // namespace testsupport
