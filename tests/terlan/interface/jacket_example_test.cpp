// The bundled example of the matrix interface file route (examples/jacket): the four piles of
// examples/case under a jacket given as a superelement condensed to its four support nodes, in M21.JXT and
// M21.JXB. The files are checked as the superstructure they claim to be (the condensed stiffness of a free
// frame carries no force under a rigid-body motion; its loads have the resultant of the dummy pile's loads
// of examples/case), then the chain is run on them as a user runs it: the pile-head forces balance the
// jacket's loads, each support is in equilibrium between its pile and the jacket, the displacements written
// back are the heads' turned into the jacket's axes, and a jacket made 10^4 times stiffer moves the heads as
// the rigid dummy pile of examples/case does.
// The jacket's axes are the pile group's turned by the direction cosines diag(1, -1, -1) of TERLAN.INP.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/terlan/interface/example_runs.hpp"
#include "tests/terlan/interface/mfile_reader.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using exampletest::ExampleDir;
using exampletest::Six;
using exampletest::turned;
using testsupport::MFileForm;
using testsupport::MFileModel;

constexpr std::int32_t kSupports = 4;

// The six rigid-body motions about the origin of the points (unit translations along and rotations about
// x, y, z), as displacement vectors of six values per point.
std::vector<std::vector<double>> rigid_motions(const std::vector<std::array<double, 3>>& points) {
  std::vector<std::vector<double>> modes;
  for (std::size_t m = 0; m < 6; ++m) {
    std::vector<double> v;
    for (const auto& p : points) {
      Six u{};
      if (m < 3) {
        u[m] = 1.0;
      } else {
        std::array<double, 3> th{};
        th[m - 3] = 1.0;
        u = {th[1] * p[2] - th[2] * p[1], th[2] * p[0] - th[0] * p[2], th[0] * p[1] - th[1] * p[0], th[0], th[1], th[2]};
      }
      v.insert(v.end(), u.begin(), u.end());
    }
    modes.push_back(v);
  }
  return modes;
}

// The resultant about the origin of the superelement's loads of load case lc, turned into the pile-group
// axes.
Six load_resultant(const MFileModel& m, std::size_t lc) {
  Six r{};
  for (std::size_t k = 0; k < m.nodes.size(); ++k) {
    Six f{};
    std::copy_n(m.loads[lc].begin() + static_cast<std::ptrdiff_t>(6 * k), 6, f.begin());
    const Six p = turned({m.nodes[k][0], m.nodes[k][1], m.nodes[k][2], 0, 0, 0});
    exampletest::add_about_origin(r, turned(f), p[0], p[1], p[2]);
  }
  return r;
}

class JacketExample : public testsupport::MFileReader {
 protected:
  // The superelement of an M-file as the analysis reads it: nodes, the full stiffness (the blocks below the
  // diagonal the transposes of those above), the loads and the DATE lines.
  MFileModel read_model(const std::string& path, MFileForm form) {
    open_mfile(path, form);
    MFileModel m;
    m.double_precision = true;
    std::int32_t nrec = 0, nref = 0, st = 0;
    std::array<std::int32_t, 3> ext{};
    feldok::GNRC73(rc, "GCOORD", nrec, ext, nref, st);
    EXPECT_EQ(st, 0);
    for (std::int32_t i = 1; i <= nrec; ++i) {
      const std::vector<double> g = get("GCOORD", {i});
      if (g.size() == 5) m.nodes.push_back({g[2], g[3], g[4]});
    }
    const std::int32_t n = m.N();
    for (std::int32_t J = 1; J <= n; ++J) {
      for (std::int32_t I = 1; I <= J; ++I) {
        const std::vector<double> v = get("AMDSTIFF", {1, I, J});
        if (v.size() != 41) {
          ADD_FAILURE() << "AMDSTIFF " << I << " " << J << ": " << v.size() << " values";
          continue;
        }
        EXPECT_EQ(v[4], 6006.0);
        for (std::int32_t l = 1; l <= 6; ++l) {
          for (std::int32_t c = 1; c <= 6; ++c) {
            const double k = v[static_cast<std::size_t>(4 + 6 * (l - 1) + c)];
            m.k_ref(6 * (J - 1) + l, 6 * (I - 1) + c) = k;
            if (I != J) m.k_ref(6 * (I - 1) + c, 6 * (J - 1) + l) = k;
          }
        }
      }
    }
    feldok::GNRC73(rc, "AMDLOAD", nrec, ext, nref, st);
    EXPECT_EQ(st, 0);
    for (std::int32_t lc = 1; lc <= ext[2]; ++lc) {
      std::vector<double> f;
      for (std::int32_t k = 1; k <= n; ++k) {
        const std::vector<double> v = get("AMDLOAD", {1, k, lc});
        EXPECT_EQ(v.size(), 12u);
        if (v.size() == 12) f.insert(f.end(), v.begin() + 6, v.end());
      }
      m.loads.push_back(f);
    }
    std::array<char, 80> head{};
    std::vector<char> text(4 * 80, ' ');
    std::int32_t nhead = 0, nlin = 0;
    const std::array<std::int32_t, 1> first{1};
    feldok::GTXT73(rc, "DATE", first, 1, head, nhead, 4, text, 80, nlin, st);
    EXPECT_EQ(st, 0);
    m.date.clear();
    for (std::int32_t i = 0; i < nlin; ++i) m.date.emplace_back(text.data() + 80 * i, 72);
    return m;
  }

