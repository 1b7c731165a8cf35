// Tests of the pile record and of the blocked record service of the work files: the record's field
// positions, the block layout on the file, reading back, the record pointer, the statuses of failed blocks
// under injected failures and the message texts.
#include "terlan/model/pile_record.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/one_based.hpp"
#include "platform/program_end.hpp"
#include "platform/units.hpp"
#include "terlan/model/interaction_records.hpp"
#include "terlan/model/run_context.hpp"
#include "tests/support/record_files.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"

namespace {

using terlan::PILREC;

// ---- the record's fields --------------------------------------------------------------------------------

// A field of the record: its accessor at the first and at the last index, and the positions of the record
// table that these must reach.
struct FieldCase {
  const char* name;
  std::function<double&(PILREC&)> first;
  std::function<double&(PILREC&)> last;
  std::int32_t first_position;
  std::int32_t last_position;
};

class PILRECRealFields : public testing::TestWithParam<FieldCase> {};

TEST_P(PILRECRealFields, ReachTheirPositionsOfTheRealPart) {
  auto rec = std::make_unique<PILREC>();
  EXPECT_EQ(&GetParam().first(*rec), &rec->R(GetParam().first_position));
  EXPECT_EQ(&GetParam().last(*rec), &rec->R(GetParam().last_position));
}

INSTANTIATE_TEST_SUITE_P(
    RecordTable, PILRECRealFields,
    testing::Values(
        FieldCase{"DIAEL", [](PILREC& r) -> double& { return r.DIAEL(1); },
                  [](PILREC& r) -> double& { return r.DIAEL(100); }, 1, 100},
        FieldCase{"ELLEN", [](PILREC& r) -> double& { return r.ELLEN(1); },
                  [](PILREC& r) -> double& { return r.ELLEN(100); }, 101, 200},
        FieldCase{"TEMPEL", [](PILREC& r) -> double& { return r.TEMPEL(1); },
                  [](PILREC& r) -> double& { return r.TEMPEL(100); }, 201, 300},
        FieldCase{"TIPSPR", [](PILREC& r) -> double& { return r.TIPSPR(1); },
                  [](PILREC& r) -> double& { return r.TIPSPR(6); }, 301, 306},
        FieldCase{"SPV1", [](PILREC& r) -> double& { return r.SPV1(1, 1); },
                  [](PILREC& r) -> double& { return r.SPV1(6, 101); }, 307, 912},
        FieldCase{"SPV2", [](PILREC& r) -> double& { return r.SPV2(1, 1); },
                  [](PILREC& r) -> double& { return r.SPV2(6, 101); }, 913, 1518},
        FieldCase{"SPV3", [](PILREC& r) -> double& { return r.SPV3(1, 1); },
                  [](PILREC& r) -> double& { return r.SPV3(6, 101); }, 1519, 2124},
        FieldCase{"NDSRES", [](PILREC& r) -> double& { return r.NDSRES(1, 1); },
                  [](PILREC& r) -> double& { return r.NDSRES(6, 101); }, 2125, 2730},
        FieldCase{"GAPND", [](PILREC& r) -> double& { return r.GAPND(1); },
                  [](PILREC& r) -> double& { return r.GAPND(101); }, 2731, 2831},
        FieldCase{"DMAXND", [](PILREC& r) -> double& { return r.DMAXND(1); },
                  [](PILREC& r) -> double& { return r.DMAXND(101); }, 2832, 2932},
        FieldCase{"ELSTRS", [](PILREC& r) -> double& { return r.ELSTRS(1); },
                  [](PILREC& r) -> double& { return r.ELSTRS(101); }, 2933, 3033},
        FieldCase{"LATSIN", [](PILREC& r) -> double& { return r.LATSIN(1); },
                  [](PILREC& r) -> double& { return r.LATSIN(101); }, 3034, 3134},
        FieldCase{"LATCOS", [](PILREC& r) -> double& { return r.LATCOS(1); },
                  [](PILREC& r) -> double& { return r.LATCOS(101); }, 3135, 3235},
        FieldCase{"SOLRES", [](PILREC& r) -> double& { return r.SOLRES(1, 1); },
                  [](PILREC& r) -> double& { return r.SOLRES(4, 101); }, 3236, 3639},
        FieldCase{"SDIMP", [](PILREC& r) -> double& { return r.SDIMP(1, 1); },
                  [](PILREC& r) -> double& { return r.SDIMP(3, 101); }, 3640, 3942},
        FieldCase{"SDRES", [](PILREC& r) -> double& { return r.SDRES(1, 1); },
                  [](PILREC& r) -> double& { return r.SDRES(3, 101); }, 3943, 4245},
        FieldCase{"TORSTF", [](PILREC& r) -> double& { return r.TORSTF(1); },
                  [](PILREC& r) -> double& { return r.TORSTF(101); }, 4246, 4346},
        FieldCase{"ELSINC", [](PILREC& r) -> double& { return r.ELSINC(1, 1); },
                  [](PILREC& r) -> double& { return r.ELSINC(3, 100); }, 4347, 4646},
        FieldCase{"SOMOM1", [](PILREC& r) -> double& { return r.SOMOM1(1); },
                  [](PILREC& r) -> double& { return r.SOMOM1(101); }, 4647, 4747},
        FieldCase{"SOMOM2", [](PILREC& r) -> double& { return r.SOMOM2(1); },
                  [](PILREC& r) -> double& { return r.SOMOM2(101); }, 4748, 4848},
        FieldCase{"ELFRES", [](PILREC& r) -> double& { return r.ELFRES(1, 1); },
                  [](PILREC& r) -> double& { return r.ELFRES(12, 100); }, 4849, 6048},
        FieldCase{"ELFINC", [](PILREC& r) -> double& { return r.ELFINC(1, 1); },
                  [](PILREC& r) -> double& { return r.ELFINC(12, 100); }, 6049, 7248},
        FieldCase{"ELLOAD", [](PILREC& r) -> double& { return r.ELLOAD(1, 1); },
                  [](PILREC& r) -> double& { return r.ELLOAD(3, 100); }, 7249, 7548},
        FieldCase{"KLAT1", [](PILREC& r) -> double& { return r.KLAT1(1); },
                  [](PILREC& r) -> double& { return r.KAXL(101); }, 7549, 7851},
        FieldCase{"DSPOLD", [](PILREC& r) -> double& { return r.DSPOLD(1, 1); },
                  [](PILREC& r) -> double& { return r.DSPOLD(6, 101); }, 7852, 8457},
        FieldCase{"DSPNEW", [](PILREC& r) -> double& { return r.DSPNEW(1, 1); },
                  [](PILREC& r) -> double& { return r.DSPNEW(6, 101); }, 8560, 9165},
        FieldCase{"SDINC", [](PILREC& r) -> double& { return r.SDINC(1, 1); },
                  [](PILREC& r) -> double& { return r.SDINC(3, 101); }, 9170, 9472},
        FieldCase{"HTRA", [](PILREC& r) -> double& { return r.HTRA(1); },
                  [](PILREC& r) -> double& { return r.HTRA(4); }, 9473, 9476},
        FieldCase{"HTRT", [](PILREC& r) -> double& { return r.HTRT(1); },
                  [](PILREC& r) -> double& { return r.HTRT(4); }, 9477, 9480},
        FieldCase{"HK", [](PILREC& r) -> double& { return r.HK(1, 1); },
                  [](PILREC& r) -> double& { return r.HK(6, 6); }, 9481, 9516},
        FieldCase{"HL", [](PILREC& r) -> double& { return r.HL(1); },
                  [](PILREC& r) -> double& { return r.HL(6); }, 9517, 9522},
        FieldCase{"HTRLU0", [](PILREC& r) -> double& { return r.HTRLU0(1); },
                  [](PILREC& r) -> double& { return r.HTRLU0(4); }, 9523, 9526},
        FieldCase{"HTRLF0", [](PILREC& r) -> double& { return r.HTRLF0(1); },
                  [](PILREC& r) -> double& { return r.HTRLF0(4); }, 9527, 9530},
        FieldCase{"HTRLA", [](PILREC& r) -> double& { return r.HTRLA(1, 1); },
                  [](PILREC& r) -> double& { return r.HTRLA(4, 4); }, 9531, 9546},
        FieldCase{"HTRLB", [](PILREC& r) -> double& { return r.HTRLB(1, 1); },
                  [](PILREC& r) -> double& { return r.HTRLB(4, 4); }, 9547, 9562},
        FieldCase{"HTRLAINV", [](PILREC& r) -> double& { return r.HTRLAINV(1, 1); },
                  [](PILREC& r) -> double& { return r.HTRLAINV(4, 4); }, 9563, 9578}),
    [](const testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

TEST(PILREC, IntegerPartAndComponentOrder) {
  auto rec = std::make_unique<PILREC>();
  EXPECT_EQ(rec->ints().size(), 302u);
  EXPECT_EQ(rec->reals().size(), 14118u);
  EXPECT_EQ(&rec->LAYNOD(1), &rec->I(1));
  EXPECT_EQ(&rec->LAYNOD(101), &rec->I(101));
  EXPECT_EQ(&rec->ICRSEL(1), &rec->I(102));
  EXPECT_EQ(&rec->ICRSEL(100), &rec->I(201));
  EXPECT_EQ(&rec->IDIANO(1), &rec->I(202));
  EXPECT_EQ(&rec->IDIANO(101), &rec->I(302));
  // The components of one element or node lie together: component first.
  EXPECT_EQ(&rec->ELLOAD(2, 1), &rec->R(7250));
  EXPECT_EQ(&rec->ELLOAD(1, 2), &rec->R(7252));
  EXPECT_EQ(&rec->ELLOAD(2, 5), &rec->R(7249 + 3 * 4 + 1));
  EXPECT_EQ(&rec->SPV2(4, 3), &rec->R(913 + 6 * 2 + 3));
  EXPECT_EQ(&rec->KLAT2(1), &rec->R(7650));
  EXPECT_EQ(&rec->KAXL(1), &rec->R(7751));
  EXPECT_EQ(&rec->ELFINC(12, 1), &rec->R(6060));
  // The head matrices lie column by column: HK is followed directly by HL, as its seventh column.
  EXPECT_EQ(&rec->HK(2, 1), &rec->R(9482));
  EXPECT_EQ(&rec->HK(1, 2), &rec->R(9487));
  EXPECT_EQ(&rec->HK(6, 6) + 1, &rec->HL(1));
  EXPECT_EQ(&rec->HTRLA(2, 1), &rec->R(9532));
  EXPECT_EQ(&rec->HTRLA(1, 2), &rec->R(9535));
  EXPECT_EQ(&rec->HTRLAINV(3, 2), &rec->R(9563 + 4 + 2));
  EXPECT_EQ(&rec->R(1), rec->reals().data());
  EXPECT_EQ(&rec->I(1), rec->ints().data());
}

TEST(PILREC, StartsZeroAndClearZeroesBothParts) {
  auto rec = std::make_unique<PILREC>();
  for (const double v : rec->reals()) ASSERT_EQ(v, 0.0);
  rec->IDIANO(101) = 7;
  rec->R(terlan::kNUMR) = 1.5;
  rec->GAPND(3) = 0.25;
  rec->clear();
  for (const std::int32_t v : rec->ints()) ASSERT_EQ(v, 0);
  for (const double v : rec->reals()) ASSERT_EQ(v, 0.0);
}

// An index outside a field (or outside a part) ends the run with the internal-error message.
struct OutsideCase {
  const char* name;
  std::function<void(PILREC&)> touch;
  const char* message;
};
class PILRECOutside : public testing::TestWithParam<OutsideCase> {};

TEST_P(PILRECOutside, EndsTheRunWithTheInternalError) {
  auto rec = std::make_unique<PILREC>();
  testing::internal::CaptureStderr();
  std::int32_t code = -9999;
  try {
    GetParam().touch(*rec);
  } catch (const platform::ProgramEnd& e) {
    code = e.code();
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, platform::kInternalErrorCode);
  EXPECT_EQ(err, std::string(" **** INTERNAL ERROR : INDEX ") + GetParam().message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PILRECOutside,
    testing::Values(OutsideCase{"NodeBeyondTip", [](PILREC& r) { r.LAYNOD(102) = 1; }, "(102) OUTSIDE TABLE LAYNOD(101)"},
                    OutsideCase{"ElementZero", [](PILREC& r) { r.DIAEL(0) = 1.0; }, "(0) OUTSIDE TABLE DIAEL(100)"},
                    OutsideCase{"FourthComponent", [](PILREC& r) { r.ELLOAD(4, 1) = 1.0; },
                                "(4,1) OUTSIDE TABLE ELLOAD(3,100)"},
                    OutsideCase{"ElementBeyondLast", [](PILREC& r) { r.ELFRES(1, 101) = 1.0; },
                                "(1,101) OUTSIDE TABLE ELFRES(12,100)"},
                    OutsideCase{"HeadStiffnessRow", [](PILREC& r) { r.HK(7, 1) = 1.0; },
                                "(7,1) OUTSIDE TABLE HK(6,6)"},
                    OutsideCase{"LateralTransferColumn", [](PILREC& r) { r.HTRLAINV(1, 5) = 1.0; },
                                "(1,5) OUTSIDE TABLE HTRLAINV(4,4)"},
                    OutsideCase{"RealPart", [](PILREC& r) { r.R(14119) = 1.0; }, "(14119) OUTSIDE TABLE PILREC(14118)"},
                    OutsideCase{"IntegerPart", [](PILREC& r) { r.I(0) = 1; }, "(0) OUTSIDE TABLE PILREC(302)"}),
    [](const testing::TestParamInfo<OutsideCase>& info) { return std::string(info.param.name); });

// ---- the blocked work files ------------------------------------------------------------------------------

// A value of the line: in 7 columns while it leaves a blank there, else in full after one blank.
std::string i7(std::int64_t v) {
  std::string s = std::to_string(v);
  return std::string(s.size() < 7 ? 7 - s.size() : 1, ' ') + s;
}
std::string speed_da_line(std::int32_t iwr, std::int32_t nf, std::int32_t numi, std::int32_t numr,
                          std::int32_t pointer, std::int32_t ierr) {
  return " **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,IP_REC(NF),IERR=" + i7(iwr) + i7(nf) + i7(numi) +
         i7(numr) + i7(pointer) + i7(ierr);
}

// The line after SPEED_DA's when a read of the interaction file meets the end of the file.
const std::string kShorterThanExpected = " **** SR/SPEED_DA : FILE \"MINDL.11\" IS SHORTER THAN THE RUN EXPECTS";

// The last two lines of a message log.
std::vector<std::string> last_two(const std::vector<std::string>& lines) {
  return lines.size() < 2 ? lines : std::vector<std::string>(lines.end() - 2, lines.end());
}
// SPEED_DA's line for a read of the interaction file that met the end of the file, and the line after it.
std::vector<std::string> end_of_interaction_file(std::int32_t numi, std::int32_t numr, std::int32_t pointer,
                                                 std::int32_t ierr) {
  return {speed_da_line(2, 11, numi, numr, pointer, ierr), kShorterThanExpected};
}

// A run with the work files SCRATCH.12 (256-word records) and MINDL.11 (64-word records) open by name, so
// that their bytes can be read back.
class WorkFile : public testing::Test {
 protected:
  terlantest::TerlanRun run;
  terlan::TerlanContext& ctx = run.ctx;
  const char* mindlin_status = "NEW";  // how MINDL.11 is opened: by name, or "SCRATCH"

  void SetUp() override {
    open_direct(12, "SCRATCH.12", 1024);
    open_direct(11, "MINDL.11", 256, mindlin_status);
  }
  void open_direct(std::int32_t unit, const std::string& name, std::int32_t bytes, const char* status = "NEW") {
    platform::OpenRequest r;
    r.path = name;
    r.status = status;
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = bytes;
    ASSERT_EQ(run.fc.io.open(unit, r), 0);
  }
  std::string bytes(const std::string& name) {
    run.fc.io.flush(12);
    run.fc.io.flush(11);
    return testsupport::read_file(run.dir.file(name));
  }
  std::int32_t speed(std::int32_t iwr, std::int32_t nf, std::vector<std::int32_t>& ints, std::vector<double>& reals) {
    std::int32_t ierr = -77;
    terlan::SPEED_DA(ctx, iwr, nf, static_cast<std::int32_t>(ints.size()), static_cast<std::int32_t>(reals.size()),
                     ints, reals, ierr);
    return ierr;
  }
  std::int32_t rewind(std::int32_t nf) {
    std::int32_t ierr = -77;
    terlan::REWIND_DA(ctx, nf, ierr);
    return ierr;
  }
  std::int32_t backspace(std::int32_t nf, std::int32_t n) {
    std::int32_t ierr = -77;
    terlan::BACSPACE_DA(ctx, nf, n, ierr);
    return ierr;
  }
};

// 300 integers (some negative) and 200 reals that tell their positions.
struct Logical {
  std::vector<std::int32_t> ints = std::vector<std::int32_t>(300);
  std::vector<double> reals = std::vector<double>(200);
  Logical() {
    for (std::size_t i = 0; i < ints.size(); ++i) ints[i] = (i % 2 == 0 ? 1 : -1) * static_cast<std::int32_t>(i + 1);
    for (std::size_t i = 0; i < reals.size(); ++i) reals[i] = 0.5 + static_cast<double>(i) * 1.25e-3;
  }
};

// Words of the file, read independently of the record service: 32-bit integers and 64-bit reals, each
// little-endian.
std::int32_t int_word(const std::string& raw, std::size_t word) {
  return testsupport::i32_at(raw, 4 * word);
}
double real_at(const std::string& raw, std::size_t byte) { return testsupport::f64_at(raw, byte); }

TEST_F(WorkFile, RecordOnUnit12TakesTwoIntegerAndTwoRealBlocksFilledUpWithZeros) {
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
  EXPECT_EQ(ctx.IRECPT(12), 5);
  const std::string raw = bytes("SCRATCH.12");
  ASSERT_EQ(raw.size(), 4u * 1024u);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(int_word(raw, i), rec.ints[i]) << i;
  for (std::size_t i = 300; i < 512; ++i) ASSERT_EQ(int_word(raw, i), 0) << i;  // 212 zeros in block 2
  for (std::size_t i = 0; i < 128; ++i) ASSERT_EQ(real_at(raw, 2048 + 8 * i), rec.reals[i]) << i;
  for (std::size_t i = 128; i < 200; ++i) ASSERT_EQ(real_at(raw, 3072 + 8 * (i - 128)), rec.reals[i]) << i;
  for (std::size_t b = 3072 + 8 * 72; b < raw.size(); ++b) ASSERT_EQ(raw[b], '\0') << b;  // 56 zero reals

  EXPECT_EQ(rewind(12), 0);
  EXPECT_EQ(ctx.IRECPT(12), 1);
  Logical back;
  std::fill(back.ints.begin(), back.ints.end(), 99);
  std::fill(back.reals.begin(), back.reals.end(), 99.0);
  ASSERT_EQ(speed(terlan::kSpeedRead, 12, back.ints, back.reals), 0);
  EXPECT_EQ(back.ints, rec.ints);
  EXPECT_EQ(back.reals, rec.reals);
  EXPECT_EQ(ctx.IRECPT(12), 5);
  EXPECT_EQ(ctx.IRECPT(11), 1);  // each unit has its own pointer
}

TEST_F(WorkFile, RecordOnTheMindlinUnitTakesFiveIntegerAndSevenRealBlocksOf64Words) {
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 11, rec.ints, rec.reals), 0);
  EXPECT_EQ(ctx.IRECPT(11), 13);
  const std::string raw = bytes("MINDL.11");
  ASSERT_EQ(raw.size(), 12u * 256u);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(int_word(raw, i), rec.ints[i]) << i;
  for (std::size_t i = 300; i < 320; ++i) ASSERT_EQ(int_word(raw, i), 0) << i;
  for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(real_at(raw, 5 * 256 + 8 * i), rec.reals[i]) << i;
  for (std::size_t b = 5 * 256 + 8 * 200; b < raw.size(); ++b) ASSERT_EQ(raw[b], '\0') << b;

  EXPECT_EQ(rewind(11), 0);
  Logical back;
  std::fill(back.reals.begin(), back.reals.end(), 99.0);
  ASSERT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), 0);
  EXPECT_EQ(back.ints, rec.ints);
  EXPECT_EQ(back.reals, rec.reals);
}

