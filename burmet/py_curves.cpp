// Manual, linear and automatic p-y curves (Brinch Hansen resistance) and the 1980 design rule's curve.
#include "burmet/py_curves.hpp"

#include <algorithm>
#include <cmath>

#include "burmet/constants.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"

namespace burmet {

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = 0.7853981633974483;
// The limits of the two cohesion quotients in AUTLAT as the friction angle goes to zero: 1 + pi/2
// at the surface and 2 + pi at depth.
constexpr double kHalfPiPlusOne = 2.5707963267948966;
constexpr double kPiPlusTwo = 5.141592653589793;

// Stores points from the origin slot 12 outwards (slot 13 first).
struct PyPoints {
  BurmetContext& ctx;
  std::int32_t NL;
  std::int32_t ND;
  std::int32_t slot = kOriginSlot;
  // Moves on before it stores, so the first point goes to slot 13 and the origin slot is never
  // written here.
  void put(double y, double p) {
    ++slot;
    ctx.crvtab.PYDSP(slot, ND, NL) = y;
    ctx.crvtab.PYSTR(slot, ND, NL) = p;
  }
  // Counts the origin: after three points the slot is 15 and the count 4, which mirrors to 7
  // points.
  std::int32_t count() const { return slot - kOriginSlot + 1; }
};

}  // namespace

void mirror_py_curve(BurmetContext& ctx, std::int32_t NL, std::int32_t ND, std::int32_t n) {
  auto& c = ctx.crvtab;
  // For n = 4 slots 13, 14 and 15 go to 11, 10 and 9. n may be 12 at most, since k = 11 already
  // reaches slot 1.
  for (std::int32_t k = 1; k <= n - 1; ++k) {
    c.PYSTR(kOriginSlot - k, ND, NL) = -c.PYSTR(kOriginSlot + k, ND, NL);
    c.PYDSP(kOriginSlot - k, ND, NL) = -c.PYDSP(kOriginSlot + k, ND, NL);
  }
  c.NPY(ND, NL) = 2 * n - 1;
}

void PYMAN(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) {
  auto& c = ctx.crvtab;
  // On entry NPY counts the origin and one branch only; mirroring replaces it with the full count,
  // so a second call on the same curve would misread it.
  std::int32_t n = c.NPY(ND, NL);
  // Adds a level tail while a slot is free: n = 5 ends in slot 16, slot 17 repeats its stress
  // DLARGE further out, and NPY becomes 11. With n = 12 slot 23 is taken and no tail is added.
  if (kOriginSlot + n <= kMaxSlt) {
    const std::int32_t last = kOriginSlot + n - 1;
    c.PYSTR(last + 1, ND, NL) = c.PYSTR(last, ND, NL);
    c.PYDSP(last + 1, ND, NL) = c.PYDSP(last, ND, NL) + ctx.solctl.DLARGE;
    ++n;
  }
  mirror_py_curve(ctx, NL, ND, n);
}

void PYAUTO(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND, std::int32_t& CODE) {
  const auto& s = ctx.solctl;
  const double D = s.DIAM(ND);
  double pu = 0.0;
  AUTLAT(s.PHIR(NL) / 180.0 * s.PI, s.SURED(NL), s.DEPTH(NL), s.SIGZRES(NL), D, pu);
  const double d = kSp0p1 * D;
  PyPoints pts{ctx, NL, ND};
  switch (CODE) {
    case 100:
      // One far point gives a straight line through the origin with slope pu / d.
      pts.put(1000.0 * d, 1000.0 * pu);
      break;
    case 101:
      pts.put(d, pu);
      pts.put(s.DLARGE, pu);
      break;
    case 102:
      pts.put(kSp0p3 * d, 0.75 * pu);
      pts.put(d, pu);
      pts.put(s.DLARGE, pu);
      break;
    default:  // 103
      // The resistance peaks at d, falls to half at 2d and stays there; four points and the origin
      // give NPY = 9.
      pts.put(kSp0p3 * d, 0.75 * pu);
      pts.put(d, pu);
      pts.put(2.0 * d, 0.5 * pu);
      pts.put(s.DLARGE, 0.5 * pu);
      break;
  }
  mirror_py_curve(ctx, NL, ND, pts.count());
}

