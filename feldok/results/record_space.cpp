#include "feldok/results/record_space.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void CHNK73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NREF,
            std::int64_t IFILE, std::int64_t& IADDR, std::int64_t NW, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

}  // namespace feldok
