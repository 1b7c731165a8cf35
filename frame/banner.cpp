// Run banner, header lines and dates.
#include "frame/banner.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "frame/command_line.hpp"
#include "frame/config.hpp"
#include "frame/frame_context.hpp"
#include "frame/strings.hpp"
#include "platform/format.hpp"

namespace frame {

namespace {

// Three letters per month without separators; month_name and month_number rely on this spacing.
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";
constexpr std::string_view kFamily = "QUARO";
constexpr std::string_view kFamilySpaced = "Q  U  A  R  O";
constexpr std::string_view kCredit = "Supported by the Foundation Help Desk";
constexpr std::string_view kMaker = "Pile foundation design software, maintained by the package authors";
// LSTBAN places the credit line at fixed columns that suit 37 characters: half of it is 18, and 66
// - 18 = 48 for the wide form, 41 - 18 = 23 for the narrow one. A text of another length would
// need other columns.
static_assert(kCredit.size() == 37);
static_assert(kMaker.size() == 66);

constexpr std::size_t kGridLines = 70;
constexpr std::size_t kGridWidth = 131;
constexpr std::size_t kNarrowWidth = 79;
constexpr std::size_t kWideWidth = 131;
constexpr std::size_t kGlyphRows = 7;
constexpr std::size_t kGlyphGap = 2;
constexpr std::int32_t kAddressCapacity = 20;
constexpr std::size_t kAddressLength = 50;
constexpr std::size_t kNotePiece = 50;

// The 7-row font: every cell that is not blank is drawn in the fill character.
struct Glyph {
  char c;
  // Must equal the length of each row string, because BIGLET reads that many cells from every row.
  std::size_t width;
  std::array<std::string_view, kGlyphRows> rows;
};
// The table holds the capital letters, the digits, the period and the blank. Its order is free,
// since it is searched from the front. The blank is a glyph of its own, so a space inside a text
// takes 7 columns plus the gaps.
constexpr std::array<Glyph, 38> kFont{{
    {'A', 7, {"  ###  ", " #   # ", "#     #", "#######", "#     #", "#     #", "#     #"}},
    {'H', 7, {"#     #", "#     #", "#     #", "#######", "#     #", "#     #", "#     #"}},
    {'O', 7, {" ##### ", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "}},
    {'V', 7, {"#     #", "#     #", "#     #", "#     #", " #   # ", "  # #  ", "   #   "}},
    {'2', 7, {" ##### ", "#     #", "      #", " ##### ", "#      ", "#      ", "#######"}},
    {'9', 7, {" ##### ", "#     #", "#     #", " ######", "      #", "      #", " ##### "}},
    {'B', 7, {"###### ", "#     #", "#     #", "###### ", "#     #", "#     #", "###### "}},
    {'I', 7, {" ##### ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", " ##### "}},
    {'P', 7, {"###### ", "#     #", "#     #", "###### ", "#      ", "#      ", "#      "}},
    {'W', 7, {"#     #", "#     #", "#     #", "#  #  #", "# # # #", "##   ##", "#     #"}},
    {'3', 7, {" ##### ", "#     #", "      #", "  #### ", "      #", "#     #", " ##### "}},
    {'.', 5, {"     ", "     ", "     ", "     ", " ### ", " ### ", " ### "}},
    {'C', 7, {" ##### ", "#     #", "#      ", "#      ", "#      ", "#     #", " ##### "}},
    {'J', 7, {"      #", "      #", "      #", "      #", "#     #", "#     #", " ##### "}},
    {'Q', 7, {" ##### ", "#     #", "#     #", "#     #", "#   # #", "#    # ", " #### #"}},
    {'X', 7, {"#     #", " #   # ", "  # #  ", "   #   ", "  # #  ", " #   # ", "#     #"}},
    {'4', 7, {"#      ", "#    # ", "#    # ", "#######", "     # ", "     # ", "     # "}},
    {' ', 7, {"       ", "       ", "       ", "       ", "       ", "       ", "       "}},
    {'D', 7, {"###### ", "#     #", "#     #", "#     #", "#     #", "#     #", "###### "}},
    {'K', 6, {"#    #", "#   # ", "#  #  ", "###   ", "#  #  ", "#   # ", "#    #"}},
    {'R', 7, {"###### ", "#     #", "#     #", "###### ", "#   #  ", "#    # ", "#     #"}},
    {'Y', 7, {"#     #", " #   # ", "  # #  ", "   #   ", "   #   ", "   #   ", "   #   "}},
    {'5', 7, {"#######", "#      ", "#      ", "###### ", "      #", "#     #", " ##### "}},
    {'E', 7, {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#######"}},
    {'L', 7, {"#      ", "#      ", "#      ", "#      ", "#      ", "#      ", "#######"}},
    {'S', 7, {" ##### ", "#     #", "#      ", " ##### ", "      #", "#     #", " ##### "}},
    {'Z', 7, {"#######", "     # ", "    #  ", "   #   ", "  #    ", " #     ", "#######"}},
    {'6', 7, {" ##### ", "#      ", "#      ", "###### ", "#     #", "#     #", " ##### "}},
    {'F', 7, {"#######", "#      ", "#      ", "#####  ", "#      ", "#      ", "#      "}},
    {'M', 7, {"#     #", "##   ##", "# # # #", "#  #  #", "#     #", "#     #", "#     #"}},
    {'T', 7, {"#######", "   #   ", "   #   ", "   #   ", "   #   ", "   #   ", "   #   "}},
    {'0', 7, {" ##### ", "#    ##", "#   # #", "#  #  #", "# #   #", "##    #", " ##### "}},
    {'7', 7, {"#######", "     # ", "    #  ", "   #   ", "  #    ", "  #    ", "  #    "}},
    {'G', 7, {" ##### ", "#     #", "#      ", "#  ####", "#     #", "#     #", " ##### "}},
    {'N', 7, {"#     #", "##    #", "# #   #", "#  #  #", "#   # #", "#    ##", "#     #"}},
    {'U', 7, {"#     #", "#     #", "#     #", "#     #", "#     #", "#     #", " ##### "}},
    {'1', 5, {"  #  ", " ##  ", "# #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'8', 7, {" ##### ", "#     #", "#     #", " ##### ", "#     #", "#     #", " ##### "}}
}};

// The match is exact, so the caller passes capitals. The pointer leads into the constant table and
// stays valid; null means that the character has no glyph.
const Glyph* find_glyph(char c) {
  for (const auto& g : kFont)
    if (g.c == c) return &g;
  return nullptr;
}

std::string cut(std::string_view s, std::size_t from, std::size_t to) {  // columns from..to, trimmed
  return platform::trimmed(platform::text_sub(s, from, to));
}

// The banner grid: lines of the grid's width, blank at start; the used lines are written at the end.
class Grid {
 public:
  Grid() : lines_(kGridLines, std::string(kGridWidth, ' ')) {}
  // Writes text from column col (1-based) of line (1-based), cut at the grid's edge.
  void put(std::size_t line, std::size_t col, std::string_view text) {
    if (line < 1 || line > kGridLines || col < 1 || col > kGridWidth) return;
    // A text of 20 characters at column 120 keeps 131 - 120 + 1 = 12 of them. The replaced stretch
    // has the same length as its replacement, so the line stays 131 wide.
    const std::size_t n = std::min(text.size(), kGridWidth - col + 1);
    lines_[line - 1].replace(col - 1, n, text.substr(0, n));
    used_ = std::max(used_, line);
  }
  void put_centred(std::size_t line, std::size_t width, std::string_view text) {
    // A text of 13 characters in a width of 79 starts at column 66 / 2 + 1 = 34. An odd blank left
    // over falls on the right, and a text too long for the width starts at column 1.
    const std::size_t col = text.size() >= width ? 1 : (width - text.size()) / 2 + 1;
    put(line, col, text);
  }
  // Centres on a given column rather than within a width: 20 characters on centre 41 start at
  // column 31. A text whose half reaches the centre starts at column 1.
  void put_centred_on(std::size_t line, std::size_t centre, std::string_view text) {
    const std::size_t half = text.size() / 2;
    put(line, half >= centre ? 1 : centre - half, text);
  }
  // The line number is 1-based and not checked; it must lie between 1 and 70.
  const std::string& line(std::size_t i) const { return lines_[i - 1]; }
  std::size_t used() const { return used_; }

 private:
  std::vector<std::string> lines_;
  std::size_t used_ = 0;
};

// Big letters of text in "*" drawn into 7 lines of the grid from first_line, centred in width.
void put_big(Grid& grid, std::size_t first_line, std::size_t width, std::string_view text) {
  std::array<std::string, kGlyphRows> rows;
  for (auto& r : rows) r.assign(width, ' ');
  std::array<std::span<char>, kGlyphRows> spans;
  for (std::size_t i = 0; i < kGlyphRows; ++i) spans[i] = std::span<char>(rows[i]);
  std::int32_t used = 0;
  // BIGLET reports the columns it used, and these are centred. The five letters of the family word
  // take 5 * 7 + 4 * 2 = 43 columns, so they start at column 19 in a width of 79 and at column 45
  // in 131.
  BIGLET(text, "*", spans, used);
  const std::size_t w = static_cast<std::size_t>(used);
  const std::size_t col = w >= width ? 1 : (width - w) / 2 + 1;
  for (std::size_t i = 0; i < kGlyphRows; ++i) grid.put(first_line + i, col, std::string_view(rows[i]).substr(0, w));
}

// Between the top and bottom rows only the two edge cells are written, so the inside of the frame
// keeps what it holds. What is put later can overwrite the stars.
void put_border(Grid& grid, std::size_t top, std::size_t bottom, std::size_t width) {
  const std::string stars(width, '*');
  grid.put(top, 1, stars);
  for (std::size_t l = top + 1; l < bottom; ++l) {
    grid.put(l, 1, "*");
    grid.put(l, width, "*");
  }
  grid.put(bottom, 1, stars);
}

std::string format_text(FrameContext& fc, std::size_t length, std::string_view layout,
                        std::span<const platform::OutItem> items) {
  std::string text(length, ' ');
  platform::write_internal(fc.io.formats(), std::span<char>(text), layout, items);
  return text;
}

enum class Form { Narrow, Wide };
struct Style {
  bool page_feed;
  Form form;
  bool small_family;
};

// An empty result means that no banner is wanted. The words are compared as capitals; a blank or
// unlisted word leaves the choice to BATMOD, where nonzero gives the wide form with a page feed
// and zero the narrow one without.
std::optional<Style> banner_style(FrameContext& fc, std::string_view word) {
  const std::string w = platform::trimmed(word);
  if (w == "NONE") return std::nullopt;
  if (w == "SHORT") return Style{false, Form::Narrow, false};
  if (w == "SHORT/SMALL") return Style{false, Form::Narrow, true};
  if (w == "NARROW") return Style{true, Form::Narrow, false};
  if (w == "NARROW/SMALL") return Style{true, Form::Narrow, true};
  if (w == "LONG" || w == "WIDE") return Style{true, Form::Wide, false};
  return BATMOD(fc) != 0 ? Style{true, Form::Wide, false} : Style{false, Form::Narrow, false};
}

struct DateParts {
  int year, month, day;
};

bool valid_month(int m) { return m >= 1 && m <= 12; }
// The month must be 1 to 12, which callers make sure of first; month 9 reads three letters from
// offset 24, "SEP".
std::string_view month_name(int m) { return kMonths.substr(static_cast<std::size_t>(m - 1) * 3, 3); }
// Returns 0 for a name that is not in the table. The comparison is exact, so small letters do not
// match.
int month_number(std::string_view name) {
  for (int m = 1; m <= 12; ++m)
    if (month_name(m) == name) return m;
  return 0;
}

bool all_digits(std::string_view s) {
  // An empty text is refused explicitly, as all_of would accept it.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

// Expects digits alone, which the callers check beforehand. They pass at most four, so the sum
// stays far inside an int.
int digits_value(std::string_view s) {
  int v = 0;
  for (char c : s) v = v * 10 + (c - '0');
  return v;
}

std::string day_digits(std::string_view two) {  // a day written with a leading blank gets a "0"
  std::string d(two);
  if (!d.empty() && d[0] == ' ') d[0] = '0';
  return d;
}

// Gregorian day number of the standard Julian day count. The day-number formula of the date utility,
// D + M*275/9 + Y*367 - ((M+9)/12 + Y)*7/4 + 1721014, lacks the century rule and is right only from
// 01-MAR-1900 to 28-FEB-2100; this count equals it on every day of that range and stays right outside it.
std::int64_t day_number(int y, int m, int d) {
  // The year is taken to begin in March, so that a leap day falls at its end; January and February
  // count as months 10 and 11 of the year before. For 01-JAN-2000, a = 1, yy = 6799 and mm = 10,
  // and the sum gives 2451545.
  const std::int64_t a = (14 - m) / 12;
  const std::int64_t yy = y + 4800 - a;
  const std::int64_t mm = m + 12 * a - 3;
  return d + (153 * mm + 2) / 5 + 365 * yy + yy / 4 - yy / 100 + yy / 400 - 32045;
}

// Digits of a date written through the format engine. The date routines have no run context of their
// own: their layouts are parsed once per run, each where it is used.
std::string date_field(const platform::ParsedLayout& layout, std::span<const platform::OutItem> items) {
  // Eleven characters hold the longest layout used with it, DD-MMM-YYYY; shorter results lose
  // their padding on return.
  std::string text(11, ' ');
  std::string work;
  platform::write_internal(std::span<char>(text), layout, items, work);
  return platform::trimmed(text);
}

// A date of the eight-digit form (form 1) or the eleven-character form (form 2), else nullopt.
std::optional<DateParts> parse_date(std::string_view text, int& form) {
  // Capitals are made first so that a month written as "mar" is found in the table.
  std::string s = upper_case(text);
  // Blanks after the second character are removed.
  std::string t = s.substr(0, std::min<std::size_t>(2, s.size()));
  // The first two characters are kept as they are because a day may start with a blank: "
  // 5-MAR-2024" must stay 11 characters long for the dashes to be at their places.
  for (std::size_t i = 2; i < s.size(); ++i)
    if (s[i] != ' ') t += s[i];
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // Only the shape is checked here. A month of 13, or 0 for an unknown name in the other form, is
  // passed on, and DATUTL refuses it.
  if (t.size() == 8 && all_digits(t)) {
    form = 1;
    return DateParts{digits_value(t.substr(0, 4)), digits_value(t.substr(4, 2)), digits_value(t.substr(6, 2))};
  }
  if (t.size() == 11 && t[2] == '-' && t[6] == '-') {
    const std::string d = day_digits(t.substr(0, 2));
    if (!all_digits(d) || !all_digits(t.substr(7, 4))) return std::nullopt;
    form = 2;
    return DateParts{digits_value(t.substr(7, 4)), month_number(t.substr(3, 3)), digits_value(d)};
  }
  return std::nullopt;
}

// What both banners tell of the run: the date and time, the machine and installation, the user.
struct RunIdentity {
  // These fields carry no terminator: a date such as 05-MAR-2024 fills all 11 characters. They
  // have to be read by their size, as the sv helpers of the two banners do.
  std::array<char, 11> date{};
  std::array<char, 8> time{};
  std::array<char, 50> inst{};
  std::array<char, 80> cpu{};
  std::array<char, 80> os{};
  std::int32_t host = 0;
  std::array<char, 20> user{};
  std::array<char, 80> account{};
};

// Gathers everything in one place so that HDRTXT and LSTBAN show the same facts. The values in lc
// and batch are required by the calls and not used further.
RunIdentity identify_run(FrameContext& fc) {
  RunIdentity id;
  DATTXT(fc, id.date);
  GETTIM(fc, id.time);
  std::int32_t lc = 0;
  SYSIDT(fc, id.inst, id.cpu, id.os, id.host, lc);
  std::int32_t batch = 0;
  USRACC(fc, id.user, id.account, batch);
  return id;
}

}  // namespace

// Draws from left to right, skipping characters without a glyph, which take neither columns nor a
// gap. The returned width ends at the last letter drawn, without a gap after it, so that a caller
// can centre the result.
void BIGLET(std::string_view text, std::string_view fill, const std::array<std::span<char>, 7>& lines,
            std::int32_t& width) {
  for (auto l : lines) platform::blank_text(l);
  width = 0;
  // Just the first fill character counts, and an empty fill means a star.
  const char f = fill.empty() ? '*' : fill[0];
  std::size_t line_length = lines[0].size();
  // The shortest of the seven lines sets the limit, so no row is written past its end.
  for (auto l : lines) line_length = std::min(line_length, l.size());
  std::size_t col = 0;  // columns used so far
  for (char c : text.substr(0, platform::blank_trimmed_length(text))) {
    const Glyph* g = find_glyph(upper_case(c));
    if (g == nullptr) continue;
    // The gap goes in front of every glyph but the first: for "A1" the A takes columns 0 to 6, the
    // 1 starts at 9 and the width becomes 14.
    const std::size_t start = col == 0 ? 0 : col + kGlyphGap;
    // A glyph is drawn whole or not at all, and the first one that does not fit ends the text.
    if (start + g->width > line_length) break;
    for (std::size_t r = 0; r < kGlyphRows; ++r)
      for (std::size_t k = 0; k < g->width; ++k)
        if (g->rows[r][k] != ' ') lines[r][start + k] = f;
    col = start + g->width;
  }
  width = static_cast<std::int32_t>(col);
}

// Writes the date as eight digits, such as 20240305, the form that parse_date numbers 1.
void GETDAT(FrameContext& fc, std::span<char> text) {
  const platform::LocalTime now = fc.sys->local_time();
  platform::write_internal(fc.io.formats(), text, "(I4.4,2I2.2)", platform::out_items(now.year, now.month, now.day));
}

void GETTIM(FrameContext& fc, std::span<char> text) {
  const platform::LocalTime now = fc.sys->local_time();
  platform::write_internal(fc.io.formats(), text, "(I2.2,':',I2.2,':',I2.2)",
                           platform::out_items(now.hour, now.minute, now.second));
}

// Writes the date as 05-MAR-2024, the form that parse_date numbers 2. A month outside 1 to 12
// leaves three blanks, because month_name may not be asked for it.
void DATTXT(FrameContext& fc, std::span<char> text) {
  const platform::LocalTime now = fc.sys->local_time();
  const std::string_view month = valid_month(now.month) ? month_name(now.month) : "   ";
  platform::write_internal(fc.io.formats(), text, "(I2.2,'-',A,'-',I4.4)",
                           platform::out_items(now.day, month, now.year));
}

// Converts between the digit form and the form with a month name, in the direction that the length
// of the input tells. A length or month it cannot use leaves date_out untouched, and there is no
// status to say so.
void DATCNV(std::string_view date_in, std::span<char> date_out) {
  std::size_t len = date_in.size();
  if (len > 1) {
    // The search for the end starts at the second character, since a day may begin with a blank
    // that does not end the date.
    const auto blank = date_in.find(' ', 1);
    if (blank != std::string_view::npos) len = blank;
  }
  const std::string_view in = date_in.substr(0, len);
  std::string out;
  if (len == 6 || len == 8) {
    // The year has two or four digits depending on the length: 240305 becomes 05-MAR-24, and
    // 20240305 becomes 05-MAR-2024.
    const std::size_t ylen = len - 4;
    const std::string_view y = in.substr(0, ylen);
    const std::string_view m = in.substr(ylen, 2);
    const std::string d = day_digits(in.substr(ylen + 2, 2));
    if (!all_digits(m) || !valid_month(digits_value(m))) return;
    out = d + "-" + std::string(month_name(digits_value(m))) + "-" + std::string(y);
  } else if (len == 9 || len == 11) {
    // The reverse direction: 05-MAR-24 becomes 240305. The month has to be in capitals, because
    // this routine does not convert them as parse_date does.
    const std::string d = day_digits(in.substr(0, 2));
    const int m = month_number(in.substr(3, 3));
    if (m == 0) return;  // a month outside 1-12 writes nothing
    static const platform::ParsedLayout kMonth("(I2.2)");
    out = std::string(in.substr(7)) + date_field(kMonth, platform::out_items(m)) + d;
  } else {
    return;
  }
  // A result that does not fit is not cut; the output stays as it was.
  if (date_out.size() < out.size()) return;
  platform::assign_text(date_out, out);
}

void DATUTL(std::string_view operation, std::string_view first, std::span<char> second, std::int32_t& result) {
  // Stays -1 on every early return and for an unknown operation. Success gives 1 or 2 for FORMAT,
  // 0 for LONG and SHORT, and a count of days for the others.
  result = -1;
  int form = 0;
  const auto d1 = parse_date(first, form);
  if (!d1 || d1->day < 1 || d1->day > 31 || !valid_month(d1->month)) return;
  const std::string op = platform::trimmed(operation);
  if (op == "FORMAT") {
    result = form;
  } else if (op == "LONG") {
    // The length is checked before writing, so a buffer that is too small is left unchanged and
    // the result stays -1.
    if (second.size() < 11) return;
    static const platform::ParsedLayout kLong("(I2.2,'-',A,'-',I4.4)");
    platform::assign_text(second,
                          date_field(kLong, platform::out_items(d1->day, month_name(d1->month), d1->year)));
    result = 0;
  } else if (op == "SHORT") {
    if (second.size() < 8) return;
    static const platform::ParsedLayout kShort("(I4.4,2I2.2)");
    platform::assign_text(second, date_field(kShort, platform::out_items(d1->year, d1->month, d1->day)));
    result = 0;
  } else if (op == "DIF") {
    int form2 = 0;
    // For this operation the second argument is an input, whereas LONG and SHORT write to it. The
    // two dates may have different forms.
    const auto d2 = parse_date(std::string_view(second.data(), second.size()), form2);
    if (!d2 || d2->day < 1 || d2->day > 31 || !valid_month(d2->month)) return;
    // The first date minus the second: 05-MAR-2024 against 01-MAR-2024 gives 4, and an earlier
    // first date gives a negative number.
    result = static_cast<std::int32_t>(day_number(d1->year, d1->month, d1->day) -
                                       day_number(d2->year, d2->month, d2->day));
  } else if (op == "JULIAN") {
    result = static_cast<std::int32_t>(day_number(d1->year, d1->month, d1->day));
  }
}

void HDRTXT(FrameContext& fc, std::string_view name, std::string_view version, std::string_view update,
            std::int32_t& nlines, std::span<platform::FixedText<72>> lines) {
  // A negative nlines counts as zero, and no more lines are touched than the span holds. They are
  // blanked before the test for four lines, so a caller with too little room gets blank lines
  // rather than old text.
  const std::size_t n = std::min(lines.size(), static_cast<std::size_t>(std::max<std::int32_t>(nlines, 0)));
  for (std::size_t i = 0; i < n; ++i) lines[i].blank();
  if (nlines < 4 || lines.size() < 4) return;

  const RunIdentity id = identify_run(fc);
  auto sv = [](const auto& a) { return platform::trimmed(std::string_view(a.data(), a.size())); };

  // Line 2 holds the version and the third text passed (the implementation update, or the release date
  // where the caller passes that), cut at column 72.
  lines[0].set_sub(9, 18, "DATE:");
  lines[0].set_sub(19, 38, sv(id.date));
  lines[0].set_sub(39, 51, "TIME:");
  lines[0].set_sub(53, 72, sv(id.time));
  lines[1].set_sub(9, 18, "PROGRAM:");
  lines[1].set_sub(19, 38, std::string(kFamily) + " " + platform::trimmed(name));
  lines[1].set_sub(39, 51, "VERSION:");
  lines[1].set_sub(53, 72, platform::trimmed(version) + " " + platform::trimmed(update));
  lines[2].set_sub(9, 18, "COMPUTER:");
  lines[2].set_sub(19, 38, sv(id.cpu) + " " + sv(id.os));
  lines[2].set_sub(39, 51, "INSTALLATION:");
  // The first 16 of the 50 characters are taken as they stand, without trimming.
  lines[2].set_sub(53, 72, std::string_view(id.inst.data(), 16));
  lines[3].set_sub(9, 18, "USER:");
  lines[3].set_sub(19, 38, sv(id.user));
  lines[3].set_sub(39, 51, "ACCOUNT:");
  lines[3].set_sub(53, 72, sv(id.account));
  // Capitals are made after all fields are in place, so labels and values are treated alike.
  for (std::size_t i = 0; i < n; ++i)
    for (char* p = lines[i].data(); p != lines[i].data() + 72; ++p)
      *p = upper_case(*p);
}

// Builds the whole page in a grid and writes it at the end, so the order of the put calls decides
// which text wins where two overlap. A style of no banner returns before anything is gathered or
// written.
void LSTBAN(FrameContext& fc, std::int32_t unit, std::string_view name, std::string_view title,
            std::string_view version, std::string_view update, std::string_view notes, std::string_view release,
            std::string_view banner_word) {
  const auto style = banner_style(fc, banner_word);
  if (!style) return;
  const bool wide = style->form == Form::Wide;
  const std::size_t width = wide ? kWideWidth : kNarrowWidth;
  // Column 66 is the middle of the wide form; the narrow form centres its titles on 41, one column
  // right of its middle.
  const std::size_t centre = wide ? 66 : 41;
  Grid grid;
  // A "1" in the first column is the Fortran carriage-control sign for a new page. It takes a grid
  // line of its own, so the rest starts one line lower.
  if (style->page_feed) grid.put(1, 1, "1");
  const std::size_t base = style->page_feed ? 2 : 1;

  // Head block: the family word, then the program name and the title framed by stars.
  std::size_t after_family = 0;
  if (style->small_family) {
    grid.put_centred(base + 1, width, kFamilySpaced);
    after_family = base + 3;
  } else {
    put_big(grid, base + 1, width, kFamily);
    // The big letters fill seven rows from base + 1, so two rows stay blank before base + 10. With
    // base 1 they take rows 2 to 8, and row 11 is the next to be used.
    after_family = base + 10;
  }
  const std::string title1 = cut(title, 1, 80);
  const std::string title2 = cut(title, 81, 160);
  const std::string title3 = cut(title, 161, 255);
  // Rows of the framed block; the border is drawn first so that a long title wins over it.
  const std::size_t top = wide ? 23 : after_family;
  const std::size_t title_row = wide ? 33 : top + 4;
  // A second title part lies two rows below the first and moves the lower border with it: in the
  // wide form the border is at row 35 without it and at 37 with it.
  const std::size_t last_title_row = title2.empty() ? title_row : title_row + 2;
  const std::size_t bottom = last_title_row + 2;
  put_border(grid, top, bottom, width);
  if (wide) {
    put_big(grid, 25, width, platform::trimmed(name));
  } else {
    std::vector<std::string> letters;
    for (char c : platform::trimmed(name)) letters.emplace_back(1, c);
    const auto items = platform::out_items(letters);
    // The layout puts a blank after each letter, so "PILE" becomes "P I L E"; 60 columns hold 30
    // letters. Trimming removes the blanks at the end, which would otherwise shift the centring.
    grid.put_centred(top + 2, width, platform::trimmed(format_text(fc, 60, "(30(A,1X))", items)));
  }
  grid.put_centred_on(title_row, centre, title1);
  if (!title2.empty()) grid.put_centred_on(last_title_row, centre, title2);

  // Credit line, the rest of the title, the identification block.
  std::size_t row = bottom + 2;
  grid.put(row, wide ? 48 : 23, kCredit);
  if (!title3.empty()) grid.put_centred_on(++row, centre, title3);
  row += 2;

  const RunIdentity id = identify_run(fc);
  auto sv = [](const auto& a) { return platform::trimmed(std::string_view(a.data(), a.size())); };

  std::vector<std::string> left{"Program id   : " + platform::trimmed(version),
                                "Release date : " + platform::trimmed(release),
                                "Access time  : " + sv(id.date) + " " + sv(id.time)};
  // User and account appear only when they are filled, so the left column has three to five
  // entries.
  if (!sv(id.user).empty()) left.push_back("User id      : " + sv(id.user));
  if (!sv(id.account).empty()) left.push_back("Account      : " + sv(id.account));
  const auto host_items = platform::out_items(id.host);
  // Both layouts fill ten columns, and the negative one gives up a digit for the sign: 42 becomes
  // 0000000042 and -42 becomes -000000042.
  const std::string cpu_id = platform::trimmed(format_text(fc, 10, id.host < 0 ? "(I10.9)" : "(I10.10)", host_items));
  const std::vector<std::string> right{"Computer         : " + sv(id.cpu),
                                       "Impl. update     : " + platform::trimmed(update),
                                       "Operating system : " + sv(id.os), "CPU id           : " + cpu_id,
                                       "Installation     : " + sv(id.inst)};
  const std::size_t left_col = wide ? 17 : 4;
  const std::size_t right_col = wide ? 81 : 44;
  for (std::size_t i = 0; i < left.size(); ++i) grid.put(row + i, left_col, left[i]);
  for (std::size_t i = 0; i < right.size(); ++i) grid.put(row + i, right_col, right[i]);
  // Both columns start at the same row, so the longer one decides where the next block begins,
  // with one blank row between.
  row += std::max(left.size(), right.size()) + 1;

  // Special notes in pieces of 50 characters, the maker line and the installation's local addresses.
  const std::size_t notes_len = platform::blank_trimmed_length(notes);
  if (notes_len > 0) {
    grid.put(row++, left_col, "Special notes for this program version :");
    // The notes are split by count and not at words: 120 characters give pieces of 50, 50 and 20.
    for (std::size_t p = 0; p < notes_len; p += kNotePiece) grid.put(row++, left_col, notes.substr(p, std::min(kNotePiece, notes_len - p)));
    ++row;
  }
  grid.put(row++, left_col, kMaker);
  // The addresses come back side by side in one text, 50 characters each, with room for 20;
  // address i starts at offset 50 * i.
  std::string addresses(kAddressCapacity * kAddressLength, ' ');
  std::int32_t count = 0;
  CFGGET(fc, "GET", "LOCAL-ADDRESSES", std::span<char>(addresses), kAddressCapacity, count);
  for (std::int32_t i = 0; i < count; ++i)
    grid.put(row++, left_col,
             platform::trimmed(std::string_view(addresses).substr(static_cast<std::size_t>(i) * kAddressLength, kAddressLength)));

  const bool capitals = LETCAS(fc) != 0;
  for (std::size_t l = 1; l <= grid.used(); ++l) {
    const std::string_view text = std::string_view(grid.line(l)).substr(0, width);
    // At least one character is kept, so an empty grid line goes out as a single blank and the
    // spacing of the page is preserved.
    std::string out(text.substr(0, std::max<std::size_t>(1, platform::blank_trimmed_length(text))));
    if (capitals) out = upper_case(out);
    fc.io.write(unit, "(A)", out);
  }
}

}  // namespace frame
