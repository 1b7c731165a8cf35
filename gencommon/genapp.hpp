// Application body of the two generator programs.
// GENAPP fills the program identity through the identification routine, starts the run (PRGINI with a blank
// banner word), calls the program's main routine and winds the run up (PRGEND). The main routine reports an
// error exit through frame::set_run_outcome, so the process of a failed generator run ends with 1.
#pragma once

#include <functional>

#include "frame/run_frame.hpp"

namespace frame {
struct FrameContext;
}

namespace gencommon {

using MainRoutine = std::function<void(frame::FrameContext&)>;

void GENAPP(frame::FrameContext& fc, frame::IdentRoutine ident, MainRoutine main_routine);

}  // namespace gencommon
