#include "feldok/files/system_start.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "feldok/files/control_parameters.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;
using testsupport::StartArgs;

// The control information every start prints first, and with the empty line after it.
const Lines kControl{
    "1    CONTROL INFORMATION FROM FELDOK DATA HANDLING SYSTEM.",
    "     " + std::string(53, '*'),
    "",
    "     Subroutine library version : FELDOK D8.4-02/30-MAR-2011/DP",
};
const Lines kHeader = [] {
  Lines l = kControl;
  l.emplace_back();
  return l;
}();

Lines joined(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// A value line of the entry trace: five blanks, then the values in six columns each.
std::string values_line(std::initializer_list<std::int64_t> v) {
  std::string s(5, ' ');
  for (std::int64_t x : v) {
    const std::string d = std::to_string(x);
    s += std::string(6 - d.size(), ' ') + d;
  }
  return s;
}
std::string zeros_line(int n) {
  std::string s(5, ' ');
  for (int i = 0; i < n; ++i) s += "     0";
  return s;
}
std::string ones_line(int n) {
  std::string s(5, ' ');
  for (int i = 0; i < n; ++i) s += "     1";
  return s;
}

Lines error_block(int code) {
  const std::string c = std::to_string(code);
  return {"", "", "", " *** ERROR RETURN FROM OPEN00 ***", "", "     ERROR FLAG =" + std::string(3 - c.size(), ' ') + c};
}

// ---- the checks of the counts ---------------------------------------------------------------------------

struct CheckCase {
  std::string name;
  StartArgs args;
  std::int64_t NIWORK = 1000000;
  std::int64_t code = 0;  // 0: accepted
  Lines trace;            // the lines after the error block (refused cases)
};

class OPEN00CheckTest : public testsupport::StartFixture, public testing::WithParamInterface<CheckCase> {};

// A refused start prints its block and its entry trace whatever IPSWAL and opens nothing; an accepted one
// builds the pool and opens nothing either (no unit is given).
TEST_P(OPEN00CheckTest, FirstFailingCheckGivesItsCodeAndBlock) {
  const CheckCase& c = GetParam();
  fs.NIWORK = c.NIWORK;
  StartArgs a = c.args;
  open00(a);
  EXPECT_EQ(fs.IERR, c.code);
  const Lines got = lines();
  if (c.code != 0) {
    EXPECT_EQ(got, joined({kHeader, error_block(static_cast<int>(c.code)), c.trace}));
  } else {
    ASSERT_FALSE(got.empty());
    // With CD-arrays the start ends with the empty line after the (here empty) control information.
    const std::size_t last = got.size() - (c.args.NCDA > 0 ? 2 : 1);
    if (c.args.NCDA > 0) {
      EXPECT_EQ(got.back(), "");
    }
    EXPECT_EQ(got[last].substr(0, 17), "     BUFFER AREA=");
    for (const std::string& l : got) EXPECT_EQ(l.find("ERROR"), std::string::npos) << l;
  }
  EXPECT_EQ(fs.cio.open_count(), 0u);
  EXPECT_TRUE(scratch_entries().empty());
}

StartArgs counts(std::int64_t ncda, std::int64_t nmdf, std::int64_t nsf) {
  StartArgs a;
  a.NCDA = ncda;
  a.NMDF = nmdf;
  a.NSF = nsf;
  a.MNWS.assign(static_cast<std::size_t>(std::max<std::int64_t>(nmdf, 0)), 1);
  a.MMDFU.assign(a.MNWS.size(), 0);
  a.MNWSR.assign(static_cast<std::size_t>(std::max<std::int64_t>(nsf, 0)), 1);
  a.MSFU.assign(a.MNWSR.size(), 0);
  return a;
}

StartArgs with_save_record(std::int64_t length) {
  StartArgs a = counts(0, 0, 1);
  a.MNWSR = {length};
  return a;
}

StartArgs with_md_unit(std::int64_t ncda) {
  StartArgs a = counts(ncda, 1, 0);
  a.MMDFU = {22};
  return a;
}

INSTANTIATE_TEST_SUITE_P(
    Counts, OPEN00CheckTest,
    testing::Values(
        CheckCase{"NCDA200", counts(200, 0, 0), 1000000, 0, {}},
        CheckCase{"NCDA201", counts(201, 0, 0), 1000000, -2,
                  {"", "     ENTERING OPEN00 : NCDA= 201 NMDF=   0 NSF=   0 NWR= 1024", "", "      MCDFU=",
                   zeros_line(2)}},
        CheckCase{"NCDANegative", counts(-1, 0, 0), 1000000, -2,
                  {"", "     ENTERING OPEN00 : NCDA=  -1 NMDF=   0 NSF=   0 NWR= 1024"}},
        CheckCase{"NMDF25", counts(0, 25, 0), 1000000, 0, {}},
        CheckCase{"NMDF26", counts(0, 26, 0), 1000000, -3,
                  {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=  26 NSF=   0 NWR= 1024", "", "      MNWS=",
                   ones_line(20), ones_line(6), "", "      MMDFU=", zeros_line(20), zeros_line(6)}},
        CheckCase{"NSF26", counts(0, 0, 26), 1000000, -4,
                  {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   0 NSF=  26 NWR= 1024", "", "      MNWSR=",
                   ones_line(20), ones_line(6), "", "      MSFU=", zeros_line(20), zeros_line(6)}},
        // 2 x 500000 + 111 = NIWORK is accepted, one word more is not.
        CheckCase{"SaveRecordFillsWorkArea", with_save_record(500000), 1000111, 0, {}},
        CheckCase{"SaveRecordOneWordTooLong", with_save_record(500001), 1000111, -6,
                  {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   0 NSF=   1 NWR= 1024", "", "      MNWSR=",
                   "     500001", "", "      MSFU=", zeros_line(1)}},
        CheckCase{"SaveRecordZero", with_save_record(0), 1000000, -6,
                  {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   0 NSF=   1 NWR= 1024", "", "      MNWSR=",
                   zeros_line(1), "", "      MSFU=", zeros_line(1)}},
        CheckCase{"NineArraysWithoutUnits", counts(9, 1, 0), 1000000, 0, {}},
        CheckCase{"NineArraysWithAUnit", with_md_unit(9), 1000000, -2,
                  {"", "     ENTERING OPEN00 : NCDA=   9 NMDF=   1 NSF=   0 NWR= 1024", "", "      MNWS=",
                   ones_line(1), "", "      MCDFU=", zeros_line(2), "", "      MMDFU=", values_line({22})}},
        CheckCase{"NegativeCdUnit",
                  [] {
                    StartArgs a = counts(50, 0, 0);
                    a.MCDFU = {20, -21};
                    return a;
                  }(),
                  1000000, -8,
                  {"", "     ENTERING OPEN00 : NCDA=  50 NMDF=   0 NSF=   0 NWR= 1024", "", "      MCDFU=",
                   values_line({20, -21})}},
        CheckCase{"BufferSizeNotBelowLength",
                  [] {
                    StartArgs a = counts(1, 0, 0);
                    a.NWR = 1000000;
                    return a;
                  }(),
                  1000000, -5,
                  {"", "     ENTERING OPEN00 : NCDA=   1 NMDF=   0 NSF=   0 NWR=*****", "", "      MCDFU=",
                   zeros_line(2)}}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

using OPEN00Test = testsupport::StartFixture;

// A restart start takes the absolute value of NSF and leaves it in the caller's variable; a buffer size of
// 1 means the default, which is written back.
TEST_F(OPEN00Test, NegativeSaveCountIsARestartAndBufferSizeOneIsTheDefault) {
  StartArgs a = counts(0, 0, -2);
  a.MNWSR = {10, 10};
  a.MSFU = {0, 0};
  a.NWR = 1;
  open00(a);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(a.NSF, 2);
  EXPECT_EQ(fs.NSF, 2);
  EXPECT_TRUE(fs.start.restart);
  EXPECT_EQ(a.NWR, 1024);
  // The two reserved save-file packets hold their record lengths.
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kBlockCode), 10);
  EXPECT_EQ(feldok::packet_word(fs, 20, feldok::packet::kBlockCode), 10);
}

// A failure inside one of the openers becomes -1 after the opener's own report.
TEST_F(OPEN00Test, OpenerFailureBecomesMinusOne) {
  StartArgs a = counts(10, 1, 0);
  a.MNWS = {0};
  a.MMDFU = {22};
  open00(a);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(lines(), joined({kHeader,
                             {"     *** MNWS(I)=0 I=   1 ILLEGAL FOR STANDARD VERSION ***", "", "", "",
                              " *** ERROR RETURN FROM MDOP00 ***", "", "     ERROR FLAG = -6"},
                             error_block(-1),
                             {"", "     ENTERING OPEN00 : NCDA=  10 NMDF=   1 NSF=   0 NWR= 1024", "", "      MNWS=",
                              zeros_line(1), "", "      MCDFU=", zeros_line(2), "", "      MMDFU=",
                              values_line({22})}}));
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

// MD-file packets that leave no room for three buffers.
TEST_F(OPEN00Test, TooFewBuffersAfterTheMdFilePackets) {
  fs.LENGT = 3000;
  StartArgs a = counts(0, 1, 0);
  open00(a);
  EXPECT_EQ(fs.IERR, -1);
  EXPECT_EQ(lines(), joined({kHeader,
                             {"     MD-FILE    1 RESERVED IO PACKET WITH INDEX   1",
                              "     *** BUFFER AREA    2981 WORDS TOO SMALL FOR BUFFER SIZE 1029 WORDS ***", "", "", "",
                              " *** ERROR RETURN FROM MDOP00 ***", "", "     ERROR FLAG = -2"},
                             error_block(-1),
                             {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   1 NSF=   0 NWR= 1024", "", "      MNWS=",
                              ones_line(1), "", "      MMDFU=", zeros_line(1)}}));
  // The reserved packet.
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kOpenedBy), -1);
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kFileCode), 1);
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kBlockCode), 1);
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kPreviousBuffer), 19);
  EXPECT_EQ(feldok::packet_word(fs, 1, feldok::packet::kNextBuffer), 19);
}

