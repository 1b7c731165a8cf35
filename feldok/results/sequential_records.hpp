// Record forms of the sequential interface files, shared by their writers and readers.
// A JXT file is a text file of fixed-field lines, a JXB file a sequential file of framed unformatted
// records (platform/units.hpp). Both keep records one after another; this module holds the layouts, the
// per-member traits of the writer and reader families, the way an integer is taken out of a value, and the
// small steps every writer and reader share (a line or record out, a line or record in, the report lines).
// Included only by the results layer's .cpp files.
//
// Number widths: up to 20 columns the 16-column layouts and single-precision binary values, above 20 the
// 24-column layouts and double precision. A width never set (0) counts as 16.
// Failure: the helpers return the record layer's I/O status (0, -1 end of file, or a code above 0).
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/print_unit.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "platform/units.hpp"

namespace feldok::seqrec {

using Name = platform::FixedText<8>;

// ---- layouts -------------------------------------------------------------------------------------------
inline constexpr std::string_view kFirst16 = "(A8,1P,4E16.8)";
inline constexpr std::string_view kFirst24 = "(A8,1P,4E24.16)";
inline constexpr std::string_view kCont16 = "(8X,1P,4E16.8)";
inline constexpr std::string_view kCont24 = "(8X,1P,4E24.16)";
inline constexpr std::string_view kReadFirst16 = "(A8,4E16.8)";
inline constexpr std::string_view kReadFirst24 = "(A8,4E24.16)";
inline constexpr std::string_view kReadCont16 = "(8X,4E16.8)";
inline constexpr std::string_view kReadCont24 = "(8X,4E24.16)";
inline constexpr std::string_view kLine72 = "(A72)";
inline constexpr std::string_view kNameLine = "(8X,A)";
// The "FORMAT24" line of a declaration: each value after 8 blank columns, in 8 columns with 2 decimals.
inline constexpr std::string_view kFormat24Line = "(A8,4(8X,F8.2))";

// The 24-column layouts and double precision serve widths above 20, the 16-column ones every other.
inline bool wide(std::int64_t width) { return width > 20; }
inline std::string_view first_layout(std::int64_t width) { return wide(width) ? kFirst24 : kFirst16; }
inline std::string_view cont_layout(std::int64_t width) { return wide(width) ? kCont24 : kCont16; }
inline std::string_view read_first_layout(std::int64_t width) { return wide(width) ? kReadFirst24 : kReadFirst16; }
inline std::string_view read_cont_layout(std::int64_t width) { return wide(width) ? kReadCont24 : kReadCont16; }

// The largest single-precision value, where a field beyond the single-precision range is kept.
inline constexpr double kSingleMax = static_cast<double>(std::numeric_limits<float>::max());

// ---- integers among the values -------------------------------------------------------------------------
// The nearest integer (halves away from zero) of a finite value; false for inf and nan, which are no count.
inline bool count_of(double v, std::int32_t& out) {
  if (!std::isfinite(v)) return false;
  out = frame::nint(v);
  return true;
}
// The nearest integer where a non-finite value can only be the caller's own: it counts as 0.
inline std::int32_t nint_or_zero(double v) { return std::isfinite(v) ? frame::nint(v) : 0; }
// A value cut to an integer toward zero (saturating), 0 for a non-finite value.
inline std::int32_t truncated(double v) {
  if (!std::isfinite(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

// ---- names ---------------------------------------------------------------------------------------------
inline bool is_blank(std::string_view name) { return platform::blank_trimmed_length(name) == 0; }
inline bool same(std::string_view a, std::string_view b) { return platform::text_equal(a, b); }
inline bool begins_format(std::string_view name) { return name.substr(0, 6) == "FORMAT"; }

// ---- packed texts among the values ---------------------------------------------------------------------
// A packed word travels among single-precision values as its 32-bit pattern, among double-precision
// values as that single-precision value widened.
inline float word_to_float(std::int32_t w) { return std::bit_cast<float>(w); }
inline std::int32_t float_to_word(float f) { return std::bit_cast<std::int32_t>(f); }
// The units a text of k characters takes when packed: the header word and the characters, four to a unit
// (at most 80 characters are packed).
inline std::int32_t packed_units(std::int32_t k) {
  const std::int32_t n = std::clamp(k, 0, 80);
  return n == 0 ? 2 : (n - 1) / 4 + 2;
}

// ---- status values of the layer that these routines give, with their signs ----
inline constexpr std::int32_t kEndOfResults = status73::kEndOfResultFile;
inline constexpr std::int32_t kEndOfSuperelement = status73::kEndOfSuperelement;
inline constexpr std::int32_t kLongerThanBuffer = status73::kLongerThanBuffer;
inline constexpr std::int32_t kNotEstablished = status73::kTableNotEstablished;
inline constexpr std::int32_t kUnknownGroup = status73::kUnknownGroup;
inline constexpr std::int32_t kPrecisionChanged = status73::kPrecisionChanged;
inline constexpr std::int32_t kImpossibleType = -status73::kImpossibleFileType;
inline constexpr std::int32_t kWriteFormatted = -status73::kFormattedWrite;
inline constexpr std::int32_t kWriteUnformatted = -status73::kUnformattedWrite;
inline constexpr std::int32_t kReadFormatted = -status73::kFormattedRead;
inline constexpr std::int32_t kReadUnformatted = -status73::kUnformattedRead;
inline constexpr std::int32_t kDeclarationTooLong = -status73::kTableCorrupted;

// ---- the selected files ----------------------------------------------------------------------------------
enum class FileKind { None, Feldok, Formatted, Unformatted };
inline LogicalFile* input_file(ResultsContext& rc) { return rc.IIN > 0 ? &rc.input() : nullptr; }
inline LogicalFile* output_file(ResultsContext& rc) { return rc.IOUT > 0 ? &rc.output() : nullptr; }
inline FileKind kind_of(const LogicalFile* f) {
  if (f == nullptr) return FileKind::None;
  if (same(f->code.view(), kTypeFormatted)) return FileKind::Formatted;
  if (same(f->code.view(), kTypeUnformatted)) return FileKind::Unformatted;
  if (same(f->code.view(), kTypeFeldok)) return FileKind::Feldok;
  return FileKind::None;
}

// The type and NREF of a record name by the reading look-up (an unknown name: type 0); its status.
inline std::int32_t look_up(ResultsContext& rc, std::string_view name, std::int32_t& nref, std::int32_t& type) {
  std::int32_t idgr = 0, st = 0;
  nref = type = 0;
  GDGR73(rc, name, idgr, nref, type, st);
  return st;
}

// ---- the unit of a logical file ------------------------------------------------------------------------
// The record layer's unit of a logical file; a number outside the 32-bit range is no unit (32 on use).
inline std::int32_t unit_of(std::int64_t unit) {
  if (unit < 0 || unit > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(unit);
}

// ---- output --------------------------------------------------------------------------------------------
// One JXT write: the layout's records of the name and the values (the name left out when empty).
class LineOut {
 public:
  LineOut(platform::IoContext& io, std::int32_t unit) : io_(io), unit_(unit) {}
  template <class V>
  std::int32_t values(std::string_view layout, std::string_view name, std::span<const V> v) {
    items_.clear();
    if (!name.empty()) items_.push_back(platform::OutItem::text(name));
    for (const V x : v) items_.push_back(platform::OutItem::real(static_cast<double>(x)));
    return io_.write_fmt(unit_, layout, items_);
  }
  std::int32_t text(std::string_view layout, std::string_view t) {
    const auto item = platform::OutItem::text(t);
    return io_.write_fmt(unit_, layout, std::span<const platform::OutItem>(&item, 1));
  }

 private:
  platform::IoContext& io_;
  std::int32_t unit_;
  std::vector<platform::OutItem> items_;
};

// One JXB record of a name (8 characters, when given) and values in single or double precision.
template <class V>
std::int32_t write_values(platform::IoContext& io, std::int32_t unit, const Name* name, std::span<const V> v,
                          bool dbl) {
  platform::RecordWriter w;
  if (name != nullptr) w.text(name->view(), 8);
  for (const V x : v) {
    if (dbl) {
      w.f64(static_cast<double>(x));
    } else {
      w.f32(static_cast<float>(x));
    }
  }
  return io.write_record(unit, w.bytes());
}

inline std::int32_t write_text_record(platform::IoContext& io, std::int32_t unit, std::string_view text,
                                      std::size_t length) {
  platform::RecordWriter w;
  w.text(text, length);
  return io.write_record(unit, w.bytes());
}

// ---- input ---------------------------------------------------------------------------------------------
// A value read from a field: a value beyond the single-precision range is kept as the largest one with
// its sign, and `overflow` is set (the record layer's status 981 of the system).
inline float to_single(double v, bool& overflow) {
  if (v > kSingleMax) {
    overflow = true;
    return std::numeric_limits<float>::max();
  }
  if (v < -kSingleMax) {
    overflow = true;
    return -std::numeric_limits<float>::max();
  }
  return static_cast<float>(v);
}

// The status the system's run-time library gives to an overflow in an input conversion.
inline constexpr std::int32_t kConversionOverflow = 981;

}  // namespace feldok::seqrec
