/*
 * Reports no run time: ISEC and the six IDT values become zero.
 */
#include "burmet/common/runtim.hpp"

namespace burmet {

void RUNTIM(frame::FrameContext&, RunStamp&, std::int32_t, std::int32_t, std::int32_t, std::int32_t& ISEC,
            std::span<std::int32_t, 6> IDT) {
  ISEC = 0;
  for (auto& v : IDT) v = 0;
}

}  // namespace burmet
