#include "terlan/model/mindlin.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/processor.hpp"
#include "platform/units.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/source_code.hpp"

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

template <class V>
[[gnu::always_inline]] inline V cube(V x) {
  return x * x * x;
}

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

// The records of a pile's nodes not yet written, in the order of the file: each node's header record
// (pile, node, entries) and, where it has entries, its entry record. The entries of the node being computed
// are formed in the place after them. They go to the file together once they take kGatherBytes of it, when
// the pile is done, and before anything else is reported, so that the file and the logs are as after one
// write per record. A pile has at most kMaxNodes nodes, so that its nodes always find a place.
// The system takes a run of about a megabyte, still in the processor's cache, faster than a longer one.
constexpr std::size_t kGatherBytes = std::size_t{1} << 20;
constexpr std::size_t kBlockBytes = 256;  // of the interaction file: 64 words
std::size_t file_bytes_of(std::int32_t entries) {
  const auto j = static_cast<std::size_t>(entries);
  const auto blocks = [](std::size_t bytes) { return (bytes + kBlockBytes - 1) / kBlockBytes; };
  return kBlockBytes * (1 + blocks(4 * j) + blocks(8 * kEntryValues * j));
}

struct PendingNodes {
  struct Node {
    std::array<std::int32_t, 3> header{};
    NodeEntries e;
  };
  std::array<Node, kMaxNodes> node;
  std::int32_t held = 0;
  std::size_t bytes = 0;  // of the file that the records held take
  std::vector<SpeedRecord> records;
};

// Eight values side by side: each operation on them is the same IEEE operation on each, correctly
// rounded, so that each of eight sources computed together gets the bits it gets alone, and the divisions
// and roots of the eight share their instructions (the kernel is bound by its divisions, which a wider
// register does in the time of a narrower one).
constexpr std::size_t kLanes = 8;
using Lanes = double __attribute__((vector_size(kLanes * sizeof(double))));

double root(double x) { return std::sqrt(x); }
// Lane by lane; this file is compiled without errno for the library's roots, so that the compiler takes
// the lanes in as few instructions as the processor allows. The wide helpers here are always inlined into
// the kernel's clones, so that no wide value ever crosses a call.
[[gnu::always_inline]] inline Lanes root(Lanes x) {
  Lanes r;
  for (std::size_t lane = 0; lane < kLanes; ++lane) r[lane] = std::sqrt(x[lane]);
  return r;
}

// The source and field point of the kernel after the exchange of roles, and their distances.
template <class V>
struct Geometry {
  decltype(V{} > V{}) exchanged;
  V c, f, dx, dy, zd, r, R1;
};

template <class V>
[[gnu::always_inline]] inline void geometry(const V& Z1, const V& DX, const V& DY, const V& Z2, Geometry<V>& g) {
  // The source deeper than the field point: the two change roles, and the offset is seen from the other
  // end. The inputs stay as they were given.
  g.exchanged = Z1 > Z2;
  g.c = g.exchanged ? Z2 : Z1;
  g.f = g.exchanged ? Z1 : Z2;
  g.dx = g.exchanged ? -DX : DX;
  g.dy = g.exchanged ? -DY : DY;
  g.zd = g.f - g.c;
  g.r = root(g.dx * g.dx + g.dy * g.dy);
  g.R1 = root(g.zd * g.zd + g.r * g.r);
}

std::int32_t status_of(double R1, double Z1, double Z2, double E0, double E1, double RATIO, double NU,
                       double DMIN) {
  if (R1 < DMIN) return kTooClose;
  if (RATIO > kLargestRatio) return kRatioTooLarge;
  if (RATIO < kMindlinSmallestRatio) return kRatioTooSmall;
  if (Z2 < 0.0) return kFieldDepthNegative;
  if (Z1 < 0.0) return kSourceDepthNegative;
  if (E1 < 0.0) return kGradientNegative;
  if (E0 < 0.0) return kMudlineModulusNegative;
  if (NU > 0.5) return kNuAboveHalf;
  if (NU < 0.0) return kNuNegative;
  // A soil without stiffness at any depth: every modulus of the kernel would be 0 and its values
  // infinite, so the interaction is refused here rather than carried into the solution.
  if (E0 == 0.0 && E1 == 0.0) return kNoModulus;
  return 0;
}

