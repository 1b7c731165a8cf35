// Whole jacket runs that must end as errors: one mutation of the M-file or of the pile model each, the
// texts of its report on the message log, " ERROR EXIT FROM TERLAN" and a non-zero status.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/terlan/interface/superstructure_fixture.hpp"

namespace {

using namespace interfacetest;

struct ErrorCase {
  std::string name;
  MFileForm form = MFileForm::Formatted;
  std::function<void(MFileModel&)> mfile;              // the M-file's mutation (none: as four_supports)
  std::function<void(solvetest::LinearModel&)> model;  // the pile model's
  bool write_mfile = true;
  std::vector<std::string> texts;   // on the message log
  std::vector<std::string> absent;  // not on it
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

std::string errmsg(std::int32_t number, std::int32_t a, std::int32_t b) {
  char buf[80];
  std::snprintf(buf, sizeof buf, " ***** ERROR MESSAGE : %8d%8d%8d   0.000E+00", number, a, b);
  return buf;
}

class JacketErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(JacketErrors, ReportAndErrorExit) {
  const ErrorCase& c = GetParam();
  MFileModel jacket = four_supports();
  if (c.mfile) c.mfile(jacket);
  solvetest::LinearModel m = four_piles();
  if (c.model) c.model(m);
  const Outcome o = run_recorded(m, 1, 0, c.form, c.write_mfile ? &jacket : nullptr);
  EXPECT_NE(o.code, 0) << o.mlg;
  EXPECT_NE(o.code, -9999) << "the run did not end";
  EXPECT_TRUE(contains(o.mlg, "\n ERROR EXIT FROM TERLAN\n")) << o.mlg;
  EXPECT_FALSE(contains(o.mlg, "NORMAL EXIT"));
  for (const std::string& t : c.texts) EXPECT_TRUE(contains(o.mlg, t)) << "missing: " << t << "\n" << o.mlg;
  for (const std::string& t : c.absent) EXPECT_FALSE(contains(o.mlg, t)) << "present: " << t;
}

// The M-file's node k moved by dx in x (1.5 times the matching tolerance 0.01 x the pile diameter 1).
std::function<void(MFileModel&)> moved(std::vector<std::size_t> nodes, double dx) {
  return [nodes, dx](MFileModel& j) {
    for (const std::size_t k : nodes) j.nodes[k - 1][0] += dx;
  };
}

std::string coordinate_line(std::int32_t k) {
  char buf[100];
  std::snprintf(buf, sizeof buf, "THE COORD. OF NODE NO.:%8d OF THE SUPERSTRUCTURE DOES NOT COINCIDE", k);
  return buf;
}

const std::string kOpenText = "NOT POSSIBLE TO OPEN MATRIX INTERFACE FILE.";
const std::string kReading = "WHEN READING FROM MATRIX INTERFACE FILE.";

INSTANTIATE_TEST_SUITE_P(
    Cases, JacketErrors,
    testing::Values(
        // Opening the M-file.
        ErrorCase{"MissingUnformattedFile", MFileForm::Unformatted, {}, {}, false,
                  {kOpenText, " FILENAME: ./M21.JXB\n", " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n",
                   "ROUTINE OPENRF", "CALLED FROM OPEMIF",
                   "\n **** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR="},
                  {"CLOMIF"}},
        ErrorCase{"NoEndRecord", MFileForm::Formatted, [](MFileModel& j) { j.write_iend = false; }, {}, true,
                  {kOpenText, "ROUTINE MRES73", " 'MD-file' NUMBER (INTERNAL) BEING OPENED:       1\n"}, {}},
        ErrorCase{"FeldokFileNotOpened", MFileForm::Feldok, {}, {}, false,
                  {kOpenText, "ROUTINE OPEN73", "STATUS FLAG =       -1", " FILENAME: ./M21.JXD\n"}, {}},
        // The superelement and its matrix.
        ErrorCase{"NoType70Element", MFileForm::Formatted, [](MFileModel& j) { j.element_type = 2; }, {}, true,
                  {"NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.", "NO. OF 'GELMNT1' RECORDS (NREC):",
                   "CALLED FROM ZERJAC"},
                  {}},
        ErrorCase{"NoGelref1", MFileForm::Unformatted,
                  [](MFileModel& j) {
                    j.reference_through_gelref1 = true;
                    j.write_gelref1 = false;
                  },
                  {}, true,
                  {"NOT FOUND 'GELREF1' REC. FOR STIFFNES FOR SUPER-",
                   "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE.", "INTERN. ELEMENT NO.:"},
                  {}},
        ErrorCase{"NoAmatrix", MFileForm::Feldok, [](MFileModel& j) { j.write_amatrix = false; }, {}, true,
                  {"NOT FOUND MATRIX CONTROL DATA FOR LOAD VECTORS FOR SUPER-",
                   "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE (NF8)."},
                  {}},
        ErrorCase{"NoAmdstiff", MFileForm::Formatted, [](MFileModel& j) { j.write_amdstiff = false; }, {}, true,
                  {"NODAL STIFFNESS FOR SUPERSTRUCTURE NOT FOUND", kReading, "NODE I:", "NODE J:",
                   "CALLED FROM BUILD"},
                  {}},
        ErrorCase{"StorageCodeNot1", MFileForm::Formatted, [](MFileModel& j) { j.storage_code = 2; }, {}, true,
                  {"SUPERSTRUCTURE STIFFNESS MATRIX NOT STORED AS", "UPPER TRIANGLE ON MATRIX INTERFACE FILE."}, {}},
        ErrorCase{"StiffnessDegreesOfFreedom", MFileForm::Formatted,
                  [](MFileModel& j) { j.stiffness_dof_code = 6005; }, {}, true,
                  {"NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT.", "DEGREES OF FREEDOM:", "CALLED FROM BUILD"},
                  {}},
        ErrorCase{"LoadDegreesOfFreedom", MFileForm::Formatted, [](MFileModel& j) { j.load_dof = 5; }, {}, true,
                  {"NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD", "DEGREES OF FREEDOM:", "LOCAL LOADCASE:",
                   "CALLED FROM LOAD"},
                  {}},
        // With entries of 4 values the zero record of a missing load has no degrees of freedom at value 5.
        ErrorCase{"MissingLoadWithEntriesOf4", MFileForm::Formatted,
                  [](MFileModel& j) {
                    j.entry_length = 4;
                    j.missing_loads = {{2, 1}};
                  },
                  {}, true, {"NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD", "CALLED FROM LOAD"}, {}},
        // The supports against the pile heads.
        ErrorCase{"SupportOffItsHead", MFileForm::Formatted, moved({1}, 0.015), {}, true,
                  {coordinate_line(1), "WITH ANY OF THE PILE HEAD'S COORD."}, {coordinate_line(2)}},
        ErrorCase{"TwoSupportsOffTheirHeads", MFileForm::Formatted, moved({1, 3}, 0.015), {}, true,
                  {coordinate_line(1), coordinate_line(3)}, {coordinate_line(2), coordinate_line(4)}},
        ErrorCase{"NoSupports", MFileForm::Formatted, [](MFileModel& j) { j.element_nodes = {0}; }, {}, true,
                  {errmsg(310, 0, 4), errmsg(340, 1, 0), errmsg(340, 4, 0),
                   " **** AT LEAST ONE OF THE SUPERSTRUCTURE NODES DID NOT HAVE THE SAME COORDINATES"},
                  {}},
        ErrorCase{"PileWithoutSupport", MFileForm::Formatted, [](MFileModel& j) { j.element_nodes = {1, 2, 3}; },
                  {}, true, {errmsg(340, 4, 0)}, {errmsg(340, 3, 0)}},
        ErrorCase{"SupportOnAGroupMember", MFileForm::Formatted, {},
                  [](solvetest::LinearModel& m) { m.piles[3].ifix = 1; }, true, {errmsg(330, 4, 1)}, {}},
        ErrorCase{"TwoSupportsOnOnePile", MFileForm::Formatted,
                  [](MFileModel& j) { j.nodes[3] = j.nodes[2]; }, {}, true, {errmsg(360, 4, 3), errmsg(340, 4, 0)},
                  {}},
        ErrorCase{"NodesOutOfOrder", MFileForm::Formatted, [](MFileModel& j) { j.element_nodes = {1, 3, 2, 4}; },
                  {}, true,
                  {" **** SR/ZERJAC : SUPERELEMENT NODES NOT NUMBERED 1 TO N IN ORDER", "  POSITION,NODE=       2       3"},
                  {}},
        // More loaded piles than supports: a fifth pile, grouped under pile 1, is loaded too.
        ErrorCase{"MoreLoadedPilesThanSupports", MFileForm::Formatted, {},
                  [](solvetest::LinearModel& m) {
                    m.piles.push_back(solvetest::vertical_pile(0.0, 0.0, 0.0, 20.0, 10));
                    m.piles.back().ifix = 1;
                    m.nlph = 5;
                    for (auto& v : m.vectors) v.loads.push_back({5, {}});
                  },
                  true, {" **** SR/LOAD : MORE LOADED PILES THAN SUPERSTRUCTURE SUPPORTS", "  NLPH,NSUPRT=    5    4"},
                  {}}),
    [](const testing::TestParamInfo<ErrorCase>& i) { return i.param.name; });

}  // namespace

namespace {

// A direct-access M-file written on a machine of the other byte order (a big-endian machine's M21.JXD on
// a little-endian one, or the other way round) ends the run at its open: the open's line names the byte
// order and stands where the line of a file that is no MD-file would, the run ends with the M-file's open
// error, and the file is left byte for byte as it was, with no backup and no work copy beside it.
TEST(JacketOfTheOtherByteOrder, IsRefusedAtTheOpenAndLeftAsItWas) {
  const std::string fixture = testsupport::other_byte_order_mfile();
  ASSERT_FALSE(fixture.empty());
  const Outcome o = run_recorded(four_piles(), 1, 0, MFileForm::Feldok, nullptr, [&](const std::string& dir) {
    testsupport::write_file(dir + "/M21.JXD", fixture);
  });
  EXPECT_EQ(o.code, -1);
  const std::string refusal = "\n     ERROR FLAG =    -204\n *** MD-file ./M21.JXD was written on a machine of the "
                              "other byte order: such a file crosses as .JXT or .JXB.\n Error from OPEN73: Could "
                              "not open file.\n";
  EXPECT_TRUE(contains(o.mlg, refusal)) << o.mlg;
  EXPECT_FALSE(contains(o.mlg, "is no MD-file"));
  EXPECT_TRUE(contains(o.mlg, "\n **** SR/TERLA1 : OPEN ERROR FOR MATRIX INTERFACE FILE  IERR=   -1\n")) << o.mlg;
  EXPECT_TRUE(contains(o.mlg, "\n ERROR EXIT FROM TERLAN\n"));
  ASSERT_TRUE(o.files.count("M21.JXD"));
  EXPECT_TRUE(o.files.at("M21.JXD") == fixture);
  for (const auto& [name, bytes] : o.files) EXPECT_FALSE(name.starts_with("M21.JXD.")) << name;
}

}  // namespace
