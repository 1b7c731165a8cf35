// The record layer on numbered units: unformatted records and their frames, bounded reads, formatted
// sequential records and the moves of a sequential unit.
#include "tests/platform/units_fixture.hpp"

namespace units_test {
namespace {

// ---- framing of unformatted records --------------------------------------------------------------------

TEST_F(UnitsTest, RecordIsFramedByLittleEndianByteCounts) {
  ASSERT_EQ(io.open(10, req("PILE.07", "NEW", Form::Unformatted)), 0);
  RecordWriter w;
  w.i32(7).f64(1.5);
  ASSERT_EQ(io.write_record(10, w.bytes()), 0);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(hex(testsupport::read_file(dir.file("PILE.07"))), "0C00000007000000000000000000F83F0C000000");
}

TEST_F(UnitsTest, BackspaceRereadsTheLastRecord) {
  ASSERT_EQ(io.open(10, req("R.BIN", "NEW", Form::Unformatted)), 0);
  for (int k = 1; k <= 3; ++k) {
    RecordWriter w;
    w.i32(k).f64(k * 1.5).text("AB", 4);
    ASSERT_EQ(io.write_record(10, w.bytes()), 0);
  }
  ASSERT_EQ(io.rewind(10), 0);
  std::vector<std::byte> rec;
  ASSERT_EQ(io.read_record(10, rec), 0);
  ASSERT_EQ(io.read_record(10, rec), 0);
  ASSERT_EQ(io.backspace(10), 0);
  ASSERT_EQ(io.read_record(10, rec), 0);
  RecordReader r(rec);
  std::int32_t k = 0;
  double x = 0;
  char t[4];
  ASSERT_TRUE(r.i32(k) && r.f64(x) && r.text(t));
  EXPECT_EQ(k, 2);
  EXPECT_EQ(x, 3.0);
  EXPECT_EQ(std::string(t, 4), "AB  ");
  double more = 0;
  EXPECT_FALSE(r.f64(more));  // the record holds no more: the caller reports 67
  ASSERT_EQ(io.read_record(10, rec), 0);
  EXPECT_EQ(io.read_record(10, rec), ios::kEndOfFile);
  // After the end of the file, backspace goes back before it: the next write appends.
  ASSERT_EQ(io.backspace(10), 0);
  ASSERT_EQ(io.write_record(10, RecordWriter().i32(4).bytes()), 0);
  ASSERT_EQ(io.rewind(10), 0);
  int count = 0;
  while (io.read_record(10, rec) == 0) ++count;
  EXPECT_EQ(count, 4);
}

TEST_F(UnitsTest, DamagedFramesGive605) {
  ASSERT_EQ(io.open(10, req("R.BIN", "NEW", Form::Unformatted)), 0);
  ASSERT_EQ(io.write_record(10, RecordWriter().i32(7).f64(1.5).bytes()), 0);
  ASSERT_EQ(io.close(10), 0);
  std::string bytes = testsupport::read_file(dir.file("R.BIN"));
  std::string bad_trailer = bytes;
  bad_trailer[16] = '\x0D';
  testsupport::write_file(dir.file("T.BIN"), bad_trailer);
  testsupport::write_file(dir.file("S.BIN"), bytes.substr(0, 10));  // cut inside the data

  std::vector<std::byte> rec;
  for (const char* name : {"T.BIN", "S.BIN"}) {
    ASSERT_EQ(io.open(11, req(name, "OLD", Form::Unformatted)), 0);
    EXPECT_EQ(io.read_record(11, rec), ios::kBadUnformattedStructure) << name;
    ASSERT_EQ(io.close(11), 0);
  }
  ASSERT_EQ(io.open(11, req("T.BIN", "APPEND", Form::Unformatted)), 0);
  EXPECT_EQ(io.backspace(11), ios::kBadUnformattedStructure);
}

// ---- bounded reads ---------------------------------------------------------------------------------------

// A length word of about 4 GB is refused before any buffer grows: at the start of a 12-byte file and after
// whole good records (which still read).
TEST_F(UnitsTest, LengthWordBeyondTheFileGives605) {
  constexpr std::uint32_t kHuge = 0xFFFFFFF0u;
  testsupport::write_file(dir.file("HUGE.BIN"), length_word(kHuge) + std::string(8, 'x'));
  EXPECT_EQ(in_bounded_child([&] {
              IoContext child;
              std::vector<std::byte> rec;
              const std::int32_t st = child.open(10, req("HUGE.BIN", "READ", Form::Unformatted));
              return st != 0 ? st : child.read_record(10, rec);
            }),
            ios::kBadUnformattedStructure);

  ASSERT_EQ(io.open(10, req("MID.BIN", "NEW", Form::Unformatted)), 0);
  for (std::int32_t k = 1; k <= 2; ++k) ASSERT_EQ(io.write_record(10, RecordWriter().i32(k).f64(0.5 * k).bytes()), 0);
  ASSERT_EQ(io.close(10), 0);
  testsupport::write_file(dir.file("MID.BIN"),
                          testsupport::read_file(dir.file("MID.BIN")) + length_word(kHuge) + std::string(100, 'y'));
  EXPECT_EQ(in_bounded_child([&] {
              IoContext child;
              if (const std::int32_t st = child.open(10, req("MID.BIN", "READ", Form::Unformatted)); st != 0) return st;
              std::vector<std::byte> rec;
              for (std::int32_t k = 1; k <= 2; ++k) {
                std::int32_t got = 0;
                double x = 0;
                if (child.read_record(10, rec) != 0) return -100 - k;
                RecordReader back(rec);
                if (!back.i32(got) || !back.f64(x) || got != k || x != 0.5 * k) return -200 - k;
              }
              const std::int32_t st = child.read_record(10, rec);
              // The unit stays where the damaged record begins: reading again gives the same status.
              return st == child.read_record(10, rec) ? st : -300;
            }),
            ios::kBadUnformattedStructure);
}

// A formatted read keeps at most 64 KiB of a record; a longer one gives 22 "INPUT RECORD TOO LONG".
struct LineCase {
  std::size_t length;
  bool line_end;
  std::int32_t want;
};
void PrintTo(const LineCase& c, std::ostream* os) {
  *os << c.length << (c.line_end ? " characters and a line end" : " characters, no line end");
}
class UnitsLongLineTest : public UnitsTest, public testing::WithParamInterface<LineCase> {};
TEST_P(UnitsLongLineTest, RecordsBeyond64KiBGive22) {
  const LineCase& c = GetParam();
  std::string text(c.length, 'A');
  text.back() = 'B';
  if (c.line_end) text += "\n";
  text += "NEXT\n";
  testsupport::write_file(dir.file("LONG.TXT"), text);
  ASSERT_EQ(io.open(10, req("LONG.TXT", "READ")), 0);
  std::string line;
  ASSERT_EQ(io.read_line(10, line), c.want);
  if (c.want != ios::kOk) return;
  EXPECT_EQ(line.size(), c.length);
  EXPECT_EQ(line.back(), 'B');
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "NEXT");
}
INSTANTIATE_TEST_SUITE_P(Lengths, UnitsLongLineTest,
                         testing::Values(LineCase{65535, true, 0}, LineCase{65536, true, 0},
                                         LineCase{65537, true, ios::kInputRecordTooLong},
                                         LineCase{1 << 20, true, ios::kInputRecordTooLong},
                                         LineCase{1 << 20, false, ios::kInputRecordTooLong}));

// A device without line ends gives 22 and returns, with memory bounded.
TEST_F(UnitsTest, DevZeroAsFormattedInputGives22) {
  EXPECT_EQ(in_bounded_child([&] {
              IoContext child;
              OpenRequest r;
              r.path = "/dev/zero";
              r.status = "READ";
              if (const std::int32_t st = child.open(10, r); st != 0) return st;
              std::string line;
              const std::int32_t st = child.read_line(10, line);
              return st == child.read_line(10, line) ? st : -1;
            }),
            ios::kInputRecordTooLong);
}

TEST_F(UnitsTest, InjectedNoSpaceGives608AndLosesNoEarlierRecord) {
  ASSERT_EQ(io.open(10, req("R.BIN", "NEW", Form::Unformatted)), 0);
  io.fail_after(IoOp::Write, 3, ENOSPC);
  for (int k = 1; k <= 2; ++k) ASSERT_EQ(io.write_record(10, RecordWriter().i32(k).bytes()), 0);
  EXPECT_EQ(io.write_record(10, RecordWriter().i32(3).bytes()), ios::kNoSpace);
  ASSERT_EQ(io.write_record(10, RecordWriter().i32(4).bytes()), 0);
  ASSERT_EQ(io.close(10), 0);

  ASSERT_EQ(io.open(10, req("R.BIN", "OLD", Form::Unformatted)), 0);
  std::vector<std::int32_t> seen;
  std::vector<std::byte> rec;
  while (io.read_record(10, rec) == 0) {
    std::int32_t k = 0;
    ASSERT_TRUE(RecordReader(rec).i32(k));
    seen.push_back(k);
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 2, 4}));
}

