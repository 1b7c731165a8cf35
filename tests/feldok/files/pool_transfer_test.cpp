// The buffer pool at work, through the library start with a pool of eight 16-word buffers: words moved
// through buffers and directly, lookups in a table with colliding blocks, buffers stolen across files, the
// write-back of one file and of the whole pool, and damage and failure on the way.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "tests/feldok/files/pool_fixture.hpp"

namespace {

using testsupport::PoolFixture;
using Words = std::vector<std::int64_t>;
using Lines = std::vector<std::string>;
using platform::CioOp;

constexpr std::int64_t kNWR = 16;

class PoolTest : public PoolFixture {
 protected:
  std::size_t free_count() { return chain(H()).size(); }
  std::int64_t owner(std::int64_t p) { return word(p + 2); }
  std::int64_t lad(std::int64_t p) { return word(p + 1); }
  // The buffer that holds word address `at` of the file, 0 when none (looked up in its chain only).
  std::int64_t holder(std::int64_t indx, std::int64_t at) {
    for (std::int64_t p : chain(indx)) {
      if (lad(p) == at / kNWR * kNWR) return p;
    }
    return 0;
  }
};

// ---- a model of two files, checked after every call ------------------------------------------------------

// Random writes and reads of both files, small and large (direct transfers from 40 words), with flushes
// and closes of the pool between them: every read returns what the model holds, the table stays sound,
// and after the last close the files themselves hold every word.
TEST_F(PoolTest, RandomTransfersMatchAModel) {
  fs.DIRTRA = 40;
  fs.IZERO = 3;
  start();
  std::mt19937_64 rng(20261215);
  std::vector<Words> model{{}, start_words(1), start_words(2)};
  const std::int64_t files[3] = {0, kFile1, kFile2};
  for (int call = 0; call < 3000; ++call) {
    const int f = 1 + static_cast<int>(rng() % 2);
    Words& m = model[static_cast<std::size_t>(f)];
    const std::int64_t indx = files[f];
    const std::uint64_t kind = rng() % 20;
    const std::int64_t n =
        kind < 3 ? 40 + static_cast<std::int64_t>(rng() % 60) : 1 + static_cast<std::int64_t>(rng() % 20);
    if (kind % 2 == 0 || m.empty()) {
      const std::int64_t ip = 1 + static_cast<std::int64_t>(rng() % 400);
      const Words a = words(n, call);
      ASSERT_EQ(write(indx, ip, a), n) << call;
      if (m.size() < static_cast<std::size_t>(ip - 1 + n)) m.resize(static_cast<std::size_t>(ip - 1 + n), fs.IZERO);
      std::copy(a.begin(), a.end(), m.begin() + ip - 1);
      ASSERT_EQ(MRC(indx), static_cast<std::int64_t>(m.size()));
    } else {
      const std::int64_t last = static_cast<std::int64_t>(m.size());
      const std::int64_t ip = 1 + static_cast<std::int64_t>(rng() % static_cast<std::uint64_t>(last));
      const std::int64_t k = std::min(n, last - ip + 1);
      const Words got = read(indx, ip, k);
      ASSERT_TRUE(std::equal(got.begin(), got.end(), m.begin() + ip - 1)) << call;
    }
    if (call % 500 == 250) feldok::FLSH02(fs, f);
    if (call % 700 == 699) feldok::CLOS02(fs);
    if (call % 100 == 0) expect_table_sound();
    ASSERT_EQ(fs.IERR, 0) << call;
  }
  feldok::CLOS02(fs);
  for (int f = 1; f <= 2; ++f) {
    const Words& m = model[static_cast<std::size_t>(f)];
    const Words got = on_file(files[f], 0, static_cast<std::int64_t>(m.size()));
    EXPECT_EQ(got, m) << f;
  }
}

// ---- lookups ---------------------------------------------------------------------------------------------

// Blocks 0 and 29 x 16 of file 1 share a slot (NH 29): -2 while both are held, both still found; -1 once
// the first is stolen; the anchor of the second once it is looked up again.
TEST_F(PoolTest, CollidingBlocksShareASlotUntilRepaired) {
  start();
  ASSERT_EQ(NH(), 29);
  const std::int64_t far = 29 * kNWR;
  ASSERT_EQ(write(kFile1, 1, words(1, 1)), 1);
  ASSERT_EQ(write(kFile1, far + 1, words(1, 2)), 1);
  const std::int64_t h = hash(kFile1, 0);
  ASSERT_EQ(h, hash(kFile1, far));
  EXPECT_EQ(slot(h), -2);
  EXPECT_EQ(read(kFile1, 1, 1), words(1, 1));
  EXPECT_EQ(read(kFile1, far + 1, 1), words(1, 2));
  // Six more blocks of file 2 fill the pool; the seventh takes the least recently used buffer, block 0.
  for (std::int64_t k = 1; k <= 7; ++k) ASSERT_EQ(write(kFile2, k * kNWR + 1, words(1, 10 + k)), 1);
  EXPECT_EQ(holder(kFile1, 0), 0);
  EXPECT_EQ(slot(h), -1);
  EXPECT_EQ(on_file(kFile1, 0, 1), words(1, 1));  // written back before it was taken
  const std::int64_t second = holder(kFile1, far);
  ASSERT_GT(second, 0);
  EXPECT_EQ(read(kFile1, far + 1, 1), words(1, 2));
  EXPECT_EQ(slot(h), second);
  expect_table_sound();
}

// A lookup of a request whose first block is not held names the first later block that is, and how many
// words come before it; nothing held: 0 with N unchanged.
TEST_F(PoolTest, LookupNamesTheFirstHeldLaterBlock) {
  start();
  ASSERT_EQ(write(kFile1, 2 * kNWR + 1, words(1, 1)), 1);
  const std::int64_t p = holder(kFile1, 2 * kNWR);
  std::int64_t N = 64;
  EXPECT_EQ(feldok::IBTS02(fs, kFile1, 3, 0, N), -p);
  EXPECT_EQ(N, 2 * kNWR - 3);
  N = 20;
  EXPECT_EQ(feldok::IBTS02(fs, kFile1, 3, 0, N), 0);
  EXPECT_EQ(N, 20);
  N = 5;
  EXPECT_EQ(feldok::IBTS02(fs, kFile1, 2 * kNWR + 7, 0, N), p);
  EXPECT_EQ(N, 0);
}

// ---- writing ---------------------------------------------------------------------------------------------

struct GapCase {
  bool LZERO;
  std::int64_t end_after_write;  // the file's size once word 10 x NWR + 1 is written
};
class GapFill : public PoolTest, public testing::WithParamInterface<GapCase> {};

// Word 10 x NWR + 1 of a file that holds only the start's block 0: with LZERO the nine blocks between
// are written with IZERO at once and the block itself stays in its buffer, modified; without, nothing is
// written until the write-back, which writes that block alone.
TEST_P(GapFill, WordBeyondTheEndOfTheFile) {
  fs.LZERO = GetParam().LZERO;
  fs.IZERO = 9;
  start();
  ASSERT_EQ(file_end(kFile1), kNWR);
  ASSERT_EQ(write(kFile1, 10 * kNWR + 1, words(1, 1)), 1);
  EXPECT_EQ(file_end(kFile1), GetParam().end_after_write);
  const std::int64_t p = holder(kFile1, 10 * kNWR);
  ASSERT_GT(p, 0);
  EXPECT_EQ(owner(p), kFile1);
  EXPECT_EQ(chain(kFile1).size(), 1u);
  feldok::FLSH02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(owner(p), -kFile1);
  // Block 0 keeps the start's control information (its written length brought up to date by the flush).
  Words want(10 * kNWR, 9);
  if (!GetParam().LZERO) std::fill(want.begin(), want.begin() + 9 * kNWR, 0);  // a hole in the file
  want[9 * kNWR] = words(1, 1)[0];
  EXPECT_EQ(on_file(kFile1, kNWR, 10 * kNWR), want);
  // The buffer itself was filled with IZERO around the word written.
  Words tail = read(kFile1, 10 * kNWR + 1, 2);
  EXPECT_EQ(tail[1], 9);
}

INSTANTIATE_TEST_SUITE_P(Lzero, GapFill, testing::Values(GapCase{true, 10 * kNWR}, GapCase{false, kNWR}));

// A write of at least DIRTRA words from a block boundary goes straight to the file and frees the buffers
// of its whole blocks, modified or not; the rest of the request goes through a buffer. A read of those
// words then comes from the file.
TEST_F(PoolTest, DirectWriteReleasesTheBuffersOfItsBlocks) {
  fs.DIRTRA = 40;
  start();
  for (std::int64_t k = 1; k < 4; ++k) ASSERT_EQ(write(kFile1, k * kNWR + 1, words(3, k)), 3);
  ASSERT_EQ(free_count(), 5u);
  const Words big = words(50, 7);
  ASSERT_EQ(write(kFile1, 1, big), 50);
  // Blocks 0-2 written directly, the buffers of 1 and 2 freed; block 3 (words 49-50 over the earlier
  // three) buffered.
  EXPECT_EQ(free_count(), 7u);
  EXPECT_EQ(holder(kFile1, kNWR), 0);
  EXPECT_EQ(holder(kFile1, 2 * kNWR), 0);
  const std::int64_t last = holder(kFile1, 3 * kNWR);
  ASSERT_GT(last, 0);
  EXPECT_EQ(owner(last), kFile1);
  EXPECT_EQ(on_file(kFile1, 0, 48), Words(big.begin(), big.begin() + 48));
  EXPECT_EQ(MRC(kFile1), 51);
  Words want = big;
  want.push_back(words(3, 3)[2]);
  EXPECT_EQ(read(kFile1, 1, 51), want);
  expect_table_sound();
}

// A direct read takes the file's words and lays every buffered block over them, since a buffer may hold
// newer words than the file; words beyond the file's end that no buffer holds were never written.
TEST_F(PoolTest, DirectReadTakesNewerWordsFromBuffers) {
  fs.DIRTRA = 40;
  fs.IZERO = 4;
  start();
  const Words base = words(64, 1);
  ASSERT_EQ(write(kFile1, 1, base), 64);  // direct: the file holds 64 words
  ASSERT_EQ(write(kFile1, 20, words(2, 2)), 2);  // block 16 buffered, newer than the file
  ASSERT_EQ(write(kFile1, 100, words(1, 3)), 1);  // words 65-99 unwritten, block 96 buffered
  Words want(100, 4);
  std::copy(base.begin(), base.end(), want.begin());
  want[19] = words(2, 2)[0];
  want[20] = words(2, 2)[1];
  want[99] = words(1, 3)[0];
  const std::size_t free_before = free_count();
  EXPECT_EQ(read(kFile1, 1, 100), want);
  EXPECT_EQ(free_count(), free_before);  // the 96 whole words came straight from the file
}

// A direct read that finds nothing on the file ("END of DATA") takes the words through the buffers.
TEST_F(PoolTest, DirectReadFallsBackOnTheBuffers) {
  fs.DIRTRA = 40;
  start();
  // Blocks 1 to 3, past the start's block 0, the only one on the file.
  const Words a = words(48, 1);
  for (std::int64_t k = 0; k < 3; ++k) {
    ASSERT_EQ(write(kFile1, (k + 1) * kNWR + 1, Words(a.begin() + k * kNWR, a.begin() + (k + 1) * kNWR)), kNWR);
  }
  ASSERT_EQ(file_end(kFile1), kNWR);
  EXPECT_EQ(read(kFile1, kNWR + 1, 48), a);
  EXPECT_EQ(chain(kFile1).size(), 3u);
  for (std::int64_t p : chain(kFile1)) EXPECT_EQ(owner(p), kFile1);
}

// ---- reading ---------------------------------------------------------------------------------------------

// One word of slack beyond the written length, not more: -20 with the error block; an unwritten word
// inside a block read from beyond the file's end is IZERO.
TEST_F(PoolTest, ReadsEndOneWordBeyondTheWrittenLength) {
  fs.IZERO = 6;
  fs.LZERO = false;
  start();
  ASSERT_EQ(write(kFile1, 1, words(16, 1)), 16);
  feldok::FLSH02(fs, 1);
  ASSERT_EQ(write(kFile1, 40, words(1, 2)), 1);  // block 32 only in its buffer; block 16 nowhere
  ASSERT_EQ(MRC(kFile1), 40);
  EXPECT_EQ(read(kFile1, 17, 16), Words(16, 6));
  EXPECT_EQ(read(kFile1, 40, 2), (Words{words(1, 2)[0], 6}));
  mark();
  std::int64_t status = 0;
  read(kFile1, 40, 3, &status);
  EXPECT_EQ(status, -20);
  EXPECT_EQ(printed(), (Lines{"", "", "", " *** ERROR RETURN FROM IBRD02 ***", "", "     ERROR FLAG =-20", "",
                              "     INPUT ARGUMENTS : INDX=  19 NW=    3 IP=             40"}));
  EXPECT_EQ(fs.IERR, 0);
}

// Pointers and counts the pool cannot address are refused before any word moves.
struct BadRequest {
  std::int64_t NW, IP;
};
class PoolRefuses : public PoolTest, public testing::WithParamInterface<BadRequest> {};
TEST_P(PoolRefuses, BadPointerOrCount) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(4, 1)), 4);
  Words a(8, 0);
  std::int64_t ip = GetParam().IP;
  EXPECT_EQ(feldok::IBRD02(fs, kFile1, GetParam().NW, a, ip), -2);
  EXPECT_EQ(ip, GetParam().IP);
  EXPECT_EQ(feldok::IBWT02(fs, kFile1, GetParam().NW, a, ip), -2);
  EXPECT_EQ(MRC(kFile1), std::max<std::int64_t>(start_length(1), 4));
}
INSTANTIATE_TEST_SUITE_P(Requests, PoolRefuses,
                         testing::Values(BadRequest{1, 0}, BadRequest{-1, 1}, BadRequest{9, 1},
                                         BadRequest{1, INT64_MAX}, BadRequest{1, INT64_MIN}));

