#include "terlan/solve/restart_file.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/one_based.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kReadMode = 1;
// The layout holds nodes 1..51 and elements 1..50 of every pile with elements; the nodes and elements of a
// longer pile beyond them follow all the piles' layout records.
constexpr std::int32_t kLayoutNodes = 51, kLayoutElements = 50;
constexpr std::int32_t kNodeValues = 22;
constexpr std::int32_t kElementValues = endforce::kCount;  // an element record: its end forces ELFRES
// Positions in a node record: for each of the six components k its resulting displacement NDSRES at
// kNodeResulting + 2(k - 1) and its displacement of the current pass DSPNEW right after it; then the
// soil's resulting displacements, the gap, the largest gap, the element stress and the soil resistances.
constexpr std::int32_t kNodeResulting = 1, kNodeCurrent = 2, kNodeComponentStride = 2;
constexpr std::int32_t kNodeSoil1 = 13, kNodeGap = 14, kNodeSoil2 = 15, kNodeLargestGap = 16, kNodeSoil3 = 17;
constexpr std::int32_t kNodeStress = 18, kNodeResistance = 19;  // SOLRES(1..4) at 19..22
constexpr std::size_t kTitleBytes = 80;

// Locations of the pile record failure message.
constexpr std::int32_t kStoreReadPile = 1, kReadPile = 2, kWritePile = 3;

// The records of NF17 in file order, counted from 1 for the messages.
class RestartRecords {
 public:
  explicit RestartRecords(TerlanContext& ctx) : ctx_(ctx), unit_(ctx.rc().nftab.NF17) {}

  void rewind() {
    const std::int32_t status = ctx_.fc.io.rewind(unit_);
    if (status != platform::iostat::kOk) write_error(status);
    count_ = 0;
    ahead_ = false;
  }

  // Writes one record; a failure of the write (or of an earlier gathered block) ends the run.
  void put(const platform::RecordWriter& w) {
    ++count_;
    const std::int32_t status = ctx_.fc.io.write_record(unit_, w.bytes());
    if (status != platform::iostat::kOk) write_error(status);
  }

  // Everything written reaches the file before the store is reported done.
  void flush() {
    const std::int32_t status = ctx_.fc.io.flush(unit_);
    if (status != platform::iostat::kOk) write_error(status);
  }

  // Reads the next record; it must hold `size` bytes exactly (any size from `size` on when `at_least`).
  platform::RecordReader get(std::size_t size, bool at_least = false) {
    ++count_;
    const std::int32_t status = ahead_ ? ahead_status_ : ctx_.fc.io.read_record(unit_, bytes_);
    ahead_ = false;
    if (status != platform::iostat::kOk) incomplete(status);
    if (bytes_.size() < size || (!at_least && bytes_.size() != size)) {
      incomplete(platform::iostat::kInconsistentRecordLength);
    }
    return platform::RecordReader(bytes_);
  }

  // Whether the file goes on: false when it ends here. The record looked at (or the failure of its read)
  // is what the next get() takes.
  bool more() {
    ahead_status_ = ctx_.fc.io.read_record(unit_, bytes_);
    ahead_ = ahead_status_ != platform::iostat::kEndOfFile;
    return ahead_;
  }

  // The record just read must be `size` bytes long.
  void require_length(std::size_t size) {
    if (bytes_.size() != size) incomplete(platform::iostat::kInconsistentRecordLength);
  }

  void doubles(std::span<double> v) {
    platform::RecordReader r = get(v.size() * 8);
    r.f64s(v);
  }

 private:
  // A file that ends early or holds a record of another length cannot give the stored state.
  [[noreturn]] void incomplete(std::int32_t status) {
    to_listing_and_log(ctx_, "RSTART",
                       sr_layout("RSTART", "'FILE \"RESTART.17\" INCOMPLETE AT RECORD',I7,'  IERR=',I5"), count_,
                       status);
    error_end(ctx_, status, kRunCodeStop);
  }
  [[noreturn]] void write_error(std::int32_t status) {
    to_listing_and_log(ctx_, "RSTART",
                       sr_layout("RSTART", "'WRITE ERROR ON FILE \"RESTART.17\" AT RECORD',I7,'  IERR=',I5"), count_,
                       status);
    error_end(ctx_, status, kRunCodeStop);
  }

  TerlanContext& ctx_;
  std::int32_t unit_;
  std::int32_t count_ = 0;
  std::vector<std::byte> bytes_;
  bool ahead_ = false;  // the next record is in bytes_ already, read with ahead_status_
  std::int32_t ahead_status_ = platform::iostat::kOk;
};