// The nine values of MINFLU, G[3(k-1) + m - 1], for a geometry whose status is 0.
template <class V>
[[gnu::always_inline]] inline void mindlin_values(const Geometry<V>& g, double E0, double E1, double RATIO, double NU,
                                                  std::array<V, 9>& G) {
  const V c = g.c, f = g.f, dx = g.dx, dy = g.dy, zd = g.zd, r = g.r, R1 = g.R1;
  const V s = f + c;
  const V R2 = root(r * r + s * s);
  const V one = V{} + 1.0;
  const V cx = r >= kMindlinOwnDistance ? dx / r : one;
  const V cy = r >= kMindlinOwnDistance ? dy / r : V{};
  const double C = 3.0 - 4.0 * NU;
  const double Q = 4.0 * (1.0 - NU) * (1.0 - 2.0 * NU);
  const V K = 2.0 * c * f;
  const V p = r / R1;
  const V p4 = p * p * p * p;
  const V R1c = cube(R1);
  const V R2c = cube(R2);
  const V Gs = C / R2c + 1.0 / R1c;
  const V Jh = Q / (R2 * (R2 + s));
  const V N = 6.0 * c * f * s / (R2c * R2 * R2);

  const V radial_modulus =
      E0 + E1 * (c + (kMindlinHorizontalBase -
                      p * (kMindlinRadialNu * NU + kMindlinRadialConst + kMindlinRadialNu2 * NU * NU)) *
                         R1);
  const V tangential_modulus =
      E0 + E1 * (c + (kMindlinHorizontalBase +
                      p4 * (kMindlinTangentialNu * NU + kMindlinTangentialConst - kMindlinTangentialNu2 * NU * NU)) *
                         R1);
  const V u_r = (r * r * Gs + R2 * Jh * (1.0 - r * r / (R2 * (R2 + s))) + C / R1 + 1.0 / R2 +
                 (1.0 - 3.0 * r * r / (R2 * R2)) * K / R2c) /
                radial_modulus;
  const V u_t = (C / R1 + 1.0 / R2 + Q / (R2 + s) + K / R2c) / tangential_modulus;
  G[0] = cx * cx * u_r + cy * cy * u_t;
  G[1] = (u_r - u_t) * cx * cy;
  G[3] = G[1];
  G[4] = cy * cy * u_r + cx * cx * u_t;

  const V vertical_modulus =
      E0 + E1 * (c + (kMindlinVerticalBase +
                      p4 * (kMindlinVerticalConst - kMindlinVerticalNu * NU + kMindlinVerticalNu2 * NU * NU)) *
                         R1);
  const double one_minus_nu = 1.0 - NU;
  G[8] = (zd * zd / R1c + C / R1 + (8.0 * one_minus_nu * one_minus_nu - C) / R2 + N * s + (C * s * s - K) / R2c) /
         vertical_modulus / RATIO;

  const V Em = E0 + E1 * (c + kMindlinCouplingBase * R1);
  const double h = (1.0 + RATIO) / 2.0;
  const V Cv = (zd * Gs + Jh - N) * r / Em / h;
  const V Cw = (zd * Gs - Jh + N) * r / Em / h;
  // Cv is the vertical displacement under a horizontal force at the shallower point, Cw the horizontal
  // displacement under a vertical force there; with the roles exchanged the two change places.
  const V horizontal_force = g.exchanged ? Cw : Cv;
  const V vertical_force = g.exchanged ? Cv : Cw;
  G[2] = cx * horizontal_force;
  G[5] = cy * horizontal_force;
  G[6] = cx * vertical_force;
  G[7] = cy * vertical_force;
}

// The geometry and the nine values of eight sources at field depth zf, on x86-64 in a clone for each width
// of the processor's registers, elsewhere in its one form (the lanes are passed by reference: a wide value
// is never passed or returned by itself, which processors without the wider registers would pass
// otherwise).
OFFSHORE_PILES_X86_64_CLONES("avx512f", "avx2", "default")
void lanes_values(const Lanes& Z1, const Lanes& DX, const Lanes& DY, double zf, double E0, double E1,
                  double RATIO, double NU, Geometry<Lanes>& g, std::array<Lanes, 9>& G) {
  const Lanes Z2 = Lanes{} + zf;
  geometry(Z1, DX, DY, Z2, g);
  mindlin_values(g, E0, E1, RATIO, NU, G);
}

}  // namespace

