#include "terlan/solve/pile_solvers.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

#include "frame/frame_context.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"

namespace terlan {
namespace {

// Error numbers of a non-positive element factor.
constexpr std::int32_t kErrAxialFactor = 1110;
constexpr std::int32_t kErrTorsionFactor = 1210;
constexpr std::int32_t kErrLateralFactorA = 1310;
constexpr std::int32_t kErrLateralFactorB = 1320;

// A softened element carries a hundredth of its stiffness.
constexpr double kSoftening = 100.0;

// The per-element trace lines of all three solvers.
constexpr const char* kTraceLine = "(2I3,1P8E9.2)";

// The lateral end forces of an element, the shears and the moments at both of its ends: what the lateral
// solution writes, and clears below a fixing node.
constexpr std::array<std::int32_t, 8> kLateralEndForces = {
    endforce::kShear1First,  endforce::kShear1Second,  endforce::kShear2First,  endforce::kShear2Second,
    endforce::kMoment1First, endforce::kMoment1Second, endforce::kMoment2First, endforce::kMoment2Second};

// The divisor of element e's stiffnesses: 100 when the element has reached the stress limit of its
// section, except in the first load vector when it has a single increment, where the pile starts elastic.
double softening(const TerlanContext& ctx, std::int32_t e) {
  const RUNCOM& rc = ctx.rc();
  if (rc.LVEC == 1 && rc.NUMINC == 1) return 1.0;
  const double limit = ctx.sectab->SECT(ctx.pilrec->ICRSEL(e), seccol::kYield);
  return (limit >= rc.EPS && limit <= ctx.pilrec->ELSTRS(e)) ? kSoftening : 1.0;
}

// A stiffness of an element divided by its softening; an element that is not softened keeps it as it is,
// which is what the division by 1 gives.
double softened(double stiffness, double red) { return red == 1.0 ? stiffness : stiffness / red; }

// The factor of an element is reported and the solution goes on with it; the run's error flag is not left
// set by a message that does not stop the run.
void report_factor(TerlanContext& ctx, std::int32_t number, std::int32_t IP, std::int32_t e, double factor) {
  ERRMSG(ctx, number, IP, e, factor);
  ctx.rc().IERR = 0;
}

// The terms of the passage of each component through node n.
void node_terms(const TerlanContext& ctx, std::int32_t n, PileTerms::Node& t) {
  const PILREC& r = *ctx.pilrec;
  const double q = ctx.rc().QINC;
  for (std::int32_t k = 1; k <= 6; ++k) {
    PileTerms::Passage& p = t.component(k);
    p.spring = r.SPV1(k, n);
    p.load = r.SPV2(k, n) * q;
    p.given = r.SPV3(k, n) * q;
  }
  t.somom1 = r.SOMOM1(n);
  t.somom2 = r.SOMOM2(n);
}

// The force of component k carried upwards through node n: the element end force at the node less the
// node's special load, plus the force of its special spring; from the pile's terms where given.
double passage(const TerlanContext& ctx, const PileTerms* terms, std::int32_t k, std::int32_t n, double force,
               double displacement) {
  if (terms != nullptr) {
    const PileTerms::Passage& p = terms->node(n).component(k);
    return force - p.load + (displacement - p.given) * p.spring;
  }
  const PILREC& r = *ctx.pilrec;
  const double q = ctx.rc().QINC;
  return force - r.SPV2(k, n) * q + (displacement - r.SPV3(k, n) * q) * r.SPV1(k, n);
}

// The second-order moments of node n that leave the moments 4 and 5 at the node.
double moment_1(const TerlanContext& ctx, const PileTerms* terms, std::int32_t n) {
  return terms != nullptr ? terms->node(n).somom1 : ctx.pilrec->SOMOM1(n);
}
double moment_2(const TerlanContext& ctx, const PileTerms* terms, std::int32_t n) {
  return terms != nullptr ? terms->node(n).somom2 : ctx.pilrec->SOMOM2(n);
}

// The trace unit of the element solutions; 0 when there is no trace.
std::int32_t trace_unit(const TerlanContext& ctx) { return ctx.rc().MISC(11); }

// The unit a march writes its trace on: the trace unit while it is open, else 0 (a unit that is not open
// gets nothing). A line the unit refuses ends the run under the solution's name.
std::int32_t open_trace_unit(const TerlanContext& ctx) {
  const std::int32_t nt = trace_unit(ctx);
  return nt != 0 && ctx.fc.io.is_open(nt) ? nt : 0;
}

// The tip node of the torsional and lateral solutions.
std::int32_t start_node(const TerlanContext& ctx, std::int32_t IP) {
  const std::int32_t ictip = ctx.rc().ICTIP(IP);
  return ictip < 0 ? -ictip : ctx.rc().NEL(IP) + 1;
}

// The terms of element e, whose stiffnesses are divided by `red` (its softening).
void axial_terms(const TerlanContext& ctx, std::int32_t e, double red, PileTerms::Axial& t) {
  const PILREC& r = *ctx.pilrec;
  const double qinc = ctx.rc().QINC;
  t.js = r.ICRSEL(e);
  t.L = r.ELLEN(e);
  t.EA = softened(ctx.sectab->SECT(t.js, seccol::kAxial), red);
  t.k = r.KAXL(e);
  t.s_u = r.SDINC(3, e);
  t.q = r.ELLOAD(3, e) * qinc;
  t.c = 1.0 - t.k * t.L * t.L / (6.0 * t.EA);
  t.ks = t.k * t.s_u;
  t.temperature = r.TEMPEL(e) * qinc * t.L;
}

void torsion_terms(const TerlanContext& ctx, std::int32_t e, double red, PileTerms::Torsion& t) {
  const PILREC& r = *ctx.pilrec;
  const double pi = ctx.rc().PI;
  t.js = r.ICRSEL(e);
  t.L = r.ELLEN(e);
  t.h = t.L / softened(ctx.sectab->SECT(t.js, seccol::kTorsion), red);
  const double D = r.DIAEL(e);
  t.k = r.TORSTF(e);
  t.a = pi * D * D / 6.0;
  t.c = 1.0 - t.k * t.a * t.L * t.h;
  t.area = pi / 4.0 * D * D * t.L;
}

// The lateral terms of element e, with the shear deformation in the 0.375 k L^2 / GA form (exact_shear
// false) or as the exact integral of the shear force over GA / 2.
void lateral_terms(const TerlanContext& ctx, std::int32_t e, double red, bool exact_shear, PileTerms::Lateral& t) {
  const PILREC& r = *ctx.pilrec;
  const SECTAB& sec = *ctx.sectab;
  const double qinc = ctx.rc().QINC;
  const std::int32_t n = e + 1;
  const double c = r.LATCOS(n), s = r.LATSIN(n);
  t.c = c;
  t.s = s;
  t.s_a = r.SDINC(1, n) * c + r.SDINC(2, n) * s;
  t.s_b = r.SDINC(2, n) * c - r.SDINC(1, n) * s;
  t.s_au = r.SDINC(1, e) * c + r.SDINC(2, e) * s;
  t.s_bu = r.SDINC(2, e) * c - r.SDINC(1, e) * s;
  t.q_a = (r.ELLOAD(1, e) * c + r.ELLOAD(2, e) * s) * qinc;
  t.q_b = (r.ELLOAD(2, e) * c - r.ELLOAD(1, e) * s) * qinc;
  t.k_na = r.KLAT1(n);
  t.k_nb = r.KLAT2(n);

  t.js = r.ICRSEL(e);
  const double L = r.ELLEN(e), L2 = L * L, L4 = L2 * L2;
  t.L = L;
  t.L2 = L2;
  const double EI = softened(sec.SECT(t.js, seccol::kBending), red);
  const double GAs = softened(sec.SECT(t.js, seccol::kShear), red);
  t.fb = L / EI;
  const double k_a = r.KLAT1(e), k_b = r.KLAT2(e);
  t.k_a = k_a;
  t.k_b = k_b;
  if (!exact_shear) {
    const double fs = L / GAs;
    const double C_a = k_a * L2 * L * t.fb / 120.0 - 0.375 * k_a * L * fs;
    const double C_b = k_b * L2 * L * t.fb / 120.0 - 0.375 * k_b * L * fs;
    t.fs = fs;
    t.D_a = 1.0 + C_a;
    t.D_b = 1.0 + C_b;
    t.q12_a = t.q_a / 12.0;
    t.q12_b = t.q_b / 12.0;
    t.Cs_a = C_a * t.s_au;
    t.Cs_b = C_b * t.s_bu;
  } else {
    const double GA1 = GAs / 2.0;
    const double Fq = -L4 / (120.0 * EI) + L2 / (6.0 * GA1);
    const double Bq = 11.0 * L4 / (120.0 * EI) + L2 / (3.0 * GA1);
    t.EI = EI;
    t.Eq = L4 / (30.0 * EI) + L2 / (6.0 * GA1);
    t.G3 = L2 * L / (3.0 * EI) + L / GA1;
    t.D_a = 1.0 - k_a * Fq;
    t.D_b = 1.0 - k_b * Fq;
    t.Q4_a = t.q_a * L4 / (8.0 * EI);
    t.Q2_a = t.q_a * L2 / (2.0 * GA1);
    t.Qb_q = (L4 / (8.0 * EI) + L2 / (2.0 * GA1)) * t.q_b;
    t.sk3_a = t.s_au * k_a / 3.0 + t.q_a;
    t.sk3_b = t.s_bu * k_b / 3.0 + t.q_b;
    t.Bsk_a = t.s_au * Bq * k_a;
    t.Bsk_b = Bq * t.s_bu * k_b;
  }
  t.qL2_a = t.q_a * L2 / 6.0;
  t.qL2_b = t.q_b * L2 / 6.0;
}

// A message of a non-positive element factor: made at once, or kept to be made after the solutions that
// run side by side, in the order in which each solution alone makes them.
struct FactorReports {
  struct Report {
    std::int32_t number, e;
    double factor;
  };
  std::array<Report, 2 * kMaxElements> kept;
  std::size_t count = 0;
};
void report(TerlanContext& ctx, FactorReports* later, std::int32_t number, std::int32_t IP, std::int32_t e,
            double factor) {
  if (later == nullptr) {
    report_factor(ctx, number, IP, e, factor);
  } else {
    later->kept.at(later->count++) = FactorReports::Report{number, e, factor};
  }
}
void make_reports(TerlanContext& ctx, std::int32_t IP, const FactorReports& later) {
  for (std::size_t i = 0; i < later.count; ++i) {
    report_factor(ctx, later.kept[i].number, IP, later.kept[i].e, later.kept[i].factor);
  }
}

// The state at the two ends of an element in the lateral solution: the end forces of components 1, 2, 4,
// 5 and the displacements and rotations of the same components, in pile axes.
template <class V>
struct LateralEnd {
  V f1, f2, f4, f5, u1, u2, r4, r5;
};

// One element's lateral transfer from the state at its lower node to the state at its upper node, with the
// shear deformation in the form `exact_shear` chooses. V is double for one solution or a register of
// solutions side by side: each of them takes exactly these operations in this order.
template <class V>
[[gnu::always_inline]] inline LateralEnd<V> lateral_transfer(const PileTerms::Lateral& t, bool exact_shear,
                                                              const LateralEnd<V>& in) {
  const double c = t.c, s = t.s;
  // The lower-node state in the frame of the direction of movement.
  const V u_a = in.u1 * c + in.u2 * s, u_b = in.u2 * c - in.u1 * s;
  const V r_b = in.r5 * c - in.r4 * s, r_a = in.r4 * c + in.r5 * s;
  const V V_a = in.f1 * c + in.f2 * s, V_b = in.f2 * c - in.f1 * s;
  const V M_a = in.f4 * c + in.f5 * s, M_b = in.f5 * c - in.f4 * s;
  const double s_a = t.s_a, s_b = t.s_b, s_au = t.s_au, s_bu = t.s_bu;
  const double q_a = t.q_a, q_b = t.q_b;
  const V p_a = (u_a - s_a) * t.k_na, p_b = (u_b - s_b) * t.k_nb;
  const double L = t.L, L2 = t.L2, fb = t.fb;
  const double k_a = t.k_a, k_b = t.k_b;
  const double D_a = t.D_a, D_b = t.D_b;
  V u_au{}, u_bu{};
  if (!exact_shear) {
    const double fs = t.fs;
    u_au = ((-r_b + (-M_b - L * V_a / 3.0 + (t.q12_a - p_a / 15.0) * L2) * 0.5 * fb) * L + u_a +
            ((p_a / 2.0 - q_a) * L + 2.0 * V_a) * 0.75 * fs + t.Cs_a) /
           D_a;
    u_bu = (((M_a - L * V_b / 3.0 + (t.q12_b - p_b / 15.0) * L2) * 0.5 * fb + r_a) * L + u_b +
            ((p_b / 2.0 - q_b) * L + 2.0 * V_b) * 0.75 * fs + t.Cs_b) /
           D_b;
  } else {
    const double EI = t.EI, Eq = t.Eq, G3 = t.G3;
    u_au = (u_a - L * r_b + t.Q4_a + t.Q2_a - p_a * Eq -
            (M_b + L * V_a - (t.sk3_a - 2.0 * p_a / 3.0) * L2 / 2.0) * L2 / (2.0 * EI) +
            ((p_a - 2.0 * q_a - s_au * k_a) * L / 2.0 + V_a) * G3 + t.Bsk_a) /
           D_a;
    u_bu = (u_b + L * r_a + t.Qb_q - Eq * p_b +
            ((t.sk3_b - 2.0 * p_b / 3.0) * L2 / 2.0 + M_a - L * V_b) * L2 / (2.0 * EI) +
            ((p_b - 2.0 * q_b - s_bu * k_b) * L / 2.0 + V_b) * G3 + t.Bsk_b) /
           D_b;
  }

  // Plane a: translation along the movement, rotation and moment about the perpendicular.
  const V p_au = (u_au - s_au) * k_a;
  const V V_au = V_a + ((p_a + p_au) / 2.0 - q_a) * L;
  const V M_bu = M_b + L * V_a - (q_a - 2.0 * p_a / 3.0 - p_au / 3.0) * L2 / 2.0;
  const V r_bu = r_b + (M_bu - t.qL2_a + (p_a + 3.0 * p_au) * L2 / 24.0 - V_au * L / 2.0) * fb;
  // Plane b: translation perpendicular to the movement.
  const V p_bu = (u_bu - s_bu) * k_b;
  const V V_bu = V_b + ((p_b + p_bu) / 2.0 - q_b) * L;
  const V M_au = M_a - L * V_b + (q_b - 2.0 * p_b / 3.0 - p_bu / 3.0) * L2 / 2.0;
  const V r_au = r_a + (t.qL2_b - (p_b + 3.0 * p_bu) * L2 / 24.0 + V_bu * L / 2.0 + M_au) * fb;

  // Back to pile axes.
  return {V_au * c - V_bu * s, V_au * s + V_bu * c, M_au * c - M_bu * s, M_bu * c + M_au * s,
          u_au * c - u_bu * s, u_au * s + u_bu * c, r_au * c - r_bu * s, r_bu * c + r_au * s};
}

// The lateral solution, with the shear deformation of each element either in the 0.375 k L^2 / GA form
// (exact_shear false) or as the exact integral of its shear force over GA / 2; from the pile's terms or,
// without them, from terms formed at each element. start: the tip and its node; step(e): element e and
// the node above it, from s0 - 1 up to 1; finish: the head values and what lies below the start node.
struct LateralMarch {
  LateralMarch(TerlanContext& c, std::int32_t ip, bool exact, const PileTerms* t, FactorReports* l)
      : ctx(c), IP(ip), exact_shear(exact), terms(t), later(l) {}
  TerlanContext& ctx;
  std::int32_t IP;
  bool exact_shear;
  const PileTerms* terms;
  FactorReports* later;
  PILREC& r = *ctx.pilrec;
  std::int32_t nt = open_trace_unit(ctx);
  double eps = ctx.rc().EPS;
  std::int32_t s0 = 0;
  double f1 = 0.0, f2 = 0.0, f4 = 0.0, f5 = 0.0;
  // The lower-node state: displacements and rotations of components 1, 2, 4, 5.
  double u1 = 0.0, u2 = 0.0, r4 = 0.0, r5 = 0.0;
  PileTerms::Lateral local;