TEST_F(WorkFile, TwoPileRecordsTake113DirectAccessRecordsEach) {
  std::vector<std::unique_ptr<PILREC>> piles;
  for (int p = 1; p <= 2; ++p) {
    auto rec = std::make_unique<PILREC>();
    for (std::int32_t i = 1; i <= terlan::kNUMI; ++i) rec->I(i) = p * 1000 + i;
    for (std::int32_t i = 1; i <= terlan::kNUMR; ++i) rec->R(i) = p + i * 1.0e-5;
    std::int32_t ierr = -1;
    terlan::SPEED_DA(ctx, 1, 12, terlan::kNUMI, terlan::kNUMR, rec->ints(), rec->reals(), ierr);
    ASSERT_EQ(ierr, 0);
    EXPECT_EQ(ctx.IRECPT(12), 1 + 113 * p);
    piles.push_back(std::move(rec));
  }
  EXPECT_EQ(bytes("SCRATCH.12").size(), 226u * 1024u);
  EXPECT_EQ(rewind(12), 0);
  auto back = std::make_unique<PILREC>();
  for (int p = 1; p <= 2; ++p) {
    std::int32_t ierr = -1;
    terlan::SPEED_DA(ctx, 2, 12, terlan::kNUMI, terlan::kNUMR, back->ints(), back->reals(), ierr);
    ASSERT_EQ(ierr, 0);
    const auto& want = *piles[static_cast<std::size_t>(p - 1)];
    EXPECT_TRUE(std::equal(back->ints().begin(), back->ints().end(), want.ints().begin())) << p;
    EXPECT_TRUE(std::equal(back->reals().begin(), back->reals().end(), want.reals().begin())) << p;
  }
}

