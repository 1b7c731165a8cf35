#include "terlan/solve/pile_solvers.hpp"

#include <array>
#include <cstdint>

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

// The divisor of element e's stiffnesses: 100 when the element has reached the stress limit of its
// section, except in the first load vector when it has a single increment, where the pile starts elastic.
double softening(const TerlanContext& ctx, std::int32_t e) {
  const RUNCOM& rc = ctx.rc();
  if (rc.LVEC == 1 && rc.NUMINC == 1) return 1.0;
  const double limit = ctx.sectab->SECT(ctx.pilrec->ICRSEL(e), 12);
  return (limit >= rc.EPS && limit <= ctx.pilrec->ELSTRS(e)) ? kSoftening : 1.0;
}

// The factor of an element is reported and the solution goes on with it; the run's error flag is not left
// set by a message that does not stop the run.
void report_factor(TerlanContext& ctx, std::int32_t number, std::int32_t IP, std::int32_t e, double factor) {
  ERRMSG(ctx, number, IP, e, factor);
  ctx.rc().IERR = 0;
}

// The force of component k carried upwards through node n: the element end force at the node less the
// node's special load, plus the force of its special spring.
double passage(const TerlanContext& ctx, std::int32_t k, std::int32_t n, double force, double displacement) {
  const PILREC& r = *ctx.pilrec;
  const double q = ctx.rc().QINC;
  return force - r.SPV2(k, n) * q + (displacement - r.SPV3(k, n) * q) * r.SPV1(k, n);
}

// The trace unit of the element solutions; 0 when there is no trace.
std::int32_t trace_unit(const TerlanContext& ctx) { return ctx.rc().MISC(11); }

// The tip node of the torsional and lateral solutions.
std::int32_t start_node(const TerlanContext& ctx, std::int32_t IP) {
  const std::int32_t ictip = ctx.rc().ICTIP(IP);
  return ictip < 0 ? -ictip : ctx.rc().NEL(IP) + 1;
}

