/*
 * Runs the given main routine on the frame, skipping an empty one.
 */
#include "burmet/common/genapp.hpp"

#include "frame/frame_context.hpp"

namespace burmet {

void GENAPP(frame::FrameContext& fc, frame::IdentRoutine, MainRoutine main_routine) {
  if (main_routine) main_routine(fc);
}

}  // namespace burmet
