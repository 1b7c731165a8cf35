#include "terlan/model/wide_fields.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

struct WideCase {
  const char* name;
  const char* layout;
  std::vector<std::int64_t> values;
  const char* line;  // the last line written
};
class WideFields : public testing::TestWithParam<WideCase> {};

// The line on the message log: each value in its field while it leaves a blank there, else in full after
// one blank; every other character of the layout as it stands.
TEST_P(WideFields, ShowEveryValueWholeAndApart) {
  const WideCase& c = GetParam();
  terlantest::TerlanRun run;
  EXPECT_EQ(terlan::write_wide_fields(run.fc.io, 6, c.layout, c.values), 0);
  EXPECT_EQ(run.mlg_lines().back(), c.line);
}

constexpr const char* kSpeedDa = "(//' **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,','IP_REC(NF),IERR=',6I7)";
constexpr const char* kMindl1 = "(/' ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=',5I5)";

INSTANTIATE_TEST_SUITE_P(
    Lines, WideFields,
    testing::Values(
        // The full disk of a real part: the status no longer runs into the pointer.
        WideCase{"SevenDigitStatus", kSpeedDa, {1, 11, 300, 2700, 49361, 1000608},
                 " **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=      1     11    300   2700  49361 "
                 "1000608"},
        // Six characters leave a blank in seven columns: the layout as it is.
        WideCase{"SixCharactersKeepTheLayout", kSpeedDa, {2, 12, 123456, -12345, 0, -99999},
                 " **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=      2     12 123456 -12345      0 "
                 "-99999"},
        // Seven characters with the sign fill the field; each wide value has its own blank.
        WideCase{"NegativeFillsItsField", kSpeedDa, {1, 12, -123456, 1000039, -1000039, 7},
                 " **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=      1     12 -123456 1000039 "
                 "-1000039      7"},
        WideCase{"FiveColumns", kMindl1, {1, 2, 0, 1, 100608},
                 " ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=    1    2    0    1 100608"},
        WideCase{"FiveColumnsAtTheirEdge", kMindl1, {9999, 99999, -999, -1000, 10},
                 " ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR= 9999 99999 -999 -1000   10"},
        WideCase{"ExtremeValues", kMindl1,
                 {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int64_t>::min(),
                  std::numeric_limits<std::int64_t>::max(), 0, 1},
                 " ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR= -2147483648 -9223372036854775808 "
                 "9223372036854775807    0    1"},
        // A single field without a repeat count.
        WideCase{"SingleField", "(' ERROR OCCURED IN SR/X',I3)", {123},
                 " ERROR OCCURED IN SR/X 123"}),
    [](const testing::TestParamInfo<WideCase>& i) { return std::string(i.param.name); });

// The layout itself: one field per value, the others of the closing group's width.
TEST(WideFieldsLayout, WidensOnlyTheFieldsThatNeedIt) {
  const std::vector<std::int64_t> v{1, 1000608, -5};
  EXPECT_EQ(terlan::wide_fields_layout("(' A,B=',3I7)", v), "(' A,B=',I7,I8,I7)");
}

}  // namespace
