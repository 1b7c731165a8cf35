// Run control of the soil-curve generator BURMET: identity, start values and the main routine.
#include "burmet/control.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <memory>
#include <new>
#include <span>
#include <string_view>

#include "burmet/input_reader.hpp"
#include "burmet/layer_build.hpp"
#include "burmet/listing.hpp"
#include "burmet/soil_file.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "frame/input_reader.hpp"
#include "frame/registry.hpp"
#include "gencommon/runtim.hpp"
#include "gencommon/write_error.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/output_guard.hpp"
#include "platform/units.hpp"

namespace burmet {

void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release) {
  frame::package_identity("BURMET", name, title, version, update, notes, release);
}

namespace {

// `column` in every column of a table's storage (of whole columns): the first written, then copied onto
// the rest in doubling steps.
template <std::size_t N>
void repeat_column(std::span<double> storage, const std::array<double, N>& column) {
  assert(storage.size() % N == 0);
  std::ranges::copy(column, storage.begin());
  for (std::size_t done = N; done < storage.size(); done *= 2) {
    const std::size_t n = std::min(done, storage.size() - done);
    std::copy_n(storage.begin(), n, storage.begin() + static_cast<std::ptrdiff_t>(done));
  }
}

}  // namespace

void INITCV(BurmetContext& ctx) {
  auto& c = ctx.crvtab;
  auto& s = ctx.solctl;
  c.NPY.fill(0);
  c.NTZ.fill(0);
  c.NQZ.fill(0);
  c.IPY0.fill(kOriginSlot);
  c.ITZ0.fill(kOriginSlot);
  c.IQZ0.fill(kOriginSlot);
  // The six slot tables (5.5 MB) start at 0.0 in pages of their own: reset touches only the pages a run
  // has used, so a run of a few layers and diameters never clears the rest page by page.
  for (auto* a : {&c.PYSTR, &c.PYDSP, &c.TZSTR, &c.TZDSP, &c.QZSTR, &c.QZDSP}) a->reset();
  for (auto* a : {&s.ZLAY, &s.SIGZRES, &s.PHIR, &s.SURED, &s.GAMEFF, &s.DEPTH, &s.ZBOTM}) a->fill(0.0);
  s.LAYCOD.fill(0);
  for (auto* a : {&s.ZTQZ, &s.TCMP, &s.TTNS, &s.G0SOIL, &s.TZDRAT, &s.SIGTIP, &s.POIS, &s.QZDRAT}) a->fill(0.0);
  s.FRCLOD.fill(0.0);
  s.FRCDST.fill(1.0);
  for (auto* a : {&s.GAMTOT, &s.PHI, &s.SU0, &s.SU100, &s.EPS50, &s.OCR, &s.APIJ, &s.TZZRES}) a->fill(0.0);
  s.OPEN.fill(0);
  s.TRTMAX.fill(1.0);
  s.DIAM.fill(0.0);
  for (auto* a : {&s.ZDSP, &s.DSPX, &s.DSPY, &s.DSPZ, &s.HOLDIA}) a->fill(0.0);
  // The modification tables are written whole: their pages are taken in one call each.
  s.PYMOD.prepare(6, kMaxDia, kMaxLay);
  s.TZMOD.prepare(5, kMaxDia, kMaxLay);
  s.QZMOD.prepare(5, kMaxDia, kMaxLay);
  constexpr std::array<double, 6> py_start{1.0, 1.0, 0.0, 1.0, 1.0, 1.0};
  constexpr std::array<double, 5> qz_start{1.0, 0.0, 1.0, 1.0, 1.0};
  // Every (diameter, layer) column starts as the start column: the tables are written whole through
  // their storage, not value by value (80000 checked values cost more than the rest of a small run).
  repeat_column(s.PYMOD.storage(), py_start);
  s.TZMOD.fill(1.0);
  repeat_column(s.QZMOD.storage(), qz_start);
}

