#include "frame/config.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "frame/stores.hpp"
#include "platform/iostat.hpp"
#include "platform/sysinfo.hpp"
#include "tests/support/test_support.hpp"

namespace {

using frame::FrameContext;

// A machine with fixed answers.
class FixedSystem : public platform::SystemInfo {
 public:
  std::map<std::string, std::string> envs;
  std::string host = "PC7";
  std::string mach = "x86_64";
  std::string release = "6.1.0-18-amd64";
  std::vector<std::array<std::uint8_t, 6>> adapters;
  platform::LocalTime now{2011, 4, 27, 13, 5, 9};

  std::string user_name() const override { return "tester"; }
  std::int32_t process_id() const override { return 4242; }
  std::optional<std::string> env(std::string_view name) const override {
    const auto it = envs.find(std::string(name));
    if (it == envs.end()) return std::nullopt;
    return it->second;
  }
  std::string host_name() const override { return host; }
  std::string machine() const override { return mach; }
  std::string kernel_release() const override { return release; }
  std::vector<std::array<std::uint8_t, 6>> adapter_addresses() const override { return adapters; }
  platform::LocalTime local_time() const override { return now; }
  double monotonic_seconds() const override { return 0.0; }
};

// A run in a fresh working directory, with its own config home and home directory.
class ConfigRun : public testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(xdg());
    std::filesystem::create_directories(tmp.file("home"));
    std::filesystem::create_directories(tmp.file("work"));
    sys.envs["XDG_CONFIG_HOME"] = xdg();
    sys.envs["HOME"] = tmp.file("home");
    cd = std::make_unique<testsupport::ChangeDir>(tmp.file("work"));
    fc = std::make_unique<FrameContext>();
    fc->sys = &sys;
    std::array<char, 20> name{};
    platform::assign_text(name, "TERLAN");
    frame::PRGNAM(*fc, "PUT", name);
  }
  void TearDown() override {
    fc.reset();
    cd.reset();
  }
  std::string xdg() const { return tmp.file("xdg"); }
  // An installation directory whose etc/lconfig.cfg holds the records given; named by belskarn.ini.
  std::string install(const std::string& records) {
    const std::string home = tmp.file("inst");
    std::filesystem::create_directories(home + "/etc");
    testsupport::write_file(home + "/etc/lconfig.cfg", records);
    testsupport::write_file(xdg() + "/belskarn.ini", "[General]\nBELSKARN_HOME=" + home + "\n");
    return home;
  }
  std::int32_t read(const std::string& program = "TERLAN    ") {
    std::int32_t status = 99;
    frame::CFGRED(*fc, 99, program, status);
    return status;
  }
  std::vector<std::string> get(std::string_view op, std::string_view key, std::int32_t capacity, std::size_t len,
                               std::int32_t& count) {
    std::string values(static_cast<std::size_t>(capacity) * len, '?');
    frame::CFGGET(*fc, op, key, std::span<char>(values), capacity, count);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < capacity; ++i)
      out.push_back(platform::trimmed(std::string_view(values).substr(static_cast<std::size_t>(i) * len, len)));
    return out;
  }
  std::vector<std::string> table() const {
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < fc->cfgtab.NLINES; ++i) out.push_back(fc->cfgtab.LINES[i].trimmed());
    return out;
  }
  std::vector<std::string> notes() const {
    std::vector<std::string> out;
    for (const auto& l : fc->tagbuf.lines)
      if (l.tag == "CFGFIL") out.push_back(l.text.trimmed());
    return out;
  }

  testsupport::TempDir tmp;
  FixedSystem sys;
  std::unique_ptr<testsupport::ChangeDir> cd;
  std::unique_ptr<FrameContext> fc;
};

// ---- CFGRED ------------------------------------------------------------------------------------------

TEST_F(ConfigRun, CFGREDGetStatusTellsWhetherItHasRun) {
  std::int32_t status = 0;
  frame::CFGRED(*fc, 99, "GET-STATUS", status);
  EXPECT_EQ(status, -1);
  read();
  frame::CFGRED(*fc, 99, "GET-STATUS", status);
  EXPECT_EQ(status, 1);
}

