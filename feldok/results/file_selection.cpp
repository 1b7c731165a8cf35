#include "feldok/results/file_selection.hpp"

#include <cstdlib>

#include "feldok/files/print_unit.hpp"
#include "feldok/results/control_packets.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

constexpr std::string_view kMaintenanceNote = "('     Maintenance file is ',A,I4,' Printswitch',I4)";
constexpr std::string_view kInputNote = "('     Input  result file is ',A,A,I4)";
constexpr std::string_view kOutputNote = "('     Output result file is ',A,A,I4)";
constexpr std::string_view kMdFileLabel = " MD-file";
constexpr std::string_view kNoLogicalFile = "('     MD-file:',I5,' is empty.')";
constexpr std::string_view kResultsFileNote = "('     MD-file:',I5,' is direct access Results file.')";

// A walk of the control packets ends after this many packets: a chain of "IEXT" packets that leads back
// into itself would otherwise never end.
constexpr std::int64_t kMostPackets = 1000;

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

// Completes every temporary pointer table of the catalogue entries of MD-files `a` and `b`, each while its
// file is the output, so that the tables are on the file before it is read. The output selection is as it
// was afterwards. Returns the first negative status of PTCL73, else 0.
std::int32_t complete_temporary_tables(ResultsContext& rc, std::int64_t a, std::int64_t b) {
  std::int32_t first_error = 0;
  const std::int64_t selected = rc.IOUT;
  for (std::int64_t entry = 1; entry <= rc.catalogue.NCAT; ++entry) {
    const std::int64_t IDGR = catalogue_index(entry);
    const std::int64_t file = rc.catalogue.word(IDGR, catword::IFTAB);
    if ((file != a && file != b) || file <= 0 || rc.catalogue.word(IDGR, catword::NWALL) >= 0) continue;
    std::int64_t owner = 0;
    for (std::int64_t k = 1; k <= kLogicalFiles && owner == 0; ++k) {
      if (rc.RESFIL(k).code == kTypeFeldok && rc.RESFIL(k).number == file) owner = k;
    }
    if (owner == 0) continue;
    rc.IOUT = owner;
    const platform::FixedText<8> name = rc.catalogue.name(IDGR);
    std::int32_t st = 0;
    PTCL73(rc, name.view(), st);
    if (st < 0 && first_error == 0) first_error = st;
  }
  rc.IOUT = selected;
  return first_error;
}

// The walk of the control packets of MD-file `number` at its selection. On the input side a packet whose
// count lies outside 1..100 and a chain without a "RESULTS" packet give 7341 (the file is still
// selected); on the output side a new file's chain simply ends. On both sides a walk that runs outside the
// file, fails to read or meets more than 1000 packets gives 7341: such a file holds no results data base.
void walk_at_selection(ResultsContext& rc, Side side, std::int32_t number, std::int32_t& ISTAT) {
  PrintUnit print(rc.fs);
  auto empty = [&]() {
    ISTAT = status73::kNoResultData;
    if (rc.IPSW73 >= kNoteSwitch) print.write(kNoLogicalFile, number);
  };
  PacketWalk walk(rc.fs, number, kMostPackets);
  ControlPacket p;
  while (true) {
    if (!walk.read(p)) {
      if (rc.fs.IERR < 0) rc.fs.IERR = 0;
      empty();
      return;
    }
    if (side == Side::kInput && (p.count < 1 || p.count > 100)) {
      empty();
      rc.fs.IERR = 0;
    }
    if (p.name == "FELDOK") {
      walk.take_units_per_word(p);
      walk.step_over(p);
    } else if (p.name == "SCRATCH" || p.name == "ALLOCATE" ||
               (side == Side::kInput && (p.name == "FILENAME" || p.name == "EXTEND"))) {
      walk.step_over(p);
    } else if (p.name == "IEXT") {
      walk.continue_at(walk.pointer_of(p));
    } else if (p.name == "RESULTS") {
      if (rc.IPSW73 >= kNoteSwitch) print.write(kResultsFileNote, number);
      return;
    } else {
      // "IEND" or another name: the input holds no results; a new output file simply ends here.
      if (side == Side::kInput) empty();
      return;
    }
  }
}

// One side of the selection. Returns false when the call ends here (no free logical file on the input
// side).
bool select_side(ResultsContext& rc, Side side, std::int32_t& number, std::string_view type,
                 std::int64_t other_number, std::int32_t& ISTAT) {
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
      // A direct-access output that becomes the input too has the temporary pointer tables of both files
      // of the call completed first, so that reading finds every table on the file.
      const bool output_becomes_input = side == Side::kInput && rc.IOUT > 0 && rc.IOUT == hit;
      current = hit;
      if (output_becomes_input && is_code(type, kTypeFeldok)) {
        const std::int32_t st = complete_temporary_tables(rc, number, other_number);
        if (st < 0) ISTAT = st;
      }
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
    // The file is selected whatever the walk finds.
    walk_at_selection(rc, side, number, ISTAT);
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
  // The tables laid out from here on are measured against the input of this selection.
  rc.table_positions = 0;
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
  if (!select_side(rc, Side::kInput, NIN, TYPEIN, NOUT, ISTAT)) return;
  select_side(rc, Side::kOutput, NOUT, TYPEOUT, NIN, ISTAT);
}

}  // namespace feldok
