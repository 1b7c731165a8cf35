/*
 * Runs the word-addressed file layer against real files and checks what each call returns, what it
 * prints, what it leaves in the packet and what ends up on disk. A test usually catalogues a file
 * into a packet with ICAT00, moves words with IOUT00 and IINP00 through that packet, and gives the
 * handle back with ICLU00. The packet carries state between those calls: file end, unit,
 * organisation, transfer count and handle. Faults are armed on fs.cio just before the call they
 * should hit, so the order of arming and calling matters. Parameterised fixtures derive from
 * BasicIo and run one body over a table of cases.
 */
#include "feldok/files/basic_io.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "frame/frame_context.hpp"
#include "tests/feldok/files/direct_io_fixture.hpp"
#include "tests/support/standing_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using platform::CioOp;
using Lines = std::vector<std::string>;

bool contains(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }
bool ends_with(const std::string& s, std::string_view tail) { return s.ends_with(tail); }
bool any_line(const Lines& lines, std::string_view part) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return contains(l, part); });
}

// Right-aligns v in w columns: rjust(16, 10) is eight blanks and "16". The width difference is
// taken as a signed int and held at 0, so a number wider than its column is kept whole instead of
// turning into a huge unsigned blank count.
std::string rjust(std::int64_t v, int w) {
  std::string s = std::to_string(v);
  return std::string(static_cast<std::size_t>(std::max<int>(0, w - static_cast<int>(s.size()))), ' ') + s;
}

std::string errno_text(int err) { return std::strerror(err); }

// Words whose bit patterns a conversion would disturb: a signalling NaN, -0.0, the integer extremes.
std::vector<std::int64_t> pattern_words(std::int64_t n, std::int64_t seed) {
  std::vector<std::int64_t> w(static_cast<std::size_t>(n));
  // The product is formed in unsigned arithmetic, where wrapping is defined; the same product in
  // signed 64-bit would overflow. The seed only shifts the sequence, so word i of seed 12 equals
  // word i + 1 of seed 11, and blocks with neighbouring seeds differ at the same position.
  for (std::int64_t i = 0; i < n; ++i)
    w[static_cast<std::size_t>(i)] = static_cast<std::int64_t>(0x9E3779B97F4A7C15ULL * static_cast<std::uint64_t>(i + seed));
  // Blocks of four words or more share these first four values whatever their seed, so two such
  // blocks can be told apart only from word 4 on.
  if (n >= 4) {
    // Exponent bits all ones, quiet bit clear, lowest bit set: a copy that passed through a
    // floating-point register could set the quiet bit and would then fail the comparison.
    w[0] = static_cast<std::int64_t>(0x7FF0000000000001ULL);
    w[1] = std::numeric_limits<std::int64_t>::min();
    w[2] = std::numeric_limits<std::int64_t>::max();
    // Read as a double this is -0.0. It has the same bits as the integer minimum in word 1, so
    // those two words are equal.
    w[3] = static_cast<std::int64_t>(0x8000000000000000ULL);
  }
  return w;
}

// Adds short forms of the cataloguing call to the shared fixture, which supplies the file system
// state fs, the frame context fc, the packet readers and the captured print lines.
class BasicIo : public testsupport::DirectIoFixture {
 protected:
  // Catalogues a direct-access file into the packet with base indt.
  std::int64_t cat(std::int64_t indt, std::int64_t nws, std::string_view name, std::int64_t& istat,
                   std::int64_t iu = 22, std::int64_t org = feldok::kDirectAccess) {
    // The limit ICAT00 hands back is dropped here; tests that check it call ICAT00 themselves.
    std::int64_t mx = 0;
    return feldok::ICAT00(fs, indt, nws, mx, iu, name, istat, org);
  }
  // Takes the status by value so a constant can be passed. The status ICAT00 stores back is lost,
  // so use cat() where that matters.
  std::int64_t cat_as(std::int64_t indt, std::int64_t nws, std::string_view name, std::int64_t istat_in) {
    std::int64_t istat = istat_in;
    return cat(indt, nws, name, istat);
  }
};

// ---- round trip ---------------------------------------------------------------------------------------

TEST_F(BasicIo, ThreeSectorsRoundTripBitForBit) {
  constexpr std::int64_t kNws = 64;
  std::int64_t istat = feldok::kIstatNew;
  ASSERT_EQ(cat(kFirst, kNws, "round.dat", istat), 0);
  EXPECT_EQ(istat, feldok::kIstatEmpty);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), 0);
  auto data = pattern_words(3 * kNws, 1);
  // The arguments after the packet index are the word count, the array, and the start address in
  // words counted from 0. The result is the number of words moved, here 3 * 64 = 192.
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 3 * kNws, data, 0, kFirst), 3 * kNws);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), 3 * kNws);
  EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
  EXPECT_EQ(fs.cio.open_count(), 0u);
  EXPECT_EQ(std::filesystem::file_size("round.dat"), 8u * 3 * kNws);

  istat = feldok::kIstatOld;
  ASSERT_EQ(cat(kSecond, kNws, "round.dat", istat), 0);
  EXPECT_EQ(istat, feldok::kIstatUnknown);  // 3: the file holds words
  // This packet has seen no write, so its file end can only come from the file itself: 1536 bytes
  // at 8 bytes a word are 192 words.
  EXPECT_EQ(word(kSecond, feldok::packet::kFileEnd), 3 * kNws);
  // The fill of -7 marks words that no read has touched; the clipped read below relies on the same
  // mark.
  std::vector<std::int64_t> back(3 * kNws, -7);
  EXPECT_EQ(feldok::IINP00(fs, kSecond, 3 * kNws, back, 0, kSecond), 3 * kNws);
  EXPECT_EQ(back, data);
  // Past the end: clipped to the file's last sector, then nothing at all, silently.
  std::vector<std::int64_t> tail(2 * kNws, -7);
  const std::size_t before = printed().size();
  // Asks for 128 words from word 128 of a 192-word file. Only 64 are left, so 64 is returned and
  // tail[64] must still hold -7.
  EXPECT_EQ(feldok::IINP00(fs, kSecond, 2 * kNws, tail, 2 * kNws, kSecond), kNws);
  EXPECT_TRUE(std::equal(tail.begin(), tail.begin() + kNws, data.begin() + 2 * kNws));
  EXPECT_EQ(tail[kNws], -7);
  EXPECT_EQ(feldok::IINP00(fs, kSecond, kNws, tail, 3 * kNws, kSecond), feldok::kTransferEnd);
  EXPECT_EQ(printed().size(), before);
  EXPECT_EQ(feldok::ICLU00(fs, kSecond, 0), 0);
}

