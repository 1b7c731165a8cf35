#include "platform/units.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "platform/scratch_view.hpp"
#include "tests/support/child_process.hpp"
#include "tests/support/scoped_env.hpp"
#include "tests/support/test_support.hpp"

namespace {

using testsupport::in_bounded_child;
using testsupport::kChildDied;
using testsupport::ScopedEnv;

namespace ios = platform::iostat;
using platform::Access;
using platform::Form;
using platform::IoContext;
using platform::IoOp;
using platform::OpenRequest;
using platform::RecordReader;
using platform::RecordWriter;

std::string hex(const std::string& bytes) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s;
  for (const unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

std::string length_word(std::uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFFu);
  return s;
}

class UnitsTest : public testing::Test {
 protected:
  OpenRequest req(const std::string& name, const char* status, Form form = Form::Formatted) const {
    OpenRequest r;
    r.path = dir.file(name);
    r.status = status;
    r.form = form;
    return r;
  }
  OpenRequest direct(const std::string& name, const char* status, std::int32_t reclen) const {
    OpenRequest r = req(name, status, Form::Unformatted);
    r.access = Access::Direct;
    r.record_length = reclen;
    return r;
  }
  testsupport::TempDir dir;
  IoContext io;
};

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

// ---- status codes --------------------------------------------------------------------------------------

struct InjectedCase {
  IoOp op;
  int err;
  std::int32_t want;
};
class UnitsInjectedTest : public UnitsTest, public testing::WithParamInterface<InjectedCase> {};

TEST_P(UnitsInjectedTest, SystemErrorsMapToTheirStatus) {
  const InjectedCase& c = GetParam();
  ASSERT_EQ(io.open(10, req("F.TXT", "NEW")), 0);
  ASSERT_EQ(io.write_line(10, "first"), 0);
  ASSERT_EQ(io.rewind(10), 0);
  io.fail_after(c.op, 1, c.err);
  std::string line;
  std::int32_t got = 0;
  switch (c.op) {
    case IoOp::Open: got = io.open(11, req("G.TXT", "UNKNOWN")); break;
    case IoOp::Read: got = io.read_line(10, line); break;
    case IoOp::Write: got = io.write_line(10, "x"); break;
    case IoOp::Close: got = io.close(10); break;
    case IoOp::BlockWrite:  // the line goes into the buffer; its block is refused at the flush
      if (io.write_line(10, "x") != 0) return;
      got = io.flush(10);
      break;
    case IoOp::LineWrite:  // a message log hands each line to the system as it is written
      ASSERT_EQ(io.set_message_log(10), 0);
      got = io.write_line(10, "x");
      break;
    case IoOp::Map: return;  // a refused mapping has no status of its own: the records are read instead
  }
  EXPECT_EQ(got, c.want);
  if (c.op == IoOp::Open) {
    EXPECT_FALSE(io.is_open(11));
    EXPECT_FALSE(testsupport::file_exists(dir.file("G.TXT")));
  }
  if (c.op == IoOp::Read) {  // nothing was read: the line is still there
    ASSERT_EQ(io.read_line(10, line), 0);
    EXPECT_EQ(line, "first");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Errno, UnitsInjectedTest,
    testing::Values(InjectedCase{IoOp::Open, ENOENT, 29}, InjectedCase{IoOp::Open, EEXIST, 601},
                    InjectedCase{IoOp::Open, EACCES, 600}, InjectedCase{IoOp::Open, EPERM, 600},
                    InjectedCase{IoOp::Open, EMFILE, 603}, InjectedCase{IoOp::Open, EROFS, 607},
                    InjectedCase{IoOp::Open, ENOSPC, 608}, InjectedCase{IoOp::Open, ENAMETOOLONG, 43},
                    InjectedCase{IoOp::Open, EIO, 30}, InjectedCase{IoOp::Write, EIO, 38},
                    InjectedCase{IoOp::Write, ENOSPC, 608}, InjectedCase{IoOp::Read, EIO, 39},
                    InjectedCase{IoOp::Close, EIO, 28}, InjectedCase{IoOp::BlockWrite, ENOSPC, 608},
                    InjectedCase{IoOp::BlockWrite, EIO, 38}, InjectedCase{IoOp::BlockWrite, EROFS, 607},
                    InjectedCase{IoOp::LineWrite, ENOSPC, 608}, InjectedCase{IoOp::LineWrite, EIO, 38}));

struct OpenCase {
  const char* what;
  std::int32_t unit;
  std::string name;
  const char* status;
  std::int32_t want;
};
class UnitsOpenTest : public UnitsTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(UnitsOpenTest, OpenGivesItsStatus) {
  const OpenCase& c = GetParam();
  testsupport::write_file(dir.file("EXISTS.TXT"), "old\n");
  ASSERT_EQ(io.open(20, req("BUSY.TXT", "UNKNOWN")), 0);
  EXPECT_EQ(io.open(c.unit, req(c.name, c.status)), c.want) << c.what;
  if (c.want != 0 && c.name != "EXISTS.TXT" && c.name != "BUSY.TXT") {
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(dir.file(c.name), ec)) << c.what;
  }
  EXPECT_EQ(testsupport::read_file(dir.file("EXISTS.TXT")), "old\n") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Words, UnitsOpenTest,
    testing::Values(OpenCase{"old missing", 10, "MISSING.TXT", "OLD", 29},
                    OpenCase{"read missing", 10, "MISSING.TXT", "READ", 29},
                    OpenCase{"append missing", 10, "MISSING.TXT", "APPEND", 29},
                    OpenCase{"new over existing", 10, "EXISTS.TXT", "NEW", 601},
                    OpenCase{"print over existing", 10, "EXISTS.TXT", "PRINT", 601},
                    OpenCase{"unknown word", 10, "A.TXT", "NEWW", 45},
                    OpenCase{"small letters", 10, "A.TXT", "new", 45},
                    OpenCase{"trailing blanks", 10, "A.TXT", "NEW       ", 0},
                    OpenCase{"negative unit", -1, "A.TXT", "NEW", 32},
                    OpenCase{"unit already open", 20, "A.TXT", "NEW", 34},
                    OpenCase{"path too long", 10, std::string(300, 'P'), "NEW", 43},
                    OpenCase{"old existing", 10, "EXISTS.TXT", "OLD", 0},
                    OpenCase{"unit 6 reopened", 6, "A.TXT", "NEW", 0}));

TEST_F(UnitsTest, TransfersOnUnitsThatAreNotOpenOrReadOnly) {
  EXPECT_EQ(io.write_line(44, "x"), ios::kNotOpen);
  EXPECT_EQ(io.write_record(44, RecordWriter().i32(1).bytes()), ios::kNotOpen);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));  // no stray file
  EXPECT_EQ(io.close(44), 0);

  testsupport::write_file(dir.file("IN.TXT"), "a\n");
  ASSERT_EQ(io.open(10, req("IN.TXT", "READ")), 0);
  EXPECT_EQ(io.write_line(10, "b"), ios::kWriteToReadOnly);
  EXPECT_EQ(testsupport::read_file(dir.file("IN.TXT")), "a\n");
  EXPECT_EQ(io.write_line(5, "x"), ios::kWriteToReadOnly);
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

// ---- direct access -------------------------------------------------------------------------------------

TEST_F(UnitsTest, DirectRecordsByNumber) {
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 256)), 0);
  std::vector<std::byte> one(256, std::byte{1}), three(256, std::byte{3}), back(256, std::byte{9});
  ASSERT_EQ(io.write_direct(30, 1, one), 0);
  ASSERT_EQ(io.write_direct(30, 3, three), 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("D.DAT")), 768u);
  ASSERT_EQ(io.read_direct(30, 2, back), 0);
  EXPECT_EQ(back, std::vector<std::byte>(256, std::byte{0}));
  ASSERT_EQ(io.read_direct(30, 3, back), 0);
  EXPECT_EQ(back, three);
  EXPECT_EQ(io.read_direct(30, 4, back), ios::kEndOfFile);
  EXPECT_EQ(io.read_direct(30, 0, back), ios::kRecordNumberOutsideRange);
  EXPECT_EQ(io.write_direct(30, 0, one), ios::kRecordNumberOutsideRange);
  std::vector<std::byte> too_long(257, std::byte{7});
  EXPECT_EQ(io.write_direct(30, 2, too_long), ios::kOutputOverflowsRecord);
  EXPECT_EQ(io.read_direct(30, 2, too_long), ios::kOutputOverflowsRecord);
  ASSERT_EQ(io.read_direct(30, 3, back), 0);
  EXPECT_EQ(back, three);  // the neighbour of a refused transfer is intact
  EXPECT_EQ(io.write_line(30, "x"), ios::kMixedAccessMode);
}

TEST_F(UnitsTest, DirectRecordPastTwoGigabytesInASparseFile) {
  ASSERT_EQ(io.open(30, direct("BIG.DAT", "NEW", 1024)), 0);
  const std::int64_t record = (std::int64_t{1} << 31) / 1024 + 5;  // starts past byte 2^31
  std::vector<std::byte> data(1024);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i * 7);
  ASSERT_EQ(io.write_direct(30, record, data), 0);
  std::vector<std::byte> back(1024);
  ASSERT_EQ(io.read_direct(30, record, back), 0);
  EXPECT_EQ(back, data);
  EXPECT_EQ(std::filesystem::file_size(dir.file("BIG.DAT")), static_cast<std::uintmax_t>(record * 1024));
}

// ---- runs of direct-access records -----------------------------------------------------------------------

// Data whose every byte tells its place, so that a byte in the wrong record or position shows.
std::vector<std::byte> numbered(std::size_t n, unsigned salt = 0) {
  std::vector<std::byte> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::byte>((i * 131 + i / 251 + salt) & 0xFFu);
  return v;
}

// A run lays its data out as single records of its pieces would: the same file, byte for byte, and the
// same pieces back.
struct RunLayoutCase {
  const char* name;
  std::int32_t length;  // record length
  std::int64_t piece;   // bytes of the data to a record
  std::size_t bytes;    // bytes of the data
  Form form;
};

