// Blank-padded fixed-length texts.
// A FixedText<N> always holds exactly N characters. Assigning cuts or pads with blanks, comparing ignores
// trailing blanks, nothing trims on its own. Columns are 1-based and inclusive, as in the system's texts.
// The free functions do the same on caller-owned character spans (texts passed "with their length").
// Failure: none; column arguments outside the text are our own invariant (assert).
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Copies src into dst, cut at dst's end or padded with blanks to its whole length.
inline void assign_text(std::span<char> dst, std::string_view src) {
  const std::size_t n = std::min(dst.size(), src.size());
  std::copy_n(src.data(), n, dst.data());
  std::fill(dst.begin() + static_cast<std::ptrdiff_t>(n), dst.end(), ' ');
}

inline void blank_text(std::span<char> dst) { std::fill(dst.begin(), dst.end(), ' '); }

// Length without trailing blanks only (NULs count as characters; LENTRM is the frame's routine for both).
// A long blank tail (a logical input line of a few characters) is passed over eight characters at a time.
inline std::size_t blank_trimmed_length(std::string_view t) {
  constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
  std::size_t n = t.size();
  while (n >= 8) {
    std::uint64_t word;
    std::memcpy(&word, t.data() + n - 8, 8);
    if (word != kBlanks) break;
    n -= 8;
  }
  while (n > 0 && t[n - 1] == ' ') --n;
  return n;
}

// Length without trailing blanks and NULs (LENTRM's count).
inline std::size_t blank_nul_trimmed_length(std::string_view t) {
  std::size_t n = t.size();
  while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
  return n;
}

// Equality of two blank-padded texts: the shorter one counts as padded with blanks.
inline bool text_equal(std::string_view a, std::string_view b) {
  return a.substr(0, blank_trimmed_length(a)) == b.substr(0, blank_trimmed_length(b));
}

// Columns from..to (1-based, inclusive) of a text; columns past the end are left out.
inline std::string_view text_sub(std::string_view t, std::size_t from, std::size_t to) {
  assert(from >= 1);
  if (from > t.size() || to < from) return {};
  return t.substr(from - 1, std::min(to, t.size()) - from + 1);
}

// Writes src into columns from..to of dst, cut or blank-padded to that field.
inline void set_text_sub(std::span<char> dst, std::size_t from, std::size_t to, std::string_view src) {
  assert(from >= 1 && to >= from && to <= dst.size());
  assign_text(dst.subspan(from - 1, to - from + 1), src);
}

// Our own helper: the text without trailing blanks, as a std::string.
inline std::string trimmed(std::string_view t) { return std::string(t.substr(0, blank_trimmed_length(t))); }
// The same without trailing blanks and NULs.
inline std::string blank_nul_trimmed(std::string_view t) {
  return std::string(t.substr(0, blank_nul_trimmed_length(t)));
}

template <std::size_t N>
class FixedText {
 public:
  FixedText() { chars_.fill(' '); }
  FixedText(std::string_view s) { assign(s); }  // NOLINT: implicit like a CHARACTER assignment
  FixedText(const char* s) { assign(s); }       // NOLINT

  FixedText& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  FixedText& operator=(const char* s) {
    assign(s);
    return *this;
  }

  void assign(std::string_view s) { assign_text(std::span<char>(chars_), s); }
  void blank() { chars_.fill(' '); }

  static constexpr std::size_t size() { return N; }
  std::string_view view() const { return {chars_.data(), N}; }
  operator std::string_view() const { return view(); }  // NOLINT
  std::span<char, N> span() { return std::span<char, N>(chars_); }
  std::span<const char, N> span() const { return std::span<const char, N>(chars_); }
  char* data() { return chars_.data(); }
  const char* data() const { return chars_.data(); }

  // Column access, 1-based.
  char& col(std::size_t c) {
    assert(c >= 1 && c <= N);
    return chars_[c - 1];
  }
  char col(std::size_t c) const {
    assert(c >= 1 && c <= N);
    return chars_[c - 1];
  }
  std::string_view sub(std::size_t from, std::size_t to) const { return text_sub(view(), from, to); }
  void set_sub(std::size_t from, std::size_t to, std::string_view s) { set_text_sub(span(), from, to, s); }

  std::string str() const { return std::string(view()); }
  std::string trimmed() const { return platform::trimmed(view()); }
  bool is_blank() const { return blank_trimmed_length(view()) == 0; }

  friend bool operator==(const FixedText& a, std::string_view b) { return text_equal(a.view(), b); }
  template <std::size_t M>
  friend bool operator==(const FixedText& a, const FixedText<M>& b) {
    return text_equal(a.view(), b.view());
  }

 private:
  std::array<char, N> chars_;
};

}  // namespace platform
