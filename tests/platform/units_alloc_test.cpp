// The record layer's own heap use: none per record in the steady state of gathered output, and a close
// that needs none when no memory is left. This program replaces the operator new of the process (it counts
// every allocation, and refuses them while a test asks it to), so it holds no other tests.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "platform/format.hpp"
#include "platform/units.hpp"
#include "tests/support/test_support.hpp"

namespace {
std::atomic<long> g_allocations{0};
std::atomic<bool> g_refuse{false};  // every allocation throws std::bad_alloc, as when memory has run out
}  // namespace

// The replacements below pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (g_refuse.load(std::memory_order_relaxed)) throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using platform::Form;
using platform::IoContext;
using platform::IoOp;
using platform::OpenRequest;
using platform::OutItem;

long allocations() { return g_allocations.load(std::memory_order_relaxed); }

class UnitsAllocationTest : public testing::Test {
 protected:
  void SetUp() override {
    OpenRequest r;
    r.path = dir.file("OUT.LIS");
    r.status = "NEW";
    ASSERT_EQ(io.open(10, r), 0);
    r.path = dir.file("OUT.BIN");
    r.form = Form::Unformatted;
    ASSERT_EQ(io.open(11, r), 0);
  }
  testsupport::TempDir dir;
  IoContext io;
  // Enough records for many blocks of each file.
  static constexpr int kRecords = 20000;
};

TEST_F(UnitsAllocationTest, LinesAndUnformattedRecordsAllocateNothing) {
  const std::string line(87, 'L');
  const std::vector<double> values(40, 2.5);
  const auto bytes = std::as_bytes(std::span(values));
  ASSERT_EQ(io.write_line(10, line), 0);  // the first write of a unit makes its buffer
  ASSERT_EQ(io.write_record(11, bytes), 0);
  const long before = allocations();
  for (int k = 0; k < kRecords; ++k) {
    ASSERT_EQ(io.write_line(10, std::string_view(line).substr(0, static_cast<std::size_t>(k % 88))), 0);
    ASSERT_EQ(io.write_record(11, bytes.first(static_cast<std::size_t>(k % 41) * 8)), 0);
  }
  EXPECT_EQ(allocations() - before, 0);
  ASSERT_EQ(io.close(10), 0);
  ASSERT_EQ(io.close(11), 0);
  EXPECT_GT(testsupport::read_file(dir.file("OUT.LIS")).size(), 10 * IoContext::kWriteBlock);
}

// A sink that takes the records and keeps nothing: what the format engine costs by itself.
class DiscardingSink final : public platform::RecordSink {
 public:
  std::int32_t record(std::string_view) override { return 0; }
};

// A formatted line through write_fmt adds no allocation of the record layer to those of the format engine
// making the same records into a sink that keeps nothing (none once the engine builds its records in the
// reused work text alone).
TEST_F(UnitsAllocationTest, FormattedLinesAddNothingToTheEngine) {
  constexpr std::string_view kLayout = "(1X,'LAYER',I5,1P,6E12.4,2X,A)";
  const std::vector<OutItem> items = {OutItem::integer(17), OutItem::real(1.5),  OutItem::real(-2.25e-3),
                                      OutItem::real(3e10),  OutItem::real(0.0),  OutItem::real(7.125),
                                      OutItem::real(-1e-300), OutItem::text("SAND")};
  ASSERT_EQ(io.write_fmt(10, kLayout, items), 0);  // the layout is parsed once, the buffer made
  std::int32_t st = 0;
  const platform::Layout* layout = io.formats().get(kLayout, st);
  ASSERT_NE(layout, nullptr);
  DiscardingSink sink;
  std::string work;
  ASSERT_EQ(platform::format_output(*layout, items, sink, work), 0);

  long before = allocations();
  for (int k = 0; k < kRecords; ++k) ASSERT_EQ(platform::format_output(*layout, items, sink, work), 0);
  const long engine = allocations() - before;
  before = allocations();
  for (int k = 0; k < kRecords; ++k) ASSERT_EQ(io.write_fmt(10, kLayout, items), 0);
  const long through_unit = allocations() - before;
  EXPECT_EQ(through_unit, engine);
  RecordProperty("engine_allocations_per_line", std::to_string(engine / kRecords));
  ASSERT_EQ(io.close(10), 0);
  const auto lines = testsupport::read_lines(dir.file("OUT.LIS"));
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecords + 1));
  EXPECT_EQ(lines.back(), platform::format_line(kLayout, items));
}

// A block lost while no memory is left (the copy of the unit's path finds none): the close reports the
// block's status, releases the descriptor and does not throw, and the run keeps the block's unit and
// status without the path; an IoContext that goes while no memory is left releases its units' descriptors
// as well.
TEST_F(UnitsAllocationTest, CloseWithoutMemoryStillReportsTheLostBlock) {
  ASSERT_EQ(io.write_line(10, "a line"), 0);
  ASSERT_GT(dir.file("OUT.LIS").size(), std::string().capacity());  // the path's copy asks for memory
  io.fail_after(IoOp::BlockWrite, 1, ENOSPC);
  const int fd = io.descriptor(10);
  g_refuse = true;
  const std::int32_t st = io.close(10);
  g_refuse = false;
  EXPECT_EQ(st, platform::iostat::kNoSpace);
  EXPECT_FALSE(io.is_open(10));
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
  const platform::LostBlock lost = io.close_all();
  EXPECT_EQ(lost.unit, 10);
  EXPECT_EQ(lost.status, platform::iostat::kNoSpace);
  EXPECT_EQ(lost.path, "");

  auto other = std::make_unique<IoContext>();
  OpenRequest r;
  r.path = dir.file("OTHER.LIS");
  r.status = "NEW";
  ASSERT_EQ(other->open(12, r), 0);
  ASSERT_EQ(other->write_line(12, "a line"), 0);
  other->fail_after(IoOp::BlockWrite, 1, ENOSPC);
  const int other_fd = other->descriptor(12);
  g_refuse = true;
  other.reset();
  g_refuse = false;
  EXPECT_EQ(::fcntl(other_fd, F_GETFD), -1);
}

}  // namespace
