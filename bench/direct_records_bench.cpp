// 100 000 AMDDISP-like records of 12 double-precision values (references node 1..10000, load case 1..10,
// 1) through a direct-access results file: written with PRES73_D into a declared table, read back by
// references with GRES73_D and walked with GREC73; against MAWT02 writing and MARD02 reading the same
// 12 words per record on the same kind of file (the reads on the very file the layer wrote, at its
// records' addresses), in one run. Every case starts the toolkit in a fresh directory; writes end with
// the library's close (buffers written back), which is timed on both sides.
// After the table: "ratio PRES73_D/MAWT02", "ratio GRES73_D/MARD02" and "ratio GREC73/MARD02", the median
// over repetitions of the layer's time divided by the transfers' time in the same repetition, with minimum
// and maximum (bench/ratio_reporter.hpp). Run with --benchmark_repetitions=5 for a spread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "bench/ratio_reporter.hpp"
#include "feldok/files/allocation.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"

namespace {

constexpr std::int32_t kNodes = 10000;
constexpr std::int32_t kCases = 10;
constexpr std::int32_t kRecords = kNodes * kCases;
constexpr std::int32_t kValues = 12;

namespace cw = feldok::catword;

// A started toolkit in a fresh directory with MD-file 1 a new results file selected as the output.
struct Toolkit {
  bench::BenchDir dir{"direct-records-bench"};
  std::string cwd;
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> fs = std::make_unique<feldok::FileSystemContext>(*fc);
  std::unique_ptr<feldok::ResultsContext> rc = std::make_unique<feldok::ResultsContext>(*fs);
  bool ok = false;

  Toolkit() {
    std::array<char, 4096> here{};
    if (::getcwd(here.data(), here.size()) != nullptr) cwd = here.data();
    if (::chdir(dir.dir.c_str()) != 0) return;
    platform::OpenRequest log;
    log.path = "FELDOK.LIS";
    log.status = "NEW";
    platform::OpenRequest msg = log;
    msg.path = "MESSAGES.LIS";
    if (fc->io.open(27, log) != 0 || fc->io.open(28, msg) != 0) return;
    fs->IW = 27;
    frame::MESSAG(*fc, 28, 5, 5);
    std::int32_t iw = 27, iwstart = -1, narr = 50, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    feldok::JXTTOL(*rc, iw, iwstart, narr, cd, nmd, md, ierr);
    if (ierr != 0) return;
    std::vector<char> name(260, ' ');
    const std::string file = "BENCH.JXD";
    std::copy(file.begin(), file.end(), name.begin());
    std::array<char, 8> status{};
    platform::assign_text(status, "NEW");
    std::int64_t nws = 1;
    feldok::MAOP02(*fs, 1, nws, 22, name, status);
    std::int32_t nin = 0, nout = 1, st = 0;
    feldok::SRES73(*rc, nin, "DEFAULT", nout, "FELDOK", 0, st);
    ok = fs->IERR == 0;
  }
  ~Toolkit() {
    fs->IERR = 0;
    feldok::MACL02(*fs, 0);
    fc->io.close_all();
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) std::abort();
  }

  // The declared double-precision table of AMDDISP (kNodes x kCases x 1) on MD-file 1, every entry 0.
  void declare() {
    feldok::DGRCAT& cat = rc->catalogue;
    const std::int64_t idgr = feldok::catalogue_index(++cat.NCAT);
    cat.name(idgr) = "AMDDISP";
    std::int64_t f = 1;
    const std::int64_t start = feldok::IAMI03(*fs, f, kRecords);
    std::int64_t ip = start;
    feldok::MDCI02(*fs, 1, ip, kRecords, 0);
    auto w = [&](std::int32_t k) -> std::int64_t& { return cat.word(idgr, k); };
    w(cw::IPTAB) = start - 1;
    w(cw::IFTAB) = 1;
    w(cw::NRTAB) = 203;
    w(cw::IORDER) = 1;
    w(cw::NWALL) = w(cw::NWTAB) = kNodes;
    w(cw::NWALL2) = w(cw::NWTAB2) = kCases;
    w(cw::NWALL3) = w(cw::NWTAB3) = 1;
  }
  void write_all() {
    std::vector<double> v(kValues);
    for (std::int32_t n = 1; n <= kNodes; ++n) {
      for (std::int32_t c = 1; c <= kCases; ++c) {
        fill(v, n, c);
        std::int32_t ndim = kValues, st = 0;
        feldok::PRES73_D(*rc, "AMDDISP", kValues, v, ndim, st);
      }
    }
  }
  static void fill(std::vector<double>& v, std::int32_t n, std::int32_t c) {
    v[0] = kValues;
    v[1] = n;
    v[2] = c;
    v[3] = 1;
    for (std::size_t k = 4; k < v.size(); ++k) v[k] = n * 1e-3 + c / 7.0 + static_cast<double>(k);
  }
  // The records' addresses in table order, from the pointer table.
  std::vector<std::int64_t> addresses() {
    const std::int64_t idgr = feldok::catalogue_index(1);
    std::vector<std::int64_t> a(kRecords);
    std::int64_t ip = rc->catalogue.word(idgr, cw::IPTAB) + 1;
    feldok::MARI02(*fs, 1, ip, kRecords, a);
    return a;
  }
  void read_back() {
    std::int32_t nin = 1, nout = 1, st = 0;
    feldok::SRES73(*rc, nin, "FELDOK", nout, "FELDOK", 0, st);
  }
};

