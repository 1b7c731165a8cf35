#include "terlan/model/mindlin.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>

#include "frame/frame_context.hpp"
#include "platform/units.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/source_code.hpp"
#include "terlan/model/wide_fields.hpp"

namespace terlan {
namespace {

// Statuses of MINFLU.
constexpr std::int32_t kNuNegative = 1;
constexpr std::int32_t kNuAboveHalf = 2;
constexpr std::int32_t kTooClose = 3;
constexpr std::int32_t kMudlineModulusNegative = 4;
constexpr std::int32_t kGradientNegative = 5;
constexpr std::int32_t kSourceDepthNegative = 6;
constexpr std::int32_t kFieldDepthNegative = 7;
constexpr std::int32_t kRatioTooSmall = 8;
constexpr std::int32_t kRatioTooLarge = 9;
constexpr std::int32_t kNoModulus = 10;

constexpr double kLargestRatio = 100.0;

// Error messages of MINDL1.
constexpr std::int32_t kErrPoisson = 610;
constexpr std::int32_t kErrPileSource = 625;
constexpr std::int32_t kErrPileEntries = 630;
constexpr std::int32_t kErrForceEntries = 640;
constexpr std::int32_t kErrForceSource = 660;

constexpr std::int32_t kMaxEntries = kMaxInteractionEntries;
constexpr std::int32_t kEntryValues = 9;
// DST.MIN of a field pile that met no source.
constexpr double kNoDistance = 1000000.0;

double cube(double x) { return x * x * x; }

// The middle of every source element, formed once per run with the expressions the interaction loop
// would form for each field node (the same values), and for each pile the horizontal box of the middles
// of its elements below the scour level. A field node whose distance bound from a pile's box is beyond the
// interaction distance has every element of that pile beyond it too (see beyond_box), so the pile is
// passed over without looking at its elements.
struct SourceElements {
  platform::OneBased<double, kMaxElements, kMaxPiles> ZS{"ZS"}, XM{"XM"}, YM{"YM"};
  // 1 where the element's lower node lies at least EPS below the pile's scour level, else 0.
  platform::OneBased<std::int32_t, kMaxElements, kMaxPiles> BELOW{"BELOW"};
  // The box x0, x1, y0, y1 of the middles of the pile's elements below the scour level.
  platform::OneBased<double, 4, kMaxPiles> BOX{"BOX"};
  platform::OneBased<std::int32_t, kMaxPiles> BOXED{"BOXED"};
};

// BOXED of a pile: no element below the scour level, a box of finite middles, middles not all finite
// (the pile is never passed over: a distance that is not a number is never beyond the limit).
constexpr std::int32_t kNoElementBelow = 0;
constexpr std::int32_t kBoxed = 1;
constexpr std::int32_t kNotBoxed = 2;

// Whether d2 = dx * dx + dy * dy > distin2 holds for every middle (xm, ym) in the box [x0, x1] x [y0, y1],
// dx = xf - xm and dy = yf - ym, for a finite field point (xf, yf). Rounding keeps the order of exact
// results: for xf > x1, xf - xm rounds to at least xf - x1 >= 0 for every xm <= x1 (below x0 likewise,
// with the signs turned), so dx * dx is at least the square of the bound, and the sum of the squares at
// least the sum of the bounds' squares. Within the box's range the bound is 0.
bool beyond_box(double xf, double yf, double x0, double x1, double y0, double y1, double distin2) {
  double bx = 0.0, by = 0.0;
  if (xf > x1) {
    bx = xf - x1;
  } else if (xf < x0) {
    bx = xf - x0;
  }
  if (yf > y1) {
    by = yf - y1;
  } else if (yf < y0) {
    by = yf - y0;
  }
  return bx * bx + by * by > distin2;
}

void source_elements(const TerlanContext& ctx, SourceElements& s) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const PFORCE& pf = ctx.pforce;
  const double zmudl = ctx.soilcv->ZMUDL;
  for (std::int32_t l = 1; l <= rc.NPH; ++l) {
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    std::int32_t boxed = kNoElementBelow;
    for (std::int32_t m = 1; m <= rc.NEL(l); ++m) {
      const bool below = !(geo.ZNOD(m + 1, l) - pf.SCOURL(l) < rc.EPS);
      const double zs = std::max(0.0, (geo.ZNOD(m, l) + geo.ZNOD(m + 1, l)) / 2.0 - zmudl);
      const double xm = (geo.XNOD(m, l) + geo.XNOD(m + 1, l)) / 2.0;
      const double ym = (geo.YNOD(m, l) + geo.YNOD(m + 1, l)) / 2.0;
      s.ZS(m, l) = zs;
      s.XM(m, l) = xm;
      s.YM(m, l) = ym;
      s.BELOW(m, l) = below ? 1 : 0;
      if (!below || boxed == kNotBoxed) continue;
      if (!std::isfinite(xm) || !std::isfinite(ym)) {
        boxed = kNotBoxed;
      } else if (boxed == kNoElementBelow) {
        x0 = x1 = xm;
        y0 = y1 = ym;
        boxed = kBoxed;
      } else {
        x0 = std::min(x0, xm);
        x1 = std::max(x1, xm);
        y0 = std::min(y0, ym);
        y1 = std::max(y1, ym);
      }
    }
    s.BOX(1, l) = x0;
    s.BOX(2, l) = x1;
    s.BOX(3, l) = y0;
    s.BOX(4, l) = y1;
    s.BOXED(l) = boxed;
  }
}

// The entries of one field node, in the layout of its entry record.
struct NodeEntries {
  platform::OneBased<std::int32_t, kMaxEntries> IARR{"IARR"};
  platform::OneBased<double, kEntryValues * kMaxEntries> RARR{"RARR"};
  std::int32_t J = 0;
};

}  // namespace