  void start(PileVector& X) {
    const std::int32_t ictip = ctx.rc().ICTIP(IP);
    // Tip: the tip springs couple translation 1 with rotation 5 and translation 2 with rotation 4.
    if (ictip == 1) {
      f1 = X(1);
      f2 = X(2);
      f4 = X(4);
      f5 = X(5);
      for (std::int32_t k = 1; k <= 5; ++k) X(k) = 0.0;
    } else {
      f1 = r.TIPSPR(1) * X(1) + r.TIPSPR(4) * X(5);
      f2 = r.TIPSPR(1) * X(2) + r.TIPSPR(5) * X(4);
      f4 = r.TIPSPR(5) * X(2) + r.TIPSPR(3) * X(4);
      f5 = r.TIPSPR(4) * X(1) + r.TIPSPR(3) * X(5);
    }
    s0 = start_node(ctx, IP);
    u1 = X(1);
    u2 = X(2);
    r4 = X(4);
    r5 = X(5);
    r.DSPNEW(1, s0) = u1;
    r.DSPNEW(2, s0) = u2;
    r.DSPNEW(4, s0) = r4;
    r.DSPNEW(5, s0) = r5;
    // Leaving node n upwards; the second-order node moments leave the moments.
    f1 = passage(ctx, terms, 1, s0, f1, u1);
    f2 = passage(ctx, terms, 2, s0, f2, u2);
    f4 = passage(ctx, terms, 4, s0, f4, r4) - moment_1(ctx, terms, s0);
    f5 = passage(ctx, terms, 5, s0, f5, r5) - moment_2(ctx, terms, s0);
    if (s0 > 1) {
      r.ELFINC(endforce::kShear1Second, s0 - 1) = f1;
      r.ELFINC(endforce::kShear2Second, s0 - 1) = f2;
      r.ELFINC(endforce::kMoment1Second, s0 - 1) = f4;
      r.ELFINC(endforce::kMoment2Second, s0 - 1) = f5;
    }
    if (nt != 0 && s0 > 1) {
      checked_write(ctx, "LATSLV", nt,
                    "(/' PRINT FROM LATSLV * VALUES IN X-LOC-LOC AT ELM BOTTOM'//"
                    "'  I  J   COS      SIN     DX2      DYY2     FX2      FYY2    SOILX2    QX2'/' ')");
    }
  }