// A write of a part sector is made up to the whole sector with IZERO; only the caller's N words are read
// (the array holds exactly N, which the sanitizers watch), and the file end moves by the whole sector.
TEST_F(BasicIo, PartSectorWriteIsFilledWithIzero) {
  // A fill value other than zero is chosen so that the padding cannot be confused with the zeros
  // the read buffer starts with.
  fs.IZERO = 0x5A5A;
  ASSERT_EQ(cat_as(kFirst, 1024, "part.dat", feldok::kIstatNew), 0);
  auto data = pattern_words(1000, 3);
  // 1000 words in sectors of 1024 are rounded up to one whole sector, so 1024 is returned.
  // Starting at word 1024, the transfer ends at 2048, and that is the new file end although sector
  // 0 was never written.
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 1000, data, 1024, kFirst), 1024);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), 2048);
  std::vector<std::int64_t> back(1024, 0);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 1024, back, 1024, kFirst), 1024);
  EXPECT_TRUE(std::equal(data.begin(), data.end(), back.begin()));
  for (std::size_t i = 1000; i < 1024; ++i) EXPECT_EQ(back[i], 0x5A5A);
  // Reads are clipped at the file end: 2048 words, from 1024 asked 2048.
  std::vector<std::int64_t> two(2048, 0);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 2048, two, 1024, kFirst), 1024);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 2048, two, 2048, kFirst), feldok::kTransferEnd);
  feldok::ICLU00(fs, kFirst, 0);
}

// A negative file end -e does not clip reads, and a transfer beyond it moves it out.
TEST_F(BasicIo, NegativeFileEndIsRaisedButDoesNotClip) {
  ASSERT_EQ(cat_as(kFirst, 8, "open.dat", feldok::kIstatNew), 0);
  auto data = pattern_words(32, 5);
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 32, data, 0, kFirst), 32);
  // The end is set by hand to -8 while 32 words are on disk. With +8 the read below, which starts
  // at word 8, would meet the file end at once and return kTransferEnd.
  feldok::packet_word(fs, kFirst, feldok::packet::kFileEnd) = -8;
  std::vector<std::int64_t> back(24, 0);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 24, back, 8, kFirst), 24);
  // The read ends at word 8 + 24 = 32, beyond the 8 recorded, so the magnitude grows to 32 and the
  // minus sign is kept.
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), -32);
  // This write ends at word 8, inside the 32 already recorded, so the end must not move back.
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 8, data, 0, kFirst), 8);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), -32);
  feldok::ICLU00(fs, kFirst, 0);
}

// ---- transfer faults ---------------------------------------------------------------------------------

class IoutNoSpace : public BasicIo, public testing::WithParamInterface<int> {};

// The third sector's write meets a full device (or quota): -7, IERR -7, the report with the system's
// reason, the packet unchanged, and the two sectors before it intact.
TEST_P(IoutNoSpace, FailsWithMinusSevenAndKeepsEarlierSectors) {
  const int err = GetParam();
  constexpr std::int64_t kNws = 16;
  ASSERT_EQ(cat_as(kFirst, kNws, "full.dat", feldok::kIstatNew), 0);
  auto one = pattern_words(kNws, 11), two = pattern_words(kNws, 12), three = pattern_words(kNws, 13);
  // Starts the transfer count, which is off after an opening. The packet comparison further down
  // then also proves that a failed write adds nothing to the count.
  feldok::ICLR00(fs, kFirst);
  ASSERT_EQ(feldok::IOUT00(fs, kFirst, kNws, one, 0, kFirst), kNws);
  ASSERT_EQ(feldok::IOUT00(fs, kFirst, kNws, two, kNws, kFirst), kNws);
  const auto packet_before = packet(kFirst);
  const std::size_t before = printed().size();
  // Armed only after the two good writes, so that the count of 1 falls on the write of the third
  // sector.
  fs.cio.fail_after(CioOp::Write, 1, err);
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, kNws, three, 2 * kNws, kFirst), feldok::kTransferNoSpace);
  EXPECT_EQ(fs.IERR, -7);
  EXPECT_EQ(packet(kFirst), packet_before);
  // Pointer and length are in words: the third sector of 16 starts at 32. The status is -7, while
  // the system's own errno stands in the last column.
  const std::string line = "     Error status from direct access CIO write:   -7 File" + rjust(word(kFirst, 7), 10) +
                           " Pointer" + rjust(32, 15) + " Length" + rjust(16, 10) + " Errno:" + rjust(err, 10);
  // The message is expected twice: after the CMSG00 heading with one more leading blank, then with
  // its first four blanks replaced by " ***". The system's text follows in the same double form,
  // but without the stars.
  EXPECT_EQ(printed_from(before),
              (Lines{" *** ERROR ***  Error detected in IOUT00", " ROUTINE CMSG00 CALLED:", " " + line,
                          " ***" + line.substr(4), " ROUTINE CMSG00 CALLED:", "      " + errno_text(err),
                          "     " + errno_text(err)}));
  EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
  std::int64_t istat = feldok::kIstatOld;
  ASSERT_EQ(cat(kSecond, kNws, "full.dat", istat), 0);
  // The reopened file measures 32 words, which shows that no part of the refused third sector
  // reached the disk.
  EXPECT_EQ(word(kSecond, feldok::packet::kFileEnd), 2 * kNws);
  std::vector<std::int64_t> back(2 * kNws, 0);
  EXPECT_EQ(feldok::IINP00(fs, kSecond, 2 * kNws, back, 0, kSecond), 2 * kNws);
  EXPECT_TRUE(std::equal(one.begin(), one.end(), back.begin()));
  EXPECT_TRUE(std::equal(two.begin(), two.end(), back.begin() + kNws));
  feldok::ICLU00(fs, kSecond, 0);
}

// A full device, an exhausted quota and a file over the size limit all mean that the file cannot
// grow, and they must lead to the same status -7.
INSTANTIATE_TEST_SUITE_P(Errnos, IoutNoSpace, testing::Values(ENOSPC, EDQUOT, EFBIG));

// One disturbance of a transfer: the operation it hits, and whether that call is cut short or
// fails with an errno.
struct ShortCase {
  CioOp op;
  int err;  // 0: half the bytes
};

class TransferInterrupted : public BasicIo, public testing::WithParamInterface<ShortCase> {};

TEST_P(TransferInterrupted, HalfTransfersAndInterruptsComplete) {
  const auto c = GetParam();
  ASSERT_EQ(cat_as(kFirst, 1024, "eintr.dat", feldok::kIstatNew), 0);
  auto data = pattern_words(2048, 21);
  // Either the next call of the operation moves only part of its bytes, or it fails with EINTR. In
  // both cases the layer has to carry on by itself, and the caller must see a full transfer.
  auto inject = [&] { c.err == 0 ? fs.cio.short_after(c.op, 1) : fs.cio.fail_after(c.op, 1, c.err); };
  // Each fault is armed directly before the transfer it is meant for. Arming a read fault before
  // the write would leave the moment it strikes to whatever reads come first.
  if (c.op == CioOp::Write) inject();
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 2048, data, 0, kFirst), 2048);
  std::vector<std::int64_t> back(2048, 0);
  if (c.op == CioOp::Read) inject();
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 2048, back, 0, kFirst), 2048);
  // The return value alone would not show a continuation that resumed at the wrong word; comparing
  // the 2048 words does, since the pattern changes from word to word.
  EXPECT_EQ(back, data);
  EXPECT_EQ(fs.IERR, 0);
  feldok::ICLU00(fs, kFirst, 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, TransferInterrupted,
                         testing::Values(ShortCase{CioOp::Write, 0}, ShortCase{CioOp::Write, EINTR},
                                         ShortCase{CioOp::Read, 0}, ShortCase{CioOp::Read, EINTR}));

