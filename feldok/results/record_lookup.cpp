#include "feldok/results/record_lookup.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void SFIR73(ResultsContext& rc, std::string_view NAME, std::int32_t ORDER, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GRES73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<double> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NIREF,
            std::span<char> HEAD, std::int32_t& NHEAD, std::int32_t MAXLIN, std::span<char> LINES, std::size_t L2,
            std::int32_t& NLIN, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GNRC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NREC, std::span<std::int32_t> EXT,
            std::int32_t& NREF, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

}  // namespace feldok
