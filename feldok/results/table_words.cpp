/*
 * Sizes pointer tables and moves their words, headers, chain words and record values between
 * memory, CD-arrays and MD-files. The transfer routines share the error state in fs.IERR: a
 * negative value on entry stops them before they touch a file, so a failure early in a sequence
 * makes the later steps fail too. Table words travel as 64-bit integers, whereas names, headers,
 * chain words and record values may travel as 4-byte units, depending on the file or on the
 * precision P. Addresses follow the same choice, so an address is only meaningful together with
 * its file and P.
 */
#include "feldok/results/table_words.hpp"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <limits>
#include <vector>

#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/sequential_records.hpp"
#include "frame/frame_context.hpp"

namespace feldok::tables {
namespace {

// Bytes of a word of a direct-access file.
constexpr std::int64_t kBytesPerWord = 8;

constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
constexpr std::int64_t kCountBase = 256;
// The count word itself plus 20 character words of four characters, which just fills the 80
// characters of a header name.
constexpr std::int64_t kMaxNameWords = 21;

// Keeps the low 32 bits and reads them as signed: 4294967301 (2^32 + 5) gives 5 and 4294967295
// gives -1. The upper half is lost, so a value sent to a unit file must fit in 32 signed bits.
std::int32_t low_unit(std::int64_t w) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(w) & 0xFFFFFFFFu));
}

}  // namespace

// Only tests and changes nothing: the caller adds `more` through count_positions after laying the
// table out, otherwise later calls would see too small a total.
bool within_bound(ResultsContext& rc, std::int64_t positions, std::int64_t more) {
  FileSystemContext& fs = rc.fs;
  std::int64_t most = kProductLimit;
  const std::int64_t out = rc.output_number();
  // The packet index is computed from the file number, so a number outside 1 to NMDF must not
  // reach it; then kProductLimit alone applies.
  if (out >= 1 && out <= fs.area.NMDF) {
    const std::int64_t length = std::abs(packet_word(fs, kPacketWords * (out - 1) + 1, packet::kMaxLength));
    if (length > 0) most = std::min(most, length);
  }
  if (positions > most) return false;
  const LogicalFile* in = seqrec::input_file(rc);
  // Stays -1 when the size is unknown or no input is selected, which skips the input-size test
  // below.
  std::int64_t bytes = -1;
  switch (seqrec::kind_of(in)) {
    case seqrec::FileKind::Formatted:
    case seqrec::FileKind::Unformatted:
      bytes = fs.fc.io.file_bytes(seqrec::unit_of(in->number));
      break;
    case seqrec::FileKind::Feldok:
      if (in->number >= 1 && in->number <= fs.area.NMDF) {
        const std::int64_t words =
            std::max<std::int64_t>(packet_word(fs, kPacketWords * (in->number - 1) + 1, packet::kWrittenLength), 0);
        bytes = saturating_product(words, kBytesPerWord);
      }
      break;
    case seqrec::FileKind::None: break;
  }
  if (bytes >= 0) {
    // The product is capped before the floor is added, so the sum cannot overflow. An input of
    // 1000 bytes grants 262144 + 64000 = 326144 positions.
    const std::int64_t granted = kTableFloor + std::min(saturating_product(bytes, kPositionsPerByte), kProductLimit);
    // `more` is compared with what remains of the grant rather than added to the running total, so
    // a saturated `more` cannot overflow.
    if (positions > granted || more > granted - rc.table_positions) return false;
  }
  return true;
}

std::int64_t saturating_product(std::int64_t a, std::int64_t b) {
  if (a <= 0 || b <= 0) return 0;
  // Dividing the limit by b tests for overflow without performing the multiplication that would
  // overflow.
  if (a > std::numeric_limits<std::int64_t>::max() / b) return std::numeric_limits<std::int64_t>::max();
  return a * b;
}

