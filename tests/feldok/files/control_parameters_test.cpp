#include "feldok/files/control_parameters.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/feldok/files/library_fixture.hpp"

namespace {

using Lines = std::vector<std::string>;
using feldok::kGetParameter;
using feldok::kSetParameter;

class IGVR00Test : public testsupport::LibraryFixture {
 protected:
  std::int64_t get(std::string_view name) {
    std::int64_t value = -424242;
    feldok::IGVR00(fs, name, value, kGetParameter);
    return value;
  }
  void set(std::string_view name, std::int64_t value) { feldok::IGVR00(fs, name, value, kSetParameter); }
};

// ---- getting ------------------------------------------------------------------------------------------

struct Initial {
  std::string_view name;
  std::int64_t value;
};
class IGVR00InitialTest : public IGVR00Test, public testing::WithParamInterface<Initial> {};

// Every name gets its starting value (logicals as 1 / 0), silently.
TEST_P(IGVR00InitialTest, GetsTheStartingValue) {
  fs.IW = kPrintUnit;
  const Initial c = GetParam();
  EXPECT_EQ(get(c.name), c.name == "IW" ? kPrintUnit : c.value);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(fs.IERR, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IGVR00InitialTest,
    testing::Values(Initial{"IERR", 0}, Initial{"IW", 6}, Initial{"MAXSUB", 36}, Initial{"NWORK", 1000000},
                    Initial{"NIWORK", 1000000}, Initial{"IPSW01", 0}, Initial{"IPSW09", 0}, Initial{"IPSWCD", 0},
                    Initial{"IPSWMD", 0}, Initial{"IPSWAL", 0}, Initial{"IPSWSA", 0}, Initial{"LENGT", 1000000},
                    Initial{"NWR", 1024}, Initial{"NMDF", 0}, Initial{"NSF", 0}, Initial{"NCDF", 0},
                    Initial{"NCDA", 0}, Initial{"NWS", 64}, Initial{"NIPRL", 1}, Initial{"LENEXT", 0},
                    Initial{"NBYIN", 8}, Initial{"LMASY", 0}, Initial{"LASY", 0}, Initial{"LZERO", 1},
                    Initial{"IZERO", 0}, Initial{"DIRTRA", 16000}, Initial{"FSAVE", 0}, Initial{"NSPI", 2},
                    Initial{"MEMA", 0}, Initial{"MEMH", 0}, Initial{"MEMR", 0}, Initial{"MEMP", 0},
                    Initial{"MEMV", 0}),
    [](const testing::TestParamInfo<Initial>& info) { return std::string(info.param.name); });

// The counts read are those of the file area's packets and GVRCTL's NCDA.
TEST_F(IGVR00Test, CountsComeFromTheFileAreaAndTheControlArea) {
  fs.area = {3, 2, 1};
  fs.NMDF = 9;
  fs.NCDA = 50;
  EXPECT_EQ(get("NMDF"), 3);
  EXPECT_EQ(get("NSF"), 2);
  EXPECT_EQ(get("NCDF"), 1);
  EXPECT_EQ(get("NCDA"), 50);
}

// Blank-padded and with regard to letter case.
TEST_F(IGVR00Test, NamesAreBlankPaddedAndCaseSensitive) {
  fs.MAXSUB = 48;
  EXPECT_EQ(get("MAXSUB  "), 48);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(get("maxsub"), -424242);
  EXPECT_EQ(get(" MAXSUB"), -424242);
  EXPECT_EQ(lines(), (Lines{"", "     Parameter name not recognized :maxsub", "", "",
                            " *** ERROR return from IGVR00 ***", "", "     Parameter name not recognized : MAXSUB",
                            "", "", " *** ERROR return from IGVR00 ***"}));
}

// An unknown name is refused on get and on set without touching IERR or the caller's value.
TEST_F(IGVR00Test, UnknownNameIsRefusedAndKeepsIERR) {
  fs.IERR = -3;
  EXPECT_EQ(get("NOSUCH"), -424242);
  std::int64_t value = 5;
  feldok::IGVR00(fs, "NOSUCH", value, kSetParameter);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(fs.IERR, -3);
  EXPECT_EQ(lines(), (Lines{"", "     Parameter name not recognized :NOSUCH", "", "",
                            " *** ERROR return from IGVR00 ***", "", "     Not allowed to change parameter: NOSUCH",
                            "", "", " *** ERROR return from IGVR00 ***"}));
}

// "IPSW" names that are no switch are ignored without a line, for get and set alike.
TEST_F(IGVR00Test, UnknownSwitchNamesAreIgnoredSilently) {
  EXPECT_EQ(get("IPSW10"), -424242);
  EXPECT_EQ(get("IPSW"), -424242);
  set("IPSW10", 7);
  set("IPSWXY", 7);
  EXPECT_TRUE(lines().empty());
  EXPECT_EQ(fs.IERR, 0);
  for (std::string_view name : {"IPSW01", "IPSW02", "IPSW03", "IPSW04", "IPSW05", "IPSW06", "IPSW07", "IPSW08",
                                "IPSW09", "IPSWCD", "IPSWMD", "IPSWAL", "IPSWSA"}) {
    EXPECT_EQ(get(name), 0) << name;
  }
}

// ---- setting ------------------------------------------------------------------------------------------

struct Confirmation {
  std::string_view name;
  std::int64_t value;
  std::string_view line;
};
class IGVR00ConfirmationTest : public IGVR00Test, public testing::WithParamInterface<Confirmation> {};

// Each confirmation line, whatever the print switches (all silenced here).
TEST_P(IGVR00ConfirmationTest, SetPrintsItsLine) {
  const Confirmation c = GetParam();
  fs.IPSWAL = fs.IPSWMD = fs.IPSWCD = fs.IPSWSA = fs.IPSW01 = -1;
  fs.IZERO = 7;
  set(c.name, c.value);
  EXPECT_EQ(lines(), Lines{std::string(c.line)});
  EXPECT_EQ(get(c.name), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Names, IGVR00ConfirmationTest,
    testing::Values(
        Confirmation{"IERR", -5, "     Error Flag:        IERR = -5"},
        Confirmation{"MAXSUB", 48, "     Submatrix size:    MAXSUB =    48"},
        Confirmation{"NWORK", 2500000, "     Real work area:    NWORK  = 2500000"},
        Confirmation{"NIWORK", 750000, "     Integer work area: NIWORK =  750000"},
        Confirmation{"LENGT", 123456789012, "     Buffer area:       LENGT  =123456789012"},
        Confirmation{"NWR", 2048, "     Buffer size:       NWR    =  2048"},
        Confirmation{"LENEXT", 134217728, "     Extended buffer:   LENEXT =   134217728 Numbers    1.00 GB"},
        // Single precision: 134888817 words are 134888816 as a single-precision number, just below 1.005 GB
        // (worked out exactly they would show 1.01).
        Confirmation{"LENEXT", 134888817, "     Extended buffer:   LENEXT =   134888817 Numbers    1.00 GB"},
        Confirmation{"LENEXT", 0, "     Extended buffer:   LENEXT =           0 Numbers    0.00 GB"},
        Confirmation{"LZERO", 0, "     Files Not cleared: LZERO  =       F"},
        Confirmation{"LZERO", 1, "     Zeroing of files:  IZERO  =     7"},
        Confirmation{"DIRTRA", 8000, "     Direct transfer:   IDRTRA =  8000"}),
    [](const testing::TestParamInfo<Confirmation>& info) {
      return std::string(info.param.name) + std::to_string(info.index);
    });

// IW's line goes to the new print unit, and nothing to the old one.
TEST_F(IGVR00Test, PrintUnitLineIsWrittenOnTheNewUnit) {
  open_print_file(28, "NEW.LIS");
  set("IW", 28);
  EXPECT_EQ(fs.IW, 28);
  EXPECT_TRUE(lines(kPrintUnit).empty());
  EXPECT_EQ(lines(28), Lines{"     Print unit:        IW     =    28"});
}

// The other parameters are set without a line.
TEST_F(IGVR00Test, OtherParametersAreSetSilently) {
  const std::vector<std::string_view> names{"IPSW01", "IPSW05", "IPSWCD", "IPSWMD", "IPSWSA", "NWS",
                                            "NIPRL",  "NBYIN",  "IZERO",  "FSAVE",  "NSPI",   "MEMA",
                                            "MEMH",   "MEMR",   "MEMP",   "MEMV"};
  std::int64_t v = 11;
  for (std::string_view name : names) set(name, v++);
  set("LMASY", 1);
  set("LASY", 1);
  EXPECT_TRUE(lines().empty());
  v = 11;
  for (std::string_view name : names) EXPECT_EQ(get(name), v++) << name;
  EXPECT_TRUE(fs.LMASY);
  EXPECT_EQ(get("LASY"), 1);
  EXPECT_EQ(fs.IPSW05, 12);
  EXPECT_EQ(fs.NSPI, 21);
}

// A logical takes only 1 or 0; any other value leaves it as it was, silently.
TEST_F(IGVR00Test, LogicalsTakeOnlyOneOrZero) {
  set("LMASY", 5);
  EXPECT_FALSE(fs.LMASY);
  set("LZERO", -1);
  EXPECT_TRUE(fs.LZERO);
  EXPECT_EQ(get("LZERO"), 1);
  EXPECT_TRUE(lines().empty());
  set("LZERO", 0);
  EXPECT_FALSE(fs.LZERO);
  EXPECT_EQ(get("LZERO"), 0);
}

// The counts that only the system start sets are refused, and IERR stays as it was.
TEST_F(IGVR00Test, CountsCannotBeSet) {
  fs.IERR = 2;
  for (std::string_view name : {"NMDF", "NSF", "NCDF", "NCDA"}) set(name, 5);
  EXPECT_EQ(fs.area.NMDF, 0);
  EXPECT_EQ(fs.area.NSF, 0);
  EXPECT_EQ(fs.area.NCDF, 0);
  EXPECT_EQ(fs.NCDA, 0);
  EXPECT_EQ(fs.IERR, 2);
  Lines want;
  for (std::string_view name : {"NMDF", "NSF", "NCDF", "NCDA"}) {
    for (const std::string& line :
         {std::string(), "     Not allowed to change parameter: " + std::string(name), std::string(), std::string(),
          std::string(" *** ERROR return from IGVR00 ***")}) {
      want.push_back(line);
    }
  }
  EXPECT_EQ(lines(), want);
}

TEST_F(IGVR00Test, UnknownOptionPrintsItsLineAndChangesNothing) {
  std::int64_t value = 99;
  feldok::IGVR00(fs, "MAXSUB", value, 3);
  feldok::IGVR00(fs, "MAXSUB", value, -123456789);
  EXPECT_EQ(value, 99);
  EXPECT_EQ(fs.MAXSUB, 36);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(lines(), (Lines{"", "     Option value not recognized :         3", "",
                            "     Option value not recognized :-123456789"}));
}

// With IPSWAL above 2 on entry the call is traced in; with IPSWAL above 2 after it, traced out. A
// refusal returns before the way out.
TEST_F(IGVR00Test, TraceFollowsIPSWAL) {
  set("IPSWAL", 3);  // above 2 only after the call
  set("NWR", 4096);
  set("IPSWAL", 0);  // above 2 only before it
  fs.IPSWAL = 3;
  EXPECT_EQ(get("NSF"), 0);
  set("NSF", 1);
  EXPECT_EQ(lines(), (Lines{
                         "     Leaving IGVR00: CPAR=IPSWAL IPAR=         3 IOP=   1",
                         "",
                         "     Entering IGVR00: CPAR=NWR IPAR=      4096 IOP=   1",
                         "     Buffer size:       NWR    =  4096",
                         "     Leaving IGVR00: CPAR=NWR IPAR=      4096 IOP=   1",
                         "",
                         "     Entering IGVR00: CPAR=IPSWAL IPAR=         0 IOP=   1",
                         "",
                         "     Entering IGVR00: CPAR=NSF IPAR=   -424242 IOP=   2",
                         "     Leaving IGVR00: CPAR=NSF IPAR=         0 IOP=   2",
                         "",
                         "     Entering IGVR00: CPAR=NSF IPAR=         1 IOP=   1",
                         "",
                         "     Not allowed to change parameter: NSF",
                         "",
                         "",
                         " *** ERROR return from IGVR00 ***",
                     }));
}

// A confirmation that cannot be written leaves the error flag set; an error already there stays.
TEST_F(IGVR00Test, FailedConfirmationSetsIERR) {
  fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
  set("NWR", 2048);
  EXPECT_EQ(fs.NWR, 2048);
  EXPECT_EQ(fs.IERR, feldok::kPrintFailed);
  fs.IERR = -9;
  fc.io.fail_after(platform::IoOp::Write, 1, EIO);
  set("MAXSUB", 40);
  EXPECT_EQ(fs.IERR, -9);
  // A print unit that is not open fails likewise.
  fs.IERR = 0;
  set("IW", 77);
  EXPECT_EQ(fs.IERR, feldok::kPrintFailed);
}

}  // namespace