TEST_F(BasicIo, ReadErrorIsReportedWithTheSystemResult) {
  ASSERT_EQ(cat_as(kFirst, 8, "rd.dat", feldok::kIstatNew), 0);
  auto data = pattern_words(8, 1);
  ASSERT_EQ(feldok::IOUT00(fs, kFirst, 8, data, 0, kFirst), 8);
  const std::size_t before = printed().size();
  fs.cio.fail_after(CioOp::Read, 1, EIO);
  // A failed read returns the system's result -1 and leaves IERR at 0, unlike the write that runs
  // out of space, which sets IERR to -7.
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 8, data, 0, kFirst), -1);
  EXPECT_EQ(fs.IERR, 0);
  // The handle takes 5 columns in the read report but 10 in the write report, so the two expected
  // lines cannot share one builder without a width argument.
  const std::string line = "     Error status from direct access CIO read:   -1 File" + rjust(word(kFirst, 7), 5) +
                           " Pointer" + rjust(0, 15) + " Length" + rjust(8, 10) + " Errno:" + rjust(EIO, 10);
  EXPECT_EQ(printed_from(before),
              (Lines{" *** ERROR ***  Error detected in IOUT00( module IINP00)", " ROUTINE CMSG00 CALLED:",
                          " " + line, " ***" + line.substr(4), " ROUTINE CMSG00 CALLED:",
                          "      " + errno_text(EIO), "     " + errno_text(EIO)}));
  feldok::ICLU00(fs, kFirst, 0);
}

// A transfer that must be turned down before any word moves, with the status and the two pieces of
// text its report is built from.
struct RefusalCase {
  // Only the sign picks the routine, so 0 goes to the read side and tests its check for a zero
  // index.
  std::int64_t indu;  // sign: write
  std::int64_t n;
  std::int64_t ip;
  std::int64_t want;
  std::string header;
  std::string line;
};

class TransferRefused : public BasicIo, public testing::WithParamInterface<RefusalCase> {};

// Refusals move nothing and leave the packet as it was.
TEST_P(TransferRefused, PrintsItsLineAndMovesNothing) {
  const auto c = GetParam();
  ASSERT_EQ(cat_as(kFirst, 64, "ref.dat", feldok::kIstatNew), 0);
  std::vector<std::int64_t> a(64, 9);
  const auto packet_before = packet(kFirst);
  const std::size_t before = printed().size();
  // The minus sign belongs to the table alone: IOUT00 is given the positive index.
  const std::int64_t r = c.indu < 0 ? feldok::IOUT00(fs, -c.indu, c.n, a, c.ip, kFirst)
                                    : feldok::IINP00(fs, c.indu, c.n, a, c.ip, kFirst);
  EXPECT_EQ(r, c.want);
  EXPECT_EQ(packet(kFirst), packet_before);
  EXPECT_EQ(printed_from(before),
              (Lines{c.header, " ROUTINE CMSG00 CALLED:", " " + c.line, " ***" + c.line.substr(4)}));
  feldok::ICLU00(fs, kFirst, 0);
  // The NEW opening created the file, so it exists, and a length of 0 shows that no refused write
  // got through.
  EXPECT_EQ(std::filesystem::file_size("ref.dat"), 0u);
}

// These headers carry two stars and a colon, while a transfer that fails in the system prints "
// *** ERROR *** ". The text therefore tells a refused call from a failed one.
const std::string kRead = " ** ERROR ** : Error detected in IOUT00( module IINP00)";
const std::string kWrite = " ** ERROR ** : Error detected in IOUT00";

// Address 100 is refused with -1 because sectors of 64 words start at 0, 64, 128 and so on. A
// count of zero is only a warning: the result is 0, the words moved, and not an error status.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransferRefused,
    testing::Values(RefusalCase{0, 64, 0, -1, kRead, "     INDU equal 0          0"},
                    RefusalCase{1, 64, 100, -1, kRead, "     Transfer address not at start of sector :        100"},
                    RefusalCase{-1, 64, 100, -1, kWrite, "     Transfer address not at start of sector :        100"},
                    RefusalCase{1, 0, 0, 0, kRead, "     Warning: Called with zero words"},
                    RefusalCase{-1, 0, 64, 0, kWrite, "     Warning: Called with zero words"}));

// ---- bookkeeping ---------------------------------------------------------------------------------------

TEST_F(BasicIo, TransferCountFollowsClearCheckAndWait) {
  ASSERT_EQ(cat_as(kFirst, 1024, "count.dat", feldok::kIstatNew), 0);
  auto data = pattern_words(2048, 2);
  EXPECT_EQ(feldok::ICHK00(fs, kFirst, kFirst), 0);  // -1 after opening: no counting
  EXPECT_EQ(feldok::IOUT00(fs, kFirst, 2048, data, 0, kFirst), 2048);
  // The 2048 words written are not counted, because no ICLR00 has run since the opening and the
  // count stays at -1.
  EXPECT_EQ(word(kFirst, feldok::packet::kTransferCount), -1);
  // Sets the count to 0, from where each transfer adds its words: the two reads below make 1024 +
  // 1024 = 2048.
  EXPECT_EQ(feldok::ICLR00(fs, kFirst), 0);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 1024, data, 0, kFirst), 1024);
  EXPECT_EQ(feldok::IINP00(fs, kFirst, 1024, data, 1024, kFirst), 1024);
  // The check hands back the count and resets it to 0 in one step, so a second check straight
  // after returns 0. Counting itself stays on.
  EXPECT_EQ(feldok::ICHK00(fs, kFirst, kFirst), 2048);
  EXPECT_EQ(word(kFirst, feldok::packet::kTransferCount), 0);
  EXPECT_EQ(feldok::ICHK00(fs, kFirst, kFirst), 0);
  // Waiting turns counting off again: the word goes to -1, not to 0, until the next clear.
  EXPECT_EQ(feldok::IWAT00(fs, kFirst), 0);
  EXPECT_EQ(word(kFirst, feldok::packet::kTransferCount), -1);
  EXPECT_EQ(feldok::ICLR00_twin(fs, kFirst), 0);
  EXPECT_EQ(word(kFirst, feldok::packet::kTransferCount), 0);
  // The file end is also found when the packet index is given with a minus sign.
  EXPECT_EQ(feldok::packet_file_end(fs, -kFirst), 2048);
  feldok::ICLU00(fs, kFirst, 0);
}

// ---- cataloguing -------------------------------------------------------------------------------------

struct ArgumentCase {
  // The inputs of ICAT00. Several rows break more than one rule at once, because the order of the
  // checks is part of what is tested.
  std::int64_t indu, nws, iu, istat, iorg;
  std::int64_t want;
  std::string line;
};

class Icat00Arguments : public BasicIo, public testing::WithParamInterface<ArgumentCase> {};

