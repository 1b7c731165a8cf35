// String routines of the frame's C-style modules and the bridges to blank-padded texts.
#include "frame/strings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "platform/fixed_text.hpp"

namespace frame {

namespace {

// The cast matters here and in is_space: the C library's character functions are undefined for
// negative char values. Both follow the C locale, unlike upper_case.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A new heap text holding the n characters at s; null when memory runs out.
HeapText heap_copy(const char* s, std::size_t n) {
  // The non-throwing new turns memory exhaustion into a null result, which callers of the Str
  // routines must test for.
  HeapText t(new (std::nothrow) char[n + 1]);
  if (!t) return nullptr;
  // An empty view may carry a null pointer, which must not reach memcpy.
  if (n > 0) std::memcpy(t.get(), s, n);
  t[n] = '\0';
  return t;
}

}  // namespace

// Converts a to z alone, whatever the locale, so keyword matching gives the same answer everywhere
// and bytes beyond ASCII stay as they are.
char upper_case(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_case(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = upper_case(c);
  return r;
}

HeapText PadToNul(std::string_view text) {
  std::size_t n = platform::blank_trimmed_length(text);
  // A text of blanks becomes " ", while a text of length zero becomes "".
  if (n == 0 && !text.empty()) n = 1;  // at least the first character is kept
  return heap_copy(text.data(), n);
}

// Blanking first supplies the padding and also the result for a null s. No NUL is written: "ABCDE"
// into three characters leaves "ABC" and returns 1 for the cut.
std::int32_t NulToPad(const char* s, std::span<char> text) {
  platform::blank_text(text);
  if (s == nullptr) return 0;
  const std::size_t n = std::strlen(s);
  const std::size_t k = std::min(n, text.size());
  std::memcpy(text.data(), s, k);
  return n > text.size() ? 1 : 0;
}

std::int32_t StrLen(const char* s) { return s == nullptr ? 0 : static_cast<std::int32_t>(std::strlen(s)); }

HeapText StrDup(const char* s) {
  if (s == nullptr) return nullptr;
  return heap_copy(s, std::strlen(s));
}

HeapText StrNDup(const char* s, std::int32_t n) {
  if (s == nullptr) return nullptr;
  const std::size_t limit = n > 0 ? static_cast<std::size_t>(n) : 0;
  // strnlen stops at the limit, so s needs no terminator within its first n characters. A zero or
  // negative n gives an empty text, not null.
  return heap_copy(s, strnlen(s, limit));
}

// A single null counts as an empty text. A null result therefore means that both were null or that
// memory ran out.
HeapText StrConcat(const char* a, const char* b) {
  if (a == nullptr && b == nullptr) return nullptr;
  if (a == nullptr) return StrDup(b);
  if (b == nullptr) return StrDup(a);
  const std::size_t na = std::strlen(a);
  const std::size_t nb = std::strlen(b);
  HeapText t(new (std::nothrow) char[na + nb + 1]);
  if (!t) return nullptr;
  std::memcpy(t.get(), a, na);
  std::memcpy(t.get() + na, b, nb);
  t[na + nb] = '\0';
  return t;
}

void StrAppend(HeapText* a, const char* b) {
  if (a == nullptr || b == nullptr) return;
  // The joined text is complete before the old one is released, so b may point into *a. When
  // memory runs out, *a keeps its old text.
  HeapText joined = StrConcat(a->get(), b);
  if (joined) *a = std::move(joined);
}

HeapText StrUpper(const char* s) {
  HeapText t = StrDup(s);
  if (t) {
    for (char* p = t.get(); *p != '\0'; ++p) *p = upper_case(*p);
  }
  return t;
}

// Null equals nothing here, not even another null; the two variants that ignore letter case keep
// the same rule.
std::int32_t StrEqual(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  return std::strcmp(a, b) == 0 ? 1 : 0;
}

std::int32_t StrEqualNoCase(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return 0;
  for (;; ++a, ++b) {
    if (upper_case(*a) != upper_case(*b)) return 0;
    // The characters are already known to match, so a NUL in a is the end of both texts.
    if (*a == '\0') return 1;
  }
}

std::int32_t StrEqualNoCaseN(const char* a, const char* b, std::int32_t n) {
  if (a == nullptr || b == nullptr) return 0;
  for (std::int32_t i = 0; i < n; ++i) {
    if (upper_case(a[i]) != upper_case(b[i])) return 0;
    if (a[i] == '\0') return 1;
  }
  // Reached when the first n characters agree, and also at once when n is zero or negative.
  return 1;
}

// An empty text counts as blank but null does not, whereas StrIsEmpty accepts null as empty.
std::int32_t StrIsBlank(const char* s) {
  if (s == nullptr) return 0;
  for (; *s != '\0'; ++s) {
    if (!is_space(*s)) return 0;
  }
  return 1;
}

std::int32_t StrIsEmpty(const char* s) { return (s == nullptr || *s == '\0') ? 1 : 0; }

std::unique_ptr<const char*[]> NewPtrArray(std::int32_t n) {
  if (n < 1) return nullptr;
  // The trailing parentheses set every pointer to null. The result is also null when memory runs
  // out.
  return std::unique_ptr<const char*[]>(new (std::nothrow) const char*[static_cast<std::size_t>(n)]());
}

// Returns -1 for the full keyword, its length for an abbreviation and 0 for no match. A hyphen in
// the short form may skip the rest of a keyword part: "F-E" against "FORCED-EXIT" matches F, jumps
// behind the keyword's hyphen, matches E and returns 11.
std::int32_t MatchAbbrev(const char* full, const char* short_form) {
  if (full == nullptr || short_form == nullptr || *short_form == '\0') return 0;
  std::string f(full);
  for (char& c : f) c = upper_case(c);
  const std::string_view s(short_form);
  const bool full_has_blank = f.find(' ') != std::string::npos;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < f.size() && j < s.size()) {
    const char c = upper_case(s[j]);
    if (f[i] == c) {
      ++i;
      ++j;
    } else if (c == '-' && j > 0 && !full_has_blank) {
      const std::size_t h = f.find('-', i);
      if (h == std::string::npos) return 0;
      i = h + 1;
      ++j;
    } else {
      return 0;
    }
  }
  // Characters left over mean the word is longer than the keyword, as "EXITS" is against "EXIT".
  if (j < s.size()) return 0;
  // Each skip passes over at least one keyword character, so equal lengths prove that nothing was
  // shortened.
  if (f.size() == s.size()) return -1;
  if (f == "EXIT") return 0;  // that keyword takes no abbreviation
  return static_cast<std::int32_t>(f.size());
}

// Returns the zero-based index, -2 when nothing matches and -1 when the choice is ambiguous. An
// exact match beats abbreviations wherever it stands: with "RUN" and "RUN-MODE", the word "RUN"
// gives 0 but "RU" gives -1.
std::int32_t FindKeyword(const char* const* keywords, std::int32_t n, const char* word) {
  if (keywords == nullptr || word == nullptr || n < 1) return -2;
  std::int32_t selected = -2;
  bool exact = false;
  std::int32_t abbreviations = 0;
  for (std::int32_t k = 0; k < n; ++k) {
    const std::int32_t r = MatchAbbrev(keywords[k], word);
    if (r == -1) {
      if (exact) return -1;
      exact = true;
      selected = k;
    } else if (r > 0) {
      ++abbreviations;
      if (!exact) selected = k;
    }
  }
  if (!exact && abbreviations > 1) return -1;
  return selected;
}

// On any refusal the result is 0 and value is left untouched, so a caller can preset a default.
// Leading white space is refused, trailing white space accepted.
std::int32_t ParseReal(const char* s, double& value) {
  if (s == nullptr || *s == '\0' || StrIsBlank(s) == 1) return 0;
  if (std::strchr("0123456789.+-", *s) == nullptr) return 0;
  std::string t(s);
  for (char& c : t) {
    // The conversion knows no D exponent; "1.5D3" is read as "1.5e3" and gives 1500.
    if (c == 'd' || c == 'D') c = 'e';
  }
  // The number is converted without regard to locale; the sign is taken here because the conversion
  // accepts no "+", and the first character after the sign must be a digit or a point, so that no
  // "inf", "nan" or second sign gets through.
  std::size_t pos = 0;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    pos = 1;
  }
  if (pos >= t.size() || std::strchr("0123456789.", t[pos]) == nullptr) return 0;
  double v = 0.0;
  const char* begin = t.data() + pos;
  const char* end = t.data() + t.size();
  const auto [rest, ec] = std::from_chars(begin, end, v, std::chars_format::general);
  // Catches numbers out of range as well as a lone point without digits.
  if (ec != std::errc()) return 0;
  // Anything but white space after the number refuses the whole text, so "12X" does not pass as
  // 12.
  for (const char* p = rest; p != end; ++p) {
    if (!is_space(*p)) return 0;
  }
  if (!std::isfinite(v) || std::fabs(v) >= std::numeric_limits<double>::max()) return 0;
  value = negative ? -v : v;
  return 1;
}

