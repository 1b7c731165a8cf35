// The toolkit start: version line, slot maps, MD-file table, the quiet start and failed starts.
#include "feldok/results/toolkit_start.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/system_start.hpp"
#include "feldok/results/array_slots.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/messages.hpp"
#include "frame/stores.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace {

using feldok::ResultsContext;

// The message log has a unit apart from the fixture's print unit and from IW, so a test can tell
// from the unit alone which stream a line went to.
constexpr std::int32_t kMessageUnit = 28;
constexpr std::int32_t kLaterUnit = 31;  // IW after the start, on a file of its own

// Holds one results context on the fixture's library state and calls JXTTOL through start(). Each
// test gets a fresh object, so a start, good or failed, cannot reach the next test; repeated calls
// are tested inside one test body.
class ToolkitStart : public testsupport::StartFixture {
 protected:
  // The base class is constructed before the members, so fs already exists when it is handed to
  // rc.
  ToolkitStart() : rc(fs) {}

  // The base set-up comes first, then both files are opened, and last the message output is
  // pointed at its unit. The version line and the refusal texts are read back from there by log().
  void SetUp() override {
    StartFixture::SetUp();
    open_print_file(kMessageUnit, "MESSAGES.LIS");
    open_print_file(kLaterUnit, "LATER.LIS");
    frame::MESSAG(fc, kMessageUnit, 5, 5);
  }

  // JXTTOL with IW on its own file, IWSTART on the fixture's print unit (or -1), units 20/21 and the
  // given MD-file units; the IERR it returns.
  std::int32_t start(std::int32_t narr, std::vector<std::int32_t> md, std::int32_t ierr = 0,
                     std::int32_t iwstart = kPrintUnit) {
    // NARR is a member rather than a local so that a test can read what the call left in it: a
    // count of 10 comes back as 30. The status goes in through ierr and comes out of the same
    // variable, which lets a test pass a non-zero one.
    std::int32_t iw = kLaterUnit, nmd = static_cast<std::int32_t>(md.size());
    std::array<std::int32_t, 2> cd{20, 21};
    NARR = narr;
    feldok::JXTTOL(rc, iw, iwstart, NARR, cd, nmd, md, ierr);
    return ierr;
  }
  // Starts with 50 arrays and nmd units that are all 0, for tests where just the count matters.
  // nmd must not be negative, because the cast to size_t would turn it into a huge vector length.
  std::int32_t start_nmd(std::int32_t nmd, std::int32_t ierr = 0) {
    std::vector<std::int32_t> md(static_cast<std::size_t>(nmd), 0);
    return start(50, md, ierr);
  }

  // Message-log lines, leading and trailing blanks cut.
  std::vector<std::string> log() {
    std::vector<std::string> out;
    for (auto l : lines(kMessageUnit)) {
      // On an all-blank line find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // line is erased. The next step then works on an empty string and leaves it empty, which is
      // how a blank line becomes "".
      l.erase(l.find_last_not_of(' ') + 1);
      l.erase(0, l.find_first_not_of(' '));
      out.push_back(l);
    }
    return out;
  }

  ResultsContext rc;
  std::int32_t NARR = 0;
};

// The second entry is the blank line after the version, as log() returns it. Comparing the whole
// log with this list also shows that nothing else was written.
const std::vector<std::string> kVersionLines = {"Plidkit    version D8.3-07  30-MAR-2011", ""};

TEST_F(ToolkitStart, PrintsTheVersionLineAndABlankLineAndStartsTheLibrary) {
  ASSERT_EQ(start(50, {22, 23}), 0);
  EXPECT_EQ(log(), kVersionLines);
  // ISTC00 gives 1 after a failed start as well, so it does not tell success from failure;
  // fs.started does.
  EXPECT_EQ(feldok::ISTC00(fs), 1);
  EXPECT_TRUE(fs.started);
  EXPECT_EQ(fs.IW, kLaterUnit);
  EXPECT_EQ(fs.NCDA, 50);
  EXPECT_EQ(fs.NMDF, 2);
  std::int32_t in = 0, out = 0;
  // The output unit must now be IW, not the message unit, while the input unit is still 5.
  frame::UNITNO(fc, 2, in, out);
  EXPECT_EQ(in, 5);
  EXPECT_EQ(out, kLaterUnit);
  EXPECT_EQ(rc.toolkit.identity.name, "PLIDKIT");
  EXPECT_EQ(rc.toolkit.identity.date, "30-MAR-2011");
  EXPECT_EQ(rc.toolkit.words_per_sector, (std::vector<std::int64_t>{1, 1}));
}

// ---- slot maps --------------------------------------------------------------------------------------------

