// What the format-engine benchmarks share: a listing row (an integer and six reals) and its items, the
// record sink that copies each record into a buffer of its own (as a gathering unit does), and the timed
// loops of the engine and of snprintf over a table of rows.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "platform/format.hpp"

namespace benchrow {

struct Row {
  std::int32_t n;
  std::array<double, 6> v;
};

inline std::array<platform::OutItem, 7> items_of(const Row& r) {
  return {platform::OutItem::integer(r.n), platform::OutItem::real(r.v[0]), platform::OutItem::real(r.v[1]),
          platform::OutItem::real(r.v[2]),  platform::OutItem::real(r.v[3]), platform::OutItem::real(r.v[4]),
          platform::OutItem::real(r.v[5])};
}

// The row in snprintf's format (an integer and six reals): its character count.
inline int snprintf_row(std::array<char, 128>& buf, const char* format, const Row& r) {
  return std::snprintf(buf.data(), buf.size(), format, r.n, r.v[0], r.v[1], r.v[2], r.v[3], r.v[4], r.v[5]);
}

class BufferSink final : public platform::RecordSink {
 public:
  std::int32_t record(std::string_view text) override {
    const std::size_t n = std::min(text.size(), buf_.size());
    std::memcpy(buf_.data(), text.data(), n);
    size_ = n;
    return 0;
  }
  std::string_view text() const { return {buf_.data(), size_}; }
  const char* data() const { return buf_.data(); }

 private:
  std::array<char, 128> buf_{};
  std::size_t size_ = 0;
};

// One row per iteration, the table's rows in turn, through the parsed layout into a record sink.
template <class Rows>
void engine_rows(benchmark::State& state, std::string_view layout_text, const Rows& rows) {
  std::int32_t st = 0;
  const auto layout = platform::Layout::parse(layout_text, st);
  BufferSink sink;
  std::string work;
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& row = rows[i++ % rows.size()];
    benchmark::DoNotOptimize(&row);
    const auto items = items_of(row);
    benchmark::DoNotOptimize(platform::format_output(*layout, items, sink, work));
    benchmark::DoNotOptimize(sink.data());
  }
}

// The same rows with snprintf into a buffer.
template <class Rows>
void snprintf_rows(benchmark::State& state, const char* format, const Rows& rows) {
  std::array<char, 128> buf{};
  std::size_t i = 0;
  for (auto _ : state) {
    const Row& row = rows[i++ % rows.size()];
    benchmark::DoNotOptimize(&row);
    benchmark::DoNotOptimize(snprintf_row(buf, format, row));
    benchmark::DoNotOptimize(buf.data());
  }
}

}  // namespace benchrow
