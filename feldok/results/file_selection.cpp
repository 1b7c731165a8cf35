#include "feldok/results/file_selection.hpp"

#include <cstdlib>

#include "feldok/files/print_unit.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

constexpr std::string_view kMaintenanceNote = "('     Maintenance file is ',A,I4,' Printswitch',I4)";
constexpr std::string_view kInputNote = "('     Input  result file is ',A,A,I4)";
constexpr std::string_view kOutputNote = "('     Output result file is ',A,A,I4)";
constexpr std::string_view kMdFileLabel = " MD-file";
constexpr std::string_view kNoLogicalFile = "('     MD-file:',I5,' is empty.')";

// Notes from this print switch on; the three lines of the selection from this one.
constexpr std::int64_t kNoteSwitch = 1;
constexpr std::int64_t kTraceSwitch = 3;

enum class Side { kInput, kOutput };

bool is_code(std::string_view type, std::string_view code) { return platform::text_equal(type, code); }

// The layer start at the first selection of a direct-access file: an empty catalogue, the reading
// look-up cache 0, reading order 1, and the base and scratch slots among the toolkit's internal slots.
void start_direct_access_layer(ResultsContext& rc) {
  if (rc.direct_access_started) return;
  rc.catalogue.NCAT = 0;
  rc.read_cache = 0;
  rc.reading_order = 1;
  const bool many = rc.fs.NCDA >= 50;
  rc.base_slot = many ? 45 : 7;
  rc.scratch_slot_count = many ? 5 : 2;
  for (std::int32_t k = 1; k <= kScratchSlots; ++k) {
    rc.scratch_slots(k) = ScratchSlot{k <= rc.scratch_slot_count ? rc.base_slot + k : 0, 0};
  }
  rc.direct_access_started = true;
}

// One side of the selection. Returns false when the call ends here (no free logical file on the input
// side).
bool select_side(ResultsContext& rc, Side side, std::int32_t& number, std::string_view type, std::int32_t& ISTAT) {
  std::int64_t& current = side == Side::kInput ? rc.IIN : rc.IOUT;
  const std::string_view note = side == Side::kInput ? kInputNote : kOutputNote;

  if (current > 0) {
    const LogicalFile& f = rc.RESFIL(current);
    if (f.code == type && f.number == number) return true;
  }
  std::int64_t hit = 0;
  std::int64_t free = 0;
  for (std::int64_t k = 1; k <= kLogicalFiles; ++k) {
    const LogicalFile& f = rc.RESFIL(k);
    if (f.code == type && f.number == std::abs(static_cast<std::int64_t>(number))) {
      hit = k;
      break;
    }
    if (free == 0 && f.is_free()) free = k;
  }
  if (hit != 0) {
    if (number >= 0) {
      current = hit;
      // A direct-access output that becomes the input too has its temporary pointer tables completed
      // first; sequential files have none. (The direct-access branch completes them.)
    } else {
      rc.RESFIL(hit).release();
      current = 0;
    }
    return true;
  }
  // A release of a number that has no logical file selects nothing: the side is left without a file.
  if (number < 0) {
    current = 0;
    return true;
  }
  if (free == 0) {
    ISTAT = status73::kNoFreeLogicalFile;
    if (rc.IPSW73 >= kNoteSwitch) PrintUnit(rc.fs).write(kNoLogicalFile, number);
    return side == Side::kOutput;
  }
  if (is_code(type, kTypeFormatted) || is_code(type, kTypeUnformatted)) {
    current = free;
    if (rc.IPSW73 >= kNoteSwitch) PrintUnit(rc.fs).write(note, type, kUnitLabel, number);
  } else if (is_code(type, kTypeFeldok)) {
    current = free;
    start_direct_access_layer(rc);
    // The walk of the file's control packets ("RESULTS", "IEND", ...) and its notes and status 7341
    // belong to the direct-access branch and are not built yet; the file is selected whatever the walk
    // finds.
    if (rc.IPSW73 >= kNoteSwitch) PrintUnit(rc.fs).write(note, type, kMdFileLabel, number);
  } else if (is_code(type, kTypeDefault)) {
    return true;
  } else if (is_code(type, kTypeCurrent)) {
    number = static_cast<std::int32_t>(side == Side::kInput ? rc.input_number() : rc.output_number());
    return true;
  } else {
    if (current > 0) {
      LogicalFile& f = rc.RESFIL(current);
      f.number = 0;
      f.code.blank();
    }
    return true;
  }
  // The logical file taken holds nothing of an earlier file.
  LogicalFile& f = rc.RESFIL(current);
  f = LogicalFile{};
  f.number = number;
  f.code = type;
  if (side == Side::kOutput && is_code(type, kTypeUnformatted)) f.record_size = kDefaultRecordSize;
  return true;
}

}  // namespace

void SRES73(ResultsContext& rc, std::int32_t& NIN, std::string_view TYPEIN, std::int32_t& NOUT,
            std::string_view TYPEOUT, std::int32_t IPRINT, std::int32_t& ISTAT) {
  ISTAT = 0;
  rc.IPSW73 = IPRINT;
  if (!rc.resfil_cleared) {
    for (std::int64_t k = 1; k <= kLogicalFiles; ++k) rc.RESFIL(k).release();
    rc.resfil_cleared = true;
  }
  if (rc.IPSW73 >= kTraceSwitch) {
    PrintUnit print(rc.fs);
    print.write(kMaintenanceNote, kUnitLabel, rc.fs.IW, IPRINT);
    print.write(kInputNote, TYPEIN, kUnitLabel, NIN);
    print.write(kOutputNote, TYPEOUT, kUnitLabel, NOUT);
  }
  if (!select_side(rc, Side::kInput, NIN, TYPEIN, ISTAT)) return;
  select_side(rc, Side::kOutput, NOUT, TYPEOUT, ISTAT);
}

}  // namespace feldok
