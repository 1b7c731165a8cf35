#include "terlan/model/run_trace.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/iostat.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

using terlantest::TerlanRun;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A progress line as the message log shows it: the text, "TIME=" in columns 65-69 and the seconds
// right-aligned in columns 70-77 (given here as their eight columns).
std::string timed(std::string text, std::string_view seconds_field) {
  text.resize(64, ' ');
  return text + "TIME=" + std::string(seconds_field);
}
constexpr std::string_view k20 = "      20";

struct ProgressCase {
  std::int32_t code, i1, i2;
  std::vector<std::string> lines;  // the lines the call appends to the message log
};

class RUNTRCProgress : public testing::TestWithParam<ProgressCase> {};

TEST_P(RUNTRCProgress, WritesLineWithElapsedTime) {
  const ProgressCase& c = GetParam();
  TerlanRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.INCRD = 3;
  rc.IPRT2 = 1;
  rc.NPTRC = 2;
  rc.QTOT = 0.5;
  rc.MAXIT = 30;
  rc.IPRT3 = 4;
  rc.CONV = 0.001;
  for (int j = 6; j <= 11; ++j) rc.MISC(j) = j;
  terlan::RUNTRC(run.ctx, 16, 0, 0);  // first call: the clock starts
  const std::size_t before = run.mlg_lines().size();
  run.clock.mono += 20.4;
  terlan::RUNTRC(run.ctx, c.code, c.i1, c.i2);
  const auto lines = run.mlg_lines();
  const std::vector<std::string> added(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  EXPECT_EQ(added, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, RUNTRCProgress,
    testing::Values(
        ProgressCase{2, 0, 0, {"", timed(" SOIL AND PILE CROSS SECTION DATA HAVE BEEN READ", k20)}},
        ProgressCase{3, 0, 0, {timed(" PILE DATA FILE NF12 HAS BEEN GENERATED", k20)}},
        ProgressCase{4, 0, 0, {timed(" MINDLIN INTERACTION VALUES HAVE BEEN COMPUTED", k20)}},
        ProgressCase{6, 0, 0, {"", timed(" PROGRAM INITIATION IS COMPLETE", k20)}},
        ProgressCase{7, 3, 0,
                     {"", timed(" LOAD INCREMENT =   3  START", k20), "", "",
                      " NINC  =  3   IPRT2 =     1   NPTRC =     2     QTOT  =  0.50000",
                      " MAXIT = 30   IPRT3 =     4   CONV  =  0.00100",
                      " MISC(6-11) =     6       7       8       9      10      11", "", ""}},
        ProgressCase{8, 0, 5, {timed("      ITERATION =   5  START", k20)}},
        ProgressCase{9, 0, 5, {timed("      ITERATION =   5  HEAD STIFFNESSES COMPUTED", k20)}},
        ProgressCase{10, 0, 5, {timed("      ITERATION =   5  INTERFACE EQUATIONS SOLVED", k20)}},
        ProgressCase{11, 7, 5, {timed("      ITERATION =   5  NEW DISPL COMPUTED          ICONV=   7", k20)}},
        ProgressCase{12, 3, 12, {" LOAD INCREMENT =   3  SOLUTION OBTAINED AFTER  12 ITERATIONS   TIME=      20"}},
        ProgressCase{13, 3, 0, {timed(" LOAD INCREMENT =   3  RESULTING VALUES UPDATED", k20)}},
        ProgressCase{14, 0, 0, {timed(" RE-START VALUES READ FROM FILE                   NF17= 17", k20)}},
        ProgressCase{15, 0, 0, {timed(" RE-START VALUES STORED ON FILE                   NF17= 17", k20)}},
        ProgressCase{16, -4, 123456, {"        16        -4    123456"}},
        ProgressCase{99, 12, 3, {" TRACE MSG  LOC= 12  NP=  3"}}));

TEST(RUNTRC, ClockValuesKeptInRunArea) {
  TerlanRun run;
  terlan::RUNTRC(run.ctx, 16, 0, 0);
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IYEAR, 2026);
  EXPECT_EQ(rc.IMONTH, 3);
  EXPECT_EQ(rc.IDAY, 14);
  EXPECT_EQ(rc.IHOUR, 9);
  EXPECT_EQ(rc.IMIN, 26);
  EXPECT_EQ(rc.ISEC, 53);
  EXPECT_EQ(rc.MONTH, "MAR");
}

// Elapsed time counts whole seconds on the monotonic clock from the first call: a run across midnight
// and a run started at 00:00:00 both show the seconds they took.
TEST(RUNTRC, ElapsedAcrossMidnightAndFromMidnight) {
  {
    TerlanRun run;
    run.clock.now = {2026, 3, 14, 23, 59, 50};
    terlan::RUNTRC(run.ctx, 16, 0, 0);
    run.clock.now = {2026, 3, 15, 0, 0, 10};
    run.clock.mono += 20.0;
    terlan::RUNTRC(run.ctx, 3, 0, 0);
    EXPECT_EQ(run.ctx.clock.elapsed, 20);
    EXPECT_TRUE(contains(run.mlg(), timed(" PILE DATA FILE NF12 HAS BEEN GENERATED", k20)));
  }
  {
    TerlanRun run;
    run.clock.now = {2026, 3, 14, 0, 0, 0};
    terlan::RUNTRC(run.ctx, 16, 0, 0);
    run.clock.now = {2026, 3, 14, 0, 0, 5};
    run.clock.mono += 5.0;
    terlan::RUNTRC(run.ctx, 16, 0, 0);
    EXPECT_EQ(run.ctx.clock.elapsed, 5);
  }
}

TEST(RUNTRC, StartBlock) {
  TerlanRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.RELDAT = "27-APR-2011";
  rc.TITLE = "A TITLE";
  rc.NPH = 2;
  rc.ISTART = 1;
  rc.COS(1, 1) = 1.0;
  rc.COS(2, 2) = -1.0;
  rc.COS(3, 3) = -1.0;
  rc.DELTAX = 1234.5;
  terlan::RUNTRC(run.ctx, 1, 0, 0, "V6.4-04   ");
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(mlg, "\n\n PROGRAM VERSION :     V6.4-04     27-APR-2011\n\n"
                            " START OF PROGRAM TERLAN           14-MAR-2026   09:26:53        TIME=       0\n"))
      << mlg;
  EXPECT_TRUE(contains(mlg, "\n A TITLE"));
  EXPECT_TRUE(contains(mlg, " NLPH =  0    NSDSP =  0    ISTART = 01    INTER =  0    JECHO =     0\n"));
  EXPECT_TRUE(contains(mlg, " DELTAX = 1.235E+03    DELTAY = 0.000E+00"));
  EXPECT_TRUE(contains(mlg, " COS11-31     COS12-32     COS13-33\n  1.00000      0.00000      0.00000\n"
                            "  0.00000     -1.00000      0.00000\n  0.00000      0.00000     -1.00000\n"));
  const std::string lis = run.lis();
  EXPECT_TRUE(contains(lis, " EXECUTION OF THIS RUN STARTED :  14-MAR-2026  AT   09:26:53 HOURS\n")) << lis;
  EXPECT_EQ(rc.NPAGE, 1);
}

