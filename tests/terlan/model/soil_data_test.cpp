// Soil data file reader SOILIN and the soil displacement table INTSDP: every record in its place, the count,
// sequence, slot, mudline and diameter checks with their messages and error end, the diameter fill pass and
// the reversal codes, files cut short, records too short and failed reads; a file written by BURMET; and
// INTSDP at, between and beyond the levels against hand-computed values.
#include "terlan/model/soil_data.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "burmet/control.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "platform/output_guard.hpp"
#include "platform/units.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/support/soil_file_writer.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

using testsupport::SoilCurveSet;
using testsupport::SoilFileDesc;
using testsupport::SoilLayerDesc;

// Substring search: the logs and listings checked with it hold other output too, so the tests look
// for their passage anywhere in the text instead of comparing the whole.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A value that names its place: curve array k (1 PYSTR, 2 PYDSP, 3 TZSTR, 4 TZDSP, 5 QZSTR, 6 QZDSP), layer,
// diameter and slot.
double curve_tag(int k, int nl, int nd, int j) { return k * 100000.0 + nl * 1000.0 + nd * 30.0 + j; }
// Summary row K of column c (1 p-y, 2 t-z, 3 q-z); row 3 of p-y is the open code and set apart.
double summary_tag(int c, int nl, int nd, int K) { return 0.25 + c * 1000.0 + nl * 100.0 + nd * 10.0 + K; }

// Builds the curves of one layer and diameter, each value tagged with its own place. The origin
// slots are not set here, so they keep the defaults of SoilCurveSet, which the tests expect to
// come back as 12.
SoilCurveSet tagged_curves(int nl, int nd, double open_code) {
  SoilCurveSet c;
  // Three different counts, so that counts read in the wrong order show up.
  c.py.count = 23;
  c.tz.count = 21;
  c.qz.count = 19;
  // All 23 slots are filled, also for the curves that count 21 and 19 points. The reading test
  // compares every slot, so it shows that whole arrays come across and not just the counted part.
  for (int j = 1; j <= 23; ++j) {
    const auto at = static_cast<std::size_t>(j - 1);
    c.py.stress[at] = curve_tag(1, nl, nd, j);
    c.py.disp[at] = curve_tag(2, nl, nd, j);
    c.tz.stress[at] = curve_tag(3, nl, nd, j);
    c.tz.disp[at] = curve_tag(4, nl, nd, j);
    c.qz.stress[at] = curve_tag(5, nl, nd, j);
    c.qz.disp[at] = curve_tag(6, nl, nd, j);
  }
  for (int K = 1; K <= 3; ++K) {
    for (int col = 1; col <= 3; ++col) {
      c.summary[static_cast<std::size_t>(K - 1)][static_cast<std::size_t>(col - 1)] = summary_tag(col, nl, nd, K);
    }
  }
  // Must follow the loops above, which have put a tag in this place too. Row 3 of the p-y column
  // decides the reversal code and so needs a real 1.0 or 0.0.
  c.summary[2][0] = open_code;
  return c;
}

// Two layers (bottoms 5 and 15), diameters 1.0 and 1.5, three displacement levels, mudline 0. Layer 1 is
// open for diameter 1 only, layer 2 for diameter 2 only.
SoilFileDesc two_layer_file() {
  // This file passes all checks under the control values set by SoilRun. Tests that need a failure
  // change one thing in it, so the message they get can be put down to that change.
  SoilFileDesc d;
  d.label = "SOIL DATA OF TWO LAYERS";
  for (int nl = 1; nl <= 2; ++nl) {
    SoilLayerDesc layer;
    layer.bottom = nl == 1 ? 5.0 : 15.0;
    // Layer 1 holds 11 to 20 and layer 2 holds 21 to 30, so no value occurs in both layers.
    for (int v = 1; v <= 10; ++v) layer.values[static_cast<std::size_t>(v - 1)] = nl * 10.0 + v;
    // The list order is the diameter order: element 0 belongs to diameter 1. The open codes are
    // opposite in the two layers, which shows which diameter the reversal code is taken from.
    layer.curves = {tagged_curves(nl, 1, nl == 1 ? 1.0 : 0.0), tagged_curves(nl, 2, nl == 1 ? 0.0 : 1.0)};
    d.layers.push_back(layer);
  }
  d.diameters = {1.0, 1.5};
  d.z_mudline = 0.0;
  d.esol0 = 2000.0;
  d.esol1 = 50.0;
  d.posavr = 0.35;
  // Each row is a level followed by its four values. The last row has a level of 10.0 with zero
  // values, so a level must be kept even when nothing moves there.
  d.displacements = {{2.0, 0.01, 0.02, 0.03, 1.2}, {6.0, 0.04, 0.05, 0.06, 1.4}, {10.0, 0.0, 0.0, 0.0, 0.0}};
  return d;
}

// The analysis' run with SOIL.10 on NF10 and the input's layer count, level count and soil surface.
struct SoilRun : terlantest::TerlanRun {
  // The counts agree with two_layer_file(): SOILIN compares the file's layer count with LAYER and
  // its level count with NSDSP, and the mudline with SCOUR. A test may change them after
  // construction, but has to do so before soilin().
  SoilRun() {
    terlan::RUNCOM& rc = ctx.rc();
    rc.LAYER = 2;
    rc.NSDSP = 3;
    rc.SCOUR = 0.0;
  }
  // Writes and opens in one step. Tests that alter the finished file write it themselves and then
  // call open_soil_file().
  void write(const SoilFileDesc& d) {
    testsupport::write_soil_file(dir.file("SOIL.10"), d);
    open_soil_file();
  }
  void open_soil_file() {
    platform::OpenRequest r;
    r.path = "SOIL.10";
    r.status = "OLD";
    r.form = platform::Form::Unformatted;
    // NF10 has to be connected before soilin() is called, as SOILIN reads from the unit. A failed
    // open is recorded as a test failure and leaves this helper only, not the calling test.
    ASSERT_EQ(fc.io.open(ctx.rc().nftab.NF10, r), 0);
  }
  // SOILIN's exit code, -9999 when it returned.
  std::int32_t soilin() {
    return ends_with([&] { terlan::SOILIN(ctx); });
  }
  const terlan::SOILCV& cv() const { return *ctx.soilcv; }
  // The message log as it follows a line end, so that a block at its very start is found as any other.
  std::string log() { return "\n" + mlg(); }
};

