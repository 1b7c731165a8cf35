// What the readers and writers of record parts keep between calls: per routine, the pointer-table
// position of its last call on each data group of a direct-access file, so that a call without reference
// values (NREF outside 0..3) continues the record of that group and never a record of another group.
// A position is kept with the catalogue entry, the group's name, its MD-file and its table base at the
// time: an entry released and taken by another group, or a table moved since, holds no position.
// A fresh state holds no position.
// Failure injection (tests): fail_after(n) makes the n-th library call (counting from 1) of the record
// extensions that follow fail as the library reports a failed transfer: IERR -1, nothing moved.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/fixed_text.hpp"

namespace feldok {

// The pointer-table position of one routine's last call on one group.
struct PartPosition {
  platform::FixedText<8> name;  // the group; blank: no position
  std::int64_t file = 0;        // its MD-file
  std::int64_t base = 0;        // its table base (catalogue word 2) at that call
  std::int64_t position = 0;    // the table word: base + linear index
};

// One routine's positions, by catalogue entry (1..200).
struct PartPositions {
  static constexpr std::int64_t kEntries = 200;
  std::vector<PartPosition> by_entry = std::vector<PartPosition>(static_cast<std::size_t>(kEntries));
};

struct PartState {
  PartPositions grem73_d;
  PartPositions grem73_r;
  PartPositions grem73;
  PartPositions prem73;
  PartPositions prem73_d;

  void fail_after(int n) { fail_countdown = n; }
  // Whether the library call about to be made is the one to fail.
  bool refuse_call() { return fail_countdown > 0 && --fail_countdown == 0; }
  int fail_countdown = 0;
};

}  // namespace feldok
