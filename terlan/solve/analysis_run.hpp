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

// The application body, in this order:
// - holds the BLAS to the calling thread (the one place of the program that does);
// - runs PROGID and PRGINI, makes the run's tables and blanks the head texts of RUNCOM;
// - runs TERLA1 and, should TERLA1 return, MACL02(0) and PRGEND.
// Memory that runs out in the run (or for its tables) ends it through the out-of-memory end:
// " **** SR/TERLA1 : OUT OF MEMORY  IERR=   41", the error exit and exit code 41.
void AppMain(frame::FrameContext& fc);

}  // namespace terlan
