// Whole runs of the analysis that continue one another through RESTART.17, each TERLA1 in-process in a
// temporary directory of its own, on straight piles on linear springs: a run split into two, the second
// starting from the values the first stored, must end with the values of the run in one go, compared at
// full precision in the head records of INTERF.15 (every increment writes them: IPRT3 1000).
// The model: two piles rigidly joined under a dummy head that carries the group's load, and a free pile
// beside them with loads of its own; three load vectors, the first starting from zero (KEEP 0), the two
// after it continuing (KEEP 1).
// Tolerance: 1e-9 relative on linear springs (the continued run solves the same linear equations from the
// same state; only the order of the sums over the increments differs).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terlan/solve/analysis_run.hpp"
#include "tests/support/test_support.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/solve/linear_model_files.hpp"

namespace {

using solvetest::IncrementLine;
using solvetest::LinearModel;
using solvetest::ModelLoadVector;

constexpr std::size_t kBlockBytes = 1024;
constexpr std::int32_t kPiles = 4;

ModelLoadVector load_vector(const char* label, std::int32_t keep, const std::vector<double>& qtot,
                            const std::array<double, 6>& group, const std::array<double, 6>& free_pile) {
  ModelLoadVector v;
  v.label = label;
  v.keep = keep;
  v.loads = {{3, group}, {4, free_pile}};
  v.increments.clear();
  for (const double q : qtot) {
    IncrementLine l;
    l.qtot = q;
    l.iprt3 = 1000;
    l.conv = 1e-6;
    v.increments.push_back(l);
  }
  return v;
}

// The three load vectors of the run in one go.
std::vector<ModelLoadVector> all_vectors() {
  return {load_vector("FIRST VECTOR", 0, {0.5, 1.0}, {80.0, -30.0, 900.0, 15.0, -40.0, 25.0},
                      {-20.0, 45.0, 300.0, -10.0, 5.0, 8.0}),
          load_vector("SECOND VECTOR", 1, {0.4, 1.0}, {-50.0, 60.0, 400.0, -20.0, 35.0, -12.0},
                      {30.0, -15.0, -100.0, 6.0, -9.0, 4.0}),
          load_vector("THIRD VECTOR", 1, {1.0}, {25.0, 25.0, -200.0, 10.0, 10.0, 30.0},
                      {-40.0, 10.0, 150.0, 3.0, 2.0, -6.0})};
}

// The p-y curves of the straight springs softened beyond a lateral displacement of 1e-4 (a point of the
// curves) to 0.3 of their slope: the group's heads pass it under the loads below.
testsupport::SoilCurveSet softening_curves(const LinearModel& m) {
  testsupport::SoilCurveSet set = solvetest::straight_curves(m.springs, m.section.D);
  const double s = m.springs.k_lat / m.section.D, y0 = 1e-4;
  for (std::size_t j = 0; j < set.py.disp.size(); ++j) {
    const double d = set.py.disp[j], a = std::abs(d);
    set.py.stress[j] = std::copysign(s * std::min(a, y0) + 0.3 * s * std::max(a - y0, 0.0), d);
  }
  set.summary[0][0] = set.py.stress.back();
  set.summary[2][0] = 0.0;
  return set;
}

LinearModel model(std::vector<ModelLoadVector> vectors, std::int32_t istart, bool softening = false) {
  LinearModel m;
  m.piles = {solvetest::vertical_pile(-2.0, 0.0, 0.0, 20.0, 10), solvetest::vertical_pile(2.0, 0.0, 0.0, 20.0, 10),
             solvetest::dummy_head(0.0, 0.0, 0.0), solvetest::vertical_pile(0.0, 8.0, 0.0, 15.0, 8)};
  m.piles[0].ifix = 3;
  m.piles[1].ifix = 3;
  m.vectors = std::move(vectors);
  m.nlph = 2;
  m.istart = istart;
  if (softening) m.curves = softening_curves(m);
  return m;
}

struct Outcome {
  std::int32_t code = -9999;
  std::string mlg, lis, interf, restart;
};

// One run of the model; `restart` (when not empty) is given as RESTART.17; `edit` changes TERLAN.INP.
Outcome run_model(const LinearModel& m, const std::string& restart = {},
                  const std::function<std::string(std::string)>& edit = {}) {
  terlantest::TerlanRun run(false);
  solvetest::write_linear_model(run.dir.path(), m);
  if (edit) {
    testsupport::write_file(run.dir.file("TERLAN.INP"), edit(testsupport::read_file(run.dir.file("TERLAN.INP"))));
  }
  if (!restart.empty()) testsupport::write_file(run.dir.file("RESTART.17"), restart);
  Outcome o;
  o.code = run.ends_with([&] { terlan::TERLA1(run.ctx); });
  o.mlg = run.mlg();
  const auto read = [&](const char* name) {
    return testsupport::file_exists(run.dir.file(name)) ? testsupport::read_file(run.dir.file(name)) : std::string();
  };
  o.lis = read("TERLAN.LIS");
  o.interf = read("INTERF.15");
  o.restart = read("RESTART.17");
  return o;
}

double head_value(const std::string& interf, std::int32_t pile, std::int32_t index) {
  const std::size_t at = static_cast<std::size_t>(pile) * kBlockBytes + 8 * static_cast<std::size_t>(index);
  std::uint64_t u = 0;
  for (int b = 0; b < 8; ++b) u |= static_cast<std::uint64_t>(static_cast<unsigned char>(interf[at + b])) << (8 * b);
  double v = 0.0;
  std::memcpy(&v, &u, sizeof v);
  return v;
}

// The head records of two runs: the 12 values of every pile, to 1e-9 relative to the largest of its kind.
void expect_same_heads(const Outcome& got, const Outcome& want) {
  ASSERT_GE(got.interf.size(), (kPiles + 1) * kBlockBytes);
  ASSERT_GE(want.interf.size(), (kPiles + 1) * kBlockBytes);
  for (const int kind : {0, 1}) {  // displacements, forces
    double scale = 0.0;
    for (std::int32_t j = 1; j <= kPiles; ++j) {
      for (int k = 0; k < 6; ++k) scale = std::max(scale, std::abs(head_value(want.interf, j, 2 * k + kind)));
    }
    ASSERT_GT(scale, 0.0);
    for (std::int32_t j = 1; j <= kPiles; ++j) {
      for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(head_value(got.interf, j, 2 * k + kind), head_value(want.interf, j, 2 * k + kind), 1e-9 * scale)
            << "pile " << j << (kind == 0 ? " displacement " : " force ") << k + 1;
      }
    }
  }
}

