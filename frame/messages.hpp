// Message module.
// A message of up to 24 lines of 80 characters is collected in the buffer of MSGCOM (MSGPUT, MSGADD),
// numbers and texts go into its "$" fields or are appended (MSGINT, MSGREA, MSGTXT), and MSGUSE writes it
// to the module's unit behind a prefix of NSTARS columns holding one "*" per severity level, then empties
// the buffer. Each line goes out as one "(1X,100A)" record; nothing is written while the unit is below 1 or
// when the unit was not open at the first write of the run.
// Invariants: 0 <= line_count <= 24; 1 <= scan position <= 1921; NSTARS >= MSTARU; 0 <= MSTARU <= 10
//   (MESSAG refuses a negative indent or level, and starts every level's suppression counter at 0).
//   Whenever the buffer is emptied all 24 lines are blanked, so no "$" field of an earlier message is left
//   behind.
// Failure: recoverable misuse is reported ("***** ILLEGAL USE OF "MESSAG" MODULE *****") and the call goes
//   on; misuse that leaves no sensible result, and SYSERR, end the program with code 1 through PGEXIT.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct MSGCOM {
  static constexpr std::int32_t kBufferLines = 24;
  static constexpr std::int32_t kLineWidth = 80;
  static constexpr std::int32_t kBufferSize = kBufferLines * kLineWidth;
  static constexpr std::int32_t kMaxLevel = 10;

  enum class OpenCheck { NotDone, Open, NotOpen };

  std::int32_t output_unit = 0;
  std::array<platform::FixedText<80>, 24> buffer;
  std::int32_t line_count = 0;
  std::int32_t scan_position = 1;
  std::int32_t NSTARS = 0;
  std::int32_t MSTARU = 0;
  std::int32_t current_level = 0;
  std::array<std::int32_t, 11> suppression{};  // levels 0 to 10
  std::int32_t warning_threshold = 2;
  std::int32_t error_threshold = 4;
  bool initialised = false;
  bool abort_armed = true;
  OpenCheck open_check = OpenCheck::NotDone;  // made once per run, at the first write
};

// Severity words of MSGUSE.
inline constexpr std::int32_t kSevNoClass = -100;
inline constexpr std::int32_t kSevCurrent = -1;
inline constexpr std::int32_t kSevCurrentSignal = 99;

void MESSAG(FrameContext& fc, std::int32_t unit, std::int32_t nstars, std::int32_t mstaru);
void MSGPUT(FrameContext& fc, std::string_view text);
void MSGADD(FrameContext& fc, std::int32_t blanks, std::string_view text);
void MSGINT(FrameContext& fc, std::int32_t value);
void MSGREA(FrameContext& fc, double value);
void MSGTXT(FrameContext& fc, std::string_view text);
void MSGUSE(FrameContext& fc, std::int32_t severity);
void MSGLVL(FrameContext& fc, std::string_view operation, std::int32_t level);
void MSGSEV(FrameContext& fc, std::int32_t error_threshold, std::int32_t warning_threshold);
void MSGICK(FrameContext& fc, std::int32_t flag);
// Next "$" field from the scan position: row and column from 1, width, decimals and kind ('I', 'F', 'E',
// 'G'; blank when there is no field).
void FINDLC(FrameContext& fc, std::int32_t& row, std::int32_t& column, std::int32_t& width,
            std::int32_t& decimals, char& kind);
[[noreturn]] void SYSERR(FrameContext& fc, std::string_view routine);
[[noreturn]] void QELLTX(FrameContext& fc);
void WINDUP(FrameContext& fc);
void WALK(FrameContext& fc);
// Writes value into text: style "P..." (pretty: `digits` significant digits, 11 when 0, at most 35) or a
// layout "(...)"; justified by the first character of `justification` (C centre, R right, else left) in
// the first `field_length` characters of text (the span's length is the text length).
void NUMFMT(FrameContext& fc, double value, std::string_view justification, std::string_view style,
            std::int32_t digits, std::span<char> text, std::int32_t field_length);

}  // namespace frame
