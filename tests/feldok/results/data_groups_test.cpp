/*
 * Checks how a data group name is resolved and how text read from a byte-swapped file is put
 * right. A name is looked up in the catalogue entries of the selected files and in a fixed table
 * of predefined groups, and the look-ups for reading and for writing differ in which files count.
 * The tests fill the catalogue and select files by hand in a shared results context, then compare
 * the returned numbers, the cached entry and the printed lines. The stored mode is tested by
 * putting a value and asking for it by key. The text tests build the same record in swapped and in
 * native form and expect the repair to turn one into the other.
 */
#include "feldok/results/data_groups.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "tests/feldok/files/library_fixture.hpp"

namespace {

using feldok::DGRTAB;
using Lines = std::vector<std::string>;

// ---- DGRTAB -------------------------------------------------------------------------------------------------

struct CodeCount {
  std::int64_t code;
  int count;
};
class DGRTABCodes : public testing::TestWithParam<CodeCount> {};

TEST_P(DGRTABCodes, HoldsTheGroupsOfEachCode) {
  int n = 0;
  for (std::int64_t g = 1; g <= 200; ++g) {
    // The name must be tested too: the numbers without a group also have code 0 and would
    // otherwise be counted with the 5 real groups of that code.
    if (!DGRTAB.name(g).empty() && DGRTAB.code(g) == GetParam().code) ++n;
  }
  EXPECT_EQ(n, GetParam().count);
}

// The counts add up to 140, the number of named groups in the table, so no group has a code
// missing from this list. A group added to the table needs its count changed here and in the next
// test.
INSTANTIATE_TEST_SUITE_P(Codes, DGRTABCodes,
                         testing::Values(CodeCount{0, 5}, CodeCount{1, 22}, CodeCount{2, 5}, CodeCount{3, 8},
                                         CodeCount{20, 35}, CodeCount{21, 26}, CodeCount{22, 4}, CodeCount{31, 4},
                                         CodeCount{40, 2}, CodeCount{41, 12}, CodeCount{51, 5},
                                         CodeCount{52, 12}));

TEST(DGRTAB, HundredFortyDistinctGroupsAndTheNumbersWithout) {
  // count is the highest group number, including the numbers without a group, and not the number
  // of names.
  EXPECT_EQ(DGRTAB.count, 200);
  std::set<std::string> names;
  std::vector<std::int64_t> without;
  for (std::int64_t g = 1; g <= 200; ++g) {
    if (DGRTAB.name(g).empty()) {
      without.push_back(g);
      EXPECT_EQ(DGRTAB.code(g), 0) << g;
    } else {
      EXPECT_LE(DGRTAB.name(g).size(), 8u);
      // insert reports false in `second` when the name is already in the set, which is how a
      // duplicate is caught.
      EXPECT_TRUE(names.insert(std::string(DGRTAB.name(g))).second) << "twice: " << DGRTAB.name(g);
    }
  }
  EXPECT_EQ(names.size(), 140u);
  // The unused numbers: these four single ones and the ranges below, 60 together, which with the
  // 140 names make up the 200.
  std::vector<std::int64_t> want{44, 57, 89, 110};
  auto range = [&](std::int64_t a, std::int64_t b) {
    for (std::int64_t g = a; g <= b; ++g) want.push_back(g);
  };
  range(116, 120);
  range(125, 130);
  range(145, 150);
  range(154, 160);
  range(162, 170);
  range(176, 180);
  range(183, 200);
  std::sort(want.begin(), want.end());
  EXPECT_EQ(without, want);
}

struct Known {
  std::string_view name;
  // 0 means that the name is expected not to be found.
  std::int64_t number;
  std::int64_t code;
};
class DGRTABFind : public testing::TestWithParam<Known> {};

TEST_P(DGRTABFind, FindsNumberAndCode) {
  const Known k = GetParam();
  EXPECT_EQ(DGRTAB.find(k.name), k.number);
  // A name that isn't found has no group number, so there is no code to compare.
  if (k.number != 0) {
    EXPECT_EQ(DGRTAB.code(k.number), k.code);
  }
}

// Trailing blanks are ignored, but a leading blank, lower case, a shortened name and an extra
// letter all prevent a match. An empty or blank name must give 0 although the table has numbers
// with an empty name.
INSTANTIATE_TEST_SUITE_P(
    Names, DGRTABFind,
    testing::Values(Known{"IDENT", 1, 20}, Known{"GNODE", 5, 31}, Known{"GNODE   ", 5, 31}, Known{"DATE", 3, 40},
                    Known{"AMDDISP", 121, 3}, Known{"HIERARCH", 101, 1}, Known{"TDFATDAM", 182, 41},
                    Known{"BNLOAX", 77, 52}, Known{"RVFATDAM", 181, 2}, Known{"gnode", 0, 0},
                    Known{"GNODEX", 0, 0}, Known{"GNOD", 0, 0}, Known{" GNODE", 0, 0}, Known{"G", 0, 0},
                    Known{"", 0, 0}, Known{"        ", 0, 0}));

// Every group of the table is found by its own name, blank-padded or not.
TEST(DGRTABFindAll, EveryNameFindsItsGroup) {
  for (std::int64_t n = 1; n <= feldok::kPredefinedGroups; ++n) {
    const std::string name(DGRTAB.name(n));
    if (name.empty()) continue;
    EXPECT_EQ(DGRTAB.find(name), n) << name;
    EXPECT_EQ(DGRTAB.find(name + "  "), n) << name;
  }
}

// ---- the look-ups ---------------------------------------------------------------------------------------------

struct Result {
  // The four outputs of a look-up. ISTAT is 0 when a catalogue entry answers, with IDGR its index;
  // 7309 when only the type is known, and 7331 when the name is unknown, both with IDGR 0. NREF
  // and ITYPE are the ones and tens digits of the type code: 31 gives NREF 1 and ITYPE 3.
  std::int32_t IDGR, NREF, ITYPE, ISTAT;
  bool operator==(const Result&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Result& r) {
  return o << "{IDGR " << r.IDGR << ", NREF " << r.NREF << ", ITYPE " << r.ITYPE << ", ISTAT " << r.ISTAT << "}";
}

class DataGroups : public testsupport::LibraryFixture {
 protected:
  feldok::ResultsContext rc{fs};

