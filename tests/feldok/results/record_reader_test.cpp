// GREC73 and GREC73_R on JXT and JXB files: every record form written by the three writers reads back
// (round trips), the reader's own cases, mended faults and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <iostream>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "feldok/results/pointer_tables.hpp"
#include "frame/file_units.hpp"
#include "platform/iostat.hpp"
#include "tests/feldok/results/sequential_fixture.hpp"

namespace {

using testsupport::Got;
using testsupport::Reader;
using testsupport::Writer;

constexpr std::int32_t kPredefined = 7309;
constexpr std::int32_t kUnknown = 7331;

// A value exact in single precision that needs all nine digits of a 16-column field.
// (Positive: the first line of a type-2, 3 or 5 record begins with its reference value, and a negative
// first value there announces a pointer-table declaration to GREC73.)
double value_at(std::int32_t k) { return static_cast<double>(static_cast<float>(k / 3.0 + 0.001 * k * k + 0.5)); }

// One record form: what is written and what a reader gives back.
struct Form {
  std::string name;
  std::vector<double> v;     // the values written, value 1 the count
  std::int32_t nw_back = 0;  // NW read back
  std::int32_t status = 0;   // status of the read
  bool texts = false;        // value 1 read back is NW (texts and groups of types 2, 3, 5)
};

std::vector<double> counted(std::int32_t n) {
  std::vector<double> v{static_cast<double>(n)};
  for (std::int32_t k = 2; k <= n; ++k) v.push_back(value_at(k));
  return v;
}

std::vector<Form> all_forms() {
  std::vector<Form> f;
  for (const std::int32_t n : {1, 4, 5, 10}) {
    f.push_back({"CPDATA", counted(n), n, kPredefined});
    f.push_back({"AMATRIX", counted(n), n, kPredefined});
  }
  for (const char* name : {"BSELL", "GNODE", "BNLOAD"}) {
    f.push_back({name, counted(5), 5, kPredefined, true});
    f.push_back({name, counted(11), 13, kPredefined, true});
  }
  // BNWALO and BEWALO1 are read in a form of their own, without the look-up (status 0).
  // BNWALO: a = value 4, b = value 5: b (a + 1) + 5 values; BEWALO1: b (3a + 4) + 6.
  std::vector<double> walo = counted(14);
  walo[3] = 2;
  walo[4] = 3;
  f.push_back({"BNWALO", walo, 14, 0, true});
  std::vector<double> bewalo = counted(20);
  bewalo[3] = 1;
  bewalo[4] = 2;
  f.push_back({"BEWALO1", bewalo, 20, 0, true});
  // DATE: three lines of 72 characters.
  std::vector<double> date{0, 1, 0, 3, 72};
  for (const std::string& line : {std::string(72, 'A'), "RUN 2 OF THE PILE GROUP" + std::string(49, ' '),
                                 std::string(36, ' ') + std::string(36, 'z')}) {
    const auto p = testsupport::packed_text(line);
    date.insert(date.end(), p.begin(), p.end());
  }
  date[0] = static_cast<double>(date.size());
  f.push_back({"DATE", date, static_cast<std::int32_t>(date.size()), 0, true});
  // A name group: one name of 16 characters, two lines of 20.
  std::vector<double> group{0, 7, 100 + 16, 200 + 20};
  for (const char* t : {"NODE AT MUDLINE ", "FIRST LINE OF TWO   ", "second line        x"}) {
    const auto p = testsupport::packed_text(t);
    group.insert(group.end(), p.begin(), p.end());
  }
  group[0] = static_cast<double>(group.size());
  f.push_back({"TDNODE", group, static_cast<std::int32_t>(group.size()), kPredefined, true});
  f.push_back({"MYREC", counted(6), 6, kUnknown});
  f.push_back({"IEND", {3, 0, 0}, 3, 0});
  return f;
}

}  // namespace

