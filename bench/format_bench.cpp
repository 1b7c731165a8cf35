// Format engine against snprintf writing the same bytes and against bare std::to_chars, on the listing row
// "(1X,I4,1X,1P,6E11.3)" of an integer and six reals.
//
// The cases, each cycling through the same eight rows of values:
// - BM_FormatEngineRow: the row through a parsed layout and a record sink (format_output with a reused
//   work text, as the record layer writes a line), the sink copying the record into a caller's buffer;
// - BM_FormatEngineWriteInternal: the same row into a caller's 72-character text through the run's layout
//   cache (write_internal);
// - BM_SnprintfBaseline: snprintf with " %4d %11.3E%11.3E%11.3E%11.3E%11.3E%11.3E" into a buffer. At start-up
//   the program checks that these bytes equal the engine's for every row and refuses to run otherwise;
// - BM_ToCharsBaseline: std::to_chars of the same seven values (scientific, 3 decimals) into a buffer: the
//   bare conversions, without fields, blanks or the layout.
//
// 1P,E11.3 writes d.dddE+xx, the exponent in two digits, right-aligned in 11 columns: the same as
// "%11.3E" for every exponent from -99 to +99 (beyond, the engine drops the letter E and snprintf does
// not). Both round the exact binary value; they could differ only on an exact decimal tie, where the
// engine rounds away from zero and snprintf to even. The values below have exponents well inside +-99 and
// none is an exact tie at four significant digits (none is a short binary fraction), and zero is +0.0 (the
// engine and snprintf sign a negative zero alike, but it is not a listing value).
//
// After the table the program prints, per engine case, "ratio engine/snprintf" and "ratio engine/to_chars":
// the median over repetitions of the time of one row of the engine divided by the time of one row of the
// baseline in the same repetition, with the minimum and maximum (bench/ratio_reporter.hpp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/ratio_reporter.hpp"
#include "bench/engine_row.hpp"
#include "platform/format.hpp"

namespace {

constexpr std::string_view kLayout = "(1X,I4,1X,1P,6E11.3)";
constexpr std::size_t kRowLength = 1 + 4 + 1 + 6 * 11;
constexpr const char* kSnprintfFormat = " %4d %11.3E%11.3E%11.3E%11.3E%11.3E%11.3E";

using benchrow::Row;

// Listing-like values: levels, stresses, displacements, moduli; signs and magnitudes from 1e-7 to 1e23.
constexpr std::array<Row, 8> kRows{{
    {17, {1234.5678, -0.00123456, 6.02214076e23, 0.0, -98765.4321, 3.14159265358979}},
    {1, {0.30480001, 101.325, -2.71828182845905, 9.80665, 1.0e-7 * 3.3, -45.678901}},
    {23, {2.1e8, 8.1e7, 3.55e5, 78.5, 1.2e-5, 0.0508}},
    {100, {-0.0191, 0.0191, -1.0e3 * 2.000001, 12.0 / 7.0, 1.0 / 3.0, -2.0 / 3.0}},
    {999, {36.0625, 10.0 / 9.0, 11.5, -0.0007, 5.5e-3 * 1.1, 2500.0 / 7.0}},
    {-12, {1.0e12 / 3.0, -7.77e-9, 0.1, 0.2, 0.3, 0.7}},
    {4000, {19.62 * 1.5, -3.0e-3 / 7.0, 1.524, 2.0 / 11.0, -1.0e5 / 3.0, 1.0e-2 / 3.0}},
    {56, {-123456.7, 0.999949, 99.99949, -0.0099994, 7.0e10 / 3.0, 8.123456e-15}},
}};

using benchrow::BufferSink;
using benchrow::items_of;

int snprintf_row(std::array<char, 128>& buf, const Row& r) { return benchrow::snprintf_row(buf, kSnprintfFormat, r); }

void BM_FormatEngineRow(benchmark::State& state) { benchrow::engine_rows(state, kLayout, kRows); }

void BM_FormatEngineWriteInternal(benchmark::State& state) {
  platform::FormatCache cache;
  std::array<char, kRowLength> text{};
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& row = kRows[i++ % kRows.size()];
    benchmark::DoNotOptimize(&row);
    const auto items = items_of(row);
    benchmark::DoNotOptimize(platform::write_internal(cache, text, kLayout, items));
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_SnprintfBaseline(benchmark::State& state) { benchrow::snprintf_rows(state, kSnprintfFormat, kRows); }

void BM_ToCharsBaseline(benchmark::State& state) {
  std::array<char, 128> buf{};
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& row = kRows[i++ % kRows.size()];
    benchmark::DoNotOptimize(&row);
    char* p = buf.data();
    char* const end = buf.data() + buf.size();
    p = std::to_chars(p, end, row.n).ptr;
    for (const double x : row.v) p = std::to_chars(p, end, x, std::chars_format::scientific, 3).ptr;
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(buf.data());
  }
}

// The engine's bytes and snprintf's bytes for every row, through both engine entries; false (with the
// first difference on standard error) when any differ.
bool same_bytes_as_snprintf() {
  std::int32_t st = 0;
  const auto layout = platform::Layout::parse(kLayout, st);
  if (!layout) {
    std::fprintf(stderr, "format_bench: layout %.*s does not parse (status %d)\n",
                 static_cast<int>(kLayout.size()), kLayout.data(), st);
    return false;
  }
  platform::FormatCache cache;
  for (const Row& row : kRows) {
    std::array<char, 128> buf{};
    const int n = snprintf_row(buf, row);
    const std::string_view expected(buf.data(), n > 0 ? static_cast<std::size_t>(n) : 0);
    const auto items = items_of(row);
    BufferSink sink;
    std::string work;
    const std::int32_t st_row = platform::format_output(*layout, items, sink, work);
    std::array<char, kRowLength> text{};
    const std::int32_t st_int = platform::write_internal(cache, text, kLayout, items);
    const std::string_view internal(text.data(), text.size());
    if (st_row != 0 || st_int != 0 || sink.text() != expected || internal != expected) {
      std::fprintf(stderr,
                   "format_bench: the engine and snprintf do not write the same bytes, so their times "
                   "cannot be compared:\n  snprintf       [%.*s]\n  format_output  [%.*s] status %d\n"
                   "  write_internal [%.*s] status %d\n",
                   static_cast<int>(expected.size()), expected.data(), static_cast<int>(sink.text().size()),
                   sink.text().data(), st_row, static_cast<int>(internal.size()), internal.data(), st_int);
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
  if (!same_bytes_as_snprintf()) return 2;

  flags.apply(benchmark::RegisterBenchmark("BM_FormatEngineRow", BM_FormatEngineRow));
  flags.apply(benchmark::RegisterBenchmark("BM_FormatEngineWriteInternal", BM_FormatEngineWriteInternal));
  flags.apply(benchmark::RegisterBenchmark("BM_SnprintfBaseline", BM_SnprintfBaseline));
  flags.apply(benchmark::RegisterBenchmark("BM_ToCharsBaseline", BM_ToCharsBaseline));

  benchratio::RatioReporter reporter(
      flags, {{"engine/snprintf (format_output)", "BM_FormatEngineRow", "BM_SnprintfBaseline"},
              {"engine/snprintf (write_internal)", "BM_FormatEngineWriteInternal", "BM_SnprintfBaseline"},
              {"engine/to_chars (format_output)", "BM_FormatEngineRow", "BM_ToCharsBaseline"},
              {"engine/to_chars (write_internal)", "BM_FormatEngineWriteInternal", "BM_ToCharsBaseline"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
