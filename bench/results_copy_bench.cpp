// The results copy MRES73 on an M-file of 200 supports and 10 load cases (20 100 AMDSTIFF records of 41
// values, 2000 AMDLOAD records of 12, the 200 node coordinates and the superelement's records): each
// iteration starts the toolkit, copies the sequential file into a new direct-access file and from there
// into a new sequential file, as the analysis does at the start and the end of a run. The baseline reads
// and writes the same lines (JXT) or records (JXB) through the format engine or the record module alone,
// in the same run: one read and one write of everything the copy reads and writes on the sequential side.
// After the table: "ratio MRES73 JXT->JXD->JXT/engine" and "ratio MRES73 JXB->JXD->JXB/record module", the
// median over repetitions of the copy's time divided by its baseline's in the same repetition, with minimum
// and maximum (bench/ratio_reporter.hpp). Run with --benchmark_repetitions=5 for a spread.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_dir.hpp"
#include "bench/ratio_reporter.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "platform/fixed_text.hpp"
#include "platform/units.hpp"

namespace {

constexpr std::int32_t kSupports = 200;
constexpr std::int32_t kLoadCases = 10;
constexpr std::int32_t kStiffValues = 41;
constexpr std::int32_t kPrintUnit = 27;
constexpr std::int32_t kMessageUnit = 28;
constexpr std::int32_t kIn = 30;
constexpr std::int32_t kOut = 31;

struct BenchDir : bench::BenchDir {
  BenchDir() : bench::BenchDir("copy-bench") {}
};

bool open_unit(frame::FrameContext& fc, std::int32_t unit, const std::string& path, bool formatted,
               const char* status) {
  platform::OpenRequest r;
  r.path = path;
  r.status = status;
  r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
  return fc.io.open(unit, r) == 0;
}

// The contexts of one run of the toolkit, its print unit on a file of the directory.
struct Run {
  std::unique_ptr<frame::FrameContext> fc = std::make_unique<frame::FrameContext>();
  std::unique_ptr<feldok::FileSystemContext> fs = std::make_unique<feldok::FileSystemContext>(*fc);
  std::unique_ptr<feldok::ResultsContext> rc = std::make_unique<feldok::ResultsContext>(*fs);

  explicit Run(const std::string& dir) {
    open_unit(*fc, kPrintUnit, dir + "/FELDOK.LIS", true, "UNKNOWN");
    fs->IW = kPrintUnit;
    // The toolkit's start prints its version line through the message module.
    open_unit(*fc, kMessageUnit, dir + "/MESSAGES.LIS", true, "UNKNOWN");
    frame::MESSAG(*fc, kMessageUnit, 5, 5);
  }
  std::int32_t select(std::int32_t nin, std::string_view tin, std::int32_t nout, std::string_view tout) {
    std::int32_t st = 0;
    feldok::SRES73(*rc, nin, tin, nout, tout, 0, st);
    return st;
  }
  std::int32_t write(std::string_view name, const std::vector<float>& v) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = 0;
    feldok::PRES73(*rc, name, static_cast<std::int32_t>(v.size()), v, ndim, st);
    return st;
  }
};

// The M-file of the benchmark as the system writes it: the records of the tests' two-support file, for
// 200 supports and 10 load cases.
bool write_mfile(const std::string& dir, const std::string& path, bool formatted) {
  Run run(dir);
  std::filesystem::remove(path);
  if (!open_unit(*run.fc, kOut, path, formatted, "NEW")) return false;
  if (run.select(0, "NONE", kOut, formatted ? "FORMATTED" : "UNFORMATTED") != 0) return false;
  std::int32_t st = 0;
  if (!formatted) st |= run.write("IRECSIZE", {2, 1024, 0, 0});
  st |= run.write("IDENT", {5, 1, 1, kSupports, kLoadCases});
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    st |= run.write("GCOORD", {5, static_cast<float>(k), 10.0f * static_cast<float>(k), -2.5f, 0.0f});
  }
  std::vector<float> element{209, 1, 1, 70, 1};
  for (std::int32_t k = 1; k <= kSupports; ++k) element.push_back(static_cast<float>(k));
  element.resize(209, 0.0f);
  st |= run.write("GELMNT1", element);
  st |= run.write("AMATRIX", {24, 1, 2, 0, 8, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 4, 1, 0, 0, 0, 0, 0, 0});
  const std::array<std::int32_t, 3> stiff_extents{1, kSupports, kSupports};
  std::int32_t dst = 0;
  feldok::PTAB73(*run.rc, "AMDSTIFF", stiff_extents, 3, dst);
  st |= dst;
  std::vector<float> s(kStiffValues);
  for (std::int32_t i = 1; i <= kSupports; ++i) {
    for (std::int32_t j = i; j <= kSupports; ++j) {
      s[0] = kStiffValues;
      s[1] = 1;
      s[2] = static_cast<float>(i);
      s[3] = static_cast<float>(j);
      s[4] = 6006;
      for (std::int32_t e = 5; e < kStiffValues; ++e) {
        s[static_cast<std::size_t>(e)] = static_cast<float>(i * 1000 + j) + 0.25f * static_cast<float>(e);
      }
      st |= run.write("AMDSTIFF", s);
    }
  }
  const std::array<std::int32_t, 3> load_extents{1, kSupports, kLoadCases};
  feldok::PTAB73(*run.rc, "AMDLOAD", load_extents, 3, dst);
  st |= dst;
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    for (std::int32_t lc = 1; lc <= kLoadCases; ++lc) {
      const float f = static_cast<float>(k * 100 + lc);
      st |= run.write("AMDLOAD", {12, 1, static_cast<float>(k), static_cast<float>(lc), 0, 6, f, -f, 2 * f, 0.5f * f,
                                  -0.5f * f, 0.25f * f});
    }
  }
  st |= run.write("IEND", {2, 0, 0, 0});
  return st == 0 && run.fc->io.close(kOut) == 0;
}