// The checks run in the table's order (the first failure wins) and open nothing.
TEST_P(Icat00Arguments, RefusedWithItsLine) {
  const auto c = GetParam();
  // -5 stands for the limit before the call; a refused call must leave it, like the status, as the
  // caller set it.
  std::int64_t istat = c.istat, mx = -5;
  const auto packet_before = packet(kFirst);
  EXPECT_EQ(feldok::ICAT00(fs, c.indu, c.nws, mx, c.iu, "arg.dat", istat, c.iorg), c.want);
  EXPECT_EQ(istat, c.istat);
  EXPECT_EQ(mx, -5);
  EXPECT_EQ(packet(kFirst), packet_before);
  // Here the repeated line comes back unchanged and without stars, unlike in the transfer reports.
  EXPECT_EQ(printed(), (Lines{"  ** ERROR **, ICAT00 has detected an error", " ROUTINE CMSG00 CALLED:",
                                     " " + c.line, c.line}));
  EXPECT_FALSE(testsupport::file_exists("arg.dat"));
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

// The first row breaks all five rules, and INDU wins with -1. Later rows put right one argument
// more each time, which brings out NWS (-2), ISTAT (-3), IORG (-4) and the unit (-5). Status 4 is
// refused on the way in, although ICAT00 itself returns it for a file it has just created, so a
// returned status cannot always be passed straight back.
INSTANTIATE_TEST_SUITE_P(
    Checks, Icat00Arguments,
    testing::Values(ArgumentCase{0, 0, -1, 4, 3, -1, "     INDU less equal 0          0"},
                    ArgumentCase{-19, 64, 22, 1, 2, -1, "     INDU less equal 0        -19"},
                    ArgumentCase{1, 0, -1, 4, 3, -2, "     NWS less equal 0          0"},
                    ArgumentCase{1, 64, -1, 4, 3, -3, "     Illegal ISTAT :         4"},
                    ArgumentCase{1, 64, 22, 0, 2, -3, "     Illegal ISTAT :         0"},
                    ArgumentCase{1, 64, 22, 7, 2, -3, "     Illegal ISTAT :         7"},
                    ArgumentCase{1, 64, -1, 1, 3, -4, "     Illegal IORG :          3"},
                    ArgumentCase{1, 64, -1, 1, 0, -4, "     Illegal IORG :          0"},
                    ArgumentCase{1, 64, -1, 1, 2, -5, "     Negative unit number :        -1"}));

// The status asked for, the size of the file already there, and the status and file end expected
// after the opening.
struct StatusCase {
  std::int64_t istat_in;
  std::int64_t bytes;  // -1: no file
  std::int64_t want_istat;
  std::int64_t want_end;
};

class Icat00Status : public BasicIo, public testing::WithParamInterface<StatusCase> {};

TEST_P(Icat00Status, ReturnsWhatItFound) {
  const auto c = GetParam();
  // A size of 0 still makes a file. Only -1 leaves the name free, which is a different case with a
  // different result.
  if (c.bytes >= 0) testsupport::write_file("s.dat", std::string(static_cast<std::size_t>(c.bytes), 'x'));
  std::int64_t istat = c.istat_in, mx = 0;
  ASSERT_EQ(feldok::ICAT00(fs, kSecond, 64, mx, 31, "s.dat", istat, feldok::kDirectAccess), 0);
  EXPECT_EQ(istat, c.want_istat);
  // The scratch test expects the same limit with sectors of 1024 words, so it does not depend on
  // the sector length.
  EXPECT_EQ(mx, 137438952960);
  const auto p = packet(kSecond);
  // The first word is the file end. The unit 31 and the sector length 64 are stored as they were
  // passed in, and p[6] is the key under which the swap flag is kept.
  EXPECT_EQ(p[0], c.want_end);
  EXPECT_EQ(p[1], 1);
  EXPECT_EQ(p[2], 31);
  EXPECT_EQ(p[3], 64);
  EXPECT_EQ(p[4], 2);
  EXPECT_EQ(p[5], -1);
  EXPECT_GE(p[6], 0);
  EXPECT_EQ(fs.swap_flag.at(p[6]), 0);
  EXPECT_EQ(feldok::ICLU00(fs, kSecond, 0), 0);
}

// Sizes are counted in whole words: 24 bytes give an end of 3, and so do 27, the odd 3 bytes being
// dropped. An existing but empty file gives status 0 and end -1, while one created by the call
// gives status 4 and end 0. Code that tests the end for zero must keep these two apart.
INSTANTIATE_TEST_SUITE_P(Cases, Icat00Status,
                         testing::Values(StatusCase{2, 24, 3, 3}, StatusCase{2, 0, 0, -1}, StatusCase{6, 0, 0, -1},
                                         StatusCase{6, 27, 3, 3}, StatusCase{1, -1, 4, 0}, StatusCase{3, -1, 4, 0},
                                         StatusCase{3, 16, 3, 2}));

TEST_F(BasicIo, DirectOpenLinesShowNameUnitAndHandle) {
  testsupport::write_file("lines.dat", std::string(80, 'x'));
  std::int64_t istat = feldok::kIstatOld;
  // The trailing blanks of the name must be gone both when the file is looked up and when the name
  // is printed.
  ASSERT_EQ(cat(kFirst, 1024, "lines.dat  ", istat, 22), 0);
  const std::int64_t h = word(kFirst, feldok::packet::kHandle);
  // The fourth figure is the length in words, 80 / 8 = 10, shown as it is although the file is
  // shorter than one sector of 1024.
  EXPECT_EQ(printed(), (Lines{" Direct file opened: lines.dat", " (IUINP,NWS,IUIDNT,MXPHYS,STATUS) :  " +
                                                                        rjust(22, 10) + rjust(1024, 10) + rjust(h, 6) +
                                                                        rjust(10, 20) + "   OLD"}));
  feldok::ICLU00(fs, kFirst, 0);
  // With -1 here a successful opening prints nothing, so the number of lines stays the same.
  fs.IPSWMD = -1;
  const std::size_t before = printed().size();
  ASSERT_EQ(cat_as(kFirst, 1024, "lines.dat", feldok::kIstatOld), 0);
  EXPECT_EQ(printed().size(), before);
  feldok::ICLU00(fs, kFirst, 0);
}

TEST_F(BasicIo, BlankNamesGetTheUnitsDefaultName) {
  // The default name is "GVR" and the unit in four digits. The file is planted first and opened as
  // OLD, so the opening succeeds only if exactly this name is formed.
  testsupport::write_file("GVR0007", std::string(8, 'x'));
  std::int64_t istat = feldok::kIstatOld;
  ASSERT_EQ(cat(kFirst, 64, "   ", istat, 7), 0);
  EXPECT_EQ(printed()[0], " Direct file opened: GVR0007");
  feldok::ICLU00(fs, kFirst, 0);
}

// The scratch entry takes the packet at the next free index and returns its base; the file has no name
// in TMPDIR from the moment it is open, and none is left after the close.
TEST_F(BasicIo, ScratchEntryLeavesNoFileAndNoHandle) {
  fs.start.NEXT = kSecond;
  // iu is used both ways: it goes in as the unit and comes back as the base of the packet that was
  // filled. The unit has to be read from the packet afterwards.
  std::int64_t iu = 12, mx = 0;
  ASSERT_EQ(feldok::ICAT00_scratch(fs, iu, 1024, mx), 0);
  EXPECT_EQ(iu, kSecond);
  EXPECT_EQ(mx, 137438952960);
  EXPECT_EQ(word(kSecond, feldok::packet::kUnit), 12);
  EXPECT_EQ(word(kSecond, feldok::packet::kOrganisation), 2);
  EXPECT_EQ(word(kSecond, feldok::packet::kFileEnd), 0);
  // The scratch file is open at this point, yet no name for it can be seen in the directory.
  EXPECT_TRUE(tmp_files().empty());
  platform::FixedText<80> tmp;
  frame::TMPNAM(fc, tmp.span());
  // Built from the prefix TMPNAM returns, "SCR" and the unit in four digits. The name is still
  // printed in the opening line, though no file can be found under it.
  const std::string name = platform::trimmed(tmp.view()) + "SCR0012";
  EXPECT_EQ(name.rfind(tmpdir_.string() + "/", 0), 0u);
  EXPECT_EQ(printed()[0], " Direct file opened: " + name);
  EXPECT_TRUE(ends_with(printed()[1], "   SCRATCH"));
  // Two scratch files of the same unit are two files.
  fs.start.NEXT = 39;
  std::int64_t iu2 = 12;
  ASSERT_EQ(feldok::ICAT00_scratch(fs, iu2, 1024, mx), 0);
  auto data = pattern_words(1024, 4);
  EXPECT_EQ(feldok::IOUT00(fs, kSecond, 1024, data, 0, kSecond), 1024);
  std::vector<std::int64_t> back(1024);
  EXPECT_EQ(feldok::IINP00(fs, kSecond, 1024, back, 0, kSecond), 1024);
  EXPECT_EQ(back, data);
  // The first scratch file already holds 1024 words. If both packets shared a file, this read
  // would return 1024 instead of the end status.
  EXPECT_EQ(feldok::IINP00(fs, 39, 1024, back, 0, 39), feldok::kTransferEnd);
  EXPECT_EQ(feldok::ICLU00(fs, kSecond, 0), 0);
  EXPECT_EQ(feldok::ICLU00(fs, 39, 0), 0);
  EXPECT_EQ(fs.cio.open_count(), 0u);
  EXPECT_TRUE(tmp_files().empty());
}

TEST_F(BasicIo, SequentialScratchEntryOpensTheUnit) {
  fs.start.NEXT = kFirst;
  // A negative unit asks for a sequential scratch file on unit 12. It is opened through fc.io, so
  // its state shows in is_open() and not in the count of fs.cio.
  std::int64_t iu = -12, mx = 0;
  ASSERT_EQ(feldok::ICAT00_scratch(fs, iu, 100, mx), 0);
  EXPECT_EQ(iu, kFirst);
  EXPECT_EQ(mx, 1000000000);
  EXPECT_TRUE(fc.io.is_open(12));
  EXPECT_EQ(word(kFirst, feldok::packet::kOrganisation), 1);
  // For a sequential file the handle word holds the unit number itself.
  EXPECT_EQ(word(kFirst, feldok::packet::kHandle), 12);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), 0);
  EXPECT_TRUE(contains(printed()[0], " Sequential file opened (CNAME,IU,NWS,STATUS) : "));
  EXPECT_TRUE(ends_with(printed()[0], "    12       100   SCRATCH"));
  EXPECT_EQ(feldok::ICMT00(fs, kFirst), 0);
  EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
  EXPECT_FALSE(fc.io.is_open(12));
  EXPECT_TRUE(tmp_files().empty());
}

