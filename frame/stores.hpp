// Run stores for units, program name, named values and tagged lines.
// Four small stores that live for the whole run, each read and written through one routine selected by a
// mode number or an operation word:
// - UNITNO: the two standard units, input 5 and output 6 (the message log) at start;
// - PRGNAM: the running program's name, 20 characters, blank at start;
// - NAMVAL: up to 100 name/value pairs (values of 90 characters), in the order the names were first
//   stored; names (whole, of any length) and the operation word are compared as blank-padded texts, with
//   letter case;
// - TAGBUF: up to 120 lines of an 8-character tag and a 132-character text, in the order appended; the
//   operation word is taken in capitals.
// The data areas live in the run context (FrameContext); a routine of the same name reads and writes each.
// Because the routine hides the area's type name, the type is named with `struct UNITNO` where needed.
// Failure: a full NAMVAL ignores a new name; a full TAGBUF, an APPEND count beyond the caller's array or a
// short GET array gives status -1.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"

namespace frame {

struct FrameContext;

struct UNITNO {
  std::int32_t input_unit = 5;
  std::int32_t output_unit = 6;
};

struct PRGNAM {
  platform::FixedText<20> name;
};

struct NAMVAL {
  static constexpr std::size_t kMaxEntries = 100;
  struct Entry {
    // The whole name without trailing blanks: names are compared whole, so two long names that share
    // their first 90 characters are two entries.
    std::string name;
    platform::FixedText<90> value;
  };
  std::vector<Entry> entries;  // never more than kMaxEntries
};

struct TAGBUF {
  static constexpr std::size_t kMaxLines = 120;
  static constexpr std::size_t kTagLength = 8;
  static constexpr std::size_t kTextLength = 132;
  struct Line {
    platform::FixedText<8> tag;
    platform::FixedText<132> text;
  };
  std::vector<Line> lines;  // never more than kMaxLines
};

// Mode 1 stores both units, mode 2 returns them, any other mode does nothing.
void UNITNO(FrameContext& fc, std::int32_t mode, std::int32_t& input_unit, std::int32_t& output_unit);

// First character "P"/"p": store the name (first 20 characters) unless it is blank; otherwise fetch it into
// the caller's text (blank-padded or cut).
void PRGNAM(FrameContext& fc, std::string_view operation, std::span<char> name);

// "PUT" stores value under name, "GET" fetches it (blanks when not stored); anything else does nothing.
// For "GET" the value span is written; for "PUT" it is read.
void NAMVAL(FrameContext& fc, std::string_view operation, std::string_view name, std::span<char> value);

// "CLEAR", "APPEND", "GET", "PRINT" on the tagged text buffer. `lines` is the caller's array of texts of one
// length `line_length`, laid out one after another (lines.size() / line_length texts); `count` is the number
// of texts to append or, for "GET", the capacity; `delivered` the number copied by "GET". Status 0, or -1
// when lines did not fit (also when APPEND's count is more than the array holds: only the array's texts
// are stored).
void TAGBUF(FrameContext& fc, std::string_view operation, std::string_view tag, std::span<char> lines,
            std::size_t line_length, std::int32_t count, std::int32_t& delivered, std::int32_t& status);

}  // namespace frame
