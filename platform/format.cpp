// Format engine: parse of layout strings, output editing, input editing, internal files.
// The parse is a tree of nodes (groups hold their children); one walker drives output and input alike, so
// repeat counts, reversion and termination behave the same in both directions. A layout without groups
// (the usual listing line) also keeps its nodes as a flat step list, repeats written out, which the walk
// follows instead of the tree: the same fields in the same order, without counts or nesting to track.
// Numbers are edited from the exact binary value. The significant digits of E, D and G fields (up to 17,
// for normal values of moderate exponent) come from integer arithmetic on the mantissa and exponent bits,
// which rounds the exact value half away from zero directly. Elsewhere std::to_chars gives correctly
// rounded digits (ties to even), and a value lying exactly halfway between two results is recognised from
// the bits of the double (its odd form m * 2^q); when rounding to even took it down, its last digit is
// raised by one, which gives rounding half away from zero. No second conversion is made.
#include "platform/format.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "platform/iostat.hpp"

namespace platform {

struct LayoutNode {
  enum class Kind : std::uint8_t {
    Group,     // children, repeated
    Int,       // Iw, Iw.m
    Fixed,     // Fw.d
    Exp,       // Ew.d, Ew.dEe
    DExp,      // Dw.d
    General,   // Gw.d, Gw.dEe
    Alpha,     // A, Aw
    Scale,     // kP
    Skip,      // nX, TRn
    TabTo,     // Tc
    TabLeft,   // TLn
    Text,      // quoted text, nH
    Slash,     // "/"
    Colon,     // ":"
    SignPlus,  // SP
    SignNone,  // S, SS
    BlankNull, // BN
    BlankZero, // BZ
  };
  Kind kind = Kind::Group;
  std::int32_t repeat = 1;
  std::int32_t w = -1;  // width; -1: none given (A)
  std::int32_t d = 0;
  std::int32_t e = 0;   // exponent digits; 0: none given
  std::int32_t m = -1;  // Iw.m minimum digits; -1: none given
  std::int32_t n = 0;   // scale factor k, skip / tab count
  char letter = 0;      // Ew.d, Dw.d without exponent digits: 'E' or 'D', the fields put_exp_short may take
  std::string text;
  std::vector<LayoutNode> children;
  std::size_t revert = 0;  // root only: where reversion starts (the last top-level group, else 0)
  // Root only, for a layout without groups: its nodes in the order the walk meets them, each repeated
  // node written out as many times as it repeats (empty for a layout with groups, or one too long).
  std::vector<const LayoutNode*> steps;

  bool is_data() const {
    constexpr std::uint32_t kData = 1u << static_cast<int>(Kind::Int) | 1u << static_cast<int>(Kind::Fixed) |
                                    1u << static_cast<int>(Kind::Exp) | 1u << static_cast<int>(Kind::DExp) |
                                    1u << static_cast<int>(Kind::General) | 1u << static_cast<int>(Kind::Alpha);
    return ((kData >> static_cast<int>(kind)) & 1u) != 0;
  }
};

Layout::Layout() : root_(std::make_unique<LayoutNode>()) {}
Layout::~Layout() = default;

namespace {

using Kind = LayoutNode::Kind;

// Our guard on field sizes: the digit buffers below are sized for them.
constexpr std::int64_t kMaxNumber = 1'000'000;
constexpr std::int32_t kMaxDigits = 999;
// An item whose kind does not fit its descriptor (I with a real, A with a number, F into an integer).
constexpr std::int32_t kItemMismatch = 61;
// The longest step list a layout without groups gets; a longer one ("(9999I1)") is walked node by node.
constexpr std::size_t kMaxSteps = 256;

// ---- short runs of characters ---------------------------------------------------------------------------
// The pieces of a field are a few characters long: these fill and copy them with a couple of overlapping
// fixed-size stores, without a library call; longer runs go to memset and memcpy.
[[gnu::always_inline]] inline void fill_chars(char* p, std::size_t n, char c) {
  if (n >= 16) {
    std::memset(p, c, n);
    return;
  }
  const std::uint64_t v = 0x0101010101010101ULL * static_cast<unsigned char>(c);
  if (n >= 8) {
    std::memcpy(p, &v, 8);
    std::memcpy(p + n - 8, &v, 8);
  } else if (n >= 4) {
    std::memcpy(p, &v, 4);
    std::memcpy(p + n - 4, &v, 4);
  } else if (n >= 2) {
    std::memcpy(p, &v, 2);
    std::memcpy(p + n - 2, &v, 2);
  } else if (n == 1) {
    *p = c;
  }
}

[[gnu::always_inline]] inline void copy_chars(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    std::memcpy(dst, src, n);
    return;
  }
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n >= 2) {
    std::uint16_t a, b;
    std::memcpy(&a, src, 2);
    std::memcpy(&b, src + n - 2, 2);
    std::memcpy(dst, &a, 2);
    std::memcpy(dst + n - 2, &b, 2);
  } else if (n == 1) {
    *dst = *src;
  }
}

// A copy of a number's digits, n <= 32 characters: at most two overlapping fixed-size moves.
[[gnu::always_inline]] inline void copy_digits(char* dst, const char* src, std::size_t n) {
  if (n >= 16) {
    char a[16], b[16];
    std::memcpy(a, src, 16);
    std::memcpy(b, src + n - 16, 16);
    std::memcpy(dst, a, 16);
    std::memcpy(dst + n - 16, b, 16);
    return;
  }
  copy_chars(dst, src, n);
}

// "00" .. "99": two digits at a time.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

// The four digits of v < 10^4 at out, leading zeros included.
[[gnu::always_inline]] inline void put_four(char* out, std::uint32_t v) {
  const std::uint32_t hi = v / 100;
  std::memcpy(out, kDigitPairs.data() + 2 * hi, 2);
  std::memcpy(out + 2, kDigitPairs.data() + 2 * (v - 100 * hi), 2);
}

// The eight digits of v < 10^8 at out, leading zeros included.
[[gnu::always_inline]] inline void put_eight(char* out, std::uint32_t v) {
  const std::uint32_t hi = v / 10000;
  put_four(out, hi);
  put_four(out + 4, v - 10000 * hi);
}

// The n decimal digits of k at out, leading zeros included (k < 10^n, 1 <= n <= 20): made in groups of
// four or eight, without a loop, and the last n of them copied.
[[gnu::always_inline]] inline void put_digits(char* out, std::uint64_t k, int n) {
  if (n <= 0) return;
  if (n == 4) {
    put_four(out, static_cast<std::uint32_t>(k));
    return;
  }
  char buf[20];
  if (n <= 4) {
    put_four(buf, static_cast<std::uint32_t>(k));
    copy_digits(out, buf + 4 - n, static_cast<std::size_t>(n));
    return;
  }
  if (n <= 8) {
    put_eight(buf, static_cast<std::uint32_t>(k));
    copy_digits(out, buf + 8 - n, static_cast<std::size_t>(n));
    return;
  }
  const std::uint64_t hi = k / 100000000;
  const auto lo = static_cast<std::uint32_t>(k - hi * 100000000);
  if (n <= 16) {
    put_eight(buf, static_cast<std::uint32_t>(hi));
    put_eight(buf + 8, lo);
    copy_digits(out, buf + 16 - n, static_cast<std::size_t>(n));
    return;
  }
  const std::uint64_t top = hi / 100000000;  // below 10^4: k < 2^64
  put_four(buf, static_cast<std::uint32_t>(top));
  put_eight(buf + 4, static_cast<std::uint32_t>(hi - top * 100000000));
  put_eight(buf + 12, lo);
  copy_digits(out, buf + 20 - n, static_cast<std::size_t>(n));
}

