// The pile geometry PILGEO and the cross-section table SECTAB of the analysis.
// Both are filled once while the model is prepared and only read afterwards, except TRMAT, TRMATT and
// TIPFAC, which the tip-spring routine writes as the pile records are built. All values start at 0.0.
// Piles i = 1..100, nodes n = 1..101 (node 1 the head), sections c = 1..100; tables are 1-based with the
// first index fastest, and every index is checked in every build.
// A pile without elements keeps its 18 special values in TRMAT and TRMATT instead of a transformation:
// SPV1(1..6) and SPV2(1..3) in TRMAT, SPV2(4..6) and SPV3(1..6) in TRMATT; they are reached through
// special_value(j, i), j = 1..18, and never read as a rotation.
#pragma once

#include <array>
#include <cstdint>

#include "frame/section_columns.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/pile_record.hpp"

namespace terlan {

// The columns of a section row, by the names the pile data file gives them.
namespace seccol = frame::seccol;

inline constexpr std::int32_t kMaxPiles = 100, kMaxSections = 100, kSectionColumns = seccol::kCount;

struct PILGEO {
  // Global node coordinates; ZNOD is the level, increasing downwards, ZNOD(1, i) the head level.
  platform::OneBased<double, kMaxNodes, kMaxPiles> XNOD{"XNOD"}, YNOD{"YNOD"}, ZNOD{"ZNOD"};
  // Global-to-pile transformation, m = 1..9 row by row (row k = pile axis k), and its transpose.
  platform::OneBased<double, 9, kMaxPiles> TRMAT{"TRMAT"}, TRMATT{"TRMATT"};
  // Response factors: 1 axial, 2 torsional, 3 lateral.
  platform::OneBased<double, 3, kMaxPiles> TIPFAC{"TIPFAC"};

  // The 18 special values of a pile without elements, j = 1..18 in the order SPV1(1..6), SPV2(1..6),
  // SPV3(1..6): j 1..9 in TRMAT(j), j 10..18 in TRMATT(j - 9).
  double& special_value(std::int32_t j, std::int32_t i) { return slot(j) <= 9 ? TRMAT(j, i) : TRMATT(j - 9, i); }
  double special_value(std::int32_t j, std::int32_t i) const {
    return slot(j) <= 9 ? TRMAT(j, i) : TRMATT(j - 9, i);
  }

 private:
  static std::int32_t slot(std::int32_t j) {
    static constexpr std::array<std::int32_t, 1> extents{18};
    platform::table_offset("special values", extents, j);
    return j;
  }
};

struct SECTAB {
  // The fifteen values of section c, in the order of the pile data file's section row.
  platform::OneBased<double, kMaxSections, kSectionColumns> SECT{"SECT"};
};

}  // namespace terlan