TEST_F(ConfigRun, CFGREDReadsTheTestInstallation) {
  const std::string home = install(
      "  INSTALLATION ACME\n  LETTER-CASE UPPER\n  MSIZE-TERLAN 4000000\n  CONFIG-OPTIONS  PRINT\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"INSTALLATION ACME", "LETTER-CASE UPPER", "MSIZE-TERLAN 4000000",
                                               "CONFIG-OPTIONS  PRINT"}));
  const std::string path = home + "/etc/lconfig.cfg";
  EXPECT_EQ(notes(), std::vector<std::string>{" Configuration file opened: " + path});
  EXPECT_EQ(frame::MEMSIZ(*fc, ""), 4000000);
  EXPECT_EQ(frame::LETCAS(*fc), -1);

  const auto dbg = testsupport::read_lines(tmp.file("work/config.dbg"));
  ASSERT_EQ(dbg.size(), 7u);
  EXPECT_EQ(dbg[0], " Private directory: " + xdg() + "/belskarn.ini");
  EXPECT_EQ(dbg[1], " Config directory : " + home + "/etc/");
  EXPECT_EQ(dbg[2], " No of lines      :          4");
  EXPECT_EQ(dbg[3], "     INSTALLATION ACME");

  std::array<char, 50> inst{};
  std::array<char, 80> cpu{};
  std::array<char, 80> os{};
  std::int32_t host = 0;
  std::int32_t lc = 0;
  frame::SYSIDT(*fc, inst, cpu, os, host, lc);
  EXPECT_EQ(platform::trimmed(std::string_view(inst.data(), inst.size())), "ACME PC7");
  EXPECT_EQ(lc, -1);
}

TEST_F(ConfigRun, CFGREDIgnoresIniFilesInTheWorkingDirectory) {
  const std::string home = install("  INSTALLATION ACME\n");
  std::filesystem::rename(xdg() + "/belskarn.ini", tmp.file("work/belskarn.ini"));
  EXPECT_LT(read(), 0);
  EXPECT_EQ(fc->cfgtab.NLINES, 0);
  // The first default candidate fails silently; the other two are noted.
  EXPECT_EQ(notes(), (std::vector<std::string>{" Configuration file failed: /opt/quaro//etc/q80conf",
                                                " Configuration file failed: /opt/quaro//etc/q80conf"}));
  std::int32_t count = 0;
  EXPECT_EQ(get("GET", "INSTALLATION", 1, 50, count)[0], ",");
}

TEST_F(ConfigRun, CFGREDTakesTheFileNamedInTheIniFile) {
  testsupport::write_file(tmp.file("my.cfg"), "  INSTALLATION NAMED\n");
  testsupport::write_file(xdg() + "/quaro.ini", "; comment\n[quaro]\n config_file = " + tmp.file("my.cfg") + "\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), std::vector<std::string>{"INSTALLATION NAMED"});
  EXPECT_EQ(notes(), std::vector<std::string>{" Configuration file opened: " + tmp.file("my.cfg")});
  EXPECT_FALSE(testsupport::file_exists(tmp.file("work/config.dbg")));  // no PRINT option
}

TEST_F(ConfigRun, CFGREDUsesTheQ80confOfTheEnvironmentsInstallation) {
  std::filesystem::create_directories(tmp.file("envinst/etc"));
  testsupport::write_file(tmp.file("envinst/etc/q80conf"), "  INSTALLATION ENV\n");
  sys.envs["QUARO_HOME"] = tmp.file("envinst");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), std::vector<std::string>{"INSTALLATION ENV"});
  std::array<char, 80> dir{};
  frame::HOMDIR(*fc, dir);
  EXPECT_EQ(platform::trimmed(std::string_view(dir.data(), dir.size())), tmp.file("envinst"));
}

