// Input reader of the pile-model generator.
// READPI copies WODRIX.INP without comment lines to WODRIX.TMP and reads from the copy the label line and
// the CONTROL, MATERIAL TYPES, CROSS SECTION TYPE DATA, PILE SEGMENT TYPE DATA, PILE GEOMETRY (with its
// segment and tip/fix tables) and SPECIAL PILE NODE VALUES sections into PILCTL, scaled to consistent
// units; omitted sections and piles are interpolated.
// LINCNT counts the lines of the copy read so far, physical continuation lines included, so that the
// report of the last lines ends on the failing line.
// Failure: the first refused line writes its message and the report of the last lines read, then
//   IERR = 1; values stored before it stay. A read of WODRIX.INP that fails ends the copy and is reported
//   as the read error at the location where a reader reaches the missing line; a failed write of the copy
//   is reported with the unit and its status (IERR = 1, no line report). A value that is no longer finite
//   once scaled by the unit factors is refused with its row's message.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/input_reader.hpp"
#include "wodrix/pilctl.hpp"

namespace wodrix {

// Result codes of the section readers (READPI and LOADS), as the line report takes them: the frame's cause
// codes, 0 for a line read, and kWriteFailed for a failure reported by its own message, without the report.
namespace reader_code {
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kUnreadable = frame::kCauseUnreadable;
inline constexpr std::int32_t kEndOfFile = frame::kCauseEndOfFile;
inline constexpr std::int32_t kLinerdFailed = frame::kCauseLinerd;
inline constexpr std::int32_t kNotAccepted = frame::kCauseNotAccepted;
inline constexpr std::int32_t kWriteFailed = -1;
}  // namespace reader_code

void READPI(WodrixContext& wc);

// Values one value line of the readers may hold: a segment-table row (pile, count and up to 50 types).
inline constexpr std::size_t kValueCapacity = 52;

// The messages of one reader of the copy (READPI or LOADS), each a layout taking the location.
struct ReaderTexts {
  std::string_view read_failed;  // an unreadable line, or one the input could not give (the copy was cut)
  std::string_view end_of_file;
  std::string_view linerd_error;
};

// The line reads both readers make on the comment-free copy (unit NFTMP), with LINCNT the number of the
// line being read; each returns a reader_code after the reader's own message. read_copy_text reads the
// line numbered LINCNT; read_copy_values one value line of n numbers through LINERD into values, with
// LINCNT raised to the last physical line LINERD read.
std::int32_t read_copy_text(WodrixContext& wc, const ReaderTexts& texts, std::int32_t location, std::string& line);
std::int32_t read_copy_values(WodrixContext& wc, const ReaderTexts& texts, std::int32_t n, std::int32_t location,
                              std::span<double> values);

}  // namespace wodrix