TEST(PAGEHD, BannerOnFirstPageOnly) {
  TerlanRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.RELDAT = "27-APR-2011";
  rc.TITLE = "PAGE TITLE";
  terlan::RUNTRC(run.ctx, 16, 0, 0);
  terlan::PAGEHD(run.ctx);
  terlan::PAGEHD(run.ctx);
  const auto lines = run.lis_lines();
  const std::string lis = run.lis();
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[0], "1");
  for (int k = 1; k <= 10; ++k) EXPECT_EQ(lines[static_cast<std::size_t>(k)], "") << k;
  EXPECT_EQ(lines[11], "         " + std::string(59, '*'));
  EXPECT_EQ(lis.find("I    PROGRAM TERLAN    STRUCTURE/PILE/SOIL INTERACTION    I"),
            lis.rfind("I    PROGRAM TERLAN    STRUCTURE/PILE/SOIL INTERACTION    I"));
  EXPECT_TRUE(contains(lis, "\n         I       VERSION : 27-APR-2011     DOUBLE PRECISION        I\n"));
  const std::string head = "1\n TERLAN Output   Program Version = 27-APR-2011    Time = 14-MAR-2026  09:26:53\n\n PAGE TITLE";
  EXPECT_TRUE(contains(lis, head + std::string(70, ' ') + std::string(16, ' ') + "PAGE:   1\n")) << lis;
  EXPECT_TRUE(contains(lis, head + std::string(70, ' ') + std::string(16, ' ') + "PAGE:   2\n"));
  EXPECT_EQ(rc.NPAGE, 2);
}

