// What a failed write-back of the matrix interface file leaves, in the three places of the manual that say
// it (docs/interface-files.md, the row of "NOT POSSIBLE TO CLOSE MATRIX INTERFACE FILE." in
// docs/messages.md, "Runs, failures and files" in docs/README.md), against the replacement the write-back
// is made by: each page says that the backup is made first and what a failure at the last steps (the flush
// of the directory after the backup, the rename of the new file) leaves, none says that a failed run
// leaves the `.bak` as it was except for a run that ends before the write-back, and the replacement failed
// at each of those steps leaves what the pages say.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cio.hpp"
#include "platform/file_replacement.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

using platform::CioOp;

bool has(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

// A statement of a page about the `.bak` of the M-file.
bool speaks_of_the_backup(const std::string& s) { return has(s, "`.bak`") || has(s, "`<name>.bak`"); }

TEST(WriteBackPages, SayOneThingOfAFailureAtTheLastSteps) {
  for (const char* page : {"interface-files.md", "messages.md", "README.md"}) {
    SCOPED_TRACE(page);
    bool first = false;
    bool last_steps = false;
    for (const docstest::Statement& s : docstest::page_statements(page)) {
      if (!has(s.text, "MATRIX INTERFACE FILE") && !has(s.text, "M-file")) continue;
      first = first || has(s.text, "The backup is made first");
      if (!speaks_of_the_backup(s.text)) continue;
      last_steps = last_steps || (has(s.text, "file as read") && has(s.text, "flush of the directory") &&
                                  has(s.text, "rename"));
      EXPECT_FALSE(has(s.text, "only ever the file as read")) << s.where(page) << ": " << s.text;
      if (has(s.text, "as they were") && has(s.text, "write-back")) {
        EXPECT_TRUE(has(s.text, "before the write-back")) << s.where(page) << ": " << s.text;
      }
    }
    EXPECT_TRUE(first) << "the page does not say that the backup is made first";
    EXPECT_TRUE(last_steps) << "the page does not say what a failure at the last steps leaves";
  }
}

// The replacement of "M21.JXT" (the file as read) by "M21.JXT.new", with a ".bak" from before the run,
// failed at the n-th operation of a kind: the routine it names, what stands under the name and as ".bak".
struct Outcome {
  std::string routine;
  std::string under_name;
  std::string backup;
};
Outcome failed_at(CioOp op, int n) {
  testsupport::TempDir dir;
  const std::string path = dir.file("M21.JXT");
  testsupport::write_file(path, "as read");
  testsupport::write_file(path + ".bak", "from before the run");
  testsupport::write_file(platform::work_name(path), "new");
  platform::CioFiles cio;
  cio.fail_after(op, n, EIO);
  std::int32_t status = 0;
  Outcome o{std::string(platform::replace_file(cio, platform::work_name(path), path, status)), "", ""};
  o.under_name = testsupport::read_file(path);
  o.backup = testsupport::read_file(path + ".bak");
  return o;
}

TEST(WriteBackPages, TheLastStepsLeaveTheFileAsReadUnderBothNames) {
  // Before the backup: the new file's flush.
  const Outcome before = failed_at(CioOp::Commit, 1);
  EXPECT_EQ(before.routine, "CioCommit");
  EXPECT_EQ(before.under_name, "as read");
  EXPECT_EQ(before.backup, "from before the run");
  // The flush of the directory after the backup, and the rename of the new file.
  for (const Outcome& o : {failed_at(CioOp::SyncDirectory, 1), failed_at(CioOp::Rename, 2)}) {
    SCOPED_TRACE(o.routine);
    EXPECT_FALSE(o.routine.empty());
    EXPECT_EQ(o.under_name, "as read");
    EXPECT_EQ(o.backup, "as read");
  }
  // The last flush of the directory, after the rename: the new file under the name.
  const Outcome after = failed_at(CioOp::SyncDirectory, 2);
  EXPECT_EQ(after.routine, "CioCommit");
  EXPECT_EQ(after.under_name, "new");
  EXPECT_EQ(after.backup, "as read");
}

}  // namespace