// ---- stealing --------------------------------------------------------------------------------------------

// With every buffer in use, a new block of file 2 takes the buffer of smallest stamp among the chain
// tails, file 1's oldest, and writes it to file 1 first; the other buffers stay modified.
TEST_F(PoolTest, StealTakesTheOldestTailAndWritesItFirst) {
  start();
  for (std::int64_t k = 0; k < 8; ++k) ASSERT_EQ(write(kFile1, k * kNWR + 1, words(kNWR, k)), kNWR);
  ASSERT_EQ(free_count(), 0u);
  ASSERT_EQ(read(kFile1, 1, 1), words(1, 0));  // block 0 is the newest now; block 16 the oldest
  const std::int64_t oldest = holder(kFile1, kNWR);
  ASSERT_EQ(chain(kFile1).back(), oldest);
  ASSERT_EQ(file_end(kFile1), kNWR);  // the start's block 0
  ASSERT_EQ(write(kFile2, 1, words(1, 50)), 1);
  EXPECT_EQ(holder(kFile1, kNWR), 0);
  EXPECT_EQ(chain(kFile2), (std::vector<std::int64_t>{oldest}));
  EXPECT_EQ(file_end(kFile1), 2 * kNWR);
  EXPECT_EQ(on_file(kFile1, kNWR, kNWR), words(kNWR, 1));
  for (std::int64_t p : chain(kFile1)) EXPECT_EQ(owner(p), kFile1);
  expect_table_sound();
}

