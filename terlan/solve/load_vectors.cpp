#include "terlan/solve/load_vectors.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"
#include "platform/format.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/load_file.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/support_matching.hpp"
#include "terlan/solve/amatrix_entries.hpp"
#include "terlan/solve/restart_file.hpp"
#include "terlan/solve/superelement_matrix.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kErrLoadedPiles = 820;
constexpr std::int32_t kComponents = 6;
constexpr std::int32_t kLinesPerBlock = 5;
constexpr std::int32_t kReadRestart = 1;
// The superstructure's load vectors on the M-file: the AMATRIX matrix type of the load vectors, the
// largest AMDLOAD record read, its number of references (matrix number, node, load case), the degrees of
// freedom a support must have, and the values of the record that stands for a missing one.
constexpr std::int32_t kLoadVectorType = 4;
constexpr std::int32_t kMaxLoadValues = 200;
constexpr std::int32_t kLoadReferences = 3;
constexpr std::int32_t kSupportDofs = 6;
constexpr double kRecordLengthCode = 12.0;
// IERR of a support whose load record does not hold six degrees of freedom.
constexpr std::int32_t kDofStatus = -1;
// Columns of SSDESC that title line 3 replaces by the load case.
constexpr std::size_t kCaseLabelFrom = 8, kCaseLabelTo = 20, kCaseFrom = 21, kCaseTo = 25;

// The two forms of the routine: LOAD, and LOAD_KDMR on the T-file route, which addresses the
// superstructure loads by the M-file node of each support and clears the results through ZERJAC_KDMR.
struct LoadForm {
  std::string_view routine;
  bool tfile_route;
};
constexpr LoadForm kLoad{"LOAD", false};
constexpr LoadForm kLoadKdmr{"LOAD_KDMR", true};

// The lines of LOAD under the form's name, through checked_write: a line that the listing or the message
// log refuses ends the run there.
class Lines {
 public:
  Lines(TerlanContext& ctx, std::string_view routine) : ctx_(ctx), routine_(routine) {}

  template <class... A>
  void log(std::string_view layout, const A&... a) {
    checked_write(ctx_, routine_, ctx_.rc().nftab.NF16, layout, a...);
  }
  template <class... A>
  void listing(std::string_view layout, const A&... a) {
    checked_write(ctx_, routine_, ctx_.rc().nftab.NF14, layout, a...);
  }

 private:
  TerlanContext& ctx_;
  std::string_view routine_;
};

// Step 5: the label, the count and the pile loads of the next vector of LOAD.09, each load times VFACT(1).
void read_fixed_loads(TerlanContext& ctx, const LoadForm& form, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  LoadFile file(ctx, form.routine);
  if (LC == 1) file.rewind();
  {
    platform::RecordReader r = file.next(kLoadLabelBytes);
    r.text(rc.TITLE2.span());
  }
  std::int32_t count = 0;
  {
    platform::RecordReader r = file.next(kLoadCountBytes);
    r.i32(count);
  }
  if (count != rc.NLPH) {
    ERRMSG(ctx, kErrLoadedPiles, count, rc.NLPH, 0.0);
    error_end(ctx, rc.IERR, kRunCodeStop);
  }
  for (std::int32_t k = 1; k <= count; ++k) {
    platform::RecordReader r = file.next(kPileLoadBytes);
    std::int32_t p = 0;
    std::array<double, kComponents> values{};
    r.i32(p);
    r.f64s(values);
    if (p < 1 || p > rc.NPH) file.pile_out_of_range(LC, k, p);
    for (std::int32_t c = 1; c <= kComponents; ++c) {
      hv.FIXLOD(p, c) = values[static_cast<std::size_t>(c - 1)] * rc.VFACT(1);
    }
  }
}

// Step 7: the load of every member of a pile group moved to its group head, about the head's position in
// plan.
void move_group_loads(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  const PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    const std::int32_t r = rc.IFIX(j);
    if (r == 0 || r == j) continue;
    const double dx = geo.XNOD(1, j) - geo.XNOD(1, r);
    const double dy = geo.YNOD(1, j) - geo.YNOD(1, r);
    std::array<double, kComponents> F{};
    for (std::int32_t c = 1; c <= kComponents; ++c) F[static_cast<std::size_t>(c - 1)] = hv.FIXLOD(j, c);
    hv.FIXLOD(r, 1) += F[0];
    hv.FIXLOD(r, 2) += F[1];
    hv.FIXLOD(r, 3) += F[2];
    hv.FIXLOD(r, 4) += F[3] + F[2] * dy;
    hv.FIXLOD(r, 5) += F[4] - F[2] * dx;
    hv.FIXLOD(r, 6) += F[5] + F[1] * dx - F[0] * dy;
    for (std::int32_t c = 1; c <= kComponents; ++c) hv.FIXLOD(j, c) = 0.0;
  }
}

