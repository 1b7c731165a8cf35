// File units, file names and I/O status texts (stub, being written).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

// State of the file-unit routines: the run's temporary name, blank until first asked for.
struct FileUnitsState {};

}  // namespace frame
