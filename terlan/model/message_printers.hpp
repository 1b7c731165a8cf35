// Message printers of the analysis.
// Every line that a routine of the analysis writes itself on the listing, the message log or a trace unit
// goes through this module, under the name of the routine that writes it: on one unit through
// checked_write (checked_wide_write for a line of widened integer fields), on the listing (while it is
// open) and the message log through to_listing_and_log, a numbered error through ERRMSG. A refused line ends
// the run where it was refused, with the write's status, so that no run goes on past a lost line. No call
// of the unit layer's writes in terlan/ outside this module leaves its status aside (a source scan of
// tests/docs/code_map_test.cpp holds it).
// A line may go out through unchecked_write only where checking it cannot help, on a path that ends the run
// anyway:
// - the error end itself: write_failed's own line, the exit text of error_end (run_control.cpp), and the
//   lines of the run's end (run_trace.cpp, end_of_run; the matrix interface file's notes of the write-back
//   in interface_files.cpp, written from it): a checked line there would end the run again inside its own
//   end, and a lost block or log line still makes the exit an error (the end checks every unit's writes);
// - the ends of a run that ran out of memory (run_control.cpp): the run ends with the status of the memory
//   it lacked, and the end of the tables comes before the run has its context;
// - pile_record_failed's lines and SMPRTL's on its error stop, each just before its error end.
// Whatever becomes of such a line, the run ends with an error status, and a line the message log lost is
// told on standard error at the run's end.
// ERRMSG writes a numbered error line on the listing NF14 and the message log NF16 and sets IERR := 1.
// ERRWRN, STSRPT, SMPRTL and the allocation reports write only through the message module at severity 0;
// each empties the module's buffer before it returns (SMPRTL not on its error stop).
// Failure: SMPRTL ends the program with exit code 1 on margins outside their ranges; checked_write,
//   checked_wide_write, to_listing_and_log and ERRMSG end the run through write_failed on a refused line
//   (ERRMSG under its own name); write_failed and pile_record_failed always end it.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/run_context.hpp"

namespace frame {
struct FrameContext;
}

namespace terlan {

using MessageLine = platform::FixedText<60>;

// The one form of the analysis' message lines: the layout of `empty_lines` empty lines, then
// " **** SR/" + routine + " : " followed by the edit descriptors `rest` (which may go on over further
// records with "/").
std::string sr_layout(std::string_view routine, std::string_view rest, int empty_lines = 1);
// The same for warnings: " WARNING FROM SR/" + routine + " : " followed by `rest`.
std::string warning_layout(std::string_view routine, std::string_view rest, int empty_lines = 1);

// A line that a unit refused: " **** SR/" + routine + " : WRITE ERROR ON UNIT" with the unit and the
// status on the message log (unless the log itself refused it), then the error end with the write's
// status, so that no run ends in success after a lost line. Does not return.
[[noreturn]] void write_failed(TerlanContext& ctx, std::string_view routine, std::int32_t unit,
                               std::int32_t status);

// One line on a unit; a refused line ends the run through write_failed.
template <class... A>
void checked_write(TerlanContext& ctx, std::string_view routine, std::int32_t unit, std::string_view layout,
                   const A&... a) {
  if (const std::int32_t s = ctx.fc.io.write(unit, layout, a...); s != 0) write_failed(ctx, routine, unit, s);
}

// One line of integer values in widened fields (terlan/model/wide_fields.hpp) on a unit; a refused line
// ends the run through write_failed.
void checked_wide_write(TerlanContext& ctx, std::string_view routine, std::int32_t unit, std::string_view layout,
                        std::initializer_list<std::int64_t> values);

// One line whose status is left aside: only in the places the head of this file names, each on a path that
// ends the run anyway.
template <class... A>
void unchecked_write(frame::FrameContext& fc, std::int32_t unit, std::string_view layout, const A&... a) {
  static_cast<void>(fc.io.write(unit, layout, a...));
}

// One line on the listing NF14 (while it is open), then the same line on the message log NF16, each
// through checked_write: a refused line ends the run through write_failed under `routine`.
template <class... A>
void to_listing_and_log(TerlanContext& ctx, std::string_view routine, std::string_view layout, const A&... a) {
  const std::int32_t nf14 = ctx.rc().nftab.NF14;
  if (ctx.fc.io.is_open(nf14)) checked_write(ctx, routine, nf14, layout, a...);
  checked_write(ctx, routine, ctx.rc().nftab.NF16, layout, a...);
}

// A pile record that could not be moved: " ERROR OCCURED IN SR/" + routine + "    PILE,LOCATION =" with the
// pile and the location on the listing (while it is open) and on the message log, then the error end with
// the record store's status. Does not return.
[[noreturn]] void pile_record_failed(TerlanContext& ctx, std::string_view routine, std::int32_t pile,
                                     std::int32_t location, std::int32_t status);

void ERRMSG(TerlanContext& ctx, std::int32_t number, std::int32_t first, std::int32_t second, double value);

// A negative status prints an error block, zero or positive a warning block.
void ERRWRN(frame::FrameContext& fc, std::string_view routine, std::string_view text1, std::string_view text2,
            std::span<const MessageLine> lines, std::span<const std::int32_t> values, std::int32_t nlines,
            std::int32_t status);

// names: calling routine, called routine. A blank file name is overwritten with " NO FILENAME AVAILABLE".
void STSRPT(frame::FrameContext& fc, const std::array<std::string_view, 2>& names, std::string_view text1,
            std::string_view text2, std::span<const MessageLine> lines, std::span<const std::int32_t> values,
            std::int32_t nlines, std::span<char> file_name, std::int32_t status);

void SMPRTL(frame::FrameContext& fc, std::string_view text, std::int32_t LFT_MARG, std::int32_t NADD_MARG,
            std::int32_t NPR_LNG);

// Reports of a failed allocation; on return the status is minus its absolute value.
void ALCEI1(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t dimension,
            std::int32_t& status);
void ALCER1(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t dimension,
            std::int32_t& status);
void ALCEI2(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t first,
            std::int32_t second, std::int32_t& status);
void ALCER2(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t first,
            std::int32_t second, std::int32_t& status);

}  // namespace terlan