TEST_F(UnitsTest, LongRecordsAreNotLimitedByARecordLength) {
  OpenRequest r = req("LONG.BIN", "NEW", Form::Unformatted);
  r.record_length = 1024;
  ASSERT_EQ(io.open(10, r), 0);
  std::vector<double> values(3000);
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.5 * static_cast<double>(i);
  ASSERT_EQ(io.write_record(10, RecordWriter().f64s(values).bytes()), 0);
  ASSERT_EQ(io.rewind(10), 0);
  std::vector<std::byte> rec;
  ASSERT_EQ(io.read_record(10, rec), 0);
  std::vector<double> back(3000);
  ASSERT_TRUE(RecordReader(rec).f64s(back));
  EXPECT_EQ(back, values);
}

// A run of values read from a record moves on by the whole run, as its writer put it: what follows reads
// as written and the record is then used up; a run longer than what is left of the record takes nothing.
class RecordRunsTest : public UnitsTest, public testing::WithParamInterface<std::size_t> {};

TEST_P(RecordRunsTest, ReadBackMovesOnByTheWholeRun) {
  const std::size_t n = GetParam();
  std::vector<std::int32_t> ints(n);
  std::vector<double> reals(n);
  for (std::size_t k = 0; k < n; ++k) {
    ints[k] = 100 + static_cast<std::int32_t>(k);
    reals[k] = 0.5 + static_cast<double>(k);
  }
  ASSERT_EQ(io.open(10, req("RUNS.BIN", "NEW", Form::Unformatted)), 0);
  ASSERT_EQ(io.write_record(10, RecordWriter().i32s(ints).f64s(reals).i32(-7).bytes()), 0);
  ASSERT_EQ(io.rewind(10), 0);
  std::vector<std::byte> rec;
  ASSERT_EQ(io.read_record(10, rec), 0);
  ASSERT_EQ(rec.size(), 12 * n + 4);
  RecordReader r(rec);
  std::vector<std::int32_t> ints_back(n, -1);
  std::vector<double> reals_back(n, -1.0);
  std::int32_t last = 0;
  ASSERT_TRUE(r.i32s(ints_back));
  ASSERT_TRUE(r.f64s(reals_back));
  ASSERT_TRUE(r.i32(last));
  EXPECT_EQ(ints_back, ints);
  EXPECT_EQ(reals_back, reals);
  EXPECT_EQ(last, -7);
  EXPECT_EQ(r.remaining(), 0u);

  RecordReader again(rec);
  std::vector<std::int32_t> too_many(3 * n + 2, -1);
  EXPECT_FALSE(again.i32s(too_many));
  EXPECT_EQ(again.remaining(), rec.size());
  EXPECT_EQ(std::count(too_many.begin(), too_many.end(), -1), static_cast<std::ptrdiff_t>(too_many.size()));
}

