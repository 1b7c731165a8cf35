// Control area SOLCTL and curve arrays CRVTAB of the soil-curve generator, and the run context that holds
// them.
// SOLCTL keeps the units, error flag, limits and constants of the run, every input value converted to
// internal units, the layer values of the layer build and the modification values. CRVTAB keeps the p-y,
// t-z and q-z curves of every layer and diameter.
// Invariants:
// - every array is a platform::OneBased table named as the area names it: 1-based, the first index
//   varies fastest, every element reached through its accessor `A(i, j, k)`, which checks each index in
//   every build;
// - a fresh BurmetContext holds the area as at program start; INITCV gives the start values again;
// - the origin slot of every curve is 12 (`MAXSLT`/2 + 1) and never changes; a curve of N points (N odd
//   after the methods) occupies slots 12 - N/2 .. 12 + N/2.
// Failure: routines report through `IERR` of SOLCTL (0 = no error), after writing their own message.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/input_copy.hpp"
#include "gencommon/runtim.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace frame {
struct FrameContext;
}

namespace burmet {

// Dimension limits (the values CONTRL sets in SOLCTL).
inline constexpr std::int32_t kMaxTyp = 100;
inline constexpr std::int32_t kMaxTqz = 100;
inline constexpr std::int32_t kMaxLay = 100;
inline constexpr std::int32_t kMaxDsp = 25;
inline constexpr std::int32_t kMaxDia = 50;
inline constexpr std::int32_t kMaxFrc = 45;
inline constexpr std::int32_t kMaxSlt = 23;
inline constexpr std::int32_t kOriginSlot = kMaxSlt / 2 + 1;  // 12

// Rows of LAYCOD(4, NL).
inline constexpr std::int32_t kLayTyp = 1;     // TYP, soil type number
inline constexpr std::int32_t kLayPyCode = 2;  // PY-CODE
inline constexpr std::int32_t kLayTzCode = 3;  // TZ-CODE
inline constexpr std::int32_t kLayQzCode = 4;  // QZ-CODE

// Columns of CLYLST(entry, column).
inline constexpr std::int32_t kClySu = 1;
inline constexpr std::int32_t kClyDepth = 2;
inline constexpr std::int32_t kClyZlay = 3;

struct SOLCTL {
  // Units, error flag, limits, constants (set by CONTRL).
  std::int32_t NFMSG = 6;
  std::int32_t NFSOIL = 10;
  std::int32_t NFINP = 14;
  std::int32_t NFTMP = 15;
  std::int32_t NFLIS = 16;
  std::int32_t IERR = 0;
  std::int32_t MAXTYP = kMaxTyp;
  std::int32_t MAXTQZ = kMaxTqz;
  std::int32_t MAXLAY = kMaxLay;
  std::int32_t MAXDSP = kMaxDsp;
  std::int32_t MAXDIA = kMaxDia;
  std::int32_t MAXFRC = kMaxFrc;
  std::int32_t MAXSLT = kMaxSlt;
  double PI = 3.141592653589793;
  double EPS = 1.0e-10;
  double DLARGE = 0.0;

  // CONTROL SECTION.
  double FORFAC = 0.0;  // [215]
  double LENFAC = 0.0;  // [220]
  std::int32_t NUMTYP = 0;  // [225]
  std::int32_t NUMTQZ = 0;  // [230]
  std::int32_t NUMLAY = 0;  // [235]
  std::int32_t NUMDSP = 0;  // [240]
  std::int32_t MIDBOT = 0;  // [245]
  double GAMWAT = 0.0;  // [250]
  double ATMPRS = 0.0;  // [252]
  double ZCYC = 0.0;    // [255]
  double SUSTIF = 0.0;  // [260]
  std::int32_t JPRINT = 0;  // [265]
  std::int32_t JECHO = 0;   // [270]
  platform::FixedText<80> LABEL;
  platform::FixedText<640> LINBUF;

  // MATERIAL COEFFICIENTS SECTION.
  double SFTPHI = 0.0;  // [305]
  double SFSU = 0.0;    // [310]
  double SFSKF = 0.0;   // [315]
  double SFSIGT = 0.0;  // [320]

  // PILE DIAMETER AND GROUP EFFECTS.
  std::int32_t NUMDIA = 0;         // [405]
  platform::OneBased<double, kMaxDia> DIAM{"DIAM"};  // [410]
  double ESOL0 = 0.0;   // [415]
  double ESOL1 = 0.0;   // [420]
  double POSAVR = 0.0;  // [425]

