/*
 * Finds single records of a direct-access results file through the pointer table of their data
 * group, and counts a group's records. A read turns the references into a table position, takes
 * the record's address from that entry, and checks address, length and stored references before
 * the values are accepted. The text reader fetches its record through the same numeric read and
 * then unpacks the packed lines. The group's catalogue words carry the reading position between
 * calls: SFIR73 clears them, a read sets them. Counting leaves those words alone, but uses the
 * same chain-walk state as a read.
 */
#include "feldok/results/record_lookup.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/direct_records.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/sequential_records.hpp"
#include "frame/numbers.hpp"

namespace feldok {
namespace {

using direct::Group;
using direct::Name;

// Asked before the catalogue is searched, because the pointer tables used below belong to this
// file kind alone. SFIR73 answers another kind with a silent return and ISTAT 0; the other entry
// points report an error.
bool input_is_direct(ResultsContext& rc) { return seqrec::kind_of(seqrec::input_file(rc)) == seqrec::FileKind::Feldok; }

// With no input selected (IIN of 0 or less) the message gets an empty code, and rc.input() is not
// called.
std::string_view input_code(ResultsContext& rc) { return rc.IIN > 0 ? rc.input().code.view() : std::string_view(); }

// The entry of references r (1-based, as many as the group's NREF) in its pointer table; false when the
// position cannot be formed in 64 bits.
bool position_of(ResultsContext& rc, const Group& g, const std::array<std::int64_t, 3>& r, std::int64_t& pos) {
  // The last reference runs fastest in the table. GNRC73 depends on this: it forms the position of
  // the first entry of a row and reads the rest of the row as one consecutive run.
  return direct::table_position(g.w(rc, catword::IPTAB), g.w(rc, catword::NWALL2), g.w(rc, catword::NWALL3),
                                g.nref, r, pos);
}

constexpr std::string_view kGres73Error = "(' *** ERROR RETURN FROM GRES73, ERROR FLAG =',I6)";
constexpr std::string_view kGtxt73Error = "(' *** ERROR RETURN FROM GTXT73, ERROR FLAG =',I6)";

// GRES73 and its members: one body for both precisions.
template <class V>
void gres73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NIREF, std::span<V> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  // Two kinds of outcome share ISTAT. Errors are negated status codes, set through fail, which
  // prints them at any print level. Outcomes a caller may expect, such as a missing record, are
  // set without the negation and printed only when IPSW73 is at least 1.
  ISTAT = 0;
  PrintUnit p(rc.fs);
  auto fail = [&](std::int32_t status) {
    ISTAT = status;
    p.write(kGres73Error, ISTAT);
  };
  if (!input_is_direct(rc)) {
    p.write("('     Impossible file type for operation.',1X,A)", input_code(rc));
    fail(-status73::kImpossibleFileType);
    return;
  }
  const Name name(NAME);
  // A reference asked for beyond the end of IREF reads as 0, which the range test below turns
  // away, so a short list never leads to a read past the span.
  auto given = [&](std::int32_t k) -> std::int64_t {
    return k <= static_cast<std::int32_t>(IREF.size()) ? IREF[static_cast<std::size_t>(k - 1)] : 0;
  };
  if (rc.IPSW73 >= 4) {
    const std::int32_t shown = std::clamp(NIREF, 1, std::min<std::int32_t>(3, static_cast<std::int32_t>(IREF.size())));
    std::vector<std::int64_t> refs;
    for (std::int32_t k = 1; k <= shown; ++k) refs.push_back(given(k));
    p.write("('     GRES73, IDGR: ',A8,3I8)", name.view(), std::span<const std::int64_t>(refs));
  }
  Group g;
  direct::find_group(rc, name.view(), g);
  if (g.IDGR == 0) {
    ISTAT = status73::kTableNotEstablished;
    if (rc.IPSW73 >= 1) p.write("('     Pointer table does not exist, IDGR:',A8)", name.view());
    return;
  }
  // A wrong count is only reported and the call goes on with the group's own number. For a group
  // of two references, a third one passed is ignored, while passing just one leaves r = (x, 0, 0)
  // and ends as a reference outside the table.
  if (NIREF != g.nref && g.nref > 0) {
    p.write("('     Wrong number of Reference values.',' IDGR:',A8,' NIREF:',I4,' NREF:',I4)", name.view(), NIREF,
            g.nref);
  }
  // The group's own number of references is read; one not passed counts as 0, which no table holds.
  std::array<std::int64_t, 3> r{0, 0, 0};
  // A group without references is addressed by the running number of the record, taken from the
  // first value of IREF whatever NIREF says.
  if (g.nref == 0) {
    r[0] = given(1);
  } else {
    for (std::int32_t k = 1; k <= std::min(g.nref, 3); ++k) {
      r[static_cast<std::size_t>(k - 1)] = k <= NIREF ? given(k) : 0;
    }
  }
  // One-dimensional tables are bounded by NWTAB, the others by the NWALL words, of which the
  // second and third also enter the position. Each reference needs its own test: with NWALL2 = 10,
  // references (1, 11) would otherwise fall on the entry of (2, 1).
  bool inside = true;
  if (g.nref <= 1) {
    inside = r[0] >= 1 && r[0] <= g.w(rc, catword::NWTAB);
  } else {
    inside = r[0] >= 1 && r[0] <= g.w(rc, catword::NWALL) && r[1] >= 1 && r[1] <= g.w(rc, catword::NWALL2);
    if (g.nref == 3) inside = inside && r[2] >= 1 && r[2] <= g.w(rc, catword::NWALL3);
  }
  // At least one number is shown, so that a group without references still reports the record
  // number asked for.
  const std::int32_t nshown = std::clamp(g.nref, 1, 3);
  const auto shown_refs = std::span<const std::int64_t>(r.data(), static_cast<std::size_t>(nshown));
  if (!inside) {
    ISTAT = status73::kReferenceOutside;
    if (rc.IPSW73 >= 1) {
      p.write("('     Reference outside pointer table.',' IDGR:',A8,' NREF:',I4,' IREF:',3I8)", name.view(), g.nref,
              shown_refs);
    }
    return;
  }
  // The reading position moves as soon as the references are in range, before the table is read.
  // It therefore also stands on an entry that turns out to be empty, whereas a reference outside
  // the table leaves it where it was.
  g.w(rc, catword::IDSEQ) = r[0];
  if (g.nref >= 2) g.w(rc, catword::IDSEQ2) = r[1];
  if (g.nref >= 3) g.w(rc, catword::IDSEQ3) = r[2];
  std::int64_t pos = 0;
  std::array<std::int64_t, 1> entry{};
  if (!position_of(rc, g, r, pos) || !direct::read_entries(rc, g, pos, entry)) {
    p.write("('     Error reading from pointer table.')");
    fail(-status73::kTableRead);
    return;
  }
  // An entry of 0 or less marks a place in the table for which no record was written; this is an
  // ordinary outcome, not an error.
  if (entry[0] <= 0) {
    ISTAT = status73::kRecordNotEstablished;
    if (rc.IPSW73 >= 1) {
      p.write("('     Record does not exist.',' IDGR:',A8,' NREF:',I4,' IREF:',3I8)", name.view(), g.nref, shown_refs);
    }
    return;
  }
  const std::int64_t address = entry[0];
  auto destroyed = [&](std::int64_t nwg) {
    direct::record_report(rc, name.view(), address, nwg, g.nref, r);
  };
  auto read_error = [&]() {
    p.write("('     Error reading from results file.')");
    fail(-status73::kAddressableRead);
  };
  // The address is tested before anything is read from it. The report gets length 0 because the
  // record's length is not known yet.
  if (!direct::address_inside(rc, g, address)) {
    destroyed(0);
    fail(-status73::kRecordDestroyed);
    return;
  }
  if (g.type == 5) {
    std::int64_t next = 0;
    // The record comes straight from the table, so the group's chain walk starts again here.
    direct::count_link(rc, g, address, true);
    if (!direct::read_chain_word(rc, g, address, next)) {
      // A zero here keeps the link of an earlier record from staying in the catalogue when this
      // one could not be read.
      g.w(rc, catword::IPSEQ) = 0;
      read_error();
      return;
    }
    // The link to the next record of the chain is saved for the group. The status set from it
    // stands unless the record is cut to the buffer or a later check fails.
    g.w(rc, catword::IPSEQ) = next;
    ISTAT = next > 0 ? status73::kMoreRecords : status73::kLastRecord;
  }
  std::int32_t nwg = 0;
  const direct::Length l = direct::read_length(rc, g, address, nwg);
  if (l == direct::Length::ReadError) {
    read_error();
    return;
  }
  if (l == direct::Length::Destroyed) {
    NW = nwg;
    g.w(rc, catword::IPSEQ) = 0;
    destroyed(nwg);
    fail(-status73::kRecordDestroyed);
    return;
  }
  // The smaller of the two limits counts: MAXW = 100 with a Q of 60 values gives room for 60.
  const auto room = static_cast<std::int32_t>(std::min<std::int64_t>(MAXW, static_cast<std::int64_t>(Q.size())));
  NW = nwg;
  // A record that is too long is cut, not refused. With 80 values and room for 50, NW becomes 50
  // and the checks below go on with those; a negative MAXW gives NW = 0.
  if (nwg > room) {
    ISTAT = status73::kLongerThanBuffer;
    NW = std::max(room, 0);
  }
  if (!direct::read_values(rc, g, address, NW, Q)) {
    read_error();
    return;
  }
  // The references stored in the record must be those of its place in the table. A reference beyond the
  // record's own length is a mismatch; one beyond the values the caller has room for is not looked at.
  for (std::int32_t k = 1; k <= std::min(g.nref, 3); ++k) {
    // With a record of 80 values and room for 2, a reference stored at place 3 is passed over, as
    // it was not read. At place 90 it would lie outside the record itself, and the record counts
    // as destroyed.
    const std::int32_t at = direct::reference_place(g, k);
    bool same = at <= NW;
    if (at <= NW) {
      const double v = static_cast<double>(Q[static_cast<std::size_t>(at - 1)]);
      // The test for a finite value comes first because NaN or infinity has no integer to round
      // to. Damaged data then fails as a mismatch.
      same = std::isfinite(v) && frame::nint(v) == r[static_cast<std::size_t>(k - 1)];
    } else if (at <= nwg) {
      same = true;
    }
    if (!same) {
      destroyed(nwg);
      std::vector<double> head;
      for (std::int32_t i = 1; i <= std::min(NW, 6); ++i) head.push_back(static_cast<double>(Q[static_cast<std::size_t>(i - 1)]));
      p.write("('     RECORD:',1P,5E12.4)", std::span<const double>(head));
      // The link was saved before the references were compared, so it has to be withdrawn when the
      // record is rejected.
      g.w(rc, catword::IPSEQ) = 0;
      fail(-status73::kRecordDestroyed);
      return;
    }
  }
  direct::repair_texts(rc, name.view(), g, Q, NW);
  if (rc.IPSW73 >= 3) {
    // Places beyond NW print as 0, so the trace line has four numbers even for a shorter record.
    auto v = [&](std::int32_t k) { return k <= NW ? static_cast<double>(Q[static_cast<std::size_t>(k - 1)]) : 0.0; };
    p.write("(19X,A8,4E16.8)", name.view(), v(1), v(2), v(3), v(4));
  }
}

// A text of a text record at unit p of `units` (the record's first nw units) unpacked into `text`
// (blank first); the units it took, 0 when its count unit is damaged or it runs past the record.
std::int32_t unpack_at(std::span<std::int32_t> units, std::int32_t nw, std::int32_t p, std::span<char> text) {
  platform::blank_text(text);
  if (p < 1 || p > nw || p > static_cast<std::int32_t>(units.size())) return 0;
  const std::int32_t count = units[static_cast<std::size_t>(p - 1)];
  // The low eight bits give the text's length in units, the count unit included, hence at least 2.
  // A count of 5124 means 4 units (5124 = 20 * 256 + 4): starting at p = 6 it needs units 6 to 9
  // and is refused when nw is 8. A negative count leaves a remainder of 0 or less and is refused
  // too.
  const std::int32_t words = count % 256;
  if (words < 2 || static_cast<std::int64_t>(p) + words - 1 > nw) return 0;
  std::int64_t nchar = 0, nword = 0;
  TXPK02(text, nchar, units.subspan(static_cast<std::size_t>(p - 1), static_cast<std::size_t>(words)), nword, 2);
  return words;
}

}  // namespace

