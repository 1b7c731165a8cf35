// Run stamp of the generators.
#include "gencommon/runtim.hpp"

#include <array>
#include <string_view>

#include "platform/sysinfo.hpp"
#include "frame/frame_context.hpp"

namespace gencommon {

namespace {
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::int32_t kDefaultOutputUnit = 6;

// A clock field as GETDAT and GETTIM show it in `digits` digits with leading zeros, read back: a value
// that does not fit the field shows asterisks and counts as 0.
std::int32_t field_value(int v, int digits) {
  const int limit = digits == 4 ? 10000 : 100;
  return v >= 0 && v < limit ? v : 0;
}

std::int32_t write_stamp(frame::FrameContext& fc, std::int32_t unit, std::int32_t mode,
                         std::span<const std::int32_t, 6> idt) {
  const std::string_view head = mode == 1 ? " THIS RUN WAS STARTED :  " : " THIS RUN WAS TERMINATED :  ";
  const std::int32_t month = idt[1];
  const std::string_view name =
      month >= 1 && month <= 12 ? kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3) : "???";
  return fc.io.write(unit, "(/A,I2.2,'-',A3,'-',I4,'  AT  ',I2.2,':',I2.2,':',I2.2,' HOURS')", head, idt[2], name,
                     idt[0], idt[3], idt[4], idt[5]);
}
}  // namespace

std::int32_t RUNTIM(frame::FrameContext& fc, RunStamp& stamp, std::int32_t MODE, std::int32_t NFW1,
                    std::int32_t NFW2, std::int32_t& ISEC, std::span<std::int32_t, 6> IDT) {
  // The date and the time of GETDAT and GETTIM from one reading of the clock: a stamp taken as midnight
  // passes cannot pair the old date with the new time, and a page header reads the clock once.
  const platform::LocalTime now = fc.sys->local_time();
  IDT[0] = field_value(now.year, 4);
  IDT[1] = field_value(now.month, 2);
  IDT[2] = field_value(now.day, 2);
  IDT[3] = field_value(now.hour, 2);
  IDT[4] = field_value(now.minute, 2);
  IDT[5] = field_value(now.second, 2);
  const std::int32_t s = IDT[3] * 3600 + IDT[4] * 60 + IDT[5];
  if (stamp.S0 < 1) stamp.S0 = s;
  ISEC = s - stamp.S0;
  if (MODE != 1 && MODE != 2) return 0;
  const std::span<const std::int32_t, 6> idt(IDT);
  std::int32_t status = 0;
  if (NFW1 == 0) {
    status = write_stamp(fc, kDefaultOutputUnit, MODE, idt);
  } else if (NFW1 > 0) {
    status = write_stamp(fc, NFW1, MODE, idt);
  }
  if (NFW2 >= 1) {
    const std::int32_t second = write_stamp(fc, NFW2, MODE, idt);
    if (status == 0) status = second;
  }
  return status;
}

}  // namespace gencommon