  // Logical file k as a selected MD-file.
  void select(std::int64_t& side, std::int64_t k, std::int64_t mdfile) {
    // `side` is rc.IIN or rc.IOUT and receives the logical number k. The MD-file number is kept in
    // RESFIL(k), so the two numbers may differ.
    rc.RESFIL(k).number = mdfile;
    rc.RESFIL(k).code = "FELDOK";
    side = k;
  }
  // Appends a catalogue entry of NAME on `file` with type code `code`; its IDGR.
  std::int64_t add(std::string_view name, std::int64_t file, std::int64_t code) {
    const std::int64_t e = ++rc.catalogue.NCAT;
    // Entry numbers and indexes are not the same: entry 1 has index 1 and entry 2 has index 19.
    // The look-ups return the index, while the caches hold the entry number.
    const std::int64_t idgr = feldok::catalogue_index(e);
    rc.catalogue.name(idgr) = name;
    rc.catalogue.word(idgr, feldok::catword::IFTAB) = file;
    rc.catalogue.word(idgr, feldok::catword::NRTAB) = code;
    return idgr;
  }
  Lines printed() {
    Lines out = lines();
    // Removes trailing blanks. For a line of blanks only, find_last_not_of gives npos, and npos +
    // 1 is 0, so the whole line is erased.
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }

