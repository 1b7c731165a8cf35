// Run stamp of the generators.
#include "gencommon/runtim.hpp"

#include <array>
#include <string_view>

#include "frame/banner.hpp"
#include "frame/frame_context.hpp"

namespace gencommon {

namespace {
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::int32_t kDefaultOutputUnit = 6;

// The integer in the digits of a text field; a field that holds no number counts as 0.
std::int32_t field_value(std::string_view text) {
  std::int32_t v = 0;
  bool any = false;
  for (const char c : text) {
    if (c >= '0' && c <= '9') {
      v = v * 10 + (c - '0');
      any = true;
    } else if (c != ' ') {
      return 0;
    }
  }
  return any ? v : 0;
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
  std::array<char, 8> date{};
  std::array<char, 8> time{};
  frame::GETDAT(fc, date);
  frame::GETTIM(fc, time);
  const std::string_view d(date.data(), date.size());
  const std::string_view t(time.data(), time.size());
  IDT[0] = field_value(d.substr(0, 4));
  IDT[1] = field_value(d.substr(4, 2));
  IDT[2] = field_value(d.substr(6, 2));
  IDT[3] = field_value(t.substr(0, 2));
  IDT[4] = field_value(t.substr(3, 2));
  IDT[5] = field_value(t.substr(6, 2));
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
