// IOUT00 / IINP00 against raw pwrite / pread of the same bytes, in one run, on a 64 MiB file, for sectors
// of 1024 and 16384 words. Each iteration moves one sector at a position spread over the whole file; the
// raw calls use a file made and filled the same way, through its descriptor.
// After the table: "ratio raw pwrite/IOUT00 (1024 words)" and its kin, the median over repetitions of the
// raw system call's time divided by the library routine's time in the same repetition (1.0: no cost of
// the layer; the layer is meant to stay at or above 0.95), with minimum and maximum
// (bench/ratio_reporter.hpp).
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
#include "feldok/files/basic_io.hpp"
#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"

namespace {

constexpr std::int64_t kFileWords = 8 * 1024 * 1024;  // 64 MiB
constexpr std::int64_t kIndt = 1;

struct BenchDir : bench::BenchDir {
  BenchDir() : bench::BenchDir("direct-io-bench") {}
  std::string path() const { return dir + "/BENCH.JXD"; }
};

// The sector of iteration i: a spread over the file's sectors.
std::int64_t sector_of(std::int64_t& i, std::int64_t sectors) { return (i++ * 1031) % sectors; }

std::vector<std::int64_t> filled(std::int64_t words) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(words));
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = static_cast<std::int64_t>(k * 2654435761u);
  return w;
}

// A library with one NEW direct-access file of 64 MiB in packet 1, written once in full.
struct Library {
  BenchDir d;
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> fs = std::make_unique<feldok::FileSystemContext>(*fc);
  bool ok = false;

  explicit Library(std::int64_t nws) {
    fs->IPSWMD = -1;
    fs->LENGT = 100;
    feldok::lay_out_file_area(*fs);
    std::int64_t mx = 0, istat = feldok::kIstatNew;
    if (feldok::ICAT00(*fs, kIndt, nws, mx, 22, d.path(), istat, feldok::kDirectAccess) != 0) return;
    auto data = filled(nws);
    for (std::int64_t at = 0; at < kFileWords; at += nws)
      if (feldok::IOUT00(*fs, kIndt, nws, data, at, kIndt) != nws) return;
    ok = true;
  }
  ~Library() {
    if (ok) feldok::ICLU00(*fs, kIndt, 0);
  }
};

// The raw calls go to a library's file too, through its handle (the file descriptor), so that both sides
// meet the same file in the same state and the ratio shows the layer's own cost.
struct RawFile {
  Library lib;
  int fd = -1;
  explicit RawFile(std::int64_t nws) : lib(nws) {
    if (lib.ok) fd = static_cast<int>(feldok::packet_word(*lib.fs, kIndt, feldok::packet::kHandle));
  }
};

void BM_Iout(benchmark::State& state) {
  const std::int64_t nws = state.range(0);
  Library lib(nws);
  if (!lib.ok) {
    state.SkipWithError("open or fill failed");
    return;
  }
  auto data = filled(nws);
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::int64_t at = sector_of(i, kFileWords / nws) * nws;
    if (feldok::IOUT00(*lib.fs, kIndt, nws, data, at, kIndt) != nws) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * 8 * nws);
}

void BM_RawPwrite(benchmark::State& state) {
  const std::int64_t nws = state.range(0);
  RawFile f(nws);
  if (f.fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  auto data = filled(nws);
  const auto bytes = static_cast<std::size_t>(8 * nws);
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::int64_t at = sector_of(i, kFileWords / nws) * nws;
    if (::pwrite(f.fd, data.data(), bytes, static_cast<off_t>(8 * at)) != static_cast<ssize_t>(bytes))
      state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * 8 * nws);
}

void BM_Iinp(benchmark::State& state) {
  const std::int64_t nws = state.range(0);
  Library lib(nws);
  if (!lib.ok) {
    state.SkipWithError("open or fill failed");
    return;
  }
  std::vector<std::int64_t> data(static_cast<std::size_t>(nws));
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::int64_t at = sector_of(i, kFileWords / nws) * nws;
    if (feldok::IINP00(*lib.fs, kIndt, nws, data, at, kIndt) != nws) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * 8 * nws);
}

void BM_RawPread(benchmark::State& state) {
  const std::int64_t nws = state.range(0);
  RawFile f(nws);
  if (f.fd < 0) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<std::int64_t> data(static_cast<std::size_t>(nws));
  const auto bytes = static_cast<std::size_t>(8 * nws);
  std::int64_t i = 0;
  for (auto _ : state) {
    const std::int64_t at = sector_of(i, kFileWords / nws) * nws;
    if (::pread(f.fd, data.data(), bytes, static_cast<off_t>(8 * at)) != static_cast<ssize_t>(bytes))
      state.SkipWithError("read failed");
    benchmark::DoNotOptimize(data.data());
  }
  state.SetBytesProcessed(state.iterations() * 8 * nws);
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  flags.apply(benchmark::RegisterBenchmark("BM_Iout", BM_Iout)->Arg(1024)->Arg(16384));
  flags.apply(benchmark::RegisterBenchmark("BM_RawPwrite", BM_RawPwrite)->Arg(1024)->Arg(16384));
  flags.apply(benchmark::RegisterBenchmark("BM_Iinp", BM_Iinp)->Arg(1024)->Arg(16384));
  flags.apply(benchmark::RegisterBenchmark("BM_RawPread", BM_RawPread)->Arg(1024)->Arg(16384));
  std::vector<benchratio::RatioSpec> ratios;
  for (const std::string n : {"1024", "16384"}) {
    ratios.push_back({"raw pwrite/IOUT00 (" + n + " words)", "BM_RawPwrite/" + n, "BM_Iout/" + n});
    ratios.push_back({"raw pread/IINP00 (" + n + " words)", "BM_RawPread/" + n, "BM_Iinp/" + n});
  }
  benchratio::RatioReporter reporter(flags, std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
