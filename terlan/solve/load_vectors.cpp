#include "terlan/solve/load_vectors.hpp"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/matrix_routines.hpp"
#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/support_matching.hpp"
#include "terlan/solve/restart_file.hpp"

namespace terlan {
namespace {

constexpr std::string_view kRoutine = "LOAD";
constexpr std::int32_t kErrLoadedPiles = 820;
constexpr std::int32_t kComponents = 6;
constexpr std::int32_t kLinesPerBlock = 5;
constexpr std::int32_t kReadRestart = 1;
// Record sizes of LOAD.09: label, count, pile load (pile number and six loads).
constexpr std::size_t kLabelBytes = 80;
constexpr std::size_t kCountBytes = 4;
constexpr std::size_t kPileLoadBytes = 4 + 6 * 8;
// The status of a record whose length is not that of its layout: the record layer has none for it.
constexpr std::int32_t kWrongLength = 1;

// Every line of LOAD goes through one writer: a line that the listing or the message log refuses is
// reported on the message log and ends the run with its status, so that no run ends in success after a
// lost line.
class Lines {
 public:
  explicit Lines(TerlanContext& ctx) : ctx_(ctx) {}

  template <class... A>
  void put(std::int32_t unit, std::string_view layout, const A&... a) {
    checked_write(ctx_, kRoutine, unit, layout, a...);
  }
  template <class... A>
  void log(std::string_view layout, const A&... a) {
    put(ctx_.rc().nftab.NF16, layout, a...);
  }
  template <class... A>
  void listing(std::string_view layout, const A&... a) {
    put(ctx_.rc().nftab.NF14, layout, a...);
  }

 private:
  TerlanContext& ctx_;
};

// The records of LOAD.09 on NF9, each taken whole and held to the size of its layout.
class LoadFile {
 public:
  explicit LoadFile(TerlanContext& ctx) : ctx_(ctx), unit_(ctx.rc().nftab.NF9) {}

  void rewind() {
    const std::int32_t status = ctx_.fc.io.rewind(unit_);
    if (status != platform::iostat::kOk) read_error(status);
  }

  // The next record, which must hold exactly `size` bytes.
  platform::RecordReader next(std::size_t size) {
    const std::int32_t status = ctx_.fc.io.read_record(unit_, bytes_);
    if (status == platform::iostat::kEndOfFile) stop("END-OF-FILE AT UNIT", status);
    if (status != platform::iostat::kOk) read_error(status);
    if (bytes_.size() != size) read_error(kWrongLength);
    return platform::RecordReader(bytes_);
  }

  // The pile number of a pile load record outside 1..NPH: nothing is stored beside FIXLOD.
  [[noreturn]] void pile_out_of_range(std::int32_t vector, std::int32_t record, std::int32_t pile) {
    RUNCOM& rc = ctx_.rc();
    Lines(ctx_).log(sr_layout(kRoutine, "'PILE NUMBER OUT OF RANGE AT UNIT \"',A,'\"'/'  LOAD VECTOR,RECORD,PILE,NPH=',"
                                        "4I5"),
                    std::to_string(unit_), vector, record, pile, rc.NPH);
    rc.IERR = 1;
    error_end(ctx_, rc.IERR, kRunCodeStop);
  }

 private:
  [[noreturn]] void read_error(std::int32_t status) { stop("ERROR TRYING TO READ FILE", status); }

  [[noreturn]] void stop(std::string_view text, std::int32_t status) {
    Lines(ctx_).log(sr_layout(kRoutine, "A,' \"',A,'\"'"), text, std::to_string(unit_));
    error_end(ctx_, status, kRunCodeStop);
  }

  TerlanContext& ctx_;
  std::int32_t unit_;
  std::vector<std::byte> bytes_;
};

// Step 5: the label, the count and the pile loads of the next vector of LOAD.09, each load times VFACT(1).
void read_fixed_loads(TerlanContext& ctx, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  LoadFile file(ctx);
  if (LC == 1) file.rewind();
  {
    platform::RecordReader r = file.next(kLabelBytes);
    r.text(rc.TITLE2.span());
  }
  std::int32_t count = 0;
  {
    platform::RecordReader r = file.next(kCountBytes);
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
void log_heading(TerlanContext& ctx, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  const std::string dashes(20, '-');
  Lines lines(ctx);
  if (rc.LOAPIL == 1 && rc.JACK == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/1X,A80/)", dashes, LC, dashes, rc.TITLE2, rc.TITLE3);
  } else if (rc.LOAPIL == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/)", dashes, LC, dashes, rc.TITLE2);
  } else if (rc.JACK == 1) {
    lines.log("(//1X,A/' LOAD VECTOR NO =',I4/1X,A//1X,A80/)", dashes, LC, dashes, rc.TITLE3);
  }
}

// Step 10: the load-vector block of the listing.
void listing_block(TerlanContext& ctx, std::int32_t LC) {
  RUNCOM& rc = ctx.rc();
  const std::string dashes(24, '-');
  Lines(ctx).listing(
      "(/1X,A/' LOAD VECTOR NUMBER =',I4/1X,A//' LOAD VECTOR LABEL (WODRIX) : ',A80/' LOAD VECTOR LABEL "
      "(JACKET) : ',A80//' NUMBER OF LOAD INCREMENTS',' =',I7//' START CONDITION CODE      =',I7//' LOAD "
      "VECTOR MULTIPLIER    =',F9.3//' SOIL DISPL  MULTIPLIER    =',F9.3//' POINT FORCE MULTIPLIER','    "
      "=',F9.3)",
      dashes, LC, dashes, rc.TITLE2, rc.TITLE3, rc.NUMINC, rc.KEEP, rc.VFACT(1), rc.VFACT(2), rc.VFACT(3));
}

// Step 11: the fixed loads, five lines to a block, and their resultant about the origin.
void print_fixed_loads(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  const PILGEO& geo = *ctx.pilgeo;
  Lines lines(ctx);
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

void LOAD_KDMR(TerlanContext& ctx) { LOAD(ctx); }

void LOAD(TerlanContext& ctx) {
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
    if (rc.LOAPIL == 1) read_fixed_loads(ctx, LC);
    if (rc.IGROUP != 0) move_group_loads(ctx);
  }

  // Step 8.
  if (rc.KEEP == 0) ZERJAC(ctx);

  // Steps 9 to 11.
  log_heading(ctx, LC);
  PAGEHD(ctx);
  listing_block(ctx, LC);
  if (rc.fixed_load_print != 0) print_fixed_loads(ctx);

  // Step 12.
  if (restart_read_at_load(LC, rc.KEEP, rc.ISTART)) RSTART(ctx, kReadRestart);
}

}  // namespace terlan