TEST_F(WorkFile, ReadingPastTheLastRecordGivesTheEndOfFileOfItsPart) {
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
  // The integer part of a second record lies beyond the file.
  EXPECT_EQ(speed(terlan::kSpeedRead, 12, rec.ints, rec.reals), 4);
  EXPECT_EQ(ctx.IRECPT(12), 5);
  EXPECT_NE(run.mlg().find(speed_da_line(2, 12, 300, 200, 5, 4)), std::string::npos) << run.mlg();

}

TEST_F(WorkFile, ReadingARealPartThatWasNeverWrittenGivesItsEndOfFile) {
  // Only the integers of the record are on the file; its real part lies beyond the end.
  Logical rec;
  std::vector<double> none;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, none), 0);
  EXPECT_EQ(ctx.IRECPT(12), 3);
  EXPECT_EQ(rewind(12), 0);
  EXPECT_EQ(speed(terlan::kSpeedRead, 12, rec.ints, rec.reals), 9);
  EXPECT_EQ(ctx.IRECPT(12), 3);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(2, 12, 300, 200, 3, 9));
}

TEST_F(WorkFile, BackspaceByTheRecordsWrittenReturnsToTheFirstOneMoreFails) {
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
  EXPECT_EQ(ctx.IRECPT(12), 9);
  EXPECT_EQ(backspace(12, 4), 0);
  EXPECT_EQ(ctx.IRECPT(12), 5);
  EXPECT_EQ(backspace(12, 4), 0);
  EXPECT_EQ(ctx.IRECPT(12), 1);
  EXPECT_EQ(run.mlg().find("ERROR"), std::string::npos);

  EXPECT_EQ(backspace(12, 1), -1);
  EXPECT_EQ(ctx.IRECPT(12), 0);  // the pointer keeps the new value
  const auto lines = run.mlg_lines();
  const std::vector<std::string> want = {
      "",
      "",
      speed_da_line(3, 12, 1, 0, 0, 10),
      "",
      "",
      " **** ERROR IN SR/BACSPACE_DA, NEGATIVE POINTER ON FILE AFTER BACKSPACING",
      std::string(37, ' ') + "FILE UNIT          :      12",
      std::string(37, ' ') + "RECORDS TO BACSPACE:       1",
      std::string(37, ' ') + "ERROR FLAG         :      -1",
  };
  ASSERT_GE(lines.size(), want.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(want.size()), lines.end()), want);
}