  MFileModel shipped() { return read_model(exampletest::example_file("jacket", "M21.JXT"), MFileForm::Formatted); }

  // AMDDISP(1, k, lc), values 7 to 12, of the M-file of a run.
  std::vector<Six> written_back(const std::string& path, MFileForm form, std::int32_t lc) {
    open_mfile(path, form);
    std::vector<Six> d;
    for (std::int32_t k = 1; k <= kSupports; ++k) {
      const std::vector<double> v = get("AMDDISP", {1, k, lc});
      EXPECT_EQ(v.size(), 12u);
      if (v.size() != 12) return {};
      EXPECT_EQ((std::vector<double>(v.begin(), v.begin() + 6)),
                (std::vector<double>{12, 1, static_cast<double>(k), static_cast<double>(lc), 0, 6}));
      d.push_back({v[6], v[7], v[8], v[9], v[10], v[11]});
    }
    return d;
  }
};

// Both files hold the records of one superelement, exactly those that the library's record writers write
// for it (the builder of the tests, which writes what it is given through PRES73_D and PTXT73): the same
// model read from either gives both files again byte for byte.
TEST_F(JacketExample, FilesHoldTheSameSuperelementAsTheLibraryWritesIt) {
  const MFileModel text = shipped();
  const MFileModel binary = read_model(exampletest::example_file("jacket", "M21.JXB"), MFileForm::Unformatted);
  ASSERT_EQ(text.N(), kSupports);
  ASSERT_EQ(text.loads.size(), 2u);
  EXPECT_EQ(binary.nodes, text.nodes);
  EXPECT_EQ(binary.K, text.K);
  EXPECT_EQ(binary.loads, text.loads);
  EXPECT_EQ(binary.date, text.date);
  for (const MFileForm form : {MFileForm::Formatted, MFileForm::Unformatted}) {
    const std::string name = "AGAIN" + std::string(testsupport::mfile_extension(form));
    ASSERT_EQ(testsupport::write_mfile(text, name, form), "");
    EXPECT_TRUE(testsupport::read_file(name) ==
                testsupport::read_file(exampletest::example_file("jacket", "M21" + std::string(testsupport::mfile_extension(form)))))
        << testsupport::mfile_form_name(form);
  }
}

// The shipped files are what the example's script writes from the frame model of its README.
TEST(JacketScript, WritesTheShippedFiles) {
  const testsupport::TempDir d;
  const auto r = exampletest::run_script("jacket", "condense.py", d.path());
  if (r.exit_status == exampletest::kNoPython) GTEST_SKIP() << "no python3: " << r.err;
  ASSERT_EQ(r.exit_status, 0) << r.err;
  for (const char* name : {"M21.JXT", "M21.JXB"})
    EXPECT_TRUE(testsupport::read_file(d.file(name)) == testsupport::read_file(exampletest::example_file("jacket", name)))
        << name;
}

