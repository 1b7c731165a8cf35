// The selection of direct-access results files: the walk of the control packets at the selection of
// each side, and the completion of temporary pointer tables when the output becomes the input.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/superelements.hpp"
#include "tests/feldok/results/direct_fixture.hpp"
#include "tests/feldok/results/packet_builder.hpp"

namespace {

using Lines = std::vector<std::string>;

class DirectSelection : public testsupport::DirectFiles {
 protected:
  testsupport::PacketBuilder build{fs, kResultsFile};

  // A fresh area of n units on the results file.
  std::int64_t area(std::int64_t n) {
    std::int64_t f = kResultsFile;
    const std::int64_t at = feldok::IAMS03(fs, f, n);
    EXPECT_EQ(fs.IERR, 0);
    return at;
  }
};

TEST_F(DirectSelection, NewFileIsEmptyAndSharedByBothSides) {
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  EXPECT_EQ(select(kResultsFile, "FELDOK", kResultsFile, "FELDOK", 1), 7341);
  EXPECT_EQ(printed(), (Lines{"     MD-file:    1 is empty.", "     Input  result file is FELDOK MD-file   1"}));
  EXPECT_EQ(rc.IIN, rc.IOUT);
  EXPECT_EQ(rc.input().code, feldok::kTypeFeldok);
}

struct WalkCase {
  std::string what;
  std::function<void(testsupport::PacketBuilder&, std::int64_t end, std::int64_t spare)> make;
  std::int32_t status;
  Lines lines;
};
class InputWalk : public DirectSelection, public testing::WithParamInterface<WalkCase> {};

// Each chain is selected as the input; a walk that cannot end in a "RESULTS" packet reports 7341 and the
// file is selected all the same.
TEST_P(InputWalk, ReportsWhatTheChainHolds) {
  GetParam().make(build, build.end_packet(), area(64));
  select(0, "DEFAULT", -kResultsFile, "FELDOK");  // a fresh logical file for the input
  mark();
  EXPECT_EQ(select(kResultsFile, "FELDOK", 0, "DEFAULT", 1), GetParam().status);
  Lines want = GetParam().lines;
  want.push_back("     Input  result file is FELDOK MD-file   1");
  EXPECT_EQ(printed(), want);
  EXPECT_EQ(rc.input_number(), kResultsFile);
  EXPECT_EQ(fs.IERR, 0);
}

const Lines kEmpty{"     MD-file:    1 is empty."};
const Lines kResults{"     MD-file:    1 is direct access Results file."};

INSTANTIATE_TEST_SUITE_P(
    Chains, InputWalk,
    testing::Values(
        WalkCase{"results", [](auto& b, auto end, auto) { b.packet(end, "RESULTS", 1, 0, 0); }, 0, kResults},
        WalkCase{"extension_to_results",
                 [](auto& b, auto end, auto spare) {
                   b.packet(spare, "RESULTS", 1, 0, 0);
                   b.packet(end, "IEXT", 0, static_cast<std::int32_t>(spare), 0);
                 },
                 0, kResults},
        // An "IEXT" that leads back to itself: the walk ends after 1000 packets.
        WalkCase{"extension_to_itself",
                 [](auto& b, auto end, auto) { b.packet(end, "IEXT", 0, static_cast<std::int32_t>(end), 0); },
                 7341, kEmpty},
        WalkCase{"extension_outside_the_file",
                 [](auto& b, auto end, auto) { b.packet(end, "IEXT", 0, 1000000000, 0); }, 7341, kEmpty},
        WalkCase{"extension_to_unit_0", [](auto& b, auto end, auto) { b.packet(end, "IEXT", 0, 0, 0); }, 7341,
                 kEmpty},
        WalkCase{"unknown_name", [](auto& b, auto end, auto) { b.packet(end, "STRANGE", 0, 0, 0); }, 7341,
                 kEmpty}),
    [](const testing::TestParamInfo<WalkCase>& i) { return i.param.what; });

TEST_F(DirectSelection, CountOutsideItsRangeIsReportedAndTheWalkGoesOn) {
  const std::int64_t end = build.end_packet();
  build.packet(end, "RESULTS", 1, 0, 0);
  // The count of the "RESULTS" packet made 0: reported, and the packet still ends the walk.
  std::int64_t ip = end + 3;
  const std::array<std::int32_t, 1> zero{0};
  feldok::MAWS02(fs, kResultsFile, ip, 1, zero);
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  EXPECT_EQ(select(kResultsFile, "FELDOK", 0, "DEFAULT", 1), 7341);
  EXPECT_EQ(printed(), (Lines{"     MD-file:    1 is empty.", "     MD-file:    1 is direct access Results file.",
                              "     Input  result file is FELDOK MD-file   1"}));
}

// The output side of a new file ends silently (at its "FILENAME" packet); a chain that leads back into
// itself ends too, reported.
TEST_F(DirectSelection, OutputWalkEndsOnEveryChain) {
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  EXPECT_EQ(select(0, "DEFAULT", kResultsFile, "FELDOK", 1), 0);
  EXPECT_EQ(printed(), (Lines{"     Output result file is FELDOK MD-file   1"}));
  constexpr std::int64_t kFilename = 11;  // behind "FELDOK" (3 + 7 units), as long as an "IEXT" packet
  build.packet(kFilename, "IEXT", 0, kFilename, 0);
  select(0, "DEFAULT", -kResultsFile, "FELDOK");
  mark();
  EXPECT_EQ(select(0, "DEFAULT", kResultsFile, "FELDOK", 1), 7341);
  EXPECT_EQ(printed(), (Lines{"     MD-file:    1 is empty.", "     Output result file is FELDOK MD-file   1"}));
  EXPECT_EQ(rc.output_number(), kResultsFile);
}

// An MD-file number beyond the library's files holds nothing to walk.
TEST_F(DirectSelection, NumberWithoutMdFileIsEmpty) {
  mark();
  EXPECT_EQ(select(9, "FELDOK", kResultsFile, "FELDOK", 1), 7341);
  EXPECT_EQ(printed(), (Lines{"     MD-file:    9 is empty.", "     Input  result file is FELDOK MD-file   9"}));
  EXPECT_EQ(fs.IERR, 0);
}

// ---- completion of temporary tables at the switch -------------------------------------------------------

class SwitchToInput : public DirectSelection {
 protected:
  std::int32_t pres73(std::string_view name, std::vector<float> values) {
    std::int32_t ndim = static_cast<std::int32_t>(values.size()), st = -99;
    feldok::PRES73(rc, name, static_cast<std::int32_t>(values.size()), values, ndim, st);
    return st;
  }
  std::int64_t entry_on(std::int64_t file) {
    for (std::int64_t e = 1; e <= rc.catalogue.NCAT; ++e) {
      const std::int64_t idgr = feldok::catalogue_index(e);
      if (rc.catalogue.names(e) == "AMATRIX" && rc.catalogue.word(idgr, feldok::catword::IFTAB) == file) return idgr;
    }
    return 0;
  }
  std::int32_t slots_in_use() {
    std::int32_t n = 0;
    for (std::int32_t k = 1; k <= feldok::kSlots; ++k) n += rc.slots.SLOTAB(k).state == feldok::slotstate::kInUse;
    return n;
  }
};

// The file that was the output becomes the input: the temporary tables of both files named in the call
// are put on their files first, so that the readers find every record.
TEST_F(SwitchToInput, CompletesTheTemporaryTablesOfBothFiles) {
  std::array<char, 8> status{};
  platform::assign_text(status, "NEW");
  feldok::OPEN73(rc, 2, "", "SECOND", ".JXD", status);
  ASSERT_EQ(rc.output_number(), 2);
  ASSERT_EQ(pres73("AMATRIX", {4, 1, 5, 6}), 0);
  ASSERT_EQ(select(0, "DEFAULT", kResultsFile, "FELDOK"), 0);
  ASSERT_EQ(pres73("AMATRIX", {4, 2, 7, 8}), 0);
  ASSERT_EQ(slots_in_use(), 2);
  for (const std::int64_t file : {1, 2}) ASSERT_LT(rc.catalogue.word(entry_on(file), feldok::catword::NWALL), 0);

  EXPECT_EQ(select(kResultsFile, "FELDOK", 2, "FELDOK"), 0);
  EXPECT_EQ(rc.input_number(), kResultsFile);
  EXPECT_EQ(rc.output_number(), 2);
  for (const std::int64_t file : {1, 2}) {
    const std::int64_t e = entry_on(file);
    EXPECT_EQ(rc.catalogue.word(e, feldok::catword::NWALL), file == 1 ? 2 : 1) << file;
    EXPECT_EQ(rc.catalogue.word(e, feldok::catword::IATAB), 0) << file;
  }
  EXPECT_EQ(slots_in_use(), 0);
  std::vector<float> q(8, 0.0f);
  std::int32_t nw = 0, st = -99;
  const std::array<std::int32_t, 1> ref{2};
  feldok::GRES73(rc, "AMATRIX", nw, ref, 1, q, 8, st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::vector<float>(q.begin(), q.begin() + 4), (std::vector<float>{4, 2, 7, 8}));
}

}  // namespace