// The records of an unformatted file, and the file written again from them.
std::vector<std::vector<std::byte>> records_of(const std::string& path) {
  // An I/O context of its own, so unit 30 here has nothing to do with the units of the run under
  // test.
  platform::IoContext io;
  platform::OpenRequest r;
  r.path = path;
  r.status = "OLD";
  r.form = platform::Form::Unformatted;
  // EXPECT and not ASSERT, because a fatal GoogleTest assertion needs a function that returns
  // void. The loop below stops at any nonzero status, end of file and error alike, which is why
  // callers check the record count before they index into the result.
  EXPECT_EQ(io.open(30, r), 0);
  std::vector<std::vector<std::byte>> out;
  std::vector<std::byte> rec;
  while (io.read_record(30, rec) == 0) out.push_back(rec);
  return out;
}

void write_records(const std::string& path, const std::vector<std::vector<std::byte>>& records) {
  // The old file goes first because the path is opened again with status NEW, which in Fortran
  // terms asks for a file that does not exist yet.
  std::remove(path.c_str());
  platform::IoContext io;
  platform::OpenRequest r;
  r.path = path;
  r.status = "NEW";
  r.form = platform::Form::Unformatted;
  ASSERT_EQ(io.open(30, r), 0);
  // Each record is framed anew from its present size. A record that a test has shortened or
  // lengthened is therefore well formed as a record, and just its content has the wrong length.
  for (const auto& rec : records) ASSERT_EQ(io.write_record(30, rec), 0);
  ASSERT_EQ(io.close(30), 0);
}

// The error end of every failed check: the exit code 1, IERR 1 and the error-exit text in the listing.
void expect_error_end(SoilRun& run, std::int32_t code) {
  // The code is passed in, so SOILIN must have run already. The caller evaluates it before IERR
  // and the listing are looked at here.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(run.ctx.rc().IERR, 1);
  EXPECT_TRUE(contains(run.lis(), "\n ERROR EXIT FROM TERLAN\n")) << run.lis();
}

// Both texts open with two line ends: the first ends the line before, or is the one that log()
// puts in front, and the second is the empty line above the message.
const std::string kEndOfFile = "\n\n **** SR/SOILIN : END-OF-FILE AT UNIT \"NF10\"\n";
const std::string kReadError = "\n\n **** SR/SOILIN : ERROR TRYING TO READ FILE \"NF10\"\n";