// ---- parse ----------------------------------------------------------------------------------------------
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  bool parse_list(std::vector<LayoutNode>& out, int depth) {
    bool need_item = false;  // after a comma
    for (;;) {
      skip_blanks();
      if (at_end()) return depth == 0 && !need_item;
      const char c = s_[i_];
      if (c == ')') {
        if (depth == 0 || need_item) return false;
        ++i_;
        return true;
      }
      if (c == ',') {
        if (need_item || out.empty()) return false;
        ++i_;
        need_item = true;
        continue;
      }
      if (!parse_item(out, depth)) return false;
      need_item = false;
    }
  }

 private:
  bool at_end() const { return i_ >= s_.size(); }
  void skip_blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  char upper_at() const {
    const char c = s_[i_];
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  bool digit_here() {
    skip_blanks();
    return !at_end() && s_[i_] >= '0' && s_[i_] <= '9';
  }
  // An unsigned number, blanks between its digits allowed as in the system's layouts.
  bool number(std::int64_t& v) {
    if (!digit_here()) return false;
    v = 0;
    while (digit_here()) {
      v = v * 10 + (s_[i_] - '0');
      if (v > kMaxNumber) return false;
      ++i_;
    }
    return true;
  }
  bool width(std::int32_t& v, std::int32_t min) {
    std::int64_t x = 0;
    if (!number(x) || x < min || x > kMaxNumber) return false;
    v = static_cast<std::int32_t>(x);
    return true;
  }
  bool dot() {
    skip_blanks();
    if (!at_end() && s_[i_] == '.') {
      ++i_;
      return true;
    }
    return false;
  }
  bool letter(char want) {
    skip_blanks();
    if (!at_end() && upper_at() == want) {
      ++i_;
      return true;
    }
    return false;
  }

  bool parse_item(std::vector<LayoutNode>& out, int depth) {
    bool has_num = false;
    bool negative = false;
    bool had_sign = false;
    std::int64_t num = 0;
    if (s_[i_] == '+' || s_[i_] == '-') {
      negative = s_[i_] == '-';
      had_sign = true;
      ++i_;
      if (!number(num)) return false;  // a sign only stands before a scale factor
      has_num = true;
    } else if (digit_here()) {
      if (!number(num)) return false;
      has_num = true;
    }
    skip_blanks();
    if (at_end()) return false;
    const bool signed_num = had_sign;
    const char c = upper_at();
    LayoutNode node;
    const auto repeat_ok = [&] {
      if (!has_num) return true;
      if (signed_num || num < 1) return false;
      node.repeat = static_cast<std::int32_t>(num);
      return true;
    };
    switch (c) {
      case '(': {
        ++i_;
        node.kind = Kind::Group;
        if (!repeat_ok()) return false;
        if (!parse_list(node.children, depth + 1)) return false;
        break;
      }
      case 'P':
        ++i_;
        if (!has_num) return false;
        node.kind = Kind::Scale;
        node.n = static_cast<std::int32_t>(negative ? -num : num);
        break;
      case 'X':
        ++i_;
        if (signed_num || (has_num && num < 1)) return false;
        node.kind = Kind::Skip;
        node.n = has_num ? static_cast<std::int32_t>(num) : 1;
        break;
      case 'H': {
        ++i_;
        if (!has_num || signed_num || num < 1 || i_ + static_cast<std::size_t>(num) > s_.size()) return false;
        node.kind = Kind::Text;
        node.text = std::string(s_.substr(i_, static_cast<std::size_t>(num)));
        i_ += static_cast<std::size_t>(num);
        break;
      }
      case '/':
        ++i_;
        node.kind = Kind::Slash;
        if (!repeat_ok()) return false;
        break;
      case ':':
        ++i_;
        if (has_num) return false;
        node.kind = Kind::Colon;
        break;
      case '\'':
      case '"': {
        if (has_num) return false;
        const char q = s_[i_++];
        node.kind = Kind::Text;
        for (;;) {
          if (at_end()) return false;
          if (s_[i_] == q) {
            if (i_ + 1 < s_.size() && s_[i_ + 1] == q) {
              node.text.push_back(q);
              i_ += 2;
              continue;
            }
            ++i_;
            break;
          }
          node.text.push_back(s_[i_++]);
        }
        break;
      }
      case 'T': {
        ++i_;
        if (has_num) return false;
        if (letter('L')) {
          node.kind = Kind::TabLeft;
        } else if (letter('R')) {
          node.kind = Kind::Skip;
        } else {
          node.kind = Kind::TabTo;
        }
        if (!width(node.n, 1)) return false;
        break;
      }
      case 'B':
        ++i_;
        if (has_num) return false;
        if (letter('N')) {
          node.kind = Kind::BlankNull;
        } else if (letter('Z')) {
          node.kind = Kind::BlankZero;
        } else {
          return false;
        }
        break;
      case 'S':
        ++i_;
        if (has_num) return false;
        if (letter('P')) {
          node.kind = Kind::SignPlus;
        } else {
          letter('S');
          node.kind = Kind::SignNone;
        }
        break;
      case 'I':
        ++i_;
        node.kind = Kind::Int;
        if (!repeat_ok() || !width(node.w, 1)) return false;
        if (dot() && !width(node.m, 0)) return false;
        if (node.m > node.w || node.w > kWidestField) return false;
        break;
      case 'F':
      case 'E':
      case 'D':
      case 'G':
        ++i_;
        node.kind = c == 'F' ? Kind::Fixed : c == 'E' ? Kind::Exp : c == 'D' ? Kind::DExp : Kind::General;
        if (!repeat_ok() || !width(node.w, 1) || !dot() || !width(node.d, 0)) return false;
        if (node.d > kMaxDigits || node.w > kWidestField) return false;
        if (node.kind == Kind::Exp || node.kind == Kind::General) {
          // "E12.4E2" carries an exponent width; "E12.4,E..." starts the next field.
          skip_blanks();
          const std::size_t save = i_;
          if (letter('E')) {
            if (digit_here()) {
              if (!width(node.e, 1) || node.e > 9) return false;
            } else {
              i_ = save;
            }
          }
        }
        if (node.kind == Kind::Exp && node.e == 0) node.letter = 'E';
        if (node.kind == Kind::DExp) node.letter = 'D';
        break;
      case 'A':
        ++i_;
        node.kind = Kind::Alpha;
        if (!repeat_ok()) return false;
        if (digit_here() && !width(node.w, 1)) return false;
        break;
      default:
        return false;
    }
    out.push_back(std::move(node));
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

// The layout without its outer parentheses, when they enclose all of it.
std::string_view strip_outer(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (t.size() < 2 || t.front() != '(' || t.back() != ')') return t;
  int depth = 0;
  char quote = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (quote != 0) {
      if (c == quote) quote = 0;  // a doubled quote closes and reopens: same effect here
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0 && i + 1 < t.size()) return t;  // "(I3),(I4)": not one enclosing pair
    }
  }
  return t.substr(1, t.size() - 2);
}

