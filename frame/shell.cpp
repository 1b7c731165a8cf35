// Window shell and message boxes.
#include "frame/shell.hpp"

#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/strings.hpp"

namespace frame {

namespace {

constexpr std::size_t kArgValueLength = 80;
constexpr char kBell = '\a';

// The value of a stored argument, blank-padded; empty when the argument is not given.
std::string arg_value(FrameContext& fc, std::string_view name) {
  if (HasArg(fc, name) != 1) return {};
  std::array<char, kArgValueLength> text{};
  std::int32_t status = 0;
  ARGVAL(fc, name, text, status);
  return platform::trimmed(std::string_view(text.data(), text.size()));
}

bool begins_with_word(std::string_view value, std::string_view word) {
  if (value.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (upper_case(value[i]) != word[i]) return false;
  return true;
}

void write_stderr(std::string_view s) {
  while (!s.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, s.data(), s.size());
    if (n <= 0) return;
    s.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

std::int32_t ShellMain(FrameContext& fc, void* instance, std::string_view program, std::string_view command,
                       std::int32_t batch) {
  const std::vector<std::string> words{std::string(program), std::string(command)};
  ParseCmdLine(fc, program, words);

  bool is_batch = batch != 0;
  const std::string interface = arg_value(fc, "INTERFACE");
  if (!interface.empty()) {
    if (MatchAbbrev("COMMAND", interface.c_str()) != 0) {
      is_batch = true;
    } else if (begins_with_word(interface, "LINE") && HasArg(fc, "FORCED-EXIT") == 1) {
      is_batch = true;
    }
  }
  if (begins_with_word(arg_value(fc, "RUN-MODE"), "BATCH")) is_batch = true;

  void* window = Qelmain(fc, instance, program, is_batch ? 1 : 0);
  SetArgPointer(fc, "HWND", window);
  SetArgPointer(fc, "HINST", instance);
  return 0;
}

void* Qelmain(FrameContext& fc, void* /*instance*/, std::string_view /*program*/, std::int32_t /*batch*/) {
  // No window is made on this platform; the run context stands in as the main window's handle.
  return &fc;
}

void ShowMsgBox(FrameContext& /*fc*/, std::int32_t kind, std::string_view text) {
  std::string_view caption;
  switch (kind) {
    case MSGBOX_INFORMATION: caption = "Information"; break;
    case MSGBOX_WARNING: caption = "Warning"; break;
    case MSGBOX_ERROR: caption = "Error"; break;
    case MSGBOX_HELP: caption = "Help"; break;
    default: break;
  }
  std::string line;
  // The error box's beep is a bell, rung only where someone can hear it.
  if (kind == MSGBOX_ERROR && ::isatty(STDERR_FILENO) == 1) line += kBell;
  if (!caption.empty()) {
    line += caption;
    line += ": ";
  }
  line += text.substr(0, static_cast<std::size_t>(LENTRM(text)));
  line += '\n';
  write_stderr(line);
}

std::int32_t MsgWinExists() { return 0; }

void MsgWinAppend(std::string_view /*text*/) {}

}  // namespace frame
