// Soil arrays of the analysis: the soil data area SOILCV, filled from the soil data file SOIL.10 by SOILIN,
// and INTSDP, the specified soil displacements at a level.
// SOILCV keeps, per layer NL (1..100) and pile diameter ND (1..50), the p-y, t-z and q-z curves in their 23
// slots J, the curve counts and origin slots, the 3-row curve summaries; per layer the bottom level, the
// ten layer values and the reversal code; the 50 curve diameters, the mudline level and the 25-level soil
// displacement table. It lives on the heap (about 6 MB) and is read-only once SOILIN has returned.
// Invariants after SOILIN returns:
// - PYDIAM(1..50) is non-decreasing and PYDIAM(1) > 1e-6; the slots after the file's last diameter carry
//   that diameter's curves under diameters growing by 1e-6 per slot;
// - for every layer 1..LAYER and diameter 1..50 each curve's origin slot is in 1..23, its count in 0..23,
//   and origin - count/2 .. origin + count/2 lies inside 1..23, so that no consumer indexes beside a curve.
// Failure: SOILIN returns only when the whole file was read and every check passed; every failure prints
// its message and ends the run through the analysis' error end (IERR set, RUNTRC code -1). A record shorter
// than its layout is a read error (nothing beyond its end is read); a longer one gives its first fields.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

inline constexpr std::int32_t kSoilSlots = 23;    // curve slots J
inline constexpr std::int32_t kSoilDiams = 50;    // diameters ND
inline constexpr std::int32_t kSoilLayers = 100;  // layers NL
inline constexpr std::int32_t kSoilRows = 3;      // summary rows K
inline constexpr std::int32_t kSoilLevels = 25;   // soil displacement levels
inline constexpr std::int32_t kLayerValues = 10;  // values of a layer

// The tables lie in pages of their own, taken together (the curve tables back to back, the count tables
// too instead of being cleared on the heap), so that a fresh set costs one reservation.
struct SOILCV {
  template <class T, std::int32_t... D>
  using Table = platform::OneBased<T, D...>;
  using Counts = Table<std::int32_t, kSoilDiams, kSoilLayers>;          // (ND, NL)
  using Curve = Table<double, kSoilSlots, kSoilDiams, kSoilLayers>;     // (J, ND, NL)
  using Summary = Table<double, kSoilRows, kSoilDiams, kSoilLayers>;    // (K, ND, NL)

  platform::TablePages pages;  // made before the tables and gone after them

  Counts NPY{"NPY", pages}, NTZ{"NTZ", pages}, NQZ{"NQZ", pages};
  Counts IPY0{"IPY0", pages}, ITZ0{"ITZ0", pages}, IQZ0{"IQZ0", pages};
  Table<std::int32_t, kSoilLayers> IREV{"IREV", pages};
  Curve PYSTR{"PYSTR", pages}, PYDSP{"PYDSP", pages};
  Curve TZSTR{"TZSTR", pages}, TZDSP{"TZDSP", pages};
  Curve QZSTR{"QZSTR", pages}, QZDSP{"QZDSP", pages};
  Table<double, kSoilLevels> SDLEV{"SDLEV", pages};
  Table<double, 4, kSoilLevels> SDVAL{"SDVAL", pages};  // (X, Y, Z displacement, open hole diameter; level)
  Table<double, kSoilLayers> ZBOTM{"ZBOTM", pages};
  Table<double, kLayerValues, kSoilLayers> LAYVAL{"LAYVAL", pages};
  double ZMUDL = 0.0;  // the mudline level "Z-MUDL"
  Table<double, kSoilDiams> PYDIAM{"PYDIAM", pages};
  Summary PYSUM{"PYSUM", pages}, TZSUM{"TZSUM", pages}, QZSUM{"QZSUM", pages};
};

// Reads SOIL.10 from NF10 into ctx.soilcv (made when there is none yet) and checks it against the run's
// input; sets NUMDIA, ESOL0, ESOL1 and POSAVR of RUNCOM. Leaves NF10 rewound. Returns only on success.
void SOILIN(TerlanContext& ctx);

// The specified soil displacements (DX, DY, DZ) and the open-hole diameter DH at level Z, interpolated
// linearly in the NSDSP levels of the table; levels above the first or below the last take the end values.
// With no level in the table all four are 0.
void INTSDP(TerlanContext& ctx, double Z, double& DX, double& DY, double& DZ, double& DH);

}  // namespace terlan
