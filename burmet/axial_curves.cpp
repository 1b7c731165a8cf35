// t-z and q-z curves: manual, linear and automatic, Kraft's, elastic-plastic and the 1993 API curves.
#include "burmet/axial_curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "burmet/api_curves.hpp"
#include "burmet/constants.hpp"
#include "burmet/curve_view.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"

namespace burmet {

namespace {

// A depth-table column at the layer's curve level; false after the routine's message when INTPOL fails.
// Within the curve loop a value met before at this layer is taken as kept (the depth table and the layer's
// level do not change while the loop runs); a failed interpolation is never kept.
bool at_level(BurmetContext& ctx, std::string_view routine, const platform::OneBased<double, kMaxTqz>& column,
              std::int32_t NL, double& value) {
  auto& s = ctx.solctl;
  LayerLevels& kept = ctx.levels;
  // Layer 0 means no curve loop is running: nothing is kept and each call goes to INTPOL.
  const bool keeping = kept.layer != 0 && kept.layer == NL;
  if (keeping) {
    for (std::size_t i = 0; i < kept.count; ++i) {
      if (kept.column[i] == &column) {
        value = kept.value[i];
        return true;
      }
    }
  }
  std::int32_t ierr = 0;
  INTPOL(s.NUMTQZ, 1, s.ZTQZ.storage(), column.storage(), s.ZLAY(NL), value, ierr);
  if (ierr != 0) {
    ctx.fc.io.write(s.NFMSG, "(/' **** ',A,' : ERROR FROM SR/INTPOL   IERR=',I5)", routine, ierr);
    s.IERR = 1;
    return false;
  }
  if (keeping && kept.count < LayerLevels::kColumns) {
    kept.column[kept.count] = &column;
    kept.value[kept.count] = value;
    ++kept.count;
  }
  return true;
}

// Manual curve placed around the origin slot; `kind` is "T-Z" or "Q-Z".
void manual_axial(BurmetContext& ctx, CurveView cv, std::string_view routine, std::string_view kind) {
  auto& s = ctx.solctl;
  const std::int32_t N = cv.count;
  std::int32_t o = 0;
  // The first point with both values within EPS of zero counts as the origin.
  for (std::int32_t k = 1; k <= N; ++k) {
    if (std::abs(cv.y(k)) <= s.EPS && std::abs(cv.p(k)) <= s.EPS) {
      o = k;
      break;
    }
  }
  if (o == 0) {
    ctx.fc.io.write(s.NFMSG, "(/' **** ',A,' : GIVEN MANUAL ',A,' CURVE DOES NOT',' PASS ORIGIN'/' LAYER,NDIAM =',2I5)",
                    routine, kind, cv.NL, cv.ND);
    s.IERR = 1;
    return;
  }
  // A curve must fit the 23 slots around the origin slot: a curve from the origin holds at most 12 points,
  // otherwise each side holds at most 11; a longer curve is refused before anything is stored.
  const std::int32_t na = N - o;
  const std::int32_t nb = o - 1;
  const std::int32_t side = kOriginSlot - 1;
  if ((o == 1 && N > kOriginSlot) || na > side || nb > side) {
    ctx.fc.io.write(s.NFMSG, "(/' **** ',A,' : GIVEN MANUAL ',A,' CURVE HAS TOO MANY POINTS'/' LAYER,NDIAM =',2I5)",
                    routine, kind, cv.NL, cv.ND);
    s.IERR = 1;
    return;
  }
  // The points are read from the slots that receive the centred curve, so they are copied first;
  // zeroing slots 1 to N removes old points the new placement does not overwrite.
  std::vector<double> ts(static_cast<std::size_t>(N) + 1, 0.0);
  std::vector<double> zs(ts.size(), 0.0);
  for (std::int32_t k = 1; k <= N; ++k) {
    ts[static_cast<std::size_t>(k)] = cv.p(k);
    zs[static_cast<std::size_t>(k)] = cv.y(k);
    cv.put(k, 0.0, 0.0);
  }
  auto T = [&](std::int32_t k) { return ts[static_cast<std::size_t>(k)]; };
  auto Z = [&](std::int32_t k) { return zs[static_cast<std::size_t>(k)]; };
  const double D = s.DIAM(cv.ND);
  // A curve starting at the origin is mirrored: 5 points fill slots 8 to 16, count 9.
  if (o == 1) {
    for (std::int32_t k = 2; k <= N; ++k) {
      cv.put(kOriginSlot + (k - 1), Z(k), T(k));
      cv.put(kOriginSlot - (k - 1), -Z(k), -T(k));
    }
    cv.count = 2 * N - 1;
  } else {
    // With N = 5 and o = 2, point 1 goes to slot 11 and points 3 to 5 to slots 13 to 15.
    for (std::int32_t k = 1; k <= N; ++k) {
      if (k != o) cv.put(kOriginSlot + (k - o), Z(k), T(k));
    }
    // The shorter side is padded to the length of the longer, as the count must be centred on slot
    // 12. Padding steps outwards by D at that side's end resistance; in the example slots 10 and 9
    // take T(1) and the count is 7.
    for (std::int32_t slot = kOriginSlot + na + 1; slot <= kOriginSlot + nb; ++slot) {
      cv.put(slot, cv.y(slot - 1) + D, T(N));
    }
    for (std::int32_t slot = kOriginSlot - nb - 1; slot >= kOriginSlot - na; --slot) {
      cv.put(slot, cv.y(slot + 1) - D, T(1));
    }
    cv.count = 2 * std::max(na, nb) + 1;
  }
  cv.put(kOriginSlot, 0.0, 0.0);
}

// Compression points upwards from slot 13 and tension points downwards from slot 11, given as positive
// magnitudes (displacement, stress) for each branch; the count is 2n + 1.
void store_branches(CurveView& cv, const std::vector<std::array<double, 2>>& up,
                    const std::vector<std::array<double, 2>>& down) {
  std::int32_t k = 0;
  for (const auto& p : up) cv.put(kOriginSlot + (++k), p[0], p[1]);
  k = 0;
  for (const auto& p : down) cv.put(kOriginSlot - (++k), -p[0], -p[1]);
  // The count comes from the upper branch alone, so both must hold equally many points. The origin
  // slot is not written here and keeps the zeros set by INITCV.
  cv.count = 2 * static_cast<std::int32_t>(up.size()) + 1;
}

// Code 100 gives one far point, with tension taking the compression slope; 101 rises straight to
// the peak and stays flat; 102 adds a point at 0.3 of the peak displacement and 0.75 of the peak
// stress; otherwise (103) the stress also falls to r times the peak over a further yr.
void auto_points(double y, double yt, double tc, double tt, std::int32_t code, double dlarge, double r, double yr,
                 std::vector<std::array<double, 2>>& up, std::vector<std::array<double, 2>>& down) {
  switch (code) {
    case 100:
      up = {{1000.0 * y, 1000.0 * tc}};
      down = {{1000.0 * y, 1000.0 * tc}};
      break;
    case 101:
      up = {{y, tc}, {dlarge, tc}};
      down = {{yt, tt}, {dlarge, tt}};
      break;
    case 102:
      up = {{kSp0p3 * y, 0.75 * tc}, {y, tc}, {dlarge, tc}};
      down = {{kSp0p3 * yt, 0.75 * tt}, {yt, tt}, {dlarge, tt}};
      break;
    default:
      up = {{kSp0p3 * y, 0.75 * tc}, {y, tc}, {y + yr, r * tc}, {dlarge, r * tc}};
      down = {{kSp0p3 * yt, 0.75 * tt}, {yt, tt}, {yt + yr, r * tt}, {dlarge, r * tt}};
      break;
  }
}

// n includes the origin: n = 6 copies slots 13 to 17 into 11 to 7 and gives a count of 11.
void mirror_axial(CurveView& cv, std::int32_t n) {
  for (std::int32_t k = 1; k <= n - 1; ++k) cv.put(kOriginSlot - k, -cv.y(kOriginSlot + k), -cv.p(kOriginSlot + k));
  cv.count = 2 * n - 1;
}

}  // namespace

void TZMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) {
  manual_axial(ctx, tz_curve(ctx.crvtab, NL, ND), "SR/TZMAN", "T-Z");
}

void QZMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) {
  manual_axial(ctx, qz_curve(ctx.crvtab, NL, ND), "SR/QZMAN", "Q-Z");
}

void TZAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE) {
  auto& s = ctx.solctl;
  double tcmp = 0.0;
  double ttns = 0.0;
  double drat = 0.0;
  if (!at_level(ctx, "SR/TZAUTO", s.TCMP, NL, tcmp) || !at_level(ctx, "SR/TZAUTO", s.TTNS, NL, ttns) ||
      !at_level(ctx, "SR/TZAUTO", s.TZDRAT, NL, drat)) {
    return;
  }
  const double D = s.DIAM(ND);
  // SFSKF reduces the resistances only; the peak displacement yc is not divided by it.
  const double tc = tcmp / s.SFSKF;
  const double tt = ttns / s.SFSKF;
  const double yc = drat * D;
  // Tension gets the same slope to its peak as compression: yc = 10, tc = 50, tt = 40 give yt = 8.
  // The floor keeps the point off the origin when tt is zero.
  const double yt = std::max(kSp1em5 * D, yc / std::max(s.EPS, tc) * tt);
  const std::int32_t typ = s.LAYCOD(kLayTyp, NL);
  // Zero entries mean no loss of resistance and a drop over 0.01 D; both values matter only for
  // code 103.
  const double r = s.TRTMAX(typ) < s.EPS ? 1.0 : s.TRTMAX(typ);
  const double yr = s.TZZRES(typ) < s.EPS ? kSp0p01 * D : s.TZZRES(typ);
  std::vector<std::array<double, 2>> up;
  std::vector<std::array<double, 2>> down;
  auto_points(yc, yt, tc, tt, CODE, s.DLARGE, r, yr, up, down);
  auto cv = tz_curve(ctx.crvtab, NL, ND);
  store_branches(cv, up, down);
}

void QZAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE) {
  auto& s = ctx.solctl;
  double sigtip = 0.0;
  double drat = 0.0;
  if (!at_level(ctx, "SR/QZAUTO", s.SIGTIP, NL, sigtip) || !at_level(ctx, "SR/QZAUTO", s.QZDRAT, NL, drat)) return;
  const double D = s.DIAM(ND);
  const double qc = sigtip / s.SFSIGT;
  const double yq = drat * D;
  // Both branches peak at qc, so yt normally equals yq; with qc = 0 it falls to the floor.
  const double yt = std::max(kSp1em5 * D, yq / std::max(s.EPS, qc) * qc);
  std::vector<std::array<double, 2>> up;
  std::vector<std::array<double, 2>> down;
  // AUTO-3 of the tip softens to half the resistance at twice the peak displacement.
  auto_points(yq, yt, qc, qc, CODE, s.DLARGE, 0.5, 0.0, up, down);
  // With yr = 0 the third point lies at the peak displacement, so it is moved out to twice that;
  // the fourth already holds 0.5 qc at DLARGE.
  if (CODE == 103) {
    up[2] = {2.0 * yq, 0.5 * qc};
    down[2] = {2.0 * yt, 0.5 * qc};
  }
  auto cv = qz_curve(ctx.crvtab, NL, ND);
  store_branches(cv, up, down);
}