// The node and element values of every pile in the forms of the file's records: node n of pile i is
// (1..22, n, i), element e is (1..12, e, i).
struct PileValues {
  platform::OneBased<double, kNodeValues, kMaxNodes, kMaxPiles> node{"RESTART NODE VALUES"};
  platform::OneBased<double, kElementValues, kMaxElements, kMaxPiles> element{"RESTART ELEMENT VALUES"};
};

void take_node(PileValues& v, const PILREC& rec, std::int32_t i, std::int32_t n) {
  for (std::int32_t k = 1; k <= 6; ++k) {
    const std::int32_t at = kNodeComponentStride * (k - 1);
    v.node(kNodeResulting + at, n, i) = rec.NDSRES(k, n);
    v.node(kNodeCurrent + at, n, i) = rec.DSPNEW(k, n);
  }
  v.node(kNodeSoil1, n, i) = rec.SDRES(1, n);
  v.node(kNodeGap, n, i) = rec.GAPND(n);
  v.node(kNodeSoil2, n, i) = rec.SDRES(2, n);
  v.node(kNodeLargestGap, n, i) = rec.DMAXND(n);
  v.node(kNodeSoil3, n, i) = rec.SDRES(3, n);
  v.node(kNodeStress, n, i) = rec.ELSTRS(n);
  for (std::int32_t k = 1; k <= 4; ++k) v.node(kNodeResistance + k - 1, n, i) = rec.SOLRES(k, n);
}

void give_node(const PileValues& v, PILREC& rec, std::int32_t i, std::int32_t n) {
  for (std::int32_t k = 1; k <= 6; ++k) {
    const std::int32_t at = kNodeComponentStride * (k - 1);
    rec.NDSRES(k, n) = v.node(kNodeResulting + at, n, i);
    rec.DSPNEW(k, n) = v.node(kNodeCurrent + at, n, i);
  }
  rec.SDRES(1, n) = v.node(kNodeSoil1, n, i);
  rec.GAPND(n) = v.node(kNodeGap, n, i);
  rec.SDRES(2, n) = v.node(kNodeSoil2, n, i);
  rec.DMAXND(n) = v.node(kNodeLargestGap, n, i);
  rec.SDRES(3, n) = v.node(kNodeSoil3, n, i);
  rec.ELSTRS(n) = v.node(kNodeStress, n, i);
  for (std::int32_t k = 1; k <= 4; ++k) rec.SOLRES(k, n) = v.node(kNodeResistance + k - 1, n, i);
}

void put_node(RestartRecords& file, const PileValues& v, std::int32_t i, std::int32_t n) {
  platform::RecordWriter w;
  for (std::int32_t k = 1; k <= kNodeValues; ++k) w.f64(v.node(k, n, i));
  file.put(w);
}

void put_element(RestartRecords& file, const PileValues& v, std::int32_t i, std::int32_t e) {
  platform::RecordWriter w;
  for (std::int32_t k = 1; k <= kElementValues; ++k) w.f64(v.element(k, e, i));
  file.put(w);
}

void get_node(RestartRecords& file, PileValues& v, std::int32_t i, std::int32_t n) {
  std::array<double, kNodeValues> values{};
  file.doubles(values);
  for (std::int32_t k = 1; k <= kNodeValues; ++k) v.node(k, n, i) = values[k - 1];
}

void get_element(RestartRecords& file, PileValues& v, std::int32_t i, std::int32_t e) {
  std::array<double, kElementValues> values{};
  file.doubles(values);
  for (std::int32_t k = 1; k <= kElementValues; ++k) v.element(k, e, i) = values[k - 1];
}

// The records of pile i after the layout: element 51, node 52, element 52, ..., element NEL, node NEL + 1,
// so that the layout's records and these run through the pile as one sequence; then NODFRC of elements
// 51..NEL, one record per component.
void put_further(RestartRecords& file, TerlanContext& ctx, const PileValues& v, std::int32_t i) {
  const std::int32_t nel = ctx.rc().NEL(i);
  for (std::int32_t e = kLayoutElements + 1; e <= nel; ++e) {
    put_element(file, v, i, e);
    put_node(file, v, i, e + 1);
  }
  for (std::int32_t k = 1; k <= 3; ++k) {
    platform::RecordWriter forces;
    for (std::int32_t e = kLayoutElements + 1; e <= nel; ++e) forces.f64(ctx.NODFRC(i, e, k));
    file.put(forces);
  }
}

