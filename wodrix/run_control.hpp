// Run control of the pile-model generator WODRIX.
// PROGID fills the program identity; CONTRL_WDRX opens the files, has the input read, the model built,
// listed, sketched and written to PILE.07 and LOAD.09, and closes the files.
// Failure: every step reports through IERR and its own message; CONTRL_WDRX then writes its own error
//   line, takes the error exit (exit text "ERROR EXIT FROM WODRIX") and marks the run's outcome as 1.
//   Memory that runs out (std::bad_alloc) takes the same error exit after " **** SR/CONTRL  OUT OF MEMORY
//   IERR=   41"; when the run's tables cannot be made at all, only that line and the exit text are written.
#pragma once

#include <span>

#include "wodrix/pilctl.hpp"

namespace wodrix {

// Program identity: name (10), title (100), version (10), update (10), notes (100), release date (11).
void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release);

// The generator's main routine, called once by the generators' application body.
void CONTRL_WDRX(frame::FrameContext& fc);

// The same run on a caller's context (tests inspect the area afterwards).
void CONTRL_WDRX(WodrixContext& wc);

}  // namespace wodrix
