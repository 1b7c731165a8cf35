// CD-arrays through the library start: growth in CD-file blocks behind the Master-file's directory,
// reading and writing through the pool, the arrays' own buffer chains and the errors of the layer.
#include "feldok/files/cd_arrays.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_open.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace {

using testsupport::StartArgs;

class CdArrays : public testsupport::StartFixture {
 protected:
  // NCDA CD-arrays on units 20 and 21, no MD-file; the block size and the file area set before the start
  // as a caller sets them.
  void start(std::int64_t nwr = 1024, std::int64_t lengt = feldok::kDefaultLENGT, std::int64_t ncda = 10,
             std::vector<std::int64_t> units = {20, 21}) {
    fs.NWR = nwr;
    fs.LENGT = lengt;
    StartArgs a;
    a.NCDA = ncda;
    a.MCDFU = std::move(units);
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    mark();
  }

  std::int64_t L() const { return fs.NWR - 3; }
  std::int64_t head(std::int64_t ia) const { return feldok::cd_entry_head(fs, ia); }
  std::int64_t written(std::int64_t ia) const { return fs.IA.word(head(ia) + 1); }
  std::int64_t cd_head() const { return fs.start.cd.cd_packet + 18; }
  std::int64_t master_head() const { return fs.start.cd.master_packet + 18; }

  // Words of the Master-file or the CD-file through the pool.
  std::vector<std::int64_t> file_words(std::int64_t indx, std::int64_t at, std::int64_t n) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n), -77);
    std::int64_t ip = at;
    EXPECT_EQ(feldok::IBRD02(fs, indx, n, w, ip), n);
    return w;
  }

  std::int64_t write(std::int64_t ia, std::int64_t ip, const std::vector<std::int64_t>& a) {
    feldok::NCDW01(fs, ia, ip, static_cast<std::int64_t>(a.size()), a);
    return ip;
  }
  std::vector<std::int64_t> read(std::int64_t ia, std::int64_t ip, std::int64_t n) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(n), -77);
    feldok::NCDR01(fs, ia, ip, n, a);
    return a;
  }
  static std::vector<std::int64_t> words(std::int64_t n, std::int64_t seed) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = seed * 1000003 + i + 1;
    return w;
  }

  std::vector<std::int64_t> chain(std::int64_t h) {
    std::vector<std::int64_t> out;
    for (std::int64_t p = fs.IA.word(h); p != h && out.size() <= 1000; p = fs.IA.word(p)) out.push_back(p);
    return out;
  }

  // The CD-file's own chain is empty between calls and every buffer of an array's chain holds one of the
  // array's blocks, owned by the CD-file (+ modified, - clean); the hashing table agrees.
  void expect_chains_sound(std::int64_t ncda) {
    EXPECT_TRUE(chain(cd_head()).empty());
    for (std::int64_t ia = 1; ia <= ncda; ++ia) {
      for (const std::int64_t p : chain(head(ia))) {
        const std::int64_t owner = fs.IA.word(p + 2);
        EXPECT_TRUE(owner == cd_head() || owner == -cd_head()) << "array " << ia << " buffer " << p;
        EXPECT_EQ((fs.IA.word(p + 4) - 1) % L(), 0);
      }
    }
    const std::int64_t before = fs.IERR;
    mark();
    feldok::HCHK02(fs);
    EXPECT_EQ(fs.IERR, before);
    for (const std::string& l : printed()) EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
  }

  std::vector<std::string> printed() {
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    return out;
  }
  void mark() { mark_ = lines().size(); }
  std::int64_t count_lines(const std::string& text) {
    const auto p = printed();
    return std::count_if(p.begin(), p.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  }

 private:
  std::size_t mark_ = 0;
};