void MINFLU(double Z1, double DX, double DY, double Z2, double E0, double E1, double RATIO, double NU, double DMIN,
            platform::OneBased<double, 9>& G, std::int32_t& IST) {
  Geometry<double> g;
  geometry(Z1, DX, DY, Z2, g);
  IST = status_of(g.R1, Z1, Z2, E0, E1, RATIO, NU, DMIN);
  if (IST != 0) return;
  std::array<double, 9> values;
  mindlin_values(g, E0, E1, RATIO, NU, values);
  for (std::int32_t v = 1; v <= 9; ++v) G(v) = values[static_cast<std::size_t>(v - 1)];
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
    checked_wide_write(ctx, "MINDL1", unit, "(/' ERROR OCCURED IN SR/MINDL1  NP,ND,NUMINF,I,IERR=',5I5)",
                       {pile, node, entries, record, status});
  }
  error_end(ctx, status, kRunCodeStop);
}

[[noreturn]] void message_end(TerlanContext& ctx, std::int32_t number, std::int32_t first, std::int32_t second,
                              double value) {
  ERRMSG(ctx, number, first, second, value);
  error_end(ctx, ctx.rc().IERR, kRunCodeStop);
}

// Entry j's nine values (lane `lane` of G) x fac and its source code.
void store(NodeEntries& e, std::int32_t code, const std::array<Lanes, 9>& G, std::size_t lane, double fac) {
  e.IARR(e.J) = code;
  // J is at most kMaxEntries here: the entry's nine places lie inside RARR.
  const std::span<double> to = e.RARR.storage().subspan(static_cast<std::size_t>(kEntryValues) * (e.J - 1), 9);
  for (std::size_t v = 0; v < 9; ++v) to[v] = G[v][lane] * fac;
}

