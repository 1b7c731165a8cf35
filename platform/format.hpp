// Format engine: the system's layout strings for fixed-field output and input.
// A layout such as "(1X,'LOAD VECTOR',I5,1P,6E12.4)" is parsed once into an immutable Layout; FormatCache
// keeps the parses of one run (in the run's I/O context). Output turns a list of items into records
// (lines), input takes fields out of records into items.
//
// Edit descriptors:
// | fields      | A, Aw, Iw, Iw.m (32- and 64-bit integers), Fw.d, Ew.d, Ew.dEe, Dw.d, Gw.d |
// | controls    | kP, nX, Tc, TLn, TRn, "/", ":", BN/BZ/S/SP/SS (accepted)                  |
// | texts       | quoted texts ('...' with '' for a quote, or "..."), nHtext                |
// | repeats     | repeat counts on fields and parenthesised groups                          |
// | reversion   | to the last top-level group (or the whole layout) when items remain       |
// | termination | at the first data descriptor without an item                              |
//
// Output rules:
// - the exact binary value is rounded to nearest with ties away from zero;
// - a value that does not fit fills the field with asterisks;
// - kP stays in force until 0P and scales E output (and F output by 10^k); the F branch of G ignores it;
// - an exponent beyond +-99 drops its letter;
// - the optional leading zero is dropped only to avoid asterisks;
// - a trailing nX writes nothing;
// - column 1 is data (no carriage control).
//
// Input rules:
// - blanks are ignored and a blank field reads 0;
// - the exponent is E, D, e, d or a bare sign;
// - a field without a point takes d implied decimals (scaled by -k under kP when it has no exponent);
// - Aw into a shorter text takes the rightmost w characters;
// - INF, NAN, out-of-range values and anything else give status 64 (input conversion error);
// - reading past the end of a record reads blanks.
//
// Failure: every routine returns an I/O status (platform/iostat.hpp):
// | 0  | kOk                   |                                                                 |
// | 61 | kFormatTypeMismatch   | an item's kind does not fit its descriptor (I with a real, ...) |
// | 62 | kFormatSyntaxError    | a layout that does not parse                                    |
// | 64 | kInputConversionError | input conversion                                                |
// Internal files also give 66 and -1 (see there).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/fixed_text.hpp"

namespace platform {

// ---- output items -------------------------------------------------------------------------------------
struct OutItem {
  enum class Kind { Int, Real, Text };
  Kind kind = Kind::Int;
  std::int64_t i = 0;
  double r = 0.0;
  std::string_view s;  // Text: viewed, not owned; must outlive the write call

  static OutItem integer(std::int64_t v) { return {Kind::Int, v, 0.0, {}}; }
  static OutItem real(double v) { return {Kind::Real, 0, v, {}}; }
  static OutItem text(std::string_view v) { return {Kind::Text, 0, 0.0, v}; }
};

// Builds an item list from scalars, texts and arrays: out_items(ip, 1.5, "AB", std::span(vals)).
// Integral values become Int, floating values Real (float widened exactly), anything convertible to
// std::string_view (std::string, FixedText<N>, const char*) Text; a std::span, std::vector or std::array is
// flattened element by element. A list of scalars and texts only is a std::array of its items (no heap);
// with a sequence among the arguments it is a std::vector. Either converts to std::span<const OutItem>.
namespace detail {
template <class T>
struct is_sequence : std::false_type {};
template <class T, std::size_t E>
struct is_sequence<std::span<T, E>> : std::true_type {};
template <class T, class A>
struct is_sequence<std::vector<T, A>> : std::true_type {};
template <class T, std::size_t N>
struct is_sequence<std::array<T, N>> : std::true_type {};

template <class T>
OutItem out_item(const T& x) {
  if constexpr (std::is_same_v<T, bool>) {
    static_assert(!std::is_same_v<T, bool>, "logical values travel as -1/0 integers");
    return {};
  } else if constexpr (std::is_integral_v<T>) {
    return OutItem::integer(static_cast<std::int64_t>(x));
  } else if constexpr (std::is_floating_point_v<T>) {
    return OutItem::real(static_cast<double>(x));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    return OutItem::text(std::string_view(x));
  } else {
    static_assert(sizeof(T) == 0, "unsupported output item");
    return {};
  }
}

template <class T>
void append_out(std::vector<OutItem>& v, const T& x) {
  if constexpr (is_sequence<T>::value) {
    for (const auto& e : x) append_out(v, e);
  } else {
    v.push_back(out_item(x));
  }
}
}  // namespace detail

template <class... A>
auto out_items(const A&... a) {
  if constexpr ((detail::is_sequence<A>::value || ...)) {
    std::vector<OutItem> v;
    (detail::append_out(v, a), ...);
    return v;
  } else {
    return std::array<OutItem, sizeof...(A)>{detail::out_item(a)...};
  }
}

// ---- input items --------------------------------------------------------------------------------------
struct InItem {
  enum class Kind { Int32, Int64, Real64, Real32, Text };
  Kind kind = Kind::Int32;
  void* target = nullptr;
  std::size_t text_len = 0;  // Text: the caller's text length