// ---- the walker -----------------------------------------------------------------------------------------
enum class Flow { Go, Stop, Fail };

// P provides: bool has_items(); bool data(const LayoutNode&); bool control(const LayoutNode&);
//             bool next_record(); std::size_t consumed(); std::int32_t status.
template <class P>
Flow walk(const std::vector<LayoutNode>& list, std::size_t from, P& p) {
  const LayoutNode* const end = list.data() + list.size();
  for (const LayoutNode* at = list.data() + from; at < end; ++at) {
    const LayoutNode& node = *at;
    const std::int32_t repeat = node.repeat;
    if (node.is_data()) {  // the usual node first: one field per repetition
      for (std::int32_t r = 0; r < repeat; ++r) {
        if (!p.has_items()) return Flow::Stop;
        if (!p.data(node)) return Flow::Fail;
      }
    } else if (node.kind == Kind::Group) {
      for (std::int32_t r = 0; r < repeat; ++r) {
        const Flow f = walk(node.children, 0, p);
        if (f != Flow::Go) return f;
      }
    } else if (node.kind == Kind::Colon) {
      if (repeat > 0 && !p.has_items()) return Flow::Stop;
    } else {
      for (std::int32_t r = 0; r < repeat; ++r) {
        if (!p.control(node)) return Flow::Fail;
      }
    }
  }
  return Flow::Go;
}

// The walk of a layout without groups, over its step list: the same fields and controls in the same
// order as walk(root.children, 0, p), without repeat counts or nesting to follow.
template <class P>
Flow walk_steps(const std::vector<const LayoutNode*>& steps, P& p) {
  for (const LayoutNode* node : steps) {
    if (node->is_data()) {
      if (!p.has_items()) return Flow::Stop;
      if (!p.data(*node)) return Flow::Fail;
    } else if (node->kind == Kind::Colon) {
      if (!p.has_items()) return Flow::Stop;
    } else if (!p.control(*node)) {
      return Flow::Fail;
    }
  }
  return Flow::Go;
}

// The walk of the whole layout, or of what it reverts to; a layout without groups reverts to its start.
template <class P>
Flow walk_from(const LayoutNode& root, std::size_t from, P& p) {
  if (!root.steps.empty()) return walk_steps(root.steps, p);
  return walk(root.children, from, p);
}

// Runs the layout until the items are done, reverting as long as items remain.
template <class P>
std::int32_t run_layout(const LayoutNode& root, P& p) {
  Flow f = walk_from(root, 0, p);
  for (;;) {
    if (f == Flow::Fail) return p.status;
    if (f == Flow::Stop || !p.has_items()) return iostat::kOk;
    const std::size_t before = p.consumed();
    if (!p.next_record()) return p.status;
    f = walk_from(root, root.revert, p);
    if (f == Flow::Go && p.has_items() && p.consumed() == before) {
      return iostat::kFormatSyntaxError;  // the reverted part takes no items: it would never end
    }
  }
}

// ---- number editing -------------------------------------------------------------------------------------
// The odd form of a value: x = m * 2^q with m odd, read from the bits of the double (x > 0, finite;
// a subnormal has no hidden bit and the exponent of the smallest normal).
struct OddForm {
  std::uint64_t m;
  int q;
};

OddForm odd_form(double x) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  int q = (biased == 0 ? 1 : biased) - 1075;
  const int tz = std::countr_zero(m);
  m >>= tz;
  q += tz;
  return {m, q};
}

// 5^0 .. 5^27, the powers of five below 2^64. From 5^23 on each exceeds every 53-bit odd part, which
// therefore has no such factor.
constexpr std::array<std::uint64_t, 28> kPow5 = [] {
  std::array<std::uint64_t, 28> p{};
  std::uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 5;
  }
  return p;
}();

bool divisible_by_pow5(std::uint64_t m, int j) {
  return j < static_cast<int>(kPow5.size()) && m % kPow5[static_cast<std::size_t>(j)] == 0;
}

// A value exactly halfway between two multiples of 10^p, x = (k + 1/2) * 10^p, has the odd form
// m * 2^q with q = p - 1 and 2k+1 = m * 5^-p (p <= 0) or m / 5^p (p > 0, when 5^p divides m).
// The rounding to even that std::to_chars applies takes such a tie down to k when k is even; since
// 5 = 1 (mod 4), 2k+1 = m (mod 4), so that happens exactly when m = 1 (mod 4), and then the result is
// one unit short of rounding half away from zero. Returns true in that case. The last digit kept is
// then even, so raising it by one never carries.
bool tie_rounded_down(const OddForm& v, int p) {
  if (v.q != p - 1) return false;
  if (p > 0 && !divisible_by_pow5(v.m, p)) return false;
  return (v.m & 3) == 1;
}

constexpr std::size_t kDigitBuf = 1600;  // 309 integer digits + point + 1074 exact decimals, with room

// Increments a digit string in place; returns true when it carried out of the first digit.
bool increment_digits(char* s, std::size_t n) {
  for (std::size_t i = n; i-- > 0;) {
    if (s[i] != '9') {
      ++s[i];
      return false;
    }
    s[i] = '0';
  }
  return true;
}

// Digits of x (>= 0, finite) rounded to a multiple of 10^-D: digits[0..len), the point after `point`
// digits. D may be negative (a negative scale factor on F output).
struct FixedDigits {
  std::array<char, kDigitBuf> buf;
  const char* digits = nullptr;
  int len = 0;
  int point = 0;
};

void fixed_digits(double x, int D, FixedDigits& fd) {
  char* b = fd.buf.data();
  if (D >= 0) {
    // "int.frac" from std::to_chars (correctly rounded, ties to even), then the integer digits are moved
    // onto the point.
    const auto r = std::to_chars(b + 1, b + kDigitBuf, x, std::chars_format::fixed, D);
    const int n = static_cast<int>(r.ptr - (b + 1));
    char* s = b + 1;
    int ip = n;
    if (D > 0) {
      ip = n - 1 - D;
      std::memmove(b + 2, b + 1, static_cast<std::size_t>(ip));
      s = b + 2;
    }
    const int len = D > 0 ? n - 1 : n;
    if (x > 0 && tie_rounded_down(odd_form(x), -D)) ++s[len - 1];
    fd.digits = s;
    fd.len = len;
    fd.point = ip;
    return;
  }
  // Rounding left of the point: the first dropped digit lies in the integer part, so the exact integer
  // part (truncated, never rounded) decides: '5' and beyond is at least half.
  const int p = -D;
  char* s = b + 1 + p;  // room for leading zeros and a carry
  const auto r = std::to_chars(s, b + kDigitBuf, std::trunc(x), std::chars_format::fixed, 0);
  int ip = static_cast<int>(r.ptr - s);
  // pad to p+1 integer digits so the first dropped digit and one kept digit exist
  while (ip < p + 1) {
    *--s = '0';
    ++ip;
  }
  const int keep = ip - p;
  const bool up = s[keep] >= '5';
  for (int i = keep; i < ip; ++i) s[i] = '0';
  if (up && increment_digits(s, static_cast<std::size_t>(keep))) {
    *--s = '1';
    ++ip;
  }
  fd.digits = s;
  fd.len = ip;
  fd.point = ip;
}

