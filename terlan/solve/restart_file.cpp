#include "terlan/solve/restart_file.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/fixed_text.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kReadMode = 1;
constexpr std::int32_t kStoredNodes = 51, kStoredElements = 50;
constexpr std::size_t kTitleBytes = 80;
constexpr std::size_t kHeadBytes = 12 * 8;
constexpr std::size_t kForceBytes = kStoredElements * 8;
constexpr std::size_t kNodeBytes = 22 * 8;
constexpr std::size_t kElementBytes = 12 * 8;

// Locations of the pile record failure message.
constexpr std::int32_t kStoreReadPile = 1, kReadPile = 2, kWritePile = 3;

// Messages go to the listing (while it is open) and to the message log.
template <class... A>
void both_units(TerlanContext& ctx, std::string_view layout, const A&... a) {
  const RUNCOM& rc = ctx.rc();
  if (ctx.fc.io.is_open(rc.nftab.NF14)) ctx.fc.io.write(rc.nftab.NF14, layout, a...);
  ctx.fc.io.write(rc.nftab.NF16, layout, a...);
}

// The records of NF17 in file order, counted from 1 for the messages.
class RestartRecords {
 public:
  explicit RestartRecords(TerlanContext& ctx) : ctx_(ctx), unit_(ctx.rc().nftab.NF17) {}

  void rewind() {
    const std::int32_t status = ctx_.fc.io.rewind(unit_);
    if (status != platform::iostat::kOk) write_error(status);
    count_ = 0;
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
    const std::int32_t status = ctx_.fc.io.read_record(unit_, bytes_);
    if (status != platform::iostat::kOk) incomplete(status);
    if (bytes_.size() < size || (!at_least && bytes_.size() != size)) {
      incomplete(platform::iostat::kInconsistentRecordLength);
    }
    return platform::RecordReader(bytes_);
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
    both_units(ctx_, sr_layout("RSTART", "'FILE \"RESTART.17\" INCOMPLETE AT RECORD',I7,'  IERR=',I5"), count_,
               status);
    error_end(ctx_, status, kRunCodeStop);
  }
  [[noreturn]] void write_error(std::int32_t status) {
    both_units(ctx_, sr_layout("RSTART", "'WRITE ERROR ON FILE \"RESTART.17\" AT RECORD',I7,'  IERR=',I5"), count_,
               status);
    error_end(ctx_, status, kRunCodeStop);
  }

  TerlanContext& ctx_;
  std::int32_t unit_;
  std::int32_t count_ = 0;
  std::vector<std::byte> bytes_;
};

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
      for (std::int32_t e = 1; e <= kStoredElements; ++e) forces.f64(ctx.NODFRC(i, e, k));
      file.put(forces);
    }
  }

  const PILREC& rec = *ctx.pilrec;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) <= 0) continue;
    read_old_pile_record(ctx, "RSTART", i, kStoreReadPile);
    for (std::int32_t n = 1; n <= kStoredNodes; ++n) {
      platform::RecordWriter node;
      for (std::int32_t k = 1; k <= 6; ++k) node.f64(rec.NDSRES(k, n)).f64(rec.DSPNEW(k, n));
      node.f64(rec.SDRES(1, n)).f64(rec.GAPND(n));
      node.f64(rec.SDRES(2, n)).f64(rec.DMAXND(n));
      node.f64(rec.SDRES(3, n)).f64(rec.ELSTRS(n));
      for (std::int32_t k = 1; k <= 4; ++k) node.f64(rec.SOLRES(k, n));
      file.put(node);
      if (n > kStoredElements) continue;
      platform::RecordWriter element;
      for (std::int32_t k = 1; k <= 12; ++k) element.f64(rec.ELFRES(k, n));
      file.put(element);
    }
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
    both_units(ctx, sr_layout("RSTART", "'FILE \"RESTART.17\" NOT OPEN, NO RE-START VALUES CAN BE READ'"));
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
      std::array<double, kStoredElements> forces{};
      file.doubles(forces);
      for (std::int32_t e = 1; e <= kStoredElements; ++e) ctx.NODFRC(i, e, k) = forces[e - 1];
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

  rewind_pile_file(ctx, rc.NFOLD);
  rewind_pile_file(ctx, rc.NFNEW);
  PILREC& rec = *ctx.pilrec;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const std::int32_t nel = rc.NEL(i);
    if (nel <= 0) continue;
    read_old_pile_record(ctx, "RSTART", i, kReadPile);
    for (std::int32_t n = 1; n <= kStoredNodes; ++n) {
      std::array<double, 22> node{};
      file.doubles(node);
      for (std::int32_t k = 1; k <= 6; ++k) {
        rec.NDSRES(k, n) = node[2 * (k - 1)];
        rec.DSPNEW(k, n) = node[2 * (k - 1) + 1];
      }
      rec.SDRES(1, n) = node[12];
      rec.GAPND(n) = node[13];
      rec.SDRES(2, n) = node[14];
      rec.DMAXND(n) = node[15];
      rec.SDRES(3, n) = node[16];
      rec.ELSTRS(n) = node[17];
      for (std::int32_t k = 1; k <= 4; ++k) rec.SOLRES(k, n) = node[17 + k];
      if (n > kStoredElements) continue;
      std::array<double, 12> element{};
      file.doubles(element);
      for (std::int32_t k = 1; k <= 12; ++k) rec.ELFRES(k, n) = element[k - 1];
    }
    if (KEEPR != 2) {
      for (std::int32_t n = 1; n <= nel + 1; ++n) {
        for (std::int32_t k = 1; k <= 6; ++k) rec.NDSRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 4; ++k) rec.SOLRES(k, n) = 0.0;
        for (std::int32_t k = 1; k <= 3; ++k) rec.SDRES(k, n) = 0.0;
      }
      for (std::int32_t e = 1; e <= nel; ++e) {
        for (std::int32_t k = 1; k <= 12; ++k) rec.ELFRES(k, e) = 0.0;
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
