// Tests of the soil data file writer: the record layout read back through the shared record module, the
// summaries, the elastic values, the mudline check, and failures of interpolation and of writes.
#include "burmet/soil_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "burmet/solctl.hpp"
#include "platform/units.hpp"
#include "tests/burmet/burmet_input.hpp"
#include "tests/burmet/curve_fixture.hpp"
#include "platform/output_guard.hpp"

namespace {

using burmet::kMaxSlt;
using burmet::kOriginSlot;

constexpr std::int32_t kSoilUnit = 10;

// A run of two layers and three diameters whose curves fill all 23 slots; SOIL.10 open on unit 10.
struct SaveRun : burmet_test::CurveRun {
  SaveRun() {
    auto& t = s();
    t.NUMLAY = 2;
    t.NUMDIA = 3;
    t.LABEL = "SOIL FILE LAYOUT CASE";
    for (std::int32_t nd = 1; nd <= 3; ++nd) t.DIAM(nd) = 0.5 * nd;
    t.LAYCOD(burmet::kLayTyp, 2) = 2;
    t.OPEN(2) = 1;
    t.ZBOTM(1) = 10.0;
    t.ZBOTM(2) = 40.0;
    t.ZLAY(1) = 5.0;
    t.ZLAY(2) = 25.0;
    t.ZTQZ(1) = 0.0;
    t.ZTQZ(2) = 50.0;
    t.G0SOIL(1) = 1000.0;
    t.G0SOIL(2) = 3000.0;
    t.POIS(1) = 0.3;
    t.POIS(2) = 0.4;
    t.ESOL0 = 100.0;
    t.ESOL1 = 2.0;
    t.POSAVR = 0.35;
    t.ZSURF = 1.5;
    t.SCRGEN = 2.0;
    for (std::int32_t nl = 1; nl <= 2; ++nl) {
      t.GAMEFF(nl) = 9.0 + nl;
      t.PHIR(nl) = nl == 1 ? 30.0 : 0.0;
      t.SURED(nl) = nl == 1 ? 0.0 : 50.0;
      for (std::int32_t nd = 1; nd <= 3; ++nd) fill_curves(nl, nd);
    }
    platform::OpenRequest soil;
    soil.path = dir.file("SOIL.10");
    soil.status = "NEW";
    soil.form = platform::Form::Unformatted;
    EXPECT_EQ(fc.io.open(kSoilUnit, soil), 0);
  }
  // p-y: slope 100 x ND, plateau beyond slot 16, a repeated point (no change at all) in slots 1 and 2;
  // t-z: stresses -20 .. 30; q-z: no stress at all.
  void fill_curves(std::int32_t nl, std::int32_t nd) {
    auto& cv = c();
    cv.NPY(nd, nl) = cv.NTZ(nd, nl) = cv.NQZ(nd, nl) = kMaxSlt;
    for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
      const double y = 0.1 * (k - kOriginSlot);
      const std::int32_t kk = std::clamp(k, 8, 16);
      cv.PYDSP(k, nd, nl) = y;
      cv.PYSTR(k, nd, nl) = 10.0 * nd * (kk - kOriginSlot);
      cv.TZDSP(k, nd, nl) = y;
      cv.TZSTR(k, nd, nl) = k < kOriginSlot ? -20.0 : (k == kOriginSlot ? 0.0 : 30.0);
      cv.QZDSP(k, nd, nl) = y;
      cv.QZSTR(k, nd, nl) = 0.0;
    }
    cv.PYDSP(1, nd, nl) = cv.PYDSP(2, nd, nl);
  }
  // Every record of SOIL.10, after the writer and the close.
  std::vector<std::vector<std::byte>> records() {
    fc.io.close(kSoilUnit);
    platform::OpenRequest in;
    in.path = dir.file("SOIL.10");
    in.status = "OLD";
    in.form = platform::Form::Unformatted;
    EXPECT_EQ(fc.io.open(kSoilUnit, in), 0);
    std::vector<std::vector<std::byte>> out;
    std::vector<std::byte> rec;
    while (fc.io.read_record(kSoilUnit, rec) == 0) out.push_back(rec);
    fc.io.close(kSoilUnit);
    return out;
  }
};

std::vector<double> reals(const std::vector<std::byte>& rec, std::size_t skip_bytes = 0) {
  platform::RecordReader r(rec);
  std::int32_t dummy = 0;
  for (std::size_t i = 0; i < skip_bytes / 4; ++i) r.i32(dummy);
  std::vector<double> v(r.remaining() / 8);
  EXPECT_TRUE(r.f64s(v));
  return v;
}

