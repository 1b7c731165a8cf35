#include "terlan/model/pile_data.hpp"

#include <algorithm>
#include <cmath>
#include <span>
#include <string_view>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/pile_tip.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"

namespace terlan {
namespace {

// Error numbers of the pile data.
constexpr std::int32_t kErrPileCount = 280;
constexpr std::int32_t kErrSectionCount = 290;
constexpr std::int32_t kErrPileNumber = 410;
constexpr std::int32_t kErrFixedTo = 420;
constexpr std::int32_t kErrElementCount = 430;
constexpr std::int32_t kErrTipCode = 440;
constexpr std::int32_t kErrFixedToItself = 450;
constexpr std::int32_t kErrFixedWithoutElements = 460;
constexpr std::int32_t kErrHeadLevel = 470;
constexpr std::int32_t kErrElementSection = 480;
constexpr std::int32_t kErrElementDiameter = 490;

constexpr std::int32_t kSectionValues = seccol::kCount;
constexpr std::int32_t kSpecialKinds = 3;  // spring, load and soil displacement records of each component
constexpr std::int32_t kComponents = 6;
constexpr std::int32_t kLargestTipCode = 3;
constexpr std::int32_t kDiameterSlots = 50;
constexpr std::int32_t kTitleLength = 80;

// The records of NF7 for one routine. Each record is taken whole and then unpacked at the size its layout
// states; a record too short for it is a read failure (67). A failure prints the routine's message and
// ends the run.
class PileFile {
 public:
  PileFile(TerlanContext& ctx, std::string_view routine) : ctx_(ctx), routine_(routine) {}

  // The next record, unpacked by `unpack`(platform::RecordReader&) -> bool.
  template <class F>
  void read(F&& unpack) {
    const std::int32_t status = ctx_.fc.io.read_record(ctx_.rc().nftab.NF7, bytes_);
    if (status != platform::iostat::kOk) failed(status);
    platform::RecordReader r(bytes_);
    if (!unpack(r)) failed(platform::iostat::kTooMuchData);
  }

  // A record of `count` reals.
  void reals(std::int32_t count, std::vector<double>& values) {
    values.assign(static_cast<std::size_t>(count), 0.0);
    read([&](platform::RecordReader& r) { return r.f64s(values); });
  }

 private:
  [[noreturn]] void failed(std::int32_t status) {
    const std::int32_t nf16 = ctx_.rc().nftab.NF16;
    if (status == platform::iostat::kEndOfFile) {
      checked_write(ctx_, routine_, nf16, sr_layout(routine_, "'END-OF-FILE AT UNIT \"NF7\"'"));
    } else {
      checked_write(ctx_, routine_, nf16, sr_layout(routine_, "'ERROR TRYING TO READ FILE \"NF7\"'"));
    }
    error_end(ctx_, 1, kRunCodeStop);
  }

  TerlanContext& ctx_;
  std::string_view routine_;
  std::vector<std::byte> bytes_;
};

}  // namespace

// The checks of a pile's head record; IFIX(n) := n for a pile without elements, which also marks the
// presence of pile groups. Returns false when the element count lies outside 0..MAXEL: the pile's records
// then cannot be stored.
bool pile_head_checks(TerlanContext& ctx, std::int32_t n, std::int32_t number) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t nel = rc.NEL(n);
  if (nel == 0) rc.IFIX(n) = n;
  const std::int32_t ifix = rc.IFIX(n);
  if (number != n) ERRMSG(ctx, kErrPileNumber, n, number, 0.0);
  // A negative group head is no pile either; it would index the tables beside them.
  if (ifix > rc.NPH || ifix < 0) ERRMSG(ctx, kErrFixedTo, n, ifix, 0.0);
  const bool elements_fit = nel >= 0 && nel <= rc.MAXEL;
  if (!elements_fit) ERRMSG(ctx, kErrElementCount, n, nel, 0.0);
  if (rc.ICTIP(n) > kLargestTipCode || std::int64_t{rc.ICTIP(n)} <= -(std::int64_t{nel} + 1)) ERRMSG(ctx, kErrTipCode, n, rc.ICTIP(n), 0.0);
  if (ifix == n) {
    if (nel != 0) ERRMSG(ctx, kErrFixedToItself, n, nel, 0.0);
  } else if (ifix != 0 && nel <= 0) {
    ERRMSG(ctx, kErrFixedWithoutElements, n, ifix, 0.0);
  }
  if (nel == 0) rc.IGROUP = 1;
  return elements_fit;
}