INSTANTIATE_TEST_SUITE_P(Lengths, RecordRunsTest, testing::Values(0, 1, 2, 5, 300));

// Lines and records that straddle the 64 KiB chunks a unit reads, shorter and longer than a chunk, come
// back whole and in order: the bytes already read leave the read buffer, the ones still to be read stay.
TEST_F(UnitsTest, ReadsAcrossChunksKeepEveryByte) {
  std::vector<std::string> lines;
  for (int i = 0; i < 4000; ++i) {
    lines.push_back(std::string(static_cast<std::size_t>(i * 37 % 301), static_cast<char>('A' + i % 26)) +
                    std::to_string(i));
  }
  ASSERT_EQ(io.open(10, req("LINES.TXT", "NEW")), 0);
  for (const auto& l : lines) ASSERT_EQ(io.write_line(10, l), 0);
  ASSERT_EQ(io.rewind(10), 0);
  std::string got;
  for (const auto& l : lines) {
    ASSERT_EQ(io.read_line(10, got), 0);
    ASSERT_EQ(got, l);
  }
  EXPECT_EQ(io.read_line(10, got), ios::kEndOfFile);

  std::vector<std::vector<std::byte>> records;
  for (const std::size_t n : {10u, 40000u, 70000u, 5u, 200000u, 65536u, 1u, 131072u}) {
    std::vector<std::byte> r(n);
    for (std::size_t i = 0; i < n; ++i) r[i] = static_cast<std::byte>((i * 7 + n) & 0xFF);
    records.push_back(r);
  }
  ASSERT_EQ(io.open(11, req("RECORDS.BIN", "NEW", Form::Unformatted)), 0);
  for (const auto& r : records) ASSERT_EQ(io.write_record(11, r), 0);
  ASSERT_EQ(io.rewind(11), 0);
  std::vector<std::byte> rec;
  for (const auto& r : records) {
    ASSERT_EQ(io.read_record(11, rec), 0);
    ASSERT_EQ(rec, r);
  }
  EXPECT_EQ(io.read_record(11, rec), ios::kEndOfFile);
}