class DirectRunLayout : public UnitsTest, public testing::WithParamInterface<RunLayoutCase> {};

TEST_P(DirectRunLayout, IsTheFileThatSingleRecordsMake) {
  const RunLayoutCase& c = GetParam();
  auto open = [&](std::int32_t unit, const char* name) {
    OpenRequest r = direct(name, "NEW", c.length);
    r.form = c.form;
    ASSERT_EQ(io.open(unit, r), 0);
  };
  open(30, "RUN.DAT");
  open(31, "SINGLE.DAT");
  const std::vector<std::byte> data = numbered(c.bytes);
  const auto records = static_cast<std::int64_t>((c.bytes + c.piece - 1) / c.piece);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 3, data, c.piece, moved), 0);
  EXPECT_EQ(moved, records);
  for (std::int64_t k = 0; k < records; ++k) {
    const auto from = static_cast<std::size_t>(k * c.piece);
    const std::span<const std::byte> one(data.data() + from, std::min<std::size_t>(c.piece, c.bytes - from));
    ASSERT_EQ(io.write_direct(31, 3 + k, one), 0);
  }
  const std::string run = testsupport::read_file(dir.file("RUN.DAT"));
  EXPECT_EQ(run.size(), static_cast<std::size_t>((2 + records) * c.length));
  EXPECT_EQ(run, testsupport::read_file(dir.file("SINGLE.DAT")));

  std::vector<std::byte> back(c.bytes, std::byte{0x77});
  ASSERT_EQ(io.read_direct(30, 3, back, c.piece, moved), 0);
  EXPECT_EQ(moved, records);
  EXPECT_EQ(back, data);
  // Records 1 and 2 were never written: inside the file they read zeros.
  std::vector<std::byte> front(2 * static_cast<std::size_t>(c.piece), std::byte{0x77});
  ASSERT_EQ(io.read_direct(30, 1, front, c.piece, moved), 0);
  EXPECT_EQ(front, std::vector<std::byte>(front.size(), std::byte{0}));
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectRunLayout,
    testing::Values(RunLayoutCase{"WholeRecords", 256, 256, 5 * 256, Form::Unformatted},
                    RunLayoutCase{"LastRecordInPart", 256, 256, 4 * 256 + 10, Form::Unformatted},
                    RunLayoutCase{"OneShortRecord", 1024, 1024, 3, Form::Unformatted},
                    RunLayoutCase{"PiecesShorterThanRecords", 100, 64, 5 * 64 + 7, Form::Unformatted},
                    RunLayoutCase{"BlankFilledFormatted", 80, 50, 3 * 50 + 1, Form::Formatted},
                    // More records than one vectored call takes segments.
                    RunLayoutCase{"ManyShortPieces", 16, 8, 1500 * 8, Form::Unformatted}),
    [](const testing::TestParamInfo<RunLayoutCase>& i) { return std::string(i.param.name); });

TEST_F(UnitsTest, DirectRunArgumentsAreCheckedBeforeAnythingMoves) {
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 256)), 0);
  const std::vector<std::byte> data = numbered(600);
  std::vector<std::byte> back(600);
  std::int64_t moved = -1;
  EXPECT_EQ(io.write_direct(30, 0, data, 256, moved), ios::kRecordNumberOutsideRange);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(io.read_direct(30, -4, back, 256, moved), ios::kRecordNumberOutsideRange);
  EXPECT_EQ(io.write_direct(30, 1, data, 257, moved), ios::kOutputOverflowsRecord);
  EXPECT_EQ(io.read_direct(30, 1, back, 257, moved), ios::kOutputOverflowsRecord);
  EXPECT_EQ(io.write_direct(30, 1, data, 0, moved), ios::kInvalidArgument);
  EXPECT_EQ(io.read_direct(30, 1, back, 0, moved), ios::kInvalidArgument);
  EXPECT_EQ(io.write_direct(31, 1, data, 256, moved), ios::kNotOpen);
  EXPECT_EQ(io.write_direct(30, INT64_MAX / 256 + 1, data, 256, moved), ios::kRecordNumberOutsideRange);
  EXPECT_EQ(moved, 0);
  // Empty data moves nothing and is no error.
  EXPECT_EQ(io.write_direct(30, 1, std::span<const std::byte>(), 256, moved), 0);
  EXPECT_EQ(moved, 0);
  EXPECT_TRUE(testsupport::read_file(dir.file("D.DAT")).empty());
  ASSERT_EQ(io.open(32, req("S.TXT", "NEW")), 0);
  EXPECT_EQ(io.write_direct(32, 1, data, 256, moved), ios::kMixedAccessMode);
  ASSERT_EQ(io.close(30), 0);
  OpenRequest r = direct("D.DAT", "READ", 256);
  ASSERT_EQ(io.open(30, r), 0);
  EXPECT_EQ(io.write_direct(30, 1, data, 256, moved), ios::kWriteToReadOnly);
}

// A run that reaches beyond the file reads the records inside it and gives the end of file at the first
// record beyond; the data of that record and of the ones after it is not touched.
TEST_F(UnitsTest, DirectRunReadEndsAtTheFirstRecordBeyondTheFile) {
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 256)), 0);
  const std::vector<std::byte> data = numbered(3 * 256);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, data, 256, moved), 0);
  std::vector<std::byte> back(5 * 256, std::byte{0x77});
  EXPECT_EQ(io.read_direct(30, 2, back, 256, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 2);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 512, data.begin() + 256));
  EXPECT_EQ(std::count(back.begin() + 512, back.end(), std::byte{0x77}), 3 * 256);
  EXPECT_EQ(io.read_direct(30, 4, back, 256, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 0);
}

// A file that ends inside a record (made by another program): the record reads the bytes that are there
// and zeros for the rest, and the next record is the end of the file.
TEST_F(UnitsTest, DirectRunReadsZerosBehindAFileThatEndsInsideARecord) {
  const std::vector<std::byte> bytes = numbered(256 + 100);
  testsupport::write_file(dir.file("CUT.DAT"),
                          std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_EQ(io.open(30, direct("CUT.DAT", "OLD", 256)), 0);
  std::vector<std::byte> back(3 * 200, std::byte{0x77});
  std::int64_t moved = -1;
  EXPECT_EQ(io.read_direct(30, 1, back, 200, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 2);
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 200, bytes.begin()));
  EXPECT_TRUE(std::equal(back.begin() + 200, back.begin() + 300, bytes.begin() + 256));
  EXPECT_EQ(std::count(back.begin() + 300, back.begin() + 400, std::byte{0}), 100);
  EXPECT_EQ(std::count(back.begin() + 400, back.end(), std::byte{0x77}), 200);
}

// A planted failure of the n-th transfer lands on the n-th record, inside a run as between runs: the
// records before it are moved, it and the rest of its run are not, and the run says how many moved.
struct RunFailureCase {
  const char* name;
  IoOp op;
  int nth;
  int err;
  std::int32_t want;
  std::vector<std::int64_t> moved;  // per run of 4 records, runs from record 1 on
};

class DirectRunFailures : public UnitsTest, public testing::WithParamInterface<RunFailureCase> {};

TEST_P(DirectRunFailures, LandOnTheRecordTheyCount) {
  const RunFailureCase& c = GetParam();
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 64)), 0);
  const std::vector<std::byte> data = numbered(12 * 64);
  std::int64_t moved = -1;
  if (c.op == IoOp::Read) {
    ASSERT_EQ(io.write_direct(30, 1, data, 64, moved), 0);
  }
  io.fail_after(c.op, c.nth, c.err);
  std::vector<std::byte> back(data.size(), std::byte{0x77});
  std::int64_t record = 1;
  std::int64_t total = 0;
  for (std::size_t run = 0; run < c.moved.size(); ++run) {
    const auto from = static_cast<std::size_t>(64 * (record - 1));
    const bool last = run + 1 == c.moved.size();
    const std::int32_t st =
        c.op == IoOp::Write
            ? io.write_direct(30, record, std::span<const std::byte>(data).subspan(from, 4 * 64), 64, moved)
            : io.read_direct(30, record, std::span<std::byte>(back).subspan(from, 4 * 64), 64, moved);
    EXPECT_EQ(st, last ? c.want : 0) << run;
    EXPECT_EQ(moved, c.moved[run]) << run;
    record += 4;
    total += moved;
  }
  if (c.op == IoOp::Write) {
    const std::string file = testsupport::read_file(dir.file("D.DAT"));
    ASSERT_EQ(file.size(), static_cast<std::size_t>(64 * total));
    EXPECT_TRUE(std::equal(file.begin(), file.end(), reinterpret_cast<const char*>(data.data())));
  } else {
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 64 * total, data.begin()));
    EXPECT_EQ(std::count(back.begin() + 64 * total, back.end(), std::byte{0x77}),
              static_cast<std::ptrdiff_t>(back.size() - 64 * static_cast<std::size_t>(total)));
  }
  // The planted failure is spent: the unit goes on as before.
  if (c.op == IoOp::Write) {
    EXPECT_EQ(io.write_direct(30, 20, std::span<const std::byte>(data).first(64), 64, moved), 0);
  } else {
    EXPECT_EQ(io.read_direct(30, 1, std::span<std::byte>(back).first(64), 64, moved), 0);
  }
  EXPECT_EQ(moved, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Records, DirectRunFailures,
    testing::Values(RunFailureCase{"WriteFirstRecord", IoOp::Write, 1, ENOSPC, ios::kNoSpace, {0}},
                    RunFailureCase{"WriteInsideTheRun", IoOp::Write, 3, ENOSPC, ios::kNoSpace, {2}},
                    RunFailureCase{"WriteLastOfTheRun", IoOp::Write, 4, EIO, ios::kWriteError, {3}},
                    RunFailureCase{"WriteInTheThirdRun", IoOp::Write, 10, EROFS, ios::kReadOnlyFileSystem, {4, 4, 1}},
                    RunFailureCase{"ReadInsideTheRun", IoOp::Read, 2, EIO, ios::kReadError, {1}},
                    RunFailureCase{"ReadInTheSecondRun", IoOp::Read, 8, EIO, ios::kReadError, {4, 3}}),
    [](const testing::TestParamInfo<RunFailureCase>& i) { return std::string(i.param.name); });