// Puts a group back before its first record. A nonzero ORDER is kept for the context before the
// group is looked up, so it holds even if the group has no table; ORDER = 0 leaves the present
// order unchanged.
void SFIR73(ResultsContext& rc, std::string_view NAME, std::int32_t ORDER, std::int32_t& ISTAT) {
  ISTAT = 0;
  if (!input_is_direct(rc)) return;
  if (ORDER != 0) rc.reading_order = ORDER;
  PrintUnit p(rc.fs);
  const Name name(NAME);
  Group g;
  direct::find_group(rc, name.view(), g);
  if (g.IDGR == 0) {
    ISTAT = status73::kTableNotEstablished;
    if (rc.IPSW73 >= 1) p.write("('     Pointer table does not exist, IDGR:',A8)", name.view());
    return;
  }
  if (ORDER != 0) g.w(rc, catword::IORDER) = ORDER;
  // An empty table ends the call at once, with the order already stored but the position words
  // untouched.
  if (g.w(rc, catword::NWTAB) == 0) {
    ISTAT = status73::kEndOfDataGroup;
    if (rc.IPSW73 >= 1) p.write("('     End of data group type. IDGR: ',A8)", name.view());
    return;
  }
  // References count from 1, so 0 stands before the first record; the cleared IPSEQ drops a chain
  // that was only partly followed.
  g.w(rc, catword::IDSEQ) = 0;
  g.w(rc, catword::IPSEQ) = 0;
  if (g.nref >= 2) g.w(rc, catword::IDSEQ2) = 0;
  if (g.nref >= 3) g.w(rc, catword::IDSEQ3) = 0;
}

