// The results layer's context: everything the layer-73 routines share for the whole run.
// It keeps the ten logical results files RESFIL with the current input and output file IIN and IOUT, the
// print switch IPSW73, the data-group catalogue DGRCAT with its two look-up caches, the storage mode, the
// reading order given to new catalogue entries, the base and scratch slots of the direct-access layer and
// the list of name-group records whose packed texts TXRP73 repairs. A fresh context is the state at program
// start: every logical file free (current superelement -1), no catalogue entry, caches 0, storage mode 0,
// reading order 1.
// Invariants:
// - a logical file is free exactly when its number is 0 and its code blank; IIN and IOUT are 0 or an index
//   1..10 (a side keeps its index when its logical file is cleared by another code or released through the
//   other side, and then names a free logical file until its next selection);
// - catalogue entry i (1..200) owns the words IDGR .. IDGR+17 with IDGR = 18(i-1)+1; a released entry has
//   a blank name and all words 0; NCAT is the highest entry in use (entries above it are released);
// - every look-up of a catalogue word goes through DGRCAT::word(IDGR, w), checked in every build.
// Failure: an index outside RESFIL or DGRCAT ends the run with the internal-error message of the 1-based
//   table; nothing here sets a status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/accessor_state.hpp"
#include "feldok/results/chunk_state.hpp"
#include "feldok/results/copy_state.hpp"
#include "feldok/results/part_state.hpp"
#include "feldok/results/reader_state.hpp"
#include "feldok/results/slot_registry.hpp"
#include "feldok/results/toolkit_state.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {

// ---- status codes of the layer ------------------------------------------------------------------------------
// The magnitudes; a routine returns an end or a warning as the positive code and an error as its negation.
// EMSG73 gives their texts.
namespace status73 {
inline constexpr std::int32_t kEndOfResultFile = 7301;
inline constexpr std::int32_t kEndOfSuperelement = 7302;
inline constexpr std::int32_t kEndOfDataGroup = 7303;
inline constexpr std::int32_t kLongerThanBuffer = 7304;
inline constexpr std::int32_t kReferenceOutside = 7305;
inline constexpr std::int32_t kRecordNotEstablished = 7306;
inline constexpr std::int32_t kRecordExists = 7307;
inline constexpr std::int32_t kImpossibleFileType = 7308;
inline constexpr std::int32_t kTableNotEstablished = 7309;
inline constexpr std::int32_t kTableExists = 7310;
inline constexpr std::int32_t kScratchNotLocated = 7311;
inline constexpr std::int32_t kTableNotCreated = 7312;
inline constexpr std::int32_t kTableAllocation = 7313;
inline constexpr std::int32_t kTableWrite = 7314;
inline constexpr std::int32_t kAddressableWrite = 7315;
inline constexpr std::int32_t kFormattedWrite = 7316;
inline constexpr std::int32_t kUnformattedWrite = 7317;
inline constexpr std::int32_t kRecordAllocation = 7318;
inline constexpr std::int32_t kWriteNotAllowed = 7319;
inline constexpr std::int32_t kTableTemporary = 7321;
inline constexpr std::int32_t kTableNotReleased = 7322;
inline constexpr std::int32_t kTableRead = 7324;
inline constexpr std::int32_t kAddressableRead = 7325;
inline constexpr std::int32_t kFormattedRead = 7326;
inline constexpr std::int32_t kUnformattedRead = 7327;
inline constexpr std::int32_t kRecordNotReleased = 7328;
inline constexpr std::int32_t kUnknownGroup = 7331;
inline constexpr std::int32_t kOutsideRecord = 7332;
inline constexpr std::int32_t kTableReduction = 7333;
inline constexpr std::int32_t kTooManyTables = 7334;
inline constexpr std::int32_t kReferenceTooLarge = 7335;
inline constexpr std::int32_t kReferenceNotPositive = 7336;
inline constexpr std::int32_t kTableCorrupted = 7337;
inline constexpr std::int32_t kWrongReferenceCount = 7338;
inline constexpr std::int32_t kUnsupportedType = 7339;
inline constexpr std::int32_t kNoResultData = 7341;
inline constexpr std::int32_t kSuperelementExists = 7342;
inline constexpr std::int32_t kKeyTableUpdate = 7344;
inline constexpr std::int32_t kReferenceNotFound = 7345;
inline constexpr std::int32_t kResultDataNotFound = 7346;
inline constexpr std::int32_t kResultDataExists = 7347;
inline constexpr std::int32_t kCloseFailure = 7349;
inline constexpr std::int32_t kMoreRecords = 7351;
inline constexpr std::int32_t kLastRecord = 7352;
inline constexpr std::int32_t kCannotExtend = 7353;
inline constexpr std::int32_t kPrecisionChanged = 7354;
inline constexpr std::int32_t kRecordDestroyed = 7356;
inline constexpr std::int32_t kNoFreeLogicalFile = 7399;  // no text of its own
}  // namespace status73