// The record beyond the end of the file is counted as a transfer, as a single read of it is: a failure
// planted on the one after it falls on the next read.
TEST_F(UnitsTest, DirectRunCountsTheRecordBeyondTheEndAsATransfer) {
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 64)), 0);
  const std::vector<std::byte> data = numbered(2 * 64);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, data, 64, moved), 0);
  io.fail_after(IoOp::Read, 4, EIO);
  std::vector<std::byte> back(5 * 64);
  EXPECT_EQ(io.read_direct(30, 1, back, 64, moved), ios::kEndOfFile);  // records 1, 2 and the end: 3 counted
  EXPECT_EQ(moved, 2);
  EXPECT_EQ(io.read_direct(30, 1, std::span<std::byte>(back).first(64)), ios::kReadError);
  // A failure planted on the record beyond the end comes before the end of the file.
  io.fail_after(IoOp::Read, 3, EIO);
  EXPECT_EQ(io.read_direct(30, 1, back, 64, moved), ios::kReadError);
  EXPECT_EQ(moved, 2);
}

// A run that reaches the file only in part (the file-size limit met inside its third record): the two
// records before it stay, the record written in part is taken back, and the run says two moved.
TEST_F(UnitsTest, DirectRunWrittenInPartKeepsTheWholeRecords) {
  const std::string path = dir.file("LIMIT.DAT");
  EXPECT_EQ(in_bounded_child([&]() -> std::int32_t {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{2 * 1024 + 300, 2 * 1024 + 300};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return -2;
              IoContext child;
              OpenRequest r;
              r.path = path;
              r.status = "NEW";
              r.form = Form::Unformatted;
              r.access = Access::Direct;
              r.record_length = 1024;
              if (child.open(10, r) != 0) return -3;
              const std::vector<std::byte> data = numbered(5 * 1024 - 17);
              std::int64_t moved = -1;
              const std::int32_t st = child.write_direct(10, 1, data, 1024, moved);
              return moved == 2 ? st : -4;
            }),
            ios::kWriteError);  // EFBIG
  const std::string file = testsupport::read_file(path);
  ASSERT_EQ(file.size(), 2u * 1024u);
  const std::vector<std::byte> want = numbered(2 * 1024);
  EXPECT_TRUE(std::equal(file.begin(), file.end(), reinterpret_cast<const char*>(want.data())));
}

// A run made of parts: each part starts a record of its own and fills or passes over the rest of its last
// one, so the file is the one that a run of each part by itself makes, record after record.
struct PartsCase {
  const char* name;
  std::int32_t length;
  std::int64_t piece;
  std::vector<std::size_t> parts;  // bytes of each part
};

class DirectRunParts : public UnitsTest, public testing::WithParamInterface<PartsCase> {};

TEST_P(DirectRunParts, AreTheFileThatRunsOfEachPartMake) {
  const PartsCase& c = GetParam();
  ASSERT_EQ(io.open(30, direct("PARTS.DAT", "NEW", c.length)), 0);
  ASSERT_EQ(io.open(31, direct("EACH.DAT", "NEW", c.length)), 0);
  std::vector<std::vector<std::byte>> data;
  std::vector<std::span<const std::byte>> out;
  std::int64_t records = 0, moved = -1;
  for (std::size_t k = 0; k < c.parts.size(); ++k) {
    data.push_back(numbered(c.parts[k], static_cast<unsigned>(17 * k + 1)));
    out.emplace_back(data.back());
    ASSERT_EQ(io.write_direct(31, 2 + records, data.back(), c.piece, moved), 0);
    records += moved;
  }
  ASSERT_EQ(io.write_direct(30, 2, out, c.piece, moved), 0);
  EXPECT_EQ(moved, records);
  EXPECT_EQ(testsupport::read_file(dir.file("PARTS.DAT")), testsupport::read_file(dir.file("EACH.DAT")));

  std::vector<std::vector<std::byte>> back;
  std::vector<std::span<std::byte>> in;
  for (const std::size_t n : c.parts) back.emplace_back(n, std::byte{0x77});
  for (auto& b : back) in.emplace_back(b);
  ASSERT_EQ(io.read_direct(30, 2, in, c.piece, moved), 0);
  EXPECT_EQ(moved, records);
  EXPECT_EQ(back, data);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, DirectRunParts,
    testing::Values(PartsCase{"PileRecordLike", 1024, 1024, {302 * 4, 14118 * 8}},
                    PartsCase{"WholeRecordsAndAnEmptyPart", 256, 256, {512, 0, 300}},
                    PartsCase{"PiecesShorterThanRecords", 100, 64, {130, 64, 1}}),
    [](const testing::TestParamInfo<PartsCase>& i) { return std::string(i.param.name); });

// A failure inside the second part: end of file in it on reading, a planted failure on writing and on
// reading. The records before the failing one are moved whole; the part's data from it on is untouched.
TEST_F(UnitsTest, DirectRunPartsStopAtTheFailingRecordInEitherPart) {
  ASSERT_EQ(io.open(30, direct("D.DAT", "NEW", 64)), 0);
  const std::vector<std::byte> a = numbered(100, 1), b = numbered(300, 2);  // records 1-2 and 3-7
  const std::array<std::span<const std::byte>, 2> out{a, b};
  std::int64_t moved = -1;
  io.fail_after(IoOp::Write, 5, ENOSPC);
  EXPECT_EQ(io.write_direct(30, 1, out, 64, moved), ios::kNoSpace);
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(std::filesystem::file_size(dir.file("D.DAT")), 4u * 64u);
  std::vector<std::byte> ba(100, std::byte{0x77}), bb(300, std::byte{0x77});
  const std::array<std::span<std::byte>, 2> in{ba, bb};
  EXPECT_EQ(io.read_direct(30, 1, in, 64, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 4);
  EXPECT_EQ(ba, a);
  EXPECT_TRUE(std::equal(bb.begin(), bb.begin() + 128, b.begin()));
  EXPECT_EQ(std::count(bb.begin() + 128, bb.end(), std::byte{0x77}), 300 - 128);
  ASSERT_EQ(io.write_direct(30, 1, out, 64, moved), 0);
  std::fill(bb.begin(), bb.end(), std::byte{0x77});
  io.fail_after(IoOp::Read, 4, EIO);
  EXPECT_EQ(io.read_direct(30, 1, in, 64, moved), ios::kReadError);
  EXPECT_EQ(moved, 3);
  EXPECT_TRUE(std::equal(bb.begin(), bb.begin() + 64, b.begin()));
  EXPECT_EQ(std::count(bb.begin() + 64, bb.end(), std::byte{0x77}), 300 - 64);
}

// A write of parts refused by the system halfway through its second part (the file-size limit): the
// records that reached the file whole stay, the one written in part is taken back.
TEST_F(UnitsTest, DirectRunPartsWrittenInPartKeepTheWholeRecords) {
  const std::string path = dir.file("LIMIT.DAT");
  EXPECT_EQ(in_bounded_child([&]() -> std::int32_t {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{3 * 1024 + 300, 3 * 1024 + 300};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return -2;
              IoContext child;
              OpenRequest r;
              r.path = path;
              r.status = "NEW";
              r.form = Form::Unformatted;
              r.access = Access::Direct;
              r.record_length = 1024;
              if (child.open(10, r) != 0) return -3;
              const std::vector<std::byte> a = numbered(1500, 1), b = numbered(4000, 2);
              const std::array<std::span<const std::byte>, 2> parts{a, b};
              std::int64_t moved = -1;
              const std::int32_t st = child.write_direct(10, 1, parts, 1024, moved);
              return moved == 3 ? st : -4;
            }),
            ios::kWriteError);  // EFBIG
  const std::string file = testsupport::read_file(path);
  ASSERT_EQ(file.size(), 3u * 1024u);
  const std::vector<std::byte> a = numbered(1500, 1), b = numbered(4000, 2);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), reinterpret_cast<const std::byte*>(file.data())));
  EXPECT_EQ(std::count(file.begin() + 1500, file.begin() + 2048, '\0'), 2048 - 1500);
  EXPECT_TRUE(std::equal(b.begin(), b.begin() + 1024, reinterpret_cast<const std::byte*>(file.data() + 2048)));
}

// ---- views of direct-access records ----

