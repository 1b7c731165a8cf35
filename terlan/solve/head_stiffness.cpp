#include "terlan/solve/head_stiffness.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>

#include "frame/frame_context.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/solve/pile_solvers.hpp"

namespace terlan {
namespace {

// Single-precision constants of the head condensation, widened.
// Tip perturbation of the axial translation and of the rotations (per diameter or per unit).
inline constexpr double kSmallStep = static_cast<double>(0.01f);
// Tip perturbation of the lateral translations, per diameter.
inline constexpr double kLateralStep = static_cast<double>(0.1f);
// Accepted relative head displacement error, and the smallest lateral share of a head force worth checking.
inline constexpr double kAcceptedRatio = static_cast<double>(0.01f);
// Relative lateral head force difference that is reported.
inline constexpr double kForceMismatch = static_cast<double>(0.05f);

// Pivots not above this magnitude make a matrix singular for GJINV; entries of A x AINV - I of this
// magnitude or more count as inaccurate.
inline constexpr double kSmallestPivot = 1e-30;
inline constexpr double kInverseTolerance = 0.001;

// Error numbers of the head condensation.
constexpr std::int32_t kErrLateralInverse = 1010;
constexpr std::int32_t kErrAxialTransfer = 1020;
constexpr std::int32_t kErrTorsionTransfer = 1030;
constexpr std::int32_t kErrHeadDiagonal = 1040;
constexpr std::int32_t kErrHeadMismatch = 1050;

constexpr std::int32_t kTraceCode = 99;

// The lateral components of the six-entry vectors, in the order of the lateral transfer values.
constexpr std::array<std::int32_t, 4> kLateral{1, 2, 4, 5};

using Matrix4 = platform::OneBased<double, 4, 4>;
using Matrix6 = platform::OneBased<double, 6, 6>;

bool tracing(const TerlanContext& ctx) { return ctx.rc().MISC(9) == 9; }

void trace(TerlanContext& ctx, std::int32_t location, std::int32_t IP) {
  if (tracing(ctx)) RUNTRC(ctx, kTraceCode, location, IP);
}

// The routine that reports a refused line of the head condensation.
constexpr std::string_view kRoutine = "HEADST";

// A failed transfer of the pile record at a location of HEADST (1 the write of mode 1, 2 the read of
// mode 2) ends the run.
void transfer_pile_record(TerlanContext& ctx, std::int32_t IP, std::int32_t operation, std::int32_t unit,
                          std::int32_t location) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  std::int32_t status = 0;
  SPEED_DA(ctx, operation, unit, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
  if (status == 0) return;
  pile_record_failed(ctx, "HEADST", IP, location, status);
}

std::array<double, 6> six(const PileVector& v) { return {v(1), v(2), v(3), v(4), v(5), v(6)}; }
std::array<double, 4> lateral(const PileVector& v) { return {v(1), v(2), v(4), v(5)}; }

void print_matrix(TerlanContext& ctx, std::string_view title, const Matrix4& M) {
  const std::int32_t NF16 = ctx.rc().nftab.NF16;
  checked_write(ctx, kRoutine, NF16, "(A)", title);
  for (std::int32_t i = 1; i <= 4; ++i) {
    checked_write(ctx, kRoutine, NF16, "(7X,1P,4E14.6)", M(i, 1), M(i, 2), M(i, 3), M(i, 4));
  }
}

// ---- mode 1 -------------------------------------------------------------------------------------------

void head_stiffness(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  const std::int32_t NF16 = rc.nftab.NF16;
  trace(ctx, 21, IP);
  const bool prints = rc.MISC(8) == 1;
  // The pile is solved from nine sets of tip values on the same springs: what does not depend on them is
  // formed once.
  PileTerms terms;
  form_pile_terms(ctx, IP, rc.LNEWSH, terms);

  // Axial transfer.
  const double da = kSmallStep * rec.DIAEL(1) * geo.TIPFAC(1, IP);
  std::array<double, 2> X3{0.0, da}, F3{}, U3{};
  axial_solutions(ctx, IP, X3, F3, U3, terms);
  rec.HTRA(1) = (F3[1] - F3[0]) / da;
  rec.HTRA(2) = F3[0];
  rec.HTRA(3) = (U3[1] - U3[0]) / da;
  rec.HTRA(4) = U3[0];
  if (prints) {
    checked_write(ctx, kRoutine, NF16, "(//' PILE =',I5,4X,'PRINT FROM SR/HEADST'//' AZ =',2X,1P,4E12.4)", IP,
                  rec.HTRA(1), rec.HTRA(2), rec.HTRA(3), rec.HTRA(4));
  }

  // Torsional transfer.
  const double dt = kSmallStep * geo.TIPFAC(2, IP);
  std::array<double, 2> X6{0.0, dt}, F6{}, U6{};
  torsion_solutions(ctx, IP, X6, F6, U6, terms);
  rec.HTRT(1) = (F6[1] - F6[0]) / dt;
  rec.HTRT(2) = F6[0];
  rec.HTRT(3) = (U6[1] - U6[0]) / dt;
  rec.HTRT(4) = U6[0];
  if (prints) {
    checked_write(ctx, kRoutine, NF16, "(/' AZZ=',2X,1P,4E12.4)", rec.HTRT(1), rec.HTRT(2), rec.HTRT(3), rec.HTRT(4));
  }

  // Lateral transfer: the solution at zero tip values, then one column of A and B per perturbation.
  Matrix4 A{"A"}, B{"B"}, AINV{"AINV"};
  const auto step = [&](std::int32_t j) {
    return (j <= 2 ? kLateralStep * rec.DIAEL(1) : kSmallStep) * geo.TIPFAC(3, IP);
  };
  const auto at_zero = [&](const PileVector& F, const PileVector& U) {
    for (std::int32_t k = 1; k <= 4; ++k) {
      rec.HTRLU0(k) = U(kLateral[k - 1]);
      rec.HTRLF0(k) = F(kLateral[k - 1]);
    }
    if (prints) {
      checked_write(ctx, kRoutine, NF16, "(/' AC =',2X,1P,4E12.4/' BC =',2X,4E12.4)", lateral(U), lateral(F));
    }
  };
  const auto column = [&](std::int32_t j, double d, const PileVector& X, const PileVector& F, const PileVector& U) {
    for (std::int32_t i = 1; i <= 4; ++i) {
      A(i, j) = (U(kLateral[i - 1]) - rec.HTRLU0(i)) / d;
      B(i, j) = (F(kLateral[i - 1]) - rec.HTRLF0(i)) / d;
    }
    if (prints) {
      checked_write(ctx, kRoutine, NF16,
                    "(/' I=',I3/' TIPD= ',1P,6E12.4/' HEDF= ',6E12.4/' HEDD= ',6E12.4/' DIV = ',E12.4)", j, six(X),
                    six(F), six(U), d);
    }
  };
  if (terms.quiet) {
    // Nothing is printed while the pile is solved: the five solutions are made side by side.
    std::array<PileVector, kLateralSolutions> X{PileVector{"X"}, PileVector{"X"}, PileVector{"X"},
                                                PileVector{"X"}, PileVector{"X"}};
    std::array<PileVector, kLateralSolutions> F{PileVector{"F"}, PileVector{"F"}, PileVector{"F"},
                                                PileVector{"F"}, PileVector{"F"}};
    std::array<PileVector, kLateralSolutions> U{PileVector{"U"}, PileVector{"U"}, PileVector{"U"},
                                                PileVector{"U"}, PileVector{"U"}};
    for (std::int32_t j = 1; j <= 4; ++j) X[j](kLateral[j - 1]) = step(j);
    lateral_solutions(ctx, IP, X, F, U, terms);
    at_zero(F[0], U[0]);
    for (std::int32_t j = 1; j <= 4; ++j) column(j, step(j), X[j], F[j], U[j]);
  } else {
    PileVector X{"X"}, F{"F"}, U{"U"};
    lateral_solution(ctx, IP, X, F, U, terms);
    at_zero(F, U);
    for (std::int32_t j = 1; j <= 4; ++j) {
      const std::int32_t c = kLateral[j - 1];
      const double d = step(j);
      X.fill(0.0);
      X(c) = d;
      lateral_solution(ctx, IP, X, F, U, terms);
      column(j, d, X, F, U);
      X(c) = 0.0;
    }
  }
  if (prints) {
    checked_write(ctx, kRoutine, NF16, "()");
    print_matrix(ctx, " A-MATRIX", A);
    print_matrix(ctx, " B-MATRIX", B);
  }
  trace(ctx, 22, IP);
  GJINV(4, 8, A, AINV, rc.IERR);
  if (prints) print_matrix(ctx, " AINV-MATRIX", AINV);
  if (rc.IERR != 0) {
    ERRMSG(ctx, kErrLateralInverse, IP, rc.IERR, A(1, 1));
    error_end(ctx, rc.IERR, kRunCodeStop);
  }
  for (std::int32_t i = 1; i <= 4; ++i) {
    for (std::int32_t j = 1; j <= 4; ++j) {
      rec.HTRLA(i, j) = A(i, j);
      rec.HTRLB(i, j) = B(i, j);
      rec.HTRLAINV(i, j) = AINV(i, j);
    }
  }

  // Head stiffness and load correction: F = F0 + B AINV (U - U0) laterally.
  for (std::int32_t j = 1; j <= 6; ++j) {
    rec.HL(j) = 0.0;
    for (std::int32_t i = 1; i <= 6; ++i) rec.HK(i, j) = 0.0;
  }
  for (std::int32_t i = 1; i <= 4; ++i) {
    for (std::int32_t j = 1; j <= 4; ++j) {
      double s = 0.0;
      for (std::int32_t m = 1; m <= 4; ++m) s += B(i, m) * AINV(m, j);
      rec.HK(kLateral[i - 1], kLateral[j - 1]) = s;
    }
  }
  for (std::int32_t i = 1; i <= 4; ++i) {
    double s = rec.HTRLF0(i);
    for (std::int32_t j = 1; j <= 4; ++j) s -= rec.HK(kLateral[i - 1], kLateral[j - 1]) * rec.HTRLU0(j);
    rec.HL(kLateral[i - 1]) = s;
  }
  if (std::abs(rec.HTRA(3)) == 0.0) {
    ERRMSG(ctx, kErrAxialTransfer, IP, 0, rec.HTRA(3));
    error_end(ctx, rc.IERR, kRunCodeStop);
  }
  rec.HK(3, 3) = rec.HTRA(1) / rec.HTRA(3);
  rec.HL(3) = (rec.HTRA(2) * rec.HTRA(3) - rec.HTRA(4) * rec.HTRA(1)) / rec.HTRA(3);
  if (std::abs(rec.HTRT(3)) == 0.0) {
    ERRMSG(ctx, kErrTorsionTransfer, IP, 0, rec.HTRT(3));
    error_end(ctx, rc.IERR, kRunCodeStop);
  }
  rec.HK(6, 6) = rec.HTRT(1) / rec.HTRT(3);
  rec.HL(6) = (rec.HTRT(2) * rec.HTRT(3) - rec.HTRT(4) * rec.HTRT(1)) / rec.HTRT(3);

  if (rc.MISC(2) != 1) {
    for (std::int32_t j = 2; j <= 6; ++j) {
      for (std::int32_t i = 1; i < j; ++i) rec.HK(i, j) = rec.HK(j, i);
    }
  }
  if (prints) {
    // The heading keeps the digit zero in its last word.
    checked_write(ctx, kRoutine, NF16, "(/' LOCAL STIFFNESSES AND LOAD CORRECTI0NS')");
    for (std::int32_t i = 1; i <= 6; ++i) {
      checked_write(ctx, kRoutine, NF16, "(1X,1P,7E11.4)", rec.HK(i, 1), rec.HK(i, 2), rec.HK(i, 3), rec.HK(i, 4),
                    rec.HK(i, 5), rec.HK(i, 6), rec.HL(i));
    }
  }

  // Every diagonal must be positive; a pile fixed to a group head may leave one at zero, which the head
  // takes up.
  rc.IERR = 0;
  for (std::int32_t i = 1; i <= 6; ++i) {
    const double v = rec.HK(i, i);
    if (v > rc.EPS) continue;
    if (v <= -rc.EPS || rc.IFIX(IP) <= 0) ERRMSG(ctx, kErrHeadDiagonal, IP, i, v);
  }
  if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);

