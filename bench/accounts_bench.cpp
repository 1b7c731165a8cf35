// Records placed through an allocation account against the raw system calls, and the account's own cost as
// its free list grows, in one run.
// Records: each iteration starts a library (the toolkit's 1024-word buffers, not timed), opens a NEW
// MD-file with an account as the toolkit does (block-size option 1: sectors of one word) and, timed, places 10^5 records of 1 to 300 values (IAMD03, MAWT02 and the record's
// pointer entered in a CD-array with NCDW01), reads every record back (ICDR00 for its pointer, MARD02) and
// closes everything with MACL02(0). The baseline pwrites the same bytes at the same offsets of a new file
// (pointers kept in memory), preads them back, fsyncs and closes.
// Allocations: 10^5 random IAMI03 and REMI03 calls of 1 to 64 sectors (of 1024 words: the file is opened
// with block size 1024) on one file, nothing written into the areas (about 55 per cent
// allocations, so that the file grows and its free list with it), timed per tenth; after the table the
// nanoseconds per call of each tenth with the number of free areas at its end, and the free-list steps
// per allocation: the entries and blocks a first-fit look-up passes, counted by the benchmark in a second
// run of the same calls that reads the list (ICDR00 on CD-array 10) before each allocation.
// The buffer-chain steps of the pool's own look-ups cannot be counted from outside: the pool keeps only
// its last operation (fs.trace), no counter, and this benchmark does not change the library.
// "ratio raw/accounts ...": the raw calls' time divided by the library's for the same bytes (1.0: as fast).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "bench/md_file_setup.hpp"
#include "bench/ratio_reporter.hpp"
#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/system_start.hpp"
#include "frame/frame_context.hpp"

