// Listing of the soil-curve generator: the summary of layer data, and with JPRINT 2 one page per diameter
// and layer with all 23 slots of the three curves, and the given soil displacements.
// PRINT writes on NFLIS only and leaves IERR unchanged; IDT receives the date and time of each page header.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace burmet {

struct BurmetContext;

// Method name (6 characters) of index 1..16; the index of a code by curve kind (1 p-y, 2 t-z, 3 q-z).
std::string_view method_name(std::int32_t index);
std::int32_t method_index(std::int32_t kind, std::int32_t code);

void PRINT(BurmetContext& ctx, std::string_view release, std::string_view version, std::span<std::int32_t, 6> IDT);

}  // namespace burmet