// x (> 0, finite) rounded half away from zero to n significant digits (1 <= n <= kMaxDigits + 2):
// the n digits at `digits`, value = 0.d1d2...dn x 10^exp10; returns exp10.
struct SigDigits {
  std::array<char, kMaxDigits + 40> buf;  // NOLINT: filled by to_chars before use
  char* digits = nullptr;
};

using u128 = unsigned __int128;

// 10^0 .. 10^19, the powers of ten below 2^64.
constexpr std::array<std::uint64_t, 20> kPow10Word = [] {
  std::array<std::uint64_t, 20> p{};
  std::uint64_t v = 1;
  for (auto& e : p) {
    e = v;
    v *= 10;
  }
  return p;
}();

// The number of decimal digits of v (1 for 0), from its bit length: floor(bits * log10(2)) or one more.
[[gnu::always_inline]] inline int digit_count(std::uint64_t v) {
  const int t = ((64 - std::countl_zero(v | 1)) * 1233) >> 12;
  return t + ((v | 1) >= kPow10Word[static_cast<std::size_t>(t)] ? 1 : 0);
}

// The reciprocals of 5^1 .. 5^27 for quotient_by_pow5: with l the bit length of 5^j, m = ceil(2^(63+l) / 5^j),
// which is below 2^64, and shift 63 + l.
struct Pow5Reciprocal {
  std::uint64_t m;
  int shift;
};
constexpr std::array<Pow5Reciprocal, 28> kPow5Reciprocal = [] {
  std::array<Pow5Reciprocal, 28> r{};
  for (std::size_t j = 1; j < r.size(); ++j) {
    const std::uint64_t p5 = kPow5[j];
    const int l = std::bit_width(p5);
    const u128 num = static_cast<u128>(1) << (63 + l);
    r[j].m = static_cast<std::uint64_t>((num + p5 - 1) / p5);
    r[j].shift = 63 + l;
  }
  return r;
}();

// floor(n / 5^j) for n < 2^63 and 1 <= j <= 27, by one multiplication in place of a division. With m and
// the shift of kPow5Reciprocal, m 5^j = 2^(63+l) + e with 0 <= e < 5^j <= 2^l, so n m / 2^(63+l) exceeds
// n / 5^j by n e / (5^j 2^(63+l)), less than 1 / 5^j for n < 2^63: too little to pass the next integer
// (n / 5^j is at most 1 / 5^j below it), so both have the same floor.
[[gnu::always_inline]] inline std::uint64_t quotient_by_pow5(std::uint64_t n, int j) {
  const Pow5Reciprocal& r = kPow5Reciprocal[static_cast<std::size_t>(j)];
  const auto hi = static_cast<std::uint64_t>((static_cast<u128>(n) * r.m) >> 64);
  return hi >> (r.shift - 64);
}

// floor(x * 10^s) for x = M * 2^E (M < 2^53) into t, and in `half` whether the part dropped is at least
// one half, in exact integer arithmetic. With 10^s = 5^s * 2^s, for s >= 0 that is the integer M * 5^s
// shifted right by -(E + s) (the half is the last bit shifted out), for s < 0 the quotient of M * 2^(E+s)
// by 5^-s (the half from the remainder). False where a term does not fit; the caller takes the general way.
[[gnu::always_inline]] inline bool scaled_floor(std::uint64_t M, int E, int s, std::uint64_t& t, bool& half) {
  if (s >= 0) {
    if (s >= static_cast<int>(kPow5.size())) return false;
    const u128 num = static_cast<u128>(M) * kPow5[static_cast<std::size_t>(s)];  // < 2^117
    const int sh = -(E + s);
    if (sh > 0) {
      if (sh > 120) return false;
      const u128 v = num >> (sh - 1);  // the result, and the half in its lowest bit
      if ((v >> 65) != 0) return false;
      t = static_cast<std::uint64_t>(v >> 1);
      half = (static_cast<std::uint64_t>(v) & 1) != 0;
      return true;
    }
    if (sh <= -64 || (num >> (64 + sh)) != 0) return false;  // an integer, which must fit 64 bits
    t = static_cast<std::uint64_t>(num) << -sh;
    half = false;
    return true;
  }
  const int j = -s;
  if (j >= static_cast<int>(kPow5.size())) return false;
  const std::uint64_t p5 = kPow5[static_cast<std::size_t>(j)];
  const int a = E - j;  // x * 10^s = M * 2^a / 5^j
  if (a < 0) {
    if (a <= -64 || (p5 >> (64 + a)) != 0) return false;
    const std::uint64_t den = p5 << -a;
    // floor(M / (5^j 2^b)) = floor(floor(M / 2^b) / 5^j): the quotient by the power of five alone, by
    // its reciprocal; the remainder from the quotient, as by a division.
    t = quotient_by_pow5(M >> -a, j);
    const std::uint64_t r = M - t * den;
    half = r >= den - r;
    return true;
  }
  if (a <= 10) {  // M * 2^a below 2^63
    const std::uint64_t num = M << a;
    t = quotient_by_pow5(num, j);
    const std::uint64_t r = num - t * p5;
    half = r >= p5 - r;
    return true;
  }
  if (a > 74) return false;
  const u128 num = static_cast<u128>(M) << a;
  const u128 q = num / p5;
  if ((q >> 64) != 0) return false;
  t = static_cast<std::uint64_t>(q);
  const std::uint64_t r = static_cast<std::uint64_t>(num - q * p5);
  half = r >= p5 - r;
  return true;
}

// The n significant digits (1 <= n <= 17) of x = M * 2^E, a normal value, rounded half away from zero:
// q with 10^(n-1) <= q < 10^n and exp10 with x = 0.q x 10^exp10 after rounding. One exact scaling: the
// decimal exponent X of x is taken from its binary one, which gives it or one less; in that case
// floor(x * 10^(n-1-X)) has one digit more, and that digit alone decides the rounding (the part below it
// is less than one unit of it, so that the two together reach a half exactly when the digit is 5 or more).
// False where the terms do not fit.
[[gnu::always_inline]] inline bool round_significand(std::uint64_t M, int E, int n, std::uint64_t& q, int& exp10) {
  const int L = E + 52;       // 2^L <= x < 2^(L+1)
  const int X = (L * 78913) >> 18;  // floor(L * log10(2)) for |L| < 1700 (an arithmetic shift floors)
  std::uint64_t t = 0;
  bool half = false;
  if (!scaled_floor(M, E, n - 1 - X, t, half)) return false;
  const std::uint64_t top = kPow10Word[static_cast<std::size_t>(n)];
  // Whether X was one short depends on the value's mantissa, not on the field: both roundings are made
  // and one is selected, without a branch to mispredict. With n + 1 digits, (t + 5) / 10 is t / 10 raised
  // by one exactly when its last digit is 5 or more.
  const bool longer = t >= top;
  const std::uint64_t q_longer = (t + 5) / 10;
  const std::uint64_t q_exact = t + (half ? 1 : 0);
  q = longer ? q_longer : q_exact;
  exp10 = X + 1 + (longer ? 1 : 0);
  if (q == top) {  // rounded up into a new digit: 10...0, one exponent up
    q = kPow10Word[static_cast<std::size_t>(n - 1)];
    ++exp10;
  }
  return true;
}

