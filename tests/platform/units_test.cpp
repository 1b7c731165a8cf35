// The record layer on numbered units: open and its statuses, the statuses of system errors, scratch files,
// inquiry and the standard units.
#include "tests/platform/units_fixture.hpp"

namespace units_test {
namespace {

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

}  // namespace
}  // namespace units_test
