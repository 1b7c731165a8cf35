#include "feldok/results/element_tables.hpp"

#include "feldok/results/results_context.hpp"

// The stubs name no parameter they do not use yet.
#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace feldok {

// Not built yet: every call fails.
void GETCAT(ResultsContext& rc, std::int32_t ICONC, std::string_view PROPNAME, std::span<float> RDATA,
            std::int32_t NRARR, std::int32_t& NDATA, std::int32_t& IERR) {
  IERR = -1;
}

void ELCLAS(std::int32_t ITYP, std::int32_t& ICLASS, std::int32_t& IERR) {
  IERR = -1;
}

void ELNODE(std::int32_t ITYPE, std::int32_t& NNODES, std::int32_t& IERR) {
  IERR = -1;
}

}  // namespace feldok
