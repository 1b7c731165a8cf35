// Run control of BURMET: the opens and their messages, the code-to-routine dispatch of the curve loop with
// stub routines, the error exits with their closes and exit text, and whole-program runs.
#include "burmet/control.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "burmet/axial_curves.hpp"
#include "burmet/listing.hpp"
#include "burmet/solctl.hpp"
#include "frame/run_frame.hpp"
#include "gencommon/genapp.hpp"
#include "platform/output_guard.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using burmet::kOriginSlot;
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
    // CONTRL guards SOIL.10 in the process-wide table, which only the frame's road releases; each run here
    // starts and ends with it empty, as a process does.
    platform::release_guarded_files();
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
  ~ControlRun() { platform::release_guarded_files(); }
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

// The curve loop keeps a layer's depth-table values across its diameters and starts afresh at each layer:
// with skin friction and tip resistance rising linearly with depth, every (layer, diameter) curve carries
// the values interpolated at its own layer's level, and nothing is kept once the loop is done.
TEST(CONTRL, DepthTableValuesFollowEachLayer) {
  InputBuilder in;
  in.set(721, "0.0 10.0 10.0 0.0 0.01 100.0 0.30 0.05").set(722, "40.0 50.0 30.0 0.0 0.01 300.0 0.45 0.05");
  in.set(801, "1 1 1 10.0 100 101 101").set(802, "2 2 2 40.0 100 101 101");
  const std::string input = in.text();
  ControlRun run(&input);
  run.ctx.dispatch.TZAUTO = burmet::TZAUTO;
  run.ctx.dispatch.QZAUTO = burmet::QZAUTO;
  burmet::CONTRL(run.ctx);
  ASSERT_EQ(run.ctx.solctl.IERR, 0) << run.log_text();
  const auto& s = run.ctx.solctl;
  const auto& c = run.ctx.crvtab;
  ASSERT_NE(s.ZLAY(1), s.ZLAY(2));
  for (std::int32_t nl = 1; nl <= 2; ++nl) {
    const double z = s.ZLAY(nl);
    for (std::int32_t nd = 1; nd <= 2; ++nd) {
      SCOPED_TRACE(testing::Message() << "layer " << nl << " diameter " << nd);
      EXPECT_DOUBLE_EQ(c.TZSTR(kOriginSlot + 1, nd, nl), (10.0 + z) / s.SFSKF);
      EXPECT_DOUBLE_EQ(c.TZSTR(kOriginSlot - 1, nd, nl), -(10.0 + 0.5 * z) / s.SFSKF);
      EXPECT_DOUBLE_EQ(c.TZDSP(kOriginSlot + 1, nd, nl), 0.01 * s.DIAM(nd));
      EXPECT_DOUBLE_EQ(c.QZSTR(kOriginSlot + 1, nd, nl), (100.0 + 5.0 * z) / s.SFSIGT);
    }
  }
  EXPECT_EQ(run.ctx.levels.layer, 0);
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

// Every (diameter, layer) column of the modification tables holds the start column, values changed by a
// run included.
TEST(INITCV, EveryModificationColumnStartsAlike) {
  frame::FrameContext fc;
  burmet::BurmetContext ctx(fc);
  auto& s = ctx.solctl;
  s.PYMOD(2, 27, 63) = 5.0;
  s.TZMOD(4, 33, 64) = 0.0;
  s.QZMOD(1, 50, 99) = -2.0;
  burmet::INITCV(ctx);
  const double py[6] = {1.0, 1.0, 0.0, 1.0, 1.0, 1.0};
  const double qz[5] = {1.0, 0.0, 1.0, 1.0, 1.0};
  std::int32_t wrong = 0;
  for (std::int32_t nl = 1; nl <= burmet::kMaxLay; ++nl) {
    for (std::int32_t nd = 1; nd <= burmet::kMaxDia; ++nd) {
      for (std::int32_t k = 1; k <= 6; ++k) wrong += s.PYMOD(k, nd, nl) != py[k - 1];
      for (std::int32_t k = 1; k <= 5; ++k) {
        wrong += (s.TZMOD(k, nd, nl) != 1.0) + (s.QZMOD(k, nd, nl) != qz[k - 1]);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The tables INITCV sets, as bytes, for comparing two contexts bit for bit.
std::vector<std::string> start_tables(const burmet::BurmetContext& ctx) {
  const auto& c = ctx.crvtab;
  const auto& s = ctx.solctl;
  std::vector<std::string> out;
  const auto add = [&out](const auto& table) {
    const auto bytes = std::as_bytes(table.storage());
    out.emplace_back(std::string(table.name()) + ":" +
                     std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  };
  for (const auto* t : {&c.NPY, &c.NTZ, &c.NQZ, &c.IPY0, &c.ITZ0, &c.IQZ0}) add(*t);
  add(s.LAYCOD);
  add(s.OPEN);
  for (const auto* t : {&c.PYSTR, &c.PYDSP, &c.TZSTR, &c.TZDSP, &c.QZSTR, &c.QZDSP}) add(*t);
  for (const auto* t : {&s.ZLAY, &s.SIGZRES, &s.PHIR, &s.SURED, &s.GAMEFF, &s.DEPTH, &s.ZBOTM}) add(*t);
  for (const auto* t : {&s.ZTQZ, &s.TCMP, &s.TTNS, &s.G0SOIL, &s.TZDRAT, &s.SIGTIP, &s.POIS, &s.QZDRAT}) add(*t);
  for (const auto* t : {&s.GAMTOT, &s.PHI, &s.SU0, &s.SU100, &s.EPS50, &s.OCR, &s.APIJ, &s.TZZRES}) add(*t);
  for (const auto* t : {&s.FRCLOD, &s.FRCDST}) add(*t);
  add(s.TRTMAX);
  add(s.DIAM);
  for (const auto* t : {&s.ZDSP, &s.DSPX, &s.DSPY, &s.DSPZ, &s.HOLDIA}) add(*t);
  add(s.PYMOD);
  add(s.TZMOD);
  add(s.QZMOD);
  return out;
}

// The curve tables of a fresh context read +0.0 everywhere before any start value is set; after a whole
// run that filled the curves of two layers and two diameters, INITCV gives every table it sets exactly the
// bytes INITCV gives a fresh context.
TEST(INITCV, StartValuesAgainAfterARun) {
  frame::FrameContext fresh_fc;
  burmet::BurmetContext fresh(fresh_fc);
  for (const auto* t : {&fresh.crvtab.PYSTR, &fresh.crvtab.PYDSP, &fresh.crvtab.TZSTR, &fresh.crvtab.TZDSP,
                        &fresh.crvtab.QZSTR, &fresh.crvtab.QZDSP}) {
    for (const double v : t->storage()) {
      ASSERT_EQ(v, 0.0) << t->name();
      ASSERT_FALSE(std::signbit(v)) << t->name();
    }
  }
  burmet::INITCV(fresh);

  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  run.ctx.dispatch = burmet::make_curve_dispatch();
  burmet::CONTRL(run.ctx);
  ASSERT_EQ(run.fc.run.outcome, 0) << run.log_text();
  const auto& c = run.ctx.crvtab;
  ASSERT_GT(c.NPY(2, 2), 0);
  ASSERT_NE(c.PYSTR(burmet::kOriginSlot + 1, 2, 2), 0.0);
  ASSERT_NE(c.TZDSP(burmet::kOriginSlot + 1, 2, 2), 0.0);
  ASSERT_NE(start_tables(run.ctx), start_tables(fresh));

  burmet::INITCV(run.ctx);
  const auto again = start_tables(run.ctx);
  const auto start = start_tables(fresh);
  ASSERT_EQ(again.size(), start.size());
  for (std::size_t k = 0; k < start.size(); ++k) {
    EXPECT_TRUE(again[k] == start[k]) << start[k].substr(0, start[k].find(':'));
  }
}

// ---- whole program --------------------------------------------------------------------------------------

TEST(BURMET, EmptyDirectory) {
  testsupport::TempDir dir;
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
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
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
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
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " NORMAL EXIT FROM BURMET");
}

// SOIL.10 a symbolic link to the file in another folder: the run writes the new soil data through the link
// (the file there, with the older one kept as its ".bak" beside it), the link stays, and the SOIL.10.bak
// beside the link keeps the last good backup.
TEST(BURMET, SoilFileThroughALinkKeepsTheBackupAndTheLink) {
  testsupport::TempDir plain;
  testsupport::write_file(plain.file("BURMET.INP"), InputBuilder().text());
  ASSERT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, plain.path()).exit_status, 0);
  const std::string soil = testsupport::read_file(plain.file("SOIL.10"));
  ASSERT_FALSE(soil.empty());

  testsupport::TempDir dir;
  testsupport::TempDir store;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  testsupport::write_file(dir.file("SOIL.10.bak"), "the last good backup\n");
  testsupport::write_file(store.file("SOIL.10"), "the soil data of an earlier run\n");
  std::filesystem::create_symlink(store.file("SOIL.10"), dir.file("SOIL.10"));
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "the last good backup\n");
  ASSERT_TRUE(std::filesystem::is_symlink(dir.file("SOIL.10")));
  EXPECT_EQ(std::filesystem::read_symlink(dir.file("SOIL.10")).string(), store.file("SOIL.10"));
  EXPECT_EQ(testsupport::read_file(store.file("SOIL.10")), soil);
  EXPECT_EQ(testsupport::read_file(store.file("SOIL.10.bak")), "the soil data of an earlier run\n");
}

// ---- listing writes -------------------------------------------------------------------------------------

// A listing write that fails (a full disk: 608) ends the run through the error exit with the unit and its
// status; the run goes no further (no curve, no SOIL.10), and "RESULT FILE BURMET.LIS HAS BEEN PRINTED" is
// never written. CONTRL's own lines: the start message takes the first two writes of the run (an empty line
// and its text), so write 3 is the listing's first line (its header) and write 6 the start stamp's first.
struct ListingLine {
  const char* name;
  int nth_write;
  std::size_t lines_kept;  // listing lines before the failing one
};
class CONTRLListingWrite : public testing::TestWithParam<ListingLine> {};

TEST_P(CONTRLListingWrite, ErrorExitNamingTheUnit) {
  const ListingLine& c = GetParam();
  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  run.fc.io.fail_after(platform::IoOp::Write, c.nth_write, ENOSPC);
  burmet::CONTRL(run.ctx);
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n\n **** SR/CONTRL  WRITE ERROR ON UNIT   16  IERR=  608\n ERROR EXIT FROM BURMET"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("PRINTED"), std::string::npos);
  EXPECT_TRUE(run.calls.empty());
  EXPECT_EQ(run.fc.run.outcome, 1);
  run.expect_all_closed();
  EXPECT_EQ(testsupport::read_lines(run.dir.file("BURMET.LIS")).size(), c.lines_kept);
}

INSTANTIATE_TEST_SUITE_P(Lines, CONTRLListingWrite,
                         testing::Values(ListingLine{"Header", 3, 0}, ListingLine{"StartStamp", 6, 3}),
                         [](const testing::TestParamInfo<ListingLine>& i) { return std::string(i.param.name); });

// The listing's pages: the N-th line PRINT writes fails. PRINT names the unit and the status, CONTRL its
// error from PRINT; the listing holds its five lines before PRINT (header and stamp) and the N-1 page lines.
class PRINTListingWrite : public testing::TestWithParam<int> {};

TEST_P(PRINTListingWrite, PagesEndAtTheFailedLine) {
  InputBuilder in;
  in.set(265, "2");  // summary and curve pages
  const std::string input = in.text();
  ControlRun run(&input);
  const int nth = GetParam();
  run.ctx.dispatch.PRINT = [nth](burmet::BurmetContext& ctx, std::string_view release, std::string_view version,
                                 std::span<const std::int32_t, 6> idt) {
    ctx.fc.io.fail_after(platform::IoOp::Write, nth, ENOSPC);
    burmet::PRINT(ctx, release, version, idt);
  };
  burmet::CONTRL(run.ctx);
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n\n **** SR/PRINT : WRITE ERROR ON UNIT   16  IERR=  608\n"
                      "\n **** SR/CONTRL  ERROR FROM SR/PRINT  IERR=    1\n ERROR EXIT FROM BURMET"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("PRINTED"), std::string::npos);
  EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SAVE"), 0);
  EXPECT_EQ(run.fc.run.outcome, 1);
  EXPECT_EQ(testsupport::read_lines(run.dir.file("BURMET.LIS")).size(), 5u + static_cast<std::size_t>(nth - 1));
}

// 1: the page header's first line; 12: a layer of the summary; 40: inside the first curve page; 170: the
// last page's rows.
INSTANTIATE_TEST_SUITE_P(Lines, PRINTListingWrite, testing::Values(1, 12, 40, 170));

// The listing is closed after its last line: a failure there (the system taking the last lines) is the same
// error exit, before the listing is said to be printed and before SOIL.10 is written.
TEST(CONTRL, ListingCloseFailureIsAnErrorExit) {
  const std::string input = InputBuilder().text();
  ControlRun run(&input);
  run.fc.io.fail_after(platform::IoOp::Close, 1, ENOSPC);  // the listing's close is the run's first
  burmet::CONTRL(run.ctx);
  const std::string text = run.log_text();
  EXPECT_NE(text.find("\n\n **** SR/CONTRL  WRITE ERROR ON UNIT   16  IERR=  608\n ERROR EXIT FROM BURMET"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find("PRINTED"), std::string::npos);
  EXPECT_EQ(std::count(run.calls.begin(), run.calls.end(), "SAVE"), 0);
  EXPECT_EQ(run.fc.run.outcome, 1);
}

// ---- whole program: what a failed run leaves of SOIL.10 ----------------------------------------------------

// One run through the frame's road in a child process (the road installs its signal handlers and keeps the
// process-wide table of guarded files), in `dir`, with `prepare` applied to the run context before CONTRL.
int run_in_child(const std::string& dir, const std::function<void(burmet::BurmetContext&)>& prepare) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);  // never hang the suite
    if (chdir(dir.c_str()) != 0) _exit(90);
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) _exit(91);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(null_fd, 2);
    std::string name = "BURMET";
    char* argv[] = {name.data(), nullptr};
    int rc = 92;
    try {
      rc = frame::run_program(1, argv, "BURMET", burmet::PROGID, [&prepare](frame::FrameContext& fc) {
        gencommon::GENAPP(fc, burmet::PROGID, [&prepare](frame::FrameContext& f) {
          auto ctx = std::make_unique<burmet::BurmetContext>(f);
          prepare(*ctx);
          burmet::CONTRL(*ctx);
        });
      });
    } catch (...) {
      rc = 93;
    }
    // A normal end releases every guarded file.
    if (rc == 0 && platform::guarded_file_count() != 0) rc = 94;
    _exit(rc);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

