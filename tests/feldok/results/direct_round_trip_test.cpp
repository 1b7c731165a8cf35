// Round trips through a direct-access results file: records of every type, number of references and
// precision written by PRES73, PRES73_R and PRES73_D into declared tables and read back by GREC73,
// GREC73_R, GREC73_D, GRES73, GRES73_R and GRES73_D, value for value and bit for bit in the group's
// precision (a single-precision group keeps the single-precision value of what was written, a double
// one the double value, or the widened single value from a single-precision writer).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "tests/feldok/results/reader_calls.hpp"

namespace testsupport {
namespace {

using Refs = std::array<std::int64_t, 3>;

enum class Writer { Pres73, Pres73R, Pres73D };
// How the group's table comes about: placed by the test on the file, declared with PTAB73, or made
// temporary by the first write and completed when the output becomes the input.
enum class Table { Placed, Declared, Temporary };

struct TripCase {
  std::string name;
  std::int64_t code;  // 100 P + 10 T + NREF
  Writer writer;
  Table table = Table::Placed;
};

std::string label(const testing::TestParamInfo<TripCase>& i) {
  static constexpr const char* kWriter[] = {"Pres73", "Pres73R", "Pres73D"};
  static constexpr const char* kTable[] = {"Placed", "Declared", "Temporary"};
  return std::string(kTable[static_cast<int>(i.param.table)]) + "_" + i.param.name + "_" + std::to_string(i.param.code) +
         "_" + kWriter[static_cast<int>(i.param.writer)];
}

class RoundTrip : public ReaderCalls, public testing::WithParamInterface<TripCase> {
 protected:
  // Three records at distinct references within extents (3, 2, 2), in table order.
  static std::vector<Refs> places(std::int32_t nref) {
    if (nref <= 1) return {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    if (nref == 2) return {{1, 2, 0}, {2, 1, 0}, {3, 2, 0}};
    return {{1, 1, 2}, {2, 2, 1}, {3, 1, 1}};
  }
  // A record of 13 values, none of them exact in single precision but the length and the references.
  static std::vector<double> values(std::int64_t code, const Refs& r, std::int32_t salt) {
    std::vector<double> v = record_of(13, code, r);
    const std::vector<double> plain = record_of(13, code, {0, 0, 0});
    for (std::size_t k = 1; k < v.size(); ++k) {
      if (v[k] == plain[k]) v[k] = 1.0 / (3.0 + static_cast<double>(k) + 7.0 * salt);
    }
    return v;
  }
  std::int32_t write(Writer w, std::string_view name, const std::vector<double>& v) {
    std::int32_t ndim = static_cast<std::int32_t>(v.size()), st = -1;
    const auto nw = static_cast<std::int32_t>(v.size());
    if (w == Writer::Pres73D) {
      feldok::PRES73_D(rc, name, nw, v, ndim, st);
    } else {
      const std::vector<float> f(v.begin(), v.end());
      if (w == Writer::Pres73) {
        feldok::PRES73(rc, name, nw, f, ndim, st);
      } else {
        feldok::PRES73_R(rc, name, nw, f, ndim, st);
      }
    }
    return st;
  }
  // What a reader of precision `dbl_reader` gets back of value x.
  static double expected(double x, bool dbl_group, Writer w, bool dbl_reader) {
    double stored = dbl_group ? (w == Writer::Pres73D ? x : static_cast<double>(static_cast<float>(x)))
                              : static_cast<double>(static_cast<float>(x));
    return dbl_reader ? stored : static_cast<double>(static_cast<float>(stored));
  }
};

TEST_P(RoundTrip, EveryReaderGivesTheValuesWritten) {
  const TripCase& c = GetParam();
  const std::int32_t nref = feldok::group_nref(c.code);
  const bool dbl = c.code / 100 >= 2;
  if (c.table == Table::Placed) {
    group(c.name, c.code, {3, 2, 2});
  } else if (c.table == Table::Declared) {
    const std::array<std::int32_t, 3> extent{3, 2, 2};
    std::int32_t st = -1;
    feldok::PTAB73(rc, c.name, std::span<const std::int32_t>(extent.data(), static_cast<std::size_t>(std::max(nref, 1))),
                   static_cast<std::int32_t>(c.code), st);
    ASSERT_EQ(st, 0);
  }
  std::vector<std::vector<double>> written;
  std::int32_t salt = 0;
  for (const Refs& r : places(nref)) {
    written.push_back(values(c.code % 100, r, ++salt));
    const std::int32_t st = write(c.writer, c.name, written.back());
    ASSERT_TRUE(st == 0) << "write status " << st;
  }
  read_back();
  const std::vector<Refs> at = places(nref);
  for (const Next reader : {Next::Grec73, Next::Grec73R, Next::Grec73D}) {
    ASSERT_EQ(sfir(c.name), 0);
    for (std::size_t i = 0; i < written.size(); ++i) {
      const Read<double> r = next(reader, c.name);
      ASSERT_TRUE(r.status == 0 || r.status == 7352) << r.status;
      ASSERT_EQ(r.nw, 13);
      for (std::size_t k = 0; k < 13; ++k) {
        ASSERT_EQ(r.q[k], expected(written[i][k], dbl, c.writer, reader == Next::Grec73D)) << "record " << i << " value " << k + 1;
      }
    }
    EXPECT_EQ(next(reader, c.name).status, 7303);
  }
  for (const ByRef reader : {ByRef::Gres73, ByRef::Gres73R, ByRef::Gres73D}) {
    for (std::size_t i = 0; i < written.size(); ++i) {
      std::vector<std::int32_t> iref;
      for (std::int32_t k = 0; k < std::max(nref, 1); ++k) iref.push_back(static_cast<std::int32_t>(at[i][static_cast<std::size_t>(k)]));
      const Read<double> r = by_ref(reader, c.name, iref, 100, nref);
      ASSERT_TRUE(r.status == 0 || r.status == 7352) << r.status;
      ASSERT_EQ(r.nw, 13);
      for (std::size_t k = 0; k < 13; ++k) {
        ASSERT_EQ(r.q[k], expected(written[i][k], dbl, c.writer, reader == ByRef::Gres73D)) << "record " << i << " value " << k + 1;
      }
    }
  }
}

std::vector<TripCase> trip_cases() {
  const std::vector<std::pair<std::string, std::int64_t>> groups{
      {"SCONCEPT", 1}, {"AMDDISP", 3}, {"GCOORD", 21}, {"GNODE", 31}, {"TDNODE", 41}, {"BLDEP", 51},
      {"BNLOAD", 52}, {"W1PANEL", 2}, {"AME", 22}, {"CPDATA", 0}};
  std::vector<TripCase> out;
  for (const auto& [name, code] : groups) {
    for (const std::int64_t p : {0, 200}) {
        for (const Writer w : {Writer::Pres73, Writer::Pres73R, Writer::Pres73D}) {
        // A group of running numbers appends behind its highest number: its table is declared.
        if (feldok::group_nref(code) > 0) out.push_back({name, p + code, w, Table::Placed});
        out.push_back({name, p + code, w, Table::Declared});
      }
    }
  }
  // Groups of types 0 and 1 without a table of their own keep their references through a temporary one.
  for (const auto& [name, code] : std::vector<std::pair<std::string, std::int64_t>>{{"SCONCEPT", 1}, {"AMDDISP", 3}}) {
    for (const Writer w : {Writer::Pres73, Writer::Pres73R, Writer::Pres73D}) out.push_back({name, code, w, Table::Temporary});
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Groups, RoundTrip, testing::ValuesIn(trip_cases()), label);

}  // namespace
}  // namespace testsupport
