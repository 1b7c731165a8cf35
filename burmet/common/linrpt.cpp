/*
 * Supplies a LINRPT that does nothing and ignores its arguments.
 */
#include "burmet/common/linrpt.hpp"

namespace burmet {

void LINRPT(frame::FrameContext&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}

}  // namespace burmet
