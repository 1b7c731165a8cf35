// Concept properties and element types: GETCAT gathers one kind of property record of a concept through
// its SCONPLIS list and selectors; ELCLAS gives the class of an element type, ELNODE its number of nodes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace feldok {

struct ResultsContext;

void GETCAT(ResultsContext& rc, std::int32_t ICONC, std::string_view PROPNAME, std::span<float> RDATA,
            std::int32_t NRARR, std::int32_t& NDATA, std::int32_t& IERR);
void ELCLAS(std::int32_t ITYP, std::int32_t& ICLASS, std::int32_t& IERR);
void ELNODE(std::int32_t ITYPE, std::int32_t& NNODES, std::int32_t& IERR);

}  // namespace feldok
