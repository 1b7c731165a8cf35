// A seeded random run of the whole library under a pool of a few 32-word buffers: allocations and releases
// of areas of two MD-files in all three units (now and then with the 80 per cent limit and its spill), the
// areas' words written and read, CD-arrays written, read, filled, handed out and given back, write-backs,
// emptyings of the pool and closes and reopenings of the files. Checked against an in-memory model of the
// records and arrays, and after every few calls the accounts themselves: every area handed out lies in
// whole sectors behind the control information and below the limit, no area overlaps another, and the
// slot and the free-area list overlap neither each other nor any area in use.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "tests/feldok/files/md_transfer_fixture.hpp"

namespace {

constexpr std::int64_t kNWR = 32;
constexpr std::int64_t kL = kNWR - 3;         // data words of a CD block; also a free-list block's length
constexpr std::int64_t kSector = kNWR;        // words per sector of the MD-files (block-size code NWR)
constexpr std::int64_t kSectors = 72;         // each file's allocation limit, in sectors
constexpr std::int64_t kNCDA = 12;
constexpr std::int64_t kAccounts = 10;        // CD-array of the accounts
constexpr std::int64_t kHanded = 11;          // CD-array handed out by IACD03
constexpr std::int64_t kFree = 12;            // CD-array written anywhere
constexpr std::int64_t kFreeSpan = 1200;      // more than L chunks: continuation directory blocks

enum class Unit { Single, Double, Word };

struct Area {
  std::int64_t first = 0;  // first word
  std::int64_t words = 0;  // whole sectors
  Unit unit = Unit::Word;
  std::int64_t ptr = 0;  // as the allocation returned it
  std::int64_t nw = 0;   // as requested
  std::vector<std::int64_t> data;
};

struct FreeArea {
  std::int64_t start, end;
};

class LibraryModelTest : public testsupport::MdTransferFixture, public testing::WithParamInterface<unsigned> {
 protected:
  void start_tiny_pool() {
    fs.LENGT = 600;
    fs.IZERO = 0x0102030405060708;
    fs.IPSWAL = -1;
    fs.IPSWMD = -1;
    fs.IPSWCD = -1;
    testsupport::StartArgs a;
    a.NCDA = kNCDA;
    a.NMDF = 2;
    a.NWR = kNWR;
    a.MNWS = {1, 1};
    a.MCDFU = {20, 21};
    a.MMDFU = {0, 0};
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    ASSERT_GE(fs.start.NBUF, 3);
    ASSERT_LE(fs.start.NBUF, 8);
    for (std::int64_t f = 1; f <= 2; ++f) {
      open_file(f, "NEW");
      control_end[f - 1] = mrc(f);
      ASSERT_LE(control_end[f - 1], kNWR) << "the control information fits the first block";
      ASSERT_EQ(account_word(f, 1), 2);
      ASSERT_EQ(account_word(f, 7), kNWR + 1);
    }
    cd[kFree - kHanded].assign(static_cast<std::size_t>(kFreeSpan + 100), fs.IZERO);
    cd[0].assign(static_cast<std::size_t>(4000), fs.IZERO);
  }