struct CdFailure {
  std::string name;
  platform::CioOp op;
  int nth;
  std::int64_t LENGT;
  std::int64_t code;
};

class CDOP00FailureTest : public testsupport::StartFixture, public testing::WithParamInterface<CdFailure> {};

// Failures of the CD storage: CDOP00's block with the open line, then OPEN00's -1.
TEST_P(CDOP00FailureTest, ReportsAndStartEndsMinusOne) {
  const CdFailure& c = GetParam();
  fs.LENGT = c.LENGT;
  if (c.nth > 0) fs.cio.fail_after(c.op, c.nth, EIO);
  StartArgs a = counts(10, 0, 0);
  a.MCDFU = {20, 21};
  open00(a);
  EXPECT_EQ(fs.IERR, -1);
  const Lines got = lines();
  const std::string flag = "     ERROR FLAG =" + std::string(3 - std::to_string(c.code).size(), ' ') + std::to_string(c.code);
  const Lines block{"", "", "", " *** ERROR RETURN FROM CDOP00 ***", flag,
                    "     MASTER-FILE AND CD-FILE OPENED ON UNITS  20 AND  21 FOR   10 CD-ARRAYS WITH BLOCKSIZE   1024"};
  auto at = std::search(got.begin(), got.end(), block.begin(), block.end());
  ASSERT_NE(at, got.end());
  const Lines start_block = error_block(-1);
  EXPECT_TRUE(std::search(at, got.end(), start_block.begin(), start_block.end()) != got.end());
  EXPECT_TRUE(scratch_entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, CDOP00FailureTest,
                         testing::Values(CdFailure{"MasterFileNotOpened", platform::CioOp::Open, 1, 1000000, -1},
                                         CdFailure{"CdFileNotOpened", platform::CioOp::Open, 2, 1000000, -1},
                                         CdFailure{"DirectoryWriteFails", platform::CioOp::Write, 3, 1000000, -7},
                                         CdFailure{"TooFewBuffers", platform::CioOp::Open, 0, 2200, -2}),
                         [](const testing::TestParamInfo<CdFailure>& info) { return info.param.name; });

// A line that cannot reach the print unit leaves the start failed.
TEST_F(OPEN00Test, UnwritablePrintUnitFailsTheStart) {
  fs.IW = 99;
  StartArgs a;
  open00(a);
  EXPECT_EQ(fs.IERR, feldok::kPrintFailed);
}

// With IPSWAL above 2 the entry trace comes before the checks and the exit trace after the pool; a
// silent start (IPSWAL -1) prints nothing but its errors.
TEST_F(OPEN00Test, TracesAndSilence) {
  fs.IPSWAL = 3;
  StartArgs a = counts(0, 0, 0);
  open00(a);
  EXPECT_EQ(fs.IERR, 0);
  const Lines got = lines();
  ASSERT_GE(got.size(), 9u);
  EXPECT_EQ(Lines(got.begin(), got.begin() + 7),
            joined({kControl, {"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   0 NSF=   0 NWR=    0", ""}}));
  EXPECT_EQ(Lines(got.end() - 2, got.end()), (Lines{"", "     LEAVING OPEN00"}));

  fs.IPSWAL = -1;
  const std::size_t before = got.size();
  open00(a);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(lines().size(), before);
  a.NCDA = 201;
  open00(a);
  EXPECT_EQ(fs.IERR, -2);
  const Lines after = lines();
  EXPECT_EQ(Lines(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()),
            joined({error_block(-2), {"", "     ENTERING OPEN00 : NCDA= 201 NMDF=   0 NSF=   0 NWR= 1024", "",
                                      "      MCDFU=", zeros_line(2)}}));
}

// ---- the toolkit's start -------------------------------------------------------------------------------

// The scratch-file names and handles of a listing made comparable: the scratch directory and the
// handle column of the "Direct file opened" lines vary from run to run.
std::string comparable(std::string text, const std::string& scratch_dir) {
  std::string::size_type at = 0;
  while ((at = text.find(scratch_dir, at)) != std::string::npos) text.replace(at, scratch_dir.size(), "$TMPDIR");
  static const std::regex handle(R"(( \(IUINP,NWS,IUIDNT,MXPHYS,STATUS\) : .{21}).{6})");
  return std::regex_replace(text, handle, "$1HANDLE");
}

// The control information, the files opened and the pool of the start the toolkit makes.
TEST_F(OPEN00Test, ToolkitStartPrintsItsControlInformation) {
  StartArgs a = toolkit_start();
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(a.NWR, 1024);
  const Lines got = lines();
  const Lines in_order{
      "1    CONTROL INFORMATION FROM FELDOK DATA HANDLING SYSTEM.",
      "     " + std::string(53, '*'),
      "     Subroutine library version : FELDOK D8.4-02/30-MAR-2011/DP",
      " Direct file opened: " + scratch_dir() + "/tester3456SCR0022",
      "     MD-FILE    1 OPENED ON UNIT  22 WITH INDEX   1 MAX LENGTH=137438952960 WORDS AND BLOCKSIZE=  1024",
      " Direct file opened: " + scratch_dir() + "/tester3456SCR0023",
      "     MD-FILE    2 OPENED ON UNIT  23 WITH INDEX  20 MAX LENGTH=137438952960 WORDS AND BLOCKSIZE=  1024",
      " Direct file opened: " + scratch_dir() + "/tester3456SCR0020",
      " Direct file opened: " + scratch_dir() + "/tester3456SCR0021",
      "     MASTER-FILE AND CD-FILE OPENED ON UNITS  20 AND  21 FOR   50 CD-ARRAYS WITH BLOCKSIZE   1024",
      "     HASHING TABLE WITH   2909 ENTRIES AT INDEX  279",
      "     BUFFER AREA=  996807 BUFFER SIZE=  1024 NUMBER OF BUFFERS=  968",
      "     ALLOCATION ACCOUNT OPENED FOR  50 CD-ARRAYS",
      "     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    1",
      "     ALLOCATION ACCOUNT OPENED FOR MD-FILE NO.    2",
  };
  std::size_t next = 0;
  for (const std::string& l : got) {
    if (next < in_order.size() && l == in_order[next]) ++next;
  }
  EXPECT_EQ(next, in_order.size()) << "missing or out of order: " << in_order[std::min(next, in_order.size() - 1)];
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[got.size() - 3], in_order.back());
  EXPECT_EQ(got[got.size() - 2], "");
  EXPECT_EQ(got.back(), "");

  std::string text;
  for (const std::string& l : got) text += l + "\n";
  EXPECT_EQ(testsupport::compare_golden("feldok_toolkit_start.LIS", comparable(text, scratch_dir())), "");

  // Four files open, none of them visible in the scratch directory.
  EXPECT_EQ(fs.cio.open_count(), 4u);
  EXPECT_TRUE(scratch_entries().empty());

  // The Master-file holds the empty directory: 50 blocks of 1024 zero words.
  const std::int64_t master = fs.start.cd.master_packet;
  EXPECT_EQ(master, 39);
  EXPECT_EQ(fs.start.cd.cd_packet, 58);
  const int handle = static_cast<int>(feldok::packet_word(fs, master, feldok::packet::kHandle));
  struct stat st {};
  ASSERT_EQ(fstat(handle, &st), 0);
  EXPECT_EQ(st.st_size, 409600);
  std::vector<std::byte> bytes(409600, std::byte{0x55});
  int err = 0;
  ASSERT_EQ(fs.cio.read(handle, bytes, 0, err), 409600);
  for (std::byte b : bytes) ASSERT_EQ(b, std::byte{0});
  EXPECT_EQ(feldok::packet_word(fs, master, feldok::packet::kWrittenLength), 50 * 1024);

  // Each CD-array's entry: the CD-file's unit index and an empty chain at base + 18 + 4j, but for the
  // account array, which the start has written.
  for (std::int64_t j = 1; j <= 50; ++j) {
    const std::int64_t head = 58 + 18 + 4 * j;
    EXPECT_EQ(fs.IA.word(head - 2), 58) << j;
    if (j == 10) continue;
    EXPECT_EQ(fs.IA.word(head - 1), head) << j;
    EXPECT_EQ(fs.IA.word(head), head) << j;
    EXPECT_EQ(fs.IA.word(head + 1), 0) << j;
  }
  // The MD-file packets.
  for (std::int64_t indt : {1, 20}) {
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kOpenedBy), 0);
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kFileCode), 2001);
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kBlockCode), 1);
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kMaxLength), 137438952960);
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kUnitIndex), indt);
    EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kPendingWrite), 0);
  }
  EXPECT_EQ(fs.area.NMDF, 2);
  EXPECT_EQ(fs.area.NCDF, 2);
  EXPECT_EQ(fs.start.LMAX(1), 137438952960);
}