// The records of an unformatted file (-1 when it cannot be opened).
int record_count(const std::string& path) {
  platform::IoContext io;
  platform::OpenRequest rq;
  rq.path = path;
  rq.status = "OLD";
  rq.form = platform::Form::Unformatted;
  if (io.open(30, rq) != 0) return -1;
  std::vector<std::byte> rec;
  int n = 0;
  while (io.read_record(30, rec) == 0) ++n;
  return n;
}

// The small case writes label, counts, per layer 1 + 3 per diameter, and the mudline record: 2 + 2 x 7 + 1.
constexpr int kSmallCaseRecords = 17;

struct SoilFileCase {
  const char* name;
  std::function<void(burmet::BurmetContext&)> prepare;
  const char* message;  // in the log of the failed run
};
class BURMETSoilFile : public testing::TestWithParam<SoilFileCase> {};

TEST_P(BURMETSoilFile, FailedRunLeavesItEmpty) {
  const SoilFileCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  testsupport::write_file(dir.file("SOIL.10"), "older soil data");
  EXPECT_EQ(run_in_child(dir.path(), c.prepare), 1);
  const std::string log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_EQ(log.find("SOIL.10 HAS BEEN GENERATED"), std::string::npos);
  EXPECT_TRUE(testsupport::file_exists(dir.file("SOIL.10")));
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "older soil data");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, BURMETSoilFile,
    testing::Values(
        // The fifth record (the first curve head of layer 1) cannot be written: a file cut short.
        SoilFileCase{"WriteFailureInTheMiddle",
                     [](burmet::BurmetContext& ctx) {
                       auto save = ctx.dispatch.SAVE;
                       ctx.dispatch.SAVE = [save](burmet::BurmetContext& c) {
                         c.fc.io.fail_after(platform::IoOp::Write, 5, ENOSPC);
                         save(c);
                       };
                     },
                     " **** SR/SAVE : WRITE ERROR ON UNIT   10"},
        // Every record written, then the close that stores them fails: a file that only looks whole.
        SoilFileCase{"CloseFailureAfterTheLastRecord",
                     [](burmet::BurmetContext& ctx) {
                       auto save = ctx.dispatch.SAVE;
                       ctx.dispatch.SAVE = [save](burmet::BurmetContext& c) {
                         save(c);
                         c.fc.io.fail_after(platform::IoOp::Close, 1, EIO);
                       };
                     },
                     " **** SR/SAVE : WRITE ERROR ON UNIT   10"},
        // A listing that fails after SOIL.10 was opened (and guarded).
        SoilFileCase{"ListingFailure",
                     [](burmet::BurmetContext& ctx) {
                       ctx.dispatch.PRINT = [](burmet::BurmetContext& c, std::string_view release,
                                               std::string_view version, std::span<const std::int32_t, 6> idt) {
                         c.fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
                         burmet::PRINT(c, release, version, idt);
                       };
                     },
                     " **** SR/PRINT : WRITE ERROR ON UNIT   16  IERR=  608"}),
    [](const testing::TestParamInfo<SoilFileCase>& i) { return std::string(i.param.name); });