  static InItem of(std::int32_t& v) { return {Kind::Int32, &v, 0}; }
  static InItem of(std::int64_t& v) { return {Kind::Int64, &v, 0}; }
  static InItem of(double& v) { return {Kind::Real64, &v, 0}; }
  static InItem of(float& v) { return {Kind::Real32, &v, 0}; }
  static InItem of(std::span<char> t) { return {Kind::Text, t.data(), t.size()}; }
  template <std::size_t N>
  static InItem of(FixedText<N>& t) {
    return {Kind::Text, t.data(), N};
  }
};

namespace detail {
inline void append_in(std::vector<InItem>& v, std::int32_t& x) { v.push_back(InItem::of(x)); }
inline void append_in(std::vector<InItem>& v, std::int64_t& x) { v.push_back(InItem::of(x)); }
inline void append_in(std::vector<InItem>& v, double& x) { v.push_back(InItem::of(x)); }
inline void append_in(std::vector<InItem>& v, float& x) { v.push_back(InItem::of(x)); }
inline void append_in(std::vector<InItem>& v, std::span<char> x) { v.push_back(InItem::of(x)); }
template <std::size_t N>
void append_in(std::vector<InItem>& v, FixedText<N>& x) {
  v.push_back(InItem::of(x));
}
inline void append_in(std::vector<InItem>& v, std::span<double> x) {
  for (auto& e : x) v.push_back(InItem::of(e));
}
inline void append_in(std::vector<InItem>& v, std::span<std::int32_t> x) {
  for (auto& e : x) v.push_back(InItem::of(e));
}
}  // namespace detail

// in_items(n, x, std::span(values), text): the targets of one input list, in order.
template <class... A>
std::vector<InItem> in_items(A&&... a) {
  std::vector<InItem> v;
  (detail::append_in(v, a), ...);
  return v;
}

// ---- layouts ------------------------------------------------------------------------------------------
struct LayoutNode;  // parsed form, defined in format_internal.hpp

class Layout {
 public:
  // Parses a layout string (with or without its outer parentheses). iostat 62 on a syntax error.
  static std::shared_ptr<const Layout> parse(std::string_view text, std::int32_t& iostat);
  ~Layout();
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;
  const LayoutNode& root() const { return *root_; }

 private:
  Layout();
  std::unique_ptr<LayoutNode> root_;
};

// The widest field a layout may give (Iw, Fw.d, Ew.d, Dw.d, Gw.d).
inline constexpr std::int32_t kWidestField = 9990;

// The run's parsed layouts, keyed by their text. A lookup of a layout met before allocates nothing.
class FormatCache {
 public:
  FormatCache() = default;
  // A copy shares the parses; its table of the layouts last met starts empty, as that table points into
  // its own cache's map (a move hands the map's nodes over, and the table with them).
  FormatCache(const FormatCache& other) : parsed_(other.parsed_) {}
  FormatCache(FormatCache&& other) noexcept
      : parsed_(std::move(other.parsed_)), recent_(std::exchange(other.recent_, {})) {
    other.parsed_.clear();
  }
  FormatCache& operator=(const FormatCache& other) {
    if (this != &other) {
      parsed_ = other.parsed_;
      recent_ = {};
    }
    return *this;
  }
  FormatCache& operator=(FormatCache&& other) noexcept {
    if (this != &other) {
      parsed_ = std::move(other.parsed_);
      recent_ = std::exchange(other.recent_, {});
      other.parsed_.clear();
    }
    return *this;
  }
  ~FormatCache() = default;

  // The parse of `text`, made once; nullptr with iostat 62 when it does not parse.
  // Layouts are mostly literals of the code, met again at the same address: a small table by address
  // finds them without a search, and the comparison with the stored text keeps a reused address with
  // another text from matching. The table holds the stored text's address and length itself, so that a
  // hit reads no std::string and compares the length before it compares the characters in one memcmp.
  const Layout* get(std::string_view text, std::int32_t& iostat) {
    const Recent& slot = recent_[slot_of(text)];
    if (slot.data == text.data() && slot.size == text.size() && slot.key != nullptr &&
        std::memcmp(slot.key, text.data(), text.size()) == 0) [[likely]] {
      iostat = 0;
      return slot.layout;
    }
    return get_parsed(text, iostat);
  }