namespace {

constexpr std::int64_t kRecords = 100000;
constexpr std::int64_t kNWR = 1024;
constexpr std::int64_t kPointers = 11;  // CD-array of the record pointers
constexpr std::int64_t kOps = 100000;
constexpr int kTenths = 10;

bench::BenchDir& bench_dir() {
  static bench::BenchDir d("accounts-bench");  // one directory for the program's run
  return d;
}

// The record sizes and values of every iteration.
std::vector<std::int64_t> record_sizes() {
  std::mt19937_64 rng(4711);
  std::vector<std::int64_t> n(static_cast<std::size_t>(kRecords));
  for (auto& x : n) x = static_cast<std::int64_t>(rng() % 300) + 1;
  return n;
}
std::vector<std::int64_t> values() {
  std::vector<std::int64_t> v(300);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<std::int64_t>(k * 2654435761u);
  return v;
}

// A started library with 50 CD-arrays on their files and MD-file 1 opened NEW with an account.
struct Library {
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> fs = std::make_unique<feldok::FileSystemContext>(*fc);
  bool ok = false;
  // nws: the block-size option of the file (1: the buffer size, sectors of one word).
  Library(const std::string& name, std::int64_t nws) {
    fs->IPSWAL = -1;
    fs->IPSWMD = -1;
    fs->IPSWCD = -1;
    std::int64_t ncda = 50, nmdf = 1, nsf = 0, nwr = kNWR;
    std::vector<std::int64_t> mnwsr, mnws{1}, mcdfu{20, 21}, mmdfu{0}, msfu;
    feldok::OPEN00(*fs, ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
    if (fs->IERR != 0) return;
    ok = bench::open_md_file(*fs, name, "NEW", nws, 22);
  }
};

void BM_AccountRecords(benchmark::State& state) {
  const auto sizes = record_sizes();
  const auto v = values();
  const std::string name = bench_dir().dir + "/RECORDS.JXD";
  std::vector<std::int64_t> a(300);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(name);
    std::filesystem::remove(name + ".bak");
    auto lib = std::make_unique<Library>(name, 1);
    if (!lib->ok) {
      state.SkipWithError("start or open failed");
      return;
    }
    feldok::FileSystemContext& fs = *lib->fs;
    state.ResumeTiming();
    std::int64_t entry = 1;
    for (const std::int64_t n : sizes) {
      std::int64_t f = 1;
      std::int64_t p = feldok::IAMD03(fs, f, n);
      const std::array<std::int64_t, 1> ptr{p};
      feldok::MAWT02(fs, 1, p, n, std::span<const std::int64_t>(v.data(), static_cast<std::size_t>(n)));
      feldok::NCDW01(fs, kPointers, entry, 1, ptr);
    }
    for (std::int64_t k = 0; k < kRecords; ++k) {
      std::int64_t p = feldok::ICDR00(fs, kPointers, k + 1);
      const std::int64_t n = sizes[static_cast<std::size_t>(k)];
      feldok::MARD02(fs, 1, p, n, std::span<std::int64_t>(a.data(), static_cast<std::size_t>(n)));
      benchmark::DoNotOptimize(a.data());
    }
    const bool failed = fs.IERR != 0;
    feldok::MACL02(fs, 0);
    if (failed || fs.IERR != 0) state.SkipWithError("a library call failed");
  }
}

void BM_RawRecords(benchmark::State& state) {
  const auto sizes = record_sizes();
  const auto v = values();
  const std::string name = bench_dir().dir + "/RAW.DAT";
  std::vector<std::int64_t> a(300);
  for (auto _ : state) {
    state.PauseTiming();
    const int fd = bench::new_raw_file(name);
    if (fd < 0) {
      state.SkipWithError("open failed");
      return;
    }
    state.ResumeTiming();
    std::vector<std::int64_t> pointers;
    pointers.reserve(sizes.size());
    std::int64_t next = kNWR + 1;  // the layout the account gives: one record after the other behind block 1
    for (const std::int64_t n : sizes) {
      pointers.push_back(next);
      const auto bytes = static_cast<std::size_t>(8 * n);
      if (::pwrite(fd, v.data(), bytes, 8 * (next - 1)) != static_cast<ssize_t>(bytes)) state.SkipWithError("write");
      next += n;
    }
    for (std::int64_t k = 0; k < kRecords; ++k) {
      const auto bytes = static_cast<std::size_t>(8 * sizes[static_cast<std::size_t>(k)]);
      if (::pread(fd, a.data(), bytes, 8 * (pointers[static_cast<std::size_t>(k)] - 1)) != static_cast<ssize_t>(bytes))
        state.SkipWithError("read");
      benchmark::DoNotOptimize(a.data());
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) state.SkipWithError("close failed");
  }
}

// ---- allocations and releases -----------------------------------------------------------------------------

struct Call {
  bool allocate;
  std::int64_t words;  // allocation: the request; release: index of the live area
};

// Free areas of file 1's account and the entries and blocks a first fit for `words` passes.
struct ListWalk {
  std::int64_t areas = 0, entries = 0, blocks = 0;
};
ListWalk walk_list(feldok::FileSystemContext& fs, std::int64_t words) {
  ListWalk w;
  const std::int64_t s1 = feldok::ICDR00(fs, 10, 13), s2 = feldok::ICDR00(fs, 10, 14);
  if (s1 > 0 && s2 > s1) ++w.areas;
  const bool slot_fits = s2 - words >= s1 && s1 > 0;
  bool found = slot_fits;
  for (std::int64_t b = feldok::ICDR00(fs, 10, 18); b > 0; b = feldok::ICDR00(fs, 10, b)) {
    if (!found) ++w.blocks;
    const std::int64_t n = feldok::ICDR00(fs, 10, b + 1);
    for (std::int64_t i = 1; i <= n; ++i) {
      const std::int64_t s = feldok::ICDR00(fs, 10, b + 2 * i), e = feldok::ICDR00(fs, 10, b + 2 * i + 1);
      if (!found) ++w.entries;
      if (s > 0) {
        ++w.areas;
        if (!found && e - words >= s) found = true;
      }
    }
  }
  return w;
}

struct AllocRun {
  std::array<double, kTenths> ns{};
  std::array<std::int64_t, kTenths> areas{};
  double entries_per_lookup = 0, blocks_per_lookup = 0;
  bool ok = false;
};

// The calls on a fresh library; `count` reads the list before each allocation (not timed then).
AllocRun run_calls(const std::vector<Call>& calls, bool count, const std::string& name) {
  AllocRun r;
  std::filesystem::remove(name);
  std::filesystem::remove(name + ".bak");
  Library lib(name, kNWR);
  if (!lib.ok) return r;
  feldok::FileSystemContext& fs = *lib.fs;
  std::vector<std::pair<std::int64_t, std::int64_t>> live;  // (pointer, words)
  std::int64_t lookups = 0, entries = 0, blocks = 0;
  const std::size_t tenth = calls.size() / kTenths;
  for (int t = 0; t < kTenths; ++t) {
    const auto t0 = std::chrono::steady_clock::now();
    for (std::size_t k = t * tenth; k < (t + 1) * tenth; ++k) {
      const Call& c = calls[k];
      if (c.allocate || live.empty()) {
        const std::int64_t w = c.allocate ? c.words : kNWR;
        if (count) {
          const ListWalk lw = walk_list(fs, (w + kNWR - 1) / kNWR * kNWR);
          ++lookups;
          entries += lw.entries;
          blocks += lw.blocks;
        }
        std::int64_t f = 1;
        live.emplace_back(feldok::IAMI03(fs, f, w), w);
      } else {
        const std::size_t i = static_cast<std::size_t>(c.words) % live.size();
        feldok::REMI03(fs, 1, live[i].first, live[i].second);
        live[i] = live.back();
        live.pop_back();
      }
    }
    r.ns[static_cast<std::size_t>(t)] =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / static_cast<double>(tenth);
    r.areas[static_cast<std::size_t>(t)] = walk_list(fs, 0).areas;
  }
  r.ok = fs.IERR == 0;
  feldok::MACL02(fs, 0);
  if (lookups > 0) {
    r.entries_per_lookup = static_cast<double>(entries) / static_cast<double>(lookups);
    r.blocks_per_lookup = static_cast<double>(blocks) / static_cast<double>(lookups);
  }
  return r;
}

std::vector<Call> alloc_calls() {
  std::mt19937_64 rng(99);
  std::vector<Call> calls(static_cast<std::size_t>(kOps));
  for (auto& c : calls) {
    c.allocate = rng() % 100 < 55;
    c.words = c.allocate ? static_cast<std::int64_t>(rng() % 64 + 1) * kNWR : static_cast<std::int64_t>(rng() >> 1);
  }
  return calls;
}

AllocRun& last_timed() {
  static AllocRun r;  // the last timed run, printed after the table
  return r;
}

void BM_AllocRelease(benchmark::State& state) {
  const auto calls = alloc_calls();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string name = bench_dir().dir + "/ALLOC.JXD";
    state.ResumeTiming();
    AllocRun r = run_calls(calls, false, name);
    if (!r.ok) state.SkipWithError("an allocation or release failed");
    last_timed() = r;
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  for (auto* b : {benchmark::RegisterBenchmark("BM_AccountRecords", BM_AccountRecords),
                  benchmark::RegisterBenchmark("BM_RawRecords", BM_RawRecords),
                  benchmark::RegisterBenchmark("BM_AllocRelease", BM_AllocRelease)}) {
    b->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond)->UseRealTime();
    flags.apply(b);
  }
  benchratio::RatioReporter reporter(
      flags, {{"raw/accounts (10^5 records of 1..300 values: allocate, write, point, read, close)",
               "BM_RawRecords/iterations:1/repeats:3/real_time", "BM_AccountRecords/iterations:1/repeats:3/real_time"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const AllocRun& t = last_timed();
  if (t.ok) {
    std::printf("allocations and releases of 1..64 sectors, ns per call by tenth (free areas at its end):\n");
    for (int k = 0; k < kTenths; ++k)
      std::printf("  tenth %2d: %9.0f ns  (%lld free areas)\n", k + 1, t.ns[static_cast<std::size_t>(k)],
                  static_cast<long long>(t.areas[static_cast<std::size_t>(k)]));
    const AllocRun c = run_calls(alloc_calls(), true, bench_dir().dir + "/COUNT.JXD");
    std::printf("free-list steps per allocation look-up: %.1f entries, %.2f blocks\n", c.entries_per_lookup,
                c.blocks_per_lookup);
    std::printf("buffer-chain steps of the pool's look-ups: not countable without changing the library\n");
  }
  return 0;
}
