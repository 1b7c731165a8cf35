// Lines of integer values that stay readable whatever the values.
// A line whose layout ends in one repeated integer field ("...,6I7)", "...,5I5)") keeps that layout for
// every value that leaves at least one blank in its field; a value that fills its field or does not fit
// it (a seven-digit status in I7, a six-digit one in I5) is shown in full with one blank before it, in a
// field one column wider than its digits and sign. So no value runs into the one before it and none is
// lost to asterisks, which matters most on the error lines that report a failed transfer.
// The line is written through the format engine with the layout widened field by field.
// Failure: write_wide_fields returns the I/O status of the write. A layout that does not end in a
// repeated integer field for exactly the values given is a fault of its caller; it is used unchanged.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "platform/units.hpp"

namespace terlan {

// `layout` with its closing field group "nIw)" replaced by one integer field per value: Iw where the value
// leaves a blank in w columns, else I(d + 1) for a value of d characters.
std::string wide_fields_layout(std::string_view layout, std::span<const std::int64_t> values);

// Writes the values on `unit` with the widened layout.
std::int32_t write_wide_fields(platform::IoContext& io, std::int32_t unit, std::string_view layout,
                               std::span<const std::int64_t> values);
inline std::int32_t write_wide_fields(platform::IoContext& io, std::int32_t unit, std::string_view layout,
                                      std::initializer_list<std::int64_t> values) {
  return write_wide_fields(io, unit, layout, std::span<const std::int64_t>(values.begin(), values.size()));
}

}  // namespace terlan