void GRES73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  gres73(rc, NAME, NW, IREF, NIREF, Q, MAXW, ISTAT);
}

void GRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<float> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  gres73(rc, NAME, NW, IREF, NIREF, Q, MAXW, ISTAT);
}

void GRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NIREF, std::span<double> Q, std::int32_t MAXW, std::int32_t& ISTAT) {
  // The instantiation for double buffers; range tests, statuses and catalogue updates are those of
  // the float versions.
  gres73(rc, NAME, NW, IREF, NIREF, Q, MAXW, ISTAT);
}

void GTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREF, std::int32_t NIREF,
            std::span<char> HEAD, std::int32_t& NHEAD, std::int32_t MAXLIN, std::span<char> LINES, std::size_t L2,
            std::int32_t& NLIN, std::int32_t& ISTAT) {
  ISTAT = 0;
  PrintUnit p(rc.fs);
  auto fail = [&](std::int32_t status) {
    ISTAT = status;
    p.write(kGtxt73Error, ISTAT);
  };
  if (!input_is_direct(rc)) {
    NHEAD = NLIN = 0;
    p.write("('     Impossible file type for operation.',1X,A)", input_code(rc));
    fail(-status73::kImpossibleFileType);
    return;
  }
  const Name name(NAME);
  if (rc.IPSW73 >= 4) {
    p.write("('     GTXT73, IDGR: ',A8,3I8)", name.view(), IREF.first(std::min<std::size_t>(IREF.size(), 2)));
  }
  // This bounds the text record: units past 1024 are not read, and a text reaching beyond them is
  // refused by unpack_at as running past nw.
  std::array<float, 1024> buffer{};
  std::int32_t nw = 0, st = 0;
  GRES73(rc, name.view(), nw, IREF, NIREF, buffer, 1024, st);
  if (st < 0) {
    NHEAD = NLIN = 0;
    fail(st);
    return;
  }
  if (st > 0) {
    NHEAD = NLIN = 0;
    ISTAT = st;
    // These three outcomes mean that no record was read, and GRES73 has already printed its
    // message. With other positive statuses the buffer holds a record and decoding continues.
    if (st == status73::kReferenceOutside || st == status73::kRecordNotEstablished ||
        st == status73::kTableNotEstablished) {
      return;
    }
  }
  Group g;
  // GRES73 keeps its group to itself, so the group is looked up again for its type and number of
  // references.
  ISTAT = direct::find_group(rc, name.view(), g);
  if (g.IDGR == 0) {
    ISTAT = status73::kTableNotEstablished;
    if (rc.IPSW73 >= 1) p.write("('     Pointer table does not exist, IDGR:',A8)", name.view());
    return;
  }
  // Only type 4 is decoded as text. GRES73 has already read the record by now, so the group's
  // position has moved even when the type is refused.
  if (g.type != 4) {
    NHEAD = NLIN = 0;
    p.write("('     Impossible data group type.')");
    fail(-status73::kEndOfResultFile);
    return;
  }
  std::array<std::int32_t, 1024> units{};
  // The buffer is used in two ways: the packed texts need its units as integer words, while the
  // counts at the head of the record are numbers and are rounded from the float values by count.
  for (std::size_t k = 0; k < units.size(); ++k) units[k] = seqrec::float_to_word(buffer[k]);
  auto count = [&](std::int32_t k) {
    // A count that lies beyond the record reads as 0, so a very short record yields no lines.
    const double v = k <= nw ? static_cast<double>(buffer[static_cast<std::size_t>(k - 1)]) : 0.0;
    return seqrec::nint_or_zero(v);
  };
  // The caller's lines: MAXLIN of L2 characters, as many as LINES holds.
  const std::int32_t room_lines = L2 == 0 ? 0
                                          : static_cast<std::int32_t>(std::min<std::size_t>(
                                                static_cast<std::size_t>(std::max(MAXLIN, 0)), LINES.size() / L2));
  auto line = [&](std::int32_t j) { return LINES.subspan(static_cast<std::size_t>(j - 1) * L2, L2); };
  // The unit where the next text starts. Headings and lines advance it in turn, and decode_error
  // prints it as the place of the failure.
  std::int32_t ipb = 0;
  auto decode_error = [&](std::string_view filling, std::int32_t iline, std::string_view text) {
    p.write("('     Error decoding Text record, IDGR:',A8)", name.view());
    p.write("('     IPB',I12,' NWR',I12,' TNAME',1X,A)", ipb, nw, filling);
    p.write("('     ILINE',I12,1X,A)", iline, text);
    fail(-status73::kReferenceTooLarge);
  };
  auto trace = [&](std::span<const char> t) {
    if (rc.IPSW73 >= 3) p.write("(A72)", std::string_view(t.data(), t.size()));
  };
  // Lines 1 .. n of the caller's, `len` characters of each filled, unpacked from unit ipb on; false after
  // a decoding error.
  auto unpack_lines = [&](std::int32_t n, std::size_t len) {
    for (std::int32_t j = 1; j <= n; ++j) {
      std::span<char> out = line(j);
      // The whole line is blanked here, since unpack_at clears only the first len characters and
      // the rest would keep the caller's old text.
      platform::blank_text(out);
      const std::int32_t used = unpack_at(units, nw, ipb, out.first(len));
      if (used == 0) {
        decode_error("LINES", j, std::string_view(out.data(), out.size()));
        return false;
      }
      trace(out);
      ipb += used;
      NLIN = j;
    }
    return true;
  };
  NHEAD = 0;
  NLIN = 0;
  if (g.nref == 0) {
    // Without references, units 4 and 5 hold the number of lines and their length, and the texts
    // start at unit 6. For 12 lines of 80 characters and a caller with 10 lines of 72, ten lines
    // cut to 72 characters are returned.
    const std::int32_t n = std::max(count(4), 0);
    const std::int32_t c = std::max(count(5), 0);
    const std::int32_t lines = std::min(n, room_lines);
    const std::size_t take = std::min<std::size_t>(static_cast<std::size_t>(c), L2);
    if (static_cast<std::size_t>(c) > L2 || n > MAXLIN) {
      if (rc.IPSW73 >= 3) p.write("('     Data group longer than buffer.')");
    }
    ipb = 6;
    if (!unpack_lines(lines, take)) return;
  } else {
    // With references, number and length share one value as 100 * number + length. In unit 3, 172
    // means one heading of 72 characters; in unit 4, 1080 means ten lines of 80. The texts start
    // at unit 5.
    const std::int32_t a = std::max(count(3), 0);
    const std::int32_t b = std::max(count(4), 0);
    const std::int32_t heads = a / 100;
    const std::int32_t lines = b / 100;
    NHEAD = std::min(heads, 1);
    const std::int32_t nlin = std::min(lines, room_lines);
    const std::size_t head_len = std::min<std::size_t>(static_cast<std::size_t>(a % 100), HEAD.size());
    const std::size_t line_len = std::min<std::size_t>(static_cast<std::size_t>(b % 100), L2);
    if (heads > 1 || static_cast<std::size_t>(a % 100) > HEAD.size() || lines > MAXLIN ||
        static_cast<std::size_t>(b % 100) > L2) {
      if (rc.IPSW73 >= 3) p.write("('     Data group longer than buffer.')");
    }
    ipb = 5;
    std::array<char, 80> skipped{};
    // How many units a heading takes is found by unpacking it, so all of them are walked through
    // to bring ipb to the first line. A damaged number of headings cannot keep the loop going:
    // each text takes at least two units, and past nw unpack_at returns 0.
    for (std::int32_t h = 1; h <= heads; ++h) {
      platform::blank_text(HEAD);
      const std::span<char> into = h == 1 ? HEAD.first(head_len) : std::span<char>(skipped);
      const std::int32_t used = unpack_at(units, nw, ipb, into);
      if (used == 0) {
        NHEAD = 0;
        decode_error("HEAD", h, std::string_view(into.data(), into.size()));
        return;
      }
      if (h == 1) trace(HEAD);
      ipb += used;
    }
    // Clears the first line even when the record has none, so no text of an earlier call remains
    // there.
    if (room_lines > 0) platform::blank_text(line(1));
    if (!unpack_lines(nlin, line_len)) return;
  }
  if (rc.fs.IERR < 0) {
    p.write("('     Error reading from results file.')");
    fail(-status73::kAddressableRead);
  }
}