// A full device while the stolen buffer is written back: -7, the buffer stays in its chain and in the
// table, modified; once there is space again every word reaches the file.
TEST_F(PoolTest, FailedWriteBackKeepsTheStolenBuffer) {
  start();
  for (std::int64_t k = 0; k < 8; ++k) ASSERT_EQ(write(kFile1, k * kNWR + 1, words(kNWR, k)), kNWR);
  const std::int64_t oldest = chain(kFile1).back();
  fs.cio.fail_after(CioOp::Write, 1, ENOSPC);
  EXPECT_EQ(write(kFile2, 1, words(1, 50)), -6);
  EXPECT_EQ(fs.IERR, -7);
  EXPECT_EQ(chain(kFile1).size(), 8u);
  EXPECT_EQ(chain(kFile1).back(), oldest);
  EXPECT_EQ(owner(oldest), kFile1);
  EXPECT_TRUE(chain(kFile2).empty());
  expect_table_sound();

  // The read path reports the -7 itself.
  word(kFile2 + 1) = 16;
  fs.IERR = 0;
  fs.cio.fail_after(CioOp::Write, 1, ENOSPC);
  std::int64_t status = 0;
  read(kFile2, 1, 1, &status);
  EXPECT_EQ(status, -7);
  expect_table_sound();

  fs.IERR = 0;
  word(kFile2 + 1) = 0;
  ASSERT_EQ(write(kFile2, 1, words(1, 50)), 1);
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  Words want;
  for (std::int64_t k = 0; k < 8; ++k) {
    const Words w = words(kNWR, k);
    want.insert(want.end(), w.begin(), w.end());
  }
  EXPECT_EQ(on_file(kFile1, 0, 8 * kNWR), want);
  EXPECT_EQ(on_file(kFile2, 0, 1), words(1, 50));
}

