// A T-file of tests/fixtures/tfile/ placed on the direct-access results file of DirectFiles, selected as
// the input and the output, as the analysis reads it.
// The loader reads the formatted fixture record by record with the sequential reader and lays each data
// group out on MD-file 1 the way a copy into a direct-access file leaves it: one pointer table per group on
// the file, records of types 0 and 1 at the position of their first reference value, records of types 2,
// 3 and 5 (no table prepared) at their sequence number, a catalogue entry per group.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/record_reader.hpp"
#include "frame/numbers.hpp"
#include "tests/feldok/results/direct_fixture.hpp"

namespace testsupport {

class TFileFiles : public DirectFiles {
 protected:
  static constexpr std::int32_t kTFileUnit = 41;
  static constexpr std::int64_t kSpareLogicalFile = 10;

  struct Rec {
    std::string name;
    std::vector<float> q;  // values 1..NW
  };

  void SetUp() override {
    DirectFiles::SetUp();
    const std::int32_t st = select_output_as_input();
    ASSERT_TRUE(st == 0 || st == feldok::status73::kNoResultData) << st;
  }

  static std::string fixture(std::string_view name) {
    return std::string(FIXTURES_DIR) + "/tfile/" + std::string(name);
  }

  // The records of a formatted T-file as the sequential reader gives them, up to its end record.
  std::vector<Rec> read_jxt(const std::string& path) {
    platform::OpenRequest r;
    r.path = path;
    r.status = "OLD";
    r.form = platform::Form::Formatted;
    EXPECT_EQ(fc.io.open(kTFileUnit, r), 0) << path;
    const std::int64_t iin = rc.IIN;
    feldok::LogicalFile& f = rc.RESFIL(kSpareLogicalFile);
    f = feldok::LogicalFile{};
    f.number = kTFileUnit;
    f.code = feldok::kTypeFormatted;
    rc.IIN = kSpareLogicalFile;
    std::vector<Rec> out;
    for (;;) {
      std::array<char, 8> name{};
      std::vector<float> q(800);
      std::int32_t nw = 0, maxw = 800, st = 0;
      feldok::GREC73(rc, name, nw, q, maxw, st);
      // A data record comes with its group's look-up status (a predefined group without a table here).
      if (st != 0 && st != feldok::status73::kTableNotEstablished && st != feldok::status73::kUnknownGroup) {
        EXPECT_EQ(st, feldok::status73::kEndOfResultFile) << path;
        break;
      }
      std::string n(name.begin(), name.end());
      n.erase(n.find_last_not_of(' ') + 1);
      q.resize(static_cast<std::size_t>(nw));
      out.push_back({n, q});
    }
    f.release();
    rc.IIN = iin;
    EXPECT_EQ(fc.io.close(kTFileUnit), 0);
    return out;
  }

  // Lays the records out on MD-file 1 with a catalogue entry per group (names in first-appearance order).
  void place(const std::vector<Rec>& records) {
    std::vector<std::string> groups;
    for (const Rec& r : records) {
      if (std::find(groups.begin(), groups.end(), r.name) == groups.end()) groups.push_back(r.name);
    }
    for (const std::string& g : groups) {
      std::vector<const Rec*> members;
      for (const Rec& r : records) {
        if (r.name == g) members.push_back(&r);
      }
      place_group(g, members);
    }
  }

  void load(std::string_view name) { place(read_jxt(fixture(name))); }

 private:
  void place_group(const std::string& name, const std::vector<const Rec*>& members) {
    const std::int64_t n = feldok::DGRTAB.find(name);
    ASSERT_GT(n, 0) << name;
    const std::int64_t code = feldok::DGRTAB.code(n);
    const std::int32_t type = feldok::group_type(code);
    // Types 2, 3 and 5 without a prepared table are kept in sequence; the others by their reference.
    const bool in_sequence = type == 2 || type == 3 || type == 5;
    const std::int64_t nrtab = in_sequence ? 10 * type : code;
    ASSERT_TRUE(in_sequence || feldok::group_nref(code) == 1) << name;
    std::vector<std::int64_t> position;
    for (std::size_t i = 0; i < members.size(); ++i) {
      position.push_back(in_sequence ? static_cast<std::int64_t>(i + 1) : frame::nint(members[i]->q.at(1)));
    }
    const std::int64_t extent = *std::max_element(position.begin(), position.end());

    std::int64_t ifile = kResultsFile;
    const std::int64_t table = feldok::IAMI03(fs, ifile, extent);
    ASSERT_EQ(fs.IERR, 0);
    std::int64_t ip = table;
    feldok::MDCI02(fs, kResultsFile, ip, extent, 0);
    ASSERT_EQ(fs.IERR, 0);
    for (std::size_t i = 0; i < members.size(); ++i) {
      const std::vector<float>& q = members[i]->q;
      std::vector<std::int32_t> units;
      for (const float v : q) units.push_back(std::bit_cast<std::int32_t>(v));
      std::int64_t at = feldok::IAMS03(fs, ifile, static_cast<std::int64_t>(units.size()));
      ASSERT_EQ(fs.IERR, 0);
      const std::int64_t address = at;
      feldok::MAWS02(fs, kResultsFile, at, static_cast<std::int64_t>(units.size()), units);
      std::int64_t entry = table + position[i] - 1;
      const std::array<std::int64_t, 1> word{address};
      feldok::MAWI02(fs, kResultsFile, entry, 1, word);
      ASSERT_EQ(fs.IERR, 0);
    }

    feldok::DGRCAT& cat = rc.catalogue;
    ASSERT_LT(cat.NCAT, feldok::kCatalogueEntries);
    ++cat.NCAT;
    const std::int64_t idgr = feldok::catalogue_index(cat.NCAT);
    cat.clear_entry(cat.NCAT);
    cat.name(idgr) = name;
    namespace w = feldok::catword;
    cat.word(idgr, w::IPTAB) = table - 1;
    cat.word(idgr, w::NWTAB) = extent;
    cat.word(idgr, w::NWALL) = extent;
    cat.word(idgr, w::IFTAB) = kResultsFile;
    cat.word(idgr, w::NRTAB) = nrtab;
    cat.word(idgr, w::IORDER) = 1;
    rc.read_cache = 0;
    rc.write_cache = 0;
  }
};

}  // namespace testsupport
