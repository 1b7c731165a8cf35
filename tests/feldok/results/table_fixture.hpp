// The direct-access fixture with pointer tables at hand: tables created with PTAB73, their catalogue
// words and headers, records placed on the file the way the direct-access writer lays them out (area,
// values, chain word, address in the table), and the allocation account of the results file.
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
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/table_words.hpp"
#include "frame/numbers.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace testsupport {

namespace cw = feldok::catword;

class TableFiles : public DirectFiles {
 protected:
  std::int32_t ptab(std::string_view name, std::vector<std::int32_t> extents, std::int32_t code) {
    std::int32_t st = -1;
    feldok::PTAB73(rc, name, extents, code, st);
    return st;
  }
  std::int32_t ptcl(std::string_view name) {
    std::int32_t st = -1;
    feldok::PTCL73(rc, name, st);
    return st;
  }

  // The catalogue index of the group on the output file; 0 when it has none.
  std::int32_t idgr(std::string_view name) {
    std::int32_t id = 0, nref = 0, type = 0, st = 0;
    feldok::PDGR73(rc, name, id, nref, type, st);
    return id;
  }
  std::int64_t& word(std::string_view name, std::int32_t w) {
    const std::int32_t id = idgr(name);
    EXPECT_GT(id, 0) << name;
    return rc.catalogue.word(id, w);
  }

