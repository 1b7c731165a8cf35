#include "feldok/files/md_transfer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/system_start.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"
#include "tests/feldok/files/md_transfer_fixture.hpp"

namespace {

using feldok::MARD02;
using feldok::MARI02;
using feldok::MARS02;
using feldok::MAWI02;
using feldok::MAWS02;
using feldok::MAWT02;
using feldok::MDCI02;

class MARD02Test : public testsupport::MdTransferFixture {};

// Doubles keep every bit: signed zero, NaN payloads, denormals, infinities; 64-bit integers their extremes.
// Written across a block boundary (words 1020..1031 of 1024-word blocks), read back after the pool has
// written everything back and forgotten it.
TEST_F(MARD02Test, WordsRoundTripBitForBit) {
  start();
  const double denormal = std::numeric_limits<double>::denorm_min();
  const std::vector<double> values{-0.0, 0.0, std::bit_cast<double>(std::uint64_t{0x7FF8000000000123}),
                                   std::bit_cast<double>(std::uint64_t{0xFFF0000000000001}), denormal, -denormal * 3,
                                   std::numeric_limits<double>::infinity(), -1.5e308};
  std::vector<std::int64_t> words;
  for (double v : values) words.push_back(std::bit_cast<std::int64_t>(v));
  words.push_back(std::numeric_limits<std::int64_t>::min());
  words.push_back(std::numeric_limits<std::int64_t>::max());
  words.push_back(-1);
  words.push_back(0x0123456789ABCDEF);

  std::int64_t ipt = 1020;
  MAWT02(fs, 1, ipt, static_cast<std::int64_t>(words.size()), words);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 1020 + static_cast<std::int64_t>(words.size()));
  EXPECT_EQ(mrc(1), 1031);
  EXPECT_EQ(read(1, 1020, 12), words);  // from the buffers

  feldok::CLOS02(fs);
  ASSERT_EQ(fs.IERR, 0);
  const auto back = read(1, 1020, 12);  // from the file
  EXPECT_EQ(back, words);
  for (std::size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(std::bit_cast<std::uint64_t>(std::bit_cast<double>(back[i])), std::bit_cast<std::uint64_t>(values[i]));
  // Word 1019, above the start's control information, was never written: IZERO.
  EXPECT_EQ(read(1, 1019, 1), std::vector<std::int64_t>{0});
}

// 20000 words starting on a block boundary go to the file directly; 20000 words off the boundary go
// through the buffers; both come back whole, also after the pool is emptied.
TEST_F(MARD02Test, LargeTransfersRoundTrip) {
  start();
  const auto a = counting(20000, 1000000);
  const auto b = counting(20000, 5000000);
  write(1, 1, a);
  write(2, 778, b);
  EXPECT_EQ(mrc(1), 20000);
  EXPECT_EQ(mrc(2), 20777);
  EXPECT_EQ(read(1, 1, 20000), a);
  EXPECT_EQ(read(2, 778, 20000), b);
  feldok::CLOS02(fs);
  EXPECT_EQ(read(1, 1, 20000), a);
  EXPECT_EQ(read(2, 778, 20000), b);
  EXPECT_EQ(read(1, 19999, 2), (std::vector<std::int64_t>{1019998, 1019999}));
}

// Reads end at the written length: MRC itself is readable, one word more is -3 with its message and
// the pointer as it was.
TEST_F(MARD02Test, ReadStopsAtWrittenLength) {
  start();
  write(1, 1, counting(50, 1));
  EXPECT_EQ(read(1, 50, 1), std::vector<std::int64_t>{50});
  std::int64_t ipt = 50;
  std::vector<std::int64_t> a(2);
  MARD02(fs, 1, ipt, 2, a);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(ipt, 50);
  EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM MARD02 ***"));
  EXPECT_TRUE(printed_line("     Attempt to read outside written data."));
  EXPECT_TRUE(printed_line("     ERROR FLAG = -3"));
  EXPECT_TRUE(printed_line("     ENTERING MARD02 : IFILE=   1 IPT=             50 NW=       2"));
}

// A value of precision code 2 is two words; the pointer counts values.
TEST_F(MARD02Test, PrecisionCodeCountsWordsPerValue) {
  start();
  ASSERT_LT(mrc(1), 39);  // the start's control information lies below
  word(1, feldok::packet::kFileCode) = 2002;
  std::int64_t ipt = 20;
  const auto a = counting(6, 7);
  MAWT02(fs, 1, ipt, 3, a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 23);
  EXPECT_EQ(mrc(1), 44);  // values 20..22 are words 39..44
  word(1, feldok::packet::kFileCode) = 2001;
  EXPECT_EQ(read(1, 39, 6), a);
}

// ---- extension files: file 1 ends at a lowered KMAX and goes on in file 2 from its word NWR + 1 ----

class ExtensionTest : public testsupport::MdTransferFixture {
 protected:
  static constexpr std::int64_t kLimit = 100;
  void SetUp() override {
    MdTransferFixture::SetUp();
    start();
    kmax(1) = kLimit;
    word(1, feldok::packet::kExtension) = 2 * feldok::kPacketWords;
  }
};

// MAWS02 runs past KMAX into the extension: the word after word KMAX is word NWR + 1 of file 2, where
// MARD02 and MARS02 of file 1 find it; MAWT02 never writes past KMAX.
TEST_F(ExtensionTest, UnitWritesRunOnAndReadsFollow) {
  write(1, 1, counting(kLimit, 1));
  // Units 2*KMAX - 2 .. 2*KMAX + 3: the second unit of word 99, word 100, word 101 and the first unit of 102.
  const std::vector<std::int32_t> units{-1, -2, -3, -4, -5, -6};
  std::int64_t ip = 2 * kLimit - 2;
  MAWS02(fs, 1, ip, 6, units);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ip, 2 * kLimit + 4);
  EXPECT_EQ(mrc(1), kLimit);
  EXPECT_EQ(mrc(2), fs.NWR + 2);