  HEADGL(ctx, IP);
  transfer_pile_record(ctx, IP, kSpeedWrite, rc.NFNEW, 1);
  trace(ctx, 23, IP);
}

// ---- mode 2 -------------------------------------------------------------------------------------------

// The head values of one solve of the pile from its tip.
struct PileSolution {
  double X3 = 0.0, F3 = 0.0, U3 = 0.0;
  double X6 = 0.0, F6 = 0.0, U6 = 0.0;
  PileVector X{"X"}, F{"F"}, U{"U"};
};

void solve_from_tip(TerlanContext& ctx, std::int32_t IP, PileSolution& s, bool prints) {
  pile_solution(ctx, IP, ctx.rc().LNEWSH, s.X3, s.F3, s.U3, s.X6, s.F6, s.U6, s.X, s.F, s.U);
  const std::int32_t NF16 = ctx.rc().nftab.NF16;
  if (prints) {
    checked_write(ctx, kRoutine, NF16,
                  "(/' AXIAL TD,HF,HD =',1P,3E12.4/' TORSN TD,HF,HD =',3E12.4/' LATRL TIPD1245 =',4E12.4/"
                  "' LATRL HEDF1245 =',4E12.4/' LATRL HEDD1245 =',4E12.4)",
                  s.X3, s.F3, s.U3, s.X6, s.F6, s.U6, lateral(s.X), lateral(s.F), lateral(s.U));
  }
}

void head_solution(TerlanContext& ctx, std::int32_t IP) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  const HEADVL& hv = *ctx.headvl;
  const std::int32_t NF16 = rc.nftab.NF16;
  transfer_pile_record(ctx, IP, kSpeedRead, rc.NFOLD, 2);
  trace(ctx, 24, IP);
  bool prints = rc.MISC(8) == 1;