// The lateral solution, with the shear deformation of each element either in the 0.375 k L^2 / GA form
// (exact_shear false) or as the exact integral of its shear force over GA / 2.
void lateral(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U, bool exact_shear) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const SECTAB& sec = *ctx.sectab;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  const double qinc = rc.QINC;
  const std::int32_t nt = trace_unit(ctx);

  // Tip: the tip springs couple translation 1 with rotation 5 and translation 2 with rotation 4.
  double f1 = 0.0, f2 = 0.0, f4 = 0.0, f5 = 0.0;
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
  const std::int32_t s0 = start_node(ctx, IP);
  r.DSPNEW(1, s0) = X(1);
  r.DSPNEW(2, s0) = X(2);
  r.DSPNEW(4, s0) = X(4);
  r.DSPNEW(5, s0) = X(5);

  // Leaving node n upwards; the second-order node moments leave the moments.
  const auto pass = [&](std::int32_t n) {
    f1 = passage(ctx, 1, n, f1, r.DSPNEW(1, n));
    f2 = passage(ctx, 2, n, f2, r.DSPNEW(2, n));
    f4 = passage(ctx, 4, n, f4, r.DSPNEW(4, n)) - r.SOMOM1(n);
    f5 = passage(ctx, 5, n, f5, r.DSPNEW(5, n)) - r.SOMOM2(n);
    if (n > 1) {
      r.ELFINC(2, n - 1) = f1;
      r.ELFINC(4, n - 1) = f2;
      r.ELFINC(8, n - 1) = f4;
      r.ELFINC(10, n - 1) = f5;
    }
  };
  pass(s0);

  if (nt != 0 && s0 > 1) {
    ctx.fc.io.write(nt,
                    "(/' PRINT FROM LATSLV * VALUES IN X-LOC-LOC AT ELM BOTTOM'//"
                    "'  I  J   COS      SIN     DX2      DYY2     FX2      FYY2    SOILX2    QX2'/' ')");
  }

  for (std::int32_t e = s0 - 1; e >= 1; --e) {
    const std::int32_t n = e + 1;
    const double c = r.LATCOS(n), s = r.LATSIN(n);
    // The lower-node state in the frame of the direction of movement.
    const double u1 = r.DSPNEW(1, n), u2 = r.DSPNEW(2, n), r4 = r.DSPNEW(4, n), r5 = r.DSPNEW(5, n);
    const double u_a = u1 * c + u2 * s, u_b = u2 * c - u1 * s;
    const double r_b = r5 * c - r4 * s, r_a = r4 * c + r5 * s;
    const double V_a = f1 * c + f2 * s, V_b = f2 * c - f1 * s;
    const double M_a = f4 * c + f5 * s, M_b = f5 * c - f4 * s;
    const double s_a = r.SDINC(1, n) * c + r.SDINC(2, n) * s, s_b = r.SDINC(2, n) * c - r.SDINC(1, n) * s;
    const double s_au = r.SDINC(1, e) * c + r.SDINC(2, e) * s, s_bu = r.SDINC(2, e) * c - r.SDINC(1, e) * s;
    const double q_a = (r.ELLOAD(1, e) * c + r.ELLOAD(2, e) * s) * qinc;
    const double q_b = (r.ELLOAD(2, e) * c - r.ELLOAD(1, e) * s) * qinc;
    const double p_a = (u_a - s_a) * r.KLAT1(n), p_b = (u_b - s_b) * r.KLAT2(n);

    const std::int32_t js = r.ICRSEL(e);
    const double L = r.ELLEN(e), L2 = L * L, L4 = L2 * L2;
    const double red = softening(ctx, e);
    const double EI = sec.SECT(js, 7) / red;
    const double GAs = sec.SECT(js, 6) / red;
    const double fb = L / EI;
    const double k_a = r.KLAT1(e), k_b = r.KLAT2(e);

    if (nt != 0) ctx.fc.io.write(nt, kTraceLine, e, js, c, s, u_a, r_b, V_a, M_b, s_a, p_a);

    double u_au = 0.0, u_bu = 0.0;
    if (!exact_shear) {
      const double fs = L / GAs;
      const double C_a = k_a * L2 * L * fb / 120.0 - 0.375 * k_a * L * fs;
      const double C_b = k_b * L2 * L * fb / 120.0 - 0.375 * k_b * L * fs;
      const double D_a = 1.0 + C_a, D_b = 1.0 + C_b;
      if (D_a < rc.EPS) report_factor(ctx, kErrLateralFactorA, IP, e, D_a);
      if (D_b < rc.EPS) report_factor(ctx, kErrLateralFactorB, IP, e, D_b);
      u_au = ((-r_b + (-M_b - L * V_a / 3.0 + (q_a / 12.0 - p_a / 15.0) * L2) * 0.5 * fb) * L + u_a +
              ((p_a / 2.0 - q_a) * L + 2.0 * V_a) * 0.75 * fs + C_a * s_au) /
             D_a;
      u_bu = (((M_a - L * V_b / 3.0 + (q_b / 12.0 - p_b / 15.0) * L2) * 0.5 * fb + r_a) * L + u_b +
              ((p_b / 2.0 - q_b) * L + 2.0 * V_b) * 0.75 * fs + C_b * s_bu) /
             D_b;
    } else {
      const double GA1 = GAs / 2.0;
      const double Fq = -L4 / (120.0 * EI) + L2 / (6.0 * GA1);
      const double Eq = L4 / (30.0 * EI) + L2 / (6.0 * GA1);
      const double Bq = 11.0 * L4 / (120.0 * EI) + L2 / (3.0 * GA1);
      const double G3 = L2 * L / (3.0 * EI) + L / GA1;
      const double D_a = 1.0 - k_a * Fq, D_b = 1.0 - k_b * Fq;
      if (D_a < rc.EPS) report_factor(ctx, kErrLateralFactorA, IP, e, D_a);
      if (D_b < rc.EPS) report_factor(ctx, kErrLateralFactorB, IP, e, D_b);
      u_au = (u_a - L * r_b + q_a * L4 / (8.0 * EI) + q_a * L2 / (2.0 * GA1) - p_a * Eq -
              (M_b + L * V_a - (s_au * k_a / 3.0 + q_a - 2.0 * p_a / 3.0) * L2 / 2.0) * L2 / (2.0 * EI) +
              ((p_a - 2.0 * q_a - s_au * k_a) * L / 2.0 + V_a) * G3 + s_au * Bq * k_a) /
             D_a;
      u_bu = (u_b + L * r_a + (L4 / (8.0 * EI) + L2 / (2.0 * GA1)) * q_b - Eq * p_b +
              ((s_bu * k_b / 3.0 + q_b - 2.0 * p_b / 3.0) * L2 / 2.0 + M_a - L * V_b) * L2 / (2.0 * EI) +
              ((p_b - 2.0 * q_b - s_bu * k_b) * L / 2.0 + V_b) * G3 + Bq * s_bu * k_b) /
             D_b;
    }

    // Plane a: translation along the movement, rotation and moment about the perpendicular.
    const double p_au = (u_au - s_au) * k_a;
    const double V_au = V_a + ((p_a + p_au) / 2.0 - q_a) * L;
    const double M_bu = M_b + L * V_a - (q_a - 2.0 * p_a / 3.0 - p_au / 3.0) * L2 / 2.0;
    const double r_bu = r_b + (M_bu - q_a * L2 / 6.0 + (p_a + 3.0 * p_au) * L2 / 24.0 - V_au * L / 2.0) * fb;
    // Plane b: translation perpendicular to the movement.
    const double p_bu = (u_bu - s_bu) * k_b;
    const double V_bu = V_b + ((p_b + p_bu) / 2.0 - q_b) * L;
    const double M_au = M_a - L * V_b + (q_b - 2.0 * p_b / 3.0 - p_bu / 3.0) * L2 / 2.0;
    const double r_au = r_a + (q_b * L2 / 6.0 - (p_b + 3.0 * p_bu) * L2 / 24.0 + V_bu * L / 2.0 + M_au) * fb;

    // Back to pile axes.
    f1 = V_au * c - V_bu * s;
    f2 = V_au * s + V_bu * c;
    f4 = M_au * c - M_bu * s;
    f5 = M_bu * c + M_au * s;
    r.ELFINC(1, e) = f1;
    r.ELFINC(3, e) = f2;
    r.ELFINC(7, e) = f4;
    r.ELFINC(9, e) = f5;
    r.DSPNEW(1, e) = u_au * c - u_bu * s;
    r.DSPNEW(2, e) = u_au * s + u_bu * c;
    r.DSPNEW(4, e) = r_au * c - r_bu * s;
    r.DSPNEW(5, e) = r_bu * c + r_au * s;
    r.ELSINC(1, e) = r.ELFINC(1, e) - r.ELFINC(2, e);
    r.ELSINC(2, e) = r.ELFINC(3, e) - r.ELFINC(4, e);
    pass(e);
  }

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
    r.ELSINC(1, s0 - 1) += r.ELFINC(2, s0 - 1);
    r.ELSINC(2, s0 - 1) += r.ELFINC(4, s0 - 1);
  }

  if (ictip < 0) {
    const std::int32_t k = -ictip;
    for (std::int32_t e = k; e <= nel; ++e) {
      for (const std::int32_t j : {1, 2, 3, 4, 7, 8, 9, 10}) r.ELFINC(j, e) = 0.0;
      r.ELSINC(1, e) = 0.0;
      r.ELSINC(2, e) = 0.0;
    }
    for (std::int32_t n = k + 1; n <= nel + 1; ++n) {
      for (const std::int32_t j : {1, 2, 4, 5}) r.DSPNEW(j, n) = 0.0;
    }
  }
}

}  // namespace

