// Records in parts: GREM73_D (GREM73_R, GREM73 in single precision) read the values of a record from value
// position IP on; PREM73 and PREM73_D write values of a record from position IP on, extending the record
// when IP lies past its end. On a direct-access file the record is addressed by its NREF reference values;
// on a sequential file it is the record a reader or writer left unfinished.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void GREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<double> ARRAY, std::int32_t NWMAX, std::int32_t& IERR);
void GREM73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR);
void GREM73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR);
void PREM73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<const float> ARRAY, std::int32_t NWMAX, std::int32_t& IERR);
void PREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<const double> ARRAY, std::int32_t NWMAX, std::int32_t& IERR);

}  // namespace feldok