  const auto words = read(1, kLimit - 1, 4);
  auto pair = [](std::int32_t lo, std::int32_t hi) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(hi)) << 32) |
                                     static_cast<std::uint32_t>(lo));
  };
  EXPECT_EQ(words[0], pair(99, -1));  // word 99 kept its first unit
  EXPECT_EQ(words[1], pair(-2, -3));
  EXPECT_EQ(words[2], pair(-4, -5));
  EXPECT_EQ(words[3], pair(-6, 0));  // beyond the written data the other unit is IZERO's
  EXPECT_EQ(read(2, fs.NWR + 1, 2), (std::vector<std::int64_t>{words[2], words[3]}));
  EXPECT_EQ(read_units(1, 2 * kLimit - 3, 8), (std::vector<std::int32_t>{99, -1, -2, -3, -4, -5, -6, 0}));

  std::int64_t ipt = kLimit;
  MAWT02(fs, 1, ipt, 2, std::vector<std::int64_t>{7, 8});
  EXPECT_EQ(fs.IERR, -4);
  EXPECT_EQ(ipt, kLimit);
}

// Words between the written length and KMAX are not the extension's: reading them is -3, whatever the
// extension holds.
TEST_F(ExtensionTest, UnwrittenWordsBelowKmaxAreNotRead) {
  write(1, 1, counting(40, 1));
  write(2, fs.NWR + 1, counting(10, 500));
  std::vector<std::int64_t> a(2);
  std::int64_t ipt = 40;
  MARD02(fs, 1, ipt, 2, a);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(ipt, 40);
  fs.IERR = 0;
  std::vector<std::int32_t> u(3);
  std::int64_t ip = 80;
  MARS02(fs, 1, ip, 3, u);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(ip, 80);
  fs.IERR = 0;
  // Beyond KMAX the words are the extension's.
  std::int64_t beyond = kLimit + 1;
  MARD02(fs, 1, beyond, 2, a);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(a, (std::vector<std::int64_t>{500, 501}));
  EXPECT_EQ(beyond, kLimit + 3);
}

// Without an extension MAWS02 writes the units through word KMAX and then fails with -4; MAWT02 with
// the same request writes nothing.
TEST_F(ExtensionTest, WithoutExtensionUnitsStopAtKmax) {
  word(1, feldok::packet::kExtension) = 0;
  write(1, 1, counting(kLimit, 1));
  std::int64_t ip = 2 * kLimit - 1;
  MAWS02(fs, 1, ip, 4, std::vector<std::int32_t>{11, 12, 13, 14});
  EXPECT_EQ(fs.IERR, -4);
  EXPECT_EQ(ip, 2 * kLimit - 1);
  EXPECT_TRUE(printed_line("     Attempt to write outside file limit."));
  fs.IERR = 0;
  EXPECT_EQ(read_units(1, 2 * kLimit - 1, 2), (std::vector<std::int32_t>{11, 12}));

  std::int64_t ipt = kLimit;
  MAWT02(fs, 1, ipt, 2, std::vector<std::int64_t>{-7, -8});
  EXPECT_EQ(fs.IERR, -4);
  fs.IERR = 0;
  EXPECT_EQ(mrc(1), kLimit);
  EXPECT_EQ(read_units(1, 2 * kLimit - 1, 2), (std::vector<std::int32_t>{11, 12}));
  ipt = kLimit;
  MAWT02(fs, 1, ipt, 1, std::vector<std::int64_t>{-7});  // the last word itself
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(read(1, kLimit, 1), std::vector<std::int64_t>{-7});
}

