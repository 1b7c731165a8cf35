// Pointer tables of direct-access results files: creation and extension (the direct-access branch of
// PTAB73), completion of temporary tables (PTCL73) and the header on the file (PHED73).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/array_slots.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_space.hpp"
#include "feldok/results/sequential_records.hpp"
#include "feldok/results/table_words.hpp"
#include "frame/numbers.hpp"

namespace feldok {
namespace {

using seqrec::Name;
using tables::Entry;
namespace cw = catword;

// NEWSLT and FNDSLT are both called with this owner, which is how take_slot can find a temporary
// table again when it needs a slot.
constexpr std::string_view kSlotOwner = "PTAB73";
constexpr std::string_view kSlotLead = "POINTER TABLE";
// The group's name stands in columns 15 to 22 of a temporary table's slot text.
constexpr std::size_t kSlotNameFrom = 15;
constexpr std::size_t kSlotNameTo = 22;
constexpr std::size_t kSlotTextLength = 64;
// The directory group of a superelement, which has no directory word of its own.
constexpr std::string_view kDirectoryGroup = "PTAB";

// Header forms: the compatible form of 5 words, the expanded ones of 7 (NREF 2) and 9 (NREF 3) words.
constexpr std::int64_t kCompatibleWords = 5;
// Decimal factors that put two or three references into one header word. The parts can be told
// apart only while the second of two stays below 100000, or the second and third of three below
// 1000.
constexpr std::int64_t kPack2 = 100000;
constexpr std::int64_t kPack3High = 1000000;
constexpr std::int64_t kPack3Low = 1000;

// The factor for a table held in the base slot, whose packed extents stand in the catalogue entry
// and not in a header.
constexpr std::int64_t kBaseSlotPack = 100000;

bool is_output_direct(ResultsContext& rc) {
  return seqrec::kind_of(seqrec::output_file(rc)) == seqrec::FileKind::Feldok;
}

// The extent i (1-based) as passed; an extent not passed counts as 0 (unknown).
std::int64_t extent_of(std::span<const std::int32_t> IREFMX, std::size_t i) {
  return i <= IREFMX.size() ? IREFMX[i - 1] : 0;
}

// The lead fills columns 1 to 13 and column 14 stays blank. take_slot reads the name back from the
// same columns, so the layout here and the reading there must change together.
std::string slot_text(std::string_view NAME) {
  std::string t(kSlotTextLength, ' ');
  t.replace(0, kSlotLead.size(), kSlotLead);
  const Name name(NAME);
  t.replace(kSlotNameFrom - 1, kSlotNameTo - kSlotNameFrom + 1, name.view());
  return t;
}

// The reference values of a record head: values 2, 3 and 4; a type-5 record of two references carries
// its second one in value 6, as the writers and readers place it.
std::array<double, 3> head_references(std::int32_t type, std::int32_t nref, std::span<const double> head) {
  // Counts from 1, as the record descriptions do. A value beyond the head reads as 0, which
  // enter_arrival then refuses as a reference below 1.
  const auto at = [&](std::size_t k) { return k <= head.size() ? head[k - 1] : 0.0; };
  if (type == 5 && nref == 2) return {at(2), at(6), 0.0};
  return {at(2), at(3), at(4)};
}

// ---- PHED73's header words ------------------------------------------------------------------------------

struct HeaderWords {
  // How many of the nine words belong to the header; the words after them are zero filling and are
  // not written.
  std::int64_t count = 0;
  std::array<std::int64_t, 9> w{};  // w[0] is header word 1
};

// The choice rests on the extents alone and not on the highest references, so the form of a header
// does not change while records are added.
bool compatible_form(Entry& e, std::int32_t nref) {
  return tables::header_word_count(nref, e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]) == kCompatibleWords;
}

// Extents 12 and 345 become 1200345, and 2, 3 and 4 become 2003004. A single reference is stored
// as it is.
std::int64_t packed_extents(std::int32_t nref, std::int64_t a, std::int64_t b, std::int64_t c) {
  if (nref <= 1) return a;
  if (nref == 2) return a * kPack2 + b;
  return a * kPack3High + b * kPack3Low + c;
}

// Needs IPTAB already set, because it goes into word 3. PHED73 therefore fills in the addresses of
// the entry before it calls this.
HeaderWords header_words(Entry& e, std::int32_t nref) {
  HeaderWords h;
  const std::int64_t nrtab = e[cw::NRTAB];
  // The hundreds digit is dropped for precision 1 only: 121 is stored as 21, while 221 stays 221.
  const std::int64_t code = nrtab >= 100 && nrtab <= 199 ? nrtab - 100 : nrtab;
  if (compatible_form(e, nref)) {
    h.count = kCompatibleWords;
    h.w = {kCompatibleWords, code, e[cw::IPTAB],
           packed_extents(nref, e[cw::NWTAB], e[cw::NWTAB2], e[cw::NWTAB3]),
           packed_extents(nref, e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]), 0, 0, 0, 0};
  } else {
    // In the expanded form the highest reference and the extent of each dimension stand side by
    // side: words 4, 6 and 8 hold the highest references, words 5, 7 and 9 the extents. The update
    // in PHED73 relies on these places.
    h.count = nref == 2 ? 7 : 9;
    h.w = {h.count,       code,          e[cw::IPTAB],  e[cw::NWTAB],  e[cw::NWALL],
           e[cw::NWTAB2], e[cw::NWALL2], e[cw::NWTAB3], e[cw::NWALL3]};
  }
  return h;
}

void phed_error_return(PrintUnit& p, std::int32_t ISTAT) {
  p.write("(' *** ERROR RETURN FROM PHED73, ERROR FLAG =',I6)", ISTAT);
}

