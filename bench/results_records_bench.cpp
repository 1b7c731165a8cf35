// Writing and reading 100 000 type-0 records of 41 values through the results layer's sequential
// writers and readers (PRES73, GREC73) against the format engine and the record module alone on the same
// values, in one run: a JXT file of 16-column lines and a JXB file of framed single-precision records.
// Each iteration writes the whole file, closes it, opens it again and reads every record back.
// After the table: "ratio PRES73+GREC73/engine (JXT)" and "ratio PRES73+GREC73/record module (JXB)", the
// median over repetitions of the layer's time divided by its floor's in the same repetition, with minimum
// and maximum (bench/ratio_reporter.hpp). Run with --benchmark_repetitions=5 for a spread.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/frame_context.hpp"

namespace {

// With 41 values a record takes 11 lines in the text file, one with the name and 4 values and ten
// for the other 37, so a JXT file here has 1 100 000 lines.
constexpr std::int32_t kRecords = 100000;
constexpr std::int32_t kValues = 41;
constexpr std::int32_t kUnit = 30;

// A scratch directory of its own for each benchmark run, under TMPDIR or, when that is unset or
// empty, /tmp. The destructor removes it with all its files.
struct BenchDir {
  std::string dir;
  BenchDir() {
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/records-bench.XXXXXX";
    // mkdtemp writes the final name over the XXXXXX, so it needs a writable copy that ends in a
    // null character.
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) std::abort();
    dir = buf.data();
  }
  ~BenchDir() {
    // The error_code overload reports a failed removal through ec instead of throwing, which
    // matters in a destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

// The first value is the record's own length, 41. The others follow from r and the position: for r
// = 7, v[1] is 0.007 + 1/3, about 0.3403.
std::vector<float> record_values(std::int32_t r) {
  std::vector<float> v(kValues);
  v[0] = static_cast<float>(kValues);
  for (std::int32_t k = 1; k < kValues; ++k) v[static_cast<std::size_t>(k)] = static_cast<float>(r) * 0.001f + static_cast<float>(k) / 3.0f;
  return v;
}

// Writing and reading share kUnit, so the unit has to be closed before it is opened again with the
// other status.
bool open_unit(frame::FrameContext& fc, const std::string& path, bool formatted, const char* status) {
  platform::OpenRequest r;
  r.path = path;
  r.status = status;
  r.form = formatted ? platform::Form::Formatted : platform::Form::Unformatted;
  return fc.io.open(kUnit, r) == 0;
}

void BM_ResultsLayer(benchmark::State& state, bool formatted) {
  BenchDir d;
  const std::string path = d.dir + (formatted ? "/B.JXT" : "/B.JXB");
  // Formed once, outside the timed loop. The same 41 values are written for each of the 100 000
  // records.
  const std::vector<float> v = record_values(7);
  // The room of 2000 values must stay at least as large as the maxw given to GREC73 below.
  std::vector<float> q(2000);
  for (auto _ : state) {
    // The file of the previous iteration has to go first, because the open below asks for a NEW
    // file.
    std::filesystem::remove(path);
    // Each context is built on the one before it, so the order is fixed. They are fresh in each
    // iteration, and their construction counts in the measured time.
    auto fc = std::make_unique<frame::FrameContext>();
    auto fs = std::make_unique<feldok::FileSystemContext>(*fc);
    auto rc = std::make_unique<feldok::ResultsContext>(*fs);
    if (!open_unit(*fc, path, formatted, "NEW")) {
      state.SkipWithError("open failed");
      return;
    }
    // Logical file 1 is set up by hand as the output and file 2 further down as the input, without
    // a call of SRES73. IOUT and IIN hold the index given to RESFIL, not the unit number.
    feldok::LogicalFile& f = rc->RESFIL(1);
    f.number = kUnit;
    f.code = formatted ? feldok::kTypeFormatted : feldok::kTypeUnformatted;
    f.record_size = 1024;
    rc->IOUT = 1;
    std::int32_t st = 0;
    for (std::int32_t r = 0; r < kRecords; ++r) {
      // Set anew for each record, so that a call starts from 41 whatever the previous one left in
      // the variable.
      std::int32_t ndim = kValues;
      feldok::PRES73(*rc, "CPDATA", kValues, v, ndim, st);
    }
    fc->io.close(kUnit);
    open_unit(*fc, path, formatted, "OLD");
    rc->IOUT = 0;
    rc->IIN = 2;
    feldok::LogicalFile& in = rc->RESFIL(2);
    in.number = kUnit;
    in.code = f.code;
    in.record_size = formatted ? 0 : 1024;
    std::array<char, 8> name{};
    std::int64_t got = 0;
    for (std::int32_t r = 0; r < kRecords; ++r) {
      std::int32_t nw = 0, maxw = 2000;
      feldok::GREC73(*rc, name, nw, q, maxw, st);
      got += nw;
    }
    fc->io.close(kUnit);
    // GREC73 gives the length of each record in nw. The sum must be 100 000 * 41 = 4 100 000,
    // otherwise the run is marked as failed.
    if (got != std::int64_t{kRecords} * kValues) state.SkipWithError("records lost");
    benchmark::DoNotOptimize(q.data());
  }
  // A record counts twice, once written and once read.
  state.SetItemsProcessed(state.iterations() * kRecords * 2);
}

// The same lines through the format engine alone: the first line and the continuation in one write, read
// back line by line.
void BM_EngineAlone(benchmark::State& state) {
  BenchDir d;
  const std::string path = d.dir + "/E.JXT";
  const std::vector<float> v = record_values(7);
  std::vector<float> q(kValues);
  const platform::FixedText<8> cpdata("CPDATA");
  for (auto _ : state) {
    std::filesystem::remove(path);
    auto fc = std::make_unique<frame::FrameContext>();
    if (!open_unit(*fc, path, true, "NEW")) {
      state.SkipWithError("open failed");
      return;
    }
    // The item lists are built once per iteration and used for all records, so the floor holds the
    // formatting and the unit's work but hardly any list building.
    std::vector<platform::OutItem> first, rest;
    first.push_back(platform::OutItem::text(cpdata.view()));
    for (std::int32_t k = 0; k < 4; ++k) first.push_back(platform::OutItem::real(v[static_cast<std::size_t>(k)]));
    for (std::int32_t k = 4; k < kValues; ++k) rest.push_back(platform::OutItem::real(v[static_cast<std::size_t>(k)]));
    for (std::int32_t r = 0; r < kRecords; ++r) {
      fc->io.write_fmt(kUnit, "(A8,1P,4E16.8)", first);
      // The layout takes four values, so the 37 items run through it again and again, with a new
      // line each time: nine full lines and a tenth with one value.
      fc->io.write_fmt(kUnit, "(8X,1P,4E16.8)", rest);
    }
    fc->io.close(kUnit);
    open_unit(*fc, path, true, "OLD");
    std::string line;
    platform::FixedText<8> name;
    std::array<double, 4> x{};
    // The items refer to name and x, so one list serves all lines. Each read overwrites x, and its
    // values must be moved to q before the next line is read.
    const auto firsts = platform::in_items(name, x[0], x[1], x[2], x[3]);
    const auto conts = platform::in_items(x[0], x[1], x[2], x[3]);
    std::int64_t got = 0;
    for (std::int32_t r = 0; r < kRecords; ++r) {
      fc->io.read_line(kUnit, line);
      platform::read_internal(fc->io.formats(), line, "(A8,4E16.8)", firsts);
      for (std::int32_t k = 0; k < 4; ++k) q[static_cast<std::size_t>(k)] = static_cast<float>(x[static_cast<std::size_t>(k)]);
      for (std::int32_t k = 4; k < kValues; k += 4) {
        fc->io.read_line(kUnit, line);
        platform::read_internal(fc->io.formats(), line, "(8X,4E16.8)", conts);
        // k runs 4, 8, ..., 40. On the last line only i = 0 stays below 41, so the three other
        // fields are not copied.
        for (std::int32_t i = 0; i < 4 && k + i < kValues; ++i) q[static_cast<std::size_t>(k + i)] = static_cast<float>(x[static_cast<std::size_t>(i)]);
      }
      got += kValues;
    }
    fc->io.close(kUnit);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 2);
}

// The same records through the record module alone: a name and four values, then the 37 others.
void BM_RecordModuleAlone(benchmark::State& state) {
  BenchDir d;
  const std::string path = d.dir + "/E.JXB";
  const std::vector<float> v = record_values(7);
  std::vector<float> q(kValues);
  for (auto _ : state) {
    std::filesystem::remove(path);
    auto fc = std::make_unique<frame::FrameContext>();
    if (!open_unit(*fc, path, false, "NEW")) {
      state.SkipWithError("open failed");
      return;
    }
    // Each record becomes two on the file: 8 + 4 * 4 = 24 bytes with the name, then 37 * 4 = 148
    // bytes. Both are encoded afresh each time, so the encoding is part of the floor.
    for (std::int32_t r = 0; r < kRecords; ++r) {
      platform::RecordWriter a;
      a.text("CPDATA", 8);
      for (std::int32_t k = 0; k < 4; ++k) a.f32(v[static_cast<std::size_t>(k)]);
      fc->io.write_record(kUnit, a.bytes());
      platform::RecordWriter b;
      for (std::int32_t k = 4; k < kValues; ++k) b.f32(v[static_cast<std::size_t>(k)]);
      fc->io.write_record(kUnit, b.bytes());
    }
    fc->io.close(kUnit);
    open_unit(*fc, path, false, "OLD");
    std::vector<std::byte> bytes;
    std::array<char, 8> name{};
    std::int64_t got = 0;
    for (std::int32_t r = 0; r < kRecords; ++r) {
      fc->io.read_record(kUnit, bytes);
      platform::RecordReader a(bytes);
      a.text(name);
      for (std::int32_t k = 0; k < 4; ++k) a.f32(q[static_cast<std::size_t>(k)]);
      // The same buffer is filled again, which is possible because reader a has already taken its
      // name and four values.
      fc->io.read_record(kUnit, bytes);
      platform::RecordReader b(bytes);
      for (std::int32_t k = 4; k < kValues; ++k) b.f32(q[static_cast<std::size_t>(k)]);
      got += kValues;
    }
    fc->io.close(kUnit);
    benchmark::DoNotOptimize(got);
    benchmark::DoNotOptimize(q.data());
  }
  state.SetItemsProcessed(state.iterations() * kRecords * 2);
}

}  // namespace

int main(int argc, char** argv) {
  // Taken before Initialize, which removes the flags it recognises from argc and argv.
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  auto each = [&](benchmark::internal::Benchmark* b) {
    flags.apply(b);
    // One iteration per repetition, since an iteration already handles the whole file. The library
    // adds "/iterations:1" to the benchmark's name for this.
    b->Unit(benchmark::kMillisecond)->Iterations(1);
  };
  each(benchmark::RegisterBenchmark("BM_Pres73Grec73Jxt", [](benchmark::State& s) { BM_ResultsLayer(s, true); }));
  each(benchmark::RegisterBenchmark("BM_EngineAloneJxt", BM_EngineAlone));
  each(benchmark::RegisterBenchmark("BM_Pres73Grec73Jxb", [](benchmark::State& s) { BM_ResultsLayer(s, false); }));
  each(benchmark::RegisterBenchmark("BM_RecordModuleAloneJxb", BM_RecordModuleAlone));
  // Each entry gives the label, the measured benchmark and its floor. The names must match the
  // registered ones including the "/iterations:1" suffix, so a change of Iterations or of a
  // registered name has to be made here too.
  benchratio::RatioReporter reporter(
      flags, {{"PRES73+GREC73/engine (JXT, 100000 records of 41 values)", "BM_Pres73Grec73Jxt/iterations:1", "BM_EngineAloneJxt/iterations:1"},
              {"PRES73+GREC73/record module (JXB, 100000 records of 41 values)", "BM_Pres73Grec73Jxb/iterations:1",
               "BM_RecordModuleAloneJxb/iterations:1"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