// Word 5000 of an empty array creates the blocks of chunks 0 .. 4 at once; the untouched words of the
// new blocks read as the fill value; reading reaches exactly the written length.
TEST_F(CdArrays, AFarWordCreatesEveryChunkUpToIt) {
  fs.IZERO = 7;
  start();
  ASSERT_EQ(L(), 1021);
  EXPECT_EQ(write(4, 5000, {123}), 5001);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.start.cd.cd_blocks, 5);
  EXPECT_EQ(written(4), 5000);

  // The directory of array 4 names the five blocks in order; each block carries its first word and links.
  const auto dir = file_words(master_head(), 3 * 1024 + 1, 9);
  EXPECT_EQ(dir, (std::vector<std::int64_t>{0, 0, 0, 1, 1025, 2049, 3073, 4097, 0}));
  for (std::int64_t q = 0; q < 5; ++q) {
    const auto header = file_words(cd_head(), q * 1024 + 1, 3);
    EXPECT_EQ(header[0], q * 1021 + 1);
    EXPECT_EQ(header[1], q == 0 ? 0 : (q - 1) * 1024 + 1);
    EXPECT_EQ(header[2], q == 4 ? 0 : (q + 1) * 1024 + 1);
  }

  EXPECT_EQ(feldok::ICDR00(fs, 4, 4999), 7);
  EXPECT_EQ(feldok::ICDR00(fs, 4, 5000), 123);
  EXPECT_EQ(feldok::ICDR00(fs, 4, 1), 7);
  const auto tail = read(4, 4991, 10);
  EXPECT_EQ(tail.back(), 123);
  EXPECT_EQ(fs.IERR, 0);

  // One word beyond the written length.
  std::int64_t ip = 4991;
  std::vector<std::int64_t> a(11);
  feldok::NCDR01(fs, 4, ip, 11, a);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(ip, 4991);
  EXPECT_EQ(count_lines("*** Attempt to read outside written data."), 1);
  EXPECT_EQ(count_lines(" *** ERROR RETURN FROM NCDR01 ***"), 1);
  fs.IERR = 0;
  EXPECT_EQ(feldok::ICDR00(fs, 4, 5001), 0);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(count_lines(" *** ERROR RETURN FROM ICDR00 ***"), 1);
}

// Words written across blocks come back, also after the pool was emptied and they come from the files.
TEST_F(CdArrays, WordsSurviveTheClosedPool) {
  start(16, 2000);
  const auto w = words(100, 3);
  EXPECT_EQ(write(2, 5, w), 105);
  EXPECT_EQ(read(2, 5, 100), w);
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(read(2, 5, 100), w);
  EXPECT_EQ(read(2, 1, 4), (std::vector<std::int64_t>{0, 0, 0, 0}));
  expect_chains_sound(10);
}

// An array of more than L chunks gets a continuation directory block at the end of the Master-file,
// linked both ways with the array's first directory block.
TEST_F(CdArrays, ContinuationDirectoryBlockAfterLChunks) {
  start(16, 3000);
  ASSERT_EQ(L(), 13);
  const auto w = words(13 * 13, 5);
  write(3, 1, w);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.start.cd.master_blocks, 10);
  write(3, 13 * 13 + 1, {99});
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.start.cd.master_blocks, 11);
  EXPECT_EQ(fs.start.cd.cd_blocks, 14);
  const std::int64_t continuation = 10 * 16 + 1;
  EXPECT_EQ(file_words(master_head(), 2 * 16 + 1, 3), (std::vector<std::int64_t>{0, 0, continuation}));
  const auto cont = file_words(master_head(), continuation, 16);
  EXPECT_EQ(cont[0], 0);
  EXPECT_EQ(cont[1], 2 * 16 + 1);
  EXPECT_EQ(cont[2], 0);
  EXPECT_EQ(cont[3], 13 * 16 + 1);  // chunk 13, the 14th block
  EXPECT_EQ(cont[4], 0);
  // A second array grows its own directory block after it.
  std::int64_t ip = 13 * 13 + 1;
  feldok::CDAC01(fs, 5, ip, 1, 44);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.start.cd.master_blocks, 12);
  EXPECT_EQ(feldok::ICDR00(fs, 5, 13 * 13 + 1), 44);
  feldok::CLOS02(fs);
  EXPECT_EQ(read(3, 1, 13 * 13), w);
  EXPECT_EQ(feldok::ICDR00(fs, 3, 13 * 13 + 1), 99);
}

