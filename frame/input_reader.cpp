// Shared input-line reader.
#include "frame/input_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <utility>

#include "frame/command_line.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"
#include "frame/stores.hpp"
#include "platform/fixed_text.hpp"
#include "platform/format.hpp"

namespace frame {

namespace {

constexpr std::size_t kMaxFieldLength = 50;
// Each record takes at least two positions of the logical line, so no line holds more pieces.
constexpr std::size_t kMaxPieces = kLogicalLineLength / 2 + 1;

enum class ReadError { EndOfFile, Format, NoNumbers, NoNumbersOnContinuation, TooLong, Count };

// The error text of LINERD, each after an empty line.
void write_read_error(FrameContext& fc, std::int32_t unit, ReadError kind, std::int32_t location, std::int32_t n,
                      std::int32_t total, std::int32_t reached) {
  switch (kind) {
    case ReadError::EndOfFile:
      fc.io.write(unit, "(/' **** SR/READ : END-OF-FILE AT LOCATION = ',I5)", location);
      break;
    case ReadError::Format:
      fc.io.write(unit, "(/' **** SR/READ : FORMAT ERROR AT LOCATION =',I5)", location);
      break;
    case ReadError::NoNumbers:
      fc.io.write(unit, "(/' **** SR/READ : NO NUMBERS FOUND AT LOCATION =',I5)", location);
      break;
    case ReadError::NoNumbersOnContinuation:
      fc.io.write(unit,
                  "(/' **** SR/READ : NO NUMBERS FOUND AT LOCATION =',I5,', ON A ''PHYSICAL CONTINUATION'/"
                  "16X,'LINE.''')",
                  location);
      break;
    case ReadError::TooLong:
      fc.io.write(unit,
                  "(/' **** SR/READ : LENGTH OF ONE LOGICAL INPUT LINE ','LONGER THAN:',I5,' CHARACTERS.'/"
                  "16X,'AT LOCATION = ',I5)",
                  reached, location);
      break;
    case ReadError::Count:
      fc.io.write(unit,
                  "(/' **** SR/READ : NUMBER OF VARIABLES WHICH SHOULD BE ON ','LINE:',I5,','/"
                  "16X,'WAS NOT EQUAL TO NUMBER OF INPUT ','VARIABLES FOUND:',I5,','/16X,'AT LOCATION = ',I5)",
                  n, total, location);
      break;
  }
}

// The report of the line after an error: the line above and the records read, one piece each.
void write_line_report(FrameContext& fc, std::int32_t unit, std::string_view line_above, std::string_view line,
                       std::span<const std::pair<std::int32_t, std::int32_t>> pieces) {
  fc.io.write(unit, "(6X,'LINE ABOVE INPUT LINE AND INPUT LINE IS PRINTED BELOW WITH A ''-'' IN FRONT.')");
  if (pieces.size() > 1) {
    fc.io.write(unit, "(6X,'''PHYSICAL CONTINUATION LINE'' IS PRINTED WITH A ''&'' IN FRONT.')");
  }
  fc.io.write(unit, "(1X,A/)", std::string(79, '-'));
  fc.io.write(unit, "(1X,'- ',A)", line_above.substr(0, static_cast<std::size_t>(LENTRM(line_above))));
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto [first, last] = pieces[i];
    const std::string_view piece = platform::text_sub(line, static_cast<std::size_t>(first), static_cast<std::size_t>(last));
    fc.io.write(unit, i == 0 ? "(1X,'- ',A)" : "(1X,'& ',A)", piece);
  }
  fc.io.write(unit, "(//)");
}

// Column (from 1) of the last non-blank character, 0 when there is none.
std::int32_t last_non_blank(std::string_view t) { return static_cast<std::int32_t>(platform::blank_trimmed_length(t)); }

// One field as a number: at most 50 characters, read with "(F50.0)", and a finite value.
bool field_value(std::string_view field, double& value) {
  // A longer field would be cut by the conversion and read as another number.
  if (field.size() > kMaxFieldLength) return false;
  double v = 0.0;
  if (platform::read_internal_real(field, 0, v) != 0) return false;  // as "(F50.0)" reads it
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

// A count summed in 64 bits, saturated to the 32-bit range.
std::int32_t saturated_count(std::int64_t n) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

void LINNUM(FrameContext& /*fc*/, std::string_view text, std::int32_t first_index, std::span<double> values,
            std::int32_t& count, std::int32_t /*message_unit*/, std::int32_t& error) {
  const auto capacity = static_cast<std::int32_t>(values.size());
  const std::int32_t wanted = count;
  const auto len = static_cast<std::size_t>(LENTRM(text));
  error = 0;
  std::int32_t found = 0;   // numbers taken from the text
  std::int32_t stored = 0;  // of them, those that fit the array
  std::size_t p = 0;
  while (wanted <= 0 || found < wanted) {
    // A tab from an editor separates values as a blank does, so "1<TAB>2" is two numbers, not 12.
    const auto separator = [](char c) { return c == ' ' || c == '\t'; };
    while (p < len && separator(text[p])) ++p;
    if (p >= len) break;
    std::size_t end = p;
    while (end < len && !separator(text[end])) ++end;
    double v = 0.0;
    if (!field_value(text.substr(p, end - p), v)) {
      if (error == 0) error = kLinnumNotANumber;
      break;
    }
    p = end;
    const std::int64_t index = std::int64_t{first_index} + found;  // 1-based, in 64 bits: no index overflows
    ++found;
    // Nothing is stored past the caller's array: the numbers beyond it are counted and reported.
    if (index >= 1 && index <= capacity) {
      values[static_cast<std::size_t>(index - 1)] = v;
      ++stored;
    } else {
      error = kLinnumArrayFull;
    }
  }
  count = found;
  for (std::int64_t i = std::max<std::int64_t>(std::int64_t{first_index} + stored, 1); i <= capacity; ++i) {
    values[static_cast<std::size_t>(i - 1)] = 0.0;
  }
}

void LINERD(FrameContext& fc, std::int32_t& N, std::int32_t location, std::int32_t input_unit,
            std::int32_t message_unit, std::int32_t& record_count, std::span<char> line, std::span<double> values,
            std::int32_t& error_flag) {
  const std::size_t line_length = std::min(line.size(), kLogicalLineLength);
  const auto last_position = static_cast<std::int32_t>(line_length);
  const auto capacity = static_cast<std::int32_t>(values.size());
  const std::string_view line_text(line.data(), line.size());

  record_count = 0;
  platform::FixedText<kRecordLength> line_above(line_text.substr(0, std::min(line.size(), kRecordLength)));
  platform::blank_text(line);
  std::int32_t value_index = 1;
  std::int32_t total = 0;
  std::int32_t position = 1;
  const std::int32_t n_given = N;
  // |N| is taken in 64 bits: the negation of the smallest 32-bit count (a count of -1E308 saturates to it)
  // does not fit 32 bits. An index beyond the caller's array is never used to read a value.
  const std::int64_t self_count_index = N < 0 ? -static_cast<std::int64_t>(N) : 0;
  std::array<std::pair<std::int32_t, std::int32_t>, kMaxPieces> pieces{};

  ReadError failure = ReadError::Count;
  std::int32_t reached = 0;
  for (;;) {
    platform::FixedText<kRecordLength> record;
    const auto items = platform::in_items(record);
    const std::int32_t iostat = fc.io.read_fmt(input_unit, "(A80)", items);
    if (iostat == platform::iostat::kEndOfFile) {
      failure = ReadError::EndOfFile;
      break;
    }
    if (iostat != 0) {
      failure = ReadError::Format;
      break;
    }
    ++record_count;
    const bool first_record = record_count == 1;

    // The record goes into the line from the position on; its first characters are kept, and a non-blank
    // character that does not fit makes the line too long rather than being lost.
    const std::int32_t room = last_position - position + 1;
    const std::int32_t record_end = last_non_blank(record.view());
    const std::int32_t taken = std::min<std::int32_t>(static_cast<std::int32_t>(kRecordLength), room);
    std::copy_n(record.data(), taken, line.data() + (position - 1));
    const std::int32_t piece_end = std::max({position, last_non_blank(line_text.substr(0, line_length)), 1});
    pieces[static_cast<std::size_t>(record_count - 1)] = {position, piece_end};
    if (record_end > room) {
      failure = ReadError::TooLong;
      reached = position + record_end - 1;
      break;
    }

    std::int32_t count = (first_record && n_given >= 1) ? n_given : 0;
    std::int32_t linnum_error = 0;
    LINNUM(fc, line_text.substr(static_cast<std::size_t>(position - 1), static_cast<std::size_t>(piece_end - position + 1)),
           value_index, values, count, message_unit, linnum_error);
    if (first_record && n_given < 0) {
      // The line's own count, |N| plus the value at index |N|, summed in 64 bits so that a saturated value
      // (a count of 4294967296) cannot overflow; a sum outside the 32-bit range is kept saturated and is
      // refused below as a count that does not fit.
      std::int64_t own = self_count_index;
      if (self_count_index <= capacity) own += nint(values[static_cast<std::size_t>(self_count_index - 1)]);
      N = saturated_count(own);
    }
    value_index += count;
    total += count;
    position = piece_end + 2;

    if (linnum_error != 0) {
      failure = ReadError::Count;
      break;
    }
    if (count == 0) {
      failure = first_record ? ReadError::NoNumbers : ReadError::NoNumbersOnContinuation;
      break;
    }
    // A line that must hold more values than the caller's array can take is refused, and so is a line
    // whose own count is below 1 or lies outside the 32-bit range.
    if (N > capacity || self_count_index > capacity || (n_given < 0 && N < 1)) {
      failure = ReadError::Count;
      break;
    }
    if (position > last_position) {
      failure = ReadError::TooLong;
      reached = piece_end;
      break;
    }
    if (total < N) continue;
    if (n_given == 0) N = total;
    if (total == N) {
      error_flag = 0;
      return;
    }
    failure = ReadError::Count;
    break;
  }

  write_read_error(fc, message_unit, failure, location, N, total, reached);
  error_flag = 1;
  write_line_report(fc, message_unit, line_above.view(), line_text.substr(0, line_length),
                    std::span(pieces.data(), static_cast<std::size_t>(record_count)));
}

std::string_view input_cause_text(std::int32_t cause) {
  switch (cause) {
    case kCauseUnreadable: return " Error occurred while reading the bottom line :";
    case kCauseEndOfFile: return " An end-of-file was encountered at the bottom line :";
    case kCauseLinerd: return " The error was detected by SR/LINERD :";
    case kCauseNotAccepted: return " Non-accepted value(s) exist in the input :";
    default: return {};
  }
}

void INPERR(FrameContext& fc, std::int32_t input_unit, std::int32_t message_unit, std::int32_t lines_read,
            std::int32_t cause) {
  constexpr std::int32_t kShown = 5;
  fc.io.rewind(input_unit);
  std::int32_t first = 1;
  std::int32_t shown = std::max(lines_read, 0);
  if (lines_read > kShown) {
    first = lines_read - kShown + 1;
    shown = kShown;
    for (std::int32_t i = 1; i < first; ++i) {
      platform::FixedText<kRecordLength> skipped;
      const auto items = platform::in_items(skipped);
      if (fc.io.read_fmt(input_unit, "(A80)", items) != 0) break;
    }
  }
  fc.io.write(message_unit, "(/' The ',I2,' last lines read from the temporary',' input file are shown below.')", shown);
  if (const std::string_view text = input_cause_text(cause); !text.empty()) {
    fc.io.write(message_unit, "(A/' ')", text);
  }
  for (std::int32_t number = first; number < first + shown; ++number) {
    platform::FixedText<70> text;
    const auto items = platform::in_items(text);
    if (fc.io.read_fmt(input_unit, "(A70)", items) != 0) {
      fc.io.write(message_unit, "(I5,' : ')", number);
      break;
    }
    fc.io.write(message_unit, "(I5,' : ',A)", number, text.trimmed());
  }
}

std::int32_t ECHO(FrameContext& fc, std::int32_t input_unit, std::int32_t listing_unit) {
  // Column ruler: the tens digit of each column 1 to 80, then the units digit.
  std::string tens;
  std::string units;
  for (int column = 1; column <= static_cast<int>(kRecordLength); ++column) {
    tens += static_cast<char>('0' + column / 10);
    units += static_cast<char>('0' + column % 10);
  }
  constexpr std::string_view kRuler = "(/10X,A/10X,A/)";

  std::array<char, 20> name{};
  PRGNAM(fc, "GET", name);
  const std::string program = platform::trimmed(std::string_view(name.data(), name.size()));

  // Every listing write is checked: the echo stops at the first that fails and hands its status to the
  // caller, so that a run whose listing was cut short cannot end as if it had been printed.
  fc.io.rewind(input_unit);
  std::int32_t st = fc.io.write(listing_unit, "('1')");
  if (st == 0) st = fc.io.write(listing_unit, "(10X,'ECHO PRINT OF INPUT DATA TO PROGRAM ','\"',A,'\"')", program);
  if (st == 0) st = fc.io.write(listing_unit, kRuler, tens, units);
  if (st != 0) return st;
  for (std::int32_t number = 1;; ++number) {
    platform::FixedText<kRecordLength> record;
    const auto items = platform::in_items(record);
    const std::int32_t iostat = fc.io.read_fmt(input_unit, "(A80)", items);
    if (iostat == platform::iostat::kEndOfFile) break;
    if (iostat != 0) {
      std::array<char, 80> text{};
      platform::write_internal(fc.io.formats(), text, "(' **** ERROR IN SR/ECHO  NFR,NFW,NOW=',3I5)",
                               platform::out_items(input_unit, listing_unit, number));
      write_standard_output(platform::trimmed(std::string_view(text.data(), text.size())) + "\n");
      break;
    }
    st = fc.io.write(listing_unit, "(I5,'----',1X,A)", number, record.trimmed());
    if (st != 0) return st;
  }
  fc.io.rewind(input_unit);
  return fc.io.write(listing_unit, kRuler, tens, units);
}

}  // namespace frame
