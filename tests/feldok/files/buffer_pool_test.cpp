#include "feldok/files/buffer_pool.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/feldok/files/start_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;

class BUOP01Test : public testsupport::StartFixture {
 protected:
  // The pool built on a file area whose last word in use is `next`.
  void build(std::int64_t next) {
    feldok::lay_out_file_area(fs);
    fs.start.NEXT = next;
    feldok::BUOP01(fs);
  }

  // The anchors on the free chain, first to last, checking every backward link on the way.
  std::vector<std::int64_t> free_chain() {
    std::vector<std::int64_t> anchors;
    const std::int64_t H = fs.start.HEAD;
    std::int64_t previous = H;
    for (std::int64_t p = fs.IA.word(H); p != H; p = fs.IA.word(p)) {
      EXPECT_EQ(fs.IA.word(p - 1), previous) << p;
      anchors.push_back(p);
      previous = p;
      if (anchors.size() > 100000) break;
    }
    EXPECT_EQ(fs.IA.word(H - 1), previous);
    return anchors;
  }

  // A memory-size setting of `bytes` for every area of the program.
  void memory_size(std::int64_t bytes) {
    fc.cfgtab.LINES.resize(1);
    fc.cfgtab.LINES[0] = "MSIZE " + std::to_string(bytes);
    fc.cfgtab.NLINES = 1;
    fc.cfgtab.read_done = true;
  }
};

// The worked example: defaults, five IO packets (NEXT 96), no extended area.
// NB = (1000000 - 99 - 199) / 1032 = 968; n = 2905; 2907 = 3 x 969, so NH = 2909; H = 98; p0 = 3012;
// NB' = (1000000 - 3010 - 199) / 1029 = 968.
TEST_F(BUOP01Test, DefaultPoolOverFivePackets) {
  build(96);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(lines(), (Lines{"     HASHING TABLE WITH   2909 ENTRIES AT INDEX   98",
                            "     BUFFER AREA=  996988 BUFFER SIZE=  1024 NUMBER OF BUFFERS=  968"}));
  EXPECT_EQ(fs.start.HEAD, 98);
  EXPECT_EQ(fs.IA.word(99), 0);     // no extended area
  EXPECT_EQ(fs.IA.word(100), 2909);
  EXPECT_EQ(fs.start.NEXT, 3012);
  EXPECT_EQ(fs.start.NBUF, 968);
  EXPECT_EQ(fs.start.use_counter, 1);

  const std::vector<std::int64_t> chain = free_chain();
  ASSERT_EQ(chain.size(), 968u);
  for (std::size_t i = 0; i < chain.size(); ++i) {
    const std::int64_t p = chain[i];
    EXPECT_EQ(p, 3012 + static_cast<std::int64_t>(i) * 1029);
    EXPECT_EQ(fs.IA.word(p + 1), 0);
    EXPECT_EQ(fs.IA.word(p + 2), 0);
    EXPECT_EQ(fs.IA.word(p + 3), 0);
  }
  // The last buffer's data words end below the 199 words kept free at the top.
  EXPECT_LE(chain.back() + 3 + 1024, fs.LENGT + 1 - 199);
}

// The table size is a prime, the first above 3 x (buffers) + 1 in steps of two: checked by trial division
// here, for pools of several buffer sizes.
TEST_F(BUOP01Test, TableSizeIsTheNextPrime) {
  for (std::int64_t nwr : {64, 100, 1024, 4096}) {
    fs.NWR = nwr;
    fs.IERR = 0;
    build(96);
    ASSERT_EQ(fs.IERR, 0) << nwr;
    const std::int64_t NH = fs.IA.word(fs.start.HEAD + 2);
    auto prime = [](std::int64_t c) {
      for (std::int64_t k = 2; k * k <= c; ++k) {
        if (c % k == 0) return false;
      }
      return c >= 2;
    };
    EXPECT_TRUE(prime(NH)) << nwr << " " << NH;
    // First count of buffers, with three slots each.
    const std::int64_t NB = (fs.LENGT - 99 - 199) / (nwr + 8);
    std::int64_t n = 3 * NB;
    if (n % 2 == 0) ++n;
    EXPECT_GT(NH, n + 1);
    for (std::int64_t c = n + 2; c < NH; c += 2) EXPECT_FALSE(prime(c)) << c;
  }
}