TEST(BURMETSoilFileWhole, NormalRunLeavesItWhole) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  testsupport::write_file(dir.file("SOIL.10"), "older soil data");
  EXPECT_EQ(run_in_child(dir.path(), [](burmet::BurmetContext&) {}), 0);
  EXPECT_EQ(record_count(dir.file("SOIL.10")), kSmallCaseRecords);
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "older soil data");
}

// A kill after every record is written but before the run has ended (SIGTERM raised at the end of SAVE)
// leaves SOIL.10 empty too: it was guarded from its open; the older file stays in SOIL.10.bak.
TEST(BURMETSoilFileWhole, KilledRunLeavesItEmpty) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  testsupport::write_file(dir.file("SOIL.10"), "older soil data");
  const int status = run_in_child(dir.path(), [](burmet::BurmetContext& ctx) {
    auto save = ctx.dispatch.SAVE;
    ctx.dispatch.SAVE = [save](burmet::BurmetContext& c) {
      save(c);
      std::raise(SIGTERM);
    };
  });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "older soil data");
}

// An error found after SOIL.10 has records in it (a negative soil modulus at the mudline: the first six
// records are written before the check) leaves it empty as well.
TEST(BURMET, NegativeMudlineModulusLeavesTheSoilFileEmpty) {
  testsupport::TempDir dir;
  InputBuilder in;
  in.set(415, "-5.0");
  testsupport::write_file(dir.file("BURMET.INP"), in.text());
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  EXPECT_EQ(r.exit_status, 1);
  const auto log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(" **** SR/SAVE : NEGATIVE E-SOIL AT MUDLINE"), std::string::npos) << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_TRUE(testsupport::file_exists(dir.file("SOIL.10")));
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
}

