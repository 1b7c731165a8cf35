// Line reading shared by the three input readers of the soil-curve generator (READGE, READG2, READG3).
// A SectionReader reads from the comment-free copy on NFTMP and keeps the caller's LINCNT: it is raised by
// one before every line read and, after every LINERD call, further by the physical lines LINERD used minus
// one, so that it always is the number of the last line read. Every failure writes the reader's message
// (named after the reader) on NFMSG and returns the reader's code 1..4; 0 is success.
// A copy that a line of BURMET.INP which could not be read has cut short (InputCopy) ends where that line
// stood: a read that comes to its end is the read failure at the location reached (code 1), not the end of
// the input. Values scaled by the run's unit factors go through scale(), which refuses a product that is
// not finite as the reader refuses a number that is not finite as read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace burmet {

struct BurmetContext;

inline constexpr std::size_t kValueCapacity = 52;  // values one LINERD call may deliver

class SectionReader {
 public:
  // routine: "READGE", "READG2" or "READG3"; blank_text: the 44-character "NO BLANK LINE" text.
  SectionReader(BurmetContext& ctx, std::string_view routine, std::string_view blank_text, std::int32_t& LINCNT);

  // One plain line (its first 80 characters, blank-padded); code 1 or 2 on failure.
  std::int32_t text_line(std::int32_t location, std::string& line);
  // The blank line of a section (else the NO BLANK LINE message, code 4) and its text lines.
  std::int32_t open_section(std::int32_t location, std::string_view section, std::int32_t text_lines);
  // One value line of N numbers through LINERD (N as LINERD takes it: negative or 0 asks it for the count,
  // and N comes back as the count found); the numbers land in values().
  std::int32_t value_line(std::int32_t location, std::int32_t& N);
  // One value line of a single number.
  std::int32_t value(std::int32_t location, double& v);
  // v x factor into v, for a value of the row just read at `location`. A product that is not finite (a
  // value too large for the run's unit factors) cannot be used any more than such a number read from the
  // line: the same message (ERROR FROM SR/LINERD at the row's location) and code 3. Called before the next
  // line is read, so that the line report ends on the row.
  std::int32_t scale(std::int32_t location, double& v, double factor);
  // The same check for a value already scaled by the caller (for a conversion of more than one factor).
  std::int32_t check_scaled(std::int32_t location, double v);
  // One value line of a single number, scaled.
  std::int32_t scaled_value(std::int32_t location, double factor, double& v);

  std::span<const double> values() const { return vals_; }
  double val(std::size_t i) const { return vals_[i - 1]; }  // 1-based

 private:
  // The line numbered LINCNT lies beyond the end of a copy cut short by an unreadable input line.
  bool beyond_cut_copy() const;
  std::int32_t read_failure(std::int32_t location);
  BurmetContext& ctx_;
  std::string routine_;
  std::string blank_text_;
  std::int32_t& lincnt_;
  std::array<double, kValueCapacity> vals_{};
};

// Message with the reader's routine name: " **** SR/<routine> : <text>" preceded by an empty line.
void reader_message(BurmetContext& ctx, std::string_view routine, std::string_view text);

}  // namespace burmet
