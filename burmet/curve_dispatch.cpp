// The routine table of the soil-curve generator: which routine CONTRL calls for each method code and for
// the steps after the curve loop.
// Until a method is built in, its entry leaves the curve of (NL, ND) empty (count 0) and reports no error;
// the steps after the curve loop do nothing.
#include "burmet/solctl.hpp"

namespace burmet {

namespace {
void empty_curve(BurmetContext&, std::int32_t&, std::int32_t&) {}
void empty_coded_curve(BurmetContext&, std::int32_t&, std::int32_t&, std::int32_t&) {}
void no_step(BurmetContext&) {}
void no_print(BurmetContext&, std::string_view, std::string_view, std::span<const std::int32_t, 6>) {}
}  // namespace

CurveDispatch make_curve_dispatch() {
  CurveDispatch d;
  d.PYMAN = empty_curve;
  d.PYAUTO = empty_coded_curve;
  d.API84 = empty_curve;
  d.API87 = empty_curve;
  d.VRK80 = empty_curve;
  d.ISO04 = empty_curve;
  d.MODMAT = empty_curve;
  d.TZMAN = empty_curve;
  d.TZAUTO = empty_coded_curve;
  d.TZMISC = empty_coded_curve;
  d.QZMAN = empty_curve;
  d.QZAUTO = empty_coded_curve;
  d.QZMISC = empty_coded_curve;
  d.MODIFY = no_step;
  d.PRINT = no_print;
  d.SAVE = no_step;
  return d;
}

}  // namespace burmet
