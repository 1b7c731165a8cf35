// The record layer on numbered units: direct-access records, runs of them, and views of a scratch file's
// records.
#include "tests/platform/units_fixture.hpp"

namespace units_test {
namespace {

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

// A sequential unit and a direct-access unit on the same file: the lines the sequential unit has gathered
// go to the file before a record is written on the direct unit, so that the record, written later, stays
// over them when the sequential unit is closed.
TEST_F(UnitsTest, ADirectRecordStaysOverLinesAnotherUnitGatheredBeforeIt) {
  ASSERT_EQ(io.open(10, req("S.DAT", "NEW")), 0);
  ASSERT_EQ(io.open(30, direct("S.DAT", "OLD", 8)), 0);
  std::string lines;
  for (int k = 1; k <= 4; ++k) {
    const std::string line = "older line " + std::to_string(k);
    ASSERT_EQ(io.write_line(10, line), 0);
    lines += line + "\n";
  }
  const std::string record = "NEWER 02";
  std::vector<std::byte> bytes(record.size());
  std::memcpy(bytes.data(), record.data(), record.size());
  ASSERT_EQ(io.write_direct(30, 2, bytes), 0);
  ASSERT_EQ(io.close(30), 0);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(testsupport::read_file(dir.file("S.DAT")), lines.substr(0, 8) + record + lines.substr(16));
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

// A scratch file cut short through its descriptor (its name is gone, so nothing else can reach it) after
// the unit wrote it and before the unit mapped it: a record beyond the new end meets the end of the file,
// never a record of zeros, and a run over the records the unit wrote reads those still there.
TEST_F(DirectView, AScratchFileCutShortThroughItsDescriptorEndsWhereItEndsNow) {
  ASSERT_EQ(io.open(31, direct("", "SCRATCH", 256)), 0);
  const std::vector<std::byte> data = numbered(20 * 256, 5);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(31, 1, data, 256, moved), 0);
  ASSERT_EQ(::ftruncate(io.descriptor(31), 5 * 256), 0);
  std::vector<std::byte> one(256, std::byte{0x77});
  EXPECT_EQ(io.read_direct(31, 10, one, 256, moved), ios::kEndOfFile);
  EXPECT_EQ(moved, 0);
  EXPECT_EQ(std::count(one.begin(), one.end(), std::byte{0x77}), 256);
  const Read cut = read(31, 1, 20, 256);
  EXPECT_EQ(cut.status, ios::kEndOfFile);
  ASSERT_EQ(cut.moved, 5);
  EXPECT_TRUE(std::equal(cut.bytes.begin(), cut.bytes.end(), data.begin()));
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

// One count of this process's system accounting of its input and output so far ("wchar:" the bytes handed
// to write calls, "rchar:" those taken from read calls); -1 when the system keeps none. Reading the
// accounting itself counts as a read: some hundred bytes each time.
std::int64_t io_accounting(const std::string& wanted) {
  std::ifstream in("/proc/self/io");
  for (std::string key; in >> key;) {
    std::int64_t value = 0;
    if (!(in >> value)) break;
    if (key == wanted) return value;
  }
  return -1;
}

std::int64_t bytes_handed_to_writes() { return io_accounting("wchar:"); }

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

std::int64_t bytes_taken_by_reads() { return io_accounting("rchar:"); }

// A second connection to a scratch unit's file (here through the name of its descriptor under /proc)
// could cut the file short under the unit's view: from that open on both units give no view, the scratch
// unit's records are read through the system, and they read as they did.
TEST_F(DirectView, ASecondConnectionSendsTheScratchUnitsRecordsThroughTheSystem) {
  constexpr std::int64_t kRecords = 64;
  constexpr std::int64_t kLength = 256;
  ASSERT_EQ(io.open(30, direct("", "SCRATCH", kLength)), 0);
  const std::vector<std::byte> data = numbered(kRecords * kLength, 7);
  std::int64_t moved = -1;
  ASSERT_EQ(io.write_direct(30, 1, data, kLength, moved), 0);
  const auto read_bytes = [&](std::int32_t unit) {
    const std::int64_t before = bytes_taken_by_reads();
    const Read all = read(unit, 1, kRecords, kLength);
    const std::int64_t taken = bytes_taken_by_reads() - before;
    EXPECT_EQ(all.moved, kRecords);
    EXPECT_TRUE(all.bytes == data);
    return before < 0 ? std::int64_t{-1} : taken;
  };
  IoContext::DirectView v;
  ASSERT_TRUE(io.view_direct(30, 1, kRecords, kLength, v));
  EXPECT_EQ(v.moved, kRecords);
  const std::int64_t viewed = read_bytes(30);
  if (viewed >= 0) {
    EXPECT_LT(viewed, kRecords * kLength);
  }

  OpenRequest second = direct("", "OLD", kLength);
  second.path = "/proc/self/fd/" + std::to_string(io.descriptor(30));
  ASSERT_EQ(io.open(31, second), 0);
  EXPECT_FALSE(io.view_direct(30, 1, kRecords, kLength, v));
  EXPECT_FALSE(io.view_direct(31, 1, kRecords, kLength, v));
  const std::int64_t through_system = read_bytes(30);
  if (through_system >= 0) {
    EXPECT_GE(through_system, kRecords * kLength);
  }
}

}  // namespace
}  // namespace units_test
