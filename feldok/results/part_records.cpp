#include "feldok/results/part_records.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void GREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<double> ARRAY, std::int32_t NWMAX, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

void GREM73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

void GREM73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

void PREM73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<const float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

void PREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<const double> ARRAY, std::int32_t NWMAX, std::int32_t& IERR) {
  IERR = -status73::kImpossibleFileType;
}

}  // namespace feldok