// The arguments are checked before anything moves; NW 0 moves nothing and leaves IP.
TEST_F(CdArrays, ArgumentsAreChecked) {
  start(16, 2000);
  write(1, 1, words(20, 1));
  struct Case {
    std::int64_t ia, ip, nw;
  };
  for (const Case c : {Case{0, 1, 1}, Case{11, 1, 1}, Case{1, 0, 1}, Case{1, -5, 1}, Case{1, 1, -1}}) {
    for (const bool w : {false, true}) {
      fs.IERR = 0;
      mark();
      std::int64_t ip = c.ip;
      std::vector<std::int64_t> a(4, 1);
      if (w) feldok::NCDW01(fs, c.ia, ip, c.nw, a);
      else feldok::NCDR01(fs, c.ia, ip, c.nw, a);
      EXPECT_EQ(fs.IERR, -2) << c.ia << " " << c.ip << " " << c.nw;
      EXPECT_EQ(ip, c.ip);
      EXPECT_EQ(count_lines("*** Input argument in error."), 1);
      EXPECT_EQ(count_lines(" *** ERROR RETURN FROM NCDW01 ***"), w ? 1 : 0);
    }
  }
  fs.IERR = 0;
  for (const bool w : {false, true}) {
    std::int64_t ip = 7;
    std::vector<std::int64_t> a(1, 5);
    if (w) feldok::NCDW01(fs, 1, ip, 0, a);
    else feldok::NCDR01(fs, 1, ip, 0, a);
    EXPECT_EQ(ip, 7);
    EXPECT_EQ(fs.IERR, 0);
  }
  EXPECT_EQ(read(1, 1, 20), words(20, 1));
  EXPECT_EQ(written(1), 20);

  // The direction is "read" again after a write that failed: the next NCDR01 reads, and a read beyond the
  // written length is refused instead of writing.
  std::int64_t ip = 0;
  std::vector<std::int64_t> a(3, 9);
  feldok::NCDW01(fs, 1, ip, 3, a);
  EXPECT_EQ(fs.IERR, -2);
  fs.IERR = 0;
  ip = 19;
  feldok::NCDR01(fs, 1, ip, 3, a);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(written(1), 20);

  // A negative IERR on entry: nothing happens.
  ip = 1;
  a.assign(3, -1);
  feldok::NCDR01(fs, 1, ip, 3, a);
  EXPECT_EQ(a, (std::vector<std::int64_t>{-1, -1, -1}));
  EXPECT_EQ(feldok::ICDR00(fs, 1, 1), 0);
}

// A Master-file unit of 0 leaves the storage unopened, without a message.
TEST_F(CdArrays, MasterUnitZeroOpensNothing) {
  mark();
  start(1024, feldok::kDefaultLENGT, 10, {0, 21});
  EXPECT_EQ(fs.area.NCDF, 0);
  for (const std::string& l : lines()) {
    EXPECT_EQ(l.find("MASTER-FILE"), std::string::npos) << l;
    EXPECT_EQ(l.find("CD-ARRAY"), std::string::npos) << l;
  }
  EXPECT_TRUE(scratch_entries().empty());
}

// The CD-file can take only so many blocks more: a write that needs more is refused before any block is
// created.
TEST_F(CdArrays, WritesBeyondTheFileLimitCreateNothing) {
  start(16, 2000);
  write(1, 1, words(30, 2));  // chunks 0 .. 2
  ASSERT_EQ(fs.IERR, 0);
  ASSERT_EQ(fs.start.cd.cd_blocks, 3);
  feldok::packet_word(fs, fs.start.cd.cd_packet, feldok::packet::kMaxLength) = 8 * 16;  // five blocks left

  struct Case {
    std::int64_t ia, ip, nw;
    bool refused;
  };
  for (const Case c : {Case{1, 8 * 13 + 1, 1, true}, Case{2, 5 * 13 + 1, 1, true}, Case{1, 31, 13 * 6, true},
                       Case{2, 1, 5 * 13 + 1, true}, Case{1, 7 * 13 + 1, 1, false}}) {
    fs.IERR = 0;
    mark();
    const std::int64_t blocks = fs.start.cd.cd_blocks;
    const std::int64_t length = written(c.ia);
    std::int64_t ip = c.ip;
    const auto w = words(c.nw, 4);
    feldok::NCDW01(fs, c.ia, ip, c.nw, w);
    if (c.refused) {
      EXPECT_EQ(fs.IERR, -4) << c.ia << " " << c.ip;
      EXPECT_EQ(count_lines("*** Attempt to write outside file limit."), 1);
      EXPECT_EQ(fs.start.cd.cd_blocks, blocks);
      EXPECT_EQ(written(c.ia), length);
      EXPECT_EQ(ip, c.ip);
    } else {
      EXPECT_EQ(fs.IERR, 0);
      EXPECT_EQ(fs.start.cd.cd_blocks, 8);
    }
  }
  // Through IWRB01 itself as well: no block beyond the limit.
  fs.IERR = 0;
  EXPECT_EQ(feldok::IWRB01(fs, 3, 1, head(3)), -4);
  EXPECT_EQ(fs.start.cd.cd_blocks, 8);
  expect_chains_sound(10);
}