struct SlotRun {
  // An inclusive range of slots that share one state. In the tables below 0 goes with a free slot,
  // 2 with an internal array and -2 with a slot that was not opened.
  std::int32_t from, to, state;
  const char* owner;  // nullptr: never set (blank)
  const char* text;
};
// One array count, the count JXTTOL hands back, the expected map and the toolkit's own slots. The
// internal list is compared in order, so slot 10 has to come first.
struct SlotMapCase {
  std::int32_t narr, narr_after;
  std::vector<SlotRun> runs;  // covering 1..99 in order
  std::vector<std::int64_t> internal;
};

class ToolkitSlotMap : public ToolkitStart, public testing::WithParamInterface<SlotMapCase> {};

constexpr const char* kNot = "NOT OPENED";
constexpr const char* kKit = "INTERNAL PLIDKIT ARRAY";
constexpr const char* kLib = "INTERNAL FELDOK ARRAY";

TEST_P(ToolkitSlotMap, MarksFreeLibraryToolkitAndUnopenedSlots) {
  const SlotMapCase& c = GetParam();
  // The map is set up before the library starts, which refuses fewer than 10 arrays.
  const std::int32_t ierr = start(c.narr, {0, 0});
  if (c.narr >= 10) {
    EXPECT_EQ(ierr, 0);
  }
  EXPECT_EQ(NARR, c.narr_after);
  // next is the slot at which the following run must begin, so a gap or overlap in a case's table
  // fails at once. For the count 5 it goes 1, 6, 7, 11 and ends at 100, which proves that all 99
  // slots were compared.
  std::int32_t next = 1;
  for (const SlotRun& r : c.runs) {
    ASSERT_EQ(r.from, next);
    for (std::int32_t i = r.from; i <= r.to; ++i) {
      const feldok::SlotEntry& s = rc.slots.SLOTAB(i);
      EXPECT_EQ(s.state, r.state) << "slot " << i;
      EXPECT_EQ(s.owner, r.owner ? r.owner : "") << "slot " << i;
      EXPECT_EQ(s.text, r.text) << "slot " << i;
    }
    next = r.to + 1;
  }
  EXPECT_EQ(next, 100);
  EXPECT_EQ(rc.toolkit.internal_slots, c.internal);
}

// The counts sit on both sides of each change. 5 and 9 still get toolkit slots 7 to 10 beyond or
// at the edge of the count; 10 is raised to 30 but 11 stays 11; from 50 on the library takes 11 to
// 44 and the toolkit moves from 7 to 9 up to 45 to 50, keeping 10.
INSTANTIATE_TEST_SUITE_P(
    Counts, ToolkitSlotMap,
    testing::Values(
        SlotMapCase{5, 5, {{1, 5, 0, "<NONE>", "FREE"}, {6, 6, -2, nullptr, kNot}, {7, 10, 2, "JXTTOL", kKit},
                           {11, 99, -2, nullptr, kNot}}, {10, 7, 8, 9}},
        SlotMapCase{9, 9, {{1, 6, 0, "<NONE>", "FREE"}, {7, 10, 2, "JXTTOL", kKit}, {11, 99, -2, nullptr, kNot}},
                    {10, 7, 8, 9}},
        SlotMapCase{10, 30, {{1, 6, 0, "<NONE>", "FREE"}, {7, 10, 2, "JXTTOL", kKit}, {11, 30, 0, "<NONE>", "FREE"},
                             {31, 99, -2, nullptr, kNot}}, {10, 7, 8, 9}},
        SlotMapCase{11, 11, {{1, 6, 0, "<NONE>", "FREE"}, {7, 10, 2, "JXTTOL", kKit}, {11, 11, 0, "<NONE>", "FREE"},
                             {12, 99, -2, nullptr, kNot}}, {10, 7, 8, 9}},
        SlotMapCase{49, 49, {{1, 6, 0, "<NONE>", "FREE"}, {7, 10, 2, "JXTTOL", kKit}, {11, 49, 0, "<NONE>", "FREE"},
                             {50, 99, -2, nullptr, kNot}}, {10, 7, 8, 9}},
        SlotMapCase{50, 50, {{1, 9, 0, "<NONE>", "FREE"}, {10, 10, 2, "JXTTOL", kKit}, {11, 44, 2, "FELDOK", kLib},
                             {45, 50, 2, "JXTTOL", kKit}, {51, 99, -2, nullptr, kNot}}, {10, 45, 46, 47, 48, 49, 50}},
        // The registry has 99 slots: a larger count opens them all and no more.
        SlotMapCase{120, 120, {{1, 9, 0, "<NONE>", "FREE"}, {10, 10, 2, "JXTTOL", kKit}, {11, 44, 2, "FELDOK", kLib},
                               {45, 50, 2, "JXTTOL", kKit}, {51, 99, 0, "<NONE>", "FREE"}},
                    {10, 45, 46, 47, 48, 49, 50}}));

