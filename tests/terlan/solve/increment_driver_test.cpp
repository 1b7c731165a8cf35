#include "terlan/solve/increment_driver.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "terlan/model/head_values.hpp"
#include "terlan/model/input_reader.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// One increment line of TERLAN.INP.
struct IncrementLine {
  std::int32_t maxit = 30;
  double qtot = 1.0;
  std::int32_t nptrc = 0;
  double conv = 0.001;
  std::array<std::int32_t, 6> misc{};  // MISC(6..11)
  std::int32_t incrd = 0;              // 0: the line's own number
};

// The input of a run of one pile without fixed loads; vectors[k] holds the increment lines of load vector
// k + 1.
std::string driver_input(const std::vector<std::vector<IncrementLine>>& vectors) {
  std::string s =
      "DRIVER TABLE\n\n CONTROL SECTION\n1.0\n1.0\n1\n0\n0\n0\n1\n0\n" + std::to_string(vectors.size()) +
      "\n0\n0\n0\n0\n0 0 0 0 0\n"
      "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n"
      "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n"
      "\n INTERACTION AND PILE SCOUR\n0\n30.0\n FIRST LAST LEVEL\n1 1 0.0\n"
      "\n POINT FORCES\n0\n NO POINT FORCES\n"
      "\n LOAD APPLICATION\n0.0 0.0 1.0\n VEC NINC KEEP LOAD SOIL PFRC\n";
  for (std::size_t v = 0; v < vectors.size(); ++v) {
    s += std::to_string(v + 1) + " " + std::to_string(vectors[v].size()) + " 0 1.0 0.0 0.0\n";
  }
  s += " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (std::size_t v = 0; v < vectors.size(); ++v) {
    for (std::size_t i = 0; i < vectors[v].size(); ++i) {
      const IncrementLine& l = vectors[v][i];
      s += std::to_string(v + 1) + " " + std::to_string(l.incrd != 0 ? l.incrd : static_cast<int>(i + 1)) + " " +
           std::to_string(l.maxit) + " 0 0 " + std::to_string(l.nptrc) + " " + std::to_string(l.qtot) + " " +
           std::to_string(l.conv);
      for (const std::int32_t m : l.misc) s += " " + std::to_string(m);
      s += "\n";
    }
  }
  return s + "END\n";
}

// What an iteration saw when it started and how each increment was closed.
struct Iteration {
  std::int32_t lvec, ninc, it, mode, submode;
  double qinc;
};
struct Close {
  std::int32_t lvec, ninc, it, mode;
};

// Iteration steps that find, in iteration IT of every increment, the ICONV of the script (the last value
// repeated beyond its end); nothing else is computed and the increment end only records itself.
class ScriptedSteps : public terlan::IterationSteps {
 public:
  std::vector<std::int32_t> iconv;
  std::vector<Iteration> iterations;
  std::vector<Close> closes;

  void first_pass(terlan::TerlanContext& ctx) override {
    const terlan::RUNCOM& rc = ctx.rc();
    iterations.push_back({rc.LVEC, rc.NINC, rc.IT, rc.MODE, rc.SUBMODE, rc.QINC});
  }
  void solve(terlan::TerlanContext&) override {}
  void second_pass(terlan::TerlanContext& ctx) override {
    terlan::RUNCOM& rc = ctx.rc();
    const std::size_t i = static_cast<std::size_t>(rc.IT) - 1;
    rc.ICONV = i < iconv.size() ? iconv[i] : iconv.back();
  }
  void end_increment(terlan::TerlanContext& ctx) override {
    const terlan::RUNCOM& rc = ctx.rc();
    closes.push_back({rc.LVEC, rc.NINC, rc.IT, rc.MODE});
  }
};

// A run prepared up to the driver: the input read, INTER, IFRC and MISC(9) as the case sets them.
struct DriverRun : terlantest::TerlanRun {
  ScriptedSteps steps;
  std::int32_t exit_code = -9999;

  explicit DriverRun(const std::vector<std::vector<IncrementLine>>& vectors) {
    input(driver_input(vectors));
    terlan::READSP(ctx, 0, 0);
    EXPECT_EQ(ctx.rc().IERR, 0) << mlg();
  }
  void run() {
    exit_code = ends_with([&] { terlan::INCDRV(ctx, steps); });
  }
  std::string log() { return testsupport::read_file(dir.file("TERLAN.MLG")); }
  std::string listing() { return testsupport::read_file(dir.file("TERLAN.LIS")); }
};