// A directory entry that names a block beyond the CD-file's written data: the read error is reported
// once, without retries, and the transfer fails with -1.
TEST_F(CdArrays, AReadErrorIsReportedAtOnce) {
  start(16, 2000);
  write(1, 1, words(13, 6));  // chunk 0
  ASSERT_EQ(fs.IERR, 0);
  std::int64_t at = 4 + 1;  // chunk 1 of array 1
  const std::vector<std::int64_t> bad{40 * 16 + 1};
  ASSERT_EQ(feldok::IBWT02(fs, master_head(), 1, bad, at), 1);
  fs.IA.word(head(1) + 1) = 26;  // the array claims chunk 1
  feldok::CLOS02(fs);            // no buffer may remember the block before it

  mark();
  std::int64_t ip = 14;
  std::vector<std::int64_t> a(1);
  feldok::NCDR01(fs, 1, ip, 1, a);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(ip, 14);
  EXPECT_EQ(count_lines("Error reading from CD-file. ISTUS="), 1);
  EXPECT_EQ(count_lines(" *** ERROR RETURN FROM IWRB01 ***"), 1);
  EXPECT_EQ(count_lines("WARNING FROM IWRB01"), 0);
  EXPECT_EQ(count_lines(" *** ERROR RETURN FROM NCDR01 ***"), 1);
  fs.IERR = 0;
  EXPECT_EQ(feldok::ICDR00(fs, 1, 14), 0);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(count_lines("Error reading from CD-file. ISTUS="), 2);
  fs.IERR = 0;
  expect_chains_sound(10);
}

// IWRB01 gives the array's buffers to the CD-file only while it works: the needed block ends at the
// front of the array's chain, the CD-file's chain is empty again; a written buffer is owned by +INDX of
// the CD-file; ICDR00 and NCDR01 find the front block without a look-up.
TEST_F(CdArrays, BlocksComeToTheFrontOfTheArraysChain) {
  start(16, 2000);
  write(1, 1, words(50, 7));  // four blocks of array 1
  write(2, 1, words(5, 8));
  ASSERT_EQ(fs.IERR, 0);
  expect_chains_sound(10);
  const auto c1 = chain(head(1));
  ASSERT_FALSE(c1.empty());
  EXPECT_EQ(fs.IA.word(c1.front() + 4), 3 * 13 + 1);  // the last block written
  EXPECT_EQ(fs.IA.word(c1.front() + 2), cd_head());

  // Word 1: its block comes to the front; the position is IP - first word, the data at 3 + that.
  const std::int64_t pos = feldok::IWRB01(fs, 1, 20, head(1));
  EXPECT_EQ(pos, 20 - 14);
  const std::int64_t p = fs.IA.word(head(1));
  EXPECT_EQ(fs.IA.word(p + 4), 14);
  EXPECT_EQ(fs.IA.word(p + 4 + 3 + pos), words(50, 7)[19]);
  EXPECT_TRUE(chain(cd_head()).empty());

  // A stamp equal to the use counter is not raised again.
  EXPECT_EQ(feldok::ICDR00(fs, 1, 21), words(50, 7)[20]);
  const std::int64_t counter = fs.start.use_counter;
  EXPECT_EQ(fs.IA.word(p + 3), counter);
  EXPECT_EQ(feldok::ICDR00(fs, 1, 22), words(50, 7)[21]);
  EXPECT_EQ(fs.start.use_counter, counter);
  expect_chains_sound(10);
}