// ---- MD-file table ------------------------------------------------------------------------------------------

TEST_F(ToolkitStart, NegativeUnitReachesTheLibraryAsZeroAndIsKeptAsItsAbsoluteValue) {
  // The minus sign marks the second unit as reserve-only; both signs appear in one call so that
  // the two packets can be compared.
  ASSERT_EQ(start(50, {22, -23}), 0);
  EXPECT_EQ(rc.toolkit.NMD, 2);
  EXPECT_EQ(rc.toolkit.md_units, (std::vector<std::int64_t>{22, 23}));
  // MD-file 2's packet (base index 20) is only reserved: no file, opened later by the results layer.
  EXPECT_EQ(feldok::packet_word(fs, 20, feldok::packet::kOpenedBy), -1);
  EXPECT_EQ(feldok::packet_word(fs, 20, feldok::packet::kMaxLength), 0);
  // The first unit was positive, so the packet at base index 1 has a length. Without this contrast
  // a start that opened nothing would pass the check above.
  EXPECT_NE(feldok::packet_word(fs, 1, feldok::packet::kMaxLength), 0);
  const auto listing = lines();
  EXPECT_TRUE(std::any_of(listing.begin(), listing.end(), [](const std::string& l) {
    return l.find("MD-FILE    2 RESERVED IO PACKET") != std::string::npos;
  }));
}

// ---- the quiet start ------------------------------------------------------------------------------------------

TEST_F(ToolkitStart, IwstartMinusOneSilencesTheLibraryForTheRun) {
  // The last argument replaces the print unit by -1; the message log is not affected by it.
  ASSERT_EQ(start(50, {22, -23}, 0, -1), 0);
  EXPECT_EQ(fs.IW, kLaterUnit);
  EXPECT_EQ(fs.IPSWCD, -1);
  EXPECT_EQ(fs.IPSWMD, -1);
  EXPECT_EQ(fs.IPSWAL, -1);
  EXPECT_EQ(fs.IPSWSA, -1);
  // A file opened later through the library prints none of its notes either.
  feldok::MACL02(fs, 2);
  // A positive status left by the close is dropped so that it cannot be taken for the result of
  // the open below. A negative one is left standing.
  if (fs.IERR > 0) fs.IERR = 0;
  // The name field is 260 characters, blank-filled, and the copy adds no terminator.
  std::vector<char> name(260, ' ');
  const std::string n = "LATER.JXD";
  std::copy(n.begin(), n.end(), name.begin());
  std::array<char, 8> st{};
  platform::assign_text(st, "NEW");
  std::int64_t nws = 1;
  // Index 1 is MD-file 2, whose unit was given as -23 and is kept as 23. Opening must use this
  // absolute value.
  feldok::MAOP02(fs, 2, nws, rc.toolkit.md_units.at(1), name, st);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_TRUE(lines().empty());
  EXPECT_TRUE(lines(kLaterUnit).empty());
  // Checked again after the open, because the switch has to survive it for the rest of the run.
  EXPECT_EQ(fs.IPSWMD, -1);
}

// The counterpart of the quiet start: same arguments, but a real print unit. It shows that the
// empty listing there comes from the -1.
TEST_F(ToolkitStart, StartPrintUnitGetsTheLibraryStartWhenNotSilenced) {
  ASSERT_EQ(start(50, {22, -23}), 0);
  EXPECT_FALSE(lines().empty());
  EXPECT_TRUE(lines(kLaterUnit).empty());
  EXPECT_EQ(fs.IPSWAL, 0);
}

// ---- repeated calls -----------------------------------------------------------------------------------------

TEST_F(ToolkitStart, SecondCallAfterASuccessfulStartPrintsNothingAndChangesNothing) {
  ASSERT_EQ(start(50, {22, 23}), 0);
  std::int32_t slot = 0, ierr = 0;
  // Taking slot 1 leaves a trace in the map that a second set-up would wipe out.
  feldok::NEWSLT(rc, "PTAB73", "POINTER TABLE AMDDISP", slot, ierr);
  ASSERT_EQ(slot, 1);
  const auto printed = lines().size();
  // The arguments differ from the first call on purpose. Had they been used, slot 45 would be
  // unopened and NMD would be 1, which the checks below would catch.
  EXPECT_EQ(start(5, {0}), 0);
  EXPECT_EQ(log(), kVersionLines);
  EXPECT_EQ(lines().size(), printed);
  EXPECT_EQ(rc.slots.SLOTAB(1).state, feldok::slotstate::kInUse);
  EXPECT_EQ(rc.slots.SLOTAB(45).owner, "JXTTOL");
  EXPECT_EQ(rc.toolkit.NMD, 2);
  EXPECT_EQ(feldok::ISTC00(fs), 1);
  // An IERR passed in that is not 0 is echoed on the error-return line.
  EXPECT_EQ(start(50, {22, 23}, 7), 7);
  // The flag is right-aligned in seven characters after the equals sign, so 7 follows six blanks
  // and -1 follows five.
  EXPECT_EQ(log().back(), "** ERROR RETURN FROM JXTTOL, ERROR FLAG =      7");
}

