// A started library with a small buffer pool: two MD-files of the start on units 22 and 23, ten
// CD-arrays without files (so no allocation accounts), every buffer free again after the start wrote
// the control information of both files (start_words() keeps it), blocks of NWR words (16 unless a test says otherwise) and a file area of
// LENGT words, both set before the start as a caller would set them. Files are named by their chain head
// INDX = 19 x file number.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace testsupport {

class PoolFixture : public StartFixture {
 protected:
  static constexpr std::int64_t kFile1 = 19;
  static constexpr std::int64_t kFile2 = 38;

  // NWR 16 and LENGT 520 give 8 buffers: NB = (520 - 120 - 199) / 24 = 8, NH = 29, p0 = 117 + 7 + 29.
  void start(std::int64_t nwr = 16, std::int64_t lengt = 520) {
    fs.NWR = nwr;
    fs.LENGT = lengt;
    StartArgs a;
    a.NCDA = 10;
    a.NMDF = 2;
    a.MNWS = {1, 1};
    a.MMDFU = {22, 23};
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    // The start leaves its control information of each file in the pool; written back here, the tests
    // begin with every buffer free and the files holding that information alone.
    feldok::CLOS02(fs);
    ASSERT_EQ(fs.IERR, 0);
    for (int f = 0; f < 2; ++f) {
      const std::int64_t indx = f == 0 ? kFile1 : kFile2;
      start_words_[f] = on_file(indx, 0, MRC(indx));
    }
    mark_ = lines().size();
  }

  // The words the start wrote to file 1 or 2 (its written length right after the start).
  const std::vector<std::int64_t>& start_words(int ifile) const { return start_words_[ifile - 1]; }
  std::int64_t start_length(int ifile) const { return static_cast<std::int64_t>(start_words(ifile).size()); }

  std::int64_t H() const { return fs.start.HEAD; }
  std::int64_t NH() const { return fs.IA.word(H() + 2); }
  std::int64_t slot(std::int64_t h) const { return fs.IA.word(H() + 4 + h); }
  std::int64_t hash(std::int64_t indx, std::int64_t lad) const { return (indx + lad) % NH(); }
  std::int64_t MRC(std::int64_t indx) const { return fs.IA.word(indx + 1); }
  std::int64_t& word(std::int64_t i) { return fs.IA.word(i); }

  // Buffers of a chain, first to last (the free chain: head H).
  std::vector<std::int64_t> chain(std::int64_t head) {
    std::vector<std::int64_t> out;
    for (std::int64_t p = fs.IA.word(head); p != head && out.size() <= 1000; p = fs.IA.word(p)) out.push_back(p);
    return out;
  }

  // Words `from`.. of a sequence that tells every word and every call apart.
  static std::vector<std::int64_t> words(std::int64_t n, std::int64_t seed) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) w[static_cast<std::size_t>(i)] = seed * 1000003 + i + 1;
    return w;
  }

  std::int64_t write(std::int64_t indx, std::int64_t ip, const std::vector<std::int64_t>& a) {
    std::int64_t p = ip;
    return feldok::IBWT02(fs, indx, static_cast<std::int64_t>(a.size()), a, p);
  }
  std::vector<std::int64_t> read(std::int64_t indx, std::int64_t ip, std::int64_t n, std::int64_t* status = nullptr) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(n), -77);
    std::int64_t p = ip;
    const std::int64_t st = feldok::IBRD02(fs, indx, n, a, p);
    if (status != nullptr) *status = st;
    else EXPECT_EQ(st, n);
    return a;
  }

  // n words of the file itself from word address `lad`, past the pool (IZERO-free marker -99 where the
  // file holds nothing).
  std::vector<std::int64_t> on_file(std::int64_t indx, std::int64_t lad, std::int64_t n) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(n), -99);
    const std::int64_t indf = fs.IA.word(indx - 2);
    feldok::IINP00(fs, indf, n, a, lad, indf);
    return a;
  }
  // The file's size in words (its end, word 1 of its packet INDX - 18).
  std::int64_t file_end(std::int64_t indx) { return fs.IA.word(indx - 17); }

  // Lines printed since the start.
  std::vector<std::string> printed() {
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  void mark() { mark_ = lines().size(); }

  // HCHK02 finds nothing wrong: IERR stays 0 and no error line.
  void expect_table_sound() {
    const std::int64_t before = fs.IERR;
    fs.IERR = 0;
    mark();
    feldok::HCHK02(fs);
    EXPECT_EQ(fs.IERR, 0);
    for (const std::string& l : printed()) EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
    fs.IERR = before;
  }

 private:
  std::size_t mark_ = 0;
  std::vector<std::int64_t> start_words_[2];
};

}  // namespace testsupport
