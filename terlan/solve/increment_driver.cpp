#include "terlan/solve/increment_driver.hpp"

#include "terlan/model/run_control.hpp"

namespace terlan {

void IterationSteps::first_pass(TerlanContext&) {}
void IterationSteps::solve(TerlanContext&) {}
void IterationSteps::second_pass(TerlanContext&) {}
void IterationSteps::end_increment(TerlanContext&) {}

void INCDRV(TerlanContext& ctx) {
  IterationSteps steps;
  INCDRV(ctx, steps);
}

void INCDRV(TerlanContext& ctx, IterationSteps&) {
  // The load-vector driver is not part of this build: a run that analysed nothing ends as an error, never
  // with the normal-exit text.
  terla1_note(ctx, "MODEL PREPARATION AND SOLUTION NOT YET AVAILABLE");
  error_end(ctx, 1, kRunCodeStop);
}

void PRTINC(TerlanContext&) {}
void TRCLIN(TerlanContext&) {}
void ENDINC(TerlanContext&) {}

}  // namespace terlan