// ---- units ----

class MARS02Test : public testsupport::MdTransferFixture {};

// Single-precision values and packed texts as 4-byte units at odd and even pointers, across a block:
// a unit write changes only its own half of a word.
TEST_F(MARS02Test, UnitsAtOddAndEvenPointers) {
  start();
  write(1, 1, std::vector<std::int64_t>(1100, -1));
  const std::vector<float> floats{-0.0f, 1.0e-45f, std::bit_cast<float>(0x7FC00001u), 3.5f, -1.0e38f};
  std::vector<std::int32_t> units;
  for (float f : floats) units.push_back(std::bit_cast<std::int32_t>(f));
  for (std::int64_t ip : {2047, 2048, 2049, 2050, 1}) {
    write_units(1, ip, units);
    EXPECT_EQ(read_units(1, ip, 5), units) << ip;
    if (ip % 2 == 0) {
      EXPECT_EQ(read_units(1, ip - 1, 1), std::vector<std::int32_t>{-1}) << ip;
    }
    EXPECT_EQ(read_units(1, ip + 5, 1), std::vector<std::int32_t>{-1}) << ip;
    write(1, 1020, std::vector<std::int64_t>(20, -1));
    write(1, 1, std::vector<std::int64_t>(5, -1));
  }
  feldok::CLOS02(fs);
  write_units(1, 4, units);
  feldok::CLOS02(fs);
  EXPECT_EQ(read_units(1, 3, 7), (std::vector<std::int32_t>{-1, units[0], units[1], units[2], units[3], units[4], -1}));
}

// The cases of the contract: IP 2 NW 1 is the second unit of word 1; IP 2 NW 3 adds both units of word 2;
// IP 3 NW 1 writes only the first unit of word 2.
TEST_F(MARS02Test, PartialWords) {
  start();
  write(1, 1, std::vector<std::int64_t>{0x0000000200000001, 0x0000000400000003});
  EXPECT_EQ(read_units(1, 2, 1), std::vector<std::int32_t>{2});
  EXPECT_EQ(read_units(1, 2, 3), (std::vector<std::int32_t>{2, 3, 4}));
  write_units(1, 3, {9});
  EXPECT_EQ(read(1, 2, 1), std::vector<std::int64_t>{0x0000000400000009});
  std::int64_t ip = 2;
  std::vector<std::int32_t> a(3);
  MARS02(fs, 1, ip, 3, a);
  EXPECT_EQ(ip, 5);
}

// A read of many units (more words than a call keeps on the stack) gives every unit of the file across
// blocks, from an odd pointer; one that runs past the written data fails and leaves the caller's units
// as they were.
TEST_F(MARS02Test, LongReadsGiveEveryUnitOrLeaveTheArray) {
  start();
  std::vector<std::int64_t> words(2500);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const auto lo = static_cast<std::uint64_t>(2 * i + 1), hi = static_cast<std::uint64_t>(2 * i + 2);
    words[i] = static_cast<std::int64_t>(hi << 32 | lo);
  }
  write(1, 1, words);
  const std::vector<std::int32_t> got = read_units(1, 3, 4000);
  ASSERT_EQ(got.size(), 4000u);
  for (std::size_t k = 0; k < got.size(); ++k) ASSERT_EQ(got[k], static_cast<std::int32_t>(k + 3)) << k;

  std::vector<std::int32_t> kept(3000, -5);
  std::int64_t ip = 4001;  // units 4001 .. 7000: words 2001 .. 3500, of which 2500 are written
  MARS02(fs, 1, ip, 3000, kept);
  EXPECT_LT(fs.IERR, 0);
  EXPECT_EQ(ip, 4001);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), -5), 3000);
}

// ---- integers ----

class MARI02Test : public testsupport::MdTransferFixture {};

// Files of 64-bit integers move them as words.
TEST_F(MARI02Test, SixtyFourBitIntegers) {
  start();
  const std::vector<std::int64_t> v{std::numeric_limits<std::int64_t>::min(), -1, 0, 1,
                                    std::numeric_limits<std::int64_t>::max()};
  std::int64_t ipt = 7;
  MAWI02(fs, 2, ipt, 5, v);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 12);
  feldok::CLOS02(fs);
  std::vector<std::int64_t> back(5);
  ipt = 7;
  MARI02(fs, 2, ipt, 5, back);
  EXPECT_EQ(back, v);
  EXPECT_EQ(ipt, 12);
  EXPECT_EQ(read(2, 7, 5), v);
}

