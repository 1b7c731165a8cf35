// Format engine: a steady stream of formatted records costs no heap allocation, through a record sink with
// a reused work text and through internal writes with a warmed layout cache. This program replaces the
// global operator new so that it can count every allocation made while the engine runs; the count lives
// in this test program only.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/fixed_text.hpp"
#include "platform/format.hpp"
#include "platform/iostat.hpp"

namespace {
std::size_t g_allocations = 0;  // the replaced operator new counts here (this test program's own)
}  // namespace

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++g_allocations;
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& t) noexcept { return ::operator new(size, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::OutItem;

// Keeps the records in a fixed area, as a unit's output buffer would.
class AreaSink final : public platform::RecordSink {
 public:
  std::int32_t record(std::string_view text) override {
    ++records;
    if (used + text.size() + 1 > area.size()) used = 0;
    for (const char c : text) area[used++] = c;
    area[used++] = '\n';
    last_size = text.size();
    return platform::iostat::kOk;
  }
  std::array<char, 4096> area{};
  std::size_t used = 0;
  std::size_t last_size = 0;
  std::size_t records = 0;
};

struct Row {
  std::int32_t n;
  double a, b, c;
  std::string_view name;
};

constexpr std::array<Row, 4> kRows{{{1, 1234.5678, -0.00123456, 6.02214076e23, "PILE"},
                                    {-17, 0.125, 2.5, -0.0, "LAYER 12"},
                                    {123456, 1e-310, -1.7976931348623157e308, 99.5, ""},
                                    {0, 3.14159265358979, -98765.4321, 1e100, "A LONGER NAME THAN THE FIELD"}}};

// Layouts with every kind of field, records ended by "/", positioning, and (the last one, which takes
// reals only) reversion to its group for the items that remain.
constexpr std::array<std::string_view, 4> kLayouts{
    "(1X,I4,1X,1P,3E11.3,2X,A)",
    "(' ROW',I8,F12.4,G12.4/' NEXT',E14.5E3,T40,A6,TL3,'|')",
    "(I6,SP,F10.2,SS,2(D12.3),:,A)",
    "(1X,'V',(1P,2E12.4))"};

std::int32_t write_row(const platform::Layout& layout, bool reals_only, const Row& r, platform::RecordSink& sink,
                       std::string& work) {
  if (reals_only) {
    const auto items = platform::out_items(r.a, r.b, r.c, r.a, r.b, r.c, r.a);
    return platform::format_output(layout, items, sink, work);
  }
  const auto items = platform::out_items(r.n, r.a, r.b, r.c, r.name);
  return platform::format_output(layout, items, sink, work);
}

TEST(FormatOutputSink, SteadyStreamOfRecordsAllocatesNothing) {
  std::vector<std::shared_ptr<const platform::Layout>> layouts;
  for (const std::string_view l : kLayouts) {
    std::int32_t st = -1;
    layouts.push_back(platform::Layout::parse(l, st));
    ASSERT_EQ(st, 0) << l;
  }
  AreaSink sink;
  std::string work;
  const auto write_all = [&] {
    std::int32_t worst = 0;
    for (std::size_t i = 0; i < layouts.size(); ++i) {
      for (const Row& r : kRows) {
        const std::int32_t st = write_row(*layouts[i], i == 3, r, sink, work);
        if (st != 0) worst = st;
      }
    }
    return worst;
  };
  ASSERT_EQ(write_all(), 0);  // warm-up: the work text grows to the longest record
  const std::size_t records = sink.records;
  const std::size_t before = g_allocations;
  std::int32_t worst = 0;
  for (int i = 0; i < 500; ++i) worst = std::max(worst, write_all());
  const std::size_t made = g_allocations - before;
  EXPECT_EQ(worst, 0);
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(sink.records, 501 * records);
  EXPECT_EQ(records, 4u * (1 + 2 + 1 + 4));  // per row: one record, two ("/"), one, four (reversion)
  // the records are the engine's usual ones
  std::vector<std::string> list;
  const auto items = platform::out_items(kRows[1].n, kRows[1].a, kRows[1].b, kRows[1].c, kRows[1].name);
  ASSERT_EQ(platform::format_output(*layouts[1], items, list), 0);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0], " ROW     -17      0.1250   2.500    ");
  EXPECT_EQ(list[1], " NEXT  0.00000E+000" + std::string(20, ' ') + "LAY|R ");
}

TEST(WriteInternal, WarmedCacheAllocatesNothing) {
  platform::FormatCache cache;
  platform::FixedText<80> text;
  const auto write_all = [&] {
    std::int32_t worst = 0;
    for (const Row& r : kRows) {
      const auto items = platform::out_items(r.n, r.a, r.b, r.c, r.name);
      // literal layouts, as the code writes them; a second record is refused (66) without allocating
      std::int32_t st = platform::write_internal(cache, text.span(), "(1X,I4,1X,1P,3E11.3,2X,A)", items);
      if (st != 0 && st != platform::iostat::kOutputOverflowsRecord) worst = st;
      st = platform::write_internal(cache, text.span(), "(I6,SP,F10.2,SS,2(D12.3),:,A)", items);
      if (st != 0) worst = st;
      st = platform::write_internal(cache, text.span(), "(' ROW',I8,F12.4,G12.4/' NEXT',E14.5E3)", items);
      if (st != platform::iostat::kOutputOverflowsRecord) worst = -100;
    }
    return worst;
  };
  ASSERT_EQ(write_all(), 0);
  const std::size_t before = g_allocations;
  std::int32_t worst = 0;
  for (int i = 0; i < 500; ++i) worst = std::max(worst, write_all());
  const std::size_t made = g_allocations - before;
  EXPECT_EQ(worst, 0);
  EXPECT_EQ(made, 0u);
  const auto items = platform::out_items(kRows[0].n, kRows[0].a, kRows[0].b, kRows[0].c, kRows[0].name);
  ASSERT_EQ(platform::write_internal(cache, text.span(), "(1X,I4,1X,1P,3E11.3,2X,A)", items), 0);
  EXPECT_EQ(text.view(), std::string("    1   1.235E+03 -1.235E-03  6.022E+23  PILE") + std::string(35, ' '));
}

TEST(OutItems, ScalarsMakeAFixedListAndSequencesAVector) {
  static_assert(std::is_same_v<decltype(platform::out_items(1, 2.0, "A")), std::array<OutItem, 3>>);
  static_assert(std::is_same_v<decltype(platform::out_items()), std::array<OutItem, 0>>);
  static_assert(std::is_same_v<decltype(platform::out_items(1, std::vector<double>{})), std::vector<OutItem>>);
  const std::size_t before = g_allocations;
  const auto items = platform::out_items(std::int64_t{7}, 0.5f, std::string_view("AB"));
  const std::size_t made = g_allocations - before;
  EXPECT_EQ(made, 0u);
  EXPECT_EQ(items[0].kind, OutItem::Kind::Int);
  EXPECT_EQ(items[1].r, 0.5);
  EXPECT_EQ(items[2].s, "AB");
}

}  // namespace