TEST(SAVE, RecordsInLayoutOrderWithTheirSizes) {
  SaveRun run;
  burmet::SAVE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  const auto recs = run.records();
  // 2 + NUMLAY x (1 + 3 x NUMDIA) + 1 records without soil displacements.
  ASSERT_EQ(recs.size(), 2u + 2u * (1u + 3u * 3u) + 1u);
  std::vector<std::size_t> want{80, 12};
  for (int nl = 0; nl < 2; ++nl) {
    want.push_back(92);
    for (int nd = 0; nd < 3; ++nd) want.insert(want.end(), {32, 736, 440});
  }
  want.push_back(432);
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(recs[i].size(), want[i]) << "record " << i + 1;

  platform::RecordReader r1(recs[0]);
  std::string label(80, '?');
  ASSERT_TRUE(r1.text(label));
  EXPECT_EQ(label, std::string("SOIL FILE LAYOUT CASE") + std::string(59, ' '));
  platform::RecordReader r2(recs[1]);
  std::int32_t counts[3] = {};
  ASSERT_TRUE(r2.i32s(counts));
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 3);

  // Record 3 of layer 1, then record 4 of (layer 1, diameter 2).
  platform::RecordReader r3(recs[2]);
  std::int32_t nl = 0;
  double zbotm = 0.0;
  double values[10] = {};
  ASSERT_TRUE(r3.i32(nl) && r3.f64(zbotm) && r3.f64s(values));
  EXPECT_EQ(nl, 1);
  EXPECT_EQ(zbotm, 10.0);
  EXPECT_EQ(values[0], 10.0);
  EXPECT_EQ(values[1], 30.0);
  EXPECT_EQ(values[2], 0.0);
  // ZLAY 5 lies a tenth of the way down the depth table: G 1200, POIS 0.31, E = 2 G (1 + POIS).
  EXPECT_DOUBLE_EQ(values[5], 1200.0);
  EXPECT_DOUBLE_EQ(values[4], 0.31);
  EXPECT_DOUBLE_EQ(values[3], 2.0 * 1200.0 * 1.31);
  for (int v = 6; v < 10; ++v) EXPECT_EQ(values[v], 0.0);
  platform::RecordReader r4(recs[6]);
  std::int32_t head[8] = {};
  ASSERT_TRUE(r4.i32s(head));
  EXPECT_EQ(std::vector<std::int32_t>(head, head + 8), (std::vector<std::int32_t>{1, 2, 23, 23, 23, 12, 12, 12}));

  // Records 5 and 6 of (1, 2): pairs in slot order, then the summaries row by row.
  const auto r5 = reals(recs[7]);
  ASSERT_EQ(r5.size(), 92u);
  EXPECT_EQ(r5[2 * 12], 20.0);            // PYSTR(13)
  EXPECT_DOUBLE_EQ(r5[2 * 12 + 1], 0.1);  // PYDSP(13)
  EXPECT_EQ(r5[46 + 2 * 0], -20.0);       // TZSTR(1)
  const auto r6 = reals(recs[8]);
  ASSERT_EQ(r6.size(), 55u);
  const double* sum = &r6[46];  // (PYSUM, TZSUM, QZSUM) for K = 1, 2, 3
  EXPECT_EQ(sum[0], 80.0);                 // largest p-y stress
  EXPECT_EQ(sum[1], 30.0);                 // largest t-z stress
  EXPECT_EQ(sum[2], 0.0);                  // q-z: the origin slot's 0.0
  EXPECT_NEAR(sum[3], 200.0, 1e-9);        // p-y slope 20 per 0.1; the repeated pair is passed over
  EXPECT_NEAR(sum[4], 300.0, 1e-9);        // t-z: 30 per 0.1 just above the origin
  EXPECT_EQ(sum[5], 0.0);                  // q-z: no slope, never negative
  EXPECT_EQ(sum[6], 0.0);                  // layer 1's soil type is not OPEN
  EXPECT_EQ(sum[7], -20.0);                // smallest t-z stress
  EXPECT_EQ(sum[8], 0.0);
  const auto r6_layer2 = reals(recs[15]);  // record 6 of (layer 2, diameter 1)
  EXPECT_EQ(r6_layer2[46 + 6], 1.0);       // layer 2's soil type is OPEN

  // Record 7: the mudline level, three diameters and 47 zero slots, the modulus terms.
  const auto r7 = reals(recs.back());
  ASSERT_EQ(r7.size(), 54u);
  EXPECT_EQ(r7[0], 3.5);
  EXPECT_EQ(r7[1], 0.5);
  EXPECT_EQ(r7[3], 1.5);
  for (int k = 4; k <= 50; ++k) EXPECT_EQ(r7[static_cast<std::size_t>(k)], 0.0) << "diameter slot " << k;
  EXPECT_EQ(r7[51], 100.0);
  EXPECT_EQ(r7[52], 2.0);
  EXPECT_EQ(r7[53], 0.35);
}

