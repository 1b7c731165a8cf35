// A fresh data-handling library in a temporary directory, its print unit IW on a file of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

class LibraryFixture : public testing::Test {
 protected:
  static constexpr std::int32_t kPrintUnit = 27;

  LibraryFixture() : cd_(dir_.path()), fs(fc) {}

  void SetUp() override {
    open_print_file(kPrintUnit, "FELDOK.LIS");
    fs.IW = kPrintUnit;
  }

  void open_print_file(std::int32_t unit, const std::string& name) {
    platform::OpenRequest request;
    request.path = name;
    request.status = "NEW";
    ASSERT_EQ(fc.io.open(unit, request), 0);
    files_[unit] = name;
  }

  // Every line written to the unit so far.
  std::vector<std::string> lines(std::int32_t unit = kPrintUnit) {
    EXPECT_EQ(fc.io.flush(unit), 0);
    return read_lines(dir_.file(files_[unit]));
  }

 private:
  TempDir dir_;
  ChangeDir cd_;
  std::map<std::int32_t, std::string> files_;

 protected:
  frame::FrameContext fc;
  feldok::FileSystemContext fs;
};

}  // namespace testsupport