// ---- closing the pool ------------------------------------------------------------------------------------

// CLOS02 writes every modified buffer, frees all, empties every slot and starts the stamps again at 1.
TEST_F(PoolTest, CloseLeavesEverythingFree) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(40, 1)), 40);
  ASSERT_EQ(write(kFile2, 100, words(20, 2)), 20);
  ASSERT_GT(fs.start.use_counter, 1);
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_count(), 8u);
  EXPECT_TRUE(chain(kFile1).empty());
  EXPECT_TRUE(chain(kFile2).empty());
  for (std::int64_t h = 0; h < NH(); ++h) EXPECT_EQ(slot(h), 0) << h;
  for (std::int64_t p : chain(H())) {
    EXPECT_EQ(lad(p), 0);
    EXPECT_EQ(owner(p), 0);
    EXPECT_EQ(word(p + 3), 0);
  }
  EXPECT_EQ(on_file(kFile1, 0, 40), words(40, 1));
  const Words second = on_file(kFile2, 96, 32);
  EXPECT_EQ(Words(second.begin() + 3, second.begin() + 23), words(20, 2));
  EXPECT_EQ(read(kFile1, 1, 1), words(1, 1));
  EXPECT_EQ(word(chain(kFile1).front() + 3), 1);
}

// An extended area of two buffers is not used: CLOS02 leaves its words alone and the free chain holds the
// fixed buffers only.
TEST_F(PoolTest, CloseLeavesAnUnusedExtendedAreaAlone) {
  fs.LENEXT = 2 * (kNWR + 5) + 3;
  start();
  ASSERT_EQ(fs.IA.block_count(), 1u);
  ASSERT_EQ(word(H() + 1), 0);
  const std::int64_t S = fs.start.extended.S;
  for (std::int64_t i = -1; i < 2 * (kNWR + 5) - 1; ++i) word(S + i) = 555;
  ASSERT_EQ(write(kFile1, 1, words(100, 1)), 100);
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_count(), static_cast<std::size_t>(fs.start.NBUF));
  EXPECT_EQ(fs.start.NBUF, 7);  // the two extended buffers' slots count: NH 37, p0 161
  for (std::int64_t i = -1; i < 2 * (kNWR + 5) - 1; ++i) EXPECT_EQ(word(S + i), 555) << i;
}

