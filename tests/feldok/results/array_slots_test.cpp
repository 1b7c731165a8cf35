// The slot operations on a registry set up as the toolkit start does for 50 arrays: 1-9 free, 10 and 45-50
// the toolkit's, 11-44 the library's, 51-99 never opened.
#include "feldok/results/array_slots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/frame_context.hpp"

namespace {

using feldok::SlotEntry;
namespace st = feldok::slotstate;

// Owner and text are plain strings of free length here. The registry keeps 6 characters of owner
// and 50 of text, so a case can hand over a longer or shorter string and see what is kept.
struct Slot {
  std::int32_t number, state;
  std::string owner, text;
};

// Each test gets a newly set up registry. The helpers write and read the entries directly, so the
// state before a call and the check after it don't depend on the slot routines being tested.
class Registry : public testing::Test {
 protected:
  Registry() : fs(fc), rc(fs) { feldok::set_up_slots(rc, 50); }

  // Stores the state without any check. That allows entries the routines would not leave behind,
  // such as a free slot that still carries an owner and a text.
  void put(const Slot& s) {
    SlotEntry& e = rc.slots.SLOTAB(s.number);
    e.state = s.state;
    e.owner = s.owner;
    e.text = s.text;
  }
  void expect(const Slot& s) {
    const SlotEntry& e = rc.slots.SLOTAB(s.number);
    EXPECT_EQ(e.state, s.state) << "slot " << s.number;
    EXPECT_EQ(e.owner, s.owner) << "slot " << s.number;
    EXPECT_EQ(e.text, s.text) << "slot " << s.number;
  }
  // A copy of the whole registry, to show that nothing else changed.
  std::vector<std::string> snapshot() const {
    // Element i - 1 describes slot i, so a test that changes one expected entry has to index with
    // the slot number less one.
    std::vector<std::string> out;
    for (std::int32_t i = 1; i <= feldok::kSlots; ++i) {
      const SlotEntry& e = rc.slots.SLOTAB(i);
      out.push_back(std::to_string(e.state) + "|" + std::string(e.owner.view()) + "|" + std::string(e.text.view()));
    }
    return out;
  }