namespace testsupport {
namespace {

// ---- round trips ------------------------------------------------------------------------------------------

using RoundTripCase = std::tuple<bool /*formatted*/, std::int32_t /*width*/, Writer, Reader>;

class RoundTrip : public SequentialFiles, public testing::WithParamInterface<RoundTripCase> {};

// Every record form written at width 16 or 24 by each writer reads back with its name, NW (types 2, 3 and
// 5 padded to 1 + 4k) and its values to single precision.
TEST_P(RoundTrip, EveryFormReadsBackAsWritten) {
  const auto [formatted, width, writer, reader] = GetParam();
  open_output(formatted, formatted ? "ROUND.JXT" : "ROUND.JXB");
  if (width == 24) {
    ASSERT_EQ(write(writer, "FORMAT24", {2, 24.16}), 0);
    // A JXT writer leaves the width alone after a FORMAT line; the caller sets it (as the copy does).
    out().number_width = 24;
  }
  ASSERT_EQ(out().width(), width);
  // A reader starts at record size 0, so a JXB file begins by telling its record size, as the copy does.
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 1024, 0, 0}), 0);
  const std::vector<Form> forms = all_forms();
  for (const Form& f : forms) ASSERT_EQ(write(writer, f.name, f.v), 0) << f.name;
  // Continuations at record size 0 (a blank name and four values each), then at 100.
  const std::vector<double> long_record = counted(250);
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 0, 0, 0}), 0);
  ASSERT_EQ(write(writer, "CPDATA", counted(10)), 0);
  ASSERT_EQ(write(writer, "CPDATA", long_record), 0);
  ASSERT_EQ(write(writer, "IRECSIZE", {2, 100, 0, 0}), 0);
  ASSERT_EQ(write(writer, "CPDATA", long_record), 0);
  ASSERT_EQ(write(writer, "IEND", {2, 0, 0, 0}), 0);
  reopen_as_input();
  if (std::getenv("DUMP_FILES") != nullptr) std::cerr << read_file(path_) << "\n";

  if (width == 24) {
    const Got g = read(reader);
    EXPECT_EQ(g.status, 7354);
    EXPECT_EQ(g.nw, 0);
    EXPECT_EQ(in().width(), 24);
  }
  std::vector<Form> expected = forms;
  expected.push_back({"CPDATA", counted(10), 10, kPredefined});
  expected.push_back({"CPDATA", long_record, 250, kPredefined});
  expected.push_back({"CPDATA", long_record, 250, kPredefined});
  for (const Form& f : expected) {
    SCOPED_TRACE(f.name + " of " + std::to_string(f.v.size()));
    const Got g = read(reader);
    if (std::getenv("DUMP_FILES") != nullptr) std::cerr << "read " << g.name << " " << g.nw << " " << g.status << "\n";
    EXPECT_EQ(g.name, platform::FixedText<8>(f.name).view());
    EXPECT_EQ(g.status, f.status);
    ASSERT_EQ(g.nw, f.nw_back);
    for (std::int32_t k = 1; k <= g.nw; ++k) {
      const double want = k == 1 && f.texts ? f.nw_back
                          : k <= static_cast<std::int32_t>(f.v.size()) ? f.v[static_cast<std::size_t>(k - 1)]
                                                                       : 0.0;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(g.q[static_cast<std::size_t>(k - 1)]),
                std::bit_cast<std::uint32_t>(static_cast<float>(want)))
          << "value " << k << ": " << g.q[static_cast<std::size_t>(k - 1)] << " for " << want;
    }
  }
  EXPECT_EQ(read(reader).status, 7301);
}

INSTANTIATE_TEST_SUITE_P(FormsWidthsWriters, RoundTrip,
                         testing::Combine(testing::Bool(), testing::Values(16, 24),
                                          testing::Values(Writer::Pres73, Writer::Pres73R, Writer::Pres73D),
                                          testing::Values(Reader::Grec73, Reader::Grec73R)));

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

class Grec73Sequential : public SequentialFiles {
 protected:
  // A JXT input of the given lines.
  void jxt(const std::string& text) {
    write_file("IN.JXT", text);
    open_input(true, "IN.JXT");
  }
  // Lines of the print file that contain `piece`.
  std::int32_t printed(std::string_view piece) {
    std::int32_t n = 0;
    for (const std::string& l : lines()) n += l.find(piece) != std::string::npos ? 1 : 0;
    return n;
  }
};

// A type-3 record of 11 values in a JXB file reads back as 13: the last group is padded with zeros, so
// that values 10 and 11 are not lost.
TEST_F(Grec73Sequential, TypeThreeTailInBinaryFileIsKept) {
  open_output(false, "T.JXB");
  std::vector<double> v = counted(11);
  ASSERT_EQ(write(Writer::Pres73, "GELMNT1", v), 0);
  reopen_as_input();
  const Got g = read(Reader::Grec73);
  ASSERT_EQ(g.nw, 13);
  EXPECT_EQ(g.q[9], static_cast<float>(v[9]));
  EXPECT_EQ(g.q[10], static_cast<float>(v[10]));
  EXPECT_EQ(g.q[11], 0.0f);
  EXPECT_EQ(g.q[12], 0.0f);
  EXPECT_EQ(read(Reader::Grec73).status, -7301);
}

