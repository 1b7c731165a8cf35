/*
 * Works on one pile at a time: the springs and decay factors at its tip, its global-to-pile
 * rotation, and the soil displacements and weight loads that act along it. PILTIP comes first for
 * a pile, because it writes the rotation in TRMAT that SDISPN uses to turn its vectors into pile
 * axes. Both work on the pile record held in the context, which must belong to pile IP, while the
 * geometry tables are indexed by IP and keep their values from pile to pile.
 */
#include "terlan/model/pile_tip.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "frame/frame_context.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"

namespace terlan {
namespace {

// Error numbers of the tip springs.
constexpr std::int32_t kErrBendingStiffness = 510;
constexpr std::int32_t kErrPoissonRatio = 520;
constexpr std::int32_t kErrAxialStiffness = 530;
constexpr std::int32_t kErrSingularFlexibility = 540;
constexpr std::int32_t kErrZeroLength = 550;
constexpr std::int32_t kErrTipFactor = 560;

double fifth_power(double x) { return x * x * x * x * x; }

}  // namespace

void PILTIP(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  PILGEO& geo = *ctx.pilgeo;
  SECTAB& sec = *ctx.sectab;
  SOILCV& soil = *ctx.soilcv;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  const double eps5 = fifth_power(rc.EPS);

  // The lowest element that carries the tip. A tip code below -NEL has been reported (440) and ends the
  // run after this pile; the element is then kept on the pile so that no table is read beside it.
  std::int32_t e0 = ictip >= 0 ? nel : -ictip - 1;
  // A negative code counts from the head: -3 gives element 2 and node 3. The inner max keeps the
  // clamp bounds in order when NEL is 0.
  e0 = std::clamp(e0, 1, std::max(nel, 1));
  const std::int32_t n = e0 + 1;
  const std::int32_t s = rec.ICRSEL(e0);
  const double EA = sec.SECT(s, seccol::kAxial);
  const double EI = sec.SECT(s, seccol::kBending);
  const double GJ = sec.SECT(s, seccol::kTorsion);
  const double D = rec.DIAEL(e0);
  const std::int32_t L = rec.LAYNOD(n);
  const double E = soil.LAYVAL(4, L);
  const double nu = soil.LAYVAL(5, L);

  if (E < rc.EPS) {
    to_listing_and_log(ctx, "PILTIP", "(/' ERROR IN SR/PILTIP : ZERO SOIL MODULUS'/' NP,ND,MAT,SOILM=',3I5,1PE12.5)",
                       IP, n, L, E);
    error_end(ctx, 1, kRunCodeStop);
  }
  if (EI < rc.EPS) ERRMSG(ctx, kErrBendingStiffness, IP, 0, EI);
  if (nu > 0.5 || nu < 0.0) ERRMSG(ctx, kErrPoissonRatio, IP, 0, nu);
  if (EA < rc.EPS) ERRMSG(ctx, kErrAxialStiffness, IP, 0, EA);
  // Must precede the divisions by EI and EA below. An IERR already set on entry ends the run here
  // too.
  if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);

  // Lateral: the head flexibility of a semi-infinite beam on a foundation of modulus Es.
  const double D2 = D * D;
  const double Es = kTipModulusFactor * E * std::pow(E * (D2 * D2) / EI, kTipModulusExponent) / (1.0 - nu * nu);
  const double lam = std::pow(0.25 * Es / EI, 0.25);
  // Head displacement per unit force (a), the force-moment coupling (b) and head rotation per unit
  // moment (c). In exact arithmetic det equals 1 / (Es * EI). With Es = 4 and EI = 1, lam is 1, a
  // = b = 0.5, c = 1 and det = 0.25, so the inverted springs are 4 lateral, 2 rotational and 2
  // coupling.
  const double a = 2.0 * lam / Es;
  const double b = 2.0 * lam * lam / Es;
  const double c = 4.0 * lam * lam * lam / Es;
  double det = c * a - b * b;
  if (det <= eps5) {
    // The flag stays set: the pile's preparation completes and the run ends after it.
    ERRMSG(ctx, kErrSingularFlexibility, IP, 0, det);
    det = rc.EPS;
  }

  // Axial and torsional decay.
  const double lamA = std::sqrt(rc.PI * E / (3.0 * (1.0 + nu) * EA));
  // 0.5 * E / (1 + nu) is the soil's shear modulus G, so this is sqrt(pi * G * D^2 / GJ).
  const double lamT = std::sqrt(0.5 * E * rc.PI * D * D / ((1.0 + nu) * GJ));

