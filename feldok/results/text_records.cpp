/*
 * Turns one text record into a short numeric head followed by its texts and puts it on the output
 * file. PTXT73 looks at the kind of that file first: a direct-access file goes to direct_text,
 * while the two sequential kinds are handled in its own body. Name groups that are not written as
 * formatted lines are gathered in one vector of floats through pack and handed to PRES73, which
 * then sets ISTAT; the other sequential records are written piece by piece, and the first failed
 * write ends the record. Errors found here leave through fail, apart from a table that could not
 * be made.
 */
#include "feldok/results/text_records.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/sequential_records.hpp"

namespace feldok {
namespace {

using seqrec::Name;

constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM PTXT73, ERROR FLAG =',I6)";

// ISTAT is stored before anything is printed, because the closing line prints it. The line with
// the I/O status appears for the two write-failure codes alone, so callers with another status
// pass 0 for ios and it is not shown.
void fail(ResultsContext& rc, std::int32_t status, std::string_view line, std::int32_t ios, std::int32_t& ISTAT) {
  ISTAT = status;
  PrintUnit p(rc.fs);
  p.write(line);
  if (status == seqrec::kWriteFormatted || status == seqrec::kWriteUnformatted) p.write("('     Status',I6)", ios);
  p.write(kErrorLine, ISTAT);
}

// Appends the first k characters of a text, packed, to the values.
void pack(std::vector<float>& values, std::string_view text, std::size_t k) {
  // Cutting and then padding to k gives every text of a group the same number of characters,
  // whatever its own length: with k = 8, "PILE" is packed as those four letters and four blanks.
  std::string t(text.substr(0, std::min(k, text.size())));
  t.resize(k, ' ');
  std::array<std::int32_t, 24> unit{};
  // The counters are fresh for each text, so nothing carries over from one text to the next.
  std::int64_t nchar = 0, nword = 0;
  TXPK02(std::span<char>(t.data(), t.size()), nchar, unit, nword, 1);
  for (std::int64_t i = 0; i < nword; ++i) values.push_back(seqrec::word_to_float(unit[static_cast<std::size_t>(i)]));
}

// An index at or past the end gives an empty view, so an NLIN above the number of lines supplied
// yields blank texts: NLIN 3 with two lines packs the third as blanks. A negative index is not
// caught; the callers count from 0.
std::string_view line_of(std::span<const std::string_view> TLINES, std::int32_t i) {
  return i < static_cast<std::int32_t>(TLINES.size()) ? TLINES[static_cast<std::size_t>(i)] : std::string_view();
}


// The length of a text without trailing blanks and NULs.
std::size_t trimmed_length(std::string_view t) {
  std::size_t n = t.size();
  while (n > 0 && (t[n - 1] == ' ' || t[n - 1] == '\0')) --n;
  return n;
}

// The text record on a direct-access file: its values built with the texts packed, written by PRES73.
// A name without a group here becomes a name group of a temporary table; the work array grows with the
// record, so that no text is cut.
void direct_text(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t, 2> IREF,
                 std::int32_t NIREF, std::string_view TNAME, std::int32_t NTNAME,
                 std::span<const std::string_view> TLINES, std::int32_t NLIN, std::int32_t& ISTAT) {
  std::int32_t idgr = 0, nref = 0, type = 0, st = 0;
  PDGR73(rc, NAME, idgr, nref, type, st);
  // Two cases need a table first: a name that is unknown, and a known type-4 group that is not yet
  // established. The second keeps its own reference count in the code, so nref 0 gives 40 and nref
  // 1 gives 41.
  if (st == seqrec::kUnknownGroup || (st == seqrec::kNotEstablished && type == 4)) {
    const std::array<std::int32_t, 2> extents{-1, 0};
    std::int32_t made = 0;
    PTAB73(rc, NAME, extents, st == seqrec::kUnknownGroup ? 41 : 40 + nref, made);
    if (made < 0) {
      // The table's own lines are printed by its creation.
      ISTAT = made;
      PrintUnit(rc.fs).write(kErrorLine, ISTAT);
      return;
    }
    // The look-up is repeated because nref and type still hold the answer from before the table
    // existed, and the choice of layout below depends on them.
    PDGR73(rc, NAME, idgr, nref, type, st);
  }
  if (type != 4) {
    fail(rc, -seqrec::kEndOfResults, "('     Impossible data group type.')", 0, ISTAT);
    return;
  }
  // ISTAT keeps the 0 that PTXT73 set, so the caller sees a success although no record was
  // written.
  if (nref > 1) return;
  PrintUnit p(rc.fs);
  const std::size_t length = TLINES.empty() ? 0 : TLINES[0].size();
  const std::int32_t nlin = std::max(NLIN, 0);
  std::vector<float> values;
  values.reserve(1024);
  if (nref == 0) {
    // The leading 0 only keeps the place of the word count, which is known once the texts are
    // packed. Three lines of 80 characters with NIREF 2 give the head 0, IREF[0], IREF[1], 3, 80;
    // with NIREF 1 the third value is 0.
    values = {0.0f, static_cast<float>(IREF[0]), NIREF == 1 ? 0.0f : static_cast<float>(IREF[1]),
              static_cast<float>(nlin), static_cast<float>(length)};
    for (std::int32_t i = 0; i < nlin; ++i) {
      pack(values, line_of(TLINES, i), length);
      if (rc.IPSW73 >= 2) p.write(seqrec::kLine72, line_of(TLINES, i));
    }
  } else {
    // The lower bound of 8 is applied before the declared length, so the latter wins. "PILE" in a
    // field of 16 has trimmed length 4 and gives 8; in a field of 6 it gives 6, and a trimmed
    // length of 70 gives 64.
    const std::size_t k1 = std::min<std::size_t>({std::clamp<std::size_t>(trimmed_length(TNAME), 8, 64), TNAME.size()});
    const std::size_t k2 = std::min<std::size_t>(length, 64);
    const std::int32_t ntname = std::max(NTNAME, 0);
    // Count and text length share one value as 100 * count + length; the length is at most 64, so
    // the two cannot run into each other. Two names of 8 characters give 208, and three lines
    // declared at 72 give 364. A count of zero stores plain 0 rather than a bare length. The
    // product is taken in 64 bits so that a large count does not overflow.
    values = {0.0f, static_cast<float>(IREF[0]),
              ntname == 0 ? 0.0f : static_cast<float>(100 * static_cast<std::int64_t>(ntname) + static_cast<std::int64_t>(k1)),
              nlin == 0 ? 0.0f : static_cast<float>(100 * static_cast<std::int64_t>(nlin) + static_cast<std::int64_t>(k2))};
    for (std::int32_t i = 0; i < ntname; ++i) {
      // There is a single TNAME, so a count above one packs the same text again.
      pack(values, TNAME, k1);
      if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, TNAME.substr(0, k1));
    }
    for (std::int32_t i = 0; i < nlin; ++i) {
      pack(values, line_of(TLINES, i), k2);
      if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, line_of(TLINES, i).substr(0, std::min(k2, line_of(TLINES, i).size())));
    }
  }
  // The count includes its own word: a code-40 record without lines has the value 5.
  values[0] = static_cast<float>(values.size());
  std::int32_t ndim = static_cast<std::int32_t>(std::max<std::size_t>(values.size(), 1024));
  PRES73(rc, NAME, static_cast<std::int32_t>(values.size()), values, ndim, ISTAT);
}
}  // namespace

