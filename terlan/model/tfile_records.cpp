#include "terlan/model/tfile_records.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/pile_accessors.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_data.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/pile_tip.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/tfile_specials.hpp"
#include "terlan/model/work_arrays.hpp"

namespace terlan {
namespace {

constexpr std::string_view kRoutine = "CRNF12_KDMR";
constexpr std::int32_t kTFile = 2;  // MD-file of the T-file

// Gives back the work arrays of the route that are not needed once the pile records are built, however
// CRNF12_KDMR is left.
class ReleaseOnExit {
 public:
  explicit ReleaseOnExit(InterfaceRoute& route) : route_(route) {}
  ReleaseOnExit(const ReleaseOnExit&) = delete;
  ReleaseOnExit& operator=(const ReleaseOnExit&) = delete;
  ~ReleaseOnExit() {
    TFileModel& m = route_.model;
    release_work_array(m.I_GELMNT1);
    release_work_array(m.I_GNODE);
    release_work_array(m.INTERFELNO);
    release_work_array(m.INTERFNODNO);
    release_work_array(m.CROSS_ATTR);
    release_work_array(m.ICROSS_ATTR);
    release_work_array(m.R_GPIPE);
    release_work_array(m.R_GBEAMG);
    release_work_array(m.R_MISOSEL);
    release_work_array(m.IEL_CRS_COMB);
    release_work_array(m.ICROSS_ALL_PILES);
    release_work_array(m.TEMP_STRAIN);
    TFileSpecials& s = route_.specials;
    release_work_array(s.I_SPRING);
    release_work_array(s.R_SPRING);
    release_work_array(s.I_BNLOAD);
    release_work_array(s.R_BNLOAD);
    release_work_array(s.I_BNBCD);
    release_work_array(s.R_BNDISPL);
  }

