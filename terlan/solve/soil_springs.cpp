#include "terlan/solve/soil_springs.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/frame_context.hpp"
#include "terlan/model/interaction_records.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/pile_tip.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/source_code.hpp"
#include "terlan/model/wide_fields.hpp"
#include "terlan/solve/interaction_sums.hpp"

namespace terlan {
namespace {

// Constants held in single precision and used widened to 64 bits.
constexpr double kTolFactor = static_cast<double>(1e-4f);  // direction tolerance and lowest torsional factor
constexpr double kBig = static_cast<double>(1.0e20f);      // start of the largest and smallest stress search
constexpr double kTzLength = static_cast<double>(0.551f);
constexpr double kTzSlender = static_cast<double>(0.21f);
constexpr double kPyLength = static_cast<double>(0.0712f);
constexpr double kPyRoot = static_cast<double>(0.1457f);
constexpr double kPySlender = static_cast<double>(0.6269f);
constexpr double kPyFactor = static_cast<double>(3.3f);
constexpr double kNearYield = static_cast<double>(0.1f);   // OVERSHOOT is quiet within 10 % of the yield stress
constexpr double kStiffMargin = static_cast<double>(1.01f);  // a stiffness above 1.01 KMAX is reported
constexpr double kThree = static_cast<double>(3.0f);
constexpr double kFour = static_cast<double>(4.0f);
constexpr double kOne = static_cast<double>(1.0f);

constexpr std::int32_t kMessageCap = 25;  // messages of each kind between two clearings of the counters
constexpr std::int32_t kMaxWorkPoints = 23;

// Curve kinds of STIFF.
constexpr std::int32_t kTz = 1, kPy = 2, kQz = 3;

// Trace locations of the progress printer.
constexpr std::int32_t kTraceCode = 99;

void trace(TerlanContext& ctx, std::int32_t location, std::int32_t IP) {
  if (ctx.rc().MISC(9) == 9) RUNTRC(ctx, kTraceCode, location, IP);
}

double sign_of(double x) { return x < 0.0 ? -1.0 : 1.0; }

// The mean diameter of the two elements at node n (the first element at the head, the last at the tip).
double node_diameter(const PILREC& rec, std::int32_t nel, std::int32_t n) {
  const std::int32_t a = std::max(n - 1, 1);
  const std::int32_t b = std::min(n, nel);
  return (rec.DIAEL(a) + rec.DIAEL(b)) / 2.0;
}

// STIFF's work curve: normalised displacements CRVX and stresses CRVY of up to 23 points, increasing in
// CRVX from point 1 to point count. The points live in the curve itself and are not cleared when it is
// made: STIFF makes one per call, every mode writes points 1..count before anything reads them, and
// nothing reads beyond count. Each index is checked against the 23 points as for any table; the searches
// check the count once and index the points within it.
struct WorkCurve {
  double& CRVX(std::int32_t i) { return x_[point("CRVX", i)]; }
  double CRVX(std::int32_t i) const { return x_[point("CRVX", i)]; }
  double& CRVY(std::int32_t i) { return y_[point("CRVY", i)]; }
  double CRVY(std::int32_t i) const { return y_[point("CRVY", i)]; }
  std::int32_t count = 0;
  std::int32_t origin = 0;

  // The points of another curve; the points beyond its count are left as they are.
  void take(const WorkCurve& other) {
    count = other.count;
    origin = other.origin;
    const std::size_t n = points();
    std::copy_n(other.x_.begin(), n, x_.begin());
    std::copy_n(other.y_.begin(), n, y_.begin());
  }
  void shift(double dx) {
    const std::size_t n = points();
    for (std::size_t k = 0; k < n; ++k) x_[k] += dx;
  }
  // The displacement at which the curve first reaches stress v (held at its end points).
  double displacement_at(double v) const {
    const std::size_t n = points();
    std::size_t k = 0;
    while (k < n && y_[k] < v) ++k;
    if (k == 0) return x_[0];
    if (k == n) return x_[n - 1];
    return x_[k - 1] + (x_[k] - x_[k - 1]) * (v - y_[k - 1]) / (y_[k] - y_[k - 1]);
  }
  // The stress at displacement T (held at its end points).
  double stress_at(double T) const {
    const std::size_t n = points();
    std::size_t k = 0;
    while (k < n && T > x_[k]) ++k;
    if (k == 0) return y_[0];
    if (k == n) return y_[n - 1];
    return y_[k - 1] + (y_[k] - y_[k - 1]) * (T - x_[k - 1]) / (x_[k] - x_[k - 1]);
  }

