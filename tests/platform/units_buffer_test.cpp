// The record layer on numbered units: gathered output, and the report of a block that could not be
// written.
#include "tests/platform/units_fixture.hpp"

namespace units_test {
namespace {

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

// A record written after a read ends the file there: the next read meets the end of the file, not the
// records the read had already taken in past the new one, and the file holds the records read and the new
// one, with nothing of the old ones behind.
TEST_P(GatheredTest, ARecordWrittenAfterAReadEndsTheFileThere) {
  ASSERT_EQ(io.open(10, file("F", "NEW")), 0);
  write_range(10, 1, 6);
  ASSERT_EQ(io.rewind(10), 0);
  std::string r;
  for (int k = 1; k <= 2; ++k) {
    ASSERT_EQ(read_next(io, 10, GetParam(), r), 0);
    EXPECT_EQ(r, nth_record(k));
  }
  ASSERT_EQ(write_nth(io, 10, GetParam(), 9), 0);
  EXPECT_EQ(read_next(io, 10, GetParam(), r), ios::kEndOfFile);
  ASSERT_EQ(io.close(10), 0);
  EXPECT_EQ(on_disk("F"), file_bytes(GetParam(), 1, 2) + file_bytes(GetParam(), 9, 9));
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
}  // namespace units_test