// Step 9: the load-vector heading on the message log.
void log_heading(TerlanContext& ctx, const LoadForm& form, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  const std::string dashes(20, '-');
  Lines lines(ctx, form.routine);
  if (rc.LOAPIL == 1 && rc.JACK == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/1X,A80/)", dashes, LC, dashes, rc.TITLE2, rc.TITLE3);
  } else if (rc.LOAPIL == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/)", dashes, LC, dashes, rc.TITLE2);
  } else if (rc.JACK == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/)", dashes, LC, dashes, rc.TITLE3);
  }
}

// Step 10: the load-vector block of the listing.
void listing_block(TerlanContext& ctx, const LoadForm& form, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  const std::string dashes(24, '-');
  Lines(ctx, form.routine).listing(
      "(/1X,A/' LOAD VECTOR NUMBER =',I4/1X,A//' LOAD VECTOR LABEL (WODRIX) : ',A80/' LOAD VECTOR LABEL "
      "(JACKET) : ',A80//' NUMBER OF LOAD INCREMENTS',' =',I7//' START CONDITION CODE      =',I7//' LOAD "
      "VECTOR MULTIPLIER    =',F9.3//' SOIL DISPL  MULTIPLIER    =',F9.3//' POINT FORCE MULTIPLIER','    "
      "=',F9.3)",
      dashes, LC, dashes, rc.TITLE2, rc.TITLE3, rc.NUMINC, rc.KEEP, rc.VFACT(1), rc.VFACT(2), rc.VFACT(3));
}

// Step 11: the fixed loads, five lines to a block, and their resultant about the origin.
void print_fixed_loads(TerlanContext& ctx, const LoadForm& form) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  const PILGEO& geo = *ctx.pilgeo;
  Lines lines(ctx, form.routine);
  const auto heading = [&] {
    lines.listing("(//' FIXED INTERFACE LOAD VECTOR'/1X,A//'  PILE',5X,'X',10X,'Y',10X,'Z',9X,'XX',9X,'YY',9X,"
                  "'ZZ'/)",
                  std::string(27, '*'));
  };
  std::int32_t printed = 0;
  const auto pile_line = [&](std::int32_t i) {
    lines.listing("(I4,1X,1P,6E11.3)", i, hv.FIXLOD(i, 1), hv.FIXLOD(i, 2), hv.FIXLOD(i, 3), hv.FIXLOD(i, 4),
                  hv.FIXLOD(i, 5), hv.FIXLOD(i, 6));
    if (++printed % kLinesPerBlock == 0) lines.listing("(A)", " ");
  };
  if (rc.LOAPIL != 0) {
    heading();
    for (std::int32_t i = 1; i <= rc.NPH; ++i) pile_line(i);
  } else if (rc.JACK != 0) {
    heading();
    for (std::int32_t i = 1; i <= rc.NPH; ++i) {
      bool support = false;
      for (std::int32_t l = 1; l <= rc.NSUPRT && l <= kMaxPiles && !support; ++l) support = rc.ISUPPL(l) == i;
      if (support) pile_line(i);
    }
  }
  std::array<double, kComponents> S{};
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const double x = geo.XNOD(1, i), y = geo.YNOD(1, i), z = geo.ZNOD(1, i);
    const double F1 = hv.FIXLOD(i, 1), F2 = hv.FIXLOD(i, 2), F3 = hv.FIXLOD(i, 3);
    S[0] += F1;
    S[1] += F2;
    S[2] += F3;
    S[3] += hv.FIXLOD(i, 4) + y * F3 - z * F2;
    S[4] += hv.FIXLOD(i, 5) + z * F1 - x * F3;
    S[5] += hv.FIXLOD(i, 6) + x * F2 - y * F1;
  }
  lines.listing("(/7X,'SUM OF FIXED FORCES AND MOMENTS WITH RESPECT TO ','ORIGIN'//5X,1P,6E11.3)", S[0], S[1], S[2],
                S[3], S[4], S[5]);
}

}  // namespace