// One copy JXT -> JXD -> JXT (or JXB -> JXD -> JXB) as the analysis makes it: the toolkit started, the
// sequential file copied into MD-file 1, MD-file 1 copied into a new sequential file. Empty when it went
// well, else what failed.
std::string copy_through_direct_access(const std::string& dir, const std::string& in, const std::string& out,
                                       bool formatted) {
  Run run(dir);
  std::int32_t iw = kPrintUnit, iwstart = kPrintUnit, narr = 50, nmd = 2, ierr = 0;
  std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
  feldok::JXTTOL(*run.rc, iw, iwstart, narr, cd, nmd, md, ierr);
  if (ierr != 0) return "JXTTOL " + std::to_string(ierr);
  const std::string jxd = dir + "/COPY.JXD";
  std::filesystem::remove(jxd);
  std::vector<char> name(260, ' ');
  std::memcpy(name.data(), jxd.data(), jxd.size());
  std::array<char, 8> status{};
  platform::assign_text(status, "NEW");
  std::int64_t nws = 1;
  // As the results-file open does: the MD-file closed first, a warning of that close forgotten.
  feldok::MACL02(*run.fs, 1);
  if (run.fs->IERR > 0) run.fs->IERR = 0;
  feldok::MAOP02(*run.fs, 1, nws, run.rc->toolkit.md_units.at(0), name, status);
  if (run.fs->IERR != 0) return "MAOP02 " + std::to_string(run.fs->IERR);
  const std::string_view form = formatted ? "FORMATTED" : "UNFORMATTED";
  if (!open_unit(*run.fc, kIn, in, formatted, "OLD")) return "open of the input";
  run.select(kIn, form, 1, "FELDOK");
  feldok::MRES73(*run.rc, 0, ierr);
  if (ierr != feldok::status73::kEndOfResultFile) return "MRES73 into the MD-file " + std::to_string(ierr);
  std::filesystem::remove(out);
  if (!open_unit(*run.fc, kOut, out, formatted, "NEW")) return "open of the output";
  run.select(1, "FELDOK", kOut, form);
  feldok::MRES73(*run.rc, 0, ierr);
  if (ierr != 0) return "MRES73 from the MD-file " + std::to_string(ierr);
  run.fc->io.close(kIn);
  run.fc->io.close(kOut);
  feldok::MACL02(*run.fs, 0);
  // Every record came through: the copy is as long as the file (the binary one gains a declaration or
  // two of 32 bytes).
  const auto in_size = static_cast<std::int64_t>(std::filesystem::file_size(in));
  const auto out_size = static_cast<std::int64_t>(std::filesystem::file_size(out));
  if (out_size < in_size || out_size > in_size + 200) {
    return "the copy holds " + std::to_string(out_size) + " bytes, the file " + std::to_string(in_size);
  }
  return {};
}

void BM_CopyThroughDirectAccess(benchmark::State& state, bool formatted) {
  BenchDir d;
  const std::string in = d.dir + (formatted ? "/M.JXT" : "/M.JXB");
  const std::string out = d.dir + (formatted ? "/OUT.JXT" : "/OUT.JXB");
  if (!write_mfile(d.dir, in, formatted)) {
    state.SkipWithError("the M-file could not be written");
    return;
  }
  for (auto _ : state) {
    const std::string failed = copy_through_direct_access(d.dir, in, out, formatted);
    if (!failed.empty()) {
      state.SkipWithError(failed.c_str());
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(in)));
}

