// The three programs in a row on the bundled example (examples/case: a four-pile jacket on sand over soft
// clay; the four pile heads fixed to a dummy pile that carries an operating and a storm load vector), each
// run as a user runs it, in a temporary directory: the file contracts between them (SOIL.10, PILE.07,
// LOAD.09) and the analysis' results (listing, INTERF.15) against what the inputs and statics demand, and
// the main command's chain script, which stops at the first program that fails.
// The expected values are taken from the example's own files independently of the analysis' readers:
// the load application of TERLAN.INP by a small parser here, LOAD.09 and PILE.07 through the record layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"
#include "platform/units.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Six = std::array<double, 6>;

const std::string kSourceDir = std::string(testsupport::fixtures_dir()) + "/../..";

struct Program {
  const char* name;
  const char* exe;
};
const std::array<Program, 3> kPrograms{{{"BURMET", testsupport::burmet_exe()}, {"WODRIX", testsupport::wodrix_exe()}, {"TERLAN", testsupport::terlan_exe()}}};

// The last line of a message log without its trailing blanks ("" when there is no log or no line).
std::string last_log_line(const testsupport::TempDir& dir, std::string_view name) {
  const std::string path = dir.file(std::string(name) + ".MLG");
  if (!testsupport::file_exists(path)) return "";
  const auto lines = testsupport::read_lines(path);
  return lines.empty() ? "" : platform::trimmed(lines.back());
}

// A fresh directory holding the example's three inputs.
struct ExampleDir {
  testsupport::TempDir dir;
  ExampleDir() {
    for (const char* name : {"BURMET.INP", "WODRIX.INP", "TERLAN.INP"}) {
      const std::string text = testsupport::read_file(kSourceDir + "/examples/case/" + name);
      EXPECT_FALSE(text.empty()) << name;
      testsupport::write_file(dir.file(name), text);
    }
  }
  // Replaces the one occurrence of `from` in an input by `to`.
  void change(const std::string& name, const std::string& from, const std::string& to) {
    std::string text = testsupport::read_file(dir.file(name));
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << " holds no \"" << from << "\"";
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << name << " holds \"" << from << "\" twice";
    text.replace(at, from.size(), to);
    testsupport::write_file(dir.file(name), text);
  }
};

// The load application of TERLAN.INP. Comment lines (a "*" or "C" in column 1 after the title) are
// dropped and the input ends at a line beginning "END". The load application is the last section, so it
// follows the last blank line: a heading, the accelerations, a heading, one line of six values per load
// vector (number, increments, keep code, three factors), a heading and one line of 14 values per
// increment (vector, increment, MAXIT, IPRT2, IPRT3, NPTRC, QTOT, criterion, six options).
struct IncrementLine {
  int vector = 0;
  int increment = 0;
  double qtot = 0.0;
};
struct LoadApplication {
  std::vector<double> vfact1;  // per load vector
  std::vector<int> numinc;     // per load vector
  std::vector<IncrementLine> increments;
};

LoadApplication load_application(const std::string& path) {
  std::vector<std::string> lines;
  for (const std::string& line : testsupport::read_lines(path)) {
    if (line.starts_with("END")) break;
    if (!lines.empty() && (line.starts_with("*") || line.starts_with("C"))) continue;
    lines.push_back(line);
  }
  std::size_t at = lines.size();
  while (at > 0 && !platform::trimmed(lines[at - 1]).empty()) --at;
  LoadApplication a;
  std::size_t k = at + 3;  // heading, accelerations, heading
  for (; k < lines.size() && testsupport::numbers_of_words(lines[k]).size() == 6; ++k) {
    const auto v = testsupport::numbers_of_words(lines[k]);
    a.numinc.push_back(static_cast<int>(v[1]));
    a.vfact1.push_back(v[3]);
  }
  for (++k; k < lines.size(); ++k) {
    const auto v = testsupport::numbers_of_words(lines[k]);
    EXPECT_EQ(v.size(), 14u) << lines[k];
    if (v.size() != 14) break;
    a.increments.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]), v[6]});
  }
  return a;
}