// A refused write of PHED73: -7319 on a protected file (the library's flag reset), else the given status.
void phed_library_error(ResultsContext& rc, std::int32_t status, std::string_view line, std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  if (rc.fs.IERR == tables::kWriteProtected || rc.fs.IERR == tables::kAllocationProtected) {
    ISTAT = -status73::kWriteNotAllowed;
    p.write("('     Writing is not allowed on this file.')");
    rc.fs.IERR = 0;
  } else {
    ISTAT = status;
    p.write(line);
  }
  phed_error_return(p, ISTAT);
}

}  // namespace

// Works in two ways, chosen by IPHED. With a header address it checks that the header belongs to
// NAME and rewrites the highest references only; without one it allocates name, header and table
// as one area and stores both addresses in the entry. PTCL73 and make_permanent set IPHED and
// IPTAB to 0 first to get the second way, and must have put the final extents into the entry,
// since they fix the size.
void PHED73(ResultsContext& rc, std::string_view NAME, std::int32_t IDGR, std::int32_t NREF, std::int32_t& ISTAT) {
  ISTAT = 0;
  PrintUnit p(rc.fs);
  if (!is_output_direct(rc)) {
    ISTAT = -status73::kImpossibleFileType;
    p.write("('     Impossible file type.')");
    phed_error_return(p, ISTAT);
    return;
  }
  Entry e(rc, IDGR);
  const std::int64_t file = e[cw::IFTAB];
  const std::int32_t nref = std::clamp(NREF, 0, 3);
  if (e[cw::IPHED] > 0) {
    platform::FixedText<80> found;
    std::int64_t name_words = 0;
    if (!tables::header_name(rc, file, e[cw::IPHED], found, name_words)) {
      phed_library_error(rc, -status73::kTableRead, "('     Error reading from to pointer table.')", ISTAT);
      return;
    }
    // A table of two or three references without known extents has no header on the file, so an
    // entry that shows both contradicts itself and counts as damaged.
    const bool temporary = nref >= 2 && e[cw::NWALL] < 0;
    if (found.is_blank() || !platform::text_equal(found.view(), NAME) || name_words == 0 || temporary) {
      ISTAT = -status73::kTableCorrupted;
      tables::print_damaged(rc, NAME, e);
      phed_error_return(p, ISTAT);
      return;
    }
    // A table that lives in an array slot has no header words on the file to bring up to date, so
    // the call ends here with status 0.
    if (e[cw::IATAB] != 0 || file <= 0) return;
    // Update the header in place.
    const std::int64_t words_at = e[cw::IPHED] + name_words;
    // The first header word tells which form was written. The update follows the form found on the
    // file and does not work it out again from the extents.
    std::array<std::int64_t, 1> count{};
    if (!tables::read_header_words(rc, file, words_at, count)) {
      phed_library_error(rc, -status73::kTableRead, "('     Error reading from to pointer table.')", ISTAT);
      return;
    }
    const bool compatible = count[0] == kCompatibleWords;
    if ((nref <= 1 && !compatible) || (nref == 2 && !compatible && count[0] != 7) ||
        (nref == 3 && !compatible && count[0] != 9)) {
      ISTAT = -status73::kNoFreeLogicalFile;
      p.write("('     Error in pointer table header on file.')");
      phed_error_return(p, ISTAT);
      rc.fs.IERR = 0;
      return;
    }
    bool ok = true;
    if (compatible) {
      // words_at is the address of word 1, so word 4 lies at words_at + 3. The code, the table
      // address and the extents do not change during the life of a header and are left alone.
      const std::array<std::int64_t, 1> w4{packed_extents(nref, e[cw::NWTAB], e[cw::NWTAB2], e[cw::NWTAB3])};
      ok = tables::write_header_words(rc, file, words_at + 3, w4);
    } else {
      // The expanded form keeps each highest reference in a word of its own with an extent between
      // them, so there are separate writes at offsets 3, 5 and 7. The last one is left out for two
      // references, whose header ends at word 7.
      const std::array<std::int64_t, 1> w4{e[cw::NWTAB]}, w6{e[cw::NWTAB2]}, w8{e[cw::NWTAB3]};
      ok = tables::write_header_words(rc, file, words_at + 3, w4) &&
           tables::write_header_words(rc, file, words_at + 5, w6) &&
           (nref < 3 || tables::write_header_words(rc, file, words_at + 7, w8));
    }
    if (!ok) phed_library_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
    return;
  }
  // No header yet. A table still temporary, and a table of the base slot, are kept in memory without one.
  if (file <= 0 || e[cw::NWALL] < 0 || (e[cw::IATAB] > 0 && e[cw::IATAB] == rc.base_slot)) return;
  const bool compatible = compatible_form(e, nref);
  const std::int64_t header_count = tables::header_word_count(nref, e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]);
  const std::int64_t length = tables::table_length(e);
  // The extra word is word 0 of the table, which lies before the first record pointer. An extent
  // of 10 for one reference thus needs 11 words after the name and the header.
  const std::int64_t area = tables::kNameWords + header_count + length + 1;
  std::int64_t f = file;
  const std::int64_t start = IAMI03(rc.fs, f, area);
  if (rc.fs.IERR < 0) {
    // The status 0 and the empty line are not used: with this flag phed_library_error takes its
    // branch for protected files and sets -7319.
    if (rc.fs.IERR == tables::kAllocationProtected) {
      phed_library_error(rc, 0, {}, ISTAT);
      return;
    }
    ISTAT = -status73::kTableAllocation;
    p.write("(' *** ERROR PHED73, FLAG=',I6,' GVR ERROR FLAG=',I6)", ISTAT, rc.fs.IERR);
    p.write("('     Error in allocation of pointer table.')");
    phed_error_return(p, ISTAT);
    return;
  }
  // From here on a later call finds the header and updates it in place. The table starts directly
  // behind the name and the header words, so one release that begins at IPHED can give back the
  // whole area, as copy_old does.
  e[cw::IPHED] = start;
  if (nref <= 1 || e[cw::IPTAB] == 0) e[cw::IPTAB] = start + static_cast<std::int64_t>(tables::kNameWords) + header_count;
  const HeaderWords h = header_words(e, nref);
  // The packed name comes first and then h.count header words, written in one piece from the start
  // of the area. This is the order in which header_name and the reading of word 1 above expect
  // them.
  std::vector<std::int64_t> words;
  for (const std::int64_t w : tables::packed_name(NAME)) words.push_back(w);
  words.insert(words.end(), h.w.begin(), h.w.begin() + h.count);
  if (!tables::write_header_words(rc, file, start, words)) {
    phed_library_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
    return;
  }
  if (rc.IPSW73 >= 1) {
    p.write(compatible ? "('     Pointer table for ',A8,' in compatible form on file.')"
                       : "('     Pointer table for ',A8,' in expanded format on file.')",
            Name(NAME).view());
  }
}