// A view gives what read_direct reads of the same run, with its status and count: records inside the
// file, zeros behind a file that ends inside a record, the end of the file at the first record beyond.
// Only a scratch file whose name is gone is viewed; the scratch files of these tests are made in the
// test's directory.
class DirectView : public UnitsTest {
 protected:
  // What read_direct reads of `count` records from `record` on, status and count included.
  struct Read {
    std::int32_t status;
    std::int64_t moved;
    std::vector<std::byte> bytes;
  };
  Read read(std::int32_t unit, std::int64_t record, std::int64_t count, std::int64_t length) {
    Read r{0, -1, std::vector<std::byte>(static_cast<std::size_t>(count * length), std::byte{0x77})};
    r.status = io.read_direct(unit, record, r.bytes, length, r.moved);
    r.bytes.resize(static_cast<std::size_t>(std::max<std::int64_t>(r.moved, 0) * length));
    return r;
  }
  Read view(std::int32_t unit, std::int64_t record, std::int64_t count, std::int64_t length) {
    IoContext::DirectView v;
    EXPECT_TRUE(io.view_direct(unit, record, count, length, v));
    Read r{v.status, v.moved, {}};
    if (v.moved > 0) r.bytes.assign(v.data, v.data + v.moved * length);
    EXPECT_EQ(v.data == nullptr, v.moved == 0);
    return r;
  }
  void expect_same(const Read& viewed, const Read& read) {
    EXPECT_EQ(viewed.status, read.status);
    EXPECT_EQ(viewed.moved, read.moved);
    EXPECT_TRUE(viewed.bytes == read.bytes);
  }
  // Puts bytes into a unit's file past the unit, as what the file holds before the unit reads it.
  void put(std::int32_t unit, const std::vector<std::byte>& bytes) {
    ASSERT_EQ(::pwrite(io.descriptor(unit), bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  }
  // What the unit's file holds, read past the unit.
  std::vector<char> file_bytes(std::int32_t unit) {
    struct stat st {};
    EXPECT_EQ(::fstat(io.descriptor(unit), &st), 0);
    std::vector<char> bytes(static_cast<std::size_t>(st.st_size));
    EXPECT_EQ(::pread(io.descriptor(unit), bytes.data(), bytes.size(), 0), st.st_size);
    return bytes;
  }
  ScopedEnv tmp{"TMPDIR", dir.path()};
};

TEST_F(DirectView, ReadsAsReadDirectUpToAndBeyondTheEndOfTheFile) {
  // 1000 records of 300 bytes (records cross page boundaries), the last cut inside by 100 bytes; the same
  // bytes in a named file, read through the system.
  const std::vector<std::byte> bytes = numbered(1000 * 300 - 100);
  testsupport::write_file(dir.file("V.DAT"), std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  ASSERT_EQ(io.open(30, direct("", "SCRATCH", 300)), 0);
  ASSERT_EQ(io.open(31, direct("V.DAT", "OLD", 300)), 0);
  put(30, bytes);
  for (const auto& [record, count] : std::vector<std::pair<std::int64_t, std::int64_t>>{
           {1, 1}, {1, 1000}, {14, 27}, {990, 11}, {1000, 1}, {995, 20}, {1001, 3}, {5000, 1}}) {
    SCOPED_TRACE(testing::Message() << record << " " << count);
    expect_same(view(30, record, count, 300), read(31, record, count, 300));
  }
  IoContext::DirectView v;
  ASSERT_TRUE(io.view_direct(30, 0, 1, 300, v));
  EXPECT_EQ(v.status, ios::kRecordNumberOutsideRange);
  ASSERT_TRUE(io.view_direct(32, 1, 1, 300, v));
  EXPECT_EQ(v.status, ios::kNotOpen);
  ASSERT_TRUE(io.view_direct(30, INT64_MAX / 300 + 1, 1, 300, v));
  EXPECT_EQ(v.status, ios::kRecordNumberOutsideRange);
  EXPECT_EQ(v.moved, 0);
  ASSERT_TRUE(io.view_direct(30, 1, 1, 301, v));
  EXPECT_EQ(v.status, ios::kOutputOverflowsRecord);
  ASSERT_TRUE(io.view_direct(30, 1, 1, 0, v));
  EXPECT_EQ(v.status, ios::kInvalidArgument);
  // Pieces shorter than the record do not lie one after another in the file: no view of them.
  EXPECT_FALSE(io.view_direct(30, 1, 1, 200, v));
}

// The records of one view stay where they are through the unit's writes and later views of a file that
// grows, as far as the unit's close: the records it did not write over as they were, a record written
// over as written now, the new records found.
TEST_F(DirectView, StaysInPlaceThroughTheUnitsWritesWhileTheFileGrows) {
  ASSERT_EQ(io.open(30, direct("", "SCRATCH", 256)), 0);
  const std::vector<std::byte> data = numbered(40 * 256);
  const std::vector<std::byte> other = numbered(256, 9);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, std::span<const std::byte>(data).first(3 * 256), 256, moved), 0);
  IoContext::DirectView first;
  ASSERT_TRUE(io.view_direct(30, 1, 5, 256, first));
  EXPECT_EQ(first.status, ios::kEndOfFile);
  ASSERT_EQ(first.moved, 3);
  const std::byte* const at = first.data;
  // The file grows far beyond the first reservation of address space (a sparse file).
  ASSERT_EQ(io.write_direct(30, 4, std::span<const std::byte>(data).subspan(3 * 256), 256, moved), 0);
  const std::int64_t far = (std::int64_t{200} << 20) / 256;
  ASSERT_EQ(io.write_direct(30, far, std::span<const std::byte>(data).first(256), 256, moved), 0);
  IoContext::DirectView later;
  ASSERT_TRUE(io.view_direct(30, 4, 37, 256, later));
  EXPECT_EQ(later.status, 0);
  EXPECT_EQ(later.moved, 37);
  EXPECT_TRUE(std::equal(later.data, later.data + 37 * 256, data.begin() + 3 * 256));
  IoContext::DirectView last;
  ASSERT_TRUE(io.view_direct(30, far, 1, 256, last));
  ASSERT_EQ(last.moved, 1);
  EXPECT_TRUE(std::equal(last.data, last.data + 256, data.begin()));
  ASSERT_EQ(io.write_direct(30, 2, other), 0);
  EXPECT_TRUE(std::equal(at, at + 256, data.begin()));
  EXPECT_TRUE(std::equal(at + 256, at + 2 * 256, other.begin()));
  EXPECT_TRUE(std::equal(at + 2 * 256, at + 3 * 256, data.begin() + 2 * 256));
  EXPECT_EQ(first.data, at);
}

// A failure planted in a view lands on the record it counts, as in a read; views and reads count together.
TEST_F(DirectView, CountsItsRecordsAsReadsForPlantedFailures) {
  ASSERT_EQ(io.open(30, direct("", "SCRATCH", 64)), 0);
  const std::vector<std::byte> data = numbered(12 * 64);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, data, 64, moved), 0);
  io.fail_after(IoOp::Read, 7, EIO);
  expect_same(view(30, 1, 4, 64), Read{0, 4, std::vector<std::byte>(data.begin(), data.begin() + 256)});
  ASSERT_EQ(read(30, 5, 1, 64).status, 0);
  const Read failed = view(30, 6, 4, 64);
  EXPECT_EQ(failed.status, ios::kReadError);
  EXPECT_EQ(failed.moved, 1);
  EXPECT_TRUE(std::equal(failed.bytes.begin(), failed.bytes.end(), data.begin() + 5 * 64));
  // A failure on the record beyond the end of the file comes before the end of the file.
  io.fail_after(IoOp::Read, 3, EIO);
  const Read beyond = view(30, 11, 4, 64);
  EXPECT_EQ(beyond.status, ios::kReadError);
  EXPECT_EQ(beyond.moved, 2);
  expect_same(view(30, 11, 4, 64), read(30, 11, 4, 64));
}

// A unit that gives no view says so before it counts anything, and the caller reads instead, through the
// system: a named file (another process may cut it short while it is read, which would end the run by
// SIGBUS under a mapping, so it is never mapped, not even for a read), a device, and a scratch file whose
// mapping the system refuses (at the view, and again at the read after it).
enum class NoView { NamedFile, ReadOnlyNamedFile, Device, RefusedMapping };

class DirectNoView : public DirectView, public testing::WithParamInterface<NoView> {};

TEST_P(DirectNoView, CountsNothingAndTheReadsGoThroughTheSystem) {
  const std::vector<std::byte> data = numbered(40 * 64);
  std::int64_t moved = -1;
  OpenRequest r = direct("N.DAT", "NEW", 64);
  switch (GetParam()) {
    case NoView::NamedFile: break;
    case NoView::ReadOnlyNamedFile:
      testsupport::write_file(dir.file("N.DAT"),
                              std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
      r.status = "READ";
      break;
    case NoView::Device:
      r = direct("", "OLD", 64);
      r.path = "/dev/zero";
      break;
    case NoView::RefusedMapping: r = direct("", "SCRATCH", 64); break;
  }
  ASSERT_EQ(io.open(30, r), 0);
  if (GetParam() != NoView::Device && GetParam() != NoView::ReadOnlyNamedFile) {
    ASSERT_EQ(io.write_direct(30, 1, data, 64, moved), 0);
  }
  if (GetParam() == NoView::RefusedMapping) io.fail_after(IoOp::Map, 1, ENOMEM);
  io.fail_after(IoOp::Read, 1, EIO);
  IoContext::DirectView v;
  EXPECT_FALSE(io.view_direct(30, 1, 4, 64, v));
  EXPECT_EQ(v.data, nullptr);
  std::vector<std::byte> back(64);
  EXPECT_EQ(io.read_direct(30, 1, back), ios::kReadError);
  if (GetParam() == NoView::Device) return;
  if (GetParam() == NoView::RefusedMapping) io.fail_after(IoOp::Map, 1, ENOMEM);
  const Read all = read(30, 1, 41, 64);
  EXPECT_EQ(all.status, ios::kEndOfFile);
  EXPECT_EQ(all.moved, 40);
  EXPECT_TRUE(all.bytes == data);
  if (GetParam() != NoView::RefusedMapping) {
    EXPECT_FALSE(testsupport::mapped_in_process(dir.file("N.DAT")));
  }
}

std::string no_view_name(const testing::TestParamInfo<NoView>& info) {
  switch (info.param) {
    case NoView::NamedFile: return "NamedFile";
    case NoView::ReadOnlyNamedFile: return "ReadOnlyNamedFile";
    case NoView::Device: return "Device";
    case NoView::RefusedMapping: return "RefusedMapping";
  }
  return "";
}

INSTANTIATE_TEST_SUITE_P(Units, DirectNoView,
                         testing::Values(NoView::NamedFile, NoView::ReadOnlyNamedFile, NoView::Device,
                                         NoView::RefusedMapping),
                         no_view_name);

// A named file cut short by another program after the unit read it whole: a run over the records the unit
// took it to hold reads the records that are still there (the one the end cuts through with zeros behind
// the end) and meets the end of the file at the first record beyond it, never zeros in place of the records
// that are gone; nothing ends the process (no mapping of the file lies beyond its new end).
TEST_F(DirectView, ANamedFileCutShortByAnotherProgramEndsWhereItEndsNow) {
  ASSERT_EQ(io.open(30, direct("C.DAT", "NEW", 256)), 0);
  const std::vector<std::byte> data = numbered(100 * 256);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, data, 256, moved), 0);
  ASSERT_EQ(read(30, 1, 100, 256).moved, 100);
  ASSERT_EQ(::truncate(dir.file("C.DAT").c_str(), 20 * 256 + 10), 0);
  for (const std::int64_t count : {100, 101}) {
    SCOPED_TRACE(count);
    const Read cut = read(30, 1, count, 256);
    EXPECT_EQ(cut.status, ios::kEndOfFile);
    ASSERT_EQ(cut.moved, 21);
    EXPECT_TRUE(std::equal(cut.bytes.begin(), cut.bytes.begin() + 20 * 256 + 10, data.begin()));
    EXPECT_EQ(std::count(cut.bytes.begin() + 20 * 256 + 10, cut.bytes.end(), std::byte{0}), 256 - 10);
  }
  // A single record beyond the new end meets the end; the one the end cuts through reads with zeros
  // behind the end.
  std::vector<std::byte> one(256, std::byte{0x77});
  EXPECT_EQ(io.read_direct(30, 50, one, 256, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(std::count(one.begin(), one.end(), std::byte{0x77}), 256);
  EXPECT_EQ(io.read_direct(30, 21, one, 256, moved), 0);
  EXPECT_EQ(moved, 1);
  EXPECT_TRUE(std::equal(one.begin(), one.begin() + 10, data.begin() + 20 * 256));
  EXPECT_EQ(std::count(one.begin() + 10, one.end(), std::byte{0}), 246);
  // Cut again after the unit learnt the first cut: the second is found as well.
  ASSERT_EQ(::truncate(dir.file("C.DAT").c_str(), 5 * 256), 0);
  const Read second = read(30, 1, 21, 256);
  EXPECT_EQ(second.status, ios::kEndOfFile);
  EXPECT_EQ(second.moved, 5);
  // Written again, the file is read as it is now.
  ASSERT_EQ(io.write_direct(30, 1, data, 256, moved), 0);
  const Read again = read(30, 1, 101, 256);
  EXPECT_EQ(again.moved, 100);
  EXPECT_TRUE(again.bytes == data);
}

// The records of a scratch file, read out of its mapping and written over into it where its file system
// writes in place (the parameter false), or taken to lie on one that does not (true: every record goes
// to the system), read exactly as the records of a named file read through the system.
class ScratchUnit : public DirectView, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { io.take_scratch_as_copy_on_write(GetParam()); }
  // Whether the scratch unit copies records written over into its view of the file.
  bool into_view(std::int32_t unit) const {
    return !GetParam() && platform::overwrites_in_place(io.descriptor(unit));
  }
  // The named file and the scratch file hold the same bytes.
  void expect_same_files(std::int32_t named, std::int32_t scratch) {
    EXPECT_TRUE(file_bytes(scratch) == file_bytes(named));
  }
};