// ---- logical results files ---------------------------------------------------------------------------------

inline constexpr std::int32_t kLogicalFiles = 10;

// File-type codes of a logical file and the selection words SRES73 takes besides them.
inline constexpr std::string_view kTypeFeldok = "FELDOK";          // direct-access results file (.JXD)
inline constexpr std::string_view kTypeFormatted = "FORMATTED";    // text file of fixed-field lines (.JXT)
inline constexpr std::string_view kTypeUnformatted = "UNFORMATTED";  // binary sequential file (.JXB)
inline constexpr std::string_view kTypeDefault = "DEFAULT";        // keep the current selection
inline constexpr std::string_view kTypeCurrent = "CURRENT";        // give back the current number

// Values per continuation record of a new unformatted output file.
inline constexpr std::int64_t kDefaultRecordSize = 1024;
// Number widths of the sequential forms; a width never set (0) counts as 16.
inline constexpr std::int64_t kWidth16 = 16;
inline constexpr std::int64_t kWidth24 = 24;

// One logical results file. The read-ahead values are the four values of a record's first line that a
// sequential reader has read ahead, in single and in double precision; a reader that cut a record short
// also leaves its resume point there (value 1 the values still unread; values 3 and 4 the next and the last
// text line still unread).
struct LogicalFile {
  std::int64_t number = 0;              // file unit (sequential) or MD-file number (direct access); 0 free
  platform::FixedText<11> code;         // "FELDOK", "FORMATTED", "UNFORMATTED"; blank free
  platform::FixedText<8> pending_name;  // current record name: read ahead (input) or last written (output)
  std::int64_t record_size = 0;         // values per continuation record of an unformatted file
  bool record_size_written = false;     // an output that holds an "IRECSIZE" record
  std::int64_t number_width = 0;        // 16 or 24; 0 counts as 16
  std::int64_t superelement = -1;       // superelement whose catalogue entries are loaded; -1 none
  std::int64_t directory_header = 0;    // file address of that superelement's directory header; 0 none
  platform::OneBased<float, 4> ahead_single{"RESFIL-AHEAD4"};
  platform::OneBased<double, 4> ahead_double{"RESFIL-AHEAD8"};

  bool is_free() const { return number == 0 && code.is_blank(); }
  // The width in force: a width never set counts as 16.
  std::int64_t width() const { return number_width == 0 ? kWidth16 : number_width; }
  // Back to free: number 0, code and pending name blank, current superelement -1, the rest cleared.
  void release() { *this = LogicalFile{}; }
};

// ---- the data-group catalogue --------------------------------------------------------------------------------

inline constexpr std::int32_t kCatalogueEntries = 200;
inline constexpr std::int32_t kEntryWords = 18;
inline constexpr std::int32_t kCatalogueWords = kCatalogueEntries * kEntryWords;  // 3600

