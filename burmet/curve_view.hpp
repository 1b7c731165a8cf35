// One curve of CRVTAB seen as a unit: the point count and the stress and displacement slots of one layer
// and diameter, for the routines that work slot by slot on p-y, t-z and q-z curves alike.
// The view holds references into CRVTAB; it lives no longer than the call that made it. The layer and
// diameter are checked once, when the view is made (the two columns of slots); each slot index is checked
// at every access, an index outside the slots being reported by the table itself.
#pragma once

#include <cstdint>
#include <span>

#include "burmet/solctl.hpp"

namespace burmet {

struct CurveView {
  using Slots = platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay>;
  using Column = std::span<double, kMaxSlt>;
  CurveView(std::int32_t& count_of, Slots& stresses, Slots& displacements, std::int32_t nl, std::int32_t nd)
      : count(count_of), str(stresses), dsp(displacements), NL(nl), ND(nd), pcol_(stresses.column(nd, nl)),
        ycol_(displacements.column(nd, nl)) {}
  std::int32_t& count;
  Slots& str;
  Slots& dsp;
  std::int32_t NL;
  std::int32_t ND;
  double& p(std::int32_t k) { return slot(pcol_, str, k); }
  double& y(std::int32_t k) { return slot(ycol_, dsp, k); }
  void put(std::int32_t k, double displacement, double stress) {
    y(k) = displacement;
    p(k) = stress;
  }

 private:
  double& slot(Column col, Slots& table, std::int32_t k) const {
    if (static_cast<std::uint32_t>(k - 1) >= static_cast<std::uint32_t>(kMaxSlt)) [[unlikely]] {
      return table(k, ND, NL);  // ends the run with the table's internal-error message
    }
    return col[static_cast<std::size_t>(k - 1)];
  }
  Column pcol_;
  Column ycol_;
};

inline CurveView py_curve(CRVTAB& c, std::int32_t NL, std::int32_t ND) {
  return {c.NPY(ND, NL), c.PYSTR, c.PYDSP, NL, ND};
}
inline CurveView tz_curve(CRVTAB& c, std::int32_t NL, std::int32_t ND) {
  return {c.NTZ(ND, NL), c.TZSTR, c.TZDSP, NL, ND};
}
inline CurveView qz_curve(CRVTAB& c, std::int32_t NL, std::int32_t ND) {
  return {c.NQZ(ND, NL), c.QZSTR, c.QZDSP, NL, ND};
}

}  // namespace burmet
