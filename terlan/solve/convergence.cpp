#include "terlan/solve/convergence.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/soil_data.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kTraceAll = 9;           // MISC(9): trace lines of the computing routines
constexpr double kTwistFactor = 100.0;          // weight of the twist in the convergence test
constexpr double kGapStiffnessFloor = 1e-6;     // a p-y stiffness at or below it leaves the gap uncorrected

void write_record(TerlanContext& ctx, std::string_view routine, std::int32_t pile, std::int32_t location) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  std::int32_t status = 0;
  SPEED_DA(ctx, kSpeedWrite, rc.NFNEW, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
  if (status != 0) pile_record_failed(ctx, routine, pile, location, status);
}

// The number of nodes of the pile whose change over the last pass exceeds the criterion in a lateral or
// the axial displacement or in the twist (weighted by 100); the rotations about the lateral axes are not
// tested.
std::int32_t nodes_outside(const TerlanContext& ctx, std::int32_t nodes) {
  const RUNCOM& rc = ctx.rc();
  const PILREC& rec = *ctx.pilrec;
  std::int32_t outside = 0;
  for (std::int32_t n = 1; n <= nodes; ++n) {
    bool out = false;
    for (const std::int32_t k : {1, 2, 3, 6}) {
      const double f = k == 6 ? kTwistFactor : 1.0;
      if (std::abs(rec.DSPNEW(k, n) - rec.DSPOLD(k, n)) * f - rc.CONV > 0.0) out = true;
    }
    if (out) ++outside;
  }
  return outside;
}

// The second order moments of the nodes: the mean axial force of the element above a node, the current
// increment included, times the relative lateral displacement of the element's ends.
void second_order_moments(TerlanContext& ctx, std::int32_t nel) {
  PILREC& rec = *ctx.pilrec;
  rec.SOMOM1(1) = 0.0;
  rec.SOMOM2(1) = 0.0;
  for (std::int32_t e = 1; e <= nel; ++e) {
    const double n = (rec.ELFINC(endforce::kAxialFirst, e) + rec.ELFINC(endforce::kAxialSecond, e) +
                      rec.ELFRES(endforce::kAxialFirst, e) + rec.ELFRES(endforce::kAxialSecond, e)) * 0.5;
    rec.SOMOM1(e + 1) = n * (rec.DSPNEW(2, e) - rec.DSPNEW(2, e + 1));
    rec.SOMOM2(e + 1) = -n * (rec.DSPNEW(1, e) - rec.DSPNEW(1, e + 1));
  }
}

// The relaxation factor of a percentage: P = percent / 100, a real division.
double relaxation(std::int32_t percent) { return static_cast<double>(percent) / 100.0; }

void node_trace(TerlanContext& ctx, std::int32_t pile, std::int32_t node) {
  const PILREC& rec = *ctx.pilrec;
  checked_write(ctx, "PROCSS", ctx.rc().nftab.NF16,
                "(/' TRACE OF PILE=',I3,'  NODE=',I3//'   PILE DISP',2X,1P,3E11.3/'   SOIL DISP',2X,3E11.3/"
                "'   STIFFNESS',2X,4E11.3/' ')",
                pile, node, rec.DSPOLD(1, node), rec.DSPOLD(2, node), rec.DSPOLD(3, node), rec.SDINC(1, node),
                rec.SDINC(2, node), rec.SDINC(3, node), rec.KLAT1(node), rec.KLAT2(node), rec.KAXL(node),
                rec.TORSTF(node));
}

