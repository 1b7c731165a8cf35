// Writer of the soil data file SOIL.10 of the soil-curve generator.
// SAVE forms the curve summaries and the elastic layer values and writes, on unit NFSOIL, the label, the
// counts, per layer its values and per diameter the curve head, the p-y and t-z slots and the q-z slots with
// the summaries, then the mudline record and, with given soil displacements, their record. Each record goes
// through the shared unformatted record module; the unit is rewound before the first and after the last.
// Failure: an interpolation failure (IERR 1) writes nothing; a negative soil modulus at the mudline
// (IERR 2) leaves the file after the last curve record; a failed write stops at once with IERR 1.
#pragma once

namespace burmet {

struct BurmetContext;

void SAVE(BurmetContext& ctx);

}  // namespace burmet