void MINFLU(double Z1, double DX, double DY, double Z2, double E0, double E1, double RATIO, double NU, double DMIN,
            platform::OneBased<double, 9>& G, std::int32_t& IST) {
  // The source deeper than the field point: the two change roles, and the offset is seen from the other
  // end. The inputs stay as they were given.
  const bool exchanged = Z1 > Z2;
  const double c = exchanged ? Z2 : Z1;
  const double f = exchanged ? Z1 : Z2;
  const double dx = exchanged ? -DX : DX;
  const double dy = exchanged ? -DY : DY;
  const double zd = f - c;
  const double r = std::sqrt(dx * dx + dy * dy);
  const double R1 = std::sqrt(zd * zd + r * r);

  if (R1 < DMIN) {
    IST = kTooClose;
  } else if (RATIO > kLargestRatio) {
    IST = kRatioTooLarge;
  } else if (RATIO < kMindlinSmallestRatio) {
    IST = kRatioTooSmall;
  } else if (Z2 < 0.0) {
    IST = kFieldDepthNegative;
  } else if (Z1 < 0.0) {
    IST = kSourceDepthNegative;
  } else if (E1 < 0.0) {
    IST = kGradientNegative;
  } else if (E0 < 0.0) {
    IST = kMudlineModulusNegative;
  } else if (NU > 0.5) {
    IST = kNuAboveHalf;
  } else if (NU < 0.0) {
    IST = kNuNegative;
  } else if (E0 == 0.0 && E1 == 0.0) {
    // A soil without stiffness at any depth: every modulus of the kernel would be 0 and its values
    // infinite, so the interaction is refused here rather than carried into the solution.
    IST = kNoModulus;
  } else {
    IST = 0;
  }
  if (IST != 0) return;

  const double s = f + c;
  const double R2 = std::sqrt(r * r + s * s);
  double cx = 1.0;
  double cy = 0.0;
  if (r >= kMindlinOwnDistance) {
    cx = dx / r;
    cy = dy / r;
  }
  const double C = 3.0 - 4.0 * NU;
  const double Q = 4.0 * (1.0 - NU) * (1.0 - 2.0 * NU);
  const double K = 2.0 * c * f;
  const double p = r / R1;
  const double p4 = p * p * p * p;
  const double R1c = cube(R1);
  const double R2c = cube(R2);
  const double Gs = C / R2c + 1.0 / R1c;
  const double Jh = Q / (R2 * (R2 + s));
  const double N = 6.0 * c * f * s / (R2c * R2 * R2);

  const double radial_modulus =
      E0 + E1 * (c + (kMindlinHorizontalBase -
                      p * (kMindlinRadialNu * NU + kMindlinRadialConst + kMindlinRadialNu2 * NU * NU)) *
                         R1);
  const double tangential_modulus =
      E0 + E1 * (c + (kMindlinHorizontalBase +
                      p4 * (kMindlinTangentialNu * NU + kMindlinTangentialConst - kMindlinTangentialNu2 * NU * NU)) *
                         R1);
  const double u_r = (r * r * Gs + R2 * Jh * (1.0 - r * r / (R2 * (R2 + s))) + C / R1 + 1.0 / R2 +
                      (1.0 - 3.0 * r * r / (R2 * R2)) * K / R2c) /
                     radial_modulus;
  const double u_t = (C / R1 + 1.0 / R2 + Q / (R2 + s) + K / R2c) / tangential_modulus;
  G(1) = cx * cx * u_r + cy * cy * u_t;
  G(2) = (u_r - u_t) * cx * cy;
  G(4) = G(2);
  G(5) = cy * cy * u_r + cx * cx * u_t;

  const double vertical_modulus =
      E0 + E1 * (c + (kMindlinVerticalBase +
                      p4 * (kMindlinVerticalConst - kMindlinVerticalNu * NU + kMindlinVerticalNu2 * NU * NU)) *
                         R1);
  const double one_minus_nu = 1.0 - NU;
  G(9) = (zd * zd / R1c + C / R1 + (8.0 * one_minus_nu * one_minus_nu - C) / R2 + N * s + (C * s * s - K) / R2c) / vertical_modulus /
         RATIO;

  const double Em = E0 + E1 * (c + kMindlinCouplingBase * R1);
  const double h = (1.0 + RATIO) / 2.0;
  const double Cv = (zd * Gs + Jh - N) * r / Em / h;
  const double Cw = (zd * Gs - Jh + N) * r / Em / h;
  // Cv is the vertical displacement under a horizontal force at the shallower point, Cw the horizontal
  // displacement under a vertical force there; with the roles exchanged the two change places.
  const double horizontal_force = exchanged ? Cw : Cv;
  const double vertical_force = exchanged ? Cv : Cw;
  G(3) = cx * horizontal_force;
  G(6) = cy * horizontal_force;
  G(7) = cx * vertical_force;
  G(8) = cy * vertical_force;
}

