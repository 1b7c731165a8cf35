// A superstructure of zero stiffness that only hands its loads to the supports is no superstructure at
// all: the run with the M-file (any of its three forms) must give the pile heads of the run with the same
// loads given directly in LOAD.09, at every increment. The equations of both runs are the same numbers in
// the same order, so the values are expected to agree bit for bit; 1e-12 relative to the largest value of
// its kind is allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/terlan/interface/superstructure_fixture.hpp"

namespace {

using namespace interfacetest;

void expect_same_heads(const Outcome& got, const Outcome& want) {
  ASSERT_EQ(got.increments.size(), 4u);  // two load vectors of two increments
  ASSERT_EQ(want.increments.size(), got.increments.size());
  for (std::size_t n = 0; n < got.increments.size(); ++n) {
    const Heads& g = got.increments[n];
    const Heads& w = want.increments[n];
    EXPECT_EQ(g.lvec, w.lvec);
    EXPECT_EQ(g.ninc, w.ninc);
    ASSERT_EQ(g.values.size(), 12u * kPiles);
    ASSERT_EQ(w.values.size(), g.values.size());
    for (std::size_t kind = 0; kind < 2; ++kind) {  // displacements, forces
      double scale = 0.0;
      for (std::size_t j = 0; j < kPiles; ++j)
        for (std::size_t c = 0; c < 6; ++c) scale = std::max(scale, std::abs(w.values[12 * j + 2 * c + kind]));
      ASSERT_GT(scale, 0.0);
      for (std::size_t j = 0; j < kPiles; ++j) {
        for (std::size_t c = 0; c < 6; ++c) {
          const std::size_t i = 12 * j + 2 * c + kind;
          EXPECT_NEAR(g.values[i], w.values[i], 1e-12 * scale)
              << "increment " << n + 1 << " pile " << j + 1 << (kind == 0 ? " displacement " : " force ") << c + 1;
        }
      }
    }
  }
}

class SameHeads : public testing::TestWithParam<MFileForm> {};

TEST_P(SameHeads, AsTheSameModelGivenDirectly) {
  const solvetest::LinearModel m = four_piles();
  const MFileModel jacket = four_supports();
  const Outcome direct = run_recorded(m, 0, 1, GetParam(), nullptr);
  ASSERT_TRUE(contains(direct.mlg, "NORMAL EXIT")) << direct.mlg;
  const Outcome coupled = run_recorded(m, 1, 0, GetParam(), &jacket);
  ASSERT_TRUE(contains(coupled.mlg, "NORMAL EXIT")) << coupled.mlg;
  EXPECT_EQ(coupled.code, direct.code);
  expect_same_heads(coupled, direct);
  // The loads reached the heads: pile 1's vertical force at the end of the first vector is that of the
  // support's load turned into the pile group's axes.
  // The loads reached the heads: at the end of each load vector the head forces of every pile are the
  // support's loads turned into the pile group's axes (a free head carries what is put on it).
  for (std::int32_t lc = 1; lc <= 2; ++lc) {
    const Heads& end = coupled.increments[static_cast<std::size_t>(2 * lc - 1)];
    for (std::int32_t k = 1; k <= kPiles; ++k) {
      const auto w = turned(support_load(lc, k));
      for (std::int32_t c = 1; c <= 6; ++c)
        EXPECT_NEAR(force(end, k, c), w[static_cast<std::size_t>(c - 1)], 1e-9 * 400.0) << lc << " " << k << " " << c;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, SameHeads,
                         testing::Values(MFileForm::Formatted, MFileForm::Unformatted, MFileForm::Feldok),
                         [](const testing::TestParamInfo<MFileForm>& i) {
                           return std::string(testsupport::mfile_form_name(i.param));
                         });

}  // namespace