// An installation directory of exactly `length` characters, named by belskarn.ini.
class ConfigLongHome : public ConfigRun {
 protected:
  std::string long_home(std::size_t length) {
    const std::string base = tmp.path() + "/";
    std::string home = base + std::string(length - base.size(), 'd');
    std::filesystem::create_directories(home + "/etc");
    testsupport::write_file(xdg() + "/belskarn.ini", "[General]\nBELSKARN_HOME=" + home + "\n");
    return home;
  }
  static std::string failed(const std::string& path) {
    return (" Configuration file failed: " + path).substr(0, 132);  // a tagged line holds 132 characters
  }
};

// 240 + "/etc/lconfig.cfg" is 256 characters, one more than a path holds; cut, it would name the file
// "<dir>/etc/lconfig.cf". The candidate is passed over and the next one, which fits, is read.
TEST_F(ConfigLongHome, CFGREDPassesOverACandidateThatDoesNotFitItsField) {
  const std::string home = long_home(240);
  testsupport::write_file(home + "/etc/lconfig.cf", "  INSTALLATION CUT\n");
  testsupport::write_file(home + "/etc/q80conf", "  INSTALLATION Q80\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), std::vector<std::string>{"INSTALLATION Q80"});
  EXPECT_EQ(notes(), std::vector<std::string>{(" Configuration file opened: " + home + "/etc/q80conf").substr(0, 132)});
}

// 248 characters: both installation candidates are too long ("<dir>/etc/lc" is what a cut would open).
TEST_F(ConfigLongHome, CFGREDNeverOpensACutName) {
  const std::string home = long_home(248);
  testsupport::write_file(home + "/etc/lc", "  INSTALLATION CUT\n");
  EXPECT_LT(read(), 0);
  EXPECT_EQ(fc->cfgtab.NLINES, 0);
  EXPECT_EQ(notes(), (std::vector<std::string>{failed(home + "/etc/q80conf"), failed("/opt/quaro//etc/q80conf")}));
}

// The only candidate, named in an ini file, does not fit: the status is the file-name error.
TEST_F(ConfigLongHome, CFGREDGivesTheFileNameErrorForANamedFileThatDoesNotFit) {
  const std::string home = long_home(250);
  const std::string named = home + "/my.cfg";  // 257 characters
  testsupport::write_file(named, "  INSTALLATION NAMED\n");
  testsupport::write_file(named.substr(0, 255), "  INSTALLATION CUT\n");
  testsupport::write_file(xdg() + "/quaro.ini", "[Quaro]\nCONFIG_FILE=" + named + "\n");
  EXPECT_EQ(read(), -platform::iostat::kFileNameError);
  EXPECT_EQ(fc->cfgtab.NLINES, 0);
  EXPECT_EQ(notes(), std::vector<std::string>{failed(named)});
}

struct FilterCase {
  std::string records;
  std::vector<std::string> kept;
};
class CFGREDFilter : public ConfigRun, public testing::WithParamInterface<FilterCase> {};

TEST_P(CFGREDFilter, KeepsTheLinesThatApply) {
  install(GetParam().records);
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CFGREDFilter,
    testing::Values(
        FilterCase{"  INSTALLATION ACME PLANT\n.  COMMENT\n", {"INSTALLATION ACME PLANT"}},
        // Another program's memory size is dropped with its continuation lines.
        FilterCase{"  MSIZE-WODRIX 5\n    PC7=6\n  MSIZE 7\n", {"MSIZE 7"}},
        FilterCase{"  MSIZE-TERLAN 5\n    PC7=6\n  MSIZE-TRIVEN 8\n",
                   {"MSIZE-TERLAN 5", "  PC7=6", "MSIZE-TRIVEN 8"}},
        FilterCase{"  CONFIG-OPTIONS  READALL\n  MSIZE-WODRIX 5\n",
                   {"CONFIG-OPTIONS  READALL", "MSIZE-WODRIX 5"}},
        // The word starting in column 16 has no blank before it inside columns 16 to 70.
        FilterCase{"  CONFIG-OPTIONS READALL\n  MSIZE-WODRIX 5\n", {"CONFIG-OPTIONS READALL"}},
        // A later option line switches it off again; an option after the line comes too late.
        FilterCase{"  CONFIG-OPTIONS  READALL\n  CONFIG-OPTIONS  NOREADALL\n  MSIZE-WODRIX 5\n",
                   {"CONFIG-OPTIONS  READALL", "CONFIG-OPTIONS  NOREADALL"}},
        FilterCase{"  MSIZE-WODRIX 5\n  CONFIG-OPTIONS  READALL\n", {"CONFIG-OPTIONS  READALL"}},
        // Columns beyond 72 are not part of the line.
        FilterCase{"  " + std::string(70, 'A') + "TAIL\n", {std::string(70, 'A')}}));

TEST_F(ConfigRun, CFGREDFollowsIncludesAfterEachFile) {
  // The include character stands in column 3, the line's first column.
  testsupport::write_file(tmp.file("inc1"), "  FROM-INC1 A\n  @" + tmp.file("inc2") + "\n");
  testsupport::write_file(tmp.file("inc2"), "  FROM-INC2 B\n");
  install("  @" + tmp.file("missing") + "\n  @ " + tmp.file("inc1") + "\n  LAST X\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"@" + tmp.file("missing"), "@ " + tmp.file("inc1"), "LAST X",
                                               "FROM-INC1 A", "@" + tmp.file("inc2"), "FROM-INC2 B"}));
}

