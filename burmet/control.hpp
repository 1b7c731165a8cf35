// Run control of the soil-curve generator BURMET.
// PROGID fills the program identity; CONTRL opens the four files, has the input read, the layers built,
// every curve made by its layer's method codes, modified, listed and written to SOIL.10, closes the four
// units and writes the exit text on the message log. INITCV gives every array its start value.
// Failure: every error exit writes its message, closes the four units, writes " ERROR EXIT FROM BURMET" and
// sets the run's outcome to 1 so that the program ends with status 1. Every write to the listing is
// checked (a failure is an error exit with the unit and its status), and the listing is closed before
// SOIL.10 is written. SOIL.10 is guarded as soon as it is open, so that the frame leaves it empty after an
// error exit or a kill; only a normal exit leaves it whole. Memory that runs out (std::bad_alloc) takes the
// same error exit after " **** SR/CONTRL  OUT OF MEMORY  IERR=   41"; when the run's tables cannot be made
// at all, only that line and the exit text are written.
#pragma once

#include <cstdint>
#include <span>

namespace frame {
struct FrameContext;
}

namespace burmet {

struct BurmetContext;

// Identity texts, each filled and blank-padded to its span (widths 10, 100, 10, 10, 100, 11).
void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release);

// The main routine handed to GENAPP: one run with the program's routine table.
void CONTRL(frame::FrameContext& fc);
// The same run on a context prepared by the caller (tests put their own routines into ctx.dispatch).
void CONTRL(BurmetContext& ctx);

void INITCV(BurmetContext& ctx);

}  // namespace burmet
