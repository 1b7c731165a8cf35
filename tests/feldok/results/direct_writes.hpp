// The direct-access output of direct_fixture.hpp with the writers at hand and the file's contents read
// back through the library's own transfers: a group's catalogue words, its pointer-table entries, and the
// units, words and chain words of its records.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace testsupport {

class DirectWrites : public DirectFiles {
 protected:
  // ---- writing ----
  std::int32_t pres73(std::string_view name, const std::vector<float>& v, std::int32_t ndim = -1) {
    std::int32_t st = 0;
    ndim_ = ndim < 0 ? static_cast<std::int32_t>(v.size()) : ndim;
    feldok::PRES73(rc, name, static_cast<std::int32_t>(v.size()), v, ndim_, st);
    return st;
  }
  std::int32_t pres73_r(std::string_view name, const std::vector<float>& v) {
    std::int32_t st = 0;
    ndim_ = static_cast<std::int32_t>(v.size());
    feldok::PRES73_R(rc, name, static_cast<std::int32_t>(v.size()), v, ndim_, st);
    return st;
  }
  std::int32_t pres73_d(std::string_view name, const std::vector<double>& v, std::int32_t ndim = -1) {
    std::int32_t st = 0;
    ndim_ = ndim < 0 ? static_cast<std::int32_t>(v.size()) : ndim;
    feldok::PRES73_D(rc, name, static_cast<std::int32_t>(v.size()), v, ndim_, st);
    return st;
  }
  std::int32_t ptab73(std::string_view name, std::vector<std::int32_t> extents, std::int32_t code) {
    std::int32_t st = 0;
    feldok::PTAB73(rc, name, extents, code, st);
    return st;
  }
  // NDIM as the last write returned it.
  std::int32_t ndim() const { return ndim_; }

  // ---- the catalogue and the tables ----
  // The catalogue index of NAME on the output file; 0 when it has no entry there.
  std::int32_t idgr(std::string_view name) {
    std::int32_t i = 0, nref = 0, type = 0, st = 0;
    feldok::PDGR73(rc, name, i, nref, type, st);
    return st == 0 ? i : 0;
  }
  std::int64_t cat(std::string_view name, std::int32_t w) {
    const std::int32_t i = idgr(name);
    EXPECT_GT(i, 0) << name;
    return i > 0 ? rc.catalogue.word(i, w) : 0;
  }
  // The pointer-table entry of linear index r (in memory or on the file).
  std::int64_t entry(std::string_view name, std::int64_t r) {
    std::array<std::int64_t, 1> got{0};
    std::int64_t ip = cat(name, feldok::catword::IPTAB) + r;
    const std::int64_t iatab = cat(name, feldok::catword::IATAB);
    if (iatab > 0) {
      feldok::NCDR01(fs, iatab, ip, 1, got);
    } else {
      feldok::MARI02(fs, kResultsFile, ip, 1, got);
    }
    EXPECT_EQ(fs.IERR, 0);
    return got[0];
  }

  // ---- the records ----
  std::vector<std::int32_t> units(std::int64_t address, std::int64_t n) {
    std::vector<std::int32_t> u(static_cast<std::size_t>(n), 0);
    feldok::MARS02(fs, kResultsFile, address, n, u);
    EXPECT_EQ(fs.IERR, 0);
    return u;
  }
  std::vector<std::int64_t> words(std::int64_t address, std::int64_t n) {
    std::vector<std::int64_t> w(static_cast<std::size_t>(n), 0);
    feldok::MARD02(fs, kResultsFile, address, n, w);
    EXPECT_EQ(fs.IERR, 0);
    return w;
  }
  // The chain word in front of a single-precision type-5 record: its NSPI (2) units, low unit first.
  std::int64_t chain_word(std::int64_t address) {
    const auto u = units(address - 2, 2);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[0])) |
                                     (static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[1])) << 32));
  }
  std::int64_t chain_word_double(std::int64_t address) { return words(address - 1, 1)[0]; }
  void set_chain_word(std::int64_t address, std::int64_t next) {
    const auto bits = static_cast<std::uint64_t>(next);
    const std::array<std::int32_t, 2> u{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
                                        static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
    std::int64_t ip = address - 2;
    feldok::MAWS02(fs, kResultsFile, ip, 2, u);
    ASSERT_EQ(fs.IERR, 0);
  }


 public:
  // The 32-bit patterns of single-precision values, the 64-bit ones of double-precision values.
  static std::vector<std::int32_t> bits(const std::vector<float>& v) {
    std::vector<std::int32_t> b;
    for (const float x : v) b.push_back(std::bit_cast<std::int32_t>(x));
    return b;
  }
  static std::vector<std::int64_t> bits(const std::vector<double>& v) {
    std::vector<std::int64_t> b;
    for (const double x : v) b.push_back(std::bit_cast<std::int64_t>(x));
    return b;
  }
  // A text packed as the library packs it, at its own length.
  static std::vector<std::int32_t> packed(std::string text) {
    std::array<std::int32_t, 24> u{};
    std::int64_t nchar = 0, nword = 0;
    feldok::TXPK02(std::span<char>(text.data(), text.size()), nchar, u, nword, 1);
    return {u.begin(), u.begin() + nword};
  }
  static std::string padded(std::string_view text, std::size_t length) {
    std::string t(text);
    t.resize(length, ' ');
    return t;
  }
  // An integer right-aligned in `width` columns.
  static std::string field(std::int64_t v, std::size_t width) {
    std::string s = std::to_string(v);
    return std::string(width > s.size() ? width - s.size() : 0, ' ') + s;
  }

 private:
  std::int32_t ndim_ = 0;
};

}  // namespace testsupport