  // The tip values that give the head displacements of the interface solution.
  PileSolution tip;
  tip.X3 = (hv.DSPLOC(IP, 3) - rec.HTRA(4)) / rec.HTRA(3);
  tip.X6 = (hv.DSPLOC(IP, 6) - rec.HTRT(4)) / rec.HTRT(3);
  for (std::int32_t i = 1; i <= 4; ++i) {
    double s = 0.0;
    for (std::int32_t j = 1; j <= 4; ++j) s += rec.HTRLAINV(i, j) * (hv.DSPLOC(IP, kLateral[j - 1]) - rec.HTRLU0(j));
    tip.X(kLateral[i - 1]) = s;
  }
  if (prints) {
    checked_write(ctx, kRoutine, NF16, "(//' PILE =',I5,4X,'PRINT FROM SR/HEADST'//' TIPD=',1X,1P,6E12.4)", IP,
                  tip.X(1), tip.X(2), tip.X3, tip.X(4), tip.X(5), tip.X6);
  }

  // The largest head translation of the interface solution (the later one on a tie) is compared.
  std::int32_t J = 1;
  for (std::int32_t j = 2; j <= 3; ++j) {
    if (std::abs(hv.DSPLOC(IP, j)) >= std::abs(hv.DSPLOC(IP, J))) J = j;
  }
  const double G = std::abs(hv.DSPLOC(IP, J));

