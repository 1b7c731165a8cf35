// The curve line of BURMET's listing through the format engine: "(I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,
// E11.3)", the line the listing writes most often (115,000 times at the input limits).
// - BM_ListingCurveRow: one line through a parsed layout into a reused work text and a record sink;
// - BM_ListingCurveRowBaseline: the same values into the same sink with snprintf
//   ("%6d %13.3E%11.3E%13.3E%11.3E%13.3E%11.3E"), whose bytes equal the engine's for these values (checked
//   at start-up: no exact ties, exponents inside +-99).
// The values mimic the listing's: 4096 lines of deflections, forces and moduli whose decimal exponents are
// drawn from -5 to +6 with the weights the listing shows, a fifth of them short round numbers (1.000E+04,
// 5.000E+00, as the curves' given points are), one line in 25 all zero, both signs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.hpp"
#include "bench/engine_row.hpp"
#include "platform/format.hpp"

namespace {

constexpr std::string_view kLayout = "(I6,1X,1P,E13.3,E11.3,E13.3,E11.3,E13.3,E11.3)";
constexpr const char* kSnprintfFormat = "%6d %13.3E%11.3E%13.3E%11.3E%13.3E%11.3E";

using Line = benchrow::Row;

std::vector<Line> make_lines() {
  std::mt19937_64 gen(115000);
  // decimal exponents -5 .. +6, weighted as in the listing at the input limits
  std::discrete_distribution<int> exp10({2, 5, 11, 45, 19, 122, 148, 78, 167, 69, 26, 7});
  std::uniform_real_distribution<double> mant(1.0, 10.0);
  std::uniform_int_distribution<int> round_mant(1, 40);
  std::vector<Line> lines(4096);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    Line& l = lines[i];
    l.n = static_cast<std::int32_t>(i % 25 + 1);
    for (double& v : l.v) {
      if (i % 25 == 12) {
        v = 0.0;
        continue;
      }
      const double m = gen() % 5 == 0 ? round_mant(gen) * 0.25 : mant(gen);
      v = m * std::pow(10.0, exp10(gen) - 5);
      if (i % 25 < 12) v = -v;
    }
  }
  return lines;
}

const std::vector<Line> kLines = make_lines();

using benchrow::BufferSink;
using benchrow::items_of;

void BM_ListingCurveRow(benchmark::State& state) { benchrow::engine_rows(state, kLayout, kLines); }

void BM_ListingCurveRowBaseline(benchmark::State& state) { benchrow::snprintf_rows(state, kSnprintfFormat, kLines); }

// Every line of the engine must equal snprintf's before anything is timed.
bool lines_agree() {
  std::int32_t st = 0;
  const auto layout = platform::Layout::parse(kLayout, st);
  BufferSink sink;
  std::string work;
  std::array<char, 128> buf{};
  for (const Line& l : kLines) {
    const auto items = items_of(l);
    if (platform::format_output(*layout, items, sink, work) != 0) return false;
    const int n = benchrow::snprintf_row(buf, kSnprintfFormat, l);
    if (sink.text() != std::string_view(buf.data(), static_cast<std::size_t>(n))) {
      std::fprintf(stderr, "engine:   '%.*s'\nsnprintf: '%.*s'\n", static_cast<int>(sink.text().size()),
                   sink.text().data(), n, buf.data());
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const auto flags = benchratio::AggregateFlags::from_args(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!lines_agree()) {
    std::fprintf(stderr, "listing_row_bench: the engine's lines differ from snprintf's; not timed\n");
    return 2;
  }
  flags.apply(benchmark::RegisterBenchmark("BM_ListingCurveRow", BM_ListingCurveRow));
  flags.apply(benchmark::RegisterBenchmark("BM_ListingCurveRowBaseline", BM_ListingCurveRowBaseline));
  benchratio::RatioReporter reporter(flags,
                                     {{"engine/snprintf", "BM_ListingCurveRow", "BM_ListingCurveRowBaseline"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
