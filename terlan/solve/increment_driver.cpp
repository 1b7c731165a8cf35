#include "terlan/solve/increment_driver.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "frame/frame_context.hpp"
#include "platform/format.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/input_reader.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/solve/convergence.hpp"
#include "terlan/solve/head_stiffness.hpp"
#include "terlan/solve/interface_equations.hpp"
#include "terlan/solve/load_vectors.hpp"
#include "terlan/solve/pile_listing.hpp"
#include "terlan/solve/restart_file.hpp"
#include "terlan/solve/results_summary.hpp"
#include "terlan/solve/soil_springs.hpp"

namespace terlan {
namespace {

// BEST, the smallest ICONV of an increment so far, starts above any count PROCSS can reach (100 piles of
// 101 nodes give 10100), so that the first counted iteration always sets it and an increment that starts
// far from convergence is not taken for a diverging one.
constexpr std::int32_t kBestStart = std::numeric_limits<std::int32_t>::max();
// DIVSUM at which an increment is given up as not converging.
constexpr std::int32_t kDivergenceLimit = 4;
// MISC(9) that switches the divergence test off.
constexpr std::int32_t kNoDivergenceTest = 8;

constexpr std::string_view kWarning =
    "(//4X,71('-')/4X,'** WARNING **  NON CONVERGING SOLUTION - PROGRAM CONTROL GIVEN TO PRINT'/19X,"
    "'SECTION'/4X,71('-')//' ')";

// The listing lines are written only while the listing is open (it is not when its own opening failed).
template <class... A>
void to_listing(TerlanContext& ctx, std::string_view routine, std::string_view layout, const A&... a) {
  const std::int32_t nf14 = ctx.rc().nftab.NF14;
  if (ctx.fc.io.is_open(nf14)) checked_write(ctx, routine, nf14, layout, a...);
}

// The convergence criterion in general form, 12 columns and 4 significant digits: fixed form when the value
// rounded to 4 digits lies from 0.1 to below 10000, else exponent form with one digit before the point and
// again 4 significant digits.
std::string criterion_text(double conv) {
  const std::string general = platform::format_line("(G12.4)", platform::out_items(conv));
  if (general.find('E') == std::string::npos) return general;
  return platform::format_line("(1P,E12.3)", platform::out_items(conv));
}

void rewind_and_swap(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  std::int32_t status = 0;
  REWIND_DA(ctx, rc.NFOLD, status);
  REWIND_DA(ctx, rc.NFNEW, status);
  std::swap(rc.NFOLD, rc.NFNEW);
}

// MODE and the starting SUBMODE of an increment from INTER, MISC(6) and IFRC.
void choose_mode(RUNCOM& rc) {
  if (rc.INTER != 0) {
    if (rc.MISC(6) == 0) {
      rc.MODE = 2;
      rc.SUBMODE = 2;
    } else if (rc.IFRC != 0) {
      rc.MODE = 5;
      rc.SUBMODE = 2;
    } else {
      rc.MODE = 4;
      rc.SUBMODE = 1;
    }
  } else if (rc.IFRC != 0) {
    rc.MODE = 3;
    rc.SUBMODE = 2;
  } else {
    rc.MODE = 1;
    rc.SUBMODE = 1;
  }
}

// An error in the increment line of (LVEC, NINC): away from the very first line the values reached so far
// are stored for a restart; the run then ends as an error with the input error's status.
[[noreturn]] void increment_line_error(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t input_error = rc.IERR;
  if (!(rc.LVEC == 1 && rc.NINC == 1)) {
    if (restart_store_allowed(ctx)) RSTART(ctx, 2);
    if (rc.IERR == 0) rc.IERR = input_error;
  }
  error_end(ctx, rc.IERR, kRunCodeStop);
}

// The trace of the head displacements of pile NPTRC on the message log.
void displacement_trace(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& h = *ctx.headvl;
  checked_write(ctx, "INCDRV", rc.nftab.NF16, "(/6X,'DISPL TRACE : ',1P,3E12.3/' ')", h.DSPINC(rc.NPTRC, 1),
      h.DSPINC(rc.NPTRC, 2), h.DSPINC(rc.NPTRC, 3));
}

void non_convergence_warning(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  to_listing(ctx, "INCDRV", kWarning);
  checked_write(ctx, "INCDRV", rc.nftab.NF16, kWarning);
}

// The iterations of one increment line, closed by steps.end_increment: after convergence, after MAXIT
// iterations, or when DIVSUM shows that the iteration does not converge.
void iterate_increment(TerlanContext& ctx, IterationSteps& steps) {
  RUNCOM& rc = ctx.rc();
  choose_mode(rc);
  std::int32_t best = kBestStart;
  std::int32_t divsum = 0;
  std::int32_t count = 0;
  for (;;) {
    rc.IT = count + 1;
    RUNTRC(ctx, 8, rc.NINC, rc.IT);
    steps.first_pass(ctx);
    steps.solve(ctx);
    steps.second_pass(ctx);
    if (rc.NPTRC != 0) {
      TRCLIN(ctx);
      displacement_trace(ctx);
    }
    if (rc.ICONV == 0) {
      if (rc.MODE <= 3) {
        steps.end_increment(ctx);
        return;
      }
      // MODE 4 and 5 converge once more with the interaction forces held (negative MODE); DIVSUM keeps
      // what the first phase counted.
      rc.MODE = -rc.MODE;
      rc.SUBMODE = 2;
      best = kBestStart;
      count = rc.IT;
      continue;
    }
    count = rc.IT;
    if (rc.IT >= rc.MAXIT) {
      steps.end_increment(ctx);
      return;
    }
    if (rc.MISC(9) != kNoDivergenceTest && rc.IT > 2) {
      if (rc.ICONV == best) {
        divsum += 1;
      } else if (rc.ICONV > best) {
        divsum += 2;
      } else {
        best = rc.ICONV;
      }
      if (divsum >= kDivergenceLimit) {
        non_convergence_warning(ctx);
        steps.end_increment(ctx);
        return;
      }
    }
    rc.SUBMODE = rc.MODE == 2 ? 2 : 0;
  }
}

}  // namespace

void IterationSteps::first_pass(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  std::int32_t status = 0;
  // The interaction records of MINDL.11 are read from their start in every pass.
  if (rc.INTER != 0) REWIND_DA(ctx, rc.nftab.NF11, status);
  if (rc.IFRC != 0) REWIND_DA(ctx, rc.nftab.NF11, status);
  REWIND_DA(ctx, rc.NFOLD, status);
  REWIND_DA(ctx, rc.NFNEW, status);
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) == 0) continue;
    RELDSP(ctx, i);
    HEADST(ctx, i, 1);
  }
  rewind_and_swap(ctx);
  if (rc.IGROUP != 0) GRPSUM(ctx);
}

