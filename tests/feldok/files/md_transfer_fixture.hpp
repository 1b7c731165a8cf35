// A started library with two scratch MD-files of the start (files 1 and 2, buffered unless asked
// otherwise), and the calls of the word, integer and unit transfers with the error flag checked.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_transfer.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace testsupport {

class MdTransferFixture : public StartFixture {
 protected:
  // The toolkit's start with the block-size options `mnws` of the two MD-files.
  void start(std::vector<std::int64_t> mnws = {1, 1}) {
    StartArgs a = toolkit_start();
    a.MNWS = std::move(mnws);
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    printed_before_ = lines().size();
  }

  static std::int64_t indt(std::int64_t ifile) { return feldok::kPacketWords * (ifile - 1) + 1; }
  std::int64_t& word(std::int64_t ifile, std::int64_t r) { return feldok::packet_word(fs, indt(ifile), r); }
  std::int64_t& mrc(std::int64_t ifile) { return word(ifile, feldok::packet::kWrittenLength); }
  std::int64_t& kmax(std::int64_t ifile) { return word(ifile, feldok::packet::kMaxLength); }

  // Lines printed since the start, without trailing blanks.
  std::vector<std::string> printed() {
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(printed_before_, all.size())),
                                 all.end());
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  bool printed_line(const std::string& text) {
    const auto p = printed();
    return std::find(p.begin(), p.end(), text) != p.end();
  }

  std::vector<std::int64_t> read(std::int64_t ifile, std::int64_t ipt, std::int64_t nw) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(nw));
    feldok::MARD02(fs, ifile, ipt, nw, a);
    EXPECT_EQ(fs.IERR, 0) << "MARD02 " << ifile << " " << ipt << " " << nw;
    return a;
  }
  void write(std::int64_t ifile, std::int64_t ipt, const std::vector<std::int64_t>& a) {
    feldok::MAWT02(fs, ifile, ipt, static_cast<std::int64_t>(a.size()), a);
    EXPECT_EQ(fs.IERR, 0) << "MAWT02 " << ifile;
  }
  std::vector<std::int32_t> read_units(std::int64_t ifile, std::int64_t ip, std::int64_t nw) {
    std::vector<std::int32_t> a(static_cast<std::size_t>(nw));
    feldok::MARS02(fs, ifile, ip, nw, a);
    EXPECT_EQ(fs.IERR, 0) << "MARS02 " << ifile;
    return a;
  }
  void write_units(std::int64_t ifile, std::int64_t ip, const std::vector<std::int32_t>& a) {
    feldok::MAWS02(fs, ifile, ip, static_cast<std::int64_t>(a.size()), a);
    EXPECT_EQ(fs.IERR, 0) << "MAWS02 " << ifile;
  }

  // Words 1..n counting up from `base`.
  static std::vector<std::int64_t> counting(std::int64_t n, std::int64_t base) {
    std::vector<std::int64_t> v(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<std::int64_t>(i);
    return v;
  }

 private:
  std::size_t printed_before_ = 0;
};

}  // namespace testsupport