// A record number below 1 is refused by the record service (25): after a backspace too far the next
// transfer moves nothing and reports 100025, and the file keeps its bytes.
TEST_F(WorkFile, TransferAfterABackspaceTooFarMovesNothing) {
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
  const std::string before = bytes("SCRATCH.12");
  EXPECT_EQ(backspace(12, 5), -1);
  EXPECT_EQ(ctx.IRECPT(12), 0);
  Logical other;
  std::fill(other.ints.begin(), other.ints.end(), 5);
  EXPECT_EQ(speed(terlan::kSpeedWrite, 12, other.ints, other.reals), 100025);
  EXPECT_EQ(ctx.IRECPT(12), 0);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(1, 12, 300, 200, 0, 100025));
  EXPECT_EQ(bytes("SCRATCH.12"), before);
  const auto kept = other.ints;
  EXPECT_EQ(speed(terlan::kSpeedRead, 12, other.ints, other.reals), 100025);
  EXPECT_EQ(other.ints, kept);
}

// Failures of the n-th block transfer: the record service's status, with the end of file of each part,
// becomes the part's status; the pointer stands at the failed block.
struct FailureCase {
  const char* name;
  platform::IoOp op;
  int nth;
  int err;
  std::int32_t want;
  std::int32_t pointer;
};

class SPEEDDAFailures : public WorkFile, public testing::WithParamInterface<FailureCase> {};

TEST_P(SPEEDDAFailures, GiveThePartsStatusAndStop) {
  const FailureCase& c = GetParam();
  Logical rec;
  if (c.op == platform::IoOp::Read) {
    ASSERT_EQ(speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals), 0);
    ASSERT_EQ(rewind(12), 0);
  }
  const std::string before = bytes("SCRATCH.12");
  run.fc.io.fail_after(c.op, c.nth, c.err);
  const std::int32_t iwr = c.op == platform::IoOp::Read ? 2 : 1;
  EXPECT_EQ(speed(iwr, 12, rec.ints, rec.reals), c.want);
  EXPECT_EQ(ctx.IRECPT(12), c.pointer);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(iwr, 12, 300, 200, c.pointer, c.want));
  if (c.op == platform::IoOp::Write) EXPECT_EQ(bytes("SCRATCH.12").size(), 1024u * (c.pointer - 1));
  else EXPECT_EQ(bytes("SCRATCH.12"), before);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SPEEDDAFailures,
    testing::Values(FailureCase{"FirstIntegerBlockFull", platform::IoOp::Write, 1, ENOSPC, 100608, 1},
                    FailureCase{"LastIntegerBlockWriteError", platform::IoOp::Write, 2, EIO, 100038, 2},
                    FailureCase{"FirstRealBlockFull", platform::IoOp::Write, 3, ENOSPC, 1000608, 3},
                    FailureCase{"LastRealBlockReadOnlyFs", platform::IoOp::Write, 4, EROFS, 1000607, 4},
                    FailureCase{"FirstIntegerBlockRead", platform::IoOp::Read, 1, EIO, 100039, 1},
                    FailureCase{"LastRealBlockRead", platform::IoOp::Read, 4, EIO, 1000039, 4}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// Operations outside 1..4 give 1, a transfer of nothing 2; the pointer stays.
struct ArgumentCase {
  std::int32_t iwr, numi, numr, want;
};
class SPEEDDAArguments : public WorkFile, public testing::WithParamInterface<ArgumentCase> {};

TEST_P(SPEEDDAArguments, AreRefusedWithTheirStatus) {
  const ArgumentCase& c = GetParam();
  std::vector<std::int32_t> ints(8, 1);
  std::vector<double> reals(8, 1.0);
  std::int32_t ierr = -77;
  terlan::SPEED_DA(ctx, c.iwr, 12, c.numi, c.numr, ints, reals, ierr);
  EXPECT_EQ(ierr, c.want);
  EXPECT_EQ(ctx.IRECPT(12), 1);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(c.iwr, 12, c.numi, c.numr, 1, c.want));
  EXPECT_TRUE(bytes("SCRATCH.12").empty());
}

INSTANTIATE_TEST_SUITE_P(Codes, SPEEDDAArguments,
                         testing::Values(ArgumentCase{0, 1, 1, 1}, ArgumentCase{5, 1, 1, 1},
                                         ArgumentCase{1, 0, 0, 2}, ArgumentCase{2, 0, 0, 2},
                                         ArgumentCase{1, 3, -3, 2}));

