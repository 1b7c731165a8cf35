#include "terlan/model/pile_record.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "platform/word_order.hpp"
#include "terlan/model/interaction_records.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kMessageLogUnit = 6;  // the frame's output unit, the message log
constexpr std::int32_t kMindlinUnit = 11;    // the Mindlin file has blocks of 64 words
constexpr std::int32_t kShortBlockWords = 64;
constexpr std::int32_t kBlockWords = 256;

// Statuses of SPEED_DA.
constexpr std::int32_t kBadOperation = 1;
constexpr std::int32_t kNothingToMove = 2;
constexpr std::int32_t kIntegerEndOfFile = 4;
constexpr std::int32_t kRealEndOfFile = 9;
constexpr std::int32_t kNegativePointer = 10;
constexpr std::int32_t kIntegerFailure = 100000;
constexpr std::int32_t kRealFailure = 1000000;
constexpr std::int32_t kBackspaceFailed = -1;

// The status of a failed block: the end of file gives the part's end-of-file status, any other status s
// of the record service gives sign(s) x (|s| + base), so that the record service's status can still be read
// from it.
std::int32_t block_status(std::int32_t s, std::int32_t end_of_file, std::int32_t base) {
  if (s == platform::iostat::kEndOfFile) return end_of_file;
  return s < 0 ? -(-s + base) : s + base;
}

std::size_t blocks_of(std::size_t bytes, std::size_t block_bytes) { return (bytes + block_bytes - 1) / block_bytes; }

// The blocks of a record start on a cache line of the block area: the system copies a run of records
// from the page cache several times faster to a line-aligned address than to one a few bytes off it.
constexpr std::size_t kBlockAreaAlignment = 64;
std::byte* aligned_start(std::vector<std::byte>& area) {
  const auto at = reinterpret_cast<std::uintptr_t>(area.data());
  return area.data() + (kBlockAreaAlignment - at % kBlockAreaAlignment) % kBlockAreaAlignment;
}
std::byte* aligned_start(ReadAheadArea& area) {
  const auto at = reinterpret_cast<std::uintptr_t>(area.bytes.get());
  return area.bytes.get() + (kBlockAreaAlignment - at % kBlockAreaAlignment) % kBlockAreaAlignment;
}

// The statuses of a record of which `moved` blocks were moved before status s stopped it (0: none did).
std::int32_t record_status(std::int32_t s, std::size_t moved, std::size_t int_blocks) {
  if (s == 0) return 0;
  return moved < int_blocks ? block_status(s, kIntegerEndOfFile, kIntegerFailure)
                            : block_status(s, kRealEndOfFile, kRealFailure);
}

