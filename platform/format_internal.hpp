// Format engine, private to its pieces (format.cpp, format_editing.cpp, format_output.cpp,
// format_input.cpp): the parsed form of a layout, our limits on it, and the one walker that output and
// input both drive, so that repeat counts, reversion and termination behave the same in both directions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/format.hpp"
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

namespace format_detail {

using Kind = LayoutNode::Kind;

// Our guard on field sizes: the digit buffers of the number editing are sized for them.
constexpr std::int64_t kMaxNumber = 1'000'000;
constexpr std::int32_t kMaxDigits = 999;

// The position after a position control from `pos`: a skip of n (nX), a tab to column n (Tn) or a tab
// back by n columns, stopping at the first (TLn); reading and writing move alike.
inline std::size_t moved_position(const LayoutNode& node, std::size_t pos) {
  const auto n = static_cast<std::size_t>(node.n);
  switch (node.kind) {
    case Kind::Skip: return pos + n;
    case Kind::TabTo: return n - 1;
    case Kind::TabLeft: return pos > n ? pos - n : 0;
    default: return pos;
  }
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

}  // namespace format_detail
}  // namespace platform