// ---- PTCL73 --------------------------------------------------------------------------------------------

namespace {

// Completion errors other than a protected file print the status first and then the line of the
// place that failed. On a protected file the library's flag is reset, so that later calls do not
// see it.
void ptcl_error(ResultsContext& rc, std::int32_t status, std::string_view line, std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  if (rc.fs.IERR == tables::kWriteProtected || rc.fs.IERR == tables::kAllocationProtected) {
    ISTAT = -status73::kWriteNotAllowed;
    p.write("('     Writing is not allowed on this file.')");
    rc.fs.IERR = 0;
    return;
  }
  ISTAT = status;
  p.write("(' *** ERROR FROM PTCL73, ERROR FLAG=',I6)", ISTAT);
  p.write(line);
}

// Enters the record at `pointer` of a completed NREF-2 or -3 table. False when the completion must end
// (ISTAT set).
bool enter_arrival(ResultsContext& rc, std::string_view NAME, Entry& e, std::int64_t pointer, std::int32_t& ISTAT) {
  // Reads the references from the record itself, because an arrival list holds nothing but
  // addresses. A free place in the table takes the pointer; a taken place leads to a chain for
  // type 5 and to status 7307 for other types. On success without a clash ISTAT is not touched,
  // which the caller relies on.
  PrintUnit p(rc.fs);
  const std::int64_t file = e[cw::IFTAB];
  const std::int64_t P = e.precision();
  const std::int32_t type = e.type();
  const std::int32_t nref = e.nref();
  // One value for the length and then the references. Type 5 gives six values, enough to reach the
  // second reference in value 6; type 0 with three references gives four.
  std::vector<double> head(static_cast<std::size_t>(std::max(type, nref) + 1));
  if (!tables::read_record_head(rc, file, P, pointer, head)) {
    ptcl_error(rc, -status73::kTableRead, "('     Error reading from pointer table.')", ISTAT);
    return false;
  }
  const std::array<double, 3> refs = head_references(type, nref, head);
  std::array<std::int64_t, 3> iref{0, 0, 0};
  for (std::int32_t k = 0; k < nref; ++k) {
    const double v = refs[static_cast<std::size_t>(k)];
    // A length or reference that is no number marks a damaged record: it is never taken as an integer.
    if (!std::isfinite(v) || !std::isfinite(head[0])) {
      ISTAT = -status73::kTableCorrupted;
      tables::print_damaged(rc, NAME, e);
      return false;
    }
    iref[static_cast<std::size_t>(k)] = frame::nint(v);
  }
  const std::array<std::int64_t, 3> extent{e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]};
  for (std::int32_t k = 0; k < nref; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (iref[i] < 1 || iref[i] > extent[i]) {
      // The arrival's references lie outside the highest references seen: the record is not the one
      // the list was built from.
      ISTAT = -status73::kTableCorrupted;
      tables::print_damaged(rc, NAME, e);
      return false;
    }
  }
  const std::int64_t r = tables::linear_index(nref, iref[0], iref[1], iref[2], extent[1], extent[2]);
  std::array<std::int64_t, 1> at{};
  if (!tables::read_table(rc, 0, file, e[cw::IPTAB] + r, at)) {
    ptcl_error(rc, -status73::kTableRead, "('     Error reading from pointer table.')", ISTAT);
    return false;
  }
  // Zero means that no record is entered yet. This holds only because PTCL73 fills the table with
  // zeros before the first arrival is entered.
  if (at[0] == 0) {
    const std::array<std::int64_t, 1> ptr{pointer};
    if (!tables::write_table(rc, 0, file, e[cw::IPTAB] + r, ptr)) {
      ptcl_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
      return false;
    }
    return true;
  }
  if (type == 5) {
    // Link the record at the end of the chain of the record already there. The walk stops at a link
    // outside the file or after more links than the file could hold.
    const std::int64_t end = tables::record_end(rc, file, P);
    const std::int64_t most = tables::most_links(rc, file, P);
    std::int64_t piece = at[0];
    for (std::int64_t links = 0;; ++links) {
      std::int64_t next = 0;
      // The address is tested before it is read, so a bad link ends the walk without an access
      // outside the file. The link count ends a chain that runs in a circle, where no zero would
      // ever come.
      if (piece < 1 || piece > end || links > most) {
        ISTAT = -status73::kTableCorrupted;
        tables::print_damaged(rc, NAME, e);
        return false;
      }
      if (!tables::read_chain_word(rc, file, P, piece, next)) {
        ISTAT = -status73::kNoFreeLogicalFile;
        p.write("('     Error in chaining of records. IDGR:',A8,3I8,2I16)", Name(NAME).view(), iref[0], iref[1],
                iref[2], piece, pointer);
        return false;
      }
      // The new record already hangs in this chain behind an earlier piece. Linking it again at
      // the end would close the chain into a circle.
      if (next == pointer) return true;  // linked already
      if (next == 0) break;
      piece = next;
    }
    // piece is now the last record of the chain, the one whose link is 0. With A linked to B and B
    // to nothing, the pointer goes into B, and the table keeps pointing to A.
    if (!tables::write_chain_word(rc, file, P, piece, pointer)) {
      ISTAT = -status73::kNoFreeLogicalFile;
      p.write("('     Error in chaining of records. IDGR:',A8,3I8,2I16)", Name(NAME).view(), iref[0], iref[1], iref[2],
              piece, pointer);
      return false;
    }
    return true;
  }
  // A positive status and not an error: the record entered first keeps the place, the later one
  // gets no pointer, and true lets the completion go on with the next arrival.
  ISTAT = status73::kRecordExists;
  if (rc.IPSW73 >= 1) {
    p.write("('     Record is already established. IDGR:',A8,4I8)", Name(NAME).view(), nref, iref[0], iref[1], iref[2]);
    p.write("(20X,6I16)", e.IDGR(), e[cw::IATAB], file, e[cw::IPTAB] + r, at[0], pointer);
  }
  return true;
}

}  // namespace