TEST(SOILIN, ReadsEveryRecordIntoItsPlace) {
  SoilRun run;
  run.write(two_layer_file());
  // The value -9999 means that SOILIN returned instead of ending the run. The message log is
  // attached because it would name the failed check.
  ASSERT_EQ(run.soilin(), -9999) << run.log();
  const terlan::SOILCV& cv = run.cv();
  const terlan::RUNCOM& rc = run.ctx.rc();
  EXPECT_EQ(rc.IERR, 0);
  EXPECT_EQ(rc.NUMDIA, 2);
  EXPECT_EQ(rc.ESOL0, 2000.0);
  EXPECT_EQ(rc.ESOL1, 50.0);
  EXPECT_EQ(rc.POSAVR, 0.35);
  EXPECT_EQ(cv.ZMUDL, 0.0);
  for (int nl = 1; nl <= 2; ++nl) {
    EXPECT_EQ(cv.ZBOTM(nl), nl == 1 ? 5.0 : 15.0);
    for (int v = 1; v <= 10; ++v) EXPECT_EQ(cv.LAYVAL(v, nl), nl * 10.0 + v);
    for (int nd = 1; nd <= 2; ++nd) {
      EXPECT_EQ(cv.NPY(nd, nl), 23);
      EXPECT_EQ(cv.NTZ(nd, nl), 21);
      EXPECT_EQ(cv.NQZ(nd, nl), 19);
      // The middle of 23 slots: 11 lie before slot 12 and 11 after it.
      EXPECT_EQ(cv.IPY0(nd, nl), 12);
      EXPECT_EQ(cv.ITZ0(nd, nl), 12);
      EXPECT_EQ(cv.IQZ0(nd, nl), 12);
      for (int j = 1; j <= 23; ++j) {
        EXPECT_EQ(cv.PYSTR(j, nd, nl), curve_tag(1, nl, nd, j));
        EXPECT_EQ(cv.PYDSP(j, nd, nl), curve_tag(2, nl, nd, j));
        EXPECT_EQ(cv.TZSTR(j, nd, nl), curve_tag(3, nl, nd, j));
        EXPECT_EQ(cv.TZDSP(j, nd, nl), curve_tag(4, nl, nd, j));
        EXPECT_EQ(cv.QZSTR(j, nd, nl), curve_tag(5, nl, nd, j));
        EXPECT_EQ(cv.QZDSP(j, nd, nl), curve_tag(6, nl, nd, j));
      }
      for (int K = 1; K <= 3; ++K) {
        // Row 3 of the p-y column holds the open code instead of a tag, and is checked through
        // IREV below.
        if (K != 3) {
          EXPECT_EQ(cv.PYSUM(K, nd, nl), summary_tag(1, nl, nd, K));
        }
        EXPECT_EQ(cv.TZSUM(K, nd, nl), summary_tag(2, nl, nd, K));
        EXPECT_EQ(cv.QZSUM(K, nd, nl), summary_tag(3, nl, nd, K));
      }
    }
  }
  // The reversal code follows diameter 1 only: layer 1 open, layer 2 closed although its diameter 2 is open.
  EXPECT_EQ(cv.IREV(1), 1);
  // Layer 2 has 0.0 for diameter 1 and 1.0 for diameter 2. A reader that took the last diameter,
  // or any open one, would give 1 here.
  EXPECT_EQ(cv.IREV(2), 0);
  const double levels[3] = {2.0, 6.0, 10.0};
  const double values[3][4] = {{0.01, 0.02, 0.03, 1.2}, {0.04, 0.05, 0.06, 1.4}, {0.0, 0.0, 0.0, 0.0}};
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(cv.SDLEV(i), levels[i - 1]);
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(cv.SDVAL(k, i), values[i - 1][k - 1]);
  }
  // With three levels in use the next slot stays at zero.
  EXPECT_EQ(cv.SDLEV(4), 0.0);

  // The label on the listing and on the message log, after two empty lines.
  for (const auto& lines : {run.lis_lines(), run.mlg_lines()}) {
    bool found = false;
    // Starts at 2 and stops one short of the end because the body looks at two lines before the
    // heading and one after it.
    for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
      if (lines[i] != " SOIL DATA FILE USED : ") continue;
      found = true;
      EXPECT_EQ(lines[i - 1], "");
      EXPECT_EQ(lines[i - 2], "");
      // The label comes from a record of 80 bytes, so blanks may follow it on the line. The
      // expected text keeps its leading blank, which trimming must leave in place.
      EXPECT_EQ(platform::trimmed(lines[i + 1]), " SOIL DATA OF TWO LAYERS");
    }
    // Without this flag a log that lacks the heading would pass, since the checks inside the loop
    // would not run.
    EXPECT_TRUE(found) << terlantest::join_lines(lines);
  }

  // NF10 is at its start again.
  std::vector<std::byte> first;
  // The next read gives the 80-byte label record, which shows that SOILIN has rewound the unit
  // after its last read.
  ASSERT_EQ(run.fc.io.read_record(run.ctx.rc().nftab.NF10, first), 0);
  EXPECT_EQ(first.size(), 80u);
}

// One diameter in the file and 50 slots in the table: the 49 slots behind it must get copies of
// its curves and slightly rising diameters, up to about 2.000049 in slot 50.
TEST(SOILIN, FillsTheDiameterSlotsAfterTheLastFromIt) {
  SoilRun run;
  SoilFileDesc d = two_layer_file();
  d.diameters = {2.0};
  // Each layer must carry as many curve sets as there are diameters, so the second set is dropped
  // along with the second diameter.
  for (auto& layer : d.layers) layer.curves.resize(1);
  run.write(d);
  ASSERT_EQ(run.soilin(), -9999) << run.log();
  const terlan::SOILCV& cv = run.cv();
  EXPECT_EQ(run.ctx.rc().NUMDIA, 1);
  EXPECT_EQ(cv.PYDIAM(1), 2.0);
  for (int nd = 2; nd <= 50; ++nd) {
    // Each slot 1e-6 above the one before: 2.0 + (nd - 1) 1e-6 to within the rounding of the additions.
    EXPECT_NEAR(cv.PYDIAM(nd), 2.0 + (nd - 1) * 1e-6, 1e-13) << nd;
    // The neighbours must differ and rise, which the tolerance above would not prove by itself.
    EXPECT_GT(cv.PYDIAM(nd), cv.PYDIAM(nd - 1));
    for (int nl = 1; nl <= 2; ++nl) {
      EXPECT_EQ(cv.NPY(nd, nl), 23);
      EXPECT_EQ(cv.NTZ(nd, nl), 21);
      EXPECT_EQ(cv.NQZ(nd, nl), 19);
      EXPECT_EQ(cv.IPY0(nd, nl), 12);
      EXPECT_EQ(cv.ITZ0(nd, nl), 12);
      EXPECT_EQ(cv.IQZ0(nd, nl), 12);
      // The first slot, the origin and the last slot stand for the whole curve. The expected tags
      // use diameter 1, not nd, because the curves are copies of that slot.
      for (int j : {1, 12, 23}) {
        EXPECT_EQ(cv.PYSTR(j, nd, nl), curve_tag(1, nl, 1, j));
        EXPECT_EQ(cv.PYDSP(j, nd, nl), curve_tag(2, nl, 1, j));
        EXPECT_EQ(cv.TZSTR(j, nd, nl), curve_tag(3, nl, 1, j));
        EXPECT_EQ(cv.TZDSP(j, nd, nl), curve_tag(4, nl, 1, j));
        EXPECT_EQ(cv.QZSTR(j, nd, nl), curve_tag(5, nl, 1, j));
        EXPECT_EQ(cv.QZDSP(j, nd, nl), curve_tag(6, nl, 1, j));
      }
      for (int K = 1; K <= 3; ++K) {
        // Compared with slot 1 and not with a tag, because row 3 holds the open code, 1.0 for
        // layer 1 and 0.0 for layer 2.
        EXPECT_EQ(cv.PYSUM(K, nd, nl), cv.PYSUM(K, 1, nl));
        EXPECT_EQ(cv.TZSUM(K, nd, nl), summary_tag(2, nl, 1, K));
        EXPECT_EQ(cv.QZSUM(K, nd, nl), summary_tag(3, nl, 1, K));
      }
    }
  }
}