  [[gnu::always_inline]] void step(std::int32_t e) {
    if (terms == nullptr) lateral_terms(ctx, e, softening(ctx, e), exact_shear, local);
    const PileTerms::Lateral& t = terms != nullptr ? terms->lateral(e) : local;
    if (nt != 0) {
      const double c = t.c, s = t.s;
      const double u_a = u1 * c + u2 * s, r_b = r5 * c - r4 * s;
      const double V_a = f1 * c + f2 * s, M_b = f5 * c - f4 * s;
      checked_write(ctx, "LATSLV", nt, kTraceLine, e, t.js, c, s, u_a, r_b, V_a, M_b, t.s_a, (u_a - t.s_a) * t.k_na);
    }
    if (t.D_a < eps) report(ctx, later, kErrLateralFactorA, IP, e, t.D_a);
    if (t.D_b < eps) report(ctx, later, kErrLateralFactorB, IP, e, t.D_b);
    const LateralEnd<double> up =
        lateral_transfer(t, exact_shear, LateralEnd<double>{f1, f2, f4, f5, u1, u2, r4, r5});
    f1 = up.f1;
    f2 = up.f2;
    f4 = up.f4;
    f5 = up.f5;
    u1 = up.u1;
    u2 = up.u2;
    r4 = up.r4;
    r5 = up.r5;
    r.ELFINC(endforce::kShear1First, e) = f1;
    r.ELFINC(endforce::kShear2First, e) = f2;
    r.ELFINC(endforce::kMoment1First, e) = f4;
    r.ELFINC(endforce::kMoment2First, e) = f5;
    r.DSPNEW(1, e) = u1;
    r.DSPNEW(2, e) = u2;
    r.DSPNEW(4, e) = r4;
    r.DSPNEW(5, e) = r5;
    r.ELSINC(1, e) = f1 - r.ELFINC(endforce::kShear1Second, e);
    r.ELSINC(2, e) = f2 - r.ELFINC(endforce::kShear2Second, e);

    f1 = passage(ctx, terms, 1, e, f1, u1);
    f2 = passage(ctx, terms, 2, e, f2, u2);
    f4 = passage(ctx, terms, 4, e, f4, r4) - moment_1(ctx, terms, e);
    f5 = passage(ctx, terms, 5, e, f5, r5) - moment_2(ctx, terms, e);
    if (e > 1) {
      r.ELFINC(endforce::kShear1Second, e - 1) = f1;
      r.ELFINC(endforce::kShear2Second, e - 1) = f2;
      r.ELFINC(endforce::kMoment1Second, e - 1) = f4;
      r.ELFINC(endforce::kMoment2Second, e - 1) = f5;
    }
  }

