// The routine table of the soil-curve generator: which routine CONTRL calls for each method code and for
// the steps after the curve loop.
#include "burmet/solctl.hpp"

#include "burmet/api_curves.hpp"
#include "burmet/axial_curves.hpp"
#include "burmet/listing.hpp"
#include "burmet/modify.hpp"
#include "burmet/py_curves.hpp"
#include "burmet/soil_file.hpp"

namespace burmet {

CurveDispatch make_curve_dispatch() {
  CurveDispatch d;
  d.PYMAN = PYMAN;
  d.PYAUTO = PYAUTO;
  d.API84 = API84;
  d.API87 = API87;
  d.VRK80 = VRK80;
  d.ISO04 = ISO04;
  d.MODMAT = MODMAT;
  d.TZMAN = TZMAN;
  d.TZAUTO = TZAUTO;
  d.TZMISC = TZMISC;
  d.QZMAN = QZMAN;
  d.QZAUTO = QZAUTO;
  d.QZMISC = QZMISC;
  d.MODIFY = MODIFY;
  d.PRINT = PRINT;
  d.SAVE = SAVE;
  return d;
}

}  // namespace burmet