// The common case of sig_digits (n <= 17 digits, normal values) in integer arithmetic on the bits of x.
// False where the terms do not fit; sig_digits then takes the general way.
inline bool sig_digits_integer(double x, int n, SigDigits& sd, int& exp10) {
  if (n > 17) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  if (biased == 0) return false;  // subnormal
  const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t q = 0;
  if (!round_significand(M, biased - 1075, n, q, exp10)) return false;
  sd.digits = sd.buf.data();
  put_digits(sd.digits, q, n);
  return true;
}

// |x| x 10^D rounded half away from zero, for a normal x of the given bits and biased exponent; false
// where the value does not fit below 2^64 or the scaling is out of the table's range.
[[gnu::always_inline]] inline bool scaled_rounded(std::uint64_t bits, int biased, int D, std::uint64_t& q) {
  const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  std::uint64_t t = 0;
  bool half = false;
  if (!scaled_floor(M, biased - 1075, D, t, half)) return false;
  q = t + (half ? 1 : 0);
  return q >= t;  // a carry out of 2^64 does not fit
}

// fixed_digits in integer arithmetic where x * 10^D rounds to an integer below 2^64 (D <= 19, x zero or
// normal): one exact scaling, rounded half away from zero directly. False elsewhere; fixed_digits then
// takes the general way.
inline bool fixed_digits_integer(double x, int D, FixedDigits& fd) {
  if (D > 19) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;
  if (biased == 0) {
    if (bits != 0) return false;  // subnormal
  } else {
    if (!scaled_rounded(bits, biased, D, q)) return false;
  }
  char* b = fd.buf.data();
  fd.digits = b;
  const int nd = digit_count(q);
  if (D >= 0) {  // at least one integer digit, as "0.050" gives "0050" with the point after one digit
    fd.len = std::max(nd, D + 1);
    put_digits(b, q, fd.len);
    fd.point = fd.len - D;
  } else if (q == 0) {  // rounded to zero left of the point
    b[0] = '0';
    fd.len = 1;
    fd.point = 1;
  } else {  // the digits of q, then -D zeros up to the point
    put_digits(b, q, nd);
    fd.len = nd;
    fd.point = nd - D;
  }
  return true;
}

int sig_digits(double x, int n, SigDigits& sd) {
  if (int exp10 = 0; sig_digits_integer(x, n, sd, exp10)) return exp10;
  char* b = sd.buf.data();
  // "d.ddde+XX": correctly rounded to n digits, ties to even; the exponent has two or three digits.
  const auto r = std::to_chars(b, b + sd.buf.size(), x, std::chars_format::scientific, n - 1);
  const char* p = b + (n > 1 ? n + 1 : 1);  // at 'e'
  if (n > 1) {
    b[1] = b[0];  // the first digit moves onto the point: the n digits are contiguous from b+1
    sd.digits = b + 1;
  } else {
    sd.digits = b;
  }
  ++p;
  const bool negative = *p++ == '-';
  int xr = 0;
  for (; p < r.ptr; ++p) xr = xr * 10 + (*p - '0');
  if (negative) xr = -xr;
  // A tie lies halfway between multiples of 10^(X-n+1), X the exponent of the exact value. X is xr
  // unless the rounding carried into a new digit (X = xr-1); a carried tie rounds up under ties to
  // even already (its last kept digit was 9), so only the uncarried case, X = xr, needs the test. When
  // the odd form fits an uncarried tie at xr, the exact value cannot have carried (it would lie in
  // [10^n - 1/2, 10^n) x 10^(xr-n) with a denominator of at most 5^(xr-n), which holds no such value).
  if (tie_rounded_down(odd_form(x), xr - n + 1)) ++sd.digits[n - 1];
  return xr + 1;
}

void fill_stars(char* f, int w) { std::memset(f, '*', static_cast<std::size_t>(w)); }

// Right-aligns the text of a value in its field.
void right_align(char* f, int w, const char* s, int len) {
  fill_chars(f, static_cast<std::size_t>(w - len), ' ');
  copy_chars(f + (w - len), s, static_cast<std::size_t>(len));
}

void put_nonfinite(char* f, int w, double x, bool plus) {
  const char* t = nullptr;
  if (std::isnan(x)) {
    t = "NaN";
  } else if (x < 0) {
    t = w >= 9 ? "-Infinity" : "-Inf";
  } else if (plus) {
    t = w >= 9 ? "+Infinity" : "+Inf";
  } else {
    t = w >= 8 ? "Infinity" : "Inf";
  }
  const int len = static_cast<int>(std::strlen(t));
  if (len > w) {
    fill_stars(f, w);
  } else {
    right_align(f, w, t, len);
  }
}

[[gnu::always_inline]] inline void put_int(char* f, int w, int m, std::int64_t v, bool plus) {
  if (m == 0 && v == 0) {
    fill_chars(f, static_cast<std::size_t>(w), ' ');
    return;
  }
  const std::uint64_t mag = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
  char digits[24];
  const int nd = digit_count(mag);
  put_digits(digits, mag, nd);
  const int zeros = m > nd ? m - nd : 0;
  const int sign = (v < 0 || plus) ? 1 : 0;
  const int len = sign + zeros + nd;
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = v < 0 ? '-' : '+';
  fill_chars(p, static_cast<std::size_t>(zeros), '0');
  p += zeros;
  copy_chars(p, digits, static_cast<std::size_t>(nd));
}

// The usual F field in one pass: zero or a normal value whose x * 10^(d+k) rounds to an integer q below
// 2^64 (0 <= d+k <= 19), shown as the digits of q with d decimals, in a field wide enough. Its characters
// are those of put_fixed's general way below, which takes every other case (false here, nothing written).
[[gnu::always_inline]] inline bool put_fixed_short(char* f, int w, int d, int k, double x, bool plus) {
  const int D = d + k;
  if (D < 0 || D > 19 || d > 19) return false;
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;
  if (biased == 0 || biased == 0x7ff) {  // subnormal, infinite, NaN: the general way
    if ((bits << 1) != 0) return false;
  } else {
    if (!scaled_rounded(bits, biased, D, q)) return false;
  }
  // a negative value keeps its sign even when it rounds to zero; -0.0 shows none
  const bool neg = (bits >> 63) != 0 && (bits << 1) != 0;
  const int sign = (neg || plus) ? 1 : 0;
  const int nd = digit_count(q);
  const int int_digits = nd > d && q != 0 ? nd - d : 0;
  int lead_zero = int_digits == 0 ? 1 : 0;
  int len = sign + int_digits + lead_zero + 1 + d;
  if (len > w && lead_zero != 0) {  // the optional zero goes only to avoid asterisks
    lead_zero = 0;
    --len;
  }
  if (len > w) return false;
  char digits[20];  // the int_digits + d digits of q, leading zeros included
  put_digits(digits, q, int_digits + d);
  fill_chars(f, static_cast<std::size_t>(w - len), ' ');
  char* p = f + (w - len);
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (lead_zero != 0) *p++ = '0';
  copy_digits(p, digits, static_cast<std::size_t>(int_digits));
  p += int_digits;
  *p++ = '.';
  copy_digits(p, digits + int_digits, static_cast<std::size_t>(d));
  return true;
}

