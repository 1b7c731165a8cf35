// The analysis program's main routine TERLA1 and its application body AppMain.
// TERLA1 runs the road of terlan/model/run_control.hpp up to the pile records, the Mindlin interaction
// values and the input summaries, then the load-vector driver INCDRV, which ends the run itself.
#pragma once

#include "terlan/model/run_context.hpp"

namespace frame {
struct FrameContext;
}

namespace terlan {

void TERLA1(TerlanContext& ctx);

// The application body: blanks the head texts of RUNCOM, runs PROGID, PRGINI, TERLA1 and, should TERLA1
// return, MACL02(0) and PRGEND.
void AppMain(frame::FrameContext& fc);

}  // namespace terlan