// An extended area of three buffers joins the pool and is written back and freed like the fixed one.
TEST_F(PoolTest, CloseFreesTheExtendedBuffers) {
  fs.LENEXT = 3 * (kNWR + 5) + 3;
  start();
  ASSERT_EQ(fs.start.NBUF, 10);
  ASSERT_EQ(write(kFile1, 1, words(10 * kNWR, 1)), 10 * kNWR);
  ASSERT_EQ(free_count(), 0u);
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_count(), 10u);
  EXPECT_EQ(on_file(kFile1, 0, 10 * kNWR), words(10 * kNWR, 1));
}

// Every word CLOS02 leaves in the area, with modified, clean and free buffers (these holding what an
// earlier use left in their data words), without and with extended buffers: each buffer's control and
// data words cleared, all of them on the free chain in pool order, the two files' chains empty, every slot
// 0; the control block's other words and the words above the last buffer as they were.
class CloseArea : public PoolTest, public testing::WithParamInterface<std::int64_t> {};

TEST_P(CloseArea, LeavesExactlyTheFreedPool) {
  fs.LENEXT = GetParam();
  start();
  ASSERT_EQ(write(kFile1, 1, words(40, 1)), 40);
  ASSERT_EQ(write(kFile2, 100, words(20, 2)), 20);
  read(kFile2, 1, 3);  // a clean buffer: the start's words on file
  // The anchors in pool order: the fixed buffers from p0, then the extended ones from S when in use.
  const std::int64_t LNGTBF = kNWR + 5;
  const std::int64_t NX = word(H() + 1) != 0 ? fs.start.extended.length / LNGTBF : 0;
  const std::int64_t fixed = fs.start.NBUF - NX;
  std::vector<std::int64_t> anchors;
  for (std::int64_t b = 0; b < fixed; ++b) anchors.push_back(fs.start.NEXT + b * LNGTBF);
  for (std::int64_t b = 0; b < NX; ++b) anchors.push_back(fs.start.extended.S + b * LNGTBF);
  ASSERT_EQ(NX, GetParam() > 0 ? 3 : 0);
  for (const std::int64_t p : chain(H())) {
    for (std::int64_t k = 4; k < 4 + kNWR; ++k) word(p + k) = 7000 + p + k;
  }
  const std::int64_t top = anchors[static_cast<std::size_t>(fixed - 1)] + 4 + kNWR;
  const std::int64_t size = static_cast<std::int64_t>(fs.IA.size());
  for (std::int64_t i = top; i <= size; ++i) word(i) = 9000 + i;

  // What the close must leave, word by word: the area's own words from the control block up, and the
  // extended buffers' words.
  std::map<std::int64_t, std::int64_t> want;
  for (std::int64_t i = H() - 1; i <= size; ++i) want[i] = word(i);
  for (std::int64_t b = 0; b < static_cast<std::int64_t>(anchors.size()); ++b) {
    const std::int64_t p = anchors[static_cast<std::size_t>(b)];
    want[p - 1] = b == 0 ? H() : anchors[static_cast<std::size_t>(b - 1)];
    want[p] = b + 1 == static_cast<std::int64_t>(anchors.size()) ? H() : anchors[static_cast<std::size_t>(b + 1)];
    for (std::int64_t k = 1; k <= kNWR + 3; ++k) want[p + k] = 0;
  }
  want[H() - 1] = anchors.back();
  want[H()] = anchors.front();
  for (std::int64_t h = 0; h < NH(); ++h) want[H() + 4 + h] = 0;
  want[kFile1 - 1] = kFile1;
  want[kFile1] = kFile1;
  want[kFile2 - 1] = kFile2;
  want[kFile2] = kFile2;

  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  std::int64_t differing = 0;
  for (const auto& [i, w] : want) {
    if (word(i) == w) continue;
    if (++differing <= 5) ADD_FAILURE() << "IA(" << i << ") = " << word(i) << ", want " << w;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_EQ(on_file(kFile1, 0, 40), words(40, 1));
}

INSTANTIATE_TEST_SUITE_P(Pools, CloseArea, testing::Values(0, 3 * (kNWR + 5) + 3));

// ---- writing back one file -------------------------------------------------------------------------------

// FLSH02 writes the file's modified buffers and keeps them, clean; the other file's stay modified. A file
// number outside the files: -1 and the error lines.
TEST_F(PoolTest, FlushWritesOneFileAndKeepsItsBuffers) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(30, 1)), 30);
  ASSERT_EQ(write(kFile2, 1, words(30, 2)), 30);
  feldok::FLSH02(fs, (std::int64_t{1} << 30) + 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(chain(kFile1).size(), 2u);
  for (std::int64_t p : chain(kFile1)) EXPECT_EQ(owner(p), -kFile1);
  for (std::int64_t p : chain(kFile2)) EXPECT_EQ(owner(p), kFile2);
  EXPECT_EQ(on_file(kFile1, 0, 30), words(30, 1));
  EXPECT_EQ(file_end(kFile2), kNWR);  // the start's block 0 alone
  mark();
  feldok::FLSH02(fs, 3);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(printed(), (Lines{"", "", "", " *** ERROR RETURN FROM FLSH02 ***", "     ERROR FLAG = -1"}));
}