TEST_F(ToolkitStart, TooManyMdFilesIsRefusedBeforeAnythingIsSetUp) {
  EXPECT_EQ(start_nmd(100), -1);
  EXPECT_EQ(log(), (std::vector<std::string>{
                       "Plidkit    version D8.3-07  30-MAR-2011", "",
                       "*****    PLIDKIT ACCESS IS REFUSED      *****",
                       "*****   TOO MANY MD-FILES SPECIFIED     *****",
                       "*****      NMD=     100, MAX=    99     *****",
                       "** ERROR RETURN FROM JXTTOL, ERROR FLAG =     -1"}));
  EXPECT_FALSE(fs.started);
  EXPECT_EQ(fs.IW, kPrintUnit);
  EXPECT_EQ(rc.slots.SLOTAB(1).state, 0);
  // State 0 alone would also fit a free slot. The blank owner tells the untouched map from one
  // that was set up, where a free slot is owned by "<NONE>".
  EXPECT_EQ(rc.slots.SLOTAB(1).owner, "");
  EXPECT_EQ(rc.toolkit.NMD, 0);
  EXPECT_EQ(feldok::ISTC00(fs), 1);
}

// The failed start stays failed: a later call with IERR 0 gets the start's status and the error-return
// line, and starts nothing.
TEST_F(ToolkitStart, LaterCallsReturnTheFailedStartsStatus) {
  ASSERT_EQ(start_nmd(100), -1);
  const auto before = log().size();
  EXPECT_EQ(start(50, {22, 23}, 0), -1);
  // One added line means the error return alone; the version line and the refusal text are not
  // repeated.
  EXPECT_EQ(log().size(), before + 1);
  EXPECT_EQ(log().back(), "** ERROR RETURN FROM JXTTOL, ERROR FLAG =     -1");
  EXPECT_FALSE(fs.started);
  EXPECT_EQ(start(50, {22, 23}, 0), -1);
  EXPECT_EQ(feldok::ISTC00(fs), 1);
}

// 26 is within the toolkit's limit of 99, so the set-up goes ahead and the refusal comes from the
// library, whose own status is handed on.
TEST_F(ToolkitStart, NmdPassingTheToolkitCheckFailsInTheLibraryStart) {
  const std::int32_t ierr = start_nmd(26);
  EXPECT_EQ(ierr, -3);
  EXPECT_EQ(ierr, fs.IERR);
  const std::vector<std::string> want = {
      "Plidkit    version D8.3-07  30-MAR-2011", "",
      "*****    PLIDKIT ACCESS IS REFUSED      *****",
      "*****    CANNOT INITIATE I/O SYSTEM     *****",
      "*****        (  FELDOK/GVR  )           *****",
      "** ERROR RETURN FROM JXTTOL, ERROR FLAG =     -3"};
  EXPECT_EQ(log(), want);
  // What steps 2 to 13 set stays: the slots, the MD-file table and the print unit.
  EXPECT_EQ(rc.slots.SLOTAB(45).owner, "JXTTOL");
  EXPECT_EQ(rc.toolkit.NMD, 26);
  EXPECT_EQ(rc.toolkit.md_units.size(), 26U);
  EXPECT_EQ(fs.IW, kLaterUnit);
  EXPECT_EQ(start(50, {22, 23}, 0), -3);
  EXPECT_EQ(log().back(), "** ERROR RETURN FROM JXTTOL, ERROR FLAG =     -3");
}

// The highest count the toolkit lets through; together with the refusal of 100 it fixes the limit
// from both sides. The -3 is again the library's.
TEST_F(ToolkitStart, NinetyNineMdFilesPassTheToolkitsOwnCheck) {
  EXPECT_EQ(start_nmd(99), -3);
  const auto l = log();
  EXPECT_EQ(std::count(l.begin(), l.end(), "*****    CANNOT INITIATE I/O SYSTEM     *****"), 1);
  EXPECT_EQ(std::count(l.begin(), l.end(), "*****   TOO MANY MD-FILES SPECIFIED     *****"), 0);
}

}  // namespace