namespace {

// A failed write of a node's records: the line on NF16 and NF14 (pile, node, entries, the record of the
// node that failed, 1 the header and 2 the entries, and the status of the record store) and the error end.
[[noreturn]] void write_failed(TerlanContext& ctx, std::int32_t pile, std::int32_t node, std::int32_t entries,
                               std::int32_t record, std::int32_t status) {
  const RUNCOM& rc = ctx.rc();
  for (const std::int32_t unit : {rc.nftab.NF16, rc.nftab.NF14}) {
    if (!ctx.fc.io.is_open(unit)) continue;
    // The record store's status has up to seven digits: widened fields keep it apart and whole.
    write_wide_fields(ctx.fc.io, unit, "(/' ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=',5I5)",
                      {pile, node, entries, record, status});
  }
  error_end(ctx, status, kRunCodeStop);
}

[[noreturn]] void message_end(TerlanContext& ctx, std::int32_t number, std::int32_t first, std::int32_t second,
                              double value) {
  ERRMSG(ctx, number, first, second, value);
  error_end(ctx, ctx.rc().IERR, kRunCodeStop);
}

// Entry j's nine values G x fac and its source code.
void store(NodeEntries& e, std::int32_t code, const platform::OneBased<double, 9>& G, double fac) {
  e.IARR(e.J) = code;
  for (std::int32_t v = 1; v <= kEntryValues; ++v) e.RARR(kEntryValues * (e.J - 1) + v) = G(v) * fac;
}

}  // namespace