// The asynchronous switches change nothing at the start: transfers stay synchronous, so no packet has a
// write pending and the lines are those of a start without them.
TEST_F(OPEN00Test, AsynchronousSwitchesLeaveTheStartAsItIs) {
  std::int64_t on = 1;
  feldok::IGVR00(fs, "LASY", on, feldok::kSetParameter);
  feldok::IGVR00(fs, "LMASY", on, feldok::kSetParameter);
  ASSERT_TRUE(fs.LASY && fs.LMASY);
  StartArgs a = toolkit_start();
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  for (std::int64_t indt : {1, 20, 39, 58}) EXPECT_EQ(feldok::packet_word(fs, indt, feldok::packet::kPendingWrite), 0);
  const Lines l = lines();
  ASSERT_GE(l.size(), 6u);
  EXPECT_EQ(l[l.size() - 6], "     BUFFER AREA=  996807 BUFFER SIZE=  1024 NUMBER OF BUFFERS=  968");
}

// ---- the pool's shape is fixed once the library has started -------------------------------------------

struct ShapeCase {
  std::string name;
  std::int64_t value;
  std::string confirmation;  // the line a permitted set prints ("" none)
};

class IGVR00ShapeTest : public testsupport::StartFixture, public testing::WithParamInterface<ShapeCase> {
 protected:
  std::int64_t get(const std::string& name) {
    std::int64_t v = 0;
    feldok::IGVR00(fs, name, v, feldok::kGetParameter);
    return v;
  }
};

