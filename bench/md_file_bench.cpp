// The MD-file routines against the raw system calls, in one run.
// Writing: each iteration opens a NEW MD-file (not timed), writes 64 MiB with MAWT02 calls of 1, 64,
// 1024 or 20000 words and closes it with MACL02(0), which writes back the pool and commits the file; the
// baseline writes the same 64 MiB to a new file with pwrite calls of 8 KiB or 128 KiB, then fsync and
// close.
// Reading: one 64 MiB MD-file, open for the whole benchmark; each iteration reads 1024 words with MARD02
// in order or at random block positions within a region of half or twice the pool's size (half: every
// block is held by the pool after the first pass; twice: most reads miss); the baseline preads 8 KiB the
// same way from a raw file of the same bytes. A one-word MARD02 at random within half the pool shows the
// cost of a hit.
// After the table: "ratio raw/MAWT02 ..." and its kin, the median over repetitions of the raw calls' time
// divided by the routine's time for the same bytes (1.0: as fast as the raw calls; the aims are at least
// 0.6 for 1024-word calls against 8 KiB pwrites and 0.9 for 20000-word calls against 128 KiB pwrites), with
// minimum and maximum (bench/ratio_reporter.hpp).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "bench/md_file_setup.hpp"
#include "bench/ratio_reporter.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/system_start.hpp"
#include "frame/frame_context.hpp"

namespace {

constexpr std::int64_t kFileWords = 8 * 1024 * 1024;  // 64 MiB
constexpr std::int64_t kBlock = 1024;

bench::BenchDir& bench_dir() {
  static bench::BenchDir d("md-file-bench");  // one directory for the program's run
  return d;
}

std::vector<std::int64_t> filled(std::int64_t words) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(words));
  for (std::size_t k = 0; k < w.size(); ++k) w[k] = static_cast<std::int64_t>(k * 2654435761u);
  return w;
}

// A started library (defaults: 1024-word buffers in a file area of 1000000 words) with MD-file 1 opened
// by MAOP02 under `name` with `status`.
struct Library {
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> fs = std::make_unique<feldok::FileSystemContext>(*fc);
  bool ok = false;

  Library(const std::string& name, const char* status) {
    fs->IPSWAL = -1;
    fs->IPSWMD = -1;
    std::int64_t ncda = 10, nmdf = 1, nsf = 0, nwr = 0;
    std::vector<std::int64_t> mnwsr, mnws{1}, mcdfu{0, 0}, mmdfu{0}, msfu;
    feldok::OPEN00(*fs, ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
    if (fs->IERR != 0) return;
    ok = bench::open_md_file(*fs, name, status, 1, 41);
  }
  std::int64_t pool_words() const { return fs->start.NBUF * fs->NWR; }
};

// Data words begin behind the file's control packets, at the second block.
constexpr std::int64_t kFirstData = kBlock + 1;

void BM_Mawt(benchmark::State& state) {
  const std::int64_t nw = state.range(0);
  const auto data = filled(20000);
  const std::string name = bench_dir().dir + "/WRITE.JXD";
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(name + ".bak");
    auto lib = std::make_unique<Library>(name, "NEW");
    if (!lib->ok) {
      state.SkipWithError("open failed");
      return;
    }
    state.ResumeTiming();
    std::int64_t ipt = kFirstData;
    const std::span<const std::int64_t> a(data.data(), static_cast<std::size_t>(nw));
    for (std::int64_t left = kFileWords; left > 0; left -= nw) feldok::MAWT02(*lib->fs, 1, ipt, nw, a);
    feldok::MACL02(*lib->fs, 0);
    if (lib->fs->IERR != 0) state.SkipWithError("write or close failed");
  }
  state.SetBytesProcessed(state.iterations() * 8 * kFileWords);
}

void BM_RawPwrite(benchmark::State& state) {
  const std::int64_t nw = state.range(0);
  const auto data = filled(nw);
  const std::string name = bench_dir().dir + "/RAW.DAT";
  const auto bytes = static_cast<std::size_t>(8 * nw);
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = bench::new_raw_file(name);
    if (fd < 0) {
      state.SkipWithError("open failed");
      return;
    }
    state.ResumeTiming();
    off_t at = 8 * kFirstData;
    for (std::int64_t left = kFileWords; left > 0; left -= nw, at += static_cast<off_t>(bytes))
      if (::pwrite(fd, data.data(), bytes, at) != static_cast<ssize_t>(bytes)) state.SkipWithError("write failed");
    if (::fsync(fd) != 0 || ::close(fd) != 0) state.SkipWithError("close failed");
  }
  state.SetBytesProcessed(state.iterations() * 8 * kFileWords);
}

// The read side: one MD-file of 64 MiB (written once) and a raw file of the same bytes.
struct ReadFiles {
  std::unique_ptr<Library> lib;
  int fd = -1;
  bool ok = false;
  ReadFiles() {
    const std::string name = bench_dir().dir + "/READ.JXD";
    std::filesystem::remove(name);
    {
      Library w(name, "NEW");
      if (!w.ok) return;
      const auto data = filled(20000);
      std::int64_t ipt = kFirstData;
      for (std::int64_t left = kFileWords; left > 0; left -= 16384) feldok::MAWT02(*w.fs, 1, ipt, 16384, data);
      feldok::MACL02(*w.fs, 0);
      if (w.fs->IERR != 0) return;
    }
    lib = std::make_unique<Library>(name, "OLD");
    fd = ::open(name.c_str(), O_RDONLY);
    ok = lib->ok && fd >= 0;
  }
  ~ReadFiles() {
    if (fd >= 0) ::close(fd);
  }
};

