// A seeded random run of the word, integer, unit and fill routines over two named MD-files that share a
// pool of a few 16-word buffers, checked against an in-memory model of both files after every call,
// every write-back, every emptying of the pool and every close and reopen, and at the end in a library of
// its own. The pool's table check stays clean throughout.
#include <gtest/gtest.h>

#include <array>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "tests/feldok/files/md_transfer_fixture.hpp"

namespace {

constexpr std::int64_t kBlock = 16;
constexpr std::int64_t kLimit = 40 * kBlock;  // each file's KMAX, lowered: 40 blocks against a few buffers
// The data begin behind the control packets (with the allocation account, more than one block).
constexpr std::int64_t kFirst = 2 * kBlock + 1;

struct ModelFile {
  std::vector<std::int64_t> words;  // words 1..kLimit at [0..kLimit-1]
  std::int64_t mrc = 0;
};

std::int32_t unit_of(std::int64_t w, std::int64_t j) {
  const auto bits = static_cast<std::uint64_t>(w);
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(j == 0 ? bits : bits >> 32));
}
std::int64_t with_unit(std::int64_t w, std::int64_t j, std::int32_t u) {
  const auto bits = static_cast<std::uint64_t>(w);
  const auto unit = static_cast<std::uint64_t>(static_cast<std::uint32_t>(u));
  return static_cast<std::int64_t>(j == 0 ? (bits & 0xFFFFFFFF00000000ULL) | unit
                                          : (bits & 0x00000000FFFFFFFFULL) | (unit << 32));
}

