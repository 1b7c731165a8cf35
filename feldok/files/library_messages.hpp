// The library's message lines: the message routine CMSG00 (and MSGA00), the print line PRTL00, the dummy
// MSGW00, and the report pattern of the basic file layer's errors.
// Report pattern: the failing routine writes its message into its 131-character line buffer, a header
// line goes to IW, the line to CMSG00 and then (marked with " *** " in columns 1 to 5 where the routine
// marks it) to PRTL00, which blanks it; a system reason follows as a second line from column 6 (the text of
// a system error number or of a platform I/O status), to CMSG00 and PRTL00 as well.
// Message file: with a positive message-file unit (fs.message_unit; nothing in this system sets it)
// CMSG00 and MSGA00 append their lines to FELDOK.MLG in the working directory.
// Every layout goes through the format engine. Failure: CMSG00 and MSGA00 only warn on IW when the
// message file cannot be opened or closed.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {

// The line buffer of an error report.
inline constexpr std::size_t kReportLength = 131;
using ReportLine = platform::FixedText<kReportLength>;

// Where the " *** " marker goes in a report's line.
enum class ReportMarker { None, AfterMessage, BeforeMessage };

// Prints `header` (a layout) on IW, then the line to CMSG00 and PRTL00 (which blanks it).
void report_line(FileSystemContext& fs, std::string_view header, ReportLine& line, ReportMarker marker);
// The reason line: the text of system error number `errnum` from column 6, to CMSG00 and PRTL00.
void report_errno(FileSystemContext& fs, ReportLine& line, std::int64_t errnum);
// The reason line: the text of platform I/O status `iostat` from column 6, to CMSG00 and PRTL00.
void report_iostat(FileSystemContext& fs, ReportLine& line, std::int64_t iostat);
// The reason line with a text of the library's own from column 6 (at most 126 characters), to CMSG00 and
// PRTL00.
void report_reason(FileSystemContext& fs, ReportLine& line, std::string_view reason);

// The message routine: LINE's first LEN characters (and its second entry, used by the error paths).
void CMSG00(FileSystemContext& fs, std::string_view LINE, std::int64_t LEN);
void CMSG00_error(FileSystemContext& fs, std::string_view LINE, std::int64_t LEN);
// A line of 120 characters without date (no caller in this system).
void MSGA00(FileSystemContext& fs, std::string_view LINE);
// Prints "DUMMY ROUTINE MSGW00 CALLED:" (no caller in this system).
void MSGW00(FileSystemContext& fs);
// The print line: writes LINE's LEN characters on IW (more than 132: a warning, then the first 132), then
// blanks LINE over its full length.
void PRTL00(FileSystemContext& fs, std::span<char> LINE, std::int64_t LEN);
// Writes the first (N - 1) / 4 words of W (at most 15), four characters of each, into a 120-character
// line for CMSG00 (no caller in this system).
void message_of_words(FileSystemContext& fs, std::int64_t N, std::span<const std::int64_t> W);
// The empty hook at the end of many of the library's error reports.
void report_hook();

}  // namespace feldok
