// Tests of the 1-based table: storage order, the index check in this build, the run-sized form and the
// table's own zero pages.
#include "platform/one_based.hpp"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/fixed_text.hpp"
#include "platform/program_end.hpp"
#include "tests/support/test_support.hpp"

namespace {

#ifdef NDEBUG
constexpr bool kAssertionsOff = true;
#else
constexpr bool kAssertionsOff = false;
#endif

// The storage offset that (idx...) reaches: the one element a write through operator() changed.
template <class Table, class... I>
std::ptrdiff_t written_offset(Table& t, I... idx) {
  t(idx...) = 7;
  std::ptrdiff_t at = -1;
  std::int32_t changed = 0;
  const auto s = t.storage();
  for (std::size_t k = 0; k < s.size(); ++k) {
    if (s[k] != 0) {
      at = static_cast<std::ptrdiff_t>(k);
      ++changed;
    }
  }
  return changed == 1 ? at : -2;
}

// The table's index (i1, ..., iR) of a case, applied to a table of that rank.
template <class Table>
std::ptrdiff_t written_offset_at(Table& t, const std::vector<std::int32_t>& i) {
  switch (i.size()) {
    case 1: if constexpr (Table::kRank == 1) return written_offset(t, i[0]); break;
    case 2: if constexpr (Table::kRank == 2) return written_offset(t, i[0], i[1]); break;
    case 3: if constexpr (Table::kRank == 3) return written_offset(t, i[0], i[1], i[2]); break;
    case 4: if constexpr (Table::kRank == 4) return written_offset(t, i[0], i[1], i[2], i[3]); break;
  }
  return -3;
}

// Extents of the tables below: rank 1 (7), rank 2 (4,3), rank 3 (3,4,5), rank 4 (2,3,4,5).
struct OffsetCase {
  std::vector<std::int32_t> index;
  std::ptrdiff_t offset;  // (i1-1) + D1*((i2-1) + D2*((i3-1) + D3*(i4-1))), worked out by hand
};

std::ptrdiff_t fixed_offset(const std::vector<std::int32_t>& i) {
  switch (i.size()) {
    case 1: { platform::OneBased<std::int32_t, 7> t("T1"); return written_offset_at(t, i); }
    case 2: { platform::OneBased<std::int32_t, 4, 3> t("T2"); return written_offset_at(t, i); }
    case 3: { platform::OneBased<std::int32_t, 3, 4, 5> t("T3"); return written_offset_at(t, i); }
    default: { platform::OneBased<std::int32_t, 2, 3, 4, 5> t("T4"); return written_offset_at(t, i); }
  }
}

std::ptrdiff_t dynamic_offset(const std::vector<std::int32_t>& i) {
  switch (i.size()) {
    case 1: { platform::OneBasedDynamic<std::int32_t, 1> t("T1", 7); return written_offset_at(t, i); }
    case 2: { platform::OneBasedDynamic<std::int32_t, 2> t("T2", 4, 3); return written_offset_at(t, i); }
    case 3: { platform::OneBasedDynamic<std::int32_t, 3> t("T3", 3, 4, 5); return written_offset_at(t, i); }
    default: { platform::OneBasedDynamic<std::int32_t, 4> t("T4", 2, 3, 4, 5); return written_offset_at(t, i); }
  }
}

class OneBasedOffset : public testing::TestWithParam<OffsetCase> {};

TEST_P(OneBasedOffset, FirstIndexVariesFastest) {
  EXPECT_EQ(fixed_offset(GetParam().index), GetParam().offset);
  EXPECT_EQ(dynamic_offset(GetParam().index), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(
    Ranks, OneBasedOffset,
    testing::Values(OffsetCase{{1}, 0}, OffsetCase{{7}, 6},
                    OffsetCase{{1, 1}, 0}, OffsetCase{{4, 1}, 3}, OffsetCase{{1, 2}, 4}, OffsetCase{{3, 3}, 10},
                    OffsetCase{{4, 3}, 11},
                    OffsetCase{{1, 1, 2}, 12}, OffsetCase{{2, 3, 4}, 43}, OffsetCase{{3, 4, 5}, 59},
                    OffsetCase{{2, 1, 1, 1}, 1}, OffsetCase{{1, 2, 1, 1}, 2}, OffsetCase{{1, 1, 2, 1}, 6},
                    OffsetCase{{1, 1, 1, 2}, 24}, OffsetCase{{1, 2, 3, 4}, 86}, OffsetCase{{2, 3, 4, 5}, 119}));

// A column is the run of the first index at the trailing indexes: the very elements operator() reaches.
TEST(OneBasedColumn, IsTheFirstIndexRunOfTheTable) {
  platform::OneBased<double, 3, 4, 5> t("T3");
  platform::OneBasedDynamic<double, 3> d("D3", 3, 4, 5);
  const auto c = t.column(2, 4);
  const auto e = d.column(2, 4);
  static_assert(decltype(c)::extent == 3);
  ASSERT_EQ(e.size(), 3u);
  for (std::int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(&c[static_cast<std::size_t>(i - 1)], &t(i, 2, 4));
    EXPECT_EQ(&e[static_cast<std::size_t>(i - 1)], &d(i, 2, 4));
  }
  platform::OneBased<double, 9> one("T1");
  EXPECT_EQ(one.column().data(), one.storage().data());
  EXPECT_EQ(one.column().size(), 9u);
}

// ---- the index check -------------------------------------------------------------------------------------

using Fixed3 = platform::OneBased<double, 3, 4, 5>;
using Dynamic3 = platform::OneBasedDynamic<double, 3>;

struct Refusal {
  std::function<void(Fixed3&, Dynamic3&)> access;  // one access outside its table
  std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) { *os << r.message; }

// Runs `access`, which must end the run: the code it ends with and what it wrote on standard error.
std::pair<std::int32_t, std::string> ended_run(const std::function<void()>& access) {
  testing::internal::CaptureStderr();
  std::int32_t code = 0;
  try {
    access();
  } catch (const platform::ProgramEnd& end) {
    code = end.code();
  }
  return {code, testing::internal::GetCapturedStderr()};
}

class OneBasedRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(OneBasedRefusal, EndsTheRunNamingTableIndexAndBounds) {
  Fixed3 fixed("CRVTAB");
  Dynamic3 dynamic("PILREC", 3, 4, 5);
  const auto [code, err] = ended_run([&] { GetParam().access(fixed, dynamic); });
  EXPECT_EQ(code, platform::kInternalErrorCode);
  EXPECT_NE(platform::exit_status(code), 0);
  EXPECT_EQ(err, GetParam().message + "\n");
  for (const double v : std::as_const(fixed).storage()) EXPECT_EQ(v, 0.0);
  for (const double v : std::as_const(dynamic).storage()) EXPECT_EQ(v, 0.0);
}

// 0 and extent+1 on every dimension, the column's trailing indexes, and indexes that would wrap into the
// table if they were cut to 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Fixed, OneBasedRefusal,
    testing::Values(
        Refusal{[](Fixed3& t, Dynamic3&) { t(0, 1, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (0,1,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(4, 1, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (4,1,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(1, 0, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,0,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(1, 5, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,5,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(1, 1, 0) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,1,0) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(3, 4, 6) = 1.0; },
                " **** INTERNAL ERROR : INDEX (3,4,6) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { (void)std::as_const(t)(-1, 1, 1); },
                " **** INTERNAL ERROR : INDEX (-1,1,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t.column(5, 1)[0] = 1.0; },
                " **** INTERNAL ERROR : INDEX (:,5,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t.column(1, 0)[0] = 1.0; },
                " **** INTERNAL ERROR : INDEX (:,1,0) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(std::uint64_t{4294967297u}, 1, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (4294967297,1,1) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(1, 1, std::int64_t{-4294967295}) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,1,-4294967295) OUTSIDE TABLE CRVTAB(3,4,5)"},
        Refusal{[](Fixed3& t, Dynamic3&) { t(1, 1, INT32_MIN) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,1,-2147483648) OUTSIDE TABLE CRVTAB(3,4,5)"}));

INSTANTIATE_TEST_SUITE_P(
    Dynamic, OneBasedRefusal,
    testing::Values(
        Refusal{[](Fixed3&, Dynamic3& t) { t(0, 1, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (0,1,1) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t(4, 1, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (4,1,1) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t(1, 0, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,0,1) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t(1, 5, 1) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,5,1) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t(1, 1, 0) = 1.0; },
                " **** INTERNAL ERROR : INDEX (1,1,0) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t(3, 4, 6) = 1.0; },
                " **** INTERNAL ERROR : INDEX (3,4,6) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3& t) { t.column(1, 6)[0] = 1.0; },
                " **** INTERNAL ERROR : INDEX (:,1,6) OUTSIDE TABLE PILREC(3,4,5)"},
        Refusal{[](Fixed3&, Dynamic3&) {
                  platform::OneBasedDynamic<double, 2> empty("PILREC");
                  empty(1, 1) = 1.0;
                },
                " **** INTERNAL ERROR : INDEX (1,1) OUTSIDE TABLE PILREC(0,0)"},
        Refusal{[](Fixed3&, Dynamic3&) {
                  platform::OneBasedDynamic<double, 2> none("PILREC", 0, 4);
                  EXPECT_TRUE(none.column(4).empty());
                  none(1, 4) = 1.0;
                },
                " **** INTERNAL ERROR : INDEX (1,4) OUTSIDE TABLE PILREC(0,4)"},
        Refusal{[](Fixed3&, Dynamic3&) { platform::OneBasedDynamic<double, 2> bad("PILREC", 3, -1); },
                " **** INTERNAL ERROR : TABLE PILREC(3,-1) CANNOT BE MADE"}));

// Every index on the table's edges is taken: the check refuses exactly what lies outside.
TEST(OneBasedCheck, TakesEveryIndexOnTheEdges) {
  platform::OneBased<std::int32_t, 2, 3, 4, 5> t("T4");
  platform::OneBasedDynamic<std::int32_t, 4> d("D4", 2, 3, 4, 5);
  std::int32_t n = 0;
  for (std::int32_t l = 1; l <= 5; ++l)
    for (std::int32_t k = 1; k <= 4; ++k)
      for (std::int32_t j = 1; j <= 3; ++j)
        for (std::int32_t i = 1; i <= 2; ++i) {
          t(i, j, k, l) = ++n;
          d(i, j, k, l) = n;
        }
  for (std::size_t k = 0; k < t.size(); ++k) {
    ASSERT_EQ(t.storage()[k], static_cast<std::int32_t>(k) + 1);
    ASSERT_EQ(d.storage()[k], static_cast<std::int32_t>(k) + 1);
  }
}

// Two tables side by side: a write past the end of the first ends the run before anything is written, so
// neither the first nor its neighbour changes.
struct TwoTables {
  platform::OneBased<double, 50> FIRST{"FIRST"};
  platform::OneBased<double, 50> SECOND{"SECOND"};
};

TEST(OneBasedCheck, WritePastTheEndLeavesTheNeighbourAlone) {
  TwoTables a;
  for (std::int32_t i = 1; i <= 50; ++i) {
    a.FIRST(i) = i;
    a.SECOND(i) = -i;
  }
  const auto [code, err] = ended_run([&] {
    for (std::int32_t i = 1; i <= 60; ++i) a.FIRST(i) = 1.0e30;
  });
  EXPECT_EQ(code, platform::kInternalErrorCode);
  EXPECT_EQ(err, " **** INTERNAL ERROR : INDEX (51) OUTSIDE TABLE FIRST(50)\n");
  for (std::int32_t i = 1; i <= 50; ++i) {
    EXPECT_EQ(a.FIRST(i), 1.0e30);
    EXPECT_EQ(a.SECOND(i), -i);
  }
}

// The package is built with NDEBUG (RelWithDebInfo by default, the sanitizer builds too): assert is compiled
// out in this very test, the index check is not. A child process writes past a table's end and uncaught
// would have to reach its program entry; here the entry is the test's own, which ends with the code.
TEST(OneBasedDeathTest, WritePastTheEndEndsTheProcessWithTheMessage) {
  RecordProperty("NDEBUG", kAssertionsOff ? "defined" : "not defined");
  // Under qemu-user the child cannot start the test program again: it forks only.
  GTEST_FLAG_SET(death_test_style, testsupport::emulator().empty() ? "threadsafe" : "fast");
  const auto child = [] {
    TwoTables a;
    try {
      a.FIRST(51) = 1.0;
    } catch (const platform::ProgramEnd& end) {
      _exit(platform::exit_status(end.code()));
    }
    _exit(0);
  };
  EXPECT_EXIT(child(), testing::ExitedWithCode(platform::exit_status(platform::kInternalErrorCode)),
              " \\*\\*\\*\\* INTERNAL ERROR : INDEX \\(51\\) OUTSIDE TABLE FIRST\\(50\\)");
}

// ---- storage ---------------------------------------------------------------------------------------------

// A table the size of the curve table: fresh pages read zero everywhere; after a run that used a part,
// reset gives zero everywhere again (and the pages stay usable).
TEST(OneBasedStorage, LargeTableStartsAndResetsToZero) {
  using Curve = platform::OneBased<double, 23, 50, 100>;
  static_assert(Curve::kSize * sizeof(double) >= platform::kMappedBytes);
  Curve t("PYSTR");
  for (const double v : std::as_const(t).storage()) ASSERT_EQ(v, 0.0);
  for (std::int32_t nl = 1; nl <= 7; ++nl)
    for (std::int32_t nd = 1; nd <= 3; ++nd)
      for (std::int32_t k = 1; k <= 23; ++k) t(k, nd, nl) = -0.0 - k;
  t(23, 50, 100) = 5.0;
  t.reset();
  for (const double v : std::as_const(t).storage()) {
    ASSERT_EQ(v, 0.0);
    ASSERT_FALSE(std::signbit(v));
  }
  t(4, 2, 1) = 3.0;
  EXPECT_EQ(t(4, 2, 1), 3.0);
  EXPECT_EQ(t(5, 2, 1), 0.0);
}

// fill writes the very value everywhere (-0.0 stays -0.0); a copy owns its own elements.
TEST(OneBasedStorage, FillAndCopy) {
  platform::OneBased<double, 23, 50, 100> t("PYDSP");
  t.fill(-0.0);
  EXPECT_TRUE(std::signbit(t(23, 50, 100)));
  t(1, 1, 1) = 2.0;
  platform::OneBased<double, 23, 50, 100> copy(t);
  copy(1, 1, 1) = 3.0;
  EXPECT_EQ(t(1, 1, 1), 2.0);
  EXPECT_EQ(copy(1, 1, 1), 3.0);
  EXPECT_TRUE(std::signbit(copy(2, 1, 1)));
  EXPECT_EQ(copy.name(), "PYDSP");

  // Assignment takes the elements (and a run-sized table's extents); each table keeps its own name.
  platform::OneBased<double, 23, 50, 100> other("QZSTR");
  other = t;
  EXPECT_EQ(other(1, 1, 1), 2.0);
  EXPECT_EQ(other.name(), "QZSTR");

  platform::OneBasedDynamic<std::int32_t, 2> d("SOURCE", 3, 2);
  d(3, 2) = 9;
  platform::OneBasedDynamic<std::int32_t, 2> moved("PILREC");
  moved = std::move(d);
  EXPECT_EQ(moved(3, 2), 9);
  EXPECT_EQ(moved.extent(0), 3);
  EXPECT_EQ(moved.extent(1), 2);
  EXPECT_EQ(moved.name(), "PILREC");
  platform::OneBasedDynamic<std::int32_t, 2> copied("COPY");
  copied = moved;
  EXPECT_EQ(copied(3, 2), 9);
  EXPECT_EQ(copied.size(), 6u);
}

// Elements that are not plain numbers start as T{} and reset to it.
TEST(OneBasedStorage, TextElementsStartAndResetBlank) {
  platform::OneBased<platform::FixedText<8>, 4, 2> t("NAMES");
  EXPECT_TRUE(t(4, 2).is_blank());
  t(4, 2) = "PILE";
  EXPECT_EQ(t(4, 2), "PILE");
  t.reset();
  EXPECT_TRUE(t(4, 2).is_blank());
}

}  // namespace

namespace {

// A plain record whose empty value is zero bytes, declared so below.
struct ZeroRecord {
  std::int32_t count = 0;
  std::int32_t code = 0;
  std::array<double, 3> values{};
  bool operator==(const ZeroRecord&) const = default;
};

}  // namespace

template <>
inline constexpr bool platform::zero_bytes_are_value<ZeroRecord> = true;

// A large table of such records lives in zero pages: every element reads as the empty record, a page no
// element of which was used is not taken, a copy owns its own elements and reset empties the table again.
TEST(OneBasedStorage, ZeroRecordTableTakesOnlyThePagesItUses) {
  using Table = platform::OneBased<ZeroRecord, 5000>;
  static_assert(Table::kSize * sizeof(ZeroRecord) >= platform::kMappedBytes);
  Table t("LVTAB");
  const long page = ::sysconf(_SC_PAGESIZE);
  const auto last = reinterpret_cast<std::uintptr_t>(&std::as_const(t).storage().back()) &
                    ~static_cast<std::uintptr_t>(page - 1);
  unsigned char in = 1;
  ASSERT_EQ(::mincore(reinterpret_cast<void*>(last), static_cast<std::size_t>(page), &in), 0);
  EXPECT_EQ(in & 1, 0) << "a fresh table's last page is taken";
  for (const ZeroRecord& r : std::as_const(t).storage()) ASSERT_EQ(r, ZeroRecord{});
  t(7) = ZeroRecord{3, -1, {0.5, -0.0, 2.0}};
  const Table copy = t;
  t.reset();
  for (const ZeroRecord& r : std::as_const(t).storage()) ASSERT_EQ(r, ZeroRecord{});
  EXPECT_EQ(copy(7), (ZeroRecord{3, -1, {0.5, -0.0, 2.0}}));
  EXPECT_EQ(copy(8), ZeroRecord{});
}

// Taking the pages of a block ahead of its writes changes no value, keeps what was written before, and
// leaves the pages beyond the block untaken, so a small run still touches only its own part of the table.
TEST(OneBasedStorage, PrepareTakesOnlyTheBlocksPages) {
  if (!testsupport::emulator().empty()) GTEST_SKIP() << "qemu-user takes no page on the storage's memory advice";
  platform::OneBased<double, 23, 50, 100> t("PYSTR");
  t(23, 2, 1) = 7.5;
  t.prepare(23, 3, 4);
  t.prepare(99, 0, 4);  // an empty block takes nothing
  const long page = ::sysconf(_SC_PAGESIZE);
  const auto resident = [&](const double* p) {
    const auto address = reinterpret_cast<std::uintptr_t>(p) & ~static_cast<std::uintptr_t>(page - 1);
    unsigned char in = 0;
    EXPECT_EQ(::mincore(reinterpret_cast<void*>(address), static_cast<std::size_t>(page), &in), 0);
    return (in & 1) != 0;
  };
  // Looked at before any read: reading a page never written maps it too.
  const std::span<const double> all = std::as_const(t).storage();
  EXPECT_TRUE(resident(&all[23 * 50 * 3 + 23 * 2]));  // element (1, 3, 4), inside the block
  EXPECT_FALSE(resident(&all[all.size() - 1]));       // element (23, 50, 100), never asked for
  for (std::int32_t nl = 1; nl <= 100; nl += 33) {
    for (std::int32_t nd = 1; nd <= 50; nd += 7) {
      for (std::int32_t j = 1; j <= 23; ++j) EXPECT_EQ(t(j, nd, nl), (j == 23 && nd == 2 && nl == 1) ? 7.5 : 0.0);
    }
  }
}

// A block taken whole (large pages where the system has them) keeps what was written before it, reads zero
// elsewhere, reaches the table's last element, and reads zero everywhere again after reset; the tables on
// either side of it are untouched by its writes.
TEST(OneBasedStorage, WholeBlockKeepsValuesAndResets) {
  using Curve = platform::OneBased<double, 23, 50, 100>;
  Curve before("PYSTR");
  Curve t("PYDSP");
  Curve after("TZSTR");
  t(7, 3, 2) = 1.25;
  t.prepare(23, 50, 100);
  before.prepare(23, 50, 100);
  after.prepare(23, 50, 100);
  EXPECT_EQ(t(7, 3, 2), 1.25);
  EXPECT_EQ(t(8, 3, 2), 0.0);
  for (std::int32_t nl = 1; nl <= 100; ++nl)
    for (std::int32_t nd = 1; nd <= 50; ++nd) t.column(nd, nl)[22] = nl + 0.5;
  EXPECT_EQ(t(23, 50, 100), 100.5);
  EXPECT_EQ(t(7, 3, 2), 1.25);
  for (const double v : std::as_const(before).storage()) ASSERT_EQ(v, 0.0);
  for (const double v : std::as_const(after).storage()) ASSERT_EQ(v, 0.0);
  t.reset();
  for (const double v : std::as_const(t).storage()) ASSERT_EQ(v, 0.0);
  t(23, 50, 100) = 2.0;
  EXPECT_EQ(t(23, 50, 100), 2.0);
}

namespace {

// Whether the small page holding *p is in memory (looked at before any read: reading maps a page too).
bool resident(const void* p) {
  const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto address = reinterpret_cast<std::uintptr_t>(p) & ~(page - 1);
  unsigned char in = 0;
  EXPECT_EQ(::mincore(reinterpret_cast<void*>(address), static_cast<std::size_t>(page), &in), 0);
  return (in & 1) != 0;
}

constexpr std::uintptr_t kUnit = platform::kLargeUnit;
std::uintptr_t unit_of(const void* p) { return reinterpret_cast<std::uintptr_t>(p) / kUnit; }

// Three tables of N doubles in shared pages (sizes that are no whole number of small pages, one larger
// than a large unit, one larger than a whole reserve): each keeps its values through its neighbours'
// writes, blocks taken whole, fills and resets; a reset gives the table zero everywhere again.
template <std::int32_t N>
void neighbours_stay_apart() {
  using Table = platform::OneBased<double, N>;
  platform::TablePages pages;
  Table a("PYSTR", pages);
  Table b("PYDSP", pages);
  Table c("TZSTR", pages);
  a(N) = 1.5;
  c(1) = 2.5;
  b.prepare(N);
  b.fill(-0.0);
  b(1) = 3.0;
  b(N) = 4.0;
  EXPECT_EQ(a(N), 1.5);
  EXPECT_EQ(a(1), 0.0);
  EXPECT_EQ(c(1), 2.5);
  EXPECT_EQ(c(2), 0.0);
  b.reset();
  for (const double v : std::as_const(b).storage()) {
    ASSERT_EQ(v, 0.0);
    ASSERT_FALSE(std::signbit(v));
  }
  EXPECT_EQ(a(N), 1.5);
  EXPECT_EQ(c(1), 2.5);
  a.reset();
  c.reset();
  EXPECT_EQ(a(N), 0.0);
  EXPECT_EQ(c(1), 0.0);
  b(N) = 5.0;
  EXPECT_EQ(b(N), 5.0);
}

TEST(OneBasedSharedPages, NeighboursStayApart) {
  neighbours_stay_apart<115000>();   // 920,000 bytes, as a slot table
  neighbours_stay_apart<300000>();   // 2.4 MB, more than a large unit
  neighbours_stay_apart<2200000>();  // 17.6 MB, more than a reserve
  neighbours_stay_apart<2500>();     // 20,000 bytes, as a count table
}

// Count-sized tables (20 KB) made in shared pages have pages of their own, back to back and untouched
// until written; a fill takes all of one table's pages and none of its neighbours'. A table below the
// shared threshold is kept as a plain array.
TEST(OneBasedSharedPages, CountTablesTakePagesOfTheirOwn) {
  using Count = platform::OneBased<std::int32_t, 50, 100>;
  static_assert(Count::size() * sizeof(std::int32_t) >= platform::kSharedMappedBytes);
  static_assert(Count::size() * sizeof(std::int32_t) < platform::kMappedBytes);
  platform::TablePages pages;
  Count a("NPY", pages);
  Count b("IPY0", pages);
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  const std::int32_t* const a0 = std::as_const(a).storage().data();
  const std::int32_t* const b0 = std::as_const(b).storage().data();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b0) - reinterpret_cast<std::uintptr_t>(a0),
            (Count::size() * sizeof(std::int32_t) + page - 1) / page * page);
  EXPECT_FALSE(resident(a0));
  EXPECT_FALSE(resident(b0));
  b.fill(12);
  EXPECT_TRUE(resident(b0));
  EXPECT_TRUE(resident(b0 + Count::size() - 1));
  EXPECT_FALSE(resident(a0));
  EXPECT_EQ(a(50, 100), 0);
  EXPECT_EQ(b(50, 100), 12);

  using Small = platform::OneBased<std::int32_t, 50, 20>;  // 4,000 bytes
  Small s("LAYCOD", pages);
  s(50, 20) = 7;
  EXPECT_EQ(s(50, 20), 7);
  EXPECT_EQ(a(1, 1), 0);
}

// Tables a run fills whole share large units: two slot-sized tables lie in one unit, and a third that
// would cross into the next unit starts there instead. A block taken in one table leaves the other
// tables' pages untaken, and a reset hands the pages the table used back.
TEST(OneBasedSharedPages, TablesShareUnitsAndTakeOnlyTheirOwnPages) {
  if (!testsupport::emulator().empty()) GTEST_SKIP() << "qemu-user takes no page on the storage's memory advice";
  using Curve = platform::OneBased<double, 23, 50, 100>;
  platform::TablePages pages;
  Curve a("PYSTR", pages);
  Curve b("PYDSP", pages);
  Curve c("TZSTR", pages);
  const double* const a0 = std::as_const(a).storage().data();
  const double* const b0 = std::as_const(b).storage().data();
  const double* const c0 = std::as_const(c).storage().data();
  EXPECT_EQ(unit_of(a0), unit_of(b0));
  EXPECT_EQ(unit_of(b0 + Curve::size() - 1), unit_of(b0));
  EXPECT_EQ(unit_of(c0), unit_of(c0 + Curve::size() - 1));
  EXPECT_NE(unit_of(c0), unit_of(a0));

  b.prepare(23, 2, 3);
  EXPECT_TRUE(resident(b0 + 23 * 50 * 2 + 23));  // element (1, 2, 3), inside the block
  EXPECT_FALSE(resident(b0 + Curve::size() - 1));
  EXPECT_FALSE(resident(a0));
  EXPECT_FALSE(resident(a0 + Curve::size() - 1));
  EXPECT_FALSE(resident(c0));
  b(1, 2, 3) = 6.0;
  b.reset();
  EXPECT_FALSE(resident(b0 + 23 * 50 * 2 + 23));
  EXPECT_EQ(b(1, 2, 3), 0.0);
}

// A table keeps its pages when the shared pages it was made in go first; a copy has pages of its own.
TEST(OneBasedSharedPages, TablesOutliveTheirSharedPages) {
  using Curve = platform::OneBased<double, 23, 50, 100>;
  auto pages = std::make_unique<platform::TablePages>();
  Curve a("PYSTR", *pages);
  a(23, 50, 100) = 1.0;
  Curve copy(a);
  pages.reset();
  a(1, 1, 1) = 2.0;
  copy(1, 1, 1) = 3.0;
  EXPECT_EQ(a(23, 50, 100), 1.0);
  EXPECT_EQ(a(1, 1, 1), 2.0);
  EXPECT_EQ(copy(23, 50, 100), 1.0);
  EXPECT_EQ(copy(1, 1, 1), 3.0);
}

}  // namespace