  // SOIL SURFACE AND GROUND WATER.
  double ZSURF = 0.0;   // [505]
  double SCRGEN = 0.0;  // [510]
  double SCRLOC = 0.0;  // [515]
  double SCRSLP = 0.0;  // [520]
  double ZWATER = 0.0;  // [525]
  double GAMPWP = 0.0;  // [530]

  // LOADS AT SOIL SURFACE SECTION.
  double QSURF = 0.0;   // [555]
  double QSTRIP = 0.0;  // [560]
  double AEMB = 0.0;    // [565]
  double BEMB = 0.0;    // [570]
  double QCIRC = 0.0;   // [575]
  double RCIRC = 0.0;   // [580]
  std::int32_t NUMFRC = 0;           // [585]
  platform::OneBased<double, kMaxFrc> FRCLOD{"FRCLOD"};  // [590]
  platform::OneBased<double, kMaxFrc> FRCDST{"FRCDST"};  // [595]

  // Soil types t = 1..NUMTYP.
  platform::OneBased<double, kMaxTyp> GAMTOT{"GAMTOT"};
  platform::OneBased<double, kMaxTyp> PHI{"PHI"};
  platform::OneBased<double, kMaxTyp> SU0{"SU0"};
  platform::OneBased<double, kMaxTyp> SU100{"SU100"};
  platform::OneBased<double, kMaxTyp> EPS50{"EPS50"};
  platform::OneBased<double, kMaxTyp> OCR{"OCR"};
  platform::OneBased<double, kMaxTyp> APIJ{"APIJ"};
  platform::OneBased<std::int32_t, kMaxTyp> OPEN{"OPEN"};
  platform::OneBased<double, kMaxTyp> TRTMAX{"TRTMAX"};
  platform::OneBased<double, kMaxTyp> TZZRES{"TZZRES"};

  // Skin-friction depth table, rows j = 1..NUMTQZ.
  double ZONINF = 0.0;  // [705]
  double RFTZ = 0.0;    // [710]
  platform::OneBased<double, kMaxTqz> ZTQZ{"ZTQZ"};
  platform::OneBased<double, kMaxTqz> TCMP{"TCMP"};
  platform::OneBased<double, kMaxTqz> TTNS{"TTNS"};
  platform::OneBased<double, kMaxTqz> G0SOIL{"G0SOIL"};
  platform::OneBased<double, kMaxTqz> TZDRAT{"TZDRAT"};
  platform::OneBased<double, kMaxTqz> SIGTIP{"SIGTIP"};
  platform::OneBased<double, kMaxTqz> POIS{"POIS"};
  platform::OneBased<double, kMaxTqz> QZDRAT{"QZDRAT"};

  // Layers NL = 1..NUMLAY.
  platform::OneBased<std::int32_t, 4, kMaxLay> LAYCOD{"LAYCOD"};  // (kLayTyp.. kLayQzCode, NL)
  platform::OneBased<double, kMaxLay> ZBOTM{"ZBOTM"};
  platform::OneBased<double, kMaxLay> ZLAY{"ZLAY"};
  platform::OneBased<double, kMaxLay> SIGZRES{"SIGZRES"};
  platform::OneBased<double, kMaxLay> PHIR{"PHIR"};
  platform::OneBased<double, kMaxLay> SURED{"SURED"};
  platform::OneBased<double, kMaxLay> GAMEFF{"GAMEFF"};
  platform::OneBased<double, kMaxLay> DEPTH{"DEPTH"};
  platform::OneBased<double, kMaxLay> DSIGZ{"DSIGZ"};
  platform::OneBased<double, kMaxLay, 3> CLYLST{"CLYLST"};  // (entry, kClySu / kClyDepth / kClyZlay)
  std::int32_t NCLAY = 0;

  // Modification values per (K, ND, NL).
  platform::OneBased<double, 6, kMaxDia, kMaxLay> PYMOD{"PYMOD"};
  platform::OneBased<double, 5, kMaxDia, kMaxLay> TZMOD{"TZMOD"};
  platform::OneBased<double, 5, kMaxDia, kMaxLay> QZMOD{"QZMOD"};