// 99 names of 64 characters into MAXW 20: the first text does not fit, and nothing is written past MAXW.
TEST_F(Grec73Sequential, NameGroupTestsRoomBeforeEveryText) {
  open_output(true, "N.JXT");
  std::vector<double> v{0, 3, 9964, 0};
  for (int i = 0; i < 99; ++i) {
    const auto p = packed_text(std::string(64, static_cast<char>('A' + i % 26)));
    v.insert(v.end(), p.begin(), p.end());
  }
  v[0] = static_cast<double>(v.size());
  ASSERT_EQ(write(Writer::Pres73, "TDNODE", v), 0);
  reopen_as_input();
  const Got g = read(Reader::Grec73, 20);
  EXPECT_EQ(g.status, 7304);
  EXPECT_EQ(g.maxw, 4);
  EXPECT_EQ(g.nw, 4);
  EXPECT_EQ(in().ahead_single(3), 1.0f);
  EXPECT_EQ(in().ahead_single(4), 99.0f);
  // With room for all the texts the same file gives the whole record.
  ASSERT_EQ(fc.io.rewind(kUnit), 0);
  in().pending_name.blank();
  const Got whole = read(Reader::Grec73, 4000);
  EXPECT_EQ(whole.nw, static_cast<std::int32_t>(v.size()));
}

// A declaration announcing 5000 values is refused before anything is read into Q.
TEST_F(Grec73Sequential, OversizedDeclarationIsRefused) {
  jxt("MYGROUP -5.00000000E+03  2.10000000E+01  4.00000000E+00  0.00000000E+00\n");
  const Got g = read(Reader::Grec73, 200);
  EXPECT_EQ(g.status, -7337);
  EXPECT_EQ(printed(" *** ERROR RETURN FROM GREC73, ERROR FLAG = -7337"), 1);
}

// A 10-value JXT record whose file ends after its first continuation line: the 8 values read are the
// record, and the next call ends the data.
TEST_F(Grec73Sequential, FileEndingInsideRecordGivesValuesRead) {
  jxt("CPDATA   1.00000000E+01  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
      "         5.00000000E+00  6.00000000E+00  7.00000000E+00  8.00000000E+00\n");
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.nw, 8);
  EXPECT_EQ(g.status, 7309);  // the look-up's status of a predefined group, as every data record has it
  EXPECT_EQ(g.q[7], 8.0f);
  EXPECT_EQ(read(Reader::Grec73).status, -7301);
}

// MAXW below 4 reads nothing; the record is then read whole with room for it.
TEST_F(Grec73Sequential, MaxwBelowFourReadsNothing) {
  jxt("CPDATA   5.00000000E+00  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
      "         5.00000000E+00\n");
  const Got g = read(Reader::Grec73, 2);
  EXPECT_EQ(g.status, -7304);
  EXPECT_EQ(printed(" *** ERROR RETURN FROM GREC73, ERROR FLAG = -7304"), 1);
  const Got whole = read(Reader::Grec73, 200);
  EXPECT_EQ(whole.status, 7309);
  ASSERT_EQ(whole.nw, 5);
  EXPECT_EQ(whole.q[4], 5.0f);
}

// A NaN count in a JXB record is a damaged record with its report, and the data ends there.
TEST_F(Grec73Sequential, NonFiniteCountIsDamagedRecord) {
  open_output(false, "NAN.JXB");
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", {std::numeric_limits<double>::quiet_NaN(), 1, 2, 3}), 0);
  reopen_as_input();
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.status, -7327);
  EXPECT_EQ(printed("     Error reading unformatted results file."), 1);
  EXPECT_EQ(read(Reader::Grec73).status, -7301);
}

// A JXB file whose record size and count are both beyond the integer range (each read as the largest
// integer): the traced continuation (its last value and count too wide for their fields) ends at the
// last value without overflow, and the record is longer than the buffer.
TEST_F(Grec73Sequential, RecordSizeAndCountAtTheIntegerLimitAreTraced) {
  open_output(false, "HUGE.JXB");
  ASSERT_EQ(write(Writer::Pres73, "IRECSIZE", {2, 3.0e9, 0, 0}), 0);
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", {3.0e9, 1, 2, 3}), 0);
  reopen_as_input();
  rc.IPSW73 = 3;
  const Got g = read(Reader::Grec73, 200);
  EXPECT_EQ(g.status, 7304);
  EXPECT_EQ(g.nw, 4);
  EXPECT_EQ(printed("     GREC73, IDGR: CPDATA         5****************"), 1);
}