TEST_F(WorkFile, RewindAndBackspaceThroughTheOperationCodes) {
  std::vector<std::int32_t> none_i;
  std::vector<double> none_r;
  ctx.IRECPT(12) = 40;
  std::int32_t ierr = -77;
  terlan::SPEED_DA(ctx, terlan::kSpeedBackspace, 12, 15, 0, none_i, none_r, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ctx.IRECPT(12), 25);
  terlan::SPEED_DA(ctx, terlan::kSpeedRewind, 12, 0, 0, none_i, none_r, ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(ctx.IRECPT(12), 1);
  EXPECT_EQ(run.mlg().find("ERROR"), std::string::npos);
}

// The Mindlin unit's 64-word blocks give a record of 300 integers and 200 reals five integer and seven real
// blocks, so that a failure can land inside either part. Planted failures of the n-th block transfer: the
// blocks before it are moved (on the file, or in the caller's arrays), it and the rest are not; the status is
// that of the part the block belongs to, and the pointer stands at the block.
struct MidPartCase {
  const char* name;
  platform::IoOp op;
  int nth;
  int err;
  std::int32_t want;
};

class SPEEDDAMidPartFailures : public WorkFile, public testing::WithParamInterface<MidPartCase> {};

TEST_P(SPEEDDAMidPartFailures, StopAtTheirBlock) {
  const MidPartCase& c = GetParam();
  Logical rec;
  ASSERT_EQ(speed(terlan::kSpeedWrite, 11, rec.ints, rec.reals), 0);
  const std::string whole = bytes("MINDL.11");
  const std::int32_t blocks_before = c.nth - 1;
  const std::int32_t iwr = c.op == platform::IoOp::Read ? 2 : 1;
  Logical back;
  std::fill(back.ints.begin(), back.ints.end(), 99);
  std::fill(back.reals.begin(), back.reals.end(), 99.0);
  if (c.op == platform::IoOp::Write) {
    // The same record once more, behind the first.
    run.fc.io.fail_after(c.op, c.nth, c.err);
    EXPECT_EQ(speed(iwr, 11, rec.ints, rec.reals), c.want);
    EXPECT_EQ(ctx.IRECPT(11), 13 + blocks_before);
    const std::string raw = bytes("MINDL.11");
    ASSERT_EQ(raw.size(), whole.size() + 256u * static_cast<std::size_t>(blocks_before));
    EXPECT_EQ(raw.substr(whole.size()), whole.substr(0, raw.size() - whole.size()));
    EXPECT_EQ(run.mlg_lines().back(), speed_da_line(iwr, 11, 300, 200, 13 + blocks_before, c.want));
  } else {
    ASSERT_EQ(rewind(11), 0);
    run.fc.io.fail_after(c.op, c.nth, c.err);
    EXPECT_EQ(speed(iwr, 11, back.ints, back.reals), c.want);
    EXPECT_EQ(ctx.IRECPT(11), 1 + blocks_before);
    EXPECT_EQ(bytes("MINDL.11"), whole);
    EXPECT_EQ(run.mlg_lines().back(), speed_da_line(iwr, 11, 300, 200, 1 + blocks_before, c.want));
    // Integer blocks hold 64 values, real blocks 32.
    const auto ints_read = static_cast<std::size_t>(std::min(blocks_before * 64, 300));
    const auto reals_read = static_cast<std::size_t>(std::min(std::max(blocks_before - 5, 0) * 32, 200));
    for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(back.ints[i], i < ints_read ? rec.ints[i] : 99) << i;
    for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(back.reals[i], i < reals_read ? rec.reals[i] : 99.0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SPEEDDAMidPartFailures,
    testing::Values(MidPartCase{"WriteInsideTheIntegers", platform::IoOp::Write, 3, ENOSPC, 100608},
                    MidPartCase{"WriteAtTheLastIntegerBlock", platform::IoOp::Write, 5, EIO, 100038},
                    MidPartCase{"WriteAtTheFirstRealBlock", platform::IoOp::Write, 6, ENOSPC, 1000608},
                    MidPartCase{"WriteInsideTheReals", platform::IoOp::Write, 9, EROFS, 1000607},
                    MidPartCase{"WriteAtTheLastRealBlock", platform::IoOp::Write, 12, ENOSPC, 1000608},
                    MidPartCase{"ReadInsideTheIntegers", platform::IoOp::Read, 3, EIO, 100039},
                    MidPartCase{"ReadInsideTheReals", platform::IoOp::Read, 9, EIO, 1000039}),
    [](const testing::TestParamInfo<MidPartCase>& info) { return std::string(info.param.name); });

// A file that ends inside a part: the blocks on the file are read (the zeros behind the last values
// written with them), the part's end-of-file status is given with the pointer at the first block beyond
// the end, and nothing of the caller's arrays from that block on is touched.
struct EndInsideCase {
  const char* name;
  std::size_t ints_on_file, reals_on_file;  // the record that was written
  std::int32_t want, pointer;
  std::size_t ints_read, reals_read;  // values of the arrays read from the file
};

class SPEEDDAEndInsideAPart : public WorkFile, public testing::WithParamInterface<EndInsideCase> {};

TEST_P(SPEEDDAEndInsideAPart, ReadsTheBlocksThatAreThere) {
  const EndInsideCase& c = GetParam();
  Logical rec;
  std::vector<std::int32_t> ints(rec.ints.begin(), rec.ints.begin() + static_cast<std::ptrdiff_t>(c.ints_on_file));
  std::vector<double> reals(rec.reals.begin(), rec.reals.begin() + static_cast<std::ptrdiff_t>(c.reals_on_file));
  ASSERT_EQ(speed(terlan::kSpeedWrite, 11, ints, reals), 0);
  ASSERT_EQ(rewind(11), 0);
  Logical back;
  std::fill(back.ints.begin(), back.ints.end(), 99);
  std::fill(back.reals.begin(), back.reals.end(), 99.0);
  EXPECT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), c.want);
  EXPECT_EQ(ctx.IRECPT(11), c.pointer);
  EXPECT_EQ(last_two(run.mlg_lines()), end_of_interaction_file(300, 200, c.pointer, c.want));
  for (std::size_t i = 0; i < 300; ++i) {
    const std::int32_t want = i < c.ints_on_file ? rec.ints[i] : (i < c.ints_read ? 0 : 99);
    ASSERT_EQ(back.ints[i], want) << i;
  }
  for (std::size_t i = 0; i < 200; ++i) {
    const double want = i < c.reals_on_file ? rec.reals[i] : (i < c.reals_read ? 0.0 : 99.0);
    ASSERT_EQ(back.reals[i], want) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SPEEDDAEndInsideAPart,
    // 150 integers fill three blocks (192 places); 300 integers and 100 reals five and four (128 places).
    testing::Values(EndInsideCase{"InsideTheIntegers", 150, 0, 4, 4, 192, 0},
                    EndInsideCase{"InsideTheReals", 300, 100, 9, 10, 300, 128}),
    [](const testing::TestParamInfo<EndInsideCase>& info) { return std::string(info.param.name); });

// A write that the system refuses halfway (the file-size limit met inside the first real block): the two
// integer blocks stay on the file, the real block written in part is taken back, and the real part's status
// is given with the pointer at that block.
TEST_F(WorkFile, WriteRefusedHalfwayByTheSystemKeepsTheWholeBlocks) {
  Logical rec;
  ctx.IRECPT(12) = 21;  // from byte 20 x 1024 on, so that the limit leaves the message log alone
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(out[0]);
    ::alarm(60);
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{22 * 1024 + 512, 22 * 1024 + 512};
    std::array<std::int32_t, 2> result{-1, -1};
    if (::setrlimit(RLIMIT_FSIZE, &limit) == 0) {
      result[0] = speed(terlan::kSpeedWrite, 12, rec.ints, rec.reals);
      result[1] = ctx.IRECPT(12);
    }
    [[maybe_unused]] const ssize_t w = ::write(out[1], result.data(), sizeof result);
    ::_exit(0);
  }
  ::close(out[1]);
  std::array<std::int32_t, 2> result{0, 0};
  EXPECT_EQ(::read(out[0], result.data(), sizeof result), static_cast<ssize_t>(sizeof result));
  ::close(out[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  EXPECT_EQ(result[0], 1000038);  // EFBIG: a write error
  EXPECT_EQ(result[1], 23);
  const std::string raw = bytes("SCRATCH.12");
  ASSERT_EQ(raw.size(), 22u * 1024u);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(int_word(raw, 20 * 256 + i), rec.ints[i]) << i;
}

// A planted failure counts blocks across records: the 14th block is the second of the second record.
TEST_F(WorkFile, PlantedFailureCountsTheBlocksOfEveryRecord) {
  Logical rec;
  run.fc.io.fail_after(platform::IoOp::Write, 14, ENOSPC);
  ASSERT_EQ(speed(terlan::kSpeedWrite, 11, rec.ints, rec.reals), 0);
  EXPECT_EQ(speed(terlan::kSpeedWrite, 11, rec.ints, rec.reals), 100608);
  EXPECT_EQ(ctx.IRECPT(11), 14);
  EXPECT_EQ(bytes("MINDL.11").size(), 13u * 256u);
}

// ---- the read-ahead of the interaction file ----

// 600 logical records of 300 integers and 200 reals on unit 11 (12 blocks each, 7200 in all), each telling
// its number: a read-ahead of 1024 blocks ends inside a record, in either part, seven times in a pass.
class ReadAhead : public WorkFile {
 protected:
  static constexpr std::int32_t kRecords = 600;
  static constexpr std::int32_t kBlocks = 12;

  static Logical numbered(std::int32_t k) {
    Logical r;
    for (std::int32_t& v : r.ints) v += 1000 * k;
    for (double& v : r.reals) v += k;
    return r;
  }
  static Logical unread() {
    Logical r;
    std::fill(r.ints.begin(), r.ints.end(), 99);
    std::fill(r.reals.begin(), r.reals.end(), 99.0);
    return r;
  }
  void SetUp() override {
    WorkFile::SetUp();
    for (std::int32_t k = 1; k <= kRecords; ++k) {
      Logical r = numbered(k);
      ASSERT_EQ(speed(terlan::kSpeedWrite, 11, r.ints, r.reals), 0);
    }
    ASSERT_EQ(rewind(11), 0);
  }
  // Reads records from..to, each as written; false at the first that is not.
  bool reads_as_written(std::int32_t from, std::int32_t to) {
    for (std::int32_t k = from; k <= to; ++k) {
      Logical back = unread();
      const Logical want = numbered(k);
      if (speed(terlan::kSpeedRead, 11, back.ints, back.reals) != 0 || back.ints != want.ints ||
          back.reals != want.reals || ctx.IRECPT(11) != 1 + kBlocks * k) {
        ADD_FAILURE() << "record " << k;
        return false;
      }
    }
    return true;
  }
};

TEST_F(ReadAhead, EveryPassReadsTheRecordsAsWrittenAndEndsAtTheEndOfTheFile) {
  for (int pass = 1; pass <= 2; ++pass) {
    ASSERT_TRUE(reads_as_written(1, kRecords)) << "pass " << pass;
    Logical back = unread();
    EXPECT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), 4);
    EXPECT_EQ(ctx.IRECPT(11), 1 + kBlocks * kRecords);
    EXPECT_EQ(back.ints, unread().ints);
    EXPECT_EQ(last_two(run.mlg_lines()), end_of_interaction_file(300, 200, 1 + kBlocks * kRecords, 4));
    ASSERT_EQ(rewind(11), 0);
  }
}

// A record written over after it was read ahead is read back as written now.
TEST_F(ReadAhead, ARecordWrittenOverIsReadAsWrittenNow) {
  ASSERT_TRUE(reads_as_written(1, 5));
  Logical other = numbered(77);
  ASSERT_EQ(speed(terlan::kSpeedWrite, 11, other.ints, other.reals), 0);  // over record 6
  ASSERT_EQ(backspace(11, kBlocks), 0);
  Logical back = unread();
  ASSERT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), 0);
  EXPECT_EQ(back.ints, other.ints);
  EXPECT_EQ(back.reals, other.reals);
  EXPECT_TRUE(reads_as_written(7, 9));
}