 private:
  InterfaceRoute& route_;
};

// A called routine that failed: ERRWRN under CRNF12_KDMR naming it, then the end of the run.
[[noreturn]] void called_failed(TerlanContext& ctx, std::string_view called, std::int32_t status) {
  const std::int32_t s = status < 0 ? status : -std::abs(status == 0 ? 1 : status);
  ERRWRN(ctx.fc, kRoutine, called, "", {}, {}, 0, s);
  error_end(ctx, status, kRunCodeStop);
}

// ICTIP of pile n from its concept's attribute "TIP-CODE", 0 when the concept has none.
void tip_code(TerlanContext& ctx, std::int32_t n) {
  RUNCOM& rc = ctx.rc();
  rc.ICTIP(n) = 0;
  const std::array<platform::FixedText<8>, 1> key{platform::FixedText<8>("TIP-CODE")};
  std::array<std::int32_t, 1> found{};
  std::array<float, 1> value{};
  std::int32_t ierr = 0;
  feldok::GETCONAT(ctx.results, ctx.route.model.CONNUM(n), key, found, value, 1, ierr);
  if (ierr != 0) called_failed(ctx, "GETCONAT", ierr);
  if (found[0] != 0) rc.ICTIP(n) = frame::nint(value[0]);
}

// The element values of pile n: section row, diameter, temperature strain and length of each element.
void element_values(TerlanContext& ctx, std::int32_t n) {
  const TFileModel& m = ctx.route.model;
  const SECTAB& sec = *ctx.sectab;
  const PILGEO& geo = *ctx.pilgeo;
  PILREC& rec = *ctx.pilrec;
  for (std::int32_t e = 1; e <= ctx.rc().NEL(n); ++e) {
    const std::int32_t c = m.ICROSS_ALL_PILES(e, n);
    rec.ICRSEL(e) = c;
    rec.DIAEL(e) = sec.SECT(c, seccol::kDiameter);
    // Each element's own temperature strain: elements that share a section row may differ in temperature.
    rec.TEMPEL(e) = m.TEMP_STRAIN(e, n);
    const double dx = geo.XNOD(e + 1, n) - geo.XNOD(e, n);
    const double dy = geo.YNOD(e + 1, n) - geo.YNOD(e, n);
    const double dz = geo.ZNOD(e + 1, n) - geo.ZNOD(e, n);
    rec.ELLEN(e) = std::sqrt(dx * dx + dy * dy + dz * dz);
  }
}

// PILTIP or SDISPN of pile n: a failure of the routine itself (IERR set by it) is reported and ends the
// run; an error of the pile's checks before it is left for the end of the pile.
template <class F>
void soil_step(TerlanContext& ctx, std::string_view called, std::int32_t n, F&& step) {
  const std::int32_t before = ctx.rc().IERR;
  step(ctx, n);
  if (before == 0 && ctx.rc().IERR != 0) called_failed(ctx, called, ctx.rc().IERR);
}

}  // namespace

void CRNF12_KDMR(TerlanContext& ctx) {
  ReleaseOnExit release(ctx.route);
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;

  rec.clear();
  std::int32_t nin = kTFile, nout = kTFile, st = 0;
  feldok::SRES73(ctx.results, nin, feldok::kTypeFeldok, nout, feldok::kTypeFeldok, 0, st);
  if (st != 0) {
    platform::FixedText<108> path = rc.TFPATH;
    STSRPT(ctx.fc, {kRoutine, "SRES73"}, "NOT POSSIBLE TO SELECT PILE INPUT INTERFACE FILE.",
           "WHEN READING FROM PILE INPUT INTERFACE FILE.", {}, {}, 0, path.span(), st);
    error_end(ctx, st, kRunCodeStop);
  }

  TINFO1(ctx);
  if (rc.IERR < 0) called_failed(ctx, "TINFO1", rc.IERR);
  rc.IERR = 0;
  REWIND_DA(ctx, rc.nftab.NF12, st);
  REWIND_DA(ctx, rc.nftab.NF13, st);
  rc.IGROUP = 0;

  for (std::int32_t n = 1; n <= rc.NPH; ++n) {
    // Every pile starts from a record of zeros: no spring, load or displacement of the pile before stays.
    rec.clear();
    if (rc.NEL(n) > 0) {
      tip_code(ctx, n);
    } else {
      rc.IFIX(n) = n;
      rc.ICTIP(n) = 0;
    }
    if (!pile_head_checks(ctx, n, n)) error_end(ctx, rc.IERR, kRunCodeStop);

    std::int32_t pile = n, nel = rc.NEL(n);
    const std::int32_t checks = rc.IERR;
    rc.IERR = 0;
    STFRCDIS(ctx, pile, nel);
    if (rc.IERR < 0) called_failed(ctx, "STFRCDIS", rc.IERR);
    rc.IERR = checks;

    if (nel == 0) {
      keep_special_values(ctx, n);
      continue;
    }
    element_values(ctx, n);
    if (!pile_element_checks(ctx, n)) error_end(ctx, rc.IERR, kRunCodeStop);
    pile_node_layers(ctx, kRoutine, n);
    pile_node_diameters(ctx, n);
    soil_step(ctx, "PILTIP", n, PILTIP);
    soil_step(ctx, "SDISPN", n, SDISPN);
    if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);
    if (const std::int32_t s = write_pile_record(ctx, kRoutine); s != 0) {
      rc.IERR = s;
      return;
    }
  }

  if (rc.IGROUP == 1) {
    const TFileModel& m = ctx.route.model;
    const SECTAB& sec = *ctx.sectab;
    for (std::int32_t w = 1; w <= rc.NPH; ++w) {
      const std::int32_t head = rc.IFIX(w);
      if (head == 0 || head == w) continue;
      check_head_level(ctx, w, m.TOLCON * sec.SECT(m.ICROSS_ALL_PILES(1, w), seccol::kDiameter));
    }
  }
}

}  // namespace terlan
