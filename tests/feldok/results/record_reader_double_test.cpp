// GREC73_D on sequential interface files: where the double-precision member of the next-record reader
// differs from GREC73 (the FORMAT records, the texts' room), and the cases the part reader relies on (a
// record cut at 1028 values, the look-ahead of a type-3 record). Every read goes into an array one longer
// than NWMAX whose last element is a sentinel.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/feldok/results/sequential_fixture.hpp"

namespace testsupport {
namespace {

struct GotD {
  std::string name;
  std::int32_t nw = 0, status = 0, nwmax = 0;
  std::vector<double> q;  // the whole array, sentinel included
};
constexpr double kSentinel = -4321.5;

class GREC73D : public SequentialFiles {
 protected:
  void jxt(const std::string& text) {
    fc.io.close(kUnit);
    write_file("IN.JXT", text);
    open_input(true, "IN.JXT");
  }
  GotD readd(std::int32_t nwmax) {
    std::array<char, 8> name{};
    GotD g;
    g.nwmax = nwmax;
    g.q.assign(static_cast<std::size_t>(std::max(nwmax, 0)) + 1, kSentinel);
    feldok::GREC73_D(rc, name, g.nw, std::span<double>(g.q.data(), g.q.size() - 1), g.nwmax, g.status);
    EXPECT_EQ(g.q.back(), kSentinel) << "written past NWMAX";
    g.name = std::string(name.data(), name.size());
    return g;
  }
  std::int32_t printed(std::string_view piece) {
    std::int32_t n = 0;
    for (const std::string& l : lines()) n += l.find(piece) != std::string::npos ? 1 : 0;
    return n;
  }
};

std::string first16(std::string_view name, double a, double b, double c, double d) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%-8s%16.8E%16.8E%16.8E%16.8E\n", std::string(name).c_str(), a, b, c, d);
  return buf;
}

std::string first24(std::string_view name, double a, double b, double c, double d) {
  char buf[160];
  std::snprintf(buf, sizeof buf, "%-8s%24.16E%24.16E%24.16E%24.16E\n", std::string(name).c_str(), a, b, c, d);
  return buf;
}
std::string cont(int width, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "        %*.*E\n", width, width - 8, a);
  return buf;
}

// An unformatted type-0 record of 2000 values at record size 1024 into 1028 values: the first line and
// the first continuation record fit, the second does not: 7304, NW 1028, 972 values left.
TEST_F(GREC73D, RecordCutAfterWholeContinuationRecords) {
  open_output(false, "BIG.JXB");
  std::vector<double> v(2000);
  for (std::size_t k = 0; k < v.size(); ++k) v[k] = static_cast<double>(k) + 0.5;
  v[0] = 2000;
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", v), 0);
  reopen_as_input();
  in().record_size = 1024;
  const GotD g = readd(1028);
  EXPECT_EQ(g.status, 7304);
  EXPECT_EQ(g.nw, 1028);
  EXPECT_EQ(in().ahead_single(1), 972.0f);
  EXPECT_EQ(g.q[1027], 1027.5);
  EXPECT_EQ(g.q[0], 2000.0);
}

// A type-3 record of a first line and two continuation lines: NW 13 (5 + 4 + 4); the following record's
// first line is read ahead and given by the next call.
TEST_F(GREC73D, TypeThreeLookAhead) {
  jxt(first16("GELMNT1", 1, 2, 3, 4) + first16("", 5, 6, 7, 8) + first16("", 9, 10, 11, 12) +
      first16("GELMNT1", 21, 22, 23, 24));
  const GotD a = readd(100);
  EXPECT_EQ(a.nw, 13);
  EXPECT_EQ(a.q[0], 13.0);
  EXPECT_EQ(a.q[12], 12.0);
  EXPECT_EQ(in().pending_name, "GELMNT1");
  const GotD b = readd(100);
  EXPECT_EQ(b.name, "GELMNT1 ");
  EXPECT_EQ(b.nw, 5);
  EXPECT_EQ(b.q[1], 21.0);
  EXPECT_EQ(readd(100).status, -7301);
}

struct FormatCase {
  std::string label;
  std::string line;
  std::int32_t want_status;
  std::int64_t want_width;
};
class GREC73DFormat : public GREC73D, public testing::WithParamInterface<FormatCase> {};