namespace {

template <class... A>
void msg(BurmetContext& ctx, std::string_view layout, const A&... a) {
  ctx.fc.io.write(ctx.solctl.NFMSG, layout, a...);
}

bool guard_soil_file(BurmetContext& ctx) {
  platform::UnitInfo info;
  if (ctx.fc.io.inquire_unit(ctx.solctl.NFSOIL, info) != 0 || !info.opened) return false;
  return platform::guard_output_file(info.path);
}

// The four opens in their order; false after the first that fails (its message written).
bool open_files(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& fc = ctx.fc;
  frame::NULSUB("PUT-IDENT", "BURMET-INPUT");
  frame::OPNSEQ(fc, s.NFINP, " ", "BURMET", ".INP", "OLD", "FORMATTED", s.IERR);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  FILE BURMET.INP OPEN PROBLEM  IERR=',I5)", s.IERR);
    if (s.IERR == platform::iostat::kFileNotFound) msg(ctx, "(' ABOVE ERROR CODE MEANS FILE BURMET.INP NOT FOUND')");
    return false;
  }
  frame::NULSUB("PUT-IDENT", "SCRATCH-F");
  frame::OPNSEQ(fc, s.NFTMP, " ", "BURMET", ".TMP", "SCRATCH", "FORMATTED", s.IERR);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  SCRATCH FILE:',I5,', OPEN PROBLEM IERR=',I5)", s.NFTMP, s.IERR);
    return false;
  }
  frame::NULSUB("PUT-IDENT", "BURMET-RESULT");
  frame::OPNFMT(fc, s.NFLIS, " ", "BURMET", ".LIS", "NEW", s.IERR);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  FILE BURMET.LIS OPEN PROBLEM  IERR=',I5)", s.IERR);
    return false;
  }
  frame::NULSUB("PUT-IDENT", "SOIL-DATA");
  frame::OPNSEQ(fc, s.NFSOIL, " ", "SOIL", ".10", "NEW", "UNFORMATTED", s.IERR);
  // The new soil data file is guarded at once: an error exit or a kill from here on leaves it empty, never
  // half-written under its real name (the former file is in SOIL.10.bak). A file that cannot be guarded
  // is refused as a file that cannot be opened.
  if (s.IERR == 0 && !guard_soil_file(ctx)) s.IERR = platform::iostat::kOpenFailure;
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  FILE SOIL.10 OPEN PROBLEM  IERR=',I5)", s.IERR);
    return false;
  }
  return true;
}

