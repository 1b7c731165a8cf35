// State of the library start kept in the file-system context: the start counter and flag, the pool
// scalars and the once-per-run flags.
#pragma once

#include <cstdint>

namespace feldok {

struct StartState {};

}  // namespace feldok