TEST_F(BasicIo, SequentialOldFileAndItsFailure) {
  std::int64_t istat = feldok::kIstatRead, mx = 0;
  // The file does not exist, so the opening fails with IOSTAT 29, which is returned negated.
  EXPECT_EQ(feldok::ICAT00(fs, kFirst, 10, mx, 33, "seq.dat", istat, feldok::kSequential), -29);
  const Lines failed = printed();
  // A fatal check, because the lines below index into the list.
  ASSERT_EQ(failed.size(), 7u);
  EXPECT_EQ(failed[0], " *** ERROR *** ICAT00 has detected RECORD I/O  error:");
  EXPECT_EQ(failed[1], " ROUTINE CMSG00 CALLED:");
  EXPECT_TRUE(ends_with(failed[2], "OPEN failed, IOSTAT =         29"));
  EXPECT_EQ(" " + failed[3], failed[2]);
  EXPECT_TRUE(contains(failed[5], "29"));
  // The failed call left the status alone, which is why the same variable can serve for the second
  // attempt.
  EXPECT_EQ(istat, feldok::kIstatRead);
  testsupport::write_file("seq.dat", "");
  ASSERT_EQ(feldok::ICAT00(fs, kFirst, 10, mx, 33, "seq.dat", istat, feldok::kSequential), 0);
  // An empty sequential file gives the same pair as an empty direct one: status 0 and file end -1.
  EXPECT_EQ(istat, 0);
  EXPECT_EQ(word(kFirst, feldok::packet::kFileEnd), -1);
  EXPECT_TRUE(ends_with(printed().back(), "seq.dat     33        10   OLD"));
  EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
}

TEST_F(BasicIo, UnknownEntryStoresTheUnitInWordOne) {
  fs.start.NEXT = kSecond;
  testsupport::write_file("u.dat", std::string(64, 'x'));
  std::int64_t iu = 44, mx = 0;
  ASSERT_EQ(feldok::ICAT00_unknown(fs, iu, 8, mx, "u.dat"), 0);
  EXPECT_EQ(iu, kSecond);
  // This entry leaves the unit in the word where other openings keep the file end. The file holds
  // 8 words but the packet says 44, so that word must not be taken as a length after this call.
  EXPECT_EQ(word(kSecond, feldok::packet::kFileEnd), 44);
  feldok::ICLU00(fs, kSecond, 0);
}

// A status to open with, the reason the opening fails, and the ICAT00 result that reason must map
// to.
struct OpenFailureCase {
  std::int64_t istat;
  int err;  // injected, 0: real
  bool exists;
  std::int64_t want;
};

class Icat00OpenFailure : public BasicIo, public testing::WithParamInterface<OpenFailureCase> {};