// The loads of LOAD.09, per load vector the loaded piles with their six values.
struct PileLoad {
  std::int32_t pile = 0;
  Six f{};
};
std::vector<std::vector<PileLoad>> load_file(const std::string& path) {
  const auto records = testsupport::read_records(path);
  std::vector<std::vector<PileLoad>> vectors;
  std::size_t r = 0;
  while (r + 1 < records.size()) {
    EXPECT_EQ(records[r].size(), 80u) << "label record " << r + 1;
    const auto count = testsupport::i32s(records[r + 1]);
    EXPECT_EQ(count.size(), 1u);
    r += 2;
    std::vector<PileLoad> loads;
    for (std::int32_t i = 0; i < (count.empty() ? 0 : count[0]) && r < records.size(); ++i, ++r) {
      EXPECT_EQ(records[r].size(), 4u + 48u);
      platform::RecordReader in(records[r]);
      PileLoad l;
      EXPECT_TRUE(in.i32(l.pile) && in.f64s(l.f));
      loads.push_back(l);
    }
    vectors.push_back(loads);
  }
  EXPECT_EQ(r, records.size()) << "LOAD.09 ends inside a load vector";
  return vectors;
}

// Per pile of PILE.07 its fixing and its head node; a pile without elements is its own group head, as
// the analysis takes it.
struct PileHead {
  std::int32_t ifix = 0;
  std::int32_t nel = 0;
  double x = 0.0, y = 0.0, z = 0.0;
};
std::vector<PileHead> pile_heads(const std::string& path) {
  const auto records = testsupport::read_records(path);
  std::vector<PileHead> heads;
  if (records.size() < 2) {
    ADD_FAILURE() << "PILE.07 holds " << records.size() << " records";
    return heads;
  }
  const auto counts = testsupport::i32s(records[1]);
  std::size_t r = 2 + static_cast<std::size_t>(counts.at(1));
  for (std::int32_t p = 1; p <= counts.at(0); ++p) {
    if (r + 4 > records.size()) {
      ADD_FAILURE() << "PILE.07 ends at pile " << p;
      break;
    }
    const auto head = testsupport::i32s(records[r]);
    EXPECT_EQ(head.at(0), p);
    PileHead h;
    h.ifix = head.at(2) == 0 ? p : head.at(1);
    h.nel = head.at(2);
    h.x = testsupport::f64s(records[r + 1]).at(0);
    h.y = testsupport::f64s(records[r + 2]).at(0);
    h.z = testsupport::f64s(records[r + 3]).at(0);
    heads.push_back(h);
    r += 4 + 18 + (h.nel > 0 ? 2 : 0);
  }
  EXPECT_EQ(r, records.size());
  return heads;
}

// The resultant about the origin of forces F acting at (x, y, z), as the analysis sums the head forces.
void add_about_origin(Six& r, const Six& f, double x, double y, double z) {
  r[0] += f[0];
  r[1] += f[1];
  r[2] += f[2];
  r[3] += f[3] - f[1] * z + f[2] * y;
  r[4] += f[4] + f[0] * z - f[2] * x;
  r[5] += f[5] - f[0] * y + f[1] * x;
}

// What the analysis' listing shows of one increment.
struct IncrementResult {
  int vector = 0;
  int increment = 0;
  bool converged = false;
  bool iteration_limit = false;
  std::vector<double> resultant;              // under "SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. "
  std::vector<std::string> displacement_table;  // " PILE HEAD GLOBAL RESULTING DISPLACEMENTS" to the last pile row
};

bool is_pile_row(const std::string& line) {
  const auto v = testsupport::numbers_of_words(line.substr(0, 8));
  return v.size() == 2;
}

