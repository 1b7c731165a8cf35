#include "frame/messages.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void MESSAG(FrameContext&, std::int32_t, std::int32_t, std::int32_t) {}
void MSGPUT(FrameContext&, std::string_view) {}
void MSGADD(FrameContext&, std::int32_t, std::string_view) {}
void MSGINT(FrameContext&, std::int32_t) {}
void MSGREA(FrameContext&, double) {}
void MSGTXT(FrameContext&, std::string_view) {}
void MSGUSE(FrameContext&, std::int32_t) {}
void MSGLVL(FrameContext&, std::string_view, std::int32_t) {}
void MSGSEV(FrameContext&, std::int32_t, std::int32_t) {}
void MSGICK(FrameContext&, std::int32_t) {}
void FINDLC(FrameContext&, std::int32_t& row, std::int32_t& column, std::int32_t& width,
            std::int32_t& decimals, char& kind) {
  row = column = width = decimals = 0;
  kind = ' ';
}
void SYSERR(FrameContext& fc, std::string_view) { PGEXIT(fc, 1); }
void QELLTX(FrameContext& fc) { SYSERR(fc, "QELLTX"); }
void WINDUP(FrameContext&) {}
void WALK(FrameContext&) {}
void NUMFMT(FrameContext&, double, std::string_view, std::string_view, std::int32_t, std::span<char> text,
            std::int32_t) {
  platform::blank_text(text);
}

}  // namespace frame
