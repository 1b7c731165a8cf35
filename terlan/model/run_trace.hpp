// Progress printer RUNTRC (which also ends the run), the run parameter print PRTPAR and the listing page
// header PAGEHD.
// RUNTRC keeps the date and time of its latest call in RUNCOM and counts elapsed whole seconds on the
// monotonic clock from its first call. The end-of-run codes (-1, -2, 5 and any code not listed) write the
// interface files back and close them (CLOMIF, with a superstructure and a code other than -2), close the
// data-handling library, print the end texts, wind up the frame and end the process with IERR as exit
// code (frame::PGEXIT, which throws platform::ProgramEnd). A failure of either close sets IERR before the
// exit text is chosen. A block of any unit that the system refused by then (the listing's last one
// included), or a line the message log lost, makes the exit texts the error exit while IERR stays 0: the
// program end turns the lost write into exit code 1 and names the file on standard error. The M-file
// takes its new file only in a run whose every write was kept, after the library's close and the flush of
// every unit, so that only the exit lines follow; a run that loses one of those says on standard error
// that the M-file was written back. Lines meant for the listing NF14 are written only while the listing is
// open. A line of the start block, of the progress and iteration lines, of PRTPAR or of PAGEHD that a unit
// refuses ends the run at once under the name of its routine (RUNTRC, PRTPAR, PAGEHD); the lines of the run's
// end go out unchecked, since the end itself judges every unit's writes.
#pragma once

#include <cstdint>
#include <string_view>

#include "terlan/model/run_context.hpp"

namespace terlan {

void RUNTRC(TerlanContext& ctx, std::int32_t code, std::int32_t i1, std::int32_t i2,
            std::string_view version = {});

// Ends the run through RUNTRC with an end-of-run code; does not return.
[[noreturn]] void end_run(TerlanContext& ctx, std::int32_t code);

void PRTPAR(TerlanContext& ctx);
void PAGEHD(TerlanContext& ctx);

}  // namespace terlan