// A planted failure of the n-th block read lands on the same block as when every call reads its own
// blocks, though that block was read ahead by an earlier call: the records before it are read, the record
// it belongs to stops there with its part's status, its values before the block in the caller's arrays.
struct AheadFailureCase {
  const char* name;
  int block_in_record;  // 1..12 of record 451
  std::int32_t want;
  std::size_t ints_read, reals_read;
};
class ReadAheadFailure : public ReadAhead, public testing::WithParamInterface<AheadFailureCase> {};

TEST_P(ReadAheadFailure, StopsAtTheBlockItWouldHaveStoppedAt) {
  const AheadFailureCase& c = GetParam();
  run.fc.io.fail_after(platform::IoOp::Read, kBlocks * 450 + c.block_in_record, EIO);
  ASSERT_TRUE(reads_as_written(1, 450));
  Logical back = unread();
  EXPECT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), c.want);
  const std::int32_t pointer = 1 + kBlocks * 450 + c.block_in_record - 1;
  EXPECT_EQ(ctx.IRECPT(11), pointer);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(2, 11, 300, 200, pointer, c.want));
  const Logical want = numbered(451);
  for (std::size_t i = 0; i < 300; ++i) ASSERT_EQ(back.ints[i], i < c.ints_read ? want.ints[i] : 99) << i;
  for (std::size_t i = 0; i < 200; ++i) ASSERT_EQ(back.reals[i], i < c.reals_read ? want.reals[i] : 99.0) << i;
  // The failure is not kept: the record is read whole at the next try.
  ASSERT_EQ(backspace(11, c.block_in_record - 1), 0);
  EXPECT_TRUE(reads_as_written(451, 452));
}

INSTANTIATE_TEST_SUITE_P(Blocks, ReadAheadFailure,
                         testing::Values(AheadFailureCase{"FirstIntegerBlock", 1, 100039, 0, 0},
                                         AheadFailureCase{"InsideTheIntegers", 3, 100039, 128, 0},
                                         AheadFailureCase{"InsideTheReals", 8, 1000039, 300, 64},
                                         AheadFailureCase{"LastRealBlock", 12, 1000039, 300, 192}),
                         [](const testing::TestParamInfo<AheadFailureCase>& i) { return std::string(i.param.name); });

// Where records cannot be lent (a host whose values are not in the file's order, or a unit other than the
// interaction file) a lent read is refused before anything moves: its status, no values, the pointer and
// the message log as they were, and the record it would have read is the next one read, copied or lent.
// The host's order is given, so that the path of a host of the other order is taken here too.
struct RefusedLendCase {
  const char* name;
  std::int32_t unit;
  bool host_is_file_order;
};
class LentRecordRefused : public ReadAhead, public testing::WithParamInterface<RefusedLendCase> {};

TEST_P(LentRecordRefused, LendsNothingAndMovesNothing) {
  const RefusedLendCase& c = GetParam();
  EXPECT_FALSE(terlan::interaction_records_lent(c.unit, c.host_is_file_order));
  ASSERT_TRUE(reads_as_written(1, 5));
  ctx.IRECPT(12) = 7;
  const std::vector<std::string> log = run.mlg_lines();
  const Logical earlier = numbered(1);
  terlan::LentRecord r{earlier.ints, earlier.reals};  // what the reader held before: cleared by the refusal
  std::int32_t status = -77;
  terlan::read_lent_record(ctx, c.unit, 300, 200, r, status, c.host_is_file_order);
  EXPECT_EQ(status, terlan::kRecordsNotLent);
  EXPECT_TRUE(r.ints.empty() && r.reals.empty());
  EXPECT_EQ(ctx.IRECPT(11), 1 + kBlocks * 5);
  EXPECT_EQ(ctx.IRECPT(12), 7);
  EXPECT_EQ(run.mlg_lines(), log);
  EXPECT_TRUE(reads_as_written(6, 6));
  if (terlan::interaction_records_lent(11)) {
    std::int32_t lent_status = -77;
    terlan::read_lent_record(ctx, 11, 300, 200, r, lent_status);
    EXPECT_EQ(lent_status, 0);
    EXPECT_TRUE(std::ranges::equal(r.ints, numbered(7).ints) && std::ranges::equal(r.reals, numbered(7).reals));
  }
}

INSTANTIATE_TEST_SUITE_P(Where, LentRecordRefused,
                         testing::Values(RefusedLendCase{"HostOfTheOtherOrder", 11, false},
                                         RefusedLendCase{"AnotherUnit", 12, true},
                                         RefusedLendCase{"AnotherUnitOnAHostOfTheOtherOrder", 12, false}),
                         [](const testing::TestParamInfo<RefusedLendCase>& i) { return std::string(i.param.name); });

// A record lent from the read-ahead is read as SPEED_DA reads it: the same values, the same pointer, and
// at the end of the file the same status and message; lent and copied reads mix within a pass.
// On a host whose values are not in the file's order nothing is lent (LentRecordRefused): there the
// refusal is held and the tests that need lent values are skipped.
class LentRecords : public ReadAhead {
 protected:
  void SetUp() override {
    ReadAhead::SetUp();
    if (IsSkipped() || HasFatalFailure() || terlan::interaction_records_lent(11)) return;
    terlan::LentRecord r;
    EXPECT_EQ(lend(r), terlan::kRecordsNotLent);
    EXPECT_EQ(ctx.IRECPT(11), 1);
    GTEST_SKIP() << "this host lends no records: its values are not in the file's order";
  }
  std::int32_t lend(terlan::LentRecord& r) {
    std::int32_t status = -1;
    terlan::read_lent_record(ctx, 11, 300, 200, r, status);
    return status;
  }
  bool lent_as_written(std::int32_t k) {
    terlan::LentRecord r;
    const Logical want = numbered(k);
    if (lend(r) != 0 || !std::ranges::equal(r.ints, want.ints) || !std::ranges::equal(r.reals, want.reals) ||
        ctx.IRECPT(11) != 1 + kBlocks * k) {
      ADD_FAILURE() << "record " << k;
      return false;
    }
    return true;
  }
};

TEST_F(LentRecords, ReadAsSpeedDaReadsThemUpToTheEndOfTheFile) {
  ASSERT_TRUE(terlan::interaction_records_lent(11));
  EXPECT_FALSE(terlan::interaction_records_lent(7));
  for (int pass = 1; pass <= 2; ++pass) {
    for (std::int32_t k = 1; k <= kRecords; ++k) {
      ASSERT_TRUE(k % 3 == pass ? reads_as_written(k, k) : lent_as_written(k)) << "pass " << pass;
    }
    terlan::LentRecord r;
    EXPECT_EQ(lend(r), 4);
    EXPECT_TRUE(r.ints.empty() && r.reals.empty());
    EXPECT_EQ(ctx.IRECPT(11), 1 + kBlocks * kRecords);
    EXPECT_EQ(last_two(run.mlg_lines()), end_of_interaction_file(300, 200, 1 + kBlocks * kRecords, 4));
    ASSERT_EQ(rewind(11), 0);
  }
}

