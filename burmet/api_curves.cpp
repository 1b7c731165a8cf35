// API, ISO and modified soft-clay p-y curves, with the API resistance, table interpolation and the stiff-clay
// curve.
#include "burmet/api_curves.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "burmet/constants.hpp"
#include "burmet/py_curves.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"

namespace burmet {

namespace {

// The rule picks the branches of api_frame. Api84 differs from Api87 in the sand curve, Iso04 only
// in two extra points at the start of the soft-clay curve. Modmat takes the soft-clay branch
// whatever the friction angle or strength, and without the cyclic flag.
enum class PyRule { Api84, Api87, Iso04, Modmat };

// Initial modulus factors of sand (times GAMWAT) by friction angle, below and above the water table.
constexpr std::array<double, 7> kSandPhi{0.0, 29.0, 30.0, 36.0, 40.0, 45.0, 90.0};
// The last value is repeated so that the factor stays constant from 45 to 90 degrees. Between
// entries it is linear: 33 degrees gives 869 + (2498 - 869) * 3 / 6 = 1683.5.
constexpr std::array<double, 7> kSandSubmerged{0.0, 272.0, 869.0, 2498.0, 4209.0, 5974.0, 5974.0};
constexpr std::array<double, 7> kSandDry{0.0, 272.0, 1222.0, 4263.0, 7549.0, 10183.0, 10183.0};
// Displacement fractions of the sand tanh curve.
constexpr std::array<double, 9> kTanhFraction{
    static_cast<double>(0.111f), static_cast<double>(0.222f), static_cast<double>(0.333f),
    static_cast<double>(0.444f), static_cast<double>(0.555f), static_cast<double>(0.666f),
    static_cast<double>(0.777f), static_cast<double>(0.888f), static_cast<double>(0.999f)};
// Factors A and B of the 1984 sand curve by X/D.
constexpr std::array<double, 7> kXd{0.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
// The casts keep the single-precision values of the factors; plain double literals would shift the
// results in the low digits. Beyond X/D = 6 INTPOL holds the last entry.
constexpr std::array<double, 7> kA84Static{
    static_cast<double>(2.91f), static_cast<double>(2.10f), static_cast<double>(1.46f), static_cast<double>(1.07f),
    static_cast<double>(0.90f), static_cast<double>(0.88f), static_cast<double>(0.88f)};
constexpr std::array<double, 7> kA84Cyclic{
    static_cast<double>(0.78f), static_cast<double>(1.08f), static_cast<double>(1.04f), static_cast<double>(0.94f),
    static_cast<double>(0.91f), static_cast<double>(0.88f), static_cast<double>(0.88f)};
constexpr std::array<double, 7> kB84Static{
    static_cast<double>(2.15f), static_cast<double>(1.54f), static_cast<double>(1.05f), static_cast<double>(0.72f),
    static_cast<double>(0.52f), static_cast<double>(0.50f), static_cast<double>(0.50f)};
constexpr std::array<double, 7> kB84Cyclic{
    static_cast<double>(0.54f), static_cast<double>(0.82f), static_cast<double>(0.83f), static_cast<double>(0.69f),
    static_cast<double>(0.56f), static_cast<double>(0.55f), static_cast<double>(0.55f)};
// Stiff-clay factors As (static) and Ac (cyclic) by depth over diameter.
constexpr std::array<double, 5> kRckXb{0.0, 1.0, 2.0, 4.0, 1000.0};
// The abscissa 1000 only extends the last factor: from four diameters down it is constant. At a
// ratio of 3, As is 0.55 + 0.05 / 2 = 0.575.
constexpr std::array<double, 5> kRckAs{0.2, 0.42, 0.55, 0.6, 0.6};
constexpr std::array<double, 5> kRckAc{0.2, 0.28, 0.3, 0.3, 0.3};

std::string_view rule_name(PyRule rule) {
  switch (rule) {
    case PyRule::Api84: return "SR/API84";
    case PyRule::Modmat: return "MODMAT";
    default: return "SR/API87";
  }
}

// The code of the failed routine goes into the message only; IERR becomes 1 whatever it was.
// Callers return right after this, so the curve is not mirrored.
void report_codes(BurmetContext& ctx, PyRule rule, std::string_view from, std::int32_t NL, std::int32_t ND,
                  std::int32_t code) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** ',A,' : ERROR FROM ',A,'  NL,ND,IERR=',3I5)", rule_name(rule), from,
                  NL, ND, code);
  ctx.solctl.IERR = 1;
}

void report_intpol(BurmetContext& ctx, PyRule rule, std::int32_t code) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** ',A,' : ERROR FROM SR/INTPOL  IERR=',I5)", rule_name(rule), code);
  ctx.solctl.IERR = 1;
}

