#include "feldok/results/superelements.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void OPEN73(ResultsContext& rc, std::int32_t IFILE, std::string_view PREFIX, std::string_view NAME,
            std::string_view EXT, std::span<char> STATUS) {
}

void CSEL73(ResultsContext& rc, std::int32_t& ISEL, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void PSEL73(ResultsContext& rc, std::int32_t ISEL, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void RSEL73(ResultsContext& rc, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

}  // namespace feldok
