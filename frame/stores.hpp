// Run stores for units, program name, named values and tagged lines (stub, being written).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct UNITNO {};
struct PRGNAM {};
struct NAMVAL {};
struct TAGBUF {};

}  // namespace frame