void AXSLV(TerlanContext& ctx, std::int32_t IP, double& X3, double& F3, double& U3) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const SECTAB& sec = *ctx.sectab;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  const double qinc = rc.QINC;
  const std::int32_t nt = trace_unit(ctx);
  const std::int32_t tip = nel + 1;

  const double s = r.SDINC(3, tip);
  double z = X3, N = 0.0;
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
  N = passage(ctx, 3, tip, N, z);
  r.ELFINC(6, nel) = N;
  double f = r.KAXL(tip) * (z - s);  // spring force per length at the lower node

  if (nt != 0) {
    ctx.fc.io.write(nt,
                    "(/' PRINT FROM AXSLV'//"
                    "'  I  J    C1      C2       EA       DIV      C4      DSPINC    TAU1    FORCE'/' ')");
  }
  for (std::int32_t e = nel; e >= 1; --e) {
    const std::int32_t js = r.ICRSEL(e);
    const double L = r.ELLEN(e);
    const double EA = sec.SECT(js, 5) / softening(ctx, e);
    const double k = r.KAXL(e);
    const double s_u = r.SDINC(3, e);
    const double q = r.ELLOAD(3, e) * qinc;
    N = r.ELFINC(6, e);
    z = r.DSPNEW(3, e + 1);

    const double C1 = (f - q) * L / 2.0;
    const double C2 = (k * s_u + f) * L / 6.0;
    const double c = 1.0 - k * L * L / (6.0 * EA);
    if (c <= rc.EPS) report_factor(ctx, kErrAxialFactor, IP, e, c);
    const double C4 = (C1 - C2 + N) * L / EA - r.TEMPEL(e) * qinc * L;
    const double z_u = (z + C4) / c;
    r.DSPNEW(3, e) = z_u;
    const double f_u = k * (z_u - s_u);
    const double N_u = 2.0 * C1 + N + (f_u - f) * L / 2.0;
    r.ELFINC(5, e) = N_u;
    r.ELSINC(3, e) = N_u - N;
    N = passage(ctx, 3, e, N_u, z_u);
    if (e > 1) r.ELFINC(6, e - 1) = N;
    f = f_u;
    if (nt != 0) ctx.fc.io.write(nt, kTraceLine, e, js, C1, C2, EA, c, C4, z_u, f_u, N);
  }

  F3 = N;
  U3 = r.DSPNEW(3, 1);
  // The tip force counts as soil force of the last element.
  if (ictip < 1) r.ELSINC(3, nel) += r.ELFINC(6, nel);
}

