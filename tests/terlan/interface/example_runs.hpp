// Whole-program runs of the bundled examples (examples/case, examples/jacket, examples/tfile) for the tests
// of the interface-file routes: a fresh directory with an example's inputs, the programs run there as a
// user runs them (through the chain script), and what the runs leave read back independently of the
// analysis' own readers: the head values of INTERF.15, the listing's tables per increment, LOAD.09 and the
// load application of TERLAN.INP.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"
#include "platform/units.hpp"
#include "platform/word_order.hpp"
#include "tests/support/record_files.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"

namespace exampletest {

using Six = std::array<double, 6>;

inline std::string source_dir() { return std::string(testsupport::fixtures_dir()) + "/../.."; }
inline std::string example_file(std::string_view example, std::string_view name) {
  return source_dir() + "/examples/" + std::string(example) + "/" + std::string(name);
}

inline bool contains(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// A fresh directory holding the named files of an example.
struct ExampleDir {
  testsupport::TempDir dir;
  ExampleDir(std::string_view example, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      const std::string text = testsupport::read_file(example_file(example, name));
      EXPECT_FALSE(text.empty()) << example << "/" << name;
      testsupport::write_file(dir.file(name), text);
    }
  }
  std::string file(std::string_view name) const { return dir.file(name); }
  std::string read(std::string_view name) const { return testsupport::read_file(dir.file(name)); }
  // Replaces the one occurrence of `from` in a file by `to`.
  void change(const std::string& name, const std::string& from, const std::string& to) const {
    std::string text = read(name);
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << name << " holds no \"" << from << "\"";
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << name << " holds \"" << from << "\" twice";
    text.replace(at, from.size(), to);
    testsupport::write_file(dir.file(name), text);
  }
  // The chain script in this directory; "-" for WODRIX leaves the pile-model generator out.
  testsupport::RunResult chain(bool with_wodrix = true) const {
    return testsupport::run_program("/bin/sh",
                                    {source_dir() + "/scripts/run-chain.sh", dir.path(), testsupport::burmet_exe(),
                                     with_wodrix ? testsupport::wodrix_exe() : "-", testsupport::terlan_exe()},
                                    dir.path());
  }
  testsupport::RunResult terlan() const { return testsupport::run_program(testsupport::terlan_exe(), {}, dir.path()); }
  // The last line of a program's message log without its trailing blanks.
  std::string last_log_line(std::string_view program) const {
    const auto lines = testsupport::read_lines(file(std::string(program) + ".MLG"));
    return lines.empty() ? "" : platform::trimmed(lines.back());
  }
};

// Runs an example's generator script with python3 (found on the PATH) to write its files into `dir`; the
// exit status is 127 when there is no python3.
inline testsupport::RunResult run_script(std::string_view example, std::string_view script, const std::string& dir) {
  return testsupport::run_program("/usr/bin/env", {"python3", example_file(example, script), dir}, dir);
}
inline constexpr int kNoPython = 127;

inline const std::vector<std::string> kCaseInputs{"BURMET.INP", "WODRIX.INP", "TERLAN.INP"};
inline const std::vector<std::string> kJacketInputs{"BURMET.INP", "WODRIX.INP", "TERLAN.INP", "M21.JXT", "M21.JXB"};

// The files of examples/jacket as the analysis reads them: its inputs, and SOIL.10 and PILE.07 from the
// two generators, made once per test program.
inline const std::map<std::string, std::string>& jacket_analysis_files() {
  static const std::map<std::string, std::string> files = [] {
    const ExampleDir example("jacket", kJacketInputs);
    EXPECT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, example.dir.path()).exit_status, 0);
    EXPECT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, example.dir.path()).exit_status, 0);
    std::map<std::string, std::string> f;
    for (const char* name : {"TERLAN.INP", "M21.JXT", "SOIL.10", "PILE.07"}) f[name] = example.read(name);
    return f;
  }();
  return files;
}
inline const std::vector<std::string> kTFileInputs{"BURMET.INP", "TERLAN.INP", "T1.FEM", "LOAD.09"};

// The increment lines of TERLAN.INP's load application (the last section: it follows the last blank line
// of the comment-free input), per line the load vector, the increment and QTOT.
struct IncrementLine {
  int vector = 0, increment = 0;
  double qtot = 0.0;
};
inline std::vector<IncrementLine> increment_lines(const std::string& path) {
  std::vector<std::string> lines;
  for (const std::string& line : testsupport::read_lines(path)) {
    if (line.starts_with("END")) break;
    if (!lines.empty() && (line.starts_with("*") || line.starts_with("C"))) continue;
    lines.push_back(line);
  }
  std::size_t at = lines.size();
  while (at > 0 && !platform::trimmed(lines[at - 1]).empty()) --at;
  std::vector<IncrementLine> out;
  for (std::size_t k = at; k < lines.size(); ++k) {
    const auto v = testsupport::numbers_of_words(lines[k]);
    if (v.size() == 14) out.push_back({static_cast<int>(v[0]), static_cast<int>(v[1]), v[6]});
  }
  return out;
}
// The QTOT of the last increment of each load vector.
inline std::vector<double> final_factors(const std::vector<IncrementLine>& lines) {
  std::vector<double> q;
  for (const IncrementLine& l : lines) {
    if (static_cast<std::size_t>(l.vector) > q.size()) q.resize(static_cast<std::size_t>(l.vector), 0.0);
    q[static_cast<std::size_t>(l.vector - 1)] = l.qtot;
  }
  return q;
}

