// Writer of the soil data file SOIL.10: curve summaries, elastic layer values and the records in order.
#include "burmet/soil_file.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "burmet/api_curves.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"
#include "platform/units.hpp"

namespace burmet {

namespace {

constexpr std::int32_t kLayerValues = 10;
constexpr std::int32_t kSummaryRows = 3;
constexpr std::int32_t kDspValues = 4;
constexpr double kStartLargest = -1.0e12;
constexpr double kStartSmallest = 1.0e12;

// SAVE's own work data, cleared at every call (on the heap: 100 layers x 50 diameters of summaries).
struct SaveWork {
  OneBased<double, kLayerValues, kMaxLay> layer;                // (value, NL)
  OneBased<double, kSummaryRows, kMaxDia, kMaxLay> pysum;       // (K, ND, NL)
  OneBased<double, kSummaryRows, kMaxDia, kMaxLay> tzsum;
  OneBased<double, kSummaryRows, kMaxDia, kMaxLay> qzsum;
  OneBased<double, kDspValues, kMaxDsp> dsp;                    // (DSPX, DSPY, DSPZ, HOLDIA; level)
};

using SlotArray = OneBased<double, kMaxSlt, kMaxDia, kMaxLay>;

double largest_stress(const SlotArray& str, std::int32_t nd, std::int32_t nl) {
  double v = kStartLargest;
  for (std::int32_t j = 1; j <= kMaxSlt; ++j) v = std::max(v, str(j, nd, nl));
  return v;
}

double smallest_stress(const SlotArray& str, std::int32_t nd, std::int32_t nl) {
  double v = kStartSmallest;
  for (std::int32_t j = 1; j <= kMaxSlt; ++j) v = std::min(v, str(j, nd, nl));
  return v;
}

// The largest slope between neighbouring slots, never below 0.0; a pair with no change in stress nor in
// displacement gives no slope and is passed over.
double largest_slope(const SlotArray& str, const SlotArray& dsp, std::int32_t nd, std::int32_t nl) {
  double v = 0.0;
  for (std::int32_t j = 1; j < kMaxSlt; ++j) {
    const double ds = str(j + 1, nd, nl) - str(j, nd, nl);
    const double dd = dsp(j + 1, nd, nl) - dsp(j, nd, nl);
    if (ds == 0.0 && dd == 0.0) continue;
    const double slope = ds / dd;
    if (slope > v) v = slope;
  }
  return v;
}

void form_summaries(BurmetContext& ctx, SaveWork& w) {
  const auto& s = ctx.solctl;
  const auto& c = ctx.crvtab;
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
      w.pysum(1, nd, nl) = largest_stress(c.PYSTR, nd, nl);
      w.tzsum(1, nd, nl) = largest_stress(c.TZSTR, nd, nl);
      w.qzsum(1, nd, nl) = largest_stress(c.QZSTR, nd, nl);
      w.pysum(3, nd, nl) = s.OPEN(s.LAYCOD(kLayTyp, nl)) == 1 ? 1.0 : 0.0;
      w.tzsum(3, nd, nl) = smallest_stress(c.TZSTR, nd, nl);
      w.qzsum(3, nd, nl) = smallest_stress(c.QZSTR, nd, nl);
      w.pysum(2, nd, nl) = largest_slope(c.PYSTR, c.PYDSP, nd, nl);
      w.tzsum(2, nd, nl) = largest_slope(c.TZSTR, c.TZDSP, nd, nl);
      w.qzsum(2, nd, nl) = largest_slope(c.QZSTR, c.QZDSP, nd, nl);
    }
  }
}

// G and POIS at each layer's curve level from the depth table; false after an interpolation failure (its
// message written, IERR = 1).
bool form_layer_values(BurmetContext& ctx, SaveWork& w) {
  auto& s = ctx.solctl;
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    w.layer(1, nl) = s.GAMEFF(nl);
    w.layer(2, nl) = s.PHIR(nl);
    w.layer(3, nl) = s.SURED(nl);
    double g = 0.0;
    double pois = 0.0;
    std::int32_t ierr = 0;
    INTPOL(s.NUMTQZ, 1, s.ZTQZ.storage(), s.G0SOIL.storage(), s.ZLAY(nl), g, ierr);
    if (ierr == 0) INTPOL(s.NUMTQZ, 1, s.ZTQZ.storage(), s.POIS.storage(), s.ZLAY(nl), pois, ierr);
    if (ierr != 0) {
      ctx.fc.io.write(s.NFMSG, "(' **** SR/SAVE : ERROR FROM SR/INTPOL   IERR=',I5)", ierr);
      s.IERR = 1;
      return false;
    }
    w.layer(5, nl) = pois;
    w.layer(6, nl) = g;
    w.layer(4, nl) = 2.0 * g * (pois + 1.0);
  }
  return true;
}