// A failed direct opening returns the status MAOP02 names its reason by, after the CIO report, and leaves
// the packet and any existing file as they were.
TEST_P(Icat00OpenFailure, StatusByErrno) {
  const auto c = GetParam();
  if (c.exists) testsupport::write_file("f.dat", "precious");
  if (c.err != 0) fs.cio.fail_after(CioOp::Open, 1, c.err);
  const auto packet_before = packet(kFirst);
  std::int64_t istat = c.istat;
  EXPECT_EQ(cat(kFirst, 64, "f.dat", istat), c.want);
  EXPECT_EQ(istat, c.istat);
  EXPECT_EQ(packet(kFirst), packet_before);
  // Without an injected fault the system gives the reason itself: NEW over an existing file is
  // EEXIST, and OLD on a missing one is ENOENT.
  const int err = c.err != 0 ? c.err : (c.exists ? EEXIST : ENOENT);
  // The printed IOSTAT is -1 whatever the reason. Only the returned status and the system's text
  // tell the cases apart.
  EXPECT_EQ(printed(),
              (Lines{" *** ERROR ***, ICAT00 has detected CIO I/O  error:", " ROUTINE CMSG00 CALLED:",
                          "      Direct access CIO OPEN failed, IOSTAT =         -1",
                          "     Direct access CIO OPEN failed, IOSTAT =         -1", " ROUTINE CMSG00 CALLED:",
                          "      " + errno_text(err), "     " + errno_text(err)}));
  if (c.exists) {
    // The old contents prove that a refused opening has not truncated the file on its way to
    // failing.
    EXPECT_EQ(testsupport::read_file("f.dat"), "precious");
  }
  EXPECT_EQ(testsupport::file_exists("f.dat"), c.exists);
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

// Most reasons have a status of their own whatever was asked for. An errno without one depends on
// the request: in these rows EIO gives -13 with statuses 1 and 3 but -1 with 2 and 6, and EMFILE
// gives -13 with status 5.
INSTANTIATE_TEST_SUITE_P(
    Errnos, Icat00OpenFailure,
    testing::Values(OpenFailureCase{1, 0, true, -12}, OpenFailureCase{2, 0, false, -11},
                    OpenFailureCase{6, 0, false, -11}, OpenFailureCase{1, ENOSPC, false, -7},
                    OpenFailureCase{3, EDQUOT, false, -7}, OpenFailureCase{2, EAGAIN, true, -10},
                    OpenFailureCase{2, EACCES, true, -15}, OpenFailureCase{6, EPERM, true, -15},
                    OpenFailureCase{1, ENAMETOOLONG, false, -17}, OpenFailureCase{2, EROFS, true, -18},
                    OpenFailureCase{1, EIO, false, -13}, OpenFailureCase{3, EIO, false, -13},
                    OpenFailureCase{5, EMFILE, false, -13}, OpenFailureCase{2, EIO, true, -1},
                    OpenFailureCase{6, EIO, true, -1}));

// A name over 260 characters is refused whole, never cut to a name that would be opened or created in its
// place; 260 characters open.
TEST_F(BasicIo, NamesOver260CharactersOpenNothing) {
  // Two nested directories are used because common file systems limit a single name to 255 bytes.
  // They make a prefix of 120 + 1 + 120 + 1 = 242 characters, which leaves 18 for the file name.
  std::filesystem::create_directories(std::string(120, 'd') + "/" + std::string(120, 'e'));
  const std::string dir = std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
  const std::string n260 = dir + std::string(260 - dir.size(), 'f');
  // Cut to 260 characters this is exactly n260, so an opening that shortened the name would create
  // that file and the directory count below would not be 0.
  const std::string n261 = n260 + "g";
  ASSERT_EQ(n260.size(), 260u);
  std::int64_t istat = feldok::kIstatNew;
  EXPECT_EQ(cat(kFirst, 64, n261, istat), feldok::kOpenNameTooLong);
  EXPECT_EQ(cat_as(kSecond, 64, n261, feldok::kIstatUnknown), feldok::kOpenNameTooLong);
  std::int64_t mx = 0, seq_istat = feldok::kIstatNew;
  EXPECT_EQ(feldok::ICAT00(fs, kSecond, 64, mx, 40, n261, seq_istat, feldok::kSequential), feldok::kOpenNameTooLong);
  EXPECT_FALSE(fc.io.is_open(40));
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 0);
  EXPECT_TRUE(any_line(printed(), "      " + errno_text(ENAMETOOLONG)));
  // The status is still NEW because the refused call did not change it, and n260 must not exist
  // yet for this opening to succeed.
  EXPECT_EQ(cat(kFirst, 64, n260, istat), 0);
  EXPECT_TRUE(testsupport::file_exists(n260));
  feldok::ICLU00(fs, kFirst, 0);
}

// ---- byte order ----------------------------------------------------------------------------------------

// The head of a file written on a machine of the other byte order: a first word above 65535 read low
// byte first (bytes 01..08), then "FELD" and four blanks.
std::string swapped_head() {
  // Three words, 24 bytes in all: the number, the marker word and a filler. Read low byte first,
  // the number is 0x0807060504030201, far above 65535.
  std::string bytes = {1, 2, 3, 4, 5, 6, 7, 8};
  bytes += "FELD    ";
  bytes += std::string(8, '\x11');
  return bytes;
}

struct SwapCase {
  std::string name;
  std::int64_t istat_in;
  // Rows containing zero bytes give std::string an explicit length, since a plain literal would
  // end at the first zero. One literal is split before "FELD" because the compiler would otherwise
  // read F and E as further digits of the hex escape.
  std::string bytes;
  // 2 when the file was found swapped, -2 otherwise, including the cases where no test was made.
  std::int64_t want_slot;
  // 1 when words are to be turned round as they are read, 0 when they are passed on as they stand.
  std::int64_t want_flag;
  std::int64_t want_istat;
  std::vector<std::string> lines_after_open;
};

class Icat00ByteOrder : public BasicIo, public testing::WithParamInterface<SwapCase> {};

TEST_P(Icat00ByteOrder, TestsOnlyJxdFilesOpenedOldOrRead) {
  const auto c = GetParam();
  testsupport::write_file(c.name, c.bytes);
  std::int64_t istat = c.istat_in;
  ASSERT_EQ(cat(kSecond, 1, c.name, istat), 0);
  // The packet kSecond goes with slot 2. The next check shows that the opening left slot 1 as it
  // was.
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 2), c.want_slot);
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 1), feldok::kSwapTest);
  EXPECT_EQ(fs.swap_flag.at(word(kSecond, feldok::packet::kHandle)), c.want_flag);
  EXPECT_EQ(istat, c.want_istat);
  // Skips the two lines every direct opening prints, leaving only what the byte-order test says.
  const auto lines = printed_from(2);
  EXPECT_EQ(lines, c.lines_after_open);
  std::vector<std::int64_t> first(1, 0);
  EXPECT_EQ(feldok::IINP00(fs, kSecond, 1, first, 0, kSecond), 1);
  std::string want = c.bytes.substr(0, 8);
  // The bytes are reversed within each 4-byte half and not across the whole word: 01 02 03 04 05
  // 06 07 08 becomes 04 03 02 01 08 07 06 05.
  if (c.want_flag == 1) want = {want[3], want[2], want[1], want[0], want[7], want[6], want[5], want[4]};
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.data()), 8), want);
  // Spells the result out once as plain numbers, so a mistake in the permutation above cannot
  // agree with the same mistake in the code.
  if (c.bytes == swapped_head() && c.want_flag == 1) {
    EXPECT_EQ(want, std::string({4, 3, 2, 1, 8, 7, 6, 5}));
  }
  feldok::ICLU00(fs, kSecond, 0);
}

const std::vector<std::string> kAutodetect = {" File is swapped (autodetect)"};
const std::vector<std::string> kNative = {" File is native"};