// A source of a field node waiting for its values: they are computed eight at a time, and then each source
// is taken in its turn, its checks and its entry in the order the sources were met. Computing values has
// no effect of its own, so that computing them early changes nothing that is seen.
struct Source {
  double zs = 0.0, dx = 0.0, dy = 0.0, dmin = 0.0, d2 = 0.0;
  std::int32_t pile = 0;  // the source pile of an element, 0 for a point force
  std::int32_t code = 0;  // the element's source code, or the point force's number
};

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

  auto gathered = std::make_unique<PendingNodes>();
  PendingNodes& pending = *gathered;
  // The records held are written as one call per record would have written them; a record that fails ends
  // the run with its node and which of its records failed, 1 the header and 2 the entries.
  auto write_pending = [&] {
    if (pending.held == 0) return;
    pending.records.clear();
    for (std::int32_t n = 0; n < pending.held; ++n) {
      PendingNodes::Node& node = pending.node[static_cast<std::size_t>(n)];
      pending.records.push_back(SpeedRecord{node.header, {}});
      if (node.e.J > 0) {
        pending.records.push_back(
            SpeedRecord{node.e.IARR.storage().first(static_cast<std::size_t>(node.e.J)),
                        node.e.RARR.storage().first(static_cast<std::size_t>(kEntryValues * node.e.J))});
      }
    }
    std::size_t written = write_speed_records(ctx, nf11, pending.records, status);
    const std::span<const PendingNodes::Node> nodes(pending.node.data(), static_cast<std::size_t>(pending.held));
    pending.held = 0;
    pending.bytes = 0;
    if (status == 0) return;
    for (const PendingNodes::Node& node : nodes) {
      const std::size_t of_node = node.e.J > 0 ? 2 : 1;
      if (written < of_node) {
        write_failed(ctx, node.header[0], node.header[1], node.header[2], static_cast<std::int32_t>(written) + 1,
                     status);
      }
      written -= of_node;
    }
    // A status comes with the index of a record given: the run never goes on after a failed write.
    error_end(ctx, status, kRunCodeStop);
  };
  // A computing error of a node is reported after the records of the nodes before it are written (or
  // their failure reported instead).
  auto fail = [&](std::int32_t number, std::int32_t first, std::int32_t second, double value) {
    write_pending();
    message_end(ctx, number, first, second, value);
  };
  NodeEntries* current = &pending.node[0].e;

  std::int32_t k = 0, i = 0;
  double zf = 0.0, nearest = kNoDistance;
  // The checks and the entry of one source with its values and its status from the kernel; an element's
  // status is looked at before the count, a point force's after it.
  auto take = [&](const Source& s, std::int32_t ist, const std::array<Lanes, 9>& values, std::size_t lane) {
    NodeEntries& e = *current;
    if (s.pile != 0) {
      if (ist != 0) fail(kErrPileSource, k, s.pile, static_cast<double>(ist));
      e.J += 1;
      if (e.J > kMaxEntries) fail(kErrPileEntries, k, i, static_cast<double>(kMaxEntries));
    } else {
      e.J += 1;
      if (e.J > kMaxEntries) fail(kErrForceEntries, k, i, static_cast<double>(kMaxEntries));
      if (ist != 0) fail(kErrForceSource, k, s.code, static_cast<double>(ist));
    }
    store(e, s.code, values, lane, fac);
    nearest = std::min(nearest, std::sqrt(s.d2));
  };
  std::array<Source, kLanes> waiting;
  std::size_t held = 0;
  // The values of the waiting sources, as MINFLU computes them, then each source taken in turn. Lanes
  // without a source of their own repeat the first; their values are never taken.
  auto take_waiting = [&] {
    if (held == 0) return;
    Lanes Z1, DX, DY;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
      const Source& w = waiting[lane < held ? lane : 0];
      Z1[lane] = w.zs;
      DX[lane] = w.dx;
      DY[lane] = w.dy;
    }
    // The values of a source whose status is not 0 are computed with the others' but never stored.
    Geometry<Lanes> g;
    std::array<Lanes, 9> all;
    lanes_values(Z1, DX, DY, zf, e_mudline, rc.ESOL1, ratio, nu, g, all);
    for (std::size_t lane = 0; lane < held; ++lane) {
      const Source& w = waiting[lane];
      take(w, status_of(g.R1[lane], w.zs, zf, e_mudline, rc.ESOL1, ratio, nu, w.dmin), all, lane);
    }
    held = 0;
  };
  auto wait = [&](const Source& s) {
    waiting[held] = s;
    held += 1;
    if (held == waiting.size()) take_waiting();
  };

  for (k = 1; k <= rc.NPH; ++k) {
    if (rc.NEL(k) <= 0) continue;
    std::int32_t pile_entries = 0;
    nearest = kNoDistance;
    for (i = 1; i <= rc.NEL(k) + 1; ++i) {
      if (geo.ZNOD(i, k) - pf.SCOURL(k) < rc.EPS) continue;
      zf = geo.ZNOD(i, k) - soil.ZMUDL;
      const double xf = geo.XNOD(i, k);
      const double yf = geo.YNOD(i, k);
      // held counts the nodes before i that were kept, and i is at most kMaxNodes (ZNOD(i, k) above is
      // checked): the place is inside the array.
      PendingNodes::Node& node = pending.node[static_cast<std::size_t>(pending.held)];
      current = &node.e;
      node.e.J = 0;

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
            wait(Source{zs, dx, dy, dmin, d2, l, encode_source(l, m)});
          }
        }
      }

      for (std::int32_t f = 1; f <= rc.IFRC; ++f) {
        const double zs = std::max(0.0, pf.PFZ(f) - soil.ZMUDL);
        const double dx = xf - pf.PFX(f);
        const double dy = yf - pf.PFY(f);
        wait(Source{zs, dx, dy, dmin_other, dx * dx + dy * dy, 0, f});
      }
      take_waiting();

      node.header = {k, i, node.e.J};
      pending.held += 1;
      pending.bytes += file_bytes_of(node.e.J);
      pile_entries += node.e.J;
      if (pending.bytes >= kGatherBytes) write_pending();
    }
    write_pending();
    checked_write(ctx, "MINDL1", rc.nftab.NF16, "(5X,'PILE ',I2.2,' FINISHED   ELMNTS=',I6,'  DST.MIN=',F11.3)", k,
                  pile_entries, nearest);
  }
  REWIND_DA(ctx, nf11, status);
}

}  // namespace terlan