void get_further(RestartRecords& file, TerlanContext& ctx, PileValues& v, std::int32_t i) {
  const std::int32_t nel = ctx.rc().NEL(i);
  for (std::int32_t e = kLayoutElements + 1; e <= nel; ++e) {
    get_element(file, v, i, e);
    get_node(file, v, i, e + 1);
  }
  std::vector<double> forces(static_cast<std::size_t>(nel - kLayoutElements));
  for (std::int32_t k = 1; k <= 3; ++k) {
    file.doubles(forces);
    for (std::int32_t e = kLayoutElements + 1; e <= nel; ++e) ctx.NODFRC(i, e, k) = forces[e - kLayoutElements - 1];
  }
}

void store(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  RestartRecords file(ctx);
  file.rewind();
  rewind_pile_file(ctx, rc.NFOLD);

  {
    platform::RecordWriter w;
    w.text(rc.TITLE.view(), kTitleBytes).i32(rc.NPH);
    for (std::int32_t i = 1; i <= rc.NPH; ++i) w.i32(rc.NEL(i));
    file.put(w);
  }
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    platform::RecordWriter head;
    for (std::int32_t c = 1; c <= 6; ++c) head.f64(hv.DSPRES(i, c)).f64(hv.FRCRES(i, c));
    file.put(head);
    for (std::int32_t k = 1; k <= 3; ++k) {
      platform::RecordWriter forces;
      for (std::int32_t e = 1; e <= kLayoutElements; ++e) forces.f64(ctx.NODFRC(i, e, k));
      file.put(forces);
    }
  }

  // The values of nodes and elements beyond the layout are kept until every pile's layout records are out.
  const auto values = std::make_unique<PileValues>();
  const PILREC& rec = *ctx.pilrec;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const std::int32_t nel = rc.NEL(i);
    if (nel <= 0) continue;
    read_old_pile_record(ctx, "RSTART", i, kStoreReadPile);
    const std::int32_t nodes = std::max(kLayoutNodes, nel + 1), elements = std::max(kLayoutElements, nel);
    for (std::int32_t n = 1; n <= nodes; ++n) take_node(*values, rec, i, n);
    for (std::int32_t e = 1; e <= elements; ++e) {
      for (std::int32_t k = 1; k <= kElementValues; ++k) values->element(k, e, i) = rec.ELFRES(k, e);
    }
    for (std::int32_t n = 1; n <= kLayoutNodes; ++n) {
      put_node(file, *values, i, n);
      if (n <= kLayoutElements) put_element(file, *values, i, n);
    }
  }
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) > kLayoutElements) put_further(file, ctx, *values, i);
  }
  file.flush();

  checked_write(ctx, "RSTART", rc.nftab.NF14, "(//' RE-START VALUES HAVE BEEN STORED ON FILE NF17=',I5)",
                rc.nftab.NF17);
  RUNTRC(ctx, 15, rc.KZERO, rc.KZERO);
  file.rewind();
  rewind_pile_file(ctx, rc.NFOLD);
}

