// Format engine: input. The reader the walker drives takes each field out of the record read: integers
// checked against their target's range, reals converted once after implied decimals and the scale factor,
// texts into the caller's text; internal reads, and one real out of a text.
#include "platform/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/format_internal.hpp"
#include "platform/iostat.hpp"

namespace platform {
namespace {

using format_detail::Kind;
using format_detail::moved_position;
using format_detail::run_layout;

// ---- input ----------------------------------------------------------------------------------------------

// The field with blanks removed (BN) or, after its first character, turned into zeros (BZ); returns the
// length left (0: a blank field), or kTooLong when it does not fit `cap`. Columns past the end of the
// record are not in the field at all.
constexpr std::size_t kTooLong = static_cast<std::size_t>(-1);
std::size_t squeeze(std::string_view field, bool blank_zero, char* out, std::size_t cap) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == ' ' || c == '\t') {
      if (!blank_zero || n == 0) continue;
    }
    if (n == cap) return kTooLong;
    out[n++] = (c == ' ' || c == '\t') ? '0' : c;
  }
  return n;
}

bool read_integer(std::string_view field, bool blank_zero, std::int64_t lo, std::int64_t hi, std::int64_t& v) {
  std::array<char, 128> b;
  const std::size_t n = squeeze(field, blank_zero, b.data(), b.size());
  if (n == kTooLong) return false;
  v = 0;
  if (n == 0) return true;
  std::size_t i = 0;
  bool neg = false;
  if (b[0] == '+' || b[0] == '-') {
    neg = b[0] == '-';
    i = 1;
  }
  if (i == n) return false;
  std::uint64_t mag = 0;
  const std::uint64_t limit = neg ? static_cast<std::uint64_t>(-(lo + 1)) + 1 : static_cast<std::uint64_t>(hi);
  for (; i < n; ++i) {
    if (b[i] < '0' || b[i] > '9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(b[i] - '0');
    if (mag > (limit - digit) / 10) return false;
    mag = mag * 10 + digit;
  }
  v = neg ? static_cast<std::int64_t>(0 - mag) : static_cast<std::int64_t>(mag);
  return true;
}

// A real field: [sign] digits [. digits] [(E|D|e|d) [sign] digits | sign digits]; blank field 0.
bool read_real(std::string_view field, bool blank_zero, int d, int k, double& v) {
  std::array<char, 256> b;
  const std::size_t n = squeeze(field, blank_zero, b.data(), b.size());
  if (n == kTooLong) return false;
  v = 0;
  if (n == 0) return true;
  std::array<char, 300> num;  // mantissa as given, then "e" and the total exponent
  std::size_t out = 0;
  std::size_t i = 0;
  if (b[i] == '+' || b[i] == '-') num[out++] = b[i++];
  bool point = false;
  int mant_digits = 0;
  for (; i < n; ++i) {
    const char c = b[i];
    if (c >= '0' && c <= '9') {
      num[out++] = c;
      ++mant_digits;
    } else if (c == '.' && !point) {
      num[out++] = c;
      point = true;
    } else {
      break;
    }
  }
  if (mant_digits == 0) return false;
  bool has_exp = false;
  std::int64_t ex = 0;
  if (i < n) {
    const char c = b[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd') ++i;
    else if (c != '+' && c != '-') return false;
    bool eneg = false;
    if (i < n && (b[i] == '+' || b[i] == '-')) eneg = b[i++] == '-';
    if (i == n) return false;
    for (; i < n; ++i) {
      if (b[i] < '0' || b[i] > '9') return false;
      if (ex < 100000) ex = ex * 10 + (b[i] - '0');
    }
    if (eneg) ex = -ex;
    has_exp = true;
  }
  if (!point) ex -= d;     // implied decimals
  if (!has_exp) ex -= k;   // the scale factor applies only without an exponent
  num[out++] = 'e';
  const auto r = std::to_chars(num.data() + out, num.data() + num.size(), ex);
  const char* first = num[0] == '+' ? num.data() + 1 : num.data();
  const auto pr = std::from_chars(first, r.ptr, v);
  return pr.ec == std::errc() && pr.ptr == r.ptr && std::isfinite(v);
}

class Reader {
 public:
  Reader(const RecordSource& source, std::span<const InItem> items) : source_(source), items_(items) {}

  std::int32_t status = iostat::kOk;

  bool has_items() const { return next_ < items_.size(); }
  std::size_t consumed() const { return next_; }

  bool next_record() {
    rec_.clear();
    pos_ = 0;
    status = source_(rec_);
    if (status == iostat::kOk && !rec_.empty() && rec_.back() == '\r') rec_.pop_back();
    return status == iostat::kOk;
  }

  bool data(const LayoutNode& node) {
    const InItem& item = items_[next_++];
    if (node.kind == Kind::Alpha) {
      if (item.kind != InItem::Kind::Text) return fail(iostat::kFormatTypeMismatch);
      const int len = static_cast<int>(item.text_len);
      const int w = node.w < 0 ? len : node.w;
      const std::string_view f = field(w);
      char* t = static_cast<char*>(item.target);
      const auto at = [&](int i) { return i < static_cast<int>(f.size()) ? f[static_cast<std::size_t>(i)] : ' '; };
      if (len <= w) {
        for (int i = 0; i < len; ++i) t[i] = at(w - len + i);  // the rightmost characters
      } else {
        for (int i = 0; i < len; ++i) t[i] = i < w ? at(i) : ' ';
      }
      return true;
    }
    const std::string_view f = field(node.w);
    const bool integer_target = item.kind == InItem::Kind::Int32 || item.kind == InItem::Kind::Int64;
    if (item.kind == InItem::Kind::Text) return fail(iostat::kFormatTypeMismatch);
    if (node.kind == Kind::Int || (node.kind == Kind::General && integer_target)) {
      if (!integer_target) return fail(iostat::kFormatTypeMismatch);
      std::int64_t v = 0;
      if (item.kind == InItem::Kind::Int32) {
        if (!read_integer(f, blank_zero_, INT32_MIN, INT32_MAX, v)) return fail(iostat::kInputConversionError);
        *static_cast<std::int32_t*>(item.target) = static_cast<std::int32_t>(v);
      } else {
        if (!read_integer(f, blank_zero_, INT64_MIN, INT64_MAX, v)) return fail(iostat::kInputConversionError);
        *static_cast<std::int64_t*>(item.target) = v;
      }
      return true;
    }
    if (integer_target) return fail(iostat::kFormatTypeMismatch);
    double v = 0;
    if (!read_real(f, blank_zero_, node.d, scale_, v)) return fail(iostat::kInputConversionError);
    if (item.kind == InItem::Kind::Real64) {
      *static_cast<double*>(item.target) = v;
    } else {
      if (std::fabs(v) > static_cast<double>(std::numeric_limits<float>::max())) {
        return fail(iostat::kInputConversionError);
      }
      *static_cast<float*>(item.target) = static_cast<float>(v);
    }
    return true;
  }

  bool control(const LayoutNode& node) {
    switch (node.kind) {
      case Kind::Text:
        pos_ += node.text.size();
        break;
      case Kind::Skip:
      case Kind::TabTo:
      case Kind::TabLeft:
        pos_ = moved_position(node, pos_);
        break;
      case Kind::Slash:
        return next_record();
      case Kind::Scale:
        scale_ = node.n;
        break;
      case Kind::BlankNull:
        blank_zero_ = false;
        break;
      case Kind::BlankZero:
        blank_zero_ = true;
        break;
      default:
        break;
    }
    return true;
  }

 private:
  bool fail(std::int32_t s) {
    status = s;
    return false;
  }

  // The next w columns; past the end of the record the field is shorter (it reads as blanks).
  std::string_view field(int w) {
    const std::size_t from = std::min(pos_, rec_.size());
    const std::size_t to = std::min(pos_ + static_cast<std::size_t>(w), rec_.size());
    pos_ += static_cast<std::size_t>(w);
    return std::string_view(rec_).substr(from, to - from);
  }

  const RecordSource& source_;
  std::span<const InItem> items_;
  std::size_t next_ = 0;
  std::string rec_;
  std::size_t pos_ = 0;
  int scale_ = 0;
  bool blank_zero_ = false;
};

std::int32_t read_text(std::string_view text, const Layout& layout, std::span<const InItem> items) {
  bool delivered = false;
  const RecordSource source = [&](std::string& rec) {
    if (delivered) return iostat::kEndOfFile;  // an internal file of one record has no second one
    delivered = true;
    rec.assign(text);
    return iostat::kOk;
  };
  return format_input(layout, source, items);
}

}  // namespace

std::int32_t format_input(const Layout& layout, const RecordSource& next_record, std::span<const InItem> items) {
  Reader reader(next_record, items);
  if (!reader.next_record()) return reader.status;
  return run_layout(layout.root(), reader);
}

std::int32_t read_internal(FormatCache& cache, std::string_view text, std::string_view layout,
                           std::span<const InItem> items) {
  std::int32_t status = iostat::kOk;
  const Layout* parsed = cache.get(layout, status);
  if (parsed == nullptr) return status;
  return read_text(text, *parsed, items);
}

std::int32_t read_internal(std::string_view text, const ParsedLayout& layout, std::span<const InItem> items) {
  std::int32_t status = iostat::kOk;
  const Layout* parsed = layout.get(status);
  if (parsed == nullptr) return status;
  return read_text(text, *parsed, items);
}

std::int32_t read_internal_real(std::string_view text, std::int32_t d, double& value) {
  // The record as the walker's reader gets it: a trailing carriage return does not belong to it.
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (read_real(text, false, d, 0, value)) return iostat::kOk;
  value = 0.0;
  return iostat::kInputConversionError;
}

}  // namespace platform