void PTXT73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t, 2> IREF, std::int32_t NIREF,
            std::string_view TNAME, std::int32_t NTNAME, std::span<const std::string_view> TLINES,
            std::int32_t NLIN, std::int32_t& ISTAT) {
  ISTAT = 0;
  LogicalFile* out = seqrec::output_file(rc);
  const seqrec::FileKind kind = seqrec::kind_of(out);
  if (kind == seqrec::FileKind::Feldok) {
    direct_text(rc, NAME, IREF, NIREF, TNAME, NTNAME, TLINES, NLIN, ISTAT);
    return;
  }
  if (kind != seqrec::FileKind::Formatted && kind != seqrec::FileKind::Unformatted) {
    fail(rc, seqrec::kImpossibleType, "('     Impossible file type.')", 0, ISTAT);
    return;
  }
  const bool formatted = kind == seqrec::FileKind::Formatted;
  std::int32_t nref = 0, type = 0;
  // An unknown name is taken as a name group with one reference. Unlike direct_text, this path
  // makes no table for it.
  if (seqrec::look_up(rc, NAME, nref, type) == seqrec::kUnknownGroup) {
    type = 4;
    nref = 1;
  }
  if (type != 4) {
    fail(rc, -seqrec::kEndOfResults, "('     Impossible data group type.')", 0, ISTAT);
    return;
  }
  if (nref > 1) return;
  PrintUnit p(rc.fs);
  platform::IoContext& io = rc.fs.fc.io;
  const std::int32_t unit = seqrec::unit_of(out->number);
  const Name name(NAME);
  const std::size_t length = TLINES.empty() ? 0 : TLINES[0].size();
  const std::int32_t nlin = std::max(NLIN, 0);
  const std::string_view first = seqrec::first_layout(out->width());
  const bool dbl = seqrec::wide(out->width());
  const std::int32_t bad_write = formatted ? seqrec::kWriteFormatted : seqrec::kWriteUnformatted;
  const std::string_view bad_line = formatted ? "('     Error writing to formatted results file.')"
                                              : "('     Error writing to unformatted results file.')";
  seqrec::LineOut lines(io, unit);
  if (nref == 0) {
    // This head has no word count in front: the group name and four values form the first record,
    // and the lines follow as records of their own.
    const std::array<float, 4> head{static_cast<float>(IREF[0]), NIREF == 1 ? 0.0f : static_cast<float>(IREF[1]),
                                    static_cast<float>(nlin), static_cast<float>(length)};
    std::int32_t ios = 0;
    if (formatted) {
      ios = lines.values<float>(first, name.view(), std::span<const float>(head));
    } else {
      if (rc.IPSW73 >= 2) p.write("('     PTXT73, IDGR: ',A8)", name.view());
      if (rc.IPSW73 >= 3) p.write(seqrec::kFirst16, name.view(), std::span<const float>(head));
      ios = seqrec::write_values<float>(io, unit, &name, std::span<const float>(head), dbl);
    }
    if (ios != 0) {
      fail(rc, bad_write, bad_line, ios, ISTAT);
      return;
    }
    // The lines are read back as 72 characters each.
    for (std::int32_t i = 0; i < nlin; ++i) {
      // Each line is cut or padded to 72, while the head keeps the declared length: a line of 80
      // characters loses its last 8, yet the head says 80.
      std::string text(line_of(TLINES, i).substr(0, 72));
      text.resize(72, ' ');
      if (formatted) {
        ios = lines.text(seqrec::kLine72, text);
      } else {
        if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, text);
        ios = seqrec::write_text_record(io, unit, text, 72);
      }
      if (ios != 0) {
        fail(rc, bad_write, bad_line, ios, ISTAT);
        return;
      }
    }
    return;
  }
  // K1 is the declared length here, with no trimming and no lower bound, so "PILE" in a field of
  // 16 counts as 16 characters, where direct_text takes 8.
  const std::int32_t k1 = static_cast<std::int32_t>(std::min<std::size_t>(TNAME.size(), 64));
  const std::int32_t k2 = static_cast<std::int32_t>(std::min<std::size_t>(length, 64));
  const std::int32_t ntname = std::max(NTNAME, 0);
  const float v3 = ntname == 0 ? 0.0f : static_cast<float>(100 * static_cast<std::int64_t>(ntname) + k1);
  const float v4 = nlin == 0 ? 0.0f : static_cast<float>(100 * static_cast<std::int64_t>(nlin) + k2);
  if (formatted) {
    // The first value is 4, the size of this head alone, since the texts follow as lines; the
    // unformatted form below puts the full word count there instead.
    const std::array<float, 4> head{4.0f, static_cast<float>(IREF[0]), v3, v4};
    std::int32_t ios = lines.values<float>(first, name.view(), std::span<const float>(head));
    for (std::int32_t i = 0; ios == 0 && i < ntname + nlin; ++i) {
      const bool is_name = i < ntname;
      std::string text(is_name ? TNAME.substr(0, static_cast<std::size_t>(k1))
                               : line_of(TLINES, i - ntname).substr(0, static_cast<std::size_t>(k2)));
      text.resize(static_cast<std::size_t>(is_name ? k1 : k2), ' ');
      ios = lines.text(seqrec::kNameLine, text);
      if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, text);
    }
    if (ios != 0) fail(rc, bad_write, bad_line, ios, ISTAT);
    return;
  }
  // The unformatted name group is built whole in memory like the direct-access one, with the count
  // filled in last, and PRES73 does the writing and sets the status.
  std::vector<float> values{0.0f, static_cast<float>(IREF[0]), v3, v4};
  for (std::int32_t i = 0; i < ntname; ++i) {
    pack(values, TNAME, static_cast<std::size_t>(k1));
    if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, TNAME.substr(0, static_cast<std::size_t>(k1)));
  }
  for (std::int32_t i = 0; i < nlin; ++i) {
    pack(values, line_of(TLINES, i), static_cast<std::size_t>(k2));
    if (rc.IPSW73 >= 2) p.write(seqrec::kNameLine, line_of(TLINES, i).substr(0, static_cast<std::size_t>(k2)));
  }
  values[0] = static_cast<float>(values.size());
  std::int32_t ndim = static_cast<std::int32_t>(values.size());
  PRES73(rc, NAME, ndim, values, ndim, ISTAT);
}

}  // namespace feldok
