// What the pile-model accessors keep between calls (JXTGF1's last element record).
#pragma once

#include <cstdint>

namespace feldok {

struct AccessorState {};

}  // namespace feldok