// The unit is rewound before the first record, so that anything written on it before is overwritten, and
// after the last, so that the file stands at its label.
TEST(SAVE, RewindsBeforeAndAfter) {
  SaveRun run;
  const std::vector<std::byte> stale(8, std::byte{0x55});
  ASSERT_EQ(run.fc.io.write_record(kSoilUnit, stale), 0);
  burmet::SAVE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0) << run.log();
  std::vector<std::byte> first;
  ASSERT_EQ(run.fc.io.read_record(kSoilUnit, first), 0);
  EXPECT_EQ(first.size(), 80u);
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 23u);
  EXPECT_EQ(recs[0].size(), 80u);
  EXPECT_EQ(recs[1].size(), 12u);
}

TEST(SAVE, SoilDisplacementsAddTheirRecord) {
  SaveRun run;
  auto& t = run.s();
  t.NUMDSP = 2;
  t.ZDSP(1) = 1.0;
  t.ZDSP(2) = 2.0;
  t.DSPX(2) = 0.25;
  t.HOLDIA(1) = 3.0;
  burmet::SAVE(*run.ctx);
  ASSERT_EQ(run.s().IERR, 0);
  const auto recs = run.records();
  ASSERT_EQ(recs.size(), 2u + 2u * 10u + 2u);
  ASSERT_EQ(recs.back().size(), 1000u);
  const auto r8 = reals(recs.back());
  EXPECT_EQ(r8[0], 1.0);
  EXPECT_EQ(r8[1], 2.0);
  EXPECT_EQ(r8[24], 0.0);
  EXPECT_EQ(r8[25 + 3], 3.0);      // HOLDIA of level 1
  EXPECT_EQ(r8[25 + 4], 0.25);     // DSPX of level 2
}

TEST(SAVE, ModulusValuesFromTheDepthTable) {
  SaveRun run;
  auto& t = run.s();
  t.G0SOIL(1) = t.G0SOIL(2) = 1000.0;
  t.POIS(1) = t.POIS(2) = 0.3;
  burmet::SAVE(*run.ctx);
  const auto recs = run.records();
  platform::RecordReader r3(recs[2]);
  std::int32_t nl = 0;
  double values[11] = {};
  ASSERT_TRUE(r3.i32(nl) && r3.f64s(values));
  EXPECT_DOUBLE_EQ(values[1 + 3], 2600.0);
}

struct MudlineCase {
  double esol0;
  std::int32_t ierr;
};
class SAVEMudline : public testing::TestWithParam<MudlineCase> {};
TEST_P(SAVEMudline, NegativeModulusStopsBeforeTheMudlineRecord) {
  SaveRun run;
  run.s().ESOL0 = GetParam().esol0;
  run.s().ESOL1 = 0.0;
  burmet::SAVE(*run.ctx);
  EXPECT_EQ(run.s().IERR, GetParam().ierr);
  const auto recs = run.records();
  if (GetParam().ierr == 0) {
    EXPECT_EQ(recs.size(), 23u);
    EXPECT_EQ(run.log().find("NEGATIVE E-SOIL"), std::string::npos);
  } else {
    ASSERT_EQ(recs.size(), 22u);  // records 1 to 6 only: the file ends with record 6 of the last layer
    EXPECT_EQ(recs.back().size(), 440u);
    // Z-MUDL = ZSURF + SCRGEN = 3.5; E-MUDL = E0 = -1.1e-10; E1 = 0; then a blank line.
    EXPECT_NE(run.log().find(" **** SR/SAVE : NEGATIVE E-SOIL AT MUDLINE\n"
                             " **** Z-MUDL,E-MUDL,E0,E1 =    0.350E+01  -0.110E-09  -0.110E-09   0.000E+00\n\n"),
              std::string::npos)
        << run.log();
  }
}
INSTANTIATE_TEST_SUITE_P(Limit, SAVEMudline,
                         testing::Values(MudlineCase{-1.0e-10, 0}, MudlineCase{-1.1e-10, 2}));