void TZMISC(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE) {
  auto& s = ctx.solctl;
  double tcmp = 0.0;
  double ttns = 0.0;
  double G = 0.0;
  if (!at_level(ctx, "SR/TZMISC", s.TCMP, NL, tcmp) || !at_level(ctx, "SR/TZMISC", s.TTNS, NL, ttns) ||
      !at_level(ctx, "SR/TZMISC", s.G0SOIL, NL, G)) {
    return;
  }
  // Only Kraft's curve divides by G, so code 293 accepts a zero modulus.
  if (CODE == 200 && G < s.EPS) {
    ctx.fc.io.write(s.NFMSG, "(/' **** SR/TZMISC : SOIL SHEAR MODULUS  NL,ND,G=',2I5,E11.4)", NL, ND, G);
    s.IERR = 1;
    return;
  }
  if (CODE != 200 && CODE != 293) {
    ctx.fc.io.write(s.NFMSG, "(/' **** SR/TZMISC : ICODE IS NOT 200 OR 293  ICODE =',I5)", CODE);
    s.IERR = 1;
    return;
  }
  const double D = s.DIAM(ND);
  const double tc = tcmp / s.SFSKF;
  const double tt = ttns / s.SFSKF;
  const std::int32_t typ = s.LAYCOD(kLayTyp, NL);
  auto cv = tz_curve(ctx.crvtab, NL, ND);
  if (CODE == 200) {
    // The last fraction stays below 1 because the logarithm has no finite value there when RFTZ is
    // 1.
    constexpr std::array<double, 6> kRatio{kSp0p33, kSp0p6, kSp0p8, kSp0p9, kSp0p96, kSp0p9999};
    // psi is RFTZ times the mobilised fraction of the peak. With ZONINF = 10, RFTZ = 0.9 and a
    // fraction of 0.6, psi is 0.54 and the logarithm about 3.02. A zero stress is replaced by the
    // point number, so that the displacements still spread outwards.
    auto kraft_z = [&](double t, double tmax, std::int32_t i) {
      const double at = std::abs(t);
      const double tprime = at < s.EPS ? static_cast<double>(i) : at;
      const double psi = s.RFTZ * at / std::max(s.EPS, tmax);
      return tprime * (D / 2.0) / G * std::log((s.ZONINF - psi) / (1.0 - psi));
    };
    for (std::int32_t i = 1; i <= 6; ++i) {
      const double f = kRatio[static_cast<std::size_t>(i - 1)];
      cv.put(kOriginSlot + i, kraft_z(f * tc, tc, i), f * tc);
      cv.put(kOriginSlot - i, -kraft_z(-f * tt, tt, i), -f * tt);
    }
    const double r = s.TRTMAX(typ) < s.EPS ? 1.0 : s.TRTMAX(typ);
    const double yr = s.TZZRES(typ) < s.EPS ? kSp0p01 * D : s.TZZRES(typ);
    // The residual points continue from the outermost Kraft points; eight points a side and the
    // origin make 17.
    const double z18 = cv.y(18);
    const double z6 = cv.y(6);
    cv.put(19, z18 + yr, r * tc);
    cv.put(20, z18 + yr + s.DLARGE, r * tc);
    cv.put(5, z6 - yr, -r * tt);
    cv.put(4, z6 - yr - s.DLARGE, -r * tt);
    cv.count = 17;
    return;
  }
  std::vector<std::array<double, 2>> up;
  std::vector<std::array<double, 2>> down;
  // A type without a friction angle takes the clay points, scaled by D; others take a peak
  // displacement independent of D.
  if (s.PHI(typ) < s.EPS) {
    const double r = std::min(1.0, s.TRTMAX(typ) < s.EPS ? kSp0p8 : s.TRTMAX(typ));
    // The residual lies beyond the peak at 0.01 D: D = 1000 and TZZRES = 0 give 20 against 10.
    const double yres = kSp0p02 * D + s.TZZRES(typ);
    constexpr std::array<double, 5> kZd{kSp0p0016, kSp0p0031, kSp0p0057, kSp0p008, kSp0p01};
    constexpr std::array<double, 5> kTt{0.3, 0.5, 0.75, 0.9, 1.0};
    for (std::size_t i = 0; i < 5; ++i) {
      up.push_back({kZd[i] * D, kTt[i] * tc});
      down.push_back({kZd[i] * D, kTt[i] * tt});
    }
    up.push_back({yres, r * tc});
    up.push_back({yres + s.DLARGE, r * tc});
    down.push_back({yres, r * tt});
    down.push_back({yres + s.DLARGE, r * tt});
  } else {
    // ATMPRS / GAMWAT is a height of water, about 10.13 m, so z1 is about 0.00254 m (0.1 inch)
    // expressed in the input's own length unit.
    const double z1 = (s.ATMPRS / s.GAMWAT) * kSp0p0002507;
    up = {{z1, tc}, {z1 + s.DLARGE, tc}};
    down = {{z1, tt}, {z1 + s.DLARGE, tt}};
  }
  store_branches(cv, up, down);
}