// One record on the soil data file; false after a failed write (its message written, IERR = 1).
bool put_record(BurmetContext& ctx, const platform::RecordWriter& rec) {
  auto& s = ctx.solctl;
  if (ctx.fc.io.write_record(s.NFSOIL, rec.bytes()) == 0) return true;
  save_write_error(ctx, s.NFSOIL);
  return false;
}

bool write_layer_records(BurmetContext& ctx, const SaveWork& w, std::int32_t nl) {
  const auto& s = ctx.solctl;
  const auto& c = ctx.crvtab;
  platform::RecordWriter r3;
  r3.i32(nl).f64(s.ZBOTM(nl));
  for (std::int32_t v = 1; v <= kLayerValues; ++v) r3.f64(w.layer(v, nl));
  if (!put_record(ctx, r3)) return false;
  for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
    platform::RecordWriter r4;
    r4.i32(nl).i32(nd).i32(c.NPY(nd, nl)).i32(c.NTZ(nd, nl)).i32(c.NQZ(nd, nl));
    r4.i32(c.IPY0(nd, nl)).i32(c.ITZ0(nd, nl)).i32(c.IQZ0(nd, nl));
    if (!put_record(ctx, r4)) return false;
    platform::RecordWriter r5;
    for (std::int32_t j = 1; j <= kMaxSlt; ++j) r5.f64(c.PYSTR(j, nd, nl)).f64(c.PYDSP(j, nd, nl));
    for (std::int32_t j = 1; j <= kMaxSlt; ++j) r5.f64(c.TZSTR(j, nd, nl)).f64(c.TZDSP(j, nd, nl));
    if (!put_record(ctx, r5)) return false;
    platform::RecordWriter r6;
    for (std::int32_t j = 1; j <= kMaxSlt; ++j) r6.f64(c.QZSTR(j, nd, nl)).f64(c.QZDSP(j, nd, nl));
    for (std::int32_t k = 1; k <= kSummaryRows; ++k) {
      r6.f64(w.pysum(k, nd, nl)).f64(w.tzsum(k, nd, nl)).f64(w.qzsum(k, nd, nl));
    }
    if (!put_record(ctx, r6)) return false;
  }
  return true;
}

}  // namespace

void save_write_error(BurmetContext& ctx, std::int32_t unit) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** SR/SAVE : WRITE ERROR ON UNIT',I5)", unit);
  ctx.solctl.IERR = 1;
}

void SAVE(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& io = ctx.fc.io;
  auto w = std::make_unique<SaveWork>();

  if (s.NUMLAY >= 1 && s.NUMDIA >= 1) form_summaries(ctx, *w);
  if (!form_layer_values(ctx, *w)) return;

  io.rewind(s.NFSOIL);
  // Every record write is checked: a full disk or a lost unit must not leave a file that looks complete.
  platform::RecordWriter r1;
  r1.text(s.LABEL.view(), 80);
  if (!put_record(ctx, r1)) return;
  platform::RecordWriter r2;
  r2.i32(s.NUMLAY).i32(s.NUMDSP).i32(s.NUMDIA);
  if (!put_record(ctx, r2)) return;
  for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
    if (!write_layer_records(ctx, *w, nl)) return;
  }

  const double zmudl = s.ZSURF + s.SCRGEN;
  const double emudl = s.ESOL0 + s.ESOL1 * zmudl;
  if (emudl < -s.EPS) {
    io.write(s.NFMSG, "(' **** SR/SAVE : NEGATIVE E-SOIL AT MUDLINE'/' **** Z-MUDL,E-MUDL,E0,E1 = ',4E12.3/)",
             zmudl, emudl, s.ESOL0, s.ESOL1);
    s.IERR = 2;
    return;
  }
  platform::RecordWriter r7;
  r7.f64(zmudl).f64s(s.DIAM.storage()).f64(s.ESOL0).f64(s.ESOL1).f64(s.POSAVR);
  if (!put_record(ctx, r7)) return;

  for (std::int32_t m = 1; m <= kMaxDsp; ++m) {
    w->dsp(1, m) = s.DSPX(m);
    w->dsp(2, m) = s.DSPY(m);
    w->dsp(3, m) = s.DSPZ(m);
    w->dsp(4, m) = s.HOLDIA(m);
  }
  if (s.NUMDSP > 0) {
    platform::RecordWriter r8;
    r8.f64s(s.ZDSP.storage()).f64s(w->dsp.storage());
    if (!put_record(ctx, r8)) return;
  }
  io.rewind(s.NFSOIL);
}

}  // namespace burmet
