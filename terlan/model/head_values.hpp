// The pile-head arrays HEADVL: per pile 1..100 the head stiffness and load correction in global axes, the
// fixed interface loads, the incremental head displacements and forces in global and in pile axes and the
// resulting head displacements and forces. Components: 1 X, 2 Y, 3 Z, 4 XX, 5 YY, 6 ZZ (in pile axes 1, 2
// lateral, 3 axial, 4, 5 rotations about the lateral axes, 6 twist). The pile index varies fastest.
// HSTIFF(i, r, c) is force component r per unit displacement component c of pile i. Every array starts at
// 0.0 and lives for the whole run.
#pragma once

#include <array>
#include <cstdint>

#include "platform/one_based.hpp"

namespace terlan {

struct HEADVL {
  platform::OneBased<double, 100, 6, 6> HSTIFF{"HSTIFF"};
  platform::OneBased<double, 100, 6> HLCORR{"HLCORR"};
  platform::OneBased<double, 100, 6> FIXLOD{"FIXLOD"};
  platform::OneBased<double, 100, 6> DSPINC{"DSPINC"};
  platform::OneBased<double, 100, 6> DSPLOC{"DSPLOC"};
  platform::OneBased<double, 100, 6> DSPRES{"DSPRES"};
  platform::OneBased<double, 100, 6> FRCINC{"FRCINC"};
  platform::OneBased<double, 100, 6> FRCLOC{"FRCLOC"};
  platform::OneBased<double, 100, 6> FRCRES{"FRCRES"};
};

// Work arrays of the global interface equations: one assembled block row (6 rows by up to 6 x 100 columns,
// column by column), one factor block row, the factor block rows of all supports one after another (row k,
// 36k values in the layout of a block row, from element 18k(k-1) + 1: at most 181800 values for 100
// supports), and the right-hand side, the solution and the product A times X of the 6 x NSUPRT equations.
struct EQUATION_WORK {
  platform::OneBased<double, 3600> EQWORK{"EQWORK"};
  platform::OneBased<double, 3600> FACROW{"FACROW"};
  platform::OneBased<double, 181800> EQFACT{"EQFACT"};
  platform::OneBased<double, 600> EQLOAD{"EQLOAD"};
  platform::OneBased<double, 600> EQSOLN{"EQSOLN"};
  platform::OneBased<double, 600> EQRESI{"EQRESI"};
  // Per factor block row of EQFACT, how many of its values from its start are known to be 0: SOLVER keeps
  // a row from its first coupled block on, and what lies ahead of that holds 0 (untouched since the table
  // was made, or cleared where an earlier row reached further ahead).
  std::array<std::int32_t, 100> factor_zeros = [] {
    std::array<std::int32_t, 100> all{};
    for (std::size_t k = 0; k < all.size(); ++k) all[k] = static_cast<std::int32_t>(36 * (k + 1));
    return all;
  }();
};

}  // namespace terlan
