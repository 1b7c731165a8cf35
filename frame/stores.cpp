// Run stores for units, program name, named values and tagged lines.
#include "frame/stores.hpp"

#include <algorithm>

#include "frame/frame_context.hpp"
#include "frame/strings.hpp"

namespace frame {

// Both units are references in either mode, so a caller that stores them must pass variables too.
// The output unit kept here decides where TAGBUF's PRINT writes.
void UNITNO(FrameContext& fc, std::int32_t mode, std::int32_t& input_unit, std::int32_t& output_unit) {
  if (mode == 1) {
    fc.unitno.input_unit = input_unit;
    fc.unitno.output_unit = output_unit;
  } else if (mode == 2) {
    input_unit = fc.unitno.input_unit;
    output_unit = fc.unitno.output_unit;
  }
}

void PRGNAM(FrameContext& fc, std::string_view operation, std::span<char> name) {
  const std::string_view given(name.data(), name.size());
  // The first letter alone decides, so "PUT" and "p" both store. An empty operation counts as a
  // fetch and overwrites the caller's text.
  if (!operation.empty() && (operation[0] == 'P' || operation[0] == 'p')) {
    if (platform::blank_trimmed_length(given) > 0) fc.prgnam.name = given;
  } else {
    platform::assign_text(name, fc.prgnam.name.view());
  }
}

void NAMVAL(FrameContext& fc, std::string_view operation, std::string_view name, std::span<char> value) {
  const std::string key = platform::trimmed(name);
  // The iterator must not be used after the push_back below, which may move the entries.
  auto found = std::find_if(fc.namval.entries.begin(), fc.namval.entries.end(),
                            [&](const struct NAMVAL::Entry& e) { return e.name == key; });
  // The operation word is compared with letter case: "put" is no operation.
  if (platform::text_equal(operation, "PUT")) {
    const std::string_view v(value.data(), value.size());
    if (found != fc.namval.entries.end()) {
      // A known name keeps its place in the order and can be given a new value even when the store
      // is full, since the limit is tested for new names alone.
      found->value = v;
    } else if (fc.namval.entries.size() < NAMVAL::kMaxEntries) {
      fc.namval.entries.push_back({key, platform::FixedText<90>(v)});
    }
  } else if (platform::text_equal(operation, "GET")) {
    if (found != fc.namval.entries.end()) {
      platform::assign_text(value, found->value.view());
    } else {
      // The caller cannot tell a name that was never stored from one stored with a blank value.
      platform::blank_text(value);
    }
  }
}

void TAGBUF(FrameContext& fc, std::string_view operation, std::string_view tag, std::span<char> lines,
            std::size_t line_length, std::int32_t count, std::int32_t& delivered, std::int32_t& status) {
  status = 0;
  platform::FixedText<10> op(operation.substr(0, std::min<std::size_t>(operation.size(), 10)));
  for (std::size_t c = 1; c <= 10; ++c) {
    op.col(c) = upper_case(op.col(c));
  }
  const platform::FixedText<8> key(tag.substr(0, std::min<std::size_t>(tag.size(), 8)));
  // A blank tag selects every line for CLEAR, GET and PRINT, whereas APPEND stores its lines under
  // the blank tag itself.
  const bool all = key.is_blank();
  auto& buf = fc.tagbuf.lines;
  auto matches = [&](const struct TAGBUF::Line& l) { return all || l.tag == key; };
  // A zero line length would divide by zero, so it counts as an array without texts. A partial
  // text at the end of the array is dropped by the division.
  const std::size_t in_array = line_length == 0 ? 0 : lines.size() / line_length;
  auto line_at = [&](std::size_t i) { return lines.subspan(i * line_length, line_length); };

  if (op == "CLEAR") {
    std::erase_if(buf, matches);
  } else if (op == "APPEND") {
    // A count beyond the caller's array stores only the texts the array holds, and that short store is
    // reported as a full buffer is.
    const std::size_t want = count > 0 ? static_cast<std::size_t>(count) : 0;
    // This cannot wrap below zero, because APPEND is where lines are added and it never takes more
    // than room.
    const std::size_t room = TAGBUF::kMaxLines - buf.size();
    // With count 5, an array of 3 texts and 119 lines stored, room is 1: one line is stored and
    // the status becomes -1.
    const std::size_t take = std::min({want, in_array, room});
    for (std::size_t i = 0; i < take; ++i) {
      const auto t = line_at(i);
      buf.push_back({key, platform::FixedText<132>(std::string_view(t.data(), t.size()))});
    }
    if (take < want) status = -1;
  } else if (op == "GET") {
    const std::size_t capacity = std::min<std::size_t>(count > 0 ? static_cast<std::size_t>(count) : 0, in_array);
    std::size_t copied = 0;
    for (const auto& l : buf) {
      if (!matches(l)) continue;
      // The test comes after the tag match, so an array filled exactly keeps status 0; -1 needs
      // one more matching line.
      if (copied >= capacity) {
        status = -1;
        break;
      }
      platform::assign_text(line_at(copied), l.text.view());
      ++copied;
    }
    // The other operations leave delivered as the caller set it.
    delivered = static_cast<std::int32_t>(copied);
  } else if (op == "PRINT") {
    std::int32_t in_unit = 0;
    std::int32_t out_unit = 0;
    UNITNO(fc, 2, in_unit, out_unit);
    for (const auto& l : buf) {
      if (!matches(l)) continue;
      // The whole stored line (tag and text) without trailing blanks, less the tag, at least one character.
      const std::string whole = l.tag.str() + l.text.str();
      const std::size_t len = platform::blank_trimmed_length(whole);
      // A blank text makes len at most 8, and the lower bound of 1 then prints a single blank.
      const std::size_t n = std::max<std::size_t>(len > TAGBUF::kTagLength ? len - TAGBUF::kTagLength : 0, 1);
      fc.io.write(out_unit, "(1X,A)", l.text.view().substr(0, n));
    }
  }
}

}  // namespace frame