 private:
  friend std::int32_t write_internal(FormatCache& cache, std::span<char> text, std::string_view layout,
                                     std::span<const OutItem> items);
  // The layouts last met, by the address of their text (verified against the stored text, the map's key,
  // whose characters stay where they are as long as the map holds the node).
  struct Recent {
    const char* data = nullptr;
    std::size_t size = 0;
    const char* key = nullptr;
    const Layout* layout = nullptr;
  };
  static std::size_t slot_of(std::string_view text) {
    const auto address = reinterpret_cast<std::uintptr_t>(text.data());
    return ((address >> 3) ^ text.size()) % kRecentSlots;
  }
  // The search of the map (and the parse of a layout met for the first time) behind a miss of the table.
  const Layout* get_parsed(std::string_view text, std::int32_t& iostat);
  static constexpr std::size_t kRecentSlots = 16;
  std::map<std::string, std::shared_ptr<const Layout>, std::less<>> parsed_;
  std::array<Recent, kRecentSlots> recent_{};
  std::string work_;  // the record of write_internal, reused
};

// A layout of the code parsed once per run, for routines without a run context: a function-local
// `static const ParsedLayout layout("(I6)");` never changes after its thread-safe initialisation.
class ParsedLayout {
 public:
  explicit ParsedLayout(std::string_view text) : parsed_(Layout::parse(text, status_)) {}
  // As FormatCache::get: the parse, or nullptr with iostat 62.
  const Layout* get(std::int32_t& iostat) const {
    iostat = status_;
    return parsed_.get();
  }

 private:
  std::int32_t status_ = 0;
  std::shared_ptr<const Layout> parsed_;
};

// Output: the records (lines, without line ends) that the layout makes of the items, appended to
// `records`. A layout that ends on "/" gives an empty last record, as the record layer writes it.
std::int32_t format_output(const Layout& layout, std::span<const OutItem> items,
                           std::vector<std::string>& records);

// Output into a caller's sink: `sink.record` is called once per record with its text, valid only for that
// call; a non-zero return stops the output with that status. `work` is the caller's reused text in which
// the records are built (its content is replaced), so that a steady stream of lines costs no allocation
// once it has grown to the longest record.
class RecordSink {
 public:
  virtual std::int32_t record(std::string_view text) = 0;

 protected:
  ~RecordSink() = default;
};
std::int32_t format_output(const Layout& layout, std::span<const OutItem> items, RecordSink& sink,
                           std::string& work);

// Output made in place, in a caller's buffer: each record is made in the room the area gives (`room`: at
// least `size` characters, the first `kept` of them those of the record made so far, which the area keeps
// when it moves the room), and `done` is called once per record with its length; a non-zero return stops
// the output with that status. The next record asks for its room anew.
class RecordArea {
 public:
  virtual std::span<char> room(std::size_t size, std::size_t kept) = 0;
  virtual std::int32_t done(std::size_t length) = 0;

 protected:
  ~RecordArea() = default;
};
std::int32_t format_output(const Layout& layout, std::span<const OutItem> items, RecordArea& area);

// Input: `next_record` delivers the records one by one (returns 0, or -1 at end of file, or another
// status); it is called for the first record and once per "/" or reversion.
using RecordSource = std::function<std::int32_t(std::string& record)>;
std::int32_t format_input(const Layout& layout, const RecordSource& next_record, std::span<const InItem> items);

// Internal files: write into / read from a caller's text as one record. A write that would start a
// second record ("/" or reversion) is status 66; a read that asks for a second record is end of file (-1).
// write_internal blanks the text first; a record longer than the text is status 66 (output overflows
// record), with the text holding its first characters.
// The cache's form builds the record in a text the cache keeps, so that it allocates nothing once the
// layout is known; the other forms take a parsed layout and the caller's work text (as format_output).
std::int32_t write_internal(FormatCache& cache, std::span<char> text, std::string_view layout,
                            std::span<const OutItem> items);
std::int32_t write_internal(std::span<char> text, const Layout& layout, std::span<const OutItem> items,
                            std::string& work);
std::int32_t write_internal(std::span<char> text, const ParsedLayout& layout, std::span<const OutItem> items,
                            std::string& work);
std::int32_t read_internal(FormatCache& cache, std::string_view text, std::string_view layout,
                           std::span<const InItem> items);
std::int32_t read_internal(std::string_view text, const ParsedLayout& layout, std::span<const InItem> items);
// One real read from a text of one record as read_internal with "(Fw.d)" reads it, w at least the text's
// length: the value, or status 64 with `value` 0 when the text is no number. Without a layout to walk, it
// is the input reader's cheap way to take one number after another out of a line.
std::int32_t read_internal_real(std::string_view text, std::int32_t d, double& value);

// Convenience for the common single-line case: the records joined by line ends ("" when the layout does
// not parse). The text form parses on every call (tests, one-off texts); code that writes the same layout
// again goes through a FormatCache or a ParsedLayout.
std::string format_line(std::string_view layout, std::span<const OutItem> items);
std::string format_line(const Layout& layout, std::span<const OutItem> items);

}  // namespace platform