// Step 11: for every layer and diameter the p-y, t-z and q-z routine of the layer's codes.
bool curve_loop(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& d = ctx.dispatch;
  // The depth-table values of a layer are kept across its diameters while this loop runs, and only then.
  struct LevelsKept {
    LayerLevels& levels;
    ~LevelsKept() { levels.start(0); }
  } const kept{ctx.levels};
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    ctx.levels.start(nl);
    for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
      std::int32_t NL = nl;
      std::int32_t ND = nd;
      std::int32_t code = s.LAYCOD(kLayPyCode, nl);
      switch (code) {
        case 0: d.PYMAN(ctx, NL, ND); break;
        case 100: case 101: case 102: case 103: d.PYAUTO(ctx, NL, ND, code); break;
        case 284: d.API84(ctx, NL, ND); break;
        case 287: d.API87(ctx, NL, ND); break;
        case 380: d.VRK80(ctx, NL, ND); break;
        case 404: d.ISO04(ctx, NL, ND); break;
        case 570: d.MODMAT(ctx, NL, ND); break;
        default:
          msg(ctx, "(/' **** SR/CONTRL  INVALID P-Y CODE',I5)", code);
          return false;
      }
      if (s.IERR != 0) {
        msg(ctx, "(/' **** SR/CONTRL  P-Y DATA PROBLEM  IERR,LAYER,PILE=',3I5)", s.IERR, nl, nd);
        return false;
      }
      NL = nl;
      ND = nd;
      code = s.LAYCOD(kLayTzCode, nl);
      if (code == 0) {
        d.TZMAN(ctx, NL, ND);
      } else if (code >= 100 && code <= 103) {
        d.TZAUTO(ctx, NL, ND, code);
      } else if (code >= 200) {
        d.TZMISC(ctx, NL, ND, code);
      } else {
        msg(ctx, "(/' **** SR/CONTRL  INVALID T-Z CODE',I5)", code);
        return false;
      }
      if (s.IERR != 0) {
        msg(ctx, "(/' **** SR/CONTRL  T-Z DATA PROBLEM  IERR,LAYER,PILE=',3I5)", s.IERR, nl, nd);
        return false;
      }
      NL = nl;
      ND = nd;
      code = s.LAYCOD(kLayQzCode, nl);
      if (code == 0) {
        d.QZMAN(ctx, NL, ND);
      } else if (code >= 100 && code <= 103) {
        d.QZAUTO(ctx, NL, ND, code);
      } else if (code >= 200) {
        d.QZMISC(ctx, NL, ND, code);
      } else {
        msg(ctx, "(/' **** SR/CONTRL  INVALID Q-Z CODE',I5)", code);
        return false;
      }
      if (s.IERR != 0) {
        msg(ctx, "(/' **** SR/CONTRL  Q-Z DATA PROBLEM  IERR,LAYER,PILE=',3I5)", s.IERR, nl, nd);
        return false;
      }
    }
  }
  return true;
}

// Steps 3 to 14; false on an error exit (its message written).
bool run_steps(BurmetContext& ctx, const frame::VERSTR& id) {
  auto& s = ctx.solctl;
  auto& fc = ctx.fc;
  if (!open_files(ctx)) return false;

  // Every write to the listing is checked: a listing that did not take its lines ends the run through the
  // error exit, never with a listing that only looks complete.
  std::int32_t st = fc.io.write(
      s.NFLIS, "(' PROGRAM BURMET   Soil Data Generator for Program TERLAN'//' VERSION :  ',1X,A,A)", id.version,
      id.release);
  std::int32_t isec = 0;
  std::array<std::int32_t, 6> idt{};
  if (st == 0) st = gencommon::RUNTIM(fc, ctx.runstamp, 1, s.NFLIS, 0, isec, idt);
  if (st != 0) {
    unit_write_error(ctx, "CONTRL", s.NFLIS, st);
    return false;
  }

  INITCV(ctx);
  READGE(ctx);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  ERROR FROM SR/READGE  IERR=',I5)", s.IERR);
    return false;
  }
  s.DLARGE = 1000.0 * s.DIAM(s.NUMDIA);
  msg(ctx, "(' +++++ INPUT FILE READ , LABEL LINE :'/1X,A)", s.LABEL.sub(1, 78));
  if (s.JECHO == 1) {
    if (const std::int32_t echo_status = frame::ECHO(fc, s.NFINP, s.NFLIS); echo_status != 0) {
      unit_write_error(ctx, "CONTRL", s.NFLIS, echo_status);
      return false;
    }
  }

  BUILD_BRMT(ctx);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  ERROR FROM BUILD  IERR=',I5)", s.IERR);
    return false;
  }
  // Every slot of the run's layers and diameters is written by the curve loop: their pages are taken in a
  // few calls rather than one at a time.
  for (auto* a : {&ctx.crvtab.PYSTR, &ctx.crvtab.PYDSP, &ctx.crvtab.TZSTR, &ctx.crvtab.TZDSP, &ctx.crvtab.QZSTR,
                  &ctx.crvtab.QZDSP}) {
    a->prepare(kMaxSlt, s.NUMDIA, s.NUMLAY);
  }
  if (!curve_loop(ctx)) return false;

  ctx.dispatch.MODIFY(ctx);
  if (s.IERR != 0) {
    msg(ctx, "(/' **** SR/CONTRL  ERROR FROM SR/MODIFY  IERR=',I5)", s.IERR);
    return false;
  }
  msg(ctx, "(' +++++ P-Y / T-Z / Q-Z  DATA CALCULATION FINISHED')");
  if (s.JPRINT > 0) {
    ctx.dispatch.PRINT(ctx, id.release, id.version, std::span<const std::int32_t, 6>(idt));
    if (s.IERR != 0) {
      msg(ctx, "(/' **** SR/CONTRL  ERROR FROM SR/PRINT  IERR=',I5)", s.IERR);
      return false;
    }
  }
  // Nothing more goes to the listing: it is closed here, so that a failure to store its last lines is
  // reported before the listing is said to be printed and before SOIL.10 is written.
  std::int32_t close_status = 0;
  frame::CLOSEQ(fc, s.NFLIS, close_status);
  if (close_status != 0) {
    unit_write_error(ctx, "CONTRL", s.NFLIS, close_status);
    return false;
  }
  if (s.JPRINT > 0) msg(ctx, "(' +++++ RESULT FILE BURMET.LIS HAS BEEN PRINTED')");
  ctx.dispatch.SAVE(ctx);
  if (s.IERR != 0) return false;
  // The soil data file is closed here, so that a failure to store its last records is an error exit and
  // not a file that merely looks complete.
  frame::CLOSEQ(fc, s.NFSOIL, close_status);
  if (close_status != 0) {
    save_write_error(ctx, s.NFSOIL);
    return false;
  }
  msg(ctx, "(' +++++ TERLAN INPUT FILE SOIL.10 HAS BEEN GENERATED'/)");
  return true;
}

}  // namespace