// The FORMAT records mirror GREC73's: a width of 24 is consumed and a width of 16 answers 7354 with NW 0.
TEST_P(GREC73DFormat, WidthRecords) {
  const FormatCase& c = GetParam();
  const std::string rest = c.want_width == 24 ? first24("CPDATA", 5, 2, 3, 4) + cont(24, 5.1)
                                              : first16("CPDATA", 5, 2, 3, 4) + cont(16, 5.1);
  jxt(c.line + rest);
  const GotD g = readd(100);
  EXPECT_EQ(g.status, c.want_status);
  EXPECT_EQ(in().number_width, c.want_width);
  if (c.want_status == 7354) {
    EXPECT_EQ(g.nw, 0);
    const GotD r = readd(100);
    EXPECT_EQ(r.nw, 5);
  } else {
    EXPECT_EQ(g.nw, 5);
    EXPECT_EQ(g.q[4], 5.1);  // read at 24 columns: exact in double precision
  }
}

INSTANTIATE_TEST_SUITE_P(Records, GREC73DFormat,
                         testing::Values(FormatCase{"Format24", "FORMAT24            2.00           24.16\n", 7309, 24},
                                         FormatCase{"Format16", "FORMAT16           16.80\n", 7354, 16},
                                         FormatCase{"OtherAt24", "FORMATXX           24.00           24.00\n", 7309, 24},
                                         FormatCase{"OtherAt16", "FORMATXX           16.00           16.00\n", 7354, 16}),
                         [](const testing::TestParamInfo<FormatCase>& i) { return i.param.label; });

// A DATE of three lines: room for one line gives 7304 with the next line and the line count kept for
// the part reader; room for none is an error, and nothing is written past NWMAX either way.
TEST_F(GREC73D, TextRoomIsTestedBeforePacking) {
  const std::string line72 = std::string(72, 'D') + "\n";
  const std::string date = "DATE      1.00000000E+00  0.00000000E+00  3.00000000E+00  7.20000000E+01\n" + line72 + line72 + line72;
  jxt(date);
  const GotD one = readd(5 + 19);
  EXPECT_EQ(one.status, 7304);
  EXPECT_EQ(one.nwmax, 24);
  EXPECT_EQ(one.q[0], 24.0);
  EXPECT_EQ(in().ahead_single(3), 2.0f);
  EXPECT_EQ(in().ahead_single(4), 3.0f);
  jxt(date);
  const GotD none = readd(5 + 18);
  EXPECT_EQ(none.status, -7304);
  EXPECT_EQ(printed(" *** ERROR RETURN FROM GREC73, ERROR FLAG = -7304"), 1);
  for (std::size_t k = 5; k < none.q.size(); ++k) EXPECT_EQ(none.q[k], kSentinel) << k + 1;
  jxt(date);
  const GotD all = readd(200);
  EXPECT_EQ(all.status, 0);
  EXPECT_EQ(all.nw, 5 + 3 * 19);
}

// A name group whose first-block text finds no room is an error as well: a part reader resumes only in
// the second block.
TEST_F(GREC73D, NameGroupHeadWithoutRoom) {
  jxt("TDNODE    4.00000000E+00  3.00000000E+00  1.64000000E+02  0.00000000E+00\n        " + std::string(64, 'N') +
      "\n");
  const GotD g = readd(10);
  EXPECT_EQ(g.status, -7304);
  for (std::size_t k = 4; k < g.q.size(); ++k) EXPECT_EQ(g.q[k], kSentinel) << k + 1;
}

// A declaration announcing 5000 values into 200: -7337, nothing stored past ARRAY(4).
TEST_F(GREC73D, OversizedDeclarationStoresNothingPastTheFirstLine) {
  jxt(first16("MYGROUP", -5000, 21, 4, 0));
  const GotD g = readd(200);
  EXPECT_EQ(g.status, -7337);
  for (std::size_t k = 4; k < g.q.size(); ++k) ASSERT_EQ(g.q[k], kSentinel) << k + 1;
}

// NWMAX 3 cannot take a first line: -7304 before anything is read; the record is then read whole.
TEST_F(GREC73D, NwmaxBelowFourReadsNothing) {
  jxt(first16("CPDATA", 5, 2, 3, 4) + "          5.00000000E+00\n");
  const GotD g = readd(3);
  EXPECT_EQ(g.status, -7304);
  for (const double x : g.q) EXPECT_EQ(x, kSentinel);
  const GotD r = readd(100);
  EXPECT_EQ(r.nw, 5);
}

// A blank name is reported whatever the print switch and skipped; the record after it is returned.
TEST_F(GREC73D, BlankNameIsSkipped) {
  jxt(first16("", 1, 2, 3, 4) + first16("IEND", 3, 0, 0, 0));
  const GotD g = readd(100);
  EXPECT_EQ(g.name, "IEND    ");
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(printed("     Unsupported data type ignored."), 1);
}

}  // namespace
}  // namespace testsupport