std::vector<IncrementResult> listing_increments(const std::string& path, std::size_t piles) {
  const auto lines = testsupport::read_lines(path);
  std::vector<IncrementResult> results;
  int vector = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.starts_with(" LOAD VECTOR NUMBER =")) {
      vector = static_cast<int>(testsupport::numbers_of_words(line.substr(21)).at(0));
    } else if (line.starts_with(" LOAD INCREMENT NUMBER  =")) {
      results.push_back({});
      results.back().vector = vector;
      results.back().increment = static_cast<int>(std::stod(line.substr(25, 5)));
    } else if (results.empty()) {
      continue;
    } else if (line.starts_with(" CONV CRIT SATISFIED AFTER")) {
      results.back().converged = true;
    } else if (line.starts_with(" MAX ITERATIONS REACHED")) {
      results.back().iteration_limit = true;
    } else if (line.find("SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. ") != std::string::npos &&
               k + 2 < lines.size()) {
      results.back().resultant = testsupport::numbers_of_words(lines[k + 2]);
    } else if (platform::trimmed(line) == " PILE HEAD GLOBAL RESULTING DISPLACEMENTS") {
      std::vector<std::string>& table = results.back().displacement_table;
      std::size_t rows = 0;
      for (std::size_t j = k; j < lines.size() && rows < piles; ++j) {
        table.push_back(lines[j]);
        if (j > k + 4 && is_pile_row(lines[j])) ++rows;
      }
    }
  }
  return results;
}

// Half a unit in the last digit of a value printed in E12.4, on top of `margin`.
double printed_tolerance(double want, double margin) {
  const double magnitude = std::fabs(want);
  return margin + (magnitude > 0.0 ? 0.5e-4 * std::pow(10.0, std::floor(std::log10(magnitude))) * (1 + 1e-12) : 0.0);
}

// The head values of INTERF.15: record 1 with the load vector and increment, record 1 + j with the pairs
// DSPRES(j, k), FRCRES(j, k), k = 1..6, of pile j.
struct InterfaceHeads {
  std::int32_t lvec = 0, ninc = 0;
  std::vector<Six> dsp, frc;  // per pile
};
InterfaceHeads interface_heads(const std::string& path, std::size_t piles) {
  InterfaceHeads h;
  platform::IoContext io;
  platform::OpenRequest r;
  r.path = path;
  r.status = "OLD";
  r.form = platform::Form::Unformatted;
  r.access = platform::Access::Direct;
  r.record_length = 1024;
  EXPECT_EQ(io.open(20, r), 0) << path;
  std::vector<std::byte> block(1024);
  EXPECT_EQ(io.read_direct(20, 1, block), 0);
  platform::RecordReader first(std::span<const std::byte>(block).subspan(160));
  EXPECT_TRUE(first.i32(h.lvec) && first.i32(h.ninc));
  for (std::size_t j = 1; j <= piles; ++j) {
    EXPECT_EQ(io.read_direct(20, static_cast<std::int64_t>(1 + j), block), 0) << "head record of pile " << j;
    platform::RecordReader in(block);
    Six d{}, f{};
    for (std::size_t k = 0; k < 6; ++k) EXPECT_TRUE(in.f64(d[k]) && in.f64(f[k]));
    h.dsp.push_back(d);
    h.frc.push_back(f);
  }
  io.close(20);
  return h;
}

struct ChainRun : ExampleDir {
  std::array<testsupport::RunResult, 3> results;
  void run() {
    for (std::size_t p = 0; p < kPrograms.size(); ++p) {
      results[p] = testsupport::run_program(kPrograms[p].exe, {}, dir.path());
    }
  }
};