// In a JXT file GREC73 takes every negative first value as a declaration; GREC73_R only for a group that
// is not a predefined group of type 2, 3 or 4, so that a type-3 record may begin with a negative value.
TEST_F(Grec73Sequential, DeclarationGateOfTheSecondBuild) {
  const std::string text =
      "GNODE    -4.00000000E+00  3.10000000E+01  4.00000000E+01  0.00000000E+00\n"
      "CPDATA    1.00000000E+00\n";
  jxt(text);
  const Got a = read(Reader::Grec73);
  EXPECT_EQ(a.name, "CPDATA  ");
  ASSERT_EQ(fc.io.close(kUnit), 0);
  jxt(text);
  const Got b = read(Reader::Grec73R);
  EXPECT_EQ(b.name, "GNODE   ");
  EXPECT_EQ(b.status, 7309);
  EXPECT_EQ(b.nw, 5);
  EXPECT_EQ(read(Reader::Grec73R).name, "CPDATA  ");
}

// ---- the reader's own cases ----------------------------------------------------------------------------

TEST_F(Grec73Sequential, NoEndRecordEndsTheDataWhateverThePrintSwitch) {
  rc.IPSW73 = -1;
  jxt("CPDATA   1.00000000E+00\n");
  EXPECT_EQ(read(Reader::Grec73).nw, 1);
  EXPECT_EQ(read(Reader::Grec73).status, -7301);
  EXPECT_EQ(printed("     End of result file data."), 1);
}

TEST_F(Grec73Sequential, EndRecordsByTheirValue) {
  rc.IPSW73 = 1;
  jxt("IEND            1.00            0.00            0.00            0.00\n"
      "IEND            3.00            0.00            0.00            0.00\n"
      "IEND            4.00            0.00            0.00            0.00\n");
  EXPECT_EQ(read(Reader::Grec73).status, 7302);
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.status, 0);
  EXPECT_EQ(g.name, "IEND    ");
  EXPECT_EQ(g.nw, 3);
  EXPECT_EQ(read(Reader::Grec73).status, 7301);
  EXPECT_EQ(printed("     End of superelement results."), 1);
  EXPECT_EQ(printed("     End of result file data."), 1);
}

// A JXT record longer than MAXW: NW is MAXW rounded down to a multiple of 4; the lines left over are met
// by the next call as lines of a blank name and skipped with their note.
TEST_F(Grec73Sequential, FormattedRecordCutAtMaxw) {
  jxt("CPDATA   1.00000000E+01  2.00000000E+00  3.00000000E+00  4.00000000E+00\n"
      "         5.00000000E+00  6.00000000E+00  7.00000000E+00  8.00000000E+00\n"
      "         9.00000000E+00  1.00000000E+01\n"
      "CADATA   1.00000000E+00\n");
  const Got g = read(Reader::Grec73, 6);
  EXPECT_EQ(g.status, 7304);
  EXPECT_EQ(g.nw, 4);
  EXPECT_EQ(in().ahead_single(1), 6.0f);
  const Got next = read(Reader::Grec73, 6);
  EXPECT_EQ(next.name, "CADATA  ");
  EXPECT_EQ(printed("     Unsupported data type ignored."), 2);
}

// Record size 0: a 10-value record read with MAXW 10 needs room for four values at positions 9 to 12.
TEST_F(Grec73Sequential, RecordSizeZeroCutsAtTheLastGroup) {
  open_output(false, "R0.JXB");
  out().record_size = 0;
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(10)), 0);
  reopen_as_input();
  const Got g = read(Reader::Grec73, 10);
  EXPECT_EQ(g.status, 7304);
  EXPECT_EQ(g.maxw, 8);
  EXPECT_EQ(g.nw, 8);
}

TEST_F(Grec73Sequential, FormatRecordsSetTheWidth) {
  jxt("FORMAT16           16.80\n"
      "CPDATA   1.00000000E+00\n"
      "FORMAT24            2.00   24.16\n"
      "CPDATA                 1.0000000000000000E+00\n");
  const Got a = read(Reader::Grec73);
  EXPECT_EQ(a.name, "CPDATA  ");
  EXPECT_EQ(in().width(), 16);
  const Got b = read(Reader::Grec73);
  EXPECT_EQ(b.status, 7354);
  EXPECT_EQ(b.nw, 0);
  EXPECT_EQ(in().width(), 24);
  EXPECT_EQ(read(Reader::Grec73).nw, 1);
}

