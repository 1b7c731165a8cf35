// Writer of the soil data file SOIL.10.
// SAVE forms the curve summaries and the elastic layer values and writes, on unit NFSOIL, the label, the
// counts, per layer its values and per diameter its curve head, curves and summaries, the mudline record
// and, when soil displacements are given, their record. The unit is rewound before and after.
// Failure: an interpolation failure (IERR = 1) writes nothing; a failed write (IERR = 1) or a negative soil
// modulus at the mudline (IERR = 2) leaves the file cut short. Each writes its message on NFMSG.
#pragma once

#include <cstdint>

namespace burmet {

struct BurmetContext;

void SAVE(BurmetContext& ctx);

// The message of a failed write or close of the soil data file (one form, used by SAVE and CONTRL):
// writes it and sets IERR = 1.
void save_write_error(BurmetContext& ctx, std::int32_t unit);

}  // namespace burmet
