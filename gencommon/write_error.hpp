// Write-error report of the generators.
// The one message form of a failed write of a unit, after an empty line on the message unit:
// " **** SR/" + routine + " : WRITE ERROR ON UNIT" + unit (I5), followed, where the writer gives the status,
// by "  IERR=" + status (I5). CONTRL's form joins its name to the text with two blanks instead of " : ".
// The caller keeps its own error flag; the report changes nothing else.
// out_of_memory_report: the generators' line for memory that ran out, in the same form, " **** SR/" +
// routine + separator + "OUT OF MEMORY  IERR=" + 41 (I5), after an empty line on the message unit, and the
// frame's out-of-memory line on standard error; a line the unit refuses is not retried.
// context_out_of_memory_exit: a generator whose run tables could not be had at all: that report from
// CONTRL, the program's error-exit text and the failed run's outcome 1, with nothing opened.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {
struct FrameContext;
}

namespace platform {
class IoContext;
}

namespace gencommon {

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit);
void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit, std::int32_t status);

void out_of_memory_report(frame::FrameContext& fc, std::int32_t message_unit, std::string_view routine);
void context_out_of_memory_exit(frame::FrameContext& fc, std::string_view exit_text);

}  // namespace gencommon