// Lent records stay where they were lent, and as they were read, through every later read of the pass, lent
// or copied, also across the read-ahead's windows (a file longer than one window of 16 MiB), up to the
// rewind; the records read after a window's end are those of the file.
TEST_F(LentRecords, StayValidThroughLaterReadsUpToTheRewind) {
  constexpr std::int32_t kLonger = 5700;  // 5700 x 12 x 256 bytes: about 17.5 MB
  for (std::int32_t k = kRecords + 1; k <= kLonger; ++k) {
    ctx.IRECPT(11) = 1 + kBlocks * (k - 1);
    Logical r = numbered(k);
    ASSERT_EQ(speed(terlan::kSpeedWrite, 11, r.ints, r.reals), 0);
  }
  ASSERT_EQ(rewind(11), 0);
  for (int pass = 1; pass <= 2; ++pass) {
    std::vector<terlan::LentRecord> lent;
    for (std::int32_t k = 1; k <= kLonger; ++k) {
      if (k % 97 == 0) {
        ASSERT_TRUE(reads_as_written(k, k)) << k;
        lent.emplace_back();
        continue;
      }
      terlan::LentRecord r;
      ASSERT_EQ(lend(r), 0) << k;
      lent.push_back(r);
    }
    for (std::int32_t k = 1; k <= kLonger; ++k) {
      if (k % 97 == 0) continue;
      const terlan::LentRecord& r = lent[static_cast<std::size_t>(k - 1)];
      const Logical want = numbered(k);
      ASSERT_TRUE(std::ranges::equal(r.ints, want.ints) && std::ranges::equal(r.reals, want.reals))
          << "pass " << pass << " record " << k;
    }
    ASSERT_EQ(rewind(11), 0);
  }
}

// The interaction file read ahead however its unit keeps it: a named file, read through the system and
// never mapped (another process may cut it short while it is read); a scratch file, whose records are
// viewed in its mapping; the same on a file system taken to write by copy; and a scratch file whose mapping
// the system refuses at the first view or at a later one, read through the system wherever it is refused.
// Every pass reads the records as written, lent and copied, the lent ones staying as read up to the rewind,
// and ends at the end of the file.
struct AheadUnitCase {
  const char* name;
  const char* status;
  bool copy_on_write;
  int refused_mapping;  // the mapping of the file refused (0: none)
};

class ReadAheadUnits : public LentRecords, public testing::WithParamInterface<AheadUnitCase> {
 protected:
  static constexpr std::int32_t kLonger = 5700;  // about 17.5 MB, beyond one window of 16 MiB
  void SetUp() override {
    mindlin_status = GetParam().status;
    run.fc.io.take_scratch_as_copy_on_write(GetParam().copy_on_write);
    LentRecords::SetUp();
    if (IsSkipped()) return;
    if (GetParam().refused_mapping > 0) run.fc.io.fail_after(platform::IoOp::Map, GetParam().refused_mapping, ENOMEM);
  }
};

// A pass over the file as written, a second after it has grown beyond the pages mapped for the first (so
// that its view maps more of the file), and a third.
TEST_P(ReadAheadUnits, ReadEveryRecordAsWritten) {
  std::int32_t records = kRecords;
  for (int pass = 0; pass <= 2; ++pass) {
    if (pass == 1) {
      ctx.IRECPT(11) = 1 + kBlocks * kRecords;
      for (std::int32_t k = kRecords + 1; k <= kLonger; ++k) {
        Logical r = numbered(k);
        ASSERT_EQ(speed(terlan::kSpeedWrite, 11, r.ints, r.reals), 0);
      }
      ASSERT_EQ(rewind(11), 0);
      records = kLonger;
    }
    std::vector<terlan::LentRecord> lent(static_cast<std::size_t>(records));
    for (std::int32_t k = 1; k <= records; ++k) {
      if (k % 3 == pass) {
        ASSERT_TRUE(reads_as_written(k, k)) << "pass " << pass;
        continue;
      }
      terlan::LentRecord& r = lent[static_cast<std::size_t>(k - 1)];
      ASSERT_EQ(lend(r), 0) << "pass " << pass << " record " << k;
      ASSERT_EQ(ctx.IRECPT(11), 1 + kBlocks * k);
    }
    for (std::int32_t k = 1; k <= records; ++k) {
      if (k % 3 == pass) continue;
      const terlan::LentRecord& r = lent[static_cast<std::size_t>(k - 1)];
      const Logical want = numbered(k);
      ASSERT_TRUE(std::ranges::equal(r.ints, want.ints) && std::ranges::equal(r.reals, want.reals))
          << "pass " << pass << " record " << k;
    }
    Logical back = unread();
    EXPECT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), 4);
    EXPECT_EQ(ctx.IRECPT(11), 1 + kBlocks * records);
    ASSERT_EQ(rewind(11), 0);
  }
  platform::UnitInfo info;
  ASSERT_EQ(run.fc.io.inquire_unit(11, info), 0);
  EXPECT_EQ(testsupport::mapped_in_process(std::filesystem::absolute(info.path).string()),
            std::string(GetParam().status) == "SCRATCH");
}

