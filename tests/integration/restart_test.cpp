// A run split in two through RESTART.17 against the run in one go, made by the three programs as a user
// makes them: BURMET and WODRIX once, then TERLAN in three directories of their own.
//
// The case: free-headed steel tubes of 2 m x 40 mm, 30 m long, head at the mudline, in soft clay of
// undrained strength 50 kPa (API 1987 p-y curves, 42 layers), each with 4000 kN horizontal at its head;
// one pile, or two piles 6 m apart with the interaction between them. Meshed in 50 elements (25 of 0.4 m,
// 25 of 0.8 m) or in 100 (50 of 0.2 m, 50 of 0.4 m).
// - the run in one go: QTOT 0.2, 0.4, 0.6, 0.8, 1.0;
// - the first part: ISTART 10, QTOT 0.2, 0.4, 0.6, storing its state on RESTART.17;
// - the second part, in a fresh directory with the first part's SOIL.10, PILE.07, LOAD.09 and RESTART.17:
//   ISTART 2 (the stored resulting values kept), QTOT 0.2, 0.4: the increments that bring the load from
//   0.6 to 1.0 of the vector.
// Both end at the same load on the same path, so the second part's last increment must print what the
// run in one go prints in its last: the head tables to every digit, the tables along the piles within
// one unit of their last digit. Values below 1e-6 of the largest of their table are left out in both
// (below 1e-6 of the largest of their column, or in a column that lies wholly below 1e-6 of the table's):
// they are round-off residues (the head moments of a free head, 1e-12 against head forces of 4e3),
// whose digits depend on the order of the sums. A mesh of 50 elements kept all its nodes on RESTART.17
// even when the file kept 51 nodes of every pile; 100 elements agree as closely now that it keeps them all
// (the second part's head displacement was 2.8 % short of the one go's while nodes 52-101 started afresh).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/record_files.hpp"
#include "tests/support/burmet_deck.hpp"
#include "tests/support/test_support.hpp"