TEST(PRTPAR, ParameterTextsAndUnitTable) {
  TerlanRun run;
  terlan::RUNCOM& rc = run.ctx.rc();
  rc.NPH = 7;
  rc.JACK = 1;
  rc.ISTART = 12;
  rc.INTER = -2;
  rc.ISECM = 1;
  rc.SCOUR = -25.5;
  terlan::PRTPAR(run.ctx);
  const std::string lis = run.lis();
  EXPECT_TRUE(contains(lis, "\n\n NUMBER OF PILE HEADS                  7\n")) << lis;
  EXPECT_TRUE(contains(lis, " JACKET CODE                           1  INCLUDE JACKET\n"));
  EXPECT_TRUE(contains(lis, " RE-START CODE                        12  READ AND WRITE\n"));
  EXPECT_TRUE(contains(lis, " SECOND ORDER MOMENTS CODE             1  INCLUDE\n"));
  EXPECT_TRUE(contains(lis, "\n" + std::string(60, ' ') + "RE-START VALUES ARE INCR AND RESL\n"));
  EXPECT_TRUE(contains(lis, " MINDLIN INTERACTION CODE             -2  FULL INTERACTION\n"));
  EXPECT_TRUE(contains(lis, " NF7  =  7  PILE DATA INPUT             NF13 = 13  PILE DATA STORAGE 2\n"));
  EXPECT_TRUE(contains(lis, " NF26 = 26  INPUT FILE WITHOUT CMNTS    NF27 = 27  FELDOK/PLIDKIT MAINT. FILE\n"));
  EXPECT_TRUE(contains(lis, " IFUNIT(1) = 28  MATRIX INTERFACE FILE  IFUNIT(2) = 29  PILE INPUT INTERFACE FILE\n"));
  EXPECT_TRUE(contains(lis, "\n SCOUR LEVEL                     -25.500\n"));
  EXPECT_EQ(rc.NPAGE, 1);
}

TEST(PRTPAR, RestartTexts) {
  for (const auto& [istart, line, extra] : std::vector<std::tuple<int, std::string, std::string>>{
           {0, " RE-START CODE                         0  NO RESTART", ""},
           {1, " RE-START CODE                         1  READ ONLY", "RE-START VALUES ARE INCREMENTAL ONLY"},
           {2, " RE-START CODE                         2  READ ONLY", "RE-START VALUES ARE INCR AND RESL"},
           {10, " RE-START CODE                        10  WRITE ONLY", ""},
           {11, " RE-START CODE                        11  READ AND WRITE", "RE-START VALUES ARE INCREMENTAL ONLY"}}) {
    TerlanRun run;
    run.ctx.rc().ISTART = istart;
    terlan::PRTPAR(run.ctx);
    const std::string lis = run.lis();
    EXPECT_TRUE(contains(lis, "\n" + line + "\n")) << istart << lis;
    EXPECT_EQ(contains(lis, "RE-START VALUES ARE"), !extra.empty()) << istart;
    if (!extra.empty()) {
      EXPECT_TRUE(contains(lis, "\n" + std::string(60, ' ') + extra + "\n")) << istart;
    }
  }
}

