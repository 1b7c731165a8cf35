// One curve of CRVTAB seen as a unit: the point count and the stress and displacement slots of one layer
// and diameter, for the routines that work slot by slot on p-y, t-z and q-z curves alike.
// The view holds references into CRVTAB; it lives no longer than the call that made it.
#pragma once

#include <cstdint>

#include "burmet/solctl.hpp"

namespace burmet {

struct CurveView {
  using Slots = platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay>;
  std::int32_t& count;
  Slots& str;
  Slots& dsp;
  std::int32_t NL;
  std::int32_t ND;
  double& p(std::int32_t k) { return str(k, ND, NL); }
  double& y(std::int32_t k) { return dsp(k, ND, NL); }
  void put(std::int32_t k, double displacement, double stress) {
    dsp(k, ND, NL) = displacement;
    str(k, ND, NL) = stress;
  }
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