  void open_file(std::int64_t f, const char* status) {
    std::vector<char> name(260, ' ');
    const std::string n = "LIBM" + std::to_string(f) + ".JXD";
    std::copy(n.begin(), n.end(), name.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t nws = kNWR;  // sectors of one block
    feldok::MAOP02(fs, f, nws, 40 + f, name, st);
    ASSERT_EQ(fs.IERR, 0) << status;
    // A small limit, so that the files fill and the free areas are used.
    std::int64_t ip = 10 * f + 6;
    const std::array<std::int64_t, 1> limit{kSectors * kSector + 1};
    feldok::NCDW01(fs, kAccounts, ip, 1, limit);
    ASSERT_EQ(fs.IERR, 0);
  }

  std::int64_t account_word(std::int64_t f, std::int64_t w) {
    const std::int64_t v = feldok::ICDR00(fs, kAccounts, 10 * f + w);
    EXPECT_EQ(fs.IERR, 0) << "ICDR00 account " << f << " word " << w;
    return v;
  }

  // The free areas of file f's account: the slot first, then every entry of its list.
  std::vector<FreeArea> free_areas(std::int64_t f, const std::string& when) {
    std::vector<FreeArea> out;
    const std::int64_t s1 = account_word(f, 3), s2 = account_word(f, 4);
    if (s1 > 0 && s2 > s1) out.push_back({s1, s2});
    std::int64_t b = account_word(f, 8);
    for (int blocks = 0; b > 0; ++blocks) {
      EXPECT_LT(blocks, 1000) << when << " free-list chain in a loop";
      if (blocks >= 1000) break;
      const std::int64_t n = feldok::ICDR00(fs, kAccounts, b + 1);
      EXPECT_LE(2 * (n - 1), kL - 4) << when << " entries beyond the block";
      for (std::int64_t i = 1; i <= n; ++i) {
        const std::int64_t s = feldok::ICDR00(fs, kAccounts, b + 2 * i), e = feldok::ICDR00(fs, kAccounts, b + 2 * i + 1);
        if (s > 0) {
          EXPECT_LT(s, e) << when << " entry " << i;
          if (s1 > 0) {
            EXPECT_LE(e, s1) << when << " an entry above the slot";
          }
          out.push_back({s, e});
        }
      }
      b = feldok::ICDR00(fs, kAccounts, b);
    }
    EXPECT_EQ(fs.IERR, 0) << when;
    return out;
  }

  // The accounts against the areas in use.
  void check_accounts(const std::string& when) {
    for (std::int64_t f = 1; f <= 2; ++f) {
      const std::int64_t ipl1 = account_word(f, 5), ipl2 = account_word(f, 6), iplu = account_word(f, 7);
      ASSERT_EQ(iplu, kNWR + 1) << when;
      ASSERT_EQ(ipl2, kSectors * kSector + 1) << when;
      ASSERT_LE(ipl1, ipl2) << when;
      std::vector<FreeArea> all = free_areas(f, when);
      for (const FreeArea& a : all) {
        ASSERT_GE(a.start, iplu) << when;
        ASSERT_LE(a.end, ipl1) << when << " free area beyond the end";
      }
      for (const auto& [first, area] : live[f - 1]) {
        ASSERT_LE(first + area.words, ipl1) << when << " area beyond the end pointer";
        all.push_back({first, first + area.words});
      }
      std::sort(all.begin(), all.end(), [](const FreeArea& x, const FreeArea& y) { return x.start < y.start; });
      for (std::size_t k = 1; k < all.size(); ++k)
        ASSERT_LE(all[k - 1].end, all[k].start) << when << " file " << f << ": [" << all[k - 1].start << ","
                                                << all[k - 1].end << ") overlaps [" << all[k].start << ","
                                                << all[k].end << ")";
    }
    feldok::HCHK02(fs);
    ASSERT_EQ(fs.IERR, 0) << when;
  }

  void check_records(const std::string& when) {
    for (std::int64_t f = 1; f <= 2; ++f)
      for (const auto& [first, area] : live[f - 1]) {
        std::vector<std::int64_t> got(area.data.size());
        std::int64_t p = first;
        feldok::MARD02(fs, f, p, static_cast<std::int64_t>(got.size()), got);
        ASSERT_EQ(fs.IERR, 0) << when;
        ASSERT_EQ(got, area.data) << when << " file " << f << " area at " << first;
      }
  }

  void check_arrays(const std::string& when) {
    for (std::int64_t j = 0; j < 2; ++j) {
      if (cd_length[j] == 0) continue;
      std::vector<std::int64_t> got(static_cast<std::size_t>(cd_length[j]));
      std::int64_t ip = 1;
      feldok::NCDR01(fs, kHanded + j, ip, cd_length[j], got);
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(got, std::vector<std::int64_t>(cd[j].begin(), cd[j].begin() + cd_length[j])) << when << " array "
                                                                                             << kHanded + j;
    }
  }

  std::map<std::int64_t, Area> live[2];  // by first word
  std::int64_t control_end[2] = {0, 0};
  std::vector<std::int64_t> cd[2];       // arrays 11 and 12 from word 1
  std::int64_t cd_length[2] = {0, 0};
  std::int64_t first_free = 1;           // of array 11
  std::vector<std::pair<std::int64_t, std::int64_t>> handed;  // areas of array 11, in order
};

TEST_P(LibraryModelTest, MatchesModelAndNoAreaOverlaps) {
  start_tiny_pool();
  ASSERT_FALSE(HasFailure());
  std::mt19937_64 rng(GetParam());
  auto pick = [&rng](std::int64_t lo, std::int64_t hi) {
    return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
  };
  auto value = [&rng] { return static_cast<std::int64_t>(rng()); };
  auto sectors = [](std::int64_t words) { return (words + kSector - 1) / kSector * kSector; };

  for (int step = 0; step < 1500; ++step) {
    const std::string when = "seed " + std::to_string(GetParam()) + " step " + std::to_string(step);
    const std::int64_t op = pick(0, 99);
    const std::int64_t f = pick(1, 2);

    if (op < 30) {  // allocation
      const auto unit = static_cast<Unit>(pick(0, 2));
      const std::int64_t nw = pick(0, 3) == 0 ? pick(1, 3 * kSector) : pick(1, kSector);
      const bool spill = pick(0, 9) == 0;
      std::int64_t ifile = spill ? -f : f;
      const std::int64_t words = sectors(unit == Unit::Single ? (nw + 1) / 2 : nw);
      std::int64_t p = 0;
      switch (unit) {
        case Unit::Single: p = feldok::IAMS03(fs, ifile, nw); break;
        case Unit::Double: p = feldok::IAMD03(fs, ifile, nw); break;
        case Unit::Word: p = feldok::IAMI03(fs, ifile, nw); break;
      }
      if (fs.IERR == -3) {
        // Only when no free area and no room at the end can take the request.
        ASSERT_EQ(p, 0) << when;
        fs.IERR = 0;
        if (spill) continue;  // the request may have ended in the other file
        ASSERT_GT(account_word(f, 5) + words, account_word(f, 6)) << when << " -3 with room at the end";
        for (const FreeArea& a : free_areas(f, when)) ASSERT_LT(a.end - a.start, words) << when << " -3 with room";
        continue;
      }
      ASSERT_TRUE(fs.IERR == 0 || (spill && fs.IERR == 3)) << when << " IERR " << fs.IERR;
      fs.IERR = 0;
      ASSERT_TRUE(ifile == 1 || ifile == 2) << when << " IFILE " << ifile;
      if (!spill) {
        ASSERT_EQ(ifile, f) << when;
      }
      Area a;
      a.unit = unit;
      a.ptr = p;
      a.nw = nw;
      a.words = words;
      if (unit == Unit::Single) {
        ASSERT_EQ(p % 2, 1) << when << " a unit pointer to the first unit of a word";
        a.first = (p - 1) / 2 + 1;
      } else {
        a.first = p;
      }
      ASSERT_EQ((a.first - 1) % kSector, 0) << when << " not on a sector start: " << a.first;
      ASSERT_GT(a.first, control_end[ifile - 1]) << when << " over the control information";
      ASSERT_GT(a.first, kNWR) << when;
      ASSERT_LE(a.first + a.words, kSectors * kSector + 1) << when << " beyond the limit";
      auto& m = live[ifile - 1];
      const auto next = m.lower_bound(a.first);
      if (next != m.end()) {
        ASSERT_LE(a.first + a.words, next->first) << when << " overlaps the area above";
      }
      if (next != m.begin()) {
        const auto& below = std::prev(next)->second;
        ASSERT_LE(below.first + below.words, a.first) << when << " overlaps the area below";
      }
      a.data.resize(static_cast<std::size_t>(a.words));
      for (auto& x : a.data) x = value();
      std::int64_t ipt = a.first;
      feldok::MAWT02(fs, ifile, ipt, a.words, a.data);
      ASSERT_EQ(fs.IERR, 0) << when;
      m.emplace(a.first, std::move(a));
    } else if (op < 50) {  // release, now and then twice
      auto& m = live[f - 1];
      if (m.empty()) continue;
      auto it = m.begin();
      std::advance(it, pick(0, static_cast<std::int64_t>(m.size()) - 1));
      const Area a = it->second;
      m.erase(it);
      const int times = pick(0, 9) == 0 ? 2 : 1;
      for (int t = 0; t < times; ++t) {
        switch (a.unit) {
          case Unit::Single: feldok::REMS03(fs, f, a.ptr, a.nw); break;
          case Unit::Double: feldok::REMD03(fs, f, a.ptr, a.nw); break;
          case Unit::Word: feldok::REMI03(fs, f, a.ptr, a.nw); break;
        }
        ASSERT_EQ(fs.IERR, t == 0 ? 0 : 1) << when << (t == 0 ? " release" : " second release");
        fs.IERR = 0;
      }
    } else if (op < 58) {  // a stretch of an area rewritten
      auto& m = live[f - 1];
      if (m.empty()) continue;
      auto it = m.begin();
      std::advance(it, pick(0, static_cast<std::int64_t>(m.size()) - 1));
      Area& a = it->second;
      const std::int64_t from = pick(0, a.words - 1), n = pick(1, a.words - from);
      std::vector<std::int64_t> w(static_cast<std::size_t>(n));
      for (auto& x : w) x = value();
      std::int64_t ipt = a.first + from;
      feldok::MAWT02(fs, f, ipt, n, w);
      ASSERT_EQ(fs.IERR, 0) << when;
      std::copy(w.begin(), w.end(), a.data.begin() + from);
    } else if (op < 66) {  // an area read
      auto& m = live[f - 1];
      if (m.empty()) continue;
      auto it = m.begin();
      std::advance(it, pick(0, static_cast<std::int64_t>(m.size()) - 1));
      const Area& a = it->second;
      std::vector<std::int64_t> got(static_cast<std::size_t>(a.words));
      std::int64_t ipt = a.first;
      feldok::MARD02(fs, f, ipt, a.words, got);
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(got, a.data) << when;
    } else if (op < 74) {  // CD-arrays written
      std::int64_t ia = kFree, ip = 0, nw = pick(1, 2 * kL + 5);
      if (pick(0, 1) == 0) {  // handed out first
        ia = kHanded;
        nw = pick(0, 40);
        if (first_free + nw > static_cast<std::int64_t>(cd[0].size())) continue;
        ip = feldok::IACD03(fs, kHanded, nw);
        ASSERT_EQ(fs.IERR, 0) << when;
        ASSERT_EQ(ip, first_free) << when;
        first_free += nw;
        if (nw == 0) continue;
        handed.emplace_back(ip, nw);
      } else {
        ip = pick(1, kFreeSpan);
      }
      std::vector<std::int64_t> w(static_cast<std::size_t>(nw));
      for (auto& x : w) x = value();
      const std::int64_t j = ia - kHanded;
      std::int64_t p = ip;
      if (pick(0, 4) == 0) {
        feldok::CDAC01(fs, ia, p, nw, w[0]);
        std::fill(w.begin(), w.end(), w[0]);
      } else {
        feldok::NCDW01(fs, ia, p, nw, w);
      }
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ip + nw) << when;
      std::copy(w.begin(), w.end(), cd[j].begin() + (ip - 1));
      cd_length[j] = std::max(cd_length[j], ip + nw - 1);
    } else if (op < 82) {  // CD-arrays read, a few of them one word too far
      const std::int64_t j = pick(0, 1);
      if (cd_length[j] == 0) continue;
      const std::int64_t ip = pick(1, cd_length[j]);
      if (pick(0, 2) == 0) {
        ASSERT_EQ(feldok::ICDR00(fs, kHanded + j, ip), cd[j][static_cast<std::size_t>(ip - 1)]) << when;
        ASSERT_EQ(fs.IERR, 0) << when;
        continue;
      }
      const bool beyond = pick(0, 9) == 0;
      const std::int64_t nw = beyond ? cd_length[j] - ip + 2 : pick(1, std::min(2 * kL + 5, cd_length[j] - ip + 1));
      std::vector<std::int64_t> got(static_cast<std::size_t>(nw));
      std::int64_t p = ip;
      feldok::NCDR01(fs, kHanded + j, p, nw, got);
      if (beyond) {
        ASSERT_EQ(fs.IERR, -3) << when;
        fs.IERR = 0;
        continue;
      }
      ASSERT_EQ(fs.IERR, 0) << when;
      ASSERT_EQ(p, ip + nw) << when;
      ASSERT_EQ(got, std::vector<std::int64_t>(cd[j].begin() + (ip - 1), cd[j].begin() + (ip - 1 + nw))) << when;
    } else if (op < 85) {  // array 11 given back: the last area, or one below it that stays
      if (handed.empty()) continue;
      const bool top = pick(0, 2) != 0 || handed.size() == 1;
      const auto [ip, nw] = top ? handed.back() : handed[static_cast<std::size_t>(pick(0, static_cast<std::int64_t>(handed.size()) - 2))];
      feldok::RECD03(fs, kHanded, ip, nw);
      ASSERT_EQ(fs.IERR, 0) << when;
      if (top) {
        first_free = ip;
        handed.pop_back();
      }
      ASSERT_EQ(feldok::IACD03(fs, kHanded, 0), first_free) << when;
    } else if (op < 90) {
      feldok::FLSH02(fs, f);
      ASSERT_EQ(fs.IERR, 0) << when;
    } else if (op < 93) {
      feldok::CLOS02(fs);
      ASSERT_EQ(fs.IERR, 0) << when;
    } else if (op < 95) {  // closed and reopened: the slot and the end come back, the free list does not
      const std::int64_t s1 = account_word(f, 3), s2 = account_word(f, 4), ipl1 = account_word(f, 5);
      feldok::MACL02(fs, f);
      ASSERT_EQ(fs.IERR, 0) << when;
      open_file(f, "OLD");
      ASSERT_EQ(account_word(f, 1), 2) << when;
      ASSERT_EQ(account_word(f, 3), s1) << when;
      ASSERT_EQ(account_word(f, 4), s2) << when;
      ASSERT_EQ(account_word(f, 5), ipl1) << when;
      check_records(when + " reopened");
    } else {
      check_records(when);
      check_arrays(when);
    }
    if (step % 10 == 0) check_accounts(when);
  }
  check_accounts("end");
  check_records("end");
  check_arrays("end");
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, 0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, LibraryModelTest, testing::Values(1u, 2u, 3u, 20261215u));

}  // namespace