// A file that may only be read (KMAX < 0) is left as it is on disk: no control information is written
// into it, while its buffers are still walked and the file committed.
TEST_F(PoolTest, FlushLeavesAReadOnlyFileAlone) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(2 * kNWR, 1)), 2 * kNWR);
  feldok::CLOS02(fs);
  const Words before = on_file(kFile1, 0, 2 * kNWR);
  word(kFile1 - 3) = -word(kFile1 - 3);
  EXPECT_EQ(read(kFile1, 1, 3), words(3, 1));
  feldok::FLSH02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(on_file(kFile1, 0, 2 * kNWR), before);
  EXPECT_EQ(file_end(kFile1), 2 * kNWR);
}

// The write-back goes on along the file's extension files; a chain of extensions that comes back to a
// file already written ends there.
TEST_F(PoolTest, FlushFollowsTheExtensionsOnce) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(5, 1)), 5);
  ASSERT_EQ(write(kFile2, 1, words(5, 2)), 5);
  word(kFile1 - 9) = kFile2;
  word(kFile2 - 9) = kFile1;
  feldok::FLSH02(fs, 1);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(on_file(kFile1, 0, 5), words(5, 1));
  EXPECT_EQ(on_file(kFile2, 0, 5), words(5, 2));
}

// A negative written length is refused with -9 before anything is written.
TEST_F(PoolTest, NegativeWrittenLengthRefusesWrites) {
  start();
  word(kFile1 + 1) = -1;
  mark();
  EXPECT_EQ(write(kFile1, 1, words(3, 1)), -9);
  EXPECT_EQ(printed(), (Lines{"", "", " *** ERROR RETURN FROM IBWT02 ***", "     ERROR FLAG = -9",
                              "     Input arguments: INDX=  19 NW=       3 IP=           1"}));
  EXPECT_TRUE(chain(kFile1).empty());
}

