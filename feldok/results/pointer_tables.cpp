/*
 * Takes a request to set up the pointer table of a data group and turns it into the form the
 * selected output file can hold. PTAB73 looks at the kind of the file: a direct-access file gets a
 * real table through tables::create_table, a sequential one gets a record written by declare. For
 * a double-precision group declare also changes the number width of the LogicalFile, so the order
 * of declarations and data on a file matters. A write that fails ends in write_failed, which sets
 * the status and prints the lines.
 */
#include "feldok/results/pointer_tables.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "feldok/results/sequential_records.hpp"
#include "feldok/results/table_words.hpp"

namespace feldok {
namespace {

using seqrec::Name;

// The value 24.16 that marks the width of a double-precision group, as the single-precision constant it is.
constexpr float kWidthMark24 = 24.16f;

void write_failed(ResultsContext& rc, bool formatted, std::int32_t ios, std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  ISTAT = formatted ? seqrec::kWriteFormatted : seqrec::kWriteUnformatted;
  p.write(formatted ? "('     Error writing to formatted results file.')"
                    : "('     Error writing to unformatted results file.')");
  p.write("('     Status',I6)", ios);
  p.write("(' *** ERROR RETURN FROM PTAB73, ERROR FLAG =',I6)", ISTAT);
}

// The declaration on a sequential output, then "FORMAT24" for a double-precision group.
void declare(ResultsContext& rc, LogicalFile& out, bool formatted, std::string_view NAME,
             std::span<const std::int32_t> IREFMX, std::int32_t ICODE, std::int32_t& ISTAT) {
  // A negative code gives precision 1 and NREF 0 here, since the division and the remainder are
  // both at most 0 and are raised by max and clamp; the short form below works out its own count.
  // Code 203 gives p 2 and nref 3.
  const std::int32_t p = std::max(ICODE / 100, 1);
  const std::int32_t nref = std::clamp(ICODE % 10, 0, 3);
  auto extent = [&](std::int32_t i) {
    return i < static_cast<std::int32_t>(IREFMX.size()) ? IREFMX[static_cast<std::size_t>(i)] : 0;
  };
  if (!(formatted && p == 1 && DGRTAB.find(NAME) != 0)) {
    std::array<float, 6> v{};
    std::int32_t nv = 0;
    if (ICODE < 0) {
      // A negative code writes the short form: NREF = -value 1 - 1, the extents from value 2 on.
      const std::int32_t n = std::min(-(ICODE % 10), 2);
      // Code -2 gives n 2 and a first value of -3, from which a reader gets NREF 3 - 1 = 2 back.
      // The fourth value stays 0 and only fills the first line.
      v[0] = static_cast<float>(-1 - n);
      v[1] = static_cast<float>(extent(0));
      v[2] = static_cast<float>(extent(1));
      nv = 4;
    } else {
      // The first value is minus the number of values. Code 203 with three extents gives nv 6 and
      // the values -6, 203, the three extents and the width mark; code 1 gives 3 raised to 4, with
      // a zero at the end. Six is the most that can occur, which is the size of v.
      nv = std::max(4, nref + (p == 2 ? 3 : 2));
      v[0] = static_cast<float>(-nv);
      v[1] = static_cast<float>(p == 2 ? ICODE : ICODE % 100);
      for (std::int32_t i = 0; i < nref; ++i) v[static_cast<std::size_t>(2 + i)] = static_cast<float>(extent(i));
      if (p == 2) v[static_cast<std::size_t>(nref + 2)] = kWidthMark24;
    }
    const Name name(NAME);
    platform::IoContext& io = rc.fs.fc.io;
    const std::int32_t unit = seqrec::unit_of(out.number);
    const std::span<const float> head(v.data(), 4);
    const std::span<const float> rest(v.data() + 4, static_cast<std::size_t>(nv - 4));
    std::int32_t ios = 0;
    if (formatted) {
      seqrec::LineOut lines(io, unit);
      ios = lines.values<float>(seqrec::first_layout(out.width()), name.view(), head);
      if (ios == 0 && nv > 4) ios = lines.values<float>(seqrec::kCont16, {}, rest);
    } else {
      ios = seqrec::write_values<float>(io, unit, &name, head, seqrec::wide(out.width()));
      if (ios == 0 && nv > 4) ios = seqrec::write_values<float>(io, unit, nullptr, rest, false);
    }
    if (ios != 0) {
      write_failed(rc, formatted, ios, ISTAT);
      return;
    }
    if (p == 2) {
      const Name format24("FORMAT24");
      if (formatted) {
        const std::array<float, 2> mark{2.0f, kWidthMark24};
        ios = seqrec::LineOut(io, unit).values<float>(seqrec::kFormat24Line, format24.view(),
                                                       std::span<const float>(mark));
      } else {
        const std::array<float, 4> mark{2.0f, kWidthMark24, 0.0f, 0.0f};
        ios = seqrec::write_values<float>(io, unit, &format24, std::span<const float>(mark),
                                          seqrec::wide(out.width()));
      }
      if (ios != 0) {
        write_failed(rc, formatted, ios, ISTAT);
        return;
      }
      // The width changes only after both records are written, because they are laid out at the
      // old width. A failed write returns earlier and leaves the width as it was.
      out.number_width = kWidth24;
    }
  }
  if (rc.IPSW73 >= 2) {
    PrintUnit(rc.fs).write("('     Pointer table information stored. IDGR: ',A8,4I8)", Name(NAME).view(), ICODE,
                           extent(0), extent(1), extent(2));
  }
}

}  // namespace

void PTAB73(ResultsContext& rc, std::string_view NAME, std::span<const std::int32_t> IREFMX, std::int32_t ICODE,
            std::int32_t& ISTAT) {
  LogicalFile* out = seqrec::output_file(rc);
  switch (seqrec::kind_of(out)) {
    case seqrec::FileKind::Formatted:
      declare(rc, *out, true, NAME, IREFMX, ICODE, ISTAT);
      return;
    case seqrec::FileKind::Unformatted:
      declare(rc, *out, false, NAME, IREFMX, ICODE, ISTAT);
      return;
    case seqrec::FileKind::Feldok:
      tables::create_table(rc, NAME, IREFMX, ICODE, ISTAT);
      return;
    case seqrec::FileKind::None:
      return;
  }
}

}  // namespace feldok