TEST(SAVE, InterpolationFailureLeavesTheFileEmpty) {
  SaveRun run;
  run.s().ZTQZ(2) = run.s().ZTQZ(1);  // no span: INTPOL code 2
  burmet::SAVE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  EXPECT_NE(run.log().find(" **** SR/SAVE : ERROR FROM SR/INTPOL   IERR=    2\n"), std::string::npos) << run.log();
  EXPECT_TRUE(run.records().empty());
}

class SAVEWriteFailure : public testing::TestWithParam<int> {};
TEST_P(SAVEWriteFailure, FailedWriteIsAnErrorAndEndsTheFile) {
  SaveRun run;
  const int nth = GetParam();
  run.fc.io.fail_after(platform::IoOp::Write, nth, ENOSPC);
  burmet::SAVE(*run.ctx);
  EXPECT_EQ(run.s().IERR, 1);
  run.fc.io.clear_failures();
  EXPECT_NE(run.log().find("\n **** SR/SAVE : WRITE ERROR ON UNIT   10\n"), std::string::npos) << run.log();
  EXPECT_EQ(run.records().size(), static_cast<std::size_t>(nth - 1));
}
INSTANTIATE_TEST_SUITE_P(Records, SAVEWriteFailure, testing::Values(1, 2, 3, 7, 22, 23));

// The whole run: a failed write of SOIL.10, or a failed close after it, is the generator's error exit.
enum class Failing { Write, Close };
class SAVEInRun : public testing::TestWithParam<Failing> {};
TEST_P(SAVEInRun, ErrorExitWithoutTheGeneratedLine) {
  burmet_test::InputBuilder input;
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), input.text());
  testsupport::ChangeDir cd(dir.path());
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = dir.file("MESSAGES.LOG");
  log.status = "UNKNOWN";
  ASSERT_EQ(fc.io.open(6, log), 0);
  burmet::BurmetContext ctx(fc);
  const Failing failing = GetParam();
  ctx.dispatch.SAVE = [&fc, failing](burmet::BurmetContext& c) {
    if (failing == Failing::Write) fc.io.fail_after(platform::IoOp::Write, 4, ENOSPC);
    burmet::SAVE(c);
    if (failing == Failing::Close) fc.io.fail_after(platform::IoOp::Close, 1, EIO);
  };
  burmet::CONTRL(ctx);
  platform::release_guarded_files();  // CONTRL guarded SOIL.10; only the frame's road releases it
  fc.io.clear_failures();
  fc.io.flush(6);
  const std::string text = testsupport::read_file(dir.file("MESSAGES.LOG"));
  EXPECT_NE(text.find("\n **** SR/SAVE : WRITE ERROR ON UNIT   10\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("SOIL.10 HAS BEEN GENERATED"), std::string::npos) << text;
  EXPECT_NE(text.find("\n ERROR EXIT FROM BURMET "), std::string::npos) << text;
  EXPECT_EQ(fc.run.outcome, 1);
}
INSTANTIATE_TEST_SUITE_P(Failures, SAVEInRun, testing::Values(Failing::Write, Failing::Close));

TEST(SAVE, NormalRunWritesTheGeneratedLine) {
  burmet_test::InputBuilder input;
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"), input.text());
  testsupport::ChangeDir cd(dir.path());
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = dir.file("MESSAGES.LOG");
  log.status = "UNKNOWN";
  ASSERT_EQ(fc.io.open(6, log), 0);
  burmet::BurmetContext ctx(fc);
  burmet::CONTRL(ctx);
  platform::release_guarded_files();  // CONTRL guarded SOIL.10; only the frame's road releases it
  fc.io.flush(6);
  const std::string text = testsupport::read_file(dir.file("MESSAGES.LOG"));
  EXPECT_NE(text.find(" +++++ TERLAN INPUT FILE SOIL.10 HAS BEEN GENERATED"), std::string::npos) << text;
  EXPECT_NE(text.find(" NORMAL EXIT FROM BURMET"), std::string::npos) << text;
  EXPECT_EQ(fc.run.outcome, 0);
}

}  // namespace