void IterationSteps::solve(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  RUNTRC(ctx, 9, rc.NINC, rc.IT);
  SOLVE1(ctx);
  RUNTRC(ctx, 10, rc.NINC, rc.IT);
}

void IterationSteps::second_pass(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  rc.ICONV = 0;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) == 0) continue;
    HEADST(ctx, i, 2);
    PROCSS(ctx, i);
  }
  RUNTRC(ctx, 11, rc.ICONV, rc.IT);
  rewind_and_swap(ctx);
}

void IterationSteps::end_increment(TerlanContext& ctx) { ENDINC(ctx); }

void INCDRV(TerlanContext& ctx) {
  IterationSteps steps;
  INCDRV(ctx, steps);
}

void INCDRV(TerlanContext& ctx, IterationSteps& steps) {
  RUNCOM& rc = ctx.rc();
  for (rc.LVEC = 1; rc.LVEC <= rc.NUMVEC; ++rc.LVEC) {
    if (rc.LTFILE) {
      LOAD_KDMR(ctx);
    } else {
      LOAD(ctx);
    }
    rc.QPREV = 0.0;
    // NUMINC is taken anew at every step: it is the current load vector's.
    for (rc.NINC = 1; rc.NINC <= rc.NUMINC; ++rc.NINC) {
      READSP(ctx, rc.LVEC, rc.NINC);
      if (rc.IERR != 0) increment_line_error(ctx);
      RUNTRC(ctx, 7, rc.NINC, rc.KZERO);
      rc.QINC = rc.QTOT - rc.QPREV;
      rc.QPREV = rc.QTOT;
      PRTINC(ctx);
      iterate_increment(ctx, steps);
    }
  }
  if (rc.ISTART >= 10 && restart_store_allowed(ctx)) RSTART(ctx, 2);
  end_run(ctx, kRunCodeStop);
}

void PRTINC(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!ctx.fc.io.is_open(rc.nftab.NF14)) return;
  PAGEHD(ctx);
  to_listing(ctx, "PRTINC", "(/1X,A/ /1X,A)", rc.TITLE2, rc.TITLE3);
  to_listing(ctx, "PRTINC",
             "(//' LOAD INCREMENT NUMBER  =',I5,5X,' MAX ITERATIONS',I11/"
             "/' OUTPUT CODE 2',I16,6X,'TOTAL LOAD/DISP',F10.3/"
             "' OUTPUT CODE 3',I16,6X,'INCREMENT',F16.3/"
             "' TRACE PILE HEAD',I14,6X,'CONVERGENCE CRIT',A12)",
             rc.INCRD, rc.MAXIT, rc.IPRT2, rc.QTOT, rc.IPRT3, rc.QINC, rc.NPTRC, criterion_text(rc.CONV));
  for (std::int32_t k = 6; k <= 11; ++k) {
    if (rc.MISC(k) != 0) to_listing(ctx, "PRTINC", "(/' N,MISC(N)=',5X,2I5)", k, rc.MISC(k));
  }
  if (rc.NPTRC != 0) {
    to_listing(ctx, "PRTINC",
               "(//' TRACE OF COMPUTED INCREMENTAL GLOBAL DISPLACEMENTS AND FORCES AT PILE HEAD',I4/"
               "/' IT   DSPX      DSPY      DSPZ',6X,'ROTXX    ROTYY    ROTZZ    FRCX     FRCY     FRCZ     "
               "MOMXX    MOMYY    MOMZZ   ICONV'/' ')",
               rc.NPTRC);
  }
}

void TRCLIN(TerlanContext& ctx) {
  const RUNCOM& rc = ctx.rc();
  const HEADVL& h = *ctx.headvl;
  const std::int32_t p = rc.NPTRC;
  to_listing(ctx, "TRCLIN", "(I3,1X,1P,3E10.3,9E9.2,I4)", rc.IT, h.DSPINC(p, 1), h.DSPINC(p, 2), h.DSPINC(p, 3),
             h.DSPINC(p, 4), h.DSPINC(p, 5), h.DSPINC(p, 6), h.FRCINC(p, 1), h.FRCINC(p, 2), h.FRCINC(p, 3),
             h.FRCINC(p, 4), h.FRCINC(p, 5), h.FRCINC(p, 6), rc.ICONV);
}

void ENDINC(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  RUNTRC(ctx, 12, rc.NINC, rc.IT);
  UPDATE(ctx);
  rewind_and_swap(ctx);
  RUNTRC(ctx, 13, rc.NINC, rc.KZERO);
  PRTSUM(ctx);
  if (ctx.rc().LTFILE) {
    PRT6_KDMR(ctx);
  } else {
    PRT6(ctx);
  }
}

}  // namespace terlan