// The resulting head displacements of two runs within `tolerance`.
void expect_same_displacements(const Outcome& got, const Outcome& want, double tolerance) {
  ASSERT_GE(got.interf.size(), (kPiles + 1) * kBlockBytes);
  ASSERT_GE(want.interf.size(), (kPiles + 1) * kBlockBytes);
  for (std::int32_t j = 1; j <= kPiles; ++j) {
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(head_value(got.interf, j, 2 * k), head_value(want.interf, j, 2 * k), tolerance)
          << "pile " << j << " displacement " << k + 1;
    }
  }
}

void expect_normal_end(const Outcome& o) {
  EXPECT_EQ(o.code, 0) << o.mlg.substr(o.mlg.size() > 3000 ? o.mlg.size() - 3000 : 0);
  EXPECT_NE(o.mlg.find(" NORMAL EXIT FROM TERLAN"), std::string::npos);
}

TEST(RestartContinuation, TwoVectorsStoredThenTheThirdEndsWithTheValuesOfOneRun) {
  const Outcome whole = run_model(model(all_vectors(), 0));
  expect_normal_end(whole);
  ASSERT_TRUE(whole.restart.empty()) << "ISTART 0 keeps no restart file";

  std::vector<ModelLoadVector> first_two = all_vectors();
  first_two.pop_back();
  const Outcome stored = run_model(model(first_two, 10));
  expect_normal_end(stored);
  ASSERT_FALSE(stored.restart.empty());
  EXPECT_NE(stored.lis.find(" RE-START VALUES HAVE BEEN STORED ON FILE NF17=   17"), std::string::npos);

  const Outcome continued = run_model(model({all_vectors().back()}, 2), stored.restart);
  expect_normal_end(continued);
  EXPECT_NE(continued.lis.find(" RE-START VALUES HAVE BEEN READ FROM FILE NF17=   17"), std::string::npos);
  EXPECT_EQ(continued.restart, stored.restart) << "a file given for reading only is never written";
  expect_same_heads(continued, whole);
}

