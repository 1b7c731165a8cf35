// A started library whose three MD-files are reserved packets for MAOP02 (NWR 1024, the library's
// default), with the file's bytes and 4-byte units at hand and a message-module unit of its own; and the
// 4-byte units of an MD-file read and made in the machine's order, for the tests of other fixtures too.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "frame/messages.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace testsupport {

// The 4-byte unit of four characters in file order (the first character in the low byte).
inline std::int32_t text_unit(std::string_view four) {
  std::uint32_t u = 0;
  for (int k = 3; k >= 0; --k) u = u << 8 | static_cast<unsigned char>(four[static_cast<std::size_t>(k)]);
  return static_cast<std::int32_t>(u);
}

// A packet name of 8 characters as packed text: 2051, then two units of characters.
inline std::vector<std::int32_t> packet_name_units(std::string_view eight) {
  std::string n(eight);
  n.resize(8, ' ');
  return {2051, text_unit(n.substr(0, 4)), text_unit(n.substr(4, 4))};
}

// The 4-byte units of MD-file `name`, from unit 1: an MD-file holds its 8-byte words as the machine's
// memory does (the file of the other byte order is another file), and unit 2k - 1 is the low half of word
// k, unit 2k its high half.
inline std::vector<std::int32_t> md_file_units(const std::string& name) {
  const std::string bytes = read_file(name);
  std::vector<std::int32_t> u(bytes.size() / 8 * 2);
  for (std::size_t k = 0; k < u.size() / 2; ++k) {
    std::uint64_t w = 0;
    std::memcpy(&w, bytes.data() + 8 * k, 8);
    u[2 * k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w));
    u[2 * k + 1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(w >> 32));
  }
  return u;
}

// MD-file `name` of the given units, made up with zero units to `words` 8-byte words (at least its units),
// each word in the machine's order as md_file_units reads it.
inline void make_md_file(const std::string& name, const std::vector<std::int32_t>& units, std::size_t words = 0) {
  std::string bytes(std::max(words * 8, (units.size() + 1) / 2 * 8), '\0');
  for (std::size_t k = 0; k < units.size(); k += 2) {
    const auto low = static_cast<std::uint32_t>(units[k]);
    const auto high = k + 1 < units.size() ? static_cast<std::uint32_t>(units[k + 1]) : 0u;
    const std::uint64_t w = std::uint64_t{high} << 32 | low;
    std::memcpy(bytes.data() + 4 * k, &w, 8);
  }
  write_file(name, bytes);
}

class MdOpenFixture : public StartFixture {
 protected:
  static constexpr std::int32_t kMessageUnit = 28;
  static constexpr std::int64_t kNWR = 1024;

  void SetUp() override {
    StartFixture::SetUp();
    open_print_file(kMessageUnit, "MESSAGES.LIS");
    frame::MESSAG(fc, kMessageUnit, 5, 5);
    StartArgs a;
    a.NCDA = 10;
    a.NMDF = 3;
    a.MNWS = {1, 1, 1};
    a.MMDFU = {0, 0, 0};
    open00(a);
    ASSERT_EQ(fs.IERR, 0);
    mark();
  }

  // MAOP02 of file `ifile`; the status word as it returns.
  std::string open(std::int64_t ifile, const std::string& name, const std::string& status, std::int64_t nws = 1,
                   std::int64_t iunit = 0) {
    std::vector<char> n(260, ' ');
    std::copy(name.begin(), name.end(), n.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t NWS = nws;
    feldok::MAOP02(fs, ifile, NWS, iunit == 0 ? 40 + ifile : iunit, n, st);
    last_nws = NWS;
    last_name = std::string(n.begin(), n.end());
    last_name.erase(last_name.find_last_not_of(' ') + 1);
    std::string s(st.begin(), st.end());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  std::int64_t& word(std::int64_t ifile, std::int64_t r) { return feldok::packet_word(fs, 19 * (ifile - 1) + 1, r); }
  std::int64_t MRC(std::int64_t ifile) { return word(ifile, feldok::packet::kWrittenLength); }
  std::int64_t KMAX(std::int64_t ifile) { return word(ifile, feldok::packet::kMaxLength); }

  void write_words(std::int64_t ifile, std::int64_t ipt, const std::vector<std::int64_t>& a) {
    std::int64_t p = ipt;
    feldok::MAWT02(fs, ifile, p, static_cast<std::int64_t>(a.size()), a);
  }
  std::vector<std::int64_t> read_words(std::int64_t ifile, std::int64_t ipt, std::int64_t n) {
    std::vector<std::int64_t> a(static_cast<std::size_t>(n), -77);
    std::int64_t p = ipt;
    feldok::MARD02(fs, ifile, p, n, a);
    return a;
  }

  std::vector<std::int32_t> units_of(const std::string& name) { return md_file_units(name); }
  static void make_file(const std::string& name, const std::vector<std::int32_t>& units, std::size_t words = 0) {
    make_md_file(name, units, words);
  }

  // Lines printed on IW since the last mark, trailing blanks cut.
  std::vector<std::string> printed() {
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  void mark() { mark_ = lines().size(); }
  bool printed_line(std::string_view text) {
    for (const auto& l : printed())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> messages() { return lines(kMessageUnit); }

  std::int64_t last_nws = 0;
  std::string last_name;

 private:
  std::size_t mark_ = 0;
};

}  // namespace testsupport
