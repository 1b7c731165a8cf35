// The per-record path of the unit layer's sequential writes against the format engine alone, on the
// listing row "(I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,E11.3)" and on an unformatted record of the soil
// file's size (736 bytes).
//
// The cases:
// - BM_UnitFormattedRow: IoContext::write of an integer and six reals to a gathered unit connected to
//   /dev/null (so the system's side of a block costs next to nothing and the time is the record layer's
//   and the engine's);
// - BM_EngineRowBaseline: the same row through the same parsed layout into a plain area in memory: the
//   engine's share of the row;
// - BM_UnitUnformattedRecord: IoContext::write_record of 736 bytes to a gathered unformatted unit on
//   /dev/null;
// - BM_MemcpyRecordBaseline: the same 736 bytes and their two length words copied into a 64 KiB buffer
//   that starts over when full.
//
// After the table, "ratio unit/engine (row)" is the time of a row through the unit over the time of the
// engine alone, and "ratio unit/memcpy (record)" the same for the unformatted record (bench/ratio_reporter.hpp).
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "platform/format.hpp"
#include "platform/units.hpp"

namespace {

constexpr std::string_view kRow = "(I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,E11.3)";
constexpr std::int32_t kUnit = 21;

constexpr std::array<std::array<double, 6>, 4> kValues{{
    {1234.5678, -0.00123456, 6.02214076e23, 0.0, -98765.4321, 3.14159265358979},
    {0.30480001, 101.325, -2.71828182845905, 9.80665, 1.0e-7 * 3.3, -45.678901},
    {2.1e8, 8.1e7, 3.55e5, 78.5, 1.2e-5, 0.0508},
    {-0.0191, 0.0191, -1.0e3 * 2.000001, 12.0 / 7.0, 1.0 / 3.0, -2.0 / 3.0},
}};

bool open_null(platform::IoContext& io, platform::Form form) {
  platform::OpenRequest rq;
  rq.path = "/dev/null";
  rq.status = "OLD";
  rq.form = form;
  return io.open(kUnit, rq) == 0;
}

void BM_UnitFormattedRow(benchmark::State& state) {
  platform::IoContext io;
  if (!open_null(io, platform::Form::Formatted)) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::int32_t k = 0;
  for (auto _ : state) {
    const auto& v = kValues[static_cast<std::size_t>(k) & 3u];
    const std::int32_t st = io.write(kUnit, kRow, k, v[0], v[1], v[2], v[3], v[4], v[5]);
    benchmark::DoNotOptimize(st);
    ++k;
  }
}

// A plain area: the record is made in a buffer that starts over for each record.
class MemoryArea final : public platform::RecordArea {
 public:
  std::span<char> room(std::size_t size, std::size_t /*kept*/) override {
    if (buffer_.size() < size) buffer_.resize(size);
    return buffer_;
  }
  std::int32_t done(std::size_t length) override {
    benchmark::DoNotOptimize(buffer_.data());
    benchmark::DoNotOptimize(length);
    return 0;
  }

 private:
  std::vector<char> buffer_ = std::vector<char>(4096);
};

void BM_EngineRowBaseline(benchmark::State& state) {
  std::int32_t st = 0;
  const auto parsed = platform::Layout::parse(kRow, st);
  MemoryArea area;
  std::int32_t k = 0;
  for (auto _ : state) {
    const auto& v = kValues[static_cast<std::size_t>(k) & 3u];
    const auto items = platform::out_items(k, v[0], v[1], v[2], v[3], v[4], v[5]);
    st = platform::format_output(*parsed, items, area);
    benchmark::DoNotOptimize(st);
    ++k;
  }
}

constexpr std::size_t kRecordBytes = 736;

void BM_UnitUnformattedRecord(benchmark::State& state) {
  platform::IoContext io;
  if (!open_null(io, platform::Form::Unformatted)) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  std::array<std::byte, kRecordBytes> record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::byte>(i * 7);
  for (auto _ : state) {
    const std::int32_t st = io.write_record(kUnit, record);
    benchmark::DoNotOptimize(st);
  }
}

void BM_MemcpyRecordBaseline(benchmark::State& state) {
  std::vector<char> block(platform::IoContext::kWriteBlock + 4096);
  std::array<std::byte, kRecordBytes> record{};
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<std::byte>(i * 7);
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + kRecordBytes + 8 > platform::IoContext::kWriteBlock) at = 0;
    const std::uint32_t n = kRecordBytes;
    std::memcpy(block.data() + at, &n, 4);
    std::memcpy(block.data() + at + 4, record.data(), kRecordBytes);
    std::memcpy(block.data() + at + 4 + kRecordBytes, &n, 4);
    at += kRecordBytes + 8;
    benchmark::DoNotOptimize(block.data());
    benchmark::ClobberMemory();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  flags.apply(benchmark::RegisterBenchmark("BM_UnitFormattedRow", BM_UnitFormattedRow));
  flags.apply(benchmark::RegisterBenchmark("BM_EngineRowBaseline", BM_EngineRowBaseline));
  flags.apply(benchmark::RegisterBenchmark("BM_UnitUnformattedRecord", BM_UnitUnformattedRecord));
  flags.apply(benchmark::RegisterBenchmark("BM_MemcpyRecordBaseline", BM_MemcpyRecordBaseline));

  benchratio::RatioReporter reporter(
      flags, {{"unit/engine (row)", "BM_UnitFormattedRow", "BM_EngineRowBaseline"},
              {"unit/memcpy (record)", "BM_UnitUnformattedRecord", "BM_MemcpyRecordBaseline"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
