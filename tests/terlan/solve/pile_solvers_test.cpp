#include "terlan/solve/pile_solvers.hpp"

#include <gtest/gtest.h>

#include "tests/terlan/solve/solve_fixture.hpp"

namespace {

TEST(SolvePileFixture, FillsOneVerticalPile) {
  solvetest::SolvePile run({.nel = 4, .length = 8.0});
  EXPECT_EQ(run.rc().NEL(1), 4);
  EXPECT_DOUBLE_EQ(run.rec().ELLEN(4), 2.0);
  EXPECT_DOUBLE_EQ(run.ctx.pilgeo->ZNOD(5, 1), 9.0);
  EXPECT_DOUBLE_EQ(run.ctx.pilgeo->TRMAT(9, 1), 1.0);
}

}  // namespace