// ---- whole program: inputs that cannot be used ----------------------------------------------------------

// BURMET.INP linked to /dev/zero, or a large file without a line end: the line read ends after 64 KiB and
// the run ends with the read error at the label line and status 1 (the child is given a generous limit,
// so a read that never ends fails the test instead of hanging it). A value that the unit factors make
// infinite ends the same way at its row.
struct BadInput {
  const char* name;
  const char* message;
};
class BURMETBadInput : public testing::TestWithParam<BadInput> {};

TEST_P(BURMETBadInput, ErrorExitWithStatusOne) {
  const BadInput& c = GetParam();
  testsupport::TempDir dir;
  const std::string name = c.name;
  if (name == "DevZero") {
    ASSERT_EQ(symlink("/dev/zero", dir.file("BURMET.INP").c_str()), 0);
  } else if (name == "NoLineEnd") {
    std::string big;
    while (big.size() < 1024 * 1024) big += "1.0 ";
    testsupport::write_file(dir.file("BURMET.INP"), big);
  } else {
    InputBuilder in;
    in.set(215, "1.0E4").set(220, "10.0").set(250, "1.0E308");
    testsupport::write_file(dir.file("BURMET.INP"), in.text());
  }
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path(), {}, 60);
  EXPECT_EQ(r.exit_status, 1);
  const auto log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_NE(log.find(" **** SR/CONTRL  ERROR FROM SR/READGE  IERR=    1\n"), std::string::npos) << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BURMETBadInput,
    testing::Values(BadInput{"DevZero", " **** SR/READGE : FORMAT ERROR AT LOCATION =   200\n"},
                    BadInput{"NoLineEnd", " **** SR/READGE : FORMAT ERROR AT LOCATION =   200\n"},
                    BadInput{"ScaledToInfinity", " **** SR/READGE : ERROR FROM SR/LINERD AT LOCATION =   250\n"}),
    [](const testing::TestParamInfo<BadInput>& i) { return std::string(i.param.name); });

