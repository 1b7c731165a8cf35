#include "terlan/model/soil_data.hpp"

#include <cassert>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_control.hpp"

namespace terlan {
namespace {

// Record sizes of the soil data file in bytes.
constexpr std::size_t kLabelBytes = 80;
constexpr std::size_t kCountsBytes = 3 * 4;
constexpr std::size_t kLayerBytes = 4 + (1 + kLayerValues) * 8;
constexpr std::size_t kCurveHeadBytes = 8 * 4;
constexpr std::size_t kPyTzBytes = 4 * kSoilSlots * 8;
constexpr std::size_t kQzSummaryBytes = (2 * kSoilSlots + 3 * kSoilRows) * 8;
constexpr std::size_t kMudlineBytes = (1 + kSoilDiams + 3) * 8;
constexpr std::size_t kDisplacementBytes = 5 * kSoilLevels * 8;
static_assert(kLayerBytes == 92 && kPyTzBytes == 736 && kQzSummaryBytes == 440 && kMudlineBytes == 432 &&
              kDisplacementBytes == 1000);

[[noreturn]] void soil_stop(TerlanContext& ctx) {
  ctx.rc().IERR = 1;
  error_end(ctx, ctx.rc().IERR, kRunCodeStop);
}

// " **** SR/SOILIN : " + text on NF16 after an empty line, then the stop.
[[noreturn]] void soil_file_stop(TerlanContext& ctx, std::string_view text) {
  checked_write(ctx, "SOILIN", ctx.rc().nftab.NF16, sr_layout("SOILIN", "A"), text);
  soil_stop(ctx);
}

// The sequence error's layout: the text, then the layer and diameter of the place in the file.
[[noreturn]] void soil_pair_stop(TerlanContext& ctx, std::string_view text, std::int32_t NL, std::int32_t ND) {
  checked_write(ctx, "SOILIN", ctx.rc().nftab.NF16, sr_layout("SOILIN", "A,2I5"), text, NL, ND);
  soil_stop(ctx);
}

// One record of NF10, read whole by the record layer and unpacked field by field. A record shorter than its
// layout is a read error: nothing is taken beyond its end. A longer one gives its first fields, as a read
// of fewer items than the record holds does.
class SoilRecord {
 public:
  SoilRecord(TerlanContext& ctx, std::size_t size) : ctx_(ctx) {
    const std::int32_t status = ctx.fc.io.read_record(ctx.rc().nftab.NF10, bytes_);
    if (status == platform::iostat::kEndOfFile) soil_file_stop(ctx, "END-OF-FILE AT UNIT \"NF10\"");
    if (status != platform::iostat::kOk || bytes_.size() < size) read_error();
    reader_.emplace(bytes_);
  }
  std::int32_t i32() {
    std::int32_t v = 0;
    if (!reader_->i32(v)) read_error();
    return v;
  }
  double f64() {
    double v = 0.0;
    if (!reader_->f64(v)) read_error();
    return v;
  }
  void text(std::span<char> v) {
    if (!reader_->text(v)) read_error();
  }

