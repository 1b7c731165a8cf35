#include "terlan/model/pile_record.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/frame_context.hpp"
#include "platform/iostat.hpp"
#include "platform/units.hpp"
#include "platform/word_order.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/wide_fields.hpp"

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

// Moves one logical record, its integer blocks and then its real blocks, as one run of direct-access
// records from the pointer on. The blocks are laid out in `blocks` as they lie on the file: each part's
// values little-endian from the start of its first block, its last block filled up with zeros. The pointer
// advances by the blocks moved; a block that fails gives the status of the part it belongs to, and on
// reading the values of the blocks before it are in the caller's arrays, as if each block had been moved
// by itself.
std::int32_t move_record(TerlanContext& ctx, bool write, std::int32_t nf, std::int32_t words,
                         std::span<std::int32_t> ints, std::span<double> reals, std::int32_t& pointer) {
  const std::size_t block_bytes = 4 * static_cast<std::size_t>(words);
  const std::size_t int_blocks = blocks_of(4 * ints.size(), block_bytes);
  const std::size_t real_at = int_blocks * block_bytes;
  const std::size_t end = real_at + blocks_of(8 * reals.size(), block_bytes) * block_bytes;
  std::vector<std::byte>& blocks = ctx.record_blocks;
  if (blocks.size() < end + kBlockAreaAlignment) blocks.resize(end + kBlockAreaAlignment);
  const std::span<std::byte> run(aligned_start(blocks), end);
  std::int64_t moved = 0;
  std::int32_t s = 0;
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
  pointer += static_cast<std::int32_t>(moved);
  if (s == 0) return 0;
  return static_cast<std::size_t>(moved) < int_blocks ? block_status(s, kIntegerEndOfFile, kIntegerFailure)
                                                      : block_status(s, kRealEndOfFile, kRealFailure);
}

// The caller's array must hold the count it gives: a shorter one is a fault of the program and ends the run
// as an index outside a table does.
void require_room(const char* name, std::size_t size, std::int32_t count) {
  if (count <= 0 || static_cast<std::size_t>(count) <= size) return;
  const std::array<std::int64_t, 1> index{count};
  const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(size)};
  platform::one_based_detail::index_outside(name, index, extent, false);
}

}  // namespace

void SPEED_DA(TerlanContext& ctx, std::int32_t IWR, std::int32_t NF, std::int32_t NUMI, std::int32_t NUMR,
              std::span<std::int32_t> IARR, std::span<double> RARR, std::int32_t& IERR) {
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
    require_room("IARR", IARR.size(), NUMI);
    require_room("RARR", RARR.size(), NUMR);
    IERR = move_record(ctx, IWR == kSpeedWrite, NF, words, IARR.first(ni), RARR.first(nr), pointer);
  }
  if (IERR != 0) {
    // A status of seven digits (a real part's failure) would run into the pointer in 6I7.
    write_wide_fields(ctx.fc.io, kMessageLogUnit,
                      "(//' **** ERROR IN SR/SPEED_DA : IWR,NF,NUMI,NUMR,','IP_REC(NF),IERR=',6I7)",
                      {IWR, NF, NUMI, NUMR, pointer, IERR});
  }
}

void REWIND_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t& IERR) {
  SPEED_DA(ctx, kSpeedRewind, NF, 0, 0, {}, {}, IERR);
  IERR = 0;
}

void BACSPACE_DA(TerlanContext& ctx, std::int32_t NF, std::int32_t N, std::int32_t& IERR) {
  SPEED_DA(ctx, kSpeedBackspace, NF, N, 0, {}, {}, IERR);
  if (IERR == kNegativePointer) {
    IERR = kBackspaceFailed;
    ctx.fc.io.write(kMessageLogUnit,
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