  // The order of these three members matters: fs is built from fc and rc from fs, and members are
  // constructed in the order of declaration.
  frame::FrameContext fc;
  feldok::FileSystemContext fs;
  feldok::ResultsContext rc;
};

// What RELSLT must leave in slot 3. "<NONE>" fills the 6 owner characters exactly.
const Slot kFree3{3, st::kFree, "<NONE>", "FREE"};

// ---- RELSLT -------------------------------------------------------------------------------------------------

struct ReleaseCase {
  const char* what;
  std::vector<Slot> before;
  // islot is a slot number, or -1 to release every slot in use. The expected ierr is 0 for a
  // release, 1 for a single slot that was free or never opened, -1 for a number outside 1 to 99
  // and -2 for an internal slot.
  std::int32_t islot, ierr;
  std::vector<Slot> after;  // every other slot unchanged
};
// The fixture has the name of the routine it tests, so inside the tests the routine must be called
// with its namespace, feldok::RELSLT.
class RELSLT : public Registry, public testing::WithParamInterface<ReleaseCase> {};

TEST_P(RELSLT, ReleasesBySlotState) {
  const ReleaseCase& c = GetParam();
  for (const Slot& s : c.before) put(s);
  // Taken after the preparation and before the call. Only the slots listed in `after` are then
  // replaced, so a change to any other slot makes the final comparison fail.
  std::vector<std::string> want = snapshot();
  for (const Slot& s : c.after) {
    // Building the expected owner and text through FixedText of the registry's widths pads or cuts
    // them as the stored ones are, so that the strings compare equal.
    want[static_cast<std::size_t>(s.number - 1)] = std::to_string(s.state) + "|" +
                                                   std::string(platform::FixedText<6>(s.owner).view()) + "|" +
                                                   std::string(platform::FixedText<50>(s.text).view());
  }
  // No case expects 99, so a call that doesn't set ierr is noticed.
  std::int32_t ierr = 99;
  feldok::RELSLT(rc, c.islot, ierr);
  EXPECT_EQ(ierr, c.ierr) << c.what;
  EXPECT_EQ(snapshot(), want) << c.what;
}

// Releasing one slot and releasing all differ for a free slot: by number, slot 3 with "JUNK" is
// rewritten as "<NONE>" and "FREE", while -1 passes over slot 4 and leaves "ODD" in place. Slot 70
// shows that -1 also reaches slots above the 50 of the start.
INSTANTIATE_TEST_SUITE_P(
    Cases, RELSLT,
    testing::Values(
        ReleaseCase{"in use", {{3, st::kInUse, "PTAB73", "POINTER TABLE AMDDISP"}}, 3, 0, {kFree3}},
        ReleaseCase{"free slot rewritten as free", {{3, st::kFree, "XY", "JUNK"}}, 3, 1, {kFree3}},
        ReleaseCase{"never opened joins the free slots", {}, 60, 1, {{60, st::kFree, "<NONE>", "FREE"}}},
        ReleaseCase{"internal of the toolkit", {}, 45, -2, {}},
        ReleaseCase{"internal of the library", {}, 11, -2, {}},
        ReleaseCase{"slot 0", {}, 0, -1, {}},
        ReleaseCase{"in use, the last slot", {{99, st::kInUse, "USER", "LAST"}}, 99, 0,
                    {{99, st::kFree, "<NONE>", "FREE"}}},
        ReleaseCase{"slot 100", {}, 100, -1, {}},
        ReleaseCase{"slot -2", {}, -2, -1, {}},
        ReleaseCase{"all in use, none taken", {}, -1, 0, {}},
        ReleaseCase{"all in use",
                    {{2, st::kInUse, "PTAB73", "POINTER TABLE A"}, {9, st::kInUse, "USER", "MINE"},
                     {70, st::kInUse, "LATE", "TAKEN AFTER A RELEASE"}, {4, st::kFree, "ODD", "NOT REWRITTEN"}},
                    -1,
                    0,
                    {{2, st::kFree, "<NONE>", "FREE"}, {9, st::kFree, "<NONE>", "FREE"},
                     {70, st::kFree, "<NONE>", "FREE"}}}));

// ---- NEWSLT -------------------------------------------------------------------------------------------------

struct TakeCase {
  const char* what;
  std::vector<std::int32_t> taken_before;  // slots set in use first
  bool fill_all;                           // every free slot in use first
  std::string name, text;
  std::int32_t ierr, islot;
  // What the slot holds after the name and text were cut or padded. Both are ignored when the case
  // expects an error.
  std::string owner_kept, text_kept;
};
class NEWSLT : public Registry, public testing::WithParamInterface<TakeCase> {};

TEST_P(NEWSLT, TakesTheLowestFreeSlot) {
  const TakeCase& c = GetParam();
  for (std::int32_t i : c.taken_before) put({i, st::kInUse, "OTHER", "X"});
  // Only slots in state free are changed, so the internal and never-opened ones keep their states,
  // and NEWSLT has to pass over them by itself.
  if (c.fill_all) {
    for (std::int32_t i = 1; i <= feldok::kSlots; ++i) {
      if (rc.slots.SLOTAB(i).state == st::kFree) put({i, st::kInUse, "OTHER", "X"});
    }
  }
  const auto before = snapshot();
  // -77 is no slot number. The case without a free slot expects it back, which shows that NEWSLT
  // leaves ISLOT alone when it fails.
  std::int32_t islot = -77, ierr = 99;
  feldok::NEWSLT(rc, c.name, c.text, islot, ierr);
  EXPECT_EQ(ierr, c.ierr) << c.what;
  EXPECT_EQ(islot, c.islot) << c.what;
  if (c.ierr == 0) {
    expect({c.islot, st::kInUse, c.owner_kept, c.text_kept});
  } else {
    EXPECT_EQ(snapshot(), before) << c.what;
  }
}

// Ten characters more than a slot's text can hold.
const std::string k60(60, 'T');

INSTANTIATE_TEST_SUITE_P(
    Cases, NEWSLT,
    testing::Values(
        TakeCase{"first free", {}, false, "PTAB73", "POINTER TABLE AMDDISP", 0, 1, "PTAB73", "POINTER TABLE AMDDISP"},
        TakeCase{"gap below", {1, 2, 4}, false, "PTAB73", "T", 0, 3, "PTAB73", "T"},
        TakeCase{"owner cut to 6", {}, false, "PTAB73XYZ", "T", 0, 1, "PTAB73", "T"},
        TakeCase{"short owner padded", {}, false, "AB", "T", 0, 1, "AB    ", "T"},
        TakeCase{"text cut to 50", {}, false, "AB", k60, 0, 1, "AB", k60.substr(0, 50)},
        // With every free slot in use, the internal and never-opened ones are still not taken.
        TakeCase{"all in use", {}, true, "AB", "T", -1, -77, "", ""}));

// The release of 75, which was never opened, answers 1 but still makes the slot free. With 1 to 9
// in use it is then the lowest free slot, so NEWSLT must search past the 50 of the start.
TEST_F(Registry, NewsltTakesASlotBeyondTheStartOnceItWasReleased) {
  for (std::int32_t i = 1; i <= 9; ++i) put({i, st::kInUse, "OTHER", "X"});
  std::int32_t islot = 0, ierr = 0;
  feldok::RELSLT(rc, 75, ierr);
  ASSERT_EQ(ierr, 1);
  feldok::NEWSLT(rc, "ME", "NOW", islot, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(islot, 75);
}

// ---- FNDSLT -------------------------------------------------------------------------------------------------

struct FindCase {
  const char* what;
  std::vector<Slot> in_use;
  std::string name;
  // Both input and output: the leading text to look for, then on success the slot's text cut or
  // blank-padded to the same length. When nothing is found it stays as given.
  std::string text;  // the caller's text with its length
  // The slot to start from and the last slot found. An islot outside 1 to 99 makes the search
  // start after lastsl instead.
  std::int32_t islot, lastsl;
  std::int32_t ierr, islot_out, lastsl_out;
  std::string text_out;
};
class FNDSLT : public Registry, public testing::WithParamInterface<FindCase> {};

TEST_P(FNDSLT, FindsByOwnerAndLeadingText) {
  const FindCase& c = GetParam();
  for (const Slot& s : c.in_use) put(s);
  // Set directly, so that a case can choose where a search without a valid start slot begins.
  rc.slots.LASTSL = c.lastsl;
  std::string text = c.text;
  std::int32_t islot = c.islot, ierr = 99;
  feldok::FNDSLT(rc, c.name, text, islot, ierr);
  EXPECT_EQ(ierr, c.ierr) << c.what;
  EXPECT_EQ(islot, c.islot_out) << c.what;
  EXPECT_EQ(rc.slots.LASTSL, c.lastsl_out) << c.what;
  EXPECT_EQ(text, c.text_out) << c.what;
}

// Both tables have the same owner and begin with "POINTER TABLE", so a search that fits both is
// decided by its starting point alone.
const Slot kTab3{3, st::kInUse, "PTAB73", "POINTER TABLE AMDDISP"};
const Slot kTab7{7, st::kInUse, "PTAB73", "POINTER TABLE RVNODDIS"};
// Pads with blanks up to n characters, and cuts if the text is longer.
std::string padded(std::string t, std::size_t n) {
  t.resize(n, ' ');
  return t;
}

// Two traces of the starting point: islot 0 with lastsl 3 starts at 4 and finds 7, and islot -4
// with lastsl 7 starts at 8, wraps round and finds 3. Trailing blanks of the name and text don't
// count, but any other extra character prevents a match. A search that fails leaves islot and
// lastsl as they were, as 4 and 2 in the "other owner" case.
INSTANTIATE_TEST_SUITE_P(
    Cases, FNDSLT,
    testing::Values(
        FindCase{"leading text, whole text returned", {kTab3}, "PTAB73", padded("POINTER TABLE", 50), 0, 0, 0, 3, 3,
                 padded("POINTER TABLE AMDDISP", 50)},
        FindCase{"returned text cut to the caller's", {kTab3}, "PTAB73", "POINTER TABLE AMD", 0, 0, 0, 3, 3,
                 "POINTER TABLE AMD"},
        FindCase{"all-blank text matches any", {kTab3}, "PTAB73", "    ", 0, 0, 0, 3, 3, "POIN"},
        FindCase{"found after the search wraps round", {kTab3}, "PTAB73", "POINTER", 5, 0, 0, 3, 3, "POINTER"},
        FindCase{"given slot tried first", {kTab3, kTab7}, "PTAB73", "POINTER", 7, 0, 0, 7, 7, "POINTER"},
        FindCase{"given slot is the only one", {kTab3}, "PTAB73", "POINTER", 3, 0, 0, 3, 3, "POINTER"},
        FindCase{"out of range starts after the last found", {kTab3, kTab7}, "PTAB73", "POINTER", 0, 3, 0, 7, 7,
                 "POINTER"},
        FindCase{"negative start too", {kTab3, kTab7}, "PTAB73", "POINTER", -4, 7, 0, 3, 3, "POINTER"},
        FindCase{"last found 99 searches 1..99", {kTab7}, "PTAB73", "POINTER", 100, 99, 0, 7, 7, "POINTER"},
        FindCase{"text not leading", {kTab3}, "PTAB73", "TABLE", 0, 0, 1, 0, 0, "TABLE"},
        FindCase{"text longer than the slot's", {kTab3}, "PTAB73", "POINTER TABLE AMDDISPX", 0, 0, 1, 0, 0,
                 "POINTER TABLE AMDDISPX"},
        FindCase{"other owner", {kTab3}, "PTCL73", "POINTER", 4, 2, 1, 4, 2, "POINTER"},
        FindCase{"owner padded to the longer length", {kTab3}, "PTAB73   ", "POINTER", 0, 0, 0, 3, 3, "POINTER"},
        FindCase{"owner longer than 6 finds nothing", {kTab3}, "PTAB73X", "POINTER", 0, 0, 1, 0, 0, "POINTER"},
        FindCase{"free slot with that text", {{3, st::kFree, "PTAB73", "POINTER TABLE"}}, "PTAB73", "POINTER", 0, 0, 1,
                 0, 0, "POINTER"},
        FindCase{"internal slot with that text", {{10, st::kInternal, "JXTTOL", "INTERNAL PLIDKIT ARRAY"}}, "JXTTOL",
                 "INTERNAL", 0, 0, 1, 0, 0, "INTERNAL"}));

// The calls continue from one another through LASTSL: 2, then 5 because slot 4 has another owner,
// then 60, then round to 2 again.
TEST_F(Registry, FndsltWithSlotZeroVisitsTheMatchingSlotsInTurn) {
  for (std::int32_t i : {2, 5, 60}) put({i, st::kInUse, "PTAB73", "POINTER TABLE X"});
  put({4, st::kInUse, "OTHER", "POINTER TABLE X"});
  std::vector<std::int32_t> found;
  for (int k = 0; k < 4; ++k) {
    std::string text = "POINTER TABLE";
    // islot must be set back to 0 for each call. FNDSLT returns the found slot in it, and a valid
    // number is tried first, so the same slot would be found again.
    std::int32_t islot = 0, ierr = 99;
    feldok::FNDSLT(rc, "PTAB73", text, islot, ierr);
    ASSERT_EQ(ierr, 0);
    found.push_back(islot);
  }
  EXPECT_EQ(found, (std::vector<std::int32_t>{2, 5, 60, 2}));
}

// A long owner name is cut when the slot is taken, so looking it up by the same long name finds nothing.
TEST_F(Registry, LongOwnerTakenIsNotFoundByItsLongName) {
  std::int32_t islot = 0, ierr = 0;
  feldok::NEWSLT(rc, "PTAB73XY", "POINTER TABLE SCONCEPT", islot, ierr);
  ASSERT_EQ(ierr, 0);
  std::string text = "POINTER";
  std::int32_t found = 0;
  // The slot kept only "PTAB73", while the search compares all eight characters of the name, so
  // its "X" meets a blank.
  feldok::FNDSLT(rc, "PTAB73XY", text, found, ierr);
  EXPECT_EQ(ierr, 1);
  feldok::FNDSLT(rc, "PTAB73", text, found, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(found, islot);
}

// ---- TOLVRS -------------------------------------------------------------------------------------------------

struct VersionCase {
  // The length given to all six strings. TOLVRS fits its values to the caller's lengths and
  // doesn't change them.
  std::size_t length;
  std::array<std::string, 6> want;
};
class TOLVRS : public testing::TestWithParam<VersionCase> {};

TEST_P(TOLVRS, FillsEveryFieldPaddedOrCut) {
  const std::size_t n = GetParam().length;
  std::array<std::string, 6> f;
  // Filled with a character that no expected value contains, so a field left unwritten shows up,
  // including the two that must come back blank.
  for (auto& s : f) s.assign(n, '#');
  feldok::TOLVRS(f[0], f[1], f[2], f[3], f[4], f[5]);
  EXPECT_EQ(f, GetParam().want);
}

// The lengths are chosen for cutting and padding: 1 leaves first characters only, 11 cuts the
// second field within a word and drops the time of day from the last, and 30 is long enough to pad
// every field.
INSTANTIATE_TEST_SUITE_P(
    Lengths, TOLVRS,
    testing::Values(
        VersionCase{1, {"P", "Q", "D", " ", " ", "3"}},
        VersionCase{11, {"PLIDKIT    ", "Quaro Inter", "D8.3-07    ", std::string(11, ' '), std::string(11, ' '),
                         "30-MAR-2011"}},
        VersionCase{30, {padded("PLIDKIT", 30), padded("Quaro Interface File Toolkit", 30), padded("D8.3-07", 30),
                         std::string(30, ' '), std::string(30, ' '), padded("30-MAR-2011 11:03", 30)}}));

}  // namespace