// The condensed stiffness of a free space frame: symmetric, and a rigid-body motion of the supports costs
// no force (K u = 0, to rounding: 1e-12 of the largest stiffness times the largest displacement), while
// every support is held in every direction (positive diagonal). Its loads have, about the origin and turned
// into the pile-group axes, the resultant of the dummy pile's loads in examples/case (LOAD.09 of the
// pile-model generator on that example), to 1e-12 of the largest force (moment).
TEST_F(JacketExample, SuperelementIsAFreeFrameCarryingTheLoadsOfTheCase) {
  const MFileModel m = shipped();
  ASSERT_EQ(m.N(), kSupports);
  const std::int32_t n6 = 6 * m.N();
  double kmax = 0.0;
  for (std::int32_t r = 1; r <= n6; ++r) {
    EXPECT_GT(m.k(r, r), 0.0) << r;
    for (std::int32_t c = 1; c <= n6; ++c) {
      EXPECT_EQ(m.k(r, c), m.k(c, r)) << r << " " << c;
      kmax = std::max(kmax, std::fabs(m.k(r, c)));
    }
  }
  const auto modes = rigid_motions(m.nodes);
  for (std::size_t mode = 0; mode < modes.size(); ++mode) {
    const double umax = *std::max_element(modes[mode].begin(), modes[mode].end(),
                                          [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    for (std::int32_t r = 1; r <= n6; ++r) {
      double f = 0.0;
      for (std::int32_t c = 1; c <= n6; ++c) f += m.k(r, c) * modes[mode][static_cast<std::size_t>(c - 1)];
      EXPECT_NEAR(f, 0.0, 1e-12 * kmax * std::fabs(umax)) << "rigid-body motion " << mode + 1 << ", row " << r;
    }
  }

  ExampleDir c("case", {"WODRIX.INP"});
  ASSERT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, c.dir.path()).exit_status, 0);
  const auto dummy = exampletest::load_file(c.file("LOAD.09"));
  ASSERT_EQ(dummy.size(), m.loads.size());
  for (std::size_t lc = 0; lc < m.loads.size(); ++lc) {
    ASSERT_EQ(dummy[lc].size(), 1u);
    const Six want = dummy[lc][0].f;  // at the dummy head, the origin
    const Six got = load_resultant(m, lc);
    const double fs = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
    const double ms = std::max({std::fabs(want[3]), std::fabs(want[4]), std::fabs(want[5])});
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(got[k], want[k], 1e-12 * (k < 3 ? fs : ms)) << "load case " << lc + 1 << ", component " << k + 1;
  }
}

