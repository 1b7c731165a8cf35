// The direct-access fixture itself: the toolkit starts and MD-file 1 is the selected direct-access output.
#include "tests/feldok/results/direct_fixture.hpp"

namespace {

using DirectFixtureTest = testsupport::DirectFiles;

TEST_F(DirectFixtureTest, StartsTheToolkitAndSelectsTheResultsFile) {
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(rc.output_number(), kResultsFile);
  EXPECT_EQ(rc.output().code, feldok::kTypeFeldok);
  EXPECT_EQ(rc.slots.SLOTAB(1).owner, "<NONE>");
  EXPECT_EQ(rc.slots.SLOTAB(45).owner, "JXTTOL");
  EXPECT_EQ(rc.base_slot, 45);
}

}  // namespace
