// Input reader of the soil-curve generator.
// READGE copies BURMET.INP without comment lines into the scratch file BURMET.TMP, reads from the copy the
// label line and the first four sections, and has READG2 read sections 5 to 8 and READG3 sections 9 to 15.
// Every value line is read through the frame's LINERD with its location code; LINCNT counts the lines of
// the copy read so far (every physical line), so after a failure it is the number of the failing line.
// Failure: READG2 and READG3 return in IERR 0, or 1 unreadable line, 2 end of file, 3 LINERD error,
// 4 value not accepted, after their own message; READGE then writes the LINRPT report and sets IERR = 1.
// A line of BURMET.INP that cannot be read ends the copy there; the reader that comes to that place reports
// the read failure at its location (code 1), not the end of the file. A failed write of the copy is
// reported with its unit and status, and READGE returns IERR = 1 without reading the copy or the report.
// A value that the unit factors make non-finite is refused on its row as a number that cannot be used.
#pragma once

#include <cstdint>

#include "frame/input_reader.hpp"

namespace burmet {

struct BurmetContext;

inline constexpr std::int32_t kReadOk = 0;
inline constexpr std::int32_t kReadUnreadable = frame::kCauseUnreadable;
inline constexpr std::int32_t kReadEndOfFile = frame::kCauseEndOfFile;
inline constexpr std::int32_t kReadLinerd = frame::kCauseLinerd;
inline constexpr std::int32_t kReadNotAccepted = frame::kCauseNotAccepted;
inline constexpr std::int32_t kRdModeLinerd = 2;

void READGE(BurmetContext& ctx);
void READG2(BurmetContext& ctx, std::int32_t& RDMODE, std::int32_t& LINCNT);
void READG3(BurmetContext& ctx, std::int32_t& RDMODE, std::int32_t& ISLOT0, std::int32_t& LINCNT);

}  // namespace burmet