// Step by step: after records are written over, after a run that starts inside what was written and
// reaches past it (which the system must take, to make the file longer), after the file grows, at the end
// of the file, with parts that pass over the rest of their records, and with planted failures.
TEST_P(ScratchUnit, ReadAsTheRecordsOfANamedFile) {
  ASSERT_EQ(io.open(30, direct("N.DAT", "NEW", 300)), 0);
  ASSERT_EQ(io.open(31, direct("", "SCRATCH", 300)), 0);
  const std::vector<std::byte> first = numbered(30 * 300, 1);
  const std::vector<std::byte> again = numbered(30 * 300, 2);
  const auto write = [&](std::int64_t record, std::span<const std::byte> data) {
    for (const std::int32_t unit : {30, 31}) {
      std::int64_t moved = -1;
      ASSERT_EQ(io.write_direct(unit, record, data, 300, moved), 0);
    }
  };
  // A failure planted on the `fail`-th record read (none for 0), planted anew for each unit.
  const auto same = [&](std::int64_t record, std::int64_t count, const char* step, int fail = 0) {
    SCOPED_TRACE(step);
    if (fail > 0) io.fail_after(IoOp::Read, fail, EIO);
    const Read named = read(30, record, count, 300);
    if (fail > 0) io.fail_after(IoOp::Read, fail, EIO);
    const Read scratch = read(31, record, count, 300);
    expect_same(scratch, named);
    expect_same_files(30, 31);
    return scratch;
  };
  write(1, std::span<const std::byte>(first).first(20 * 300));
  EXPECT_EQ(same(1, 20, "whole file").moved, 20);
  EXPECT_EQ(same(18, 5, "beyond the end").status, ios::kEndOfFile);
  write(5, std::span<const std::byte>(again).subspan(4 * 300, 3 * 300));
  const Read over = same(1, 20, "written over");
  EXPECT_TRUE(std::equal(over.bytes.begin() + 4 * 300, over.bytes.begin() + 7 * 300, again.begin() + 4 * 300));
  // Records 19 to 22 end at byte 6600, inside the page the view holds of the file's last bytes.
  write(19, std::span<const std::byte>(again).subspan(18 * 300, 4 * 300));
  const Read past = same(15, 10, "from inside what was written to past it");
  EXPECT_EQ(past.moved, 8);
  EXPECT_TRUE(std::equal(past.bytes.begin() + 4 * 300, past.bytes.end(), again.begin() + 18 * 300));
  write(23, std::span<const std::byte>(first).subspan(22 * 300));
  const Read grown = same(15, 17, "grown");
  EXPECT_EQ(grown.status, ios::kEndOfFile);
  EXPECT_EQ(grown.moved, 16);
  const Read failed = same(2, 4, "planted failure", 3);
  EXPECT_EQ(failed.status, ios::kReadError);
  EXPECT_EQ(failed.moved, 2);
  // Parts shorter than their records, read in one run: each passes over the rest of its last record.
  std::vector<std::vector<std::byte>> back;
  for (const std::int32_t unit : {30, 31}) {
    std::vector<std::byte> a(300 - 40, std::byte{0x77}), b(3 * 300 - 50, std::byte{0x77});
    const std::vector<std::span<std::byte>> parts{a, b};
    std::int64_t moved = -1;
    EXPECT_EQ(io.read_direct(unit, 28, parts, 300, moved), ios::kEndOfFile);
    EXPECT_EQ(moved, 3);
    a.insert(a.end(), b.begin(), b.end());
    back.push_back(a);
  }
  EXPECT_TRUE(back[0] == back[1]);
  EXPECT_TRUE(std::equal(back[1].begin(), back[1].begin() + 260, first.begin() + 27 * 300));
  EXPECT_TRUE(std::equal(back[1].begin() + 260, back[1].begin() + 260 + 2 * 300, first.begin() + 28 * 300));
}

// The bytes this process has handed to write calls so far, from the system's accounting (-1 when the
// system keeps none).
std::int64_t bytes_handed_to_writes() {
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) {
    std::int64_t value = 0;
    if (!(in >> value)) break;
    if (key == "wchar:") return value;
  }
  return -1;
}

// Records of zeros at the end of a run are left as the scratch file holds them when the unit knows they
// are zeros there already, and records written over go into the unit's view of the file where it writes
// them there; the file reads exactly as a named file that was given every write, through the unit and past
// it: zeros written again, zeros written over with values (one record and a whole run), a write that fails
// inside a run with zeros at its end, and parts whose fill makes up a record of zeros.
TEST_P(ScratchUnit, OfZerosReadAsTheRecordsOfANamedFile) {
  ASSERT_EQ(io.open(30, direct("N.DAT", "NEW", 300)), 0);
  ASSERT_EQ(io.open(31, direct("", "SCRATCH", 300)), 0);
  // Ten records: four of values, then six of zeros.
  std::vector<std::byte> run = numbered(10 * 300, 3);
  std::fill(run.begin() + 4 * 300, run.end(), std::byte{0});
  const auto write = [&](std::int64_t record, std::span<const std::byte> data, std::int32_t status = 0,
                         int fail = 0) {
    for (const std::int32_t unit : {30, 31}) {
      if (fail > 0) io.fail_after(IoOp::Write, fail, ENOSPC);
      std::int64_t moved = -1;
      EXPECT_EQ(io.write_direct(unit, record, data, 300, moved), status) << "unit " << unit;
    }
  };
  const auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    const Read named = read(30, 1, 12, 300);
    const Read scratch = read(31, 1, 12, 300);
    expect_same(scratch, named);
    expect_same_files(30, 31);
    return scratch;
  };
  write(1, run);
  EXPECT_EQ(same("zeros written at the end of the file").moved, 10);

  // The same run once more: of the scratch unit's write only the four records of values reach the
  // system, and none where they go into the unit's view of the file.
  std::int64_t moved = -1;
  const std::int64_t before = bytes_handed_to_writes();
  ASSERT_EQ(io.write_direct(31, 1, run, 300, moved), 0);
  const std::int64_t handed = bytes_handed_to_writes() - before;
  ASSERT_EQ(io.write_direct(30, 1, run, 300, moved), 0);
  if (before >= 0) {
    EXPECT_EQ(handed, into_view(31) ? 0 : 4 * 300);
  }
  same("zeros written again");

  // Values over one of the zero records, then over all of them.
  const std::vector<std::byte> one = numbered(300, 4);
  write(8, one);
  const Read over_one = same("one record of values over zeros");
  EXPECT_TRUE(std::equal(one.begin(), one.end(), over_one.bytes.begin() + 7 * 300));
  write(1, run);
  same("zeros again over the record of values");
  const std::vector<std::byte> values = numbered(10 * 300, 5);
  write(1, values);
  const Read over_all = same("values over every zero record");
  EXPECT_TRUE(std::equal(values.begin(), values.end(), over_all.bytes.begin()));

  // A run refused at its third record: the first two are written, the zeros after them stay as they were.
  write(1, run);
  write(1, values, ios::kNoSpace, 3);
  same("a failed write over zeros");
  write(1, run);
  same("zeros after the failed write");

  // Parts of 40 zero bytes each, their fill making up whole records of zeros, over records of values.
  write(1, values);
  const std::vector<std::byte> zeros(40, std::byte{0});
  const std::vector<std::span<const std::byte>> parts{one, zeros, zeros};
  for (const std::int32_t unit : {30, 31}) {
    ASSERT_EQ(io.write_direct(unit, 3, parts, 300, moved), 0);
    ASSERT_EQ(io.write_direct(unit, 3, parts, 300, moved), 0);
  }
  const Read filled = same("parts filled up with zeros");
  EXPECT_TRUE(std::all_of(filled.bytes.begin() + 3 * 300, filled.bytes.begin() + 5 * 300,
                          [](std::byte b) { return b == std::byte{0}; }));
}