// ---- damage ----------------------------------------------------------------------------------------------

struct DamageCase {
  std::string name;
  int kind;               // 0 a link to itself, 1 a link below the file's head, 2 a slot naming another block
  std::int64_t status;    // of the read that meets it
  std::string line;       // a line of its report
};
class PoolDamage : public PoolTest, public testing::WithParamInterface<DamageCase> {};

// A damaged link or slot ends the call with a report, never a hang nor a write beside the pool.
TEST_P(PoolDamage, IsReportedNotFollowed) {
  start();
  const std::int64_t far = 29 * kNWR;
  ASSERT_EQ(write(kFile1, 1, words(1, 1)), 1);
  ASSERT_EQ(write(kFile1, 2 * kNWR + 1, words(1, 3)), 1);
  ASSERT_EQ(write(kFile1, far + 1, words(1, 2)), 1);  // slot of block 0: -2, so lookups walk the chain
  const std::vector<std::int64_t> c = chain(kFile1);
  ASSERT_EQ(c.size(), 3u);
  const DamageCase& d = GetParam();
  std::int64_t status = 0;
  if (d.kind == 0) {
    word(c[0]) = c[0];
    read(kFile1, 1, 1, &status);
  } else if (d.kind == 1) {
    word(c[0]) = 7;
    read(kFile1, 1, 1, &status);
  } else {
    word(H() + 4 + hash(kFile1, 2 * kNWR)) = c[0];  // names block 29 x 16's buffer
    for (std::int64_t k = 1; k <= 5; ++k) ASSERT_EQ(write(kFile2, k * kNWR + 1, words(1, k)), 1);
    read(kFile1, 1, 1);  // block 0 newest, so that block 32 is file 1's oldest
    read(kFile1, far + 1, 1);
    fs.IERR = 0;
    status = write(kFile2, 7 * kNWR + 1, words(1, 9));
  }
  EXPECT_EQ(status, d.status);
  bool found = false;
  for (const std::string& l : printed()) found = found || l == d.line;
  EXPECT_TRUE(found) << d.line;
}