// BURMET.INP as a FIFO or a socket: the open problem with 51 at once (a FIFO's open and reads would wait
// for ever for a writer), the error exit and status 1, SOIL.10 never opened.
class BURMETInputNotAFile : public testing::TestWithParam<const char*> {};

TEST_P(BURMETInputNotAFile, OpenProblemWithStatusOne) {
  testsupport::TempDir dir;
  const std::string path = dir.file("BURMET.INP");
  ASSERT_TRUE(std::string(GetParam()) == "Fifo" ? testsupport::make_fifo(path) : testsupport::make_socket(path))
      << path;
  const auto r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path(), {}, 60);
  EXPECT_EQ(r.exit_status, 1);
  const auto log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find("\n **** SR/CONTRL  FILE BURMET.INP OPEN PROBLEM  IERR=   51\n"), std::string::npos) << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_FALSE(testsupport::file_exists(dir.file("SOIL.10")));
}

INSTANTIATE_TEST_SUITE_P(Kinds, BURMETInputNotAFile, testing::Values("Fifo", "Socket"),
                         [](const testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Tabs from an editor between the values of the worked example give the same SOIL.10, byte for byte, as
// the blanks: a tab separates values as a blank does ("1<TAB>2" is two numbers, not 12).
TEST(BURMET, TabsBetweenValuesGiveTheSameSoilFile) {
  const std::string blanks = testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/../../examples/case/BURMET.INP");
  ASSERT_FALSE(blanks.empty());
  // Value lines only (a digit and no letter; not the label line): every blank between two values becomes
  // a tab, or a blank and a tab, in turn.
  std::string tabs;
  std::size_t line_start = 0;
  bool first_line = true;
  int changed = 0;
  while (line_start < blanks.size()) {
    const std::size_t end = blanks.find('\n', line_start);
    std::string line = blanks.substr(line_start, end - line_start);
    line_start = end == std::string::npos ? blanks.size() : end + 1;
    bool digit = false;
    bool letter = false;
    for (const char ch : line) {
      digit = digit || std::isdigit(static_cast<unsigned char>(ch)) != 0;
      letter = letter || (std::isalpha(static_cast<unsigned char>(ch)) != 0 && ch != 'E');
    }
    if (!first_line && digit && !letter) {
      std::string out;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == ' ' && i > 0 && line[i - 1] != ' ' && i + 1 < line.size()) {
          out += (changed++ % 2 == 0) ? "\t" : " \t";
        } else {
          out += line[i];
        }
      }
      line = out;
    }
    first_line = false;
    tabs += line + "\n";
  }
  ASSERT_GT(changed, 20);
  testsupport::TempDir a;
  testsupport::TempDir b;
  testsupport::write_file(a.file("BURMET.INP"), blanks);
  testsupport::write_file(b.file("BURMET.INP"), tabs);
  EXPECT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, a.path()).exit_status, 0);
  EXPECT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, b.path()).exit_status, 0)
      << testsupport::read_file(b.file("BURMET.MLG"));
  const std::string soil = testsupport::read_file(a.file("SOIL.10"));
  EXPECT_GT(soil.size(), 1000u);
  EXPECT_EQ(testsupport::read_file(b.file("SOIL.10")), soil);
}

}  // namespace

