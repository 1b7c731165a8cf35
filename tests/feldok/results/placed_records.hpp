// Records placed on the direct-access results file of DirectFiles with the library's own transfers, as a
// writer lays them out: a catalogue entry with a permanent pointer table on the MD-file, each record in an
// area of its own (single-precision values as 4-byte units, double-precision values as 8-byte words),
// value 1 first, a type-5 record behind its chain word. Lets the readers be tested on files whose every
// word the test knows, including damaged ones.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace testsupport {

namespace cw = feldok::catword;

// The packed units of a text as single-precision values.
inline std::vector<double> packed_units_of(std::string_view text) {
  std::string t(text);
  std::array<std::int32_t, 24> unit{};
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(std::span<char>(t.data(), t.size()), nchar, unit, nword, 1);
  std::vector<double> v;
  for (std::int64_t i = 0; i < nword; ++i) v.push_back(static_cast<double>(std::bit_cast<float>(unit[static_cast<std::size_t>(i)])));
  return v;
}

// A record of n values: value 1 = n, the references where the group keeps them, the others k + 0.25.
inline std::vector<double> record_of(std::int32_t n, std::int64_t code, std::array<std::int64_t, 3> refs) {
  std::vector<double> v(static_cast<std::size_t>(n));
  for (std::int32_t k = 1; k <= n; ++k) v[static_cast<std::size_t>(k - 1)] = k + 0.25;
  v[0] = n;
  const std::int32_t nref = feldok::group_nref(code), type = feldok::group_type(code);
  auto put = [&](std::int32_t at, std::int64_t r) {
    if (at <= n) v[static_cast<std::size_t>(at - 1)] = static_cast<double>(r);
  };
  if (nref >= 1) put(nref == 1 && type == 3 ? 3 : 2, refs[0]);
  if (nref >= 2) put(type == 5 ? 6 : 3, refs[1]);
  if (nref >= 3) put(4, refs[2]);
  return v;
}

class PlacedRecords : public DirectFiles {
 protected:
  static constexpr std::int64_t kFile = kResultsFile;

  // A catalogue entry of NAME with type code `code` (100 P + 10 T + NREF) and a permanent table of the
  // given extents on the MD-file, every entry 0; NWTAB.. are the extents. Its IDGR.
  std::int64_t group(std::string_view name, std::int64_t code, std::array<std::int64_t, 3> extent) {
    feldok::DGRCAT& cat = rc.catalogue;
    const std::int64_t entry = ++cat.NCAT;
    const std::int64_t idgr = feldok::catalogue_index(entry);
    cat.name(idgr) = name;
    const std::int32_t nref = feldok::group_nref(code);
    std::int64_t size = extent[0];
    if (nref >= 2) size *= extent[1];
    if (nref >= 3) size *= extent[2];
    std::int64_t f = kFile;
    const std::int64_t start = feldok::IAMI03(fs, f, size);
    EXPECT_EQ(fs.IERR, 0);
    std::int64_t ip = start;
    feldok::MDCI02(fs, kFile, ip, size, 0);
    auto w = [&](std::int32_t word) -> std::int64_t& { return cat.word(idgr, word); };
    w(cw::IATAB) = 0;
    w(cw::IPTAB) = start - 1;
    w(cw::IFTAB) = kFile;
    w(cw::NRTAB) = code;
    w(cw::IORDER) = 1;
    w(cw::NWALL) = extent[0];
    w(cw::NWTAB) = extent[0];
    if (nref >= 2) w(cw::NWALL2) = w(cw::NWTAB2) = extent[1];
    if (nref >= 3) w(cw::NWALL3) = w(cw::NWTAB3) = extent[2];
    return idgr;
  }

  std::int64_t& word(std::int64_t idgr, std::int32_t w) { return rc.catalogue.word(idgr, w); }
  bool dbl(std::int64_t idgr) { return word(idgr, cw::NRTAB) / 100 >= 2; }
  std::int64_t units_per_word() { return feldok::MDIP02(fs, kFile); }

  // The table position of references r.
  std::int64_t position(std::int64_t idgr, std::array<std::int64_t, 3> r) {
    const std::int32_t nref = feldok::group_nref(word(idgr, cw::NRTAB));
    std::int64_t at = r[0];
    if (nref >= 2) at = (r[0] - 1) * word(idgr, cw::NWALL2) + r[1];
    if (nref >= 3) at = (at - 1) * word(idgr, cw::NWALL3) + r[2];
    return word(idgr, cw::IPTAB) + at;
  }
  std::int64_t entry_at(std::int64_t pos) {
    std::array<std::int64_t, 1> e{};
    feldok::MARI02(fs, kFile, pos, 1, e);
    return e[0];
  }
  void set_entry(std::int64_t pos, std::int64_t value) {
    const std::array<std::int64_t, 1> e{value};
    feldok::MAWI02(fs, kFile, pos, 1, e);
    ASSERT_EQ(fs.IERR, 0);
  }