// Moves one logical record, its integer blocks and then its real blocks, as one run of direct-access
// records from the pointer on. The blocks are laid out as they lie on the file: each part's values
// little-endian from the start of its first block, its last block filled up with zeros. On a host of the
// file's order the values are the file's bytes: the two parts go to and from the caller's arrays
// themselves, each as a part of the run; elsewhere they are put in file order in the block area first. The
// pointer advances by the blocks moved; a block that fails gives the status of the part it belongs to, and
// on reading the values of the blocks before it are in the caller's arrays, as if each block had been moved
// by itself (those of the blocks from it on are not touched).
std::int32_t move_record(TerlanContext& ctx, bool write, std::int32_t nf, std::int32_t words,
                         std::span<std::int32_t> ints, std::span<double> reals, std::int32_t& pointer) {
  const std::size_t block_bytes = 4 * static_cast<std::size_t>(words);
  const std::size_t int_blocks = blocks_of(4 * ints.size(), block_bytes);
  std::int64_t moved = 0;
  std::int32_t s = 0;
  if constexpr (platform::kHostIsFileOrder) {
    if (write) {
      const std::array<std::span<const std::byte>, 2> parts{std::as_bytes(ints), std::as_bytes(reals)};
      s = ctx.fc.io.write_direct(nf, pointer, parts, static_cast<std::int64_t>(block_bytes), moved);
    } else {
      // Read straight into the arrays: a view of the file that each pass's writes drop and the next read
      // maps again costs several times what the system's copy does for the pile files.
      const std::array<std::span<std::byte>, 2> parts{std::as_writable_bytes(ints), std::as_writable_bytes(reals)};
      s = ctx.fc.io.read_direct(nf, pointer, parts, static_cast<std::int64_t>(block_bytes), moved);
    }
  } else {
    const std::size_t real_at = int_blocks * block_bytes;
    const std::size_t end = real_at + blocks_of(8 * reals.size(), block_bytes) * block_bytes;
    std::vector<std::byte>& blocks = ctx.record_blocks;
    if (blocks.size() < end + kBlockAreaAlignment) blocks.resize(end + kBlockAreaAlignment);
    const std::span<std::byte> run(aligned_start(blocks), end);
    if (write) {
      platform::to_file_order(std::span<const std::int32_t>(ints), run.data());
      std::fill(run.begin() + static_cast<std::ptrdiff_t>(4 * ints.size()),
                run.begin() + static_cast<std::ptrdiff_t>(real_at), std::byte{0});
      platform::to_file_order(std::span<const double>(reals), run.data() + real_at);
      std::fill(run.begin() + static_cast<std::ptrdiff_t>(real_at + 8 * reals.size()), run.end(), std::byte{0});
      s = ctx.fc.io.write_direct(nf, pointer, run, static_cast<std::int64_t>(block_bytes), moved);
    } else {
      s = ctx.fc.io.read_direct(nf, pointer, run, static_cast<std::int64_t>(block_bytes), moved);
      const auto blocks_read = static_cast<std::size_t>(moved);
      const std::size_t int_values = std::min(ints.size(), blocks_read * block_bytes / 4);
      platform::from_file_order(run.data(), ints.first(int_values));
      const std::size_t real_blocks_read = blocks_read > int_blocks ? blocks_read - int_blocks : 0;
      const std::size_t real_values = std::min(reals.size(), real_blocks_read * block_bytes / 8);
      platform::from_file_order(run.data() + real_at, reals.first(real_values));
    }
  }
  pointer += static_cast<std::int32_t>(moved);
  return record_status(s, static_cast<std::size_t>(moved), int_blocks);
}

// The read-ahead of the interaction file: up to this many bytes of records in one read of the system, or,
// where the record service gives a view of the file instead, in one view.
constexpr std::size_t kReadAheadBytes = std::size_t{256} * 1024;
constexpr std::size_t kViewAheadBytes = std::size_t{16} * 1024 * 1024;

// An area of at least `bytes` bytes for the read-ahead: a spare one where one is large enough, else a new one.
ReadAheadArea spare_area(RecordReadAhead& ahead, std::size_t bytes) {
  std::vector<ReadAheadArea>& spare = ahead.spare_areas;
  for (std::size_t i = spare.size(); i-- > 0;) {
    if (spare[i].size < bytes) continue;
    ReadAheadArea taken = std::move(spare[i]);
    spare.erase(spare.begin() + static_cast<std::ptrdiff_t>(i));
    return taken;
  }
  return ReadAheadArea{std::make_unique_for_overwrite<std::byte[]>(bytes), bytes};
}