// A reader that gives back what it was lent after every few records: the records of each group stay as
// read up to the release, and a pass over the whole file (several windows) is read in a few areas.
TEST_P(ReadAheadUnits, ReleasedRecordsLetTheAreasBeFilledAgain) {
  ctx.IRECPT(11) = 1 + kBlocks * kRecords;
  for (std::int32_t k = kRecords + 1; k <= kLonger; ++k) {
    Logical r = numbered(k);
    ASSERT_EQ(speed(terlan::kSpeedWrite, 11, r.ints, r.reals), 0);
  }
  ASSERT_EQ(rewind(11), 0);
  for (int pass = 1; pass <= 2; ++pass) {
    for (std::int32_t first = 1; first <= kLonger; first += 4) {
      const std::int32_t last = std::min(first + 3, kLonger);
      std::vector<terlan::LentRecord> group;
      for (std::int32_t k = first; k <= last; ++k) {
        group.emplace_back();
        ASSERT_EQ(lend(group.back()), 0) << k;
      }
      for (std::int32_t k = first; k <= last; ++k) {
        const terlan::LentRecord& r = group[static_cast<std::size_t>(k - first)];
        const Logical want = numbered(k);
        ASSERT_TRUE(std::ranges::equal(r.ints, want.ints) && std::ranges::equal(r.reals, want.reals))
            << "pass " << pass << " record " << k;
      }
      terlan::release_lent_records(ctx, 11);
    }
    const terlan::RecordReadAhead& ahead = ctx.record_ahead;
    std::size_t held = ahead.area.size;
    for (const auto* areas : {&ahead.spare_areas, &ahead.lent_areas}) {
      for (const terlan::ReadAheadArea& a : *areas) held += a.size;
    }
    EXPECT_LE(held, std::size_t{1} << 20) << "pass " << pass;
    ASSERT_EQ(rewind(11), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Units, ReadAheadUnits,
    testing::Values(AheadUnitCase{"NamedFile", "NEW", false, 0}, AheadUnitCase{"Scratch", "SCRATCH", false, 0},
                    AheadUnitCase{"ScratchCopyOnWrite", "SCRATCH", true, 0},
                    AheadUnitCase{"FirstMappingRefused", "SCRATCH", false, 1},
                    AheadUnitCase{"LaterMappingRefused", "SCRATCH", false, 2}),
    [](const testing::TestParamInfo<AheadUnitCase>& i) { return std::string(i.param.name); });

// A planted failure inside the reals of a lent record that was read ahead by an earlier call: the real
// part's status, the pointer at the failing block, the message, and no values.
TEST_F(LentRecords, StopAtTheBlockACopiedReadWouldHaveStoppedAt) {
  run.fc.io.fail_after(platform::IoOp::Read, kBlocks * 450 + 8, EIO);
  for (std::int32_t k = 1; k <= 450; ++k) ASSERT_TRUE(lent_as_written(k));
  terlan::LentRecord r;
  EXPECT_EQ(lend(r), 1000039);
  EXPECT_TRUE(r.ints.empty() && r.reals.empty());
  const std::int32_t pointer = 1 + kBlocks * 450 + 7;
  EXPECT_EQ(ctx.IRECPT(11), pointer);
  EXPECT_EQ(run.mlg_lines().back(), speed_da_line(2, 11, 300, 200, pointer, 1000039));
  ASSERT_EQ(backspace(11, 7), 0);
  EXPECT_TRUE(lent_as_written(451));
}

// A file cut short between two passes (inside the reals of record 300) by another program, after the
// unit learnt its length: the records before the cut read as written, record 300 gives the end of file of
// its real part with the values of its blocks that are still there, and no record reads zeros in place of
// values that are gone. A cut inside a block keeps what is left of it, zeros behind. SPEED_DA's line names
// the unit, the line after it the file.
TEST_F(ReadAhead, AFileCutShortBetweenPassesEndsWhereItEndsNow) {
  for (const std::int32_t cut_bytes : {0, 96}) {
    SCOPED_TRACE(cut_bytes);
    ASSERT_EQ(rewind(11), 0);
    ASSERT_TRUE(reads_as_written(1, kRecords));
    ASSERT_EQ(::truncate(run.dir.file("MINDL.11").c_str(), (299 * kBlocks + 7) * 256 + cut_bytes), 0);
    ASSERT_EQ(rewind(11), 0);
    ASSERT_TRUE(reads_as_written(1, 299));
    Logical back = unread();
    ASSERT_EQ(speed(terlan::kSpeedRead, 11, back.ints, back.reals), 9);
    const Logical want = numbered(300);
    EXPECT_EQ(back.ints, want.ints);
    // Two real blocks of 32 values are there, and with the cut inside a block the first 12 values of the
    // third; that block's other values read zeros, and the values of the blocks gone are not touched.
    const std::size_t from_file = cut_bytes == 0 ? 64 : 76;
    const std::size_t blocks_end = cut_bytes == 0 ? 64 : 96;
    for (std::size_t i = 0; i < 200; ++i) {
      const double expected = i < from_file ? want.reals[i] : i < blocks_end ? 0.0 : 99.0;
      ASSERT_EQ(back.reals[i], expected) << i;
    }
    const std::int32_t pointer = 1 + kBlocks * 299 + 7 + (cut_bytes > 0 ? 1 : 0);
    EXPECT_EQ(ctx.IRECPT(11), pointer);
    EXPECT_EQ(last_two(run.mlg_lines()), end_of_interaction_file(300, 200, pointer, 9));
    // Written again in whole, the file reads as written on the next pass.
    ASSERT_EQ(rewind(11), 0);
    for (std::int32_t k = 1; k <= kRecords; ++k) {
      Logical r = numbered(k);
      ASSERT_EQ(speed(terlan::kSpeedWrite, 11, r.ints, r.reals), 0);
    }
  }
}

// ---- several records in one write ----

// Records as the interaction file takes them: headers of 3 integers and entry records of J integers and
// 9J reals: J = 1 (one block each part), 70 (two integer blocks, twenty real blocks), 30 (one and nine),
// 38 blocks in all.
struct RecordValues {
  std::vector<std::int32_t> ints;
  std::vector<double> reals;
};
std::vector<RecordValues> interaction_like() {
  std::vector<RecordValues> out;
  const auto entries = [&out](std::int32_t j) {
    RecordValues r;
    for (std::int32_t n = 1; n <= j; ++n) r.ints.push_back(-1000 * j - n);
    for (std::int32_t n = 1; n <= 9 * j; ++n) r.reals.push_back(0.25 + j + n * 1.0e-3);
    out.push_back(std::move(r));
  };
  const auto header = [&out](std::int32_t node, std::int32_t j) { out.push_back({{1, node, j}, {}}); };
  header(2, 1);
  entries(1);
  header(3, 70);
  entries(70);
  header(4, 0);
  header(5, 30);
  entries(30);
  return out;
}

// One run with MINDL.11 open (by its full name: two runs live side by side).
struct RecordFiles {
  terlantest::TerlanRun run;
  RecordFiles() {
    platform::OpenRequest r;
    r.path = run.dir.file("MINDL.11");
    r.status = "NEW";
    r.form = platform::Form::Unformatted;
    r.access = platform::Access::Direct;
    r.record_length = 256;
    EXPECT_EQ(run.fc.io.open(11, r), 0);
  }
  std::string file() {
    run.fc.io.flush(11);
    return testsupport::read_file(run.dir.file("MINDL.11"));
  }
};

// The same records through SPEED_DA one by one up to the first that fails: the reference of a run.
std::size_t one_call_per_record(terlan::TerlanContext& ctx, std::vector<RecordValues>& recs, std::int32_t& ierr) {
  for (std::size_t r = 0; r < recs.size(); ++r) {
    terlan::SPEED_DA(ctx, terlan::kSpeedWrite, 11, static_cast<std::int32_t>(recs[r].ints.size()),
                     static_cast<std::int32_t>(recs[r].reals.size()), recs[r].ints, recs[r].reals, ierr);
    if (ierr != 0) return r;
  }
  return recs.size();
}

// Whatever block a planted failure falls on (the header, either block of a part, the last block of the
// run, or none), the run gives what one SPEED_DA call per record gives: the record that failed, its status,
// the pointer, the message log and the file's bytes.
class WriteSpeedRecords : public testing::TestWithParam<int> {};

TEST_P(WriteSpeedRecords, FailAsOneCallPerRecordFails) {
  std::vector<RecordValues> recs = interaction_like();
  RecordFiles one, run;
  one.run.ctx.IRECPT(11) = 5;
  run.run.ctx.IRECPT(11) = 5;
  one.run.fc.io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  run.run.fc.io.fail_after(platform::IoOp::Write, GetParam(), ENOSPC);
  std::int32_t want_ierr = -77, ierr = -77;
  const std::size_t want = one_call_per_record(one.run.ctx, recs, want_ierr);
  std::vector<terlan::SpeedRecord> given;
  for (const RecordValues& r : recs) given.push_back({r.ints, r.reals});
  const std::size_t got = terlan::write_speed_records(run.run.ctx, 11, given, ierr);
  EXPECT_EQ(got, want);
  EXPECT_EQ(ierr, want_ierr);
  EXPECT_EQ(run.run.ctx.IRECPT(11), one.run.ctx.IRECPT(11));
  EXPECT_EQ(run.run.mlg(), one.run.mlg());
  EXPECT_EQ(run.file(), one.file());
  if (GetParam() <= 38) {
    EXPECT_NE(ierr, 0);
  }
}

// Blocks 1 to 38 and none (39).
INSTANTIATE_TEST_SUITE_P(Blocks, WriteSpeedRecords, testing::Range(1, 40));

// A record with nothing to move is refused as SPEED_DA refuses it, after the records before it, and the
// records after it are not written; a unit that is not open refuses the first record.
TEST(WriteSpeedRecordsRefused, AsSpeedDaRefuses) {
  std::vector<RecordValues> recs = interaction_like();
  recs.insert(recs.begin() + 3, RecordValues{});
  for (const bool open : {true, false}) {
    RecordFiles one, run;
    if (!open) {
      one.run.fc.io.close(11);
      run.run.fc.io.close(11);
    }
    std::int32_t want_ierr = -77, ierr = -77;
    const std::size_t want = one_call_per_record(one.run.ctx, recs, want_ierr);
    std::vector<terlan::SpeedRecord> given;
    for (const RecordValues& r : recs) given.push_back({r.ints, r.reals});
    const std::size_t got = terlan::write_speed_records(run.run.ctx, 11, given, ierr);
    EXPECT_EQ(want, open ? 3u : 0u);
    EXPECT_EQ(got, want);
    EXPECT_EQ(ierr, want_ierr);
    EXPECT_NE(ierr, 0);
    EXPECT_EQ(run.run.ctx.IRECPT(11), one.run.ctx.IRECPT(11));
    EXPECT_EQ(run.run.mlg(), one.run.mlg());
    if (open) {
      EXPECT_EQ(run.file(), one.file());
    }
  }
}

TEST(IRECPT, StartsAtTheFirstRecordOnEveryUnit) {
  frame::FrameContext fc;
  terlan::TerlanContext ctx(fc);
  for (std::int32_t nf = 1; nf <= 99; ++nf) ASSERT_EQ(ctx.IRECPT(nf), 1) << nf;
}

}  // namespace
