// Command line and argument file (stub, being written).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct CommandLineState {};

}  // namespace frame
