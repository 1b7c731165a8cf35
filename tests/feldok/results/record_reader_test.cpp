// GREC73 and GREC73_R on JXT and JXB files: every record form written by the three writers reads back
// (round trips), the reader's own cases, mended faults and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "feldok/results/pointer_tables.hpp"
#include "tests/feldok/results/sequential_fixture.hpp"

namespace {

using testsupport::Got;
using testsupport::Reader;
using testsupport::Writer;

constexpr std::int32_t kPredefined = 7309;
constexpr std::int32_t kUnknown = 7331;

// A value exact in single precision that needs all nine digits of a 16-column field.
// (Positive: the first line of a type-2, 3 or 5 record begins with its reference value, and a negative
// first value there announces a pointer-table declaration to GREC73.)
double value_at(std::int32_t k) { return static_cast<double>(static_cast<float>(k / 3.0 + 0.001 * k * k + 0.5)); }

// One record form: what is written and what a reader gives back.
struct Form {
  std::string name;
  std::vector<double> v;     // the values written, value 1 the count
  std::int32_t nw_back = 0;  // NW read back
  std::int32_t status = 0;   // status of the read
  bool texts = false;        // value 1 read back is NW (texts and groups of types 2, 3, 5)
};

std::vector<double> counted(std::int32_t n) {
  std::vector<double> v{static_cast<double>(n)};
  for (std::int32_t k = 2; k <= n; ++k) v.push_back(value_at(k));
  return v;
}

std::vector<Form> all_forms() {
  std::vector<Form> f;
  for (const std::int32_t n : {1, 4, 5, 10}) {
    f.push_back({"CPDATA", counted(n), n, kPredefined});
    f.push_back({"AMATRIX", counted(n), n, kPredefined});
  }
  for (const std::string& name : {"BSELL", "GNODE", "BNLOAD"}) {
    f.push_back({name, counted(5), 5, kPredefined, true});
    f.push_back({name, counted(11), 13, kPredefined, true});
  }
  // BNWALO and BEWALO1 are read in a form of their own, without the look-up (status 0).
  // BNWALO: a = value 4, b = value 5: b (a + 1) + 5 values; BEWALO1: b (3a + 4) + 6.
  std::vector<double> walo = counted(14);
  walo[3] = 2;
  walo[4] = 3;
  f.push_back({"BNWALO", walo, 14, 0, true});
  std::vector<double> bewalo = counted(20);
  bewalo[3] = 1;
  bewalo[4] = 2;
  f.push_back({"BEWALO1", bewalo, 20, 0, true});
  // DATE: three lines of 72 characters.
  std::vector<double> date{0, 1, 0, 3, 72};
  for (const std::string& line : {std::string(72, 'A'), "RUN 2 OF THE PILE GROUP" + std::string(49, ' '),
                                 std::string(36, ' ') + std::string(36, 'z')}) {
    const auto p = testsupport::packed_text(line);
    date.insert(date.end(), p.begin(), p.end());
  }
  date[0] = static_cast<double>(date.size());
  f.push_back({"DATE", date, static_cast<std::int32_t>(date.size()), 0, true});
  // A name group: one name of 16 characters, two lines of 20.
  std::vector<double> group{0, 7, 100 + 16, 200 + 20};
  for (const std::string& t : {"NODE AT MUDLINE ", "FIRST LINE OF TWO   ", "second line        x"}) {
    const auto p = testsupport::packed_text(t);
    group.insert(group.end(), p.begin(), p.end());
  }
  group[0] = static_cast<double>(group.size());
  f.push_back({"TDNODE", group, static_cast<std::int32_t>(group.size()), kPredefined, true});
  f.push_back({"MYREC", counted(6), 6, kUnknown});
  f.push_back({"IEND", {3, 0, 0}, 3, 0});
  return f;
}

}  // namespace

namespace testsupport {
namespace {

// ---- round trips ------------------------------------------------------------------------------------------

using RoundTripCase = std::tuple<bool /*formatted*/, std::int32_t /*width*/, Writer, Reader>;

class RoundTrip : public SequentialFiles, public testing::WithParamInterface<RoundTripCase> {};

// Every record form written at width 16 or 24 by each writer reads back with its name, NW (types 2, 3 and
// 5 padded to 1 + 4k) and its values to single precision.
TEST_P(RoundTrip, EveryFormReadsBackAsWritten) {
  const auto [formatted, width, writer, reader] = GetParam();
  open_output(formatted, formatted ? "ROUND.JXT" : "ROUND.JXB");
  if (width == 24) {
    ASSERT_EQ(write(writer, "FORMAT24", {2, 24.16}), 0);
    // A JXT writer leaves the width alone after a FORMAT line; the caller sets it (as the copy does).
    out().number_width = 24;
  }
  ASSERT_EQ(out().width(), width);
  // A reader starts at record size 0, so a JXB file begins by telling its record size, as the copy does.
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 1024, 0, 0}), 0);
  const std::vector<Form> forms = all_forms();
  for (const Form& f : forms) ASSERT_EQ(write(writer, f.name, f.v), 0) << f.name;
  // Continuations at record size 0 (a blank name and four values each), then at 100.
  const std::vector<double> long_record = counted(250);
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 0, 0, 0}), 0);
  ASSERT_EQ(write(writer, "CPDATA", counted(10)), 0);
  ASSERT_EQ(write(writer, "CPDATA", long_record), 0);
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 100, 0, 0}), 0);
  ASSERT_EQ(write(writer, "CPDATA", long_record), 0);
  ASSERT_EQ(write(writer, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  if (std::getenv("DUMP_FILES") != nullptr) std::cerr << read_file(path_) << "\n";

  if (width == 24) {
    const Got g = read(reader);
    EXPECT_EQ(g.status, 7354);
    EXPECT_EQ(g.nw, 0);
    EXPECT_EQ(in().width(), 24);
  }
  std::vector<Form> expected = forms;
  expected.push_back({"CPDATA", counted(10), 10, kPredefined});
  expected.push_back({"CPDATA", long_record, 250, kPredefined});
  expected.push_back({"CPDATA", long_record, 250, kPredefined});
  for (const Form& f : expected) {
    SCOPED_TRACE(f.name + " of " + std::to_string(f.v.size()));
    const Got g = read(reader);
    if (std::getenv("DUMP_FILES") != nullptr) std::cerr << "read " << g.name << " " << g.nw << " " << g.status << "\n";
    EXPECT_EQ(g.name, platform::FixedText<8>(f.name).view());
    EXPECT_EQ(g.status, f.status);
    ASSERT_EQ(g.nw, f.nw_back);
    for (std::int32_t k = 1; k <= g.nw; ++k) {
      const double want = k == 1 && f.texts ? f.nw_back
                          : k <= static_cast<std::int32_t>(f.v.size()) ? f.v[static_cast<std::size_t>(k - 1)]
                                                                       : 0.0;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(g.q[static_cast<std::size_t>(k - 1)]),
                std::bit_cast<std::uint32_t>(static_cast<float>(want)))
          << "value " << k << ": " << g.q[static_cast<std::size_t>(k - 1)] << " for " << want;
    }
  }
  EXPECT_EQ(read(reader).status, 7301);
}

INSTANTIATE_TEST_SUITE_P(FormsWidthsWriters, RoundTrip,
                         testing::Combine(testing::Bool(), testing::Values(16, 24),
                                          testing::Values(Writer::Pres73, Writer::Pres73R, Writer::Pres73D),
                                          testing::Values(Reader::Grec73, Reader::Grec73R)));

}  // namespace
}  // namespace testsupport
