// Run control of BURMET: the opens and their messages, the code-to-routine dispatch of the curve loop with
// stub routines, the error exits with their closes and exit text, and whole-program runs.
#include "burmet/control.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include <string>
#include <vector>

#include "burmet/solctl.hpp"
#include "tests/burmet/burmet_input.hpp"

namespace {

using burmet_test::InputBuilder;

class FixedClock : public platform::SystemInfo {
 public:
  platform::LocalTime local_time() const override { return {2026, 3, 7, 9, 5, 4}; }
};

// CONTRL in a temporary working directory, the message log on unit 6.
struct ControlRun {
  testsupport::TempDir dir;
  testsupport::ChangeDir cd{dir.path()};
  FixedClock clock;
  frame::FrameContext fc;
  burmet::BurmetContext ctx{fc};
  std::vector<std::string> calls;

  explicit ControlRun(const std::string* input) {
    fc.sys = &clock;
    if (input != nullptr) testsupport::write_file(dir.file("BURMET.INP"), *input);
    platform::OpenRequest log;
    log.path = dir.file("BURMET.MLG");
    log.status = "UNKNOWN";
    EXPECT_EQ(fc.io.open(6, log), 0);
    auto& d = ctx.dispatch;
    auto plain = [this](const char* name) {
      return [this, name](burmet::BurmetContext&, std::int32_t& NL, std::int32_t& ND) {
        calls.push_back(std::string(name) + " " + std::to_string(NL) + " " + std::to_string(ND));
      };
    };
    auto coded = [this](const char* name) {
      return [this, name](burmet::BurmetContext&, std::int32_t& NL, std::int32_t& ND, std::int32_t& code) {
        calls.push_back(std::string(name) + " " + std::to_string(NL) + " " + std::to_string(ND) + " " +
                        std::to_string(code));
      };
    };
    d.PYMAN = plain("PYMAN");
    d.PYAUTO = coded("PYAUTO");
    d.API84 = plain("API84");
    d.API87 = plain("API87");
    d.VRK80 = plain("VRK80");
    d.ISO04 = plain("ISO04");
    d.MODMAT = plain("MODMAT");
    d.TZMAN = plain("TZMAN");
    d.TZAUTO = coded("TZAUTO");
    d.TZMISC = coded("TZMISC");
    d.QZMAN = plain("QZMAN");
    d.QZAUTO = coded("QZAUTO");
    d.QZMISC = coded("QZMISC");
    d.MODIFY = [this](burmet::BurmetContext&) { calls.push_back("MODIFY"); };
    d.PRINT = [this](burmet::BurmetContext&, std::string_view release, std::string_view version,
                     std::span<const std::int32_t, 6> idt) {
      calls.push_back("PRINT " + std::string(release) + " " + std::string(version) + " " + std::to_string(idt[0]) +
                      std::to_string(idt[5]));
    };
    d.SAVE = [this](burmet::BurmetContext&) { calls.push_back("SAVE"); };
  }
  std::vector<std::string> log() {
    fc.io.flush(6);
    return testsupport::read_lines(dir.file("BURMET.MLG"));
  }
  std::string log_text() {
    fc.io.flush(6);
    return testsupport::read_file(dir.file("BURMET.MLG"));
  }
  void expect_all_closed() {
    for (int unit : {10, 14, 15, 16}) EXPECT_FALSE(fc.io.is_open(unit)) << unit;
  }
};

// Ten layers, one per division row, covering every valid code; layer 1 has manual curves of all kinds.
struct LayerCodes {
  int py, tz, qz;
};
constexpr LayerCodes kCodes[10] = {{0, 0, 0},       {100, 101, 102}, {101, 102, 103}, {102, 103, 100},
                                   {103, 200, 200}, {284, 293, 293}, {287, 100, 101}, {380, 100, 100},
                                   {404, 100, 100}, {570, 100, 100}};

InputBuilder all_codes_input() {
  InputBuilder in;
  in.set(235, "10");
  std::vector<std::string> rows;
  for (int nl = 1; nl <= 10; ++nl) {
    rows.push_back(std::to_string(nl) + " " + std::to_string(nl) + " 1 " + std::to_string(nl) + ".0 " +
                   std::to_string(kCodes[nl - 1].py) + " " + std::to_string(kCodes[nl - 1].tz) + " " +
                   std::to_string(kCodes[nl - 1].qz));
  }
  in.set(801, rows[0]).set(802, rows[1]);
  in.insert_after(802, std::vector<std::string>(rows.begin() + 2, rows.end()));
  in.insert_before(1000, {"1 1.0 2 0 10", "0 0.1", "1 2.0 2 0 10", "0 0.1"});
  in.insert_before(1300, {"1 1.0 2 -5 5", "-0.1 0.1", "1 2.0 2 -5 5", "-0.1 0.1"});
  in.insert_before(1600, {"1 1.0 2 -5 5", "-0.1 0.1", "1 2.0 2 -5 5", "-0.1 0.1"});
  return in;
}

std::string py_routine(int code) {
  switch (code) {
    case 0: return "PYMAN";
    case 284: return "API84";
    case 287: return "API87";
    case 380: return "VRK80";
    case 404: return "ISO04";
    case 570: return "MODMAT";
    default: return "PYAUTO";
  }
}
std::string tq_routine(const char* kind, int code) {
  if (code == 0) return std::string(kind) + "MAN";
  return std::string(kind) + (code < 200 ? "AUTO" : "MISC");
}
std::string call(const std::string& name, int nl, int nd, bool coded, int code) {
  std::string c = name + " " + std::to_string(nl) + " " + std::to_string(nd);
  return coded ? c + " " + std::to_string(code) : c;
}

TEST(CONTRL, EveryCodeReachesItsRoutineInOrder) {
  const std::string input = all_codes_input().text();
  ControlRun run(&input);
  burmet::CONTRL(run.ctx);
  ASSERT_EQ(run.ctx.solctl.IERR, 0) << run.log_text();
  std::vector<std::string> want;
  for (int nl = 1; nl <= 10; ++nl) {
    for (int nd = 1; nd <= 2; ++nd) {
      const auto& c = kCodes[nl - 1];
      want.push_back(call(py_routine(c.py), nl, nd, c.py >= 100 && c.py <= 103, c.py));
      want.push_back(call(tq_routine("TZ", c.tz), nl, nd, c.tz != 0, c.tz));
      want.push_back(call(tq_routine("QZ", c.qz), nl, nd, c.qz != 0, c.qz));
    }
  }
  want.push_back("MODIFY");
  want.push_back("PRINT 27-APR-2011 V6.4-04    20264");  // texts as passed: blank-padded
  want.push_back("SAVE");
  EXPECT_EQ(run.calls, want);
  EXPECT_EQ(run.ctx.solctl.DLARGE, 2000.0);
  EXPECT_EQ(run.fc.run.outcome, 0);
  run.expect_all_closed();
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n +++++ START PROGRAM BURMET   VERSION =  V6.4-04   27-APR-2011\n"), std::string::npos);
  EXPECT_NE(text.find("\n +++++ INPUT FILE READ , LABEL LINE :\n SMALL TWO-LAYER CASE"), std::string::npos);
  EXPECT_NE(text.find(" +++++ P-Y / T-Z / Q-Z  DATA CALCULATION FINISHED\n"
                      " +++++ RESULT FILE BURMET.LIS HAS BEEN PRINTED\n"
                      " +++++ TERLAN INPUT FILE SOIL.10 HAS BEEN GENERATED\n\n"
                      " NORMAL EXIT FROM BURMET"),
            std::string::npos)
      << text;
}

TEST(CONTRL, FailingCurveRoutineStopsAtOnce) {
  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  auto& d = run.ctx.dispatch;
  auto record = d.PYAUTO;
  d.PYAUTO = [record](burmet::BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& code) {
    record(ctx, NL, ND, code);
    if (NL == 2 && ND == 1) ctx.solctl.IERR = 1;
  };
  burmet::CONTRL(run.ctx);
  EXPECT_EQ(run.calls.back(), "PYAUTO 2 1 100");
  EXPECT_EQ(run.calls.size(), 3u * 2u + 1u);
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n\n **** SR/CONTRL  P-Y DATA PROBLEM  IERR,LAYER,PILE=    1    2    1\n"), std::string::npos)
      << text;
  EXPECT_EQ(platform::trimmed(run.log().back()), " ERROR EXIT FROM BURMET");
  EXPECT_EQ(run.fc.run.outcome, 1);
  run.expect_all_closed();
}

// A code that the reader let through (here changed by a routine of an earlier layer) is refused.
struct InvalidCase {
  int row;  // LAYCOD row changed
  int code;
  const char* message;
};
class CONTRLInvalid : public testing::TestWithParam<InvalidCase> {};

TEST_P(CONTRLInvalid, MessageAndErrorExit) {
  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  const InvalidCase c = GetParam();
  auto record = run.ctx.dispatch.PYAUTO;
  run.ctx.dispatch.PYAUTO = [record, c](burmet::BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND,
                                        std::int32_t& code) {
    record(ctx, NL, ND, code);
    ctx.solctl.LAYCOD(c.row, 1) = c.code;
  };
  burmet::CONTRL(run.ctx);
  EXPECT_NE(run.log_text().find(std::string("\n\n") + c.message + "\n"), std::string::npos) << run.log_text();
  EXPECT_EQ(run.fc.run.outcome, 1);
  run.expect_all_closed();
}

INSTANTIATE_TEST_SUITE_P(Codes, CONTRLInvalid,
                         testing::Values(InvalidCase{burmet::kLayTzCode, 150, " **** SR/CONTRL  INVALID T-Z CODE  150"},
                                         InvalidCase{burmet::kLayQzCode, -1, " **** SR/CONTRL  INVALID Q-Z CODE   -1"},
                                         InvalidCase{burmet::kLayPyCode, 293, " **** SR/CONTRL  INVALID P-Y CODE  293"}));

TEST(CONTRL, ListingSwitchOffSkipsPrint) {
  InputBuilder in;
  in.set(265, "0").set(270, "1");
  const std::string input = in.text();
  ControlRun run(&input);
  burmet::CONTRL(run.ctx);
  EXPECT_EQ(run.ctx.solctl.IERR, 0);
  for (const auto& c : run.calls) EXPECT_NE(c.rfind("PRINT", 0), 0u);
  EXPECT_EQ(run.log_text().find("RESULT FILE"), std::string::npos);
  const std::string lis = testsupport::read_file(run.dir.file("BURMET.LIS"));
  EXPECT_EQ(lis.rfind(" PROGRAM BURMET   Soil Data Generator for Program TERLAN\n\n VERSION :   V6.4-04   27-APR-2011\n"
                      "\n THIS RUN WAS STARTED :  07-MAR-2026  AT  09:05:04 HOURS\n",
                      0),
            0u)
      << lis;
  EXPECT_NE(lis.find("ECHO PRINT OF INPUT DATA TO PROGRAM"), std::string::npos) << lis;
}

TEST(CONTRL, MissingInputFile) {
  ControlRun run(nullptr);
  burmet::CONTRL(run.ctx);
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n\n **** SR/CONTRL  FILE BURMET.INP OPEN PROBLEM  IERR=   29\n"
                      " ABOVE ERROR CODE MEANS FILE BURMET.INP NOT FOUND\n"
                      " ERROR EXIT FROM BURMET"),
            std::string::npos)
      << text;
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("BURMET.LIS")));
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("SOIL.10")));
  EXPECT_EQ(run.fc.run.outcome, 1);
}

