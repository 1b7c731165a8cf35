/*
 * Builds the analysis' messages and sends them by one of two routes. Lines for a unit are
 * formatted from a layout text and written directly, a refused one normally leading to
 * write_failed and the error end. Report blocks go to the frame's message module instead: MSGPUT
 * adds a line, MSGINT and MSGTXT supply the values for its dollar fields in the order the fields
 * stand, and MSGUSE prints what has gathered. Each block must therefore supply its values before
 * its MSGUSE, and none may be left behind for the next message.
 */
#include "terlan/model/message_printers.hpp"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "feldok/results/status_texts.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "frame/run_frame.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/wide_fields.hpp"

namespace terlan {
namespace {

// SMPRTL has only the frame context, without the unit table that holds NF16, so its error lines
// need a fixed unit.
constexpr std::int32_t kMessageLogUnit = 6;  // the frame's output unit, the message log
constexpr std::int32_t kSeverityNone = 0;
const std::string kIndent(15, ' ');

// The leading empty line of every block: the indent text alone, printed at once.
void empty_line(frame::FrameContext& fc) {
  frame::MSGPUT(fc, kIndent);
  frame::MSGUSE(fc, kSeverityNone);
}

// Only the sign of the status counts: -12 gives an error heading, 0 and 12 a warning. The line is
// left in the buffer for the caller to print.
void heading(frame::FrameContext& fc, std::string_view text1, std::int32_t status) {
  const MessageLine t1(text1);
  frame::MSGPUT(fc, std::string(status < 0 ? " *** ERROR *** " : " ** WARNING ** ") + t1.str());
}

// The value lines: at most four, each the line's text and its integer; printed when any were asked for.
void value_lines(frame::FrameContext& fc, std::span<const MessageLine> lines, std::span<const std::int32_t> values,
                 std::int32_t nlines) {
  // The smallest limit wins, so neither span is read past its end: nlines 6 with five lines and
  // three values gives 3. A negative nlines gives no lines.
  const std::int32_t n = std::min<std::int32_t>({nlines, 4, static_cast<std::int32_t>(lines.size()),
                                                 static_cast<std::int32_t>(values.size())});
  for (std::int32_t k = 1; k <= n; ++k) {
    frame::MSGPUT(fc, kIndent + lines[static_cast<std::size_t>(k - 1)].trimmed() + "$$$$$$$$");
    frame::MSGINT(fc, values[static_cast<std::size_t>(k - 1)]);
  }
  // Both callers have printed their earlier lines by now, so with nlines 0 there is nothing to
  // print.
  if (nlines != 0) frame::MSGUSE(fc, kSeverityNone);
}

enum class ArrayKind { Integer, Real };

// Shared body of the four allocation reports. The empty line is printed even for status 0, which
// then returns unchanged. Otherwise the status leaves negative whatever its sign on entry: 41
// becomes -41 and -41 stays.
void allocation_report(frame::FrameContext& fc, ArrayKind kind, std::string_view routine, std::string_view array,
                       std::span<const std::int32_t> dimensions, std::int32_t& status) {
  empty_line(fc);
  if (status == 0) return;
  frame::MSGPUT(fc, std::string(kind == ArrayKind::Integer ? " ** ERROR ** MEMORY ALLOCATION OF INTEGER ARRAY "
                                                           : " ** ERROR ** MEMORY ALLOCATION OF REAL ARRAY ") +
                        platform::blank_nul_trimmed(array));
  // The wording must have as many dollar fields as there are dimensions, because the loop below
  // supplies one integer for each. The callers pass one or two.
  frame::MSGPUT(fc, kIndent + (dimensions.size() == 1 ? "WITH DIMENSION $$$$$$$$ FAILED."
                                                      : "WITH DIMENSIONS $$$$$$$$, $$$$$$$$ FAILED."));
  for (const std::int32_t d : dimensions) frame::MSGINT(fc, d);
  frame::MSGPUT(fc, kIndent + "MEMORY ALLOCATION STATUS RETURNED FROM ROUTINE " + platform::blank_nul_trimmed(routine));
  frame::MSGPUT(fc, kIndent + "ALLOCATION STATUS = $$$$$$$$");
  frame::MSGINT(fc, status);
  frame::MSGUSE(fc, kSeverityNone);
  status = -std::abs(status);
}

// Joins the pieces into one format text. Head " **** SR/", routine LOAD, rest "A" and one empty
// line give (/' **** SR/LOAD : ',A). The routine name lands inside the quotes, so it must not hold
// a single quote. An empty rest also drops the comma, and a negative count of empty lines is taken
// as 0, since the cast would otherwise make it huge.
std::string message_layout(std::string_view head, std::string_view routine, std::string_view rest,
                           int empty_lines) {
  std::string layout = "(" + std::string(static_cast<std::size_t>(std::max(empty_lines, 0)), '/') + "'" +
                       std::string(head) + std::string(routine) + " : '";
  if (!rest.empty()) layout += "," + std::string(rest);
  return layout + ")";
}

}  // namespace

std::string sr_layout(std::string_view routine, std::string_view rest, int empty_lines) {
  return message_layout(" **** SR/", routine, rest, empty_lines);
}

std::string warning_layout(std::string_view routine, std::string_view rest, int empty_lines) {
  return message_layout(" WARNING FROM SR/", routine, rest, empty_lines);
}

// Returns to its caller, which decides whether to end the run; message_end in MINDL1 passes the
// IERR set here to the error end. The layout takes exactly three integers and one real, a value of
// 0.6 showing as 6.000E-01.
void ERRMSG(TerlanContext& ctx, std::int32_t number, std::int32_t first, std::int32_t second, double value) {
  to_listing_and_log(ctx, "ERRMSG", "(/' ***** ERROR MESSAGE : ',3I8,1PE12.3)", number, first, second, value);
  ctx.rc().IERR = 1;
}

// Prints the block in parts: heading with text and status, then the value lines if asked for, then
// the routine name. The status is only reported, neither changed nor acted on.
void ERRWRN(frame::FrameContext& fc, std::string_view routine, std::string_view text1, std::string_view text2,
            std::span<const MessageLine> lines, std::span<const std::int32_t> values, std::int32_t nlines,
            std::int32_t status) {
  empty_line(fc);
  heading(fc, text1, status);
  frame::MSGPUT(fc, kIndent + MessageLine(text2).str());
  frame::MSGPUT(fc, kIndent + "ERROR/WARNING STATUS IS: $$$$$$$$");
  frame::MSGINT(fc, status);
  frame::MSGUSE(fc, kSeverityNone);
  value_lines(fc, lines, values, nlines);
  frame::MSGPUT(fc, kIndent + "ERROR/WARNING IN ROUTINE $$$$$$$$$$$$");
  frame::MSGTXT(fc, routine);
  frame::MSGUSE(fc, kSeverityNone);
}

void STSRPT(frame::FrameContext& fc, const std::array<std::string_view, 2>& names, std::string_view text1,
            std::string_view text2, std::span<const MessageLine> lines, std::span<const std::int32_t> values,
            std::int32_t nlines, std::span<char> file_name, std::int32_t status) {
  empty_line(fc);
  heading(fc, text1, status);
  frame::MSGPUT(fc, kIndent + MessageLine(text2).str());
  std::string name = platform::blank_nul_trimmed(std::string_view(file_name.data(), file_name.size()));
  // The caller's buffer is changed too, so it holds the replacement text after the return.
  if (name.empty()) {
    constexpr std::string_view kNoName = " NO FILENAME AVAILABLE";
    platform::assign_text(file_name, kNoName);
    name = std::string(kNoName);
  }
  // SMPRTL also prints the heading and text2 gathered above. With these margins the first line
  // takes 73 - 15 = 58 characters, 10 of them the label, and later lines take 48, set in under the
  // start of the name. A name of 100 characters thus fills three lines with 48, 48 and 4.
  SMPRTL(fc, "FILENAME: " + name, 15, 10, 73);
  value_lines(fc, lines, values, nlines);
  frame::MSGPUT(fc, kIndent + "ERROR/WARNING STATUS RETURNED FROM ROUTINE $$$$$$$$$$$$,");
  frame::MSGPUT(fc, kIndent + "CALLED FROM $$$$$$$$$$$$ . STATUS FLAG = $$$$$$$$");
  // The sentence names the called routine first, so names[1] goes before names[0].
  frame::MSGTXT(fc, names[1]);
  frame::MSGTXT(fc, names[0]);
  frame::MSGINT(fc, status);
  // Widened before taking the absolute value, since the most negative 32-bit status has no
  // positive counterpart. Both 7300 and -7300 pass and get an explaining text, cut to 60
  // characters.
  if (std::abs(static_cast<std::int64_t>(status)) >= 7300) {
    platform::FixedText<80> text;
    feldok::EMSG73(status, text.span());
    frame::MSGPUT(fc, kIndent + text.trimmed().substr(0, 60));
  }
  frame::MSGUSE(fc, kSeverityNone);
}

// Splits a long text over lines at fixed widths, without regard to words. Text already gathered in
// the message module is printed along with it.
void SMPRTL(frame::FrameContext& fc, std::string_view text, std::int32_t LFT_MARG, std::int32_t NADD_MARG,
            std::int32_t NPR_LNG) {
  if (LFT_MARG < 0 || LFT_MARG > 79) {
    unchecked_write(fc, kMessageLogUnit, "(' *** ERROR in SMPRTL, input param. LFT_MARG not in [0,79], LFT_MARG:',I7)",
                LFT_MARG);
    frame::PGEXIT(fc, 1);
  }
  if (NADD_MARG < 0 || NADD_MARG > 79) {
    unchecked_write(fc, kMessageLogUnit,
                    "(' *** ERROR in SMPRTL, input param. NADD_MARG not in [0,79], NADD_MARG:',I7)", NADD_MARG);
    frame::PGEXIT(fc, 1);
  }
  // Leaves at least one column for text on continuation lines, so w2 below is never 0 and the loop
  // advances. Margins 15 and 10 need NPR_LNG of 26 or more; 70 and 20 would need 91, which no
  // permitted value meets.
  const std::int32_t lower = LFT_MARG + NADD_MARG + 1;
  if (NPR_LNG < lower || NPR_LNG > 80) {
    unchecked_write(fc, kMessageLogUnit, "(' *** ERROR in SMPRTL, input param. NPR_LNG not in [',I3,',80], NPR_LNG:',I7)",
                lower, NPR_LNG);
    frame::PGEXIT(fc, 1);
  }
  const std::string t = platform::blank_nul_trimmed(text);
  const std::size_t w1 = static_cast<std::size_t>(NPR_LNG - LFT_MARG);
  const std::size_t w2 = w1 - static_cast<std::size_t>(NADD_MARG);
  const std::string margin(static_cast<std::size_t>(LFT_MARG), ' ');
  const std::string continuation = margin + std::string(static_cast<std::size_t>(NADD_MARG), ' ');
  frame::MSGPUT(fc, margin + t.substr(0, std::min(w1, t.size())));
  // A text of exactly w1 characters gets no continuation line, and an empty one still puts the
  // margin line above.
  for (std::size_t pos = w1; pos < t.size(); pos += w2) frame::MSGPUT(fc, continuation + t.substr(pos, w2));
  frame::MSGUSE(fc, kSeverityNone);
}

// The four entry points differ only in the array kind and the number of dimensions they hand to
// allocation_report.
void ALCEI1(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t dimension,
            std::int32_t& status) {
  const std::int32_t d[1] = {dimension};
  allocation_report(fc, ArrayKind::Integer, routine, array, d, status);
}
void ALCER1(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t dimension,
            std::int32_t& status) {
  const std::int32_t d[1] = {dimension};
  allocation_report(fc, ArrayKind::Real, routine, array, d, status);
}
void ALCEI2(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t first,
            std::int32_t second, std::int32_t& status) {
  const std::int32_t d[2] = {first, second};
  allocation_report(fc, ArrayKind::Integer, routine, array, d, status);
}
void ALCER2(frame::FrameContext& fc, std::string_view routine, std::string_view array, std::int32_t first,
            std::int32_t second, std::int32_t& status) {
  const std::int32_t d[2] = {first, second};
  allocation_report(fc, ArrayKind::Real, routine, array, d, status);
}

void write_failed(TerlanContext& ctx, std::string_view routine, std::int32_t unit, std::int32_t status) {
  const std::int32_t nf16 = ctx.rc().nftab.NF16;
  if (unit != nf16) {
    // checked_write calls this function when a line is refused, so using it here could recurse
    // without end if the log refuses as well.
    unchecked_write(ctx.fc, nf16, sr_layout(routine, "'WRITE ERROR ON UNIT',I5,'  IERR=',I5"), unit, status);
  }
  error_end(ctx, status, kRunCodeStop);
}

void checked_wide_write(TerlanContext& ctx, std::string_view routine, std::int32_t unit, std::string_view layout,
                        std::initializer_list<std::int64_t> values) {
  if (const std::int32_t s = write_wide_fields(ctx.fc.io, unit, layout, values); s != 0) {
    write_failed(ctx, routine, unit, s);
  }
}

void pile_record_failed(TerlanContext& ctx, std::string_view routine, std::int32_t pile, std::int32_t location,
                        std::int32_t status) {
  const RUNCOM& rc = ctx.rc();
  // Built by hand because sr_layout would set another head and a colon after the routine name. The
  // same layout serves both units.
  const std::string layout = "(/' ERROR OCCURED IN SR/" + std::string(routine) + "    PILE,LOCATION =',2I5)";
  if (ctx.fc.io.is_open(rc.nftab.NF14)) unchecked_write(ctx.fc, rc.nftab.NF14, layout, pile, location);
  unchecked_write(ctx.fc, rc.nftab.NF16, layout, pile, location);
  error_end(ctx, status, kRunCodeStop);
}

}  // namespace terlan