// Fw.d under scale factor k (the value shown is x * 10^k).
void put_fixed(char* f, int w, int d, int k, double x, bool plus) {
  if (put_fixed_short(f, w, d, k, x, plus)) return;
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  const int D = d + k;
  if (D > static_cast<int>(kDigitBuf) - 400 || D < -400) {
    fill_stars(f, w);
    return;
  }
  FixedDigits fd;
  if (!fixed_digits_integer(std::fabs(x), D, fd)) fixed_digits(std::fabs(x), D, fd);
  const int point = fd.point + k;
  int first = 0;  // first non-zero integer digit
  const int int_end = std::min(point, fd.len);
  while (first < int_end && fd.digits[first] == '0') ++first;
  const int int_digits = std::max(0, point - first);
  // a negative value keeps its sign even when it rounds to zero; -0.0 shows none
  const bool neg = x < 0;
  const int sign = (neg || plus) ? 1 : 0;
  bool lead_zero = int_digits == 0;
  int len = sign + int_digits + (lead_zero ? 1 : 0) + 1 + d;
  if (len > w && lead_zero) {  // the optional zero goes only to avoid asterisks
    lead_zero = false;
    --len;
  }
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (lead_zero) *p++ = '0';
  for (int i = first; i < point; ++i) *p++ = i < fd.len ? fd.digits[i] : '0';
  *p++ = '.';
  for (int j = 0; j < d; ++j) {
    const int i = point + j;
    *p++ = (i >= 0 && i < fd.len) ? fd.digits[i] : '0';
  }
}

// The exponent part of a shown exponent from -99 to +99 after its letter: its sign and two digits.
constexpr std::array<char, 199 * 4> kExponentParts = [] {
  std::array<char, 199 * 4> t{};
  for (int e = -99; e <= 99; ++e) {
    const int m = e < 0 ? -e : e;
    const auto i = static_cast<std::size_t>(4 * (e + 99));
    t[i] = ' ';  // the letter's place, written by the caller
    t[i + 1] = e < 0 ? '-' : '+';
    t[i + 2] = static_cast<char>('0' + m / 10);
    t[i + 3] = static_cast<char>('0' + m % 10);
  }
  return t;
}();

// The usual E or D field in one pass: zero or a normal value, n = 1..17 significant digits (so that
// round_significand gives them), an exponent of two digits and a field wide enough for the optional zero.
// Its characters are those of put_exp's general way below, which takes every other case (false here,
// nothing written). Zero, of either sign, shows no sign (unless SP asks for one) and the exponent +00.
// Called with a constant n, the digits are made and placed without a test of their count.
[[gnu::always_inline]] inline bool put_exp_digits(char* f, int w, int d, int k, int n, double x, char letter,
                                                  bool plus) {
  const std::uint64_t bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  std::uint64_t q = 0;  // zero: n zeros
  int shown = 0;
  bool neg = false;
  if (biased == 0 || biased == 0x7ff) [[unlikely]] {  // subnormal, infinite, NaN: the general way
    if ((bits << 1) != 0) return false;
  } else {
    const std::uint64_t M = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    int exp10 = 0;
    if (!round_significand(M, biased - 1075, n, q, exp10)) return false;
    shown = exp10 - k;
    if (static_cast<unsigned>(shown + 99) > 198u) return false;
    neg = (bits >> 63) != 0;
  }
  const int body = d + 2 + 4;  // the mantissa (d+2 characters either way, k <= 0 with its zero), exponent
  const int sign = (neg || plus) ? 1 : 0;
  if (sign + body > w) return false;
  // The blanks depend on the sign of each value; so that no branch follows it, a field of 8 to 16 columns
  // is blanked whole by two overlapping stores, and the column before the body takes the sign or stays
  // blank (where there is one: without a sign the body may fill the field).
  if (w >= 8 && w <= 16) {
    constexpr std::uint64_t kBlanks = 0x2020202020202020ULL;
    std::memcpy(f, &kBlanks, 8);
    std::memcpy(f + w - 8, &kBlanks, 8);
  } else {
    fill_chars(f, static_cast<std::size_t>(w - body), ' ');
  }
  if (w > body) f[w - body - 1] = neg ? '-' : (plus ? '+' : ' ');
  char* p = f + (w - body);
  if (k > 0) {
    // the n digits one place on, then the first k of them back in front of the point
    put_digits(p + 1, q, n);
    if (k == 1) {
      p[0] = p[1];
    } else {
      std::memmove(p, p + 1, static_cast<std::size_t>(k));
    }
    p[k] = '.';
    p += n + 1;
  } else {  // 0.(-k zeros)ddd
    p[0] = '0';
    p[1] = '.';
    p += 2;
    fill_chars(p, static_cast<std::size_t>(-k), '0');
    p += -k;
    put_digits(p, q, n);
    p += n;
  }
  std::memcpy(p, kExponentParts.data() + 4 * (shown + 99), 4);
  p[0] = letter;
  return true;
}

[[gnu::always_inline]] inline bool put_exp_short(char* f, int w, int d, int k, double x, char letter, bool plus) {
  const int n = k > 0 ? d + 1 : d + k;  // the significant digits shown
  if (k > n) return false;              // k > d + 1: more digits before the point than the field has
  switch (n) {  // the usual counts with their own code
    case 2:
      return put_exp_digits(f, w, d, k, 2, x, letter, plus);
    case 3:
      return put_exp_digits(f, w, d, k, 3, x, letter, plus);
    case 4:
      return put_exp_digits(f, w, d, k, 4, x, letter, plus);
    case 5:
      return put_exp_digits(f, w, d, k, 5, x, letter, plus);
    default:
      if (n < 1 || n > 17) return false;
      return put_exp_digits(f, w, d, k, n, x, letter, plus);
  }
}