INSTANTIATE_TEST_SUITE_P(
    Links, PoolDamage,
    testing::Values(DamageCase{"Loop", 0, -255, "     Chain of buffers is linked in loop. N:       9"},
                    DamageCase{"BelowHead", 1, -255, "     A buffer in front of control packet. INDX:      19 LAD:"
                                                     "           0"},
                    DamageCase{"SlotNamesAnotherBlock", 2, -6, " HCHK02 Undetected error in hashing table."}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// ---- the table check -------------------------------------------------------------------------------------

TEST_F(PoolTest, TableCheckPrintsItsStatistics) {
  start();
  ASSERT_EQ(write(kFile1, 1, words(1, 1)), 1);
  ASSERT_EQ(write(kFile1, 29 * kNWR + 1, words(1, 2)), 1);
  ASSERT_EQ(write(kFile2, 1, words(1, 3)), 1);
  mark();
  feldok::HCHK02(fs);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(printed(), (Lines{"     Hashing table size    29", "     Active entries         1",
                              "     Previous collision     0", "     Collision entries      2",
                              "     Unused entries        27", "     Free Buffers           5"}));
}

// ---- write-behind ----------------------------------------------------------------------------------------

// With LASY a completed read writes the file's least recently used buffer when it is modified, detached
// from its chain until the next lookup of the file takes it back, clean.
TEST_F(PoolTest, WriteBehindOfTheOldestBuffer) {
  start();
  fs.LASY = true;
  ASSERT_EQ(write(kFile1, 1, words(3 * kNWR, 1)), 3 * kNWR);
  const std::int64_t oldest = chain(kFile1).back();
  ASSERT_EQ(read(kFile1, 2 * kNWR + 1, 1), Words{words(3 * kNWR, 1)[32]});
  EXPECT_EQ(word(kFile1 - 6), -oldest);
  EXPECT_EQ(chain(kFile1).size(), 2u);
  EXPECT_EQ(on_file(kFile1, 0, kNWR), words(kNWR, 1));
  fs.LASY = false;
  EXPECT_EQ(read(kFile1, 1, 2), (Words{words(2, 1)}));
  EXPECT_EQ(word(kFile1 - 6), 0);
  EXPECT_EQ(chain(kFile1).size(), 3u);
  EXPECT_EQ(owner(oldest), -kFile1);
  expect_table_sound();
  feldok::CLOS02(fs);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(free_count(), 8u);
}

// ---- a further IO packet ---------------------------------------------------------------------------------

// MAXE02 puts a copy of the file's packet into the free words at the top of the file area and links it
// behind the file's own packet.
TEST_F(PoolTest, FurtherPacketAtTheTopOfTheArea) {
  start();
  const std::int64_t added = feldok::MAXE02(fs, kFile1);
  EXPECT_EQ(added, fs.LENGT - 19 + 18);
  for (std::int64_t r = 1; r <= 16; ++r) {
    if (r != 11) {
      EXPECT_EQ(word(added - 18 + r), word(1 + r)) << r;
    }
  }
  EXPECT_EQ(word(kFile1), added);
  EXPECT_EQ(word(added - 1), kFile1);
  EXPECT_EQ(feldok::MAXE02(fs, kFile1), added - 19);
}

// ---- the trace -------------------------------------------------------------------------------------------

TEST_F(PoolTest, TraceFromSwitchThree) {
  start();
  fs.IPSWMD = 3;
  ASSERT_EQ(write(kFile1, 1, words(2, 1)), 2);
  const Lines got = printed();
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0], " TEXT OP UNIT INDX    N      IP   IA    LAD     IST       MRC     L       IRD    ISKR    IBUF "
                    "NBUF   IACCL LADASY");
  EXPECT_EQ(got[1].substr(0, 5), " IBWT");
}

}  // namespace
