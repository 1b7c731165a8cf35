/*
 * Looks up a data group, checks record addresses and reads chain words, lengths and values from
 * direct-access MD-files. The look-up fills a Group, whose catalogue index and precision flag then
 * select the file, the address unit and the transfer routine in the other steps. An address is
 * meant to pass the range check before the length word is read, and the length before the values.
 * The steps share the library's IERR: each reading step returns at once when it is already
 * negative, so the first failure stays in place through a sequence of calls.
 */
#include "feldok/results/direct_records.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/data_groups.hpp"
#include "frame/numbers.hpp"

namespace feldok::direct {
namespace {

// The MD-file's words per unit count (NSPI), at least 1.
std::int64_t units_per_word(ResultsContext& rc, std::int64_t ifile) {
  // IERR is set aside around the inquiry, so a pending error survives it and a failed inquiry
  // leaves no new one behind.
  const std::int64_t saved = rc.fs.IERR;
  rc.fs.IERR = 0;
  const std::int64_t h = MDIP02(rc.fs, ifile);
  rc.fs.IERR = saved;
  // The floor of 1 keeps the division in file_limit and the chain-word offsets valid when the
  // inquiry gives 0 or less.
  return std::max<std::int64_t>(h, 1);
}

// A 4-byte unit as the single-precision value it carries.
float value_of_unit(std::int32_t u) { return std::bit_cast<float>(u); }
double value_of_word(std::int64_t w) { return std::bit_cast<double>(w); }

}  // namespace

std::int32_t find_group(ResultsContext& rc, std::string_view name, Group& g) {
  std::int32_t idgr = 0, nref = 0, type = 0, st = 0;
  GDGR73(rc, name, idgr, nref, type, st);
  // Starting from a fresh Group clears the precision flag of an earlier look-up, which is set
  // below only for a catalogue entry.
  g = Group{};
  g.IDGR = idgr;
  g.nref = nref;
  g.type = type;
  // The hundreds digit decides the precision: a code of 252 gives 2 and double precision, 152
  // gives 1 and single.
  if (idgr > 0) g.dbl = rc.catalogue.word(idgr, catword::NRTAB) / 100 >= 2;
  return st;
}

std::int64_t file_of(ResultsContext& rc, const Group& g) {
  const std::int64_t f = g.w(rc, catword::IFTAB);
  return f > 0 ? f : rc.input_number();
}

bool read_entries(ResultsContext& rc, const Group& g, std::int64_t pos, std::span<std::int64_t> out) {
  if (rc.fs.IERR < 0) return false;
  std::int64_t ip = pos;
  const auto n = static_cast<std::int64_t>(out.size());
  if (const std::int64_t ia = g.w(rc, catword::IATAB); ia > 0) {
    NCDR01(rc.fs, ia, ip, n, out);
  } else if (const std::int64_t f = g.w(rc, catword::IFTAB); f > 0) {
    MARI02(rc.fs, f, ip, n, out);
  } else {
    // This failure leaves IERR as it was, so a caller must test the result and not IERR alone.
    return false;
  }
  return rc.fs.IERR >= 0;
}

std::int64_t file_limit(ResultsContext& rc, const Group& g) {
  const std::int64_t ifile = file_of(rc, g);
  // The file number is checked first because it selects the packet: file 1 starts at word 1, file
  // 2 at kPacketWords + 1.
  if (ifile < 1 || ifile > rc.fs.area.NMDF) return 0;
  const std::int64_t indt = kPacketWords * (ifile - 1) + 1;
  // The larger of the written length and the file end, taken without its sign, is the bound, so an
  // address is refused only when it lies beyond both.
  const std::int64_t words =
      std::max(packet_word(rc.fs, indt, packet::kWrittenLength), std::abs(packet_word(rc.fs, indt, packet::kFileEnd)));
  if (words <= 0) return 0;
  if (g.dbl) return words;
  const std::int64_t h = units_per_word(rc, ifile);
  // The product is capped at the largest 64-bit value instead of overflowing.
  return words > std::numeric_limits<std::int64_t>::max() / h ? std::numeric_limits<std::int64_t>::max() : words * h;
}

bool address_inside(ResultsContext& rc, const Group& g, std::int64_t address) {
  // Room for the chain word moves the lowest valid address up: with NSPI 2 a single-precision
  // type-5 record starts at 3 or later, a double-precision one at 2 or later.
  const std::int64_t front = g.type == 5 ? (g.dbl ? 1 : units_per_word(rc, file_of(rc, g))) : 0;
  if (address - front < 1) return false;
  const std::int64_t limit = file_limit(rc, g);
  // An unknown file length (0) lets the address through, so only the lower bound has then been
  // checked.
  return limit == 0 || address <= limit;
}

bool read_chain_word(ResultsContext& rc, const Group& g, std::int64_t address, std::int64_t& next) {
  next = 0;
  if (rc.fs.IERR < 0) return false;
  const std::int64_t ifile = file_of(rc, g);
  if (g.dbl) {
    std::array<std::int64_t, 1> w{};
    std::int64_t ip = address - 1;
    MARD02(rc.fs, ifile, ip, 1, w);
    next = w[0];
  } else {
    // The chain word is one file word of NSPI units, its first unit the low 32 bits.
    const std::int64_t h = std::min<std::int64_t>(units_per_word(rc, ifile), 2);
    std::array<std::int32_t, 2> u{};
    // The offset uses the full NSPI although at most two units are read. With NSPI 2 and address
    // 11, units 9 and 10 are read, and unit 9 is the low half.
    std::int64_t ip = address - units_per_word(rc, ifile);
    MARS02(rc.fs, ifile, ip, h, std::span<std::int32_t>(u.data(), static_cast<std::size_t>(h)));
    // The low half passes through an unsigned type, as sign extension of a set top bit would
    // otherwise overwrite the high half.
    next = h == 2 ? static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[1])) << 32) |
                                              static_cast<std::uint32_t>(u[0]))
                  : u[0];
  }
  return rc.fs.IERR >= 0;
}