// Ew.d / Ew.dEe / Dw.d under scale factor k, every case (put_exp tries the short way first).
void put_exp_general(char* f, int w, int d, int e, int k, double x, char letter, bool plus) {
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  if (k <= -d || k > d + 1) {  // the scale factor leaves no significant digit, or too many
    fill_stars(f, w);
    return;
  }
  const int n = k > 0 ? d + 1 : d + k;
  SigDigits sd;
  int shown_exp = 0;
  const double ax = std::fabs(x);
  if (ax == 0) {
    sd.digits = sd.buf.data();
    fill_chars(sd.digits, static_cast<std::size_t>(n), '0');
  } else {
    shown_exp = sig_digits(ax, n, sd) - k;
  }
  const char* digits = sd.digits;
  // exponent part
  char ebuf[16];
  int elen = 0;
  const int mag = shown_exp < 0 ? -shown_exp : shown_exp;
  const char esign = shown_exp < 0 ? '-' : '+';
  if (e == 0) {
    if (mag <= 99) {
      ebuf[0] = letter;
      ebuf[1] = esign;
      ebuf[2] = static_cast<char>('0' + mag / 10);
      ebuf[3] = static_cast<char>('0' + mag % 10);
      elen = 4;
    } else if (mag <= 999) {  // a three-digit exponent takes the letter's place
      ebuf[0] = esign;
      ebuf[1] = static_cast<char>('0' + mag / 100);
      ebuf[2] = static_cast<char>('0' + mag / 10 % 10);
      ebuf[3] = static_cast<char>('0' + mag % 10);
      elen = 4;
    } else {
      fill_stars(f, w);
      return;
    }
  } else {
    int limit = 1;
    for (int i = 0; i < e; ++i) limit *= 10;
    if (mag >= limit) {
      fill_stars(f, w);
      return;
    }
    ebuf[0] = letter;
    ebuf[1] = esign;
    int v = mag;
    for (int i = e; i > 0; --i) {
      ebuf[1 + i] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    elen = e + 2;
  }
  const bool neg = x < 0;
  const int sign = (neg || plus) ? 1 : 0;
  bool lead_zero = k <= 0;
  // mantissa: k > 0: k digits, point, d-k+1 digits; k <= 0: point, -k zeros, d+k digits
  const int mant = k > 0 ? k + 1 + (d - k + 1) : 1 + d;
  int len = sign + (lead_zero ? 1 : 0) + mant + elen;
  if (len > w && lead_zero) {
    lead_zero = false;
    --len;
  }
  if (len > w) {
    fill_stars(f, w);
    return;
  }
  char* p = f;
  fill_chars(p, static_cast<std::size_t>(w - len), ' ');
  p += w - len;
  if (sign != 0) *p++ = neg ? '-' : '+';
  if (k > 0) {
    copy_chars(p, digits, static_cast<std::size_t>(k));
    p += k;
    *p++ = '.';
    copy_chars(p, digits + k, static_cast<std::size_t>(d - k + 1));
    p += d - k + 1;
  } else {
    if (lead_zero) *p++ = '0';
    *p++ = '.';
    fill_chars(p, static_cast<std::size_t>(-k), '0');
    p += -k;
    copy_chars(p, digits, static_cast<std::size_t>(n));
    p += n;
  }
  copy_chars(p, ebuf, static_cast<std::size_t>(elen));
}

// Ew.d / Ew.dEe / Dw.d under scale factor k.
void put_exp(char* f, int w, int d, int e, int k, double x, char letter, bool plus) {
  if (e == 0 && put_exp_short(f, w, d, k, x, letter, plus)) return;
  put_exp_general(f, w, d, e, k, x, letter, plus);
}

// Gw.d / Gw.dEe: fixed form when the rounded value has 0..d digits before the point (ignoring the scale
// factor, followed by the blanks of an exponent part), else the E form under the scale factor.
void put_general(char* f, int w, int d, int e, int k, double x, bool plus) {
  if (!std::isfinite(x)) {
    put_nonfinite(f, w, x, plus);
    return;
  }
  const int trail = e == 0 ? 4 : e + 2;
  const double ax = std::fabs(x);
  int fixed_decimals = -1;
  if (d > 0) {
    if (ax == 0) {
      fixed_decimals = d - 1;
    } else {
      SigDigits sd;
      const int ex = sig_digits(ax, d, sd);
      if (ex >= 0 && ex <= d) fixed_decimals = d - ex;
    }
  }
  if (fixed_decimals < 0) {
    put_exp(f, w, d, e, k, x, 'E', plus);
    return;
  }
  if (w - trail < 1) {
    fill_stars(f, w);
    return;
  }
  put_fixed(f, w - trail, fixed_decimals, 0, x, plus);
  if (f[0] == '*') {
    fill_stars(f, w);
    return;
  }
  std::memset(f + (w - trail), ' ', static_cast<std::size_t>(trail));
}

// ---- output ---------------------------------------------------------------------------------------------
// Records are built in the caller's work text, which keeps its capacity from call to call, and handed to
// the sink one by one.
class Writer {
 public:
  // The record is made in the area's room, its first len_ characters; the room grows only when a field
  // would pass its end.
  Writer(std::span<const OutItem> items, RecordArea& area) : items_(items), area_(area) {
    room(kFirstRecordSize, 0);
  }

  std::int32_t status = iostat::kOk;

  bool has_items() const { return next_ < items_.size(); }
  std::size_t consumed() const { return next_; }

  bool next_record() {
    status = area_.done(len_);
    len_ = 0;
    pos_ = 0;
    if (status != iostat::kOk) return false;
    room(kFirstRecordSize, 0);
    return true;
  }

  std::int32_t finish() { return area_.done(len_); }

  [[gnu::always_inline]] bool data(const LayoutNode& node) {
    const OutItem& item = items_[next_++];
    if (node.letter != 0 && item.kind == OutItem::Kind::Real) {
      // The usual field of a listing first, in one pass where it can (put_exp_short).
      char* f = field(node.w);
      if (!put_exp_short(f, node.w, node.d, scale_, item.r, node.letter, plus_)) {
        put_exp_general(f, node.w, node.d, node.e, scale_, item.r, node.letter, plus_);
      }
      return true;
    }
    if (node.kind == Kind::Alpha) {
      if (item.kind != OutItem::Kind::Text) return fail(kItemMismatch);
      const std::string_view s = item.s;
      const int w = node.w < 0 ? static_cast<int>(s.size()) : node.w;
      char* f = field(w);
      if (static_cast<int>(s.size()) >= w) {
        copy_chars(f, s.data(), static_cast<std::size_t>(w));  // the leftmost w characters
      } else {
        right_align(f, w, s.data(), static_cast<int>(s.size()));
      }
      return true;
    }
    if (item.kind == OutItem::Kind::Text) return fail(kItemMismatch);
    if (node.kind == Kind::Int || (node.kind == Kind::General && item.kind == OutItem::Kind::Int)) {
      if (item.kind != OutItem::Kind::Int) return fail(kItemMismatch);
      put_int(field(node.w), node.w, node.kind == Kind::Int ? node.m : -1, item.i, plus_);
      return true;
    }
    if (item.kind != OutItem::Kind::Real) return fail(kItemMismatch);
    char* f = field(node.w);
    switch (node.kind) {
      case Kind::Fixed:
        put_fixed(f, node.w, node.d, scale_, item.r, plus_);
        break;
      case Kind::Exp:
        put_exp(f, node.w, node.d, node.e, scale_, item.r, 'E', plus_);
        break;
      case Kind::DExp:
        put_exp(f, node.w, node.d, node.e, scale_, item.r, 'D', plus_);
        break;
      default:
        put_general(f, node.w, node.d, node.e, scale_, item.r, plus_);
        break;
    }
    return true;
  }

  [[gnu::always_inline]] bool control(const LayoutNode& node) {
    switch (node.kind) {
      case Kind::Text: {
        char* f = field(static_cast<int>(node.text.size()));
        copy_chars(f, node.text.data(), node.text.size());
        break;
      }
      case Kind::Skip:
        pos_ += static_cast<std::size_t>(node.n);  // nothing is written until a later field needs the gap
        break;
      case Kind::TabTo:
        pos_ = static_cast<std::size_t>(node.n - 1);
        break;
      case Kind::TabLeft:
        pos_ = pos_ > static_cast<std::size_t>(node.n) ? pos_ - static_cast<std::size_t>(node.n) : 0;
        break;
      case Kind::Slash:
        return next_record();
      case Kind::Scale:
        scale_ = node.n;
        break;
      case Kind::SignPlus:
        plus_ = true;
        break;
      case Kind::SignNone:
        plus_ = false;
        break;
      default:  // BN, BZ: input only
        break;
    }
    return true;
  }

 private:
  bool fail(std::int32_t s) {
    status = s;
    return false;
  }

  // The w columns from the current position, which the caller fills; the record is blank-filled up to
  // them, and the position moves past them.
  char* field(int w) {
    const std::size_t end = pos_ + static_cast<std::size_t>(w);
    if (cap_ < end) [[unlikely]] room(std::max(end, 2 * cap_), len_);
    if (len_ < pos_) fill_chars(rec_ + len_, pos_ - len_, ' ');
    if (len_ < end) len_ = end;
    char* f = rec_ + pos_;
    pos_ = end;
    return f;
  }

  void room(std::size_t size, std::size_t kept) {
    const std::span<char> r = area_.room(size, kept);
    rec_ = r.data();
    cap_ = r.size();
  }

  static constexpr std::size_t kFirstRecordSize = 160;

  std::span<const OutItem> items_;
  RecordArea& area_;
  char* rec_ = nullptr;
  std::size_t cap_ = 0;
  std::size_t next_ = 0;
  std::size_t len_ = 0;
  std::size_t pos_ = 0;
  int scale_ = 0;
  bool plus_ = false;
};

// The records of format_output(..., records): each one copied into the list.
class ListSink final : public RecordSink {
 public:
  explicit ListSink(std::vector<std::string>& records) : records_(records) {}
  std::int32_t record(std::string_view text) override {
    records_.emplace_back(text);
    return iostat::kOk;
  }

 private:
  std::vector<std::string>& records_;
};

// The one record of an internal write, into the caller's (blanked) text.
class TextSink final : public RecordSink {
 public:
  explicit TextSink(std::span<char> text) : text_(text) {}
  std::int32_t record(std::string_view rec) override {
    if (++records_ > 1) return iostat::kOutputOverflowsRecord;  // a single text holds one record
    const std::size_t n = std::min(rec.size(), text_.size());
    std::memcpy(text_.data(), rec.data(), n);
    return rec.size() > text_.size() ? iostat::kOutputOverflowsRecord : iostat::kOk;
  }

 private:
  std::span<char> text_;
  int records_ = 0;
};

// The records of a sink made in the caller's work text: the text is used at its whole size (at least its
// capacity), so that a steady stream of records resizes it only while it grows to the longest one.
class WorkArea final : public RecordArea {
 public:
  WorkArea(RecordSink& sink, std::string& work) : sink_(sink), work_(work) {}
  std::span<char> room(std::size_t size, std::size_t /*kept: at the start already*/) override {
    if (work_.size() < size) work_.resize(std::max(size, work_.capacity()));
    return {work_.data(), work_.size()};
  }
  std::int32_t done(std::size_t length) override { return sink_.record(std::string_view(work_.data(), length)); }

 private:
  RecordSink& sink_;
  std::string& work_;
};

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
      if (item.kind != InItem::Kind::Text) return fail(kItemMismatch);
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
    if (item.kind == InItem::Kind::Text) return fail(kItemMismatch);
    if (node.kind == Kind::Int || (node.kind == Kind::General && integer_target)) {
      if (!integer_target) return fail(kItemMismatch);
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
    if (integer_target) return fail(kItemMismatch);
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
        pos_ += static_cast<std::size_t>(node.n);
        break;
      case Kind::TabTo:
        pos_ = static_cast<std::size_t>(node.n - 1);
        break;
      case Kind::TabLeft:
        pos_ = pos_ > static_cast<std::size_t>(node.n) ? pos_ - static_cast<std::size_t>(node.n) : 0;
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

}  // namespace

// ---- public routines --------------------------------------------------------------------------------------
std::shared_ptr<const Layout> Layout::parse(std::string_view text, std::int32_t& iostat) {
  std::shared_ptr<Layout> layout(new Layout());
  Parser parser(strip_outer(text));
  LayoutNode& root = *layout->root_;
  if (!parser.parse_list(root.children, 0)) {
    iostat = iostat::kFormatSyntaxError;
    return nullptr;
  }
  bool grouped = false;
  std::size_t count = 0;
  for (std::size_t i = 0; i < root.children.size(); ++i) {
    if (root.children[i].kind == Kind::Group) {
      root.revert = i;
      grouped = true;
    }
    count += static_cast<std::size_t>(root.children[i].repeat);
  }
  if (!grouped && count <= kMaxSteps) {
    root.steps.reserve(count);
    for (const LayoutNode& node : root.children) {
      for (std::int32_t r = 0; r < node.repeat; ++r) root.steps.push_back(&node);
    }
  }
  iostat = iostat::kOk;
  return layout;
}

const Layout* FormatCache::get_parsed(std::string_view text, std::int32_t& iostat) {
  auto it = parsed_.find(text);
  if (it == parsed_.end()) {
    std::shared_ptr<const Layout> layout = Layout::parse(text, iostat);
    if (!layout) return nullptr;
    it = parsed_.emplace(std::string(text), std::move(layout)).first;
  }
  recent_[slot_of(text)] = Recent{text.data(), text.size(), it->first.data(), it->second.get()};
  iostat = iostat::kOk;
  return it->second.get();
}

std::int32_t format_output(const Layout& layout, std::span<const OutItem> items, RecordArea& area) {
  Writer w(items, area);
  const std::int32_t s = run_layout(layout.root(), w);
  if (s != iostat::kOk) return s;
  return w.finish();
}

std::int32_t format_output(const Layout& layout, std::span<const OutItem> items, RecordSink& sink,
                           std::string& work) {
  WorkArea area(sink, work);
  return format_output(layout, items, area);
}

std::int32_t format_output(const Layout& layout, std::span<const OutItem> items,
                           std::vector<std::string>& records) {
  ListSink sink(records);
  std::string work;
  return format_output(layout, items, sink, work);
}

std::int32_t format_input(const Layout& layout, const RecordSource& next_record, std::span<const InItem> items) {
  Reader reader(next_record, items);
  if (!reader.next_record()) return reader.status;
  return run_layout(layout.root(), reader);
}

std::int32_t write_internal(std::span<char> text, const Layout& layout, std::span<const OutItem> items,
                            std::string& work) {
  blank_text(text);
  TextSink sink(text);
  return format_output(layout, items, sink, work);
}

std::int32_t write_internal(FormatCache& cache, std::span<char> text, std::string_view layout,
                            std::span<const OutItem> items) {
  std::int32_t status = iostat::kOk;
  const Layout* parsed = cache.get(layout, status);
  if (parsed == nullptr) {
    blank_text(text);
    return status;
  }
  return write_internal(text, *parsed, items, cache.work_);
}

std::int32_t write_internal(std::span<char> text, const ParsedLayout& layout, std::span<const OutItem> items,
                            std::string& work) {
  std::int32_t status = iostat::kOk;
  const Layout* parsed = layout.get(status);
  if (parsed == nullptr) {
    blank_text(text);
    return status;
  }
  return write_internal(text, *parsed, items, work);
}

namespace {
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

std::string format_line(std::string_view layout, std::span<const OutItem> items) {
  std::int32_t status = iostat::kOk;
  const auto parsed = Layout::parse(layout, status);
  if (!parsed) return {};
  return format_line(*parsed, items);
}

std::string format_line(const Layout& layout, std::span<const OutItem> items) {
  std::vector<std::string> records;
  format_output(layout, items, records);
  std::string out;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out.push_back('\n');
    out += records[i];
  }
  return out;
}

}  // namespace platform
