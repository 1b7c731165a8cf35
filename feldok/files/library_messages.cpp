#include "feldok/files/library_messages.hpp"

#include <algorithm>
#include <string>

#include "feldok/files/print_unit.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"

namespace feldok {

namespace {

// The message file of the library, in the working directory.
constexpr std::string_view kMessageFile = "FELDOK.MLG";
// The print width of PRTL00: longer lines are cut to it after a warning.
constexpr std::int64_t kPrintWidth = 132;
// Where the reason text starts in the line (column 6) and how much of it fits.
constexpr std::size_t kReasonColumn = 6;
constexpr std::size_t kReasonLength = 126;

std::string_view first_chars(std::string_view line, std::int64_t len) {
  if (len <= 0) return {};
  return line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(len)));
}

// Connects the message-file unit to FELDOK.MLG: an existing file is read to its end so that the line
// follows what it holds (a read error stops there), else the file is made. False when neither works.
bool open_message_file(FileSystemContext& fs, std::int32_t unit) {
  platform::OpenRequest rq;
  rq.path = std::string(kMessageFile);
  rq.status = "OLD";
  if (fs.fc.io.open(unit, rq) == platform::iostat::kOk) {
    std::string record;
    while (fs.fc.io.read_line(unit, record) == platform::iostat::kOk) {
    }
    return true;
  }
  rq.status = "NEW";
  return fs.fc.io.open(unit, rq) == platform::iostat::kOk;
}

// Ends the message file with its end mark and closes it; false when either fails.
bool close_message_file(FileSystemContext& fs, std::int32_t unit) {
  const bool ended = fs.fc.io.endfile(unit) == platform::iostat::kOk;
  const bool closed = fs.fc.io.close(unit) == platform::iostat::kOk;
  return ended && closed;
}

void warn_message_file(FileSystemContext& fs, std::string_view routine, std::string_view action) {
  PrintUnit out(fs);
  out.write("(//,' *** WARNING ***  ','\"',A,'\"',' WAS NOT ABLE TO ',A,' THE MESSAGE FILE ','\"',A,'\"','.')",
            routine, action, kMessageFile);
}

// The unit of the message file, or 0 when there is none (a unit outside the record layer's range counts
// as none).
std::int32_t message_file_unit(const FileSystemContext& fs) {
  if (fs.message_unit <= 0 || fs.message_unit > INT32_MAX) return 0;
  return static_cast<std::int32_t>(fs.message_unit);
}

// Appends one record to the message file through `write`; warns as `routine` when the file cannot be
// opened or closed. True when the record reached the file and the file was closed.
template <class Write>
bool append_to_message_file(FileSystemContext& fs, std::int32_t unit, std::string_view routine, Write write) {
  if (!open_message_file(fs, unit)) {
    warn_message_file(fs, routine, "OPEN");
    return false;
  }
  const bool written = write(unit) == platform::iostat::kOk;
  if (!close_message_file(fs, unit) || !written) {
    warn_message_file(fs, routine, "CLOSE");
    return false;
  }
  return true;
}

void put_reason(FileSystemContext& fs, ReportLine& line, std::string_view reason) {
  line.blank();
  const std::span<char> room = line.span().subspan(kReasonColumn - 1, kReasonLength);
  platform::assign_text(room, reason.substr(0, std::min(reason.size(), kReasonLength)));
  CMSG00_error(fs, line.view(), static_cast<std::int64_t>(kReportLength));
  PRTL00(fs, line.span(), static_cast<std::int64_t>(kReportLength));
}

}  // namespace

void report_line(FileSystemContext& fs, std::string_view header, ReportLine& line, ReportMarker marker) {
  PrintUnit out(fs);
  out.write("(A)", header);
  constexpr std::string_view kMarker = " *** ";
  if (marker == ReportMarker::BeforeMessage) platform::assign_text(line.span().first(kMarker.size()), kMarker);
  CMSG00_error(fs, line.view(), static_cast<std::int64_t>(kReportLength));
  if (marker == ReportMarker::AfterMessage) platform::assign_text(line.span().first(kMarker.size()), kMarker);
  PRTL00(fs, line.span(), static_cast<std::int64_t>(kReportLength));
}

