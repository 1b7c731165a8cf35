// Soil sections of the soil-curve generator's input: loads at the soil surface, soil types, the
// skin-friction and tip-resistance depth table and the layer divisions with their method codes (READG2).
#include <cmath>
#include <string>

#include "burmet/constants.hpp"
#include "burmet/input_lines.hpp"
#include "burmet/input_reader.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"

namespace burmet {

namespace {

constexpr std::string_view kRoutine = "READG2";
// Start of the message handed to the section reader, which is set up with it once for all four
// sections.
constexpr std::string_view kBlankText = " **** SR/READG2 : NO BLANK LINE AT START OF ";

// Writing a message does not end the reading: a caller that rejects the input must also return
// kReadNotAccepted, and the warnings below rely on going on.
template <class... A>
void msg(BurmetContext& ctx, std::string_view layout, const A&... a) {
  ctx.fc.io.write(ctx.solctl.NFMSG, layout, a...);
}

// The p-y codes include design methods that the axial curves lack, and 200 and 293 are valid for
// t-z and q-z alone, so the two lists must be kept apart.
bool py_code_valid(std::int32_t c) {
  return c == 0 || (c >= 100 && c <= 103) || c == 284 || c == 287 || c == 380 || c == 404 || c == 570;
}
bool tz_qz_code_valid(std::int32_t c) { return c == 0 || (c >= 100 && c <= 103) || c == 200 || c == 293; }

// Takes the values in input order and hands back the first code other than kReadOk. Pressures are
// scaled by sf, the lengths by LENFAC and the point loads by FORFAC.
std::int32_t surface_loads(BurmetContext& ctx, SectionReader& rd, double sf) {
  auto& s = ctx.solctl;
  if (const auto c = rd.open_section(550, "LOADS AT SOIL SURFACE SECTION", 1); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(555, sf, s.QSURF); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(560, sf, s.QSTRIP); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(565, s.LENFAC, s.AEMB); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(570, s.LENFAC, s.BEMB); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(575, sf, s.QCIRC); c != kReadOk) return c;
  if (const auto c = rd.scaled_value(580, s.LENFAC, s.RCIRC); c != kReadOk) return c;
  double v = 0.0;
  if (const auto c = rd.value(585, v); c != kReadOk) return c;
  // The count is read as a real number and rounded to the nearest integer.
  s.NUMFRC = frame::nint(v);
  // Tested before the loops below, because NUMFRC sets how many entries of FRCLOD and FRCDST they
  // fill.
  if (s.NUMFRC > s.MAXFRC) {
    msg(ctx, "(/' **** SR/READG2 : NUMFRC ERROR  NUMFRC,MAX=',2I5)", s.NUMFRC, s.MAXFRC);
    return kReadNotAccepted;
  }
  // The two lines are there even without point loads, with one number each.
  const std::int32_t m = s.NUMFRC >= 1 ? s.NUMFRC : 1;
  // The loops run to m and n is set again for the second line, so neither depends on what the read
  // leaves in n.
  std::int32_t n = m;
  if (const auto c = rd.value_line(590, n); c != kReadOk) return c;
  for (std::int32_t k = 1; k <= m; ++k) {
    s.FRCLOD(k) = rd.val(static_cast<std::size_t>(k));
    if (const auto c = rd.scale(590, s.FRCLOD(k), s.FORFAC); c != kReadOk) return c;
  }
  n = m;
  if (const auto c = rd.value_line(595, n); c != kReadOk) return c;
  for (std::int32_t k = 1; k <= m; ++k) {
    s.FRCDST(k) = rd.val(static_cast<std::size_t>(k));
    if (const auto c = rd.scale(595, s.FRCDST(k), s.LENFAC); c != kReadOk) return c;
  }
  // The sign tests wait until the whole section has been read. A negative value no larger than EPS
  // in size passes as zero.
  if (s.AEMB < -s.EPS) {
    msg(ctx, "(/' **** SR/READG2 : AEMB ERROR',F10.3)", s.AEMB);
    return kReadNotAccepted;
  }
  if (s.RCIRC < -s.EPS) {
    msg(ctx, "(/' **** SR/READG2 : RADIUS CIRCULAR LOAD ERROR',F10.3)", s.RCIRC);
    return kReadNotAccepted;
  }
  return kReadOk;
}

// Each line is checked in full before the next is read. For several properties a range test comes
// first and a default then replaces a value below EPS; the other order would hide a negative input
// behind the default.
std::int32_t soil_types(BurmetContext& ctx, SectionReader& rd, double sf) {
  auto& s = ctx.solctl;
  const double eps = s.EPS;
  if (const auto c = rd.open_section(600, "SOIL TYPE AND PROPERTY SECTION", 2); c != kReadOk) return c;
  for (std::int32_t t = 1; t <= s.NUMTYP; ++t) {
    std::int32_t n = 11;
    if (const auto c = rd.value_line(600 + t, n); c != kReadOk) return c;
    const std::int32_t number = frame::nint(rd.val(1));
    // The lines must be numbered 1, 2, 3 and so on without gaps, because the properties are stored
    // under t and layers refer to a type by that number.
    if (number != t) {
      msg(ctx, "(/' **** SR/READG2 : SOIL TYPE SEQUENCE ERROR',2I5)", t, number);
      return kReadNotAccepted;
    }
    // A unit weight is force per length cubed, so sf is divided by LENFAC once more. With FORFAC
    // 1000 and LENFAC 1, an input of 18 becomes 18000.
    s.GAMTOT(t) = rd.val(2) * sf / s.LENFAC;
    s.PHI(t) = rd.val(3);
    s.SU0(t) = rd.val(4) * sf;
    s.SU100(t) = rd.val(5) * sf;
    s.EPS50(t) = rd.val(6);
    s.OCR(t) = rd.val(7);
    s.APIJ(t) = rd.val(8);
    s.OPEN(t) = frame::nint(rd.val(9));
    s.TRTMAX(t) = rd.val(10);
    s.TZZRES(t) = rd.val(11) * s.LENFAC;
    // Only the values multiplied by a unit factor need this test; the ratios, angles and flags are
    // stored as read.
    for (const double scaled : {s.GAMTOT(t), s.SU0(t), s.SU100(t), s.TZZRES(t)}) {
      if (const auto c = rd.check_scaled(600 + t, scaled); c != kReadOk) return c;
    }

    const double ratio = s.GAMTOT(t) / s.GAMWAT;
    // An unusual weight compared with water is only reported, and the reading goes on.
    if (ratio < kSp0p1 || ratio > 3.0) {
      msg(ctx, "(/' **** SR/READG2 : TYP,GAMTOT,GAMMAW=',I5,2F10.3)", t, s.GAMTOT(t), s.GAMWAT);
    }
    // The upper limit keeps the angle clear of 90 degrees, where the tangent grows without bound.
    if (s.PHI(t) < -eps || s.PHI(t) > 89.0) {
      msg(ctx, "(/' **** SR/READG2 : TYP,PHI-ANGLE=',I5,F10.3)", t, s.PHI(t));
      return kReadNotAccepted;
    }
    if (s.EPS50(t) < -eps || s.EPS50(t) > 0.5) {
      msg(ctx, "(/' **** SR/READG2 : TYP,EPS50=',I5,F10.3)", t, s.EPS50(t));
      return kReadNotAccepted;
    }
    // The default also protects VRK80, which divides by a power of EPS50.
    if (s.EPS50(t) < eps) s.EPS50(t) = kSp0p01;
    // OCR gets no default: a value below EPS stays, and VRK80 then derives the ratio from the
    // strength and the vertical stress.
    if (s.OCR(t) < -eps || s.OCR(t) > 100.0) {
      msg(ctx, "(/' **** SR/READG2 : TYP,OCR=',I5,F10.3)", t, s.OCR(t));
      return kReadNotAccepted;
    }
    if (s.APIJ(t) < -eps || s.APIJ(t) > 1.0) {
      msg(ctx, "(/' **** SR/READG2 : TYP,APIJ=',I5,F10.3)", t, s.APIJ(t));
      return kReadNotAccepted;
    }
    if (s.APIJ(t) < eps) s.APIJ(t) = 0.25;
    // SAVE compares this flag with 1 when it writes the open-hole value of the p-y summary.
    if (s.OPEN(t) != 0 && s.OPEN(t) != 1) {
      msg(ctx, "(/' **** SR/READG2 : TYP,OPEN=',2I5)", t, s.OPEN(t));
      return kReadNotAccepted;
    }
    if (s.TRTMAX(t) < -eps || s.TRTMAX(t) > kSp1p01) {
      msg(ctx, "(/' **** SR/READG2 : TYP,TRES/TMAX=',I5,F10.3)", t, s.TRTMAX(t));
      return kReadNotAccepted;
    }
    if (s.TRTMAX(t) < eps) s.TRTMAX(t) = 1.0;
    if (s.TZZRES(t) < -eps) {
      msg(ctx, "(/' **** SR/READG2 : TYP,TZZRES=',I5,F10.3)", t, s.TZZRES(t));
      return kReadNotAccepted;
    }
    // The default is stored directly, without LENFAC, unlike a value from the input.
    if (s.TZZRES(t) < eps) s.TZZRES(t) = kSp0p1;
  }
  return kReadOk;
}

// Works in three passes: all lines are read and scaled, then the depths are compared, then the
// values are tested and defaults set. A sequence error is therefore reported before a bad value on
// an earlier line.
std::int32_t depth_table(BurmetContext& ctx, SectionReader& rd, double sf) {
  auto& s = ctx.solctl;
  const double eps = s.EPS;
  if (const auto c = rd.open_section(700, "SKIN FRICTION AND TIP RESISTANCE", 1); c != kReadOk) return c;
  if (const auto c = rd.value(705, s.ZONINF); c != kReadOk) return c;
  if (s.ZONINF < kSp1p01) {
    msg(ctx, "(/' **** SR/READG2 : ZONINF ERROR',F10.3)", s.ZONINF);
    return kReadNotAccepted;
  }
  if (const auto c = rd.value(710, s.RFTZ); c != kReadOk) return c;
  if (s.RFTZ < -eps || s.RFTZ > 1.0) {
    msg(ctx, "(/' **** SR/READG2 : RFTZ ERROR',F10.3)", s.RFTZ);
    return kReadNotAccepted;
  }
  // The heading line is read only to get past it; its text is not used.
  std::string heading;
  if (const auto c = rd.text_line(715, heading); c != kReadOk) return c;
  for (std::int32_t j = 1; j <= s.NUMTQZ; ++j) {
    std::int32_t n = 8;
    if (const auto c = rd.value_line(720 + j, n); c != kReadOk) return c;
    s.ZTQZ(j) = rd.val(1) * s.LENFAC;
    s.TCMP(j) = rd.val(2) * sf;
    s.TTNS(j) = rd.val(3) * sf;
    // A modulus at or below EPS is a request for the layer build's value (or a multiple of it): kept as read.
    s.G0SOIL(j) = rd.val(4) > eps ? rd.val(4) * sf : rd.val(4);
    s.TZDRAT(j) = rd.val(5);
    s.SIGTIP(j) = rd.val(6) * sf;
    s.POIS(j) = rd.val(7);
    s.QZDRAT(j) = rd.val(8);
    // A modulus kept as read passes through this test as well, together with the values that were
    // scaled.
    for (const double scaled : {s.ZTQZ(j), s.TCMP(j), s.TTNS(j), s.G0SOIL(j), s.SIGTIP(j)}) {
      if (const auto c = rd.check_scaled(720 + j, scaled); c != kReadOk) return c;
    }
  }
  for (std::int32_t k = 2; k <= s.NUMTQZ; ++k) {
    // Written as a negated comparison so that a depth that is not a number is refused too. The
    // depths must increase because SAVE interpolates the modulus and Poisson's ratio over them.
    if (!(s.ZTQZ(k) - s.ZTQZ(k - 1) > eps)) {
      msg(ctx, "(/' **** SR/READG2 : TZ/QZ SEQUENCE ERROR',I3,2F8.2)", k, s.ZTQZ(k - 1), s.ZTQZ(k));
      return kReadNotAccepted;
    }
  }
  for (std::int32_t j = 1; j <= s.NUMTQZ; ++j) {
    if (s.TCMP(j) < -eps || s.TTNS(j) < -eps) {
      msg(ctx, "(/' **** SR/READG2 : TCMP,TTNS ERROR  N,IERR=',2I5)", j, 1);
      return kReadNotAccepted;
    }
    // Tension friction above the compression friction is allowed and only brings a warning.
    if (s.TCMP(j) < s.TTNS(j) - eps) {
      msg(ctx, "(/' **** WARNING FROM SR/READG2 : TCMP.LT.TTNS',I5,2F10.3)", j, s.TCMP(j), s.TTNS(j));
    }
    // Negative values down to -100 are accepted as requests. They were not scaled, so the limit
    // applies to the number as typed: -2 passes and stays -2 in any unit system.
    if (s.G0SOIL(j) < -100.0) {
      msg(ctx, "(/' **** SR/READG2 : TYP,G0SOIL=',I5,F10.3)", j, s.G0SOIL(j));
      return kReadNotAccepted;
    }
    if (s.TZDRAT(j) < -eps || s.TZDRAT(j) > 0.5) {
      msg(ctx, "(/' **** SR/READG2 : TYP,TZ/D-RATIO=',I5,F10.3)", j, s.TZDRAT(j));
      return kReadNotAccepted;
    }
    // Zero stands for "not given" here and for QZDRAT below, whereas a zero POIS is kept as a real
    // value.
    if (s.TZDRAT(j) < eps) s.TZDRAT(j) = kSp0p01;
    if (s.SIGTIP(j) < -eps) {
      msg(ctx, "(/' **** SR/READG2 : TYP,SIGTIP=',I5,F10.3)", j, s.SIGTIP(j));
      return kReadNotAccepted;
    }
    if (s.POIS(j) < -eps || s.POIS(j) > kSp0p50001) {
      msg(ctx, "(/' **** SR/READG2 : TYP,POIS=',I5,F10.3)", j, s.POIS(j));
      return kReadNotAccepted;
    }
    if (s.QZDRAT(j) < -eps || s.QZDRAT(j) > 0.5) {
      msg(ctx, "(/' **** SR/READG2 : TYP,QZ/D-RATIO=',I5,F10.3)", j, s.QZDRAT(j));
      return kReadNotAccepted;
    }
    if (s.QZDRAT(j) < eps) s.QZDRAT(j) = kSp0p05;
  }
  return kReadOk;
}

// Each line covers the layers l1 to l2 down to one level and gives them a common soil type and
// common codes. The first line starts at ZSURF, later ones where the line before ended.
std::int32_t layer_divisions(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  if (const auto c = rd.open_section(800, "SOIL LAYER DIVISIONS AND CODES", 5); c != kReadOk) return c;
  double previous_level = s.ZSURF;
  std::int32_t previous_last = 0;
  // The loop has no count of its own. Each accepted line adds at least one layer, so it ends when
  // NUMLAY is reached or a line is refused.
  for (std::int32_t r = 1;; ++r) {
    std::int32_t n = 7;
    if (const auto c = rd.value_line(800 + r, n); c != kReadOk) return c;
    const std::int32_t l1 = frame::nint(rd.val(1));
    const std::int32_t l2 = frame::nint(rd.val(2));
    const std::int32_t typ = frame::nint(rd.val(3));
    const double level = rd.val(4) * s.LENFAC;
    if (const auto c = rd.check_scaled(800 + r, level); c != kReadOk) return c;
    const std::int32_t py = frame::nint(rd.val(5));
    const std::int32_t tz = frame::nint(rd.val(6));
    const std::int32_t qz = frame::nint(rd.val(7));
    // As with the depth table, the negated form also refuses a level that is not a number.
    if (!(level - previous_level > s.EPS)) {
      msg(ctx, "(/' **** SR/READG2 : LAYER Z-SEQUENCE ERROR',I5,2F10.3)", r, previous_level, level);
      return kReadNotAccepted;
    }
    // Lines must join without gap or overlap: after a line ending at layer 2 the next must start
    // at 3. Since l2 is not below l1, the division by layers is never by zero, and l2 within
    // NUMLAY bounds the writes to ZBOTM.
    if (l1 != previous_last + 1 || l2 < l1 || l2 > s.NUMLAY) {
      msg(ctx, "(/' **** SR/READG2 : LAYER NUMBERING  NOW,L1,L2,MAX=',4I5)", r, l1, l2, s.MAXLAY);
      return kReadNotAccepted;
    }
    const std::int32_t layers = l2 - l1 + 1;
    // With the last level at 2.0, a new level of 8.0 and layers 3 to 5, dz is 2.0 and the bottoms
    // are 4.0, 6.0 and 8.0.
    const double dz = (level - previous_level) / layers;
    for (std::int32_t k = 1; k <= layers; ++k) s.ZBOTM(l1 - 1 + k) = previous_level + k * dz;
    // Taken from the stored bottom, not from the level read, so that the next line starts exactly
    // where this layer ends even after rounding.
    previous_level = s.ZBOTM(l2);
    previous_last = l2;
    // The type is later used as an index into the soil type tables, for example in VRK80 and SAVE,
    // so it must name a type that was read.
    if (typ < 1 || typ > s.NUMTYP) {
      msg(ctx, "(/' **** SR/READG2 : SOIL TYPE ERROR  NOW,TYPE,NUMTYP=',3I5)", r, typ, s.NUMTYP);
      return kReadNotAccepted;
    }
    if (!py_code_valid(py) || !tz_qz_code_valid(tz) || !tz_qz_code_valid(qz)) {
      msg(ctx, "(/' **** SR/READG2 : PY/TZ/QZ CODE ERROR  NOW,CODES=',4I5)", r, py, tz, qz);
      return kReadNotAccepted;
    }
    // Reached only when type and codes are all valid, so a refused line leaves LAYCOD untouched,
    // although its ZBOTM values are already set.
    for (std::int32_t nl = l1; nl <= l2; ++nl) {
      s.LAYCOD(kLayTyp, nl) = typ;
      s.LAYCOD(kLayPyCode, nl) = py;
      s.LAYCOD(kLayTzCode, nl) = tz;
      s.LAYCOD(kLayQzCode, nl) = qz;
    }
    if (l2 == s.NUMLAY) return kReadOk;
  }
}

}  // namespace

void READG2(BurmetContext& ctx, std::int32_t& RDMODE, std::int32_t& LINCNT) {
  (void)RDMODE;  // always 2: every value line goes through LINERD
  auto& s = ctx.solctl;
  // Factor for force per area: with FORFAC 1000 and LENFAC 0.5 it is 4000.
  const double sf = s.FORFAC / s.LENFAC / s.LENFAC;
  SectionReader rd(ctx, kRoutine, kBlankText, LINCNT);
  // The sections follow one another in the input and share one reader, so their order is fixed,
  // and the first that fails keeps the rest from being read.
  std::int32_t code = surface_loads(ctx, rd, sf);
  if (code == kReadOk) code = soil_types(ctx, rd, sf);
  if (code == kReadOk) code = depth_table(ctx, rd, sf);
  if (code == kReadOk) code = layer_divisions(ctx, rd);
  // Set on success too, so an earlier IERR does not survive this call.
  s.IERR = code;
}

}  // namespace burmet
