/*
 * Zeroes the per-pile tables over their full capacity, not just NUMPIL, because the run calls it
 * before reading the input.
 */
#include "wodrix/pilctl.hpp"

namespace wodrix {

void INITPL(WodrixContext& wc) {
  PILCTL& pc = wc.pc;
  for (std::int32_t p = 1; p <= kMaxPil; ++p) {
    pc.NSEGP(p) = 0;
    pc.NEL(p) = 0;
    pc.IFIX(p) = 0;
    pc.ICTIP(p) = 0;
    for (std::int32_t n = 1; n <= kMaxNod; ++n) pc.TNODE(n, p) = 0.0;
    for (std::int32_t s = 1; s <= kMaxSgp; ++s) pc.SEGLST(s, p) = 0;
  }
}

}  // namespace wodrix
