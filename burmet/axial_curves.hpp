// t-z and q-z curves: manual (code 0), linear and automatic (100..103), Kraft's t-z curve and the
// elastic-plastic q-z curve (200), the 1993 API curves (293).
// Every method writes only the curve of (NL, ND) in CRVTAB: an odd count centred on the origin slot 12,
// compression (positive) above it and tension (negative) below it, in increasing displacement.
// Failure: the method writes its message on NFMSG and sets IERR = 1, storing nothing of a refused manual
// curve.
#pragma once

#include <cstdint>

namespace burmet {

struct BurmetContext;

void TZMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void QZMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND);
void TZAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);
void QZAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);
void TZMISC(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);
void QZMISC(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE);

}  // namespace burmet
