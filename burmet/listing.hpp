// Listing BURMET.LIS of the soil-curve generator.
// PRINT writes the summary of the layer data and, with JPRINT 2, one page per diameter and layer with the
// complete curves and the table of the given soil displacements, each page under the page header.
// Failure: every listing write is checked; the first that fails ends the pages there with the line
// " **** SR/PRINT : WRITE ERROR ON UNIT" + unit + "  IERR=" + status, and IERR = 1. Otherwise IERR is left
// as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace burmet {

struct BurmetContext;

// The 16 method names and the index of a method code for each curve kind.
inline constexpr std::int32_t kMethodNames = 16;
enum class CurveKind { PY, TZ, QZ };
std::int32_t method_name_index(CurveKind kind, std::int32_t code);
std::string_view method_name(std::int32_t index);

// release date (11), version (10, not used), the start date/time record (PRINT takes its own copy, which it
// fills with the current date and time before each page header).
void PRINT(BurmetContext& ctx, std::string_view release, std::string_view version,
           std::span<const std::int32_t, 6> idt);

// The message of a failed write of a text unit (used by PRINT and CONTRL for the listing and by READGE for
// the input copy), in the generators' one form (gencommon::write_error_report): " **** SR/<routine> : WRITE
// ERROR ON UNIT" (CONTRL: "  " for " : "), the unit and "  IERR=" with the status, after an empty line.
void unit_write_error(BurmetContext& ctx, std::string_view routine, std::int32_t unit, std::int32_t status);

}  // namespace burmet