// The common frame of the four methods; returns after storing and mirroring the curve of (NL, ND).
void api_frame(BurmetContext& ctx, std::int32_t NL, std::int32_t ND, PyRule rule) {
  auto& s = ctx.solctl;
  auto& c = ctx.crvtab;
  const double D = s.DIAM(ND);
  // put steps the slot before it stores, so the first point lands one past kOriginSlot and the
  // origin itself is not written by it. The count given to mirror_py_curve therefore adds 1 for
  // the origin.
  std::int32_t slot = kOriginSlot;
  auto put = [&](double y, double p) {
    ++slot;
    c.PYDSP(slot, ND, NL) = y;
    c.PYSTR(slot, ND, NL) = p;
  };
  // This return must stay ahead of the division by depth below. The curve is then the origin and
  // one far point, of which only the displacement is set here.
  if (s.DEPTH(NL) <= s.EPS) {
    ++slot;
    c.PYDSP(slot, ND, NL) = s.DLARGE;
    mirror_py_curve(ctx, NL, ND, 2);
    return;
  }
  const std::int32_t typ = s.LAYCOD(kLayTyp, NL);
  const double depth = s.DEPTH(NL);
  const double gamp = (s.SIGZRES(NL) - s.DSIGZ(NL)) / depth;
  // Modmat always asks for the static form because its own curve already carries the reduction r;
  // the other rules turn cyclic for layers with ZLAY below ZCYC.
  const std::int32_t icyc = rule == PyRule::Modmat ? 0 : (s.ZLAY(NL) < s.ZCYC ? 1 : 0);
  const std::int32_t year = rule == PyRule::Api84 ? 1984 : 1987;
  const double su = s.SURED(NL);
  const double J = s.APIJ(typ);

  if (s.PHIR(NL) <= s.EPS || rule == PyRule::Modmat) {
    if (su <= s.SUSTIF || rule == PyRule::Modmat) {
      double pu = 0.0;
      std::int32_t ierr = 0;
      APILAT(year, su, J, s.PHIR(NL), depth, s.SIGZRES(NL), gamp, D, icyc, pu, ierr);
      if (ierr != 0) {
        report_codes(ctx, rule, "SR/APILAT", NL, ND, ierr);
        return;
      }
      const double yc = 2.5 * s.EPS50(typ) * D;
      const double xr = cyclic_reduction_depth(D, gamp, su, J, s.EPS);
      // Share of the resistance left at large cyclic displacement, growing linearly to 1 at the
      // reduction depth, which is never taken as less than 2.5 D. With D = 1, gamp = 8, su = 40
      // and J = 0.5, xr is 6 / 0.7 = 8.57, so a depth of 3 gives r = 0.35.
      const double r = std::min(1.0, depth / std::max(2.5 * D, xr));
      if (rule == PyRule::Modmat) {
        // The resistance peaks at yc with half of pu, falls to r times that at 15 yc and stays
        // there.
        put(kSp0p21 * yc, kSp0p3 * pu);
        put(yc, 0.5 * pu);
        put(15.0 * yc, 0.5 * pu * r);
        put(s.DLARGE, 0.5 * pu * r);
      } else {
        if (rule == PyRule::Iso04) {
          put(kSp0p1 * yc, kSp0p23 * pu);
          put(kSp0p3 * yc, kSp0p33 * pu);
        }
        put(yc, 0.5 * pu);
        put(3.0 * yc, kSp0p72 * pu);
        // The points follow 0.5 * pu * (y / yc)^(1/3), which reaches pu at 8 yc since the cube
        // root of 8 is 2. The cyclic curve stops rising at 3 yc and drops to the reduced level at
        // 15 yc.
        if (icyc == 0) {
          put(8.0 * yc, pu);
          put(s.DLARGE, pu);
        } else {
          put(15.0 * yc, kSp0p72 * pu * r);
          put(s.DLARGE, kSp0p72 * pu * r);
        }
      }
    } else {
      // Stiff clay: the clay list goes to PYRCK converted to kilonewtons and metres in a copy, so the list
      // itself is never altered.
      const double sf = kSp101p3 / s.ATMPRS;
      // A length factor from the water head ATMPRS / GAMWAT, as sf is a stress factor from ATMPRS:
      // the model's units need not be known otherwise.
      const double lf = kSp10p13 * s.GAMWAT / s.ATMPRS;
      const std::int32_t nz = s.NCLAY;
      // At least one element is kept because INTPOL reads the first ordinate even for an empty
      // list; the strength is then 0.
      std::vector<double> zl(static_cast<std::size_t>(std::max(nz, 1)), 0.0);
      std::vector<double> sul(zl.size(), 0.0);
      for (std::int32_t i = 1; i <= nz; ++i) {
        sul[static_cast<std::size_t>(i - 1)] = s.CLYLST(i, kClySu) * sf;
        zl[static_cast<std::size_t>(i - 1)] = s.CLYLST(i, kClyDepth) * lf;
      }
      std::array<double, 11> P{};
      std::array<double, 11> Y{};
      std::int32_t ierr = 0;
      // A unit weight is a stress per length, hence the factor sf / lf.
      PYRCK(nz, zl, sul, gamp * sf / lf, D * lf, icyc, depth * lf, 0.0, 0, P, Y, ierr);
      if (ierr != 0) {
        report_codes(ctx, rule, "SR/PYRCK", NL, ND, ierr);
        return;
      }
      for (std::int32_t k = 1; k <= 11; ++k) {
        // PYRCK returns force per unit length: dividing by the diameter in metres gives a stress,
        // and sf takes it back to model units. Its first point is the origin, so the copy starts
        // at kOriginSlot itself, unlike put.
        c.PYSTR(kOriginSlot + k - 1, ND, NL) = P[static_cast<std::size_t>(k - 1)] / (D * lf) / sf;
        c.PYDSP(kOriginSlot + k - 1, ND, NL) = Y[static_cast<std::size_t>(k - 1)] / lf;
      }
      slot = kOriginSlot + 10;
    }
    mirror_py_curve(ctx, NL, ND, slot - kOriginSlot + 1);
    return;
  }

  // Sand.
  double ps = 0.0;
  std::int32_t ierr = 0;
  // The strength is passed as 0 to force the friction formula, since APILAT prefers cohesion
  // whenever it is given one.
  APILAT(year, 0.0, J, s.PHIR(NL), depth, s.SIGZRES(NL), gamp, D, icyc, ps, ierr);
  if (ierr != 0) {
    report_codes(ctx, rule, "SR/APILAT", NL, ND, ierr);
    return;
  }
  if (rule != PyRule::Api84) {
    const double A = icyc == 1 ? kSp0p9 : std::max(kSp0p9, 3.0 - kSp0p8 * depth / D);
    double kf = 0.0;
    INTPOL(7, 1, kSandPhi, s.ZLAY(NL) >= s.ZWATER ? kSandSubmerged : kSandDry, s.PHIR(NL), kf, ierr);
    if (ierr != 0) {
      report_intpol(ctx, rule, ierr);
      return;
    }
    const double k = kf * s.GAMWAT;
    double den = D * A * ps;
    // Keeps f finite when the resistance vanishes; the scale below then falls back to 1 and the
    // stresses come out negligible.
    if (den < s.EPS) den = 1.0;
    const double f = k * depth / den;
    const double scale = ps < s.EPS ? 1.0 : kSp3p8 / f;
    auto stress = [&](double y) {
      // (E - 1) / (E + 1) with E = exp(2 f y) is tanh(f y), so the initial slope is k * depth / D.
      // The cap at 15 stops the exponential from overflowing at DLARGE; the ratio there is already
      // within 1e-6 of 1.
      const double E = std::exp(std::min(15.0, 2.0 * f * y));
      return A * ps * (E - 1.0) / (E + 1.0);
    };
    for (const double frac : kTanhFraction) {
      const double y = scale * frac;
      put(y, stress(y));
    }
    put(s.DLARGE, stress(s.DLARGE));
  } else {
    const double xd = depth / D;
    double A = 0.0;
    double B = 0.0;
    INTPOL(7, 1, kXd, icyc == 0 ? kA84Static : kA84Cyclic, xd, A, ierr);
    if (ierr == 0) INTPOL(7, 1, kXd, icyc == 0 ? kB84Static : kB84Cyclic, xd, B, ierr);
    if (ierr != 0) {
      report_intpol(ctx, rule, ierr);
      return;
    }
    const double pu = A * ps;
    const double pm = B * ps;
    double k = 1628.0 * s.GAMWAT;
    // The middle value holds for angles above 30 and up to 36 degrees, both limits falling to the
    // lower class.
    if (s.PHIR(NL) <= 30.0) k = 543.0 * s.GAMWAT;
    if (s.PHIR(NL) > 36.0) k = 3393.0 * s.GAMWAT;
    const double ym = D / 60.0;
    const double yu = 3.0 * D / 80.0;
    const double dp = std::abs(pu - pm) < s.EPS ? s.EPS : pu - pm;
    // The exponent makes the parabola C * y^(1/n) pass through (ym, pm) with the slope of the
    // straight line on to (yu, pu). For D = 1.2, pm = 215 and pu = 291 it is 215 * 0.025 / (0.02 *
    // 76) = 3.54.
    double n = pm * (yu - ym) / (ym * dp);
    // The exponent n / (n - 1) below has a pole at n = 1, so n is kept above it.
    if (n < kSp1p01) {
      ctx.fc.io.write(s.NFMSG, "(' WARNING FROM SR/API84 : ND,NL,EXPN=',2I5,E12.4/"
                               "' ABOVE EXPONENT VALUE WAS REPLACED BY 1.01')", ND, NL, n);
      n = kSp1p01;
    }
    const double C = pm / std::pow(ym, 1.0 / n);
    // Where the initial line k * depth * y / D meets the parabola, found by equating the two.
    const double yk = std::pow(pm * D / (k * depth * std::pow(ym, 1.0 / n)), n / (n - 1.0));
    const double pk = k * depth * yk / D;
    // If they meet only beyond ym, the three points are left out, as they would break the
    // increasing order of displacements; the curve then runs straight from the origin to ym.
    if (yk <= ym) {
      const double h = (ym - yk) / 3.0;
      put(yk, pk);
      put(yk + h, C * std::pow(yk + h, 1.0 / n));
      put(yk + 2.0 * h, C * std::pow(yk + 2.0 * h, 1.0 / n));
    }
    put(ym, pm);
    put(yu, pu);
    put(s.DLARGE, pu);
  }
  mirror_py_curve(ctx, NL, ND, slot - kOriginSlot + 1);
}

}  // namespace