// UPDATE's work on the record of pile p in memory.
void update_record(TerlanContext& ctx, std::int32_t p) {
  const RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const SOILCV& soil = *ctx.soilcv;
  const PILGEO& geo = *ctx.pilgeo;
  const std::int32_t nel = rc.NEL(p);
  const std::int32_t nodes = nel + 1;

  for (std::int32_t e = 1; e <= nel; ++e) {
    for (std::int32_t k = 1; k <= endforce::kCount; ++k) rec.ELFRES(k, e) += rec.ELFINC(k, e);
  }

  // Soil reactions: the lateral springs act along and across the direction of lateral movement, taken from
  // the resulting relative displacement, else from the increment's, else along X.
  for (std::int32_t n = 1; n <= nodes; ++n) {
    const double d1 = rec.DSPOLD(1, n) - rec.SDINC(1, n);
    const double d2 = rec.DSPOLD(2, n) - rec.SDINC(2, n);
    const double a = rec.NDSRES(1, n) - rec.SDRES(1, n);
    const double b = rec.NDSRES(2, n) - rec.SDRES(2, n);
    double c = 1.0;
    double s = 0.0;
    if (const double r = std::hypot(a, b); r > 0.0) {
      c = a / r;
      s = b / r;
    } else if (const double q = std::hypot(d1, d2); q > 0.0) {
      c = d1 / q;
      s = d2 / q;
    }
    rec.SOLRES(3, n) += (rec.DSPOLD(3, n) - rec.SDINC(3, n)) * rec.KAXL(n);
    const double u = (d1 * c + d2 * s) * rec.KLAT1(n);
    const double w = (d2 * c - d1 * s) * rec.KLAT2(n);
    rec.SOLRES(1, n) += c * u - s * w;
    rec.SOLRES(2, n) += s * u + c * w;
    // The torsional reaction follows the relaxed twist that the last pass started from.
    rec.SOLRES(4, n) += rec.TORSTF(n) * 2.0 * rec.DSPNEW(6, n);
  }

  // Resulting displacements; the gap of a node in a layer that keeps its gap open, below the scour level:
  // the largest relative lateral displacement reached, less the part the soil answers elastically.
  for (std::int32_t n = 1; n <= nodes; ++n) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      rec.NDSRES(k, n) += rec.DSPOLD(k, n);
      rec.DSPOLD(k, n) = 0.0;
    }
    for (std::int32_t k = 1; k <= 3; ++k) rec.SDRES(k, n) += rec.SDINC(k, n);
    const std::int32_t layer = rec.LAYNOD(n);
    if (soil.IREV(layer) == 0 || geo.ZNOD(n, p) - ctx.pforce.SCOURL(p) <= 0.0) continue;
    double gap = std::hypot(rec.NDSRES(1, n) - rec.SDRES(1, n), rec.NDSRES(2, n) - rec.SDRES(2, n));
    if (gap > rec.DMAXND(n)) rec.DMAXND(n) = gap;
    const std::int32_t nd = rec.IDIANO(n);
    const double k = soil.PYSUM(2, nd, layer) * soil.PYDIAM(nd);
    if (std::abs(k) > kGapStiffnessFloor) gap -= std::hypot(rec.SOLRES(1, n), rec.SOLRES(2, n)) / k;
    rec.GAPND(n) = gap;
  }

  // Combined element stress: the mean axial force over the area plus the mean of the end-moment
  // resultants over the section modulus.
  const SECTAB& sect = *ctx.sectab;
  for (std::int32_t e = 1; e <= nel; ++e) {
    const std::int32_t c = rec.ICRSEL(e);
    const double axial = std::abs(rec.ELFRES(endforce::kAxialFirst, e) + rec.ELFRES(endforce::kAxialSecond, e)) *
                         0.5 / sect.SECT(c, seccol::kArea);
    const double first = std::hypot(rec.ELFRES(endforce::kMoment1First, e), rec.ELFRES(endforce::kMoment2First, e));
    const double second = std::hypot(rec.ELFRES(endforce::kMoment1Second, e), rec.ELFRES(endforce::kMoment2Second, e));
    const double bending = (first + second) * 0.5 / sect.SECT(c, seccol::kSectionModulus);
    rec.ELSTRS(e) = axial + bending;
  }
}

}  // namespace

void PROCSS(TerlanContext& ctx, std::int32_t pile) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  if (rc.MISC(9) == kTraceAll) RUNTRC(ctx, 99, 41, pile);
  const std::int32_t nel = rc.NEL(pile);
  const std::int32_t nodes = nel + 1;

  // A pile of a single element is not tested: it never holds up the iteration.
  if (nel != 1) rc.ICONV += nodes_outside(ctx, nodes);

  if (rc.ISECM != 0 && nel > 0) second_order_moments(ctx, nel);

  const double p = relaxation(rc.MISC(3));
  for (std::int32_t n = 1; n <= nodes; ++n) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      const double old_value = rec.DSPOLD(k, n);
      const double new_value = rec.DSPNEW(k, n);
      rec.DSPOLD(k, n) = new_value;
      rec.DSPNEW(k, n) = (old_value * p + new_value) / (1.0 + p);
    }
  }

  // The interaction node forces in global axes: the element's soil forces turned back by the transpose of
  // the pile's transformation, relaxed against the forces of the last pass.
  if (rc.INTER != 0 && rc.MODE >= 0) {
    const double q = relaxation(rc.MISC(4));
    const PILGEO& geo = *ctx.pilgeo;
    for (std::int32_t e = 1; e <= nel; ++e) {
      for (std::int32_t i = 1; i <= 3; ++i) {
        double g = 0.0;
        for (std::int32_t r = 1; r <= 3; ++r) g += geo.TRMATT(r + 3 * (i - 1), pile) * rec.ELSINC(r, e);
        ctx.NODFRC(pile, e, i) = (g + ctx.NODFRC(pile, e, i) * q) / (1.0 + q);
      }
    }
  }

  // The node trace names pile x 100 + node; a code naming node 0 names no node and prints nothing.
  if (rc.MISC(10) != 0 && pile == rc.MISC(10) / 100 && rc.MISC(10) % 100 > 0) {
    node_trace(ctx, pile, rc.MISC(10) % 100);
  }

  write_record(ctx, "PROCSS", pile, 1);
  if (rc.MISC(9) == kTraceAll) RUNTRC(ctx, 99, 42, pile);
}

void UPDATE(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  for (std::int32_t p = 1; p <= rc.NPH; ++p) {
    if (rc.NEL(p) == 0) continue;
    std::int32_t status = 0;
    SPEED_DA(ctx, kSpeedRead, rc.NFOLD, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
    if (status != 0) pile_record_failed(ctx, "UPDATE", p, 1, status);
    update_record(ctx, p);
    write_record(ctx, "UPDATE", p, 2);
  }
  HEADVL& head = *ctx.headvl;
  for (std::int32_t p = 1; p <= rc.NPH; ++p) {
    for (std::int32_t k = 1; k <= 6; ++k) {
      head.DSPRES(p, k) += head.DSPINC(p, k);
      head.FRCRES(p, k) += head.FRCINC(p, k);
    }
  }
}

}  // namespace terlan