std::int64_t positions(std::int32_t nref, std::int64_t e1, std::int64_t e2, std::int64_t e3) {
  std::int64_t n = std::max<std::int64_t>(e1, 0);
  if (nref >= 2) n = saturating_product(n, e2);
  if (nref >= 3) n = saturating_product(n, e3);
  return n;
}

std::int64_t table_length(Entry& e) {
  return positions(e.nref(), e[catword::NWALL], e[catword::NWALL2], e[catword::NWALL3]);
}

// The last reference varies fastest. With e2 = 5 and e3 = 10, references (2, 3, 4) give ((1 * 5 +
// 3) - 1) * 10 + 4 = 74. The first extent does not enter, so a table can grow in its first
// reference without moving existing positions, while a change of e2 or e3 moves them. References
// are not range-checked here.
std::int64_t linear_index(std::int32_t nref, std::int64_t i1, std::int64_t i2, std::int64_t i3, std::int64_t e2,
                          std::int64_t e3) {
  if (nref <= 1) return i1;
  if (nref == 2) return (i1 - 1) * e2 + i2;
  return ((i1 - 1) * e2 + i2 - 1) * e3 + i3;
}

std::int64_t header_word_count(std::int32_t nref, std::int64_t NWALL, std::int64_t NWALL2, std::int64_t NWALL3) {
  if (nref <= 1) return 5;
  if (nref == 2) return NWALL <= 21473 && NWALL2 <= 99999 ? 5 : 7;
  return NWALL <= 2147 && NWALL2 <= 999 && NWALL3 <= 999 ? 5 : 9;
}

bool read_table(ResultsContext& rc, std::int64_t iatab, std::int64_t file, std::int64_t address,
                std::span<std::int64_t> words) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  // An empty span succeeds without any transfer.
  if (words.empty()) return true;
  std::int64_t ip = address;
  const auto n = static_cast<std::int64_t>(words.size());
  if (iatab > 0) {
    NCDR01(fs, iatab, ip, n, words);
  } else {
    MARI02(fs, file, ip, n, words);
  }
  return fs.IERR >= 0;
}

bool write_table(ResultsContext& rc, std::int64_t iatab, std::int64_t file, std::int64_t address,
                 std::span<const std::int64_t> words) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  if (words.empty()) return true;
  std::int64_t ip = address;
  const auto n = static_cast<std::int64_t>(words.size());
  if (iatab > 0) {
    NCDW01(fs, iatab, ip, n, words);
  } else {
    MAWI02(fs, file, ip, n, words);
  }
  return fs.IERR >= 0;
}

bool copy_table(ResultsContext& rc, std::int64_t from_atab, std::int64_t from_file, std::int64_t from,
                std::int64_t to_atab, std::int64_t to_file, std::int64_t to, std::int64_t n) {
  std::array<std::int64_t, kBlockWords> block{};
  // Blocks go in ascending order, so 700 words move as 300, 300 and 100. Within one place, a
  // target that overlaps the source from above would overwrite words not yet read, unless n fits
  // in one block. After a failure the earlier blocks stay written.
  for (std::int64_t done = 0; done < n;) {
    const std::int64_t k = std::min(kBlockWords, n - done);
    const std::span<std::int64_t> slice(block.data(), static_cast<std::size_t>(k));
    if (!read_table(rc, from_atab, from_file, from + done, slice)) return false;
    if (!write_table(rc, to_atab, to_file, to + done, slice)) return false;
    done += k;
  }
  return true;
}

bool unit_file(ResultsContext& rc, std::int64_t file) { return MDIP02(rc.fs, file) == 1; }

bool read_header_words(ResultsContext& rc, std::int64_t file, std::int64_t address, std::span<std::int64_t> words) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  if (words.empty()) return true;
  std::int64_t ip = address;
  const auto n = static_cast<std::int64_t>(words.size());
  if (unit_file(rc, file)) {
    std::vector<std::int32_t> units(words.size());
    MARS02(fs, file, ip, n, units);
    // Units are sign-extended, so a negative header value keeps its value. One unit per word also
    // means that the same address and count serve both branches.
    for (std::size_t k = 0; k < words.size(); ++k) words[k] = units[k];
  } else {
    MARI02(fs, file, ip, n, words);
  }
  return fs.IERR >= 0;
}

