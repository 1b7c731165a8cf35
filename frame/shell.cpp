// Window shell and message boxes (first forms).
#include "frame/shell.hpp"

#include <unistd.h>

#include <string>

#include "frame/frame_context.hpp"

namespace frame {

std::int32_t ShellMain(FrameContext&, void*, std::string_view, std::string_view, std::int32_t) { return 0; }

void* Qelmain(FrameContext& fc, void*, std::string_view, std::int32_t) { return &fc; }

void ShowMsgBox(FrameContext&, std::int32_t kind, std::string_view text) {
  std::string caption;
  switch (kind) {
    case MSGBOX_INFORMATION: caption = "Information"; break;
    case MSGBOX_WARNING: caption = "Warning"; break;
    case MSGBOX_ERROR: caption = "Error"; break;
    case MSGBOX_HELP: caption = "Help"; break;
    default: break;
  }
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\0')) --n;
  std::string line = caption.empty() ? std::string(text.substr(0, n)) : caption + ": " + std::string(text.substr(0, n));
  line += '\n';
  [[maybe_unused]] auto w = ::write(STDERR_FILENO, line.data(), line.size());
}

std::int32_t MsgWinExists() { return 0; }
void MsgWinAppend(std::string_view) {}

}  // namespace frame