  Result get(std::string_view name) {
    // No expected result contains -9, so an output that the routine doesn't set is noticed.
    Result r{-9, -9, -9, -9};
    feldok::GDGR73(rc, name, r.IDGR, r.NREF, r.ITYPE, r.ISTAT);
    return r;
  }
  Result put(std::string_view name) {
    Result r{-9, -9, -9, -9};
    feldok::PDGR73(rc, name, r.IDGR, r.NREF, r.ITYPE, r.ISTAT);
    return r;
  }
};

TEST_F(DataGroups, Gdgr73PredefinedUnknownAndTraces) {
  EXPECT_EQ(get("GNODE"), (Result{0, 1, 3, 7309}));
  EXPECT_EQ(get("XYZ"), (Result{0, 0, 0, 7331}));
  EXPECT_EQ(printed(), Lines{});  // no trace below print switch 4
  rc.IPSW73 = 4;
  get("GNODE   ");
  get("XYZ");
  EXPECT_EQ(printed(), (Lines{"     Predefined data group, IDGR: GNODE     NREF: 1  IREC: 3",
                              "     Unknown data group type, IDGR: XYZ"}));
}

TEST_F(DataGroups, Gdgr73InputEntryWinsOverOutputEntry) {
  select(rc.IIN, 1, 1);
  select(rc.IOUT, 2, 2);
  // The output entry is added first and so stands before the input entry in the catalogue. A
  // search that took the first match of either file would fail below. Codes 203 and 103 both give
  // NREF 3 and ITYPE 0, so only IDGR tells the entries apart.
  const std::int64_t on_output = add("AMDDISP", 2, 203);
  // A group established only on the output file is read back from it.
  EXPECT_EQ(get("AMDDISP"), (Result{static_cast<std::int32_t>(on_output), 3, 0, 0}));
  const std::int64_t on_input = add("AMDDISP", 1, 103);
  EXPECT_EQ(on_input, 19);
  EXPECT_EQ(get("AMDDISP"), (Result{19, 3, 0, 0}));
  rc.IPSW73 = 4;
  get("AMDDISP");
  EXPECT_EQ(printed(), Lines{"     Pointer table, IDGR: AMDDISP  IND:  19  NREF: 3  IREC: 0"});
}

TEST_F(DataGroups, Gdgr73CacheFollowsTheInputFile) {
  select(rc.IIN, 1, 1);
  add("GNODE", 1, 131);
  // The same name and code on MD-file 2, so that only the index shows which file answered.
  const std::int64_t second = add("GNODE", 2, 131);
  EXPECT_EQ(get("GNODE").IDGR, 1);
  EXPECT_EQ(rc.read_cache, 1);
  // Another input file: the cached entry is of the old file and must not answer.
  rc.RESFIL(1).number = 2;
  EXPECT_EQ(get("GNODE").IDGR, second);
  // A released entry does not answer from the cache either.
  rc.catalogue.clear_entry(2);
  EXPECT_EQ(get("GNODE"), (Result{0, 1, 3, 7309}));
}

TEST_F(DataGroups, Gdgr73WithoutSelectionFindsNoEntry) {
  // A released entry has file 0 and a blank name; no selected file means no entry counts.
  rc.catalogue.NCAT = 1;
  EXPECT_EQ(get(""), (Result{0, 0, 0, 7331}));
  // The name matches this time, but the entry is on file 0, which must not pass for a selected
  // file.
  add("PTAB", 0, 1);
  EXPECT_EQ(get("PTAB"), (Result{0, 0, 0, 7331}));
}

TEST_F(DataGroups, Pdgr73CountsOnlyTheOutputFile) {
  select(rc.IIN, 1, 1);
  select(rc.IOUT, 2, 2);
  add("MYGROUP", 1, 152);
  // The later of the two foreign entries decides: code 121 gives NREF 1 and ITYPE 2, where 152
  // would have given 2 and 5.
  add("MYGROUP", 3, 121);
  // Known only from other files, not predefined: the last such entry's code, IDGR 0, 7309.
  EXPECT_EQ(put("MYGROUP"), (Result{0, 1, 2, 7309}));
  // DGRTAB answers before an entry of another file.
  add("GNODE", 1, 203);
  // Code 203 of the foreign entry would give NREF 3 and ITYPE 0. The expected 1 and 3 come from
  // the table's code 31.
  EXPECT_EQ(put("GNODE"), (Result{0, 1, 3, 7309}));
  const std::int64_t mine = add("MYGROUP", 2, 243);
  EXPECT_EQ(put("MYGROUP"), (Result{static_cast<std::int32_t>(mine), 3, 4, 0}));
  // PDGR73 remembers its entry in a cache of its own and leaves the one for reading at 0.
  EXPECT_EQ(rc.write_cache, feldok::catalogue_entry(mine));
  EXPECT_EQ(rc.read_cache, 0);
  EXPECT_EQ(put("NOSUCH"), (Result{0, 0, 0, 7331}));
  EXPECT_EQ(printed(), Lines{});
}

TEST_F(DataGroups, Pdgr73BlankNameIsReportedWhateverThePrintSwitch) {
  select(rc.IOUT, 1, 1);
  rc.IPSW73 = -1;
  EXPECT_EQ(put("        "), (Result{0, 0, 0, 7331}));
  rc.IPSW73 = 4;
  put("");
  // The first line is from the call with print switch -1. The call with switch 4 adds the second,
  // and also the trace of an unknown group.
  EXPECT_EQ(printed(), (Lines{"     Data group name is blank, IDGR:", "     Data group name is blank, IDGR:",
                              "     Unknown data group type, IDGR:"}));
}

// ---- SMOD73 ---------------------------------------------------------------------------------------------------

struct ModeCase {
  std::int64_t stored;
  std::string_view key;
  // -1 means that the stored mode includes what the key asks for, 0 that it doesn't.
  std::int32_t want;
};
class SMOD73Keys : public DataGroups, public testing::WithParamInterface<ModeCase> {};

TEST_P(SMOD73Keys, AnswersByStoredMode) {
  const ModeCase c = GetParam();
  std::int64_t mode = c.stored;
  EXPECT_EQ(feldok::SMOD73(rc, "PUT", "", mode), 0);
  // Overwritten before the GET, so that the value compared below must come from the context and
  // not from the PUT call.
  mode = -7;
  EXPECT_EQ(feldok::SMOD73(rc, "GET", c.key, mode), c.want);
  // A known key returns the stored mode even when the answer is 0, as for mode 6 with "SPLIT". An
  // unknown key returns mode 0.
  const bool known_key = c.key == "SPLIT" || c.key == "SPLIT+SUPER" || c.key == "SPLIT+SUPER+MATRIX" ||
                         c.key == "MATRIX" || c.key == "SPLIT+MATRIX";
  EXPECT_EQ(mode, known_key ? c.stored : 0);
}

// Modes 1, 2 and 3 are shown to answer to SPLIT, SPLIT+SUPER and MATRIX. Mode 4 combines SPLIT and
// MATRIX and answers to either or both, but not to SPLIT+SUPER; mode 5 also covers the keys with
// SUPER. Keys must match exactly, so "SPLITS" and "split" give 0.
INSTANTIATE_TEST_SUITE_P(
    Modes, SMOD73Keys,
    testing::Values(ModeCase{0, "SPLIT", 0}, ModeCase{0, "MATRIX", 0}, ModeCase{1, "SPLIT", -1},
                    ModeCase{1, "SPLIT+SUPER", 0}, ModeCase{2, "SPLIT+SUPER", -1}, ModeCase{3, "MATRIX", -1},
                    ModeCase{3, "SPLIT", 0}, ModeCase{4, "SPLIT", -1}, ModeCase{4, "MATRIX", -1},
                    ModeCase{4, "SPLIT+MATRIX", -1}, ModeCase{4, "SPLIT+SUPER", 0},
                    ModeCase{4, "SPLIT+SUPER+MATRIX", 0}, ModeCase{5, "SPLIT+SUPER+MATRIX", -1},
                    ModeCase{5, "SPLIT+MATRIX", -1}, ModeCase{5, "SPLIT+SUPER", -1},
                    ModeCase{6, "SPLIT", 0}, ModeCase{4, "SPLITS", 0}, ModeCase{4, "split", 0}));

TEST_F(DataGroups, Smod73StartsAtZeroAndIgnoresOtherOperations) {
  std::int64_t mode = 99;
  EXPECT_EQ(feldok::SMOD73(rc, "GET", "SPLIT", mode), 0);
  EXPECT_EQ(mode, 0);
  mode = 4;
  // "SET" is not an operation of SMOD73: the caller's 4 is neither stored nor replaced.
  EXPECT_EQ(feldok::SMOD73(rc, "SET", "SPLIT", mode), 0);
  EXPECT_EQ(mode, 4);
  EXPECT_EQ(rc.storage_mode, 0);
}

// ---- TXRP73 ---------------------------------------------------------------------------------------------------

// The units of a packed text as a swapped file delivers them: the count in order, each character unit
// with its four characters reversed. A unit holds its first character in its low byte, whatever the
// machine.
std::vector<std::int32_t> packed(std::string_view text, bool swapped) {
  const auto nchar = static_cast<std::int32_t>(text.size());
  // The number of units including the count unit itself. "PILE 7" has 6 characters: 5 / 4 + 2 = 3,
  // one count unit and two character units. The count unit is then 3 + 256 * 6 = 1539.
  const std::int32_t nword = (nchar - 1) / 4 + 2;
  std::vector<std::int32_t> u{nword + 256 * nchar};
  std::string padded(text);
  padded.resize(static_cast<std::size_t>(4 * (nword - 1)), ' ');
  for (std::int32_t j = 0; j + 1 < nword; ++j) {
    char c[4];
    std::memcpy(c, padded.data() + 4 * j, 4);
    if (swapped) std::swap(c[0], c[3]), std::swap(c[1], c[2]);
    std::uint32_t v = 0;
    // Starts with the last character so that c[0] ends in the low byte. Shifting instead of
    // copying the bytes gives the same value on any machine.
    for (int k = 3; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(c[k]);
    u.push_back(static_cast<std::int32_t>(v));
  }
  return u;
}

// The lead units stand for the numbers before the first text. Their known values show whether a
// repair began too early, and `lead` must fit the group: 5 for TEXT and DATE, 4 for TDNODE.
std::vector<std::int32_t> record(std::size_t lead, const std::vector<std::string_view>& texts, bool swapped) {
  std::vector<std::int32_t> r;
  for (std::size_t k = 0; k < lead; ++k) r.push_back(static_cast<std::int32_t>(1000 + k));
  for (auto t : texts) {
    auto p = packed(t, swapped);
    r.insert(r.end(), p.begin(), p.end());
  }
  return r;
}

class TXRP73Repair : public DataGroups {
 protected:
  static constexpr std::int64_t kFile = 1;
  // A test has to call this before a repair is expected. Without it the file counts as native and
  // the record is left as it is.
  void swapped_file() { fs.byte_order.mode(static_cast<std::int32_t>(kFile)) = feldok::kSwapDetected; }
  // Passes the whole record length as NW. A test that needs a smaller NW calls TXRP73 itself.
  void repair(std::string_view name, std::vector<std::int32_t>& r) {
    feldok::TXRP73(rc, name, kFile, r, static_cast<std::int32_t>(r.size()));
  }
};

TEST_F(TXRP73Repair, NativeFileIsLeftAlone) {
  // The text is packed as swapped although the file is not marked so, because a repair done by
  // mistake would then change it.
  auto r = record(5, {"HEADING OF THE RUN"}, true);
  const auto before = r;
  repair("TEXT", r);
  EXPECT_EQ(r, before);
}

TEST_F(TXRP73Repair, TextFromUnitSixNameGroupFromUnitFiveOthersNot) {
  swapped_file();
  auto text = record(5, {"FIRST LINE", "SECOND, A LONGER LINE OF TEXT"}, true);
  repair("TEXT    ", text);
  EXPECT_EQ(text, record(5, {"FIRST LINE", "SECOND, A LONGER LINE OF TEXT"}, false));

  auto date = record(5, {"30-MAR-2011"}, true);
  repair("DATE", date);
  EXPECT_EQ(date, record(5, {"30-MAR-2011"}, false));

  auto names = record(4, {"NODE 1", "PILE HEAD"}, true);
  repair("TDNODE", names);
  EXPECT_EQ(names, record(4, {"NODE 1", "PILE HEAD"}, false));

  // The units look like a packed text, but GNODE isn't a group with text, so the name alone must
  // keep the repair away from them.
  auto gnode = record(5, {"ABCDEFGH"}, true);
  const auto before = gnode;
  repair("GNODE", gnode);
  EXPECT_EQ(gnode, before);
  // Twelve is also the number of groups with code 41 in the table test above.
  EXPECT_EQ(rc.type41_names.size(), 12u);
}

TEST_F(TXRP73Repair, StopsAtATextOfNoUnitsAndAtNw) {
  swapped_file();
  auto r = record(5, {"ABCD"}, true);
  r.push_back(0);  // a text of unit count 0: the rest stays as read
  // Still swapped in the expected record as well: after a count of 0 there is no way to tell where
  // another text would begin.
  const auto rest = packed("EFGH", true);
  r.insert(r.end(), rest.begin(), rest.end());
  repair("TEXT", r);
  auto want = record(5, {"ABCD"}, false);
  want.push_back(0);
  want.insert(want.end(), rest.begin(), rest.end());
  EXPECT_EQ(r, want);

  // A text running past NW is repaired up to NW and no further.
  auto cut = record(5, {"ABCDEFGHIJKL"}, true);
  const auto whole = record(5, {"ABCDEFGHIJKL"}, false);
  // The 12 characters take 4 units, at indexes 5 to 8. NW 7 covers indexes 0 to 6, so the count
  // and "ABCD" are in order afterwards, while "EFGH" at index 7 stays swapped.
  feldok::TXRP73(rc, "TEXT", kFile, std::span<std::int32_t>(cut), 7);
  EXPECT_EQ(cut[5], whole[5]);
  EXPECT_EQ(cut[6], whole[6]);
  EXPECT_NE(cut[7], whole[7]);
}

TEST_F(TXRP73Repair, FloatFormRepairsTheBitPatterns) {
  swapped_file();
  const auto units = record(5, {"PILE 7"}, true);
  std::vector<float> values(units.size());
  // Copied as bytes both here and on the way back. Converting the integers to float by value would
  // change the bit patterns that hold the characters.
  std::memcpy(values.data(), units.data(), units.size() * 4);
  feldok::TXTFIX(rc, "TEXT", kFile, values, static_cast<std::int32_t>(values.size()));
  std::vector<std::int32_t> back(values.size());
  std::memcpy(back.data(), values.data(), values.size() * 4);
  EXPECT_EQ(back, record(5, {"PILE 7"}, false));
}

}  // namespace