// A damaged file code that claims integers of many words makes a transfer of one value an error of the
// file's control information, never a run ended by the caller's one-value array.
TEST_F(MARI02Test, DamagedPrecisionCodeIsAnErrorNotAnEnd) {
  start();
  word(1, feldok::packet::kFileCode) = 2289;
  for (const bool write : {true, false}) {
    std::vector<std::int64_t> v{7};
    std::int64_t ipt = 5;
    fs.IERR = 0;
    if (write) {
      MAWI02(fs, 1, ipt, 1, v);
    } else {
      MARI02(fs, 1, ipt, 1, v);
    }
    EXPECT_EQ(fs.IERR, -8) << (write ? "MAWI02" : "MARI02");
    EXPECT_EQ(v[0], 7);
  }
  EXPECT_TRUE(printed_line("     Error in file control information."));
}

// A file of 4-byte integers: values are units, read back sign-extended, 1024 a call; 1025 is -9 for both.
TEST_F(MARI02Test, FourByteIntegerFile) {
  start();
  word(1, feldok::packet::kFileCode) = 1001;
  std::vector<std::int64_t> v(1024);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = (i % 2 == 0 ? -1 : 1) * static_cast<std::int64_t>(i * 40000);
  v[5] = std::numeric_limits<std::int32_t>::min();
  std::int64_t ipt = 3;  // the second unit of word 2
  MAWI02(fs, 1, ipt, 1024, v);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 1027);
  EXPECT_EQ(mrc(1), 513);
  std::vector<std::int64_t> back(1024);
  ipt = 3;
  MARI02(fs, 1, ipt, 1024, back);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 1027);
  // Values beyond 32 bits keep their low 32 bits.
  std::vector<std::int64_t> want = v;
  for (auto& x : want) x = static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(x)));
  EXPECT_EQ(back, want);
  EXPECT_EQ(read_units(1, 4, 1), std::vector<std::int32_t>{40000});  // value 2 is unit 4

  std::vector<std::int64_t> big(1025);
  ipt = 1;
  MARI02(fs, 1, ipt, 1025, big);
  EXPECT_EQ(fs.IERR, -9);
  EXPECT_TRUE(printed_line("     Unable to convert integer data."));
  fs.IERR = 0;
  MAWI02(fs, 1, ipt, 1025, big);
  EXPECT_EQ(fs.IERR, -9);
  EXPECT_EQ(ipt, 1);
  EXPECT_EQ(mrc(1), 513);
}

// ---- fills ----

class MDCI02Test : public testsupport::MdTransferFixture {};

TEST_F(MDCI02Test, FillsBetweenUntouchedWords) {
  start();
  write(1, 1, std::vector<std::int64_t>(3000, 5));
  std::int64_t ip = 11;
  MDCI02(fs, 1, ip, 2500, -77);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ip, 2511);
  std::vector<std::int64_t> want(3000, 5);
  std::fill(want.begin() + 10, want.begin() + 2510, -77);
  feldok::CLOS02(fs);
  EXPECT_EQ(read(1, 1, 3000), want);
  // The fill goes on past the written data, raising it.
  ip = 2999;
  MDCI02(fs, 1, ip, 5, 4);
  EXPECT_EQ(mrc(1), 3003);
  EXPECT_EQ(read(1, 2998, 6), (std::vector<std::int64_t>{5, 4, 4, 4, 4, 4}));
}

// ---- unbuffered files ----

class UnbufferedTest : public testsupport::MdTransferFixture {};

// Ten words to a file of 64-word sectors write 54 IZERO words after them in the file, never the words
// that follow the caller's ten in memory; they read back whole.
TEST_F(UnbufferedTest, LastSectorIsMadeUpWithIzero) {
  start({-64, 1});
  fs.IZERO = 0x5A5A5A5A5A5A5A5A;
  std::vector<std::int64_t> memory = counting(64, 1);
  std::int64_t ipt = 1;
  MAWT02(fs, 1, ipt, 10, std::span<const std::int64_t>(memory).first(10));
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(ipt, 11);
  EXPECT_EQ(mrc(1), 10);
  std::vector<std::int64_t> sector(64);
  ASSERT_EQ(feldok::IINP00(fs, indt(1), 64, sector, 0, indt(1)), 64);
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(sector[i], i < 10 ? memory[i] : fs.IZERO) << i;
  EXPECT_EQ(read(1, 1, 10), std::vector<std::int64_t>(memory.begin(), memory.begin() + 10));
  // A second sector, and a read of both at once.
  write(1, 65, counting(64, 100));
  EXPECT_EQ(mrc(1), 128);
  const auto both = read(1, 1, 128);
  EXPECT_EQ(both[10], fs.IZERO);
  EXPECT_EQ(both[64], 100);
}