  void finish(PileVector& F, PileVector& U) {
    const std::int32_t nel = ctx.rc().NEL(IP);
    const std::int32_t ictip = ctx.rc().ICTIP(IP);
    F(1) = f1;
    F(2) = f2;
    F(4) = f4;
    F(5) = f5;
    U(1) = r.DSPNEW(1, 1);
    U(2) = r.DSPNEW(2, 1);
    U(4) = r.DSPNEW(4, 1);
    U(5) = r.DSPNEW(5, 1);
    // The force at the start node counts as soil force of the element above it.
    if (s0 > 1) {
      r.ELSINC(1, s0 - 1) += r.ELFINC(endforce::kShear1Second, s0 - 1);
      r.ELSINC(2, s0 - 1) += r.ELFINC(endforce::kShear2Second, s0 - 1);
    }
    if (ictip < 0) {
      const std::int32_t k = -ictip;
      for (std::int32_t e = k; e <= nel; ++e) {
        for (const std::int32_t j : kLateralEndForces) r.ELFINC(j, e) = 0.0;
        r.ELSINC(1, e) = 0.0;
        r.ELSINC(2, e) = 0.0;
      }
      for (std::int32_t n = k + 1; n <= nel + 1; ++n) {
        for (const std::int32_t j : {1, 2, 4, 5}) r.DSPNEW(j, n) = 0.0;
      }
    }
  }
};

void lateral(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U, bool exact_shear,
             const PileTerms* terms) {
  LateralMarch m{ctx, IP, exact_shear, terms, nullptr};
  m.start(X);
  for (std::int32_t e = m.s0 - 1; e >= 1; --e) m.step(e);
  m.finish(F, U);
}

// The axial solution over the whole pile, elements nel down to 1.
struct AxialMarch {
  AxialMarch(TerlanContext& c, std::int32_t ip, const PileTerms* t, FactorReports* l)
      : ctx(c), IP(ip), terms(t), later(l) {}
  TerlanContext& ctx;
  std::int32_t IP;
  const PileTerms* terms;
  FactorReports* later;
  PILREC& r = *ctx.pilrec;
  std::int32_t nt = open_trace_unit(ctx);
  double eps = ctx.rc().EPS;
  double z = 0.0, N = 0.0;
  double f = 0.0;  // spring force per length at the lower node
  PileTerms::Axial local;