// Fields written elsewhere: no exponent, a D exponent, lower case, CR LF line ends, short lines.
TEST_F(Grec73Sequential, ForeignFieldsAreRead) {
  jxt("CPDATA  5.0             1.5D+01         2.5e-01         -3\r\n"
      "        12.5\r\n");
  const Got g = read(Reader::Grec73);
  ASSERT_EQ(g.nw, 5);
  EXPECT_EQ(g.q[1], 15.0f);
  EXPECT_EQ(g.q[2], 0.25f);
  EXPECT_EQ(g.q[3], -3e-8f);  // a field without a point takes the layout's 8 implied decimals
  EXPECT_EQ(g.q[4], 12.5f);
}

// A field beyond the single-precision range is kept as the largest single value with the overflow note.
TEST_F(Grec73Sequential, FieldBeyondSingleRangeIsKeptAtTheLimit) {
  jxt("CPDATA   4.00000000E+00  1.00000000E+39 -1.00000000E+40  1.00000000E+00\n");
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.q[1], std::numeric_limits<float>::max());
  EXPECT_EQ(g.q[2], -std::numeric_limits<float>::max());
  EXPECT_EQ(printed("     Overflow or Underflow occurred when reading formatted results file."), 1);
}

// ---- read-error reports ----------------------------------------------------------------------------

struct ReportCase {
  std::string label;
  Reader reader;
  bool formatted;
  std::int32_t status;
  std::int32_t iostat;      // the platform status the report names
  std::string status_line;  // the line after "Error reading ..."
};

class Grec73ReadErrorReport : public Grec73Sequential, public testing::WithParamInterface<ReportCase> {};

// A read error prints its two lines and the status text (GREC73 names the unit of a text file, GREC73_R
// does not; a binary file's report always names unit and record size), and the data ends there.
TEST_P(Grec73ReadErrorReport, LinesByReaderAndForm) {
  const ReportCase& c = GetParam();
  if (c.formatted) {
    jxt("CPDATA   4.00000000E+00  2.0000000XE+00  3.00000000E+00  4.00000000E+00\n");
  } else {
    open_output(false, "BAD.JXB");
    ASSERT_EQ(write(Writer::Pres73, "IRECSIZE", {2, 1024, 0, 0}), 0);
    ASSERT_EQ(fc.io.close(kUnit), 0);
    std::string bytes = read_file("BAD.JXB");
    bytes[4 + 24] = static_cast<char>(0x7f);  // the trailer of the record's frame
    write_file("BAD.JXB", bytes);
    open_input(false, "BAD.JXB");
  }
  const Got g = read(c.reader);
  EXPECT_EQ(g.status, c.status);
  std::array<char, 72> text{};
  frame::IOSTXT(c.iostat, text);
  const std::vector<std::string> want{
      c.formatted ? "     Error reading formatted results file." : "     Error reading unformatted results file.",
      c.status_line, "     " + std::string(text.data(), text.size())};
  const std::vector<std::string> l = lines();
  const auto at = std::find(l.begin(), l.end(), want[0]);
  ASSERT_NE(at, l.end());
  ASSERT_GE(l.end() - at, 3);
  EXPECT_EQ(std::vector<std::string>(at, at + 3), want);
  EXPECT_EQ(read(c.reader).status, -7301);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Grec73ReadErrorReport,
    testing::Values(
        ReportCase{"Grec73Text", Reader::Grec73, true, -7326, platform::iostat::kInputConversionError,
                   "     Status    64 Unit  31"},
        ReportCase{"Grec73RText", Reader::Grec73R, true, -7326, platform::iostat::kInputConversionError,
                   "     Status    64"},
        ReportCase{"Grec73Binary", Reader::Grec73, false, -7327, platform::iostat::kBadUnformattedStructure,
                   "     Status     605 Unit  31 Record length       0"},
        ReportCase{"Grec73RBinary", Reader::Grec73R, false, -7327, platform::iostat::kBadUnformattedStructure,
                   "     Status     605 Unit  31 Record length       0"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return info.param.label; });

// ---- damaged files ------------------------------------------------------------------------------------

// A small file of several record forms, as the writer makes it.
void write_small(SequentialFiles& t, Writer w) {
  t.write_public(w, "IRECSIZE", {2, 1024, 0, 0});
  t.write_public(w, "CPDATA", counted(10));
  t.write_public(w, "GNODE", counted(9));
  std::vector<double> date{0, 1, 0, 1, 72};
  const auto p = packed_text(std::string(72, 'D'));
  date.insert(date.end(), p.begin(), p.end());
  date[0] = static_cast<double>(date.size());
  t.write_public(w, "DATE", date);
  t.write_public(w, "AMATRIX", counted(6));
}

// Every call on a damaged file returns a record or ends the data (-7301, -7326, -7327) and never writes
// past MAXW; after the end every call gives -7301.
class DamagedFiles : public Grec73Sequential {
 protected:
  void read_to_end(Reader r, std::int32_t maxw, const std::string& what) {
    for (int call = 0; call < 100; ++call) {
      const Got g = read(r, maxw);
      const bool record = g.status == 0 || g.status == 7309 || g.status == 7331 || g.status == 7304;
      if (record) {
        EXPECT_LE(g.nw, maxw) << what;
        continue;
      }
      ASSERT_TRUE(g.status == -7301 || g.status == -7327 || g.status == -7326) << what << ": " << g.status;
      EXPECT_EQ(read(r, maxw).status, -7301) << what;
      return;
    }
    FAIL() << what << ": no end after 100 calls";
  }
};

TEST_F(DamagedFiles, BinaryFileCutAtEveryByte) {
  open_output(false, "FULL.JXB");
  write_small(*this, Writer::Pres73);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::string bytes = read_file("FULL.JXB");
  for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
    write_file("CUT.JXB", bytes.substr(0, cut));
    open_input(false, "CUT.JXB");
    read_to_end(Reader::Grec73, 40, "cut at byte " + std::to_string(cut));
    ASSERT_EQ(fc.io.close(kUnit), 0);
  }
}