 private:
  [[noreturn]] void read_error() { soil_file_stop(ctx_, "ERROR TRYING TO READ FILE \"NF10\""); }
  TerlanContext& ctx_;
  std::vector<std::byte> bytes_;
  std::optional<platform::RecordReader> reader_;
};

void rewind_soil_file(TerlanContext& ctx) {
  if (ctx.fc.io.rewind(ctx.rc().nftab.NF10) != platform::iostat::kOk) {
    soil_file_stop(ctx, "ERROR TRYING TO READ FILE \"NF10\"");
  }
}

// Each curve of a layer and diameter must lie inside its 23 slots: its origin in 1..23, its count in 0..23
// and origin -/+ count/2 inside 1..23. The curves are indexed by these values everywhere downstream, so a
// file that breaks this ends the run here, never with an index beside the curve tables.
bool curve_fits(std::int32_t count, std::int32_t origin) {
  if (origin < 1 || origin > kSoilSlots || count < 0 || count > kSoilSlots) return false;
  return origin - count / 2 >= 1 && origin + count / 2 <= kSoilSlots;
}

void check_curve_slots(TerlanContext& ctx, const SOILCV& cv, std::int32_t NL, std::int32_t ND) {
  if (curve_fits(cv.NPY(ND, NL), cv.IPY0(ND, NL)) && curve_fits(cv.NTZ(ND, NL), cv.ITZ0(ND, NL)) &&
      curve_fits(cv.NQZ(ND, NL), cv.IQZ0(ND, NL))) {
    return;
  }
  soil_pair_stop(ctx, "CURVE SLOT ERROR FILE NF10   NL,ND=", NL, ND);
}

// Copies everything of diameter `from` to diameter `to` for layers 1..layers.
void copy_diameter(SOILCV& cv, std::int32_t layers, std::int32_t from, std::int32_t to) {
  for (std::int32_t NL = 1; NL <= layers; ++NL) {
    for (SOILCV::Curve* c : {&cv.PYSTR, &cv.PYDSP, &cv.TZSTR, &cv.TZDSP, &cv.QZSTR, &cv.QZDSP}) {
      for (std::int32_t J = 1; J <= kSoilSlots; ++J) (*c)(J, to, NL) = (*c)(J, from, NL);
    }
    for (SOILCV::Summary* s : {&cv.PYSUM, &cv.TZSUM, &cv.QZSUM}) {
      for (std::int32_t K = 1; K <= kSoilRows; ++K) (*s)(K, to, NL) = (*s)(K, from, NL);
    }
    for (SOILCV::Counts* n : {&cv.NPY, &cv.NTZ, &cv.NQZ, &cv.IPY0, &cv.ITZ0, &cv.IQZ0}) (*n)(to, NL) = (*n)(from, NL);
  }
}

// Error 240 with the slot and its diameter, then the file's diameters, and the stop.
[[noreturn]] void diameter_error(TerlanContext& ctx, const SOILCV& cv, std::int32_t I, std::int32_t numdia) {
  RUNCOM& rc = ctx.rc();
  ERRMSG(ctx, 240, I, 0, cv.PYDIAM(I));
  std::vector<double> diameters;
  for (std::int32_t ND = 1; ND <= numdia; ++ND) diameters.push_back(cv.PYDIAM(ND));
  for (const std::int32_t unit : {rc.nftab.NF14, rc.nftab.NF16}) {
    if (!ctx.fc.io.is_open(unit)) continue;
    checked_write(ctx, "SOILIN", unit, "(/' P-Y DIAMETERS : ',5F12.4/(17X,5F12.4))", diameters);
  }
  error_end(ctx, rc.IERR, kRunCodeStop);
}

}  // namespace

void SOILIN(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (!ctx.soilcv) ctx.soilcv = std::make_unique<SOILCV>();
  SOILCV& cv = *ctx.soilcv;
  auto& io = ctx.fc.io;

  rewind_soil_file(ctx);
  platform::FixedText<80> label;
  SoilRecord(ctx, kLabelBytes).text(label.span());
  std::int32_t numlay = 0;
  std::int32_t numdsp = 0;
  {
    SoilRecord r(ctx, kCountsBytes);
    numlay = r.i32();
    numdsp = r.i32();
    rc.NUMDIA = r.i32();
  }
  for (const std::int32_t unit : {rc.nftab.NF14, rc.nftab.NF16}) {
    if (!io.is_open(unit)) continue;
    checked_write(ctx, "SOILIN", unit, "(//' SOIL DATA FILE USED : '/1X,A)", label);
  }

  // All three counts are checked before the stop; none of them indexes a table before it has passed.
  if (numlay != rc.LAYER) ERRMSG(ctx, 210, numlay, rc.LAYER, 0.0);
  if (numdsp != rc.NSDSP) ERRMSG(ctx, 220, numdsp, rc.NSDSP, 0.0);
  if (rc.NUMDIA < 1 || rc.NUMDIA > kSoilDiams) ERRMSG(ctx, 221, rc.NUMDIA, 1, 0.0);
  if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);

  for (std::int32_t NL = 1; NL <= rc.LAYER; ++NL) {
    {
      SoilRecord r(ctx, kLayerBytes);
      const std::int32_t layer = r.i32();
      cv.ZBOTM(NL) = r.f64();
      for (std::int32_t v = 1; v <= kLayerValues; ++v) cv.LAYVAL(v, NL) = r.f64();
      if (layer != NL) soil_pair_stop(ctx, "SEQUENCE ERROR FILE NF10   NL,ND=", NL, 0);
    }
    for (std::int32_t ND = 1; ND <= rc.NUMDIA; ++ND) {
      std::int32_t layer = 0;
      std::int32_t diameter = 0;
      {
        SoilRecord r(ctx, kCurveHeadBytes);
        layer = r.i32();
        diameter = r.i32();
        for (SOILCV::Counts* n : {&cv.NPY, &cv.NTZ, &cv.NQZ, &cv.IPY0, &cv.ITZ0, &cv.IQZ0}) (*n)(ND, NL) = r.i32();
      }
      {
        SoilRecord r(ctx, kPyTzBytes);
        for (std::int32_t J = 1; J <= kSoilSlots; ++J) {
          cv.PYSTR(J, ND, NL) = r.f64();
          cv.PYDSP(J, ND, NL) = r.f64();
        }
        for (std::int32_t J = 1; J <= kSoilSlots; ++J) {
          cv.TZSTR(J, ND, NL) = r.f64();
          cv.TZDSP(J, ND, NL) = r.f64();
        }
      }
      {
        SoilRecord r(ctx, kQzSummaryBytes);
        for (std::int32_t J = 1; J <= kSoilSlots; ++J) {
          cv.QZSTR(J, ND, NL) = r.f64();
          cv.QZDSP(J, ND, NL) = r.f64();
        }
        for (std::int32_t K = 1; K <= kSoilRows; ++K) {
          cv.PYSUM(K, ND, NL) = r.f64();
          cv.TZSUM(K, ND, NL) = r.f64();
          cv.QZSUM(K, ND, NL) = r.f64();
        }
      }
      if (layer != NL || diameter != ND) soil_pair_stop(ctx, "SEQUENCE ERROR FILE NF10   NL,ND=", NL, ND);
      check_curve_slots(ctx, cv, NL, ND);
    }
  }

