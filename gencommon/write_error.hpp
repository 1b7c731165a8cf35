// Write-error report of the generators.
// The one message form of a failed write of a unit, after an empty line on the message unit:
// " **** SR/" + routine + " : WRITE ERROR ON UNIT" + unit (I5), followed, where the writer gives the status,
// by "  IERR=" + status (I5). CONTRL's form joins its name to the text with two blanks instead of " : ".
// The caller keeps its own error flag; the report changes nothing else.
#pragma once

#include <cstdint>
#include <string_view>

namespace platform {
class IoContext;
}

namespace gencommon {

void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit);
void write_error_report(platform::IoContext& io, std::int32_t message_unit, std::string_view routine,
                        std::int32_t unit, std::int32_t status);

}  // namespace gencommon