// Section numbers and diameters of the elements: a section outside the table and a diameter the solution
// cannot divide by are reported for every element. Returns false when any was found.
bool pile_element_checks(TerlanContext& ctx, std::int32_t n) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  bool good = true;
  for (std::int32_t e = 1; e <= rc.NEL(n); ++e) {
    if (rec.ICRSEL(e) < 1 || rec.ICRSEL(e) > rc.NUMCRS) {
      ERRMSG(ctx, kErrElementSection, n, e, static_cast<double>(rec.ICRSEL(e)));
      good = false;
    }
    if (!(rec.DIAEL(e) > 0.0)) {
      ERRMSG(ctx, kErrElementDiameter, n, e, rec.DIAEL(e));
      good = false;
    }
  }
  return good;
}

// The soil layer of every node: the first layer whose bottom the node does not lie below.
void pile_node_layers(TerlanContext& ctx, std::string_view routine, std::int32_t n) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  SOILCV& soil = *ctx.soilcv;
  PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= rc.NEL(n) + 1; ++i) {
    const double z = geo.ZNOD(i, n);
    std::int32_t layer = 0;
    for (std::int32_t j = 1; j <= rc.LAYER; ++j) {
      if (z - soil.ZBOTM(j) < rc.EPS) {
        layer = j;
        break;
      }
    }
    if (layer == 0) {
      to_listing_and_log(ctx, routine,
                         sr_layout(routine,
                                   "'ERROR, PILE NODE BELOW LAST SOIL',' LAYER'/"
                                   "' **** PILE,NODE,Z-NODE,Z-LAYER = ',2I5,2F10.3/",
                                   0),
                         n, i, z, soil.ZBOTM(rc.LAYER));
      error_end(ctx, 1, kRunCodeStop);
    }
    rec.LAYNOD(i) = layer;
  }
}

// The p-y diameter of every node: the mean diameter of the elements at the node against the midpoints
// between neighbouring p-y diameters.
void pile_node_diameters(TerlanContext& ctx, std::int32_t n) {
  const std::int32_t nel = ctx.rc().NEL(n);
  PILREC& rec = *ctx.pilrec;
  SOILCV& soil = *ctx.soilcv;
  for (std::int32_t i = 1; i <= nel + 1; ++i) {
    const std::int32_t a = std::clamp(i - 1, 1, nel);
    const std::int32_t b = std::min(i, nel);
    const double D = (rec.DIAEL(a) + rec.DIAEL(b)) / 2.0;
    std::int32_t k = 1;
    while (k < kDiameterSlots && !(D < (soil.PYDIAM(k) + soil.PYDIAM(k + 1)) / 2.0)) ++k;
    rec.IDIANO(i) = k;
  }
}

std::int32_t write_pile_record(TerlanContext& ctx, std::string_view routine) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  for (const std::int32_t unit : {rc.nftab.NF12, rc.nftab.NF13}) {
    std::int32_t status = 0;
    SPEED_DA(ctx, kSpeedWrite, unit, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
    if (status != 0) {
      // The record store's status has up to seven digits: widened fields keep it apart and whole.
      checked_wide_write(ctx, routine, rc.nftab.NF16, "(//' ERROR OCCURED IN SR/" + std::string(routine) + "',3I5)",
                         {kSpeedWrite, unit, status});
      return status;
    }
  }
  return 0;
}

void keep_special_values(TerlanContext& ctx, std::int32_t n) {
  PILREC& rec = *ctx.pilrec;
  PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t k = 1; k <= kComponents; ++k) {
    geo.special_value(k, n) = rec.SPV1(k, 1);
    geo.special_value(kComponents + k, n) = rec.SPV2(k, 1);
    geo.special_value(2 * kComponents + k, n) = rec.SPV3(k, 1);
  }
}

void check_head_level(TerlanContext& ctx, std::int32_t w, double tolerance) {
  const PILGEO& geo = *ctx.pilgeo;
  const std::int32_t head = ctx.rc().IFIX(w);
  const double difference = geo.ZNOD(1, w) - geo.ZNOD(1, head);
  if (std::abs(difference) > tolerance) ERRMSG(ctx, kErrHeadLevel, w, head, difference);
}