// Every program ends with status 0 and its normal exit as the last line of its message log; the analysis
// lists every increment of the input, in order, each converged.
TEST(Chain, EveryProgramEndsNormallyAndEveryIncrementConverges) {
  ChainRun c;
  c.run();
  for (std::size_t p = 0; p < kPrograms.size(); ++p) {
    const std::string name = kPrograms[p].name;
    EXPECT_EQ(c.results[p].exit_status, 0) << name << ": " << c.results[p].err;
    EXPECT_EQ(last_log_line(c.dir, name), " NORMAL EXIT FROM " + name)
        << testsupport::read_file(c.dir.file(name + ".MLG"));
  }
  const LoadApplication input = load_application(c.dir.file("TERLAN.INP"));
  ASSERT_EQ(input.numinc.size(), 2u) << "an operating and a storm case";
  const auto listed = listing_increments(c.dir.file("TERLAN.LIS"), pile_heads(c.dir.file("PILE.07")).size());
  ASSERT_EQ(listed.size(), input.increments.size());
  ASSERT_EQ(input.increments.size(), static_cast<std::size_t>(input.numinc[0] + input.numinc[1]));
  for (std::size_t k = 0; k < listed.size(); ++k) {
    SCOPED_TRACE("load vector " + std::to_string(listed[k].vector) + ", increment " +
                 std::to_string(listed[k].increment));
    EXPECT_EQ(listed[k].vector, input.increments[k].vector);
    EXPECT_EQ(listed[k].increment, input.increments[k].increment);
    EXPECT_TRUE(listed[k].converged);
    EXPECT_FALSE(listed[k].iteration_limit);
    EXPECT_FALSE(listed[k].displacement_table.empty());
  }
}