  void start(double& X3) {
    const std::int32_t nel = ctx.rc().NEL(IP);
    const std::int32_t ictip = ctx.rc().ICTIP(IP);
    const std::int32_t tip = nel + 1;
    const double s = r.SDINC(3, tip);
    z = X3;
    if (ictip == 3) {
      N = r.TIPSPR(2) * z;
    } else if (ictip == 1) {
      z = 0.0;
      N = X3;
      X3 = 0.0;
    } else {
      N = r.TIPSPR(2) * (z - s);
    }
    r.DSPNEW(3, tip) = z;
    N = passage(ctx, terms, 3, tip, N, z);
    r.ELFINC(endforce::kAxialSecond, nel) = N;
    f = r.KAXL(tip) * (z - s);
    if (nt != 0) {
      checked_write(ctx, "AXSLV", nt,
                    "(/' PRINT FROM AXSLV'//"
                    "'  I  J    C1      C2       EA       DIV      C4      DSPINC    TAU1    FORCE'/' ')");
    }
  }

  [[gnu::always_inline]] void step(std::int32_t e) {
    if (terms == nullptr) axial_terms(ctx, e, softening(ctx, e), local);
    const PileTerms::Axial& t = terms != nullptr ? terms->axial(e) : local;
    const double L = t.L;
    const double EA = t.EA;

    const double C1 = (f - t.q) * L / 2.0;
    const double C2 = (t.ks + f) * L / 6.0;
    const double c = t.c;
    if (c <= eps) report(ctx, later, kErrAxialFactor, IP, e, c);
    const double C4 = (C1 - C2 + N) * L / EA - t.temperature;
    const double z_u = (z + C4) / c;
    r.DSPNEW(3, e) = z_u;
    const double f_u = t.k * (z_u - t.s_u);
    const double N_u = 2.0 * C1 + N + (f_u - f) * L / 2.0;
    r.ELFINC(endforce::kAxialFirst, e) = N_u;
    r.ELSINC(3, e) = N_u - N;
    N = passage(ctx, terms, 3, e, N_u, z_u);
    if (e > 1) r.ELFINC(endforce::kAxialSecond, e - 1) = N;
    z = z_u;
    f = f_u;
    if (nt != 0) checked_write(ctx, "AXSLV", nt, kTraceLine, e, t.js, C1, C2, EA, c, C4, z_u, f_u, N);
  }

  void finish(double& F3, double& U3) {
    const std::int32_t nel = ctx.rc().NEL(IP);
    F3 = N;
    U3 = r.DSPNEW(3, 1);
    // The tip force counts as soil force of the last element.
    if (ctx.rc().ICTIP(IP) < 1) r.ELSINC(3, nel) += r.ELFINC(endforce::kAxialSecond, nel);
  }
};

void axial(TerlanContext& ctx, std::int32_t IP, double& X3, double& F3, double& U3, const PileTerms* terms) {
  AxialMarch m{ctx, IP, terms, nullptr};
  m.start(X3);
  for (std::int32_t e = ctx.rc().NEL(IP); e >= 1; --e) m.step(e);
  m.finish(F3, U3);
}

// The torsional solution, elements s0 - 1 up to 1.
struct TorsionMarch {
  TorsionMarch(TerlanContext& c, std::int32_t ip, const PileTerms* t, FactorReports* l)
      : ctx(c), IP(ip), terms(t), later(l) {}
  TerlanContext& ctx;
  std::int32_t IP;
  const PileTerms* terms;
  FactorReports* later;
  PILREC& r = *ctx.pilrec;
  std::int32_t nt = open_trace_unit(ctx);
  double eps = ctx.rc().EPS;
  std::int32_t s0 = 0;
  double t = 0.0, T0 = 0.0;
  double m = 0.0;  // shear stress at the lower node
  PileTerms::Torsion local;

  void start(double X6) {
    s0 = start_node(ctx, IP);
    t = X6;
    double T = r.TIPSPR(6) * t;
    if (ctx.rc().ICTIP(IP) == 1) {
      T = X6;
      t = 0.0;
    }
    r.DSPNEW(6, s0) = t;
    T0 = T;
    if (s0 > 1) {
      T0 = passage(ctx, terms, 6, s0, T, t);
      r.ELFINC(endforce::kTorsionSecond, s0 - 1) = T0;
      m = 2.0 * t * r.TORSTF(s0);
      if (nt != 0) {
        checked_write(ctx, "TORSLV", nt,
                      "(/' PRINT FROM TORSLV'//"
                      "'  I  J   H(I)     HGI      C1       DIV     ROT     TAU1       T1      T2'/' ')");
      }
    }
  }

  [[gnu::always_inline]] void step(std::int32_t e) {
    if (terms == nullptr) torsion_terms(ctx, e, softening(ctx, e), local);
    const PileTerms::Torsion& te = terms != nullptr ? terms->torsion(e) : local;
    const double L = te.L;
    const double h = te.h;
    const double a = te.a;
    const double c = te.c;
    if (c <= eps) report(ctx, later, kErrTorsionFactor, IP, e, c);
    const double t_u = ((a * m * L + T0) * h + t) / c;
    const double m_u = 2.0 * t_u * te.k;
    const double T_u = te.area * (m + m_u) + T0;
    r.DSPNEW(6, e) = t_u;
    r.ELFINC(endforce::kTorsionFirst, e) = T_u;
    if (nt != 0) checked_write(ctx, "TORSLV", nt, kTraceLine, e, te.js, L, h, a, c, t_u, m_u, T_u, T0);
    T0 = passage(ctx, terms, 6, e, T_u, t_u);
    if (e > 1) r.ELFINC(endforce::kTorsionSecond, e - 1) = T0;
    m = m_u;
    t = t_u;
  }