  // Given soil displacements and open hole, m = 1..NUMDSP.
  platform::OneBased<double, kMaxDsp> ZDSP{"ZDSP"};
  platform::OneBased<double, kMaxDsp> DSPX{"DSPX"};
  platform::OneBased<double, kMaxDsp> DSPY{"DSPY"};
  platform::OneBased<double, kMaxDsp> DSPZ{"DSPZ"};
  platform::OneBased<double, kMaxDsp> HOLDIA{"HOLDIA"};
};

// The curve arrays: counts and origin slots per (ND, NL), stresses and displacements per (K, ND, NL). The
// six slot tables (920 KB each) live in zero pages of their own, touched only where a run uses them.
struct CRVTAB {
  // The six count tables (20 KB each) share small pages of their own: filled whole at the start of a run,
  // their pages are taken in one call each rather than one fault at a time. They stay apart from the slot
  // tables' units, which take large pages.
  platform::TablePages count_pages;
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> NPY{"NPY", count_pages};
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> IPY0{"IPY0", count_pages};
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> NTZ{"NTZ", count_pages};
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> ITZ0{"ITZ0", count_pages};
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> NQZ{"NQZ", count_pages};
  platform::OneBased<std::int32_t, kMaxDia, kMaxLay> IQZ0{"IQZ0", count_pages};
  // The six slot tables (920 KB each) lie in shared pages, two to a large unit: a run at the limits fills
  // them whole and so zeroes three large pages rather than six.
  platform::TablePages slot_pages;
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> PYSTR{"PYSTR", slot_pages};
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> PYDSP{"PYDSP", slot_pages};
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> TZSTR{"TZSTR", slot_pages};
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> TZDSP{"TZDSP", slot_pages};
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> QZSTR{"QZSTR", slot_pages};
  platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay> QZDSP{"QZDSP", slot_pages};
};

struct BurmetContext;

// The routines CONTRL calls after the layer build. Curve methods take the layer NL and diameter ND by
// reference; those serving several codes also take the code. PRINT takes the release date (11), the
// version (10) and the start date/time record of RUNTIM.
using CurveMethod = std::function<void(BurmetContext&, std::int32_t& NL, std::int32_t& ND)>;
using CodedCurveMethod =
    std::function<void(BurmetContext&, std::int32_t& NL, std::int32_t& ND, std::int32_t& code)>;
using StepRoutine = std::function<void(BurmetContext&)>;
using PrintRoutine = std::function<void(BurmetContext&, std::string_view release, std::string_view version,
                                        std::span<const std::int32_t, 6> idt)>;

struct CurveDispatch {
  // p-y: 0 PYMAN; 100..103 PYAUTO; 284 API84; 287 API87; 380 VRK80; 404 ISO04; 570 MODMAT.
  CurveMethod PYMAN;
  CodedCurveMethod PYAUTO;
  CurveMethod API84;
  CurveMethod API87;
  CurveMethod VRK80;
  CurveMethod ISO04;
  CurveMethod MODMAT;
  // t-z and q-z: 0 manual; 100..103 automatic; 200 and more the other methods.
  CurveMethod TZMAN;
  CodedCurveMethod TZAUTO;
  CodedCurveMethod TZMISC;
  CurveMethod QZMAN;
  CodedCurveMethod QZAUTO;
  CodedCurveMethod QZMISC;
  // After the curve loop.
  StepRoutine MODIFY;
  PrintRoutine PRINT;
  StepRoutine SAVE;
};

// The program's routines for every code and step (burmet/curve_dispatch.cpp).
CurveDispatch make_curve_dispatch();

// The depth-table values at the layer the curve loop is at. Every diameter of a layer reads the same
// columns at the same level, so the loop keeps each value from its first diameter instead of interpolating
// it again for the other 49. Outside the loop (layer 0) nothing is kept and every value is interpolated.
struct LayerLevels {
  static constexpr std::size_t kColumns = 8;  // TCMP, TTNS, TZDRAT, G0SOIL, SIGTIP, QZDRAT, POIS and spare
  std::int32_t layer = 0;
  std::size_t count = 0;
  std::array<const platform::OneBased<double, kMaxTqz>*, kColumns> column{};
  std::array<double, kColumns> value{};
  void start(std::int32_t nl) {
    layer = nl;
    count = 0;
  }
};

// One run of the soil-curve generator: the frame's context, the control area, the curve arrays, the run
// stamp's start count, the routine table (tests replace entries of `dispatch`) and the state of the input copy
// (how READGE's comment-free copy of BURMET.INP ended).
struct BurmetContext {
  explicit BurmetContext(frame::FrameContext& frame_context)
      : fc(frame_context), dispatch(make_curve_dispatch()) {}
  BurmetContext(const BurmetContext&) = delete;
  BurmetContext& operator=(const BurmetContext&) = delete;

  frame::FrameContext& fc;
  SOLCTL solctl;
  CRVTAB crvtab;
  gencommon::RunStamp runstamp;
  CurveDispatch dispatch;
  frame::InputCopy input_copy;
  LayerLevels levels;
};

}  // namespace burmet
