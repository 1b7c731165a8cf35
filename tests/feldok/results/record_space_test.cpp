// Record space of direct-access results files: CHNK73's chunks of NWR x NSPI units per first reference.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "feldok/results/record_space.hpp"
#include "tests/feldok/results/table_fixture.hpp"

namespace {

// Asks CHNK73 for record space under one fixed group name and judges each answer by the address
// returned, the status or the counters left in rc.chunk_set. The chunk helpers vary the first
// reference, the length and the file, and close_set makes the blank-name call that ends the set.
// The set stays open between calls, so the order of calls within a test decides where a record
// lands.
class CHNK73Test : public testsupport::TableFiles {
 protected:
  static constexpr std::int64_t kChunkUnits = 2048;  // NWR 1024 words of 2 units

  // The address CHNK73 gives a record of first reference f and nw units on `file`; its status in st.
  std::int64_t chunk(std::int32_t f, std::int64_t nw, std::int32_t& st, std::int64_t file = kResultsFile) {
    const std::vector<std::int32_t> ref{f, 1};
    std::int64_t address = -1;
    // Preset to a failure, so that a 0 seen afterwards was stored by CHNK73.
    st = -1;
    feldok::CHNK73(rc, "W1PANEL", ref, 2, file, address, nw, st);
    return address;
  }
  std::int64_t chunk(std::int32_t f, std::int64_t nw) {
    std::int32_t st = 0;
    const std::int64_t a = chunk(f, nw, st);
    EXPECT_EQ(st, 0);
    return a;
  }
  // Addresses count from 1: 2048 is the last unit of block 0, 2049 the first of block 1.
  static std::int64_t block_of(std::int64_t address) { return (address - 1) / kChunkUnits; }
  void close_set() {
    std::int64_t address = 0;
    std::int32_t st = -1;
    feldok::CHNK73(rc, " ", {}, 0, 0, address, 0, st);
    EXPECT_EQ(st, 0);
  }
};

TEST_F(CHNK73Test, ChunkSizeIsTheBufferInUnits) {
  chunk(1, 0);
  EXPECT_EQ(rc.chunk_set.size, kChunkUnits);
  EXPECT_EQ(rc.chunk_set.file, kResultsFile);
  EXPECT_EQ(rc.chunk_set.name, "W1PANEL");
}

TEST_F(CHNK73Test, RecordsTakeWholeWordsOneAfterTheOther) {
  const std::int64_t a = chunk(1, 10);
  const std::int64_t b = chunk(1, 11);
  const std::int64_t c = chunk(1, 1);
  EXPECT_EQ((a - 1) % kChunkUnits, 0);  // a fresh chunk starts on a chunk boundary
  EXPECT_EQ(b, a + 10);
  // 11 units are rounded up to 12 and the last record's 1 unit to 2, so 10 + 12 + 2 = 24 are used.
  EXPECT_EQ(c, b + 12);
  EXPECT_EQ(rc.chunk_set.chunks(1).free, kChunkUnits - 24);
}

TEST_F(CHNK73Test, FirstReferencesKeepChunksOfTheirOwn) {
  const std::int64_t a3 = chunk(3, 10);
  const std::int64_t a4 = chunk(4, 10);
  const std::int64_t b3 = chunk(3, 10);
  EXPECT_NE(block_of(a3), block_of(a4));
  EXPECT_EQ(b3, a3 + 10);
  // NCHNK follows the highest first reference, 4, although only references 3 and 4 were used.
  EXPECT_EQ(rc.chunk_set.NCHNK, 4);
}

TEST_F(CHNK73Test, BeyondFiftyReferencesShareTheLastChunks) {
  chunk(100, 0);
  EXPECT_EQ(rc.chunk_set.NCHNK, 100);
  const std::int64_t a99 = chunk(99, 10);
  const std::int64_t a100 = chunk(100, 10);
  const std::int64_t a50 = chunk(50, 10);
  EXPECT_EQ(a100, a99 + 10);
  EXPECT_EQ(block_of(a99), block_of(a100));
  EXPECT_NE(block_of(a50), block_of(a99));
  // Entry 50 has given 20 units, the records of 99 and 100; reference 50 drew on another entry.
  EXPECT_EQ(rc.chunk_set.chunks(50).free, kChunkUnits - 20);
}

TEST_F(CHNK73Test, FullChunkMovesToANewOne) {
  const std::int64_t a = chunk(1, 2000);
  // Only 48 of the 2048 units are left, too few for 100.
  const std::int64_t b = chunk(1, 100);
  EXPECT_NE(block_of(a), block_of(b));
  EXPECT_EQ((b - 1) % kChunkUnits, 0);
}

TEST_F(CHNK73Test, LongRecordsAndOtherFilesGetPlainAreas) {
  chunk(1, 10);
  const std::int64_t big = chunk(1, kChunkUnits);
  EXPECT_EQ((big - 1) % kChunkUnits, 0);
  // The long record took nothing from the open chunk, which still lacks only the first 10 units.
  EXPECT_EQ(rc.chunk_set.chunks(1).free, kChunkUnits - 10);
  ASSERT_EQ(open_md_file(2, "OTHER.JXD", "NEW"), "EMPTY");
  std::int32_t st = -1;
  const std::int64_t other = chunk(1, 10, st, 2);
  EXPECT_EQ(st, 0);
  EXPECT_GT(other, 0);
  EXPECT_EQ(rc.chunk_set.file, kResultsFile);
}

TEST_F(CHNK73Test, ClosingTheSetGivesUnusedChunksBack) {
  const auto before = account();
  // A length of 0 reserves space without placing a record, so closing can return all of it.
  chunk(5, 0);
  EXPECT_NE(account(), before);
  close_set();
  EXPECT_EQ(account(), before);
  EXPECT_EQ(rc.chunk_set.file, 0);
  EXPECT_TRUE(rc.chunk_set.name.is_blank());
  EXPECT_EQ(rc.chunk_set.NCHNK, 0);
}

TEST_F(CHNK73Test, FailedAllocationGivesRecordAllocationError) {
  // There is no MD-file 3: its allocation is refused.
  close_set();
  mark();
  std::int32_t st = 0;
  // The overload with a status is needed here, as the shorter one expects 0.
  chunk(1, 10, st, 3);
  EXPECT_EQ(st, -7318);
  const auto lines = printed();
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(printed_line(" *** ERROR CHNK73, FLAG= -7318 GVR ERROR FLAG="));
  EXPECT_TRUE(printed_line("     Error in allocation of result file record.W1PANEL"));
}

}  // namespace