  void finish(double& F6, double& U6) {
    const std::int32_t nel = ctx.rc().NEL(IP);
    const std::int32_t ictip = ctx.rc().ICTIP(IP);
    F6 = T0;
    U6 = r.DSPNEW(6, 1);
    if (ictip < 0) {
      const std::int32_t k = -ictip;
      for (std::int32_t n = k + 1; n <= nel + 1; ++n) r.DSPNEW(6, n) = 0.0;
      for (std::int32_t e = k; e <= nel; ++e) {
        r.ELFINC(endforce::kTorsionFirst, e) = 0.0;
        r.ELFINC(endforce::kTorsionSecond, e) = 0.0;
      }
    }
  }
};

void torsion(TerlanContext& ctx, std::int32_t IP, double& X6, double& F6, double& U6, const PileTerms* terms) {
  TorsionMarch m{ctx, IP, terms, nullptr};
  m.start(X6);
  for (std::int32_t e = m.s0 - 1; e >= 1; --e) m.step(e);
  m.finish(F6, U6);
}

// Two solutions in one register: each lane is worked with the operations of its own solution, which the
// processor makes lane by lane with the rounding of single values.
using Lanes = double __attribute__((vector_size(16)));
constexpr std::size_t kLanes = 2;

template <class T>
T passage_of(const PileTerms::Node& t, std::int32_t k, T force, T displacement) {
  const PileTerms::Passage& p = t.component(k);
  return force - p.load + (displacement - p.given) * p.spring;
}

// The lateral solutions of pile IP from N sets of tip values side by side, two to a register (the last
// register of an odd count works the last solution twice), each with the operations of `lateral` in the
// same order; the record takes the values of the last. The terms are quiet: nothing is printed.
template <std::size_t N>
void lateral_side_by_side(TerlanContext& ctx, std::int32_t IP, std::span<PileVector, N> X, std::span<PileVector, N> F,
                          std::span<PileVector, N> U, bool exact_shear, const PileTerms& terms) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  constexpr std::size_t G = (N + kLanes - 1) / kLanes;
  // The last solution: register and lane.
  constexpr std::size_t lg = (N - 1) / kLanes, ll = (N - 1) % kLanes;

  std::array<Lanes, G> f1, f2, f4, f5, u1, u2, r4, r5;
  for (std::size_t i = 0; i < G * kLanes; ++i) {
    const std::size_t j = std::min(i, N - 1);
    const std::size_t g = i / kLanes, l = i % kLanes;
    const PileVector& x = X[j];
    if (ictip == 1) {
      f1[g][l] = x(1);
      f2[g][l] = x(2);
      f4[g][l] = x(4);
      f5[g][l] = x(5);
    } else {
      f1[g][l] = r.TIPSPR(1) * x(1) + r.TIPSPR(4) * x(5);
      f2[g][l] = r.TIPSPR(1) * x(2) + r.TIPSPR(5) * x(4);
      f4[g][l] = r.TIPSPR(5) * x(2) + r.TIPSPR(3) * x(4);
      f5[g][l] = r.TIPSPR(4) * x(1) + r.TIPSPR(3) * x(5);
    }
    const bool fixed = ictip == 1;
    u1[g][l] = fixed ? 0.0 : x(1);
    u2[g][l] = fixed ? 0.0 : x(2);
    r4[g][l] = fixed ? 0.0 : x(4);
    r5[g][l] = fixed ? 0.0 : x(5);
  }
  if (ictip == 1) {
    for (std::size_t j = 0; j < N; ++j) {
      for (std::int32_t k = 1; k <= 5; ++k) X[j](k) = 0.0;
    }
  }
  const std::int32_t s0 = start_node(ctx, IP);
  r.DSPNEW(1, s0) = u1[lg][ll];
  r.DSPNEW(2, s0) = u2[lg][ll];
  r.DSPNEW(4, s0) = r4[lg][ll];
  r.DSPNEW(5, s0) = r5[lg][ll];
  {
    const PileTerms::Node& nd = terms.node(s0);
    for (std::size_t g = 0; g < G; ++g) {
      f1[g] = passage_of(nd, 1, f1[g], u1[g]);
      f2[g] = passage_of(nd, 2, f2[g], u2[g]);
      f4[g] = passage_of(nd, 4, f4[g], r4[g]) - nd.somom1;
      f5[g] = passage_of(nd, 5, f5[g], r5[g]) - nd.somom2;
    }
    if (s0 > 1) {
      r.ELFINC(endforce::kShear1Second, s0 - 1) = f1[lg][ll];
      r.ELFINC(endforce::kShear2Second, s0 - 1) = f2[lg][ll];
      r.ELFINC(endforce::kMoment1Second, s0 - 1) = f4[lg][ll];
      r.ELFINC(endforce::kMoment2Second, s0 - 1) = f5[lg][ll];
    }
  }

  std::array<Lanes, G> e1, e2, e4, e5, d1, d2;  // the element's upper end forces and soil forces
  for (std::int32_t e = s0 - 1; e >= 1; --e) {
    const PileTerms::Lateral& t = terms.lateral(e);
    for (std::size_t g = 0; g < G; ++g) {
      const LateralEnd<Lanes> up =
          lateral_transfer(t, exact_shear, LateralEnd<Lanes>{f1[g], f2[g], f4[g], f5[g], u1[g], u2[g], r4[g], r5[g]});
      e1[g] = up.f1;
      e2[g] = up.f2;
      e4[g] = up.f4;
      e5[g] = up.f5;
      u1[g] = up.u1;
      u2[g] = up.u2;
      r4[g] = up.r4;
      r5[g] = up.r5;
      // f1, f2 still hold the forces that left the node below: the second-end shears of element e.
      d1[g] = e1[g] - f1[g];
      d2[g] = e2[g] - f2[g];
    }
    const PileTerms::Node& nd = terms.node(e);
    for (std::size_t g = 0; g < G; ++g) {
      f1[g] = passage_of(nd, 1, e1[g], u1[g]);
      f2[g] = passage_of(nd, 2, e2[g], u2[g]);
      f4[g] = passage_of(nd, 4, e4[g], r4[g]) - nd.somom1;
      f5[g] = passage_of(nd, 5, e5[g], r5[g]) - nd.somom2;
    }
    r.ELFINC(endforce::kShear1First, e) = e1[lg][ll];
    r.ELFINC(endforce::kShear2First, e) = e2[lg][ll];
    r.ELFINC(endforce::kMoment1First, e) = e4[lg][ll];
    r.ELFINC(endforce::kMoment2First, e) = e5[lg][ll];
    r.DSPNEW(1, e) = u1[lg][ll];
    r.DSPNEW(2, e) = u2[lg][ll];
    r.DSPNEW(4, e) = r4[lg][ll];
    r.DSPNEW(5, e) = r5[lg][ll];
    r.ELSINC(1, e) = d1[lg][ll];
    r.ELSINC(2, e) = d2[lg][ll];
    if (e > 1) {
      r.ELFINC(endforce::kShear1Second, e - 1) = f1[lg][ll];
      r.ELFINC(endforce::kShear2Second, e - 1) = f2[lg][ll];
      r.ELFINC(endforce::kMoment1Second, e - 1) = f4[lg][ll];
      r.ELFINC(endforce::kMoment2Second, e - 1) = f5[lg][ll];
    }
  }

