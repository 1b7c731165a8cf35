// What the direct-access readers keep between calls.
#pragma once

#include <cstdint>

namespace feldok {

struct ReaderState {};

}  // namespace feldok