// The words of a catalogue entry, numbered from 1.
namespace catword {
inline constexpr std::int32_t IATAB = 1;    // array slot holding the pointer table in memory; 0 on the file
inline constexpr std::int32_t IPTAB = 2;    // start address of the pointer table (record r at IPTAB + r)
inline constexpr std::int32_t NWTAB = 3;    // highest first reference value established
inline constexpr std::int32_t NWALL = 4;    // extent of the first reference value; -1 temporary table
inline constexpr std::int32_t IDSEQ = 5;    // first reference value of the record last addressed
inline constexpr std::int32_t IFTAB = 6;    // MD-file holding the group
inline constexpr std::int32_t NRTAB = 7;    // type code 100 P + 10 T + NREF
inline constexpr std::int32_t IPSEQ = 8;    // next piece of a chained (type-5) record
inline constexpr std::int32_t IORDER = 9;   // order in which sequential reading runs through the references
inline constexpr std::int32_t IPHED = 10;   // file address of the pointer-table header; 0 none written
inline constexpr std::int32_t IPDIR = 11;   // address of the directory word that holds IPHED; 0 none
inline constexpr std::int32_t ISUPEL = 12;  // superelement the group is saved under or restored from
inline constexpr std::int32_t NWTAB2 = 13;  // highest second reference value established
inline constexpr std::int32_t NWTAB3 = 14;  // highest third reference value established
inline constexpr std::int32_t NWALL2 = 15;  // extent of the second reference value
inline constexpr std::int32_t NWALL3 = 16;  // extent of the third reference value
inline constexpr std::int32_t IDSEQ2 = 17;  // second reference value of the record last addressed
inline constexpr std::int32_t IDSEQ3 = 18;  // third reference value of the record last addressed
}  // namespace catword

// The catalogue index IDGR of entry i and back.
constexpr std::int64_t catalogue_index(std::int64_t entry) { return kEntryWords * (entry - 1) + 1; }
constexpr std::int64_t catalogue_entry(std::int64_t IDGR) { return (IDGR + kEntryWords - 1) / kEntryWords; }

struct DGRCAT {
  std::int64_t NCAT = 0;  // highest entry in use, 0..200
  platform::OneBased<platform::FixedText<8>, kCatalogueEntries> names{"DGRCAT-NAMES"};
  platform::OneBased<std::int64_t, kCatalogueWords> words{"DGRCAT"};

  // Word w (1..18) of the entry whose catalogue index is IDGR. IDGR must be the first word of an entry
  // (18(i-1)+1) and w within the entry; both are checked in every build (an index outside ends the run).
  std::int64_t& word(std::int64_t IDGR, std::int32_t w) { return words(checked_word(IDGR, w)); }
  std::int64_t word(std::int64_t IDGR, std::int32_t w) const { return words(checked_word(IDGR, w)); }
  // The name of the entry whose catalogue index is IDGR.
  platform::FixedText<8>& name(std::int64_t IDGR) { return names(checked_entry(IDGR)); }
  const platform::FixedText<8>& name(std::int64_t IDGR) const { return names(checked_entry(IDGR)); }
  // Clears entry `entry` (1..200): blank name, all words 0. NCAT is left to the caller.
  void clear_entry(std::int64_t entry);

 private:
  // An IDGR that is not the first word of an entry, or a word number outside 1..18, gives an index that the
  // table refuses (0), so that it ends the run with the table's own message.
  static std::int64_t checked_entry(std::int64_t IDGR) {
    return (IDGR >= 1 && (IDGR - 1) % kEntryWords == 0) ? catalogue_entry(IDGR) : 0;
  }
  static std::int64_t checked_word(std::int64_t IDGR, std::int32_t w) {
    return (w >= 1 && w <= kEntryWords && checked_entry(IDGR) != 0) ? IDGR + w - 1 : 0;
  }
};