IncrementLine with_misc(IncrementLine l, std::int32_t k, std::int32_t value) {
  l.misc[static_cast<std::size_t>(k - 6)] = value;
  return l;
}

// ---- modes --------------------------------------------------------------------------------------------

struct ModeRow {
  std::int32_t inter, misc6, ifrc;
  std::int32_t mode, submode;
};

class INCDRVModes : public testing::TestWithParam<ModeRow> {};

// The mode of the first iteration follows the table; converged at once, MODE 1-3 close at iteration 1,
// MODE 4 and 5 run a second phase with the mode negated and SUBMODE 2, closed at iteration 2.
TEST_P(INCDRVModes, FirstIterationAndClose) {
  const ModeRow& row = GetParam();
  DriverRun r({{with_misc({}, 6, row.misc6)}});
  r.ctx.rc().INTER = row.inter;
  r.ctx.rc().IFRC = row.ifrc;
  r.steps.iconv = {0};
  r.run();
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_FALSE(r.steps.iterations.empty());
  EXPECT_EQ(r.steps.iterations[0].mode, row.mode);
  EXPECT_EQ(r.steps.iterations[0].submode, row.submode);
  ASSERT_EQ(r.steps.closes.size(), 1u);
  if (row.mode >= 4) {
    ASSERT_EQ(r.steps.iterations.size(), 2u);
    EXPECT_EQ(r.steps.iterations[1].mode, -row.mode);
    EXPECT_EQ(r.steps.iterations[1].submode, 2);
    EXPECT_EQ(r.steps.closes[0].it, 2);
    EXPECT_EQ(r.steps.closes[0].mode, -row.mode);
  } else {
    EXPECT_EQ(r.steps.iterations.size(), 1u);
    EXPECT_EQ(r.steps.closes[0].it, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, INCDRVModes,
                         testing::Values(ModeRow{2, 0, 0, 2, 2}, ModeRow{1, 0, 3, 2, 2}, ModeRow{-2, 0, 1, 2, 2},
                                         ModeRow{2, 1, 1, 5, 2}, ModeRow{1, 7, 2, 5, 2}, ModeRow{2, 1, 0, 4, 1},
                                         ModeRow{-1, 3, 0, 4, 1}, ModeRow{0, 0, 1, 3, 2}, ModeRow{0, 5, 2, 3, 2},
                                         ModeRow{0, 0, 0, 1, 1}, ModeRow{0, 4, 0, 1, 1}));

// SUBMODE of the later iterations: 2 for MODE 2, else 0 (the previous iteration's soil displacements).
TEST(INCDRV, SubmodeOfLaterIterations) {
  for (const std::int32_t inter : {0, 2}) {
    DriverRun r({{IncrementLine{}}});
    r.ctx.rc().INTER = inter;
    r.steps.iconv = {5, 4, 0};
    r.run();
    ASSERT_EQ(r.steps.iterations.size(), 3u);
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ(r.steps.iterations[i].submode, inter != 0 ? 2 : 0) << inter;
  }
}

// ---- closing an increment -------------------------------------------------------------------------------

struct CloseCase {
  const char* name;
  std::vector<std::int32_t> iconv;
  std::int32_t maxit;
  std::int32_t misc9;
  std::int32_t closed_at;
  bool warned;
};

class INCDRVClose : public testing::TestWithParam<CloseCase> {};

TEST_P(INCDRVClose, IterationOfCloseAndWarning) {
  const CloseCase& c = GetParam();
  IncrementLine line;
  line.maxit = c.maxit;
  DriverRun r({{with_misc(line, 9, c.misc9)}});
  r.steps.iconv = c.iconv;
  r.run();
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.steps.closes.size(), 1u);
  EXPECT_EQ(r.steps.closes[0].it, c.closed_at);
  EXPECT_EQ(static_cast<std::int32_t>(r.steps.iterations.size()), c.closed_at);
  const std::string warning = "** WARNING **  NON CONVERGING SOLUTION - PROGRAM CONTROL GIVEN TO PRINT";
  EXPECT_EQ(contains(r.log(), warning), c.warned);
  EXPECT_EQ(contains(r.listing(), warning), c.warned);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, INCDRVClose,
    testing::Values(
        // Iterations 1 and 2 are not counted; DIVSUM 0, 0, 1, 3, 5 in iterations 3-7.
        CloseCase{"Diverging", {40, 35, 30, 20, 20, 25, 25, 10, 0}, 30, 0, 7, true},
        CloseCase{"DivergenceTestOff", {40, 35, 30, 20, 20, 25, 25, 10, 0}, 30, 8, 9, false},
        CloseCase{"DivergenceTestOffToMaxit", {40, 35, 30, 20, 20, 25, 25}, 12, 8, 12, false},
        // A count above 10000 in the first iterations is not taken for divergence: BEST starts above any
        // count.
        CloseCase{"LargeCountsFirst", {10100, 10100, 10100, 10100, 5000, 2000, 0}, 30, 0, 7, false},
        CloseCase{"MaxitZero", {7}, 0, 0, 1, false}, CloseCase{"MaxitOne", {7}, 1, 0, 1, false},
        CloseCase{"MaxitThree", {7, 6, 5, 4}, 3, 0, 3, false},
        CloseCase{"ConvergedBeforeMaxit", {3, 0}, 1, 0, 1, false}),
    [](const testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

// The warning as it stands, on both units.
TEST(INCDRV, NonConvergenceWarningText) {
  DriverRun r({{IncrementLine{}}});
  r.steps.iconv = {40, 35, 30, 20, 20, 25, 25};
  r.run();
  const std::string dashes = "    " + std::string(71, '-');
  const std::string text = "\n\n" + dashes +
                           "\n    ** WARNING **  NON CONVERGING SOLUTION - PROGRAM CONTROL GIVEN TO PRINT\n" +
                           std::string(19, ' ') + "SECTION\n" + dashes + "\n\n \n";
  EXPECT_EQ(count_of(r.log(), text), 1u) << r.log();
  EXPECT_EQ(count_of(r.listing(), text), 1u);
}

// Mode 4: the second phase must converge again; DIVSUM keeps what the first phase counted, BEST starts
// anew.
TEST(INCDRV, SecondPhaseOfMode4) {
  struct Case {
    std::vector<std::int32_t> iconv;
    std::int32_t closed_at;
    bool warned;
  };
  const std::vector<Case> cases = {
      // Phase 1 converges at 3, phase 2 at 5.
      {{5, 3, 0, 2, 0}, 5, false},
      // DIVSUM 3 from phase 1 (iterations 4 and 5); the first repeat in phase 2 makes it 4.
      {{10, 10, 10, 10, 12, 0, 5, 5, 0}, 8, true},
      // BEST 3 from phase 1 is forgotten: 6, 5 in phase 2 set BEST, nothing is counted.
      {{9, 9, 3, 0, 6, 5, 0}, 7, false},
  };
  for (const Case& c : cases) {
    IncrementLine line;
    DriverRun r({{with_misc(line, 6, 1)}});
    r.ctx.rc().INTER = 2;
    r.steps.iconv = c.iconv;
    r.run();
    ASSERT_EQ(r.steps.closes.size(), 1u);
    EXPECT_EQ(r.steps.closes[0].it, c.closed_at);
    EXPECT_EQ(r.steps.closes[0].mode, -4);
    EXPECT_EQ(contains(r.log(), "NON CONVERGING"), c.warned) << c.closed_at;
    // The phase changes after the first iteration with ICONV 0.
    std::size_t first_zero = 0;
    while (c.iconv[first_zero] != 0) ++first_zero;
    for (std::size_t i = 0; i < r.steps.iterations.size(); ++i) {
      EXPECT_EQ(r.steps.iterations[i].mode, i <= first_zero ? 4 : -4) << i;
    }
    EXPECT_EQ(r.steps.iterations[first_zero + 1].submode, 2);
  }
}

// ---- load factors ----------------------------------------------------------------------------------------

// QINC is the difference of two successive total factors; QPREV starts at 0 with every load vector.
TEST(INCDRV, IncrementFactorsPerLoadVector) {
  IncrementLine a, b, c;
  a.qtot = 0.3;
  b.qtot = 1.0;
  c.qtot = 0.5;
  DriverRun r({{a, b}, {c}});
  r.steps.iconv = {0};
  r.run();
  EXPECT_EQ(r.exit_code, 0);
  ASSERT_EQ(r.steps.iterations.size(), 3u);
  EXPECT_DOUBLE_EQ(r.steps.iterations[0].qinc, 0.3);
  EXPECT_DOUBLE_EQ(r.steps.iterations[1].qinc, 0.7);
  EXPECT_EQ(r.steps.iterations[2].lvec, 2);
  EXPECT_EQ(r.steps.iterations[2].ninc, 1);
  EXPECT_DOUBLE_EQ(r.steps.iterations[2].qinc, 0.5);
  ASSERT_EQ(r.steps.closes.size(), 3u);
  EXPECT_TRUE(contains(r.log(), " NORMAL EXIT FROM TERLAN"));
  EXPECT_TRUE(contains(r.listing(), " NORMAL EXIT FROM TERLAN"));
}

// ---- errors in an increment line ---------------------------------------------------------------------------

struct LineErrorCase {
  std::int32_t bad_line;  // 1 or 2 of load vector 1
  bool store_attempted;
};

class INCDRVLineError : public testing::TestWithParam<LineErrorCase> {};

// The second line numbered 3 is out of sequence. Away from (1, 1) the driver asks whether restart values
// may be stored; here NF17 stands for a file opened for reading only, so the refusal shows that it asked.
TEST_P(INCDRVLineError, RestartStoreAndErrorEnd) {
  const LineErrorCase& c = GetParam();
  IncrementLine good, bad;
  bad.incrd = 3;
  DriverRun r({c.bad_line == 1 ? std::vector<IncrementLine>{bad, good} : std::vector<IncrementLine>{good, bad}});
  // ISTART 10 reads no restart values at the first load vector; the unit marked read-only is refused.
  r.ctx.rc().ISTART = 10;
  r.ctx.nf17_open = true;
  r.ctx.nf17_read_only = true;
  r.steps.iconv = {0};
  r.run();
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.steps.closes.size(), static_cast<std::size_t>(c.bad_line - 1));
  const std::string log = r.log();
  EXPECT_TRUE(contains(log, "LOAD INCREMENT LINE SEQUENCE ERROR"));
  EXPECT_EQ(contains(log, "RE-START VALUES NOT STORED, \"RESTART.17\" IS READ ONLY"), c.store_attempted) << log;
  EXPECT_TRUE(contains(log, " ERROR EXIT FROM TERLAN"));
  EXPECT_FALSE(contains(log, "NORMAL EXIT"));
  EXPECT_TRUE(contains(r.listing(), " ERROR EXIT FROM TERLAN"));
}

INSTANTIATE_TEST_SUITE_P(Lines, INCDRVLineError,
                         testing::Values(LineErrorCase{1, false}, LineErrorCase{2, true}));

// After the last load vector the restart values are stored only when the tens digit of ISTART is set.
TEST(INCDRV, RestartStoreAfterLastVector) {
  // A units digit set reads RESTART.17 at the first load vector, which needs a file: the stores of ISTART 1,
  // 2, 11 and 12 are shown by the restart-file tests.
  for (const std::int32_t istart : {0, 10}) {
    DriverRun r({{IncrementLine{}}});
    r.ctx.rc().ISTART = istart;
    r.steps.iconv = {0};
    r.run();
    EXPECT_EQ(r.exit_code, 0);
    // NF17 was never opened: a store that is asked for is refused with its reason.
    EXPECT_EQ(contains(r.log(), "RE-START VALUES NOT STORED, \"RESTART.17\" IS NOT OPEN"), istart == 10) << istart;
  }
}

// ---- increment head and trace line --------------------------------------------------------------------------

std::vector<std::string> lines_from(const std::string& text, const std::string& first, std::size_t n) {
  const auto all = terlantest::split_lines(text);
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].rfind(first, 0) == 0) {
      return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(i),
                                      all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), i + n)));
    }
  }
  return {};
}