// Makes the read-ahead hold `wanted` records from `first` on, or as many as there are before the record
// whose read fails: the records from `first` on that it holds already stay (their reads were counted when
// they were read), the rest are read after them, together with those that follow up to the read-ahead's
// size in all, but none that starts where the file ends now: a read beyond the end is only ever one that
// the call itself makes, so that the end of the file is found, as without the read-ahead, at the call that
// reaches it. The records are taken from a view of the file where the record service gives one (nothing is
// copied, and the view never moves), else read into the read-ahead's area; an area from which a record was
// lent is given up whole, not filled again before the next drop or the reader's release of what it was lent,
// so that the lent record stays where it is.
void fill_read_ahead(TerlanContext& ctx, std::int32_t nf, std::size_t block_bytes, std::int64_t first,
                     std::int64_t wanted) {
  RecordReadAhead& ahead = ctx.record_ahead;
  const std::int64_t held_end = std::int64_t{ahead.first} + ahead.held;
  const std::int64_t kept = ahead.first > 0 && first >= ahead.first && first < held_end ? held_end - first : 0;
  const auto block = static_cast<std::int64_t>(block_bytes);
  const std::byte* const kept_at = kept > 0 ? ahead.at + (first - ahead.first) * block : nullptr;
  const std::int64_t file_bytes = ctx.fc.io.file_bytes(nf);
  const std::int64_t on_file = file_bytes > 0 ? (file_bytes + block - 1) / block - (first - 1) : 0;
  const auto window = [&](std::size_t most_bytes) {
    return std::max(wanted, std::min(static_cast<std::int64_t>(most_bytes) / block, on_file));
  };
  std::int64_t moved = 0;
  std::int32_t s = 0;
  const std::byte* at = kept_at;
  platform::IoContext::DirectView view;
  if (ctx.fc.io.view_direct(nf, first + kept, window(kViewAheadBytes) - kept, block, view)) {
    moved = view.moved;
    s = view.status;
    // The view holds the file from its start on: the records kept lie in it before the new ones.
    if (moved > 0) at = view.data - kept * block;
  } else {
    const std::int64_t count = window(kReadAheadBytes);
    const std::size_t bytes = static_cast<std::size_t>(count) * block_bytes;
    ReadAheadArea& area = ahead.area;
    if (ahead.lent || area.size < bytes + kBlockAreaAlignment) {
      ReadAheadArea fresh = spare_area(ahead, std::max(bytes + kBlockAreaAlignment, area.size));
      if (kept > 0) std::copy_n(kept_at, static_cast<std::size_t>(kept) * block_bytes, aligned_start(fresh));
      if (ahead.lent) ahead.lent_areas.push_back(std::move(area));
      area = std::move(fresh);
      ahead.lent = false;
    } else if (kept > 0 && kept_at != aligned_start(area)) {
      std::memmove(aligned_start(area), kept_at, static_cast<std::size_t>(kept) * block_bytes);
    }
    std::byte* const start = aligned_start(area);
    const std::span<std::byte> rest(start + kept * block, bytes - static_cast<std::size_t>(kept) * block_bytes);
    s = rest.empty() ? 0 : ctx.fc.io.read_direct(nf, first + kept, rest, block, moved);
    at = start;
  }
  ahead.first = static_cast<std::int32_t>(first);
  ahead.held = static_cast<std::int32_t>(kept + moved);
  ahead.status = s;
  ahead.at = at;
}

// Where one logical record of the interaction file lies in the read-ahead: its blocks from `run` on, the
// integer values first and the real values from real_at on, of which the first int_values and real_values
// were read.
struct HeldRecord {
  const std::byte* run = nullptr;
  std::size_t real_at = 0;
  std::size_t int_values = 0;
  std::size_t real_values = 0;
};

// Reads one logical record of `ni` integers and `nr` reals of the interaction file into the read-ahead, with
// the statuses and the partial transfers of move_record, and tells where it lies there.
std::int32_t locate_ahead_record(TerlanContext& ctx, std::int32_t nf, std::int32_t words, std::size_t ni,
                                 std::size_t nr, std::int32_t& pointer, HeldRecord& held) {
  const std::size_t block_bytes = 4 * static_cast<std::size_t>(words);
  const std::size_t int_blocks = blocks_of(4 * ni, block_bytes);
  const std::size_t real_at = int_blocks * block_bytes;
  const auto wanted = static_cast<std::int64_t>(int_blocks + blocks_of(8 * nr, block_bytes));
  RecordReadAhead& ahead = ctx.record_ahead;
  const std::int64_t held_end = std::int64_t{ahead.first} + ahead.held;
  const bool from_held = ahead.first > 0 && pointer >= ahead.first && pointer <= held_end;
  if (!from_held || (pointer + wanted > held_end && ahead.status == 0)) {
    fill_read_ahead(ctx, nf, block_bytes, pointer, wanted);
  }
  const std::int64_t available = std::int64_t{ahead.first} + ahead.held - pointer;
  const auto blocks_read = static_cast<std::size_t>(std::min(wanted, available));
  // After a read that failed at its first record nothing is held, and there is no place to point into.
  held.run = ahead.at == nullptr ? nullptr
                                 : ahead.at + static_cast<std::size_t>(pointer - ahead.first) * block_bytes;
  held.real_at = real_at;
  held.int_values = std::min(ni, blocks_read * block_bytes / 4);
  const std::size_t real_blocks_read = blocks_read > int_blocks ? blocks_read - int_blocks : 0;
  held.real_values = std::min(nr, real_blocks_read * block_bytes / 8);
  pointer += static_cast<std::int32_t>(blocks_read);
  if (static_cast<std::int64_t>(blocks_read) == wanted) return 0;
  return blocks_read < int_blocks ? block_status(ahead.status, kIntegerEndOfFile, kIntegerFailure)
                                  : block_status(ahead.status, kRealEndOfFile, kRealFailure);
}

