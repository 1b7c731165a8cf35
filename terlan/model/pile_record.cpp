#include "terlan/model/pile_record.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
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

using Block = std::array<std::byte, 4 * kBlockWords>;

void put_u32(std::byte* at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) at[k] = static_cast<std::byte>((v >> (8 * k)) & 0xFFu);
}
std::uint32_t get_u32(const std::byte* at) {
  std::uint32_t v = 0;
  for (int k = 3; k >= 0; --k) v = (v << 8) | std::to_integer<std::uint32_t>(at[k]);
  return v;
}

// One block's values to and from its little-endian bytes: 32-bit two's complement integers, 64-bit IEEE
// reals (low word first).
void encode(std::span<const std::int32_t> v, Block& block) {
  for (std::size_t i = 0; i < v.size(); ++i) put_u32(&block[4 * i], static_cast<std::uint32_t>(v[i]));
}
void encode(std::span<const double> v, Block& block) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto bits = std::bit_cast<std::uint64_t>(v[i]);
    put_u32(&block[8 * i], static_cast<std::uint32_t>(bits));
    put_u32(&block[8 * i + 4], static_cast<std::uint32_t>(bits >> 32));
  }
}
void decode(const Block& block, std::span<std::int32_t> v) {
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<std::int32_t>(get_u32(&block[4 * i]));
}
void decode(const Block& block, std::span<double> v) {
  for (std::size_t i = 0; i < v.size(); ++i) {
    const std::uint64_t bits = get_u32(&block[8 * i]) | (std::uint64_t{get_u32(&block[8 * i + 4])} << 32);
    v[i] = std::bit_cast<double>(bits);
  }
}

// The status of a failed block: DIRREC's end of file gives the part's end-of-file status, any other status
// s gives sign(s) x (|s| + base), so that the record service's status can still be read from it.
std::int32_t block_status(std::int32_t s, std::int32_t end_of_file, std::int32_t base) {
  if (s == frame::kDirrecEndOfFile) return end_of_file;
  return s < 0 ? -(-s + base) : s + base;
}

// Moves one part of a logical record in blocks of `values_per_block` values; each block that is moved
// advances the pointer. A full block is encoded from (or decoded into) the caller's array as it stands; a
// partial last block goes through the zeroed buffer, so the rest of the block on the file is zero.
template <class T>
std::int32_t move_part(frame::FrameContext& fc, char mode, std::int32_t nf, std::int32_t words, std::span<T> values,
                       std::int32_t values_per_block, std::int32_t& pointer, std::int32_t end_of_file,
                       std::int32_t base) {
  Block block{};
  const std::size_t per_block = static_cast<std::size_t>(values_per_block);
  for (std::size_t first = 0; first < values.size(); first += per_block) {
    const std::span<T> part = values.subspan(first, std::min(per_block, values.size() - first));
    if (part.size() < per_block) block.fill(std::byte{0});
    if (mode == 'W') encode(std::span<const T>(part), block);
    std::int32_t s = 0;
    frame::DIRREC(fc, mode, nf, pointer, block, words, s);
    if (s != 0) return block_status(s, end_of_file, base);
    if (mode == 'R') decode(block, part);
    ++pointer;
  }
  return 0;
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
    const char mode = IWR == kSpeedWrite ? 'W' : 'R';
    IERR = move_part(ctx.fc, mode, NF, words, IARR.first(ni), words, pointer, kIntegerEndOfFile, kIntegerFailure);
    if (IERR == 0)
      IERR = move_part(ctx.fc, mode, NF, words, RARR.first(nr), words / 2, pointer, kRealEndOfFile, kRealFailure);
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