 private:
  // The number of points 1..count, count checked once against the points a curve holds, so that the
  // searches above index the points directly.
  std::size_t points() const { return count < 1 ? 0 : point("CRVX", count) + 1; }
  static std::size_t point(const char* name, std::int32_t i) {
    static constexpr std::array<std::int32_t, 1> kPoints{kMaxWorkPoints};
    return platform::table_offset(name, kPoints, i);
  }
  std::array<double, kMaxWorkPoints> x_;
  std::array<double, kMaxWorkPoints> y_;
};

// The node's own curve, from the soil data of its layer and curve diameter.
void curve_mode(TerlanContext& ctx, std::int32_t NOPT, std::int32_t ND, std::int32_t L, double D, WorkCurve& crv,
                double& KMAX, double& KINIT) {
  const RUNCOM& rc = ctx.rc();
  const SOILCV& soil = *ctx.soilcv;
  const SOILCV::Curve& dsp = NOPT == kTz ? soil.TZDSP : NOPT == kPy ? soil.PYDSP : soil.QZDSP;
  const SOILCV::Curve& str = NOPT == kTz ? soil.TZSTR : NOPT == kPy ? soil.PYSTR : soil.QZSTR;
  const double factor = NOPT == kTz ? rc.PI : 1.0;
  crv.origin = NOPT == kTz ? soil.ITZ0(ND, L) : NOPT == kPy ? soil.IPY0(ND, L) : soil.IQZ0(ND, L);
  crv.count = 2 * crv.origin - 1;
  for (std::int32_t i = 1; i <= crv.count; ++i) {
    crv.CRVX(i) = dsp(i, ND, L) / D;
    crv.CRVY(i) = str(i, ND, L) * factor;
  }
  KMAX = NOPT == kTz ? soil.TZSUM(2, ND, L) * rc.PI * D
         : NOPT == kPy ? soil.PYSUM(2, ND, L) * D
                       : soil.QZSUM(2, ND, L) * D;

  // The initial stiffness is the slope of the first segment beyond the origin. A first segment of zero
  // width has no finite slope: the first point beyond the origin with a displacement gives it, and a curve
  // without one takes KMAX. Such a curve is reported once per run.
  std::int32_t i = crv.origin + 1;
  while (i <= crv.count && crv.CRVX(i) == 0.0) ++i;
  KINIT = i <= crv.count ? crv.CRVY(i) / crv.CRVX(i) : KMAX;
  if (i != crv.origin + 1) {
    std::uint8_t& warned = ctx.solution.zero_width_warned(NOPT, ND, L);
    if (warned == 0) {
      warned = 1;
      to_listing_and_log(ctx, "STIFF",
                         warning_layout("STIFF", "'FIRST CURVE SEGMENT HAS ZERO WIDTH  LAYER,DIAM,CURVE=',3I5"), L, ND,
                         NOPT);
    }
  }
}

// The springs of an elastic soil whose modulus grows with depth, as a five-point curve about the origin.
void elastic_mode(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, std::int32_t ND,
                  std::int32_t L, double D, WorkCurve& crv, double& KMAX, double& KINIT) {
  const RUNCOM& rc = ctx.rc();
  const PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  const SOILCV& soil = *ctx.soilcv;
  const std::int32_t nel = rc.NEL(NP);
  const double E = rc.ESOL1 * geo.ZNOD(NN, NP) + rc.ESOL0;
  const double nu = rc.POSAVR;
  const double S = ctx.pforce.SCOURL(NP);
  double h = 0.0, l = 0.0, d = 0.0;
  if (NN == 1) {
    h = (geo.ZNOD(1, NP) + geo.ZNOD(2, NP)) / 2.0 - S;
    l = rec.ELLEN(1);
    d = rec.DIAEL(1);
  } else if (NN == nel + 1) {
    d = rec.DIAEL(nel);
    if (geo.ZNOD(NN - 1, NP) > S) {
      h = (geo.ZNOD(NN, NP) + geo.ZNOD(NN - 1, NP)) / 2.0 - S;
      l = rec.ELLEN(NN - 1);
    } else {
      l = geo.ZNOD(NN, NP) - S;
      h = l / 2.0;
    }
  } else {
    d = (rec.DIAEL(NN - 1) + rec.DIAEL(NN)) / 2.0;
    if (geo.ZNOD(NN - 1, NP) > S) {
      h = geo.ZNOD(NN, NP) - S;
      l = rec.ELLEN(NN - 1) + rec.ELLEN(NN);
    } else {
      l = geo.ZNOD(NN + 1, NP) - S;
      h = l / 2.0;
    }
  }
  const double q = l / d;
  double K = 0.0, w = 0.0, v = 0.0, ratio = -1.0;
  if (NOPT == kTz) {
    K = rc.PI * E / (kTzLength * l / h + q * (kOne - kTzSlender * std::sqrt(q)));
    const std::int32_t j = soil.ITZ0(ND, L) + soil.NTZ(ND, L) / 2;
    w = soil.TZSTR(j, ND, L) * rc.PI;
    v = soil.TZDSP(j, ND, L) / D;
    ratio = soil.TZSUM(3, ND, L) / soil.TZSUM(1, ND, L);
  } else {
    K = kPyFactor * E * (kOne - nu) /
        ((kOne + nu) * (kThree - kFour * nu) *
         (kPyLength * l / h + kPyRoot * std::sqrt(q) + kPySlender * q / (q + kOne)));
    const std::int32_t j = soil.IPY0(ND, L) + soil.NPY(ND, L) / 2;
    w = soil.PYSTR(j, ND, L);
    v = soil.PYDSP(j, ND, L) / D;
  }
  // The shaft formula turns negative, and then infinite, for slender nodes (l/d beyond about 22.7): such
  // a spring would be clamped to a negative KMAX and pull the pile, so the run stops instead.
  if (!std::isfinite(K) || K <= rc.EPS) {
    to_listing_and_log(ctx, "STIFF",
                       "(/' ERROR IN SR/STIFF : ELASTIC SOIL SPRING NOT POSITIVE'/' NP,NN,L,H,D,K=',2I5,1P4E12.4)",
                       NP, NN, l, h, d, K);
    error_end(ctx, 1, kRunCodeStop);
  }
  KINIT = KMAX = K;

  // (-v, ratio w), (ratio w / K, ratio w), (0, 0), (w / K, w), (v, w); an end point that does not lie
  // beyond its neighbour would fold the curve back, so it is left out.
  const double xs[5] = {-v, ratio * w / K, 0.0, w / K, v};
  const double ys[5] = {ratio * w, ratio * w, 0.0, w, w};
  const int first = xs[0] < xs[1] ? 0 : 1;
  const int last = xs[4] > xs[3] ? 4 : 3;
  crv.count = 0;
  for (int k = first; k <= last; ++k) {
    ++crv.count;
    crv.CRVX(crv.count) = xs[k];
    crv.CRVY(crv.count) = ys[k];
  }
  crv.origin = 3 - first;
}

// The work curves of one pile's springs. RELDSP evaluates the curves of its nodes one after the other, and
// the two lateral springs of a node, and mostly neighbouring nodes, share a curve: per curve kind the last
// curve made from the soil data is kept with the values STIFF takes from it (KMAX, KINIT and the largest and
// smallest stress), and used again for the same curve diameter number and layer. Elastic-soil curves, which
// depend on the node, are not kept. It lives for one call of RELDSP, so that nothing of another pile or of
// soil data read since can come through; a made curve is the same whether kept or made again.
struct CurveMemo {
  struct Entry {
    bool made = false;
    std::int32_t ND = 0, L = 0;
    WorkCurve crv;
    double KMAX = 0.0, KINIT = 0.0, SMAX = 0.0, SMIN = 0.0;
  };
  Entry& kind(std::int32_t NOPT) {
    static constexpr std::array<std::int32_t, 1> kKinds{3};
    return entries_[platform::table_offset("CURVEMEMO", kKinds, NOPT)];
  }