// Off a sector boundary: -5 and nothing moves; a failing transfer: -6 with its status.
TEST_F(UnbufferedTest, SectorBoundaryAndTransferStatus) {
  start({-64, 1});
  write(1, 1, counting(64, 1));
  std::int64_t ipt = 2;
  MAWT02(fs, 1, ipt, 3, std::vector<std::int64_t>{1, 2, 3});
  EXPECT_EQ(fs.IERR, -5);
  EXPECT_EQ(ipt, 2);
  EXPECT_TRUE(printed_line("     Pointer is not a sector boundary on direct transfer."));
  fs.IERR = 0;
  std::vector<std::int64_t> a(3);
  MARD02(fs, 1, ipt, 3, a);
  EXPECT_EQ(fs.IERR, -5);
  EXPECT_EQ(ipt, 2);
  fs.IERR = 0;

  word(1, feldok::packet::kHandle) = 987654;  // no such file
  ipt = 1;
  MARD02(fs, 1, ipt, 3, a);
  EXPECT_EQ(fs.IERR, -6);
  EXPECT_EQ(ipt, 1);
  bool status_line = false;
  for (const auto& l : printed()) status_line = status_line || l.starts_with("     Error status from direct transfer routine.");
  EXPECT_TRUE(status_line);
}

// 1500 words to a file of 1024-word sectors: two whole sectors go to the file (the second made up with
// IZERO), the file's end moves by 2048 words, and the transfer counts 2048 words (the state word and the
// packet's transfer count).
TEST_F(UnbufferedTest, PartSectorWriteMovesWholeSectors) {
  start({-1024, 1});
  const std::int64_t end_before = word(1, feldok::packet::kFileEnd);
  write(1, 1, counting(1500, 1));
  EXPECT_EQ(mrc(1), 1500);
  EXPECT_EQ(word(1, feldok::packet::kFileEnd), end_before + 2048);
  EXPECT_EQ(word(1, feldok::packet::kOpenedBy), 2048);  // the transfer state of an unbuffered file
  EXPECT_EQ(word(1, feldok::packet::kTransferCount), 2048);
  std::vector<std::int64_t> second(1024);
  ASSERT_EQ(feldok::IINP00(fs, indt(1), 1024, second, 1024, indt(1)), 1024);
  EXPECT_EQ(second[475], 1500);
  EXPECT_EQ(second[476], fs.IZERO);
}

// A file whose written length runs beyond what it holds on disk (128 words on disk, 192 recorded): a read
// of words it lacks fails with -6, whether it finds nothing at all or fewer words than asked; the
// caller's words are not taken for data.
TEST_F(UnbufferedTest, FileShorterThanItsWrittenLengthIsAReadError) {
  start({-64, 1});
  write(1, 1, counting(128, 1));
  mrc(1) = 192;
  for (const std::int64_t from : {129, 1}) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(193 - from), -77);
    std::int64_t ipt = from;
    MARD02(fs, 1, ipt, 193 - from, a);
    EXPECT_EQ(fs.IERR, -6) << from;
    EXPECT_EQ(ipt, from);
    const std::vector<std::string> p = printed();
    EXPECT_TRUE(std::any_of(p.begin(), p.end(), [](const std::string& l) {
      return l.starts_with("     Error status from direct transfer routine.");
    }));
    fs.IERR = 0;
  }
}

// ---- the limits and the argument checks ----

struct LimitCase {
  const char* name;
  void (*arrange)(testsupport::MdTransferFixture&, feldok::FileSystemContext&);
  int routine;  // 0 MARD02, 1 MAWT02, 2 MARI02, 3 MAWI02, 4 MARS02, 5 MAWS02
  std::int64_t ifile, pointer, nw;
  std::int64_t ierr;
  const char* message;
};

class LimitTest : public testsupport::MdTransferFixture, public testing::WithParamInterface<LimitCase> {
 public:
  std::int64_t& packet(std::int64_t ifile, std::int64_t r) { return word(ifile, r); }
};

void nothing(testsupport::MdTransferFixture&, feldok::FileSystemContext&) {}