  for (std::size_t j = 0; j < N; ++j) {
    const std::size_t g = j / kLanes, l = j % kLanes;
    F[j](1) = f1[g][l];
    F[j](2) = f2[g][l];
    F[j](4) = f4[g][l];
    F[j](5) = f5[g][l];
    U[j](1) = u1[g][l];
    U[j](2) = u2[g][l];
    U[j](4) = r4[g][l];
    U[j](5) = r5[g][l];
  }
  if (s0 > 1) {
    r.ELSINC(1, s0 - 1) += r.ELFINC(endforce::kShear1Second, s0 - 1);
    r.ELSINC(2, s0 - 1) += r.ELFINC(endforce::kShear2Second, s0 - 1);
  }
  if (ictip < 0) {
    const std::int32_t k = -ictip;
    for (std::int32_t e = k; e <= nel; ++e) {
      for (const std::int32_t j : kLateralEndForces) r.ELFINC(j, e) = 0.0;
      r.ELSINC(1, e) = 0.0;
      r.ELSINC(2, e) = 0.0;
    }
    for (std::int32_t n = k + 1; n <= nel + 1; ++n) {
      for (const std::int32_t j : {1, 2, 4, 5}) r.DSPNEW(j, n) = 0.0;
    }
  }
}

// The axial solutions of pile IP from two tip values side by side, in the two lanes of a register, each as
// `axial` makes it; the record takes the values of the second. The terms are quiet.
void axial_side_by_side(TerlanContext& ctx, std::int32_t IP, std::span<double, kLanes> X3,
                        std::span<double, kLanes> F3, std::span<double, kLanes> U3, const PileTerms& terms) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  const std::int32_t tip = nel + 1;
  constexpr std::size_t last = kLanes - 1;

  const double s = r.SDINC(3, tip);
  Lanes z{X3[0], X3[1]}, force;
  if (ictip == 3) {
    force = r.TIPSPR(2) * z;
  } else if (ictip == 1) {
    force = z;
    z = Lanes{0.0, 0.0};
    X3[0] = 0.0;
    X3[1] = 0.0;
  } else {
    force = r.TIPSPR(2) * (z - s);
  }
  force = passage_of(terms.node(tip), 3, force, z);
  Lanes f = r.KAXL(tip) * (z - s);
  r.DSPNEW(3, tip) = z[last];
  r.ELFINC(endforce::kAxialSecond, nel) = force[last];

  for (std::int32_t e = nel; e >= 1; --e) {
    const PileTerms::Axial& t = terms.axial(e);
    const double L = t.L;
    const double EA = t.EA;
    const double c = t.c;
    const Lanes C1 = (f - t.q) * L / 2.0;
    const Lanes C2 = (t.ks + f) * L / 6.0;
    const Lanes C4 = (C1 - C2 + force) * L / EA - t.temperature;
    const Lanes z_u = (z + C4) / c;
    const Lanes f_u = t.k * (z_u - t.s_u);
    const Lanes N_u = 2.0 * C1 + force + (f_u - f) * L / 2.0;
    r.DSPNEW(3, e) = z_u[last];
    r.ELFINC(endforce::kAxialFirst, e) = N_u[last];
    r.ELSINC(3, e) = N_u[last] - force[last];
    force = passage_of(terms.node(e), 3, N_u, z_u);
    if (e > 1) r.ELFINC(endforce::kAxialSecond, e - 1) = force[last];
    z = z_u;
    f = f_u;
  }

  for (std::size_t j = 0; j < kLanes; ++j) {
    F3[j] = force[j];
    U3[j] = z[j];
  }
  if (ictip < 1) r.ELSINC(3, nel) += r.ELFINC(endforce::kAxialSecond, nel);
}

// The torsional solutions of pile IP from two tip values side by side, in the two lanes of a register, each
// as `torsion` makes it; the record takes the values of the second. The terms are quiet.
void torsion_side_by_side(TerlanContext& ctx, std::int32_t IP, std::span<const double, kLanes> X6,
                          std::span<double, kLanes> F6, std::span<double, kLanes> U6, const PileTerms& terms) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  constexpr std::size_t last = kLanes - 1;

  const std::int32_t s0 = start_node(ctx, IP);
  Lanes t{X6[0], X6[1]};
  Lanes T0 = r.TIPSPR(6) * t;
  if (ictip == 1) {
    T0 = t;
    t = Lanes{0.0, 0.0};
  }
  r.DSPNEW(6, s0) = t[last];
  if (s0 > 1) {
    T0 = passage_of(terms.node(s0), 6, T0, t);
    Lanes m = 2.0 * t * r.TORSTF(s0);
    r.ELFINC(endforce::kTorsionSecond, s0 - 1) = T0[last];
    for (std::int32_t e = s0 - 1; e >= 1; --e) {
      const PileTerms::Torsion& te = terms.torsion(e);
      const double L = te.L, h = te.h, a = te.a, c = te.c;
      const Lanes t_u = ((a * m * L + T0) * h + t) / c;
      const Lanes m_u = 2.0 * t_u * te.k;
      const Lanes T_u = te.area * (m + m_u) + T0;
      T0 = passage_of(terms.node(e), 6, T_u, t_u);
      m = m_u;
      t = t_u;
      r.DSPNEW(6, e) = t[last];
      r.ELFINC(endforce::kTorsionFirst, e) = T_u[last];
      if (e > 1) r.ELFINC(endforce::kTorsionSecond, e - 1) = T0[last];
    }
  }

  for (std::size_t j = 0; j < kLanes; ++j) {
    F6[j] = T0[j];
    U6[j] = t[j];
  }
  if (ictip < 0) {
    const std::int32_t k = -ictip;
    for (std::int32_t n = k + 1; n <= nel + 1; ++n) r.DSPNEW(6, n) = 0.0;
    for (std::int32_t e = k; e <= nel; ++e) {
      r.ELFINC(endforce::kTorsionFirst, e) = 0.0;
      r.ELFINC(endforce::kTorsionSecond, e) = 0.0;
    }
  }
}

}  // namespace