// ---- the checks, one mutation of the two-layer file or of the run per row -----------------------------

struct SoilCase {
  // Also becomes the last part of the GoogleTest name, so it must be unique in the suite and made
  // of letters and digits.
  const char* name;
  // Gets the file description and the run's control block, as a check may fail through either side
  // of a comparison.
  std::function<void(SoilFileDesc&, terlan::RUNCOM&)> change;
  // Empty: accepted; else the lines that must follow each other on the message log, from an empty line on.
  std::vector<std::string> log;
  // For accepted cases: what the arrays must hold.
  std::function<void(const terlan::SOILCV&)> check = {};
  // Lines that must also be on the listing.
  std::vector<std::string> listing = {};
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name in failure
// output instead of the bytes of the struct.
void PrintTo(const SoilCase& c, std::ostream* os) { *os << c.name; }

class SOILINCheck : public testing::TestWithParam<SoilCase> {};

TEST_P(SOILINCheck, AcceptsOrEndsTheRunWithItsMessage) {
  const SoilCase& c = GetParam();
  SoilRun run;
  SoilFileDesc d = two_layer_file();
  // The change has to come before write(), because the file is produced from the description at
  // that point.
  c.change(d, run.ctx.rc());
  run.write(d);
  const std::int32_t code = run.soilin();
  const std::string mlg = run.log();
  // An empty expectation marks an accepted case. It returns early, so the error-end checks below
  // apply to failing cases alone.
  if (c.log.empty()) {
    ASSERT_EQ(code, -9999) << mlg;
    EXPECT_EQ(run.ctx.rc().IERR, 0);
    if (c.check) c.check(run.cv());
    return;
  }
  expect_error_end(run, code);
  // The line end in front ties the first expected line to the start of a line, and the joined text
  // makes the lines follow each other without anything between them.
  EXPECT_TRUE(contains(mlg, "\n" + terlantest::join_lines(c.log))) << mlg;
  if (!c.listing.empty()) {
    EXPECT_TRUE(contains(run.lis(), "\n" + terlantest::join_lines(c.listing))) << run.lis();
  }
}

// After this text come three integers of eight columns and a real of twelve: the check's number,
// two integers that belong to it, and a value. The numbers are 210 for layers, 220 for levels, 221
// for the diameter count, 230 for the mudline and 240 for the diameters. An integer too wide for
// its field, such as -2147483648, prints as eight asterisks.
const std::string kErr = " ***** ERROR MESSAGE : ";

INSTANTIATE_TEST_SUITE_P(
    Cases, SOILINCheck,
    testing::Values(
        SoilCase{"DisplacementRecordNotReadWithoutLevels",
                 [](SoilFileDesc& d, terlan::RUNCOM& rc) {
                   // Changed together with the file's count, so the two agree and the count check
                   // passes. The file still holds levels and values, and the zeros checked below
                   // show that they are not taken.
                   rc.NSDSP = 0;
                   d.numdsp = 0;  // record 8 is still written
                 },
                 {},
                 [](const terlan::SOILCV& cv) {
                   for (int i = 1; i <= 25; ++i) {
                     EXPECT_EQ(cv.SDLEV(i), 0.0);
                     for (int k = 1; k <= 4; ++k) EXPECT_EQ(cv.SDVAL(k, i), 0.0);
                   }
                 }},
        SoilCase{"EqualNeighbourDiameters",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   d.diameters = {1.0, 1.0, 2.0};
                   // The third diameter needs a curve set in each layer, so the last one is
                   // repeated.
                   for (auto& l : d.layers) l.curves.push_back(l.curves.back());
                 },
                 {},
                 [](const terlan::SOILCV& cv) {
                   EXPECT_EQ(cv.PYDIAM(1), 1.0);
                   EXPECT_EQ(cv.PYDIAM(2), 1.0);
                   EXPECT_EQ(cv.PYDIAM(3), 2.0);
                   // Filling goes on from the last diameter in the file: 2.0 + 1e-6.
                   EXPECT_NEAR(cv.PYDIAM(4), 2.000001, 1e-13);
                 }},
        SoilCase{"DiametersOutOfOrder",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.diameters = {2.0, 1.5}; },
                 {"", kErr + "     240       2       0   1.500E+00", "", " P-Y DIAMETERS :       2.0000      1.5000"},
                 {},
                 {"", kErr + "     240       2       0   1.500E+00", "", " P-Y DIAMETERS :       2.0000      1.5000"}},
        SoilCase{"SixDiametersListedFiveToALine",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   // The sixth value falls below the fifth, so the message names diameter 6 and
                   // 0.5. Six values are also one more than a line of the diameter list takes.
                   d.diameters = {1.0, 2.0, 3.0, 4.0, 5.0, 0.5};
                   for (auto& l : d.layers) l.curves.resize(6, l.curves.front());
                 },
                 {"", kErr + "     240       6       0   5.000E-01", "",
                  " P-Y DIAMETERS :       1.0000      2.0000      3.0000      4.0000      5.0000",
                  "                       0.5000"}},
        SoilCase{"FirstDiameterZero",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   // The first diameter has no neighbour to be compared with and has its own lower
                   // bound. The cases with -1.0 and 1e-6 fail in the same way, so it must lie
                   // above 1e-6.
                   d.diameters = {0.0};
                   for (auto& l : d.layers) l.curves.resize(1);
                 },
                 {"", kErr + "     240       1       0   0.000E+00", "", " P-Y DIAMETERS :       0.0000"}},
        SoilCase{"FirstDiameterNegative",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.diameters = {-1.0, 1.5}; },
                 {"", kErr + "     240       1       0  -1.000E+00", "", " P-Y DIAMETERS :      -1.0000      1.5000"}},
        SoilCase{"FirstDiameterAtTheThreshold",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.diameters = {1e-6, 1.5}; },
                 {"", kErr + "     240       1       0   1.000E-06", "", " P-Y DIAMETERS :       0.0000      1.5000"}},
        SoilCase{"MudlineJustBelowTheTolerance",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.z_mudline = 0.0009; },
                 {},
                 [](const terlan::SOILCV& cv) { EXPECT_EQ(cv.ZMUDL, 0.0009); }},
        SoilCase{"MudlineAtTheWidenedTolerance",
                 [](SoilFileDesc& d, terlan::RUNCOM& rc) {
                   rc.SCOUR = 10.0;
                   // The single-precision 0.001 widened to double is about 0.0010000000475, and a
                   // mudline this far above SCOUR still passes. The later case with 0.0010000001
                   // is about 5e-11 beyond it and fails, although it would round to the same
                   // single value. The comparison therefore has to be made in double.
                   d.z_mudline = 10.0 + static_cast<double>(0.001f);
                 },
                 {}},
        SoilCase{"MudlineBeyondTheTolerance",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.z_mudline = 0.0011; },
                 {"", kErr + "     230       0       0   1.100E-03"},
                 {},
                 {"", kErr + "     230       0       0   1.100E-03"}},
        SoilCase{"MudlineBeyondTheTolerancePastTheSingleValue",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.z_mudline = 0.0010000001; },
                 {"", kErr + "     230       0       0   1.000E-03"}},
        SoilCase{"LayerCountAndDiameterCountBothReported",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   // Two counts are wrong at once, 3 layers against LAYER 2 and 0 diameters
                   // against a least value of 1. Both messages are expected, so the run may not
                   // end at the first one.
                   d.numlay = 3;
                   d.numdia = 0;
                 },
                 {"", kErr + "     210       3       2   0.000E+00", "", kErr + "     221       0       1   0.000E+00"}},
        SoilCase{"AllThreeCountsReported",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   d.numlay = 101;
                   // One more than the 25 levels of the table; the 51 diameters below are one more
                   // than its 50 slots. The messages come in the order 210, 220, 221.
                   d.numdsp = 26;
                   d.numdia = 51;
                 },
                 {"", kErr + "     210     101       2   0.000E+00", "", kErr + "     220      26       3   0.000E+00", "",
                  kErr + "     221      51       1   0.000E+00"}},
        SoilCase{"DiameterCountFarOutside",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.numdia = -2147483647 - 1; },
                 {"", kErr + "     221********       1   0.000E+00"}},
        SoilCase{"LayerSequence",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.sequence_fault = testsupport::SoilSequenceFault{2, 0, 3, 0}; },
                 {"", " **** SR/SOILIN : SEQUENCE ERROR FILE NF10   NL,ND=    2    0"}},
        SoilCase{"CurveHeadLayerSequence",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.sequence_fault = testsupport::SoilSequenceFault{2, 1, 1, 1}; },
                 {"", " **** SR/SOILIN : SEQUENCE ERROR FILE NF10   NL,ND=    2    1"}},
        SoilCase{"CurveHeadDiameterSequence",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.sequence_fault = testsupport::SoilSequenceFault{1, 2, 1, 3}; },
                 {"", " **** SR/SOILIN : SEQUENCE ERROR FILE NF10   NL,ND=    1    2"}},
        SoilCase{"CurvesAtTheEndsOfTheSlots",
                 [](SoilFileDesc& d, terlan::RUNCOM&) {
                   // Indices count from 0 here, so this is layer 2, diameter 1.
                   auto& c = d.layers[1].curves[0];
                   // The first two numbers are the count and the origin slot. One point at slot 1
                   // fits just inside the lower end.
                   c.py = {1, 1, {}, {}};
                   // A curve without points is accepted, and its origin may then be the last slot.
                   c.tz = {0, 23, {}, {}};
                   // 23 points around slot 12 reach 11 slots to each side and take up exactly 1 to
                   // 23. In the failing cases further down, 23 points around slot 13 would reach
                   // slot 24, and 3 points around slot 1 would reach slot 0.
                   c.qz = {23, 12, {}, {}};
                 },
                 {},
                 [](const terlan::SOILCV& cv) {
                   EXPECT_EQ(cv.IPY0(1, 2), 1);
                   EXPECT_EQ(cv.ITZ0(1, 2), 23);
                   EXPECT_EQ(cv.NTZ(1, 2), 0);
                 }},
        SoilCase{"PyOriginZero", [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[1].curves[0].py = {1, 0, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    2    1"}},
        SoilCase{"TzOriginBeyondTheSlots",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[0].curves[1].tz = {1, 24, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    1    2"}},
        SoilCase{"QzCountBeyondTheSlots",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[1].curves[1].qz = {24, 12, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    2    2"}},
        SoilCase{"CurvePastTheLastSlot",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[0].curves[0].py = {23, 13, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    1    1"}},
        SoilCase{"CurveBeforeTheFirstSlot",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[0].curves[0].tz = {3, 1, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    1    1"}},
        SoilCase{"NegativeCount",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[0].curves[0].qz = {-1, 12, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    1    1"}},
        SoilCase{"NegativeOrigin",
                 [](SoilFileDesc& d, terlan::RUNCOM&) { d.layers[1].curves[1].py = {0, -2147483647 - 1, {}, {}}; },
                 {"", " **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    2    2"}}),
    [](const testing::TestParamInfo<SoilCase>& info) { return std::string(info.param.name); });

// ---- files cut short, records too short, failed reads --------------------------------------------------

// The record sequence is 1, 2, then per layer 3 and (4, 5, 6) per diameter, then 7 and 8.
class SOILINCut : public testing::TestWithParam<int> {};

TEST_P(SOILINCut, EndOfFileInAnyRecord) {
  SoilRun run;
  SoilFileDesc d = two_layer_file();
  // The parameter is the number of records kept. The file ends cleanly between two records, which
  // must be reported as an end of file and not as a read error.
  d.cut_after = GetParam();
  run.write(d);
  const std::int32_t code = run.soilin();
  expect_error_end(run, code);
  const std::string mlg = run.log();
  EXPECT_TRUE(contains(mlg, kEndOfFile)) << mlg;
  // After a failed read the sequence numbers must not be compared, or this message would come
  // instead of the real cause or along with it.
  EXPECT_FALSE(contains(mlg, "SEQUENCE ERROR")) << mlg;
}

// The 18 records: 1, 2, 3, 4, 5, 6, 4, 5, 6, 3, 4, 5, 6, 4, 5, 6, 7, 8; cut after each but the last.
INSTANTIATE_TEST_SUITE_P(AfterRecord, SOILINCut, testing::Range(1, 18));

TEST(SOILIN, GeneratorFileCutBeforeTheMudlineEndsAtTheEndOfFile) {
  SoilRun run;
  run.ctx.rc().NSDSP = 0;
  SoilFileDesc d = two_layer_file();
  d.displacements.clear();
  // Drops just the last record. With NSDSP 0 SOILIN reads no displacement record, so the end of
  // file has to be met at the mudline record.
  d.cut_after = testsupport::soil_record_count(d) - 1;
  run.write(d);
  expect_error_end(run, run.soilin());
  EXPECT_TRUE(contains(run.log(), kEndOfFile)) << run.log();
}

// Record 4's sequence numbers are compared only after its record 6: a file cut after that record 5 ends
// at the end of file, not at the sequence error. Record 3's are compared at once.
TEST(SOILIN, SequenceNumbersAreComparedAfterTheirGroup) {
  {
    SoilRun run;
    SoilFileDesc d = two_layer_file();
    // The first two numbers choose the place, layer 1 and diameter 1, and the last two are what is
    // written there. The sequence message prints the expected pair, not the one found in the file.
    d.sequence_fault = testsupport::SoilSequenceFault{1, 1, 7, 7};
    d.cut_after = 5;
    run.write(d);
    expect_error_end(run, run.soilin());
    EXPECT_TRUE(contains(run.log(), kEndOfFile)) << run.log();
    EXPECT_FALSE(contains(run.log(), "SEQUENCE ERROR")) << run.log();
  }
  {
    SoilRun run;
    SoilFileDesc d = two_layer_file();
    d.sequence_fault = testsupport::SoilSequenceFault{1, 0, 7, 0};
    // Nothing follows the faulty layer record. If the comparison were put off until after the next
    // read, the end-of-file message would appear instead.
    d.cut_after = 3;
    run.write(d);
    expect_error_end(run, run.soilin());
    EXPECT_TRUE(contains(run.log(), "\n\n **** SR/SOILIN : SEQUENCE ERROR FILE NF10   NL,ND=    1    0\n"))
        << run.log();
  }
}

// A record shorter than its layout is a read error; nothing beyond its end is taken. A longer one gives its
// first fields.
class SOILINShortRecord : public testing::TestWithParam<int> {};

TEST_P(SOILINShortRecord, IsAReadError) {
  SoilRun run;
  const std::string path = run.dir.file("SOIL.10");
  testsupport::write_soil_file(path, two_layer_file());
  auto records = records_of(path);
  // Guards the index below and confirms the layout: 2 records, then 2 layers of 1 + 2 * 3 records,
  // then 2 more, which makes 18.
  ASSERT_EQ(records.size(), 18u);
  auto& rec = records[static_cast<std::size_t>(GetParam() - 1)];
  // One byte less cuts into the last field, the smallest shortage there can be.
  rec.resize(rec.size() - 1);
  write_records(path, records);
  run.open_soil_file();
  expect_error_end(run, run.soilin());
  EXPECT_TRUE(contains(run.log(), kReadError)) << run.log();
}

// Records 1 to 6 are the first of each kind, and 17 and 18 are the mudline and displacement
// records, so each layout is cut once.
INSTANTIATE_TEST_SUITE_P(Record, SOILINShortRecord, testing::Values(1, 2, 3, 4, 5, 6, 17, 18));

TEST(SOILIN, LongerRecordsGiveTheirFirstFields) {
  SoilRun run;
  const std::string path = run.dir.file("SOIL.10");
  testsupport::write_soil_file(path, two_layer_file());
  auto records = records_of(path);
  // The added bytes are not zero, so they would show if they were taken for data. The checks below
  // pick values from several kinds of record.
  for (auto& rec : records) rec.resize(rec.size() + 8, std::byte{0x7f});
  write_records(path, records);
  run.open_soil_file();
  ASSERT_EQ(run.soilin(), -9999) << run.log();
  EXPECT_EQ(run.cv().ZBOTM(2), 15.0);
  EXPECT_EQ(run.cv().PYDIAM(2), 1.5);
  EXPECT_EQ(run.cv().SDVAL(4, 2), 1.4);
  EXPECT_EQ(run.ctx.rc().POSAVR, 0.35);
}

// A diameter slot after the file's last one that holds a diameter of its own (a generator writes 0.0 there)
// has no curves: its zero origins fail the slot check instead of being used.
TEST(SOILIN, DiameterAfterTheLastWithoutCurvesIsASlotError) {
  SoilRun run;
  const std::string path = run.dir.file("SOIL.10");
  SoilFileDesc d = two_layer_file();
  d.diameters = {1.0};
  for (auto& l : d.layers) l.curves.resize(1);
  testsupport::write_soil_file(path, d);
  auto records = records_of(path);
  // With one diameter there are 2 + 2 * (1 + 3) + 2 = 12 records, so the mudline record is the
  // 11th, at index 10.
  ASSERT_EQ(records.size(), 12u);
  auto& mudline = records[10];
  const double second = 1.5;
  std::uint64_t bits = 0;
  // Copying the bytes gives the bit pattern of the double without breaking the aliasing rules.
  std::memcpy(&bits, &second, sizeof bits);
  // Bytes 16 to 23 hold the second diameter, behind the mudline and the first diameter. The lowest
  // byte goes first whatever the host's byte order: 1.5 is 3FF8000000000000 in hexadecimal, so the
  // last two bytes become F8 and 3F and the others 0.
  for (std::size_t b = 0; b < 8; ++b) mudline[16 + b] = static_cast<std::byte>((bits >> (8 * b)) & 0xff);
  write_records(path, records);
  run.open_soil_file();
  expect_error_end(run, run.soilin());
  EXPECT_TRUE(contains(run.log(), "\n\n **** SR/SOILIN : CURVE SLOT ERROR FILE NF10   NL,ND=    1    2\n"))
      << run.log();
}

TEST(SOILIN, BrokenRecordFrameIsAReadError) {
  SoilRun run;
  const std::string path = run.dir.file("SOIL.10");
  testsupport::write_soil_file(path, two_layer_file());
  // The file is cut as plain bytes, because write_records() would put a sound frame around
  // whatever is left. Unlike a cut between records, this one must give the read error.
  std::string bytes = testsupport::read_file(path);
  bytes.resize(bytes.size() - 20);  // record 8 loses its end and its trailer
  testsupport::write_file(path, bytes);
  run.open_soil_file();
  expect_error_end(run, run.soilin());
  EXPECT_TRUE(contains(run.log(), kReadError)) << run.log();
}

class SOILINReadFailure : public testing::TestWithParam<int> {};

TEST_P(SOILINReadFailure, GivesTheReadErrorText) {
  SoilRun run;
  run.write(two_layer_file());
  // Set after write(), so that preparing and opening the file is over when the failure is armed
  // and it strikes among SOILIN's own reads.
  run.fc.io.fail_after(platform::IoOp::Read, GetParam(), EIO);
  expect_error_end(run, run.soilin());
  const std::string mlg = run.log();
  EXPECT_TRUE(contains(mlg, kReadError)) << mlg;
  // A device error must not be mistaken for the end of the file, though both end the run in the
  // same way.
  EXPECT_FALSE(contains(mlg, "END-OF-FILE")) << mlg;
}

// Reads 7 and 10 reach the second diameter of layer 1 and the head of layer 2, so failures inside
// the loops are covered as well as those at both ends of the file.
INSTANTIATE_TEST_SUITE_P(NthRead, SOILINReadFailure, testing::Values(1, 2, 3, 4, 7, 10, 17, 18));

// ---- a file written by the soil-curve generator ---------------------------------------------------------

TEST(SOILIN, ReadsTheFileOfTheSoilCurveGenerator) {
  SoilRun run;
  {
    // The block ends the life of the generator's contexts before SOILIN opens the file they
    // produced.
    testsupport::write_file(run.dir.file("BURMET.INP"), burmet_test::InputBuilder().text());
    frame::FrameContext gfc;
    platform::OpenRequest log;
    log.path = run.dir.file("BURMET.MLG");
    log.status = "UNKNOWN";
    // The generator's log goes to a file, so its text can be shown if the outcome below is not 0.
    ASSERT_EQ(gfc.io.open(6, log), 0);
    burmet::BurmetContext gen(gfc);
    // The list of guarded files does not belong to a context, so entries left by earlier tests in
    // the same process are released before CONTRL runs.
    platform::release_guarded_files();
    burmet::CONTRL(gen);
    platform::release_guarded_files();  // CONTRL guarded SOIL.10; only the frame's road releases it
    ASSERT_EQ(gfc.run.outcome, 0) << testsupport::read_file(run.dir.file("BURMET.MLG"));
  }
  run.ctx.rc().NSDSP = 0;
  // The mudline of this file is 0.0, far below this surface, and must still be accepted. The
  // mudlines that fail in the cases above all lie above SCOUR.
  run.ctx.rc().SCOUR = 1000000.0;
  run.open_soil_file();
  ASSERT_EQ(run.soilin(), -9999) << run.log();
  const terlan::SOILCV& cv = run.cv();
  EXPECT_EQ(run.ctx.rc().NUMDIA, 2);
  EXPECT_EQ(cv.ZBOTM(1), 10.0);
  EXPECT_EQ(cv.ZBOTM(2), 40.0);
  EXPECT_EQ(cv.PYDIAM(1), 1.0);
  EXPECT_EQ(cv.PYDIAM(2), 2.0);
  // Two diameters come from the file, so slot 50 is 48 steps of 1e-6 after slot 2.
  EXPECT_NEAR(cv.PYDIAM(50), 2.0 + 48e-6, 1e-13);
  EXPECT_EQ(cv.ZMUDL, 0.0);
  EXPECT_TRUE(contains(run.lis(), "\n\n SOIL DATA FILE USED : \n SMALL TWO-LAYER CASE")) << run.lis();
  for (int nl = 1; nl <= 2; ++nl) {
    EXPECT_EQ(cv.IPY0(2, nl), 12);
    EXPECT_EQ(cv.ITZ0(2, nl), 12);
    EXPECT_EQ(cv.IQZ0(2, nl), 12);
    // The curves pass through the origin slot; the p-y curve rises from it.
    EXPECT_EQ(cv.PYSTR(12, 1, nl), 0.0);
    EXPECT_GT(cv.PYSTR(23, 1, nl), 0.0);
    EXPECT_GT(cv.PYSUM(1, 1, nl), 0.0);
  }
}

// ---- INTSDP ----------------------------------------------------------------------------------------------

struct IntsdpCase {
  const char* name;
  std::vector<double> levels;          // SDLEV(1..n)
  std::vector<std::array<double, 4>> values;  // SDVAL(1..4, i)
  // The depth passed to INTSDP; it may lie outside the levels.
  double z;
  std::array<double, 4> want;
};

void PrintTo(const IntsdpCase& c, std::ostream* os) { *os << c.name; }

class INTSDPTest : public testing::TestWithParam<IntsdpCase> {};

TEST_P(INTSDPTest, InterpolatesBetweenTheLevels) {
  const IntsdpCase& c = GetParam();
  terlantest::TerlanRun run;
  // No SOILIN call comes first in this test, so the table that INTSDP reads has to be created
  // here.
  run.ctx.soilcv = std::make_unique<terlan::SOILCV>();
  terlan::SOILCV& cv = *run.ctx.soilcv;
  // INTSDP gets the number of levels in use from NSDSP, so it must match the levels stored below.
  run.ctx.rc().NSDSP = static_cast<std::int32_t>(c.levels.size());
  for (std::size_t i = 0; i < c.levels.size(); ++i) {
    const auto at = static_cast<std::int32_t>(i + 1);
    cv.SDLEV(at) = c.levels[i];
    for (std::int32_t k = 1; k <= 4; ++k) cv.SDVAL(k, at) = c.values[i][static_cast<std::size_t>(k - 1)];
  }
  // No case expects -7.0, so a result that INTSDP leaves unset is noticed. This matters most
  // without any level, where zeros are expected.
  double got[4] = {-7.0, -7.0, -7.0, -7.0};
  terlan::INTSDP(run.ctx, c.z, got[0], got[1], got[2], got[3]);
  for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(got[k], c.want[k], 1e-14) << "value " << k + 1;
}

// Levels 2, 6 and 10 with X 0.01, 0.05, 0.03, Y 0, -0.04, 0, Z 1, 1, 0 and hole 1.2, 1.6, 1.6.
const std::vector<double> kLevels = {2.0, 6.0, 10.0};
const std::vector<std::array<double, 4>> kValues = {
    {0.01, 0.0, 1.0, 1.2}, {0.05, -0.04, 1.0, 1.6}, {0.03, 0.0, 0.0, 1.6}};

// Outside the levels the nearest row is returned unchanged and nothing is extrapolated: -3.0 gives
// the first row and 250.0 the last. A single level therefore holds for any depth.
INSTANTIATE_TEST_SUITE_P(
    Levels, INTSDPTest,
    testing::Values(
        IntsdpCase{"AboveTheFirst", kLevels, kValues, -3.0, {0.01, 0.0, 1.0, 1.2}},
        IntsdpCase{"AtTheFirst", kLevels, kValues, 2.0, {0.01, 0.0, 1.0, 1.2}},
        IntsdpCase{"QuarterIntoTheFirstSpan", kLevels, kValues, 3.0, {0.02, -0.01, 1.0, 1.3}},
        IntsdpCase{"AtTheSecond", kLevels, kValues, 6.0, {0.05, -0.04, 1.0, 1.6}},
        IntsdpCase{"ThreeQuartersIntoTheSecondSpan", kLevels, kValues, 9.0, {0.035, -0.01, 0.25, 1.6}},
        IntsdpCase{"AtTheLast", kLevels, kValues, 10.0, {0.03, 0.0, 0.0, 1.6}},
        IntsdpCase{"BelowTheLast", kLevels, kValues, 250.0, {0.03, 0.0, 0.0, 1.6}},
        IntsdpCase{"OneLevelAbove", {4.0}, {{0.1, 0.2, 0.3, 2.0}}, -1.0, {0.1, 0.2, 0.3, 2.0}},
        IntsdpCase{"OneLevelAt", {4.0}, {{0.1, 0.2, 0.3, 2.0}}, 4.0, {0.1, 0.2, 0.3, 2.0}},
        IntsdpCase{"OneLevelBelow", {4.0}, {{0.1, 0.2, 0.3, 2.0}}, 40.0, {0.1, 0.2, 0.3, 2.0}},
        // Levels closer than 1e-6: the span counts as 1.0, so 0.5e-7 into it moves 0.5e-7 of the difference.
        IntsdpCase{"LevelsCloserThanTheThreshold", {2.0, 2.0 + 1e-7}, {{0.0, 0.0, 0.0, 0.0}, {1.0, 2.0, -1.0, 4.0}},
                   2.0 + 0.5e-7, {0.5e-7, 1e-7, -0.5e-7, 2e-7}},
        IntsdpCase{"NoLevel", {}, {}, 3.0, {0.0, 0.0, 0.0, 0.0}}),
    [](const testing::TestParamInfo<IntsdpCase>& info) { return std::string(info.param.name); });

}  // namespace
