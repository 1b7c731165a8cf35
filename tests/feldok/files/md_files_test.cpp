#include "feldok/files/md_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Before the system start there is nothing to close: no output, no file, the error flag unchanged.
TEST(MACL02, FreshLibraryClosesNothing) {
  testsupport::TempDir dir;
  testsupport::ChangeDir cd(dir.path());
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = "LOG";
  log.status = "NEW";
  ASSERT_EQ(fc.io.open(6, log), 0);
  feldok::FileSystemContext fs(fc);
  fs.IERR = -17;
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, -17);
  EXPECT_TRUE(fc.io.is_open(6));
  fc.io.close(6);
  EXPECT_EQ(testsupport::read_file(dir.file("LOG")), "");
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
  EXPECT_EQ(files, 1);
}

}  // namespace