void form_pile_terms(const TerlanContext& ctx, std::int32_t IP, bool exact_shear, PileTerms& terms) {
  const std::int32_t nel = ctx.rc().NEL(IP);
  const std::int32_t s0 = start_node(ctx, IP);
  terms.pile = IP;
  terms.exact_shear = exact_shear;
  for (std::int32_t n = 1; n <= nel + 1; ++n) node_terms(ctx, n, terms.node(n));
  // The solutions print nothing without a trace unit when no element factor is reported.
  const double eps = ctx.rc().EPS;
  bool quiet = trace_unit(ctx) == 0;
  for (std::int32_t e = 1; e <= nel; ++e) {
    const double red = softening(ctx, e);
    PileTerms::Axial& a = terms.axial(e);
    axial_terms(ctx, e, red, a);
    quiet = quiet && !(a.c <= eps);
    if (e >= s0) continue;
    PileTerms::Torsion& t = terms.torsion(e);
    torsion_terms(ctx, e, red, t);
    PileTerms::Lateral& l = terms.lateral(e);
    lateral_terms(ctx, e, red, exact_shear, l);
    quiet = quiet && !(t.c <= eps) && !(l.D_a < eps) && !(l.D_b < eps);
  }
  terms.quiet = quiet;
}

void axial_solutions(TerlanContext& ctx, std::int32_t IP, std::span<double, 2> X3, std::span<double, 2> F3,
                     std::span<double, 2> U3, const PileTerms& terms) {
  assert(terms.pile == IP);
  if (!terms.quiet) {
    for (std::size_t j = 0; j < 2; ++j) axial(ctx, IP, X3[j], F3[j], U3[j], &terms);
    return;
  }
  axial_side_by_side(ctx, IP, X3, F3, U3, terms);
}

void torsion_solutions(TerlanContext& ctx, std::int32_t IP, std::span<double, 2> X6, std::span<double, 2> F6,
                       std::span<double, 2> U6, const PileTerms& terms) {
  assert(terms.pile == IP);
  if (!terms.quiet) {
    for (std::size_t j = 0; j < 2; ++j) torsion(ctx, IP, X6[j], F6[j], U6[j], &terms);
    return;
  }
  torsion_side_by_side(ctx, IP, std::span<const double, 2>(X6), F6, U6, terms);
}

void lateral_solutions(TerlanContext& ctx, std::int32_t IP, std::span<PileVector, kLateralSolutions> X,
                       std::span<PileVector, kLateralSolutions> F, std::span<PileVector, kLateralSolutions> U,
                       const PileTerms& terms) {
  assert(terms.pile == IP);
  if (!terms.quiet) {
    for (std::size_t j = 0; j < kLateralSolutions; ++j) lateral(ctx, IP, X[j], F[j], U[j], terms.exact_shear, &terms);
    return;
  }
  lateral_side_by_side<kLateralSolutions>(ctx, IP, X, F, U, terms.exact_shear, terms);
}

void AXSLV(TerlanContext& ctx, std::int32_t IP, double& X3, double& F3, double& U3) {
  axial(ctx, IP, X3, F3, U3, nullptr);
}

void TORSLV(TerlanContext& ctx, std::int32_t IP, double& X6, double& F6, double& U6) {
  torsion(ctx, IP, X6, F6, U6, nullptr);
}

void pile_solution(TerlanContext& ctx, std::int32_t IP, bool exact_shear, double& X3, double& F3, double& U3,
                   double& X6, double& F6, double& U6, PileVector& X, PileVector& F, PileVector& U) {
  if (trace_unit(ctx) != 0) {
    axial(ctx, IP, X3, F3, U3, nullptr);
    torsion(ctx, IP, X6, F6, U6, nullptr);
    lateral(ctx, IP, X, F, U, exact_shear, nullptr);
    return;
  }
  // The three solutions share no value of the record: each reads and writes components of its own.
  FactorReports axial_reports, torsion_reports, lateral_reports;
  AxialMarch a(ctx, IP, nullptr, &axial_reports);
  TorsionMarch t(ctx, IP, nullptr, &torsion_reports);
  LateralMarch l(ctx, IP, exact_shear, nullptr, &lateral_reports);
  a.start(X3);
  t.start(X6);
  l.start(X);
  for (std::int32_t e = ctx.rc().NEL(IP); e >= 1; --e) {
    a.step(e);
    if (e < l.s0) {
      t.step(e);
      l.step(e);
    }
  }
  a.finish(F3, U3);
  t.finish(F6, U6);
  l.finish(F, U);
  make_reports(ctx, IP, axial_reports);
  make_reports(ctx, IP, torsion_reports);
  make_reports(ctx, IP, lateral_reports);
}

void LATSLV(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U) {
  lateral(ctx, IP, X, F, U, false, nullptr);
}

void LATSLV_NEW(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U) {
  lateral(ctx, IP, X, F, U, true, nullptr);
}

void lateral_solution(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U,
                      const PileTerms& terms) {
  assert(terms.pile == IP);
  lateral(ctx, IP, X, F, U, terms.exact_shear, &terms);
}

}  // namespace terlan
