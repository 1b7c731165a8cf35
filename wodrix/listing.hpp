// Listing and plan sketch of the pile-model generator.
// PRINT_WDRX writes the result pages into WODRIX.LIS: cross sections, one page per pile, the dummy-pile
// heads and the check sums of the node coordinates. SKETCH draws points on a character grid, each
// labelled with its three-digit index.
// Failure: every listing line is checked. PRINT_WDRX stops writing at the first failed line, reports it
//   with the unit and its status and sets IERR = 1 (otherwise IERR is left as it was); SKETCH stops at the
//   first failed line and returns its status (0 when every row was written), which its caller reports.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "wodrix/pilctl.hpp"

namespace wodrix {

// release: 11 characters; version: 10 characters (not used); idt: year, month, day, hour, minute, second.
void PRINT_WDRX(WodrixContext& wc, std::string_view release, std::string_view version,
                std::span<const std::int32_t, 6> idt);

// X, Y: NPT plan coordinates (NPT in 1..999); NROW rows, NCOL columns (3..130), written on unit NF.
std::int32_t SKETCH(frame::FrameContext& fc, std::span<const double> X, std::span<const double> Y, std::int32_t NPT,
                    std::int32_t NROW, std::int32_t NCOL, std::int32_t NF);

}  // namespace wodrix