bool count_link(ResultsContext& rc, const Group& g, std::int64_t address, bool first) {
  // The walk's state is kept in the reader by catalogue entry, so it lasts between calls, and a
  // new chain of the same group must begin with `first`.
  ChainWalk& c = rc.reader.chains(catalogue_entry(g.IDGR));
  if (first) {
    c = ChainWalk{};
    c.mark = address;
    return true;
  }
  ++c.links;
  // A circle is found within twice its length: the mark stays for `span` links, then moves on.
  if (address == c.mark) return false;
  // The mark moves after `span` links and the span doubles: a mark set with span 4 moves at the
  // fourth link, and the next one stays for 8. The growing span lets the mark outlast a circle of
  // unknown length.
  if (++c.since == c.span) {
    c.mark = address;
    c.since = 0;
    c.span = c.span > std::numeric_limits<std::int64_t>::max() / 2 ? c.span : 2 * c.span;
  }
  // Every record of a chain takes its chain word and at least one value.
  const std::int64_t limit = file_limit(rc, g);
  // With an unknown file length only the comparison with the mark ends a circular chain.
  return limit == 0 || c.links <= limit;
}

Length read_length(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t& nwg) {
  nwg = 0;
  if (rc.fs.IERR < 0) return Length::ReadError;
  const std::int64_t ifile = file_of(rc, g);
  double v = 0.0;
  std::int64_t ip = address;
  if (g.dbl) {
    std::array<std::int64_t, 1> w{};
    MARD02(rc.fs, ifile, ip, 1, w);
    v = value_of_word(w[0]);
  } else {
    std::array<std::int32_t, 1> u{};
    MARS02(rc.fs, ifile, ip, 1, u);
    v = static_cast<double>(value_of_unit(u[0]));
  }
  if (rc.fs.IERR < 0) return Length::ReadError;
  // A length is a count: a NaN or infinite one is damage, never converted.
  if (!std::isfinite(v)) return Length::Destroyed;
  // The length is stored as a floating value, so it is rounded: 11.0 gives 11, while 0.3 gives 0
  // and counts as destroyed.
  nwg = frame::nint(v);
  return nwg < 1 ? Length::Destroyed : Length::Ok;
}

namespace {

template <class V>
bool values_into(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t n, std::span<V> q) {
  if (rc.fs.IERR < 0) return false;
  const std::int64_t ifile = file_of(rc, g);
  std::int64_t ip = address;
  std::int64_t done = 0;
  // The caller's array limits the count without an error, so a short array receives only the
  // leading values. A count of 0 or less transfers nothing and returns true.
  const std::int64_t total = std::min<std::int64_t>(n, static_cast<std::int64_t>(q.size()));
  if (g.dbl) {
    std::array<std::int64_t, kStage> stage{};
    while (done < total) {
      const std::int64_t m = std::min<std::int64_t>(kStage, total - done);
      // The loop never changes `ip` itself and relies on the transfer moving it on by m. A total
      // of 2500 goes in runs of 1028, 1028 and 444.
      MARD02(rc.fs, ifile, ip, m, std::span<std::int64_t>(stage.data(), static_cast<std::size_t>(m)));
      if (rc.fs.IERR < 0) return false;
      for (std::int64_t i = 0; i < m; ++i) {
        q[static_cast<std::size_t>(done + i)] = static_cast<V>(value_of_word(stage[static_cast<std::size_t>(i)]));
      }
      done += m;
    }
  } else {
    std::array<std::int32_t, kStage> stage{};
    while (done < total) {
      const std::int64_t m = std::min<std::int64_t>(kStage, total - done);
      MARS02(rc.fs, ifile, ip, m, std::span<std::int32_t>(stage.data(), static_cast<std::size_t>(m)));
      // On failure the values of earlier runs are already in q, so its contents are incomplete.
      if (rc.fs.IERR < 0) return false;
      for (std::int64_t i = 0; i < m; ++i) {
        q[static_cast<std::size_t>(done + i)] = static_cast<V>(value_of_unit(stage[static_cast<std::size_t>(i)]));
      }
      done += m;
    }
  }
  return true;
}

}  // namespace