// Every line of the JXT file read with the engine (a name and up to four values) and written back in the
// writers' layouts.
void BM_EngineAloneJxt(benchmark::State& state) {
  BenchDir d;
  const std::string in = d.dir + "/M.JXT";
  const std::string out = d.dir + "/OUT.JXT";
  if (!write_mfile(d.dir, in, true)) {
    state.SkipWithError("the M-file could not be written");
    return;
  }
  for (auto _ : state) {
    auto fc = std::make_unique<frame::FrameContext>();
    std::filesystem::remove(out);
    if (!open_unit(*fc, kIn, in, true, "OLD") || !open_unit(*fc, kOut, out, true, "NEW")) {
      state.SkipWithError("open failed");
      return;
    }
    std::string line;
    platform::FixedText<8> name;
    std::array<double, 4> x{};
    const auto fields = platform::in_items(name, x[0], x[1], x[2], x[3]);
    std::vector<platform::OutItem> items;
    while (fc->io.read_line(kIn, line) == 0) {
      platform::read_internal(fc->io.formats(), line, "(A8,4E16.8)", fields);
      const std::size_t n = line.size() > 8 ? std::min<std::size_t>((line.size() - 8 + 15) / 16, 4) : 0;
      items.clear();
      const bool named = !name.is_blank();
      if (named) items.push_back(platform::OutItem::text(name.view()));
      for (std::size_t k = 0; k < n; ++k) items.push_back(platform::OutItem::real(static_cast<float>(x[k])));
      fc->io.write_fmt(kOut, named ? "(A8,1P,4E16.8)" : "(8X,1P,4E16.8)", items);
    }
    fc->io.close(kIn);
    fc->io.close(kOut);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(in)));
}

// Every record of the JXB file read and decoded with the record module (a name and four values, or
// values alone) and encoded and written back.
void BM_RecordModuleAloneJxb(benchmark::State& state) {
  BenchDir d;
  const std::string in = d.dir + "/M.JXB";
  const std::string out = d.dir + "/OUT.JXB";
  if (!write_mfile(d.dir, in, false)) {
    state.SkipWithError("the M-file could not be written");
    return;
  }
  std::vector<float> v(1100);
  for (auto _ : state) {
    auto fc = std::make_unique<frame::FrameContext>();
    std::filesystem::remove(out);
    if (!open_unit(*fc, kIn, in, false, "OLD") || !open_unit(*fc, kOut, out, false, "NEW")) {
      state.SkipWithError("open failed");
      return;
    }
    std::vector<std::byte> bytes;
    std::array<char, 8> name{};
    while (fc->io.read_record(kIn, bytes) == 0) {
      platform::RecordReader r(bytes);
      platform::RecordWriter w;
      // A first record holds a name and four values; a continuation values alone.
      const bool named = bytes.size() == 24;
      if (named) {
        r.text(name);
        w.text(std::string_view(name.data(), name.size()), 8);
      }
      const std::size_t n = std::min((bytes.size() - (named ? 8 : 0)) / 4, v.size());
      for (std::size_t k = 0; k < n; ++k) r.f32(v[k]);
      for (std::size_t k = 0; k < n; ++k) w.f32(v[k]);
      fc->io.write_record(kOut, w.bytes());
    }
    fc->io.close(kIn);
    fc->io.close(kOut);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(in)));
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto each = [&](benchmark::internal::Benchmark* b) {
    flags.apply(b);
    b->Unit(benchmark::kMillisecond)->Iterations(1);
  };
  each(benchmark::RegisterBenchmark("BM_Mres73Jxt", [](benchmark::State& s) { BM_CopyThroughDirectAccess(s, true); }));
  each(benchmark::RegisterBenchmark("BM_EngineAloneJxt", BM_EngineAloneJxt));
  each(benchmark::RegisterBenchmark("BM_Mres73Jxb", [](benchmark::State& s) { BM_CopyThroughDirectAccess(s, false); }));
  each(benchmark::RegisterBenchmark("BM_RecordModuleAloneJxb", BM_RecordModuleAloneJxb));
  benchratio::RatioReporter reporter(
      flags, {{"MRES73 JXT->JXD->JXT/engine (200 supports, 10 load cases)", "BM_Mres73Jxt/iterations:1",
               "BM_EngineAloneJxt/iterations:1"},
              {"MRES73 JXB->JXD->JXB/record module (200 supports, 10 load cases)", "BM_Mres73Jxb/iterations:1",
               "BM_RecordModuleAloneJxb/iterations:1"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