void BM_Pres73D(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<Toolkit>();
    if (!t->ok) {
      state.SkipWithError("toolkit not started");
      return;
    }
    t->declare();
    state.ResumeTiming();
    t->write_all();
    feldok::MACL02(*t->fs, 1);
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

void BM_Mawt02(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto t = std::make_unique<Toolkit>();
    if (!t->ok) {
      state.SkipWithError("toolkit not started");
      return;
    }
    std::int64_t f = 1;
    const std::int64_t start = feldok::IAMD03(*t->fs, f, std::int64_t{kRecords} * kValues);
    std::vector<double> v(kValues);
    std::vector<std::int64_t> w(kValues);
    state.ResumeTiming();
    std::int64_t ip = start;
    for (std::int32_t n = 1; n <= kNodes; ++n) {
      for (std::int32_t c = 1; c <= kCases; ++c) {
        Toolkit::fill(v, n, c);
        for (std::size_t k = 0; k < v.size(); ++k) w[k] = std::bit_cast<std::int64_t>(v[k]);
        feldok::MAWT02(*t->fs, 1, ip, kValues, w);
      }
    }
    feldok::MACL02(*t->fs, 1);
    state.PauseTiming();
    t.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
}

// One written file for the three reading cases.
enum class ReadCase { Gres73D, Grec73, Mard02 };

void BM_Read(benchmark::State& state, ReadCase which) {
  Toolkit t;
  if (!t.ok) {
    state.SkipWithError("toolkit not started");
    return;
  }
  t.declare();
  t.write_all();
  t.read_back();
  const std::vector<std::int64_t> at = t.addresses();
  std::vector<double> q(kValues + 4);
  std::vector<float> s(kValues + 4);
  std::vector<std::int64_t> w(kValues);
  double sum = 0.0;
  for (auto _ : state) {
    if (which == ReadCase::Gres73D) {
      for (std::int32_t n = 1; n <= kNodes; ++n) {
        for (std::int32_t c = 1; c <= kCases; ++c) {
          const std::array<std::int32_t, 3> iref{n, c, 1};
          std::int32_t nw = 0, st = 0;
          feldok::GRES73_D(*t.rc, "AMDDISP", nw, iref, 3, q, kValues + 4, st);
          sum += q[4];
        }
      }
    } else if (which == ReadCase::Grec73) {
      std::int32_t st = 0;
      feldok::SFIR73(*t.rc, "AMDDISP", 0, st);
      std::array<char, 8> name{'A', 'M', 'D', 'D', 'I', 'S', 'P', ' '};
      for (;;) {
        std::int32_t nw = 0, maxw = kValues + 4;
        feldok::GREC73(*t.rc, name, nw, s, maxw, st);
        if (st != 0) break;
        sum += s[4];
      }
    } else {
      for (const std::int64_t a : at) {
        std::int64_t ip = a;
        feldok::MARD02(*t.fs, 1, ip, kValues, w);
        sum += std::bit_cast<double>(w[4]);
      }
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kRecords);
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto each = [&](benchmark::internal::Benchmark* b) {
    flags.apply(b);
    b->Unit(benchmark::kMillisecond)->Iterations(3);
  };
  each(benchmark::RegisterBenchmark("BM_Pres73D", BM_Pres73D));
  each(benchmark::RegisterBenchmark("BM_Mawt02", BM_Mawt02));
  each(benchmark::RegisterBenchmark("BM_Gres73D", [](benchmark::State& s) { BM_Read(s, ReadCase::Gres73D); }));
  each(benchmark::RegisterBenchmark("BM_Grec73", [](benchmark::State& s) { BM_Read(s, ReadCase::Grec73); }));
  each(benchmark::RegisterBenchmark("BM_Mard02", [](benchmark::State& s) { BM_Read(s, ReadCase::Mard02); }));
  benchratio::RatioReporter reporter(
      flags, {{"PRES73_D/MAWT02 (100000 records of 12 doubles)", "BM_Pres73D/iterations:3", "BM_Mawt02/iterations:3"},
              {"GRES73_D/MARD02 (100000 records of 12 doubles)", "BM_Gres73D/iterations:3", "BM_Mard02/iterations:3"},
              {"GREC73/MARD02 (100000 records of 12 doubles)", "BM_Grec73/iterations:3", "BM_Mard02/iterations:3"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
