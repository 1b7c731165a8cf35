// Shared input-line reader.
// Reads logical lines of blank-separated numbers from the comment-free scratch copy of an input file: one
// physical record, or several in a row, until the number of values the caller expects is reached. Every
// problem is reported on the message unit with the caller's location code, followed by a report of the line
// above and the records read; the caller decides what to do with error flag 1.
// Logical line: the caller's 640-character text holding the records one after another, each starting two
// positions after the end of the text before it. Values: the caller's array, filled from index 1 (element
// 0); its size is its capacity and nothing is ever written past it; entries after the last value read are 0.
// Expected count N: >= 1 the line must hold N values; 0 any number (the count found comes back in N); < 0 the
// line carries its own count, N becoming |N| plus the value at index |N| (nearest whole number). Every count
// is checked before use, in arithmetic that cannot overflow: a line count beyond the values array, an |N|
// beyond it, and an own count below 1 or beyond it are error 5 (N comes back saturated to 32 bits).
// INPERR shows the last lines read when a caller gives up; ECHO copies an input file to the listing.
// Failure: LINERD sets its error flag to 1 after a reported error, 0 on success; LINNUM gives -1 for a field
// that is not a number and -2 when more numbers stand on the text than the values array holds.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace frame {

struct FrameContext;

inline constexpr std::size_t kLogicalLineLength = 640;
inline constexpr std::size_t kRecordLength = 80;
inline constexpr std::int32_t kLinnumNotANumber = -1;
inline constexpr std::int32_t kLinnumArrayFull = -2;

void LINERD(FrameContext& fc, std::int32_t& N, std::int32_t location, std::int32_t input_unit,
            std::int32_t message_unit, std::int32_t& record_count, std::span<char> line, std::span<double> values,
            std::int32_t& error_flag);

// Reads up to `count` numbers (0: as many as the array holds) from text into values from first_index
// (1-based) on; count returns the number read (with error -2: the numbers found, of which those that fit
// were stored); the values after them are zero-filled up to the array's end.
void LINNUM(FrameContext& fc, std::string_view text, std::int32_t first_index, std::span<double> values,
            std::int32_t& count, std::int32_t message_unit, std::int32_t& error);

// Causes of the report of the last lines read (INPERR here, LINRPT in the generators), as the readers
// give them; input_cause_text is the line each report writes for its cause (empty for any other value).
inline constexpr std::int32_t kCauseUnreadable = 1;
inline constexpr std::int32_t kCauseEndOfFile = 2;
inline constexpr std::int32_t kCauseLinerd = 3;
inline constexpr std::int32_t kCauseNotAccepted = 4;
std::string_view input_cause_text(std::int32_t cause);

void INPERR(FrameContext& fc, std::int32_t input_unit, std::int32_t message_unit, std::int32_t lines_read,
            std::int32_t cause);

// Returns 0, or the status of the first listing write that failed (the echo stops there).
std::int32_t ECHO(FrameContext& fc, std::int32_t input_unit, std::int32_t listing_unit);

}  // namespace frame