// Statics: after the last increment of each load vector the head forces of the piles fixed to the jacket
// (the dummy pile left out) balance the load that LOAD.09 gives at the dummy head, times the vector's
// multiplier VFACT(1) and the increment's QTOT, forces and moments about the origin alike.
// - In the listing the resultant is printed in E12.4: it must agree to half a unit in its last digit.
// - On INTERF.15 (the last load vector) the forces are at full precision: within 1e-9 of the largest
//   force (moment) of the load. The example keeps the head stiffness symmetric (MISC(2) 0), so the
//   group's interface equations, solved by Cholesky, and the head forces formed from the same stiffness
//   and load corrections balance exactly but for rounding (about 1e-13 of the loads here).
// - The heads follow the dummy head as a rigid body (translations U + theta x r, rotations equal), to 1e-9
//   of the largest translation (rotation), for the same reason.
TEST(Chain, HeadForcesBalanceTheJacketLoads) {
  ChainRun c;
  c.run();
  ASSERT_EQ(c.results[2].exit_status, 0);
  const LoadApplication input = load_application(c.dir.file("TERLAN.INP"));
  const auto loads = load_file(c.dir.file("LOAD.09"));
  const auto heads = pile_heads(c.dir.file("PILE.07"));
  ASSERT_EQ(heads.size(), 5u);
  ASSERT_GE(loads.size(), input.numinc.size());
  const auto listed = listing_increments(c.dir.file("TERLAN.LIS"), heads.size());

  std::vector<Six> want(input.numinc.size());
  for (std::size_t v = 0; v < input.numinc.size(); ++v) {
    const auto last = std::find_if(input.increments.begin(), input.increments.end(), [&](const IncrementLine& l) {
      return l.vector == static_cast<int>(v + 1) && l.increment == input.numinc[v];
    });
    ASSERT_NE(last, input.increments.end());
    want[v] = Six{};
    ASSERT_EQ(loads[v].size(), 1u) << "the jacket alone is loaded";
    for (const PileLoad& l : loads[v]) {
      ASSERT_TRUE(l.pile >= 1 && l.pile <= static_cast<std::int32_t>(heads.size()));
      const PileHead& h = heads[static_cast<std::size_t>(l.pile - 1)];
      EXPECT_EQ(h.nel, 0) << "the loaded pile is the dummy pile";
      Six f = l.f;
      for (double& x : f) x *= input.vfact1[v] * last->qtot;
      add_about_origin(want[v], f, h.x, h.y, h.z);
    }
    const auto got = std::find_if(listed.begin(), listed.end(), [&](const IncrementResult& r) {
      return r.vector == last->vector && r.increment == last->increment;
    });
    ASSERT_NE(got, listed.end());
    ASSERT_EQ(got->resultant.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(got->resultant[k], want[v][k], printed_tolerance(want[v][k], 0.0))
          << "load vector " << v + 1 << ", component " << k + 1;
    }
  }

  const std::size_t v = input.numinc.size() - 1;
  const InterfaceHeads interf = interface_heads(c.dir.file("INTERF.15"), heads.size());
  EXPECT_EQ(interf.lvec, static_cast<std::int32_t>(v + 1));
  EXPECT_EQ(interf.ninc, input.numinc[v]);
  Six sum{};
  std::size_t dummy = 0;
  for (std::size_t j = 0; j < heads.size(); ++j) {
    if (heads[j].ifix == static_cast<std::int32_t>(j + 1)) {
      dummy = j;
      continue;
    }
    add_about_origin(sum, interf.frc[j], heads[j].x, heads[j].y, heads[j].z);
  }
  const double force_scale = std::max({std::fabs(want[v][0]), std::fabs(want[v][1]), std::fabs(want[v][2])});
  const double moment_scale = std::max({std::fabs(want[v][3]), std::fabs(want[v][4]), std::fabs(want[v][5])});
  for (std::size_t k = 0; k < 6; ++k) {
    EXPECT_NEAR(sum[k], want[v][k], 1e-9 * (k < 3 ? force_scale : moment_scale)) << "component " << k + 1;
  }

  const Six& u = interf.dsp[dummy];
  const double translation_scale = std::max({std::fabs(u[0]), std::fabs(u[1]), std::fabs(u[2])});
  const double rotation_scale = std::max({std::fabs(u[3]), std::fabs(u[4]), std::fabs(u[5])});
  for (std::size_t j = 0; j < heads.size(); ++j) {
    if (j == dummy) continue;
    ASSERT_EQ(heads[j].ifix, static_cast<std::int32_t>(dummy + 1));
    const double dx = heads[j].x - heads[dummy].x;
    const double dy = heads[j].y - heads[dummy].y;
    const Six rigid{u[0] - u[5] * dy, u[1] + u[5] * dx, u[2] - u[4] * dx + u[3] * dy, u[3], u[4], u[5]};
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(interf.dsp[j][k], rigid[k], 1e-9 * (k < 3 ? translation_scale : rotation_scale))
          << "pile " << j + 1 << ", component " << k + 1;
    }
  }

  // The listing's table of the last increment shows the values of INTERF.15 (E12.4, from column 45).
  const auto last = std::find_if(listed.begin(), listed.end(), [&](const IncrementResult& r) {
    return r.vector == static_cast<int>(v + 1) && r.increment == input.numinc[v];
  });
  ASSERT_NE(last, listed.end());
  std::size_t j = 0;
  for (const std::string& line : last->displacement_table) {
    if (line.size() < 116 || !is_pile_row(line)) continue;
    const auto shown = testsupport::numbers_of_words(line.substr(44));
    ASSERT_EQ(shown.size(), 6u) << line;
    ASSERT_LT(j, heads.size());
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_NEAR(shown[k], interf.dsp[j][k], printed_tolerance(interf.dsp[j][k], 0.0)) << line;
    }
    ++j;
  }
  EXPECT_EQ(j, heads.size());
}

