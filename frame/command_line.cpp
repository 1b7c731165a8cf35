// Command line and argument file (first forms).
#include "frame/command_line.hpp"

#include "frame/frame_context.hpp"

namespace frame {

std::int32_t ParseCmdLine(FrameContext&, std::string_view, std::span<const std::string>) { return 0; }
std::int32_t ParseArgs(FrameContext&, std::span<const std::string>) { return 0; }
std::int32_t ParseWords(FrameContext&, std::string_view) { return 0; }
void ParseArgWord(FrameContext&, std::optional<std::string_view>, std::string_view) {}
std::int32_t LookupKnownArg(FrameContext&, std::string_view, std::int32_t& negated) {
  negated = 0;
  return kKnownArgUnknown;
}
void SetKnownArg(FrameContext&, std::int32_t, std::int32_t, std::optional<std::string_view>) {}
std::int32_t StoreArg(FrameContext&, std::int32_t, std::int64_t, double, std::string_view,
                      std::optional<std::string_view>) {
  return -1;
}
std::int32_t HasArg(FrameContext&, std::string_view) { return 0; }
std::string GetArgValue(FrameContext&, std::string_view, std::int32_t& status) {
  status = kArgNotGiven;
  return {};
}
void SetArgPointer(FrameContext&, std::string_view, void*) {}
void ReadArgFile(FrameContext&, std::string_view) {}
void ARGVAL(FrameContext&, std::string_view, std::span<char> text, std::int32_t& status) {
  platform::blank_text(text);
  status = kArgNotGiven;
}
void CMDLIN(FrameContext&, std::span<char> text) { platform::blank_text(text); }
std::int32_t BATMOD(FrameContext&) { return 0; }

}  // namespace frame