  const double z = geo.ZNOD(n, IP) - ctx.pforce.SCOURL(IP);
  // Each factor is 1 at the scour level and decays with depth: a rate of 0.2 over z = 10 gives
  // exp(-2), about 0.135. Slot 2 holds torsion and slot 3 the lateral factor.
  geo.TIPFAC(1, IP) = std::exp(-lamA * z);
  geo.TIPFAC(3, IP) = std::exp(-lam * z);
  geo.TIPFAC(2, IP) = std::exp(-lamT * z);

  if (ictip == 0) {
    for (std::int32_t i = 1; i <= 6; ++i) rec.TIPSPR(i) = 0.0;
  } else {
    rec.TIPSPR(3) = a / det;
    rec.TIPSPR(4) = b / det;
    rec.TIPSPR(5) = -b / det;
    rec.TIPSPR(1) = c / det;
    rec.TIPSPR(6) = GJ * lamT;
    // Only a positive tip code gives an axial spring; a negative one keeps the lateral, rotational
    // and torsional springs.
    rec.TIPSPR(2) = ictip > 0 ? lamA * EA : 0.0;
  }

  // Transformation from the head node to the tip node.
  const std::int32_t tip = nel + 1;
  const double dx = geo.XNOD(tip, IP) - geo.XNOD(1, IP);
  const double dy = geo.YNOD(tip, IP) - geo.YNOD(1, IP);
  const double dz = geo.ZNOD(tip, IP) - geo.ZNOD(1, IP);
  const double l = std::sqrt(dx * dx + dy * dy + dz * dz);
  const double h = std::sqrt(dx * dx + dz * dz);
  if (l <= rc.EPS) {
    ERRMSG(ctx, kErrZeroLength, IP, 0, l);
    error_end(ctx, rc.IERR, kRunCodeStop);
  }
  // These defaults serve a pile parallel to global Y, where h vanishes and dz / h has no value.
  // The sign of sn makes the third row point from head to tip.
  double c1 = 1.0, cx = 0.0, ch = 0.0, sn = dy >= 0.0 ? -1.0 : 1.0;
  if (h > rc.EPS) {
    c1 = dz / h;
    cx = dx / h;
    ch = h / l;
    sn = -dy / l;
  }
  // Stored row by row; the third row is the unit vector along the pile. For dx = 3, dy = 0, dz = 4
  // the first row is (0.8, 0, -0.6) and the third (0.6, 0, 0.8).
  const std::array<double, 9> t = {c1, 0.0, -cx, cx * sn, ch, sn * c1, cx * ch, -sn, c1 * ch};
  for (std::int32_t m = 1; m <= 9; ++m) geo.TRMAT(m, IP) = t[static_cast<std::size_t>(m - 1)];
  for (std::int32_t k = 1; k <= 3; ++k) {
    // The rows are orthonormal, so the transpose is the inverse and leads from pile axes back to
    // global ones.
    for (std::int32_t j = 1; j <= 3; ++j) geo.TRMATT(3 * (k - 1) + j, IP) = geo.TRMAT(3 * (j - 1) + k, IP);
  }

  for (std::int32_t k = 1; k <= 3; ++k) {
    const double f = geo.TIPFAC(k, IP);
    if (f <= eps5) {
      // A warning only: the flag keeps the value it had before the message, so that an error of this pile
      // reported earlier (540) still ends the run.
      const std::int32_t flag = rc.IERR;
      ERRMSG(ctx, kErrTipFactor, IP, k, f);
      rc.IERR = flag;
      to_listing_and_log(ctx, "PILTIP", "(/' WARNING :  BAD PILE MODELLING  NP,J,COUPL=',2I5,1PE12.3)", IP, k, f);
      geo.TIPFAC(k, IP) = eps5;
    }
  }
}

