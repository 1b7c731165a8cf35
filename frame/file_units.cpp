#include "frame/file_units.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void OPNSEQ(FrameContext&, std::int32_t, std::string_view, std::string_view, std::string_view, std::string_view,
            std::string_view, std::int32_t& iostat) { iostat = 0; }
void OPNFMT(FrameContext&, std::int32_t, std::string_view, std::string_view, std::string_view, std::string_view,
            std::int32_t& iostat) { iostat = 0; }
void OPENRF(FrameContext&, std::int32_t, std::string_view, std::string_view, std::string_view, std::string_view,
            std::string_view, std::int32_t& iostat) { iostat = 0; }
void OPNDIR(FrameContext&, std::int32_t, std::string_view, std::string_view, std::string_view, std::string_view,
            std::int32_t, std::string_view, std::int32_t& iostat) { iostat = 0; }
void CLOSEQ(FrameContext&, std::int32_t, std::int32_t& iostat) { iostat = 0; }
void CLODIR(FrameContext&, std::int32_t, std::int32_t& iostat) { iostat = 0; }
void CLOSRF(FrameContext&, std::int32_t, std::int32_t& iostat) { iostat = 0; }
void DIRREC(FrameContext&, char, std::int32_t, std::int32_t, std::span<std::byte>, std::int32_t,
            std::int32_t& iostat) { iostat = 0; }
void RENBAK(std::string_view, std::string_view, std::int32_t& status) { status = 0; }
std::int32_t LENTRM(std::string_view) { return 0; }
std::int32_t FSTCHR(std::string_view) { return -1; }
void FILNAM(std::string_view, std::string_view, std::string_view, std::span<char> path) { platform::blank_text(path); }
void UPCASE(std::span<char>) {}
void IOSTXT(std::int32_t, std::span<char> text) { platform::blank_text(text); }
void TMPNAM(FrameContext&, std::span<char> text) { platform::blank_text(text); }
void ENVVAL(FrameContext&, std::string_view, std::span<char> value) { platform::blank_text(value); }
std::int32_t PROCID(FrameContext&) { return 0; }
void GetErrnoText(std::int32_t, std::span<char> buffer) { platform::blank_text(buffer); }
void NULSUB() {}
std::int64_t& OffsetArea::word(std::int64_t i) { return words_[static_cast<std::size_t>(i - 1)]; }
std::int64_t OffsetArea::word(std::int64_t i) const { return words_[static_cast<std::size_t>(i - 1)]; }
void AllocOffset(std::int64_t, OffsetArea&, std::int64_t& offset) { offset = 0; }
void FreeOffset(OffsetArea&, std::int64_t& offset) { offset = 0; }

}  // namespace frame