void CONTRL(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& fc = ctx.fc;
  frame::VERSTR id;
  frame::fill_identity(PROGID, id);
  s.NFMSG = 6;
  s.IERR = 0;
  msg(ctx, "(/' +++++ START PROGRAM BURMET   VERSION = ',1X,A,A)", id.version, id.release);

  s.PI = 3.141592653589793;
  s.EPS = 1.0e-10;
  s.NFSOIL = 10;
  s.NFINP = 14;
  s.NFTMP = 15;
  s.NFLIS = 16;
  s.MAXTYP = kMaxTyp;
  s.MAXTQZ = kMaxTqz;
  s.MAXLAY = kMaxLay;
  s.MAXDSP = kMaxDsp;
  s.MAXDIA = kMaxDia;
  s.MAXFRC = kMaxFrc;
  s.MAXSLT = kMaxSlt;
  platform::FixedText<50> EXTXT("NORMAL EXIT FROM BURMET");

  bool normal = false;
  try {
    normal = run_steps(ctx, id);
  } catch (const std::bad_alloc&) {
    // Memory that ran out anywhere in the run ends it through the error exit like any other failure: the
    // units closed, SOIL.10 left empty.
    gencommon::out_of_memory_report(fc, s.NFMSG, "CONTRL");
  }
  if (!normal) {
    EXTXT = "ERROR EXIT FROM BURMET";
    // A failed run ends the program with status 1, so that a script running the programs in turn stops.
    frame::set_run_outcome(fc, 1);
  }
  for (const std::int32_t unit : {s.NFINP, s.NFTMP, s.NFLIS, s.NFSOIL}) frame::CLOSEQ(fc, unit, s.IERR);
  msg(ctx, "(1X,A)", EXTXT);
}

void CONTRL(frame::FrameContext& fc) {
  std::unique_ptr<BurmetContext> ctx;
  try {
    ctx = std::make_unique<BurmetContext>(fc);
  } catch (const std::bad_alloc&) {
    gencommon::context_out_of_memory_exit(fc, "ERROR EXIT FROM BURMET");
    return;
  }
  CONTRL(*ctx);
}

}  // namespace burmet