// The process's limit of a file's size for the lifetime of the object, with SIGXFSZ ignored, so that a
// write the system refuses beyond it fails part-way with EFBIG, as a full disk fails one with ENOSPC.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, old_.rlim_max};
    set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  bool set() const { return set_; }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = SIG_DFL;
  bool set_ = false;
};

// A run of values over records of zeros that the system refuses part-way (its own write, not a failure
// planted in the unit): the whole records that reached the file stay and read as written, not as the
// zeros the unit knew there before, one by one and in one run, and the next write goes on from there.
TEST_P(ScratchUnit, AWriteTheSystemRefusesPartWayReadsAsTheFileHoldsIt) {
  ASSERT_EQ(io.open(31, direct("", "SCRATCH", 300)), 0);
  const std::vector<std::byte> zeros(10 * 300, std::byte{0});
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(31, 1, zeros, 300, moved), 0);
  ASSERT_EQ(read(31, 1, 10, 300).moved, 10);
  const std::vector<std::byte> values = numbered(12 * 300, 6);
  std::int32_t status = -77;
  {
    const FileSizeLimit limit(11 * 300);
    ASSERT_TRUE(limit.set());
    status = io.write_direct(31, 1, values, 300, moved);
  }
  EXPECT_EQ(status, ios::kWriteError);  // EFBIG
  EXPECT_EQ(moved, 11);
  const std::vector<char> held = file_bytes(31);
  ASSERT_EQ(held.size(), 11u * 300u);
  EXPECT_TRUE(std::equal(held.begin(), held.end(), reinterpret_cast<const char*>(values.data())));
  for (std::int64_t k = 1; k <= 11; ++k) {
    const Read one = read(31, k, 1, 300);
    ASSERT_EQ(one.moved, 1) << k;
    EXPECT_TRUE(std::equal(one.bytes.begin(), one.bytes.end(), values.begin() + (k - 1) * 300)) << k;
  }
  const Read all = read(31, 1, 12, 300);
  EXPECT_EQ(all.status, ios::kEndOfFile);
  EXPECT_TRUE(std::equal(all.bytes.begin(), all.bytes.end(), values.begin()));
  ASSERT_EQ(io.write_direct(31, 12, std::span<const std::byte>(values).subspan(11 * 300)), 0);
  EXPECT_TRUE(read(31, 1, 12, 300).bytes == values);
}

INSTANTIATE_TEST_SUITE_P(FileSystems, ScratchUnit, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "CopyOnWrite" : "InPlace");
                         });

// ---- scratch files, inquiry, standard units ------------------------------------------------------------

// A scratch file has no name from the moment it is open, so no end of the run can leave it behind; the
// unit still reads back what it wrote, and inquire still gives the name it was made under.
TEST_F(UnitsTest, ScratchFilesArePrivateFreshAndNamelessAtOnce) {
  ScopedEnv tmp("TMPDIR", dir.path());
  ASSERT_EQ(io.open(40, req("", "SCRATCH")), 0);
  ASSERT_EQ(io.open(41, req("", "SCRATCH")), 0);
  platform::UnitInfo a, b;
  ASSERT_EQ(io.inquire_unit(40, a), 0);
  ASSERT_EQ(io.inquire_unit(41, b), 0);
  EXPECT_TRUE(a.scratch);
  EXPECT_NE(a.path, b.path);
  EXPECT_EQ(std::filesystem::path(a.path).parent_path(), std::filesystem::path(dir.path()));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  struct stat st {};
  ASSERT_EQ(::fstat(io.descriptor(40), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_nlink, 0u);
  ASSERT_EQ(io.write_line(40, "copy line"), 0);
  ASSERT_EQ(io.rewind(40), 0);
  std::string line;
  ASSERT_EQ(io.read_line(40, line), 0);
  EXPECT_EQ(line, "copy line");
  // A file made later under the scratch name is not the scratch file: closing the unit leaves it.
  testsupport::write_file(a.path, "someone else's\n");
  ASSERT_EQ(io.close(40, true), 0);
  EXPECT_EQ(testsupport::read_file(a.path), "someone else's\n");
  io.close_all();
  EXPECT_FALSE(io.is_open(41));
  EXPECT_EQ(io.descriptor(41), -1);
  EXPECT_TRUE(io.is_open(6));
}

TEST_F(UnitsTest, ScratchOpenPassesOverAPlantedLink) {
  ScopedEnv tmp("TMPDIR", dir.path());
  testsupport::write_file(dir.file("victim"), "keep\n");
  std::filesystem::create_symlink(dir.file("victim"), dir.file("scratch-planted"));
  io.plant_scratch_suffixes({"planted", "free"});
  ASSERT_EQ(io.open(40, req("", "SCRATCH")), 0);
  ASSERT_EQ(io.write_line(40, "scratch data"), 0);
  platform::UnitInfo info;
  ASSERT_EQ(io.inquire_unit(40, info), 0);
  EXPECT_EQ(info.path, dir.file("scratch-free"));
  EXPECT_FALSE(testsupport::file_exists(dir.file("scratch-free")));
  EXPECT_EQ(testsupport::read_file(dir.file("victim")), "keep\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("scratch-planted")));
}

TEST_F(UnitsTest, InquireByNameKnowsAnotherSpelling) {
  ASSERT_EQ(io.open(12, req("X.LIS", "NEW")), 0);
  std::filesystem::create_symlink(dir.file("X.LIS"), dir.file("LINK.LIS"));
  testsupport::ChangeDir cd(dir.path());
  const std::string up = "../" + std::filesystem::path(dir.path()).filename().string() + "/X.LIS";
  for (const std::string& spelling : {std::string("./X.LIS"), std::string("LINK.LIS"), up}) {
    platform::UnitInfo info;
    ASSERT_EQ(io.inquire_file(spelling, info), 0);
    EXPECT_TRUE(info.exists && info.opened) << spelling;
    EXPECT_EQ(info.unit, 12) << spelling;
  }
  platform::UnitInfo none;
  ASSERT_EQ(io.inquire_file("NONE.LIS", none), 0);
  EXPECT_FALSE(none.exists);
  EXPECT_FALSE(none.opened);
}

TEST_F(UnitsTest, StandardUnitsReopenAndComeBack) {
  EXPECT_TRUE(io.is_open(5));
  EXPECT_TRUE(io.is_open(6));
  ASSERT_EQ(io.open(6, req("OUT.TXT", "NEW")), 0);
  ASSERT_EQ(io.write_line(6, "to the file"), 0);
  io.close_all();
  EXPECT_EQ(testsupport::read_file(dir.file("OUT.TXT")), "to the file\n");
  platform::UnitInfo info;
  ASSERT_EQ(io.inquire_unit(6, info), 0);
  EXPECT_TRUE(info.opened);
  EXPECT_EQ(info.path, "/dev/stdout");
}

// A formatted write goes to the file the unit is connected to now: closing a unit and connecting another
// file to the same number (or a unit coming back to its standard stream) leaves nothing of the old
// connection in the way, and a closed unit is not open for the next write.
TEST_F(UnitsTest, FormattedWritesFollowTheUnitsConnection) {
  ASSERT_EQ(io.open(20, req("A.TXT", "NEW")), 0);
  ASSERT_EQ(io.write(20, "(I3)", 1), 0);
  ASSERT_EQ(io.close(20), 0);
  EXPECT_EQ(io.write(20, "(I3)", 2), platform::iostat::kNotOpen);
  ASSERT_EQ(io.open(20, req("B.TXT", "NEW")), 0);
  ASSERT_EQ(io.write(20, "(I3)", 3), 0);
  ASSERT_EQ(io.open(6, req("C.TXT", "NEW")), 0);
  ASSERT_EQ(io.write(6, "(I3)", 4), 0);
  ASSERT_EQ(io.write(20, "(I3)", 5), 0);
  ASSERT_EQ(io.close(6), 0);
  ASSERT_EQ(io.write(20, "(I3)", 6), 0);
  io.close_all();
  EXPECT_EQ(testsupport::read_file(dir.file("A.TXT")), "  1\n");
  EXPECT_EQ(testsupport::read_file(dir.file("B.TXT")), "  3\n  5\n  6\n");
  EXPECT_EQ(testsupport::read_file(dir.file("C.TXT")), "  4\n");
}

// ---- gathered output -------------------------------------------------------------------------------------

constexpr std::size_t kBlock = IoContext::kWriteBlock;

// The k-th record of a stream of varied lengths: short lines, one longer than a whole block, empty ones.
std::string nth_record(int k) {
  const std::size_t len = k % 97 == 0 ? kBlock + 123 : k % 13 == 0 ? 0 : static_cast<std::size_t>(k * 37 % 211);
  std::string r(len, static_cast<char>('A' + k % 26));
  const std::string tag = std::to_string(k);
  r.replace(0, std::min(tag.size(), r.size()), tag.substr(0, std::min(tag.size(), r.size())));
  return r;
}

// What the file must hold: a line and "\n" per formatted record, the framed data per unformatted one.
std::string file_bytes(Form form, int first, int last) {
  std::string want;
  for (int k = first; k <= last; ++k) {
    const std::string r = nth_record(k);
    if (form == Form::Formatted) {
      want += r + "\n";
    } else {
      want += length_word(static_cast<std::uint32_t>(r.size())) + r + length_word(static_cast<std::uint32_t>(r.size()));
    }
  }
  return want;
}

std::int32_t write_nth(IoContext& io, std::int32_t unit, Form form, int k) {
  const std::string r = nth_record(k);
  if (form == Form::Formatted) return io.write_line(unit, r);
  return io.write_record(unit, std::as_bytes(std::span(r.data(), r.size())));
}

std::int32_t read_next(IoContext& io, std::int32_t unit, Form form, std::string& r) {
  if (form == Form::Formatted) return io.read_line(unit, r);
  std::vector<std::byte> data;
  const std::int32_t st = io.read_record(unit, data);
  r.assign(reinterpret_cast<const char*>(data.data()), data.size());
  return st;
}

class GatheredTest : public UnitsTest, public testing::WithParamInterface<Form> {
 protected:
  OpenRequest file(const std::string& name, const char* status) const { return req(name, status, GetParam()); }
  void write_range(std::int32_t unit, int first, int last) {
    for (int k = first; k <= last; ++k) ASSERT_EQ(write_nth(io, unit, GetParam(), k), 0) << k;
  }
  std::string on_disk(const std::string& name) const { return testsupport::read_file(dir.file(name)); }
};

// Several blocks of short and long records: the file holds exactly the framed records, the same bytes as
// a unit that writes each record as it comes; gathering did write some blocks before the close.
TEST_P(GatheredTest, BytesAreThoseOfRecordByRecordWrites) {
  ASSERT_EQ(io.open(10, file("GATHERED", "NEW")), 0);
  ASSERT_EQ(io.open(11, file("BY.LINE", "NEW")), 0);
  ASSERT_EQ(io.set_message_log(11), 0);
  constexpr int kRecords = 2000;
  write_range(10, 1, kRecords);
  for (int k = 1; k <= kRecords; ++k) ASSERT_EQ(write_nth(io, 11, GetParam(), k), 0);
  const std::string want = file_bytes(GetParam(), 1, kRecords);
  ASSERT_GT(want.size(), 4 * kBlock);
  const std::string early = on_disk("GATHERED");
  EXPECT_GE(early.size(), 3 * kBlock);
  EXPECT_EQ(early.size() % kBlock, 0u);  // whole blocks only
  EXPECT_EQ(early, want.substr(0, early.size()));
  ASSERT_EQ(io.close(10), 0);
  ASSERT_EQ(io.close(11), 0);
  EXPECT_EQ(on_disk("GATHERED"), want);
  EXPECT_EQ(on_disk("BY.LINE"), want);
}

// Every operation other than a write meets the records written before it, and so does every other
// connection to the file.
struct AfterWrites {
  const char* name;
  // Runs the operation on unit 10 (file "F", records 1..n written) and checks what it saw.
  std::function<void(IoContext&, const testsupport::TempDir&, Form, int)> check;
};
class GatheredOperationTest : public UnitsTest, public testing::WithParamInterface<std::tuple<AfterWrites, Form>> {};

TEST_P(GatheredOperationTest, SeesEveryRecordWrittenBefore) {
  const auto& [c, form] = GetParam();
  ASSERT_EQ(io.open(10, req("F", "NEW", form)), 0);
  constexpr int kRecords = 40;  // well inside one block: nothing reached the file before the operation
  for (int k = 1; k <= kRecords; ++k) ASSERT_EQ(write_nth(io, 10, form, k), 0);
  ASSERT_EQ(testsupport::read_file(dir.file("F")), "");
  c.check(io, dir, form, kRecords);
}

void expect_file_whole(const testsupport::TempDir& dir, Form form, int n) {
  EXPECT_EQ(testsupport::read_file(dir.file("F")), file_bytes(form, 1, n));
}
void expect_reads(IoContext& io, std::int32_t unit, Form form, int first, int last) {
  std::string r;
  for (int k = first; k <= last; ++k) {
    ASSERT_EQ(read_next(io, unit, form, r), 0) << k;
    EXPECT_EQ(r, nth_record(k)) << k;
  }
  EXPECT_EQ(read_next(io, unit, form, r), ios::kEndOfFile);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, GatheredOperationTest,
    testing::Combine(
        testing::Values(
            AfterWrites{"RewindAndRead",
                        [](IoContext& io, const testsupport::TempDir&, Form form, int n) {
                          ASSERT_EQ(io.rewind(10), 0);
                          expect_reads(io, 10, form, 1, n);
                        }},
            AfterWrites{"BackspaceAndRead",
                        [](IoContext& io, const testsupport::TempDir&, Form form, int n) {
                          ASSERT_EQ(io.backspace(10), 0);
                          expect_reads(io, 10, form, n, n);
                        }},
            AfterWrites{"EndfileThenAnotherReader",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          ASSERT_EQ(io.endfile(10), 0);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"ReadAtTheEnd",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          std::string r;
                          EXPECT_EQ(read_next(io, 10, form, r), ios::kEndOfFile);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"Flush",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          ASSERT_EQ(io.flush(10), 0);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"InquireByUnit",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          platform::UnitInfo info;
                          ASSERT_EQ(io.inquire_unit(10, info), 0);
                          EXPECT_TRUE(info.opened);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"InquireByNameThenASecondConnection",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          platform::UnitInfo info;
                          ASSERT_EQ(io.inquire_file(dir.file("F"), info), 0);
                          EXPECT_EQ(info.unit, 10);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"OpenOfASecondUnitOnTheFile",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          OpenRequest r;
                          r.path = dir.file("F");
                          r.status = "READ";
                          r.form = form;
                          ASSERT_EQ(io.open(12, r), 0);
                          expect_reads(io, 12, form, 1, n);
                        }},
            AfterWrites{"OpenOfAnotherFile",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          OpenRequest r;
                          r.path = dir.file("OTHER");
                          r.status = "NEW";
                          ASSERT_EQ(io.open(12, r), 0);
                          expect_file_whole(dir, form, n);
                        }},
            AfterWrites{"CloseAndReopen",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          ASSERT_EQ(io.close(10), 0);
                          OpenRequest r;
                          r.path = dir.file("F");
                          r.status = "OLD";
                          r.form = form;
                          ASSERT_EQ(io.open(10, r), 0);
                          expect_reads(io, 10, form, 1, n);
                        }},
            AfterWrites{"CloseAll",
                        [](IoContext& io, const testsupport::TempDir& dir, Form form, int n) {
                          EXPECT_EQ(io.close_all().status, 0);
                          expect_file_whole(dir, form, n);
                        }}),
        testing::Values(Form::Formatted, Form::Unformatted)),
    [](const testing::TestParamInfo<std::tuple<AfterWrites, Form>>& i) {
      return std::string(std::get<0>(i.param).name) +
             (std::get<1>(i.param) == Form::Formatted ? "Formatted" : "Unformatted");
    });