  PileSolution s;
  for (std::int32_t pass = 1;; ++pass) {
    // Every pass solves from the same tip values: a fixed tip hands its forces to the solvers, which
    // clear them, so the repetition starts again from a copy.
    s.X3 = tip.X3;
    s.X6 = tip.X6;
    s.X = tip.X;
    solve_from_tip(ctx, IP, s, prints);
    const double C = std::abs(J == 3 ? s.U3 : s.U(J));
    const double ERR = std::abs(G - C);
    if (ERR < rc.EPS || (C >= rc.EPS && ERR / C < kAcceptedRatio)) break;
    ERRMSG(ctx, kErrHeadMismatch, IP, J, ERR);
    checked_write(ctx, kRoutine, NF16, "(/' NP,J,DMAX,DDD,ERR=',2I5,3E13.4)", IP, J, G, C,
                  C < rc.EPS ? 0.0 : ERR / C);
    if (pass > 1) error_end(ctx, rc.IERR, kRunCodeStop);
    checked_write(ctx, kRoutine, NF16, "(/A)", " REPEAT WITH PRINT OF HEAD/TIP VALUES");
    prints = true;
  }

  // Accepted: the lateral head forces of the pile against those of the interface solution, once per run.
  if (!ctx.solution.head_force_warned) {
    const double f3 = hv.FRCLOC(IP, 3);
    const double fl = std::hypot(hv.FRCLOC(IP, 1), hv.FRCLOC(IP, 2));
    const double fc = std::hypot(s.F(1), s.F(2));
    if (std::sqrt(f3 * f3 + fl * fl) >= rc.EPS && (std::abs(f3) <= rc.EPS || fl / std::abs(f3) >= kAcceptedRatio) &&
        std::abs(fl - fc) / std::max(fl, fc) >= kForceMismatch) {
      to_listing_and_log(ctx, kRoutine,
                         "(/6X,58('*')/6X,'WARNING FROM SR/HEADST :  PILE HEAD',' LOCAL FORCES MIS-MATCH'/"
                         "6X,58('-')/6X,'PILE ',I3,' INCR FORCES      ','X LOCAL',5X,'Y LOCAL',5X,'Z LOCAL'/"
                         "6X,'INTERFACE SOLUTION',4X,1P,3E12.3/6X,'PILE TIP/TOP SOLUTION ',3E12.3/6X,58('*')/' ')",
                         IP, hv.FRCLOC(IP, 1), hv.FRCLOC(IP, 2), hv.FRCLOC(IP, 3), s.F(1), s.F(2), s.F3);
      ctx.solution.head_force_warned = true;
    }
  }
  trace(ctx, 25, IP);
}

}  // namespace

