// The superelement's stiffness matrix on the matrix interface file (MD-file 1, selected as input): its
// type-70 GELMNT1 element, the matrix reference (value 5 of the element, or value 3 of its GELREF1 record
// when that is 0) and the AMATRIX record of that reference with its entries. Shared by the load-vector
// routines, the interface equations and the write-back, which read the file the same way.
// The GELMNT1 records are read one by one, at most 200 values each; on the T-file route, where the
// superelement holds every pile node too, into the record buffer REC_GELMNT1 of the support matching
// (NMNODE + 8 values) once that is allocated.
// Failure: every failed read is reported through STSRPT under the caller's routine name and the failing
// reader ("SFIR73", "GNRC73", "GREC73", "GRES73") with the texts of the interface equations (the AMATRIX
// texts are the caller's, as they name what the matrix is looked up for), the M-file path MFPATH and the
// reader's status; a fault the walk finds itself (no type-70 element) is reported with status 1. Then the
// run ends (RUNTRC -1) with that status. Does not return then.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "terlan/model/message_printers.hpp"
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

// The texts of the stiffness matrix, for the interface equations.
inline constexpr AmatrixMissingTexts kStiffnessAmatrixMissing{
    "NOT FOUND MATRIX CONTROL DATA FOR STIFFNES FOR SUPER-",
    "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE."};

// The second text of most reports on the M-file.
inline constexpr std::string_view kReadingMatrixFile = "WHEN READING FROM MATRIX INTERFACE FILE.";

SuperelementMatrix find_superelement_matrix(TerlanContext& ctx, std::string_view routine,
                                            const AmatrixMissingTexts& missing);

// A labelled value of a report: its text and its integer.
struct ReportValue {
  std::string_view label;
  std::int32_t value = 0;
};

// The report of a failed read of the M-file: STSRPT with (routine, called), the two texts, up to four
// labelled values, MFPATH and the status; then the error end of the run with that status (1 when 0).
[[noreturn]] void matrix_file_failed(TerlanContext& ctx, std::string_view routine, std::string_view called,
                                     std::string_view text1, std::string_view text2,
                                     std::span<const ReportValue> values, std::int32_t status);

}  // namespace terlan