// A reader connected to the file before the writes (a second unit, opened first) reads every record the
// writing unit has gathered: the writer's buffer goes out before the read.
TEST_P(GatheredTest, ReaderOpenedFirstSeesLaterRecords) {
  ASSERT_EQ(io.open(10, file("F", "NEW")), 0);
  ASSERT_EQ(io.open(12, file("F", "READ")), 0);
  write_range(10, 1, 5);
  std::string r;
  for (int k = 1; k <= 5; ++k) {
    ASSERT_EQ(read_next(io, 12, GetParam(), r), 0);
    EXPECT_EQ(r, nth_record(k));
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, GatheredTest, testing::Values(Form::Formatted, Form::Unformatted),
                         [](const testing::TestParamInfo<Form>& i) {
                           return std::string(i.param == Form::Formatted ? "Formatted" : "Unformatted");
                         });

// Records made in place by the format engine (short ones, empty ones, and ones longer than a block, which
// grow the buffer while they are made) gather as written lines do: whole blocks reach the file while the
// stream goes on, and the close leaves exactly the records and their line ends.
TEST_F(UnitsTest, EngineRecordsGatherInWholeBlocks) {
  ASSERT_EQ(io.open(10, req("ENGINE.LIS", "NEW")), 0);
  constexpr int kRecords = 2000;
  for (int k = 1; k <= kRecords; ++k) ASSERT_EQ(io.write(10, "(A)", nth_record(k)), 0) << k;
  const std::string want = file_bytes(Form::Formatted, 1, kRecords);
  ASSERT_GT(want.size(), 4 * kBlock);
  const std::string early = testsupport::read_file(dir.file("ENGINE.LIS"));
  EXPECT_GE(early.size(), 3 * kBlock);
  EXPECT_EQ(early.size() % kBlock, 0u);
  EXPECT_EQ(early, want.substr(0, early.size()));
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(testsupport::read_file(dir.file("ENGINE.LIS")), want);
}

// A message log goes line by line: each line is in the file (read through another descriptor) before the
// next is written. A gathered unit beside it still holds its lines.
TEST_F(UnitsTest, MessageLogLinesReachTheFileOneByOne) {
  ASSERT_EQ(io.open(6, req("RUN.MLG", "NEW")), 0);
  ASSERT_EQ(io.set_message_log(6), 0);
  ASSERT_EQ(io.open(10, req("RUN.LIS", "NEW")), 0);
  std::string seen;
  for (int k = 1; k <= 50; ++k) {
    const std::string line = " MESSAGE " + std::to_string(k);
    ASSERT_EQ(io.write(6, "(A)", line), 0);
    ASSERT_EQ(io.write_line(10, line), 0);
    seen += line + "\n";
    ASSERT_EQ(testsupport::read_file(dir.file("RUN.MLG")), seen) << k;
  }
  EXPECT_EQ(testsupport::read_file(dir.file("RUN.LIS")), "");
  EXPECT_EQ(io.set_message_log(33), ios::kNotOpen);
}

// Units 5 and 6 on the standard streams go line by line too: standard output (a file here) holds each
// line at once; the same unit reopened on a file gathers.
TEST_F(UnitsTest, StandardOutputGoesLineByLine) {
  const std::string out = dir.file("STDOUT");
  EXPECT_EQ(in_bounded_child([&]() -> std::int32_t {
              const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
              if (fd < 0 || ::dup2(fd, 1) != 1) return 1;
              IoContext child;
              if (child.write_line(6, " FIRST") != 0) return 2;
              if (testsupport::read_file(out) != " FIRST\n") return 3;
              if (child.write(6, "(A/A)", " SECOND", " THIRD") != 0) return 4;
              if (testsupport::read_file(out) != " FIRST\n SECOND\n THIRD\n") return 5;
              OpenRequest r;
              r.path = out + ".6";
              r.status = "NEW";
              if (child.open(6, r) != 0 || child.write_line(6, " GATHERED") != 0) return 6;
              if (testsupport::read_file(r.path) != "") return 7;
              return 0;
            }),
            0);
}

// Items the layout cannot take write nothing, as before the records went into a buffer: the first record
// of "(I5/I5)" is made before the text meets the second I5.
TEST_F(UnitsTest, LayoutErrorAfterARecordWritesNothing) {
  ASSERT_EQ(io.open(10, req("F.TXT", "NEW")), 0);
  ASSERT_EQ(io.write_line(10, "before"), 0);
  EXPECT_EQ(io.write(10, "(I5/I5)", 1, "TEXT"), 61);  // the item does not fit its descriptor
  ASSERT_EQ(io.write_line(10, "after"), 0);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")), "before\nafter\n");
}

// A block the system refuses: the status of its errno at the next operation on the unit (or its close),
// the file cut back to the start of the block, every later write and the close refused with the same
// status, and close_all names the unit.
struct BlockFailureCase {
  const char* name;
  int err;
  std::int32_t want;
  std::function<std::int32_t(IoContext&, const std::string& path)> next;  // the operation after the writes
};
class BlockFailureTest : public UnitsTest, public testing::WithParamInterface<BlockFailureCase> {};

TEST_P(BlockFailureTest, ReportedAtTheNextOperationAndKept) {
  const BlockFailureCase& c = GetParam();
  ASSERT_EQ(io.open(10, req("F.TXT", "NEW")), 0);
  ASSERT_EQ(io.open(11, req("G.TXT", "NEW")), 0);
  io.fail_after(IoOp::BlockWrite, 2, c.err);  // the second block of the run
  const std::string line(99, 'x');            // 100 bytes a record
  int k = 0;
  while (static_cast<std::size_t>(k) * 100 < kBlock + kBlock / 2) {
    ASSERT_EQ(io.write_line(10, line), 0) << k;  // the first block goes out while the second fills
    ++k;
  }
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")).size(), kBlock);
  EXPECT_EQ(c.next(io, dir.file("F.TXT")), c.want);
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")).size(), kBlock);  // cut back to the lost block's start
  if (io.is_open(10)) {  // still connected after anything but its close: refused from now on
    EXPECT_EQ(io.write_line(10, "later"), c.want);
    EXPECT_EQ(io.flush(10), c.want);
    EXPECT_EQ(io.close(10), c.want);
  }
  ASSERT_EQ(io.write_line(11, "another unit is not touched"), 0);
  const platform::LostBlock lost = io.close_all();
  EXPECT_EQ(lost.status, c.want);
  EXPECT_EQ(lost.unit, 10);
  EXPECT_EQ(lost.path, dir.file("F.TXT"));
  EXPECT_EQ(testsupport::read_file(dir.file("F.TXT")).size(), kBlock);
  EXPECT_EQ(testsupport::read_file(dir.file("G.TXT")), "another unit is not touched\n");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BlockFailureTest,
    testing::Values(
        BlockFailureCase{"Close", ENOSPC, 608, [](IoContext& io, const std::string&) { return io.close(10); }},
        BlockFailureCase{"CloseOnEIO", EIO, 38, [](IoContext& io, const std::string&) { return io.close(10); }},
        BlockFailureCase{"Flush", ENOSPC, 608, [](IoContext& io, const std::string&) { return io.flush(10); }},
        BlockFailureCase{"Rewind", ENOSPC, 608, [](IoContext& io, const std::string&) { return io.rewind(10); }},
        BlockFailureCase{"Backspace", ENOSPC, 608,
                         [](IoContext& io, const std::string&) { return io.backspace(10); }},
        BlockFailureCase{"Endfile", ENOSPC, 608, [](IoContext& io, const std::string&) { return io.endfile(10); }},
        BlockFailureCase{"Read", ENOSPC, 608,
                         [](IoContext& io, const std::string&) {
                           std::string line;
                           return io.read_line(10, line);
                         }},
        BlockFailureCase{"InquireByUnit", ENOSPC, 608,
                         [](IoContext& io, const std::string&) {
                           platform::UnitInfo info;
                           return io.inquire_unit(10, info);
                         }},
        BlockFailureCase{"InquireByName", ENOSPC, 608,
                         [](IoContext& io, const std::string& path) {
                           platform::UnitInfo info;
                           io.inquire_file(path, info);
                           return io.inquire_file(path, info);  // the unit's status, again
                         }},
        BlockFailureCase{"NextFullBlock", ENOSPC, 608,
                         [](IoContext& io, const std::string&) {
                           const std::string line(99, 'y');
                           for (int k = 0; k < 1000; ++k) {
                             if (const std::int32_t st = io.write_line(10, line); st != 0) return st;
                           }
                           return 0;
                         }}),
    [](const testing::TestParamInfo<BlockFailureCase>& i) { return std::string(i.param.name); });

// A block that reaches the file only in part (the file-size limit met inside it) is taken back whole: the
// file ends where the block began, as a record written in part was taken back before.
TEST_F(UnitsTest, BlockWrittenInPartIsCutBack) {
  const std::string path = dir.file("BIG.LIS");
  EXPECT_EQ(in_bounded_child([&]() -> std::int32_t {
              ::signal(SIGXFSZ, SIG_IGN);
              const rlimit limit{kBlock + 1000, kBlock + 1000};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return -2;
              IoContext child;
              OpenRequest r;
              r.path = path;
              r.status = "NEW";
              if (child.open(10, r) != 0) return -3;
              const std::string line(99, 'x');
              for (std::size_t k = 0; k * 100 < 2 * kBlock; ++k) {
                if (const std::int32_t st = child.write_line(10, line); st != 0) return st;
              }
              return child.close(10);
            }),
            ios::kWriteError);  // EFBIG
  EXPECT_EQ(testsupport::read_file(path).size(), kBlock);
}

// close_all reports the run's first lost block, even one whose unit was closed (and its failure reported)
// before.
TEST_F(UnitsTest, CloseAllReportsTheFirstLostBlock) {
  ASSERT_EQ(io.open(10, req("A.TXT", "NEW")), 0);
  ASSERT_EQ(io.open(11, req("B.TXT", "NEW")), 0);
  ASSERT_EQ(io.write_line(10, "a"), 0);
  ASSERT_EQ(io.write_line(11, "b"), 0);
  io.fail_after(IoOp::BlockWrite, 1, ENOSPC);
  EXPECT_EQ(io.close(11), ios::kNoSpace);
  io.fail_after(IoOp::BlockWrite, 1, EIO);
  const platform::LostBlock lost = io.close_all();
  EXPECT_EQ(lost.unit, 11);
  EXPECT_EQ(lost.status, ios::kNoSpace);
  EXPECT_EQ(testsupport::read_file(dir.file("A.TXT")), "");
  EXPECT_EQ(IoContext().close_all().status, 0);
}

// A line the system refuses on a message log is lost, the log stays usable, and the run keeps the first
// such line apart from the lost blocks of gathered units: a log cannot tell of its own loss. Lines of units
// that are no message log (standard output) are refused alike but not kept; a gathered unit's blocks are
// not counted as line writes.
TEST_F(UnitsTest, MessageLogKeepsItsFirstLostLine) {
  ASSERT_EQ(io.open(10, req("RUN.MLG", "NEW")), 0);
  ASSERT_EQ(io.set_message_log(10), 0);
  ASSERT_EQ(io.open(11, req("RUN.LIS", "NEW")), 0);
  ASSERT_EQ(io.write_line(11, " LISTING"), 0);
  io.fail_after(IoOp::LineWrite, 2, ENOSPC);
  ASSERT_EQ(io.flush(11), 0);  // a gathered block: no line write
  ASSERT_EQ(io.write_line(10, " FIRST"), 0);
  EXPECT_EQ(io.write_line(10, " LOST"), ios::kNoSpace);
  EXPECT_EQ(io.write_line(10, " AFTER"), 0);
  io.fail_after(IoOp::LineWrite, 1, EIO);
  EXPECT_EQ(io.write_line(10, " LOST TOO"), ios::kWriteError);
  EXPECT_EQ(io.lost_log_line().unit, 10);
  EXPECT_EQ(io.lost_log_line().path, dir.file("RUN.MLG"));
  EXPECT_EQ(io.lost_log_line().status, ios::kNoSpace);
  EXPECT_EQ(io.flush_all().status, 0);
  EXPECT_EQ(io.close_all().status, 0);
  EXPECT_EQ(io.lost_log_line().status, ios::kNoSpace);
  EXPECT_EQ(testsupport::read_file(dir.file("RUN.MLG")), " FIRST\n AFTER\n");
  EXPECT_EQ(testsupport::read_file(dir.file("RUN.LIS")), " LISTING\n");

  IoContext other;
  other.fail_after(IoOp::LineWrite, 1, ENOSPC);
  EXPECT_EQ(other.write_line(6, ""), ios::kNoSpace);  // standard output
  EXPECT_EQ(other.lost_log_line().status, 0);
}

// flush_all writes out every unit and reports the run's first lost block, the units staying open.
TEST_F(UnitsTest, FlushAllWritesOutEveryUnit) {
  ASSERT_EQ(io.open(10, req("A.TXT", "NEW")), 0);
  ASSERT_EQ(io.open(11, req("B.TXT", "NEW")), 0);
  ASSERT_EQ(io.write_line(10, "a"), 0);
  ASSERT_EQ(io.write_line(11, "b"), 0);
  io.fail_after(IoOp::BlockWrite, 2, ENOSPC);
  const platform::LostBlock lost = io.flush_all();
  EXPECT_EQ(lost.unit, 11);
  EXPECT_EQ(lost.status, ios::kNoSpace);
  EXPECT_EQ(testsupport::read_file(dir.file("A.TXT")), "a\n");
  EXPECT_TRUE(io.is_open(10));
  EXPECT_EQ(io.write_line(11, "c"), ios::kNoSpace);
}

}  // namespace
