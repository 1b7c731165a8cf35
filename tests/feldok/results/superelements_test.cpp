// Direct-access results files as MD-files and their superelements: the open, the restore of a
// superelement's groups from its directory, the save of a directory and the release of the catalogue.
#include "feldok/results/superelements.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_writer.hpp"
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

// A header's packed name takes two or three words (a name of at most 8 characters). A count of four is
// damage before anything of the header is taken: its report shows no header word (the words after a
// fourth name word, laid out here as a header of "GNODE", are not taken for one).
TEST_F(Superelements, Csel73RefusesAHeaderNameOfFourWords) {
  std::int64_t f = kResultsFile;
  const std::int64_t at = feldok::IAMI03(fs, f, 4 + 5 + 1 + 1);
  ASSERT_EQ(fs.IERR, 0);
  const auto units = feldok::packed_packet_name("GNODE");
  const std::vector<std::int64_t> w{4 + 256 * 8, units[1], units[2], 0x20202020, 5, 31, at + 9, 1, 1, 0, 0};
  std::int64_t ip = at;
  feldok::MAWI02(fs, kResultsFile, ip, static_cast<std::int64_t>(w.size()), w);
  ASSERT_EQ(fs.IERR, 0);
  build.superelement(7, {at});
  ASSERT_EQ(select_output_as_input(), 0);
  mark();
  std::int32_t isel = 7;
  EXPECT_EQ(csel73(isel), -7337);
  const Lines out = printed();
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[2], "     Header:         0         0         0         0         0         0");
}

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

// A header of the compatible form packs the extents of a group into one word each: 100000 x the first +
// the second for NREF 2, 1000000 x the first + 1000 x the second + the third for NREF 3. The restore
// unpacks the highest references (word 4) and the extents (word 5) into the catalogue.
struct PackedCase {
  std::string name;
  std::int64_t code, w4, w5, table;
  std::array<std::int64_t, 6> want;  // NWTAB, NWTAB2, NWTAB3, NWALL, NWALL2, NWALL3
};
class Csel73Packed : public Superelements, public testing::WithParamInterface<PackedCase> {};