// The ending counts in either case, but ".jxd" alone does not, nor does ".dat". Status 3 skips the
// test, and an OLD opening of a swapped file comes back as 6, read only. To be swapped, a file
// needs the exact marker in its second word, so 8 bytes are too few, and a first word above 65535:
// ff ff gives 65535 and is native, 00 00 01 gives 65536 and is swapped. With only the top bit set
// the word is negative as a signed number, hence native.
INSTANTIATE_TEST_SUITE_P(
    Files, Icat00ByteOrder,
    testing::Values(SwapCase{"model.jxd", 6, swapped_head(), 2, 1, 3, kAutodetect},
                    SwapCase{"MODEL.JXD", 6, swapped_head(), 2, 1, 3, kAutodetect},
                    SwapCase{"model.jxd", 2, swapped_head(), 2, 1, 6,
                             {" File is swapped, only read access is allowed.", " File is swapped (autodetect)"}},
                    SwapCase{"model.jxd", 3, swapped_head(), -2, 0, 3, {}},
                    SwapCase{"model.dat", 6, swapped_head(), -2, 0, 3, {}},
                    SwapCase{".jxd", 6, swapped_head(), -2, 0, 3, {}},
                    SwapCase{"model.jxd", 6, "\x01\x02\x03\x04\x05\x06\x07\x08" "FELD   X", -2, 0, 3, kNative},
                    SwapCase{"model.jxd", 6, std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8), -2, 0, 3, kNative},
                    SwapCase{"model.jxd", 6, std::string("\xff\xff\x00\x00\x00\x00\x00\x00", 8) + "FELD    ", -2,
                             0, 3, kNative},
                    SwapCase{"model.jxd", 6, std::string("\x00\x00\x01\x00\x00\x00\x00\x00", 8) + "FELD    ", 2,
                             1, 3, kAutodetect},
                    SwapCase{"model.jxd", 6, std::string("\x00\x00\x00\x00\x00\x00\x00\x80", 8) + "FELD    ", -2,
                             0, 3, kNative}));

// The byte-order test is the first read of an existing ".JXD" file: when it fails, the file is not
// catalogued. ICAT00 returns the read's status after the report of a failed read (the words asked at the
// file's start and the system's error), the packet stays as it was and the handle goes; the file is left
// alone, and the next opening of it reads it as any other.
class Icat00ByteOrderReadFails : public BasicIo, public testing::WithParamInterface<std::int64_t> {};

TEST_P(Icat00ByteOrderReadFails, EndsTheOpeningWithTheReadsStatus) {
  const std::string native = std::string(8, '\0') + "FELD    " + std::string(8, '\x11');
  testsupport::write_file("model.jxd", native);
  const auto packet_before = packet(kSecond);
  // Armed before the opening because the read it has to hit takes place inside ICAT00.
  fs.cio.fail_after(CioOp::Read, 1, EIO);
  std::int64_t istat = GetParam();
  EXPECT_EQ(cat(kSecond, 1, "model.jxd", istat), -1);
  EXPECT_EQ(istat, GetParam());
  EXPECT_EQ(packet(kSecond), packet_before);
  // The handle was already open when the read failed, so ICAT00 has to close it; the caller has no
  // packet through which it could.
  EXPECT_EQ(fs.cio.open_count(), 0u);
  const Lines lines = printed_from(2);
  ASSERT_EQ(lines.size(), 7u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], " *** ERROR ***  Error detected in IOUT00( module IINP00)");
  // The length is 2 although the sector length is 1: the test needs the number and the marker
  // after it, whatever sector the caller chose.
  const std::string tail = " Pointer" + rjust(0, 15) + " Length" + rjust(2, 10) + " Errno:" + rjust(EIO, 10);
  EXPECT_TRUE(lines[2].starts_with("      Error status from direct access CIO read:   -1 File")) << lines[2];
  EXPECT_TRUE(lines[2].ends_with(tail)) << lines[2];
  EXPECT_EQ(lines[5], "      " + errno_text(EIO));
  EXPECT_EQ(testsupport::read_file("model.jxd"), native);

  istat = GetParam();
  ASSERT_EQ(cat(kSecond, 1, "model.jxd", istat), 0);
  EXPECT_EQ(istat, feldok::kIstatUnknown);
  EXPECT_EQ(printed().back(), " File is native");
  feldok::ICLU00(fs, kSecond, 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, Icat00ByteOrderReadFails, testing::Values(feldok::kIstatOld, feldok::kIstatRead),
                         [](const testing::TestParamInfo<std::int64_t>& i) {
                           return std::string(i.param == feldok::kIstatOld ? "Old" : "Read");
                         });

// A swapped file is read-only: a write through its handle is refused and the file is left alone; the
// slot found swapped goes back to testing at the next opening in it.
TEST_F(BasicIo, SwappedFileRefusesWritesAndSlotIsTestedAgain) {
  testsupport::write_file("model.jxd", swapped_head());
  std::int64_t istat = feldok::kIstatOld;
  ASSERT_EQ(cat(kSecond, 1, "model.jxd", istat), 0);
  // Asked for as OLD, the file comes back with the read status, which is how a caller learns that
  // it may not write.
  ASSERT_EQ(istat, feldok::kIstatRead);
  std::vector<std::int64_t> a(1, 0);
  EXPECT_EQ(feldok::IOUT00(fs, kSecond, 1, a, 0, kSecond), -1);
  EXPECT_TRUE(any_line(printed(), "Error status from direct access CIO write:   -1"));
  feldok::ICLU00(fs, kSecond, 0);
  EXPECT_EQ(testsupport::read_file("model.jxd"), swapped_head());
  // A zero first word with the marker in the second: the marker is present, but the number is not
  // above 65535, so the file counts as native.
  std::string native(24, '\0');
  native.replace(8, 8, "FELD    ");
  testsupport::write_file("other.jxd", native);
  ASSERT_EQ(cat_as(kSecond, 1, "other.jxd", feldok::kIstatRead), 0);
  // A native file leaves the slot testing, so the swapped result of the earlier file does not
  // carry over to this one.
  EXPECT_EQ(feldok::CioSwapMode(fs, 0, 2), feldok::kSwapTest);
  EXPECT_EQ(fs.swap_flag.at(word(kSecond, feldok::packet::kHandle)), 0);
  EXPECT_EQ(printed().back(), " File is native");
  feldok::ICLU00(fs, kSecond, 0);
}

// ---- commit and close --------------------------------------------------------------------------------

TEST_F(BasicIo, CommitAndCloseReturnTheirFailures) {
  ASSERT_EQ(cat_as(kFirst, 8, "c.dat", feldok::kIstatNew), 0);
  EXPECT_EQ(feldok::ICMT00(fs, kFirst), 0);
  // Armed after a commit that succeeded, so the same open file shows both results.
  fs.cio.fail_after(CioOp::Commit, 1, EIO);
  EXPECT_EQ(feldok::ICMT00(fs, kFirst), -1);
  fs.cio.fail_after(CioOp::Close, 1, EIO);
  // A close that fails reports -1 but still gives up the handle, as the open count shows. The
  // caller must not close the packet a second time.
  EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), -1);
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

// ---- backup before NEW ---------------------------------------------------------------------------------

TEST_F(BasicIo, BackupKeepsTheLastGoodFile) {
  testsupport::write_file("m.dat", "good");
  // The backup is a move, not a copy: the old contents are now under ".bak" and the name itself is
  // free for the NEW opening.
  EXPECT_EQ(feldok::DAOP00(fs, "m.dat   ", feldok::kIstatNew), 0);
  EXPECT_EQ(testsupport::read_file("m.dat.bak"), "good");
  EXPECT_FALSE(testsupport::file_exists("m.dat"));
  // An empty file left by a failed run is removed, never moved over the backup.
  testsupport::write_file("m.dat", "");
  EXPECT_EQ(feldok::DAOP00(fs, "m.dat", feldok::kIstatNew), 0);
  EXPECT_FALSE(testsupport::file_exists("m.dat"));
  EXPECT_EQ(testsupport::read_file("m.dat.bak"), "good");
  // No old file, another status, a blank name: nothing to do.
  EXPECT_EQ(feldok::DAOP00(fs, "m.dat", feldok::kIstatNew), 0);
  // Only the NEW status makes a backup. The OLD call must leave this file in place, and the blank
  // name must not be turned into a path.
  testsupport::write_file("m.dat", "newer");
  EXPECT_EQ(feldok::DAOP00(fs, "m.dat", feldok::kIstatOld), 0);
  EXPECT_EQ(feldok::DAOP00(fs, "    ", feldok::kIstatNew), 0);
  EXPECT_EQ(testsupport::read_file("m.dat"), "newer");
  EXPECT_TRUE(printed().empty());
}