void AUTLAT(double PHI, double C, double X, double SIGV, double D, double& PU) {
  const double t = std::tan(PHI);
  const double s = std::sin(PHI);
  const double c = std::cos(PHI);
  const double b = kQuarterPi + PHI / 2.0;
  const double a = kQuarterPi - PHI / 2.0;
  // At zero friction the quotients below become 0 / 0, so their limits are taken instead.
  const bool no_friction = t < kSp1em6;
  const double tq = no_friction ? 1.0 : t;
  const double kq0 = (std::exp(2.0 * b * t) * std::tan(b) - std::exp(-2.0 * a * t) * std::tan(a)) * c;
  const double kc0 = no_friction ? kHalfPiPlusOne : (std::exp(2.0 * b * t) * c * std::tan(b) - 1.0) / tq;
  const double dc = kSp1p58 + kSp4p09 * t * t * t * t;
  const double nc = no_friction ? kPiPlusTwo : (std::exp(kPi * t) * std::tan(b) * std::tan(b) - 1.0) / tq;
  const double kcinf = nc * dc;
  const double k0 = 1.0 - s;
  const double kqinf = kcinf * k0 * t;
  // A vanishing difference is replaced by 1 to keep the divisions finite. At PHI = 0 both kq0 and
  // kqinf are 0, hence kq is 0 and PU rests on the cohesion alone.
  double dq = kqinf - kq0;
  if (dq < kSp1em6) dq = 1.0;
  double dcc = kcinf - kc0;
  if (dcc < kSp1em6) dcc = 1.0;
  const double alq = kq0 / dq * k0 * s / std::sin(b);
  const double alc = kc0 / dcc * 2.0 * std::sin(b);
  // The factors start from kq0 and kc0 at X = 0 and approach kqinf and kcinf as X / D grows.
  const double r = X / D;
  const double kq = (kq0 + kqinf * alq * r) / (1.0 + alq * r);
  const double kc = (kc0 + kcinf * alc * r) / (1.0 + alc * r);
  PU = kq * SIGV + kc * C;
}

