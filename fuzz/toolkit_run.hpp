// Start-up and close shared by the FELDOK harnesses: the print and message files, the toolkit started
// with JXTTOL, the direct-access results file "model.jxd" opened "OLD", a sequential interface file
// "input.jx" taken as the input, and the close that checks no handle is left open. Every step that fails
// aborts with a line on standard error naming it, as the harnesses' own checks do.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/fuzz_run.hpp"
#include "platform/fixed_text.hpp"

namespace toolkitrun {

inline constexpr std::int32_t kPrintUnit = 27;
inline constexpr std::int32_t kMessageUnit = 28;

using fuzzrun::fail;

// Opens `path` with open status `status` on `unit`; a file not opened aborts with `what`.
inline void open_print(frame::FrameContext& fc, std::int32_t unit, const char* path, const char* status,
                       const char* what = "print file not opened") {
  platform::OpenRequest r;
  r.path = path;
  r.status = status;
  if (fc.io.open(unit, r) != 0) fail(what);
}

// The print file "FELDOK.LIS" and the message file "MESSAGES.LIS", both new, on their units; the
// messages go to the message file.
inline void open_lists(frame::FrameContext& fc) {
  open_print(fc, kPrintUnit, "FELDOK.LIS", "NEW");
  open_print(fc, kMessageUnit, "MESSAGES.LIS", "NEW", "message file not opened");
  frame::MESSAG(fc, kMessageUnit, 5, 5);
}

// JXTTOL printing on the print unit, with 50 CD-arrays on units 20 and 21 and two MD-files on units 22
// and 23; a toolkit not started aborts.
inline void start_toolkit(feldok::ResultsContext& rc) {
  std::int32_t iw = kPrintUnit, iwstart = kPrintUnit, narr = 50, nmd = 2, ierr = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(rc, iw, iwstart, narr, cd, nmd, md, ierr);
  if (ierr != 0) fail("toolkit not started");
}

// OPEN73 "OLD" of "model.jxd" as results file 1; gives the status word it answers, trimmed.
inline std::string open_old_model(feldok::ResultsContext& rc) {
  std::array<char, 8> status{};
  platform::assign_text(status, "OLD");
  feldok::OPEN73(rc, 1, "", "model", ".jxd", status);
  return platform::trimmed(std::string_view(status.data(), status.size()));
}

// MACL02(0) closes every MD-file (the error flag cleared first); a handle left open aborts. Then the
// print and message files are closed.
inline void close_checked(frame::FrameContext& fc, feldok::FileSystemContext& fs) {
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  if (fs.cio.open_count() != 0) fail("a handle is left open");
  fc.io.close(kPrintUnit);
  fc.io.close(kMessageUnit);
}

// The sequential file `path`, formatted or not, opened with `status` on `unit` as results file `file`; a
// file not opened aborts with `what`.
inline void open_sequential(frame::FrameContext& fc, feldok::ResultsContext& rc, std::int32_t file, std::int32_t unit,
                            const char* path, const char* status, bool formatted, const char* what) {
  platform::OpenRequest r;
  r.path = path;
  r.status = status;
  r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
  if (fc.io.open(unit, r) != 0) fail(what);
  rc.RESFIL(file).number = unit;
  rc.RESFIL(file).code = formatted ? feldok::kTypeFormatted : feldok::kTypeUnformatted;
}

// The sequential file "input.jx" opened "OLD" on unit 31 as results file 1 and taken as the input.
inline void open_sequential_input(frame::FrameContext& fc, feldok::ResultsContext& rc, bool formatted) {
  open_sequential(fc, rc, 1, 31, "input.jx", "OLD", formatted, "input not opened");
  rc.IIN = 1;
}

// Makes a fresh run directory `stem`.XXXXXX (see fuzz_run.hpp), writes the fuzzer's bytes there as the
// direct-access results file "model.jxd" and calls `work`.
template <class Work>
void on_model_file(const char* stem, const std::uint8_t* data, std::size_t size, Work work) {
  fuzzrun::in_fresh_directory(stem, [&] {
    fuzzrun::write_whole_file("model.jxd", data, size);
    work();
  });
}

}  // namespace toolkitrun