TEST_P(LimitTest, FailsBeforeWritingWithItsMessage) {
  const LimitCase& c = GetParam();
  start();
  write(1, 1, counting(64, 1));
  ASSERT_EQ(fs.IERR, 0);
  c.arrange(*this, fs);
  const std::int64_t mrc_before = mrc(1);
  std::int64_t p = c.pointer;
  std::vector<std::int64_t> words(2000, 99);
  std::vector<std::int32_t> units(2000, 99);
  switch (c.routine) {
    case 0: MARD02(fs, c.ifile, p, c.nw, words); break;
    case 1: MAWT02(fs, c.ifile, p, c.nw, words); break;
    case 2: MARI02(fs, c.ifile, p, c.nw, words); break;
    case 3: MAWI02(fs, c.ifile, p, c.nw, words); break;
    case 4: MARS02(fs, c.ifile, p, c.nw, units); break;
    default: MAWS02(fs, c.ifile, p, c.nw, units); break;
  }
  EXPECT_EQ(fs.IERR, c.ierr);
  EXPECT_EQ(p, c.pointer);
  static const char* names[] = {"MARD02", "MAWT02", "MARI02", "MAWI02", "MARS02", "MAWS02"};
  EXPECT_TRUE(printed_line(std::string(" *** ERROR RETURN FROM ") + names[c.routine] + " ***"));
  EXPECT_TRUE(printed_line(c.message)) << c.message;
  // Nothing was written.
  EXPECT_EQ(mrc(1), mrc_before);
  fs.IERR = 0;
  const std::int64_t k = kmax(1);
  kmax(1) = 1000;
  word(1, feldok::packet::kFileCode) = 2001;
  EXPECT_EQ(read(1, 1, mrc(1)), counting(mrc(1), 1));
  kmax(1) = k;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTest,
    testing::Values(
        LimitCase{"ReadPastWritten", nothing, 0, 1, 64, 2, -3, "     Attempt to read outside written data."},
        LimitCase{"UnitsPastWritten", nothing, 4, 1, 128, 2, -3, "     Attempt to read outside written data."},
        LimitCase{"WritePastLoweredKmax",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) = 64;
                  },
                  1, 1, 64, 2, -4, "     Attempt to write outside file limit."},
        LimitCase{"IntegersPastKmaxOfReadOnly",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) = -64;
                  },
                  3, 1, 1, 1, -4, "     Attempt to write outside file limit."},
        LimitCase{"NotOpen",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) = 0;
                  },
                  1, 1, 1, 1, -218, "     File is not open. IFILE   1"},
        LimitCase{"UnitsNotOpen",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) = 0;
                  },
                  5, 1, 3, 1, -218, "     File is not open. IFILE   1"},
        LimitCase{"ReadOnly",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) *= -1;
                  },
                  1, 1, 1, 1, -219, "     File is protected against writing. IFILE=   1"},
        LimitCase{"UnitsReadOnly",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kMaxLength) *= -1;
                  },
                  5, 1, 2, 1, -219, "     File is protected against writing. IFILE=   1"},
        LimitCase{"FileNumberZero", nothing, 0, 0, 1, 1, -2, "     Error in input argument."},
        LimitCase{"FileNumberBeyond", nothing, 1, 3, 1, 1, -2, "     Error in input argument."},
        LimitCase{"PointerZero", nothing, 0, 1, 0, 1, -2, "     Error in input argument."},
        LimitCase{"UnitPointerZero", nothing, 5, 1, 0, 1, -2, "     Error in input argument."},
        LimitCase{"NegativeCountWrite", nothing, 1, 1, 1, -1, -2, "     Error in input argument."},
        LimitCase{"NegativeCountUnits", nothing, 5, 1, 1, -1, -2, "     Error in input argument."},
        LimitCase{"PointerOverflows", nothing, 1, 1, std::numeric_limits<std::int64_t>::max(), 2, -2,
                  "     Error in input argument."},
        LimitCase{"ReadPointerOverflows", nothing, 0, 1, std::numeric_limits<std::int64_t>::max(), 2, -2,
                  "     Error in input argument."},
        LimitCase{"UnitPointerOverflows", nothing, 5, 1, std::numeric_limits<std::int64_t>::max() - 1, 3, -2,
                  "     Error in input argument."},
        LimitCase{"WidthOverflows",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kFileCode) = 2007;
                  },
                  1, 1, std::numeric_limits<std::int64_t>::max() / 4, 1, -2, "     Error in input argument."},
        LimitCase{"ZeroPrecisionRead",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kFileCode) = 2000;
                  },
                  0, 1, 1, 1, -8, "     Error in file control information."},
        LimitCase{"ZeroPrecisionWrite",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kFileCode) = 2000;
                  },
                  1, 1, 1, 1, -8, "     Error in file control information."},
        LimitCase{"ZeroPrecisionIntegers",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kFileCode) = 2000;
                  },
                  2, 1, 1, 1, -8, "     Error in file control information."},
        LimitCase{"ConvertTooMany",
                  [](testsupport::MdTransferFixture& f, feldok::FileSystemContext&) {
                    static_cast<LimitTest&>(f).packet(1, feldok::packet::kFileCode) = 1001;
                  },
                  3, 1, 1, 1025, -9, "     Unable to convert integer data."}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// With IERR negative every routine returns at once: no line, no transfer, the pointer as it was.
