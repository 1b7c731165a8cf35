// Run stamp of the generators with a fixed clock: the date/time record, the elapsed seconds from the first
// call and the stamp line on each unit asked for.
#include "gencommon/runtim.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "frame/banner.hpp"
#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

class FixedClock : public platform::SystemInfo {
 public:
  platform::LocalTime now;
  platform::LocalTime local_time() const override { return now; }
};

struct StampRun {
  testsupport::TempDir dir;
  FixedClock clock;
  frame::FrameContext fc;
  gencommon::RunStamp stamp;
  StampRun() {
    fc.sys = &clock;
    clock.now = {2026, 3, 7, 9, 5, 4};
    open(6, "UNIT6.TXT");
    open(16, "UNIT16.TXT");
    open(17, "UNIT17.TXT");
  }
  void open(int unit, const char* name) {
    platform::OpenRequest r;
    r.path = dir.file(name);
    r.status = "UNKNOWN";
    ASSERT_EQ(fc.io.open(unit, r), 0);
  }
  std::string text(int unit, const char* name) {
    fc.io.flush(unit);
    return testsupport::read_file(dir.file(name));
  }
};

TEST(RUNTIM, StampLineAndRecord) {
  StampRun run;
  std::int32_t isec = -1;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 1, 16, 17, isec, idt);
  EXPECT_EQ(idt, (std::array<std::int32_t, 6>{2026, 3, 7, 9, 5, 4}));
  EXPECT_EQ(isec, 0);
  EXPECT_EQ(run.stamp.S0, 9 * 3600 + 5 * 60 + 4);
  const std::string line = "\n THIS RUN WAS STARTED :  07-MAR-2026  AT  09:05:04 HOURS\n";
  EXPECT_EQ(run.text(16, "UNIT16.TXT"), line);
  EXPECT_EQ(run.text(17, "UNIT17.TXT"), line);
  EXPECT_EQ(run.text(6, "UNIT6.TXT"), "");
}

TEST(RUNTIM, ElapsedSecondsFromTheFirstCall) {
  StampRun run;
  std::int32_t isec = -1;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 0, 16, 0, isec, idt);
  run.clock.now = {2026, 12, 31, 10, 6, 5};
  gencommon::RUNTIM(run.fc, run.stamp, 2, 0, 0, isec, idt);
  EXPECT_EQ(isec, 3600 + 60 + 1);
  EXPECT_EQ(run.text(16, "UNIT16.TXT"), "");  // mode 0 writes nothing
  EXPECT_EQ(run.text(6, "UNIT6.TXT"), "\n THIS RUN WAS TERMINATED :  31-DEC-2026  AT  10:06:05 HOURS\n");
}

TEST(RUNTIM, OtherModesAndNegativeUnitsWriteNothing) {
  StampRun run;
  std::int32_t isec = 0;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 3, 16, 17, isec, idt);
  gencommon::RUNTIM(run.fc, run.stamp, 1, -1, 0, isec, idt);
  EXPECT_EQ(run.text(16, "UNIT16.TXT"), "");
  EXPECT_EQ(run.text(17, "UNIT17.TXT"), "");
  EXPECT_EQ(run.text(6, "UNIT6.TXT"), "");
  EXPECT_EQ(idt[0], 2026);
}

// At midnight the start count is 0, which counts as not yet fixed: the next call fixes it.
TEST(RUNTIM, StartAtMidnightIsFixedByTheNextCall) {
  StampRun run;
  run.clock.now = {2026, 1, 1, 0, 0, 0};
  std::int32_t isec = -1;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 0, 0, 0, isec, idt);
  EXPECT_EQ(isec, 0);
  run.clock.now = {2026, 1, 1, 0, 0, 30};
  gencommon::RUNTIM(run.fc, run.stamp, 0, 0, 0, isec, idt);
  EXPECT_EQ(isec, 0);
  EXPECT_EQ(run.stamp.S0, 30);
}

// The record holds what GETDAT and GETTIM show, read back: a clock field too wide for its digits shows
// asterisks there and counts as 0, and the rest of the record is still that one reading of the clock.
TEST(RUNTIM, FieldsTheDateAndTimeCannotShowCountAsZero) {
  StampRun run;
  run.clock.now = {10000, 13, 31, -1, 100, 59};
  std::int32_t isec = -1;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 0, 0, 0, isec, idt);
  std::array<char, 8> date{};
  std::array<char, 8> time{};
  frame::GETDAT(run.fc, date);
  frame::GETTIM(run.fc, time);
  EXPECT_EQ(std::string_view(date.data(), 8), "****1331");
  EXPECT_EQ(std::string_view(time.data(), 8), "**:**:59");
  EXPECT_EQ(idt, (std::array<std::int32_t, 6>{0, 13, 31, 0, 0, 59}));
}

// A clock that moves on at every reading, across midnight: the record is one reading, never the old
// date with the new day's time.
class MidnightClock : public platform::SystemInfo {
 public:
  mutable int readings = 0;
  platform::LocalTime local_time() const override {
    return readings++ == 0 ? platform::LocalTime{2026, 12, 31, 23, 59, 59} : platform::LocalTime{2027, 1, 1, 0, 0, 0};
  }
};

TEST(RUNTIM, DateAndTimeComeFromOneReadingOfTheClock) {
  MidnightClock clock;  // outlives the run that points at it
  StampRun run;
  run.fc.sys = &clock;
  std::int32_t isec = -1;
  std::array<std::int32_t, 6> idt{};
  gencommon::RUNTIM(run.fc, run.stamp, 0, 0, 0, isec, idt);
  EXPECT_EQ(clock.readings, 1);
  EXPECT_EQ(idt, (std::array<std::int32_t, 6>{2026, 12, 31, 23, 59, 59}));
}

}  // namespace
