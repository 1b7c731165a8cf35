// Soil layer build of the soil-curve generator.
// BUILD_BRMT turns the layer description of SOLCTL into the per-layer values every curve method reads:
// ZLAY, GAMEFF, SIGZRES (with scour and surface loads), DSIGZ, PHIR, SURED, DEPTH, the clay list CLYLST /
// NCLAY, and default G0SOIL of the skin-friction depth table rows given at or below EPS.
// Failure: a negative design strength, or friction and undrained strength together, writes its message,
// sets IERR = 1 and returns before the equivalent depths are formed.
#pragma once

namespace burmet {

struct BurmetContext;

void BUILD_BRMT(BurmetContext& ctx);

}  // namespace burmet
