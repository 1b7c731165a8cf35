#include "feldok/results/results_copy.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void MRES73(ResultsContext& rc, std::int32_t IOPT, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

}  // namespace feldok
