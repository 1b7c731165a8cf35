// Deleting from direct-access results files: a data group's table with all its records (DTAB73) and one
// record (DREC73).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/sequential_records.hpp"
#include "feldok/results/table_words.hpp"
#include "frame/numbers.hpp"

namespace feldok {
namespace {

using seqrec::Name;
using tables::Entry;
namespace cw = catword;

// Groups that a deletion never touches: the superelement hierarchy and its transformations.
constexpr std::array<std::string_view, 2> kKeptGroups{"HIERARCH", "HSUPTRAN"};
constexpr std::string_view kDirectoryGroup = "PTAB";

enum class Release { kDone, kReadFailed, kReleaseFailed, kDamaged, kEmpty };

// Whether the area at `address` starts a sector of the file, so that the account can take it back. A
// single-precision record of a group with two references lies inside a record chunk (CHNK73) unless it
// filled a chunk of its own; its space stays with the chunk.
bool releasable(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address) {
  const std::int64_t S = NWSI02(rc.fs, file);
  if (S <= 0) return false;
  std::int64_t word = address;
  if (P < 2) {
    const std::int64_t nspi = std::max<std::int64_t>(rc.fs.NSPI, 1);
    if ((address - 1) % nspi != 0) return false;
    word = (address - 1) / nspi + 1;
  } else {
    const std::int64_t R = std::max<std::int64_t>(MDPR02(rc.fs, file), 1);
    word = (address - 1) * R + 1;
  }
  return (word - 1) % S == 0;
}

void release_area(ResultsContext& rc, std::int64_t file, std::int64_t P, std::int64_t address, std::int64_t n) {
  if (!releasable(rc, file, P, address)) return;
  if (P >= 2) {
    REMD03(rc.fs, file, address, n);
  } else {
    REMS03(rc.fs, file, address, n);
  }
}

// Releases the record at `pointer` (every piece of its chain for type 5, each with the chain word in
// front of it); `length` adds up the lengths of the pieces. A chain stops at a link outside the file or
// after more links than the file could hold (kDamaged).
Release release_record(ResultsContext& rc, Entry& e, std::int64_t pointer, std::int64_t& length) {
  const std::int64_t file = e[cw::IFTAB];
  const std::int64_t P = e.precision();
  const bool chained = e.type() == 5;
  const std::int64_t h = chained ? tables::chain_units(rc, file, P) : 0;
  const std::int64_t end = tables::record_end(rc, file, P);
  const std::int64_t most = tables::most_links(rc, file, P);
  std::int64_t piece = pointer;
  for (std::int64_t links = 0; piece != 0; ++links) {
    if (piece < 1 || piece > end || links > most) return Release::kDamaged;
    std::array<double, 1> first{};
    if (!tables::read_record_head(rc, file, P, piece, first)) return Release::kReadFailed;
    if (!std::isfinite(first[0])) return Release::kDamaged;
    const std::int64_t n = frame::nint(first[0]);
    std::int64_t next = 0;
    if (chained && !tables::read_chain_word(rc, file, P, piece, next)) return Release::kReadFailed;
    if (n <= 0) return Release::kEmpty;
    length += n;
    release_area(rc, file, P, piece - h, n + h);
    if (rc.fs.IERR < 0) return Release::kReleaseFailed;
    piece = next;
  }
  return Release::kDone;
}

void error_return(PrintUnit& p, std::string_view routine, std::int32_t ISTAT) {
  p.write("(' *** ERROR RETURN FROM " + std::string(routine) + ", ERROR FLAG =',I6)", ISTAT);
}

// Whether `file` is a FELDOK file, the only kind a deletion works on; else ISTAT -7308 and the report of
// `routine`.
bool on_feldok_file(PrintUnit& p, const LogicalFile* file, std::string_view routine, std::int32_t& ISTAT) {
  if (seqrec::kind_of(file) == seqrec::FileKind::Feldok) return true;
  ISTAT = -status73::kImpossibleFileType;
  p.write("('     Impossible file type for operation.',A)", file != nullptr ? file->code.view() : std::string_view{});
  error_return(p, routine, ISTAT);
  return false;
}

// The group NAME's number, reference count and type (GDGR73); false with ISTAT 7309 (and its trace) when
// it has no pointer table.
bool established(ResultsContext& rc, PrintUnit& p, std::string_view NAME, const Name& name, std::int32_t& IDGR,
                 std::int32_t& nref, std::int32_t& type, std::int32_t& ISTAT) {
  std::int32_t st = 0;
  GDGR73(rc, NAME, IDGR, nref, type, st);
  if (IDGR > 0) return true;
  ISTAT = status73::kTableNotEstablished;
  if (rc.IPSW73 >= 1) p.write("('     Pointer table does not exist, IDGR:',A8)", name.view());
  return false;
}

}  // namespace

void DTAB73(ResultsContext& rc, std::string_view NAME, std::int32_t& ISTAT) {
  ISTAT = 0;
  PrintUnit p(rc.fs);
  if (!on_feldok_file(p, seqrec::output_file(rc), "DTAB73", ISTAT)) return;
  const Name name(NAME);
  std::int32_t IDGR = 0, nref = 0, type = 0;
  if (!established(rc, p, NAME, name, IDGR, nref, type, ISTAT)) return;
  for (const std::string_view kept : kKeptGroups) {
    if (platform::text_equal(NAME, kept)) return;
  }
  Entry e(rc, IDGR);
  if (rc.IPSW73 >= 2) {
    p.write("('     DTAB73, Release of data group, IDGR: ',A8,3I8)", name.view(), nref, IDGR, e[cw::NWALL]);
  }
  // A temporary table of the output file is completed first, so that its records are found through the
  // table and its array slot goes back.
  if (e[cw::NWALL] < 0 && e[cw::IATAB] > 0 && e[cw::IATAB] != rc.base_slot && e[cw::IFTAB] == rc.output_number()) {
    std::int32_t st = 0;
    PTCL73(rc, NAME, st);
    if (st < 0) {
      ISTAT = st;
      error_return(p, "DTAB73", ISTAT);
      return;
    }
  }
  const std::int64_t file = e[cw::IFTAB];
  const std::int64_t length = tables::table_length(e);
  // The table goes even when it holds no record any more (NWTAB 0, as after DREC73 of its last record),
  // so that deleting every record and then the group leaves the file's space as it was.
  if (e[cw::IPTAB] > 0) {
    if (e[cw::IATAB] > 0) {
      RECD03(rc.fs, e[cw::IATAB], e[cw::IPTAB], length + 1);
    } else if (e[cw::IPHED] > 0) {
      // The header and the table are one area, allocated in words.
      REMI03(rc.fs, file, e[cw::IPHED], e[cw::IPTAB] - e[cw::IPHED] + length + 1);
    }
    if (rc.fs.IERR < 0) {
      ISTAT = -status73::kTableNotReleased;
      p.write("('     Failure to release pointer table.',A8)", name.view());
      error_return(p, "DTAB73", ISTAT);
      return;
    }
  }
  if (e[cw::NWTAB] != 0) {
    // The positions in index order: NREF 0 and 1 up to NWTAB, NREF 2 and 3 over the whole extents.
    const std::int64_t count = nref <= 1 ? e[cw::NWTAB] : length;
    const std::int64_t e2 = std::max<std::int64_t>(e[cw::NWALL2], 1);
    const std::int64_t e3 = std::max<std::int64_t>(e[cw::NWALL3], 1);
    std::array<std::int64_t, tables::kBlockWords> block{};
    for (std::int64_t done = 0; done < count;) {
      const std::int64_t k = std::min(tables::kBlockWords, count - done);
      const std::span<std::int64_t> slice(block.data(), static_cast<std::size_t>(k));
      if (!tables::read_table(rc, e[cw::IATAB], file, e[cw::IPTAB] + done + 1, slice)) {
        ISTAT = -status73::kTableRead;
        p.write("('     Error reading pointer table.')");
        error_return(p, "DTAB73", ISTAT);
        return;
      }
      for (std::int64_t j = 0; j < k; ++j) {
        const std::int64_t r = done + j + 1;
        // The reference values of position r.
        std::int64_t i1 = r, i2 = 0;
        if (nref == 2) {
          i1 = (r - 1) / e2 + 1;
          i2 = (r - 1) % e2 + 1;
        } else if (nref == 3) {
          i1 = (r - 1) / (e2 * e3) + 1;
          i2 = ((r - 1) / e3) % e2 + 1;
        }
        if (nref <= 1) e[cw::IDSEQ] = r;
        const std::int64_t pointer = slice[static_cast<std::size_t>(j)];
        if (pointer <= 0) {
          ISTAT = status73::kRecordNotEstablished;
          if (rc.IPSW73 >= 2) {
            p.write("('     Record does not exist, IDGR: ',A8,' IREF:',2I8)", name.view(), i1, i2);
          }
          continue;
        }
        std::int64_t n = 0;
        switch (release_record(rc, e, pointer, n)) {
          case Release::kDone:
            break;
          case Release::kEmpty:
            ISTAT = status73::kRecordNotEstablished;
            if (rc.IPSW73 >= 1) {
              p.write("('     Record does not exist, IDGR: ',A8,' IREF:',2I8)", name.view(), i1, i2);
            }
            break;
          case Release::kDamaged:
            ISTAT = -status73::kTableCorrupted;
            tables::print_damaged(rc, NAME, e);
            error_return(p, "DTAB73", ISTAT);
            return;
          case Release::kReadFailed:
          case Release::kReleaseFailed:
            ISTAT = -status73::kRecordNotReleased;
            p.write("('     Failure to release record.')");
            error_return(p, "DTAB73", ISTAT);
            return;
        }
      }
      done += k;
    }
    if (rc.IPSW73 >= 1) p.write("('     End of data group type.',A8)", name.view());
  }
  if (!platform::text_equal(NAME, kDirectoryGroup) && e[cw::IPDIR] > 0) {
    const std::array<std::int64_t, 1> zero{0};
    if (!tables::write_table(rc, 0, file, e[cw::IPDIR], zero)) {
      ISTAT = -status73::kTableRead;
      p.write("('     Error reading pointer table.')");
      error_return(p, "DTAB73", ISTAT);
      return;
    }
  }
  const std::int64_t entry = catalogue_entry(IDGR);
  rc.catalogue.clear_entry(entry);
  if (entry == rc.catalogue.NCAT) rc.catalogue.NCAT -= 1;
  rc.read_cache = 0;
}

void DREC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NWREC, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t& ISTAT) {
  ISTAT = 0;
  NWREC = 0;
  PrintUnit p(rc.fs);
  if (!on_feldok_file(p, seqrec::input_file(rc), "DREC73", ISTAT)) return;
  const Name name(NAME);
  std::int32_t IDGR = 0, nref = 0, type = 0;
  if (!established(rc, p, NAME, name, IDGR, nref, type, ISTAT)) return;
  if (nref > 0 && nref != NREF) {
    p.write("('     Wrong number of Reference values.',' IDGR:',A8,' NIREF:',I4,' NREF:',I4)", name.view(), NREF, nref);
  }
  // A reference the caller did not pass counts as 0, which no table holds.
  const std::size_t passed = std::min<std::size_t>(IREF.size(), static_cast<std::size_t>(std::max(NREF, 0)));
  std::array<std::int64_t, 3> ref{0, 0, 0};
  for (std::size_t k = 0; k < 3; ++k) ref[k] = k < passed ? IREF[k] : 0;
  Entry e(rc, IDGR);
  const std::int32_t used = std::max(nref, 1);
  const std::array<std::int64_t, 3> limit{nref <= 1 ? e[cw::NWTAB] : e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]};
  for (std::size_t k = 0; k < static_cast<std::size_t>(used); ++k) {
    if (ref[k] < 1 || ref[k] > limit[k]) {
      ISTAT = status73::kReferenceOutside;
      if (rc.IPSW73 >= 1) {
        p.write("('     Reference outside pointer table.',A8,4I8)", name.view(), nref, ref[0], ref[1], ref[2]);
      }
      return;
    }
  }
  if (nref <= 1) {
    e[cw::IDSEQ] = ref[0] - 1;
    if (ref[0] == e[cw::NWTAB]) e[cw::NWTAB] -= 1;
  } else {
    e[cw::IDSEQ] = ref[0];
    e[cw::IDSEQ2] = ref[1];
    e[cw::IDSEQ3] = ref[2];
  }
  const std::int64_t r = tables::linear_index(nref, ref[0], ref[1], ref[2], e[cw::NWALL2], e[cw::NWALL3]);
  const std::int64_t file = e[cw::IFTAB];
  std::array<std::int64_t, 1> pointer{};
  const std::array<std::int64_t, 1> zero{0};
  if (!tables::read_table(rc, e[cw::IATAB], file, e[cw::IPTAB] + r, pointer) ||
      !tables::write_table(rc, e[cw::IATAB], file, e[cw::IPTAB] + r, zero)) {
    ISTAT = -status73::kTableRead;
    p.write("('     Error reading from pointer table.')");
    error_return(p, "DREC73", ISTAT);
    return;
  }
  if (pointer[0] <= 0) {
    ISTAT = status73::kRecordNotEstablished;
    if (rc.IPSW73 >= 1) {
      p.write("('     Record does not exist. IDGR:',A8,' IREF:',3I8)", name.view(), ref[0], ref[1], ref[2]);
    }
    return;
  }
  std::int64_t length = 0;
  const Release done = release_record(rc, e, pointer[0], length);
  NWREC = static_cast<std::int32_t>(std::min<std::int64_t>(length, std::numeric_limits<std::int32_t>::max()));
  switch (done) {
    case Release::kDone:
      return;
    case Release::kEmpty:
      ISTAT = status73::kRecordNotEstablished;
      if (rc.IPSW73 >= 1) {
        p.write("('     Record does not exist. IDGR:',A8,' IREF:',3I8)", name.view(), ref[0], ref[1], ref[2]);
      }
      return;
    case Release::kDamaged:
      ISTAT = -status73::kTableCorrupted;
      tables::print_damaged(rc, NAME, e);
      break;
    case Release::kReadFailed:
      ISTAT = -status73::kAddressableRead;
      p.write("('     Error reading from results file.')");
      break;
    case Release::kReleaseFailed:
      ISTAT = -status73::kRecordNotReleased;
      p.write("('     Failure to release record.')");
      break;
  }
  error_return(p, "DREC73", ISTAT);
}

}  // namespace feldok
