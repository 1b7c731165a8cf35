// t-z and q-z curves of the soil-curve generator.
// TZMAN / QZMAN place a manual curve around the origin slot 12 (code 0); TZAUTO / QZAUTO the linear and
// automatic curves (100..103); TZMISC Kraft's curve (200) and the 1993 API curves (293); QZMISC the
// elastic-plastic curve (200) and the 1993 API curve (293). The depth-table values are taken at ZLAY.
// Axial curves carry a compression branch (slots above 12) and a tension branch (below 12).
// Failure: each method writes its message on the message unit and sets IERR = 1; nothing of the curve is
// stored when a manual curve does not fit the 23 slots.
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