// An open that fails (the record layer refuses it: status 600) ends the run with its message; no later
// file is opened, so neither a listing nor a new soil data file appears, and an older SOIL.10 stays.
struct OpenFailure {
  const char* name;
  int nth_open;  // opens of the run counted from 1: BURMET.INP, BURMET.TMP, BURMET.LIS, SOIL.10
  const char* message;
};
class CONTRLOpen : public testing::TestWithParam<OpenFailure> {};

TEST_P(CONTRLOpen, MessageAndNoLaterOpen) {
  const OpenFailure& c = GetParam();
  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  testsupport::write_file(run.dir.file("SOIL.10"), "older soil data");
  run.fc.io.fail_after(platform::IoOp::Open, c.nth_open, EACCES);
  burmet::CONTRL(run.ctx);
  const std::string text = run.log_text();
  // The message is followed at once by the exit text: the NOT FOUND line belongs to status 29 only.
  EXPECT_NE(text.find(std::string("\n\n") + c.message + "\n ERROR EXIT FROM BURMET"), std::string::npos) << text;
  EXPECT_EQ(run.fc.run.outcome, 1);
  EXPECT_TRUE(run.calls.empty());
  run.expect_all_closed();
  EXPECT_EQ(testsupport::file_exists(run.dir.file("BURMET.LIS")), c.nth_open > 3);
  if (c.nth_open < 4) {
    EXPECT_EQ(testsupport::read_file(run.dir.file("SOIL.10")), "older soil data");
    EXPECT_FALSE(testsupport::file_exists(run.dir.file("SOIL.10.bak")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, CONTRLOpen,
    testing::Values(OpenFailure{"Input", 1, " **** SR/CONTRL  FILE BURMET.INP OPEN PROBLEM  IERR=  600"},
                    OpenFailure{"Scratch", 2, " **** SR/CONTRL  SCRATCH FILE:   15, OPEN PROBLEM IERR=  600"},
                    OpenFailure{"Listing", 3, " **** SR/CONTRL  FILE BURMET.LIS OPEN PROBLEM  IERR=  600"},
                    OpenFailure{"SoilData", 4, " **** SR/CONTRL  FILE SOIL.10 OPEN PROBLEM  IERR=  600"}),
    [](const testing::TestParamInfo<OpenFailure>& i) { return std::string(i.param.name); });

TEST(CONTRL, BuildErrorIsReported) {
  InputBuilder in;
  in.set(601, "1 20.0 35.0 10.0 10.0 0 0 0 0 0 0");  // friction and strength together
  const std::string input = in.text();
  ControlRun run(&input);
  burmet::CONTRL(run.ctx);
  EXPECT_NE(run.log_text().find("\n\n **** SR/CONTRL  ERROR FROM BUILD  IERR=    1\n"), std::string::npos)
      << run.log_text();
  EXPECT_TRUE(run.calls.empty());
  run.expect_all_closed();
}

TEST(CONTRL, LaterStepFailures) {
  for (const char* step : {"MODIFY", "PRINT", "SAVE"}) {
    const std::string input = InputBuilder().text();
    ControlRun run(&input);
    auto& d = run.ctx.dispatch;
    const std::string s = step;
    if (s == "MODIFY") d.MODIFY = [](burmet::BurmetContext& c) { c.solctl.IERR = 3; };
    if (s == "PRINT") {
      d.PRINT = [](burmet::BurmetContext& c, std::string_view, std::string_view, std::span<const std::int32_t, 6>) {
        c.solctl.IERR = 3;
      };
    }
    if (s == "SAVE") d.SAVE = [](burmet::BurmetContext& c) { c.solctl.IERR = 3; };
    burmet::CONTRL(run.ctx);
    const std::string text = run.log_text();
    if (s != "SAVE") {
      EXPECT_NE(text.find("\n\n **** SR/CONTRL  ERROR FROM SR/" + s + "  IERR=    3\n"), std::string::npos) << text;
    } else {
      EXPECT_EQ(text.find("SOIL.10 HAS BEEN GENERATED"), std::string::npos);
    }
    EXPECT_EQ(platform::trimmed(run.log().back()), " ERROR EXIT FROM BURMET");
    EXPECT_EQ(run.fc.run.outcome, 1);
  }
}

TEST(CONTRL, StartValues) {
  frame::FrameContext fc;
  burmet::BurmetContext ctx(fc);
  ctx.crvtab.IPY0(3, 4) = 0;
  ctx.solctl.PYMOD(3, 50, 100) = 7.0;
  burmet::INITCV(ctx);
  EXPECT_EQ(ctx.crvtab.IPY0(3, 4), 12);
  EXPECT_EQ(ctx.crvtab.IQZ0(50, 100), 12);
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(ctx.solctl.PYMOD(k, 50, 100), k == 3 ? 0.0 : 1.0);
  for (int k = 1; k <= 5; ++k) EXPECT_EQ(ctx.solctl.QZMOD(k, 1, 1), k == 2 ? 0.0 : 1.0);
  EXPECT_EQ(ctx.solctl.TZMOD(5, 50, 100), 1.0);
  EXPECT_EQ(ctx.solctl.FRCDST(45), 1.0);
  EXPECT_EQ(ctx.solctl.TRTMAX(100), 1.0);
}

// ---- whole program --------------------------------------------------------------------------------------

TEST(BURMET, EmptyDirectory) {
  testsupport::TempDir dir;
  const auto r = testsupport::run_program(BURMET_EXE, {}, dir.path());
  EXPECT_EQ(r.exit_status, 1);
  const auto log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(" **** SR/CONTRL  FILE BURMET.INP OPEN PROBLEM  IERR=   29\n"
                     " ABOVE ERROR CODE MEANS FILE BURMET.INP NOT FOUND\n"),
            std::string::npos)
      << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_FALSE(testsupport::file_exists(dir.file("BURMET.LIS")));
  EXPECT_FALSE(testsupport::file_exists(dir.file("SOIL.10")));
}

TEST(BURMET, InputErrorKeepsTheOlderSoilFile) {
  testsupport::TempDir dir;
  InputBuilder in;
  in.set(225, "101");
  testsupport::write_file(dir.file("BURMET.INP"), in.text());
  testsupport::write_file(dir.file("SOIL.10"), "older soil data");
  const auto r = testsupport::run_program(BURMET_EXE, {}, dir.path());
  EXPECT_EQ(r.exit_status, 1);
  const auto log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(" **** SR/READGE : NUMTYP ERROR  NUMTYP,MAX=  101  100\n"), std::string::npos) << log;
  EXPECT_NE(log.find(" Non-accepted value(s) exist in the input :"), std::string::npos);
  EXPECT_NE(log.find(" **** SR/CONTRL  ERROR FROM SR/READGE  IERR=    1\n"), std::string::npos);
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "older soil data");
  const auto lis = testsupport::read_lines(dir.file("BURMET.LIS"));
  ASSERT_GE(lis.size(), 5u);
  EXPECT_EQ(lis[0], " PROGRAM BURMET   Soil Data Generator for Program TERLAN");
  EXPECT_EQ(lis[2], " VERSION :   V6.4-04   27-APR-2011");
  EXPECT_EQ(lis[4].rfind(" THIS RUN WAS STARTED :  ", 0), 0u);
}

TEST(BURMET, SmallCaseEndsNormally) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  const auto r = testsupport::run_program(BURMET_EXE, {}, dir.path());
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " NORMAL EXIT FROM BURMET");
}

}  // namespace
