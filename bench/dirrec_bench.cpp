// DIRREC on 1024-byte records against raw pread/pwrite on the same file, in one run.
// After the table: "ratio DIRREC/raw pread+pwrite", the median over repetitions of the direct-record
// routine's time per write-and-read divided by the raw system calls' time in the same repetition, with its
// minimum and maximum (bench/ratio_reporter.hpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "bench/ratio_reporter.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"

namespace {

constexpr std::int32_t kWords = 256;  // 1024-byte records
constexpr std::int32_t kRecords = 4096;
constexpr std::int32_t kUnit = 30;

struct BenchFile : bench::BenchDir {
  BenchFile() : bench::BenchDir("dirrec-bench") {}
  std::string path() const { return dir + "/BENCH.DAT"; }
};

std::int64_t next_record(std::int64_t& i) { return (i++ * 1031) % kRecords + 1; }  // a spread of records

void BM_DirrecWriteRead(benchmark::State& state) {
  BenchFile f;
  auto fc = std::make_unique<frame::FrameContext>();
  std::int32_t st = 0;
  frame::OPNDIR(*fc, kUnit, f.dir + "/", "BENCH", ".DAT", "NEW", kWords, "UNFORMATTED", st);
  if (st != 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<std::byte> buf(4 * kWords, std::byte{5});
  std::int64_t i = 0;
  for (auto _ : state) {
    const auto rec = static_cast<std::int32_t>(next_record(i));
    frame::DIRREC(*fc, 'W', kUnit, rec, buf, kWords, st);
    frame::DIRREC(*fc, 'R', kUnit, rec, buf, kWords, st);
    benchmark::DoNotOptimize(buf.data());
  }
  frame::CLODIR(*fc, kUnit, st);
  state.SetItemsProcessed(state.iterations() * 2);
}

void BM_RawPwritePread(benchmark::State& state) {
  BenchFile f;
  const int fd = ::open(f.path().c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<std::byte> buf(4 * kWords, std::byte{5});
  std::int64_t i = 0;
  for (auto _ : state) {
    const off_t at = static_cast<off_t>((next_record(i) - 1) * 4 * kWords);
    benchmark::DoNotOptimize(::pwrite(fd, buf.data(), buf.size(), at));
    benchmark::DoNotOptimize(::pread(fd, buf.data(), buf.size(), at));
  }
  ::close(fd);
  state.SetItemsProcessed(state.iterations() * 2);
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  flags.apply(benchmark::RegisterBenchmark("BM_DirrecWriteRead", BM_DirrecWriteRead));
  flags.apply(benchmark::RegisterBenchmark("BM_RawPwritePread", BM_RawPwritePread));
  benchratio::RatioReporter reporter(
      flags, {{"DIRREC/raw pread+pwrite (1024-byte record)", "BM_DirrecWriteRead", "BM_RawPwritePread"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
