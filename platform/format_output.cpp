// Format engine: output. The writer the walker drives puts each field into the record being made (the
// usual E and D fields inline, the rest through format_editing.cpp) and hands each record to the caller's
// area or sink: a list of records, the text of an internal write, a line.
#include "platform/format.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/format_editing.hpp"
#include "platform/format_internal.hpp"
#include "platform/iostat.hpp"

namespace platform {
namespace {

using format_detail::copy_chars;
using format_detail::fill_chars;
using format_detail::Kind;
using format_detail::moved_position;
using format_detail::put_exp;
using format_detail::put_exp_general;
using format_detail::put_exp_short;
using format_detail::put_fixed;
using format_detail::put_general;
using format_detail::put_int;
using format_detail::right_align;
using format_detail::run_layout;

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
      if (item.kind != OutItem::Kind::Text) return fail(iostat::kFormatTypeMismatch);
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
    if (item.kind == OutItem::Kind::Text) return fail(iostat::kFormatTypeMismatch);
    if (node.kind == Kind::Int || (node.kind == Kind::General && item.kind == OutItem::Kind::Int)) {
      if (item.kind != OutItem::Kind::Int) return fail(iostat::kFormatTypeMismatch);
      put_int(field(node.w), node.w, node.kind == Kind::Int ? node.m : -1, item.i, plus_);
      return true;
    }
    if (item.kind != OutItem::Kind::Real) return fail(iostat::kFormatTypeMismatch);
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
      case Kind::Skip:  // nothing is written until a later field needs the gap
      case Kind::TabTo:
      case Kind::TabLeft:
        pos_ = moved_position(node, pos_);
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

}  // namespace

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
