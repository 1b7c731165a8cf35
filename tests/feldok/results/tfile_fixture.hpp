// A T-file of tests/fixtures/tfile/ placed on the direct-access results file of DirectFiles (MD-file 1,
// selected as the input and the output), as the analysis reads it after copying it there.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/results_copy.hpp"
#include "tests/feldok/results/direct_fixture.hpp"
#include "tests/feldok/results/tfile_loader.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

// How a fixture reaches the direct-access file: copied by MRES73 as the analysis does, or placed by the
// loader of the accessors' fuzz harness.
enum class Road { Copy, Place };
inline void PrintTo(Road r, std::ostream* os) { *os << (r == Road::Copy ? "copied" : "placed"); }

class TFileFiles : public DirectFiles {
 protected:
  static constexpr std::int32_t kTFileUnit = 41;
  static constexpr std::int64_t kSpareLogicalFile = 10;

  void SetUp() override {
    DirectFiles::SetUp();
    const std::int32_t st = select_output_as_input();
    ASSERT_TRUE(st == 0 || st == feldok::status73::kNoResultData) << st;
    message_mark_ = messages().size();
  }

  // The message log's lines since the start (the toolkit's version line left out).
  std::vector<std::string> new_messages() {
    const std::vector<std::string> all = messages();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(message_mark_, all.size())), all.end()};
  }

  static std::string fixture(std::string_view name) {
    return std::string(testsupport::fixtures_dir()) + "/tfile/" + std::string(name);
  }

  // The fixture on MD-file 1, by default as the analysis has it: copied there (below).
  void load(std::string_view name, Road road = Road::Copy) {
    if (road == Road::Place) {
      load_placed(name);
      return;
    }
    const std::int32_t st = copy(name);
    EXPECT_TRUE(st == feldok::status73::kEndOfResultFile || st == feldok::status73::kEndOfSuperelement) << st;
  }

  // The fixture's records placed on MD-file 1 by tfile_loader.hpp, with their catalogue entries.
  void load_placed(std::string_view name) {
    platform::OpenRequest r;
    r.path = fixture(name);
    r.status = "OLD";
    r.form = platform::Form::Formatted;
    ASSERT_EQ(fc.io.open(kTFileUnit, r), 0) << r.path;
    std::int32_t st = 0;
    const std::vector<TRecord> records = read_tfile(rc, kTFileUnit, kSpareLogicalFile, st);
    EXPECT_EQ(st, feldok::status73::kEndOfResultFile) << name;
    EXPECT_EQ(fc.io.close(kTFileUnit), 0);
    EXPECT_EQ(place_tfile(rc, kResultsFile, records), "") << name;
    ASSERT_EQ(fs.IERR, 0);
  }

  // The fixture copied onto MD-file 1 as the analysis opens its T-file: the formatted file selected as the
  // input and MD-file 1 as the output, MRES73 with option 0, then MD-file 1 as both; MRES73's status.
  std::int32_t copy(std::string_view name) {
    platform::OpenRequest r;
    r.path = fixture(name);
    r.status = "OLD";
    r.form = platform::Form::Formatted;
    EXPECT_EQ(fc.io.open(kTFileUnit, r), 0) << r.path;
    EXPECT_EQ(select(kTFileUnit, feldok::kTypeFormatted, kResultsFile, feldok::kTypeFeldok), 0);
    std::int32_t st = 0;
    feldok::MRES73(rc, 0, st);
    EXPECT_EQ(select_output_as_input(), 0);
    EXPECT_EQ(fc.io.close(kTFileUnit), 0);
    return st;
  }

 private:
  std::size_t message_mark_ = 0;
};

}  // namespace testsupport
