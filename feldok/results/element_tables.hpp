// Concept properties and element types.
// GETCAT gathers, for concept ICONC, the values 4 onward of every property record of one kind (NAME, one
// of the eight property record names, compared as 8 characters) that the concept's selectors list: its
// SCONPLIS record names selectors (pairs of code 1 and a selector number), each SPROSELE record names
// property records by kind and number. Values come back in list order into RDATA(1..NRARR), NDATA
// counting them. IERR 0, also for a concept without a property list; -1 when a list or a property record
// cannot be read, a list code is not 1, a list count runs past the values read, or RDATA is full (NDATA is
// then NRARR + 1, the first NRARR values in place). Every failure is reported through the message module
// at severity 1. All reads go through GRES73 on the current input file, 200 values at a time.
// ELCLAS gives the class of an element type (the type for 1..70, 71 for 100..163): IERR 0 for a valid
// type, -1 otherwise (ICLASS set for types 1..70 and 100..163 only). ELNODE gives its number of nodes
// (NNODES 0 with IERR -1 for a type that is not valid). Neither prints anything.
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
