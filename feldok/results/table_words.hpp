// The words of pointer tables on direct-access results files, shared by the pointer-table routines.
// A pointer table is word 0 (not a pointer) followed by one 64-bit record pointer per linear index r of the
// reference values; it lies in a CD-array (IATAB > 0) or on the MD-file IFTAB, from IPTAB on. A table on the
// file is preceded by its header: the group's name packed (TXPK02) one unit to a 64-bit word (each
// character word its four characters followed by four blanks, the form TXSW02 repairs), then the header
// words. On a file of one unit per word (MDIP02 1) names and header words are 4-byte units.
// A type-5 record is preceded by its chain word: the address of the next piece, 0 for the last; in a
// single-precision group the file's NSPI units in front of the record (a 64-bit value, low unit first),
// in a double-precision group the word in front of it.
// Included only by the results layer's .cpp files and their tests.
// Failure: the transfer helpers return false when the library's IERR is negative afterwards (or was on
// entry); they print nothing themselves.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/results/results_context.hpp"
#include "platform/fixed_text.hpp"

namespace feldok::tables {

// The largest product of the extents of a table.
inline constexpr std::int64_t kProductLimit = 2147300000;
// What the pointer tables of a file may cost. A reference value sizes its table: a table of one position
// per reference up to the highest (NREF 0 and 1), or per combination of the highest references (NREF 2 and
// 3), is laid out in full, zero-filled, however few records it holds; a temporary table grows so in a
// scratch array before PTCL73 lays it out on the file, and a table extended is laid out anew. Each position
// costs a word (8 bytes) of the output MD-file, as many again in the scratch arrays while its table is
// temporary, and the time to write them. So that a damaged number in a small file cannot make a copy run for
// minutes and fill the disk, positions are checked (within_bound) before anything of them is written, and
// counted (count_positions) once laid out:
// - a table holds no more than kProductLimit positions nor more than the output MD-file's maximum length
//   in words (a larger one could never be written whole);
// - while an input file is selected (a file copied or read in), the positions laid out since the last
//   selection (SRES73), on every table together and each extension in full, stay within kTableFloor +
//   kPositionsPerByte x the size of the input in bytes (a direct-access input by its written length, 8
//   bytes a word), and so does every table by itself.
// The figures follow from what a file can describe. Every record takes at least a dozen bytes of its file:
// a JXT line holds the 8-character name and a 16-column value, a JXB record a name and four values between
// its two length words, a JXD record a value of 4 bytes and its 8-byte table word. A file of B bytes thus
// describes fewer than B / 12 records, and numbered densely (1, 2, 3, ...) its tables need no more positions
// than that in all; a JXD copied needs no more than its own tables, which are part of its written length.
// kPositionsPerByte 64 admits a numbering some 770 times sparser than dense (64 x 12) at 512 bytes of table
// per byte of input. kTableFloor admits a sparse numbering in a file of any size, such as nodes 1, 1000 and
// 100000 in three lines: 2^18 positions, 2 MB of table. A file of a few kilobytes thus never lays out more
// than a few megabytes of tables (4 kB: 524288 positions, 4 MB), nor takes more than a fraction of a second
// to do so. An input whose size is not known (no regular file) bounds nothing, nor does a write with no
// input selected. A table beyond this is refused (-7335) before anything of it is laid out.
inline constexpr std::int64_t kTableFloor = 262144;
inline constexpr std::int64_t kPositionsPerByte = 64;
// Whether a table of `positions` positions in all may be made with `more` of them laid out now (see above).
bool within_bound(ResultsContext& rc, std::int64_t positions, std::int64_t more);
// `more` positions laid out, counted against the selection.
inline void count_positions(ResultsContext& rc, std::int64_t more) {
  rc.table_positions += std::max<std::int64_t>(more, 0);
}
// Pointers move between tables, and between a table and the file, in blocks of at most this many words.
inline constexpr std::int64_t kBlockWords = 300;
// The library's statuses of a file protected against writing: a refused write and a refused allocation.
inline constexpr std::int64_t kWriteProtected = -219;
inline constexpr std::int64_t kAllocationProtected = -319;

// The words of one catalogue entry, by word number (catword::...).
class Entry {
 public:
  Entry(ResultsContext& rc, std::int64_t IDGR) : cat_(rc.catalogue), IDGR_(IDGR) {}
  std::int64_t& operator[](std::int32_t w) { return cat_.word(IDGR_, w); }
  std::int64_t IDGR() const { return IDGR_; }
  std::int32_t nref() { return static_cast<std::int32_t>((*this)[catword::NRTAB] % 10); }
  std::int32_t type() { return static_cast<std::int32_t>(((*this)[catword::NRTAB] % 100) / 10); }
  // The precision P of the group's records: 2 double precision, below 2 single precision.
  std::int64_t precision() { return (*this)[catword::NRTAB] / 100; }
  // The 18 words as they stand.
  std::array<std::int64_t, kEntryWords> saved() {
    std::array<std::int64_t, kEntryWords> w{};
    for (std::int32_t k = 1; k <= kEntryWords; ++k) w[static_cast<std::size_t>(k - 1)] = (*this)[k];
    return w;
  }

