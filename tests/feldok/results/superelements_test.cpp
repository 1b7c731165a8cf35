// Direct-access results files as MD-files and their superelements: the open, the restore of a
// superelement's groups from its directory, the save of a directory and the release of the catalogue.
#include "feldok/results/superelements.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "tests/feldok/results/direct_fixture.hpp"
#include "tests/feldok/results/packet_builder.hpp"

namespace {

using Lines = std::vector<std::string>;
namespace cw = feldok::catword;

class Superelements : public testsupport::DirectFiles {
 protected:
  // OPEN73 with the status word given; the status word as it returns, trailing blanks cut.
  std::string open73(std::int32_t ifile, std::string_view name, std::string_view status) {
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    feldok::OPEN73(rc, ifile, "", name, ".JXD", st);
    return platform::trimmed(std::string_view(st.data(), st.size()));
  }
  std::int32_t csel73(std::int32_t& isel) {
    std::int32_t st = -99;
    feldok::CSEL73(rc, isel, st);
    return st;
  }
  std::int32_t rsel73() {
    std::int32_t st = -99;
    feldok::RSEL73(rc, st);
    return st;
  }
  // The catalogue index of NAME on MD-file `file`; 0 when it has no entry there.
  std::int64_t entry_of(std::string_view name, std::int64_t file = kResultsFile) {
    for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
      const std::int64_t idgr = feldok::catalogue_index(e);
      if (rc.catalogue.names(e) == name && rc.catalogue.word(idgr, cw::IFTAB) == file) return idgr;
    }
    return 0;
  }
  // The names of the catalogue's entries in use, in order.
  Lines catalogue() {
    Lines names;
    for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
      if (!rc.catalogue.names(e).is_blank()) names.push_back(platform::trimmed(rc.catalogue.names(e).view()));
    }
    return names;
  }
  // The first unit of MD-file `file` (the count unit of its first packet's name), read through the
  // library; IERR as the read leaves it.
  std::int64_t first_unit(std::int64_t file) {
    std::array<std::int32_t, 1> u{};
    std::int64_t ip = 1;
    feldok::MARS02(fs, file, ip, 1, u);
    return u[0];
  }

  testsupport::PacketBuilder build{fs, kResultsFile};
};

// ---- OPEN73 ------------------------------------------------------------------------------------------------

struct RefusedCase {
  std::int32_t ifile;
  std::string number_line;
};
class Open73Refused : public Superelements, public testing::WithParamInterface<RefusedCase> {};

// File number 0 would close every MD-file and the library itself; only 1..NMD are opened.
TEST_P(Open73Refused, LeavesTheOpenFilesAlone) {
  mark();
  EXPECT_EQ(open73(GetParam().ifile, "OTHER", "NEW"), "ERROR");
  EXPECT_EQ(printed(), (Lines{" Error from OPEN73: Could not open file.", " File name: OTHER.JXD",
                              GetParam().number_line}));
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(first_unit(kResultsFile), 3 + 256 * 8);  // "FELDOK" is still readable
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(rc.output_number(), kResultsFile);
}

INSTANTIATE_TEST_SUITE_P(Numbers, Open73Refused,
                         testing::Values(RefusedCase{0, " Illegal MD-file number=    0"},
                                         RefusedCase{-1, " Illegal MD-file number=   -1"},
                                         RefusedCase{3, " Illegal MD-file number=    3"}));

TEST_F(Superelements, Open73OfAMissingOldFileFailsAndResetsTheLibrary) {
  mark();
  EXPECT_EQ(open73(2, "MISSING", "OLD"), "ERROR");
  EXPECT_EQ(fs.IERR, 0);
  const Lines out = printed();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(out[out.size() - 2], " Error from OPEN73: Could not open file.");
  EXPECT_EQ(out.back(), " File name: MISSING.JXD");
  EXPECT_EQ(rc.input_number(), 0);
}

TEST_F(Superelements, Open73NewSelectsTheOutputAndOldTheInput) {
  EXPECT_EQ(open73(2, "SECOND", "NEW"), "EMPTY");
  EXPECT_EQ(rc.output_number(), 2);
  EXPECT_EQ(rc.input_number(), 0);
  feldok::MACL02(fs, 2);
  ASSERT_EQ(fs.IERR, 0);
  mark();
  // A file with nothing but its packets is empty; it is selected as the input all the same.
  EXPECT_EQ(open73(2, "SECOND", "OLD"), "RESULTS");
  const Lines out = printed();
  ASSERT_GE(out.size(), 2u);
  EXPECT_EQ(Lines(out.end() - 2, out.end()),
            (Lines{" Warning from OPEN73: Old file is empty.", " File name: SECOND.JXD"}));
  EXPECT_EQ(rc.input_number(), 2);
  EXPECT_EQ(rc.input().code, feldok::kTypeFeldok);
  EXPECT_EQ(rc.output_number(), 2);
}

