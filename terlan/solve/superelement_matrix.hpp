// The superelement's stiffness matrix on the matrix interface file (MD-file 1): its type-70 GELMNT1
// element, the matrix reference (value 5 of the element, or value 3 of its GELREF1 record when that is 0)
// and the AMATRIX record of that reference with its entries. Shared by the load-vector routines, the
// interface equations and the write-back, which read the file the same way.
// Failure: every failed read is reported through STSRPT under the caller's routine name with the texts of
// the interface equations (the AMATRIX texts are the caller's, as they name what the matrix is looked up
// for), the M-file path and the status; then the run ends (RUNTRC -1). Does not return then.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "terlan/model/run_context.hpp"
#include "terlan/solve/amatrix_entries.hpp"

namespace terlan {

struct SuperelementMatrix {
  std::int32_t external_element = 0;  // GELMNT1 value 2
  std::int32_t internal_element = 0;  // GELMNT1 value 3
  std::int32_t reference = 0;         // the matrix reference
  std::vector<double> amatrix;        // the AMATRIX values from value 1 (at most 200)
  AmatrixEntries entries;             // their entries
};

// The two texts reported when the AMATRIX record of the reference is not found.
struct AmatrixMissingTexts {
  std::string_view first;
  std::string_view second;
};

SuperelementMatrix find_superelement_matrix(TerlanContext& ctx, std::string_view routine,
                                            const AmatrixMissingTexts& missing);

}  // namespace terlan
