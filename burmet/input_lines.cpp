// Line reading shared by the input readers of the soil-curve generator.
#include "burmet/input_lines.hpp"

#include <cmath>

#include "burmet/input_reader.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_copy.hpp"
#include "platform/fixed_text.hpp"

namespace burmet {

namespace {
// Reads the input line by line for the section readers, either as text or as numbers, and turns
// each outcome into a read code with a message naming the routine and location. SectionReader
// raises the caller's line count before each read, so after a failure the count already includes
// the line that failed. Numbers go into vals_, which the next value line reuses, so callers must
// copy what they need first.
constexpr std::size_t kLineWidth = 80;

// An empty line counts as blank, but a tab does not; text beyond column 80 is ignored.
bool blank80(std::string_view line) {
  const std::string_view head = line.substr(0, std::min(line.size(), kLineWidth));
  return head.find_first_not_of(' ') == std::string_view::npos;
}

void location_message(BurmetContext& ctx, std::string_view routine, std::string_view what, std::int32_t location) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** SR/',A,' : ',A,I5)", routine, what, location);
}
}  // namespace

void reader_message(BurmetContext& ctx, std::string_view routine, std::string_view text) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** SR/',A,' : ',A)", routine, text);
}

SectionReader::SectionReader(BurmetContext& ctx, std::string_view routine, std::string_view blank_text,
                             std::int32_t& LINCNT)
    : ctx_(ctx), routine_(routine), blank_text_(blank_text), lincnt_(LINCNT) {
  // The text is brought to exactly 44 characters, padded or cut, so the section name begins in the
  // same column for every routine.
  blank_text_.resize(44, ' ');
}

// The count was already raised for the line about to be read, so one is taken off to get the count
// before it.
bool SectionReader::beyond_cut_copy() const {
  return ctx_.input_copy.cut_at(lincnt_ - 1);
}

std::int32_t SectionReader::read_failure(std::int32_t location) {
  location_message(ctx_, routine_, "FORMAT ERROR AT LOCATION = ", location);
  return kReadUnreadable;
}

// The cut copy is tested before reading, so that its missing line is reported as a format error
// and not as end of file. A line read successfully comes back exactly 80 characters long.
std::int32_t SectionReader::text_line(std::int32_t location, std::string& line) {
  ++lincnt_;
  if (beyond_cut_copy()) return read_failure(location);
  const std::int32_t st = ctx_.fc.io.read_line(ctx_.solctl.NFTMP, line);
  if (st == platform::iostat::kEndOfFile) {
    location_message(ctx_, routine_, "END-OF-FILE AT LOCATION = ", location);
    return kReadEndOfFile;
  }
  if (st != 0) return read_failure(location);
  line.resize(kLineWidth, ' ');
  return kReadOk;
}

// Takes one blank line and then text_lines lines whose content is dropped, so a call with 2 uses
// up three lines. All of them report the same location.
std::int32_t SectionReader::open_section(std::int32_t location, std::string_view section, std::int32_t text_lines) {
  std::string line;
  if (const std::int32_t code = text_line(location, line); code != kReadOk) return code;
  if (!blank80(line)) {
    ctx_.fc.io.write(ctx_.solctl.NFMSG, "(/A,'\"',A,'\"')", blank_text_, section);
    ctx_.fc.io.write(ctx_.solctl.NFMSG, "(1X,A)", std::string_view(line).substr(0, kLineWidth));
    return kReadNotAccepted;
  }
  for (std::int32_t k = 1; k <= text_lines; ++k) {
    if (const std::int32_t code = text_line(location, line); code != kReadOk) return code;
  }
  return kReadOk;
}

// N goes into the read and is looked at again afterwards to see how many values to check.
// Continuation lines are added to the count even on an error: a count of 20 becomes 21 on entry,
// and 23 if the values ran over three physical lines.
std::int32_t SectionReader::value_line(std::int32_t location, std::int32_t& N) {
  auto& s = ctx_.solctl;
  ++lincnt_;
  std::int32_t physical = 0;
  const frame::ValueLine outcome = frame::read_value_line(ctx_.fc, ctx_.input_copy, lincnt_ - 1, N, location, s.NFTMP,
                                                          s.NFMSG, s.LINBUF.span(), std::span<double>(vals_), physical);
  // A value line continued into the place of the unreadable input line has met that line, not the end of
  // the input: the report ends on it.
  if (outcome == frame::ValueLine::CutCopy) {
    if (physical > 0) lincnt_ = ctx_.input_copy.lines + 1;
    return read_failure(location);
  }
  const std::int32_t error = outcome == frame::ValueLine::LinerdError ? 1 : 0;
  // A value line continued over several physical lines counts each of them, so the line report ends on
  // the line where the reading stopped.
  if (physical > 1) lincnt_ += physical - 1;
  bool finite = true;
  // N is held between 0 and the size of vals_, so a negative count checks nothing and a large one
  // cannot run past the buffer.
  const std::int32_t found = std::min<std::int32_t>(std::max<std::int32_t>(N, 0), kValueCapacity);
  for (std::int32_t i = 0; i < found; ++i) finite = finite && std::isfinite(vals_[static_cast<std::size_t>(i)]);
  if (error != 0 || !finite) {
    location_message(ctx_, routine_, "ERROR FROM SR/LINERD AT LOCATION = ", location);
    return kReadLinerd;
  }
  return kReadOk;
}

// On failure v keeps its former value, so a default set by the caller survives.
std::int32_t SectionReader::value(std::int32_t location, double& v) {
  std::int32_t n = 1;
  const std::int32_t code = value_line(location, n);
  if (code == kReadOk) v = vals_[0];
  return code;
}

// v is already overwritten with the product when the check fails.
std::int32_t SectionReader::scale(std::int32_t location, double& v, double factor) {
  v *= factor;
  return check_scaled(location, v);
}

// Catches a product that overflowed after a finite value was read; it gives the same message and
// code as a bad value line.
std::int32_t SectionReader::check_scaled(std::int32_t location, double v) {
  if (std::isfinite(v)) return kReadOk;
  location_message(ctx_, routine_, "ERROR FROM SR/LINERD AT LOCATION = ", location);
  return kReadLinerd;
}

std::int32_t SectionReader::scaled_value(std::int32_t location, double factor, double& v) {
  if (const std::int32_t code = value(location, v); code != kReadOk) return code;
  return scale(location, v, factor);
}

}  // namespace burmet