TEST_P(IGVR00ShapeTest, SetBeforeTheFirstStartRefusedAfterIt) {
  const ShapeCase& c = GetParam();
  const std::int64_t initial = get(c.name);
  std::int64_t v = c.value;
  feldok::IGVR00(fs, c.name, v, feldok::kSetParameter);
  EXPECT_EQ(get(c.name), c.value);
  EXPECT_EQ(lines(), c.confirmation.empty() ? Lines{} : Lines{c.confirmation});

  // Back to the value the start needs, then a start with nothing to open.
  v = initial;
  feldok::IGVR00(fs, c.name, v, feldok::kSetParameter);
  StartArgs a;
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  const std::size_t before = lines().size();

  fs.IERR = 7;
  v = c.value;
  feldok::IGVR00(fs, c.name, v, feldok::kSetParameter);
  EXPECT_EQ(get(c.name), initial);
  EXPECT_EQ(fs.IERR, 7);
  const Lines got = lines();
  EXPECT_EQ(Lines(got.begin() + static_cast<std::ptrdiff_t>(before), got.end()),
            (Lines{"", "     Not allowed to change parameter: " + c.name, "", "", " *** ERROR return from IGVR00 ***"}));
}

INSTANTIATE_TEST_SUITE_P(Names, IGVR00ShapeTest,
                         testing::Values(ShapeCase{"LENGT", 20000, "     Buffer area:       LENGT  =       20000"},
                                         ShapeCase{"NWR", 64, "     Buffer size:       NWR    =    64"},
                                         ShapeCase{"NSPI", 1, ""}, ShapeCase{"NBYIN", 4, ""}),
                         [](const testing::TestParamInfo<ShapeCase>& info) { return info.param.name; });