// Reads one logical record of the interaction file through the read-ahead into the caller's arrays, with
// the statuses and the partial transfers of move_record.
std::int32_t read_ahead_record(TerlanContext& ctx, std::int32_t nf, std::int32_t words, std::span<std::int32_t> ints,
                               std::span<double> reals, std::int32_t& pointer) {
  HeldRecord held;
  const std::int32_t s = locate_ahead_record(ctx, nf, words, ints.size(), reals.size(), pointer, held);
  if (held.int_values > 0) platform::from_file_order(held.run, ints.first(held.int_values));
  if (held.real_values > 0) platform::from_file_order(held.run + held.real_at, reals.first(held.real_values));
  return s;
}

// The caller's array must hold the count it gives: a shorter one is a fault of the program and ends the run
// as an index outside a table does.
void require_room(const char* name, std::size_t size, std::int32_t count) {
  if (count <= 0 || static_cast<std::size_t>(count) <= size) return;
  const std::array<std::int64_t, 1> index{count};
  const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(size)};
  platform::index_outside(name, index, extent);
}

// No record lent from the read-ahead's areas is in use any more: every area may be filled again.
void take_back_lent_areas(RecordReadAhead& ahead) {
  ahead.lent = false;
  for (ReadAheadArea& a : ahead.lent_areas) ahead.spare_areas.push_back(std::move(a));
  ahead.lent_areas.clear();
}

// Every write, backspace and rewind of the interaction file and every status but 0 drops what the
// read-ahead holds.
void drop_read_ahead(TerlanContext& ctx) {
  RecordReadAhead& ahead = ctx.record_ahead;
  ahead.first = 0;
  ahead.at = nullptr;
  take_back_lent_areas(ahead);
}

// SPEED_DA's line on the message log for a status that is not 0. A read of the interaction file that
// meets the end of the file shows only the unit in that line: the line after it names the file and says
// what the end means there, since the run reads no record of it that it did not write or that the file's
// own headers do not announce.
void report_failure(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
                    std::int32_t pointer, std::int32_t IERR) {
  // A status of seven digits (a real part's failure) would run into the pointer in 6I7.
  checked_wide_write(ctx, "SPEED_DA", kMessageLogUnit,
                     "(//' **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,','IP_REC(NF),IERR=',6I7)",
                     {IWR, NF, NUMI, NUMR, pointer, IERR});
  if (NF == kMindlinUnit && IWR == kSpeedRead && (IERR == kIntegerEndOfFile || IERR == kRealEndOfFile)) {
    checked_write(ctx, "SPEED_DA", kMessageLogUnit,
                  sr_layout("SPEED_DA", "'FILE \"MINDL.11\" IS SHORTER THAN THE RUN EXPECTS'", 0));
  }
}