TEST_F(ConfigRun, CFGREDStopsASelfIncludingFileAt2000Lines) {
  const std::string home = tmp.file("inst");
  install("  KEY 1\n  @" + home + "/etc/lconfig.cfg\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(fc->cfgtab.NLINES, 2000);
  EXPECT_EQ(table()[1999], "@" + home + "/etc/lconfig.cfg");
}

TEST_F(ConfigRun, CFGREDTurnsTabsAndCarriageReturnsIntoBlanks) {
  install("  KEY\tA\r\n  NEXT B\n");
  EXPECT_EQ(read(), 0);
  EXPECT_EQ(table(), (std::vector<std::string>{"KEY A", "NEXT B"}));
  std::int32_t count = 0;
  EXPECT_EQ(get("GET", "KEY", 2, 10, count), (std::vector<std::string>{"A", ","}));
}

// ---- CFGGET ------------------------------------------------------------------------------------------

TEST_F(ConfigRun, CFGGETGetCountsUpToTheLastValueBeforeTheFill) {
  install("  INSTALLATION ACME PLANT\n  INSTALLATIONS OTHER\n");
  read();
  std::int32_t count = 0;
  const auto v = get("GET", "INSTALLATION", 40, 8, count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(v[0], "ACME");
  EXPECT_EQ(v[1], "PLANT");
  for (std::size_t i = 2; i < 40; ++i) EXPECT_EQ(v[i], ",") << i;
  EXPECT_EQ(get("GET", "MISSING", 3, 8, count), (std::vector<std::string>{",", ",", ","}));
  EXPECT_EQ(count, 0);
}

TEST_F(ConfigRun, CFGGETGetTakesContinuationLinesAndCutsLongWords) {
  install("  LOCAL-ADDRESSES FIRST-LONG-WORD\n    SECOND THIRD\n  OTHER X\n    NOT-MINE\n");
  read();
  std::int32_t count = 0;
  EXPECT_EQ(get("GET", "LOCAL-ADDRESSES", 4, 5, count), (std::vector<std::string>{"FIRST", "SECON", "THIRD", ","}));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(get("GET", "LOCAL-ADDRESSES", 2, 20, count), (std::vector<std::string>{"FIRST-LONG-WORD", "SECOND"}));
  EXPECT_EQ(count, 2);
}

TEST_F(ConfigRun, CFGGETGetTail) {
  install("  PRINTER:LASER ROOM 4\n  QUEUE: FAST LANE\n");
  read();
  std::int32_t count = 0;
  EXPECT_EQ(get("GET-TAIL", "PRINTER", 1, 30, count)[0], "LASER");
  EXPECT_EQ(count, 1);
  std::string tail(30, ' ');
  frame::CFGGET(*fc, "GET-TAIL", "QUEUE", tail, 1, count);
  EXPECT_EQ(platform::trimmed(tail), " FAST LANE");
  EXPECT_EQ(get("GET-TAIL", "NONE", 1, 30, count)[0], ",");
  EXPECT_EQ(get("get-tail", "PRINTER", 1, 30, count)[0], ",");  // operations are compared exactly
}

TEST_F(ConfigRun, CFGGETIdentsGivesTheKeysWithThePrefix) {
  install("  MSIZE 1\n  MSIZE-TERLAN 2\n  OTHER 3\n  MSIZE-TERLAN-GVRBUF 4\n");
  read();
  std::int32_t count = 0;
  EXPECT_EQ(get("IDENTS", "MSIZE-", 3, 20, count),
            (std::vector<std::string>{"MSIZE-TERLAN", "MSIZE-TERLAN-GVRBUF", ","}));
  EXPECT_EQ(count, 2);
}

// ---- LINWRD ------------------------------------------------------------------------------------------

struct LinwrdCase {
  std::string line;
  std::int32_t n;
  std::string word;
};
class LINWRDGet : public testing::TestWithParam<LinwrdCase> {};
TEST_P(LINWRDGet, GivesTheTextAfterTheNthRunOfBlanks) {
  std::string line = GetParam().line;
  line.resize(30, ' ');
  std::string word(8, '?');
  frame::LINWRD("GET", line, GetParam().n, word);
  EXPECT_EQ(platform::trimmed(word), GetParam().word);
}
INSTANTIATE_TEST_SUITE_P(Words, LINWRDGet,
                         testing::Values(LinwrdCase{"KEY A  B", 1, "A"}, LinwrdCase{"KEY A  B", 2, "B"},
                                         LinwrdCase{"KEY A  B", 3, ""}, LinwrdCase{"   X Y", 1, "X"},
                                         LinwrdCase{"KEY A", 0, "KEY"}, LinwrdCase{"KEY LONGERWORD", 1, "LONGERWO"}));

TEST(LINWRD, PutReplacesAWordOrFillsMissingWordsWithCommas) {
  std::string line = "KEY A  B";
  line.resize(30, ' ');
  std::string w = "XY";
  frame::LINWRD("PUT", line, 1, w);
  EXPECT_EQ(platform::trimmed(line), "KEY XY  B");
  frame::LINWRD("PUT", line, 4, w);
  EXPECT_EQ(platform::trimmed(line), "KEY XY  B , XY");
}

// ---- MEMSIZ, NUMINT, NUMVAL --------------------------------------------------------------------------

struct MemsizCase {
  std::string records;
  std::string computer;
  std::string area;
  std::int64_t size;
};
class MEMSIZCases : public ConfigRun, public testing::WithParamInterface<MemsizCase> {};
TEST_P(MEMSIZCases, TakesTheMostSpecificNonZeroSetting) {
  sys.host = GetParam().computer;
  install(GetParam().records);
  read();
  std::int64_t size = -1;
  frame::MEMSIZ(*fc, GetParam().area, size);
  EXPECT_EQ(size, GetParam().size);
}
const std::string kMsize = "  MSIZE 2000000\n  MSIZE-TERLAN 4000000 PC7=9000000\n";
const std::string kMsizeComputerFirst = "  MSIZE 2000000\n  MSIZE-TERLAN PC7=9000000 4000000\n";
INSTANTIATE_TEST_SUITE_P(
    Settings, MEMSIZCases,
    testing::Values(MemsizCase{kMsize, "PC7", "", 9000000}, MemsizCase{kMsize, "PC8", "", 4000000},
                    MemsizCase{kMsize, "pc7", "", 4000000},  // the computer name is compared with case
                    MemsizCase{kMsizeComputerFirst, "PC7", "", 9000000},
                    MemsizCase{kMsizeComputerFirst, "PC8", "", 2000000},
                    MemsizCase{kMsize + "  MSIZE-TERLAN-GVRBUF 123\n", "PC7", "GVRBUF  ", 123},
                    MemsizCase{kMsize + "  MSIZE-TERLAN-GVRBUF 123\n", "PC7", "", 9000000},
                    MemsizCase{"  MSIZE 1.5\n", "PC7", "", 0}, MemsizCase{"", "PC7", "", 0}));

struct NumCase {
  std::string text;
  std::int32_t value;
  std::int32_t error;
};
class NUMINTCases : public testing::TestWithParam<NumCase> {};
TEST_P(NUMINTCases, ReadsAWholeNumber) {
  std::int32_t error = 99;
  EXPECT_EQ(frame::NUMINT(GetParam().text, error), GetParam().value);
  EXPECT_EQ(error, GetParam().error);
}
INSTANTIATE_TEST_SUITE_P(Texts, NUMINTCases,
                         testing::Values(NumCase{"4000000   ", 4000000, 0}, NumCase{"  -12", -12, 0},
                                         NumCase{"1.5", 1, -2}, NumCase{",", 0, -3}, NumCase{"    ", 0, -3},
                                         NumCase{"3E10", 2147483647, -1}, NumCase{"-3E10", -2147483647, -1},
                                         NumCase{"PC7=9000000", 0, 64}, NumCase{"INF1", 0, 64}));

TEST(NUMVAL, ReadsThroughTheDLayout) {
  std::int32_t error = 99;
  EXPECT_DOUBLE_EQ(frame::NUMVAL("2.5D3  ", error), 2500.0);
  EXPECT_EQ(error, 0);
  frame::NUMVAL("1E999", error);  // beyond the range of a real: a conversion error, never inf
  EXPECT_EQ(error, 64);
  frame::NUMVAL("ABC", error);
  EXPECT_EQ(error, -3);
}

// ---- system information --------------------------------------------------------------------------------

struct HostCase {
  std::vector<std::array<std::uint8_t, 6>> adapters;
  std::int32_t number;
};
class HOSTNOCases : public ConfigRun, public testing::WithParamInterface<HostCase> {};
TEST_P(HOSTNOCases, FormsTheNumberFromTheAdapters) {
  sys.adapters = GetParam().adapters;
  std::int32_t n = 0;
  frame::HOSTNO(*fc, n);
  EXPECT_EQ(n, GetParam().number);
  sys.adapters.clear();  // kept for the run
  frame::HOSTNO(*fc, n);
  EXPECT_EQ(n, GetParam().number);
}
using Mac = std::array<std::uint8_t, 6>;
INSTANTIATE_TEST_SUITE_P(
    Adapters, HOSTNOCases,
    testing::Values(HostCase{{Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}}, 1009475149},
                    HostCase{{Mac{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}}, 1573715950},
                    // The last adapter counts when it gives a number; otherwise the first that does.
                    HostCase{{Mac{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}, Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
                             1009475149},
                    HostCase{{Mac{0, 0, 0, 0, 0, 0}, Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                              Mac{0xAA, 0xBB, 0x00, 0x00, 0x00, 0x00}},
                             1009475149},
                    HostCase{{}, 201104}));

struct MachineCase {
  std::string machine;
  std::string type;
};
class CPUTYPCases : public ConfigRun, public testing::WithParamInterface<MachineCase> {};
TEST_P(CPUTYPCases, GivesTheProcessorTypeNumber) {
  sys.mach = GetParam().machine;
  std::array<char, 10> t{};
  frame::CPUTYP(*fc, t);
  EXPECT_EQ(platform::trimmed(std::string_view(t.data(), t.size())), GetParam().type);
}
INSTANTIATE_TEST_SUITE_P(Machines, CPUTYPCases,
                         testing::Values(MachineCase{"x86_64", "8664"}, MachineCase{"i386", "386"},
                                         MachineCase{"i486", "486"}, MachineCase{"i586", "586"},
                                         MachineCase{"i686", "586"}, MachineCase{"aarch64", "0"}));

TEST_F(ConfigRun, OPSYSTGivesTheFirstThreeNumbersOfTheKernelRelease) {
  std::array<char, 40> t{};
  frame::OPSYST(*fc, t);
  EXPECT_EQ(platform::trimmed(std::string_view(t.data(), t.size())), "Linux 6.1 [0]");
  auto fresh = std::make_unique<FrameContext>();
  fresh->sys = &sys;
  sys.release = "5.15";
  frame::OPSYST(*fresh, t);
  EXPECT_EQ(platform::trimmed(std::string_view(t.data(), t.size())), "Linux 5.15 [0]");
}

TEST_F(ConfigRun, SYSIDTWithoutConfigurationShowsCommaAndComputer) {
  read();
  std::array<char, 50> inst{};
  std::array<char, 80> cpu{};
  std::array<char, 80> os{};
  std::int32_t host = 0;
  std::int32_t lc = 0;
  frame::SYSIDT(*fc, inst, cpu, os, host, lc);
  EXPECT_EQ(platform::trimmed(std::string_view(inst.data(), inst.size())), ", PC7");
  EXPECT_EQ(platform::trimmed(std::string_view(cpu.data(), cpu.size())), "8664");
  EXPECT_EQ(host, 201104);
  EXPECT_EQ(lc, 0);
}

TEST_F(ConfigRun, SYSIDTLeavesOutAComputerNameThatDoesNotFit) {
  install("  INSTALLATION " + std::string(48, 'I') + "\n");
  read();
  std::array<char, 50> inst{};
  std::array<char, 80> cpu{};
  std::array<char, 80> os{};
  std::int32_t host = 0;
  std::int32_t lc = 0;
  frame::SYSIDT(*fc, inst, cpu, os, host, lc);
  EXPECT_EQ(platform::trimmed(std::string_view(inst.data(), inst.size())), std::string(48, 'I'));
}

TEST_F(ConfigRun, USRACCGivesTheUserAndABlankAccount) {
  std::array<char, 20> user{};
  std::array<char, 10> account{};
  account.fill('?');
  std::int32_t batch = 7;
  frame::USRACC(*fc, user, account, batch);
  EXPECT_EQ(platform::trimmed(std::string_view(user.data(), user.size())), "tester");
  EXPECT_EQ(platform::trimmed(std::string_view(account.data(), account.size())), "");
  EXPECT_EQ(batch, 0);
}

TEST_F(ConfigRun, INIGETFallsBackToHomeConfigAndGivesBlanksWhenMissing) {
  sys.envs.erase("XDG_CONFIG_HOME");
  std::filesystem::create_directories(tmp.file("home/.config"));
  testsupport::write_file(tmp.file("home/.config/belskarn.ini"), "[Other]\nBELSKARN_HOME=/no\n[GENERAL]\nbelskarn_home = /x/y \n");
  std::array<char, 20> v{};
  frame::INIGET(*fc, "General", "BELSKARN_HOME", "belskarn.ini", v);
  EXPECT_EQ(platform::trimmed(std::string_view(v.data(), v.size())), "/x/y");
  frame::INIGET(*fc, "General", "MISSING", "belskarn.ini", v);
  EXPECT_EQ(platform::trimmed(std::string_view(v.data(), v.size())), "");
  frame::INIGET(*fc, "General", "BELSKARN_HOME", "none.ini", v);
  EXPECT_EQ(platform::trimmed(std::string_view(v.data(), v.size())), "");
  std::array<char, 20> dir{};
  sys.envs["HOME"] = tmp.file("nohome");
  frame::HOMDIR(*fc, dir);
  EXPECT_EQ(platform::trimmed(std::string_view(dir.data(), dir.size())), "/opt/quaro/");
}

}  // namespace
