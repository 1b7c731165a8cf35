// What the readers and writers of record parts keep between calls (the position of the previous call,
// kept with its group).
#pragma once

#include <cstdint>

namespace feldok {

struct PartState {};

}  // namespace feldok