// SPEED_DA; a read of the interaction file given `held` leaves the record in the read-ahead and tells there
// where it lies (IARR and RARR are then neither checked nor written).
void speed_da(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
              std::span<std::int32_t> IARR, std::span<double> RARR, std::int32_t& IERR, HeldRecord* held) {
  std::int32_t& pointer = ctx.IRECPT(NF);
  const std::int32_t words = NF == kMindlinUnit ? kShortBlockWords : kBlockWords;
  IERR = 0;
  if (IWR < kSpeedWrite || IWR > kSpeedRewind) {
    IERR = kBadOperation;
  } else if ((IWR == kSpeedWrite || IWR == kSpeedRead) && NUMI + NUMR <= 0) {
    IERR = kNothingToMove;
  } else if (IWR == kSpeedBackspace) {
    pointer -= NUMI;
    if (pointer <= 0) IERR = kNegativePointer;
  } else if (IWR == kSpeedRewind) {
    pointer = 1;
  } else {
    const auto ni = static_cast<std::size_t>(std::max(NUMI, 0));
    const auto nr = static_cast<std::size_t>(std::max(NUMR, 0));
    if (IWR == kSpeedRead && NF == kMindlinUnit && held != nullptr) {
      IERR = locate_ahead_record(ctx, NF, words, ni, nr, pointer, *held);
    } else {
      require_room("IARR", IARR.size(), NUMI);
      require_room("RARR", RARR.size(), NUMR);
      if (IWR == kSpeedRead && NF == kMindlinUnit) {
        IERR = read_ahead_record(ctx, NF, words, IARR.first(ni), RARR.first(nr), pointer);
      } else {
        IERR = move_record(ctx, IWR == kSpeedWrite, NF, words, IARR.first(ni), RARR.first(nr), pointer);
      }
    }
  }
  if (NF == kMindlinUnit && (IWR != kSpeedRead || IERR != 0)) drop_read_ahead(ctx);
  if (IERR != 0) report_failure(ctx, IWR, NF, NUMI, NUMR, pointer, IERR);
}

}  // namespace

void SPEED_DA(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
              std::span<std::int32_t> IARR, std::span<double> RARR, std::int32_t& IERR) {
  speed_da(ctx, IWR, NF, NUMI, NUMR, IARR, RARR, IERR, nullptr);
}

bool interaction_records_lent(std::int32_t NF, bool host_is_file_order) {
  return host_is_file_order && NF == kMindlinUnit;
}

void release_lent_records(TerlanContext& ctx, std::int32_t NF) {
  if (interaction_records_lent(NF)) take_back_lent_areas(ctx.record_ahead);
}

void read_lent_record(TerlanContext& ctx, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
                      LentRecord& record, std::int32_t& IERR, bool host_is_file_order) {
  record = {};
  // Refused before anything moves where the records cannot be lent: on a host of the other order the
  // bytes held are the file's, not the host's values, and would be handed over as values without a word.
  if (!interaction_records_lent(NF, host_is_file_order)) {
    IERR = kRecordsNotLent;
    return;
  }
  HeldRecord held;
  speed_da(ctx, kSpeedRead, NF, NUMI, NUMR, {}, {}, IERR, &held);
  if (IERR != 0) return;
  ctx.record_ahead.lent = true;
  // The blocks start on a page of the view or a cache line of the read-ahead's area and the real part on a
  // block, so that both parts are aligned for their values, which are in the host's order.
  record.ints = std::span<const std::int32_t>(reinterpret_cast<const std::int32_t*>(held.run), held.int_values);
  record.reals =
      std::span<const double>(reinterpret_cast<const double*>(held.run + held.real_at), held.real_values);
}

