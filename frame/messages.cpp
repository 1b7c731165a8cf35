// Message module.
#include "frame/messages.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "frame/frame_context.hpp"
#include "platform/format.hpp"

namespace frame {

namespace {

constexpr std::string_view kNoAbort = "NO ABORT";
constexpr std::int32_t kClassError = 102;

MSGCOM& com(FrameContext& fc) { return fc.msgcom; }

// The buffer seen as 1920 positions, row-major over the 24 lines.
char& at(MSGCOM& m, std::int32_t p) {
  return m.buffer[static_cast<std::size_t>((p - 1) / MSGCOM::kLineWidth)].col(
      static_cast<std::size_t>((p - 1) % MSGCOM::kLineWidth + 1));
}

// Empties the buffer. All 24 lines are blanked, not only the count reset, because the field search runs
// over every line of the buffer and would otherwise find an unfilled "$" field of an earlier, longer message.
void empty_buffer(MSGCOM& m) {
  for (auto& line : m.buffer) line.blank();
  m.line_count = 0;
  m.scan_position = 1;
}

// Line output: one "(1X,100A)" record per newline-separated piece on the module's unit; nothing when the
// unit is below 1 or was not open at the first write of the run. The message window of the interactive
// shell, which would also collect the lines and take the class signal, never exists in these programs.
void put_line(FrameContext& fc, std::string_view line) {
  MSGCOM& m = com(fc);
  if (m.output_unit < 1) return;
  if (m.open_check == MSGCOM::OpenCheck::NotDone) {
    m.open_check = fc.io.is_open(m.output_unit) ? MSGCOM::OpenCheck::Open : MSGCOM::OpenCheck::NotOpen;
  }
  if (m.open_check != MSGCOM::OpenCheck::Open) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = line.find('\n', start);
    const std::string_view piece = line.substr(start, nl == std::string_view::npos ? nl : nl - start);
    if (piece.empty()) {
      fc.io.write(m.output_unit, "(A)", " ");
    } else {
      fc.io.write(m.output_unit, "(1X,100A)", piece);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

std::int32_t output_unit(FrameContext& fc) {
  std::int32_t in = 0;
  std::int32_t out = 0;
  UNITNO(fc, 2, in, out);
  return out;
}

// The one report of misuse: the routine, a text and a value (already written as text). "NO ABORT" only
// disarms the abort for the next report. An armed report ends the program after the wind-up and walk-back.
void report_use(FrameContext& fc, std::string_view routine, std::string_view text, std::string_view value) {
  MSGCOM& m = com(fc);
  if (routine == kNoAbort) {
    m.abort_armed = false;
    return;
  }
  const std::int32_t unit = output_unit(fc);
  fc.io.write(unit, "(A)", "***** ILLEGAL USE OF \"MESSAG\" MODULE *****");
  fc.io.write(unit, "(2A)", "      SUBROUTINE: ", routine);
  fc.io.write(unit, "(4A)", "      ", text, " ", value);
  if (m.line_count == 0) {
    fc.io.write(unit, "(A)", "      MESSAGE BUFFER IS EMPTY.");
  } else {
    fc.io.write(unit, "(A)", "      CONTENTS OF MESSAGE BUFFER:");
    for (std::int32_t i = 0; i < m.line_count; ++i) {
      std::string t = m.buffer[static_cast<std::size_t>(i)].trimmed();
      if (t.empty()) t = " ";
      fc.io.write(unit, "(2A)", "      ", t);
    }
  }
  fc.io.write(unit, "(A)", " ");
  if (m.abort_armed) {
    WINDUP(fc);
    WALK(fc);
    PGEXIT(fc, 1);
  }
  m.abort_armed = true;
}

void report_use(FrameContext& fc, std::string_view routine, std::string_view text, std::int32_t value) {
  platform::FixedText<8> v;
  const auto items = platform::out_items(value);
  platform::write_internal(fc.io.formats(), v.span(), "(I8)", items);
  report_use(fc, routine, text, v.view());
}

// A recoverable misuse: reported, and the call goes on.
void report_recoverable(FrameContext& fc, std::string_view routine, std::string_view text, std::int32_t value) {
  report_use(fc, kNoAbort, "", "");
  report_use(fc, routine, text, value);
}

void append_line(MSGCOM& m, std::string_view text) {
  m.buffer[static_cast<std::size_t>(m.line_count)] = text;
  ++m.line_count;
}

// Writes text into the buffer positions from p on (a field may run over a line end).
void put_field(MSGCOM& m, std::int32_t p, std::string_view text) {
  for (std::size_t i = 0; i < text.size() && p + static_cast<std::int32_t>(i) <= MSGCOM::kBufferSize; ++i) {
    at(m, p + static_cast<std::int32_t>(i)) = text[i];
  }
}

std::int32_t flat_position(std::int32_t row, std::int32_t column) {
  return (row - 1) * MSGCOM::kLineWidth + column;
}

bool is_kind_letter(char c) { return c == '.' || c == 'E' || c == 'F' || c == 'G'; }
bool is_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// A value written with a layout into a field of the given width ("*" fill when it does not fit).
std::string format_field(FrameContext& fc, const std::string& layout, const platform::OutItem& item,
                         std::int32_t width) {
  std::string field(static_cast<std::size_t>(width), ' ');
  const platform::OutItem items[] = {item};
  const std::int32_t st = platform::write_internal(fc.io.formats(), field, layout, items);
  if (st != 0) std::fill(field.begin(), field.end(), '*');
  return field;
}

}  // namespace

void MESSAG(FrameContext& fc, std::int32_t unit, std::int32_t nstars, std::int32_t mstaru) {
  if (mstaru > MSGCOM::kMaxLevel) {
    report_recoverable(fc, "MESSAG", "MSTARU TOO LARGE. MAX VALUE USED:", MSGCOM::kMaxLevel);
    mstaru = MSGCOM::kMaxLevel;
  }
  // A level below 0 has no stars, and an indent below 0 has no width: a negative MSTARU is reported and 0
  // used, so that a negative NSTARS is then refused as one below MSTARU and the prefix never has a
  // negative width.
  if (mstaru < 0) {
    report_recoverable(fc, "MESSAG", "MSTARU NEGATIVE. VALUE USED:", 0);
    mstaru = 0;
  }
  if (nstars < mstaru) {
    report_recoverable(fc, "MESSAG", "NSTARS AND MSTARU INCOMPATIBLE. USING NSTARS:", mstaru);
    nstars = mstaru;
  }
  MSGCOM& m = com(fc);
  m.output_unit = unit;
  empty_buffer(m);
  m.NSTARS = nstars;
  m.MSTARU = mstaru;
  m.current_level = 0;
  // Every level's counter starts at 0 again, also those from MSTARU up that "RESET" leaves alone.
  m.suppression.fill(0);
  MSGLVL(fc, "RESET", 0);
  MSGSEV(fc, 4, 2);
  MSGICK(fc, 0);
}

void MSGPUT(FrameContext& fc, std::string_view text) {
  MSGICK(fc, 1);
  MSGCOM& m = com(fc);
  if (m.line_count >= MSGCOM::kBufferLines) {
    report_recoverable(fc, "MSGPUT", "CLEARING BUFFER: TOO MANY LINES IN BUFFER:", m.line_count);
    empty_buffer(m);
  }
  const std::string_view t = text.substr(0, platform::blank_trimmed_length(text));
  if (t.size() <= 80) {
    append_line(m, t);
    return;
  }
  append_line(m, std::string(t.substr(0, 78)) + " &");
  std::string_view rest = t.substr(78);
  while (rest.size() > 78) {
    if (m.line_count >= MSGCOM::kBufferLines) return;  // the rest of the text is dropped
    append_line(m, "& " + std::string(rest.substr(0, 76)) + " &");
    rest = rest.substr(76);
  }
  if (m.line_count >= MSGCOM::kBufferLines) return;
  append_line(m, "& " + std::string(rest));
}

void MSGADD(FrameContext& fc, std::int32_t blanks, std::string_view text) {
  MSGICK(fc, 1);
  MSGCOM& m = com(fc);
  if (m.line_count == 0) append_line(m, "");
  auto& last = m.buffer[static_cast<std::size_t>(m.line_count - 1)];
  const auto b = static_cast<std::int32_t>(platform::blank_trimmed_length(last.view()));
  const std::string_view t = text.substr(0, platform::blank_trimmed_length(text));
  const auto c = static_cast<std::int32_t>(t.size());
  if (c == 0) return;
  // The columns are summed in 64 bits: a blanks count near the 32-bit limit puts the text beyond the
  // usable width (so on a new line), never at a column that wrapped round.
  const std::int64_t s = std::int64_t{b} + std::max(blanks, 0) + 1;
  const std::int64_t w = std::min<std::int64_t>(std::int64_t{78} - m.NSTARS, 80);
  if (s + c - 1 <= w) {
    last.set_sub(static_cast<std::size_t>(s), static_cast<std::size_t>(s + c - 1), t);
    return;
  }
  if (s > w) {
    MSGPUT(fc, t);
    return;
  }
  const std::size_t limit = static_cast<std::size_t>(w - s + 1);  // position in the text, from 1
  const std::size_t blank = t.substr(0, limit).rfind(' ');
  if (blank == std::string_view::npos) {
    MSGPUT(fc, t);
    return;
  }
  const std::string_view head = t.substr(0, blank + 1);
  last.set_sub(static_cast<std::size_t>(s), static_cast<std::size_t>(s) + head.size() - 1, head);
  MSGPUT(fc, t.substr(blank + 1));
}

void FINDLC(FrameContext& fc, std::int32_t& row, std::int32_t& column, std::int32_t& width,
            std::int32_t& decimals, char& kind) {
  MSGCOM& m = com(fc);
  row = column = width = decimals = 0;
  kind = ' ';
  auto ch = [&](std::int32_t p) { return p <= MSGCOM::kBufferSize ? at(m, p) : ' '; };
  std::int32_t p = m.scan_position;
  for (; p <= MSGCOM::kBufferSize; ++p) {
    const char c = at(m, p);
    if (c == '$') break;
    // A point or kind letter directly followed by "$" opens a field with no leading "$" run; a letter only
    // at the start of a word, so that a text such as "NODE$$$$$" keeps its word and the field is "$$$$$".
    if (is_kind_letter(c) && ch(p + 1) == '$' && (c == '.' || p == 1 || !is_alnum(ch(p - 1)))) break;
  }
  if (p > MSGCOM::kBufferSize) {
    report_recoverable(fc, "FINDLC", "$$ FIELD NOT FOUND, J=", m.scan_position);
    return;
  }
  const std::int32_t start = p;
  std::int32_t q = start;
  while (q <= MSGCOM::kBufferSize && at(m, q) == '$') ++q;
  const char after = ch(q);
  if (!is_kind_letter(after)) {
    kind = 'I';
    width = q - start;
  } else {
    kind = after == '.' ? 'F' : after;
    ++q;
    const std::int32_t second = q;
    while (q <= MSGCOM::kBufferSize && at(m, q) == '$') ++q;
    decimals = q - second;
    width = q - start;
    if (is_kind_letter(ch(q))) {
      report_use(fc, "FINDLC", "$$ FIELD MAY NOT END WITH . E F G", q);
    }
  }
  row = (start - 1) / MSGCOM::kLineWidth + 1;
  column = (start - 1) % MSGCOM::kLineWidth + 1;
  m.scan_position = q;
}

void MSGINT(FrameContext& fc, std::int32_t value) {
  MSGICK(fc, 1);
  std::int32_t row = 0, column = 0, width = 0, decimals = 0;
  char kind = ' ';
  FINDLC(fc, row, column, width, decimals, kind);
  if (kind == ' ') {
    platform::FixedText<20> t;
    const auto items = platform::out_items(value);
    platform::write_internal(fc.io.formats(), t.span(), "(I20)", items);
    const std::string s = t.trimmed();
    MSGADD(fc, 1, s.substr(s.find_first_not_of(' ')));
    return;
  }
  const std::string layout = "(I" + std::to_string(width) + ")";
  put_field(com(fc), flat_position(row, column),
            format_field(fc, layout, platform::OutItem::integer(value), width));
}

void MSGREA(FrameContext& fc, double value) {
  MSGICK(fc, 1);
  std::int32_t row = 0, column = 0, width = 0, decimals = 0;
  char kind = ' ';
  FINDLC(fc, row, column, width, decimals, kind);
  if (kind == ' ') {
    platform::FixedText<30> t;
    NUMFMT(fc, value, "Left", "Pretty", 0, t.span(), 30);
    MSGADD(fc, 1, t.view());
    return;
  }
  const std::string w = std::to_string(width);
  const std::string d = std::to_string(decimals);
  std::string layout;
  if (kind == 'E') {
    layout = "(1PE" + w + "." + d + ")";
  } else if (kind == 'G') {
    layout = "(G" + w + "." + d + ")";
  } else {
    layout = "(F" + w + "." + d + ")";  // "F" fields, and a plain "$" run taken as a field without decimals
  }
  put_field(com(fc), flat_position(row, column), format_field(fc, layout, platform::OutItem::real(value), width));
}

void MSGTXT(FrameContext& fc, std::string_view text) {
  MSGICK(fc, 1);
  std::int32_t row = 0, column = 0, width = 0, decimals = 0;
  char kind = ' ';
  FINDLC(fc, row, column, width, decimals, kind);
  const std::string_view t = text.substr(0, platform::blank_trimmed_length(text));
  if (kind == ' ') {
    MSGADD(fc, 1, t);
    return;
  }
  std::string field(static_cast<std::size_t>(width), ' ');
  if (t.size() <= field.size()) {
    std::copy(t.begin(), t.end(), field.begin());
  } else {
    std::fill(field.begin(), field.end(), '*');
  }
  put_field(com(fc), flat_position(row, column), field);
}

void MSGUSE(FrameContext& fc, std::int32_t severity) {
  MSGCOM& m = com(fc);
  std::int32_t level = 0;
  if (severity == kSevCurrent || severity == kSevCurrentSignal || severity == kSevNoClass) {
    level = m.current_level;
  } else if (severity < kSevCurrent) {
    report_recoverable(fc, "MSGUSE", "ILLEGAL VALUE OF ISEV=", severity);
    level = m.current_level;
  } else if (severity >= 100) {
    level = severity - 100;
  } else {
    level = severity;
  }
  level = std::clamp(level, 0, std::max(m.MSTARU, 0));
  if (m.suppression[static_cast<std::size_t>(level)] < 1 && m.line_count > 0) {
    const std::string prefix =
        std::string(static_cast<std::size_t>(std::max(m.NSTARS - level, 0)), ' ') +
        std::string(static_cast<std::size_t>(level), '*') + " ";
    put_line(fc, prefix + m.buffer[0].trimmed());
    const std::string indent(static_cast<std::size_t>(m.NSTARS + 1), ' ');
    for (std::int32_t i = 1; i < m.line_count; ++i) {
      put_line(fc, indent + m.buffer[static_cast<std::size_t>(i)].trimmed());
    }
  }
  // The class code (110 no class; 2 error, 1 warning, 0 information; +100 from 99 up) is the signal for
  // the interactive shell's message window, which these programs never have.
  empty_buffer(m);
}

void MSGLVL(FrameContext& fc, std::string_view operation, std::int32_t level) {
  MSGCOM& m = com(fc);
  const std::int32_t top = std::min(level, MSGCOM::kMaxLevel);
  if (platform::text_equal(operation, "OFF")) {
    for (std::int32_t l = 0; l <= top; ++l) ++m.suppression[static_cast<std::size_t>(l)];
  } else if (platform::text_equal(operation, "ON")) {
    for (std::int32_t l = 0; l <= top; ++l) {
      auto& counter = m.suppression[static_cast<std::size_t>(l)];
      if (counter == 0) {
        report_recoverable(fc, "MSGLVL", "ILLEGAL \"ON: CALL. LEVEL=", l);
        return;
      }
      --counter;
    }
  } else if (platform::text_equal(operation, "RESET")) {
    for (std::int32_t l = 0; l < std::min(m.MSTARU, MSGCOM::kMaxLevel + 1); ++l) {
      m.suppression[static_cast<std::size_t>(l)] = 0;
    }
  } else {
    report_use(fc, "MSGLVL", "ILLEGAL VALUE OF OPTION = ", operation);
  }
}

void MSGSEV(FrameContext& fc, std::int32_t error_threshold, std::int32_t warning_threshold) {
  MSGCOM& m = com(fc);
  if (warning_threshold < error_threshold) {
    m.error_threshold = error_threshold;
    m.warning_threshold = warning_threshold;
  } else {
    report_recoverable(fc, "MSGSEV", "CALL IGNORED: IWAR MUST BE < IERR. IERR:", error_threshold);
  }
}

void MSGICK(FrameContext& fc, std::int32_t flag) {
  MSGCOM& m = com(fc);
  if (flag == 0) {
    m.initialised = true;
  } else if (!m.initialised) {
    report_use(fc, "MSGICK", "MESSAG HAS NOT BEEN INITIALISED", flag);
  }
}

void SYSERR(FrameContext& fc, std::string_view routine) {
  MSGCOM& m = com(fc);
  const std::string stars(static_cast<std::size_t>(std::max(m.NSTARS, 0)), '*');
  put_line(fc, stars + " SYSTEM ERROR IN ROUTINE: " + platform::trimmed(routine) + " " + stars);
  const std::string indent(static_cast<std::size_t>(std::max(m.NSTARS, 0) + 1), ' ');
  for (std::int32_t i = 0; i < m.line_count; ++i) {
    put_line(fc, indent + m.buffer[static_cast<std::size_t>(i)].trimmed());
  }
  put_line(fc, "");
  (void)kClassError;  // the error-class signal has no message window to go to
  empty_buffer(m);
  WINDUP(fc);
  WALK(fc);
  PGEXIT(fc, 1);
}

void QELLTX(FrameContext& fc) {
  MSGPUT(fc, "This routine was missing when linking");
  MSGPUT(fc, "this program. ");
  SYSERR(fc, "QELLTX");
}

void WINDUP(FrameContext& fc) { fc.io.write(output_unit(fc), "(A)", " ***** WINDUP DUMMY ROUTINE CALLED"); }

void WALK(FrameContext& fc) {
  const std::int32_t unit = output_unit(fc);
  for (const char* line : {"        ", "        ", " %PROGRAM WALKBACK BY AUXLIB:WALK:",
                           " _________________________________", "        ", " %NOT IMPLEMENTED"}) {
    fc.io.write(unit, "(A)", line);
  }
}

void NUMFMT(FrameContext& fc, double value, std::string_view justification, std::string_view style,
            std::int32_t digits, std::span<char> text, std::int32_t field_length) {
  platform::blank_text(text);
  const std::size_t field =
      std::min(text.size(), static_cast<std::size_t>(std::max(field_length, 0)));
  std::string result;
  bool failed = false;
  const platform::OutItem items[] = {platform::OutItem::real(value)};
  if (!style.empty() && style[0] == '(') {
    std::string out(field, ' ');
    failed = platform::write_internal(fc.io.formats(), out, style, items) != 0;
    result = platform::trimmed(out);
  } else if (!style.empty() && (style[0] == 'P' || style[0] == 'p')) {
    const std::int32_t nd = digits == 0 ? 11 : std::clamp(digits, 1, 35);
    // G30.d with the decimals reduced until the number fits in the 30 columns.
    std::string out;
    for (std::int32_t d = nd; d >= 0; --d) {
      out.assign(30, ' ');
      const std::string layout = "(G30." + std::to_string(d) + ")";
      failed = platform::write_internal(fc.io.formats(), out, layout, items) != 0;
      if (!failed && out.find('*') == std::string::npos) break;
      failed = true;
    }
    if (!failed) {
      const std::size_t b = out.find_first_not_of(' ');
      result = b == std::string::npos ? std::string() : platform::trimmed(out.substr(b));
      // Trailing zeros of the fraction and a zero exponent go. An exponent of three digits is written
      // without its letter ("-0.10000000000-299"): it then begins at the sign after the first character.
      std::string mantissa = result;
      std::string exponent;
      std::size_t e = result.find_first_of("ED");
      if (e == std::string::npos && result.size() > 1) e = result.find_first_of("+-", 1);
      if (e != std::string::npos) {
        mantissa = result.substr(0, e);
        exponent = result.substr(e);
      }
      if (mantissa.find('.') != std::string::npos) {
        while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
      }
      if (exponent == "E+00" || exponent == "D+00") exponent.clear();
      result = mantissa + exponent;
    }
  } else {
    failed = true;
  }
  const std::size_t lead = result.find_first_not_of(' ');
  result = lead == std::string::npos ? std::string() : result.substr(lead);
  if (failed || result.size() > field) {
    std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(field), '*');
    return;
  }
  const char j = justification.empty() ? 'L' : justification[0];
  std::size_t at_col = 0;
  if (j == 'C' || j == 'c') {
    at_col = (field - result.size()) / 2;
  } else if (j == 'R' || j == 'r') {
    at_col = field - result.size();
  }
  std::copy(result.begin(), result.end(), text.begin() + static_cast<std::ptrdiff_t>(at_col));
}

}  // namespace frame