 private:
  std::array<Entry, 3> entries_;
};

void range_message(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, double DRES, double QR,
                   double DINC, double STF, double KMAX) {
  to_listing_and_log(ctx, "STIFF", "(' ** WARNING IN STIFF',3I5,1P5E9.2)", NP, NN, NOPT, DRES, QR, DINC, STF, KMAX);
}

void reached_message(TerlanContext& ctx) {
  to_listing_and_log(ctx, "STIFF", "(/' ***** 25 WARNING MESSAGES FROM SR/STIFF REACHED')");
}

void stiff_trace(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, bool normalised,
                 double& DRES, double& QR, double& DINC, double STF) {
  const RUNCOM& rc = ctx.rc();
  const SolutionState& st = ctx.solution;
  const std::int32_t at = rc.MISC(10);
  if (at == 0 || NP != at / 100 || NN != at % 100) return;
  const std::int32_t NF16 = rc.nftab.NF16;
  checked_write(ctx, "STIFF", NF16,
                "(/' TRACE PRINT FROM SR/STIFF   PILE =',I3,'  NODE =',I3,'  LAYER =',I3,'  DIAM =',F7.3)", NP, NN,
                st.STIFF_L, st.STIFF_DM);
  if (NOPT == kTz) {
    checked_write(ctx, "STIFF", NF16, "(' AXIAL T-Z CASE')");
  } else if (NOPT == kPy) {
    // Before any evaluation there is no layer to show the reversal code of.
    const std::int32_t rev = st.STIFF_L >= 1 && st.STIFF_L <= kSoilLayers ? ctx.soilcv->IREV(st.STIFF_L) : 0;
    checked_write(ctx, "STIFF", NF16, "(' LATERAL P-Y CASE    P-Y =',I3,'   OPEN/CLOSED =',I3)", st.STIFF_ND, rev);
  } else {
    checked_write(ctx, "STIFF", NF16, "(' AXIAL Q-Z CASE')");
  }
  // Only values that were divided by the node diameter are multiplied back.
  if (normalised) {
    DRES *= st.STIFF_DM;
    DINC *= st.STIFF_DM;
    if (NOPT < kQz) QR *= st.STIFF_DM;
  }
  const double Q = NOPT < kQz ? st.STIFF_Q * st.STIFF_DM : st.STIFF_Q;
  checked_write(ctx, "STIFF", NF16,
                "('   DSP.RES    DSP.INC    SIG.RES    SIG.INC    SIG.MAX','    STF.INTL   STF.NOW'/1X,1P7E11.3)", DRES,
                DINC, QR, Q, st.STIFF_SMAX, st.STIFF_KINIT, STF);
}

// STIFF, with the curves of the pile kept in `memo` and the node's diameter (node_diameter) taken from
// `node_Dm` where given.
void stiff(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, double& DRES, double& QR,
           double& DINC, double& STF, const double* node_Dm, CurveMemo* memo) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  const SOILCV& soil = *ctx.soilcv;
  SolutionState& st = ctx.solution;
  bool normalised = false;

