// Tests of the pile geometry and cross-section tables: zero at start, the first index fastest, and the
// special values of a pile without elements in the places of its transformation.
#include "terlan/model/pile_geometry.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "frame/frame_context.hpp"
#include "terlan/model/run_context.hpp"

namespace {

// Layout is checked by comparing element addresses, so a change of index order or a gap between
// columns fails even where values would still read back correctly.
TEST(PILGEO, StartsZeroInAFreshRunContext) {
  frame::FrameContext fc;
  terlan::TerlanContext ctx(fc);
  const terlan::PILGEO& g = *ctx.pilgeo;
  // ASSERT stops at the first nonzero value instead of reporting thousands of them.
  for (const auto* t : {&g.XNOD, &g.YNOD, &g.ZNOD})
    for (const double v : t->storage()) ASSERT_EQ(v, 0.0);
  for (const auto* t : {&g.TRMAT, &g.TRMATT})
    for (const double v : t->storage()) ASSERT_EQ(v, 0.0);
  for (const double v : g.TIPFAC.storage()) ASSERT_EQ(v, 0.0);
  for (const double v : ctx.sectab->SECT.storage()) ASSERT_EQ(v, 0.0);
  EXPECT_EQ(g.XNOD.size(), 101u * 100u);
  EXPECT_EQ(ctx.sectab->SECT.size(), 100u * 15u);
}

TEST(PILGEO, NodeIndexFirstAndPilesOneAfterAnother) {
  auto g = std::make_unique<terlan::PILGEO>();
  g->ZNOD(101, 1) = 20.0;
  g->ZNOD(1, 2) = -5.0;
  EXPECT_EQ(&g->ZNOD(1, 2), &g->ZNOD(101, 1) + 1);
  // The column number counts from 1 but the subscript on the result from 0, so [0] is node 1 of
  // pile 2.
  EXPECT_EQ(g->ZNOD.column(2)[0], -5.0);
  EXPECT_EQ(&g->TRMAT(1, 2), &g->TRMAT(9, 1) + 1);
  EXPECT_EQ(&g->TIPFAC(1, 3), &g->TIPFAC(3, 2) + 1);
  auto s = std::make_unique<terlan::SECTAB>();
  EXPECT_EQ(&s->SECT(1, 2), &s->SECT(100, 1) + 1);
}

TEST(PILGEO, SpecialValuesOfAPileWithoutElementsFillTheTransformationAndItsTranspose) {
  auto g = std::make_unique<terlan::PILGEO>();
  // Positions 1 to 9 land in TRMAT and 10 to 18 in TRMATT: j = 10 stores 110, read back below as
  // TRMATT(1, 7) = 109 + 1.
  for (std::int32_t j = 1; j <= 18; ++j) g->special_value(j, 7) = 100.0 + j;
  for (std::int32_t m = 1; m <= 9; ++m) {
    EXPECT_EQ(g->TRMAT(m, 7), 100.0 + m) << m;
    EXPECT_EQ(g->TRMATT(m, 7), 109.0 + m) << m;
  }
  // The neighbouring piles must stay zero, which catches a wrong column offset.
  EXPECT_EQ(g->TRMAT(1, 6), 0.0);
  EXPECT_EQ(g->TRMAT(1, 8), 0.0);
}

}  // namespace