void build_tran66(TerlanContext& ctx, platform::OneBased<double, 6, 6>& TRAN66, std::int64_t& status) {
  TRAN66.reset();
  status = 0;
  const std::span<const double> cos = ctx.rc().COS.storage();
  feldok::INSM11(ctx.fs, cos, TRAN66.storage(), 3, 3, 6, 6, 1, 1, 0, status);
  if (status != 0) return;
  feldok::INSM11(ctx.fs, cos, TRAN66.storage(), 3, 3, 6, 6, 4, 4, 0, status);
}

bool restart_read_at_load(std::int32_t LC, std::int32_t KEEP, std::int32_t ISTART) {
  if (LC > 1 && KEEP == 1) return false;
  return ISTART != 0 && ISTART != 10;
}

namespace {

// Step 6.1: title line 3 is the superstructure description with the load case in columns 8 to 25.
void superstructure_title(TerlanContext& ctx, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  rc.TITLE3 = rc.SSDESC;
  rc.TITLE3.set_sub(kCaseLabelFrom, kCaseLabelTo, "LOADCASE NO.:");
  const std::span<char> field = rc.TITLE3.span().subspan(kCaseFrom - 1, kCaseTo - kCaseFrom + 1);
  const std::int32_t status = platform::write_internal(ctx.fc.io.formats(), field, "(I5)", platform::out_items(LC));
  if (status != 0) error_end(ctx, status, kRunCodeStop);
}

// Step 6.4 for one support: the AMDLOAD record of the support's node and load case LC, a missing record
// standing for a zero load vector.
std::array<double, kMaxLoadValues> support_load_record(TerlanContext& ctx, const LoadForm& form,
                                                       std::int32_t matrix, std::int32_t k, std::int32_t node,
                                                       std::int32_t LC) {
  std::array<double, kMaxLoadValues> q{};
  const std::array<std::int32_t, kLoadReferences> iref{matrix, node, LC};
  std::int32_t nw = 0;
  std::int32_t status = 0;
  feldok::GRES73_D(ctx.results, "AMDLOAD", nw, iref, kLoadReferences, q, kMaxLoadValues, status);
  if (status == feldok::status73::kReferenceOutside || status == feldok::status73::kRecordNotEstablished) {
    q.fill(0.0);
    q[0] = kRecordLengthCode;
    q[1] = matrix;
    q[2] = node;
    q[3] = LC;
    q[5] = kSupportDofs;
    return q;
  }
  if (status != 0) {
    const std::array<ReportValue, 2> values{{{"NODE I:", k}, {"LOCAL LOADCASE:", LC}}};
    matrix_file_failed(ctx, form.routine, "GRES73", "NODAL LOAD VECTORS FOR SUPERSTRUCTURE NOT FOUND",
                       kReadingMatrixFile, values, status);
  }
  return q;
}

// Step 6: the superstructure's loads of load case LC at the supports 1..NLPH, turned into the analysis
// axes, into FIXLOD of each support's pile (added to the loads of LOAD.09 when both are given).
void superstructure_loads(TerlanContext& ctx, const LoadForm& form, std::int32_t LC,
                          const platform::OneBased<double, 6, 6>& TRAN66) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  superstructure_title(ctx, LC);

  const SuperelementMatrix se =
      find_superelement_matrix(ctx, form.routine,
                               {"NOT FOUND MATRIX CONTROL DATA FOR LOAD VECTORS FOR SUPER-",
                                "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE (NF8)."});
  const std::optional<AmatrixEntry> loads = se.entries.first_of_type(kLoadVectorType);
  if (!loads) {
    ERRWRN(ctx.fc, form.routine, "SUPERSTRUCTURE (JACKET) LOAD VECTOR(S) NOT FOUND", kReadingMatrixFile, {}, {}, 0,
           0);
    rc.TITLE3.blank();
    return;
  }

  // Every loaded pile is a support of the superstructure: a support number beyond NSUPRT has no pile (and
  // no M-file node), so its loads would land beside FIXLOD. The run ends before any load is stored.
  if (rc.NLPH > rc.NSUPRT) {
    Lines(ctx, form.routine)
        .log(sr_layout(form.routine, "'MORE LOADED PILES THAN SUPERSTRUCTURE SUPPORTS'/'  NLPH,NSUPRT=',2I5"),
             rc.NLPH, rc.NSUPRT);
    rc.IERR = 1;
    error_end(ctx, rc.IERR, kRunCodeStop);
  }

