#include "feldok/files/md_control.hpp"

#include <algorithm>
#include <array>
#include <climits>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/print_unit.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {

namespace {

// ---- packed text ----
constexpr std::int64_t kMaxPackedChars = 80;    // characters TXPK02 packs at most
constexpr std::int64_t kUnpackLine = 132;       // the line TXPK02 unpacks into
constexpr std::int64_t kMaxUnpackUnits = kUnpackLine / 4 + 1;  // count unit and 33 units of characters
constexpr std::int64_t kCountBase = 256;        // count unit: NWORD + 256 x NCHAR

// The four characters of a 4-byte unit in file order (the first character is the unit's low byte).
std::array<char, 4> chars_of_unit(std::int32_t unit) {
  const auto u = static_cast<std::uint32_t>(unit);
  return {static_cast<char>(u & 0xFFu), static_cast<char>((u >> 8) & 0xFFu), static_cast<char>((u >> 16) & 0xFFu),
          static_cast<char>((u >> 24) & 0xFFu)};
}

std::int32_t unit_of_chars(const char* c) {
  const std::uint32_t u = static_cast<std::uint32_t>(static_cast<unsigned char>(c[0])) |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[1])) << 8 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[2])) << 16 |
                          static_cast<std::uint32_t>(static_cast<unsigned char>(c[3])) << 24;
  return static_cast<std::int32_t>(u);
}

// Unit i (from 1) of a caller's array of units; an index beyond it ends the run with the internal-error
// message of a 1-based table.
std::int32_t& caller_unit(std::span<std::int32_t> a, std::int64_t i, const char* name) {
  if (i < 1 || static_cast<std::uint64_t>(i) > a.size()) {
    const std::array<std::int64_t, 1> index{i};
    const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(std::min<std::size_t>(a.size(), INT32_MAX))};
    platform::one_based_detail::index_outside(name, index, extent, false);
  }
  return a[static_cast<std::size_t>(i - 1)];
}

// ---- per-file codes ----
constexpr std::int64_t kFileCodeScale = 1000;  // per-file code: 1000 x NSPI + precision code

// The error lines of the per-file accessors: -1 after a file number outside 1..NMDF.
template <class... A>
void accessor_error(FileSystemContext& fs, std::string_view layout, const A&... a) {
  fs.IERR = -1;
  PrintUnit out(fs);
  out.write(layout, fs.IERR, a...);
}

}  // namespace

void TXPK02(std::span<char> TEXT, std::int64_t& NCHAR, std::span<std::int32_t> IWORD, std::int64_t& NWORD,
            std::int64_t IOP) {
  if (IOP == 1) {
    NCHAR = std::min<std::int64_t>(static_cast<std::int64_t>(TEXT.size()), kMaxPackedChars);
    NWORD = (NCHAR - 1) / 4 + 2;
    caller_unit(IWORD, NWORD, "IWORD");
    caller_unit(IWORD, 1, "IWORD") = static_cast<std::int32_t>(NWORD + kCountBase * NCHAR);
    for (std::int64_t k = 2; k <= NWORD; ++k) {
      std::array<char, 4> c{' ', ' ', ' ', ' '};
      for (std::int64_t j = 0; j < 4; ++j) {
        const std::int64_t at = 4 * (k - 2) + j;
        if (at < NCHAR) c[static_cast<std::size_t>(j)] = TEXT[static_cast<std::size_t>(at)];
      }
      caller_unit(IWORD, k, "IWORD") = unit_of_chars(c.data());
    }
    return;
  }
  if (IOP != 2) return;
  const std::int32_t count = caller_unit(IWORD, 1, "IWORD");
  NWORD = count % kCountBase;
  NCHAR = count / kCountBase;
  // The count is also held to the line the text is unpacked into and to the units the caller passed, so
  // that a damaged count read from a file can neither write beyond the line nor read beyond the units.
  const bool valid = NWORD >= 2 && NCHAR >= NWORD - 1 && NCHAR <= 4 * (NWORD - 1) && NWORD <= kMaxUnpackUnits &&
                     static_cast<std::uint64_t>(NWORD) <= IWORD.size();
  if (!valid) {
    platform::blank_text(TEXT);
    NCHAR = 0;
    return;
  }
  platform::FixedText<kUnpackLine> line;
  auto out = line.span();
  for (std::int64_t k = 2; k <= NWORD; ++k) {
    const auto c = chars_of_unit(caller_unit(IWORD, k, "IWORD"));
    std::copy(c.begin(), c.end(), out.begin() + 4 * (k - 2));
  }
  platform::assign_text(TEXT, line.view());
}

std::int64_t TXSW02(FileSystemContext& fs, std::int64_t IFILE, std::span<std::int64_t> IWORD8) {
  if (CioSwapMode(fs, 0, IFILE) <= 0) return 0;
  if (IWORD8.empty()) return 0;
  const std::int64_t words = IWORD8[0] % kCountBase;
  const std::int64_t last = std::min<std::int64_t>(words, static_cast<std::int64_t>(IWORD8.size()));
  constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
  for (std::int64_t j = 2; j <= last; ++j) {
    auto& w = IWORD8[static_cast<std::size_t>(j - 1)];
    const auto low = static_cast<std::uint32_t>(static_cast<std::uint64_t>(w) & 0xFFFFFFFFu);
    const std::uint32_t reversed = (low >> 24) | ((low >> 8) & 0xFF00u) | ((low << 8) & 0xFF0000u) | (low << 24);
    w = static_cast<std::int64_t>(kBlankHigh | reversed);
  }
  return words;
}

std::int64_t MDIP02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM MDIP02 ***'//5X,'ERROR FLAG =',I3)");
    return 0;
  }
  return packet_word(fs, kPacketWords * (IFILE - 1) + 1, packet::kFileCode) / kFileCodeScale;
}

std::int64_t MDPR02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM MDPR02 ***'//5X,'ERROR FLAG =',I3)");
    return 0;
  }
  return packet_word(fs, kPacketWords * (IFILE - 1) + 1, packet::kFileCode) % kFileCodeScale;
}

std::int64_t NWSI02(FileSystemContext& fs, std::int64_t IFILE) {
  if (fs.IERR < 0) return 0;
  if (IFILE < 1 || IFILE > fs.area.NMDF) {
    accessor_error(fs, "(///' *** ERROR RETURN FROM NWSI02 ***'//5X,'ERROR FLAG =',I3//5X,' IFILE=',I5)", IFILE);
    return 0;
  }
  const std::int64_t INDT = kPacketWords * (IFILE - 1) + 1;
  if (packet_word(fs, INDT, packet::kMaxLength) == 0) return 0;
  const std::int64_t precision = packet_word(fs, INDT, packet::kFileCode) % kFileCodeScale;
  const std::int64_t block = packet_word(fs, INDT, packet::kBlockCode);
  const std::int64_t words = precision > 0 ? block / precision : block;
  return std::max<std::int64_t>(words, 1);
}

void MAOP02(FileSystemContext&, std::int64_t, std::int64_t&, std::int64_t, std::span<char>, std::span<char>) {}
void write_control_information(FileSystemContext&, std::int64_t) {}

}  // namespace feldok