// Turns the table held in a slot into one on the file. The order matters: the extents are fixed,
// PHED73 allocates the area, the pointers are moved, and only then is the slot released and the
// directory word written. A group without a temporary table returns with status 0 and nothing
// changed.
void PTCL73(ResultsContext& rc, std::string_view NAME, std::int32_t& ISTAT) {
  ISTAT = 0;
  if (!is_output_direct(rc) || rc.output_number() <= 0) return;
  std::int32_t IDGR = 0, nref = 0, type = 0, st = 0;
  PDGR73(rc, NAME, IDGR, nref, type, st);
  if (IDGR <= 0) return;
  Entry e(rc, IDGR);
  if (e[cw::NWALL] >= 0 || e[cw::IATAB] <= 0 || e[cw::IATAB] == rc.base_slot) return;
  PrintUnit p(rc.fs);
  // The slot and the address of the list are kept aside, because IPTAB is cleared below and then
  // takes the address of the table on the file.
  const std::int64_t slot = e[cw::IATAB];
  const std::int64_t list = e[cw::IPTAB];
  const std::int64_t out = rc.output_number();
  // The highest references seen become the extents. With highest references 3 and 4 the table gets
  // 12 places and word 0. This also takes away the negative mark, without which PHED73 would write
  // no header.
  e[cw::NWALL] = e[cw::NWTAB];
  if (nref >= 2) {
    e[cw::NWALL2] = e[cw::NWTAB2];
    e[cw::NWALL3] = nref == 3 ? e[cw::NWTAB3] : 0;
  }
  e[cw::IFTAB] = out;
  e[cw::IPHED] = 0;
  e[cw::IPTAB] = 0;
  PHED73(rc, NAME, IDGR, nref, st);
  if (st < 0) {
    ISTAT = st;
    return;
  }
  if (nref <= 1) {
    // With no or one reference the slot already holds a direct table, so its words 0 to NWTAB are
    // copied in one go.
    if (!tables::copy_table(rc, slot, 0, list, 0, out, e[cw::IPTAB], e[cw::NWTAB] + 1)) {
      ptcl_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
      return;
    }
  } else {
    // ip is a copy, so the entry keeps the table address whatever the call does with its argument.
    // The zeros cover word 0 and every place, since enter_arrival takes a nonzero word for a
    // record already entered.
    std::int64_t ip = e[cw::IPTAB];
    MDCI02(rc.fs, out, ip, tables::table_length(e) + 1, 0);
    if (rc.fs.IERR < 0) {
      ptcl_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
      return;
    }
    // For an arrival list IDSEQ is the number of addresses in it. They start at word 1 of the
    // list, and the last block is cut to what remains.
    const std::int64_t arrivals = e[cw::IDSEQ];
    std::array<std::int64_t, tables::kBlockWords> block{};
    for (std::int64_t done = 0; done < arrivals;) {
      const std::int64_t k = std::min(tables::kBlockWords, arrivals - done);
      const std::span<std::int64_t> slice(block.data(), static_cast<std::size_t>(k));
      if (!tables::read_table(rc, slot, 0, list + 1 + done, slice)) {
        ptcl_error(rc, -status73::kTableRead, "('     Error reading from pointer table.')", ISTAT);
        return;
      }
      for (const std::int64_t pointer : slice) {
        if (pointer == 0) continue;
        // Starts from the status so far, so that a 7307 from an earlier arrival is still there
        // after later arrivals that went in without trouble.
        std::int32_t status = ISTAT;
        if (!enter_arrival(rc, NAME, e, pointer, status)) {
          ISTAT = status;
          return;
        }
        ISTAT = status;
      }
      done += k;
    }
  }
  // The count of arrivals means nothing for the finished table, and it may be cleared only now
  // that the list has been read to its end.
  e[cw::IDSEQ] = 0;
  // The place a writer offered in the temporary table is no record address of the permanent one, which
  // its readers would take it for.
  e[cw::IPSEQ] = 0;
  // The slot is given up after the last pointer has been moved, since its contents are needed
  // until then. IATAB keeps the slot number until the release has worked.
  std::int32_t ierr = 0;
  RELSLT(rc, static_cast<std::int32_t>(slot), ierr);
  if (ierr < 0) {
    ISTAT = -status73::kScratchNotLocated;
    p.write("(' *** ERROR PTCL73, FLAG=',I6,' Scratch array not available.')", ISTAT);
    return;
  }
  e[cw::IATAB] = 0;
  // The directory word gets the header address, which did not exist while the table was temporary;
  // run stores 0 there for such a table.
  if (e[cw::IPDIR] > 0) {
    const std::array<std::int64_t, 1> w{e[cw::IPHED]};
    if (!tables::write_table(rc, 0, out, e[cw::IPDIR], w)) {
      ptcl_error(rc, -status73::kTableWrite, "('     Error writing to pointer table.')", ISTAT);
      return;
    }
  }
  if (rc.IPSW73 >= 2) {
    p.write("('     Pointer table completed. IDGR: ',A8,2I12)", Name(NAME).view(), e[cw::IPTAB], e[cw::NWALL]);
  }
}

