// Whole runs of the analysis with a superstructure from the matrix interface file (M-file), and the same
// piles without one, for the tests of the interface-file route.
//
// The model: four vertical piles at (5, 5), (-5, 5), (-5, -5), (5, -5) (piles 1 to 4, heads at level 0, 20
// long in 10 elements) on the straight springs of the pile-file test writer, no interaction (INTER 0). The
// superstructure's axes are turned to the pile group's by the direction cosines diag(1, -1, -1), so that
// M-file node k at (x, -y, 0) rests on pile k at (x, y, 0): the M-file's nodes are (5, -5, 0), (-5, -5, 0),
// (-5, 5, 0), (5, 5, 0).
// Run A (jacket): JACK 1, LOAPIL 0, the loads v of the supports from AMDLOAD. Run B (the same model given
// directly): JACK 0, LOAPIL 1, LOAD.09 holding TRAN66^T v = (v1, -v2, -v3, v4, -v5, -v6) at each pile.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "frame/run_frame.hpp"
#include "platform/word_order.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"
#include "terlan/solve/increment_driver.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/mfile_builder.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace interfacetest {

using testsupport::MFileForm;
using testsupport::MFileModel;

inline constexpr std::int32_t kPiles = 4;
inline constexpr std::size_t kBlockBytes = 1024;

inline bool contains(const std::string& text, std::string_view piece) { return text.find(piece) != std::string::npos; }

// The heads in pile order and the M-file node of each (the head turned into the superstructure's axes).
inline const std::array<std::array<double, 2>, kPiles> kHeads{{{5, 5}, {-5, 5}, {-5, -5}, {5, -5}}};

// The superstructure's loads of support k in load case lc (its own axes): every value exact in single
// precision.
inline std::array<double, 6> support_load(std::int32_t lc, std::int32_t k) {
  const double s = lc == 1 ? 1.0 : -0.5;
  return {s * (100.0 + 20.0 * k), s * (-50.0 + 10.0 * k), s * (400.0 - 25.0 * k), s * (8.0 * k), s * -12.0,
          s * (2.0 + k)};
}

// The same loads in the pile group's axes: TRAN66^T v with COS = diag(1, -1, -1).
inline std::array<double, 6> turned(const std::array<double, 6>& v) { return {v[0], -v[1], -v[2], v[3], -v[4], -v[5]}; }

// The superelement of the four supports: zero stiffness blocks, the loads of `vectors` load cases.
inline MFileModel four_supports(std::int32_t vectors = 2) {
  MFileModel m;
  for (const auto& h : kHeads) m.nodes.push_back({h[0], -h[1], 0.0});
  for (std::int32_t lc = 1; lc <= vectors; ++lc) {
    std::vector<double> v;
    for (std::int32_t k = 1; k <= kPiles; ++k) {
      const auto l = support_load(lc, k);
      v.insert(v.end(), l.begin(), l.end());
    }
    m.loads.push_back(v);
  }
  return m;
}

// The piles with load vectors of two increments each (IPRT3 1000: the head records of INTERF.15 at every
// increment); LOAD.09 holds the turned superstructure loads, which a run without the jacket takes.
inline solvetest::LinearModel four_piles(std::int32_t vectors = 2) {
  solvetest::LinearModel m;
  for (const auto& h : kHeads) m.piles.push_back(solvetest::vertical_pile(h[0], h[1], 0.0, 20.0, 10));
  m.vectors.clear();
  for (std::int32_t lc = 1; lc <= vectors; ++lc) {
    solvetest::ModelLoadVector v;
    v.label = "LOAD VECTOR " + std::to_string(lc);
    for (std::int32_t k = 1; k <= kPiles; ++k) v.loads.push_back({k, turned(support_load(lc, k))});
    v.increments.clear();
    for (const double q : {0.5, 1.0}) {
      solvetest::IncrementLine l;
      l.qtot = q;
      l.iprt3 = 1000;
      l.conv = 1e-6;
      v.increments.push_back(l);
    }
    m.vectors.push_back(v);
  }
  m.nlph = kPiles;
  return m;
}

// TERLAN.INP of the model with JACK, LOAPIL and the M-file's form set (the control section's fifth and
// sixth values, the matrix interface section's form line).
inline std::string input_with(const solvetest::LinearModel& m, std::int32_t jack, std::int32_t loapil,
                              MFileForm form, std::string_view name = "M21") {
  std::vector<std::string> lines = terlantest::split_lines(solvetest::linear_input(m));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == " CONTROL SECTION") {
      lines[i + 5] = std::to_string(jack);
      lines[i + 6] = std::to_string(loapil);
    }
    if (lines[i] == " MATRIX INTERFACE FILE") {
      lines[i + 2] = std::string(name);
      lines[i + 3] = std::string(testsupport::mfile_form_name(form));
    }
  }
  return terlantest::join_lines(lines);
}

inline std::string mfile_name(MFileForm form, std::string_view name = "M21") {
  return std::string(name) + std::string(testsupport::mfile_extension(form));
}

