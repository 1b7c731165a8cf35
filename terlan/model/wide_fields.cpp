#include "terlan/model/wide_fields.hpp"

#include <cassert>
#include <charconv>
#include <system_error>

namespace terlan {
namespace {

// The characters of a value written in full: its digits and, when negative, its sign.
std::int32_t characters(std::int64_t v) {
  std::int32_t n = v < 0 ? 2 : 1;
  // Counted on the negative side, where every 64-bit value has its magnitude.
  for (std::int64_t m = v < 0 ? v : -v; m <= -10; m /= 10) ++n;
  return n;
}

// The unsigned number at the start of `text`, 0 when there is none; `used` the characters taken.
std::int32_t leading_number(std::string_view text, std::size_t& used) {
  std::int32_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  used = error == std::errc() ? static_cast<std::size_t>(end - text.data()) : 0;
  return error == std::errc() ? n : 0;
}

}  // namespace

std::string wide_fields_layout(std::string_view layout, std::span<const std::int64_t> values) {
  // The closing group: after the last comma, an optional repeat count, I, the width and ")".
  const std::size_t comma = layout.rfind(',');
  if (comma == std::string_view::npos || !layout.ends_with(')')) {
    assert(false && "layout without a closing integer field");
    return std::string(layout);
  }
  std::string_view group = layout.substr(comma + 1, layout.size() - comma - 2);
  std::size_t used = 0;
  std::int32_t repeat = leading_number(group, used);
  if (used == 0) repeat = 1;
  group.remove_prefix(used);
  std::int32_t width = 0;
  if (group.starts_with('I')) width = leading_number(group.substr(1), used);
  if (width <= 0 || used + 1 != group.size() || static_cast<std::size_t>(repeat) != values.size()) {
    assert(false && "layout whose closing integer field does not match its values");
    return std::string(layout);
  }

  std::string widened(layout.substr(0, comma));
  for (const std::int64_t v : values) {
    const std::int32_t n = characters(v);
    widened += ",I" + std::to_string(n < width ? width : n + 1);
  }
  widened += ')';
  return widened;
}

std::int32_t write_wide_fields(platform::IoContext& io, std::int32_t unit, std::string_view layout,
                               std::span<const std::int64_t> values) {
  return io.write(unit, wide_fields_layout(layout, values), values);
}

}  // namespace terlan