  if (geo.ZNOD(NN, NP) - ctx.pforce.SCOURL(NP) < rc.EPS) {
    STF = 0.0;
    stiff_trace(ctx, NP, NN, NOPT, normalised, DRES, QR, DINC, STF);
    return;
  }
  if (rc.IT == 1 && rc.INCRD == 1) {
    st.NOVSHT = 0;
    st.NSTFWN = 0;
  }
  const std::int32_t ND = rec.IDIANO(NN);
  const std::int32_t L = rec.LAYNOD(NN);
  const double D = soil.PYDIAM(ND);

  WorkCurve crv;
  double KMAX = 0.0, KINIT = 0.0;
  double SMAX = -kBig, SMIN = kBig;
  const bool own_curve = rc.INTER < 2 || NOPT == kQz;
  CurveMemo::Entry* kept = memo != nullptr && own_curve ? &memo->kind(NOPT) : nullptr;
  if (kept != nullptr && kept->made && kept->ND == ND && kept->L == L) {
    crv.take(kept->crv);
    KMAX = kept->KMAX;
    KINIT = kept->KINIT;
    SMAX = kept->SMAX;
    SMIN = kept->SMIN;
  } else {
    if (own_curve) {
      curve_mode(ctx, NOPT, ND, L, D, crv, KMAX, KINIT);
    } else {
      elastic_mode(ctx, NP, NN, NOPT, ND, L, D, crv, KMAX, KINIT);
    }
    for (std::int32_t i = 1; i <= crv.count; ++i) {
      SMAX = std::max(SMAX, crv.CRVY(i));
      SMIN = std::min(SMIN, crv.CRVY(i));
    }
    if (kept != nullptr) {
      kept->made = true;
      kept->ND = ND;
      kept->L = L;
      kept->crv.take(crv);
      kept->KMAX = KMAX;
      kept->KINIT = KINIT;
      kept->SMAX = SMAX;
      kept->SMIN = SMIN;
    }
  }

  const double Dm = node_Dm != nullptr ? *node_Dm : node_diameter(rec, rc.NEL(NP), NN);
  DRES /= Dm;
  DINC /= Dm;
  if (NOPT < kQz) QR /= Dm;
  normalised = true;
  const double T = DRES + DINC;
  st.STIFF_L = L;
  st.STIFF_ND = ND;
  st.STIFF_DM = Dm;
  st.STIFF_KINIT = KINIT;
  st.STIFF_SMAX = SMAX;

  enum class Next { RangeCheck, Clamp, Trace };
  Next next = Next::RangeCheck;
  const double v = QR;
  const auto evaluate = [&] {
    st.STIFF_Q = crv.stress_at(T);
    STF = (st.STIFF_Q - v) / DINC;
  };
  const auto new_stress = [&](double Q) {
    st.STIFF_Q = Q;
    STF = (Q - v) / DINC;
  };

  if (NOPT == kPy && soil.IREV(L) != 0) {
    // The gap of an open hole: no soil stress inside it, the line of slope KMAX from its edge up to DMAXND,
    // the curve beyond.
    const double g = rec.GAPND(NN) / Dm;
    const double c = rec.DMAXND(NN) / Dm;
    if (std::abs(DINC) < rc.EPS) {
      STF = g < rc.EPS ? KINIT : 0.0;
      next = Next::Clamp;
    } else if (std::abs(c) <= rc.EPS) {
      evaluate();
    } else if (std::abs(T) <= std::abs(g)) {
      new_stress(0.0);
    } else if (std::abs(T) <= std::abs(c)) {
      new_stress((std::abs(T) - std::abs(g)) * KMAX * sign_of(T));
    } else {
      evaluate();
    }
  } else if ((v >= 0.0 ? v >= SMAX : v <= SMIN) && std::abs(DRES) <= std::abs(T) && T * v >= 0.0) {
    // Yielded and loading on: no stiffness left. A stress well beyond the curve's yield stress is reported.
    STF = 0.0;
    next = Next::Trace;
    const bool quiet = std::abs(v) < rc.EPS ||
                       (v > rc.EPS && (std::abs(SMAX) < rc.EPS || std::abs(SMAX - v) / std::abs(SMAX) < kNearYield)) ||
                       (v < -rc.EPS && (std::abs(SMIN) < rc.EPS || std::abs(v - SMIN) / std::abs(SMIN) < kNearYield));
    if (!quiet && ++st.NOVSHT <= kMessageCap) {
      const double QMAX = v < 0.0 ? SMIN : SMAX;
      if (v < 0.0) st.STIFF_SMAX = SMIN;
      to_listing_and_log(ctx, "STIFF", "(/' ***** SR/STIFF : OVERSHOOT - NP,NN,NOPT,QR,QMAX='/3I8,1P2E12.3)", NP,
                         NN, NOPT, v, QMAX);
      if (st.NOVSHT == kMessageCap) reached_message(ctx);
    }
  } else if (DINC == 0.0) {
    STF = KINIT;
  } else if ((v > 0.0 && DINC > 0.0) || (v < 0.0 && DINC < 0.0)) {
    // Loading on: the curve is moved so that its stress v lies at DRES.
    crv.shift(DRES - crv.displacement_at(v));
    evaluate();
  } else if (v != 0.0) {
    // Unloading: along KMAX until the stress changes sign, then along the curve moved to that point.
    const double y = DINC * KMAX + v;
    if (std::abs(y) < rc.EPS || v / y >= 0.0) {
      STF = KINIT;
    } else {
      crv.shift(DRES - v / KMAX);
      evaluate();
    }
  } else {
    if (std::abs(DRES) >= rc.EPS) crv.shift(NOPT == kPy && std::abs(KINIT) <= rc.EPS ? 0.0 : DRES);
    evaluate();
  }

