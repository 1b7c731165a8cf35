// Write-error report of the generators.
#include "gencommon/write_error.hpp"

#include "platform/units.hpp"

namespace gencommon {

namespace {
std::string_view separator(std::string_view routine) { return routine == "CONTRL" ? "  " : " : "; }
}  // namespace

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit) {
  io.write(message_unit, "(/' **** SR/',A,A,'WRITE ERROR ON UNIT',I5)", routine, separator(routine), unit);
}

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit, std::int32_t status) {
  io.write(message_unit, "(/' **** SR/',A,A,'WRITE ERROR ON UNIT',I5,'  IERR=',I5)", routine, separator(routine),
           unit, status);
}

}  // namespace gencommon
