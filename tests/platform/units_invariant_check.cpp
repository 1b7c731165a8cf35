// Built only into the checked program of the record layer's tests (CMakeLists.txt): that program's own
// build of the layer checks a unit's invariants at each public entry, and a unit that breaks one ends the
// program there. Each row breaks one invariant of a unit that holds all the others.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/units_internal.hpp"

namespace {

using platform::IoContext;

struct Break {
  const char* name;
  std::function<void(IoContext::Unit&)> apply;
};

class UnitInvariantsTest : public testing::TestWithParam<Break> {};

// A sequential unit of unformatted records on a scratch file, with a record gathered.
void gathered(IoContext::Unit& u) {
  u.form = platform::Form::Unformatted;
  u.scratch = true;
  u.record_path = platform::chosen_record_path(u);
  u.wbuf.append("12345678", 8);
  u.pos = 8;
}

TEST(UnitInvariants, AUnitThatHoldsThemPasses) {
  IoContext::Unit u;
  gathered(u);
  platform::check_invariants(u);
}

TEST_P(UnitInvariantsTest, ABrokenOneEndsTheProgram) {
  IoContext::Unit u;
  gathered(u);
  GetParam().apply(u);
  EXPECT_DEATH(platform::check_invariants(u), "");
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, UnitInvariantsTest,
    testing::Values(
        Break{"PositionBeforeGatheredRecords", [](IoContext::Unit& u) { u.pos = 4; }},
        Break{"ReadBufferKeptAfterAWrite",
              [](IoContext::Unit& u) {
                u.rbuf = "abc";
                u.rbuf_off = 8;
              }},
        Break{"DirectUnitHoldsRecords", [](IoContext::Unit& u) { u.access = platform::Access::Direct; }},
        Break{"LineByLineUnitHoldsARecord", [](IoContext::Unit& u) { u.by_line = true; }},
        Break{"FailedUnitHoldsRecords", [](IoContext::Unit& u) { u.failure = 608; }},
        Break{"RecordPathNotChosenAgain", [](IoContext::Unit& u) { u.shared = true; }}),
    [](const testing::TestParamInfo<Break>& i) { return std::string(i.param.name); });

}  // namespace