  if (next == Next::RangeCheck && (STF < -rc.EPS || STF > kStiffMargin * KMAX) && st.NSTFWN <= kMessageCap - 1) {
    ++st.NSTFWN;
    range_message(ctx, NP, NN, NOPT, DRES, QR, DINC, STF, KMAX);
    if (st.NSTFWN == kMessageCap) reached_message(ctx);
  }
  if (next != Next::Trace) {
    STF = std::max(STF, 0.0);
    STF = std::min(STF, KMAX);
  }
  stiff_trace(ctx, NP, NN, NOPT, normalised, DRES, QR, DINC, STF);
}

}  // namespace

void STIFF(TerlanContext& ctx, std::int32_t NP, std::int32_t NN, std::int32_t NOPT, double& DRES, double& QR,
           double& DINC, double& STF) {
  stiff(ctx, NP, NN, NOPT, DRES, QR, DINC, STF, nullptr, nullptr);
}

namespace {

// The storage offset of NODFRC(pile, element, force), taken through the accessor so that the indices are
// checked as every index is.
std::size_t nodfrc_offset(const decltype(TerlanContext::NODFRC)& nodfrc, std::int32_t pile, std::int32_t element,
                          std::int32_t force) {
  return static_cast<std::size_t>(&nodfrc(pile, element, force) - nodfrc.storage().data());
}

// A source code that names nothing of this model.
constexpr std::ptrdiff_t kNoSource = PTRDIFF_MIN;

// What each source code means for this model (see TerlanContext::source_places): an element of a pile
// the model has, or a point force it has, decoded as the file writes them.
const std::vector<std::ptrdiff_t>& source_places(TerlanContext& ctx) {
  std::vector<std::ptrdiff_t>& places = ctx.source_places;
  if (!places.empty()) return places;
  const RUNCOM& rc = ctx.rc();
  const auto& forces = ctx.NODFRC;
  // The largest code of an element is that of element 100 of the last pile; point forces lie below 100.
  const std::int32_t codes = encode_source(std::max(rc.NPH, 0), 100) + 1;
  places.assign(static_cast<std::size_t>(std::max(codes, 100)), kNoSource);
  for (std::int32_t code = 0; code < static_cast<std::int32_t>(places.size()); ++code) {
    const SourceCode src = decode_source(code);
    const bool force_ok = src.force >= 1 && src.force <= rc.IFRC;
    const bool element_ok =
        src.pile >= 1 && src.pile <= rc.NPH && src.element >= 1 && src.element <= rc.NEL(src.pile);
    if (src.force != 0 ? force_ok : element_ok) {
      places[static_cast<std::size_t>(code)] =
          src.force != 0 ? -static_cast<std::ptrdiff_t>(src.force)
                         : static_cast<std::ptrdiff_t>(nodfrc_offset(forces, src.pile, src.element, 1));
    }
  }
  return places;
}

// One node's entry list, its codes checked: per entry the offset in NODFRC of the first node force of its
// element, or -k for point force k.
struct NodeTerms {
  std::int32_t node = 0;
  std::size_t count = 0;
  const double* values = nullptr;
  std::vector<std::ptrdiff_t> sources = std::vector<std::ptrdiff_t>(static_cast<std::size_t>(kMaxInteractionEntries));
};

// The node's sums turned into pile axes.
void store_sums(const PILGEO& geo, PILREC& rec, std::int32_t IP, std::int32_t n, const double (&u)[3]) {
  for (std::int32_t k = 1; k <= 3; ++k) {
    double s = 0.0;
    for (std::int32_t j = 1; j <= 3; ++j) s += geo.TRMAT(3 * (k - 1) + j, IP) * u[j - 1];
    rec.SDINC(k, n) = s;
  }
}

}  // namespace

