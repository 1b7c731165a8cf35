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

#include "terlan/model/pile_record.hpp"

namespace terlan {

inline constexpr std::int32_t kMaxPiles = 100, kMaxSections = 100, kSectionColumns = 15;

namespace detail {
// A fixed table of N1 x N2 reals, indexed from 1, first index fastest.
template <std::int32_t N1, std::int32_t N2>
struct RealTable2 {
  std::array<double, static_cast<std::size_t>(N1) * N2> v{};
  double& operator()(std::int32_t a, std::int32_t b, const char* table) { return v[slot(a, b, table)]; }
  double operator()(std::int32_t a, std::int32_t b, const char* table) const { return v[slot(a, b, table)]; }
  static std::size_t slot(std::int32_t a, std::int32_t b, const char* table) {
    checked(a, 1, N1, table);
    checked(b, 1, N2, table);
    return static_cast<std::size_t>(b - 1) * N1 + static_cast<std::size_t>(a - 1);
  }
};
}  // namespace detail

struct PILGEO {
  // Global node coordinates; ZNOD is the level, increasing downwards, ZNOD(1, i) the head level.
  double& XNOD(std::int32_t n, std::int32_t i) { return xnod_(n, i, "XNOD"); }
  double XNOD(std::int32_t n, std::int32_t i) const { return xnod_(n, i, "XNOD"); }
  double& YNOD(std::int32_t n, std::int32_t i) { return ynod_(n, i, "YNOD"); }
  double YNOD(std::int32_t n, std::int32_t i) const { return ynod_(n, i, "YNOD"); }
  double& ZNOD(std::int32_t n, std::int32_t i) { return znod_(n, i, "ZNOD"); }
  double ZNOD(std::int32_t n, std::int32_t i) const { return znod_(n, i, "ZNOD"); }
  // Global-to-pile transformation, m = 1..9 row by row (row k = pile axis k), and its transpose.
  double& TRMAT(std::int32_t m, std::int32_t i) { return trmat_(m, i, "TRMAT"); }
  double TRMAT(std::int32_t m, std::int32_t i) const { return trmat_(m, i, "TRMAT"); }
  double& TRMATT(std::int32_t m, std::int32_t i) { return trmatt_(m, i, "TRMATT"); }
  double TRMATT(std::int32_t m, std::int32_t i) const { return trmatt_(m, i, "TRMATT"); }
  // Response factors: 1 axial, 2 torsional, 3 lateral.
  double& TIPFAC(std::int32_t k, std::int32_t i) { return tipfac_(k, i, "TIPFAC"); }
  double TIPFAC(std::int32_t k, std::int32_t i) const { return tipfac_(k, i, "TIPFAC"); }

  // The 18 special values of a pile without elements, j = 1..18 in the order SPV1(1..6), SPV2(1..6),
  // SPV3(1..6): j 1..9 in TRMAT(j), j 10..18 in TRMATT(j - 9).
  double& special_value(std::int32_t j, std::int32_t i) {
    detail::checked(j, 1, 18, "special values");
    return j <= 9 ? TRMAT(j, i) : TRMATT(j - 9, i);
  }
  double special_value(std::int32_t j, std::int32_t i) const {
    detail::checked(j, 1, 18, "special values");
    return j <= 9 ? TRMAT(j, i) : TRMATT(j - 9, i);
  }

 private:
  detail::RealTable2<kMaxNodes, kMaxPiles> xnod_, ynod_, znod_;
  detail::RealTable2<9, kMaxPiles> trmat_, trmatt_;
  detail::RealTable2<3, kMaxPiles> tipfac_;
};

struct SECTAB {
  // The fifteen values of section c, in the order of the pile data file's section row.
  double& SECT(std::int32_t c, std::int32_t col) { return sect_(c, col, "SECT"); }
  double SECT(std::int32_t c, std::int32_t col) const { return sect_(c, col, "SECT"); }

 private:
  detail::RealTable2<kMaxSections, kSectionColumns> sect_;
};

}  // namespace terlan