TEST_F(MARD02Test, NothingHappensWhileIerrIsNegative) {
  start();
  write(1, 1, counting(10, 1));
  fs.IERR = -1;
  std::vector<std::int64_t> w(10, 3);
  std::vector<std::int32_t> u(10, 3);
  std::int64_t p = 1;
  MARD02(fs, 1, p, 10, w);
  MAWT02(fs, 1, p, 10, w);
  MARI02(fs, 1, p, 10, w);
  MAWI02(fs, 1, p, 10, w);
  MARS02(fs, 1, p, 10, u);
  MAWS02(fs, 1, p, 10, u);
  MDCI02(fs, 1, p, 10, 4);
  EXPECT_EQ(p, 1);
  EXPECT_EQ(w, std::vector<std::int64_t>(10, 3));
  EXPECT_EQ(u, std::vector<std::int32_t>(10, 3));
  EXPECT_TRUE(printed().empty());
  fs.IERR = 0;
  EXPECT_EQ(read(1, 1, 10), counting(10, 1));
}

// The trace lines of the switches.
TEST_F(MARD02Test, TraceLines) {
  start();
  // The written length of the start's control information, as the entry line shows it.
  char entry[96];
  std::snprintf(entry, sizeof entry, "     ENTERING MAWT02: IFILE=   1  IPT=           5  NW=         2  MRC=%12lld",
                static_cast<long long>(mrc(1)));
  fs.IPSWMD = 2;
  std::int64_t ipt = 5;
  MAWT02(fs, 1, ipt, 2, std::vector<std::int64_t>{1, 2});
  std::vector<std::int64_t> a(2);
  ipt = 5;
  MARD02(fs, 1, ipt, 2, a);
  fs.IPSWMD = 0;
  const auto p = printed();
  EXPECT_NE(std::find(p.begin(), p.end(), std::string(entry)), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "     LEAVING MAWT02 : IPT=           7"), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "     ENTERING MARD02 : IFILE=   1 IPT=              5 NW=       2"), p.end());
  EXPECT_NE(std::find(p.begin(), p.end(), "     LEAVING MARD02 : IPT=              7"), p.end());
}

// ---- across close and reopen ----

class RoundTripTest : public testsupport::MdOpenFixture {};

// What the round trip writes, and its check on any library that has the file open as file 1.
struct Contents {
  std::vector<std::int64_t> special;  // doubles and 64-bit integers, bit patterns
  std::vector<std::int32_t> units;    // single-precision values and a packed text
  std::vector<std::int64_t> large;    // 20000 words

  Contents() {
    for (double d : {-0.0, std::bit_cast<double>(std::uint64_t{0x7FF4000000000abc}),
                     std::numeric_limits<double>::denorm_min(), -2.2250738585072009e-308})
      special.push_back(std::bit_cast<std::int64_t>(d));
    special.push_back(std::numeric_limits<std::int64_t>::min());
    special.push_back(std::numeric_limits<std::int64_t>::max());
    for (float f : {-0.0f, std::bit_cast<float>(0x7F800001u), 1.0e-45f, 6.25f})
      units.push_back(std::bit_cast<std::int32_t>(f));
    std::string text = "PILE HEAD AT -12.5 M";
    std::vector<std::int32_t> packed(8);
    std::int64_t nchar = 0, nword = 0;
    feldok::TXPK02(text, nchar, packed, nword, 1);
    units.insert(units.end(), packed.begin(), packed.begin() + nword);
    for (std::int64_t i = 0; i < 20000; ++i) large.push_back(i * 0x9E3779B97F4A7C15LL);
  }

  void write(feldok::FileSystemContext& fs) const {
    std::int64_t p = 101;
    feldok::MAWT02(fs, 1, p, static_cast<std::int64_t>(special.size()), special);
    p = 121;
    feldok::MAWI02(fs, 1, p, static_cast<std::int64_t>(special.size()), special);
    p = 301;  // odd and even unit pointers
    feldok::MAWS02(fs, 1, p, static_cast<std::int64_t>(units.size()), units);
    p = 404;
    feldok::MAWS02(fs, 1, p, static_cast<std::int64_t>(units.size()), units);
    p = 500;
    feldok::MDCI02(fs, 1, p, 3000, -5);
    p = 4097;  // a block boundary: straight to the file
    feldok::MAWT02(fs, 1, p, 20000, large);
    p = 24200;
    feldok::MAWT02(fs, 1, p, 20000, large);
  }