// The head records of INTERF.15 (piles 1..NPH, 12 values each) as one increment left them.
struct Heads {
  std::int32_t lvec = 0, ninc = 0;
  std::vector<double> values;  // 12 per pile: DSPRES(j, k), FRCRES(j, k) for k = 1..6
};
// DSPRES(pile, c) and FRCRES(pile, c) of an increment.
inline double displacement(const Heads& h, std::int32_t pile, std::int32_t c) {
  return h.values.at(static_cast<std::size_t>(12 * (pile - 1) + 2 * (c - 1)));
}
inline double force(const Heads& h, std::int32_t pile, std::int32_t c) {
  return h.values.at(static_cast<std::size_t>(12 * (pile - 1) + 2 * (c - 1) + 1));
}

// INTERF.15 holds its values in the files' byte order, whatever the machine.
inline Heads heads_of(const std::string& interf) {
  Heads h;
  if (interf.size() < (kPiles + 1) * kBlockBytes) return h;
  const auto* bytes = reinterpret_cast<const std::byte*>(interf.data());
  h.lvec = platform::file_value<std::int32_t>(bytes + 160);
  h.ninc = platform::file_value<std::int32_t>(bytes + 164);
  for (std::int32_t j = 1; j <= kPiles; ++j) {
    for (std::size_t i = 0; i < 12; ++i) {
      h.values.push_back(platform::file_value<double>(bytes + static_cast<std::size_t>(j) * kBlockBytes + 8 * i));
    }
  }
  return h;
}

// The driver's steps with the head records of INTERF.15 taken after every increment.
class HeadRecorder : public terlan::IterationSteps {
 public:
  std::vector<Heads> increments;
  std::string path;

  void end_increment(terlan::TerlanContext& ctx) override {
    terlan::IterationSteps::end_increment(ctx);
    take(ctx);
  }
  void take(terlan::TerlanContext& ctx) {
    if (ctx.rc().nftab.NF15 > 0) ctx.fc.io.flush(ctx.rc().nftab.NF15);
    if (!testsupport::file_exists(path)) return;
    const Heads h = heads_of(testsupport::read_file(path));
    if (increments.empty() || increments.back().lvec != h.lvec || increments.back().ninc != h.ninc)
      increments.push_back(h);
  }
};

struct Outcome {
  std::int32_t code = -9999;
  std::string mlg, lis;
  std::vector<Heads> increments;
  std::string mfile_before;                    // the M-file as the run found it
  std::map<std::string, std::string> files;    // every file of the run's directory after the run
};

// One run in-process through TERLA1's road (no interaction, no summaries) with the head records of every
// increment; `mfile` is written first when given, in the form of the input.
// `setup` may change the run's directory before the run (another M-file, say).
inline Outcome run_recorded(const solvetest::LinearModel& m, std::int32_t jack, std::int32_t loapil, MFileForm form,
                            const MFileModel* mfile,
                            const std::function<void(const std::string& dir)>& setup = {}) {
  terlantest::TerlanRun run(false);
  solvetest::write_linear_model(run.dir.path(), m);
  testsupport::write_file(run.dir.file("TERLAN.INP"), input_with(m, jack, loapil, form));
  if (mfile != nullptr) {
    EXPECT_EQ(testsupport::write_mfile(*mfile, run.dir.file(mfile_name(form)), form), "");
  }
  if (setup) setup(run.dir.path());
  HeadRecorder steps;
  steps.path = run.dir.file("INTERF.15");
  Outcome o;
  if (testsupport::file_exists(run.dir.file(mfile_name(form))))
    o.mfile_before = testsupport::read_file(run.dir.file(mfile_name(form)));
  o.code = run.ends_with([&] {
    terlan::run_to_pile_records(run.ctx);
    run.ctx.rc().INTER = std::abs(run.ctx.rc().INTER);
    terlan::INCDRV(run.ctx, steps);
  });
  steps.take(run.ctx);
  o.increments = steps.increments;
  o.mlg = run.mlg();
  for (const auto& e : std::filesystem::directory_iterator(run.dir.path()))
    if (e.is_regular_file()) o.files[e.path().filename().string()] = testsupport::read_file(e.path().string());
  return o;
}

// A whole run of the program in `dir` (through the program frame, as from the command line); its status.
inline int run_program_in(const std::string& dir) {
  testsupport::ChangeDir cd(dir);
  char name[] = "TERLAN";
  char* argv[] = {name, nullptr};
  return frame::run_program(1, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
}

// The files of a jacket run in `dir`: the model's input files, TERLAN.INP with JACK 1 and LOAPIL 0, and
// the M-file in its form.
inline void write_jacket_run(const std::string& dir, const solvetest::LinearModel& m, const MFileModel& mfile,
                             MFileForm form) {
  solvetest::write_linear_model(dir, m);
  testsupport::write_file(dir + "/TERLAN.INP", input_with(m, 1, 0, form));
  EXPECT_EQ(testsupport::write_mfile(mfile, dir + "/" + mfile_name(form), form), "");
}

}  // namespace interfacetest