TEST_F(DamagedFiles, TextFileCutAtEveryLine) {
  open_output(true, "FULL.JXT");
  write_small(*this, Writer::Pres73D);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  const std::vector<std::string> all = read_lines("FULL.JXT");
  for (std::size_t cut = 0; cut <= all.size(); ++cut) {
    std::string text;
    for (std::size_t i = 0; i < cut; ++i) text += all[i] + "\n";
    write_file("CUT.JXT", text);
    open_input(true, "CUT.JXT");
    read_to_end(Reader::Grec73R, 12, "cut at line " + std::to_string(cut));
    ASSERT_EQ(fc.io.close(kUnit), 0);
  }
}

// A frame whose length words disagree is a damaged record.
TEST_F(DamagedFiles, CorruptedFrameIsDamagedRecord) {
  open_output(false, "FULL.JXB");
  write_small(*this, Writer::Pres73);
  ASSERT_EQ(fc.io.close(kUnit), 0);
  std::string bytes = read_file("FULL.JXB");
  // The trailer of the first record (IRECSIZE: 8 + 4 x 4 bytes of data).
  bytes[4 + 24] = static_cast<char>(0x7f);
  write_file("BAD.JXB", bytes);
  open_input(false, "BAD.JXB");
  EXPECT_EQ(read(Reader::Grec73).status, -7327);
  EXPECT_EQ(printed("     Error reading unformatted results file."), 1);
  EXPECT_EQ(read(Reader::Grec73).status, -7301);
}

// A write that finds no space: -7317 with its lines; the records before it stay readable.
TEST_F(DamagedFiles, NoSpaceIsWriteErrorAndEarlierRecordsStay) {
  open_output(false, "FULL.JXB");
  ASSERT_EQ(write(Writer::Pres73, "IRECSIZE", {2, 1024, 0, 0}), 0);
  ASSERT_EQ(write(Writer::Pres73, "CPDATA", counted(10)), 0);
  fc.io.fail_after(platform::IoOp::Write, 2, ENOSPC);
  EXPECT_EQ(write(Writer::Pres73, "AMATRIX", counted(10)), -7317);
  EXPECT_EQ(printed("     Error writing to unformatted results file."), 1);
  EXPECT_EQ(printed("     Status   608"), 1);
  EXPECT_EQ(printed(" *** ERROR RETURN FROM PRES73, ERROR FLAG = -7317     0"), 1);
  fc.io.clear_failures();
  reopen_as_input();
  const Got g = read(Reader::Grec73);
  EXPECT_EQ(g.name, "CPDATA  ");
  EXPECT_EQ(g.nw, 10);
  EXPECT_EQ(g.q[9], static_cast<float>(counted(10)[9]));
}

}  // namespace
}  // namespace testsupport