  {
    SoilRecord r(ctx, kMudlineBytes);
    cv.ZMUDL = r.f64();
    for (std::int32_t ND = 1; ND <= kSoilDiams; ++ND) cv.PYDIAM(ND) = r.f64();
    rc.ESOL0 = r.f64();
    rc.ESOL1 = r.f64();
    rc.POSAVR = r.f64();
  }
  if (rc.NSDSP > 0) {
    SoilRecord r(ctx, kDisplacementBytes);
    for (std::int32_t i = 1; i <= kSoilLevels; ++i) cv.SDLEV(i) = r.f64();
    for (std::int32_t i = 1; i <= kSoilLevels; ++i) {
      for (std::int32_t k = 1; k <= 4; ++k) cv.SDVAL(k, i) = r.f64();
    }
  }
  rewind_soil_file(ctx);

  if (rc.SCOUR + kMudlineTolerance - cv.ZMUDL < 0.0) {
    ERRMSG(ctx, 230, 0, 0, cv.ZMUDL);
    error_end(ctx, rc.IERR, kRunCodeStop);
  }

  // The fill pass. A first diameter of 1e-6 or less has no diameter before it to be filled from: it is
  // refused as a diameter out of order.
  if (!(cv.PYDIAM(1) > rc.EPS)) diameter_error(ctx, cv, 1, rc.NUMDIA);
  double P = 0.0;
  for (std::int32_t I = 1; I <= kSoilDiams; ++I) {
    if (P <= cv.PYDIAM(I)) {
      P = cv.PYDIAM(I);
    } else if (cv.PYDIAM(I) > rc.EPS) {
      diameter_error(ctx, cv, I, rc.NUMDIA);
    } else {
      cv.PYDIAM(I) = cv.PYDIAM(I - 1) + rc.EPS;
      copy_diameter(cv, rc.LAYER, I - 1, I);
    }
  }
  // A diameter slot after the file's last one that holds a diameter of its own (a generator writes 0.0
  // there) was given no curves: its counts and origins must pass the same slot check.
  for (std::int32_t ND = rc.NUMDIA + 1; ND <= kSoilDiams; ++ND) {
    for (std::int32_t NL = 1; NL <= rc.LAYER; ++NL) check_curve_slots(ctx, cv, NL, ND);
  }

  for (std::int32_t NL = 1; NL <= rc.LAYER; ++NL) cv.IREV(NL) = cv.PYSUM(3, 1, NL) > 0.5 ? 1 : 0;
}

void INTSDP(TerlanContext& ctx, double Z, double& DX, double& DY, double& DZ, double& DH) {
  const RUNCOM& rc = ctx.rc();
  assert(ctx.soilcv);
  const SOILCV& cv = *ctx.soilcv;
  const std::int32_t n = rc.NSDSP;
  if (n < 1) {
    DX = DY = DZ = DH = 0.0;
    return;
  }
  std::int32_t i1 = n;
  std::int32_t i2 = n;
  for (std::int32_t i = 1; i <= n; ++i) {
    if (Z < cv.SDLEV(i)) {
      i1 = i > 1 ? i - 1 : 1;
      i2 = i;
      break;
    }
  }
  double span = cv.SDLEV(i2) - cv.SDLEV(i1);
  if (span < rc.EPS) span = 1.0;
  const double dz = Z - cv.SDLEV(i1);
  double* out[4] = {&DX, &DY, &DZ, &DH};
  for (std::int32_t k = 1; k <= 4; ++k) {
    *out[k - 1] = cv.SDVAL(k, i1) + (cv.SDVAL(k, i2) - cv.SDVAL(k, i1)) * dz / span;
  }
}

}  // namespace terlan