// Parameters that do not shape the pool can still be set after the start.
TEST_F(OPEN00Test, OtherParametersStaySettable) {
  StartArgs a;
  open00(a);
  std::int64_t v = 12345;
  feldok::IGVR00(fs, "DIRTRA", v, feldok::kSetParameter);
  EXPECT_EQ(fs.DIRTRA, 12345);
}

// A small pool made before the first start: LENGT and NWR set through IGVR00 shape it.
TEST_F(OPEN00Test, SmallPoolFromParametersSetBeforeTheStart) {
  std::int64_t lengt = 20000, nwr = 64;
  feldok::IGVR00(fs, "LENGT", lengt, feldok::kSetParameter);
  feldok::IGVR00(fs, "NWR", nwr, feldok::kSetParameter);
  StartArgs a;
  open00(a);
  ASSERT_EQ(fs.IERR, 0);
  EXPECT_EQ(a.NWR, 64);
  // Nothing laid out: the control block starts above IA(1), H = 3. NB = (20000 - 4 - 199) / 72 = 274;
  // n = 823; 825 = 3 x 275 and 827 is prime; p0 = 1 + 7 + 827 = 835; NB' = (20000 - 833 - 199) / 69 = 274.
  EXPECT_EQ(fs.IA.word(1), 19);
  EXPECT_EQ(fs.start.HEAD, 3);
  EXPECT_EQ(fs.IA.word(5), 827);
  EXPECT_EQ(fs.start.NEXT, 835);
  EXPECT_EQ(fs.start.NBUF, 274);
  EXPECT_EQ(lines().back(), "     BUFFER AREA=   19165 BUFFER SIZE=    64 NUMBER OF BUFFERS=  274");
}

