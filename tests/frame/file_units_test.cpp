#include "frame/file_units.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "platform/program_end.hpp"
#include "tests/support/standing_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

namespace ios = platform::iostat;
using frame::FrameContext;

// A system with fixed answers: user, process id and environment.
class FixedSystem : public platform::SystemInfo {
 public:
  std::string user = "anna";
  std::int32_t pid = 123456;
  std::map<std::string, std::string> vars;
  std::string user_name() const override { return user; }
  std::int32_t process_id() const override { return pid; }
  std::optional<std::string> env(std::string_view name) const override {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
};

class FileUnitsTest : public testing::Test {
 protected:
  FileUnitsTest() : fc(std::make_unique<FrameContext>()) { fc->sys = &sys; }
  std::string d() const { return dir.path() + "/"; }
  testsupport::TempDir dir;
  FixedSystem sys;
  std::unique_ptr<FrameContext> fc;
};

template <std::size_t N>
std::string text_of(const platform::FixedText<N>& t) {
  return t.str();
}

// ---- texts and names -----------------------------------------------------------------------------------

struct LentrmCase {
  std::string_view text;
  std::int32_t lentrm;
  std::int32_t fstchr;
};
class LENTRMTest : public testing::TestWithParam<LentrmCase> {};
TEST_P(LENTRMTest, CountsBlanksAndNulsAlike) {
  EXPECT_EQ(frame::LENTRM(GetParam().text), GetParam().lentrm);
  EXPECT_EQ(frame::FSTCHR(GetParam().text), GetParam().fstchr);
}
INSTANTIATE_TEST_SUITE_P(Texts, LENTRMTest,
                         testing::Values(LentrmCase{"", 0, -1}, LentrmCase{"   ", 0, -1},
                                         LentrmCase{{"\0 \0 ", 4}, 0, -1}, LentrmCase{"AB  ", 2, 1},
                                         LentrmCase{{"AB\0 \0\0 ", 7}, 2, 1}, LentrmCase{{" \0A", 3}, 3, 3},
                                         LentrmCase{{"A\0B", 3}, 3, 1}));

struct FilnamCase {
  std::string_view dir, name, ext;
  std::size_t length;
  std::string_view want;
};
class FILNAMTest : public testing::TestWithParam<FilnamCase> {};
TEST_P(FILNAMTest, JoinsWithoutSeparatorsAndCutsAtTheEnd) {
  const FilnamCase& c = GetParam();
  std::string path(c.length, '#');
  frame::FILNAM(c.dir, c.name, c.ext, path);
  EXPECT_EQ(path, std::string(c.want) + std::string(c.length - c.want.size(), ' '));
}
INSTANTIATE_TEST_SUITE_P(Parts, FILNAMTest,
                         testing::Values(FilnamCase{" ", "PILE", ".07", 20, "PILE.07"},
                                         FilnamCase{"/data/   ", "TERLAN  ", ".INP ", 20, "/data/TERLAN.INP"},
                                         FilnamCase{"", "", "", 5, ""},
                                         FilnamCase{"/dir/", "NAME", ".EXT", 8, "/dir/NAM"}));

TEST(UPCASE, CapitalisesOnlyLetters) {
  std::string t = "abc xyz-09_{}AZ\xe4";
  frame::UPCASE(t);
  EXPECT_EQ(t, "ABC XYZ-09_{}AZ\xe4");
}

struct IostxtCase {
  std::int32_t code;
  std::size_t length;
  std::string_view want;
};
class IOSTXTTest : public testing::TestWithParam<IostxtCase> {};
TEST_P(IOSTXTTest, GivesTheTableEntryOrTheSystemMessage) {
  const IostxtCase& c = GetParam();
  std::string text(c.length, '#');
  frame::IOSTXT(c.code, text);
  std::string want(c.want.substr(0, std::min(c.want.size(), c.length)));
  want.resize(c.length, ' ');
  EXPECT_EQ(text, want);
}
INSTANTIATE_TEST_SUITE_P(
    Codes, IOSTXTTest,
    testing::Values(IostxtCase{29, 72, "    29:FILE NOT FOUND"}, IostxtCase{600, 72, "   600:ACCESS NOT ALLOWED"},
                    IostxtCase{27, 72, "    27:TOO MANY RECORDS IN I/O STATEMEMT"},
                    IostxtCase{21, 72, "    21:DUPLICATE FILE SPECIFICATIONS"},
                    IostxtCase{616, 72, "   616:INVALID NUMBER IN INPUT"},
                    IostxtCase{29, 10, "    29:FIL"},
                    IostxtCase{58, 40, "OPERATING SYSTEM MESSAGE NO.:     58"},
                    IostxtCase{-1, 36, "OPERATING SYSTEM MESSAGE NO.:     -1"},
                    IostxtCase{58, 30, "OPERATING SYSTEM MESSAGE NO.:"},
                    IostxtCase{0, 72, "OPERATING SYSTEM MESSAGE NO.:      0"}));

TEST(IOSTXT, EveryStatusOfTheRecordLayerHasItsText) {
  for (const std::int32_t code : {ios::kInputRecordTooLong, ios::kRecordNumberOutsideRange, ios::kNotOpen,
                                  ios::kFileNotFound, ios::kOpenFailure, ios::kInvalidUnit, ios::kUnitAlreadyOpen,
                                  ios::kFileNameError, ios::kKeywordValueError, ios::kWriteToReadOnly,
                                  ios::kInvalidArgument, ios::kInputConversionError, ios::kOutputOverflowsRecord,
                                  ios::kTooMuchData, ios::kAccessNotAllowed, ios::kFileExists, ios::kNoSpace,
                                  ios::kBadUnformattedStructure, ios::kReadOnlyFileSystem}) {
    platform::FixedText<72> t;
    frame::IOSTXT(code, t.span());
    platform::FixedText<6> head;
    head.assign(t.sub(1, 6));
    EXPECT_EQ(std::stoi(std::string(head.view())), code);
    EXPECT_EQ(t.col(7), ':') << code;
    EXPECT_GT(t.trimmed().size(), 10u) << code;
  }
}

TEST_F(FileUnitsTest, TMPNAMIsBuiltOnceFromUserAndProcess) {
  platform::FixedText<80> t;
  frame::TMPNAM(*fc, t.span());
  EXPECT_EQ(t.trimmed(), "anna3456");
  sys.vars["TMPDIR"] = "/tmp";
  sys.user = "bert";
  frame::TMPNAM(*fc, t.span());
  EXPECT_EQ(t.trimmed(), "anna3456");  // fixed for the rest of the run

  struct Case {
    std::map<std::string, std::string> vars;
    std::string user;
    std::string want;
  };
  const std::string long_dir(90, 'd');
  for (const Case& c : {Case{{{"TMPDIR", "/tmp"}}, "anna", "/tmp/anna3456"}, Case{{{"TMPDIR", "   "}}, "anna", "anna3456"},
                        Case{{}, "", "TMP3456"}, Case{{{"TMPDIR", long_dir}}, "anna", "anna3456"}}) {
    FrameContext fresh;
    FixedSystem s;
    s.vars = c.vars;
    s.user = c.user;
    fresh.sys = &s;
    platform::FixedText<80> name;
    frame::TMPNAM(fresh, name.span());
    EXPECT_EQ(name.trimmed(), c.want);
  }
}

TEST_F(FileUnitsTest, ENVVALCutsAndRefusesLongNames) {
  sys.vars["PILEHOME"] = "/opt/pile";
  sys.vars[std::string(80, 'N')] = "x";
  std::string v(20, '#');
  frame::ENVVAL(*fc, "PILEHOME   ", v);
  EXPECT_EQ(v, "/opt/pile           ");
  std::string shortv(4, '#');
  frame::ENVVAL(*fc, "PILEHOME", shortv);
  EXPECT_EQ(shortv, "/opt");
  frame::ENVVAL(*fc, "UNSET", v);
  EXPECT_EQ(v, std::string(20, ' '));
  frame::ENVVAL(*fc, std::string(80, 'N'), v);
  EXPECT_EQ(v, std::string(20, ' '));
}

TEST_F(FileUnitsTest, PROCIDClearsTheSignBit) {
  EXPECT_EQ(frame::PROCID(*fc), 123456);
  sys.pid = -5;
  EXPECT_EQ(frame::PROCID(*fc), 0x7FFFFFFB);
}

TEST(GetErrnoText, CopiesTheSystemTextCut) {
  std::string full(60, '#');
  frame::GetErrnoText(ENOENT, full);
  const std::string want = std::strerror(ENOENT);
  EXPECT_EQ(full, want + std::string(60 - want.size(), ' '));
  std::string cut(5, '#');
  frame::GetErrnoText(ENOENT, cut);
  EXPECT_EQ(cut, want.substr(0, 5));
}

// ---- opening and closing -------------------------------------------------------------------------------

TEST_F(FileUnitsTest, NewKeepsOneBackupOverTwoRuns) {
  testsupport::write_file(dir.file("X.LIS"), "run 0\n");
  for (int run = 1; run <= 2; ++run) {
    FrameContext ctx;
    ctx.sys = &sys;
    std::int32_t st = -7;
    frame::OPNFMT(ctx, 12, d(), "X", ".LIS", "NEW", st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(testsupport::read_file(dir.file("X.LIS.bak")), "run " + std::to_string(run - 1) + "\n");
    EXPECT_EQ(testsupport::read_file(dir.file("X.LIS")), "");
    ASSERT_EQ(ctx.io.write_line(12, "run " + std::to_string(run)), 0);
    frame::CLOSEQ(ctx, 12, st);
    ASSERT_EQ(st, 0);
  }
  EXPECT_EQ(testsupport::read_file(dir.file("X.LIS")), "run 2\n");
}

// The openers that make a file new, on unit 12, the name X.LIS in directory `dir`.
void open_new(FrameContext& fc, int opener, const std::string& dir, std::int32_t& st) {
  switch (opener) {
    case 0: frame::OPNSEQ(fc, 12, dir, "X", ".LIS", "NEW", "UNFORMATTED", st); break;
    case 1: frame::OPNSEQ(fc, 12, dir, "X", ".LIS", "PRINT", "FORMATTED", st); break;
    case 2: frame::OPNFMT(fc, 12, dir, "X", ".LIS", "NEW", st); break;
    case 3: frame::OPENRF(fc, 12, dir, "X", ".LIS", "NEW", "FORMATTED", st); break;
    default: frame::OPNDIR(fc, 12, dir, "X", ".LIS", "NEW", 16, "UNFORMATTED", st); break;
  }
}
constexpr int kNewOpeners = 5;

// An existing file that is empty (what a failed run leaves of a data file) is removed by a "NEW" or "PRINT"
// open instead of being moved over the ".bak", through each opener that keeps a backup.
TEST_F(FileUnitsTest, NewRemovesAnEmptyFileAndKeepsTheBackup) {
  for (int opener = 0; opener < kNewOpeners; ++opener) {
    testsupport::write_file(dir.file("X.LIS.bak"), "last good\n");
    testsupport::write_file(dir.file("X.LIS"), "");
    std::int32_t st = -7;
    open_new(*fc, opener, d(), st);
    ASSERT_EQ(st, 0) << opener;
    EXPECT_EQ(testsupport::read_file(dir.file("X.LIS.bak")), "last good\n") << opener;
    EXPECT_EQ(testsupport::read_file(dir.file("X.LIS")), "") << opener;
    frame::CLOSEQ(*fc, 12, st);
  }
  // A file that is not empty still becomes the backup.
  testsupport::write_file(dir.file("X.LIS"), "x");
  std::int32_t st = -7;
  open_new(*fc, 0, d(), st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(testsupport::read_file(dir.file("X.LIS.bak")), "x");
  frame::CLOSEQ(*fc, 12, st);
}

// What stands under a new file's name, through each opener, beside a ".bak" that holds the last good file:
// a symbolic link is followed (the backup made beside the file it leads to, the new file made there, the
// link kept, the ".bak" beside the link never touched); a link that leads nowhere gets the new file where
// it leads; anything but a regular file there is left as it stands, and the open fails with 601 after one
// line on standard error that names the file and what stands there.
class FileUnitsNewOver : public FileUnitsTest,
                         public testing::WithParamInterface<std::tuple<int, testsupport::StandingCase>> {};

TEST_P(FileUnitsNewOver, LinkIsFollowedAndWhatIsNoFileIsLeftAsItStands) {
  const auto& [opener, c] = GetParam();
  const testsupport::StandingFile planted(d(), "X.LIS", c);
  if (!planted.usable()) GTEST_SKIP() << "no null device of its own may be made here";
  fc->run.program_name = "BURMET";
  testing::internal::CaptureStderr();
  std::int32_t st = -7;
  open_new(*fc, opener, d(), st);
  const std::string err = testing::internal::GetCapturedStderr();
  if (planted.refused()) {
    EXPECT_EQ(st, ios::kFileExists);
    EXPECT_FALSE(fc->io.is_open(12));
    EXPECT_EQ(err, planted.refusal("BURMET") + "\n");
  } else {
    ASSERT_EQ(st, 0);
    EXPECT_EQ(err, "");
    platform::UnitInfo info;
    ASSERT_EQ(fc->io.inquire_unit(12, info), 0);
    EXPECT_EQ(info.path, planted.new_file());
    frame::CLOSEQ(*fc, 12, st);
  }
  planted.expect_left();
}

INSTANTIATE_TEST_SUITE_P(Standing, FileUnitsNewOver,
                         testing::Combine(testing::Range(0, kNewOpeners),
                                          testing::ValuesIn(testsupport::kStandingCases)),
                         [](const auto& i) {
                           return std::string(std::get<1>(i.param).label) + "_" +
                                  std::to_string(std::get<0>(i.param));
                         });

TEST_F(FileUnitsTest, NewGives601WhenTheOldFileCannotBeMovedAside) {
  testsupport::write_file(dir.file("X.LIS"), "keep me\n");
  std::filesystem::create_directory(dir.file("X.LIS.bak"));
  testsupport::write_file(dir.file("X.LIS.bak/inside"), "x");
  std::int32_t st = 0;
  frame::OPNSEQ(*fc, 12, d(), "X", ".LIS", "NEW", "FORMATTED", st);
  EXPECT_EQ(st, ios::kFileExists);
  frame::OPNDIR(*fc, 13, d(), "X", ".LIS", "NEW", 64, "UNFORMATTED", st);
  EXPECT_EQ(st, ios::kFileExists);
  EXPECT_FALSE(fc->io.is_open(12));
  EXPECT_FALSE(fc->io.is_open(13));
  EXPECT_EQ(testsupport::read_file(dir.file("X.LIS")), "keep me\n");
}

struct WordCase {
  const char* status;
  const char* form;
  std::int32_t want;
};
class OPNSEQTest : public FileUnitsTest, public testing::WithParamInterface<WordCase> {};
TEST_P(OPNSEQTest, UnknownWordsOpenNothing) {
  std::int32_t st = -7;
  frame::OPNSEQ(*fc, 12, d(), "W", ".DAT", GetParam().status, GetParam().form, st);
  EXPECT_EQ(st, GetParam().want);
  EXPECT_EQ(fc->io.is_open(12), st == 0);
  EXPECT_EQ(testsupport::file_exists(dir.file("W.DAT")), st == 0);
}
INSTANTIATE_TEST_SUITE_P(Words, OPNSEQTest,
                         testing::Values(WordCase{"NEWW", "FORMATTED", 45}, WordCase{"new", "FORMATTED", 45},
                                         WordCase{"NEW", "FORMATTED=1x", 45}, WordCase{"NEW", "FORMATED", 45},
                                         WordCase{"NEW", " ", 45}, WordCase{"", "FORMATTED", 45},
                                         WordCase{"NEW", "FORMATTED=132", 0}, WordCase{"UNKNOWN", "FORMATTED", 0},
                                         WordCase{"NEW       ", "IEEE-UNFORMATTED", 0},
                                         WordCase{"OLD", "FORMATTED", ios::kFileNotFound}));

TEST_F(FileUnitsTest, FormWordCarriesTheRecordLength) {
  std::int32_t st = -7;
  frame::OPNSEQ(*fc, 12, d(), "SOIL", ".10", "NEW", "UNFORMATTED=1024", st);
  ASSERT_EQ(st, 0);
  platform::UnitInfo info;
  ASSERT_EQ(fc->io.inquire_unit(12, info), 0);
  EXPECT_EQ(info.form, platform::Form::Unformatted);
  EXPECT_EQ(info.access, platform::Access::Sequential);
  EXPECT_EQ(info.record_length, 1024);
  EXPECT_EQ(info.path, d() + "SOIL.10");
  frame::OPNSEQ(*fc, 13, d(), "IEEE", ".BIN", "NEW", "IEEE-UNFORMATTED", st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fc->io.inquire_unit(13, info), 0);
  EXPECT_EQ(info.form, platform::Form::Unformatted);
}

TEST_F(FileUnitsTest, OverlongPathGives43AndNoFile) {
  const std::string long_dir = d() + std::string(300, 'D') + "/";
  std::int32_t st = 0;
  frame::OPNSEQ(*fc, 12, long_dir, "X", ".LIS", "NEW", "FORMATTED", st);
  EXPECT_EQ(st, ios::kFileNameError);
  frame::OPNFMT(*fc, 12, long_dir, "X", ".LIS", "UNKNOWN", st);
  EXPECT_EQ(st, ios::kFileNameError);
  frame::OPNDIR(*fc, 13, long_dir, "X", ".DAT", "NEW", 64, "UNFORMATTED", st);
  EXPECT_EQ(st, ios::kFileNameError);
  // The cut path would have been an existing directory plus a prefix of the long name: nothing was made.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_FALSE(fc->io.is_open(12));
  EXPECT_FALSE(fc->io.is_open(13));
}

TEST_F(FileUnitsTest, StatusWordsOfTheOpeners) {
  testsupport::write_file(dir.file("T.JXT"), "line 1\nline 2\n");
  std::int32_t st = -7;
  frame::OPENRF(*fc, 20, d(), "T", ".JXT", "OLD", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(fc->io.write_line(20, "x"), ios::kWriteToReadOnly);  // interface files open read-only
  frame::CLOSRF(*fc, 20, st);
  ASSERT_EQ(st, 0);

  frame::OPNSEQ(*fc, 21, d(), "T", ".JXT", "APPEND", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(fc->io.write_line(21, "line 3"), 0);
  frame::CLOSEQ(*fc, 21, st);
  EXPECT_EQ(testsupport::read_file(dir.file("T.JXT")), "line 1\nline 2\nline 3\n");

  frame::OPNSEQ(*fc, 22, "/nowhere/", "A", ".TMP", "SCRATCH", "FORMATTED", st);  // the path is not used
  ASSERT_EQ(st, 0);
  frame::OPNSEQ(*fc, 23, "/nowhere/", "A", ".TMP", "SCRATCH", "FORMATTED", st);
  ASSERT_EQ(st, 0);
  platform::UnitInfo a, b;
  fc->io.inquire_unit(22, a);
  fc->io.inquire_unit(23, b);
  EXPECT_TRUE(a.scratch);
  EXPECT_NE(a.path, b.path);

  frame::CLOSEQ(*fc, 77, st);  // a unit that is not open
  EXPECT_EQ(st, 0);
  frame::OPNSEQ(*fc, 22, d(), "T", ".JXT", "OLD", "FORMATTED", st);
  EXPECT_EQ(st, ios::kUnitAlreadyOpen);
}

TEST_F(FileUnitsTest, RENBAKStatuses) {
  std::int32_t st = 0;
  frame::RENBAK(dir.file("NONE"), dir.file("NONE.bak"), st);
  EXPECT_EQ(st, frame::kRenbakNoFile);
  frame::RENBAK(std::string(256, 'N'), "B", st);
  EXPECT_EQ(st, frame::kRenbakNameTooLong);
  testsupport::write_file(dir.file("F"), "new");
  testsupport::write_file(dir.file("F.bak"), "older");
  frame::RENBAK(dir.file("F") + "   ", dir.file("F.bak"), st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(testsupport::read_file(dir.file("F.bak")), "new");
  EXPECT_FALSE(testsupport::file_exists(dir.file("F")));
}

// ---- direct access -------------------------------------------------------------------------------------

class DIRRECTest : public FileUnitsTest {
 protected:
  void SetUp() override {
    std::int32_t st = -7;
    frame::OPNDIR(*fc, 30, d(), "D", ".DAT", "NEW", 64, "UNFORMATTED", st);
    ASSERT_EQ(st, 0);
  }
  std::vector<std::byte> words(std::size_t n, std::uint8_t fill) { return std::vector<std::byte>(4 * n, std::byte{fill}); }
};

TEST_F(DIRRECTest, RecordsOf64Words) {
  platform::UnitInfo info;
  ASSERT_EQ(fc->io.inquire_unit(30, info), 0);
  EXPECT_EQ(info.record_length, 256);
  std::int32_t st = -7;
  auto one = words(64, 1), three = words(64, 3), back = words(64, 9);
  frame::DIRREC(*fc, 'W', 30, 1, one, 64, st);
  ASSERT_EQ(st, 0);
  frame::DIRREC(*fc, 'W', 30, 3, three, 64, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(std::filesystem::file_size(dir.file("D.DAT")), 768u);
  frame::DIRREC(*fc, 'R', 30, 2, back, 64, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(back, words(64, 0));
  frame::DIRREC(*fc, 'R', 30, 5, back, 64, st);
  EXPECT_EQ(st, frame::kDirrecEndOfFile);
  for (const char mode : {'X', 'w', ' '}) {
    frame::DIRREC(*fc, mode, 30, 2, one, 64, st);
    EXPECT_EQ(st, frame::kDirrecBadMode);
  }
  frame::DIRREC(*fc, 'R', 30, 2, back, 64, st);
  EXPECT_EQ(back, words(64, 0));  // the bad modes moved nothing
  frame::DIRREC(*fc, 'W', 30, 2, one, 0, st);  // a length below 1 moves nothing
  EXPECT_EQ(st, 0);
  frame::DIRREC(*fc, 'R', 30, 2, back, 64, st);
  EXPECT_EQ(back, words(64, 0));
}

TEST_F(DIRRECTest, OverlongTransferAndRecordZeroMoveNothing) {
  std::int32_t st = -7;
  auto one = words(64, 1), two = words(64, 2), big = words(65, 7), back = words(65, 9);
  frame::DIRREC(*fc, 'W', 30, 1, one, 64, st);
  frame::DIRREC(*fc, 'W', 30, 2, two, 64, st);
  ASSERT_EQ(st, 0);
  frame::DIRREC(*fc, 'W', 30, 1, big, 65, st);
  EXPECT_EQ(st, ios::kOutputOverflowsRecord);
  frame::DIRREC(*fc, 'R', 30, 1, back, 65, st);
  EXPECT_EQ(st, ios::kOutputOverflowsRecord);
  frame::DIRREC(*fc, 'W', 30, 0, one, 64, st);
  EXPECT_EQ(st, ios::kRecordNumberOutsideRange);
  frame::DIRREC(*fc, 'R', 30, -3, back, 64, st);
  EXPECT_EQ(st, ios::kRecordNumberOutsideRange);
  frame::DIRREC(*fc, 'R', 30, 2, back, 64, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(std::vector<std::byte>(back.begin(), back.begin() + 256), two);  // the next record is intact
  frame::DIRREC(*fc, 'R', 30, 1, back, 64, st);
  EXPECT_EQ(std::vector<std::byte>(back.begin(), back.begin() + 256), one);
  EXPECT_EQ(std::filesystem::file_size(dir.file("D.DAT")), 512u);
}

TEST_F(DIRRECTest, RecordPastByteTwoToThe31) {
  const std::int32_t record = (1 << 23) + 2;  // 256-byte records: starts at byte 2^31 + 256
  std::vector<std::byte> data(256), back(256);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::byte>(i);
  std::int32_t st = -7;
  frame::DIRREC(*fc, 'W', 30, record, data, 64, st);
  ASSERT_EQ(st, 0);
  frame::DIRREC(*fc, 'R', 30, record, back, 64, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(back, data);
  frame::DIRREC(*fc, 'R', 30, record - 1, back, 64, st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(back, std::vector<std::byte>(256));
}

// ---- heap blocks as offsets ----------------------------------------------------------------------------

TEST(AllocOffset, BlockWordsRoundTripThroughTheBase) {
  frame::OffsetArea base(100);
  std::int64_t off1 = -1, off2 = -1;
  frame::AllocOffset(8 * 50 + 3, base, off1);  // 51 words
  frame::AllocOffset(80, base, off2);
  ASSERT_GT(off1, 0);
  ASSERT_GT(off2, 0);
  EXPECT_EQ(off1 % 8, 0);
  EXPECT_EQ(off2 % 8, 0);
  EXPECT_GE(off1, 8 * 100);           // beyond the base's own words
  EXPECT_GE(off2, off1 + 8 * 51);     // the blocks do not overlap
  const std::int64_t first1 = off1 / 8 + 1, last1 = off1 / 8 + 51;
  base.word(100) = 11;
  base.word(first1) = 21;
  base.word(last1) = 22;
  base.word(off2 / 8 + 10) = 31;
  EXPECT_EQ(base.word(100), 11);
  EXPECT_EQ(base.word(first1), 21);
  EXPECT_EQ(base.word(last1), 22);
  EXPECT_EQ(base.word(off2 / 8 + 10), 31);
  EXPECT_EQ(base.word(off2 / 8 + 1), 0);  // a fresh block reads zeros
  frame::FreeOffset(base, off1);
  EXPECT_EQ(off1, 0);
  EXPECT_EQ(base.block_count(), 1u);
  EXPECT_EQ(base.word(off2 / 8 + 10), 31);
}

TEST(AllocOffset, ImpossibleSizesGiveZero) {
  frame::OffsetArea base(10);
  for (const std::int64_t bytes : {std::int64_t{0}, std::int64_t{-8}, INT64_MAX, INT64_MAX / 2, std::int64_t{1} << 60}) {
    std::int64_t off = -1;
    frame::AllocOffset(bytes, base, off);
    EXPECT_EQ(off, 0) << bytes;
  }
  EXPECT_EQ(base.block_count(), 0u);
}

// A run of words is one span when it lies inside the area's own words or inside one block; a run that
// crosses from the area into a block, or past either's end, is refused with the internal error.
TEST(OffsetAreaSpan, OneSpanInsideTheAreaOrOneBlockOnly) {
  frame::OffsetArea base(100);
  std::int64_t off = -1;
  frame::AllocOffset(8 * 40, base, off);
  ASSERT_GT(off, 0);
  const std::int64_t first = off / 8 + 1;  // the block's words: first .. first + 39
  base.word(99) = 7;
  base.word(first + 5) = 9;
  struct SpanCase {
    std::int64_t from, count;
    bool refused;
  };
  for (const SpanCase c : {SpanCase{1, 100, false}, SpanCase{99, 2, false}, SpanCase{first, 40, false},
                           SpanCase{first + 5, 1, false}, SpanCase{5, 0, false}, SpanCase{99, 3, true},
                           SpanCase{100, first - 99, true}, SpanCase{first + 1, 40, true}, SpanCase{0, 1, true},
                           SpanCase{first + 40, 1, true}}) {
    SCOPED_TRACE(std::to_string(c.from) + " x " + std::to_string(c.count));
    if (c.refused) {
      EXPECT_THROW((void)base.span(c.from, c.count), platform::ProgramEnd);
      continue;
    }
    const std::span<std::int64_t> s = base.span(c.from, c.count);
    ASSERT_EQ(s.size(), static_cast<std::size_t>(c.count));
    // The span is the words themselves: a write through it is seen word by word.
    for (std::int64_t k = 0; k < c.count; ++k) {
      s[static_cast<std::size_t>(k)] = 1000 + k;
      EXPECT_EQ(base.word(c.from + k), 1000 + k);
    }
  }
}

// clear(first, count) leaves exactly words first .. first+count-1 zero, in a small area (cleared in place),
// in a mapped one below a large unit (whole small pages given back) and in a large one (whole units given
// back), for runs that begin and end inside a page, on a page boundary, or cover a whole large unit, and
// for runs to the area's last word from below, at and above the start of its last unit; in an area whose
// words are mostly zero already (every 301st set) as well as in a full one. A run in a block is cleared
// too, and one that leaves the area's own words is refused as span() refuses it. The words take new
// values afterwards.
TEST(OffsetAreaClear, ClearsExactlyTheRunAndKeepsEveryOtherWord) {
  struct ClearCase {
    std::size_t words;
    std::int64_t first, count;
  };
  constexpr std::int64_t kPage = 512;     // words of a 4 KiB page
  constexpr std::int64_t kUnit = 262144;  // words of a 2 MiB unit
  for (const ClearCase c :
       {ClearCase{100, 2, 99}, ClearCase{100, 40, 1}, ClearCase{100, 7, 0}, ClearCase{1000001, 2, 1000000},
        ClearCase{1000001, 3, 10}, ClearCase{1000001, kPage - 3, 2 * kPage + 7},
        ClearCase{1000001, kPage + 1, kPage}, ClearCase{1000001, kUnit - 5, kUnit + 11},
        ClearCase{1000001, 999000, 1002}, ClearCase{1000001, 3 * kUnit + 1, 1000001 - 3 * kUnit},
        ClearCase{1000001, 3 * kUnit, 1000002 - 3 * kUnit}, ClearCase{1000001, 3 * kUnit + 2, 1000000 - 3 * kUnit},
        ClearCase{100000, 2, 99999}, ClearCase{100000, 3, 10}, ClearCase{100000, kPage - 3, 2 * kPage + 7},
        ClearCase{100000, kPage + 1, kPage}, ClearCase{100000, 99000, 1001}, ClearCase{100000, 99000, 1000},
        ClearCase{40001, 2, 40000}}) {
    for (const std::int64_t every : {1, 301}) {
      SCOPED_TRACE(std::to_string(c.words) + ": " + std::to_string(c.first) + " x " + std::to_string(c.count) +
                   " every " + std::to_string(every));
      frame::OffsetArea area(c.words);
      const auto size = static_cast<std::int64_t>(c.words);
      const auto mark = [every](std::int64_t i) { return i % every == 0 || i == 1 ? 7 * i + 1 : 0; };
      for (std::int64_t i = 1; i <= size; ++i) area.word(i) = mark(i);
      area.clear(c.first, c.count);
      std::int64_t wrong = 0, first_wrong = 0;
      for (std::int64_t i = 1; i <= size; ++i) {
        const bool inside = i >= c.first && i < c.first + c.count;
        if (area.word(i) != (inside ? 0 : mark(i)) && wrong++ == 0) first_wrong = i;
      }
      EXPECT_EQ(wrong, 0) << "first wrong word " << first_wrong;
      for (std::int64_t i = 1; i <= size; i += 97) area.word(i) = -i;
      for (std::int64_t i = 1; i <= size; i += 97) ASSERT_EQ(area.word(i), -i);
    }
  }

  frame::OffsetArea base(100);
  std::int64_t off = -1;
  frame::AllocOffset(8 * 40, base, off);
  ASSERT_GT(off, 0);
  const std::int64_t first = off / 8 + 1;
  for (std::int64_t k = 0; k < 40; ++k) base.word(first + k) = 5;
  base.word(100) = 3;
  base.clear(first + 1, 38);
  EXPECT_EQ(base.word(first), 5);
  EXPECT_EQ(base.word(first + 1), 0);
  EXPECT_EQ(base.word(first + 38), 0);
  EXPECT_EQ(base.word(first + 39), 5);
  EXPECT_THROW(base.clear(99, 3), platform::ProgramEnd);
  EXPECT_EQ(base.word(100), 3);
}

}  // namespace