// Pools whose first candidate sizes include the square of a prime: 38 and 39 buffers (n = 115 and 117)
// pass 121 = 11 x 11 on the way to 127, 94 and 95 (n = 283 and 285) pass 289 = 17 x 17 on the way to 293.
// The area is sized so that the first count of buffers, (LENGT - 4 - 199) / 1032 with NEXT 1, is that
// many (the final count, after the table took its room, may be one less).
struct PoolSize {
  std::int64_t buffers;
  std::int64_t entries;
};
class BUOP01TableSize : public BUOP01Test, public testing::WithParamInterface<PoolSize> {};

TEST_P(BUOP01TableSize, SquaresOfPrimesAreNoTableSize) {
  fs.LENGT = GetParam().buffers * 1032 + 203;
  build(1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.IA.word(fs.start.HEAD + 2), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(Buffers, BUOP01TableSize,
                         testing::Values(PoolSize{38, 127}, PoolSize{39, 127}, PoolSize{94, 293}, PoolSize{95, 293}),
                         [](const auto& info) { return std::to_string(info.param.buffers); });

// Fewer than three buffers: -5 and the three lines, "LEAVING BUOP01" whatever IPSWAL.
TEST_F(BUOP01Test, TooSmallAreaFails) {
  fs.LENGT = 3000;
  build(1);
  EXPECT_EQ(fs.IERR, -5);
  EXPECT_EQ(fs.start.NBUF, 2);
  EXPECT_EQ(fs.start.NEXT, 4);
  EXPECT_EQ(lines(), (Lines{"", "", "", " *** ERROR RETURN FROM BUOP01 *** ERROR FLAG = -5", "",
                            "     Insufficient buffer area: LENGTH=  3000 NEXT=    4 LNGTBF= 1029",
                            "     BUFFER AREA=    2996 BUFFER SIZE=  1024 NUMBER OF BUFFERS=    2", "",
                            "     LEAVING BUOP01"}));
}

// Whatever an earlier use of the file area left in the hashing slots, a start that clears nothing (no
// MD-files, no save files: only the CD layer's words are reserved) finds every slot empty.
TEST_F(BUOP01Test, StaleHashingSlotsAreCleared) {
  feldok::lay_out_file_area(fs);
  for (std::int64_t i = 2; i <= 20000; ++i) fs.IA.word(i) = i % 7 == 0 ? -3 : i;
  testsupport::StartArgs a;
  a.NCDA = 10;
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  // CD layer without files: NEXT = 1 + 2 x 19 + 4 x 10 = 79, H = 81.
  const std::int64_t H = fs.start.HEAD;
  ASSERT_EQ(H, 81);
  const std::int64_t NH = fs.IA.word(H + 2);
  ASSERT_GT(NH, 0);
  for (std::int64_t h = 0; h < NH; ++h) ASSERT_EQ(fs.IA.word(H + 4 + h), 0) << h;
  EXPECT_EQ(fs.IA.word(H + 1), 0);
  EXPECT_EQ(free_chain().size(), static_cast<std::size_t>(fs.start.NBUF));
}

// Every word of the file area after the start, for pools of several buffer sizes, on an area full of what
// an earlier use left: the control block, the emptied slots, each buffer's two links and three cleared
// control words, and nothing else; the packets below, the buffers' data words and the words above the last
// buffer keep what they held.
class BUOP01AreaTest : public BUOP01Test, public testing::WithParamInterface<std::int64_t> {};

TEST_P(BUOP01AreaTest, WritesTheControlBlockAndTheBuffersLinksOnly) {
  const std::int64_t nwr = GetParam();
  fs.NWR = nwr;
  feldok::lay_out_file_area(fs);
  const std::int64_t size = static_cast<std::int64_t>(fs.IA.size());
  for (std::int64_t i = 2; i <= size; ++i) fs.IA.word(i) = 5000000 + i;
  std::vector<std::int64_t> want(static_cast<std::size_t>(size) + 1);
  for (std::int64_t i = 1; i <= size; ++i) want[static_cast<std::size_t>(i)] = fs.IA.word(i);
  fs.start.NEXT = 96;
  feldok::BUOP01(fs);
  ASSERT_EQ(fs.IERR, 0);

  const std::int64_t H = 98;
  const std::int64_t NH = fs.IA.word(H + 2);
  const std::int64_t LNGTBF = nwr + 5;
  const std::int64_t NB = fs.start.NBUF;
  ASSERT_GE(NB, 3);
  const std::int64_t p0 = fs.start.NEXT;
  EXPECT_EQ(p0, 96 + 7 + NH);
  EXPECT_LE(p0 + (NB - 1) * LNGTBF + 3 + nwr, fs.LENGT + 1 - 199);
  auto at = [&](std::int64_t i) -> std::int64_t& { return want[static_cast<std::size_t>(i)]; };
  at(H - 1) = p0 + (NB - 1) * LNGTBF;
  at(H) = p0;
  at(H + 1) = 0;
  at(H + 2) = NH;
  at(H + 3) = 0;
  for (std::int64_t h = 0; h < NH; ++h) at(H + 4 + h) = 0;
  for (std::int64_t b = 0; b < NB; ++b) {
    const std::int64_t p = p0 + b * LNGTBF;
    at(p - 1) = b == 0 ? H : p - LNGTBF;
    at(p) = b == NB - 1 ? H : p + LNGTBF;
    at(p + 1) = 0;
    at(p + 2) = 0;
    at(p + 3) = 0;
  }
  std::int64_t differing = 0;
  for (std::int64_t i = 1; i <= size; ++i) {
    if (fs.IA.word(i) == at(i)) continue;
    if (++differing <= 5) ADD_FAILURE() << "IA(" << i << ") = " << fs.IA.word(i) << ", want " << at(i);
  }
  EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, BUOP01AreaTest, testing::Values(1, 16, 1024, 100000));

struct ExtendedCase {
  std::string name;
  std::int64_t memory_bytes;  // memory-size setting (0: none)
  std::int64_t LENEXT;        // before the start
  std::int64_t LENEXT_after;
  std::size_t heap_blocks;
  std::int64_t used;          // extended buffers on the free chain
  Lines extra;                // lines besides the two of the fixed pool, in order
};

class BUOP01ExtendedTest : public BUOP01Test, public testing::WithParamInterface<ExtendedCase> {};

// The extended area: the larger of LENEXT and the memory-size setting, allocated when above NWR; used only
// for three buffers or more. 1029 words per buffer and three words of the block before the first buffer's
// data (Lx = LENEXT - 3).
TEST_P(BUOP01ExtendedTest, SizeAllocationAndUse) {
  const ExtendedCase& c = GetParam();
  if (c.memory_bytes > 0) memory_size(c.memory_bytes);
  fs.LENEXT = c.LENEXT;
  build(96);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.LENEXT, c.LENEXT_after);
  EXPECT_EQ(fs.IA.block_count(), c.heap_blocks);

  const std::int64_t NX = c.used;
  const Lines got = lines();
  Lines fixed;
  for (const std::string& l : got) {
    if (l.find("HASHING TABLE") != std::string::npos || l.find("     BUFFER AREA=") == 0) fixed.push_back(l);
  }
  ASSERT_EQ(fixed.size(), 2u);
  Lines others;
  for (const std::string& l : got) {
    if (l != fixed[0] && l != fixed[1]) others.push_back(l);
  }
  EXPECT_EQ(others, c.extra);

  const std::vector<std::int64_t> chain = free_chain();
  EXPECT_EQ(static_cast<std::int64_t>(chain.size()), fs.start.NBUF);
  const std::int64_t H = fs.start.HEAD;
  if (NX > 0) {
    const std::int64_t S = fs.start.extended.S;
    EXPECT_EQ(S, fs.start.extended.offset / 8 + 3);
    EXPECT_GT(S, fs.LENGT + 1);
    EXPECT_EQ(fs.IA.word(H + 1), S);
    ASSERT_GE(chain.size(), static_cast<std::size_t>(NX));
    for (std::int64_t i = 0; i < NX; ++i) {
      EXPECT_EQ(chain[chain.size() - static_cast<std::size_t>(NX - i)], S + i * 1029);
    }
    // The last extended buffer's data words are one contiguous span.
    const auto data = fs.IA.span(S + (NX - 1) * 1029 + 4, 1024);
    EXPECT_EQ(data.size(), 1024u);
  } else {
    EXPECT_EQ(fs.IA.word(H + 1), 0);
    for (std::int64_t p : chain) EXPECT_LE(p, fs.LENGT + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Areas, BUOP01ExtendedTest,
    testing::Values(
        ExtendedCase{"NoneConfigured", 0, 0, 0, 0, 0, {}},
        ExtendedCase{"NotAboveBufferSize", 0, 1024, 1024, 0, 0, {}},
        // 1025 words hold no buffer: a warning, and the block stays allocated.
        ExtendedCase{"NoBufferFits",
                     0,
                     1025,
                     1025,
                     1,
                     0,
                     {"   * WARNING FROM BUOP01 * EXTENDED BUFFER AREA NOT ALLOCATED.",
                      "     REQUESTED BYTES:      8200  GRANTED BYTES:      8200"}},
        // Two buffers' worth: allocated but not used.
        ExtendedCase{"TwoBuffersUnused", 0, 2 * 1029 + 3, 2 * 1029 + 3, 1, 0, {}},
        ExtendedCase{"ThreeBuffersFromMemorySize",
                     (3 * 1029 + 3) * 8,
                     0,
                     3 * 1029 + 3,
                     1,
                     3,
                     {"     EXTENDED BUFFER AREA=        3087 BUFFER SIZE=  1024 NUMBER OF BUFFERS=    3", ""}},
        // LENEXT larger than the setting stays.
        ExtendedCase{"LargerLenextWins",
                     (3 * 1029 + 3) * 8,
                     5 * 1029 + 3,
                     5 * 1029 + 3,
                     1,
                     5,
                     {"     EXTENDED BUFFER AREA=        5145 BUFFER SIZE=  1024 NUMBER OF BUFFERS=    5", ""}}),
    [](const testing::TestParamInfo<ExtendedCase>& info) { return info.param.name; });

// Two unused extended buffers still count in the table size: NB = (1000000 - 6 - 99 - 199) / 1032 = 968,
// n = 3 x 970 + 1 = 2911; 2913 = 3 x 971 and 2915 = 5 x 583 are rejected, 2917 is prime.
TEST_F(BUOP01Test, UnusedExtendedBuffersCountInTheTable) {
  fs.LENEXT = 2 * 1029 + 3;
  build(96);
  EXPECT_EQ(fs.IA.word(100), 2917);
  EXPECT_EQ(fs.start.NBUF, 968);
}

// The extended area is taken once per run: a second start uses the same block.
TEST_F(BUOP01Test, SecondStartReusesTheExtendedArea) {
  fs.LENEXT = 4 * 1029 + 3;
  testsupport::StartArgs a;
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  const std::int64_t S = fs.start.extended.S;
  const std::int64_t first_count = fs.start.NBUF;
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.IA.block_count(), 1u);
  EXPECT_EQ(fs.start.extended.S, S);
  EXPECT_EQ(fs.start.NBUF, first_count);
  std::size_t extended_lines = 0;
  for (const std::string& l : lines()) extended_lines += l.find("EXTENDED BUFFER AREA=") != std::string::npos;
  EXPECT_EQ(extended_lines, 2u);
}

// Traces with IPSWAL 2.
TEST_F(BUOP01Test, TracesFromSwitchTwo) {
  fs.IPSWAL = 2;
  build(96);
  const Lines got = lines();
  ASSERT_EQ(got.size(), 6u);
  EXPECT_EQ(got[0], "");
  EXPECT_EQ(got[1], "     ENTERING BUOP01");
  EXPECT_EQ(got[4], "");
  EXPECT_EQ(got[5], "     LEAVING BUOP01");
}

}  // namespace
