// A driver of the iterations of one pile for the tests of the whole-pile response.
// IterationHarness runs, on the pile of a SolvePile, the load increments of a first load vector as the
// increment driver does for a single free pile without interaction (MODE 1): per iteration RELDSP, HEADST
// mode 1, the head equations of the one support, HEADST mode 2 and PROCSS, until PROCSS counts no node
// outside the criterion or the iteration cap is reached; then UPDATE and the swap of the pile data files.
// The pile data files are the run's scratch units NF12 and NF13, opened as TERLA1 opens them (direct
// access, blocks of 256 words); the record in memory at construction is written to both.
// The head equations: HSTIFF(1) DSPINC = FIXLOD(1) x QINC - HLCORR(1) in global axes, solved with row
// exchanges; FRCINC = HSTIFF(1) DSPINC + HLCORR(1); DSPLOC and FRCLOC are both triples turned into pile
// axes with TRMAT.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "frame/file_units.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/solve/convergence.hpp"
#include "terlan/solve/head_stiffness.hpp"
#include "terlan/solve/soil_springs.hpp"
#include "tests/terlan/solve/solve_fixture.hpp"

namespace solvetest {

using Matrix6 = std::array<std::array<double, 6>, 6>;
using Vector6 = std::array<double, 6>;

// Solves A x = b by Gaussian elimination with row exchanges; false when a pivot vanishes.
inline bool solve6(Matrix6 a, Vector6 b, Vector6& x) {
  for (int c = 0; c < 6; ++c) {
    int p = c;
    for (int r = c + 1; r < 6; ++r) {
      if (std::abs(a[r][c]) > std::abs(a[p][c])) p = r;
    }
    if (a[p][c] == 0.0) return false;
    std::swap(a[p], a[c]);
    std::swap(b[p], b[c]);
    for (int r = c + 1; r < 6; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < 6; ++k) a[r][k] -= f * a[c][k];
      b[r] -= f * b[c];
    }
  }
  for (int r = 5; r >= 0; --r) {
    double s = b[r];
    for (int k = r + 1; k < 6; ++k) s -= a[r][k] * x[k];
    x[r] = s / a[r][r];
  }
  return true;
}

// The inverse of a 6 x 6 matrix (column by column through solve6); false when it is singular.
inline bool invert6(const Matrix6& a, Matrix6& inv) {
  for (int c = 0; c < 6; ++c) {
    Vector6 e{};
    e[c] = 1.0;
    Vector6 x{};
    if (!solve6(a, e, x)) return false;
    for (int r = 0; r < 6; ++r) inv[r][c] = x[r];
  }
  return true;
}

struct IterationHarness {
  SolvePile& run;
  terlan::TerlanContext& ctx;
  std::int32_t max_iterations = 60;
  // Of the last increment: the iterations it took and whether it converged.
  std::int32_t iterations = 0;
  bool converged = false;
  std::int32_t increments = 0;

  explicit IterationHarness(SolvePile& pile, double conv = 1e-9) : run(pile), ctx(pile.ctx) {
    terlan::RUNCOM& rc = ctx.rc();
    rc.CONV = conv;
    rc.MODE = 1;
    rc.INTER = 0;
    rc.IFRC = 0;
    std::int32_t status = 0;
    frame::OPNDIR(ctx.fc, rc.nftab.NF12, "", "SCRATCH", ".12", "SCRATCH", 256, "UNFORMATTED", status);
    EXPECT_EQ(status, 0);
    frame::OPNDIR(ctx.fc, rc.nftab.NF13, "", "SCRATCH", ".13", "SCRATCH", 256, "UNFORMATTED", status);
    EXPECT_EQ(status, 0);
    rc.NFOLD = rc.nftab.NF12;
    rc.NFNEW = rc.nftab.NF13;
    for (const std::int32_t unit : {rc.NFOLD, rc.NFNEW}) {
      terlan::SPEED_DA(ctx, terlan::kSpeedWrite, unit, rc.NUMI, rc.NUMR, ctx.pilrec->ints(), ctx.pilrec->reals(),
                       status);
      EXPECT_EQ(status, 0);
    }
  }

  void rewind_and_swap() {
    terlan::RUNCOM& rc = ctx.rc();
    std::int32_t status = 0;
    terlan::REWIND_DA(ctx, rc.NFOLD, status);
    terlan::REWIND_DA(ctx, rc.NFNEW, status);
    std::swap(rc.NFOLD, rc.NFNEW);
  }

  // The head equations of the one support.
  void head_solve() {
    terlan::RUNCOM& rc = ctx.rc();
    terlan::HEADVL& h = *ctx.headvl;
    const terlan::PILGEO& g = *ctx.pilgeo;
    Matrix6 a{};
    Vector6 b{};
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) a[r][c] = h.HSTIFF(1, r + 1, c + 1);
      b[r] = h.FIXLOD(1, r + 1) * rc.QINC - h.HLCORR(1, r + 1);
    }
    Vector6 x{};
    ASSERT_TRUE(solve6(a, b, x));
    for (int r = 0; r < 6; ++r) {
      h.DSPINC(1, r + 1) = x[r];
      double f = h.HLCORR(1, r + 1);
      for (int c = 0; c < 6; ++c) f += a[r][c] * x[c];
      h.FRCINC(1, r + 1) = f;
    }
    for (const int t : {0, 3}) {
      for (int k = 1; k <= 3; ++k) {
        double d = 0.0, f = 0.0;
        for (int j = 1; j <= 3; ++j) {
          d += g.TRMAT(3 * (k - 1) + j, 1) * h.DSPINC(1, t + j);
          f += g.TRMAT(3 * (k - 1) + j, 1) * h.FRCINC(1, t + j);
        }
        h.DSPLOC(1, t + k) = d;
        h.FRCLOC(1, t + k) = f;
      }
    }
  }

  // One increment with the load factor qinc of FIXLOD (and of the special node values); returns whether
  // it converged.
  bool increment(double qinc = 1.0) {
    terlan::RUNCOM& rc = ctx.rc();
    ++increments;
    rc.NINC = increments;
    rc.INCRD = increments;
    rc.QINC = qinc;
    converged = false;
    for (iterations = 1; iterations <= max_iterations; ++iterations) {
      rc.IT = iterations;
      rc.SUBMODE = iterations == 1 ? 1 : 0;
      std::int32_t status = 0;
      terlan::REWIND_DA(ctx, rc.NFOLD, status);
      terlan::REWIND_DA(ctx, rc.NFNEW, status);
      terlan::RELDSP(ctx, 1);
      terlan::HEADST(ctx, 1, 1);
      rewind_and_swap();
      head_solve();
      rc.ICONV = 0;
      terlan::HEADST(ctx, 1, 2);
      terlan::PROCSS(ctx, 1);
      rewind_and_swap();
      if (rc.ICONV == 0) {
        converged = true;
        break;
      }
    }
    if (!converged) iterations = max_iterations;
    terlan::UPDATE(ctx);
    rewind_and_swap();
    return converged;
  }

  // The head stiffness in pile axes of the last pass (HK of the record in memory).
  Matrix6 head_stiffness() const {
    Matrix6 k{};
    for (int r = 0; r < 6; ++r) {
      for (int c = 0; c < 6; ++c) k[r][c] = ctx.pilrec->HK(r + 1, c + 1);
    }
    return k;
  }
};

}  // namespace solvetest
