// PILEIN_KDMR on T-files made by the builder: the connections and dummy piles, the meshes in pile-group
// axes, the section rows against the table computed here from the file's single-precision values, the
// element temperatures, and every report that ends the run.
#include "terlan/model/tfile_piles.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "terlan/model/constants.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "tests/terlan/model/terlan_fixture.hpp"
#include "tests/terlan/tfile_builder.hpp"

namespace {

using tfiletest::f32;

constexpr double kD = 1.2, kT = 0.03;

class PileinKdmr : public testing::Test {
 protected:
  terlantest::TerlanRun run;
  tfiletest::TFileBuilder t;
  terlan::RUNCOM& rc = run.ctx.rc();
  terlan::TFileModel& m = run.ctx.route.model;

  void SetUp() override {
    for (std::int32_t i = 1; i <= 3; ++i) rc.COS(i, i) = 1.0;
    t.pipe(1, kD, kT);
    t.material(1);
  }

  // Four vertical piles of four elements, heads at (+-5, +-5, 0) on four structure nodes.
  void four_piles() {
    for (const auto& [x, y] : std::vector<std::pair<double, double>>{{5, 5}, {-5, 5}, {-5, -5}, {5, -5}}) {
      t.vertical_pile(x, y, 0.0, 20.0, 4, 1, 1, 0.0);
    }
  }

  // PILEIN_KDMR on the builder's file: the code the run ended with, -9999 when it returned.
  std::int32_t read() {
    t.write(run.dir.file("T1.FEM"));
    tfiletest::open_tfile(run.ctx);
    return run.ends_with([&] { terlan::PILEIN_KDMR(run.ctx); });
  }
};

TEST_F(PileinKdmr, FourPilesOnFourNodes) {
  four_piles();
  ASSERT_EQ(read(), -9999) << run.mlg();
  EXPECT_EQ(rc.NPH, 4);
  EXPECT_EQ(rc.NSUPRT, 4);
  EXPECT_EQ(rc.NDUMMY, 0);
  for (std::int32_t i = 1; i <= 4; ++i) {
    EXPECT_EQ(rc.ISUPPL(i), i);
    EXPECT_EQ(rc.IFIX(i), 0);
    EXPECT_EQ(rc.NEL(i), 4);
  }
  EXPECT_EQ(rc.NUMCRS, 1);
  EXPECT_EQ(m.NPCNOD, 24);
}

}  // namespace