// What stands under a new file's name, beside a ".bak" that holds the last good file, for the MD-file's
// route (DAOP00, then the NEW opening) and for the sequential NEW opening of ICAT00: a symbolic link is
// followed (the backup made beside the file it leads to, the new file made there, the link kept); a link
// that leads nowhere gets the new file where it leads; anything but a regular file there is left as it
// stands, DAOP00 returning -205 and ICAT00 failing its open with 601, each report naming the file and what
// stands there.
class BasicIoNewOver : public BasicIo, public testing::WithParamInterface<testsupport::StandingCase> {};

TEST_P(BasicIoNewOver, DirectFileByDaop00) {
  const testsupport::StandingFile planted("", "m.dat", GetParam());
  if (!planted.usable()) GTEST_SKIP() << "no null device of its own may be made here";
  const std::int64_t backup = feldok::DAOP00(fs, "m.dat", feldok::kIstatNew);
  if (planted.refused()) {
    EXPECT_EQ(backup, feldok::kBackupFailed);
    // DAOP00 prints the CMSG00 heading before its own error line, the reverse of the ICAT00
    // reports, so the expected lists are not interchangeable.
    EXPECT_EQ(printed(), (Lines{" ROUTINE CMSG00 CALLED:", "  *** ERROR ***, DAOP00 has detected CIO Rename  error:",
                                " *** ERROR ***, DAOP00 has detected CIO Rename  error:", " ROUTINE CMSG00 CALLED:",
                                "      " + planted.refusal("DAOP00"), "     " + planted.refusal("DAOP00")}));
  } else {
    EXPECT_EQ(backup, 0);
    EXPECT_TRUE(printed().empty());
    // The second half of the route: the NEW opening that DAOP00 has cleared the way for. The file
    // is closed again before the final check looks at what stands there.
    ASSERT_EQ(cat_as(kFirst, 8, "m.dat", feldok::kIstatNew), 0);
    EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
  }
  planted.expect_left();
}

TEST_P(BasicIoNewOver, SequentialFileByIcat00) {
  const testsupport::StandingFile planted("", "m.dat", GetParam());
  if (!planted.usable()) GTEST_SKIP() << "no null device of its own may be made here";
  std::int64_t istat = feldok::kIstatNew;
  const std::int64_t status = cat(kFirst, 10, "m.dat", istat, 33, feldok::kSequential);
  if (planted.refused()) {
    EXPECT_EQ(status, -platform::iostat::kFileExists);
    EXPECT_FALSE(fc.io.is_open(33));
    const Lines out = printed();
    // Stops the test before size() - 2 could wrap round on a list that is too short.
    ASSERT_GE(out.size(), 2u);
    EXPECT_EQ(out[out.size() - 2], "      " + planted.refusal("ICAT00"));
    EXPECT_EQ(out.back(), "     " + planted.refusal("ICAT00"));
    // The unit stands in a fixed column here, and the status is printed as a positive 601 while
    // ICAT00 returns it negated.
    EXPECT_TRUE(any_line(out, "Sequential file m.dat on unit    33: OPEN failed, IOSTAT =        601"));
    EXPECT_TRUE(any_line(out, "601:FILE ALREADY EXISTS"));
  } else {
    ASSERT_EQ(status, 0);
    EXPECT_EQ(feldok::ICLU00(fs, kFirst, 0), 0);
  }
  planted.expect_left();
}

INSTANTIATE_TEST_SUITE_P(Standing, BasicIoNewOver, testing::ValuesIn(testsupport::kStandingCases),
                         [](const testing::TestParamInfo<testsupport::StandingCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(BasicIo, FailedBackupStopsBeforeTheFileIsTouched) {
  testsupport::write_file("m.dat", "good");
  testsupport::write_file("m.dat.bak", "older");
  // EXDEV is what a rename between two devices gives. Since the backup is made by renaming, its
  // failure must leave both the file and the older backup whole.
  fs.cio.fail_after(CioOp::Rename, 1, EXDEV);
  EXPECT_EQ(feldok::DAOP00(fs, "m.dat", feldok::kIstatNew), feldok::kBackupFailed);
  EXPECT_EQ(printed(), (Lines{" ROUTINE CMSG00 CALLED:", "  *** ERROR ***, DAOP00 has detected CIO Rename  error:",
                                     " *** ERROR ***, DAOP00 has detected CIO Rename  error:",
                                     " ROUTINE CMSG00 CALLED:", "      " + errno_text(EXDEV),
                                     "     " + errno_text(EXDEV)}));
  // The NEW opening that would follow is refused too: the old file is never truncated.
  EXPECT_EQ(cat_as(kFirst, 8, "m.dat", feldok::kIstatNew), feldok::kOpenExists);
  EXPECT_EQ(testsupport::read_file("m.dat"), "good");
  EXPECT_EQ(testsupport::read_file("m.dat.bak"), "older");
}

// ---- the platform's direct-access records ----------------------------------------------------------

TEST_F(BasicIo, DirectRecordTransferOfAPlatformUnit) {
  platform::OpenRequest rq;
  rq.path = "rec.dat";
  rq.status = "NEW";
  rq.form = platform::Form::Unformatted;
  rq.access = platform::Access::Direct;
  // The length is in bytes: 32 bytes hold the 4 words each transfer below moves.
  rq.record_length = 32;
  ASSERT_EQ(fc.io.open(50, rq), 0);
  auto words = pattern_words(4, 8);
  // The second argument picks the direction, 1 to write and 2 to read, followed by the unit, the
  // record number, the array and the word count. No packet takes part; the unit was opened
  // directly through fc.io.
  EXPECT_EQ(feldok::direct_record_transfer(fs, 1, 50, 2, words, 4), 0);
  std::vector<std::int64_t> back(4, 0);
  EXPECT_EQ(feldok::direct_record_transfer(fs, 2, 50, 2, back, 4), 0);
  EXPECT_EQ(back, words);
  // Only record 2 has been written, so record 3 lies past the end and the read returns -3. Any
  // direction other than 1 or 2, like the 3 on the next line, gives -999.
  EXPECT_EQ(feldok::direct_record_transfer(fs, 2, 50, 3, back, 4), -3);
  EXPECT_EQ(feldok::direct_record_transfer(fs, 3, 50, 1, back, 4), -999);
  // A negative word count is not an error here: the call returns 0.
  EXPECT_EQ(feldok::direct_record_transfer(fs, 1, 50, 1, back, -4), 0);
  fc.io.close(50);
}

}  // namespace
