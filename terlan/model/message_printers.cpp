#include "terlan/model/message_printers.hpp"

namespace terlan {

void ERRMSG(TerlanContext& ctx, std::int32_t, std::int32_t, std::int32_t, double) { ctx.rc().IERR = 1; }
void ERRWRN(frame::FrameContext&, std::string_view, std::string_view, std::string_view,
            std::span<const MessageLine>, std::span<const std::int32_t>, std::int32_t, std::int32_t) {}
void STSRPT(frame::FrameContext&, const std::array<std::string_view, 2>&, std::string_view, std::string_view,
            std::span<const MessageLine>, std::span<const std::int32_t>, std::int32_t, std::span<char>,
            std::int32_t) {}
void SMPRTL(frame::FrameContext&, std::string_view, std::int32_t, std::int32_t, std::int32_t) {}
void ALCEI1(frame::FrameContext&, std::string_view, std::string_view, std::int32_t, std::int32_t& status) {
  status = status < 0 ? status : -status;
}
void ALCER1(frame::FrameContext&, std::string_view, std::string_view, std::int32_t, std::int32_t& status) {
  status = status < 0 ? status : -status;
}
void ALCEI2(frame::FrameContext&, std::string_view, std::string_view, std::int32_t, std::int32_t,
            std::int32_t& status) {
  status = status < 0 ? status : -status;
}
void ALCER2(frame::FrameContext&, std::string_view, std::string_view, std::int32_t, std::int32_t,
            std::int32_t& status) {
  status = status < 0 ? status : -status;
}

}  // namespace terlan