// Works through ParseReal, so "1E3" gives 1000 and "2.5" is refused.
std::int32_t ParseInt(const char* s, std::int32_t& value) {
  double v = 0.0;
  if (ParseReal(s, v) == 0) return 0;
  if (v != std::ceil(v)) return 0;
  // The bounds are exclusive and keep the cast below within the integer's range; 2147483646 is the
  // largest value accepted.
  if (!(v > -2147483647.0 && v < 2147483647.0)) return 0;
  value = static_cast<std::int32_t>(v);
  return 1;
}

std::int32_t TrimLen(std::string_view text) {
  return static_cast<std::int32_t>(platform::blank_nul_trimmed_length(text));
}

// The position counts from 1, and NULs are passed over like blanks. "  AB" gives 3; a text with
// nothing else gives its length plus 1.
std::int32_t FirstNonBlank(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != ' ' && text[i] != '\0') return static_cast<std::int32_t>(i + 1);
  }
  return static_cast<std::int32_t>(text.size()) + 1;
}

// Returns the keyword's number from 1, 0 for no match, or minus the number of candidates when
// several fit. "R-M" fits "RUN-MODE": the hyphen meets U, j moves on to the keyword's hyphen, and
// M then uses up the word.
std::int32_t KEYMAT(std::string_view word, std::span<const std::string_view> keywords) {
  const std::size_t lw = platform::blank_nul_trimmed_length(word);
  std::int32_t candidate = 0;
  std::int32_t candidates = 0;
  for (std::size_t k = 0; k < keywords.size(); ++k) {
    const std::string_view kw = keywords[k];
    const std::size_t lk = platform::blank_nul_trimmed_length(kw);
    std::size_t i = 0;
    std::size_t j = 0;
    for (;;) {
      const char cw = i < lw ? upper_case(word[i]) : ' ';
      const char ck = j < lk ? upper_case(kw[j]) : ' ';
      if (cw == ck) {
        if (i + 1 >= lw || j + 1 >= lk) {
          // Equal lengths end the search at once, ahead of candidates already counted.
          if (lw == lk) return static_cast<std::int32_t>(k + 1);
          candidate = static_cast<std::int32_t>(k + 1);
          ++candidates;
          break;
        }
        ++i;
        ++j;
      } else if (cw != '-') {
        break;
      } else {
        // the word's part was a shortened form: go on at the keyword's next hyphen
        while (j < lk && kw[j] != '-' && kw[j] != ' ') ++j;
        // Without a further hyphen before a blank or the keyword's end, the word has one part too
        // many and this keyword is out.
        if (j >= lk || kw[j] == ' ') break;
      }
    }
  }
  return candidates == 1 ? candidate : -candidates;
}