void MINSUM(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  const PFORCE& pf = ctx.pforce;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t nf11 = rc.nftab.NF11;
  const auto& forces = ctx.NODFRC;
  constexpr std::string_view kMismatch =
      "(/' ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES'/' PILE/NODE MISMATCH    NP,NN,I,J=',4I8)";
  constexpr std::string_view kBadCount =
      "(/' ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES'/' NUMBER OF ENTRIES OUT OF RANGE  NP,NN,J=',3I8)";
  constexpr std::string_view kOutOfRange =
      "(/' ERROR IN SR/MINSUM WHEN READING INTERACTION VALUES'/' SOURCE CODE OUT OF RANGE  NP,NN,CODE=',3I8)";
  // A failed read: the record store's status has up to seven digits, so the fields widen to keep it whole.
  constexpr std::string_view kReadFailed = "(/' ERROR OCCURED IN SR/MINSUM  NP,NN,NUMINF,NUMRR,','IERR=',5I5)";

  const InteractionFactors factors{forces.storage().data(),
                                   nodfrc_offset(forces, 1, 1, 2) - nodfrc_offset(forces, 1, 1, 1), &pf, rc.QINC,
                                   rc.VFACT(3)};

  // Up to four nodes below scour that follow each other are summed side by side, so that the additions
  // of one node, each in its own order, do not wait for those of the others. Every node is read and
  // checked in full (header, count, entry list, codes) before the next is read, so the messages come as
  // they would one node at a time. The entry lists are taken where the read-ahead holds them (a view of
  // the file, or the area it was read into), and given back once the nodes held are summed; on a host
  // whose values are not in the file's order each node held has an area of its own, sized for the most a
  // node may hold.
  const std::vector<std::ptrdiff_t>& places = source_places(ctx);
  const bool lent = interaction_records_lent(nf11);
  std::array<NodeTerms, kNodesSideBySide> terms;
  std::array<std::vector<std::int32_t>, kNodesSideBySide> codes_area;
  std::array<std::vector<double>, kNodesSideBySide> values_area;
  if (!lent) {
    for (std::size_t l = 0; l < kNodesSideBySide; ++l) {
      codes_area[l].resize(static_cast<std::size_t>(kMaxInteractionEntries));
      values_area[l].resize(static_cast<std::size_t>(kMaxInteractionEntries) * 9);
    }
  }

  // Reads and checks node n into lane l.
  const auto read_node = [&](std::int32_t n, std::size_t l) {
    NodeTerms& t = terms[l];
    std::array<std::int32_t, 3> head{};
    std::int32_t status = 0;
    SPEED_DA(ctx, kSpeedRead, nf11, 3, 0, head, {}, status);
    if (status != 0) {
      // A header that cannot be read is reported with its status, as a failed entry list is.
      const std::array<std::int64_t, 5> shown{IP, n, 3, 0, status};
      checked_write(ctx, "MINSUM", ctx.rc().nftab.NF16, wide_fields_layout(kReadFailed, shown), shown);
      error_end(ctx, status, kRunCodeStop);
    }
    if (head[0] != IP || head[1] != n) {
      to_listing_and_log(ctx, "MINSUM", kMismatch, IP, n, head[0], head[1]);
      error_end(ctx, 1, kRunCodeStop);
    }
    // A node holds at most 500 entries; any other count is a file of another kind or a damaged one, and
    // would size the entry list from the file alone.
    const std::int32_t count = head[2];
    if (count < 0 || count > kMaxInteractionEntries) {
      to_listing_and_log(ctx, "MINSUM", kBadCount, IP, n, count);
      error_end(ctx, 1, kRunCodeStop);
    }
    std::span<const std::int32_t> codes;
    std::span<const double> values;
    if (count > 0) {
      if (lent) {
        LentRecord record;
        read_lent_record(ctx, nf11, count, 9 * count, record, status);
        codes = record.ints;
        values = record.reals;
      } else {
        const std::span<std::int32_t> to_codes = std::span(codes_area[l]).first(static_cast<std::size_t>(count));
        const std::span<double> to_values = std::span(values_area[l]).first(static_cast<std::size_t>(count) * 9);
        SPEED_DA(ctx, kSpeedRead, nf11, count, 9 * count, to_codes, to_values, status);
        codes = to_codes;
        values = to_values;
      }
      if (status != 0) {
        const std::array<std::int64_t, 5> shown{IP, n, count, 9 * count, status};
        checked_write(ctx, "MINSUM", ctx.rc().nftab.NF16, wide_fields_layout(kReadFailed, shown), shown);
        error_end(ctx, status, kRunCodeStop);
      }
    }
    t.node = n;
    t.count = static_cast<std::size_t>(count);
    t.values = values.data();
    for (std::size_t j = 0; j < t.count; ++j) {
      const std::int32_t code = codes[j];
      // The entry's values are fetched while the codes are checked (a hint, which cannot fail, for the first
      // and the last value of the entry), so that the list comes in from memory at its full speed: the
      // processor's own fetching ahead stops at every page of the file, and the sums would wait for it.
      __builtin_prefetch(t.values + 9 * j);
      __builtin_prefetch(t.values + 9 * j + 8);
      // A code that names nothing of this model means a file of another model.
      const std::ptrdiff_t place =
          static_cast<std::uint32_t>(code) < places.size() ? places[static_cast<std::uint32_t>(code)] : kNoSource;
      if (place == kNoSource) [[unlikely]] {
        to_listing_and_log(ctx, "MINSUM", kOutOfRange, IP, n, code);
        error_end(ctx, 1, kRunCodeStop);
      }
      t.sources[j] = place;
    }
  };

  // The nodes held are summed side by side (interaction_sums.hpp), each in its own order.
  const auto sum_held = [&](std::size_t held) {
    std::array<InteractionNode, kNodesSideBySide> nodes;
    for (std::size_t l = 0; l < held; ++l) nodes[l] = {terms[l].values, terms[l].sources.data(), terms[l].count};
    std::array<std::array<double, 3>, kNodesSideBySide> sums;
    sum_interaction_nodes(factors, std::span(nodes).first(held), sums);
    for (std::size_t l = 0; l < held; ++l) {
      const double u[3] = {sums[l][0], sums[l][1], sums[l][2]};
      store_sums(geo, rec, IP, terms[l].node, u);
    }
    release_lent_records(ctx, nf11);
  };

  std::size_t held = 0;  // the nodes read and checked, not yet summed
  for (std::int32_t n = 1; n <= nel + 1; ++n) {
    if (geo.ZNOD(n, IP) - pf.SCOURL(IP) < rc.EPS) {
      for (std::int32_t k = 1; k <= 3; ++k) rec.SDINC(k, n) = 0.0;
      continue;
    }
    read_node(n, held);
    if (++held == kNodesSideBySide) {
      sum_held(held);
      held = 0;
    }
  }
  if (held > 0) sum_held(held);
  trace(ctx, 111, IP);
}