// The main command's chain script on the example: status 0, the paths of the three listings and message
// logs, and for each load vector the head displacement table of its last increment as the listing holds
// it.
TEST(Chain, ChainScriptPrintsTheFilesAndTheLastHeadDisplacements) {
  ExampleDir e;
  const auto r = testsupport::run_program(
      "/bin/sh", {kSourceDir + "/scripts/run-chain.sh", e.dir.path(), testsupport::burmet_exe(), testsupport::wodrix_exe(), testsupport::terlan_exe()}, e.dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  for (const Program& p : kPrograms) {
    for (const char* ext : {".LIS", ".MLG"}) {
      const std::string path = e.dir.file(std::string(p.name) + ext);
      EXPECT_NE(r.out.find("  " + path + "\n"), std::string::npos) << path << " not shown in\n" << r.out;
    }
  }
  const LoadApplication input = load_application(e.dir.file("TERLAN.INP"));
  const auto listed = listing_increments(e.dir.file("TERLAN.LIS"), pile_heads(e.dir.file("PILE.07")).size());
  for (std::size_t v = 0; v < input.numinc.size(); ++v) {
    const auto last = std::find_if(listed.begin(), listed.end(), [&](const IncrementResult& i) {
      return i.vector == static_cast<int>(v + 1) && i.increment == input.numinc[v];
    });
    ASSERT_NE(last, listed.end());
    std::string want = "\nLoad vector " + std::to_string(v + 1) + ", last increment (" +
                       std::to_string(input.numinc[v]) + "), from TERLAN.LIS:\n";
    for (const std::string& line : last->displacement_table) want += line + "\n";
    if (v + 1 < input.numinc.size()) {
      EXPECT_NE(r.out.find(want + "\nLoad vector "), std::string::npos) << "wanted\n" << want << "\nin\n" << r.out;
    } else {
      EXPECT_TRUE(r.out.size() >= want.size() && r.out.compare(r.out.size() - want.size(), want.size(), want) == 0)
          << "wanted at the end\n" << want << "\nin\n" << r.out;
    }
  }
}

// A last increment that lists no head displacements (IPRT2 10: forces only) shows the note, not the
// table of an earlier increment of its load vector.
TEST(Chain, ChainScriptShowsNoTableOfAnEarlierIncrement) {
  ExampleDir e;
  e.change("TERLAN.INP", "\n2 4 50 11 1100 ", "\n2 4 50 10 1100 ");
  const auto r = testsupport::run_program(
      "/bin/sh", {kSourceDir + "/scripts/run-chain.sh", e.dir.path(), testsupport::burmet_exe(), testsupport::wodrix_exe(), testsupport::terlan_exe()}, e.dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::string caption = "\nLoad vector 2, last increment (4), from TERLAN.LIS:\n";
  const std::size_t at = r.out.find(caption);
  ASSERT_NE(at, std::string::npos) << r.out;
  EXPECT_EQ(r.out.substr(at + caption.size()),
            "  (this increment prints no head displacement table: IPRT2 has no units digit)\n");
  EXPECT_NE(r.out.find("\nLoad vector 1, last increment (3), from TERLAN.LIS:\n PILE HEAD GLOBAL RESULTING "
                       "DISPLACEMENTS\n"),
            std::string::npos)
      << r.out;
}

// The soil moduli of the interaction (BURMET.INP's "20000.0" at the mudline and "1000.0" per metre of
// depth), with the example's interaction between the piles (INTER 1).
// - Both 0: a soil without stiffness has no interaction values. The analysis ends with error message 625
//   (pile 1, source pile 2, the kernel's status 10) after the pile records and before the first load
//   vector; no infinite value reaches MINDL.11 or a tip matrix.
// - 0 at the mudline, growing with depth: every kernel modulus stays positive and the run is as usual.
TEST(Chain, BothSoilModuliZeroEndTheAnalysisBeforeTheFirstLoadVector) {
  ChainRun c;
  c.change("BURMET.INP", "\n20000.0\n", "\n0.0\n");
  c.change("BURMET.INP", "\n1000.0\n", "\n0.0\n");
  c.run();
  EXPECT_EQ(c.results[0].exit_status, 0);
  EXPECT_EQ(c.results[1].exit_status, 0);
  EXPECT_EQ(c.results[2].exit_status, 1) << c.results[2].err;
  const std::string mlg = testsupport::read_file(c.dir.file("TERLAN.MLG"));
  const std::string lis = testsupport::read_file(c.dir.file("TERLAN.LIS"));
  const std::string message = "\n ***** ERROR MESSAGE :      625       1       2   1.000E+01\n";
  EXPECT_NE(mlg.find(message), std::string::npos) << mlg;
  EXPECT_NE(lis.find(message), std::string::npos);
  EXPECT_NE(mlg.find("\n ERROR EXIT FROM TERLAN\n"), std::string::npos) << mlg;
  EXPECT_LT(mlg.find("NF12 HAS BEEN GENERATED"), mlg.find(message));
  for (const std::string& text : {mlg, lis}) {
    EXPECT_EQ(text.find("LOAD VECTOR NUMBER"), std::string::npos);
    EXPECT_EQ(text.find("ERROR MESSAGE :     1010"), std::string::npos);
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("Inf"), std::string::npos);
    EXPECT_EQ(text.find("FINISHED   ELMNTS="), std::string::npos);
  }
}

TEST(Chain, SoilModulusZeroAtTheMudlineStillRuns) {
  ChainRun c;
  c.change("BURMET.INP", "\n20000.0\n", "\n0.0\n");
  c.run();
  for (std::size_t p = 0; p < kPrograms.size(); ++p) {
    const std::string name = kPrograms[p].name;
    EXPECT_EQ(c.results[p].exit_status, 0) << name << ": " << c.results[p].err;
    EXPECT_EQ(last_log_line(c.dir, name), " NORMAL EXIT FROM " + name);
  }
  const std::string lis = testsupport::read_file(c.dir.file("TERLAN.LIS"));
  EXPECT_EQ(lis.find("NaN"), std::string::npos);
  const auto listed = listing_increments(c.dir.file("TERLAN.LIS"), pile_heads(c.dir.file("PILE.07")).size());
  ASSERT_FALSE(listed.empty());
  for (const IncrementResult& r : listed) EXPECT_TRUE(r.converged) << r.vector << " " << r.increment;
}

// What is no regular file under the name of a file the analysis makes new is left as it stands and refused
// at that file's open, named on standard error, the open reported as a failed open is: a directory under
// TERLAN.LIS ends the run at once (the listing is the first file it makes), with 601 on the message log; a
// symbolic link to a null device under INTERF.15 leaves the run without that file, as any failed open of
// it does, and the run ends normally. Neither is moved over a ".bak".
TEST(Chain, WhatIsNoFileUnderTheNameOfANewFileIsRefusedAndLeftAsItStands) {
  namespace fs = std::filesystem;
  ChainRun c;
  c.run();
  ASSERT_EQ(c.results[2].exit_status, 0) << c.results[2].err;
  const std::string terlan = testsupport::terlan_exe();

  fs::remove(c.dir.file("TERLAN.LIS"));
  fs::create_directory(c.dir.file("TERLAN.LIS"));
  testsupport::write_file(c.dir.file("TERLAN.LIS/notes"), "kept\n");
  auto r = testsupport::run_program(terlan, {}, c.dir.path());
  EXPECT_NE(r.exit_status, 0);
  EXPECT_EQ(r.err, "TERLAN cannot make the new file TERLAN.LIS: it is a directory, left as it stands\n");
  EXPECT_NE(testsupport::read_file(c.dir.file("TERLAN.MLG")).find("OPEN ERROR FOR FILE \"TERLAN.LIS\"  IERR=  601"),
            std::string::npos);
  EXPECT_EQ(testsupport::read_file(c.dir.file("TERLAN.LIS/notes")), "kept\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(c.dir.file("TERLAN.LIS.bak"))));
  fs::remove_all(c.dir.file("TERLAN.LIS"));

  const std::string device = testsupport::null_device(c.dir.file("null"));
  if (device.empty()) GTEST_SKIP() << "no null device of its own may be made here";
  fs::remove(c.dir.file("INTERF.15"));
  fs::create_symlink(device, c.dir.file("INTERF.15"));
  r = testsupport::run_program(terlan, {}, c.dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.err, "TERLAN cannot make the new file INTERF.15: it is a symbolic link to " + device +
                       ", a character device, left as it stands\n");
  const std::string mlg = testsupport::read_file(c.dir.file("TERLAN.MLG"));
  EXPECT_NE(mlg.find("\"INTERF.15\" NOT POSSIBLE TO OPEN"), std::string::npos) << mlg;
  EXPECT_EQ(last_log_line(c.dir, "TERLAN"), " NORMAL EXIT FROM TERLAN");
  ASSERT_TRUE(fs::is_symlink(c.dir.file("INTERF.15")));
  EXPECT_EQ(fs::read_symlink(c.dir.file("INTERF.15")).string(), device);
  EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(c.dir.file("INTERF.15.bak"))));
}