// The exit code of the process is IERR, kept to 8 bits so that no failure reaches the shell as 0.
TEST(RUNTRC, EndOfRunExitStatus) {
  for (const auto& [ierr, status] : std::vector<std::pair<int, int>>{{0, 0}, {29, 29}, {-1, 255}, {256, 1}, {-256, 1}}) {
    TerlanRun run;
    run.ctx.rc().IERR = ierr;
    const std::int32_t code = run.ends_with([&] { terlan::RUNTRC(run.ctx, -1, 0, 0); });
    EXPECT_EQ(code, ierr);
    EXPECT_EQ(platform::exit_status(code), status) << ierr;
  }
}

TEST(RUNTRC, EndOfRunTextsFollowIerr) {
  {
    TerlanRun run;
    run.ctx.rc().NFOLD = 12;
    run.clock.mono += 0.0;
    const std::int32_t code = run.ends_with([&] { terlan::RUNTRC(run.ctx, 5, 0, 0); });
    EXPECT_EQ(code, 0);
    const std::string lis = run.lis();
    EXPECT_TRUE(contains(lis, "\n\n EXECUTION OF THIS RUN TERMINATED :  14-MAR-2026  AT   09:26:53 HOURS\n\n\n"
                              " LAST PILE SOLUTION ON FILE :   12\n\n TIME USED =               0 SECONDS\n \n\n"
                              " NORMAL EXIT FROM TERLAN\n"))
        << lis;
    const std::string mlg = run.mlg();
    EXPECT_TRUE(contains(mlg, " END OF PROGRAM TERLAN            14-MAR-2026   09:26:53         TIME=       0\n"));
    EXPECT_TRUE(contains(mlg, "\n NORMAL EXIT FROM TERLAN\n"));
  }
  {
    // IERR left non-zero by a routine that went on: the error text in the listing only.
    TerlanRun run;
    run.ctx.rc().IERR = 3;
    const std::int32_t code = run.ends_with([&] { terlan::RUNTRC(run.ctx, -1, 0, 0); });
    EXPECT_EQ(code, 3);
    EXPECT_TRUE(contains(run.lis(), "\n\n ERROR EXIT FROM TERLAN\n"));
    EXPECT_FALSE(contains(run.mlg(), "EXIT FROM TERLAN"));
    EXPECT_FALSE(contains(run.lis(), "NORMAL EXIT"));
  }
}

// An IERR that is negative, or non-zero only above its low 8 bits, is an error all the same: the end of
// the run writes the error text to the listing, never the normal-exit text, and the exit status is
// non-zero (-1 leaves the process as 255, 256 and -256 as 1).
struct EndCase {
  std::int32_t ierr;
  int status;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << "IERR " << c.ierr; }
class RUNTRCEndText : public testing::TestWithParam<EndCase> {};

TEST_P(RUNTRCEndText, NonZeroIerrEndsWithTheErrorText) {
  TerlanRun run;
  run.ctx.rc().IERR = GetParam().ierr;
  const std::int32_t code = run.ends_with([&] { terlan::RUNTRC(run.ctx, -1, 0, 0); });
  EXPECT_EQ(code, GetParam().ierr);
  EXPECT_EQ(platform::exit_status(code), GetParam().status);
  const std::string lis = run.lis();
  const std::string mlg = run.mlg();
  EXPECT_TRUE(contains(lis, " TIME USED =               0 SECONDS\n \n\n ERROR EXIT FROM TERLAN\n")) << lis;
  EXPECT_FALSE(contains(lis + mlg, "NORMAL EXIT"));
  EXPECT_FALSE(contains(mlg, "EXIT FROM TERLAN")) << mlg;
  EXPECT_TRUE(contains(mlg, " TIME USED =               0 SECONDS\n \n")) << mlg;
}
INSTANTIATE_TEST_SUITE_P(Codes, RUNTRCEndText,
                         testing::Values(EndCase{-1, 255}, EndCase{-2, 254}, EndCase{256, 1}, EndCase{-256, 1}),
                         [](const testing::TestParamInfo<EndCase>& i) {
                           const std::int32_t v = i.param.ierr;
                           return (v < 0 ? "Minus" : "Plus") + std::to_string(v < 0 ? -v : v);
                         });

