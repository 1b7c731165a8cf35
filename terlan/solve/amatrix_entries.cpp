/*
 * Reads the flat value array of an AMATRIX record into entries that can be searched by matrix
 * type. The rounded header values NV and E, with the array's real size, fix how many whole entries
 * are copied out. NV and E are returned even when no entry is found.
 */
#include "terlan/solve/amatrix_entries.hpp"

#include <algorithm>
#include <cstddef>

#include "frame/numbers.hpp"

namespace terlan {
namespace {

constexpr std::int64_t kHeaderValues = 8;  // values 1..8 before the first entry
constexpr std::int64_t kCountValue = 1, kLengthValue = 5;
constexpr std::int32_t kLoadVectorLength = 4, kLoadVectorDofValue = 5;
constexpr std::int32_t kWideLength = 8, kWideDofValue = 6;

// Value v (1-based) of the array, rounded; 0 beyond its end.
std::int32_t rounded(std::span<const double> values, std::int64_t v) {
  if (v < 1 || v > static_cast<std::int64_t>(values.size())) return 0;
  return frame::nint(values[static_cast<std::size_t>(v - 1)]);
}

}  // namespace

std::optional<AmatrixEntry> AmatrixEntries::first_of_type(std::int32_t type) const {
  for (const AmatrixEntry& e : entries) {
    if (e.type == type) return e;
  }
  return std::nullopt;
}

AmatrixEntries amatrix_entries(std::span<const double> values) {
  AmatrixEntries out;
  out.NV = rounded(values, kCountValue);
  out.E = rounded(values, kLengthValue);
  // Held in 64 bits so that 8 + E cannot overflow for a very large E.
  const std::int64_t nv = out.NV;
  const std::int64_t e = out.E;
  if (e < 1 || nv < kHeaderValues + e) return out;
  // Only values that both NV and the array hold are entries.
  const std::int64_t held = std::min<std::int64_t>(nv, static_cast<std::int64_t>(values.size()));
  // Without this, 5 values with NV = 9 and E = 1 would give a count of -3, which reserve would
  // take as a huge size.
  if (held < kHeaderValues + e) return out;
  // For NV = 16, E = 4 and 14 values held, (14 - 8) / 4 = 1: the incomplete second entry is
  // dropped.
  const std::int64_t count = (held - kHeaderValues) / e;
  out.entries.reserve(static_cast<std::size_t>(count));
  for (std::int64_t k = 1; k <= count; ++k) {
    const std::int64_t first = kHeaderValues + 1 + (k - 1) * e;
    AmatrixEntry entry;
    entry.entry = static_cast<std::int32_t>(k);
    entry.first_value = static_cast<std::int32_t>(first);
    entry.type = rounded(values, first);
    // With E = 1 the next value already starts the following entry.
    entry.number = e >= 2 ? rounded(values, first + 1) : 0;
    entry.storage = e >= 3 ? rounded(values, first + 2) : 0;
    out.entries.push_back(entry);
  }
  return out;
}

std::optional<std::int32_t> amdload_dof_position(std::int32_t E) {
  if (E == kLoadVectorLength) return kLoadVectorDofValue;
  if (E == kWideLength) return kWideDofValue;
  return std::nullopt;
}

}  // namespace terlan