void TORSLV(TerlanContext& ctx, std::int32_t IP, double& X6, double& F6, double& U6) {
  const RUNCOM& rc = ctx.rc();
  PILREC& r = *ctx.pilrec;
  const SECTAB& sec = *ctx.sectab;
  const std::int32_t nel = rc.NEL(IP);
  const std::int32_t ictip = rc.ICTIP(IP);
  const std::int32_t nt = trace_unit(ctx);

  const std::int32_t s0 = start_node(ctx, IP);
  double t = X6;
  double T = r.TIPSPR(6) * t;
  if (ictip == 1) {
    T = X6;
    t = 0.0;
  }
  r.DSPNEW(6, s0) = t;

  double T0 = T;
  if (s0 > 1) {
    T0 = passage(ctx, 6, s0, T, t);
    r.ELFINC(12, s0 - 1) = T0;
    double m = 2.0 * t * r.TORSTF(s0);  // shear stress at the lower node
    if (nt != 0) {
      ctx.fc.io.write(nt,
                      "(/' PRINT FROM TORSLV'//"
                      "'  I  J   H(I)     HGI      C1       DIV     ROT     TAU1       T1      T2'/' ')");
    }
    for (std::int32_t e = s0 - 1; e >= 1; --e) {
      const std::int32_t js = r.ICRSEL(e);
      const double L = r.ELLEN(e);
      const double h = L / (sec.SECT(js, 8) / softening(ctx, e));
      const double D = r.DIAEL(e);
      const double k = r.TORSTF(e);
      const double a = rc.PI * D * D / 6.0;
      const double c = 1.0 - k * a * L * h;
      if (c <= rc.EPS) report_factor(ctx, kErrTorsionFactor, IP, e, c);
      const double t_u = ((a * m * L + T0) * h + t) / c;
      const double m_u = 2.0 * t_u * k;
      const double T_u = rc.PI / 4.0 * D * D * L * (m + m_u) + T0;
      r.DSPNEW(6, e) = t_u;
      r.ELFINC(11, e) = T_u;
      if (nt != 0) ctx.fc.io.write(nt, kTraceLine, e, js, L, h, a, c, t_u, m_u, T_u, T0);
      T0 = passage(ctx, 6, e, T_u, t_u);
      if (e > 1) r.ELFINC(12, e - 1) = T0;
      m = m_u;
      t = t_u;
    }
  }

  F6 = T0;
  U6 = r.DSPNEW(6, 1);

  if (ictip < 0) {
    const std::int32_t k = -ictip;
    for (std::int32_t n = k + 1; n <= nel + 1; ++n) r.DSPNEW(6, n) = 0.0;
    for (std::int32_t e = k; e <= nel; ++e) {
      r.ELFINC(11, e) = 0.0;
      r.ELFINC(12, e) = 0.0;
    }
  }
}

void LATSLV(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U) {
  lateral(ctx, IP, X, F, U, false);
}

void LATSLV_NEW(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U) {
  lateral(ctx, IP, X, F, U, true);
}

}  // namespace terlan