ReadFiles& read_files() {
  static ReadFiles f;
  return f;
}

// Block k of the region of `region` words in the pattern of range(1): 0 in order, 1 at random.
struct Pattern {
  std::int64_t blocks;
  bool random;
  std::int64_t next = 0;
  std::mt19937_64 rng{12345};
  std::int64_t block() {
    if (random) return static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(blocks));
    const std::int64_t b = next;
    next = (next + 1) % blocks;
    return b;
  }
};

// range(0): the region in half pools (1: half the pool, 4: twice the pool); range(1): 0 in order, 1 random.
std::int64_t region_words(const ReadFiles& f, std::int64_t halves) {
  return std::min(f.lib->pool_words() * halves / 2, kFileWords) / kBlock * kBlock;
}

void BM_Mard(benchmark::State& state) {
  ReadFiles& f = read_files();
  if (!f.ok) {
    state.SkipWithError("files not made");
    return;
  }
  Pattern pat{region_words(f, state.range(0)) / kBlock, state.range(1) == 1};
  std::vector<std::int64_t> a(kBlock);
  for (auto _ : state) {
    std::int64_t ipt = kFirstData + pat.block() * kBlock;
    feldok::MARD02(*f.lib->fs, 1, ipt, kBlock, a);
    benchmark::DoNotOptimize(a.data());
  }
  if (f.lib->fs->IERR != 0) state.SkipWithError("read failed");
  state.SetBytesProcessed(state.iterations() * 8 * kBlock);
}

void BM_RawPread(benchmark::State& state) {
  ReadFiles& f = read_files();
  if (!f.ok) {
    state.SkipWithError("files not made");
    return;
  }
  Pattern pat{region_words(f, state.range(0)) / kBlock, state.range(1) == 1};
  std::vector<std::int64_t> a(kBlock);
  for (auto _ : state) {
    const off_t at = 8 * (kFirstData - 1 + pat.block() * kBlock);
    if (::pread(f.fd, a.data(), 8 * kBlock, at) != 8 * kBlock) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(a.data());
  }
  state.SetBytesProcessed(state.iterations() * 8 * kBlock);
}

// One word at random within half the pool: a hit after the first pass.
void BM_MardWordHit(benchmark::State& state) {
  ReadFiles& f = read_files();
  if (!f.ok) {
    state.SkipWithError("files not made");
    return;
  }
  const std::int64_t region = region_words(f, 1);
  std::vector<std::int64_t> warm(kBlock);
  for (std::int64_t ipt = kFirstData; ipt < kFirstData + region;) feldok::MARD02(*f.lib->fs, 1, ipt, kBlock, warm);
  std::mt19937_64 rng(777);
  std::array<std::int64_t, 1> a{};
  for (auto _ : state) {
    std::int64_t ipt = kFirstData + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(region));
    feldok::MARD02(*f.lib->fs, 1, ipt, 1, a);
    benchmark::DoNotOptimize(a[0]);
  }
  if (f.lib->fs->IERR != 0) state.SkipWithError("read failed");
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto whole_file = [&flags](benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    flags.apply(b);
  };
  whole_file(benchmark::RegisterBenchmark("BM_Mawt", BM_Mawt)->Arg(1)->Arg(64)->Arg(1024)->Arg(20000));
  whole_file(benchmark::RegisterBenchmark("BM_RawPwrite", BM_RawPwrite)->Arg(1024)->Arg(16384));
  for (auto* b : {benchmark::RegisterBenchmark("BM_Mard", BM_Mard), benchmark::RegisterBenchmark("BM_RawPread", BM_RawPread)}) {
    b->Args({1, 0})->Args({1, 1})->Args({4, 0})->Args({4, 1})->Repetitions(3);
    flags.apply(b);
  }
  flags.apply(benchmark::RegisterBenchmark("BM_MardWordHit", BM_MardWordHit)->Repetitions(3));

  std::vector<benchratio::RatioSpec> ratios;
  for (const std::string n : {"1", "64", "1024"})
    ratios.push_back({"raw pwrite 8 KiB/MAWT02 " + n + " words", "BM_RawPwrite/1024/iterations:1/repeats:3/real_time",
                      "BM_Mawt/" + n + "/iterations:1/repeats:3/real_time"});
  ratios.push_back({"raw pwrite 128 KiB/MAWT02 20000 words", "BM_RawPwrite/16384/iterations:1/repeats:3/real_time",
                    "BM_Mawt/20000/iterations:1/repeats:3/real_time"});
  for (const auto& [args, label] : std::vector<std::pair<std::string, std::string>>{
           {"1/0", "half the pool, in order"}, {"1/1", "half the pool, random"},
           {"4/0", "twice the pool, in order"}, {"4/1", "twice the pool, random"}}) {
    ratios.push_back({"raw pread 8 KiB/MARD02 1024 words, " + label, "BM_RawPread/" + args + "/repeats:3",
                      "BM_Mard/" + args + "/repeats:3"});
  }
  benchratio::RatioReporter reporter(flags, std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
