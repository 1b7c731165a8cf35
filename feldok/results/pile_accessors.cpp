#include "feldok/results/pile_accessors.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void GETCPL(ResultsContext& rc, std::int32_t MAXCONC, float& FTOL, std::span<std::int32_t> ICONCL,
            std::span<std::int32_t> INODEL, std::int32_t& NCONC, std::int32_t& IERR) {
  IERR = -1;
}

void GETCEN(ResultsContext& rc, std::int32_t ICONC, std::int32_t MAXEL, std::int32_t MAXNOD, std::span<std::int32_t> IELEM,
            std::int32_t& NEL, std::span<std::int32_t> INODE, std::int32_t& NNODE, std::int32_t& IERR) {
  IERR = -1;
}

void GETRIX(ResultsContext& rc, std::string_view NAME, std::int32_t& NDATA, std::span<const std::int32_t> IVAL,
            std::int32_t N, std::span<float> RDATA, std::int32_t NMAX, std::int32_t& IRIX, std::int32_t& ISTAT) {
  ISTAT = -status73::kImpossibleFileType;
}

void GETCONAT(ResultsContext& rc, std::int32_t ICONC, std::span<const platform::FixedText<8>> KEYS,
              std::span<std::int32_t> IFOUND, std::span<float> VALUE, std::int32_t N, std::int32_t& IERR) {
  IERR = -1;
}

void JXTGF1(ResultsContext& rc, std::string_view OPTION, std::int32_t IELNO, std::int32_t MXVAL, std::int32_t& NVAL,
            std::span<std::int32_t> IVAL, std::int32_t& IERR) {
  IERR = -1;
}

}  // namespace feldok
