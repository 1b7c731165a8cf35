// Writer of the soil data file SOIL.10.
#include "burmet/soil_file.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <span>
#include <vector>

#include "burmet/api_curves.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "gencommon/write_error.hpp"
#include "platform/units.hpp"

namespace burmet {

namespace {

constexpr std::int32_t kLayerValues = 10;
constexpr std::int32_t kSumRows = 3;

// SAVE's work data, cleared at every call.
struct SaveWork {
  platform::OneBased<double, kLayerValues, kMaxLay> layer{"SAVE.LAYER"};     // (value, NL)
  platform::OneBased<double, 4, kMaxDsp> displacement{"SAVE.DISPLACEMENT"};  // (DSPX / DSPY / DSPZ / HOLDIA, level)
};

using Slots = platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay>;
// The slots of one curve of one kind (layer and diameter checked once, when the column is taken).
using Column = std::span<const double, kMaxSlt>;

double largest_stress(Column str) {
  double v = -1.0e12;
  for (const double p : str) v = std::max(v, p);
  return v;
}

double smallest_stress(Column str) {
  double v = 1.0e12;
  for (const double p : str) v = std::min(v, p);
  return v;
}

// The largest slope between neighbouring slots, never below 0; a pair of equal points gives no slope.
double largest_slope(Column str, Column dsp) {
  double v = 0.0;
  for (std::size_t k = 0; k + 1 < str.size(); ++k) {
    const double dp = str[k + 1] - str[k];
    const double dy = dsp[k + 1] - dsp[k];
    if (dp == 0.0 && dy == 0.0) continue;
    const double slope = dp / dy;
    if (slope > v) v = slope;
  }
  return v;
}

// The summary rows of one curve: the largest stress, the largest slope and `third` (p-y: the open-hole
// flag; t-z and q-z: the smallest stress).
struct CurveSummary {
  double largest = 0.0;
  double slope = 0.0;
  double third = 0.0;
  double row(std::int32_t k) const { return k == 1 ? largest : k == 2 ? slope : third; }
};

CurveSummary axial_summary(Column str, Column dsp) {
  return {largest_stress(str), largest_slope(str, dsp), smallest_stress(str)};
}

// The slots of one curve as (stress, displacement) pairs.
void slot_pairs(platform::RecordWriter& w, Column str, Column dsp) {
  for (std::size_t k = 0; k < str.size(); ++k) w.f64(str[k]).f64(dsp[k]);
}

}  // namespace

void save_write_error(BurmetContext& ctx, std::int32_t unit) {
  gencommon::write_error_report(ctx.fc.io, ctx.solctl.NFMSG, "SAVE", unit);
  ctx.solctl.IERR = 1;
}

void SAVE(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  const auto& c = ctx.crvtab;
  auto& io = ctx.fc.io;
  auto work = std::make_unique<SaveWork>();
  auto& w = *work;

  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    w.layer(1, nl) = s.GAMEFF(nl);
    w.layer(2, nl) = s.PHIR(nl);
    w.layer(3, nl) = s.SURED(nl);
    double G = 0.0;
    double pois = 0.0;
    std::int32_t ierr = 0;
    INTPOL(s.NUMTQZ, 1, s.ZTQZ.storage(), s.G0SOIL.storage(), s.ZLAY(nl), G, ierr);
    if (ierr == 0) INTPOL(s.NUMTQZ, 1, s.ZTQZ.storage(), s.POIS.storage(), s.ZLAY(nl), pois, ierr);
    if (ierr != 0) {
      io.write(s.NFMSG, "(' **** SR/SAVE : ERROR FROM SR/INTPOL   IERR=',I5)", ierr);
      s.IERR = 1;
      return;
    }
    w.layer(5, nl) = pois;
    w.layer(6, nl) = G;
    w.layer(4, nl) = 2.0 * G * (pois + 1.0);
  }

  // Every record write is checked: a failed write ends the file there and the run takes its error exit,
  // so that a cut file is never reported as generated.
  const std::int32_t unit = s.NFSOIL;
  auto put = [&](const platform::RecordWriter& rec) {
    if (io.write_record(unit, rec.bytes()) == 0) return true;
    save_write_error(ctx, unit);
    return false;
  };
  io.rewind(unit);
  {
    platform::RecordWriter r1;
    r1.text(s.LABEL.view(), 80);
    platform::RecordWriter r2;
    r2.i32(s.NUMLAY).i32(s.NUMDSP).i32(s.NUMDIA);
    if (!put(r1) || !put(r2)) return;
  }
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    platform::RecordWriter r3;
    r3.i32(nl).f64(s.ZBOTM(nl));
    for (std::int32_t k = 1; k <= kLayerValues; ++k) r3.f64(w.layer(k, nl));
    if (!put(r3)) return;
    for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
      platform::RecordWriter r4;
      r4.i32(nl).i32(nd).i32(c.NPY(nd, nl)).i32(c.NTZ(nd, nl)).i32(c.NQZ(nd, nl));
      r4.i32(c.IPY0(nd, nl)).i32(c.ITZ0(nd, nl)).i32(c.IQZ0(nd, nl));
      const Column pys = c.PYSTR.column(nd, nl), pyd = c.PYDSP.column(nd, nl);
      const Column tzs = c.TZSTR.column(nd, nl), tzd = c.TZDSP.column(nd, nl);
      const Column qzs = c.QZSTR.column(nd, nl), qzd = c.QZDSP.column(nd, nl);
      platform::RecordWriter r5;
      slot_pairs(r5, pys, pyd);
      slot_pairs(r5, tzs, tzd);
      platform::RecordWriter r6;
      slot_pairs(r6, qzs, qzd);
      // The summaries of the curve's three kinds, made as the record is written (they depend on nothing
      // else), row by row.
      const CurveSummary py{largest_stress(pys), largest_slope(pys, pyd),
                            s.OPEN(s.LAYCOD(kLayTyp, nl)) == 1 ? 1.0 : 0.0};
      const CurveSummary tz = axial_summary(tzs, tzd);
      const CurveSummary qz = axial_summary(qzs, qzd);
      for (std::int32_t k = 1; k <= kSumRows; ++k) r6.f64(py.row(k)).f64(tz.row(k)).f64(qz.row(k));
      if (!put(r4) || !put(r5) || !put(r6)) return;
    }
  }

  const double z_mudl = s.ZSURF + s.SCRGEN;
  const double e_mudl = s.ESOL0 + s.ESOL1 * z_mudl;
  if (e_mudl < -s.EPS) {
    io.write(s.NFMSG, "(' **** SR/SAVE : NEGATIVE E-SOIL AT MUDLINE'/' **** Z-MUDL,E-MUDL,E0,E1 = ',4E12.3/)",
             z_mudl, e_mudl, s.ESOL0, s.ESOL1);
    s.IERR = 2;
    return;
  }
  platform::RecordWriter r7;
  r7.f64(z_mudl).f64s(s.DIAM.storage()).f64(s.ESOL0).f64(s.ESOL1).f64(s.POSAVR);
  if (!put(r7)) return;

  for (std::int32_t m = 1; m <= kMaxDsp; ++m) {
    w.displacement(1, m) = s.DSPX(m);
    w.displacement(2, m) = s.DSPY(m);
    w.displacement(3, m) = s.DSPZ(m);
    w.displacement(4, m) = s.HOLDIA(m);
  }
  if (s.NUMDSP > 0) {
    platform::RecordWriter r8;
    r8.f64s(s.ZDSP.storage()).f64s(w.displacement.storage());
    if (!put(r8)) return;
  }
  io.rewind(unit);
}

}  // namespace burmet