namespace {

// A gathered block of a file that the system refuses (a full disk under the listing or SOIL.10): the run
// takes the error exit of that file's write failure, with the unit and 608, and ends with 1; SOIL.10 is
// left empty. The small case's files fit one block each: the first block of the run is the comment-free
// copy's (at its rewind), the second the listing's (at its close), the third SOIL.10's (at its close).
struct LostBlockCase {
  const char* name;
  int nth_block;
  const char* message;  // in the log of the failed run
};
class BURMETLostBlock : public testing::TestWithParam<LostBlockCase> {};

TEST_P(BURMETLostBlock, ErrorExitOfTheFile) {
  const LostBlockCase& c = GetParam();
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  testsupport::write_file(dir.file("SOIL.10"), "older soil data");
  const int nth = c.nth_block;
  EXPECT_EQ(run_in_child(dir.path(),
                         [nth](burmet::BurmetContext& ctx) {
                           ctx.fc.io.fail_after(platform::IoOp::BlockWrite, nth, ENOSPC);
                         }),
            1);
  const std::string log = testsupport::read_file(dir.file("BURMET.MLG"));
  EXPECT_NE(log.find(c.message), std::string::npos) << log;
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " ERROR EXIT FROM BURMET");
  EXPECT_EQ(log.find("SOIL.10 HAS BEEN GENERATED"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10.bak")), "older soil data");
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BURMETLostBlock,
    testing::Values(LostBlockCase{"InputCopy", 1, "\n **** SR/READGE : WRITE ERROR ON UNIT   15  IERR=  608\n"},
                    LostBlockCase{"Listing", 2, "\n\n **** SR/CONTRL  WRITE ERROR ON UNIT   16  IERR=  608\n"},
                    LostBlockCase{"SoilFile", 3, "\n\n **** SR/SAVE : WRITE ERROR ON UNIT   10\n"}),
    [](const testing::TestParamInfo<LostBlockCase>& i) { return std::string(i.param.name); });

// A block lost at the program end, when every unit still open is written out: a run that would have ended
// normally ends with 1, one line on standard error naming the unit and the status, and its guarded files
// emptied. The unit is one the run writes to after its last open, so its one block goes out at the end.
TEST(BURMETLostBlockAtTheEnd, EndsWithOneAndSaysWhichUnit) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  const std::string err_path = dir.file("STDERR");
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(60);
    if (chdir(dir.path().c_str()) != 0) _exit(90);
    const int null_fd = open("/dev/null", O_RDWR);
    const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd < 0 || err_fd < 0) _exit(91);
    dup2(null_fd, 0);
    dup2(null_fd, 1);
    dup2(err_fd, 2);
    std::string name = "BURMET";
    char* argv[] = {name.data(), nullptr};
    int rc = 92;
    try {
      rc = frame::run_program(1, argv, "BURMET", burmet::PROGID, [](frame::FrameContext& fc) {
        gencommon::GENAPP(fc, burmet::PROGID, [](frame::FrameContext& f) {
          auto ctx = std::make_unique<burmet::BurmetContext>(f);
          auto save = ctx->dispatch.SAVE;
          ctx->dispatch.SAVE = [save](burmet::BurmetContext& c) {
            save(c);
            platform::OpenRequest rq;
            rq.path = "EXTRA.DAT";
            rq.status = "NEW";
            if (c.fc.io.open(40, rq) != 0 || c.fc.io.write_line(40, " EXTRA") != 0) _exit(95);
            c.fc.io.fail_after(platform::IoOp::BlockWrite, 1, ENOSPC);
          };
          burmet::CONTRL(*ctx);
        });
      });
    } catch (...) {
      rc = 93;
    }
    _exit(rc);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  ASSERT_TRUE(WIFEXITED(wstatus));
  EXPECT_EQ(WEXITSTATUS(wstatus), 1);
  EXPECT_EQ(testsupport::read_file(err_path),
            "BURMET: write error on unit 40 (EXTRA.DAT): 608:NO SPACE LEFT ON DEVICE\n");
  EXPECT_EQ(platform::trimmed(testsupport::read_lines(dir.file("BURMET.MLG")).back()), " NORMAL EXIT FROM BURMET");
  EXPECT_EQ(testsupport::read_file(dir.file("SOIL.10")), "");
  EXPECT_EQ(testsupport::read_file(dir.file("EXTRA.DAT")), "");
}

// The frame opens the message log line by line: a line written to it is in the file before the write call
// returns, while the run goes on.
TEST(BURMETMessageLog, EachLineIsInTheFileAtOnce) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), InputBuilder().text());
  EXPECT_EQ(run_in_child(dir.path(),
                         [](burmet::BurmetContext& ctx) {
                           if (ctx.fc.io.write_line(6, " PROBE LINE") != 0) _exit(77);
                           if (testsupport::read_file("BURMET.MLG").find("\n PROBE LINE\n") == std::string::npos) {
                             _exit(78);
                           }
                         }),
            0);
}

}  // namespace