// The chain on the example: every increment converges; the log names the superstructure and matches its
// nodes to piles 1 to 4; the head forces of the piles balance the jacket's loads about the origin (the
// listing's resultant after the last increment of each load case, to its printed digits; INTERF.15's
// forces of the storm case to 1e-9 of the largest load), and at each support the pile's head force and
// the jacket's elastic force K* u of the head displacements add up to the support's load (to 1e-9 of the
// largest load): the superelement's stiffness acts between the heads.
TEST_F(JacketExample, HeadForcesBalanceTheJacketLoads) {
  const MFileModel m = shipped();
  ExampleDir run("jacket", exampletest::kJacketInputs);
  const auto r = run.chain();
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::string mlg = run.read("TERLAN.MLG");
  EXPECT_TRUE(exampletest::contains(
      mlg, " SUPERSTRUCTURE USED :\n JACKET FOURLEG, STRUCTURE, LEVEL    1 TYPE     1 OF CONDENSE.PY 16-01-26"))
      << mlg;
  EXPECT_TRUE(exampletest::contains(mlg, " SUP.STRUCT NODE  PILE HEAD NO.\n           1           1\n           2           2\n"
                                         "           3           3\n           4           4\n"))
      << mlg;

  const auto lines = exampletest::increment_lines(run.file("TERLAN.INP"));
  const auto qtot = exampletest::final_factors(lines);
  ASSERT_EQ(qtot.size(), m.loads.size());
  const auto listed = exampletest::listing_increments(run.file("TERLAN.LIS"));
  ASSERT_EQ(listed.size(), lines.size());
  for (const auto& inc : listed) EXPECT_TRUE(inc.converged) << inc.vector << " " << inc.increment;
  for (std::size_t lc = 0; lc < m.loads.size(); ++lc) {
    Six want = load_resultant(m, lc);
    for (double& v : want) v *= qtot[lc];
    const auto last = std::find_if(listed.rbegin(), listed.rend(),
                                   [&](const auto& i) { return i.vector == static_cast<int>(lc + 1); });
    ASSERT_NE(last, listed.rend());
    ASSERT_EQ(last->resultant.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
      EXPECT_NEAR(last->resultant[k], want[k], exampletest::printed_tolerance(want[k])) << lc + 1 << " " << k + 1;
  }

  const exampletest::InterfaceHeads h = exampletest::interface_heads(run.file("INTERF.15"), kSupports);
  ASSERT_EQ(h.lvec, 2);
  const std::size_t lc = 1;
  const Six want = load_resultant(m, lc);
  const double fs = std::max({std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
  const double ms = std::max({std::fabs(want[3]), std::fabs(want[4]), std::fabs(want[5])});
  Six sum{};
  for (std::size_t j = 0; j < kSupports; ++j) {
    const Six p = turned({m.nodes[j][0], m.nodes[j][1], m.nodes[j][2], 0, 0, 0});
    exampletest::add_about_origin(sum, h.frc[j], p[0], p[1], p[2]);
  }
  for (std::size_t k = 0; k < 6; ++k) EXPECT_NEAR(sum[k], want[k], 1e-9 * (k < 3 ? fs : ms)) << "component " << k + 1;

  // Support k rests on pile k: its displacements in the jacket's axes are pile k's head turned.
  std::vector<double> U;
  for (std::size_t j = 0; j < kSupports; ++j) {
    const Six u = turned(h.dsp[j]);
    U.insert(U.end(), u.begin(), u.end());
  }
  for (std::int32_t k = 1; k <= kSupports; ++k) {
    Six f{};
    for (std::int32_t c = 1; c <= 6; ++c) {
      const std::int32_t row = 6 * (k - 1) + c;
      double elastic = 0.0;
      for (std::int32_t q = 1; q <= 6 * kSupports; ++q) elastic += m.k(row, q) * U[static_cast<std::size_t>(q - 1)];
      f[static_cast<std::size_t>(c - 1)] = m.loads[lc][static_cast<std::size_t>(row - 1)] - elastic;
    }
    const Six w = turned(f);
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(h.frc[static_cast<std::size_t>(k - 1)][c], w[c], 1e-9 * (c < 3 ? fs : ms))
          << "support " << k << ", component " << c + 1;
  }
}

// The run writes the support displacements back: the file read stays as M21.JXT.bak; AMDDISP(1, k, lc)
// holds pile k's head displacements at the end of load case lc turned into the jacket's axes (TRAN66 u):
// those of INTERF.15 for the storm case to single precision, the listing's table for the operating case
// to its printed digits. The write-back script shows the same values, and finds nothing to show in the
// file as shipped.
TEST_F(JacketExample, WritesTheHeadDisplacementsBack) {
  ExampleDir run("jacket", exampletest::kJacketInputs);
  const auto r = run.chain();
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_TRUE(run.read("M21.JXT.bak") == testsupport::read_file(exampletest::example_file("jacket", "M21.JXT")));

  const exampletest::InterfaceHeads h = exampletest::interface_heads(run.file("INTERF.15"), kSupports);
  ASSERT_EQ(h.lvec, 2);
  std::vector<std::vector<Six>> back;
  for (std::int32_t lc = 1; lc <= 2; ++lc) back.push_back(written_back(run.file("M21.JXT"), MFileForm::Formatted, lc));
  ASSERT_EQ(back[1].size(), static_cast<std::size_t>(kSupports));
  for (std::size_t k = 0; k < kSupports; ++k) {
    const Six want = turned(h.dsp[k]);
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(back[1][k][c], want[c], 1.2e-7 * std::fabs(want[c])) << "support " << k + 1 << ", component " << c + 1;
  }
  const auto listed = exampletest::listing_increments(run.file("TERLAN.LIS"));
  const auto end1 = std::find_if(listed.rbegin(), listed.rend(), [](const auto& i) { return i.vector == 1; });
  ASSERT_NE(end1, listed.rend());
  ASSERT_EQ(end1->heads.size(), static_cast<std::size_t>(kSupports));
  ASSERT_EQ(back[0].size(), static_cast<std::size_t>(kSupports));
  for (std::size_t k = 0; k < kSupports; ++k) {
    const Six want = turned(end1->heads[k].u);
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(back[0][k][c], want[c], exampletest::printed_tolerance(want[c])) << "support " << k + 1;
  }

  const auto shown = testsupport::run_program("/bin/sh", {exampletest::source_dir() + "/scripts/show-write-back.sh", "M21.JXT"},
                                              run.dir.path());
  ASSERT_EQ(shown.exit_status, 0) << shown.err;
  std::size_t rows = 0;
  std::size_t lc = 0;
  for (const std::string& line : testsupport::lines_of(shown.out)) {
    if (line.starts_with("Load case ")) lc = static_cast<std::size_t>(std::stoi(line.substr(10)));
    const auto v = testsupport::numbers_of_words(line);
    if (v.size() != 7 || lc < 1 || lc > 2) continue;
    const auto k = static_cast<std::size_t>(v[0]);
    ASSERT_TRUE(k >= 1 && k <= kSupports) << line;
    for (std::size_t c = 0; c < 6; ++c)
      EXPECT_NEAR(v[c + 1], back[lc - 1][k - 1][c], exampletest::printed_tolerance(back[lc - 1][k - 1][c])) << line;
    ++rows;
  }
  EXPECT_EQ(rows, 2u * kSupports) << shown.out;
  const auto none = testsupport::run_program(
      "/bin/sh", {exampletest::source_dir() + "/scripts/show-write-back.sh", "M21.JXT.bak"}, run.dir.path());
  EXPECT_EQ(none.exit_status, 1);
  EXPECT_TRUE(exampletest::contains(none.err, "no AMDDISP record in M21.JXT.bak")) << none.err;
}

// The chain under the file-mode mask `mask`, the M-file `name` given the permission bits `mode` first; the
// bits of the M-file and of its ".bak" after it.
std::pair<mode_t, mode_t> chain_with_mode(const ExampleDir& dir, const std::string& name, mode_t mode, mode_t mask) {
  EXPECT_EQ(::chmod(dir.file(name).c_str(), mode), 0);
  const mode_t before = ::umask(mask);
  const auto r = dir.chain();
  ::umask(before);
  EXPECT_EQ(r.exit_status, 0) << r.out << r.err;
  struct stat now {}, bak {};
  EXPECT_EQ(::stat(dir.file(name).c_str(), &now), 0);
  EXPECT_EQ(::stat(dir.file(name + ".bak").c_str(), &bak), 0);
  return {now.st_mode & 07777, bak.st_mode & 07777};
}

// The binary file holds the same records: a run on M21.JXB (the form line UNFORMATTED) gives the heads of
// the run on M21.JXT bit for bit, keeps M21.JXB.bak as shipped and writes back the same displacements.
// Either M-file keeps its permission bits whatever the run's mask: a private file (600 under the mask 022)
// is not made readable by others, a shared one (666 under 077) not made private.
TEST_F(JacketExample, BinaryFileGivesTheSameRun) {
  ExampleDir text("jacket", exampletest::kJacketInputs);
  EXPECT_EQ(chain_with_mode(text, "M21.JXT", 0600, 022), std::make_pair(mode_t{0600}, mode_t{0600}));
  ExampleDir binary("jacket", exampletest::kJacketInputs);
  binary.change("TERLAN.INP", "\nFORMATTED\n", "\nUNFORMATTED\n");
  EXPECT_EQ(chain_with_mode(binary, "M21.JXB", 0666, 077), std::make_pair(mode_t{0666}, mode_t{0666}));
  EXPECT_TRUE(binary.read("INTERF.15") == text.read("INTERF.15"));
  EXPECT_TRUE(binary.read("M21.JXB.bak") == testsupport::read_file(exampletest::example_file("jacket", "M21.JXB")));
  EXPECT_FALSE(testsupport::file_exists(binary.file("M21.JXT.bak")));
  for (std::int32_t lc = 1; lc <= 2; ++lc) {
    const std::vector<Six> a = written_back(binary.file("M21.JXB"), MFileForm::Unformatted, lc);
    const std::vector<Six> b = written_back(text.file("M21.JXT"), MFileForm::Formatted, lc);
    EXPECT_EQ(a, b) << "load case " << lc;
  }
}

// The jacket given as a direct-access M-file written on a machine of the other byte order (a big-endian
// machine's M21.JXD on a little-endian one, or the other way round; the form line FELDOK): TERLAN ends at
// the M-file's open with the line that names the byte order and exit status 255, and leaves the file as
// it was, without a backup.
TEST_F(JacketExample, DirectFileOfTheOtherByteOrderIsRefused) {
  ExampleDir run("jacket", exampletest::kJacketInputs);
  const std::string fixture = testsupport::other_byte_order_mfile();
  ASSERT_FALSE(fixture.empty());
  testsupport::write_file(run.file("M21.JXD"), fixture);
  run.change("TERLAN.INP", "\nFORMATTED\n", "\nFELDOK\n");
  const auto r = run.chain();
  EXPECT_EQ(r.exit_status, 255) << r.out << r.err;
  const std::string mlg = run.read("TERLAN.MLG");
  EXPECT_TRUE(exampletest::contains(mlg, "\n *** MD-file ./M21.JXD was written on a machine of the other byte order: "
                                         "such a file crosses as .JXT or .JXB.\n"))
      << mlg;
  EXPECT_TRUE(exampletest::contains(mlg, "\n ERROR EXIT FROM TERLAN\n"));
  EXPECT_TRUE(run.read("M21.JXD") == fixture);
  EXPECT_FALSE(testsupport::file_exists(run.file("M21.JXD.bak")));
  EXPECT_FALSE(testsupport::file_exists(run.file("M21.JXD.new")));
}

// A jacket 10^4 times stiffer (the superelement's stiffness scaled, its loads kept) is as good as rigid:
// the heads move as the dummy pile of examples/case makes them move, within 1 % of the largest translation
// (rotation) of each increment: in the listing's tables of every increment and in INTERF.15. The jacket as
// shipped is not rigid: its heads differ from the case's by more than 5 % there.
TEST_F(JacketExample, StiffJacketMovesTheHeadsAsTheDummyPile) {
  MFileModel stiff = shipped();
  for (double& k : stiff.K) k *= 1e4;
  ExampleDir c("case", exampletest::kCaseInputs);
  ASSERT_EQ(c.chain().exit_status, 0);
  ExampleDir s("jacket", exampletest::kJacketInputs);
  std::filesystem::remove(s.file("M21.JXT"));
  ASSERT_EQ(testsupport::write_mfile(stiff, s.file("M21.JXT"), MFileForm::Formatted), "");
  ASSERT_EQ(s.chain().exit_status, 0);
  ExampleDir f("jacket", exampletest::kJacketInputs);
  ASSERT_EQ(f.chain().exit_status, 0);

  // The largest difference of the heads of piles 1 to 4 relative to the largest of its kind.
  const auto relative = [](const std::vector<Six>& got, const std::vector<Six>& want) {
    double worst = 0.0;
    for (const bool rot : {false, true}) {
      const double scale = exampletest::largest(want, rot);
      for (std::size_t j = 0; j < kSupports; ++j)
        for (std::size_t k = rot ? 3 : 0; k < (rot ? 6u : 3u); ++k)
          worst = std::max(worst, std::fabs(got[j][k] - want[j][k]) / scale);
    }
    return worst;
  };
  const auto heads = [](const exampletest::ListedIncrement& i) {
    std::vector<Six> u;
    for (const auto& row : i.heads) u.push_back(row.u);
    return u;
  };
  const auto lc = exampletest::listing_increments(c.file("TERLAN.LIS"));
  const auto ls = exampletest::listing_increments(s.file("TERLAN.LIS"));
  const auto lf = exampletest::listing_increments(f.file("TERLAN.LIS"));
  ASSERT_EQ(ls.size(), lc.size());
  ASSERT_EQ(lf.size(), lc.size());
  double flexible = 0.0;
  for (std::size_t n = 0; n < lc.size(); ++n) {
    SCOPED_TRACE("load vector " + std::to_string(lc[n].vector) + ", increment " + std::to_string(lc[n].increment));
    ASSERT_EQ(lc[n].heads.size(), 5u);  // piles 1 to 4 and the dummy pile
    ASSERT_EQ(ls[n].heads.size(), static_cast<std::size_t>(kSupports));
    EXPECT_LT(relative(heads(ls[n]), heads(lc[n])), 0.01);
    flexible = std::max(flexible, relative(heads(lf[n]), heads(lc[n])));
  }
  EXPECT_GT(flexible, 0.05);
  const auto hc = exampletest::interface_heads(c.file("INTERF.15"), 5);
  const auto hs = exampletest::interface_heads(s.file("INTERF.15"), kSupports);
  EXPECT_LT(relative(hs.dsp, hc.dsp), 0.01);
}

}  // namespace