// The four entry points report failure through solctl.IERR, which is set to 1 but never cleared
// here, so a caller has to reset it beforehand.
void API84(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) { api_frame(ctx, NL, ND, PyRule::Api84); }
void API87(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) { api_frame(ctx, NL, ND, PyRule::Api87); }
void ISO04(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) { api_frame(ctx, NL, ND, PyRule::Iso04); }
void MODMAT(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) { api_frame(ctx, NL, ND, PyRule::Modmat); }

// The depth at which the two clay limits of APILAT meet: 3 SU + GAMP X + J SU X / D = 9 SU solved
// for X. A result of 0 leaves api_frame with its minimum of 2.5 D.
double cyclic_reduction_depth(double D, double GAMP, double SU, double J, double EPS) {
  // Without undrained strength the depth of reduced resistance is taken as 0 rather than formed from a
  // division by the (near) zero strength, which would give 0/0 or a depth from a meaningless ratio.
  if (SU < EPS) return 0.0;
  return 6.0 * D / (GAMP * D / SU + J);
}

// Ultimate resistance as a stress, the smaller of a shallow and a deep limit. The checks do not
// stop at the first failure: a later one overwrites the code, and PU is 0 on any of them. IYEAR is
// only checked, so both years give the same resistance.
void APILAT(std::int32_t IYEAR, double C, double J, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR) {
  IERR = 0;
  if (C < kSp1em6 && PHI < kSp1em6) IERR = 1;
  if (X < kSp1em6) IERR = 2;
  if (SIGV < -kSp1em6) IERR = 3;
  if (D < kSp1em6) IERR = 4;
  if (ICYC != 0 && ICYC != 1) IERR = 5;
  if (GAMP < -kSp1em6) IERR = 6;
  if (IYEAR < 1) IERR = 7;
  PU = 0.0;
  if (IERR != 0) return;
  // Cohesion takes precedence: PHI is ignored when both are given.
  if (C >= kSp1em6) {
    PU = std::min(3.0 * C + GAMP * X + J * C * X / D, 9.0 * C);
    return;
  }
  const double phi = PHI / 180.0 * kSp3p14159;
  const double alpha = phi / 2.0;
  const double beta = kSp0p7853975 + phi / 2.0;
  const double k0 = kSp0p4;
  const double tbp = std::tan(beta - phi);
  const double ka = tbp * tbp;
  const double tb = std::tan(beta);
  const double tphi = std::tan(phi);
  const double ta = std::tan(alpha);
  // Division by D turns the wedge force into a stress, comparable with the deep limit pud.
  const double pus = SIGV / D *
                     (k0 * X * tphi * std::sin(beta) / (tbp * std::cos(alpha)) + tb * (D + X * tb * ta) / tbp +
                      k0 * X * tb * (tphi * std::sin(beta) - ta) - D * ka);
  const double tb4 = tb * tb * tb * tb;
  // tb4 * tb4 is the eighth power of tan(beta). At 30 degrees beta is 60, tb4 is 9 and ka is 1/3,
  // so the first term is 80 / 3 = 26.7 times SIGV.
  const double pud = SIGV * (ka * (tb4 * tb4 - 1.0) + k0 * tphi * tb4);
  PU = std::min(pus, pud);
}

