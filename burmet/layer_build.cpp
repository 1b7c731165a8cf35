// Soil layer build of the soil-curve generator: curve level, effective unit weight, effective vertical
// stress with scour and surface loads, design strengths, equivalent depth, clay list and default shear
// moduli of the skin-friction depth table.
#include "burmet/layer_build.hpp"

#include <algorithm>
#include <cmath>

#include "burmet/constants.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"

namespace burmet {

namespace {

double layer_top(const SOLCTL& s, std::int32_t nl) { return nl == 1 ? s.ZSURF : s.ZBOTM(nl - 1); }

// Vertical stress at depth z below the general scour level from the loads on the soil surface.
double surface_load_stress(const SOLCTL& s, double z) {
  const double eps = s.EPS;
  double strip = 0.0;
  if (std::abs(s.QSTRIP) >= eps) {
    // Half-embankment (ramp of width AEMB, crest BEMB) with the angles measured from the vertical, so the
    // stress is QSTRIP/2 at the surface and dies out with depth; a depth below EPS is taken as EPS.
    const double zz = std::max(z, eps);
    const double a1 = std::atan((s.AEMB + s.BEMB) / zz);
    const double a2 = std::atan(s.BEMB / zz);
    strip = s.QSTRIP / s.PI * (a1 - (a2 - a1) * s.BEMB / std::max(eps, s.AEMB));
  }
  double points = 0.0;
  // At the surface itself (z below EPS) a point load off the axis adds nothing; the formula would be 0/0
  // for a load at distance 0.
  if (z >= eps) {
    for (std::int32_t k = 1; k <= s.NUMFRC; ++k) {
      const double r2 = s.FRCDST(k) * s.FRCDST(k) + z * z;
      points += 1.5 / s.PI * s.FRCLOD(k) * z * z * z / std::pow(r2, 2.5);
    }
  }
  double circle = 0.0;
  if (std::abs(s.QCIRC) >= eps) {
    if (z < eps) {
      // Right under the loaded circle the full intensity acts (the formula's limit for z -> 0).
      circle = s.RCIRC >= eps ? s.QCIRC : 0.0;
    } else {
      const double ratio = s.RCIRC / z;
      const double a = 1.0 / (ratio * ratio + 1.0);
      circle = s.QCIRC * (1.0 - a * std::sqrt(a));
    }
  }
  return s.QSURF + strip + points + circle;
}

}  // namespace

void BUILD_BRMT(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& io = ctx.fc.io;
  const double eps = s.EPS;
  const double pi = s.PI;
  const std::int32_t nlay = s.NUMLAY;
  auto typ = [&s](std::int32_t nl) { return s.LAYCOD(kLayTyp, nl); };

  // 1. Curve level and 2. effective unit weight.
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    const double top = layer_top(s, nl);
    const double bot = s.ZBOTM(nl);
    s.ZLAY(nl) = s.MIDBOT == 1 ? bot - (bot - top) * 0.5 : bot;
    const double gamtot = s.GAMTOT(typ(nl));
    if (s.ZWATER > bot) {
      s.GAMEFF(nl) = gamtot;
    } else if (s.ZWATER < top) {
      s.GAMEFF(nl) = gamtot - s.GAMPWP;
    } else {
      s.GAMEFF(nl) = ((s.ZWATER - top) * gamtot + (bot - s.ZWATER) * (gamtot - s.GAMPWP)) / (bot - top);
    }
    if (s.GAMEFF(nl) < eps) {
      io.write(s.NFMSG, "(/' WARNING FROM SR/BUILD : LAY,GAMEFF=',I5,F10.3)", nl, s.GAMEFF(nl));
    }
  }

  // 3. Scour geometry.
  const double zg = s.ZSURF + s.SCRGEN;
  const double zl = s.ZSURF + s.SCRLOC;
  const double hl = s.SCRLOC - s.SCRGEN;
  const double scrhol = std::max(s.DIAM(1) / 1000.0, hl / std::tan(std::max(eps, s.SCRSLP * pi / 180.0)));

  // 4. Overburden of the scoured soil between the general and the local scour level.
  double sigscr = 0.0;
  {
    double zr = zg;
    for (std::int32_t nl = 1; nl <= nlay; ++nl) {
      if (zl > s.ZBOTM(nl)) {
        sigscr += (s.ZBOTM(nl) - zr) * s.GAMEFF(nl);
        zr = s.ZBOTM(nl);
      } else {
        sigscr += s.GAMTOT(typ(nl)) * (zl - zr) - std::min(zl - zr, std::max(0.0, zl - s.ZWATER)) * s.GAMPWP;
        break;
      }
    }
  }

