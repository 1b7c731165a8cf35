// The load-vector, increment and iteration driver INCDRV with its increment head PRTINC, its trace line
// TRCLIN and its increment end ENDINC. INCDRV ends the run itself.
// The steps of one iteration go through IterationSteps, so that a test can script what an iteration finds
// (ICONV) and a benchmark can time the phases; the plain INCDRV runs the real steps.
#pragma once

#include "terlan/model/run_context.hpp"

namespace terlan {

class IterationSteps {
 public:
  virtual ~IterationSteps() = default;
  // Rewinds, RELDSP and HEADST(i, 1) of every pile with elements, rewinds and swap, GRPSUM for groups.
  virtual void first_pass(TerlanContext& ctx);
  // RUNTRC(9), SOLVE1, RUNTRC(10).
  virtual void solve(TerlanContext& ctx);
  // ICONV := 0, HEADST(i, 2) and PROCSS(i) of every pile with elements, RUNTRC(11), rewinds and swap.
  virtual void second_pass(TerlanContext& ctx);
  // ENDINC.
  virtual void end_increment(TerlanContext& ctx);
};

void INCDRV(TerlanContext& ctx);
void INCDRV(TerlanContext& ctx, IterationSteps& steps);
void PRTINC(TerlanContext& ctx);
void TRCLIN(TerlanContext& ctx);
void ENDINC(TerlanContext& ctx);

}  // namespace terlan