// ---- CSEL73 on hand-made superelements ------------------------------------------------------------------------

class TwoSuperelements : public Superelements {
 protected:
  void SetUp() override {
    Superelements::SetUp();
    gnode = build.header("GNODE", 31, 2, 4, 4);
    hierarch = build.header("HIERARCH", 1, 1, 1, 1);
    dir3 = build.superelement(3, {gnode, 0, hierarch});
    gcoord = build.header("GCOORD", 21, 1, 3, 3);
    dir5 = build.superelement(5, {gcoord});
    ASSERT_EQ(select_output_as_input(), 0);
    mark();
  }
  std::int64_t gnode = 0, hierarch = 0, gcoord = 0, dir3 = 0, dir5 = 0;
};

TEST_F(TwoSuperelements, RestoresTheFirstSuperelementForZero) {
  std::int32_t isel = 0;
  EXPECT_EQ(csel73(isel), 0);
  EXPECT_EQ(isel, 3);
  EXPECT_EQ(catalogue(), (Lines{"GNODE", "HIERARCH"}));
  const std::int64_t e = entry_of("GNODE");
  ASSERT_GT(e, 0);
  EXPECT_EQ(rc.catalogue.word(e, cw::IPHED), gnode);
  EXPECT_EQ(rc.catalogue.word(e, cw::IPTAB), gnode + 8);
  EXPECT_EQ(rc.catalogue.word(e, cw::IPDIR), dir3 + 8 + 1);
  EXPECT_EQ(rc.catalogue.word(e, cw::ISUPEL), 3);
  EXPECT_EQ(rc.catalogue.word(e, cw::NRTAB), 31);
  EXPECT_EQ(rc.catalogue.word(e, cw::NWTAB), 2);
  EXPECT_EQ(rc.catalogue.word(e, cw::NWALL), 4);
  EXPECT_EQ(rc.catalogue.word(e, cw::IATAB), 0);
  EXPECT_EQ(rc.catalogue.word(entry_of("HIERARCH"), cw::IPDIR), dir3 + 8 + 3);
  EXPECT_EQ(rc.input().superelement, 3);
  EXPECT_EQ(rc.input().directory_header, dir3);
  // The look-up finds the restored group on the input file.
  std::int32_t idgr = 0, nref = 0, itype = 0, st = 0;
  feldok::GDGR73(rc, "GNODE", idgr, nref, itype, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(idgr, e);
  // The same superelement again changes nothing.
  EXPECT_EQ(csel73(isel), 0);
  EXPECT_EQ(catalogue(), (Lines{"GNODE", "HIERARCH"}));
}

struct SelectCase {
  std::int32_t isel;
  std::int32_t status;
  std::int32_t found;
  Lines names;
  Lines lines;
};
class Csel73Selects : public TwoSuperelements, public testing::WithParamInterface<SelectCase> {};

TEST_P(Csel73Selects, ByNumber) {
  rc.IPSW73 = 1;
  std::int32_t isel = GetParam().isel;
  EXPECT_EQ(csel73(isel), GetParam().status);
  EXPECT_EQ(isel, GetParam().found);
  EXPECT_EQ(catalogue(), GetParam().names);
  for (const std::string& l : GetParam().lines) EXPECT_TRUE(printed_line(l)) << l << testing::PrintToString(printed());
  EXPECT_EQ(rc.input().superelement, GetParam().names.empty() ? -1 : GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, Csel73Selects,
    testing::Values(SelectCase{5, 0, 5, {"GCOORD"}, {"     Pointer table header GCOORD   expanded in memory."}},
                    // 1 stands for the first superelement on the file when there is no superelement 1.
                    SelectCase{1, 7345, 3, {"GNODE", "HIERARCH"}, {"     Specified Reference not found. IREF:       1"}},
                    SelectCase{4, 7345, 4, {}, {"     Specified Reference not found. IREF:       4"}}));

TEST_F(TwoSuperelements, AnotherSuperelementReleasesAllButFilledHierarchyGroups) {
  std::int32_t isel = 3;
  ASSERT_EQ(csel73(isel), 0);
  isel = 5;
  ASSERT_EQ(csel73(isel), 0);
  // HIERARCH holds a record (NWTAB 1): it stays, with superelement 3's header; GCOORD takes the first
  // released entry.
  EXPECT_EQ(catalogue(), (Lines{"GCOORD", "HIERARCH"}));
  EXPECT_EQ(rc.catalogue.word(entry_of("HIERARCH"), cw::IPHED), hierarch);
  EXPECT_EQ(rc.catalogue.word(entry_of("GCOORD"), cw::ISUPEL), 5);
}

TEST_F(TwoSuperelements, Rsel73KeepsTheHierarchy) {
  std::int32_t isel = 3;
  ASSERT_EQ(csel73(isel), 0);
  EXPECT_EQ(rsel73(), 0);
  EXPECT_EQ(catalogue(), (Lines{"HIERARCH"}));
  EXPECT_EQ(rc.input().superelement, -1);
  EXPECT_EQ(rc.input().directory_header, 0);
  EXPECT_EQ(rc.read_cache, 0);
}

// The packets and directories are on the file: a later run opens it again and finds them.
TEST_F(TwoSuperelements, SuperelementsSurviveTheClose) {
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(open73(kResultsFile, "RESULTS", "OLD"), "RESULTS");
  std::int32_t isel = 5;
  EXPECT_EQ(csel73(isel), 0);
  EXPECT_EQ(catalogue(), (Lines{"GCOORD"}));
  EXPECT_EQ(rc.catalogue.word(entry_of("GCOORD"), cw::IPHED), gcoord);
  EXPECT_EQ(rc.catalogue.word(entry_of("GCOORD"), cw::NWALL), 3);
}

// ---- damaged directories and headers ----------------------------------------------------------------------

struct DamageCase {
  std::string what;
  std::string name;
  std::int64_t code, w4, w5, table, iptab_shift;
};
class Csel73Damaged : public Superelements, public testing::WithParamInterface<DamageCase> {};

// A header restored into the catalogue steers every later transfer of its group: one that cannot
// describe a table inside the file is refused before anything of it is used.
TEST_P(Csel73Damaged, GivesMinus7337WithTheHeader) {
  const DamageCase& c = GetParam();
  const std::int64_t h = build.header(c.name, c.code, c.w4, c.w5, c.table, {}, 0, c.iptab_shift);
  build.superelement(7, {h});
  ASSERT_EQ(select_output_as_input(), 0);
  mark();
  std::int32_t isel = 7;
  EXPECT_EQ(csel73(isel), -7337);
  const Lines out = printed();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[0], " *** Pointer table header is empty or destroyed.");
  EXPECT_EQ(out[1].substr(0, 35), "     File:   1 Pointer:" + std::string(12 - std::to_string(h).size(), ' ') +
                                      std::to_string(h));
  EXPECT_EQ(out[2].substr(0, 12), "     Header:");
  EXPECT_EQ(out[3], " *** ERROR RETURN FROM CSEL73, ERROR FLAG = -7337");
  EXPECT_EQ(rc.input().superelement, -1);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, Csel73Damaged,
    testing::Values(DamageCase{"extent of 10**9 past the file", "GNODE", 31, 1, 1000000000, 1, 0},
                    DamageCase{"table address past the end", "GNODE", 31, 1, 4, 4, 100000000},
                    DamageCase{"product above the largest table", "AMDSTIFF", 32, 0, 9999999999, 1, 0},
                    DamageCase{"highest reference above the extent", "GNODE", 31, 5, 4, 4, 0},
                    DamageCase{"negative extent", "GNODE", 31, 0, -1, 1, 0},
                    DamageCase{"NREF above 3", "GNODE", 37, 1, 1, 1, 0},
                    DamageCase{"blank name", "", 31, 1, 1, 1, 0}),
    [](const testing::TestParamInfo<DamageCase>& i) {
      std::string n;
      for (char ch : i.param.what) n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST_F(Superelements, Csel73RefusesADirectoryOfAnotherName) {
  const std::int64_t h = build.header("GNODE", 31, 1, 1, 1);
  const std::int64_t dir = build.header("XTAB", 1, 1, 1, 1, {h}, 2);
  build.add_results(2, dir);
  ASSERT_EQ(select_output_as_input(), 0);
  mark();
  std::int32_t isel = 2;
  EXPECT_EQ(csel73(isel), -7337);
  EXPECT_TRUE(printed_line("Text:XTAB"));
  EXPECT_TRUE(catalogue().empty());
}

TEST_F(Superelements, Csel73OfASequentialInputDoesNothing) {
  std::int32_t isel = 3;
  select(0, "DEFAULT", 0, "DEFAULT");
  EXPECT_EQ(csel73(isel), 0);  // no input selected
  EXPECT_EQ(isel, 3);
}

// An "IEXT" packet that leads back to itself would keep the walk going for ever.
TEST_F(Superelements, Csel73EndsAWalkThatLeadsBackIntoItself) {
  const std::int64_t at = build.end_packet();
  build.packet(at, "IEXT", 0, static_cast<std::int32_t>(at), 0);
  select(kResultsFile, "FELDOK", kResultsFile, "FELDOK");
  mark();
  std::int32_t isel = 0;
  EXPECT_EQ(csel73(isel), -7346);
  EXPECT_TRUE(printed_line(" *** ERROR RETURN FROM CSEL73, ERROR FLAG = -7346"));
}

}  // namespace