bool read_values(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t n, std::span<float> q) {
  return values_into(rc, g, address, n, q);
}
bool read_values(ResultsContext& rc, const Group& g, std::int64_t address, std::int32_t n, std::span<double> q) {
  return values_into(rc, g, address, n, q);
}

void repair_texts(ResultsContext& rc, std::string_view name, const Group& g, std::span<float> q, std::int32_t nw) {
  TXRP73(rc, name, file_of(rc, g), q, nw);
}

// Texts travel in a double-precision array as their single-precision values widened: they are narrowed
// (exactly), repaired and widened again.
void repair_texts(ResultsContext& rc, std::string_view name, const Group& g, std::span<double> q, std::int32_t nw) {
  // Leaving here when no swap is flagged keeps ordinary double values from being narrowed to
  // single precision and losing digits.
  if (CioSwapMode(rc.fs, 0, file_of(rc, g)) <= 0) return;
  const std::size_t n = std::min<std::size_t>(q.size(), static_cast<std::size_t>(std::max(nw, 0)));
  std::vector<float> f(n);
  for (std::size_t k = 0; k < n; ++k) f[k] = static_cast<float>(q[k]);
  TXRP73(rc, name, file_of(rc, g), std::span<float>(f), nw);
  for (std::size_t k = 0; k < n; ++k) q[k] = static_cast<double>(f[k]);
}

std::array<std::int64_t, 3> counters(ResultsContext& rc, const Group& g) {
  return {g.w(rc, catword::IDSEQ), g.w(rc, catword::IDSEQ2), g.w(rc, catword::IDSEQ3)};
}

void record_report(ResultsContext& rc, std::string_view name, std::int64_t address, std::int64_t nwg,
                   std::int32_t nref, const std::array<std::int64_t, 3>& refs) {
  PrintUnit p(rc.fs);
  p.write("('     Record is empty or destroyed.',' IDGR:',A8)", name);
  p.write("('     POINTER:',I12,' NWG:',I8)", address, nwg);
  // Three counters are printed whatever nref is; nref tells the reader how many of them count.
  p.write("('     NREF:',I4,' IREF:',3I8)", nref, refs[0], refs[1], refs[2]);
}

std::int32_t reference_place(const Group& g, std::int32_t k) {
  // Value 1 is the length, so references start at 2. GNODE (code 31) has its single reference at
  // value 3, and BNDISPL (code 52) has its two at values 2 and 6.
  if (k == 1) return g.nref == 1 && g.type == 3 ? 3 : 2;
  if (k == 2) return g.type == 5 ? 6 : 3;
  return 4;
}

bool index_of(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t& out) {
  std::int64_t ab = 0;
  if (__builtin_mul_overflow(a, b, &ab)) return false;
  // When only the addition overflows, out has already been overwritten, so it must not be used
  // after a false result.
  return !__builtin_add_overflow(ab, c, &out);
}

bool table_position(std::int64_t iptab, std::int64_t nwall2, std::int64_t nwall3, std::int32_t nref,
                    const std::array<std::int64_t, 3>& r, std::int64_t& pos) {
  // Example: iptab 100, extents 10 and 5, references 2, 3, 4. The second step gives (2 - 1) * 10 +
  // 3 = 13, the third (13 - 1) * 5 + 4 = 64, and the position is 164.
  std::int64_t at = r[0];
  if (nref >= 2) {
    std::int64_t before = 0;
    if (__builtin_sub_overflow(r[0], 1, &before) || !index_of(before, nwall2, r[1], at)) return false;
    if (nref == 3 && (__builtin_sub_overflow(at, 1, &before) || !index_of(before, nwall3, r[2], at))) return false;
  }
  // The sum is formed in a local because index_of may write its output even when it fails, and pos
  // must then stay unchanged.
  std::int64_t sum = 0;
  if (!index_of(1, iptab, at, sum)) return false;
  pos = sum;
  return true;
}

}  // namespace feldok::direct
