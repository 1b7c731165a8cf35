/*
 * Lays out one IO packet in the file area for each save file, and moves whole records between a
 * caller's array and the unit named in such a packet. The set-up shares the next free index in
 * fs.start with the other steps of the start, so it has to run after the MD-file packets and
 * before the pool is built on top. The record routines take unit, record length, position and file
 * end from the packet. They change its words only after the unit layer has reported success, so a
 * failed operation leaves the counters as they were.
 */
#include "feldok/files/save_files.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/control_parameters.hpp"
#include "feldok/files/library_messages.hpp"
#include "feldok/files/print_unit.hpp"
#include "frame/frame_context.hpp"
#include "platform/format.hpp"
#include "platform/iostat.hpp"

namespace feldok {

namespace {

constexpr std::int64_t kWordBytes = 8;

// Sets the flag first because the printed line takes its value from IERR; the caller still has to
// return by itself.
void error_return(FileSystemContext& fs, PrintUnit& out, std::int64_t code) {
  fs.IERR = code;
  out.write("(///' *** ERROR RETURN FROM SAOP00 ***'//5X,'ERROR FLAG =',I3)", fs.IERR);
}

// The unit of a save file's packet, as the unit layer numbers units (an out-of-range number is a unit
// that is not open).
std::int32_t packet_unit(const FileSystemContext& fs, std::int64_t INDT) {
  // The packet holds the unit in 64 bits, so the range is tested before narrowing; a bare cast
  // could turn a number that is too large into that of another, open unit.
  const std::int64_t unit = packet_word(fs, INDT, packet::kUnit);
  if (unit < std::numeric_limits<std::int32_t>::min() || unit > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(unit);
}

// Words of a record: the packet's record length, a negative one counting as 0.
std::int64_t record_words(const FileSystemContext& fs, std::int64_t INDT) {
  return std::max<std::int64_t>(packet_word(fs, INDT, packet::kSectorWords), 0);
}

// The report of a failed record operation: the routine's line with the unit and the status, its header text,
// then the status text; the result is the status negated when positive.
std::int64_t record_failure(FileSystemContext& fs, std::string_view line_layout, std::string_view header,
                            ReportMarker marker, std::int64_t unit, std::int64_t status) {
  ReportLine line;
  platform::write_internal(fs.fc.io.formats(), line.span(), line_layout, platform::out_items(unit, status));
  report_line(fs, header, line, marker);
  report_iostat(fs, line, status);
  // A status of 5 comes back as -5 and one of -1 stays -1, so the sign alone tells a failure from
  // a count of words.
  return status > 0 ? -status : status;
}

// The caller's array must hold a whole record.
void require_words(std::size_t size, std::int64_t n) {
  // Tested before the unit is touched, so a short array causes no transfer. The record length
  // stands as the offending index: 100 words offered for records of 128 are reported as index 128
  // against extent 100.
  if (static_cast<std::int64_t>(size) < n) {
    const std::array<std::int64_t, 1> index{n};
    const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(size)};
    platform::index_outside("A", index, extent);
  }
}

// Words moved by a successful record transfer: the position, and the transfer count while it counts.
void advance(FileSystemContext& fs, std::int64_t INDT, std::int64_t n) {
  std::int64_t& count = packet_word(fs, INDT, packet::kTransferCount);
  // A negative count is left alone, which keeps the counting off for that packet; the position
  // moves in either case.
  if (count >= 0) count += n;
  packet_word(fs, INDT, packet::kPosition) += n;
}

}  // namespace

void SAOP00(FileSystemContext& fs, std::int64_t NSF, std::span<std::int64_t> MNWSR, std::span<std::int64_t> MSFU) {
  if (fs.IERR < 0) return;
  PrintUnit out(fs);
  fs.area.NSF = NSF;

  // 2: the save files follow the MD-file packets; without those the area is cleared here.
  if (fs.start.NEXT < 0) {
    error_return(fs, out, -4);
    return;
  }
  // Index 0 means that no packet has been laid out yet. The first base is then 1 with the packet's
  // words behind it, so the clearing starts at word 2 and covers LENGT words.
  if (fs.start.NEXT == 0) {
    fs.start.NEXT = 1;
    for (std::int64_t i = 2; i <= fs.LENGT + 1; ++i) fs.IA.word(i) = 0;
  }

  // 3: one packet per save file.
  for (std::int64_t i = 1; i <= NSF; ++i) {
    const std::int64_t base = fs.start.NEXT;
    const std::int64_t unit = caller_entry(MSFU, i, "MSFU");
    std::int64_t& record_length = caller_entry(MNWSR, i, "MNWSR");
    // Nothing is opened for a reserved packet, and its unit index 0 sets it apart from an opened
    // one, which holds its own base there. The index still moves on by a whole packet.
    if (unit == 0) {
      if (fs.IPSWSA >= 0) out.write("(5X,'SAVE-FILE',I3,' RESERVED IO PACKET',' WITH INDEX',I4)", i, base);
      packet_word(fs, base, packet::kBlockCode) = record_length;
      packet_word(fs, base, packet::kMaxLength) = 0;
      packet_word(fs, base, packet::kUnitIndex) = 0;
      fs.start.NEXT += kPacketWords;
      continue;
    }
    // ICAT00_scratch takes the opposite sign to MSFU: a sequential file on unit 7 goes in as -7, a
    // direct-access file given as -7 goes in as 7. After the call the same variable holds the
    // packet's index.
    std::int64_t IU = -unit;
    std::int64_t max_length = 0;
    if (ICAT00_scratch(fs, IU, record_length, max_length) < 0) {
      error_return(fs, out, -1);
      return;
    }
    const std::int64_t INDT = IU;
    // record_length refers into MNWSR, so this also hands the size in force back to the caller.
    record_length = packet_word(fs, INDT, packet::kSectorWords);
    const bool sequential = max_length == kSequentialMaxLength;
    if (fs.IPSWSA >= 0) {
      if (sequential) {
        out.write("(5X,'SAVE-FILE',I3,' OPENED ON UNIT',I4,' WITH INDEX',I4,' ON MAGNETIC TAPE',"
                  "' WITH BLOCKSIZE=',I6,' WORDS')",
                  i, unit, INDT, record_length);
      } else {
        out.write("(5X,'SAVE-FILE',I3,' OPENED ON UNIT',I4,' WITH INDEX',I4,' MAX LENGTH=',I10,' WORDS',"
                  "' AND BLOCKSIZE=',I6,' WORDS')",
                  i, unit, INDT, max_length, record_length);
      }
    }
    packet_word(fs, INDT, packet::kSaveKind) = sequential ? -1 : 0;
    packet_word(fs, INDT, packet::kBlockCode) = record_length;
    packet_word(fs, INDT, packet::kMaxLength) = max_length;
    packet_word(fs, INDT, packet::kUnitIndex) = INDT;
    fs.start.NEXT += kPacketWords;
    ICLR00(fs, INDT);
  }
  // A print failure must not hide an error already set, so it is entered only while IERR is not
  // negative.
  if (!out.ok() && fs.IERR >= 0) fs.IERR = kPrintFailed;
}

std::int64_t ITPO00(FileSystemContext& fs, std::int64_t INDT, std::span<const std::int64_t> A) {
  const std::int64_t n = record_words(fs, INDT);
  const std::int32_t unit = packet_unit(fs, INDT);
  require_words(A.size(), n);
  std::vector<std::byte> bytes(static_cast<std::size_t>(n * kWordBytes));
  std::memcpy(bytes.data(), A.subspan(0, static_cast<std::size_t>(n)).data(), bytes.size());
  const std::int32_t status = fs.fc.io.write_record(unit, bytes);
  if (status != platform::iostat::kOk) {
    return record_failure(fs, "(5X,'Error writing on unit : ',I10,'. Status is :',I10)",
                          " *** ERROR ***  Error detected in ITPO00", ReportMarker::AfterMessage,
                          packet_word(fs, INDT, packet::kUnit), status);
  }
  advance(fs, INDT, n);
  // Needs the position already advanced: a first record of 512 words leaves position 513 and file
  // end 512. The end may also move back, as after a rewind, because a record written to a
  // sequential file becomes its last.
  packet_word(fs, INDT, packet::kFileEnd) = packet_word(fs, INDT, packet::kPosition) - 1;
  return n;
}

std::int64_t ITPI00(FileSystemContext& fs, std::int64_t INDT, std::span<std::int64_t> A) {
  const std::int64_t n = record_words(fs, INDT);
  const std::int32_t unit = packet_unit(fs, INDT);
  require_words(A.size(), n);
  std::vector<std::byte> bytes;
  std::int32_t status = fs.fc.io.read_record(unit, bytes);
  // A record shorter than the record length cannot fill it.
  if (status == platform::iostat::kOk && bytes.size() < static_cast<std::size_t>(n * kWordBytes)) {
    // Made a failure here so that the copy below cannot read past the bytes received. A longer
    // record passes and its surplus is dropped.
    status = platform::iostat::kTooMuchData;
  }
  if (status != platform::iostat::kOk) {
    return record_failure(fs, "(5X,'Error reading on unit:',I10,'. Status is:',I10)",
                          " *** ERROR ***  Error detected in ITPI00", ReportMarker::AfterMessage,
                          packet_word(fs, INDT, packet::kUnit), status);
  }
  std::memcpy(A.subspan(0, static_cast<std::size_t>(n)).data(), bytes.data(), static_cast<std::size_t>(n * kWordBytes));
  advance(fs, INDT, n);
  std::int64_t& end = packet_word(fs, INDT, packet::kFileEnd);
  const std::int64_t read_to = packet_word(fs, INDT, packet::kPosition) - 1;
  // A negative end holds the farthest word read so far and only grows in size: -512 becomes -1024
  // after reading to word 1024, and reading the first record again leaves it. An end that is not
  // negative stays untouched.
  if (end < 0 && read_to > -end) end = -read_to;
  return n;
}

std::int64_t ITPR00(FileSystemContext& fs, std::int64_t INDT) {
  const std::int32_t status = fs.fc.io.rewind(packet_unit(fs, INDT));
  if (status != platform::iostat::kOk) {
    return record_failure(fs, "(5X,'Error rewinding unit:',I10,'. Status is:',I10)",
                          "  ** ERROR **   Error detected in ITPR00", ReportMarker::BeforeMessage,
                          packet_word(fs, INDT, packet::kUnit), status);
  }
  // Only the position goes back; file end and transfer count keep their values.
  packet_word(fs, INDT, packet::kPosition) = 1;
  return 0;
}

std::int64_t ITPB00(FileSystemContext& fs, std::int64_t INDT) {
  const std::int32_t status = fs.fc.io.backspace(packet_unit(fs, INDT));
  if (status != platform::iostat::kOk) {
    return record_failure(fs, "(5X,'Error backspaceing unit:',I10,'. Status is:',I10)",
                          "  ** ERROR **  Error detected in ITPB00", ReportMarker::None,
                          packet_word(fs, INDT, packet::kUnit), status);
  }
  std::int64_t& position = packet_word(fs, INDT, packet::kPosition);
  // With records of 512 words, position 1025 goes back to 513, while position 1 would give -511
  // and is held at 1, the start of the file.
  const std::int64_t back = position - record_words(fs, INDT);
  position = back > 0 ? back : 1;
  return 0;
}

}  // namespace feldok
