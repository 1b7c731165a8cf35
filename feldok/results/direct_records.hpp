// The steps every direct-access reader of the results layer shares: a group's catalogue words, its
// pointer-table entries, the chain word in front of a type-5 record, the record's length word and its
// values (staged and converted to the caller's precision), and the reports of a record that cannot be
// read. Included only by the results layer's .cpp files.
//
// A record lies at the address its pointer-table entry holds: in 4-byte units for a single-precision
// group (precision code below 2), in 8-byte words for a double-precision one. Value 1, the length, comes
// first. A type-5 record is preceded by its chain word: NSPI units (single precision) or one word (double)
// holding the address of the next record under the same references, 0 for the last.
//
// Failure: the library's IERR is looked at after every transfer; a helper returns false when it went
// negative. A length or link that no sound file holds (a NaN or infinite length, a length below 1, a link
// outside the file or a chain longer than the file could hold) is reported by the caller as a destroyed
// record (-7356).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/results/results_context.hpp"
#include "platform/fixed_text.hpp"

namespace feldok::direct {

using Name = platform::FixedText<8>;

// Values staged per transfer when a record changes precision on its way to the caller.
inline constexpr std::int64_t kStage = 1028;
// Pointer-table entries read per transfer when a table is counted.
inline constexpr std::int64_t kRun = 300;

// A group as the reading look-up gives it, with the words the readers use.
struct Group {
  std::int64_t IDGR = 0;
  std::int32_t nref = 0;
  std::int32_t type = 0;
  bool dbl = false;  // records of double-precision words

  std::int64_t& w(ResultsContext& rc, std::int32_t word) const { return rc.catalogue.word(IDGR, word); }
};

// The group of NAME by GDGR73; IDGR 0 when it has no pointer table here. The look-up's status.
std::int32_t find_group(ResultsContext& rc, std::string_view name, Group& g);

// The MD-file of the group (its IFTAB, or the input file's number when that is 0).
std::int64_t file_of(ResultsContext& rc, const Group& g);

// Reads out.size() pointer-table entries from position pos on (from the CD-array IATAB when that is
// positive, else from the MD-file IFTAB). False when IERR went negative, or when the table is neither in
// memory nor on a file.
bool read_entries(ResultsContext& rc, const Group& g, std::int64_t pos, std::span<std::int64_t> out);

// The highest address of the group's file in the units its records are addressed in; 0 when the file's
// length is not known.
std::int64_t file_limit(ResultsContext& rc, const Group& g);

// Whether a record address can lie in the group's file (and, for type 5, leave room for its chain word).
bool address_inside(ResultsContext& rc, const Group& g, std::int64_t address);

// The chain word in front of the type-5 record at `address`. False when IERR went negative.
bool read_chain_word(ResultsContext& rc, const Group& g, std::int64_t address, std::int64_t& next);

// Follows one more link of the group's chain walk to `address`: false when the walk comes back to an
// address it has met, or has taken more links than the file could hold. `first` starts a new walk (a
// record taken from the pointer table).
bool count_link(ResultsContext& rc, const Group& g, std::int64_t address, bool first);

enum class Length { Ok, ReadError, Destroyed };
// The record's length word as the nearest integer: Destroyed for a NaN, an infinite value or a length
// below 1 (nwg then holds the rounded value, or 0 for a non-finite one).
Length read_length(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t& nwg);

// Reads values 1..n of the record at `address` into q(1..n), converting to the caller's precision,
// at most kStage values a transfer. False when IERR went negative.
bool read_values(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t n, std::span<float> q);
bool read_values(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t n, std::span<double> q);

// Repairs packed texts of a record read from a byte-swapped file.
void repair_texts(ResultsContext& rc, std::string_view name, const Group& g, std::span<float> q, std::int32_t nw);
void repair_texts(ResultsContext& rc, std::string_view name, const Group& g, std::span<double> q, std::int32_t nw);

// The three current reference counters of a group.
std::array<std::int64_t, 3> counters(ResultsContext& rc, const Group& g);

// "Record is empty or destroyed." with the address, the length word and the references.
void record_report(ResultsContext& rc, std::string_view name, std::int64_t address, std::int64_t nwg,
                   std::int32_t nref, const std::array<std::int64_t, 3>& refs);

// Where reference k (1..3) of a group's record stands among its values.
std::int32_t reference_place(const Group& g, std::int32_t k);

// The product a * b + c in 64 bits; false on overflow.
bool index_of(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& out);

// The pointer-table position of references r in the table whose entry 1 lies at iptab + 1, nwall2 and
// nwall3 its second and third extents:
// - one reference (nref 0 or 1): iptab + r1;
// - two: iptab + (r1 - 1) nwall2 + r2;
// - three: iptab + ((r1 - 1) nwall2 + r2 - 1) nwall3 + r3.
// False, with pos left alone, when the position cannot be formed in 64 bits. The references are not
// checked against the table's extents: that is the caller's.
bool table_position(std::int64_t iptab, std::int64_t nwall2, std::int64_t nwall3, std::int32_t nref,
                    const std::array<std::int64_t, 3>& r, std::int64_t& pos);

}  // namespace feldok::direct
