// Configuration file and system information (first forms).
#include "frame/config.hpp"

#include "frame/frame_context.hpp"

namespace frame {

namespace {
constexpr std::int32_t kNotRead = -1;
}

void CFGRED(FrameContext& fc, std::int32_t /*unit*/, std::string_view program, std::int32_t& status) {
  if (platform::text_equal(program, "GET-STATUS")) {
    status = fc.cfgtab.read_done ? 1 : -1;
    return;
  }
  fc.cfgtab.read_done = true;
  status = kNotRead;
}

void CFGGET(const FrameContext&, std::string_view, std::string_view, std::span<char> values, std::int32_t capacity,
            std::int32_t& count) {
  count = 0;
  if (capacity < 1) return;
  const std::size_t len = values.size() / static_cast<std::size_t>(capacity);
  for (std::int32_t i = 0; i < capacity; ++i)
    platform::assign_text(values.subspan(static_cast<std::size_t>(i) * len, len), ",");
}

void LINWRD(std::string_view, std::span<char>, std::int32_t, std::span<char> word) { platform::blank_text(word); }
void SYSIDT(FrameContext&, std::span<char> installation, std::span<char> cputype, std::span<char> opsys,
            std::int32_t& hostno, std::int32_t& letter_case) {
  platform::assign_text(installation, ",");
  platform::blank_text(cputype);
  platform::blank_text(opsys);
  hostno = 0;
  letter_case = 0;
}
void CMPNAM(FrameContext&, std::span<char> text) { platform::blank_text(text); }
void CPUTYP(FrameContext&, std::span<char> text) { platform::blank_text(text); }
void OPSYST(FrameContext&, std::span<char> text) { platform::blank_text(text); }
void HOSTNO(FrameContext&, std::int32_t& number) { number = 0; }
std::int32_t LETCAS(FrameContext&) { return 0; }
void USRACC(FrameContext&, std::span<char> user, std::span<char> account, std::int32_t& batch) {
  platform::blank_text(user);
  platform::blank_text(account);
  batch = 0;
}
void USRNAM(FrameContext&, std::span<char> text) { platform::blank_text(text); }
void INIGET(const FrameContext&, std::string_view, std::string_view, std::string_view, std::span<char> value) {
  platform::blank_text(value);
}
void HOMDIR(const FrameContext&, std::span<char> text) { platform::assign_text(text, "/opt/quaro/"); }
void MEMSIZ(FrameContext&, std::string_view, std::int64_t& size) { size = 0; }
std::int64_t MEMSIZ(FrameContext& fc, std::string_view area) {
  std::int64_t size = 0;
  MEMSIZ(fc, area, size);
  return size;
}
std::int32_t NUMINT(std::string_view, std::int32_t& error) {
  error = -3;
  return 0;
}
double NUMVAL(std::string_view, std::int32_t& error) {
  error = -3;
  return 0.0;
}

}  // namespace frame