void read(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  if (!ctx.nf17_open) {
    // Without an open restart file there is no state to continue from: the run cannot go on.
    to_listing_and_log(ctx, "RSTART",
                       sr_layout("RSTART", "'FILE \"RESTART.17\" NOT OPEN, NO RE-START VALUES CAN BE READ'"));
    error_end(ctx, 1, kRunCodeStop);
  }
  const std::int32_t KEEPR = rc.ISTART % 10;
  RestartRecords file(ctx);
  file.rewind();

  platform::FixedText<80> title;
  {
    std::int32_t NP = 0;
    platform::RecordReader r = file.get(kTitleBytes + 4, true);
    r.text(title.span());
    r.i32(NP);
    rc.IERR = 0;
    // The number of piles is compared before any element count is taken, so that a stored count can never
    // reach beyond the model's tables.
    if (NP != rc.NPH) {
      ERRMSG(ctx, 910, rc.NPH, NP, 0.0);
      error_end(ctx, rc.IERR, kRunCodeStop);
    }
    file.require_length(kTitleBytes + 4 + 4 * static_cast<std::size_t>(rc.NPH));
    for (std::int32_t i = 1; i <= rc.NPH; ++i) {
      std::int32_t stored = 0;
      r.i32(stored);
      if (stored != rc.NEL(i)) ERRMSG(ctx, 920, i, rc.NEL(i), 0.0);
    }
    if (rc.IERR != 0) error_end(ctx, rc.IERR, kRunCodeStop);
  }

  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    std::array<double, 12> head{};
    file.doubles(head);
    for (std::int32_t c = 1; c <= 6; ++c) {
      hv.DSPRES(i, c) = head[2 * (c - 1)];
      hv.FRCRES(i, c) = head[2 * (c - 1) + 1];
    }
    for (std::int32_t k = 1; k <= 3; ++k) {
      std::array<double, kLayoutElements> forces{};
      file.doubles(forces);
      for (std::int32_t e = 1; e <= kLayoutElements; ++e) ctx.NODFRC(i, e, k) = forces[e - 1];
    }
  }
  if (KEEPR != 2) {
    for (std::int32_t i = 1; i <= rc.NPH; ++i) {
      for (std::int32_t c = 1; c <= 6; ++c) {
        hv.DSPRES(i, c) = 0.0;
        hv.FRCRES(i, c) = 0.0;
      }
    }
  }

  // The whole file is read before any pile record changes.
  const auto values = std::make_unique<PileValues>();
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) <= 0) continue;
    for (std::int32_t n = 1; n <= kLayoutNodes; ++n) {
      get_node(file, *values, i, n);
      if (n <= kLayoutElements) get_element(file, *values, i, n);
    }
  }
  // A file written before the piles of more than 50 elements kept all their nodes ends with the layout:
  // such a pile takes nodes 1..51 and elements 1..50 from it, and the rest of the pile goes on from the
  // values its record holds, as the warning says. An end anywhere else is a cut file.
  bool further = false;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) <= kLayoutElements) continue;
    if (!further && !file.more()) break;
    further = true;
    get_further(file, ctx, *values, i);
  }
  if (!further) {
    for (std::int32_t i = 1; i <= rc.NPH; ++i) {
      if (rc.NEL(i) <= kLayoutElements) continue;
      to_listing_and_log(ctx, "RSTART",
                         warning_layout("RSTART", "'FILE \"RESTART.17\" HOLDS NODES 1-51 ONLY  PILE,NEL=',2I5/"
                                                  "26X,'THE NODES OF THE PILE BEYOND 51 START AFRESH'"),
                         i, rc.NEL(i));
    }
  }

  rewind_pile_file(ctx, rc.NFOLD);
  rewind_pile_file(ctx, rc.NFNEW);
  PILREC& rec = *ctx.pilrec;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const std::int32_t nel = rc.NEL(i);
    if (nel <= 0) continue;
    read_old_pile_record(ctx, "RSTART", i, kReadPile);
    const bool whole = further && nel > kLayoutElements;
    const std::int32_t nodes = whole ? nel + 1 : kLayoutNodes, elements = whole ? nel : kLayoutElements;
    for (std::int32_t n = 1; n <= nodes; ++n) give_node(*values, rec, i, n);
    for (std::int32_t e = 1; e <= elements; ++e) {
      for (std::int32_t k = 1; k <= kElementValues; ++k) rec.ELFRES(k, e) = values->element(k, e, i);
    }
    if (KEEPR != 2) {
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        for (std::int32_t k = 1; k <= 6; ++k) rec.NDSRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 4; ++k) rec.SOLRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 3; ++k) rec.SDRES(k, n) = 0.0;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        for (std::int32_t k = 1; k <= endforce::kCount; ++k) rec.ELFRES(k, e) = 0.0;
      }
    }
    std::int32_t status = 0;
    rc.IOPDA = kSpeedWrite;
    SPEED_DA(ctx, rc.IOPDA, rc.NFNEW, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
    if (status != 0) pile_record_failed(ctx, "RSTART", i, kWritePile, status);
  }

  file.rewind();
  rewind_pile_file(ctx, rc.NFOLD);
  rewind_pile_file(ctx, rc.NFNEW);
  std::swap(rc.NFOLD, rc.NFNEW);
  checked_write(ctx, "RSTART", rc.nftab.NF14,
                "(//' RE-START VALUES HAVE BEEN READ FROM FILE NF17=',I5/' THE FILE WAS GENERATED BY THIS RUN :'/"
                "1X,A80)",
                rc.nftab.NF17, title);
  RUNTRC(ctx, 14, rc.KZERO, rc.KZERO);
}

}  // namespace

void RSTART(TerlanContext& ctx, std::int32_t MODE) {
  if (MODE == kReadMode) {
    read(ctx);
  } else {
    store(ctx);
  }
}

}  // namespace terlan