void PILEIN(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  ctx.fc.io.rewind(rc.nftab.NF7);
  PileFile file(ctx, "PILEIN");
  platform::FixedText<kTitleLength> title;
  file.read([&](platform::RecordReader& r) { return r.text(title.span()); });
  std::int32_t numpil = 0, numcrs = 0;
  file.read([&](platform::RecordReader& r) { return r.i32(numpil) && r.i32(numcrs); });
  to_listing_and_log(ctx, "PILEIN", "(/' PILE DATA FILE USED : '/1X,A)", title);

  if (numpil != rc.NPH) ERRMSG(ctx, kErrPileCount, numpil, rc.NPH, 0.0);
  // The section table holds MAXCRS sections: a count outside it is reported before any section is read.
  if (numcrs < 0 || numcrs > rc.MAXCRS) ERRMSG(ctx, kErrSectionCount, numcrs, rc.MAXCRS, 0.0);
  if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);
  rc.NUMCRS = numcrs;

  SECTAB& sec = *ctx.sectab;
  std::vector<double> row;
  for (std::int32_t i = 1; i <= numcrs; ++i) {
    file.reals(kSectionValues, row);
    for (std::int32_t c = 1; c <= kSectionValues; ++c) sec.SECT(i, c) = row[static_cast<std::size_t>(c - 1)];
  }
}

void CRNF12(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  PILGEO& geo = *ctx.pilgeo;
  PileFile file(ctx, "CRNF12");
  std::int32_t status = 0;
  REWIND_DA(ctx, rc.nftab.NF12, status);
  REWIND_DA(ctx, rc.nftab.NF13, status);

  std::vector<double> values;
  for (std::int32_t n = 1; n <= rc.NPH; ++n) {
    // Every pile starts from a record of zeros: nodes and elements beyond a shorter pile, gaps above the
    // scour level and largest displacements that no curve qualifies never keep the pile before's values.
    rec.clear();
    std::int32_t number = 0, ifix = 0, nel = 0, ictip = 0;
    file.read([&](platform::RecordReader& r) { return r.i32(number) && r.i32(ifix) && r.i32(nel) && r.i32(ictip); });
    rc.IFIX(n) = ifix;
    rc.NEL(n) = nel;
    rc.ICTIP(n) = ictip;
    // An element count outside the tables: the pile's records cannot be stored, the run ends after the
    // checks of its head.
    if (!pile_head_checks(ctx, n, number)) error_end(ctx, rc.IERR, kRunCodeStop);

    const std::int32_t nodes = nel + 1;
    for (std::int32_t c = 1; c <= 3; ++c) {
      file.reals(nodes, values);
      for (std::int32_t i = 1; i <= nodes; ++i) {
        double& at = c == 1 ? geo.XNOD(i, n) : (c == 2 ? geo.YNOD(i, n) : geo.ZNOD(i, n));
        at = values[static_cast<std::size_t>(i - 1)];
      }
    }
    for (std::int32_t k = 1; k <= kComponents; ++k) {
      for (std::int32_t kind = 1; kind <= kSpecialKinds; ++kind) {
        file.reals(nodes, values);
        for (std::int32_t i = 1; i <= nodes; ++i) {
          double& at = kind == 1 ? rec.SPV1(k, i) : (kind == 2 ? rec.SPV2(k, i) : rec.SPV3(k, i));
          at = values[static_cast<std::size_t>(i - 1)];
        }
      }
    }

    if (nel == 0) {
      // The special values of a pile without elements are kept in the places of its two matrices.
      keep_special_values(ctx, n);
      continue;
    }

    file.read([&](platform::RecordReader& r) {
      for (std::int32_t e = 1; e <= nel; ++e) {
        if (!r.f64(rec.DIAEL(e)) || !r.f64(rec.ELLEN(e))) return false;
      }
      return true;
    });
    file.read([&](platform::RecordReader& r) {
      for (std::int32_t e = 1; e <= nel; ++e) {
        if (!r.i32(rec.ICRSEL(e)) || !r.f64(rec.TEMPEL(e))) return false;
      }
      return true;
    });
    // A section outside the table or a diameter of zero or less: the pile is not built, the run ends
    // after its checks.
    if (!pile_element_checks(ctx, n)) error_end(ctx, rc.IERR, kRunCodeStop);

    pile_node_layers(ctx, "CRNF12", n);
    pile_node_diameters(ctx, n);
    PILTIP(ctx, n);
    SDISPN(ctx, n);
    if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);
    if (const std::int32_t s = write_pile_record(ctx, "CRNF12"); s != 0) error_end(ctx, s, kRunCodeStop);
  }

  if (rc.IGROUP == 1) {
    for (std::int32_t w = 1; w <= rc.NPH; ++w) {
      if (rc.IFIX(w) != 0) check_head_level(ctx, w, rc.EPS);
    }
  }
}

}  // namespace terlan
