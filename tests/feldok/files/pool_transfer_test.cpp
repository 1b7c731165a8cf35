#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/feldok/files/pool_fixture.hpp"

namespace {

using testsupport::PoolFixture;

class IBWT02Test : public PoolFixture {};

TEST_F(IBWT02Test, SmokeRoundTripAcrossSteals) {
  start();
  ASSERT_EQ(fs.start.NBUF, 8);
  const auto a = words(100, 1);
  EXPECT_EQ(write(kFile1, 1, a), 100);
  EXPECT_EQ(MRC(kFile1), 100);
  const auto b = words(300, 2);
  EXPECT_EQ(write(kFile2, 5, b), 300);
  EXPECT_EQ(read(kFile1, 1, 100), a);
  EXPECT_EQ(read(kFile2, 5, 300), b);
  expect_table_sound();
}

}  // namespace