void SDISPN(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  PILGEO& geo = *ctx.pilgeo;
  SECTAB& sec = *ctx.sectab;
  SOILCV& soil = *ctx.soilcv;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t nodes = nel + 1;
  const double scour = ctx.pforce.SCOURL(IP);
  // The p-y curves have 23 slots: a segment s to s + 1 never reaches beyond the last.
  constexpr std::int32_t kCurveSlots = 23;

  for (std::int32_t n = 1; n <= nodes; ++n) {
    for (std::int32_t k = 1; k <= 3; ++k) rec.SDIMP(k, n) = 0.0;
  }

  if (rc.NSDSP > 0) {
    for (std::int32_t n = 1; n <= nodes; ++n) {
      const double zn = geo.ZNOD(n, IP);
      // A node with ZNOD less than the scour level keeps zero soil displacement, and its GAPND and
      // DMAXND are not written here.
      if (scour > zn) continue;
      double dx = 0.0, dy = 0.0, dz = 0.0, hole = 0.0;
      INTSDP(ctx, zn, dx, dy, dz, hole);
      rec.SDIMP(1, n) = dx;
      rec.SDIMP(2, n) = dy;
      rec.SDIMP(3, n) = dz;
      // The last node has no element of its own and takes the diameter of the last element.
      const double De = rec.DIAEL(std::min(n, nel));
      rec.GAPND(n) = std::max(0.0, (hole - De) * 0.5);
      if (rec.GAPND(n) >= rc.EPS) {
        const std::int32_t ND = rec.IDIANO(n);
        const std::int32_t L = rec.LAYNOD(n);
        const double Dc = soil.PYDIAM(ND);
        const double K0 = soil.PYSUM(2, ND, L) * Dc;
        const double g = rec.GAPND(n) / De;
        const std::int32_t s0 = soil.IPY0(ND, L);
        // Segments s0 to 2 * s0 - 2 are searched: s0 = 5 gives 5 to 8, reading points 5 to 9.
        const std::int32_t last = std::min(s0 + (s0 - 1) - 1, kCurveSlots - 1);
        for (std::int32_t s = std::max(s0, 1); s <= last; ++s) {
          const double X1 = soil.PYDSP(s, ND, L), X2 = soil.PYDSP(s + 1, ND, L);
          const double Y1 = soil.PYSTR(s, ND, L), Y2 = soil.PYSTR(s + 1, ND, L);
          const double den = K0 - Dc * (Y2 - Y1) / (X2 - X1);
          // A segment as steep as K0 or steeper gives no usable crossing. The negated test also
          // skips the NaN that two coincident points produce.
          if (!(den > rc.EPS)) continue;
          // Crossing, in diameters, of the segment's line with the line of slope K0 that starts at
          // gap g. With Dc = 1, K0 = 10, g = 0.1 and points (0.1, 1) and (0.3, 1.4), the intercept
          // is 0.8, den is 8 and x = 0.225, which lies before X2 and is accepted.
          const double x = ((Y1 * X2 - X1 * Y2) / (X2 - X1) + g * K0) / den;
          if (X2 / Dc >= x) {
            rec.DMAXND(n) = De * x;
            break;
          }
        }
      } else {
        rec.DMAXND(n) = 0.0;
      }
    }
  }

  // A special displacement of a node without springs acts as a soil displacement.
  for (std::int32_t n = 1; n <= nodes; ++n) {
    if (rec.SPV1(1, n) + rec.SPV1(2, n) + rec.SPV1(3, n) <= rc.EPS) {
      // Added before the rotation below, so SPV3 is taken in global axes like the soil
      // displacements.
      for (std::int32_t k = 1; k <= 3; ++k) rec.SDIMP(k, n) += rec.SPV3(k, n);
    }
  }

  for (std::int32_t n = 1; n <= nodes; ++n) {
    // A copy is needed because SDIMP is overwritten in place while all three components are still
    // being read.
    const std::array<double, 3> g = {rec.SDIMP(1, n), rec.SDIMP(2, n), rec.SDIMP(3, n)};
    for (std::int32_t k = 1; k <= 3; ++k) {
      double v = 0.0;
      for (std::int32_t j = 1; j <= 3; ++j) v += geo.TRMAT(3 * (k - 1) + j, IP) * g[static_cast<std::size_t>(j - 1)];
      rec.SDIMP(k, n) = v;
    }
  }

  const std::array<double, 3> acc = {rc.ACCX, rc.ACCY, rc.ACCZ};
  for (std::int32_t e = 1; e <= nel; ++e) {
    const std::int32_t s = rec.ICRSEL(e);
    const double area = sec.SECT(s, seccol::kArea);
    // Wall weight plus the weight of the contents, whose area is the full circle less the steel
    // area: diameter 1 and area 0.1 leave about 0.685.
    const double w = sec.SECT(s, seccol::kWallWeight) * area +
                     (rc.PI / 4.0 * rec.DIAEL(e) * rec.DIAEL(e) - area) * sec.SECT(s, seccol::kFluidWeight);
    for (std::int32_t k = 1; k <= 3; ++k) {
      double v = 0.0;
      for (std::int32_t j = 1; j <= 3; ++j) {
        v += geo.TRMAT(3 * (k - 1) + j, IP) * w * acc[static_cast<std::size_t>(j - 1)];
      }
      rec.ELLOAD(k, e) = v;
    }
  }
}

}  // namespace terlan