void MINDL1(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const PFORCE& pf = ctx.pforce;
  const SOILCV& soil = *ctx.soilcv;
  const std::int32_t nf11 = rc.nftab.NF11;
  std::int32_t status = 0;

  REWIND_DA(ctx, nf11, status);
  const double nu = rc.POSAVR;
  if (nu < 0.0 || nu > 0.5) message_end(ctx, kErrPoisson, 0, 0, nu);

  const double fac = 0.125 * (1.0 + nu) / (rc.PI * (1.0 - nu));
  const double dmin_other = std::max(kMindlinOtherDistance, soil.PYDIAM(1) / 2.0);
  const double dmin_own = kMindlinOwnDistance;
  const double ratio = rc.MISC(2) < 11 ? 1.0 : rc.MISC(2) / 100.0;
  const double e_mudline = rc.ESOL1 * soil.ZMUDL + rc.ESOL0;
  const double distin2 = rc.DISTIN * rc.DISTIN;

  auto sources = std::make_unique<SourceElements>();
  SourceElements& src = *sources;
  if (rc.INTER != 0) source_elements(ctx, src);

  auto entries = std::make_unique<NodeEntries>();
  NodeEntries& e = *entries;
  platform::OneBased<double, 9> G("G");
  platform::OneBased<std::int32_t, 3> header("IARR");

  for (std::int32_t k = 1; k <= rc.NPH; ++k) {
    if (rc.NEL(k) <= 0) continue;
    std::int32_t pile_entries = 0;
    double nearest = kNoDistance;
    for (std::int32_t i = 1; i <= rc.NEL(k) + 1; ++i) {
      if (geo.ZNOD(i, k) - pf.SCOURL(k) < rc.EPS) continue;
      const double zf = geo.ZNOD(i, k) - soil.ZMUDL;
      const double xf = geo.XNOD(i, k);
      const double yf = geo.YNOD(i, k);
      e.J = 0;

      if (rc.INTER != 0) {
        const bool finite_field = std::isfinite(xf) && std::isfinite(yf);
        for (std::int32_t l = 1; l <= rc.NPH; ++l) {
          if (rc.NEL(l) <= 0 || (rc.INTER == 1 && l == k)) continue;
          // Every element of the pile would be passed over below: above the scour level, or beyond the
          // interaction distance.
          const std::int32_t boxed = src.BOXED(l);
          if (boxed == kNoElementBelow) continue;
          if (boxed == kBoxed && finite_field &&
              beyond_box(xf, yf, src.BOX(1, l), src.BOX(2, l), src.BOX(3, l), src.BOX(4, l), distin2)) {
            continue;
          }
          const double dmin = l == k ? dmin_own : dmin_other;
          // source_elements has stored elements 1..NEL(l) through the checked accessors: the columns
          // hold them all.
          const std::int32_t nel = rc.NEL(l);
          const std::span<const double, kMaxElements> zs_of = src.ZS.column(l);
          const std::span<const double, kMaxElements> xm_of = src.XM.column(l);
          const std::span<const double, kMaxElements> ym_of = src.YM.column(l);
          const std::span<const std::int32_t, kMaxElements> below_of = src.BELOW.column(l);
          for (std::int32_t m = 1; m <= nel; ++m) {
            const auto at = static_cast<std::size_t>(m - 1);
            if (below_of[at] == 0) continue;
            // The two elements meeting at the node carry its own soil reaction, not an interaction.
            if (l == k && (m == i || m + 1 == i)) continue;
            const double zs = zs_of[at];
            const double dx = xf - xm_of[at];
            const double dy = yf - ym_of[at];
            // The interaction distance is measured horizontally: a source straight below or above a node
            // is in range at any depth.
            const double d2 = dx * dx + dy * dy;
            if (d2 > distin2) continue;
            std::int32_t ist = 0;
            MINFLU(zs, dx, dy, zf, e_mudline, rc.ESOL1, ratio, nu, dmin, G, ist);
            if (ist != 0) message_end(ctx, kErrPileSource, k, l, static_cast<double>(ist));
            e.J += 1;
            if (e.J > kMaxEntries) message_end(ctx, kErrPileEntries, k, i, static_cast<double>(kMaxEntries));
            store(e, encode_source(l, m), G, fac);
            nearest = std::min(nearest, std::sqrt(d2));
          }
        }
      }

      for (std::int32_t f = 1; f <= rc.IFRC; ++f) {
        e.J += 1;
        if (e.J > kMaxEntries) message_end(ctx, kErrForceEntries, k, i, static_cast<double>(kMaxEntries));
        const double zs = std::max(0.0, pf.PFZ(f) - soil.ZMUDL);
        const double dx = xf - pf.PFX(f);
        const double dy = yf - pf.PFY(f);
        std::int32_t ist = 0;
        MINFLU(zs, dx, dy, zf, e_mudline, rc.ESOL1, ratio, nu, dmin_other, G, ist);
        if (ist != 0) message_end(ctx, kErrForceSource, k, f, static_cast<double>(ist));
        store(e, f, G, fac);
        nearest = std::min(nearest, std::sqrt(dx * dx + dy * dy));
      }

      header(1) = k;
      header(2) = i;
      header(3) = e.J;
      SPEED_DA(ctx, kSpeedWrite, nf11, 3, 0, header.storage(), {}, status);
      if (status != 0) write_failed(ctx, k, i, e.J, 1, status);
      if (e.J > 0) {
        SPEED_DA(ctx, kSpeedWrite, nf11, e.J, kEntryValues * e.J, e.IARR.storage(), e.RARR.storage(), status);
        if (status != 0) write_failed(ctx, k, i, e.J, 2, status);
      }
      pile_entries += e.J;
    }
    ctx.fc.io.write(rc.nftab.NF16, "(5X,'PILE ',I2.2,' FINISHED   ELMNTS=',I6,'  DST.MIN=',F11.3)", k,
                    pile_entries, nearest);
  }
  REWIND_DA(ctx, nf11, status);
}

}  // namespace terlan