  void check(feldok::FileSystemContext& fs, const std::string& when) const {
    const auto n = static_cast<std::int64_t>(special.size());
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    std::int64_t p = 101;
    feldok::MARD02(fs, 1, p, n, w);
    EXPECT_EQ(w, special) << when;
    p = 121;
    feldok::MARI02(fs, 1, p, n, w);
    EXPECT_EQ(w, special) << when;
    std::vector<std::int32_t> u(units.size());
    for (std::int64_t ip : {301, 404}) {
      p = ip;
      feldok::MARS02(fs, 1, p, static_cast<std::int64_t>(u.size()), u);
      EXPECT_EQ(u, units) << when << " at unit " << ip;
    }
    std::vector<std::int64_t> fill(3002);
    p = 499;
    feldok::MARD02(fs, 1, p, 3002, fill);
    EXPECT_EQ(std::count(fill.begin() + 1, fill.end() - 1, -5), 3000) << when;
    EXPECT_NE(fill.front(), -5);
    std::vector<std::int64_t> big(20000);
    for (std::int64_t at : {4097, 24200}) {
      p = at;
      feldok::MARD02(fs, 1, p, 20000, big);
      EXPECT_EQ(big, large) << when << " at " << at;
    }
    EXPECT_EQ(fs.IERR, 0) << when;
  }
};

TEST_F(RoundTripTest, AcrossCloseAndReopenInAFreshContext) {
  const Contents c;
  EXPECT_EQ(open(1, "RT.JXD", "NEW"), "EMPTY");
  c.write(fs);
  ASSERT_EQ(fs.IERR, 0);
  const std::int64_t length = MRC(1);
  EXPECT_EQ(length, 44199);
  c.check(fs, "open");

  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(open(1, "RT.JXD", "OLD"), "OLD");
  EXPECT_EQ(MRC(1), length);
  c.check(fs, "reopened");
  feldok::MACL02(fs, 0);
  ASSERT_EQ(fs.IERR, 0);

  // A later run: a library of its own.
  frame::FrameContext fc2;
  feldok::FileSystemContext fs2(fc2);
  fs2.IPSWAL = -1;
  fs2.IPSWMD = -1;
  std::int64_t ncda = 10, nmdf = 3, nsf = 0, nwr = 0;
  std::vector<std::int64_t> mnwsr, mnws{1, 1, 1}, mcdfu{0, 0}, mmdfu{0, 0, 0}, msfu;
  feldok::OPEN00(fs2, ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
  ASSERT_EQ(fs2.IERR, 0);
  std::vector<char> name(260, ' ');
  const std::string rt = "RT.JXD";
  std::copy(rt.begin(), rt.end(), name.begin());
  std::array<char, 8> status{};
  platform::assign_text(status, "OLD");
  std::int64_t nws = 1;
  feldok::MAOP02(fs2, 1, nws, 41, name, status);
  ASSERT_EQ(fs2.IERR, 0);
  EXPECT_EQ(feldok::packet_word(fs2, 1, feldok::packet::kWrittenLength), length);
  c.check(fs2, "fresh context");
  feldok::MACL02(fs2, 0);
  EXPECT_EQ(fs2.IERR, 0);
}

// A file of 4-byte integers made byte by byte: a "FELDOK" packet of one unit per word (its length in
// units), "IEND", then the integers from unit 15. MARI02 reads them sign-extended, MAWI02 writes them back.
TEST_F(RoundTripTest, FourByteIntegerFileFromBytes) {
  std::vector<std::int32_t> u{2051, testsupport::text_unit("FELD"), testsupport::text_unit("OK  "), 3, 2100, 1,
                              2051, testsupport::text_unit("IEND"), testsupport::text_unit("    "), 5, 0, 0, 0, 0};
  for (std::int32_t k = 0; k < 100; ++k) u.push_back(k % 3 == 0 ? -k * 1000003 : k);
  make_file("INT4.DAT", u, 2048);
  EXPECT_EQ(open(1, "INT4.DAT", "OLD"), "OLD");
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(word(1, feldok::packet::kFileCode), 1001);
  EXPECT_EQ(MRC(1), 1050);
  std::vector<std::int64_t> a(100);
  std::int64_t p = 15;
  feldok::MARI02(fs, 1, p, 100, a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(p, 115);
  for (std::int64_t k = 0; k < 100; ++k) EXPECT_EQ(a[static_cast<std::size_t>(k)], k % 3 == 0 ? -k * 1000003 : k);
  // The unit after the recorded length lies beyond the written data.
  p = 2100;
  feldok::MARI02(fs, 1, p, 2, a);
  EXPECT_EQ(fs.IERR, -3);
  fs.IERR = 0;

  const std::vector<std::int64_t> more{-1, 2, std::numeric_limits<std::int32_t>::min()};
  p = 16;  // an even unit pointer: the second half of word 8
  feldok::MAWI02(fs, 1, p, 3, more);
  ASSERT_EQ(fs.IERR, 0);
  feldok::MACL02(fs, 1);
  ASSERT_EQ(fs.IERR, 0);
  const auto units = units_of("INT4.DAT");
  EXPECT_EQ(units[14], 0);  // unit 15 kept its integer
  EXPECT_EQ(units[15], -1);
  EXPECT_EQ(units[16], 2);
  EXPECT_EQ(units[17], std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(units[18], 4);
}

}  // namespace