  // Writes the values of a record at `address` in the group's precision.
  void write_values(std::int64_t idgr, std::int64_t address, const std::vector<double>& v) {
    std::int64_t ip = address;
    if (dbl(idgr)) {
      std::vector<std::int64_t> w;
      for (const double x : v) w.push_back(std::bit_cast<std::int64_t>(x));
      feldok::MAWT02(fs, kFile, ip, static_cast<std::int64_t>(w.size()), w);
    } else {
      std::vector<std::int32_t> u;
      for (const double x : v) u.push_back(std::bit_cast<std::int32_t>(static_cast<float>(x)));
      feldok::MAWS02(fs, kFile, ip, static_cast<std::int64_t>(u.size()), u);
    }
    ASSERT_EQ(fs.IERR, 0);
  }
  // The chain word in front of the type-5 record at `address`.
  void write_chain(std::int64_t idgr, std::int64_t address, std::int64_t next) {
    if (dbl(idgr)) {
      std::int64_t ip = address - 1;
      const std::array<std::int64_t, 1> w{next};
      feldok::MAWT02(fs, kFile, ip, 1, w);
    } else {
      const std::int64_t h = units_per_word();
      std::int64_t ip = address - h;
      std::vector<std::int32_t> u(static_cast<std::size_t>(h), 0);
      u[0] = static_cast<std::int32_t>(static_cast<std::uint64_t>(next) & 0xFFFFFFFFu);
      if (h > 1) u[1] = static_cast<std::int32_t>(static_cast<std::uint64_t>(next) >> 32);
      feldok::MAWS02(fs, kFile, ip, h, u);
    }
    ASSERT_EQ(fs.IERR, 0);
  }
  std::int64_t read_chain(std::int64_t idgr, std::int64_t address) {
    if (dbl(idgr)) {
      std::int64_t ip = address - 1;
      std::array<std::int64_t, 1> w{};
      feldok::MARD02(fs, kFile, ip, 1, w);
      return w[0];
    }
    const std::int64_t h = units_per_word();
    std::int64_t ip = address - h;
    std::vector<std::int32_t> u(static_cast<std::size_t>(h), 0);
    feldok::MARS02(fs, kFile, ip, h, u);
    return h > 1 ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[1])) << 32) |
                                             static_cast<std::uint32_t>(u[0]))
                 : u[0];
  }

  // Places a record at references r (a type-5 record joins the end of the chain there); its address.
  std::int64_t place(std::int64_t idgr, std::array<std::int64_t, 3> r, const std::vector<double>& v) {
    const bool chained = feldok::group_type(word(idgr, cw::NRTAB)) == 5;
    const auto n = static_cast<std::int64_t>(v.size());
    std::int64_t f = kFile;
    std::int64_t address = 0;
    if (dbl(idgr)) {
      address = chained ? feldok::IAMD03(fs, f, n + 1) + 1 : feldok::IAMD03(fs, f, n);
    } else {
      const std::int64_t h = chained ? units_per_word() : 0;
      address = feldok::IAMS03(fs, f, n + h) + h;
    }
    EXPECT_EQ(fs.IERR, 0);
    write_values(idgr, address, v);
    const std::int64_t pos = position(idgr, r);
    const std::int64_t first = entry_at(pos);
    if (chained) write_chain(idgr, address, 0);
    if (chained && first > 0) {
      std::int64_t last = first;
      while (read_chain(idgr, last) > 0) last = read_chain(idgr, last);
      write_chain(idgr, last, address);
    } else {
      set_entry(pos, address);
    }
    return address;
  }
  // A record of n values at references r, built by record_of.
  std::int64_t place_n(std::int64_t idgr, std::array<std::int64_t, 3> r, std::int32_t n) {
    return place(idgr, r, record_of(n, word(idgr, cw::NRTAB), r));
  }

  // Makes the results file the input as well.
  void read_back() { ASSERT_EQ(select_output_as_input(), 0); }
};

// A reader's result: name, NW, status and the values, read into an array one longer than the room given
// whose last element is a sentinel that must stay.
template <class V>
struct Read {
  std::int32_t nw = 0, status = 0, maxw = 0;
  std::vector<V> q;
};
inline constexpr float kSentinel = -777.5f;

template <class V>
void expect_guard(const std::vector<V>& q, std::size_t room) {
  for (std::size_t i = room; i < q.size(); ++i) EXPECT_EQ(q[i], static_cast<V>(kSentinel)) << "value " << i + 1;
}

}  // namespace testsupport