void VRK80(BurmetContext& ctx, std::int32_t& NL, std::int32_t& ND) {
  auto& s = ctx.solctl;
  const double D = s.DIAM(ND);
  PyPoints pts{ctx, NL, ND};
  // At the surface there is no resistance to compute and depth could not be a divisor. Only the
  // displacement of slot 13 is set, its stress stays as it stands, and NPY becomes 3.
  if (s.DEPTH(NL) <= s.EPS) {
    ++pts.slot;
    ctx.crvtab.PYDSP(pts.slot, ND, NL) = s.DLARGE;
    mirror_py_curve(ctx, NL, ND, pts.count());
    return;
  }
  const std::int32_t typ = s.LAYCOD(kLayTyp, NL);
  const double depth = s.DEPTH(NL);
  const double gamp = (s.SIGZRES(NL) - s.DSIGZ(NL)) / depth;
  const std::int32_t icyc = s.ZLAY(NL) < s.ZCYC ? 1 : 0;
  double pu = 0.0;
  std::int32_t ierr = 0;
  double k = 0.0;
  double yu = 0.0;
  double ye = 0.0;
  double R = 1.0;
  if (s.PHIR(NL) > s.EPS) {
    // Passing zero cohesion selects the friction branch of VRKLAT, whatever SURED holds; R stays
    // 1, so the curve keeps its peak.
    VRKLAT(1980, 0.0, s.OCR(typ), s.PHIR(NL), depth, s.SIGZRES(NL), gamp, D, icyc, pu, ierr);
    const double kf = s.PHIR(NL) <= 30.0 ? 500.0 : (s.PHIR(NL) <= 36.0 ? 1200.0 : 1800.0);
    k = kf * s.GAMWAT * depth / D;
    yu = kSp0p04 * D;
    ye = kSp0p1 * D;
  } else {
    double ocr = s.OCR(typ);
    // Without a given OCR it is estimated from strength and stress: SURED 50 and SIGZRES 100 give
    // 2.0. EPS keeps the divisor above zero.
    if (ocr < s.EPS) ocr = 4.0 * s.SURED(NL) / std::max(s.EPS, s.SIGZRES(NL));
    VRKLAT(1980, s.SURED(NL), ocr, s.PHIR(NL), depth, s.SIGZRES(NL), gamp, D, icyc, pu, ierr);
    const bool normal = ocr < kSp1p01;
    double f1 = 0.0, f2 = 0.0, f3 = 0.0;
    if (icyc == 0) {
      if (normal) { f1 = 10.0; f2 = 20.0; f3 = 80.0; } else { f1 = 30.0; f2 = 5.0; f3 = 8.0; }
    } else {
      if (normal) { f1 = 10.0; f2 = 7.5; f3 = 20.0; } else { f1 = 30.0; f2 = 2.5; f3 = 5.0; }
    }
    const double e50 = s.EPS50(typ);
    k = f1 * pu / (std::pow(e50, 0.25) * D);
    yu = f2 * e50 * D;
    ye = f3 * e50 * D;
    const double x0 = ocr > kSp1p01 ? 5.0 : 10.0;
    // The share of pu left after the peak grows with depth: for D = 1, depth 2.5 and x0 = 5 it is
    // 0.375, and from depth x0 * D on it is 0.5.
    R = std::min(0.5, 0.25 + 0.25 * depth / (x0 * D));
  }
  // Must come before F: with pu = 0 the cohesive branch has k = 0 and the quotient would be 0 / 0.
  if (ierr != 0) {
    ctx.fc.io.write(s.NFMSG, "(/' **** SR/VRK80 : ERROR FROM SR/VRKLAT  NL,ND,IERR=',3I5)", NL, ND, ierr);
    s.IERR = 1;
    return;
  }
  // F makes the hyperbola start with slope k and pass exactly through (yu, pu). When k * yu hardly
  // exceeds pu no such curve exists, and a straight line to the peak remains.
  const double F = 1.0 - pu / (k * yu);
  if (F >= s.EPS) {
    for (std::int32_t i = 1; i <= 5; ++i) {
      const double y = i * yu / 6.0;
      pts.put(y, y / (y / (pu / F) + 1.0 / k));
    }
  }
  pts.put(yu, pu);
  pts.put(ye, R * pu);
  pts.put(s.DLARGE, R * pu);
  mirror_py_curve(ctx, NL, ND, pts.count());
}

void VRKLAT(std::int32_t IYEAR, double C, double OCR, double PHI, double X, double SIGV, double GAMP, double D,
            std::int32_t ICYC, double& PU, std::int32_t& IERR) {
  IERR = 0;
  // Later tests overwrite earlier ones, which is why the highest number is reported.
  if (C < kSp1em6 && PHI < kSp1em6) IERR = 1;
  if (X < kSp1em6) IERR = 2;
  if (SIGV < kSp1em6) IERR = 3;
  if (D < kSp1em6) IERR = 4;
  if (ICYC != 0 && ICYC != 1) IERR = 5;
  if (GAMP < kSp1em6) IERR = 6;
  if (IYEAR < 1) IERR = 7;
  PU = 0.0;
  if (IERR != 0) return;
  if (C < kSp1em6) {
    const double phi = PHI / 180.0 * kSp3p14159;
    const double kp = (1.0 + std::sin(phi)) / (1.0 - std::sin(phi));
    // Under cyclic load the factor grows with depth and reaches 3 at X = 2D. At 30 degrees kp is
    // 3, so a static SIGV of 100 gives 1200.
    const double A = ICYC == 0 ? 4.0 : std::min(3.0, 1.5 * X / D);
    PU = A * kp * SIGV;
    return;
  }
  const double ocr = OCR < kSp1em6 ? 4.0 * C / SIGV : OCR;
  const double x0 = ocr > kSp1p01 ? 5.0 : 10.0;
  // The static factor runs from 1 at the surface to 8 at X = x0 * D, the cyclic one from 0 to 8
  // over the same depth; below that both stay at 8.
  const double np = ICYC == 0 ? 1.0 + 7.0 * X / (x0 * D) : 8.0 * X / (x0 * D);
  PU = std::min(8.0, np) * C;
}

}  // namespace burmet
