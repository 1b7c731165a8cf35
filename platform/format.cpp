// Format engine: the parse of layout strings and the run's cache of parses.
// The engine is four files behind platform/format.hpp, with a private header for what they share:
// - format.cpp: the parse. A layout is a tree of nodes (groups hold their children). A layout without
//   groups (the usual listing line) also keeps its nodes as a flat step list, repeats written out, which
//   the walk follows instead of the tree: the same fields in the same order, without counts or nesting
//   to track.
// - format_internal.hpp: the parsed node and the one walker that drives output and input alike, so that
//   repeat counts, reversion and termination behave the same in both directions.
// - format_editing.cpp, with format_editing.hpp for its fast ways: number editing.
// - format_output.cpp: output records and internal writes.
// - format_input.cpp: input fields and internal reads.
#include "platform/format.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/format_internal.hpp"
#include "platform/iostat.hpp"

namespace platform {

Layout::Layout() : root_(std::make_unique<LayoutNode>()) {}
Layout::~Layout() = default;

namespace {

using format_detail::Kind;
using format_detail::kMaxDigits;
using format_detail::kMaxNumber;

// The longest step list a layout without groups gets; a longer one ("(9999I1)") is walked node by node.
constexpr std::size_t kMaxSteps = 256;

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

}  // namespace platform
