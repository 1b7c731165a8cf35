// Reading a direct-access results file by reference values: SFIR73 rewinds a group's sequential reading,
// GRES73 (GRES73_R, and GRES73_D in double precision) returns the record addressed by its reference
// values, GTXT73 a text record as lines (LINES holds MAXLIN lines of L2 characters one after another),
// GNRC73 the number of records of a group and the extent of each reference value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void SFIR73(ResultsContext& rc, std::string_view NAME, std::int32_t ORDER, std::int32_t& ISTAT);
void GRES73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<double> Q, std::int32_t MAXW, std::int32_t& ISTAT);
void GTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NIREF,
            std::span<char> HEAD, std::int32_t& NHEAD, std::int32_t MAXLIN, std::span<char> LINES, std::size_t L2,
            std::int32_t& NLIN, std::int32_t& ISTAT);
void GNRC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NREC, std::span<std::int32_t> EXT,
            std::int32_t& NREF, std::int32_t& ISTAT);

}  // namespace feldok