// Returns the extents of a group's table in EXT and the number of its records in NREC. The
// catalogue words are only read, so the reading position of the group stays; the chain walk of a
// type-5 group is restarted.
void GNRC73(ResultsContext& rc, std::string_view NAME, std::int32_t& NREC, std::span<std::int32_t> EXT,
            std::int32_t& NREF, std::int32_t& ISTAT) {
  ISTAT = 0;
  PrintUnit p(rc.fs);
  auto ext = [&](std::int32_t k, std::int64_t v) {
    // Extents the caller has no room for are dropped, and one that does not fit 32 bits is held at
    // the limit: 3000000000 is returned as 2147483647.
    if (k >= 1 && k <= static_cast<std::int32_t>(EXT.size())) {
      EXT[static_cast<std::size_t>(k - 1)] = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
    }
  };
  if (!input_is_direct(rc)) {
    NREC = 0;
    ISTAT = -status73::kImpossibleFileType;
    p.write("(' *** ERROR GNRC73, FLAG=',I6,' Impossible file type for operation.')", ISTAT);
    return;
  }
  const Name name(NAME);
  Group g;
  const std::int32_t st = direct::find_group(rc, name.view(), g);
  // Set before the table is tested, so the caller learns the number of references even when the
  // group has no records.
  NREF = g.nref;
  if (g.IDGR == 0) {
    NREC = 0;
    if (st == status73::kUnknownGroup) {
      ISTAT = st;
      if (rc.IPSW73 >= 1) p.write("(' Unknown data group type ',A8)", name.view());
      ext(1, 0);
      return;
    }
    ISTAT = status73::kTableNotEstablished;
    if (rc.IPSW73 >= 1) p.write("(' No records of type ',A8)", name.view());
    for (std::int32_t k = 1; k <= g.nref; ++k) ext(k, 0);
    return;
  }
  auto w = [&](std::int32_t word) { return g.w(rc, word); };
  std::int64_t nrec = 0;
  bool table_error = false;
  bool chain_error = false;
  std::int64_t bad_address = 0;
  std::array<std::int64_t, 3> at_refs{0, 0, 0};
  std::array<std::int64_t, direct::kRun> run{};
  // Counts the established records of `n` entries from position `pos` on, in runs of at most 300, each
  // type-5 entry with the further records of its chain.
  auto count_run = [&](std::int64_t pos, std::int64_t n) {
    for (std::int64_t done = 0; done < n && !table_error && !chain_error;) {
      // A row of 700 entries is read as 300, 300 and 100, which keeps the buffer at a fixed size.
      const std::int64_t m = std::min<std::int64_t>(direct::kRun, n - done);
      const auto chunk = std::span<std::int64_t>(run.data(), static_cast<std::size_t>(m));
      std::int64_t first = 0;
      if (!direct::index_of(1, pos, done, first) || !direct::read_entries(rc, g, first, chunk)) {
        table_error = true;
        return;
      }
      for (const std::int64_t e : chunk) {
        if (e <= 0) continue;
        ++nrec;
        if (g.type != 5) continue;
        // The entry itself is already counted, so a chain with two further records adds 3 in all.
        // Each address is checked before its link is read, and count_link refuses a link that
        // closes a circle, without which this loop might not end.
        std::int64_t address = e;
        direct::count_link(rc, g, address, true);
        for (;;) {
          std::int64_t next = 0;
          if (!direct::address_inside(rc, g, address)) {
            chain_error = true;
            bad_address = address;
            return;
          }
          if (!direct::read_chain_word(rc, g, address, next)) {
            table_error = true;
            return;
          }
          if (next <= 0) break;
          if (!direct::count_link(rc, g, next, false)) {
            chain_error = true;
            bad_address = next;
            return;
          }
          ++nrec;
          address = next;
        }
      }
      done += m;
    }
  };
  const std::int64_t iptab = w(catword::IPTAB);
  if (g.nref == 0) {
    ext(1, w(catword::NWTAB));
    // Without references the number of entries is taken as the number of records and the table is
    // not read.
    nrec = w(catword::NWTAB);
  } else if (g.nref == 1) {
    ext(1, w(catword::NWTAB));
    // The first entry lies one place after IPTAB; a negative extent counts as an empty table.
    count_run(iptab + 1, std::max<std::int64_t>(w(catword::NWTAB), 0));
  } else if (g.nref == 2) {
    ext(1, w(catword::NWTAB));
    ext(2, w(catword::NWTAB2));
    if (w(catword::NWTAB) > 0 && w(catword::NWTAB2) > 0 && w(catword::NWALL) > 0 && w(catword::NWALL2) > 0) {
      // A run must stay inside its row of NWALL2 entries, or it would count entries of the next
      // row as well. With NWTAB = 3, NWTAB2 = 5 and NWALL2 = 10, three runs of 5 entries are read,
      // their starts 10 apart.
      const std::int64_t columns = std::min(w(catword::NWTAB2), w(catword::NWALL2));
      for (std::int64_t r1 = 1; r1 <= w(catword::NWTAB) && !table_error && !chain_error; ++r1) {
        std::int64_t pos = 0;
        if (!position_of(rc, g, {r1, 1, 1}, pos)) {
          table_error = true;
          break;
        }
        // Kept for the report of a damaged chain. Only the row is known there, so the last
        // reference is shown as 0.
        at_refs = {r1, 0, 0};
        count_run(pos, columns);
      }
    }
  } else {
    ext(1, w(catword::NWTAB));
    ext(2, w(catword::NWTAB2));
    ext(3, w(catword::NWTAB3));
    if (w(catword::NWTAB) > 0 && w(catword::NWTAB2) > 0 && w(catword::NWTAB3) > 0 && w(catword::NWALL) > 0 &&
        w(catword::NWALL2) > 0 && w(catword::NWALL3) > 0) {
      const std::int64_t rows2 = std::min(w(catword::NWTAB2), w(catword::NWALL2));
      const std::int64_t columns = std::min(w(catword::NWTAB3), w(catword::NWALL3));
      // The same scheme one level deeper: each pair of first and second reference gives a run
      // along the third. The break leaves only the inner loop; the flag in the outer condition
      // ends the rest.
      for (std::int64_t r1 = 1; r1 <= w(catword::NWTAB) && !table_error && !chain_error; ++r1) {
        for (std::int64_t r2 = 1; r2 <= rows2 && !table_error && !chain_error; ++r2) {
          std::int64_t pos = 0;
          if (!position_of(rc, g, {r1, r2, 1}, pos)) {
            table_error = true;
            break;
          }
          at_refs = {r1, r2, 0};
          count_run(pos, columns);
        }
      }
    }
  }
  // Set before the errors are looked at, so after a failure NREC holds the records counted up to
  // that point.
  NREC = static_cast<std::int32_t>(std::clamp<std::int64_t>(nrec, 0, INT32_MAX));
  if (chain_error) {
    direct::record_report(rc, name.view(), bad_address, 0, g.nref, at_refs);
    ISTAT = -status73::kRecordDestroyed;
    p.write("(' *** ERROR GNRC73, FLAG=',I6)", ISTAT);
    return;
  }
  if (table_error) {
    ISTAT = -status73::kTableRead;
    p.write("(' *** ERROR GNRC73, FLAG=',I6,'     Error reading pointer table.')", ISTAT);
    return;
  }
  if (rc.IPSW73 >= 4) {
    std::vector<std::int64_t> e;
    for (std::int32_t k = 1; k <= std::max(g.nref, 1) && k <= static_cast<std::int32_t>(EXT.size()); ++k) {
      e.push_back(EXT[static_cast<std::size_t>(k - 1)]);
    }
    p.write("('     GNRC73, IDGR: ',A8,' NREC:',I8,' IREF:',3I8)", name.view(), NREC, std::span<const std::int64_t>(e));
  }
}

}  // namespace feldok