// ---- PTAB73 on a direct-access file --------------------------------------------------------------------

namespace {

// Holds the state of one PTAB73 call on a direct-access file. It keeps references to the caller's
// extents and status, so it must not outlive the call. Each step that returns false has set ISTAT_
// and printed its lines before, and run just returns.
class Creation {
 public:
  Creation(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREFMX, std::int32_t& ISTAT)
      : rc_(rc), p_(rc.fs), name_(NAME), IREFMX_(IREFMX), ISTAT_(ISTAT) {}

  void run(std::int32_t ICODE);

 private:
  bool take_slot(std::int64_t& slot);
  bool make_temporary(Entry& e);
  bool make_in_base_slot(Entry& e);
  bool make_permanent(Entry& e, bool new_group);
  bool copy_old(Entry& e, const std::array<std::int64_t, kEntryWords>& old);
  void library_error(std::int32_t status, std::string_view line);
  void allocation_error(Entry& e);
  void flag_line() { p_.write("(' *** ERROR PTAB73, ERROR FLAG=',I6)", ISTAT_); }
  std::int64_t extent(std::size_t i) const { return extent_of(IREFMX_, i); }

  ResultsContext& rc_;
  PrintUnit p_;
  Name name_;
  std::span<const std::int32_t> IREFMX_;
  std::int32_t& ISTAT_;
  // Filled in by run before a make step is called. For a group that already has a table they come
  // from the catalogue and not from ICODE.
  std::int32_t nref_ = 0;
  std::int32_t type_ = 0;
  std::int64_t P_ = 1;
};

// A refused write or copy of the table: -7319 on a protected file (the library's flag reset), else the
// given status with its lines.
void Creation::library_error(std::int32_t status, std::string_view line) {
  if (rc_.fs.IERR == tables::kWriteProtected || rc_.fs.IERR == tables::kAllocationProtected) {
    ISTAT_ = -status73::kWriteNotAllowed;
    p_.write("('     Writing is not allowed on this file.')");
    rc_.fs.IERR = 0;
    return;
  }
  ISTAT_ = status;
  flag_line();
  p_.write(line);
}

// Prints the library's flag beside the status and leaves it set, except on a protected file, where
// library_error resets it and does not use the empty line.
void Creation::allocation_error(Entry& e) {
  if (rc_.fs.IERR == tables::kAllocationProtected) {
    library_error(0, {});
    return;
  }
  ISTAT_ = -status73::kTableAllocation;
  p_.write("(' *** ERROR PTAB73, FLAG=',I6,' GVR ERROR FLAG=',I6)", ISTAT_, rc_.fs.IERR);
  p_.write("('     Error in allocation of pointer table.',4I10)", e.IDGR(), e[cw::IATAB], e[cw::IPTAB], e[cw::NWTAB]);
}

// A free array slot for a temporary table. With none free, the temporary table named in a slot of this
// routine is completed once; when that frees none either, -7311.
bool Creation::take_slot(std::int64_t& slot) {
  const std::string text = slot_text(name_.view());
  std::int32_t islot = 0, ierr = 0;
  NEWSLT(rc_, kSlotOwner, text, islot, ierr);
  if (ierr != 0) {
    // Only the lead is given for the search. The name of the group that holds the slot is then
    // taken from columns 15 to 22 of the text.
    std::array<char, kSlotTextLength> found{};
    platform::assign_text(found, kSlotLead);
    std::int32_t held = 0, ferr = 0;
    FNDSLT(rc_, kSlotOwner, found, held, ferr);
    if (ferr == 0) {
      const std::string_view t(found.data(), found.size());
      const Name group(platform::text_sub(t, kSlotNameFrom, kSlotNameTo));
      std::int32_t st = 0;
      // The status of the completion is not looked at: whether it freed a slot shows in the second
      // NEWSLT, whose result decides.
      PTCL73(rc_, group.view(), st);
      NEWSLT(rc_, kSlotOwner, text, islot, ierr);
    }
  }
  if (ierr != 0) {
    ISTAT_ = -status73::kScratchNotLocated;
    p_.write("(' *** ERROR PTAB73, FLAG=',I6,' Scratch array not available.')", ISTAT_);
    return false;
  }
  slot = islot;
  return true;
}

// Starts a table whose extents are not known: one zero word in a slot, extents marked by NWALL -1
// and all counters at 0. Nothing is laid out on the file until PTCL73 completes it.
bool Creation::make_temporary(Entry& e) {
  std::int64_t slot = 0;
  if (!take_slot(slot)) return false;
  e[cw::IATAB] = slot;
  e[cw::IPTAB] = IACD03(rc_.fs, slot, 0);
  if (rc_.fs.IERR < 0) {
    allocation_error(e);
    return false;
  }
  const std::array<std::int64_t, 1> zero{0};
  if (!tables::write_table(rc_, slot, 0, e[cw::IPTAB], zero)) {
    library_error(-status73::kTableWrite, "('     Error writing to pointer table.')");
    return false;
  }
  e[cw::NWALL] = -1;
  e[cw::NWALL2] = e[cw::NWALL3] = 0;
  e[cw::NWTAB] = e[cw::NWTAB2] = e[cw::NWTAB3] = 0;
  e[cw::IDSEQ] = e[cw::IDSEQ2] = e[cw::IDSEQ3] = 0;
  e[cw::IPSEQ] = 0;
  e[cw::IORDER] = rc_.reading_order;
  e[cw::IFTAB] = rc_.output_number();
  e[cw::NRTAB] = 100 * P_ + 10 * type_ + nref_;
  return true;
}

// Serves type 1 groups with an unknown extent. These tables stay in the base slot: PTCL73 does not
// complete them and PHED73 writes no header for them, both by comparing IATAB with the base slot.
bool Creation::make_in_base_slot(Entry& e) {
  const std::int64_t slot = rc_.base_slot;
  const std::int64_t words = tables::positions(nref_, extent(1), extent(2), extent(3)) + 1;
  e[cw::IATAB] = slot;
  e[cw::IPTAB] = IACD03(rc_.fs, slot, words);
  if (rc_.fs.IERR < 0) {
    allocation_error(e);
    return false;
  }
  std::int64_t ip = e[cw::IPTAB];
  CDAC01(rc_.fs, slot, ip, words, 0);
  if (rc_.fs.IERR < 0) {
    library_error(-status73::kTableWrite, "('     Error writing to pointer table.')");
    return false;
  }
  if (nref_ == 2) {
    // Two extents share one word here: 12 and 345 give 1200345, and IDSEQ holds the factor needed
    // to take them apart. Other reference counts keep their extents in separate words.
    e[cw::NWALL] = extent(1) * kBaseSlotPack + extent(2);
    e[cw::IDSEQ] = kBaseSlotPack;
  } else {
    e[cw::NWALL] = extent(1);
    e[cw::NWALL2] = extent(2);
    e[cw::NWALL3] = extent(3);
    e[cw::IDSEQ] = 0;
  }
  e[cw::IFTAB] = rc_.output_number();
  e[cw::NRTAB] = 100 * P_ + 10 * type_ + nref_;
  e[cw::IORDER] = rc_.reading_order;
  return true;
}

// Fills in the whole entry before PHED73 is called, which takes the size, the code and the extents
// from it. The addresses of a former table are overwritten here, so run must have saved them
// before.
bool Creation::make_permanent(Entry& e, bool new_group) {
  const std::int64_t out = rc_.output_number();
  e[cw::IATAB] = 0;
  e[cw::IPTAB] = 0;
  e[cw::IFTAB] = out;
  e[cw::NRTAB] = 100 * P_ + 10 * type_ + nref_;
  e[cw::NWALL] = extent(1);
  e[cw::NWALL2] = nref_ >= 2 ? extent(2) : 0;
  e[cw::NWALL3] = nref_ >= 3 ? extent(3) : 0;
  e[cw::NWTAB] = e[cw::NWTAB2] = e[cw::NWTAB3] = 0;
  e[cw::IDSEQ] = nref_ == 2 ? 1 : 0;
  e[cw::IDSEQ2] = e[cw::IDSEQ3] = 0;
  e[cw::IPSEQ] = 0;
  e[cw::IORDER] = rc_.reading_order;
  e[cw::IPHED] = 0;
  std::int32_t st = 0;
  PHED73(rc_, name_.view(), static_cast<std::int32_t>(e.IDGR()), nref_, st);
  if (st != 0) {
    ISTAT_ = st;
    return false;
  }
  std::int64_t ip = e[cw::IPTAB];
  // The allocated area may hold anything, and a pointer of 0 is what marks a place without a
  // record, so word 0 and all places are cleared before use.
  MDCI02(rc_.fs, out, ip, tables::table_length(e) + 1, 0);
  if (rc_.fs.IERR < 0) {
    library_error(-status73::kTableWrite, "('     Error writing to pointer table.')");
    return false;
  }
  // Record chunks are set up for a new single-precision group of type 0 with two references only.
  // An extended group does not ask for them again. The number passed is the first extent, at most
  // kChunks.
  if (new_group && type_ == 0 && P_ == 1 && nref_ == 2) {
    const std::array<std::int32_t, 1> first{static_cast<std::int32_t>(std::min<std::int64_t>(extent(1), kChunks))};
    std::int64_t address = 0;
    CHNK73(rc_, name_.view(), first, nref_, out, address, 0, st);
    if (st < 0) {
      ISTAT_ = st;
      return false;
    }
  }
  return true;
}

// The old table's pointers into the new one, then the old table released.
bool Creation::copy_old(Entry& e, const std::array<std::int64_t, kEntryWords>& old) {
  // Takes the word numbers of the catalogue, which count from 1, on the saved copy of the entry.
  const auto w = [&](std::int32_t k) { return old[static_cast<std::size_t>(k - 1)]; };
  const std::int64_t o_atab = w(cw::IATAB), o_file = w(cw::IFTAB), o_tab = w(cw::IPTAB);
  const std::int64_t n_atab = e[cw::IATAB], n_file = e[cw::IFTAB], n_tab = e[cw::IPTAB];
  const std::int64_t o_length = tables::positions(nref_, w(cw::NWALL), w(cw::NWALL2), w(cw::NWALL3));
  bool ok = true;
  if (n_atab > 0 && e[cw::NWALL] < 0) {
    ok = tables::copy_table(rc_, o_atab, o_file, o_tab, n_atab, n_file, n_tab, o_length + 1);
  } else if (nref_ <= 1) {
    // With no or one reference a place has the same offset in both tables, so the words from 0 to
    // the highest reference go over in one copy.
    ok = tables::copy_table(rc_, o_atab, o_file, o_tab, n_atab, n_file, n_tab, w(cw::NWTAB) + 1);
  } else if (nref_ == 2) {
    // The rows may have a new length, so each is copied to its own start. With second extents 4
    // and 6, reference (2,3) lies at word 4 + 3 = 7 of the old table and at 6 + 3 = 9 of the new
    // one. Places above the highest references hold no records and are skipped.
    for (std::int64_t i1 = 1; ok && i1 <= w(cw::NWTAB); ++i1) {
      ok = tables::copy_table(rc_, o_atab, o_file, o_tab + (i1 - 1) * w(cw::NWALL2) + 1, n_atab, n_file,
                              n_tab + (i1 - 1) * e[cw::NWALL2] + 1, w(cw::NWTAB2));
    }
  } else {
    for (std::int64_t i1 = 1; ok && i1 <= w(cw::NWTAB); ++i1) {
      for (std::int64_t i2 = 1; ok && i2 <= w(cw::NWTAB2); ++i2) {
        // The same for three references, one run of the last reference at a time. Going from
        // second and third extents 3 and 4 to 5 and 4, the run of (2,1) moves from word 13 to word
        // 21.
        const std::int64_t from = ((i1 - 1) * w(cw::NWALL2) + i2 - 1) * w(cw::NWALL3) + 1;
        const std::int64_t to = ((i1 - 1) * e[cw::NWALL2] + i2 - 1) * e[cw::NWALL3] + 1;
        ok = tables::copy_table(rc_, o_atab, o_file, o_tab + from, n_atab, n_file, n_tab + to, w(cw::NWTAB3));
      }
    }
  }
  if (!ok) {
    library_error(-status73::kTableWrite, "('     Error writing to pointer table.')");
    return false;
  }
  // The make step has reset these words for an empty table. They describe the records, which are
  // still the same, so the old values come back.
  for (const std::int32_t k : {cw::NWTAB, cw::NWTAB2, cw::NWTAB3, cw::IDSEQ, cw::IDSEQ2, cw::IDSEQ3, cw::IORDER}) {
    e[k] = w(k);
  }
  // Released only after every pointer is copied. On the file the area begins at the header: the
  // difference of the two addresses covers the name and the header words, and the length plus 1
  // covers the table with word 0.
  if (o_atab > 0) {
    RECD03(rc_.fs, o_atab, o_tab, o_length + 1);
  } else if (w(cw::IPHED) > 0) {
    REMI03(rc_.fs, o_file, w(cw::IPHED), o_tab - w(cw::IPHED) + o_length + 1);
  }
  if (rc_.fs.IERR < 0) {
    ISTAT_ = -status73::kTableNotReleased;
    flag_line();
    p_.write("('     Error releasing pointer table.')");
    return false;
  }
  return true;
}

// Finds the group, settles its reference count, type and precision, checks the size, takes or
// prepares the catalogue entry, makes the new table, moves old pointers into it and last writes
// the directory word. Refusals for size or a full catalogue come before a new entry is added.
void Creation::run(std::int32_t ICODE) {
  ISTAT_ = 0;
  DGRCAT& cat = rc_.catalogue;
  std::int32_t IDGR = 0, nref = 0, type = 0, st = 0;
  PDGR73(rc_, name_.view(), IDGR, nref, type, st);
  auto refuse = [&](std::int32_t lookup) {
    ISTAT_ = -status73::kTableNotCreated;
    p_.write("(' *** ERROR PTAB73, FLAG=',I6,' Failure to create pointer table. IDGR: ',A8,4I8)", ISTAT_,
             name_.view(), IDGR, nref, type, lookup);
  };
  if (IDGR == 0) {
    // An unknown group is described by the code alone: 203 gives type 0 and three references. For
    // a known group without a table the values from PDGR73 are kept and only the precision is read
    // from the code.
    if (st == status73::kUnknownGroup) {
      type = (ICODE % 100) / 10;
      nref = ICODE % 10;
    } else if (st != status73::kTableNotEstablished) {
      refuse(st);
      return;
    }
    P_ = std::max(ICODE / 100, 1);
  } else {
    Entry e(rc_, IDGR);
    // The precision of an existing table stays as it is, whatever ICODE says; type 4 counts as 1.
    P_ = type == 4 ? 1 : std::max<std::int64_t>(e[cw::NRTAB] / 100, 1);
  }
  // A negative code for an unknown group ends here, because the remainder of -2 by 10 is -2.
  if (nref < 0 || nref > 3) {
    refuse(st);
    return;
  }
  nref_ = nref;
  type_ = type;
  // At least one extent is looked at even with NREF 0, so such a group passed without an extent
  // counts as unknown and becomes temporary.
  const std::size_t given = static_cast<std::size_t>(std::max(nref_, 1));
  // The product of the extents given, checked before anything changes. A permanent table, new or
  // extended, is laid out whole: its positions are checked against what the file can hold
  // (tables::within_bound), so that a damaged extent or reference cannot make the table grow to gigabytes.
  // A new group's table is checked here; an existing group's once it is known to grow (it is completed
  // first when temporary, which changes nothing a reader sees). A temporary table lays out nothing yet:
  // its writer has each growth checked.
  std::int64_t product = 1;
  // One unknown extent is enough to make the table temporary. It counts as 1 in the product: 500
  // and 0 give product 500, but laid_out becomes 0.
  bool temporary = false;
  for (std::size_t i = 1; i <= given; ++i) {
    if (extent(i) <= 0) temporary = true;
    product = tables::saturating_product(std::max<std::int64_t>(product, 1), std::max<std::int64_t>(extent(i), 1));
  }
  bool new_group = IDGR == 0;
  const std::int64_t laid_out = temporary ? 0 : product;
  const auto too_large = [&] {
    ISTAT_ = -status73::kReferenceTooLarge;
    flag_line();
    p_.write("('     Maximum reference value exceeded. IDGR: ',A8,' NTAB:',I8,' ITAB:',3I8)", name_.view(), nref_,
             extent(1), extent(2), extent(3));
  };
  if (!tables::within_bound(rc_, product, new_group ? laid_out : 0)) {
    too_large();
    return;
  }

  std::array<std::int64_t, kEntryWords> old{};
  if (new_group) {
    // Tested before NCAT is raised, so a refusal leaves the catalogue unchanged.
    if (cat.NCAT + 1 > kCatalogueEntries) {
      ISTAT_ = -status73::kTooManyTables;
      p_.write("(' *** ERROR PTAB73, ERROR FLAG=',I6,' NGROUP:',I4)", ISTAT_, cat.NCAT + 1);
      p_.write("('     Too many pointer tables. IDGR: ',A8)", name_.view());
      return;
    }
    cat.NCAT += 1;
    cat.clear_entry(cat.NCAT);
    // IDGR is the index computed from the entry number, not the number itself; Entry and PHED73
    // take this index.
    IDGR = static_cast<std::int32_t>(catalogue_index(cat.NCAT));
    cat.name(IDGR) = name_.view();
    if (rc_.IPSW73 >= 3) {
      p_.write("('     Pointer table to be created. IDGR: ',A8,' IND:',I8)", name_.view(), IDGR);
      p_.write("('     NTAB:',I8,' NREF:',I8,' IREC:',I8,' ITAB:',3I8)", cat.NCAT, nref_, type_, extent(1), extent(2),
               extent(3));
    }
  } else {
    Entry e(rc_, IDGR);
    // Completion comes first because it fixes the extents and the file address that are compared
    // and saved below. A positive status from it, such as 7307, is not passed on.
    if (e[cw::NWALL] < 0 && e[cw::IATAB] != rc_.base_slot) {
      PTCL73(rc_, name_.view(), st);
      if (st < 0) {
        ISTAT_ = st;
        return;
      }
    }
    ISTAT_ = status73::kTableExists;
    if (rc_.IPSW73 >= 1) p_.write("(' Pointer table already exists. IDGR: ',A8)", name_.view());
    const std::array<std::int64_t, 3> highest{e[cw::NWTAB], e[cw::NWTAB2], e[cw::NWTAB3]};
    const std::array<std::int64_t, 3> extents{e[cw::NWALL], e[cw::NWALL2], e[cw::NWALL3]};
    bool reduce = false, same = true;
    for (std::size_t i = 1; i <= given; ++i) {
      // Only an extent below the highest reference in use would lose records. With extent 100 and
      // highest reference 40, asking for 30 is refused, while 60 is carried out. An unknown extent
      // does not count as a reduction.
      if (extent(i) > 0 && extent(i) < highest[i - 1]) reduce = true;
      if (extent(i) != extents[i - 1]) same = false;
    }
    if (reduce) {
      ISTAT_ = status73::kTableReduction;
      if (rc_.IPSW73 >= 0) {
        p_.write("('     WARNING PTAB73, IDGR: ',A8)", name_.view());
        p_.write("('     Attempt to reduce pointer table size is ignored.')");
      }
      return;
    }
    if (same) {
      if (rc_.IPSW73 >= 1) {
        p_.write("('     Pointer table already has requested size.',' IDGR: ',A8)", name_.view());
      }
      return;
    }
    if (!tables::within_bound(rc_, product, laid_out)) {
      too_large();
      return;
    }
    // Saved after any completion and before a make step overwrites the entry; copy_old finds the
    // old table only through this copy.
    old = e.saved();
  }

  Entry e(rc_, IDGR);
  bool made = false;
  // Type 1 is the exception among groups with unknown extents: its table goes into the base slot
  // instead of a slot of its own.
  if (temporary && type_ != 1) {
    made = make_temporary(e);
  } else if (temporary) {
    made = make_in_base_slot(e);
  } else {
    made = make_permanent(e, new_group);
  }
  if (!made) return;
  // Counted only once the table exists, so a failed attempt does not use up room in the bound. A
  // temporary table adds 0.
  tables::count_positions(rc_, laid_out);
  if (!new_group && !copy_old(e, old)) return;
  if (!platform::text_equal(name_.view(), kDirectoryGroup) && e[cw::IPDIR] > 0) {
    // Written last, after the pointers are in the new table. A table marked by a negative NWALL
    // has no header, so its directory word is 0 until PTCL73 fills it in.
    const std::array<std::int64_t, 1> w{e[cw::NWALL] < 0 ? 0 : e[cw::IPHED]};
    if (!tables::write_table(rc_, 0, rc_.output_number(), e[cw::IPDIR], w)) {
      library_error(-status73::kTableWrite, "('     Error writing to pointer table.')");
      return;
    }
  }
  if (rc_.IPSW73 >= 2) {
    p_.write("('     Pointer table created. IDGR: ',A8,' IND:',I8)", name_.view(), IDGR);
    p_.write("('     NREF:',I8,'ITAB:',3I8)", nref_, extent(1), extent(2), extent(3));
  }
}

}  // namespace

void tables::create_table(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREFMX,
                          std::int32_t ICODE, std::int32_t& ISTAT) {
  Creation(rc, NAME, IREFMX, ISTAT).run(ICODE);
}

}  // namespace feldok