// Without the listing the end of the run writes only the message log.
TEST(RUNTRC, EndOfRunWithoutListing) {
  TerlanRun run(false);
  run.ctx.rc().IERR = 29;
  EXPECT_EQ(run.ends_with([&] { terlan::RUNTRC(run.ctx, -2, 0, 0); }), 29);
  EXPECT_FALSE(testsupport::file_exists(run.dir.file("TERLAN.LIS")));
  EXPECT_TRUE(contains(run.mlg(), " TIME USED ="));
}

// An error end whose status is 0 still ends as an error, with exit code 1.
TEST(ErrorEnd, StatusZeroEndsAsError) {
  TerlanRun run;
  const std::int32_t code = run.ends_with([&] { terlan::error_end(run.ctx, 0, terlan::kRunCodeStop); });
  EXPECT_EQ(code, 1);
  EXPECT_EQ(platform::exit_status(code), 1);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_FALSE(contains(run.lis(), "NORMAL EXIT"));
  EXPECT_FALSE(contains(run.mlg(), "NORMAL EXIT"));
  EXPECT_TRUE(contains(run.mlg(), "\n ERROR EXIT FROM TERLAN\n"));
}

// ---- a refused line ends the run where it was refused ------------------------------------------------

// A line that its unit refuses ends the run at once, with the write's status: the lines after it are never
// written, and a refused listing line is named on the message log under the routine that wrote it. The
// refused line is the n-th record of its unit, found in the same run refusing nothing; the unit hands each
// record to the system by itself (as the message log does), so that the refusal counts that unit's records
// alone.
struct RefusedLineCase {
  const char* name;
  bool whole_run;        // TERLA1 over the example's input (the listing its own), else one routine's call
  std::int32_t unit;     // 6 the message log, 14 the listing
  std::string line;      // the start of the refused line
  std::string routine;   // the routine that writes it
  void (*call)(TerlanRun&);
};
void PrintTo(const RefusedLineCase& c, std::ostream* os) { *os << c.name; }

std::string unit_text(TerlanRun& run, std::int32_t unit) { return unit == 6 ? run.mlg() : run.lis(); }

// The case's run with the n-th record of its unit refused (none for 0); the exit code, -9999 when the call
// returned.
std::int32_t run_refusing(const RefusedLineCase& c, TerlanRun& run, int n) {
  terlan::RUNCOM& rc = run.ctx.rc();
  if (!c.whole_run) {
    rc.TITLE = "A TITLE";
    rc.RELDAT = "27-APR-2011";
    rc.NPH = 2;
    rc.INCRD = 1;
  }
  EXPECT_EQ(run.fc.io.set_message_log(c.unit), 0);
  if (n > 0) run.fc.io.fail_after(platform::IoOp::LineWrite, n, ENOSPC);
  return run.ends_with([&] { c.call(run); });
}

// The first line from `from` on that is not blank; empty when there is none.
std::string next_written(const std::vector<std::string>& lines, std::size_t from) {
  for (std::size_t k = from; k < lines.size(); ++k) {
    if (lines[k].find_first_not_of(' ') != std::string::npos) return lines[k];
  }
  return {};
}

class RefusedLine : public testing::TestWithParam<RefusedLineCase> {};