TEST(PRTINC, IncrementHeadLayout) {
  IncrementLine a, b;
  a.qtot = 0.3;
  b.qtot = 1.0;
  b.nptrc = 1;
  b.misc = {0, 3, 0, 8, 0, 105};
  DriverRun r({{a, b}});
  r.steps.iconv = {0};
  r.run();
  const std::string lis = r.listing();
  const std::vector<std::string> want = {
      " LOAD INCREMENT NUMBER  =    2      MAX ITERATIONS         30",
      "",
      " OUTPUT CODE 2               0      TOTAL LOAD/DISP     1.000",
      " OUTPUT CODE 3               0      INCREMENT           0.700",
      " TRACE PILE HEAD             1      CONVERGENCE CRIT   1.000E-03",
      "",
      " N,MISC(N)=         7    3",
      "",
      " N,MISC(N)=         9    8",
      "",
      " N,MISC(N)=        11  105",
      "",
      "",
      " TRACE OF COMPUTED INCREMENTAL GLOBAL DISPLACEMENTS AND FORCES AT PILE HEAD   1",
      "",
      " IT   DSPX      DSPY      DSPZ      ROTXX    ROTYY    ROTZZ    FRCX     FRCY     FRCZ     MOMXX    MOMYY"
      "    MOMZZ   ICONV",
      " ",
  };
  EXPECT_EQ(lines_from(lis, " LOAD INCREMENT NUMBER  =    2", want.size()), want) << lis;
  // Before the head: the page header and the two title lines of the load vector, each after an empty line.
  const auto all = terlantest::split_lines(lis);
  std::size_t at = 0;
  while (at < all.size() && all[at].rfind(" LOAD INCREMENT NUMBER  =    2", 0) != 0) ++at;
  ASSERT_GE(at, 7u);
  EXPECT_TRUE(contains(all[at - 7], "PAGE:")) << all[at - 7];
  EXPECT_EQ(all[at - 6], "");
  EXPECT_EQ(all[at - 5], " " + std::string(80, ' '));
  EXPECT_EQ(all[at - 4], "");
  EXPECT_EQ(all[at - 3], " " + std::string(80, ' '));
  EXPECT_EQ(all[at - 2], "");
  EXPECT_EQ(all[at - 1], "");
  // The first increment has no trace table.
  EXPECT_EQ(count_of(lis, " TRACE OF COMPUTED INCREMENTAL"), 1u);
}