// Linear interpolation in a table that rises (IDIR 1) or falls (IDIR -1), held constant beyond its
// ends. On failure YV is 1e10 and IERR is 1 for a bad direction, 2 or 3 for abscissas out of
// order, 4 for too many points. With N of 1 or less the first ordinate is returned, so Y must hold
// at least one value.
void INTPOL(std::int32_t N, std::int32_t IDIR, std::span<const double> X, std::span<const double> Y, double XV,
            double& YV, std::int32_t& IERR) {
  constexpr double kFailed = 1.0e10;
  auto x = [&](std::int32_t i) { return X[static_cast<std::size_t>(i - 1)]; };
  auto y = [&](std::int32_t i) { return Y[static_cast<std::size_t>(i - 1)]; };
  IERR = 0;
  if (N > kIntpolMaxPoints) {
    YV = kFailed;
    IERR = 4;
    return;
  }
  if (N <= 1) {
    YV = y(1);
    return;
  }
  if (IDIR != 1 && IDIR != -1) {
    YV = kFailed;
    IERR = 1;
    return;
  }
  const std::int32_t fail = IDIR == 1 ? 2 : 3;
  const double dir = IDIR;  // the abscissas times dir increase
  if (dir * (x(N) - x(1)) <= kSp1em10) {
    YV = kFailed;
    IERR = fail;
    return;
  }
  if (dir * XV <= dir * x(1)) {
    YV = y(1);
    return;
  }
  if (dir * XV >= dir * x(N)) {
    YV = y(N);
    return;
  }
  for (std::int32_t i = 1; i <= N - 1; ++i) {
    // Order is checked only up to the interval that holds XV; disorder further on goes unreported.
    if (dir * (x(i + 1) - x(i)) <= kSp1em10) {
      YV = kFailed;
      IERR = fail;
      return;
    }
    if (x(i + 1) == XV) {
      YV = y(i + 1);
      return;
    }
    if (dir * x(i + 1) > dir * XV) {
      YV = y(i) + (y(i + 1) - y(i)) * (XV - x(i)) / (x(i + 1) - x(i));
      return;
    }
  }
  YV = y(N);
}

