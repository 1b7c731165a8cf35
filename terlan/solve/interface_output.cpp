/*
 * Writes the increment's head values and pile records to the unit NF15, as the thousands of IPRT3
 * ask. The entry routine at the end of the file decodes the option, has the file opened on first
 * need and then runs one or both writers. Head values go to fixed record numbers, whereas pile
 * records are copied from NFOLD one after another through the shared PILREC. Two flags in the
 * context carry the outcome of the opening from one increment to the next.
 */
#include "terlan/solve/interface_output.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "platform/units.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kRecordWords = 256;
constexpr std::size_t kRecordBytes = 4 * kRecordWords;
constexpr std::int32_t kHeadValues = 1, kPileRecords = 2, kBoth = 3;

// Locations of the failure message.
constexpr std::int32_t kReadPileRecord = 1, kWritePileRecord = 2, kWriteHeadRecord = 3;

// Opens NF15 at the first increment that asks for the file. False when the file is left out.
bool file_ready(TerlanContext& ctx) {
  if (ctx.nf15_open) return true;
  if (ctx.nf15_disabled) return false;
  RUNCOM& rc = ctx.rc();
  frame::NULSUB("PUT-IDENT", "TERLAN-INTERF");
  frame::OPNDIR(ctx.fc, rc.nftab.NF15, "", "INTERF", ".15", "NEW", kRecordWords, "UNFORMATTED", rc.IERR);
  if (rc.IERR != 0) {
    checked_write(ctx, "TERLA1", rc.nftab.NF16,
                  sr_layout("TERLA1", "'FILE ','\"INTERF.15\"',' NOT POSSIBLE TO ','OPEN, NO PILE/STRUCT. "
                            "INTERF. SOLUTION '/'      NEITHER/NOR NF12/NF13 DATA MAY BE STORED. IERR=',I5"),
                  rc.IERR);
    rc.IERR = 0;
    ctx.nf15_disabled = true;
    return false;
  }
  // With NPH = 4 the title takes record 1, the heads take records 2 to 5, and pile records begin
  // at 6.
  ctx.nf15_open = true;
  // The head records take records 1..NPH + 1; the pile records follow them, so that neither kind ever
  // overwrites the other, whichever option the increments ask for.
  ctx.IRECPT(rc.nftab.NF15) = rc.NPH + 2;
  return true;
}

// One record of the file: the bytes given, zeros behind them.
void write_head_record(TerlanContext& ctx, std::string_view routine, std::int32_t record,
                       std::span<const std::byte> values, std::int32_t pile) {
  // The zeroed buffer supplies the padding. The copy has no length check, so values must not
  // exceed 1024 bytes; the callers pass 168 (title) and 96 (head).
  std::array<std::byte, kRecordBytes> buffer{};
  std::copy(values.begin(), values.end(), buffer.begin());
  std::int32_t status = 0;
  frame::DIRREC(ctx.fc, 'W', ctx.rc().nftab.NF15, record, buffer, kRecordWords, status);
  if (status != 0) pile_record_failed(ctx, routine, pile, kWriteHeadRecord, status);
}

void write_head_values(TerlanContext& ctx, std::string_view routine) {
  const RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  platform::RecordWriter title;
  title.text(rc.TITLE2.view(), 80).text(rc.TITLE3.view(), 80).i32(rc.LVEC).i32(rc.NINC);
  write_head_record(ctx, routine, 1, title.bytes(), 0);
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    platform::RecordWriter head;
    for (std::int32_t k = 1; k <= 6; ++k) head.f64(hv.DSPRES(j, k)).f64(hv.FRCRES(j, k));
    write_head_record(ctx, routine, 1 + j, head.bytes(), j);
  }
}

void append_pile_records(TerlanContext& ctx, std::string_view routine) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  std::int32_t status = 0;
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    // Skipped before the read, so NFOLD must hold records only for piles with elements; otherwise
    // the later piles would be read out of step.
    if (rc.NEL(j) == 0) continue;
    rc.IOPDA = kSpeedRead;
    SPEED_DA(ctx, rc.IOPDA, rc.NFOLD, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
    if (status != 0) pile_record_failed(ctx, routine, j, kReadPileRecord, status);
    rc.IOPDA = kSpeedWrite;
    SPEED_DA(ctx, rc.IOPDA, rc.nftab.NF15, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
    if (status != 0) pile_record_failed(ctx, routine, j, kWritePileRecord, status);
  }
  // The reads carry no record number and rely on NFOLD standing at its first pile record on entry,
  // so it is put back there for the next pass.
  REWIND_DA(ctx, rc.NFOLD, status);
}

}  // namespace

void write_interface_output(TerlanContext& ctx, std::string_view routine) {
  // Integer division drops the lower three digits: 2999 gives 2, while 999 gives 0 and returns
  // before the file is opened.
  const std::int32_t T = ctx.rc().IPRT3 / 1000;
  if (T < kHeadValues || T > kBoth) return;
  if (!file_ready(ctx)) return;
  if (T == kHeadValues || T == kBoth) write_head_values(ctx, routine);
  if (T == kPileRecords || T == kBoth) append_pile_records(ctx, routine);
}

}  // namespace terlan
