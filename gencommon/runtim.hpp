// Run stamp of the generators.
// RUNTIM takes the date and time through the frame (GETDAT, GETTIM), so a fixed system clock fixes them,
// and gives the seconds since its first call of the run and the six-integer date/time record; modes 1 and 2
// write the stamp line. The start count S0 lives in the caller's run context (RunStamp), 0 at program
// start; the first call with S0 below 1 fixes it.
// Failure: the result is the status of the first stamp write that failed (0 when every write went through,
// or when nothing was to be written), so that a caller writing the stamp into a listing can tell a listing
// that did not take it; callers with no use for it ignore it.
#pragma once

#include <cstdint>
#include <span>

namespace frame {
struct FrameContext;
}

namespace gencommon {

struct RunStamp {
  std::int32_t S0 = 0;  // start count of the run, seconds of the day
};

// MODE 1 "STARTED", 2 "TERMINATED", any other value writes nothing. NFW1: 0 the default output device (the
// frame's output unit 6), above 0 that unit, below 0 not written; NFW2 written when 1 or more.
// ISEC out: seconds since the first call; IDT out: year, month, day, hour, minute, second.
std::int32_t RUNTIM(frame::FrameContext& fc, RunStamp& stamp, std::int32_t MODE, std::int32_t NFW1, std::int32_t NFW2,
                    std::int32_t& ISEC, std::span<std::int32_t, 6> IDT);

}  // namespace gencommon