// Eleven points of force per unit length against displacement. Input must be in kilonewtons and
// metres, as the strength limits and the stiffness below are plain numbers in those units. IERR is
// 10 plus the INTPOL code for the strength list and 20 plus it for the factor tables; P is still
// all zero in both cases.
void PYRCK(std::int32_t NZ, std::span<const double> ZL, std::span<const double> SUL, double GAM, double B,
           std::int32_t ICYC, double ZZ, double ZSCR, std::int32_t ITRACE, std::span<double, 11> P,
           std::span<double, 11> Y, std::int32_t& IERR) {
  static_cast<void>(ITRACE);  // no trace is written
  const double b = B;
  for (std::size_t k = 0; k < 11; ++k) {
    P[k] = 0.0;
    // Preset displacements, so that a point above ZSCR or a failure still leaves an increasing
    // curve with no resistance.
    Y[k] = 0.005 * b * static_cast<double>(k);
  }
  Y[10] = 1000.0 * b;
  IERR = 0;
  if (ZZ < ZSCR) return;
  const double H = ZZ - ZSCR;
  std::int32_t ierr = 0;
  double suavr = 0.0;
  double suzz = 0.0;
  for (std::int32_t i = 0; i <= 4; ++i) {
    double v = 0.0;
    INTPOL(NZ, 1, ZL, SUL, ZSCR + i * H / 4.0, v, ierr);
    if (ierr != 0) {
      IERR = ierr + 10;
      return;
    }
    suavr += v;
    // The last sample lies at ZZ, so suzz ends as the strength there while suavr averages all five
    // from ZSCR down.
    suzz = v;
  }
  suavr /= 5.0;
  double su5d = 0.0;
  for (std::int32_t i = 0; i <= 5; ++i) {
    double v = 0.0;
    INTPOL(NZ, 1, ZL, SUL, ZSCR + i * b, v, ierr);
    if (ierr != 0) {
      IERR = ierr + 10;
      return;
    }
    su5d += v;
  }
  su5d /= 6.0;
  const double pct = 2.0 * suavr * b + GAM * b * H + 2.83 * suavr * H;
  const double pcd = 11.0 * suzz * b;
  const double pc = std::min(pct, pcd);
  double As = 0.0;
  INTPOL(5, 1, kRckXb, kRckAs, H / b, As, ierr);
  if (ierr != 0) {
    IERR = ierr + 20;
    return;
  }
  double kx = 271500.0 * H;
  if (su5d < 95.8) kx *= 0.5;
  if (su5d > 191.6) kx *= 2.0;
  // Must follow the choice of kx: the stiffness goes by the average over the top five diameters,
  // while eps50 uses the larger of that and the local strength once the deep limit governs.
  if (pcd < pct) su5d = std::max(suzz, su5d);
  const double eps50 = su5d < 95.8 ? 0.007 : (su5d > 191.6 ? 0.004 : 0.005);
  const double yc = eps50 * b;
  auto at = [&](std::size_t k, double y, double p) {
    Y[k - 1] = y;
    P[k - 1] = p;
  };
  if (ICYC != 0) {
    double Ac = 0.0;
    INTPOL(5, 1, kRckXb, kRckAc, H / b, Ac, ierr);
    if (ierr != 0) {
      IERR = ierr + 20;
      return;
    }
    const double kc = 0.4 * kx;
    const double yp = 4.1 * As * yc;
    const double bpc = Ac * pc;
    const double y5 = 0.45 * yp;
    const double dy = y5 / 4.0;
    // The absolute value is needed for y below y5, where a negative base to the power 2.5 would
    // give NaN. g is 0 at the origin and peaks at y5 with bpc.
    auto g = [&](double y) { return bpc * (1.0 - std::pow(std::abs((y - y5) / y5), 2.5)); };
    for (std::size_t k = 1; k <= 5; ++k) {
      const double y = static_cast<double>(k - 1) * dy;
      double p = g(y);
      // The line kc * y caps the curve only if it is above the peak by y5. Otherwise it would
      // still be the lower one at y5, and the curve would jump at point 6.
      if (!(kc * y5 <= bpc)) p = std::min(p, kc * y);
      at(k, y, p);
    }
    at(6, 0.5 * yp, g(0.5 * yp));
    at(7, 0.55 * yp, g(0.55 * yp));
    at(8, 0.6 * yp, g(0.6 * yp));
    // 0.936 is g at 0.6 yp over bpc, 1 - (1/3)^2.5. From there a straight line descends to 1.8 yp,
    // where 0.085 * 1.2 gives the 0.102 of the residual.
    at(9, 0.7 * yp, 0.936 * Ac * pc - 0.085 * pc / yc * (0.7 * yp - 0.6 * yp));
    const double pe = std::max(0.0, 0.936 * Ac * pc - 0.102 * pc * yp / yc);
    at(10, 1.8 * yp, pe);
    at(11, 1000.0 * b, pe);
    return;
  }
  const double t = 0.5 * pc / kx / std::sqrt(yc);
  // Displacement at which the line kx * y crosses the square-root curve; the line caps the points
  // only if that happens before ay.
  const double yint = t * t;
  const double ay = As * yc;
  at(1, 0.0, 0.0);
  for (std::size_t k = 2; k <= 4; ++k) {
    const double y = static_cast<double>(k - 1) * ay / 3.0;
    double p = 0.5 * pc * std::sqrt(y / yc);
    if (yint <= ay) p = std::min(p, kx * y);
    at(k, y, p);
  }
  constexpr std::array<double, 4> kMult{2.25, 3.5, 4.75, 6.0};
  for (std::size_t k = 5; k <= 8; ++k) {
    const double y = kMult[k - 5] * ay;
    // The offset is zero at y = ay, so this joins the square-root curve without a step.
    at(k, y, 0.5 * pc * std::sqrt(y / yc) - 0.055 * pc * std::pow((y - ay) / ay, 1.25));
  }
  // Resistance at 6 ay, where the offset 0.055 * 5^1.25 is 0.411. The slope 0.0625 over the next
  // 12 ay gives the 0.75 As in pe.
  const double top = (0.5 * std::sqrt(6.0 * As) - 0.411) * pc;
  at(9, 7.0 * ay, top - 0.0625 / yc * pc * (7.0 * ay - 6.0 * ay));
  // The clamp does act: for As = 0.2 the sum is 0.548 - 0.411 - 0.15 = -0.013, so pe is 0.
  const double pe = std::max(0.0, top - 0.75 * As * pc);
  at(10, 18.0 * ay, pe);
  at(11, 1000.0 * b, pe);
}

}  // namespace burmet
