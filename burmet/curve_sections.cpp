// Manual-curve, modification and given-displacement sections of the soil-curve generator's input (READG3).
// Manual curves go straight into CRVTAB; modification values and given displacements into SOLCTL.
#include <algorithm>
#include <cmath>
#include <string>

#include "burmet/input_lines.hpp"
#include "burmet/input_reader.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"

namespace burmet {

namespace {

// Reads the part of the input that follows a fixed order: for p-y, t-z and q-z in turn a section
// of manual curves and a section of modification rows, then the given displacements when NUMDSP is
// above zero. READG3 works out the stress factor and passes one SectionReader through all the
// steps, so the line count carries on from section to section. The first step that does not return
// kReadOk stops the rest, and its code ends up in IERR. Values stored before a refusal stay
// stored.
constexpr std::string_view kRoutine = "READG3";
constexpr std::string_view kBlankText = " **** SR/READG3 : NO BLANK LINE AT START OF ";

enum class Kind { Py, Tz, Qz };

// Holds what differs between the three kinds, so that one routine can read them all. The location
// numbers go with each read and appear in its error message: for layer 3 the two lines of a t-z
// curve are reported at 1203 and 1253.
struct KindText {
  std::string_view name;         // "P-Y"
  std::string_view displ;        // "Y-DISPL" / "Z-DISPL"
  std::string_view manual;       // section names
  std::string_view modification;
  std::int32_t manual_location;  // 900, 1100, 1400
  std::int32_t first_line;       // 900, 1200, 1500 (+ NL)
  std::int32_t second_line;      // 950, 1250, 1550 (+ NL)
  std::int32_t modif_location;   // 1000, 1300, 1600
  std::int32_t code_row;         // LAYCOD row of the kind's code
  std::int32_t max_points;
};

KindText kind_text(Kind k) {
  switch (k) {
    case Kind::Py:
      return {"P-Y", "Y-DISPL", "MANUAL P-Y DATA SECTION", "P-Y DATA MODIFICATION SECTION", 900, 900, 950, 1000,
              kLayPyCode, 12};
    case Kind::Tz:
      return {"T-Z", "Z-DISPL", "MANUAL T-Z DATA SECTION", "T-Z DATA MODIFICATION SECTION", 1100, 1200, 1250,
              1300, kLayTzCode, 23};
    case Kind::Qz:
    default:
      return {"Q-Z", "Z-DISPL", "MANUAL Q-Z DATA SECTION", "Q-Z DATA MODIFICATION SECTION", 1400, 1500, 1550,
              1600, kLayQzCode, 23};
  }
}

template <class... A>
void msg(BurmetContext& ctx, std::string_view layout, const A&... a) {
  ctx.fc.io.write(ctx.solctl.NFMSG, layout, a...);
}

// Puts the kind's name over the first "P-Y" of a message layout, so the three kinds share one
// layout; a layout without that text comes back unchanged.
std::string with_kind(std::string_view pattern, std::string_view kind) {
  std::string text(pattern);
  if (const auto at = text.find("P-Y"); at != std::string::npos) text.replace(at, 3, kind);
  return text;
}

// The manual curves of one kind: for every layer with the kind's code 0, every diameter, two lines.
std::int32_t manual_curves(BurmetContext& ctx, SectionReader& rd, Kind kind, std::int32_t islot0, double sf) {
  auto& s = ctx.solctl;
  auto& c = ctx.crvtab;
  const KindText kt = kind_text(kind);
  // The heading is read before the layer codes are looked at, so the section must be present even
  // when no layer has code 0.
  if (const auto code = rd.open_section(kt.manual_location, kt.manual, 2); code != kReadOk) return code;
  // The slots of the run's layers and diameters are written here or by the curve loop: their pages are
  // taken in a few calls rather than one at a time.
  auto& str = kind == Kind::Py ? c.PYSTR : kind == Kind::Tz ? c.TZSTR : c.QZSTR;
  auto& dsp = kind == Kind::Py ? c.PYDSP : kind == Kind::Tz ? c.TZDSP : c.QZDSP;
  str.prepare(kMaxSlt, s.NUMDIA, s.NUMLAY);
  dsp.prepare(kMaxSlt, s.NUMDIA, s.NUMLAY);
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    if (s.LAYCOD(kt.code_row, nl) != 0) continue;
    for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
      std::int32_t n = -3;
      if (const auto code = rd.value_line(kt.first_line + nl, n); code != kReadOk) return code;
      // The first line holds layer, diameter and point count; the stresses start at val(4), which
      // leaves room for kValueCapacity - 3 of them.
      const std::int32_t layer = frame::nint(rd.val(1));
      const double dia = rd.val(2) * s.LENFAC;
      const std::int32_t npts = frame::nint(rd.val(3));
      std::array<double, kValueCapacity> stress{};
      for (std::size_t k = 1; k <= kValueCapacity - 3; ++k) stress[k - 1] = rd.val(k + 3) * sf;
      // The points the curve keeps are checked on their own line (a diameter or a stress too large for
      // the run's factors); the slots after them are not used.
      if (const auto code = rd.check_scaled(kt.first_line + nl, dia); code != kReadOk) return code;
      // npts has not been checked against its limits yet, so the loop is capped by the buffer; a
      // negative count runs it zero times.
      for (std::int32_t k = 1; k <= std::min<std::int32_t>(npts, kValueCapacity - 3); ++k) {
        if (const auto code = rd.check_scaled(kt.first_line + nl, stress[static_cast<std::size_t>(k - 1)]);
            code != kReadOk) {
          return code;
        }
      }
      // The count is stored before it is checked, so after a refusal below the table still holds
      // the refused number.
      switch (kind) {
        case Kind::Py: c.NPY(nd, nl) = npts; break;
        case Kind::Tz: c.NTZ(nd, nl) = npts; break;
        case Kind::Qz: c.NQZ(nd, nl) = npts; break;
      }
      n = npts;
      // The second line is read before the first is judged, so an unreadable displacement line is
      // reported ahead of a wrong layer or diameter.
      if (const auto code = rd.value_line(kt.second_line + nl, n); code != kReadOk) return code;
      std::array<double, kValueCapacity> displ{};
      for (std::size_t k = 1; k <= kValueCapacity; ++k) displ[k - 1] = rd.val(k) * s.LENFAC;
      for (std::int32_t k = 1; k <= std::min<std::int32_t>(npts, kValueCapacity); ++k) {
        if (const auto code = rd.check_scaled(kt.second_line + nl, displ[static_cast<std::size_t>(k - 1)]);
            code != kReadOk) {
          return code;
        }
      }

      // The curves must come in the order of the two loops, and layers with another code have no
      // lines. With codes 0, 1, 0 and one diameter, the input holds a curve for layer 1 and then
      // one for layer 3.
      if (layer != nl) {
        msg(ctx, with_kind("(/' **** SR/READG3 : MANUAL P-Y LAYER SEQUENCE  NL,LAY',2I5)", kt.name), nl, layer);
        return kReadNotAccepted;
      }
      // Both diameters are in scaled units here; within a layer they must follow the order of
      // DIAM.
      if (std::abs(dia - s.DIAM(nd)) > s.EPS) {
        msg(ctx, with_kind("(/' **** SR/READG3 : MANUAL P-Y DIAMETER  NL,DIA=',I5,F10.3)", kt.name), nl, dia);
        return kReadNotAccepted;
      }
      // The loops below run to npts without a cap of their own and rely on this check: 2 to 12
      // points for p-y, 2 to 23 for t-z and q-z.
      if (npts < 2 || npts > kt.max_points) {
        msg(ctx, with_kind("(/' **** SR/READG3 : MANUAL P-Y CURVE POINTS  NL,NUM=',2I5)", kt.name), nl, npts);
        return kReadNotAccepted;
      }
      // Only p-y curves have to start at the origin; t-z and q-z curves may begin at any stress
      // and displacement.
      if (kind == Kind::Py && (std::abs(stress[0]) > s.EPS || std::abs(displ[0]) > s.EPS)) {
        msg(ctx, "(/' **** SR/READG3 : MANUAL P-Y FIRST POINT NOT ZERO'/I20,2F10.3)", nl, stress[0], displ[0]);
        return kReadNotAccepted;
      }
      for (std::int32_t k = 2; k <= npts; ++k) {
        const double d0 = displ[static_cast<std::size_t>(k - 2)];
        const double d1 = displ[static_cast<std::size_t>(k - 1)];
        // Each displacement must exceed the one before by at least EPS, so equal values are
        // refused. With EPS 0.001, going from 0.010 to 0.0105 fails. The stresses are not tested
        // for order and may fall.
        if (d1 - d0 < s.EPS) {
          msg(ctx, "(/' **** SR/READG3 : MANUAL ',A,1X,A,' SEQUENCE ERROR'/I20,2F10.3)", kt.name, kt.displ, nl,
              d0, d1);
          return kReadNotAccepted;
        }
      }
      for (std::int32_t k = 1; k <= npts; ++k) {
        const double p = stress[static_cast<std::size_t>(k - 1)];
        const double y = displ[static_cast<std::size_t>(k - 1)];
        switch (kind) {
          case Kind::Py:
            // P-y points start at slot islot0, while t-z and q-z points start at slot 1. With
            // islot0 = 3, a five-point p-y curve fills slots 3 to 7, yet NPY holds 5, not the last
            // slot.
            c.PYSTR(islot0 + k - 1, nd, nl) = p;
            c.PYDSP(islot0 + k - 1, nd, nl) = y;
            break;
          case Kind::Tz:
            c.TZSTR(k, nd, nl) = p;
            c.TZDSP(k, nd, nl) = y;
            break;
          case Kind::Qz:
            c.QZSTR(k, nd, nl) = p;
            c.QZDSP(k, nd, nl) = y;
            break;
        }
      }
    }
  }
  return kReadOk;
}