// An input that a program refuses ends the chain at that program, with its exit status and without its
// normal exit; the programs after it are not run. The pile-model generator's case is the main command's
// decided behaviour: status 1, " ERROR EXIT FROM WODRIX" last in its log, no analysis.
struct BrokenInput {
  const char* name;
  std::size_t program;  // index into kPrograms
  const char* from;
  const char* to;
  int status;
  const char* last_line;  // of the failing program's log
  const char* message;    // in the failing program's log
};
void PrintTo(const BrokenInput& b, std::ostream* os) { *os << b.name; }
class ChainStops : public testing::TestWithParam<BrokenInput> {};

TEST_P(ChainStops, AtTheFirstProgramThatFails) {
  const BrokenInput& b = GetParam();
  ExampleDir e;
  const Program& failing = kPrograms[b.program];
  e.change(std::string(failing.name) + ".INP", b.from, b.to);
  const auto r = testsupport::run_program(
      "/bin/sh", {kSourceDir + "/scripts/run-chain.sh", e.dir.path(), testsupport::burmet_exe(), testsupport::wodrix_exe(), testsupport::terlan_exe()}, e.dir.path());
  EXPECT_EQ(r.exit_status, b.status) << r.out << r.err;
  for (std::size_t p = 0; p < b.program; ++p) {
    EXPECT_EQ(last_log_line(e.dir, kPrograms[p].name), " NORMAL EXIT FROM " + std::string(kPrograms[p].name));
  }
  EXPECT_EQ(last_log_line(e.dir, failing.name), b.last_line);
  EXPECT_NE(testsupport::read_file(e.dir.file(std::string(failing.name) + ".MLG")).find(b.message), std::string::npos)
      << testsupport::read_file(e.dir.file(std::string(failing.name) + ".MLG"));
  EXPECT_NE(r.err.find(std::string(failing.name) + " did not end normally"), std::string::npos) << r.err;
  for (std::size_t p = b.program + 1; p < kPrograms.size(); ++p) {
    const std::string later = kPrograms[p].name;
    EXPECT_FALSE(testsupport::file_exists(e.dir.file(later + ".MLG"))) << later << " was run";
    EXPECT_FALSE(testsupport::file_exists(e.dir.file(later + ".LIS"))) << later << " was run";
    EXPECT_FALSE(testsupport::file_exists(e.dir.file("." + later + ".lock"))) << later << " was run";
    EXPECT_EQ(r.out.find(later + ":"), std::string::npos) << r.out;
  }
  EXPECT_EQ(r.out.find("Load vector"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ChainStops,
    testing::Values(
        // No layers.
        BrokenInput{"Burmet", 0, "\n* 235  NUMLAY  (soil layers)\n17\n", "\n* 235  NUMLAY  (soil layers)\n0\n", 1,
                    " ERROR EXIT FROM BURMET", " **** SR/READGE : NUMLAY ERROR  NUMLAY,MAX="},
        // No piles.
        BrokenInput{"Wodrix", 1, "* 225  NUMPIL : number of piles, the dummy pile included\n  5\n",
                    "* 225  NUMPIL : number of piles, the dummy pile included\n  0\n", 1,
                    " ERROR EXIT FROM WODRIX", " **** SR/READPI : NUMPIL PROBLEM  NUMPIL,MAX="},
        // Two loaded pile heads where LOAD.09 loads one: error 820 when the first load vector is read.
        BrokenInput{"Terlan", 2, "* 120  NLPH  number of loaded pile heads: the dummy pile\n1\n",
                    "* 120  NLPH  number of loaded pile heads: the dummy pile\n2\n", 1, "",
                    "\n ***** ERROR MESSAGE :      820       1       2"}),
    [](const testing::TestParamInfo<BrokenInput>& i) { return std::string(i.param.name); });

}  // namespace
