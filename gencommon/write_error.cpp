// Write-error report of the generators.
#include "gencommon/write_error.hpp"

#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"

namespace gencommon {

namespace {
// The comparison is exact, so a name padded with blanks or in lower case gets the colon form.
std::string_view separator(std::string_view routine) { return routine == "CONTRL" ? "  " : " : "; }
}  // namespace

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit) {
  // The format puts nothing between its parts, so the separator supplies the blanks: routine
  // LINRPT and unit 12 give " **** SR/LINRPT : WRITE ERROR ON UNIT   12".
  io.write(message_unit, "(/' **** SR/',A,A,'WRITE ERROR ON UNIT',I5)", routine, separator(routine), unit);
}

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit, std::int32_t status) {
  io.write(message_unit, "(/' **** SR/',A,A,'WRITE ERROR ON UNIT',I5,'  IERR=',I5)", routine, separator(routine),
           unit, status);
}

void out_of_memory_report(frame::FrameContext& fc, std::int32_t message_unit, std::string_view routine) {
  fc.io.write(message_unit, "(/' **** SR/',A,A,'OUT OF MEMORY  IERR=',I5)", routine, separator(routine),
              platform::iostat::kNoMemory);
  // Reached whatever the write above returned, so the memory failure is still told when the
  // message unit takes no line.
  frame::tell_out_of_memory(fc);
}

void context_out_of_memory_exit(frame::FrameContext& fc, std::string_view exit_text) {
  constexpr std::int32_t kMessageUnit = 6;
  out_of_memory_report(fc, kMessageUnit, "CONTRL");
  fc.io.write(kMessageUnit, "(1X,A)", platform::FixedText<50>(exit_text).view());
  // This records the outcome and returns; the caller must itself leave the main routine, after
  // which the process entry ends the run with 1.
  frame::set_run_outcome(fc, 1);
}

}  // namespace gencommon