// The value code of a modification row, 0 when the values are accepted.
std::int32_t modification_value_code(Kind kind, std::span<const double> m, double eps) {
  if (kind == Kind::Py) {
    // The end-point factors are decided first.
    if (m[5] < eps) return 7;
    if (m[4] < -eps) return 6;
    // From here a later test overwrites an earlier one, so the highest failing code is reported:
    // with a positive eps, m[0] = -1 and m[1] = 0 give 2, not 1.
    std::int32_t code = 0;
    if (m[0] < -eps) code = 1;
    if (m[1] < eps) code = 2;
    if (m[2] < -eps) code = 3;
    if (m[3] > 1.0 + eps) code = 4;
    if (m[3] < -eps) code = 5;
    return code;
  }
  // T-z and q-z rows have five values. The last two are again decided first and return at once;
  // the other three overwrite each other as above.
  if (m[4] < eps) return 5;
  if (m[3] < -eps) return 4;
  std::int32_t code = 0;
  if (m[0] < -eps) code = 1;
  if (m[1] < -eps) code = 2;
  if (m[2] < eps) code = 3;
  return code;
}

// Reads rows until one has first layer 0; there is no row count in the input. A row's values go to
// every layer and diameter it covers, and a later row replaces an earlier one there, so a row for
// all diameters can be followed by one that changes a single diameter.
std::int32_t modification_rows(BurmetContext& ctx, SectionReader& rd, Kind kind, bool& tension) {
  auto& s = ctx.solctl;
  const KindText kt = kind_text(kind);
  const std::int32_t nvals = kind == Kind::Py ? 6 : 5;
  if (const auto code = rd.open_section(kt.modif_location, kt.modification, 2); code != kReadOk) return code;
  double last_dia = 0.0;
  std::int32_t last1 = 0;
  std::int32_t last2 = 0;
  for (std::int32_t k = 1;; ++k) {
    std::int32_t n = 3 + nvals;
    if (const auto code = rd.value_line(kt.modif_location + k, n); code != kReadOk) return code;
    const std::int32_t l1 = frame::nint(rd.val(1));
    const std::int32_t l2 = frame::nint(rd.val(2));
    // This test comes before the sequence check, which would refuse a layer of 0; the other values
    // of the ending row are not examined here.
    if (l1 == 0) return kReadOk;
    const double dia = rd.val(3) * s.LENFAC;
    std::array<double, 6> m{};
    for (std::int32_t i = 1; i <= nvals; ++i) m[static_cast<std::size_t>(i - 1)] = rd.val(static_cast<std::size_t>(3 + i));
    if (kind == Kind::Py) m[2] *= s.LENFAC;  // gap width
    // A finite input value can still overflow when multiplied by LENFAC. For t-z and q-z, m[2] is
    // tested unscaled.
    for (const double scaled : {dia, m[2]}) {
      if (const auto code = rd.check_scaled(kt.modif_location + k, scaled); code != kReadOk) return code;
    }

    // A first layer below 1 (other than the ending 0) names no layer at all; it is refused as out of
    // sequence rather than let the values be stored outside the layer table.
    const bool out_of_sequence = (k == 1 && l1 != 1) || l1 < 1 || l2 < l1 ||
                                 (std::abs(dia - last_dia) <= s.EPS && l1 <= last2);
    // Only the previous row is compared. After layers 1-3, a row 3-5 for the same diameter is
    // refused because 3 <= 3, while 4-5 passes; a row for another diameter may start again at
    // layer 1. Gaps between ranges are accepted.
    if (out_of_sequence) {
      msg(ctx, with_kind("(/' **** SR/READG3 : P-Y MODIF LAYER SEQUENCE ERROR'/' NOW,L1,L2,LAST1,LAST2=',5I5)",
                         kt.name),
          k, l1, l2, last1, last2);
      return kReadNotAccepted;
    }
    if (l2 > s.NUMLAY) {
      msg(ctx, with_kind("(/' **** SR/READG3 : P-Y MODIF LAYER ERROR  LAY,NUMLAY=',2I5)", kt.name), l2, s.NUMLAY);
      return kReadNotAccepted;
    }
    last_dia = dia;
    last1 = l1;
    last2 = l2;

    std::int32_t nd_first = 1;
    std::int32_t nd_last = s.NUMDIA;
    // A diameter below EPS stands for all diameters. Any other must match an entry of DIAM, and
    // nd_first = 0 marks that none was found.
    if (!(dia < s.EPS)) {
      nd_first = 0;
      for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
        if (std::abs(dia - s.DIAM(nd)) < s.EPS) {
          nd_first = nd;
          break;
        }
      }
      if (nd_first == 0) {
        msg(ctx, with_kind("(/' **** SR/READG3 : P-Y MODIF DIAM  NOW,DIA=',I5,F10.3)", kt.name), k, dia);
        return kReadNotAccepted;
      }
      nd_last = nd_first;
    }
    // The values are judged before the storing loops, so a refused row changes nothing in the
    // modification tables.
    const std::int32_t value_code =
        modification_value_code(kind, std::span<const double>(m.data(), static_cast<std::size_t>(nvals)), s.EPS);
    if (value_code != 0) {
      msg(ctx, with_kind("(/' **** SR/READG3 : P-Y MODIF VALUES  NOW,IERR=',2I5)", kt.name), k, value_code);
      return kReadNotAccepted;
    }
    // Only q-z rows can raise this flag, and no row lowers it again, so several such rows lead to
    // a single warning.
    if (kind == Kind::Qz && m[1] > s.EPS) tension = true;
    for (std::int32_t nl = l1; nl <= l2; ++nl) {
      for (std::int32_t nd = nd_first; nd <= nd_last; ++nd) {
        for (std::int32_t i = 1; i <= nvals; ++i) {
          const double v = m[static_cast<std::size_t>(i - 1)];
          switch (kind) {
            case Kind::Py: s.PYMOD(i, nd, nl) = v; break;
            case Kind::Tz: s.TZMOD(i, nd, nl) = v; break;
            case Kind::Qz: s.QZMOD(i, nd, nl) = v; break;
          }
        }
      }
    }
  }
}