std::size_t write_speed_records(TerlanContext& ctx, std::int32_t NF, std::span<const SpeedRecord> records,
                                std::int32_t& IERR) {
  IERR = 0;
  if (records.empty()) return 0;
  std::int32_t& pointer = ctx.IRECPT(NF);
  const std::int32_t words = NF == kMindlinUnit ? kShortBlockWords : kBlockWords;
  const std::size_t block_bytes = 4 * static_cast<std::size_t>(words);
  // SPEED_DA refuses a record with nothing to move before anything moves: the run ends before it.
  std::size_t count = 0;
  while (count < records.size() && !(records[count].ints.empty() && records[count].reals.empty())) ++count;
  const std::span<const SpeedRecord> run = records.first(count);
  std::int64_t moved = 0;
  std::int32_t s = 0;
  if (!run.empty()) {
    if constexpr (platform::kHostIsFileOrder) {
      std::vector<std::span<const std::byte>> parts;
      parts.reserve(2 * run.size());
      for (const SpeedRecord& r : run) {
        parts.push_back(std::as_bytes(r.ints));
        parts.push_back(std::as_bytes(r.reals));
      }
      s = ctx.fc.io.write_direct(NF, pointer, parts, static_cast<std::int64_t>(block_bytes), moved);
    } else {
      std::size_t end = 0;
      for (const SpeedRecord& r : run) {
        end += (blocks_of(4 * r.ints.size(), block_bytes) + blocks_of(8 * r.reals.size(), block_bytes)) * block_bytes;
      }
      std::vector<std::byte>& blocks = ctx.record_blocks;
      if (blocks.size() < end + kBlockAreaAlignment) blocks.resize(end + kBlockAreaAlignment);
      const std::span<std::byte> area(aligned_start(blocks), end);
      std::fill(area.begin(), area.end(), std::byte{0});
      std::size_t at = 0;
      for (const SpeedRecord& r : run) {
        platform::to_file_order(r.ints, area.data() + at);
        at += blocks_of(4 * r.ints.size(), block_bytes) * block_bytes;
        platform::to_file_order(r.reals, area.data() + at);
        at += blocks_of(8 * r.reals.size(), block_bytes) * block_bytes;
      }
      s = ctx.fc.io.write_direct(NF, pointer, area, static_cast<std::int64_t>(block_bytes), moved);
    }
  }
  if (NF == kMindlinUnit) drop_read_ahead(ctx);
  // The record that holds the first block not moved is the one whose write fails, with the blocks of it
  // before that block moved, as its own call would have left them.
  std::int64_t start = 0;
  for (std::size_t r = 0; r < count; ++r) {
    const std::size_t int_blocks = blocks_of(4 * run[r].ints.size(), block_bytes);
    const auto blocks = static_cast<std::int64_t>(int_blocks + blocks_of(8 * run[r].reals.size(), block_bytes));
    if (s == 0 || moved >= start + blocks) {
      start += blocks;
      continue;
    }
    pointer += static_cast<std::int32_t>(moved);
    IERR = record_status(s, static_cast<std::size_t>(moved - start), int_blocks);
    report_failure(ctx, kSpeedWrite, NF, static_cast<std::int32_t>(run[r].ints.size()),
                   static_cast<std::int32_t>(run[r].reals.size()), pointer, IERR);
    return r;
  }
  // The record service ends a run with a status only at a record it did not move.
  assert(s == 0);
  pointer += static_cast<std::int32_t>(moved);
  if (count < records.size()) {
    IERR = kNothingToMove;
    report_failure(ctx, kSpeedWrite, NF, 0, 0, pointer, IERR);
  }
  return count;
}

void REWIND_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t& IERR) {
  SPEED_DA(ctx, kSpeedRewind, NF, 0, 0, {}, {}, IERR);
  IERR = 0;
}

void BACSPACE_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t N, std::int32_t& IERR) {
  SPEED_DA(ctx, kSpeedBackspace, NF, N, 0, {}, {}, IERR);
  if (IERR == kNegativePointer) {
    IERR = kBackspaceFailed;
    checked_write(ctx, "BACSPACE_DA", kMessageLogUnit,
                  "(//' **** ERROR IN SR/BACSPACE_DA, NEGATIVE POINTER ON FILE AFTER BACKSPACING'/"
                  "37X,'FILE UNIT          :',I8/37X,'RECORDS TO BACSPACE:',I8/37X,'ERROR FLAG         :',I8)",
                  NF, N, IERR);
  }
}

void read_old_pile_record(TerlanContext& ctx, std::string_view routine, std::int32_t pile, std::int32_t location) {
  RUNCOM& rc = ctx.rc();
  PILREC& rec = *ctx.pilrec;
  std::int32_t status = 0;
  rc.IOPDA = kSpeedRead;
  SPEED_DA(ctx, rc.IOPDA, rc.NFOLD, rc.NUMI, rc.NUMR, rec.ints(), rec.reals(), status);
  if (status != 0) pile_record_failed(ctx, routine, pile, location, status);
}

void rewind_pile_file(TerlanContext& ctx, std::int32_t unit) {
  std::int32_t status = 0;
  REWIND_DA(ctx, unit, status);
}

}  // namespace terlan