// The loads of LOAD.09: per load vector the loaded piles with their six values.
struct PileLoad {
  std::int32_t pile = 0;
  Six f{};
};
inline std::vector<std::vector<PileLoad>> load_file(const std::string& path) {
  const auto records = testsupport::read_records(path);
  std::vector<std::vector<PileLoad>> vectors;
  std::size_t r = 0;
  while (r + 1 < records.size()) {
    const auto count = testsupport::i32s(records[r + 1]);
    r += 2;
    std::vector<PileLoad> loads;
    for (std::int32_t i = 0; i < (count.empty() ? 0 : count[0]) && r < records.size(); ++i, ++r) {
      platform::RecordReader in(records[r]);
      PileLoad l;
      EXPECT_TRUE(in.i32(l.pile) && in.f64s(l.f));
      loads.push_back(l);
    }
    vectors.push_back(loads);
  }
  return vectors;
}

// The resultant about the origin of forces F acting at (x, y, z), as the analysis sums the head forces.
inline void add_about_origin(Six& r, const Six& f, double x, double y, double z) {
  r[0] += f[0];
  r[1] += f[1];
  r[2] += f[2];
  r[3] += f[3] - f[1] * z + f[2] * y;
  r[4] += f[4] + f[0] * z - f[2] * x;
  r[5] += f[5] - f[0] * y + f[1] * x;
}

// The head values of INTERF.15 after the run (the last increment): record 1 with the load vector and the
// increment, record 1 + j with the pairs DSPRES(j, k), FRCRES(j, k), k = 1..6, of pile j.
struct InterfaceHeads {
  std::int32_t lvec = 0, ninc = 0;
  std::vector<Six> dsp, frc;  // per pile
};
inline InterfaceHeads interface_heads(const std::string& path, std::size_t piles) {
  constexpr std::size_t kBlock = 1024;
  const std::string f = testsupport::read_file(path);
  InterfaceHeads h;
  EXPECT_GE(f.size(), (piles + 1) * kBlock) << path;
  if (f.size() < (piles + 1) * kBlock) return h;
  // The file's values are in the files' byte order, whatever the machine.
  const auto* bytes = reinterpret_cast<const std::byte*>(f.data());
  h.lvec = platform::file_value<std::int32_t>(bytes + 160);
  h.ninc = platform::file_value<std::int32_t>(bytes + 164);
  for (std::size_t j = 1; j <= piles; ++j) {
    Six d{}, q{};
    for (std::size_t k = 0; k < 6; ++k) {
      d[k] = platform::file_value<double>(bytes + j * kBlock + 16 * k);
      q[k] = platform::file_value<double>(bytes + j * kBlock + 16 * k + 8);
    }
    h.dsp.push_back(d);
    h.frc.push_back(q);
  }
  return h;
}

// What the listing shows of one increment: the head displacement table (per pile row its number, head
// coordinates and six displacements) and the resultant of the head forces about the origin.
struct HeadRow {
  int pile = 0;
  double x = 0.0, y = 0.0, z = 0.0;
  Six u{};
};
struct ListedIncrement {
  int vector = 0, increment = 0;
  bool converged = false;
  std::vector<double> resultant;
  std::vector<HeadRow> heads;
  std::vector<std::string> table;  // the displacement table's lines as printed
};
inline std::vector<ListedIncrement> listing_increments(const std::string& path) {
  const auto lines = testsupport::read_lines(path);
  std::vector<ListedIncrement> out;
  int vector = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    if (line.starts_with(" LOAD VECTOR NUMBER =")) {
      vector = static_cast<int>(testsupport::numbers_of_words(line.substr(21)).at(0));
    } else if (line.starts_with(" LOAD INCREMENT NUMBER  =")) {
      out.push_back({});
      out.back().vector = vector;
      out.back().increment = static_cast<int>(std::stod(line.substr(25, 5)));
    } else if (out.empty()) {
      continue;
    } else if (line.starts_with(" CONV CRIT SATISFIED AFTER")) {
      out.back().converged = true;
    } else if (contains(line, "SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. ") && k + 2 < lines.size()) {
      out.back().resultant = testsupport::numbers_of_words(lines[k + 2]);
    } else if (platform::trimmed(line) == " PILE HEAD GLOBAL RESULTING DISPLACEMENTS") {
      std::size_t j = std::min(k + 5, lines.size());  // the heading, its underline, the column line between blanks
      out.back().table.assign(lines.begin() + static_cast<std::ptrdiff_t>(k), lines.begin() + static_cast<std::ptrdiff_t>(j));
      for (; j < lines.size(); ++j) {
        const auto v = testsupport::numbers_of_words(lines[j]);
        if (v.size() != 11) break;
        out.back().table.push_back(lines[j]);
        out.back().heads.push_back({static_cast<int>(v[0]), v[2], v[3], v[4], {v[5], v[6], v[7], v[8], v[9], v[10]}});
      }
    }
  }
  return out;
}

// Half a unit in the last digit of a value printed in E12.4.
inline double printed_tolerance(double v) {
  const double m = std::fabs(v);
  return m > 0.0 ? 0.5e-4 * std::pow(10.0, std::floor(std::log10(m))) * (1 + 1e-12) : 0.0;
}

// The largest magnitude of translations (components 1-3) or rotations (4-6) over a set of head vectors.
inline double largest(const std::vector<Six>& v, bool rotations) {
  double s = 0.0;
  for (const Six& u : v)
    for (std::size_t k = rotations ? 3 : 0; k < (rotations ? 6u : 3u); ++k) s = std::max(s, std::fabs(u[k]));
  return s;
}

// The direction cosines of the examples, diag(1, -1, -1): a vector of six in the superstructure's (or the
// T-file's) axes turned into the pile-group axes, which is also the turn back.
inline Six turned(const Six& v) { return {v[0], -v[1], -v[2], v[3], -v[4], -v[5]}; }

}  // namespace exampletest