// Many arrays under a pool of four buffers against a model held in memory: every word read agrees,
// the chains and the hashing table stay sound, and the files hold everything after the pool is closed.
TEST_F(CdArrays, RandomTransfersMatchTheModel) {
  start(16, 400, 10);
  ASSERT_LE(fs.start.NBUF, 4);
  std::mt19937_64 rng(20261215);
  std::map<std::int64_t, std::vector<std::int64_t>> model;  // words of each array, from word 1
  auto pick = [&](std::int64_t lo, std::int64_t hi) { return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng); };
  for (int step = 0; step < 3000; ++step) {
    const std::int64_t ia = pick(1, 6);
    auto& m = model[ia];
    const auto len = static_cast<std::int64_t>(m.size());
    const int op = static_cast<int>(pick(0, 3));
    if (op == 0 || len == 0) {
      const std::int64_t ip = pick(1, len + 40);
      const std::int64_t nw = pick(0, 45);
      const auto w = words(nw, step);
      std::int64_t p = ip;
      feldok::NCDW01(fs, ia, p, nw, w);
      ASSERT_EQ(fs.IERR, 0) << step;
      ASSERT_EQ(p, ip + nw);
      if (ip + nw - 1 > len && nw > 0) m.resize(static_cast<std::size_t>(ip + nw - 1), 0);
      std::copy(w.begin(), w.end(), m.begin() + ip - 1);
    } else if (op == 1) {
      const std::int64_t ip = pick(1, len);
      const std::int64_t nw = pick(0, len - ip + 1);
      const auto a = read(ia, ip, nw);
      ASSERT_EQ(fs.IERR, 0) << step;
      ASSERT_TRUE(std::equal(a.begin(), a.end(), m.begin() + ip - 1)) << step;
    } else if (op == 2) {
      const std::int64_t ip = pick(1, len);
      ASSERT_EQ(feldok::ICDR00(fs, ia, ip), m[static_cast<std::size_t>(ip - 1)]) << step;
    } else {
      const std::int64_t ip = pick(1, len + 20);
      const std::int64_t nw = pick(0, 700);
      const std::int64_t value = pick(-1000, 1000);
      std::int64_t p = ip;
      feldok::CDAC01(fs, ia, p, nw, value);
      ASSERT_EQ(fs.IERR, 0) << step;
      ASSERT_EQ(p, ip + nw);
      if (ip + nw - 1 > len && nw > 0) m.resize(static_cast<std::size_t>(ip + nw - 1), 0);
      std::fill(m.begin() + ip - 1, m.begin() + ip - 1 + nw, value);
    }
    ASSERT_EQ(written(ia), static_cast<std::int64_t>(m.size())) << step;
    if (step % 100 == 0) {
      expect_chains_sound(10);
      ASSERT_EQ(fs.IERR, 0);
    }
  }
  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  for (const auto& [ia, m] : model) {
    EXPECT_EQ(read(ia, 1, static_cast<std::int64_t>(m.size())), m) << ia;
  }
  expect_chains_sound(10);
}

}  // namespace

namespace {

// With the block before (or after) the needed one in the array's chain, the needed block's address comes
// from that block's link, not from the directory: a directory entry spoilt after the blocks were written
// is not consulted while a neighbour is at hand, and gives -1 once it must be.
TEST_F(CdArrays, NeighbourLinksGoBeforeTheDirectory) {
  start(16, 2000);
  const auto w = words(3 * 13, 9);  // chunks 0 .. 2 of array 1
  write(1, 1, w);
  ASSERT_EQ(fs.IERR, 0);
  auto spoil = [&](std::int64_t chunk, std::int64_t value) {
    std::int64_t at = 4 + chunk;
    const std::vector<std::int64_t> v{value};
    ASSERT_EQ(feldok::IBWT02(fs, master_head(), 1, v, at), 1);
  };
  // Forward: chunk 0 in the chain, chunk 1's entry spoilt.
  feldok::CLOS02(fs);
  EXPECT_EQ(feldok::ICDR00(fs, 1, 1), w[0]);
  spoil(1, 40 * 16 + 1);
  EXPECT_EQ(feldok::ICDR00(fs, 1, 14), w[13]);
  EXPECT_EQ(fs.IERR, 0);
  // Backward: chunk 2 in the chain, chunk 1's entry spoilt with a negative address.
  feldok::CLOS02(fs);
  spoil(1, -5);
  EXPECT_EQ(feldok::ICDR00(fs, 1, 30), w[29]);
  EXPECT_EQ(feldok::ICDR00(fs, 1, 20), w[19]);
  EXPECT_EQ(fs.IERR, 0);
  // No neighbour: the spoilt entry is found, reported and no block is created for it.
  feldok::CLOS02(fs);
  mark();
  const std::int64_t blocks = fs.start.cd.cd_blocks;
  EXPECT_EQ(feldok::ICDR00(fs, 1, 20), 0);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(count_lines("A buffer pointer has an impossible value."), 1);
  EXPECT_EQ(fs.start.cd.cd_blocks, blocks);
  fs.IERR = 0;
  expect_chains_sound(10);
}

}  // namespace