namespace {

struct RestartCase {
  const char* name;
  int elements;  // per pile: 50 or 100
  int piles;     // 1, or 2 piles 6 m apart with interaction
};

void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

// 42 layers: 0.5 m down to 10 m, 1 m down to 30 m (the tip), two of 5 m below.
std::string burmet_input() {
  std::ostringstream s;
  s << "SOFT CLAY SU 50 KPA, API 1987 P-Y\n";
  s << "\n CONTROL SECTION\n1.0\n1.0\n1\n2\n42\n0\n1\n10.0\n101.3\n0.0\n200.0\n0\n0\n";
  s << "\n MATERIAL COEFFICIENTS SECTION\n1.0\n1.0\n1.0\n1.0\n";
  s << "\n PILE DIAMETER AND GROUP EFFECTS\n1\n2.0\n20000.0\n1000.0\n0.3\n";
  s << "\n SOIL SURFACE AND GROUND WATER\n0.0\n0.0\n0.0\n0.0\n-80.0\n10.0\n";
  s << "\n LOADS AT SOIL SURFACE SECTION\n0\n0\n0\n0\n0\n0\n0\n0\n0\n";
  s << "\n SOIL TYPE AND PROPERTY SECTION\n  TYPE GAMTOT PHI SU0 SU100 EPS50 OCR APIJ OPEN TRES/TMAX TZZRES\n"
       "1 18.0 0.0 50.0 50.0 0.01 0.0 0.5 0 0.9 0.02\n";
  s << "\n SKIN FRICTION AND TIP RESISTANCE\n20.0\n0.9\n ZTQZ TCMP TTNS G0SOIL TZ/D SIGTIP POIS QZ/D\n"
       "0.0 50.0 50.0 0.0 0.01 450.0 0.45 0.10\n100.0 50.0 50.0 0.0 0.01 450.0 0.45 0.10\n";
  s << "\n SOIL LAYER DIVISIONS AND CODES\n  ONE ROW PER LAYER GROUP:\n  FIRST AND LAST LAYER, SOIL TYPE,\n"
       "  BOTTOM LEVEL,\n  FIRST LAST TYPE LEVEL PY TZ QZ\n"
       "1 20 1 10.0 287 200 200\n21 40 1 30.0 287 200 200\n41 42 1 40.0 287 200 200\n";
  s << testsupport::burmet_deck_end();
  return s.str();
}

std::string wodrix_input(const RestartCase& c) {
  const int half = c.elements / 2;
  std::ostringstream s;
  s << "STEEL TUBES 2 M X 40 MM, 30 M\n\n  CONTROL SECTION\n1.0\n1.0\n" << c.piles << "\n1\n1\n2\n1\n0\n0\n";
  s << "\n  MATERIAL TYPES SECTION\n  MAT EMOD GMOD SIGYLD GAMMAT EPSTMP\n1 2.1E8 8.1E7 3.55E5 78.5 0.0\n";
  s << "\n  CROSS SECTION TYPE DATA\n  NUM MAT D T EA EI GA GJ GAMFL\n1 1 2.0 0.040 0 0 0 0 0\n";
  s << "\n  PILE SEGMENT TYPE DATA\n  NUM FIRST LAST LENGTH NEL\n1 1 1 10.0 " << half << "\n2 1 1 20.0 " << half
    << "\n";
  s << "\n  PILE GEOMETRY SECTION\n  NP NGEN NSYM XH YH ZH XT YT ZT\n";
  for (int p = 1; p <= c.piles; ++p) {
    const double x = 6.0 * (p - 1);
    s << p << " 0 0 " << x << " 0.0 0.0 " << x << " 0.0 30.0\n";
  }
  s << "  SEGMENT TABLE  NP NSEG SEG(1..NSEG)\n";
  for (int p = 1; p <= c.piles; ++p) s << p << " 2 1 2\n";
  s << "  TIP/FIX TABLE  NP1 NP2 ITIP IFIX\n1 " << c.piles << " 0 0\n";
  s << "\n  SPECIAL PILE NODE VALUES\n  NP1 NP2 ND1 ND2 CODE VALUES\n0 0 0 0 0 0 0 0 0 0 0\n";
  s << "\n  LOAD VECTOR SECTION\nHORIZONTAL 4000 KN AT EVERY HEAD\n" << c.piles << "\n1.0\n  NP FX FY FZ MX MY MZ\n";
  for (int p = 1; p <= c.piles; ++p) s << p << " 4000.0 0.0 0.0 0.0 0.0 0.0\n";
  s << "END\n";
  return s.str();
}

// The head tables after every increment (IPRT2 11), the tables along the piles after the last (IPRT3 10).
std::string terlan_input(const RestartCase& c, int istart, const std::vector<const char*>& qtot) {
  std::ostringstream s;
  s << "SOFT CLAY RESTART\n\n CONTROL SECTION\n1.0\n1.0\n" << c.piles << "\n" << c.piles << "\n0\n1\n42\n0\n1\n"
    << istart << "\n0\n0\n0\n0 0 0 0 0\n";
  s << "\n MATRIX INTERFACE FILE\n./\nM21\nUNFORMATTED\n";
  s << "\n POSITION OF PILE GROUP\n0.0\n0.0\n0.0\n0.0\n0.0\n1.0 0.0 0.0\n0.0 -1.0 0.0\n0.0 0.0 -1.0\n";
  s << "\n INTERACTION AND PILE SCOUR\n" << (c.piles > 1 ? 1 : 0) << "\n40.0\n FIRST LAST LEVEL\n1 " << c.piles
    << " 0.0\n";
  s << "\n POINT FORCES\n0\n NO POINT FORCES\n";
  s << "\n LOAD APPLICATION\n0.0 0.0 1.0\n VEC NINC KEEP LOAD SOIL PFRC\n1 " << qtot.size() << " 0 1.0 0.0 0.0\n";
  s << " V I MAXIT IPRT2 IPRT3 NPTRC QTOT CONV MISC(6-11)\n";
  for (std::size_t i = 0; i < qtot.size(); ++i) {
    s << "1 " << i + 1 << " 50 11 " << (i + 1 == qtot.size() ? 10 : 0) << " 0 " << qtot[i]
      << " 0.0001 0 0 0 0 0 0\n";
  }
  s << "END\n";
  return s.str();
}

void run_program(const testsupport::TempDir& dir, const std::string& name, const std::string& exe) {
  const testsupport::RunResult r = testsupport::run_program(exe, {"/RUN-MODE=BATCH"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << name << "\n" << r.err << testsupport::read_file(dir.file(name + ".MLG"));
  ASSERT_EQ(testsupport::last_line(dir.file(name + ".MLG")), " NORMAL EXIT FROM " + name);
}

void copy_files(const testsupport::TempDir& from, const testsupport::TempDir& to,
                const std::vector<const char*>& names) {
  for (const char* name : names) testsupport::write_file(to.file(name), testsupport::read_file(from.file(name)));
}

// The three runs of a case; the listings of the run in one go and of the second part are kept.
struct CaseRuns {
  testsupport::TempDir data, one_go, first, second;

  void make_data(const RestartCase& c) {
    testsupport::write_file(data.file("BURMET.INP"), burmet_input());
    testsupport::write_file(data.file("WODRIX.INP"), wodrix_input(c));
    ASSERT_NO_FATAL_FAILURE(run_program(data, "BURMET", testsupport::burmet_exe()));
    ASSERT_NO_FATAL_FAILURE(run_program(data, "WODRIX", testsupport::wodrix_exe()));
  }
  void terlan(const testsupport::TempDir& dir, const RestartCase& c, int istart, const std::vector<const char*>& qtot) {
    copy_files(data, dir, {"SOIL.10", "PILE.07", "LOAD.09"});
    testsupport::write_file(dir.file("TERLAN.INP"), terlan_input(c, istart, qtot));
    ASSERT_NO_FATAL_FAILURE(run_program(dir, "TERLAN", testsupport::terlan_exe()));
  }
  void run_all(const RestartCase& c) {
    ASSERT_NO_FATAL_FAILURE(make_data(c));
    ASSERT_NO_FATAL_FAILURE(terlan(one_go, c, 0, {"0.2", "0.4", "0.6", "0.8", "1.0"}));
    ASSERT_NO_FATAL_FAILURE(terlan(first, c, 10, {"0.2", "0.4", "0.6"}));
    copy_files(first, second, {"RESTART.17"});
    ASSERT_NO_FATAL_FAILURE(terlan(second, c, 2, {"0.2", "0.4"}));
  }
};

// ---- the tables of the last increment --------------------------------------------------------------------

struct Table {
  std::string name;
  bool head = false;  // a head table: every printed digit must agree
  std::vector<std::vector<std::string>> rows;  // the words of each row of numbers
};

bool is_number(const std::string& w) {
  char* end = nullptr;
  std::strtod(w.c_str(), &end);
  return !w.empty() && end == w.c_str() + w.size();
}

// The tables printed after the last increment of the listing, from its heading to the end of the run: rows
// are the lines that hold numbers only (at least five of them), so page headers and blank lines drop out.
std::vector<Table> last_increment_tables(const std::string& lis) {
  std::vector<Table> tables;
  const std::size_t from = lis.rfind(" LOAD INCREMENT NUMBER  =");
  const std::size_t to = lis.find(" EXECUTION OF THIS RUN TERMINATED", from);
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  if (from == std::string::npos || to == std::string::npos) return tables;
  std::istringstream in(lis.substr(from, to - from));
  for (std::string line; std::getline(in, line);) {
    const bool head = line.find(" PILE HEAD GLOBAL RESULTING") != std::string::npos;
    const std::size_t along = line.find(" CONDITIONS ALONG PILE");
    if (head || along != std::string::npos) {
      Table t;
      t.head = head;
      // The pile's tables are named without the increment's number, which differs between the runs.
      t.name = head ? line : line.substr(along, 27) + line.substr(line.find("RESULTING"));
      tables.push_back(t);
      continue;
    }
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    if (tables.empty() || row.size() < 5 || !std::all_of(row.begin(), row.end(), is_number)) continue;
    tables.back().rows.push_back(row);
  }
  return tables;
}

// One unit of the last printed digit of a word: 1.234E-02 gives 1e-5, 0.200 gives 1e-3, an integer 1.
double last_digit_unit(const std::string& w) {
  const std::size_t point = w.find('.');
  if (point == std::string::npos) return 1.0;
  const std::size_t e = w.find_first_of("Ee", point);
  const int decimals = static_cast<int>((e == std::string::npos ? w.size() : e) - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::atoi(w.c_str() + e + 1);
  return std::pow(10.0, exponent - decimals);
}

// The second part's tables against those of the run in one go, as the header of this file says.
void expect_tables_agree(const std::vector<Table>& want, const std::vector<Table>& got, int piles) {
  ASSERT_EQ(got.size(), want.size());
  ASSERT_EQ(want.size(), 2u + 2u * static_cast<std::size_t>(piles));
  for (std::size_t t = 0; t < want.size(); ++t) {
    const Table& a = want[t];
    const Table& b = got[t];
    ASSERT_EQ(b.name, a.name);
    ASSERT_EQ(b.rows.size(), a.rows.size()) << a.name;
    ASSERT_FALSE(a.rows.empty()) << a.name;
    // The largest magnitude of the table and of each of its columns, over both runs; a sum row has fewer
    // columns than the others. A value is left out when it lies below 1e-6 of its column's largest, or when
    // the whole column does below 1e-6 of the table's (the moments of a free head): so every value left out
    // lies below 1e-6 of the table's largest.
    std::map<std::pair<std::size_t, std::size_t>, double> largest;
    double table_largest = 0.0;
    for (const Table* table : {&a, &b}) {
      for (const auto& row : table->rows) {
        for (std::size_t k = 0; k < row.size(); ++k) {
          double& m = largest[{row.size(), k}];
          m = std::max(m, std::abs(std::strtod(row[k].c_str(), nullptr)));
          table_largest = std::max(table_largest, m);
        }
      }
    }
    const auto residue = [&](double v, std::size_t columns, std::size_t k) {
      const double column = largest[{columns, k}];
      return std::abs(v) < 1e-6 * column || column < 1e-6 * table_largest;
    };
    int compared = 0;
    for (std::size_t r = 0; r < a.rows.size(); ++r) {
      ASSERT_EQ(b.rows[r].size(), a.rows[r].size()) << a.name << " row " << r + 1;
      for (std::size_t k = 0; k < a.rows[r].size(); ++k) {
        const std::string& wa = a.rows[r][k];
        const std::string& wb = b.rows[r][k];
        const double va = std::strtod(wa.c_str(), nullptr), vb = std::strtod(wb.c_str(), nullptr);
        if (residue(va, a.rows[r].size(), k) && residue(vb, a.rows[r].size(), k)) continue;
        ++compared;
        if (a.head) {
          EXPECT_EQ(wb, wa) << a.name << " row " << r + 1 << " column " << k + 1;
        } else {
          const double unit = std::max(last_digit_unit(wa), last_digit_unit(wb));
          EXPECT_LE(std::abs(vb - va), unit * (1.0 + 1e-9))
              << a.name << " row " << r + 1 << " column " << k + 1 << ": " << wb << " against " << wa;
        }
      }
    }
    EXPECT_GT(compared, 0) << a.name;
  }
}

class RestartedRun : public testing::TestWithParam<RestartCase> {};

TEST_P(RestartedRun, EndsAsTheRunInOneGo) {
  const RestartCase& c = GetParam();
  CaseRuns runs;
  ASSERT_NO_FATAL_FAILURE(runs.run_all(c));
  const std::string one_go = testsupport::read_file(runs.one_go.file("TERLAN.LIS"));
  const std::string second = testsupport::read_file(runs.second.file("TERLAN.LIS"));
  EXPECT_NE(second.find(" RE-START VALUES HAVE BEEN READ FROM FILE NF17=   17"), std::string::npos);
  EXPECT_EQ(testsupport::read_file(runs.second.file("TERLAN.MLG")).find("WARNING"), std::string::npos);

  const std::vector<Table> want = last_increment_tables(one_go);
  ASSERT_FALSE(want.empty());
  // Equilibrium of the heads: each carries its 4000 kN.
  for (const auto& row : want[1].rows) {
    if (row.size() == 11) {
      EXPECT_EQ(row[5], "4.0000E+03");
    }
  }
  expect_tables_agree(want, last_increment_tables(second), c.piles);
}

INSTANTIATE_TEST_SUITE_P(Meshes, RestartedRun,
                         testing::Values(RestartCase{"OnePile50Elements", 50, 1},
                                         RestartCase{"OnePile100Elements", 100, 1},
                                         RestartCase{"TwoPiles50Elements", 50, 2},
                                         RestartCase{"TwoPiles100Elements", 100, 2}),
                         [](const testing::TestParamInfo<RestartCase>& i) { return std::string(i.param.name); });

// A RESTART.17 of the layout alone (as files were written before the whole pile was kept) of the
// 100-element pile: read as then, nodes 52-101 starting afresh, and the message log and the listing say so.
TEST(RestartedRun, FileOfTheLayoutAloneIsReadWithTheWarning) {
  const RestartCase c{"OnePile100Elements", 100, 1};
  CaseRuns runs;
  ASSERT_NO_FATAL_FAILURE(runs.make_data(c));
  ASSERT_NO_FATAL_FAILURE(runs.terlan(runs.first, c, 10, {"0.2", "0.4", "0.6"}));
  // Record 1, the head record and three of NODFRC, 51 node and 50 element records.
  const std::string stored = testsupport::read_file(runs.first.file("RESTART.17"));
  const std::vector<std::string> records = testsupport::framed_records(stored);
  const std::size_t layout = 1 + 4 + 101;
  ASSERT_EQ(records.size(), layout + 2 * 50 + 3);
  std::size_t bytes = 0;
  for (std::size_t r = 0; r < layout; ++r) bytes += 8 + records[r].size();
  testsupport::write_file(runs.second.file("RESTART.17"), stored.substr(0, bytes));
  ASSERT_NO_FATAL_FAILURE(runs.terlan(runs.second, c, 2, {"0.2", "0.4"}));

  const std::string warning =
      "\n WARNING FROM SR/RSTART : FILE \"RESTART.17\" HOLDS NODES 1-51 ONLY  PILE,NEL=    1  100\n"
      "                          THE NODES OF THE PILE BEYOND 51 START AFRESH\n";
  const std::string lis = testsupport::read_file(runs.second.file("TERLAN.LIS"));
  const std::string mlg = testsupport::read_file(runs.second.file("TERLAN.MLG"));
  EXPECT_NE(lis.find(warning), std::string::npos) << lis.substr(0, 4000);
  EXPECT_NE(mlg.find(warning), std::string::npos) << mlg;
  EXPECT_NE(lis.find(" RE-START VALUES HAVE BEEN READ FROM FILE NF17=   17"), std::string::npos);
}

}  // namespace
