// Version registry, named-routine table and string routines (stub, being written).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct FuncTable {};

}  // namespace frame