// Edits the text in place at its fixed length. One or two leading letters of the operation choose
// the edit, in either case, and an unknown operation changes nothing.
void TXTEDT(std::span<char> text, std::string_view operation) {
  const std::size_t n = text.size();
  const char op1 = operation.empty() ? ' ' : upper_case(operation[0]);
  const char op2 = operation.size() < 2 ? ' ' : upper_case(operation[1]);
  std::size_t first = 0;
  while (first < n && text[first] == ' ') ++first;
  std::size_t last = n;  // one past the last non-blank
  while (last > first && text[last - 1] == ' ') --last;
  // A copy is needed because place blanks the whole text before putting the body back.
  const std::string body(text.data() + first, last - first);

  auto place = [&](std::size_t at) {
    platform::blank_text(text);
    std::memcpy(text.data() + at, body.data(), body.size());
  };
  auto replace_inside = [&](char from, char to) {
    // Staying between the first and last non-blank keeps the padding: with "+H", " A B " becomes "
    // A-B ".
    for (std::size_t i = first; i < last; ++i) {
      if (text[i] == from) text[i] = to;
    }
  };

  if (op1 == 'C') {
    if (body.empty()) return;
    const std::size_t room = n - body.size();
    std::size_t at = room / 2;
    // An odd blank goes to the right unless the operation's seventh letter is L. Seven characters
    // in a text of ten leave room 3, so the body starts after one blank, or after two with L.
    if (room % 2 == 1 && operation.size() >= 7 && upper_case(operation[6]) == 'L') ++at;
    place(at);
  } else if (op1 == 'I') {
    for (char c : text) {
      // One lower-case letter anywhere shows mixed case already, and the text is left alone.
      if (std::islower(static_cast<unsigned char>(c))) return;
    }
    for (std::size_t i = 1; i < n; ++i) {
      // A blank alone starts a new word: "PILE MODEL" becomes "Pile Model", but "T-FILE" becomes
      // "T-file".
      if (text[i - 1] != ' ' && std::isupper(static_cast<unsigned char>(text[i]))) text[i] = lower(text[i]);
    }
  } else if (op1 == 'L' && op2 == 'O') {
    for (char& c : text) c = lower(c);
  } else if (op1 == 'L' && op2 == 'E') {
    place(0);
  } else if (op1 == 'R') {
    place(n - body.size());
  } else if (op1 == 'U') {
    for (char& c : text) c = upper_case(c);
  } else if (op1 == '+' && op2 == 'H') {
    replace_inside(' ', '-');
  } else if (op1 == '-' && op2 == 'H') {
    replace_inside('-', ' ');
  } else if (op1 == '-' && op2 == 'T') {
    replace_inside('\t', ' ');
  } else if (op1 == 'X' && op2 == ':') {
    // Trailing blanks of the list are dropped, so to remove blanks the list must name them before
    // another character, as in "X: ,".
    const std::string_view list = operation.substr(2, platform::blank_trimmed_length(operation.substr(2)));
    std::size_t out = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Kept characters move left within the same text, which works because out never passes i.
      // With "X:,", "A,B,C" becomes "ABC" and two blanks.
      if (list.find(text[i]) == std::string_view::npos) text[out++] = text[i];
    }
    std::fill(text.begin() + static_cast<std::ptrdiff_t>(out), text.end(), ' ');
  }
}

}  // namespace frame
