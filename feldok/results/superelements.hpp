// Direct-access results files as MD-files and their superelements: OPEN73 opens (creates or re-opens) a
// direct-access results file and selects it; CSEL73 restores the catalogue entries of a superelement of the
// input file; PSEL73 saves the output file's group headers under a superelement number; RSEL73 releases
// the catalogue entries of the selected files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void OPEN73(ResultsContext& rc, std::int32_t IFILE, std::string_view PREFIX, std::string_view NAME,
            std::string_view EXT, std::span<char> STATUS);
void CSEL73(ResultsContext& rc, std::int32_t& ISEL, std::int32_t& ISTAT);
void PSEL73(ResultsContext& rc, std::int32_t ISEL, std::int32_t& ISTAT);
void RSEL73(ResultsContext& rc, std::int32_t& ISTAT);

}  // namespace feldok