class MdModelTest : public testsupport::MdTransferFixture, public testing::WithParamInterface<unsigned> {
 protected:
  // The small pool and its settings, on any library before its start.
  static void small_pool(feldok::FileSystemContext& lib) {
    lib.NWR = kBlock;
    lib.LENGT = 650;
    lib.DIRTRA = 3 * kBlock;  // transfers of three blocks and more go to the file directly
    lib.IZERO = 0x0102030405060708;
    lib.IPSWAL = -1;
    lib.IPSWMD = -1;
  }
  // MD-file f of `lib` opened on "MODEL<f>.JXD", its KMAX lowered.
  static void open_file(feldok::FileSystemContext& lib, std::int64_t f, const char* status) {
    std::vector<char> name(260, ' ');
    const std::string n = "MODEL" + std::to_string(f) + ".JXD";
    std::copy(n.begin(), n.end(), name.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t nws = 1;
    feldok::MAOP02(lib, f, nws, 40 + f, name, st);
    ASSERT_EQ(lib.IERR, 0) << status;
    feldok::packet_word(lib, indt(f), feldok::packet::kMaxLength) = kLimit;
  }

  void start_small_pool() {
    small_pool(fs);
    testsupport::StartArgs a = toolkit_start();
    a.MMDFU = {0, 0};
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    ASSERT_GE(fs.start.NBUF, 3);
    ASSERT_LE(fs.start.NBUF, 8);
    for (std::int64_t f = 1; f <= 2; ++f) {
      open_file(fs, f, "NEW");
      model[f - 1].words.assign(kLimit, fs.IZERO);
      model[f - 1].mrc = mrc(f);  // the control packets
      ASSERT_LT(model[f - 1].mrc, kFirst);
    }
  }

  // The table check adds no error and no error line.
  void check_table(const std::string& when) {
    const std::size_t before = printed().size();
    feldok::HCHK02(fs);
    ASSERT_EQ(fs.IERR, 0) << when;
    const auto p = printed();
    for (std::size_t i = before; i < p.size(); ++i) ASSERT_EQ(p[i].find("ERROR"), std::string::npos) << when << p[i];
  }

  // Every written data word of both files of `lib` against the model.
  void check_files(feldok::FileSystemContext& lib, const std::string& when) {
    for (std::int64_t f = 1; f <= 2; ++f) {
      const ModelFile& m = model[f - 1];
      ASSERT_EQ(feldok::packet_word(lib, indt(f), feldok::packet::kWrittenLength), m.mrc) << when;
      if (m.mrc < kFirst) continue;
      std::vector<std::int64_t> got(static_cast<std::size_t>(m.mrc - kFirst + 1));
      std::int64_t p = kFirst;
      feldok::MARD02(lib, f, p, m.mrc - kFirst + 1, got);
      ASSERT_EQ(lib.IERR, 0) << when;
      const std::vector<std::int64_t> want(m.words.begin() + (kFirst - 1), m.words.begin() + m.mrc);
      ASSERT_EQ(got, want) << when << " file " << f;
    }
  }
  void check_files(const std::string& when) { check_files(fs, when); }

  ModelFile model[2];
};

TEST_P(MdModelTest, MatchesModelAfterEveryCall) {
  start_small_pool();
  std::mt19937_64 rng(GetParam());
  auto pick = [&rng](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  auto value = [&rng] { return static_cast<std::int64_t>(rng()); };

  for (int step = 0; step < 1500; ++step) {
    const std::string when = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step);
    const std::int64_t f = pick(1, 2);
    ModelFile& m = model[f - 1];
    const std::int64_t op = pick(0, 99);
    // Mostly short requests, now and then one that the pool moves directly.
    const std::int64_t longest = pick(0, 9) == 0 ? 7 * kBlock : 2 * kBlock;

    if (op < 25) {  // words or 64-bit integers
      const std::int64_t ipt = pick(kFirst, kLimit);
      const std::int64_t nw = pick(1, std::min(longest, kLimit - ipt + 1));
      std::vector<std::int64_t> a(static_cast<std::size_t>(nw));
      for (auto& x : a) x = value();
      std::int64_t p = ipt;
      if (op < 18) {
        feldok::MAWT02(fs, f, p, nw, a);
      } else {
        feldok::MAWI02(fs, f, p, nw, a);
      }
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ipt + nw) << when;
      std::copy(a.begin(), a.end(), m.words.begin() + (ipt - 1));
      m.mrc = std::max(m.mrc, ipt + nw - 1);
    } else if (op < 45) {  // reads, a few of them beyond the written data
      if (m.mrc < kFirst) continue;
      const bool beyond = pick(0, 9) == 0;
      const std::int64_t ipt = pick(kFirst, m.mrc);
      const std::int64_t nw = beyond ? m.mrc - ipt + 2 : pick(1, std::min(longest, m.mrc - ipt + 1));
      std::vector<std::int64_t> a(static_cast<std::size_t>(nw));
      std::int64_t p = ipt;
      if (op < 38) {
        feldok::MARD02(fs, f, p, nw, a);
      } else {
        feldok::MARI02(fs, f, p, nw, a);
      }
      if (beyond) {
        // Past KMAX of a file without extension MARI02 reports -4, inside it both routines -3.
        ASSERT_EQ(fs.IERR, m.mrc == kLimit && op >= 38 ? -4 : -3) << when;
        ASSERT_EQ(p, ipt) << when;
        fs.IERR = 0;
        continue;
      }
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ipt + nw) << when;
      ASSERT_EQ(a, std::vector<std::int64_t>(m.words.begin() + (ipt - 1), m.words.begin() + (ipt - 1 + nw))) << when;
    } else if (op < 65) {  // units
      const std::int64_t ip = pick(2 * kFirst - 1, 2 * kLimit);
      const std::int64_t nw = pick(1, std::min(2 * longest, 2 * kLimit - ip + 1));
      std::vector<std::int32_t> a(static_cast<std::size_t>(nw));
      for (auto& x : a) x = static_cast<std::int32_t>(value());
      std::int64_t p = ip;
      feldok::MAWS02(fs, f, p, nw, a);
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ip + nw) << when;
      for (std::int64_t k = 0; k < nw; ++k) {
        const std::int64_t u = ip + k - 1;
        auto& w = m.words[static_cast<std::size_t>(u / 2)];
        w = with_unit(w, u % 2, a[static_cast<std::size_t>(k)]);
      }
      m.mrc = std::max(m.mrc, (ip + nw - 2) / 2 + 1);
    } else if (op < 80) {
      if (m.mrc < kFirst) continue;
      const std::int64_t ip = pick(2 * kFirst - 1, 2 * m.mrc);
      const std::int64_t nw = pick(1, std::min(2 * longest, 2 * m.mrc - ip + 1));
      std::vector<std::int32_t> a(static_cast<std::size_t>(nw));
      std::int64_t p = ip;
      feldok::MARS02(fs, f, p, nw, a);
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ip + nw) << when;
      for (std::int64_t k = 0; k < nw; ++k) {
        const std::int64_t u = ip + k - 1;
        ASSERT_EQ(a[static_cast<std::size_t>(k)], unit_of(m.words[static_cast<std::size_t>(u / 2)], u % 2))
            << when << " unit " << u + 1;
      }
    } else if (op < 88) {  // fills
      const std::int64_t ip = pick(kFirst, kLimit);
      const std::int64_t nw = pick(1, std::min<std::int64_t>(3 * longest, kLimit - ip + 1));
      const std::int64_t v = value();
      std::int64_t p = ip;
      feldok::MDCI02(fs, f, p, nw, v);
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ip + nw) << when;
      std::fill(m.words.begin() + (ip - 1), m.words.begin() + (ip - 1 + nw), v);
      m.mrc = std::max(m.mrc, ip + nw - 1);
    } else if (op < 94) {
      feldok::FLSH02(fs, f);
      ASSERT_EQ(fs.IERR, 0) << when;
      check_table(when + " after FLSH02");
    } else if (op < 96) {
      feldok::CLOS02(fs);
      ASSERT_EQ(fs.IERR, 0) << when;
      check_table(when + " after CLOS02");
      check_files(when + " after CLOS02");
    } else if (op < 98) {
      feldok::MACL02(fs, f);
      ASSERT_EQ(fs.IERR, 0) << when;
      check_table(when + " after MACL02");
      open_file(fs, f, "OLD");
      check_files(when + " reopened");
    } else {
      check_table(when);
      check_files(when);
    }
    ASSERT_EQ(mrc(1), model[0].mrc) << when;
    ASSERT_EQ(mrc(2), model[1].mrc) << when;
  }
  check_table("end");
  check_files("end");
  feldok::MACL02(fs, 0);
  ASSERT_EQ(fs.IERR, 0);

  // A later run finds both files as the model has them.
  frame::FrameContext fc2;
  feldok::FileSystemContext fs2(fc2);
  small_pool(fs2);
  std::int64_t ncda = 50, nmdf = 2, nsf = 0, nwr = 0;
  std::vector<std::int64_t> mnwsr, mnws{1, 1}, mcdfu{0, 0}, mmdfu{0, 0}, msfu;
  feldok::OPEN00(fs2, ncda, nmdf, nsf, nwr, mnwsr, mnws, mcdfu, mmdfu, msfu);
  ASSERT_EQ(fs2.IERR, 0);
  for (std::int64_t f = 1; f <= 2; ++f) open_file(fs2, f, "OLD");
  check_files(fs2, "later run");
  feldok::MACL02(fs2, 0);
  EXPECT_EQ(fs2.IERR, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, MdModelTest, testing::Values(1u, 2u, 3u, 20261215u));

}  // namespace
