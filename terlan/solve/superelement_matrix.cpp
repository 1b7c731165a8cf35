/*
 * Walks the element records of the matrix interface file to the first one of type 70, follows its
 * matrix reference to the AMATRIX record and returns both with the decoded entries. The reads
 * depend on each other: the record count bounds the walk, the walk yields the element numbers and
 * the reference, and the reference is the key of the last read. Each status is tested right after
 * its call, and a fault goes to the report function, which ends the run, so later steps can rely
 * on earlier results.
 */
#include "terlan/solve/superelement_matrix.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/run_control.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kMaxValues = 200;     // GELMNT1 records outside the T-file route, GELREF1, AMATRIX
constexpr std::int32_t kSuperelementType = 70;
constexpr std::int32_t kFoundByTheWalk = 1;  // status of a fault the walk finds itself

// Value v (counted from 1) of a record, rounded; 0 beyond the NW values delivered.
std::int32_t value_of(std::span<const float> q, std::int32_t nw, std::int32_t v) {
  // Both limits matter: a record may deliver fewer values than asked for, and a count above the
  // buffer size must not lead to a read past its end. With nw = 3, value 4 gives 0.
  if (v > nw || v > static_cast<std::int32_t>(q.size())) return 0;
  return frame::nint(q[static_cast<std::size_t>(v - 1)]);
}

}  // namespace

void matrix_file_failed(TerlanContext& ctx, std::string_view routine, std::string_view called,
                        std::string_view text1, std::string_view text2, std::span<const ReportValue> values,
                        std::int32_t status) {
  std::array<MessageLine, 4> lines;
  std::array<std::int32_t, 4> numbers{};
  // Values past the fourth are dropped, since lines and numbers hold four each.
  const std::size_t n = std::min<std::size_t>(values.size(), 4);
  for (std::size_t k = 0; k < n; ++k) {
    lines[k] = MessageLine(values[k].label);
    numbers[k] = values[k].value;
  }
  STSRPT(ctx.fc, {routine, called}, text1, text2, lines, numbers, static_cast<std::int32_t>(n),
         ctx.rc().MFPATH.span(), status);
  error_end(ctx, status, kRunCodeStop);
}

SuperelementMatrix find_superelement_matrix(TerlanContext& ctx, std::string_view routine,
                                            const AmatrixMissingTexts& missing) {
  feldok::ResultsContext& res = ctx.results;
  SuperelementMatrix m;
  std::int32_t status = 0;

  // The walk below names no record number, so the file must first be positioned at the first
  // GELMNT1 record.
  feldok::SFIR73(res, "GELMNT1", 0, status);
  if (status != 0) {
    matrix_file_failed(ctx, routine, "SFIR73", "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.", kReadingMatrixFile,
                       {}, status);
  }
  std::int32_t nrec = 0, nref = 0;
  std::array<std::int32_t, 3> extents{};
  feldok::GNRC73(res, "GELMNT1", nrec, extents, nref, status);
  if (status != 0) {
    matrix_file_failed(ctx, routine, "GNRC73", "NOT POSSIBLE TO FIND NO. OF 'GELMNT1' RECORDS.",
                       kReadingMatrixFile, {}, status);
  }

  // On the T-file route the superelement's element lists every M-file node.
  std::vector<float> own;
  std::span<float> q;
  SupportTables& st = ctx.route.support;
  // The walk overwrites this shared buffer; on return it holds the type-70 record.
  if (ctx.rc().LTFILE && st.REC_GELMNT1.size() > 0) {
    q = st.REC_GELMNT1.storage();
  } else {
    own.assign(kMaxValues, 0.0f);
    q = own;
  }
  bool found = false;
  for (std::int32_t k = 1; k <= nrec && !found; ++k) {
    platform::FixedText<8> name("GELMNT1");
    std::int32_t nw = 0, maxw = static_cast<std::int32_t>(q.size());
    feldok::GREC73_R(res, name.span(), nw, q, maxw, status);
    if (status != 0) {
      const ReportValue v[] = {{"RECORD NO.:", k}};
      matrix_file_failed(ctx, routine, "GREC73", "'GELMNT1' RECORD NOT FOUND.", kReadingMatrixFile, v, status);
    }
    // A record with fewer than four values yields type 0 here and is passed over.
    if (value_of(q, nw, 4) != kSuperelementType) continue;
    found = true;
    m.external_element = value_of(q, nw, 2);
    m.internal_element = value_of(q, nw, 3);
    m.reference = value_of(q, nw, 5);
  }
  // Also reached when the file reports zero GELMNT1 records, as the loop then never runs.
  if (!found) {
    matrix_file_failed(ctx, routine, "GREC73", "NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.", kReadingMatrixFile,
                       {}, kFoundByTheWalk);
  }

  std::array<float, kMaxValues> r{};
  if (m.reference == 0) {
    const std::int32_t iref[] = {m.internal_element};
    std::int32_t nw = 0;
    feldok::GRES73_R(res, "GELREF1", nw, iref, 1, r, kMaxValues, status);
    if (status != 0) {
      const ReportValue v[] = {{"INTERN. ELEMENT NO.:", m.internal_element},
                               {"EXTERN. ELEMENT NO.:", m.external_element}};
      matrix_file_failed(ctx, routine, "GRES73", "NOT FOUND 'GELREF1' REC. FOR STIFFNES FOR SUPER-",
                         "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE.", v, status);
    }
    m.reference = value_of(r, nw, 3);
  }

  const std::int32_t iref[] = {m.reference};
  std::int32_t nw = 0;
  // The buffer may still hold GELREF1 values from the lookup above.
  r.fill(0.0f);
  feldok::GRES73_R(res, "AMATRIX", nw, iref, 1, r, kMaxValues, status);
  if (status != 0) matrix_file_failed(ctx, routine, "GRES73", missing.first, missing.second, {}, status);
  // Keeps the copy inside r: a count of 260 gives 200, a negative one gives an empty matrix.
  const std::size_t n = static_cast<std::size_t>(std::clamp(nw, 0, kMaxValues));
  m.amatrix.assign(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(n));
  m.entries = amatrix_entries(m.amatrix);
  return m;
}

}  // namespace terlan
