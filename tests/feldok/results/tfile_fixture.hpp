// A T-file of tests/fixtures/tfile/ placed on the direct-access results file of DirectFiles (MD-file 1,
// selected as the input and the output), as the analysis reads it after copying it there.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/feldok/results/direct_fixture.hpp"
#include "tests/feldok/results/tfile_loader.hpp"

namespace testsupport {

class TFileFiles : public DirectFiles {
 protected:
  static constexpr std::int32_t kTFileUnit = 41;
  static constexpr std::int64_t kSpareLogicalFile = 10;

  void SetUp() override {
    DirectFiles::SetUp();
    const std::int32_t st = select_output_as_input();
    ASSERT_TRUE(st == 0 || st == feldok::status73::kNoResultData) << st;
  }

  static std::string fixture(std::string_view name) {
    return std::string(FIXTURES_DIR) + "/tfile/" + std::string(name);
  }

  // The fixture's records on MD-file 1, with their catalogue entries.
  void load(std::string_view name) {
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
};

}  // namespace testsupport
