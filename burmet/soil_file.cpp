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
#include "platform/units.hpp"

namespace burmet {

namespace {

constexpr std::int32_t kLayerValues = 10;
constexpr std::int32_t kSumRows = 3;

// SAVE's work data, cleared at every call.
struct SaveWork {
  platform::OneBased<double, kLayerValues, kMaxLay> layer{"SAVE.LAYER"};     // (value, NL)
  platform::OneBased<double, kSumRows, kMaxDia, kMaxLay> pysum{"SAVE.PYSUM"};  // (row, ND, NL)
  platform::OneBased<double, kSumRows, kMaxDia, kMaxLay> tzsum{"SAVE.TZSUM"};
  platform::OneBased<double, kSumRows, kMaxDia, kMaxLay> qzsum{"SAVE.QZSUM"};
  platform::OneBased<double, 4, kMaxDsp> displacement{"SAVE.DISPLACEMENT"};  // (DSPX / DSPY / DSPZ / HOLDIA, level)
};

using Slots = platform::OneBased<double, kMaxSlt, kMaxDia, kMaxLay>;

double largest_stress(const Slots& str, std::int32_t ND, std::int32_t NL) {
  double v = -1.0e12;
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) v = std::max(v, str(k, ND, NL));
  return v;
}

double smallest_stress(const Slots& str, std::int32_t ND, std::int32_t NL) {
  double v = 1.0e12;
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) v = std::min(v, str(k, ND, NL));
  return v;
}

// The largest slope between neighbouring slots, never below 0; a pair of equal points gives no slope.
double largest_slope(const Slots& str, const Slots& dsp, std::int32_t ND, std::int32_t NL) {
  double v = 0.0;
  for (std::int32_t k = 1; k <= kMaxSlt - 1; ++k) {
    const double dp = str(k + 1, ND, NL) - str(k, ND, NL);
    const double dy = dsp(k + 1, ND, NL) - dsp(k, ND, NL);
    if (dp == 0.0 && dy == 0.0) continue;
    const double slope = dp / dy;
    if (slope > v) v = slope;
  }
  return v;
}

// The slots of one curve as (stress, displacement) pairs.
void slot_pairs(platform::RecordWriter& w, const Slots& str, const Slots& dsp, std::int32_t ND, std::int32_t NL) {
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) w.f64(str(k, ND, NL)).f64(dsp(k, ND, NL));
}

}  // namespace

void save_write_error(BurmetContext& ctx, std::int32_t unit) {
  ctx.fc.io.write(ctx.solctl.NFMSG, "(/' **** SR/SAVE : WRITE ERROR ON UNIT',I5)", unit);
  ctx.solctl.IERR = 1;
}

void SAVE(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  const auto& c = ctx.crvtab;
  auto& io = ctx.fc.io;
  auto work = std::make_unique<SaveWork>();
  auto& w = *work;

  if (s.NUMLAY >= 1 && s.NUMDIA >= 1) {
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
      platform::RecordWriter r5;
      slot_pairs(r5, c.PYSTR, c.PYDSP, nd, nl);
      slot_pairs(r5, c.TZSTR, c.TZDSP, nd, nl);
      platform::RecordWriter r6;
      slot_pairs(r6, c.QZSTR, c.QZDSP, nd, nl);
      for (std::int32_t k = 1; k <= kSumRows; ++k) {
        r6.f64(w.pysum(k, nd, nl)).f64(w.tzsum(k, nd, nl)).f64(w.qzsum(k, nd, nl));
      }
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