bool write_header_words(ResultsContext& rc, std::int64_t file, std::int64_t address,
                        std::span<const std::int64_t> words) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  if (words.empty()) return true;
  std::int64_t ip = address;
  const auto n = static_cast<std::int64_t>(words.size());
  if (unit_file(rc, file)) {
    std::vector<std::int32_t> units(words.size());
    for (std::size_t k = 0; k < words.size(); ++k) units[k] = low_unit(words[k]);
    MAWS02(fs, file, ip, n, units);
  } else {
    MAWI02(fs, file, ip, n, words);
  }
  return fs.IERR >= 0;
}

std::array<std::int64_t, kNameWords> packed_name(std::string_view NAME) {
  std::array<char, 8> text{};
  platform::assign_text(text, NAME);
  std::array<std::int32_t, kMaxNameWords> units{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, units, nword, 1);
  std::array<std::int64_t, kNameWords> words{};
  words[0] = units[0];
  for (std::size_t k = 1; k < kNameWords; ++k) {
    // The unit goes through an unsigned type because a character with its top bit set would
    // otherwise sign-extend and overwrite the blanks in the upper half. Word 0 is the count and
    // takes no blanks.
    words[k] = static_cast<std::int64_t>(kBlankHigh | static_cast<std::uint32_t>(units[k]));
  }
  return words;
}

// Reads in two steps, because the first word tells how many follow. A true result does not mean
// that a name was found: the caller has to look at `words`, which stays 0 for an invalid count or
// a text that unpacks to no characters.
bool header_name(ResultsContext& rc, std::int64_t file, std::int64_t address, platform::FixedText<80>& name,
                 std::int64_t& words) {
  name.blank();
  words = 0;
  std::array<std::int64_t, kMaxNameWords> w{};
  if (!read_header_words(rc, file, address, std::span(w).first(1))) return false;
  // The count may itself be byte-swapped: the repair below puts the characters right, the count is taken
  // modulo 256 as TXSW02 takes it.
  const std::int64_t count = ((w[0] % kCountBase) + kCountBase) % kCountBase;
  // The reduced count is never negative: 259 and -253 both give 3. This test must precede the
  // second read, since the count sizes the part of the 21-word buffer to be filled.
  if (count < 2 || count > kMaxNameWords) return true;
  if (!read_header_words(rc, file, address + 1, std::span(w).subspan(1, static_cast<std::size_t>(count - 1)))) {
    return false;
  }
  TXSW02(rc.fs, file, std::span(w).first(static_cast<std::size_t>(count)));
  std::array<std::int32_t, kMaxNameWords> units{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) units[k] = low_unit(w[k]);
  std::array<char, 132> text{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, units, nword, 2);
  name = std::string_view(text.data(), text.size());
  if (nchar > 0) words = count;
  return true;
}

// The written length is kept in words, so for P below 2 it is scaled to units: 1000 words at 2
// units a word end at 2000. An invalid file number gives 0, leaving no valid address.
std::int64_t record_end(ResultsContext& rc, std::int64_t file, std::int64_t P) {
  if (file < 1 || file > rc.fs.area.NMDF) return 0;
  const std::int64_t length = std::max<std::int64_t>(
      packet_word(rc.fs, kPacketWords * (file - 1) + 1, packet::kWrittenLength), 0);
  if (P >= 2) return length;
  const std::int64_t per_word = std::max<std::int64_t>(MDIP02(rc.fs, file), 1);
  return saturating_product(std::max<std::int64_t>(length, 0), per_word);
}