// A file area set through IGVR00 before the start. LENGT 1 or less cannot hold even the pool's control
// block (its free chain head at words 2 and 3): the start refuses it at its buffer-size check (-5) and
// touches nothing beyond the area. From 2 on the pool start itself reports the area too small for three
// buffers, which the start reports as -1: NB = (LENGT - 4 - 199) / 1032, 0 for these lengths (division
// towards zero).
struct ShortAreaCase {
  std::int64_t LENGT;
  std::int64_t code;
};
class OPEN00ShortAreaTest : public testsupport::StartFixture, public testing::WithParamInterface<ShortAreaCase> {};

TEST_P(OPEN00ShortAreaTest, IsRefusedWithoutWritingOutsideTheArea) {
  const ShortAreaCase& c = GetParam();
  std::int64_t lengt = c.LENGT;
  feldok::IGVR00(fs, "LENGT", lengt, feldok::kSetParameter);
  StartArgs a;
  open00(a);
  EXPECT_EQ(fs.IERR, c.code);
  const std::string shown = std::to_string(c.LENGT);
  const Lines confirmation{"     Buffer area:       LENGT  =" + std::string(12 - shown.size(), ' ') + shown};
  const Lines trace{"", "     ENTERING OPEN00 : NCDA=   0 NMDF=   0 NSF=   0 NWR= 1024"};
  if (c.code == -5) {
    EXPECT_EQ(lines(), joined({confirmation, kHeader, error_block(-5), trace}));
  } else {
    const std::string area = std::to_string(c.LENGT - 4);
    const Lines pool{"", "", "", " *** ERROR RETURN FROM BUOP01 *** ERROR FLAG = -5", "",
                     "     Insufficient buffer area: LENGTH=" + std::string(6 - shown.size(), ' ') + shown +
                         " NEXT=    4 LNGTBF= 1029",
                     "     BUFFER AREA=" + std::string(8 - area.size(), ' ') + area +
                         " BUFFER SIZE=  1024 NUMBER OF BUFFERS=    0",
                     "", "     LEAVING BUOP01"};
    EXPECT_EQ(lines(), joined({confirmation, kHeader, pool, error_block(-1), trace}));
  }
  // The area holds its LENGT + 1 words (one for a negative LENGT), word 1 the packet length, the rest 0.
  const std::size_t words = c.LENGT < 0 ? 1u : static_cast<std::size_t>(c.LENGT + 1);
  ASSERT_EQ(fs.IA.size(), words);
  EXPECT_EQ(fs.IA.word(1), 19);
  for (std::int64_t i = 2; i <= static_cast<std::int64_t>(words); ++i) EXPECT_EQ(fs.IA.word(i), 0) << i;
  EXPECT_EQ(fs.cio.open_count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Lengths, OPEN00ShortAreaTest,
                         testing::Values(ShortAreaCase{1, -5}, ShortAreaCase{0, -5}, ShortAreaCase{-1, -5},
                                         ShortAreaCase{2, -1}, ShortAreaCase{3, -1}, ShortAreaCase{10, -1}),
                         [](const testing::TestParamInfo<ShortAreaCase>& info) {
                           const std::int64_t l = info.param.LENGT;
                           return (l < 0 ? "Minus" : "") + std::to_string(l < 0 ? -l : l);
                         });

// ---- identity and start counter ------------------------------------------------------------------------

using IdentityTest = testsupport::LibraryFixture;

TEST_F(IdentityTest, VersionTextAndIdentityRecord) {
  std::array<char, 30> text{};
  feldok::VERS00(fs, text);
  EXPECT_EQ(std::string(text.data(), text.size()), "FELDOK D8.4-02/30-MAR-2011/DP ");
  std::array<char, 7> name{}, version{};
  std::array<char, 100> title{}, special{};
  std::array<char, 50> note{};
  std::array<char, 11> date{};
  feldok::VERI00(fs, name, title, version, note, special, date);
  EXPECT_EQ(std::string(name.data(), 7), "FELDOK ");
  EXPECT_EQ(std::string(title.data(), 30), "General Finite Element Library");
  EXPECT_EQ(title[30], ' ');
  EXPECT_EQ(std::string(version.data(), 7), "D8.4-02");
  EXPECT_EQ(std::string(note.data(), 50), std::string(50, ' '));
  EXPECT_EQ(std::string(special.data(), 100), std::string(100, ' '));
  EXPECT_EQ(std::string(date.data(), 11), "30-MAR-2011");
}

TEST_F(IdentityTest, StartCounterAndFlag) {
  EXPECT_EQ(feldok::ISTC00(fs), 0);
  EXPECT_EQ(feldok::ISTF00(fs), 0);
  feldok::NXST00(fs);
  feldok::NXST00(fs);
  EXPECT_EQ(feldok::ISTC00(fs), 2);
  feldok::SSTF00(fs, 1);
  EXPECT_EQ(feldok::ISTF00(fs), 1);
}

}  // namespace