  // n 64-bit words of the output file from `address`.
  std::vector<std::int64_t> file_words(std::int64_t address, std::int64_t n) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n));
    std::int64_t ip = address;
    feldok::MARI02(fs, kResultsFile, ip, n, w);
    EXPECT_EQ(fs.IERR, 0);
    return w;
  }
  void put_file_word(std::int64_t address, std::int64_t value) {
    std::int64_t ip = address;
    const std::array<std::int64_t, 1> w{value};
    feldok::MAWI02(fs, kResultsFile, ip, 1, w);
    ASSERT_EQ(fs.IERR, 0);
  }
  // The header words 1..count of the group's header (after its three name words).
  std::vector<std::int64_t> header(std::string_view name) {
    const std::int64_t at = word(name, cw::IPHED) + 3;
    const std::int64_t count = file_words(at, 1)[0];
    return file_words(at, count);
  }
  // The record pointer of linear index r.
  std::int64_t pointer(std::string_view name, std::int64_t r) {
    const std::int64_t atab = word(name, cw::IATAB);
    const std::int64_t at = word(name, cw::IPTAB) + r;
    std::array<std::int64_t, 1> w{};
    EXPECT_TRUE(feldok::tables::read_table(rc, atab, kResultsFile, at, w));
    return w[0];
  }
  std::int64_t pointer(std::string_view name, std::int64_t i1, std::int64_t i2, std::int64_t i3 = 1) {
    const std::int32_t nref = static_cast<std::int32_t>(word(name, cw::NRTAB) % 10);
    return pointer(name, feldok::tables::linear_index(nref, i1, i2, i3, word(name, cw::NWALL2), word(name, cw::NWALL3)));
  }

  // The words of the results file's allocation account and the areas of its free list.
  std::vector<std::int64_t> account() {
    std::vector<std::int64_t> a;
    for (std::int64_t k = 1; k <= 8; ++k) a.push_back(feldok::ICDR00(fs, 10, 10 * kResultsFile + k));
    // The free-list entries in use, as (start, end) pairs.
    for (std::int64_t b = a[7]; b > 0;) {
      const std::int64_t n = feldok::ICDR00(fs, 10, b + 1);
      for (std::int64_t i = 1; i <= n; ++i) {
        const std::int64_t s = feldok::ICDR00(fs, 10, b + 2 * i), e = feldok::ICDR00(fs, 10, b + 2 * i + 1);
        if (s > 0) {
          a.push_back(s);
          a.push_back(e);
        }
      }
      b = feldok::ICDR00(fs, 10, b);
    }
    a[7] = 0;  // the list's block address is not a free area
    return a;
  }

  // Places a record of the group (value 1 its length, the references where the layout has them) as the
  // direct-access writer does: its area (with a chain word in front for type 5), its values at the group's
  // precision, and its address in the table; a type-5 record of references already present is linked at
  // the end of their chain. Returns the record's address.
  std::int64_t place(std::string_view name, std::vector<double> v) {
    std::int32_t id = 0, nref = 0, type = 0, st = 0;
    feldok::PDGR73(rc, name, id, nref, type, st);
    EXPECT_GT(id, 0) << name;
    auto w = [&](std::int32_t k) -> std::int64_t& { return rc.catalogue.word(id, k); };
    const std::int64_t P = w(cw::NRTAB) / 100;
    const auto at = [&](std::size_t k) { return k <= v.size() ? frame::nint(v[k - 1]) : 0; };
    std::array<std::int64_t, 3> ref{0, 0, 0};
    if (nref == 1) ref = {type == 3 ? at(3) : at(2), 0, 0};
    if (nref == 2) ref = {at(2), type == 5 ? at(6) : at(3), 0};
    if (nref == 3) ref = {at(2), at(3), at(4)};
    const std::int64_t L = std::max<std::int64_t>(static_cast<std::int64_t>(v.size()), at(1));
    const std::int64_t h = type == 5 ? (P >= 2 ? 1 : 2) : 0;
    std::int64_t f = kResultsFile, address = 0;
    if (P >= 2) {
      address = feldok::IAMD03(fs, f, L + h) + h;
    } else {
      address = feldok::IAMS03(fs, f, L + h) + h;
    }
    EXPECT_EQ(fs.IERR, 0);
    // The position.
    std::int64_t r = 0;
    const bool temporary = w(cw::NWALL) == -1;
    if (nref == 0) {
      r = w(cw::NWTAB) + 1;
      w(cw::NWTAB) = r;
    } else if (nref == 1) {
      if (temporary) {
        for (std::int64_t k = w(cw::NWTAB) + 1; k < ref[0]; ++k) put_table(id, k, 0);
      }
      r = ref[0];
      w(cw::NWTAB) = std::max(w(cw::NWTAB), ref[0]);
    } else {
      w(cw::NWTAB) = std::max(w(cw::NWTAB), ref[0]);
      w(cw::NWTAB2) = std::max(w(cw::NWTAB2), ref[1]);
      if (nref == 3) w(cw::NWTAB3) = std::max(w(cw::NWTAB3), ref[2]);
      if (temporary) {
        r = ++w(cw::IDSEQ);
      } else {
        r = feldok::tables::linear_index(nref, ref[0], ref[1], ref[2], w(cw::NWALL2), w(cw::NWALL3));
      }
    }
    const std::int64_t existing = temporary ? 0 : table_at(id, r);
    if (type == 5 && existing != 0) {
      std::int64_t piece = existing, next = 0;
      while (feldok::tables::read_chain_word(rc, kResultsFile, P, piece, next) && next != 0) piece = next;
      EXPECT_TRUE(feldok::tables::write_chain_word(rc, kResultsFile, P, piece, address));
    } else {
      put_table(id, r, address);
    }
    if (type == 5) {
      EXPECT_TRUE(feldok::tables::write_chain_word(rc, kResultsFile, P, address, 0));
    }
    write_values(P, address, v);
    return address;
  }

  void write_values(std::int64_t P, std::int64_t address, const std::vector<double>& v) {
    std::int64_t ip = address;
    if (P >= 2) {
      std::vector<std::int64_t> bits;
      for (const double x : v) bits.push_back(std::bit_cast<std::int64_t>(x));
      feldok::MAWT02(fs, kResultsFile, ip, static_cast<std::int64_t>(bits.size()), bits);
    } else {
      std::vector<std::int32_t> units;
      for (const double x : v) units.push_back(std::bit_cast<std::int32_t>(static_cast<float>(x)));
      feldok::MAWS02(fs, kResultsFile, ip, static_cast<std::int64_t>(units.size()), units);
    }
    ASSERT_EQ(fs.IERR, 0);
  }

  std::int64_t table_at(std::int32_t id, std::int64_t r) {
    std::array<std::int64_t, 1> w{};
    EXPECT_TRUE(feldok::tables::read_table(rc, rc.catalogue.word(id, cw::IATAB), kResultsFile,
                                           rc.catalogue.word(id, cw::IPTAB) + r, w));
    return w[0];
  }
  void put_table(std::int32_t id, std::int64_t r, std::int64_t value) {
    const std::array<std::int64_t, 1> w{value};
    EXPECT_TRUE(feldok::tables::write_table(rc, rc.catalogue.word(id, cw::IATAB), kResultsFile,
                                            rc.catalogue.word(id, cw::IPTAB) + r, w));
  }

  // The number of free slots of the registry.
  std::int32_t free_slots() {
    std::int32_t n = 0;
    for (std::int32_t i = 1; i <= feldok::kSlots; ++i) n += rc.slots.SLOTAB(i).state == feldok::slotstate::kFree;
    return n;
  }
};

}  // namespace testsupport
