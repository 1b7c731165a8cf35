// The pile-head arrays HEADVL: per pile 1..100 the head stiffness and load correction in global axes, the
// fixed interface loads, the incremental head displacements and forces in global and in pile axes and the
// resulting head displacements and forces. Components: 1 X, 2 Y, 3 Z, 4 XX, 5 YY, 6 ZZ (in pile axes 1, 2
// lateral, 3 axial, 4, 5 rotations about the lateral axes, 6 twist). The pile index varies fastest.
// HSTIFF(i, r, c) is force component r per unit displacement component c of pile i. Every array starts at
// 0.0 and lives for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// The superstructure's part of every block row of the interface equations, as the first build of the run
// formed it from the M-file: block row i (the blocks of support i against supports 1..i in the analysis
// axes, without the head stiffness) from value 18 i (i - 1) on, 36 i values. Neither the blocks on the
// M-file nor the pile group's axes change during a run, so every later build takes the rows from here;
// what they were formed for is kept beside them, and a build for anything else forms them again. The
// values are taken (at most 181800 of them, 1.45 MB) at the first build with a superstructure; when the
// memory cannot be had, every build forms its rows from the file.
struct SuperstructureRows {
  std::vector<double> values;
  std::int32_t rows = 0;             // block rows 1..rows are held
  bool unavailable = false;          // the memory could not be had
  bool by_mfile_node = false;        // the T-file route (blocks addressed by NODE_COUPL)
  std::int32_t matrix = 0;           // the stiffness matrix number on the M-file
  bool nopos = false;                // the blocks kept in the superstructure's axes
  std::array<double, 36> tran66{};   // the turning matrix they were turned with
  std::vector<std::int32_t> nodes;   // the M-file node of each support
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
  // The factorisation's block products take the generic kernel even where the processor has the wide one
  // (a test seam: nothing of the program sets it), and how many products each kernel has formed.
  bool generic_block_kernel = false;
  std::int64_t generic_block_products = 0;
  std::int64_t wide_block_products = 0;
  SuperstructureRows superstructure;
};

}  // namespace terlan