void QZMISC(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE) {
  auto& s = ctx.solctl;
  double sigtip = 0.0;
  double drat = 0.0;
  double G = 0.0;
  double nu = 0.0;
  if (!at_level(ctx, "SR/QZMISC", s.SIGTIP, NL, sigtip) || !at_level(ctx, "SR/QZMISC", s.QZDRAT, NL, drat) ||
      !at_level(ctx, "SR/QZMISC", s.G0SOIL, NL, G) || !at_level(ctx, "SR/QZMISC", s.POIS, NL, nu)) {
    return;
  }
  // The modulus and Poisson's ratio are used by code 200 only, so 293 skips this check.
  if (CODE != 293 && (G < s.EPS || nu < -s.EPS || nu > kSp0p50001)) {
    ctx.fc.io.write(s.NFMSG, "(/' **** SR/QZMISC : G-MODULUS OR POIS ERROR'/' LAYER,NDIA,GMOD,POIS=',2I5,2E12.4)",
                    NL, ND, G, nu);
    s.IERR = 1;
    return;
  }
  if (CODE != 200 && CODE != 293) {
    ctx.fc.io.write(s.NFMSG, "(/' **** SR/QZMISC : ICODE IS NOT 200 OR 293  ICODE =',I5)", CODE);
    s.IERR = 1;
    return;
  }
  const double D = s.DIAM(ND);
  const double qc = sigtip / s.SFSIGT;
  const double ymax = drat * D;
  auto cv = qz_curve(ctx.crvtab, NL, ND);
  if (CODE == 200) {
    const double E = 2.0 * G * (1.0 + nu);
    // Elastic tip displacement at full resistance: D = 1, G = 10000, nu = 0.5 and qc = 3000 give E
    // = 30000 and yel = 0.045. A vanishing value, as with qc = 0, is replaced by half of ymax to
    // keep the points apart.
    double yel = kSp0p6 * D * (1.0 - nu * nu) * qc / E;
    if (yel < s.EPS) yel = 0.5 * ymax;
    std::int32_t slot = kOriginSlot;
    // This is only a warning: IERR is left alone and a straight rise to the peak is stored.
    if (ymax <= yel) {
      ctx.fc.io.write(s.NFMSG, "(/' **** WARNING FROM SR/QZMISC : INITIAL STIFFNESS ','PROBLEM'/"
                               "' LAYER,NDIA,ESOIL,DSPELAST,DSPMAX=',2I5,3E12.4)", NL, ND, E, yel, ymax);
      cv.put(++slot, ymax, qc);
      cv.put(++slot, s.DLARGE, qc);
    } else {
      // Three equal steps lead from half of yel to the peak: yel = 0.045 and ymax = 0.05 put the
      // points at about 0.0225, 0.0317, 0.0408 and 0.05.
      const double h = (ymax - 0.5 * yel) / 3.0;
      cv.put(++slot, 0.5 * yel, 0.5 * qc);
      cv.put(++slot, 0.5 * yel + h, kSp0p85 * qc);
      cv.put(++slot, 0.5 * yel + 2.0 * h, kSp0p97 * qc);
      cv.put(++slot, ymax, qc);
      cv.put(++slot, s.DLARGE, qc);
    }
    mirror_axial(cv, slot - kOriginSlot + 1);
    return;
  }
  const std::vector<std::array<double, 2>> up{{kSp0p002 * D, 0.25 * qc}, {kSp0p013 * D, 0.5 * qc},
                                              {kSp0p042 * D, 0.75 * qc}, {kSp0p073 * D, kSp0p9 * qc},
                                              {kSp0p1 * D, qc},          {kSp0p1 * D + s.DLARGE, qc}};
  // The same six points serve both branches, so the curve is symmetric with a count of 13.
  store_branches(cv, up, up);
}

}  // namespace burmet