std::int32_t given_displacements(BurmetContext& ctx, SectionReader& rd) {
  auto& s = ctx.solctl;
  if (const auto code = rd.open_section(1700, "GIVEN SOIL DISPL AND OPEN HOLE", 2); code != kReadOk) return code;
  // The start value lies far below ordinary input, so the sequence test also works for the first
  // row without a special case.
  double last = -1000000.0;
  for (std::int32_t m = 1; m <= s.NUMDSP; ++m) {
    std::int32_t n = 5;
    if (const auto code = rd.value_line(1700 + m, n); code != kReadOk) return code;
    s.ZDSP(m) = rd.val(1) * s.LENFAC;
    s.DSPX(m) = rd.val(2) * s.LENFAC;
    s.DSPY(m) = rd.val(3) * s.LENFAC;
    s.DSPZ(m) = rd.val(4) * s.LENFAC;
    s.HOLDIA(m) = rd.val(5) * s.LENFAC;
    // The scaled values are already in SOLCTL when they are tested; after an error the row's
    // values remain there.
    for (const double scaled : {s.ZDSP(m), s.DSPX(m), s.DSPY(m), s.DSPZ(m), s.HOLDIA(m)}) {
      if (const auto code = rd.check_scaled(1700 + m, scaled); code != kReadOk) return code;
    }
    // ZDSP must rise by at least EPS from row to row, so two rows at the same value are refused.
    if (s.ZDSP(m) - last < s.EPS) {
      msg(ctx, "(/' **** SR/READG3 : GIVEN SOIL DISPL SEQUENCE ERROR'/' N,ZLAST,ZNOW=',I5,2F10.3)", m, last,
          s.ZDSP(m));
      return kReadNotAccepted;
    }
    // A hole diameter of zero is accepted, as is a negative one within EPS.
    if (s.HOLDIA(m) < -s.EPS) {
      msg(ctx, "(/' **** SR/READG3 : HOLE DIAM   N,HOLDIA=',I5,F10.3)", m, s.HOLDIA(m));
      return kReadNotAccepted;
    }
    last = s.ZDSP(m);
  }
  return kReadOk;
}

