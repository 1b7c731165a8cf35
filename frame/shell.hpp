// Window shell and message boxes.
// No window is created on this platform: ShellMain parses the command line, makes the batch decision,
// stores a stand-in main-window handle and the instance handle as the arguments "HWND" and "HINST", and
// returns 0. Message boxes write their caption and text as one line to standard error and never wait; an
// error box is preceded by a bell when standard error is a terminal. The interactive shell's message window
// never exists.
// Failure: none reported; the shell always returns 0.
#pragma once

#include <cstdint>
#include <string_view>

namespace frame {

struct FrameContext;

// Message-box kinds.
inline constexpr std::int32_t MSGBOX_INFORMATION = 100;
inline constexpr std::int32_t MSGBOX_WARNING = 101;
inline constexpr std::int32_t MSGBOX_ERROR = 102;
inline constexpr std::int32_t MSGBOX_HELP = 110;

std::int32_t ShellMain(FrameContext& fc, void* instance, std::string_view program, std::string_view command,
                       std::int32_t batch);
// Returns the main window's (stand-in) handle, never null.
void* Qelmain(FrameContext& fc, void* instance, std::string_view program, std::int32_t batch);
void ShowMsgBox(FrameContext& fc, std::int32_t kind, std::string_view text);

// The message window of the interactive shell, for blank-padded callers: it never exists (0), and
// appending to it does nothing.
std::int32_t MsgWinExists();
void MsgWinAppend(std::string_view text);

}  // namespace frame