 private:
  DGRCAT& cat_;
  std::int64_t IDGR_;
};

// a x b for non-negative a and b, saturating at the largest 64-bit integer.
std::int64_t saturating_product(std::int64_t a, std::int64_t b);
// The number of positions of a table of NREF reference values with these extents (non-positive extents
// count as 0), saturating.
std::int64_t positions(std::int32_t nref, std::int64_t e1, std::int64_t e2, std::int64_t e3);
// The table length of an entry by its extents NWALL, NWALL2, NWALL3.
std::int64_t table_length(Entry& e);
// The linear index r of the reference values i1, i2, i3 in a table of second and third extents e2, e3.
std::int64_t linear_index(std::int32_t nref, std::int64_t i1, std::int64_t i2, std::int64_t i3, std::int64_t e2,
                          std::int64_t e3);

// The number of header words of a table by its extents: 5 in the compatible form (NREF 0 and 1 always;
// NREF 2 while NWALL <= 21473 and NWALL2 <= 99999; NREF 3 while NWALL <= 2147, NWALL2 <= 999 and
// NWALL3 <= 999), otherwise 7 (NREF 2) or 9 (NREF 3).
std::int64_t header_word_count(std::int32_t nref, std::int64_t NWALL, std::int64_t NWALL2, std::int64_t NWALL3);

// Words of a table: in CD-array `iatab` when it is positive, else on MD-file `file`.
bool read_table(ResultsContext& rc, std::int64_t iatab, std::int64_t file, std::int64_t address,
                std::span<std::int64_t> words);
bool write_table(ResultsContext& rc, std::int64_t iatab, std::int64_t file, std::int64_t address,
                 std::span<const std::int64_t> words);
// Copies n words of a table from one place to another in blocks of kBlockWords.
bool copy_table(ResultsContext& rc, std::int64_t from_atab, std::int64_t from_file, std::int64_t from,
                std::int64_t to_atab, std::int64_t to_file, std::int64_t to, std::int64_t n);

// Whether MD-file `file` carries one 4-byte unit per word (its names and headers travel as units).
bool unit_file(ResultsContext& rc, std::int64_t file);
// The words of a header (or any integers of it) at `address` of MD-file `file`, as 64-bit words or, on a
// file of one unit per word, as 4-byte units.
bool read_header_words(ResultsContext& rc, std::int64_t file, std::int64_t address, std::span<std::int64_t> words);
bool write_header_words(ResultsContext& rc, std::int64_t file, std::int64_t address,
                        std::span<const std::int64_t> words);

// The 8-character name packed into its header words; the number of words (3).
inline constexpr std::size_t kNameWords = 3;
std::array<std::int64_t, kNameWords> packed_name(std::string_view NAME);
// The name of the header at `address`: its packed words read, repaired for a byte-swapped file and
// unpacked. False after a failed read; a packed text that is not valid gives a blank name. `words` returns
// the number of name words (0 for an invalid count).
bool header_name(ResultsContext& rc, std::int64_t file, std::int64_t address, platform::FixedText<80>& name,
                 std::int64_t& words);

// The last address a record of precision P may have on MD-file `file` (units for P below 2, words for
// P 2), and how many pieces a chain of type-5 records on it could have at most (each piece takes its
// chain word and at least one value).
std::int64_t record_end(ResultsContext& rc, std::int64_t file, std::int64_t P);
std::int64_t most_links(ResultsContext& rc, std::int64_t file, std::int64_t P);
// The chain word in front of the type-5 record at `address`.
bool read_chain_word(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address, std::int64_t& next);
bool write_chain_word(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address, std::int64_t next);
// Units (P below 2) or words (P 2) of the chain word in front of a record.
std::int64_t chain_units(ResultsContext& rc, std::int64_t file, std::int64_t P);
// The first n values of the record at `address`, single or double precision by P.
bool read_record_head(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address,
                      std::span<double> values);

// The damaged-table lines: "     Pointer table is empty or corrupted, IDGR:" + NAME and the entry's first
// eight words, each under its name.
void print_damaged(ResultsContext& rc, std::string_view NAME, Entry& e);

// The direct-access branch of PTAB73.
void create_table(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREFMX, std::int32_t ICODE,
                  std::int32_t& ISTAT);

}  // namespace feldok::tables