std::int32_t read_sections(BurmetContext& ctx, SectionReader& rd, std::int32_t islot0, double sf) {
  bool tension = false;
  if (const auto c = manual_curves(ctx, rd, Kind::Py, islot0, sf); c != kReadOk) return c;
  if (const auto c = modification_rows(ctx, rd, Kind::Py, tension); c != kReadOk) return c;
  if (const auto c = manual_curves(ctx, rd, Kind::Tz, islot0, sf); c != kReadOk) return c;
  if (const auto c = modification_rows(ctx, rd, Kind::Tz, tension); c != kReadOk) return c;
  if (const auto c = manual_curves(ctx, rd, Kind::Qz, islot0, sf); c != kReadOk) return c;
  if (const auto c = modification_rows(ctx, rd, Kind::Qz, tension); c != kReadOk) return c;
  // The warning comes only after all six sections were accepted; an error in any of them ends the
  // reading without it.
  if (tension) msg(ctx, "(/' **** SR/READGE WARNING : PILE TIP TENSION ALLOWED'/' ')");
  // With NUMDSP zero, not even the heading of this section is read.
  if (ctx.solctl.NUMDSP > 0) return given_displacements(ctx, rd);
  return kReadOk;
}

}  // namespace

void READG3(BurmetContext& ctx, std::int32_t& RDMODE, std::int32_t& ISLOT0, std::int32_t& LINCNT) {
  (void)RDMODE;  // always 2: every value line goes through LINERD
  auto& s = ctx.solctl;
  // Stress is force over length squared, so the length factor divides twice: FORFAC 2 and LENFAC
  // 0.5 give 8.
  const double sf = s.FORFAC / s.LENFAC / s.LENFAC;
  SectionReader rd(ctx, kRoutine, kBlankText, LINCNT);
  s.IERR = read_sections(ctx, rd, ISLOT0, sf);
}

}  // namespace burmet