inline void DGRCAT::clear_entry(std::int64_t entry) {
  const std::int64_t IDGR = catalogue_index(entry);
  names(entry).blank();
  for (std::int32_t w = 1; w <= kEntryWords; ++w) word(IDGR, w) = 0;
}

// A scratch slot of the direct-access layer and the IDGR of its user (0 none).
struct ScratchSlot {
  std::int64_t slot = 0;
  std::int64_t IDGR = 0;
};
inline constexpr std::int32_t kScratchSlots = 5;

// ---- the context --------------------------------------------------------------------------------------------

struct ResultsContext {
  explicit ResultsContext(FileSystemContext& file_system) : fs(file_system) {}
  ResultsContext(const ResultsContext&) = delete;
  ResultsContext& operator=(const ResultsContext&) = delete;

  FileSystemContext& fs;  // the library below: IW (print unit), IERR, the MD-files

  // ---- file selection ----
  platform::OneBased<LogicalFile, kLogicalFiles> RESFIL{"RESFIL"};
  std::int64_t IIN = 0;         // current input logical file; 0 none
  std::int64_t IOUT = 0;        // current output logical file; 0 none
  std::int64_t IPSW73 = 0;      // print switch of the layer, set by every SRES73
  bool resfil_cleared = false;  // RESFIL is cleared on the first SRES73 of the run
  // Positions of pointer tables laid out since the last SRES73 (tables::within_bound), bounded by the input's size.
  std::int64_t table_positions = 0;

  // ---- data groups ----
  DGRCAT catalogue;
  std::int64_t read_cache = 0;   // entry last found by GDGR73; 0 none
  std::int64_t write_cache = 0;  // entry last found by PDGR73; 0 none
  std::int64_t storage_mode = 0; // stored by SMOD73 ("PUT"); no routine of the system stores one
  std::int64_t reading_order = 1;  // IORDER given to catalogue entries made from now on

  // ---- direct-access layer start (first selection of a direct-access file) ----
  bool direct_access_started = false;
  std::int64_t base_slot = 0;  // array slot of the tables of type-1 groups with non-positive extents
  platform::OneBased<ScratchSlot, kScratchSlots> scratch_slots{"SCRSLOT"};
  std::int64_t scratch_slot_count = 0;

  // ---- the toolkit: its start, the array slots ----
  ToolkitState toolkit;
  SlotRegistry slots;

  // ---- record space of direct-access files ----
  ChunkSet chunk_set;

  // ---- state kept between calls by the direct-access readers, the part readers and writers, and the
  //      pile-model accessors ----
  ReaderState reader;
  PartState parts;
  AccessorState accessors;
  CopyState copy;

  // ---- the sequential readers' line and record buffers, kept so that their room is reused from one
  //      record to the next (what they hold between calls is never read again) ----
  std::string sequential_line;
  std::vector<std::byte> sequential_record;

  // ---- TXRP73: the names of the name-group records (type code 41), listed once per run ----
  bool type41_listed = false;
  std::vector<platform::FixedText<8>> type41_names;

  // The current input and output logical file (IIN, IOUT must be > 0).
  LogicalFile& input() { return RESFIL(IIN); }
  LogicalFile& output() { return RESFIL(IOUT); }
  const LogicalFile& input() const { return RESFIL(IIN); }
  const LogicalFile& output() const { return RESFIL(IOUT); }
  // The number of the current input and output file; 0 when none is selected.
  std::int64_t input_number() const { return IIN > 0 ? RESFIL(IIN).number : 0; }
  std::int64_t output_number() const { return IOUT > 0 ? RESFIL(IOUT).number : 0; }
};

// The analysis program's name for the layer's print switch.
inline std::int64_t& IPRRES(ResultsContext& rc) { return rc.IPSW73; }
inline std::int64_t IPRRES(const ResultsContext& rc) { return rc.IPSW73; }

}  // namespace feldok