  // 5. Effective vertical stress, restoring the scoured overburden gradually below the local scour bottom.
  {
    double stress = 0.0;
    double zr = zl;
    for (std::int32_t nl = 1; nl <= nlay; ++nl) {
      const double zlay = s.ZLAY(nl);
      const double gamtot = s.GAMTOT(typ(nl));
      if (zlay < zl) {
        s.SIGZRES(nl) = 0.0;
        continue;
      }
      stress += gamtot * (zlay - zr) - std::min(zlay - zr, std::max(0.0, zlay - s.ZWATER)) * s.GAMPWP;
      s.SIGZRES(nl) = stress + (1.0 - std::pow(kSp0p31, (zlay - zl) / scrhol)) * sigscr;
      if (s.MIDBOT == 1) {
        const double bot = s.ZBOTM(nl);
        stress += gamtot * (bot - zlay) - std::min(bot - zlay, std::max(0.0, bot - s.ZWATER)) * s.GAMPWP;
      }
      zr = s.ZBOTM(nl);
    }
  }

  // 6. Stress from the loads on the soil surface.
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    if (s.ZLAY(nl) < zl) continue;
    s.DSIGZ(nl) = surface_load_stress(s, s.ZLAY(nl) - zg);
    s.SIGZRES(nl) += s.DSIGZ(nl);
  }

  // 7. Design strengths.
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    const std::int32_t t = typ(nl);
    s.PHIR(nl) = std::atan(std::tan(s.PHI(t) * pi / 180.0) / s.SFTPHI) * 180.0 / pi;
    s.SURED(nl) = (s.SU0(t) + (s.SU100(t) - s.SU0(t)) / (100.0 * s.LENFAC) * s.ZLAY(nl)) / s.SFSU;
    if (s.SURED(nl) < -eps) {
      io.write(s.NFMSG, "(/' **** SR/BUILD : NEGATIVE SU VALUE CALCULATED'/' LAY,TYP,SU0,SU100,ZLAY,SU=',2I5,4F10.3)",
               nl, t, s.SU0(t), s.SU100(t), s.ZLAY(nl), s.SURED(nl));
      s.IERR = 1;
      return;
    }
    if (s.PHIR(nl) > eps && s.SURED(nl) > eps) {
      io.write(s.NFMSG, "(/' **** SR/BUILD : BOTH PHI AND SU ARE NON-ZERO'/' LAY,PHI,SU=',I5,2F10.3)", nl,
               s.PHIR(nl), s.SURED(nl));
      s.IERR = 1;
      return;
    }
  }

  // 8. Equivalent depth below the local scour bottom.
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    const double dz = s.ZLAY(nl) - zl;
    s.DEPTH(nl) = dz < eps ? dz : std::min(dz + hl, dz * (1.0 + hl / scrhol));
  }

  // 9. Clay-layer list.
  s.NCLAY = 0;
  for (std::int32_t nl = 1; nl <= nlay; ++nl) {
    if (s.SURED(nl) >= eps) {
      ++s.NCLAY;
      s.CLYLST(s.NCLAY, kClySu) = s.SURED(nl);
      s.CLYLST(s.NCLAY, kClyDepth) = s.DEPTH(nl);
      s.CLYLST(s.NCLAY, kClyZlay) = s.ZLAY(nl);
    }
  }

  // 10. Default small-strain shear moduli.
  for (std::int32_t j = 1; j <= s.NUMTQZ; ++j) {
    if (s.G0SOIL(j) > eps) continue;
    const double m = s.G0SOIL(j) > -eps ? 1.0 : std::abs(s.G0SOIL(j));
    std::int32_t k = nlay;
    for (std::int32_t nl = 1; nl <= nlay; ++nl) {
      if (s.ZBOTM(nl) >= s.ZTQZ(j) - eps) {
        k = nl;
        break;
      }
    }
    double g = 0.0;
    if (s.PHIR(k) > eps) {
      g = m * 500.0 * s.ATMPRS * std::tan(s.PHIR(k) * pi / 180.0) *
          std::sqrt(std::max(0.0, s.SIGZRES(k) / s.ATMPRS)) / (1.0 + s.POIS(j));
    } else {
      double ocr = s.OCR(typ(k));
      if (ocr < eps) ocr = 4.0 * s.SURED(k) / std::max(eps, s.SIGZRES(k));
      const double x = std::min(10.0, std::max(1.0, ocr)) - 1.0;
      const double kg = x > 0.0 ? 300.0 - 85.0 * std::sqrt(x) : 300.0;
      g = m * s.SURED(k) * std::max(50.0, kg);
    }
    s.G0SOIL(j) = std::max(eps, g);
  }
}

}  // namespace burmet