TEST_P(RefusedLine, EndsTheRunWhereItWasRefused) {
  const RefusedLineCase& c = GetParam();
  std::vector<std::string> clean;
  {
    TerlanRun run(!c.whole_run);
    run_refusing(c, run, 0);
    clean = terlantest::split_lines(unit_text(run, c.unit));
  }
  std::size_t k = 0;
  while (k < clean.size() && clean[k].rfind(c.line, 0) != 0) ++k;
  ASSERT_LT(k, clean.size()) << "no line starts with \"" << c.line << "\":\n" << terlantest::join_lines(clean);

  TerlanRun run(!c.whole_run);
  const std::int32_t code = run_refusing(c, run, static_cast<int>(k) + 1);
  EXPECT_EQ(code, platform::iostat::kNoSpace);
  const std::string text = unit_text(run, c.unit);
  const std::vector<std::string> lines = terlantest::split_lines(text);
  // What came before is kept, the refused line is lost, and the line after it is never written: the end
  // of the run follows at once.
  ASSERT_GE(lines.size(), k) << text;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(k)),
            std::vector<std::string>(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(k)));
  EXPECT_FALSE(contains(text, clean[k])) << text;
  if (const std::string after = next_written(clean, k + 1); !after.empty()) {
    EXPECT_NE(next_written(lines, k), after) << "written after the refused line:\n" << text;
  }
  const std::string mlg = run.mlg();
  if (c.unit != 6) {
    EXPECT_TRUE(contains(mlg, "\n **** SR/" + c.routine + " : WRITE ERROR ON UNIT   14  IERR=  608\n")) << mlg;
  }
  EXPECT_TRUE(contains(mlg, "\n ERROR EXIT FROM TERLAN\n")) << mlg;
  EXPECT_FALSE(contains(mlg, "NORMAL EXIT")) << mlg;
}

void run_example(TerlanRun& run, const std::string& input) {
  testsupport::write_file(run.dir.file("TERLAN.INP"), input);
  terlan::TERLA1(run.ctx);
}

// The example's input with JECHO 5 in place of 1, which READSP takes as 1 with a warning.
std::string echo_code_five() {
  std::string input = terlantest::example_input();
  const std::string jecho = "\n101\n1\n0 1 0 0 0\n";
  const std::size_t at = input.find(jecho);
  if (at != std::string::npos) input.replace(at, jecho.size(), "\n101\n5\n0 1 0 0 0\n");
  return input;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, RefusedLine,
    testing::Values(
        RefusedLineCase{"StartBlock", false, 6, " START OF PROGRAM TERLAN", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 1, 0, 0, "V6.4-04"); }},
        RefusedLineCase{"StartBlockCosines", false, 6, " COS11-31", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 1, 0, 0, "V6.4-04"); }},
        RefusedLineCase{"StartBlockOnTheListing", false, 14, " EXECUTION OF THIS RUN STARTED", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 1, 0, 0, "V6.4-04"); }},
        RefusedLineCase{"PageHeader", false, 14, " TERLAN Output", "PAGEHD",
                        [](TerlanRun& r) { terlan::PAGEHD(r.ctx); }},
        RefusedLineCase{"RunParameters", false, 14, " MINDLIN INTERACTION CODE", "PRTPAR",
                        [](TerlanRun& r) { terlan::PRTPAR(r.ctx); }},
        RefusedLineCase{"Progress", false, 6, " PROGRAM INITIATION IS COMPLETE", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 6, 0, 0); }},
        RefusedLineCase{"IncrementStart", false, 6, " LOAD INCREMENT =   1  START", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 7, 1, 0); }},
        RefusedLineCase{"Iteration", false, 6, "      ITERATION =   2  HEAD STIFFNESSES COMPUTED", "RUNTRC",
                        [](TerlanRun& r) { terlan::RUNTRC(r.ctx, 9, 1, 2); }},
        RefusedLineCase{"ReadspNoteOfARun", true, 6, " **** SR/READSP : JACK SET TO 0 OR 1", "READSP",
                        [](TerlanRun& r) { run_example(r, terlantest::example_input()); }},
        RefusedLineCase{"ReadspWarningOfARun", true, 6, " WARNING FROM SR/READSP :  JECHO =", "READSP",
                        [](TerlanRun& r) { run_example(r, echo_code_five()); }},
        RefusedLineCase{"StartBlockOfARun", true, 6, " START OF PROGRAM TERLAN", "RUNTRC",
                        [](TerlanRun& r) { run_example(r, terlantest::example_input()); }},
        RefusedLineCase{"Terla1NoteOfARun", true, 6, " **** SR/TERLA1 : PILE INPUT INTERFACE FILE NAME", "TERLA1",
                        [](TerlanRun& r) { run_example(r, terlantest::example_input()); }}),
    [](const testing::TestParamInfo<RefusedLineCase>& i) { return std::string(i.param.name); });

}  // namespace