// The criterion in general form: fixed from 0.1 to below 10000, else exponent form, 4 significant digits.
TEST(PRTINC, CriterionForms) {
  struct Case {
    double conv;
    const char* text;
  };
  for (const Case& c : {Case{0.5, "0.5000    "}, Case{0.1, "0.1000    "}, Case{12.5, "12.50    "},
                        Case{0.0123, "1.230E-02"}, Case{12345.0, "1.235E+04"}}) {
    IncrementLine l;
    l.conv = c.conv;
    DriverRun r({{l}});
    r.steps.iconv = {0};
    r.run();
    const std::string want = std::string("CONVERGENCE CRIT") +
                             std::string(12 - std::string(c.text).size(), ' ') + c.text;
    EXPECT_TRUE(contains(r.listing(), want + "\n")) << c.conv << "\n" << r.listing();
  }
}

TEST(TRCLIN, OneLinePerIterationAndDisplacementTrace) {
  IncrementLine l;
  l.nptrc = 1;
  DriverRun r({{l}});
  terlan::HEADVL& h = *r.ctx.headvl;
  const double d[6] = {1.25e-3, -2.5e-4, 3.0e-2, 1.0e-5, -2.0e-5, 3.0e-6};
  const double f[6] = {100.0, -200.0, 3000.0, 45.0, -5.5, 0.0};
  for (int k = 1; k <= 6; ++k) {
    h.DSPINC(1, k) = d[k - 1];
    h.FRCINC(1, k) = f[k - 1];
  }
  r.steps.iconv = {12, 0};
  r.run();
  const std::string lis = r.listing();
  EXPECT_TRUE(contains(lis, "\n  1  1.250E-03-2.500E-04 3.000E-02 1.00E-05-2.00E-05 3.00E-06 1.00E+02-2.00E+02"
                            " 3.00E+03 4.50E+01-5.50E+00 0.00E+00  12\n  2 "))
      << lis;
  EXPECT_EQ(count_of(r.log(), "\n\n      DISPL TRACE :    1.250E-03  -2.500E-04   3.000E-02\n \n"), 2u) << r.log();
}

}  // namespace
