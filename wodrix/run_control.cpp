#include "wodrix/run_control.hpp"

namespace wodrix {

void PROGID(std::span<char>, std::span<char>, std::span<char>, std::span<char>, std::span<char>,
            std::span<char>) {}
void CONTRL_WDRX(frame::FrameContext&) {}
void CONTRL_WDRX(WodrixContext&) {}

}  // namespace wodrix
