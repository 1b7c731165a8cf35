// What the results copy MRES73 keeps between its calls: the data-group type last taken (by a group of a
// direct-access input, or by the look-up of a part copy), which chooses the buffer of the next records of
// a sequential input, and the buffer length last used, which the closing "IEND" is written with.
// A fresh state is program start: type 0, no buffer length set.
#pragma once

#include <cstdint>

namespace feldok {

struct CopyState {
  std::int32_t type = 0;           // data-group type 0..5 of the records being copied
  std::int32_t buffer_length = 0;  // largest number of values last handed to a reader or writer; 0 none
};

}  // namespace feldok