void HEADST(TerlanContext& ctx, std::int32_t IP, std::int32_t MODE) {
  if (MODE == 2) {
    head_solution(ctx, IP);
  } else {
    head_stiffness(ctx, IP);
  }
}

void GJINV(std::int32_t N, std::int32_t NW, const platform::OneBased<double, 4, 4>& A,
           platform::OneBased<double, 4, 4>& AINV, std::int32_t& IST) {
  if (NW != 2 * N) {
    IST = 1;
    return;
  }
  platform::OneBased<double, 4, 8> W{"W"};
  for (std::int32_t r = 1; r <= N; ++r) {
    for (std::int32_t c = 1; c <= N; ++c) {
      W(r, c) = A(r, c);
      W(r, N + c) = r == c ? 1.0 : 0.0;
    }
  }
  // Forward pass. The largest candidate of each column is taken as pivot: a leading entry at or near zero
  // (a free lateral tip passes through one) no longer stops a valid pile or spoils its inverse.
  for (std::int32_t i = 1; i <= N; ++i) {
    std::int32_t p = i;
    for (std::int32_t r = i + 1; r <= N; ++r) {
      if (std::abs(W(r, i)) > std::abs(W(p, i))) p = r;
    }
    if (!(std::abs(W(p, i)) > kSmallestPivot)) {
      IST = 2;
      return;
    }
    if (p != i) {
      for (std::int32_t c = 1; c <= NW; ++c) std::swap(W(i, c), W(p, c));
    }
    const double pivot = W(i, i);
    for (std::int32_t c = i + 1; c <= NW; ++c) W(i, c) /= pivot;
    for (std::int32_t r = i + 1; r <= N; ++r) {
      const double f = W(r, i);
      for (std::int32_t c = i + 1; c <= NW; ++c) W(r, c) -= W(i, c) * f;
    }
  }
  // Backward pass.
  for (std::int32_t r = N - 1; r >= 1; --r) {
    for (std::int32_t k = r + 1; k <= N; ++k) {
      const double f = W(r, k);
      for (std::int32_t c = N + 1; c <= NW; ++c) W(r, c) -= f * W(k, c);
    }
  }
  for (std::int32_t r = 1; r <= N; ++r) {
    for (std::int32_t c = 1; c <= N; ++c) AINV(r, c) = W(r, N + c);
  }
  // Check: A x AINV - I.
  std::int32_t bad = 0;
  for (std::int32_t r = 1; r <= N; ++r) {
    for (std::int32_t c = 1; c <= N; ++c) {
      double s = r == c ? -1.0 : 0.0;
      for (std::int32_t m = 1; m <= N; ++m) s += A(r, m) * AINV(m, c);
      W(r, c) = s;
      if (!(std::abs(s) < kInverseTolerance)) ++bad;
    }
  }
  IST = 3 * bad;
}