  const std::optional<std::int32_t> dof_value = amdload_dof_position(se.entries.E);
  for (std::int32_t k = 1; k <= rc.NLPH; ++k) {
    const std::int32_t node = form.tfile_route ? ctx.route.support.NODE_COUPL(k) : k;
    const std::array<double, kMaxLoadValues> q = support_load_record(ctx, form, loads->number, k, node, LC);
    // An entry length other than 4 or 8 gives no place for the degrees of freedom: reported as 0.
    const std::int32_t dofs = dof_value ? frame::nint(q.at(static_cast<std::size_t>(*dof_value - 1))) : 0;
    if (dofs != kSupportDofs) {
      const std::array<ReportValue, 3> values{{{"NODE NO.:", k}, {"DEGREES OF FREEDOM:", dofs}, {"LOCAL LOADCASE:", LC}}};
      matrix_file_failed(ctx, form.routine, "GRES73", "NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT. LOAD",
                         kReadingMatrixFile, values, kDofStatus);
    }
    std::array<double, kComponents> v{};
    for (std::size_t c = 0; c < v.size(); ++c) v[c] = q.at(static_cast<std::size_t>(*dof_value) + c);
    std::array<double, kComponents> w = v;
    if (!rc.NOPOS) {
      std::int64_t status = 0;
      feldok::MULT10(ctx.fs, TRAN66.storage(), v, w, kComponents, kComponents, 1, 2, status);
      if (status != 0) error_end(ctx, static_cast<std::int32_t>(status), kRunCodeStop);
    }
    const std::int32_t P = rc.ISUPPL(k);
    for (std::int32_t c = 1; c <= kComponents; ++c) {
      const double load = w[static_cast<std::size_t>(c - 1)] * rc.VFACT(1);
      if (rc.LOAPIL == 1) {
        hv.FIXLOD(P, c) += load;
      } else {
        hv.FIXLOD(P, c) = load;
      }
    }
  }
}

void load_vector(TerlanContext& ctx, const LoadForm& form) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  const std::int32_t LC = rc.LVEC;

  // Step 1.
  rc.TITLE2.blank();
  rc.TITLE3.blank();
  if (LC <= 1) {
    rc.fixed_load_print = rc.SUBMODE;
    rc.SUBMODE = 0;
  }

  // Step 2.
  const LoadVector& lv = ctx.lvtab(LC);
  rc.NUMINC = lv.NUMINC;
  rc.KEEP = lv.KEEP;
  for (std::int32_t k = 1; k <= 3; ++k) rc.VFACT(k) = lv.VECFAC[static_cast<std::size_t>(k - 1)];
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    for (std::int32_t c = 1; c <= kComponents; ++c) {
      hv.HLCORR(i, c) = 0.0;
      hv.FIXLOD(i, c) = 0.0;
    }
  }

  // Step 3.
  platform::OneBased<double, 6, 6> TRAN66{"TRAN66"};
  std::int64_t status = 0;
  build_tran66(ctx, TRAN66, status);
  if (status != 0) error_end(ctx, static_cast<std::int32_t>(status), kRunCodeStop);

  // Steps 4 to 7.
  if (rc.NLPH != 0) {
    if (rc.LOAPIL == 1) read_fixed_loads(ctx, form, LC);
    if (rc.JACK == 1) superstructure_loads(ctx, form, LC, TRAN66);
    if (rc.IGROUP != 0) move_group_loads(ctx);
  }

  // Step 8.
  if (rc.KEEP == 0) {
    if (form.tfile_route) {
      ZERJAC_KDMR(ctx);
    } else {
      ZERJAC(ctx);
    }
  }

  // Steps 9 to 11.
  log_heading(ctx, form, LC);
  PAGEHD(ctx);
  listing_block(ctx, form, LC);
  if (rc.fixed_load_print != 0) print_fixed_loads(ctx, form);

  // Step 12.
  if (restart_read_at_load(LC, rc.KEEP, rc.ISTART)) RSTART(ctx, kReadRestart);
}

}  // namespace

void LOAD(TerlanContext& ctx) { load_vector(ctx, kLoad); }

void LOAD_KDMR(TerlanContext& ctx) { load_vector(ctx, kLoadKdmr); }

}  // namespace terlan