TEST_P(Csel73Packed, UnpacksTheExtents) {
  const PackedCase& c = GetParam();
  const std::int64_t h = build.header(c.name, c.code, c.w4, c.w5, c.table);
  build.superelement(7, {h});
  ASSERT_EQ(select_output_as_input(), 0);
  std::int32_t isel = 7;
  ASSERT_EQ(csel73(isel), 0);
  const std::int64_t g = entry_of(c.name);
  ASSERT_GT(g, 0);
  const std::array<std::int64_t, 6> got{rc.catalogue.word(g, cw::NWTAB),  rc.catalogue.word(g, cw::NWTAB2),
                                        rc.catalogue.word(g, cw::NWTAB3), rc.catalogue.word(g, cw::NWALL),
                                        rc.catalogue.word(g, cw::NWALL2), rc.catalogue.word(g, cw::NWALL3)};
  EXPECT_EQ(got, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Csel73Packed,
    testing::Values(
        // a second reference of five digits
        PackedCase{"MYTWO", 2, 2 * 100000 + 12345, 3 * 100000 + 12346, 3 * 12346, {2, 12345, 0, 3, 12346, 0}},
        PackedCase{"MYTHREE", 3, 1000000 + 11 * 1000 + 33, 2 * 1000000 + 12 * 1000 + 34, 2 * 12 * 34,
                   {1, 11, 33, 2, 12, 34}}));

// A file whose values take two words each (precision code 2, from a "FELDOK" packet written elsewhere)
// holds no pointer-table words that this library could read.
TEST_F(Superelements, Csel73RefusesAFileOfTwoWordValues) {
  build.superelement(3, {build.header("GNODE", 31, 1, 1, 1)});
  ASSERT_EQ(select_output_as_input(), 0);
  std::int64_t& code = feldok::packet_word(fs, 1, feldok::packet::kFileCode);
  code = code / 1000 * 1000 + 2;
  std::int32_t isel = 3;
  EXPECT_EQ(csel73(isel), -7337);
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

// A packet is read as far as the file's written length reaches: a packet that ends with the file comes
// whole, one that the end of the file cuts has 0 in the units beyond it.
struct FileEndCase {
  std::int64_t beyond;  // data units of the packet behind the file's last unit
  std::array<std::int32_t, 5> data;
};
class PacketWalkAtFileEnd : public Superelements, public testing::WithParamInterface<FileEndCase> {};

TEST_P(PacketWalkAtFileEnd, IsReadAsFarAsTheFileReaches) {
  const FileEndCase& c = GetParam();
  const std::int64_t nspi = std::max<std::int64_t>(fs.NSPI, 1);
  // The name at `at`, the five data units behind it; the file ends with a whole word.
  std::int64_t at = build.end_packet() + 8;
  while ((at + 7 - c.beyond) % nspi != 0) ++at;
  const auto head = feldok::packed_packet_name("TESTPACK");
  const std::array<std::int32_t, 5> data{5, 11, 12, 13, 14};
  std::int64_t ip = at;
  feldok::MAWS02(fs, kResultsFile, ip, 3, head);
  feldok::MAWS02(fs, kResultsFile, ip, 5, data);
  ASSERT_EQ(fs.IERR, 0);
  feldok::packet_word(fs, feldok::kPacketWords * (kResultsFile - 1) + 1, feldok::packet::kWrittenLength) =
      (at + 7 - c.beyond) / nspi;
  ASSERT_EQ(feldok::written_units(fs, kResultsFile), at + 7 - c.beyond);
  feldok::PacketWalk walk(fs, kResultsFile, 1000);
  walk.continue_at(at);
  feldok::ControlPacket p;
  ASSERT_TRUE(walk.read(p));
  EXPECT_EQ(p.name, "TESTPACK");
  EXPECT_EQ(p.count, 5);
  EXPECT_EQ(p.data, c.data);
}

INSTANTIATE_TEST_SUITE_P(Ends, PacketWalkAtFileEnd,
                         testing::Values(FileEndCase{0, {5, 11, 12, 13, 14}}, FileEndCase{1, {5, 11, 12, 13, 0}},
                                         FileEndCase{2, {5, 11, 12, 0, 0}}));

// ---- saving superelements with PSEL73 ----------------------------------------------------------------------

class SavedGroups : public Superelements {
 protected:
  // A counted record (type 0 or 1) of the output file: its number of values, its reference, the rest.
  std::int32_t pres73(std::string_view name, std::vector<float> values) {
    std::int32_t ndim = static_cast<std::int32_t>(values.size()), st = -99;
    feldok::PRES73(rc, name, static_cast<std::int32_t>(values.size()), values, ndim, st);
    return st;
  }
  std::int32_t psel73(std::int32_t isel) {
    std::int32_t st = -99;
    feldok::PSEL73(rc, isel, st);
    return st;
  }
  std::int32_t ptab73(std::string_view name, std::vector<std::int32_t> extents, std::int32_t code) {
    std::int32_t st = 0;
    feldok::PTAB73(rc, name, extents, code, st);
    return st;
  }
  // The values of record NAME (references IREF) of the input file, with its status in front.
  std::vector<float> gres73(std::string_view name, std::vector<std::int32_t> iref) {
    std::vector<float> q(64, -1.0f);
    std::int32_t nw = 0, st = -99;
    feldok::GRES73(rc, name, nw, iref, static_cast<std::int32_t>(iref.size()), q, 64, st);
    q.resize(static_cast<std::size_t>(std::clamp(nw, 0, 64)));
    q.insert(q.begin(), static_cast<float>(st));
    return q;
  }
  // Three groups: AMATRIX on a temporary table, SCONCEPT on a table of three, HIERARCH.
  void write_groups() {
    ASSERT_EQ(pres73("AMATRIX", {4, 1, 10.5f, 20.25f}), 0);
    ASSERT_EQ(pres73("AMATRIX", {5, 2, 30, 40, 50}), 0);
    ASSERT_EQ(ptab73("SCONCEPT", {3}, 1), 0);
    ASSERT_EQ(pres73("SCONCEPT", {3, 3, 7}), 0);
    ASSERT_EQ(pres73("HIERARCH", {3, 1, 99}), 0);
  }
  std::vector<std::vector<float>> read_groups() {
    return {gres73("AMATRIX", {1}), gres73("AMATRIX", {2}), gres73("SCONCEPT", {3}), gres73("HIERARCH", {1})};
  }
};

// The analysis's closer saves the file under superelement 0 and a later run restores it.
TEST_F(SavedGroups, SavedUnderZeroRestoresTheSameRecords) {
  write_groups();
  ASSERT_EQ(select_output_as_input(), 0);
  const auto before = read_groups();
  for (const auto& r : before) ASSERT_EQ(r.front(), 0.0f);
  mark();
  EXPECT_EQ(psel73(0), 0);
  const Lines out = printed();
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.front(), "  ** Superelement reference   0 should not be used.     it may not be uniquely restored.");
  EXPECT_EQ(rsel73(), 0);
  EXPECT_EQ(catalogue(), (Lines{"HIERARCH"}));
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(fs.IERR, 0);
  ASSERT_EQ(open73(kResultsFile, "RESULTS", "OLD"), "RESULTS");
  std::int32_t isel = 0;
  ASSERT_EQ(csel73(isel), 0);
  EXPECT_EQ(isel, 0);
  EXPECT_EQ(read_groups(), before);
}

TEST_F(SavedGroups, SavingTheSameNumberAgainReplacesTheDirectory) {
  write_groups();
  ASSERT_EQ(psel73(2), 0);
  const std::int64_t first = rc.output().directory_header;
  ASSERT_GT(first, 0);
  // Its area: the packed name, five header words, word 0 and one position per group.
  const std::int64_t words = 3 + 5 + 1 + 3;
  rc.IPSW73 = 2;
  mark();
  EXPECT_EQ(psel73(2), 7342);
  EXPECT_TRUE(printed_line("     Superelement reference already exists, IDGR: RESULTS  IREF:       2"));
  const std::int64_t second = rc.output().directory_header;
  EXPECT_NE(second, first);
  // The old directory's area is free again: the next area of its size is handed out there.
  std::int64_t f = kResultsFile;
  EXPECT_EQ(feldok::IAMI03(fs, f, words), first);
  // The packet points at the new directory, and a restore finds it.
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(open73(kResultsFile, "RESULTS", "OLD"), "RESULTS");
  std::int32_t isel = 2;
  ASSERT_EQ(csel73(isel), 0);
  EXPECT_EQ(rc.input().directory_header, second);
  EXPECT_EQ(gres73("AMATRIX", {2}), (std::vector<float>{0, 5, 2, 30, 40, 50}));
}

TEST_F(SavedGroups, SuperelementsAreFoundByNumber) {
  ASSERT_EQ(pres73("AMATRIX", {4, 1, 1, 2}), 0);
  ASSERT_EQ(psel73(3), 0);
  // AMATRIX belongs to superelement 3 now: superelement 5 holds only the group written after it.
  ASSERT_EQ(pres73("AMDFREQ", {3, 1, 5}), 0);
  ASSERT_EQ(psel73(5), 0);
  ASSERT_EQ(rsel73(), 0);
  ASSERT_EQ(select_output_as_input(), 0);
  struct Want {
    std::int32_t isel, status, found;
    Lines names;
  };
  for (const Want& w : {Want{0, 0, 3, {"AMATRIX"}}, Want{5, 0, 5, {"AMDFREQ"}}, Want{1, 7345, 3, {"AMATRIX"}},
                        Want{4, 7345, 4, {}}}) {
    std::int32_t isel = w.isel;
    EXPECT_EQ(csel73(isel), w.status) << w.isel;
    EXPECT_EQ(isel, w.found) << w.isel;
    EXPECT_EQ(catalogue(), w.names) << w.isel;
  }
  std::int32_t isel = 0;
  ASSERT_EQ(csel73(isel), 0);
  EXPECT_EQ(gres73("AMATRIX", {1}), (std::vector<float>{0, 4, 1, 1, 2}));
}

// Each save puts a "RESULTS" packet where the "IEND" packet stood; when fewer than 10 units would be left
// in the packet space the chain goes on in new space, as large as the file's first block by its
// allocation account (2048 units), or 512 units for a file without an "ALLOCATE" packet. Every
// superelement is still found.
struct SpaceCase {
  bool with_account;
  std::int32_t saves;
  std::int32_t before_extension;  // "RESULTS" packets in the first packet space
};
class PacketSpace : public SavedGroups, public testing::WithParamInterface<SpaceCase> {};

TEST_P(PacketSpace, ManySuperelementsGoOnInNewPacketSpace) {
  const SpaceCase& c = GetParam();
  if (!c.with_account) {
    constexpr std::int64_t kAllocate = 19;  // behind "FELDOK" and "FILENAME" of RESULTS.JXD
    const auto other = feldok::packed_packet_name("ALLOCATX");
    std::int64_t ip = kAllocate;
    feldok::MAWS02(fs, kResultsFile, ip, 3, other);
    ASSERT_EQ(fs.IERR, 0);
  }
  std::vector<std::int64_t> directory;
  for (std::int32_t k = 1; k <= c.saves; ++k) {
    ASSERT_EQ(psel73(k), 0) << k;
    directory.push_back(rc.output().directory_header);
  }
  feldok::PacketWalk walk(fs, kResultsFile, 1000);
  feldok::ControlPacket p;
  std::int32_t results = 0, before = -1;
  std::int64_t extension = 0;
  while (walk.read(p) && p.name != "IEND") {
    if (p.name == "IEXT") {
      EXPECT_EQ(extension, 0);
      before = results;
      extension = walk.pointer_of(p);
      walk.continue_at(extension);
      continue;
    }
    if (p.name == "RESULTS") ++results;
    walk.step_over(p);
  }
  EXPECT_EQ(p.name, "IEND");
  EXPECT_EQ(results, c.saves);
  EXPECT_EQ(before, c.before_extension);
  EXPECT_GT(extension, 2 * 1024);  // beyond the first block
  ASSERT_EQ(select_output_as_input(), 0);
  for (const std::int32_t k : {1, c.before_extension, c.before_extension + 1, c.saves}) {
    std::int32_t isel = k;
    EXPECT_EQ(csel73(isel), 0) << k;
    EXPECT_EQ(rc.input().directory_header, directory[static_cast<std::size_t>(k - 1)]) << k;
  }
}

// The first "IEND" stands at unit 43; a save at unit u needs u + 16 + 10 - 1 within the space.
INSTANTIATE_TEST_SUITE_P(Accounts, PacketSpace,
                         testing::Values(SpaceCase{true, 260, 248}, SpaceCase{false, 70, 56}));

TEST_F(SavedGroups, Psel73EndsAWalkThatLeadsBackIntoItself) {
  const std::int64_t at = build.end_packet();
  build.packet(at, "IEXT", 0, static_cast<std::int32_t>(at), 0);
  mark();
  EXPECT_EQ(psel73(1), -7344);
  EXPECT_EQ(printed(), (Lines{"     Impossible to update file key table.",
                              " *** ERROR RETURN FROM PSEL73, ERROR FLAG = -7344"}));
}

// The record chunks of a file are handed back with its catalogue: a file opened anew under the same
// number gets all its space from its own account, so no two of its areas share a unit.
TEST_F(SavedGroups, ChunksDoNotOutliveTheirFile) {
  ASSERT_EQ(ptab73("W1PANEL", {3, 2}, 2), 0);
  ASSERT_EQ(pres73("W1PANEL", {4, 1, 1, 5}), 0);
  ASSERT_EQ(pres73("W1PANEL", {4, 2, 2, 6}), 0);
  ASSERT_EQ(rsel73(), 0);
  feldok::MACL02(fs, kResultsFile);
  ASSERT_EQ(open73(kResultsFile, "RESULTS", "NEW"), "EMPTY");
  ASSERT_EQ(ptab73("W1PANEL", {3, 2}, 2), 0);
  for (const auto& r : {std::vector<float>{4, 1, 1, 7}, {4, 1, 2, 8}, {4, 2, 1, 9}, {4, 3, 2, 10}})
    ASSERT_EQ(pres73("W1PANEL", r), 0);
  ASSERT_EQ(ptab73("SCONCEPT", {40}, 1), 0);
  ASSERT_EQ(pres73("SCONCEPT", {3, 40, 1}), 0);
  // Every area in units: the two tables with their headers, and each record.
  struct Area {
    std::int64_t from, to;  // units, the end excluded
  };
  std::vector<Area> areas;
  for (const std::string_view name : {"W1PANEL", "SCONCEPT"}) {
    const std::int64_t e = entry_of(name);
    ASSERT_GT(e, 0);
    const std::int64_t iptab = rc.catalogue.word(e, cw::IPTAB);
    const std::int64_t len = name == "W1PANEL" ? 6 : 40;
    areas.push_back({2 * (rc.catalogue.word(e, cw::IPHED) - 1) + 1, 2 * (iptab + len) + 1});
    std::vector<std::int64_t> table(static_cast<std::size_t>(len));
    std::int64_t ip = iptab + 1;
    feldok::MARI02(fs, kResultsFile, ip, len, table);
    ASSERT_EQ(fs.IERR, 0);
    for (const std::int64_t a : table)
      if (a > 0) areas.push_back({a, a + 4});
  }
  ASSERT_EQ(areas.size(), 2u + 5u);
  for (std::size_t i = 0; i < areas.size(); ++i)
    for (std::size_t j = i + 1; j < areas.size(); ++j)
      EXPECT_TRUE(areas[i].to <= areas[j].from || areas[j].to <= areas[i].from)
          << "areas " << i << " and " << j << ": " << areas[i].from << ".." << areas[i].to << " and "
          << areas[j].from << ".." << areas[j].to;
}

}  // namespace