void HEADGL(TerlanContext& ctx, std::int32_t IP) {
  trace(ctx, 221, IP);
  const PILREC& rec = *ctx.pilrec;
  const PILGEO& geo = *ctx.pilgeo;
  HEADVL& hv = *ctx.headvl;
  // R turns pile axes into global ones: TRMAT transposed in both diagonal blocks.
  Matrix6 R{"R"}, RT{"RT"}, HK{"HK"}, W{"W"}, HS{"HSTIFF"};
  for (std::int32_t b = 0; b <= 3; b += 3) {
    for (std::int32_t r = 1; r <= 3; ++r) {
      for (std::int32_t c = 1; c <= 3; ++c) {
        R(b + r, b + c) = geo.TRMAT(3 * (c - 1) + r, IP);
        RT(b + c, b + r) = R(b + r, b + c);
      }
    }
  }
  for (std::int32_t r = 1; r <= 6; ++r) {
    double s = 0.0;
    for (std::int32_t j = 1; j <= 6; ++j) s += R(r, j) * rec.HL(j);
    hv.HLCORR(IP, r) = s;
    for (std::int32_t c = 1; c <= 6; ++c) HK(r, c) = rec.HK(r, c);
  }
  MUL66(R, HK, W);
  MUL66(W, RT, HS);
  for (std::int32_t c = 1; c <= 6; ++c) {
    for (std::int32_t r = 1; r <= 6; ++r) hv.HSTIFF(IP, r, c) = HS(r, c);
  }
}

void MUL66(const platform::OneBased<double, 6, 6>& A, const platform::OneBased<double, 6, 6>& B,
           platform::OneBased<double, 6, 6>& C) {
  for (std::int32_t j = 1; j <= 6; ++j) {
    for (std::int32_t i = 1; i <= 6; ++i) {
      double s = 0.0;
      for (std::int32_t k = 1; k <= 6; ++k) s += A(i, k) * B(k, j);
      C(i, j) = s;
    }
  }
}

void GRPSUM(TerlanContext& ctx) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  HEADVL& hv = *ctx.headvl;
  for (std::int32_t G = 1; G <= rc.NPH; ++G) {
    if (rc.NEL(G) != 0) continue;
    trace(ctx, 31, G);
    Matrix6 HG{"HSTIFF"};
    platform::OneBased<double, 6> LG{"HLCORR"};
    const double xG = geo.XNOD(1, G), yG = geo.YNOD(1, G);
    for (std::int32_t P = 1; P <= rc.NPH; ++P) {
      if (P == G || rc.IFIX(P) != G) continue;
      // The member's head values moved to the group head: the offset in plan only.
      const double dx = geo.XNOD(1, P) - xG, dy = geo.YNOD(1, P) - yG;
      LG(1) += hv.HLCORR(P, 1);
      LG(2) += hv.HLCORR(P, 2);
      LG(3) += hv.HLCORR(P, 3);
      LG(4) += hv.HLCORR(P, 4) + dy * hv.HLCORR(P, 3);
      LG(5) += hv.HLCORR(P, 5) - dx * hv.HLCORR(P, 3);
      LG(6) += hv.HLCORR(P, 6) + dx * hv.HLCORR(P, 2) - dy * hv.HLCORR(P, 1);
      Matrix6 T{"T"}, TT{"TT"}, K{"K"}, W{"W"}, S{"S"};
      for (std::int32_t i = 1; i <= 6; ++i) T(i, i) = 1.0;
      T(6, 1) = -dy;
      T(6, 2) = dx;
      T(4, 3) = dy;
      T(5, 3) = -dx;
      for (std::int32_t c = 1; c <= 6; ++c) {
        for (std::int32_t r = 1; r <= 6; ++r) {
          TT(c, r) = T(r, c);
          K(r, c) = hv.HSTIFF(P, r, c);
        }
      }
      MUL66(T, K, W);
      MUL66(W, TT, S);
      for (std::int32_t c = 1; c <= 6; ++c) {
        for (std::int32_t r = 1; r <= 6; ++r) HG(r, c) += S(r, c);
      }
    }
    // The group head's own node: spring S, load Q and displacement Y.
    for (std::int32_t k = 1; k <= 6; ++k) {
      const double S = geo.special_value(k, G);
      const double Q = geo.special_value(6 + k, G);
      const double Y = geo.special_value(12 + k, G);
      LG(k) -= (Q + S * Y) * rc.QINC;
      HG(k, k) += S;
    }
    for (std::int32_t c = 1; c <= 6; ++c) {
      hv.HLCORR(G, c) = LG(c);
      for (std::int32_t r = 1; r <= 6; ++r) hv.HSTIFF(G, r, c) = HG(r, c);
    }
  }
}

}  // namespace terlan
