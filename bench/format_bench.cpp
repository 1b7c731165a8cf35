// Format engine against plain std::to_chars, on the listing row "(1X,I4,1X,1P,6E11.3)" of an integer and
// six reals.
//
// How to read it: BM_FormatEngineRow formats the row through a parsed layout (format_output, as the
// record layer does), BM_FormatEngineWriteInternal the same row into a caller's 80-character text through
// the run's layout cache, and BM_ToCharsBaseline converts the same seven values with std::to_chars (no
// fields, no rounding rule, no layout) into a buffer. After the table the program prints
// "ratio engine/to_chars" for both engine variants: the time of one engine row divided by the time of the
// baseline. Measured on the (shared, noisy) development machine at -O2: 2.1 to 2.4 for both variants
// (about 350-470 ns per row against 160-170 ns for the seven bare conversions).
#include <benchmark/benchmark.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/format.hpp"

namespace {

constexpr std::string_view kLayout = "(1X,I4,1X,1P,6E11.3)";

struct Row {
  std::int64_t n = 17;
  std::array<double, 6> v{1234.5678, -0.00123456, 6.02214076e23, 0.0, -98765.4321, 3.14159265358979};
};

std::array<platform::OutItem, 7> items_of(const Row& r) {
  return {platform::OutItem::integer(r.n), platform::OutItem::real(r.v[0]), platform::OutItem::real(r.v[1]),
          platform::OutItem::real(r.v[2]),  platform::OutItem::real(r.v[3]), platform::OutItem::real(r.v[4]),
          platform::OutItem::real(r.v[5])};
}

void BM_FormatEngineRow(benchmark::State& state) {
  std::int32_t st = 0;
  const auto layout = platform::Layout::parse(kLayout, st);
  Row row;
  std::vector<std::string> records;
  records.reserve(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(row);
    const auto items = items_of(row);
    records.clear();
    benchmark::DoNotOptimize(platform::format_output(*layout, items, records));
    benchmark::DoNotOptimize(records.data());
  }
}
BENCHMARK(BM_FormatEngineRow);

void BM_FormatEngineWriteInternal(benchmark::State& state) {
  platform::FormatCache cache;
  Row row;
  std::array<char, 80> text{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(row);
    const auto items = items_of(row);
    benchmark::DoNotOptimize(platform::write_internal(cache, text, kLayout, items));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_FormatEngineWriteInternal);

void BM_ToCharsBaseline(benchmark::State& state) {
  Row row;
  std::array<char, 128> buf{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(row);
    char* p = buf.data();
    char* const end = buf.data() + buf.size();
    p = std::to_chars(p, end, row.n).ptr;
    for (const double x : row.v) p = std::to_chars(p, end, x, std::chars_format::scientific, 3).ptr;
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(buf.data());
  }
}
BENCHMARK(BM_ToCharsBaseline);

// Console output as usual, keeping the time per iteration of each benchmark for the closing ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && r.iterations > 0) {
        ns_[r.benchmark_name()] = r.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void print_ratios() const {
    const auto base = ns_.find("BM_ToCharsBaseline");
    if (base == ns_.end() || base->second <= 0) return;
    for (const char* name : {"BM_FormatEngineRow", "BM_FormatEngineWriteInternal"}) {
      const auto it = ns_.find(name);
      if (it != ns_.end()) std::printf("ratio engine/to_chars (%s): %.2f\n", name, it->second / base->second);
    }
  }

 private:
  std::map<std::string, double> ns_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios();
  benchmark::Shutdown();
  return 0;
}