void report_errno(FileSystemContext& fs, ReportLine& line, std::int64_t errnum) {
  platform::FixedText<kReasonLength> text;
  frame::GetErrnoText(static_cast<std::int32_t>(errnum), text.span());
  put_reason(fs, line, text.view());
}

void report_iostat(FileSystemContext& fs, ReportLine& line, std::int64_t iostat) {
  platform::FixedText<kReasonLength> text;
  frame::IOSTXT(static_cast<std::int32_t>(iostat), text.span());
  put_reason(fs, line, text.view());
}

void report_reason(FileSystemContext& fs, ReportLine& line, std::string_view reason) { put_reason(fs, line, reason); }

void CMSG00(FileSystemContext& fs, std::string_view LINE, std::int64_t LEN) {
  const std::string_view text = first_chars(LINE, LEN);
  const std::int32_t unit = message_file_unit(fs);
  if (unit == 0) {
    PrintUnit out(fs);
    out.write("(1X,'ROUTINE CMSG00 CALLED:',/,1X,A)", text);
    report_hook();
    return;
  }
  const platform::LocalTime now = fs.fc.sys->local_time();
  constexpr std::string_view kDated = "(1X,A,' DATE',I3,'/',I2.2,'-',I4,' TIME',I3,':',I2.2,':',I2.2)";
  const bool done = append_to_message_file(fs, unit, "CMSG00", [&](std::int32_t u) {
    return fs.fc.io.write(u, kDated, text, now.day, now.month, now.year, now.hour, now.minute, now.second);
  });
  if (done) {
    PrintUnit out(fs);
    out.write(kDated, text, now.day, now.month, now.year, now.hour, now.minute, now.second);
  }
  report_hook();
}

void CMSG00_error(FileSystemContext& fs, std::string_view LINE, std::int64_t LEN) { CMSG00(fs, LINE, LEN); }

void MSGA00(FileSystemContext& fs, std::string_view LINE) {
  const std::string_view text = first_chars(LINE, 120);
  {
    PrintUnit out(fs);
    out.write("(1X,A)", text);
  }
  const std::int32_t unit = message_file_unit(fs);
  if (unit == 0) {
    PrintUnit out(fs);
    out.write("(1X,'ROUTINE MSGA00 CALLED:')");
    report_hook();
    return;
  }
  append_to_message_file(fs, unit, "MSGA00", [&](std::int32_t u) { return fs.fc.io.write(u, "(1X,A)", text); });
  report_hook();
}

void MSGW00(FileSystemContext& fs) {
  PrintUnit out(fs);
  out.write("(1X,'DUMMY ROUTINE MSGW00 CALLED:')");
}

void PRTL00(FileSystemContext& fs, std::span<char> LINE, std::int64_t LEN) {
  const std::string_view line(LINE.data(), LINE.size());
  PrintUnit out(fs);
  if (LEN > kPrintWidth) {
    out.write("(///,' ** WARNING ** From print routine. ',' Next line has ',I4,' characters - truncated to',I4)",
              LEN, kPrintWidth);
    out.write("(A)", first_chars(line, kPrintWidth));
  } else {
    out.write("(A)", first_chars(line, LEN));
  }
  platform::blank_text(LINE);
}

void message_of_words(FileSystemContext& fs, std::int64_t N, std::span<const std::int64_t> W) {
  platform::FixedText<120> line;
  const std::int64_t words = std::min<std::int64_t>({(N - 1) / 4, 15, static_cast<std::int64_t>(W.size())});
  for (std::int64_t k = 0; k < words; ++k) {
    // Four characters of each word: its first four bytes in memory, as the word holds them.
    const auto bytes = std::as_bytes(W.subspan(static_cast<std::size_t>(k), 1));
    for (std::size_t c = 0; c < 4; ++c)
      line.span()[static_cast<std::size_t>(4 * k) + c] = static_cast<char>(bytes[c]);
  }
  CMSG00(fs, line.view(), 120);
}

void report_hook() {}

}  // namespace feldok