// With 1000 written words and 2 units a word, single precision allows 2000 / 3 = 666 pieces and
// double precision 1000 / 2 = 500. A chain followed further than this must have visited some piece
// twice.
std::int64_t most_links(ResultsContext& rc, std::int64_t file, std::int64_t P) {
  return record_end(rc, file, P) / (chain_units(rc, file, P) + 1);
}

std::int64_t chain_units(ResultsContext& rc, std::int64_t file, std::int64_t P) {
  if (P >= 2) return 1;
  return std::max<std::int64_t>(MDIP02(rc.fs, file), 1);
}

bool read_chain_word(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address, std::int64_t& next) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  const std::int64_t h = chain_units(rc, file, P);
  std::int64_t ip = address - h;
  // A record too near the start has no room for a chain word. This returns false without setting
  // IERR and leaves `next` untouched, so the caller must test the result and not IERR alone.
  if (ip < 1) return false;
  if (P >= 2) {
    std::array<std::int64_t, 1> w{};
    MARD02(fs, file, ip, 1, w);
    next = w[0];
  } else {
    std::array<std::int32_t, 2> u{};
    MARS02(fs, file, ip, std::min<std::int64_t>(h, 2), u);
    // The low unit is made unsigned first, or its top bit would spread over the high half. Units 2
    // and 1 give 1 * 2^32 + 2 = 4294967298. With one unit per word the address is that single
    // signed unit.
    next = h >= 2 ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[1])) << 32) |
                                              static_cast<std::uint32_t>(u[0]))
                  : u[0];
  }
  return fs.IERR >= 0;
}

bool write_chain_word(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address, std::int64_t next) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  const std::int64_t h = chain_units(rc, file, P);
  std::int64_t ip = address - h;
  if (ip < 1) return false;
  if (P >= 2) {
    const std::array<std::int64_t, 1> w{next};
    MAWT02(fs, file, ip, 1, w);
  } else {
    const std::array<std::int32_t, 2> u{low_unit(next), low_unit(static_cast<std::int64_t>(static_cast<std::uint64_t>(next) >> 32))};
    // With one unit per word only the low half is written, so `next` must then fit in 32 signed
    // bits to be read back unchanged.
    MAWS02(fs, file, ip, std::min<std::int64_t>(h, 2), u);
  }
  return fs.IERR >= 0;
}

// `address` counts words for P 2 and units below it. Both branches transfer raw integers and
// reinterpret their bits as floating point, so no numeric conversion happens except the widening
// of float to double.
bool read_record_head(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address,
                      std::span<double> values) {
  FileSystemContext& fs = rc.fs;
  if (fs.IERR < 0) return false;
  if (values.empty()) return true;
  std::int64_t ip = address;
  const auto n = static_cast<std::int64_t>(values.size());
  if (P >= 2) {
    std::vector<std::int64_t> w(values.size());
    MARD02(fs, file, ip, n, w);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = std::bit_cast<double>(w[k]);
  } else {
    std::vector<std::int32_t> u(values.size());
    MARS02(fs, file, ip, n, u);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<double>(std::bit_cast<float>(u[k]));
  }
  return fs.IERR >= 0;
}

void print_damaged(ResultsContext& rc, std::string_view NAME, Entry& e) {
  static constexpr std::array<std::string_view, 8> kLines{
      "('         IATAB',I10)", "('         IPTAB',I10)", "('         NWTAB',I10)", "('         NWALL',I10)",
      "('         IDSEQ',I10)", "('         IFTAB',I10)", "('         NRTAB',I10)", "('         IPSEQ',I10)"};
  PrintUnit p(rc.fs);
  p.write("('     Pointer table is empty or corrupted, IDGR:',A8)", platform::FixedText<8>(NAME).view());
  // Labels pair with catalogue words 1 to 8 by position alone, so the order of kLines must follow
  // the word numbers.
  for (std::int32_t w = 1; w <= 8; ++w) p.write(kLines[static_cast<std::size_t>(w - 1)], e[w]);
}

}  // namespace feldok::tables
