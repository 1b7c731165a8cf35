// The entries of an AMATRIX record of the matrix interface file, read from its value array, and where an
// AMDLOAD record holds its number of degrees of freedom.
// The value array is counted from 1 as the results layer returns it (span element 0 is value 1): value 1
// is the number of values NV, value 5 the entry length E, and the entries follow from value 9, E values
// each, (NV - 8) / E of them; in an entry value 1 is the matrix type (4 load vectors), value 2 the matrix
// number and value 3 the storage code. Integers travel as reals and are rounded.
// Invariants: an array with E < 1 or NV < 8 + E has no entries, so no count is ever formed by a division
// by zero or from a negative length; an entry is taken only when all of its E values lie inside both NV
// and the array handed in, so nothing is read beside the array; a field beyond an entry's E values
// (E = 1 or 2) reads 0.
// Used by the load-vector routine, the interface equations and the write-back, each of which takes its
// own no-entries path when the walk finds none.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace terlan {

// One entry of AMATRIX: its place (1-based entry number, and the value number of its first value) and
// its first three values.
struct AmatrixEntry {
  std::int32_t entry = 0;
  std::int32_t first_value = 0;
  std::int32_t type = 0;
  std::int32_t number = 0;
  std::int32_t storage = 0;
};

struct AmatrixEntries {
  std::int32_t NV = 0;  // value 1, rounded
  std::int32_t E = 0;   // value 5, rounded (0 when the array is shorter than 5 values)
  std::vector<AmatrixEntry> entries;

  // The first entry of a matrix type, if there is one.
  std::optional<AmatrixEntry> first_of_type(std::int32_t type) const;
};

// The walk over the entries of an AMATRIX value array.
AmatrixEntries amatrix_entries(std::span<const double> values);

// The value number at which an AMDLOAD record holds its number of degrees of freedom, for AMATRIX entries
// of length E: 5 for E = 4, 6 for E = 8. Any other E has no such place (std::nullopt): the caller reports
// the degrees of freedom as not 6.
std::optional<std::int32_t> amdload_dof_position(std::int32_t E);

}  // namespace terlan
