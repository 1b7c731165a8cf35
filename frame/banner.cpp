// Run banner, header lines and dates (first forms).
#include "frame/banner.hpp"

#include "frame/frame_context.hpp"

namespace frame {

void LSTBAN(FrameContext& fc, std::int32_t unit, std::string_view name, std::string_view title,
            std::string_view version, std::string_view /*update*/, std::string_view /*notes*/,
            std::string_view release, std::string_view banner_word) {
  if (platform::text_equal(banner_word, "NONE")) return;
  std::string spaced;
  for (char c : name.substr(0, platform::blank_trimmed_length(name))) {
    spaced += c;
    spaced += ' ';
  }
  fc.io.write(unit, "(A)", platform::trimmed(spaced));
  fc.io.write(unit, "(A)", platform::trimmed(title.substr(0, std::min<std::size_t>(80, title.size()))));
  fc.io.write(unit, "(A)", "   Program id   : " + platform::trimmed(version));
  fc.io.write(unit, "(A)", "   Release date : " + platform::trimmed(release));
}

void HDRTXT(FrameContext&, std::string_view, std::string_view, std::string_view, std::int32_t&,
            std::span<platform::FixedText<72>> lines) {
  for (auto& l : lines) l.blank();
}

void BIGLET(std::string_view, std::string_view, const std::array<std::span<char>, 7>& lines, std::int32_t& width) {
  for (auto l : lines) platform::blank_text(l);
  width = 0;
}

void GETDAT(FrameContext&, std::span<char> text) { platform::assign_text(text, "19700101"); }
void GETTIM(FrameContext&, std::span<char> text) { platform::assign_text(text, "00:00:00"); }
void DATTXT(FrameContext&, std::span<char> text) { platform::assign_text(text, "01-JAN-1970"); }
void DATCNV(std::string_view, std::span<char>) {}
void DATUTL(std::string_view, std::string_view, std::span<char>, std::int32_t& result) { result = -1; }

}  // namespace frame