// The increment line of (2, 2) cannot be read: the run stores what it reached after (2, 1) and ends with
// the input error. The next run applies the rest of vector 2 as its one increment: its QTOT less that of
// (2, 1), since QPREV starts at 0 in every load vector.
TEST(RestartContinuation, StoreAfterABadIncrementLineThenTheRestOfTheVector) {
  std::vector<ModelLoadVector> first_two = all_vectors();
  first_two.pop_back();
  const Outcome reference = run_model(model(first_two, 0));
  expect_normal_end(reference);

  const auto spoil_line = [](std::string line) {
    return [line](std::string input) {
      const std::size_t at = input.find(line);
      EXPECT_NE(at, std::string::npos) << input;
      if (at != std::string::npos) input.replace(at + line.size(), 1, "X");
      return input;
    };
  };
  const Outcome stopped = run_model(model(first_two, 0), {}, spoil_line("\n2 2 30 0 1000 0 "));
  EXPECT_NE(stopped.code, 0);
  EXPECT_NE(stopped.code, -9999);
  // The same error in the very first line ends without a store: its status is the input error's own.
  const Outcome at_first_line = run_model(model(first_two, 0), {}, spoil_line("\n1 1 30 0 1000 0 "));
  EXPECT_EQ(at_first_line.lis.find("RE-START VALUES HAVE BEEN STORED"), std::string::npos);
  EXPECT_EQ(stopped.code, at_first_line.code) << "the exit status is the input error's";
  EXPECT_NE(stopped.lis.find(" ERROR EXIT FROM TERLAN"), std::string::npos) << stopped.lis;
  ASSERT_FALSE(stopped.restart.empty());
  EXPECT_NE(stopped.lis.find(" RE-START VALUES HAVE BEEN STORED ON FILE NF17=   17"), std::string::npos);

  ModelLoadVector rest = all_vectors()[1];
  rest.increments = {rest.increments[1]};
  rest.increments[0].qtot = 1.0 - 0.4;
  const Outcome continued = run_model(model({rest}, 2), stopped.restart);
  expect_normal_end(continued);
  expect_same_heads(continued, reference);
}

// Monotone loading on softening p-y curves: the springs are not kept in the restart file, so the continued
// run's first iteration starts from other springs than the run in one go; both converge to the state of
// the criterion, so the heads agree within 10 CONV.
TEST(RestartContinuation, SofteningCurvesEndWithinTenCriteria) {
  const double conv = 1e-5;
  const auto monotone = [&](const char* label, std::int32_t keep, double f) {
    ModelLoadVector v = load_vector(label, keep, {0.5, 1.0}, {f * 120.0, f * 40.0, f * 900.0, 0.0, 0.0, 0.0},
                                    {f * 60.0, f * 30.0, f * 300.0, 0.0, 0.0, 0.0});
    for (IncrementLine& l : v.increments) {
      l.conv = conv;
      l.maxit = 100;
    }
    return v;
  };
  const std::vector<ModelLoadVector> vectors = {monotone("FIRST VECTOR", 0, 1.0), monotone("SECOND VECTOR", 1, 0.5),
                                                monotone("THIRD VECTOR", 1, 0.5)};
  const Outcome whole = run_model(model(vectors, 0, true));
  expect_normal_end(whole);
  EXPECT_EQ(whole.lis.find("MAX ITERATIONS REACHED"), std::string::npos);
  // The heads pass the end of the straight part of the curves.
  EXPECT_GT(std::abs(head_value(whole.interf, 4, 0)), 1e-4);

  const Outcome stored = run_model(model({vectors[0], vectors[1]}, 10, true));
  expect_normal_end(stored);
  const Outcome continued = run_model(model({vectors[2]}, 2, true), stored.restart);
  expect_normal_end(continued);
  EXPECT_EQ(continued.lis.find("MAX ITERATIONS REACHED"), std::string::npos);
  expect_same_displacements(continued, whole, 10.0 * conv);
}

}  // namespace