// ---- formatted sequential ------------------------------------------------------------------------------

// A small file is read to where it ends at each read: lines added to it after the first read (by another
// writer of the file) are read in turn, and its end is found after them; an empty file ends at once.
TEST_F(UnitsTest, GrowingFileGivesTheLinesAddedToIt) {
  testsupport::write_file(dir.file("GROWS.TXT"), "ONE\n");
  ASSERT_EQ(io.open(10, req("GROWS.TXT", "OLD")), 0);
  std::string line;
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "ONE");
  // The lines added reach past one read chunk, and the last has no line end.
  std::string grown = "ONE\nTWO\n";
  for (int i = 0; i < 2000; ++i) grown += std::string(40, static_cast<char>('A' + i % 26)) + "\n";
  testsupport::write_file(dir.file("GROWS.TXT"), grown + "LAST");
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "TWO");
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(io.read_line(10, line), 0);
    ASSERT_EQ(line, std::string(40, static_cast<char>('A' + i % 26))) << i;
  }
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "LAST");
  EXPECT_EQ(io.read_line(10, line), ios::kEndOfFile);

  testsupport::write_file(dir.file("EMPTY.TXT"), "");
  ASSERT_EQ(io.open(11, req("EMPTY.TXT", "OLD")), 0);
  EXPECT_EQ(io.read_line(11, line), ios::kEndOfFile);
}

TEST_F(UnitsTest, LinesReadWithoutLineEndsAndCarriageReturns) {
  testsupport::write_file(dir.file("IN.TXT"), "ONE\r\nTWO\n\nLAST");
  ASSERT_EQ(io.open(10, req("IN.TXT", "OLD")), 0);
  std::vector<std::string> lines;
  std::string line;
  while (io.read_line(10, line) == 0) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"ONE", "TWO", "", "LAST"}));
  EXPECT_EQ(io.read_line(10, line), ios::kEndOfFile);
}

TEST_F(UnitsTest, FormattedBackspaceRewindAndEndfile) {
  ASSERT_EQ(io.open(10, req("F.TXT", "NEW")), 0);
  for (const char* l : {"L1", "L2", "L3"}) ASSERT_EQ(io.write_line(10, l), 0);
  ASSERT_EQ(io.backspace(10), 0);
  std::string line;
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "L3");
  ASSERT_EQ(io.rewind(10), 0);
  ASSERT_EQ(io.read_line(10, line), 0);
  ASSERT_EQ(io.read_line(10, line), 0);
  ASSERT_EQ(io.backspace(10), 0);
  ASSERT_EQ(io.backspace(10), 0);
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, "L1");
  ASSERT_EQ(io.endfile(10), 0);
  EXPECT_EQ(io.read_line(10, line), ios::kEndOfFile);
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")), "L1\n");
  // A write in the middle of a sequential file makes it the last record.
  ASSERT_EQ(io.rewind(10), 0);
  ASSERT_EQ(io.write_line(10, "NEW"), 0);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")), "NEW\n");
}

TEST_F(UnitsTest, AppendWritesAfterTheLastLine) {
  testsupport::write_file(dir.file("LOG.TXT"), "old\n");
  ASSERT_EQ(io.open(10, req("LOG.TXT", "APPEND")), 0);
  ASSERT_EQ(io.write_line(10, "more"), 0);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(testsupport::read_file(dir.file("LOG.TXT")), "old\nmore\n");
}

TEST_F(UnitsTest, LayoutsGoThroughTheFormatEngine) {
  ASSERT_EQ(io.open(10, req("F.TXT", "NEW")), 0);
  ASSERT_EQ(io.write(10, "(1X,'LOAD VECTOR',I5)", 12), 0);
  ASSERT_EQ(io.write(10, "(I3)", 1, 2), 0);
  ASSERT_EQ(io.rewind(10), 0);
  std::string line;
  ASSERT_EQ(io.read_line(10, line), 0);
  EXPECT_EQ(line, " LOAD VECTOR   12");
  std::int32_t a = 0;
  const auto items = platform::in_items(a);
  ASSERT_EQ(io.read_fmt(10, "(I3)", items), 0);
  EXPECT_EQ(a, 1);
  std::int32_t b = 0;
  const auto more = platform::in_items(b);
  ASSERT_EQ(io.read_fmt(10, "(I3)", more), 0);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(io.read_fmt(10, "(I3)", more), ios::kEndOfFile);
  EXPECT_EQ(io.write(10, "(I3", 1), ios::kFormatSyntaxError);
}

}  // namespace
}  // namespace units_test