void RELDSP(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  const SOILCV& soil = *ctx.soilcv;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t nodes = nel + 1;

  trace(ctx, 11, IP);
  std::int32_t status = 0;
  SPEED_DA(ctx, kSpeedRead, rc.NFOLD, kNUMI, kNUMR, rec.ints(), rec.reals(), status);
  if (status != 0) pile_record_failed(ctx, "RELDSP", IP, 1, status);

  const bool restart_read = rc.ISTART % 10 != 0;
  if (!restart_read && rc.LVEC != 1 && rc.NINC < 2 && rc.KEEP == 0 && rc.IT < 2) {
    // A load vector that starts afresh: the state of the earlier vectors goes.
    for (std::int32_t n = 1; n <= nodes; ++n) {
      rec.GAPND(n) = 0.0;
      rec.DMAXND(n) = 0.0;
      rec.ELSTRS(n) = 0.0;
      rec.SOMOM1(n) = 0.0;
      rec.SOMOM2(n) = 0.0;
      for (std::int32_t k = 1; k <= 3; ++k) {
        rec.SDRES(k, n) = 0.0;
        rec.SDINC(k, n) = 0.0;
      }
      for (std::int32_t k = 1; k <= 4; ++k) rec.SOLRES(k, n) = 0.0;
      for (std::int32_t k = 1; k <= 6; ++k) {
        rec.NDSRES(k, n) = 0.0;
        rec.DSPOLD(k, n) = 0.0;
        rec.DSPNEW(k, n) = 0.0;
      }
    }
    for (std::int32_t e = 1; e <= nel; ++e) {
      for (std::int32_t k = 1; k <= 3; ++k) rec.ELSINC(k, e) = 0.0;
      for (std::int32_t k = 1; k <= endforce::kCount; ++k) {
        rec.ELFRES(k, e) = 0.0;
        rec.ELFINC(k, e) = 0.0;
      }
    }
    SDISPN(ctx, IP);
  }

  if (rc.SUBMODE == 1) {
    for (std::int32_t n = 1; n <= nodes; ++n) {
      for (std::int32_t k = 1; k <= 3; ++k) rec.SDINC(k, n) = 0.0;
    }
  } else if (rc.SUBMODE == 2) {
    MINSUM(ctx, IP);
  }

  const bool final_pass = rc.MODE < 0 && rc.SUBMODE == 2;
  const bool later = rc.NINC > 1 || rc.IT > 1 || restart_read;
  const std::int32_t nlat = rc.ICTIP(IP) < 0 ? -rc.ICTIP(IP) : nodes;
  const double tol = kTolFactor * rec.DIAEL(1);
  // The relaxation factor is formed in single precision.
  const double RLXP = static_cast<double>(static_cast<float>(rc.MISC(5)) / 100.0f);
  trace(ctx, 12, IP);

  CurveMemo curves;
  double p1 = 0.0, p2 = 0.0;  // the vector of lateral movement of the node above
  const double scour = ctx.pforce.SCOURL(IP);
  for (std::int32_t n = 1; n <= nodes; ++n) {
    if (rc.SUBMODE != 0) {
      for (std::int32_t k = 1; k <= 3; ++k) rec.SDINC(k, n) += rec.SDIMP(k, n) * rc.QINC * rc.VFACT(2);
    }
    if (!later) {
      // No relative movement in the very first pass.
      for (std::int32_t k = 1; k <= 3; ++k) rec.DSPNEW(k, n) = rec.SDINC(k, n);
    }
    const double Dm = node_diameter(rec, nel, n);

    double d1 = 0.0, d2 = 0.0;
    if (n <= nlat) {
      d1 = rec.NDSRES(1, n) - rec.SDRES(1, n);
      d2 = rec.NDSRES(2, n) - rec.SDRES(2, n);
      const double v1 = final_pass ? rec.DSPNEW(1, n) : rec.DSPNEW(1, n) - rec.SDINC(1, n);
      const double v2 = final_pass ? rec.DSPNEW(2, n) : rec.DSPNEW(2, n) - rec.SDINC(2, n);
      if (n == 1) {
        p1 = d1;
        p2 = d2;
      }
      const double r = std::hypot(d1, d2);
      double c = 1.0, sn = 0.0;
      if (r > tol) {
        c = d1 / r;
        sn = d2 / r;
      } else {
        d1 = v1;
        d2 = v2;
        if (n == 1) {
          p1 = v1;
          p2 = v2;
        }
        const double vr = std::hypot(v1, v2);
        if (vr > tol) {
          c = v1 / vr;
          sn = v2 / vr;
        }
      }
      double u_par = v1 * c + v2 * sn;
      double u_perp = v2 * c - v1 * sn;
      if (std::abs(u_par) < tol) u_par = 0.0;
      if (std::abs(u_perp) < tol) u_perp = 0.0;

      double dres = r, qr = std::hypot(rec.SOLRES(1, n), rec.SOLRES(2, n)), dinc = u_par, k1 = 0.0;
      stiff(ctx, IP, n, kPy, dres, qr, dinc, k1, &Dm, &curves);
      rec.KLAT1(n) = (rec.KLAT1(n) * RLXP + k1) / (1.0 + RLXP);
      double zero_dres = 0.0, zero_qr = 0.0, dperp = u_perp, k2 = 0.0;
      stiff(ctx, IP, n, kPy, zero_dres, zero_qr, dperp, k2, &Dm, &curves);
      rec.KLAT2(n) = std::max(rec.KLAT1(n), (rec.KLAT2(n) * RLXP + k2) / (1.0 + RLXP));
    }

    {
      const double ta = rec.SOLRES(3, n) / (rc.PI * Dm);
      double qr = sign_of(ta) * std::sqrt(ta * ta + rec.SOLRES(4, n) * rec.SOLRES(4, n)) * Dm * rc.PI;
      double dres = rec.NDSRES(3, n) - rec.SDRES(3, n);
      double dinc = rec.DSPNEW(3, n) - rec.SDINC(3, n);
      double ka = 0.0;
      stiff(ctx, IP, n, kTz, dres, qr, dinc, ka, &Dm, &curves);
      rec.KAXL(n) = (rec.KAXL(n) * RLXP + ka) / (1.0 + RLXP);
    }

    if (n <= nlat) {
      if (geo.ZNOD(n, IP) - scour < rc.EPS) {
        rec.TORSTF(n) = 0.0;
      } else {
        const std::int32_t L = rec.LAYNOD(n);
        const double G = soil.LAYVAL(6, L);
        const double low = n == nodes ? kTolFactor * G : 0.0;
        const double ta = (rec.KAXL(n) * (rec.DSPNEW(3, n) - rec.SDINC(3, n)) + rec.SOLRES(3, n)) / (rc.PI * Dm);
        const double tt = 2.0 * G * rec.DSPNEW(6, n) + rec.SOLRES(4, n);
        const double TM = soil.TZSUM(1, rec.IDIANO(n), L);
        double result = G;
        if (TM * TM <= tt * tt + ta * ta) {
          // The shaft shear is at its limit: what is left of it for the twist.
          result = low;
          const double R = TM * TM - ta * ta;
          if (R > 0.0) {
            const double w = std::max(std::abs(2.0 * rec.DSPNEW(6, n)), rc.EPS);
            result = std::max(low, std::min(G, (std::sqrt(R) - std::abs(rec.SOLRES(4, n))) / w));
          }
        }
        rec.TORSTF(n) = result;
      }

      const double m1 = (p1 + d1) / 2.0, m2 = (p2 + d2) / 2.0;
      p1 = d1;
      p2 = d2;
      const double mr = std::hypot(m1, m2);
      if (mr > 0.0) {
        rec.LATSIN(n) = m2 / mr;
        rec.LATCOS(n) = m1 / mr;
      } else {
        rec.LATSIN(n) = 0.0;
        rec.LATCOS(n) = 1.0;
      }
    }
  }
  trace(ctx, 13, IP);

  const std::int32_t ictip = rc.ICTIP(IP);
  if (ictip != 1 && ictip != 2) {
    // The tip spring is left unrelaxed: the tip carries the end bearing at once, and relaxing it would let a
    // stiff tip lag behind the shaft.
    const double A = rc.PI / 4.0 * rec.DIAEL(nel) * rec.DIAEL(nel);
    double qr = rec.ELFRES(endforce::kAxialSecond, nel) / A;
    double dres = rec.NDSRES(3, nodes);
    double dinc = rec.DSPNEW(3, nodes);
    if (ictip != 3) {
      dres -= rec.SDRES(3, nodes);
      dinc -= rec.SDINC(3, nodes);
    }
    double kt = 0.0;
    stiff(ctx, IP, nodes, kQz, dres, qr, dinc, kt, nullptr, &curves);
    rec.TIPSPR(2) = kt * A / rec.DIAEL(nel);
  }
}

}  // namespace terlan
