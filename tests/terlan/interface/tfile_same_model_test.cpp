// The pile model from the T-file is the same model as given directly: four vertical pipe piles of four
// elements whose heads stand on four structure nodes, run with JACK 0 and LOAD.09 from a T-file (no
// PILE.07) and from PILE.07 holding the same piles, whose section row is computed here from the T-file's
// single-precision values by the section table of the T-file reader. INTERF.15 (head values and pile
// records at every increment) must agree within 1e-12 relative to the largest value of its kind; the
// equations are the same numbers in the same order, so bit for bit is expected.
// Variants: a BNLOAD at a pile node against PILE.07's special load (TRANS^T v); a spring element against
// SPV1; four concepts fixed two each to two structure nodes against PILE.07 with dummy piles 5 and 6 and
// IFIX 5, 5, 6, 6.
// The T-file's axes are the pile group's turned by the direction cosines diag(1, -1, -1) of the input:
// a node at (x, y, z) of the piles stands at (x, -y, -z) on the T-file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/program_end.hpp"
#include "platform/word_order.hpp"
#include "tests/support/pile_file_writer.hpp"
#include "tests/terlan/interface/superstructure_fixture.hpp"
#include "tests/terlan/tfile_builder.hpp"

namespace {

using namespace interfacetest;
using tfiletest::f32;

constexpr double kD = 1.0, kWall = 0.0625, kE = 2.1e8, kNu = 0.3;
constexpr std::size_t kRecordBytes = 1024;
constexpr std::size_t kPileBlocks = 113, kIntBlocks = 2;

// The T-file's pipe and material of the piles (no density, no thermal expansion).
tfiletest::TFileBuilder piles_builder() {
  tfiletest::TFileBuilder t;
  t.pipe(1, kD, kWall);
  t.material(1, kE, kNu, 0.0, 0.0);
  return t;
}

// The section row of PILE.07 from the T-file's values as single precision holds them.
std::array<double, 15> tfile_section(const tfiletest::TFileBuilder& t) {
  const tfiletest::TPipe& p = t.pipes.front();
  const double D = f32(p.dy), wall = f32(p.t), A = f32(p.A), IX = f32(p.IX), IY = f32(p.IY), WY = f32(p.WY);
  const double E = f32(kE), nu = f32(kNu), G = E / (2.0 * (nu + 1.0));
  return {D, wall, A, WY, E * A, G * A, E * IY, G * IX, 0.0, 0.0, 0.0, 0.0, E, G, 0.0};
}

// A pile-group point on the T-file.
std::array<double, 3> on_tfile(double x, double y, double z) { return {x, -y, -z}; }

// The model of both runs: the piles of PILE.07 and the loads of LOAD.09, two load vectors of two
// increments, INTERF.15 with head values and pile records at every increment.
solvetest::LinearModel linear_piles(bool grouped) {
  solvetest::LinearModel m = four_piles();
  m.section.D = kD;
  for (solvetest::ModelPile& p : m.piles) p.nel = 4;
  for (solvetest::ModelLoadVector& v : m.vectors)
    for (solvetest::IncrementLine& l : v.increments) l.iprt3 = 3000;
  if (grouped) {
    for (std::size_t i = 0; i < 4; ++i) m.piles[i].ifix = i < 2 ? 5 : 6;
    m.piles.push_back(solvetest::dummy_head(0.0, 5.0, 0.0));
    m.piles.push_back(solvetest::dummy_head(0.0, -5.0, 0.0));
    for (solvetest::ModelLoadVector& v : m.vectors) {
      const auto a = v.loads[0].values, b = v.loads[2].values;
      v.loads = {{5, a}, {6, b}};
    }
    m.nlph = 2;
  }
  return m;
}

// The four piles on the T-file: heads on their own structure nodes, or (grouped) concepts 1, 2 fixed to
// a structure node at (0, 5, 0) and 3, 4 to one at (0, -5, 0).
tfiletest::TFileBuilder tfile_piles(bool grouped) {
  tfiletest::TFileBuilder t = piles_builder();
  std::int32_t a = 0, b = 0;
  if (grouped) {
    const auto pa = on_tfile(0.0, 5.0, 0.0), pb = on_tfile(0.0, -5.0, 0.0);
    a = t.node(pa[0], pa[1], pa[2], true);
    b = t.node(pb[0], pb[1], pb[2], true);
  }
  for (std::size_t k = 0; k < kHeads.size(); ++k) {
    const auto h = on_tfile(kHeads[k][0], kHeads[k][1], 0.0);
    const std::size_t c = t.vertical_pile(h[0], h[1], h[2], -20.0, 4, 1, 1, grouped ? -1.0 : 0.0);
    if (grouped) t.concepts[c].fixed_to = k < 2 ? a : b;
  }
  return t;
}

// The T-file's internal node of node n (1 the head) of pile k (1..4), the piles as tfile_piles makes them.
std::int32_t tfile_node(std::int32_t k, std::int32_t n, bool grouped) {
  return grouped ? 2 + 5 * (k - 1) + n : 6 * (k - 1) + 1 + n;
}

// PILE.07 of the model with the T-file's section row and `change` applied to its piles.
void write_pile_file(const std::string& dir, const solvetest::LinearModel& m, const std::array<double, 15>& row,
                     const std::function<void(testsupport::PileFileDesc&)>& change) {
  testsupport::PileFileDesc d = solvetest::linear_pile_file(m);
  d.sections = {row};
  if (change) change(d);
  testsupport::write_pile_file(dir + "/PILE.07", d);
}

struct Runs {
  Outcome direct, tfile;
};

// Both runs of the model: from PILE.07 (changed by `pile_change`), and from the T-file (no PILE.07).
Runs both_runs(const solvetest::LinearModel& m, const tfiletest::TFileBuilder& t,
               const std::function<void(testsupport::PileFileDesc&)>& pile_change = {}) {
  const std::array<double, 15> row = tfile_section(t);
  Runs r;
  r.direct = run_recorded(m, 0, 1, MFileForm::Unformatted, nullptr,
                          [&](const std::string& dir) { write_pile_file(dir, m, row, pile_change); });
  r.tfile = run_recorded(m, 0, 1, MFileForm::Unformatted, nullptr, [&](const std::string& dir) {
    std::filesystem::remove(dir + "/PILE.07");
    t.write(dir + "/T1.FEM");
  });
  return r;
}

// The 64-bit real at byte `at` of a file, in the files' byte order whatever the machine.
double real_at(const std::string& f, std::size_t at) {
  return platform::file_value<double>(reinterpret_cast<const std::byte*>(f.data()) + at);
}

// Largest absolute value of the 64-bit reals in bytes [from, to) of a file.
double largest(const std::string& f, std::size_t from, std::size_t to) {
  double s = 0.0;
  for (std::size_t at = from; at + 8 <= to; at += 8) {
    s = std::max(s, std::abs(real_at(f, at)));
  }
  return s;
}

// INTERF.15 of both runs: record 1 and the integer blocks of the pile records the same, every real within
// 1e-12 of the largest of its kind (the head values of the piles, or the reals of one pile record).
void expect_same_interface_file(const Runs& r, std::int32_t nph) {
  ASSERT_TRUE(r.direct.files.count("INTERF.15") == 1 && r.tfile.files.count("INTERF.15") == 1);
  const std::string& a = r.tfile.files.at("INTERF.15");
  const std::string& b = r.direct.files.at("INTERF.15");
  ASSERT_EQ(a.size(), b.size());
  const auto heads_end = static_cast<std::size_t>(nph + 1) * kRecordBytes;
  ASSERT_GT(a.size(), heads_end);
  EXPECT_EQ(a.substr(0, kRecordBytes), b.substr(0, kRecordBytes));
  const auto compare_reals = [&](std::size_t from, std::size_t to, const std::string& what) {
    const double scale = largest(b, from, to);
    for (std::size_t at = from; at + 8 <= to; at += 8) {
      ASSERT_NEAR(real_at(a, at), real_at(b, at), 1e-12 * scale) << what << " byte " << at;
    }
  };
  compare_reals(kRecordBytes, heads_end, "head records");
  std::size_t piles = 0;
  for (std::size_t at = heads_end; at + kPileBlocks * kRecordBytes <= a.size(); at += kPileBlocks * kRecordBytes) {
    ++piles;
    EXPECT_EQ(a.substr(at, kIntBlocks * kRecordBytes), b.substr(at, kIntBlocks * kRecordBytes)) << "pile record " << piles;
    compare_reals(at + kIntBlocks * kRecordBytes, at + kPileBlocks * kRecordBytes, "pile record " + std::to_string(piles));
  }
  EXPECT_EQ(piles, 4u * 4u);  // four piles with elements at each of four increments
}

void expect_normal_ends(const Runs& r) {
  ASSERT_TRUE(contains(r.direct.mlg, "NORMAL EXIT")) << r.direct.mlg;
  ASSERT_TRUE(contains(r.tfile.mlg, "NORMAL EXIT")) << r.tfile.mlg;
  EXPECT_EQ(r.tfile.code, r.direct.code);
  EXPECT_EQ(r.tfile.increments.size(), 4u);
}

TEST(TFileSameModel, FourPilesOnFourNodes) {
  const solvetest::LinearModel m = linear_piles(false);
  const Runs r = both_runs(m, tfile_piles(false));
  expect_normal_ends(r);
  expect_same_interface_file(r, 4);
  // The log names the pile model the T-file describes.
  const std::size_t at = r.tfile.mlg.find(" PILE DATA FILE USED : \n");
  ASSERT_NE(at, std::string::npos) << r.tfile.mlg;
  EXPECT_EQ(r.tfile.mlg.substr(at + 24, 15), " PILES-4FIELD-A") << r.tfile.mlg.substr(at, 200);
}

// A nodal load of load case 1 at node 3 of pile 2 (T-file axes) against the same load turned into the
// pile group's axes in PILE.07.
TEST(TFileSameModel, NodalLoadAsSpecialLoad) {
  const solvetest::LinearModel m = linear_piles(false);
  tfiletest::TFileBuilder t = tfile_piles(false);
  const std::vector<double> v{120.0, -40.0, 250.0, 8.0, -16.0, 4.0};
  t.loads.push_back({1, tfile_node(2, 3, false), v});
  const Runs r = both_runs(m, t, [&](testsupport::PileFileDesc& d) {
    const std::array<double, 6> w = turned({v[0], v[1], v[2], v[3], v[4], v[5]});
    for (std::int32_t c = 1; c <= 6; ++c) d.piles[1].value(testsupport::SpecialKind::Load, c, 3) = w[c - 1];
  });
  expect_normal_ends(r);
  expect_same_interface_file(r, 4);
}

// A spring to ground at node 4 of pile 3 against SPV1 of that node in PILE.07 (springs are not turned).
TEST(TFileSameModel, SpringAsSpecialSpring) {
  const solvetest::LinearModel m = linear_piles(false);
  tfiletest::TFileBuilder t = tfile_piles(false);
  const std::array<double, 6> k{5.0e3, 2.5e3, 1.0e4, 1.0e2, 2.0e2, 3.0e2};
  t.spring_element(tfile_node(3, 4, false), 2);
  t.springs.push_back({2, 6, k});
  const Runs r = both_runs(m, t, [&](testsupport::PileFileDesc& d) {
    for (std::int32_t c = 1; c <= 6; ++c) d.piles[2].value(testsupport::SpecialKind::Spring, c, 4) = k[c - 1];
  });
  expect_normal_ends(r);
  expect_same_interface_file(r, 4);
}

// Four concepts fixed two each to two structure nodes: dummy piles 5 and 6 carry the loads.
TEST(TFileSameModel, FixedToNodesAsDummyPiles) {
  const solvetest::LinearModel m = linear_piles(true);
  const Runs r = both_runs(m, tfile_piles(true));
  expect_normal_ends(r);
  expect_same_interface_file(r, 6);
}

// A T-file whose springs, loads or boundary records cannot be taken ends the whole run with the report,
// " ERROR EXIT FROM TERLAN" and a status that is not 0.
struct ErrorCase {
  std::string label;
  std::function<void(tfiletest::TFileBuilder&)> change;
  std::vector<std::string> texts;
};
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.label; }
class TFileRunError : public testing::TestWithParam<ErrorCase> {};
TEST_P(TFileRunError, ErrorExit) {
  const solvetest::LinearModel m = linear_piles(false);
  tfiletest::TFileBuilder t = tfile_piles(false);
  GetParam().change(t);
  const Outcome o = run_recorded(m, 0, 1, MFileForm::Unformatted, nullptr, [&](const std::string& dir) {
    std::filesystem::remove(dir + "/PILE.07");
    t.write(dir + "/T1.FEM");
  });
  EXPECT_NE(o.code, -9999);
  EXPECT_NE(platform::exit_status(o.code), 0);
  EXPECT_TRUE(contains(o.mlg, "\n ERROR EXIT FROM TERLAN\n")) << o.mlg;
  EXPECT_FALSE(contains(o.mlg, "NORMAL EXIT")) << o.mlg;
  for (const std::string& text : GetParam().texts) EXPECT_TRUE(contains(o.mlg, text)) << text << "\n" << o.mlg;
  EXPECT_TRUE(contains(o.mlg, "ERROR/WARNING IN ROUTINE CRNF12_KDMR")) << o.mlg;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, TFileRunError,
    testing::Values(
        ErrorCase{"spring of 5 degrees of freedom",
                  [](tfiletest::TFileBuilder& t) {
                    t.spring_element(tfile_node(3, 4, false), 2);
                    t.springs.push_back({2, 5, {1, 1, 1, 1, 1, 1}});
                  },
                  {" *** ERROR *** Number of degrees of freedom is not equal to 6 for", "spring element on 'T-file'.",
                   "ERROR/WARNING IN ROUTINE TINFO1"}},
        ErrorCase{"load of 7 components",
                  [](tfiletest::TFileBuilder& t) { t.loads.push_back({1, tfile_node(1, 2, false), {1, 1, 1, 1, 1, 1, 1}}); },
                  {" *** ERROR *** MORE THAN 6 COMPONENTS IN 'BNLOAD' OR 'BNBCD' RECORD.",
                   "WHEN READING FROM PILE INPUT INTERFACE FILE.", "RECORD NO.:       1", "COMPONENTS:       7"}}));

}  // namespace
