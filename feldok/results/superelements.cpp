#include "feldok/results/superelements.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/buffer_pool.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/print_unit.hpp"
#include "feldok/results/array_slots.hpp"
#include "feldok/results/control_packets.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/file_selection.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_space.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/file_units.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

// ---- the results-file open ---------------------------------------------------------------------------------

constexpr std::size_t kJoinedName = 512;  // the name joined from prefix, name and extension
constexpr std::size_t kLibraryName = 260;  // the longest name the MD-file open takes
constexpr std::size_t kRequestLength = 7;

// ---- the superelement directory ----------------------------------------------------------------------------

constexpr std::string_view kDirectoryName = "PTAB";
constexpr std::int32_t kDirectoryCode = 1;          // type 0, one reference value
constexpr std::int64_t kMostDirectoryPositions = 200;
constexpr std::int64_t kMostOtherPackets = 1000;    // packets of other names a walk steps over
constexpr std::int64_t kMostTableSize = 2147300000; // largest product of a table's extents
constexpr std::int64_t kPacketSpaceWithoutAccount = 512;  // units of new packet space without "ALLOCATE"
constexpr std::int64_t kSmallestPacketSpace = 32;   // units: a "RESULTS" and an "IEND" packet and room
constexpr std::int64_t kLargestPacketSpace = std::int64_t{1} << 30;  // units; a damaged account gives more
constexpr std::int64_t kLeastRoomLeft = 10;         // units left in packet space after the new packets
constexpr std::int64_t kPacketUnits = 8;            // a packet of five data units: 3 + 5
constexpr std::int64_t kLargePointer = 2147483640;

constexpr std::int64_t kNoteSwitch = 1;
constexpr std::int64_t kWarningSwitch = 2;
constexpr std::int64_t kTraceSwitch = 3;

// A name as the A8 fields of the messages show it: blank-padded on the right.
platform::FixedText<8> name8(std::string_view name) {
  platform::FixedText<8> t;
  t = name;
  return t;
}

// No walk reads more packets than the file could hold (a packet takes at least four units), nor more
// than a file of ten thousand superelements would have: a chain of "IEXT" packets that leads back
// into itself, or a count that does not advance, would otherwise keep a walk going for ever.
std::int64_t most_packets(const FileSystemContext& fs, std::int64_t file) {
  constexpr std::int64_t kMostPackets = 10000;
  return std::min(written_units(fs, file) / 4 + 1, kMostPackets);
}

bool is_direct(const LogicalFile& f) { return f.code == kTypeFeldok; }
bool input_is_direct(const ResultsContext& rc) { return rc.IIN > 0 && is_direct(rc.input()); }
bool output_is_direct(const ResultsContext& rc) { return rc.IOUT > 0 && is_direct(rc.output()); }

std::int64_t packet_of(std::int64_t file) { return kPacketWords * (file - 1) + 1; }

bool md_file_open(const FileSystemContext& fs, std::int64_t file) {
  return file >= 1 && file <= fs.area.NMDF && packet_word(fs, packet_of(file), packet::kMaxLength) != 0 &&
         packet_word(fs, packet_of(file), packet::kWrittenLength) != 0;
}

// The record chunks of MD-file `file` are handed back before the file is closed or opened again, so that
// a file opened later under the same number never gets addresses inside chunks of the old one. The chunks
// of a file that is closed already hold nothing: they are only forgotten.
void close_chunk_set(ResultsContext& rc, std::int64_t file) {
  if (file <= 0 || rc.chunk_set.file != file) return;
  if (!md_file_open(rc.fs, file)) {
    rc.chunk_set = ChunkSet{};
    return;
  }
  const std::array<std::int32_t, 1> iref{0};
  std::int64_t addr = 0;
  std::int32_t st = 0;
  CHNK73(rc, "", iref, 0, 0, addr, 0, st);
}

// ---- catalogue entries ---------------------------------------------------------------------------------------

std::int64_t& entry_word(ResultsContext& rc, std::int64_t IDGR, std::int32_t w) { return rc.catalogue.word(IDGR, w); }

bool kept_while_filled(const platform::FixedText<8>& name, bool with_statics) {
  return name == "HIERARCH" || name == "HSUPTRAN" || (with_statics && name == "HSUPSTAT");
}

// NCAT comes down past every blank entry at its top.
void lower_top(ResultsContext& rc, std::int64_t entry) {
  if (entry == rc.catalogue.NCAT && rc.catalogue.names(entry).is_blank()) rc.catalogue.NCAT = entry - 1;
}

// The table length (positions after word 0) of an entry by its NREF; 0 for an extent not positive.
std::int64_t table_length(const ResultsContext& rc, std::int64_t IDGR) {
  const DGRCAT& c = rc.catalogue;
  const std::int64_t nref = c.word(IDGR, catword::NRTAB) % 10;
  const std::int64_t a = std::max<std::int64_t>(c.word(IDGR, catword::NWALL), 0);
  const std::int64_t b = std::max<std::int64_t>(c.word(IDGR, catword::NWALL2), 0);
  const std::int64_t d = std::max<std::int64_t>(c.word(IDGR, catword::NWALL3), 0);
  if (nref == 2) return a * b;
  if (nref == 3) return a * b * d;
  return a;
}

// ---- pointer-table headers on the file -----------------------------------------------------------------------

// A header as stored: its name and up to nine header words (0 beyond what the file holds).
struct StoredHeader {
  std::string name;
  std::int64_t name_words = 0;
  std::array<std::int64_t, 10> word{};  // word[1..9]
};

// The shape of a table as its header gives it.
struct TableShape {
  std::int64_t NRTAB = 0, IPTAB = 0;
  std::int64_t NWTAB = 0, NWTAB2 = 0, NWTAB3 = 0;
  std::int64_t NWALL = 0, NWALL2 = 0, NWALL3 = 0;
  bool compatible = true;
};

enum class HeaderRead { kOk, kReadError, kDamaged };

// Reads the header at word address `at` of MD-file `file`: a packed name of n words, then the header
// words. A file of format code 1 holds it in 4-byte units, any other in 64-bit words. A header that does
// not lie in the file, or whose packed name is not that of a name of at most 8 characters, is damaged.
HeaderRead read_header(ResultsContext& rc, std::int64_t file, std::int64_t at, StoredHeader& h) {
  h = StoredHeader{};
  FileSystemContext& fs = rc.fs;
  const bool in_units = MDIP02(fs, file) == 1;
  if (fs.IERR < 0) return HeaderRead::kReadError;
  const std::int64_t size = in_units ? written_units(fs, file) : written_words(fs, file);
  constexpr std::int64_t kMost = 3 + 9;
  constexpr std::int64_t kLeast = 2 + 5;
  if (at < 1 || at > size - kLeast + 1) return HeaderRead::kDamaged;
  const std::int64_t n = std::min<std::int64_t>(kMost, size - at + 1);
  std::array<std::int64_t, kMost> w{};
  std::int64_t ip = at;
  if (in_units) {
    std::array<std::int32_t, kMost> u{};
    MARS02(fs, file, ip, n, std::span(u).first(static_cast<std::size_t>(n)));
    for (std::size_t k = 0; k < u.size(); ++k) w[k] = u[k];
  } else {
    MARI02(fs, file, ip, n, std::span(w).first(static_cast<std::size_t>(n)));
  }
  if (fs.IERR < 0) return HeaderRead::kReadError;
  // The name: its count word and two words of four characters each (in their low 32 bits).
  h.name_words = static_cast<std::int32_t>(low_unit(w[0])) % 256;
  if (h.name_words < 2 || h.name_words > 3) return HeaderRead::kDamaged;
  constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
  std::array<std::int64_t, 3> text{low_unit(w[0]), 0, 0};
  for (std::size_t k = 1; k < 3; ++k) text[k] = static_cast<std::int64_t>(kBlankHigh | static_cast<std::uint32_t>(w[k]));
  if (TXSW02(fs, file, text) > 0) {
    for (std::size_t k = 1; k < 3; ++k) w[k] = low_unit(text[k]);
  }
  std::array<std::int32_t, 3> units{low_unit(text[0]), low_unit(w[1]), low_unit(w[2])};
  std::array<char, 8> name{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(name, nchar, units, nword, 2);
  h.name = platform::trimmed(std::string_view(name.data(), name.size()));
  for (std::int64_t k = 1; k <= 9; ++k) {
    const std::int64_t i = h.name_words + k - 1;
    if (i < n) h.word[static_cast<std::size_t>(k)] = w[static_cast<std::size_t>(i)];
  }
  if (h.name_words + 5 > n) return HeaderRead::kDamaged;
  return HeaderRead::kOk;
}

// Unpacks and checks a header read from `file`. A header restored into the catalogue steers every later
// transfer of its group, so it must describe a table that can exist: a type code of at most two hundreds
// and NREF 0..3, the word count of its form, extents not negative whose product stays within the largest
// table, highest references within their extents, and a table that lies inside the file.
bool unpack_header(const ResultsContext& rc, std::int64_t file, const StoredHeader& h, TableShape& s) {
  s = TableShape{};
  const auto& w = h.word;
  const std::int64_t code = w[2];
  if (code < 0 || code >= 300) return false;
  const std::int64_t nref = code % 10;
  if (nref > 3) return false;
  s.NRTAB = code;
  s.IPTAB = w[3];
  if (w[1] == 5) {
    s.compatible = true;
    if (nref == 2) {
      s.NWTAB = w[4] / 100000, s.NWTAB2 = w[4] % 100000;
      s.NWALL = w[5] / 100000, s.NWALL2 = w[5] % 100000;
    } else if (nref == 3) {
      s.NWTAB = w[4] / 1000000, s.NWTAB2 = (w[4] % 1000000) / 1000, s.NWTAB3 = w[4] % 1000;
      s.NWALL = w[5] / 1000000, s.NWALL2 = (w[5] % 1000000) / 1000, s.NWALL3 = w[5] % 1000;
    } else {
      s.NWTAB = w[4], s.NWALL = w[5];
    }
  } else if ((w[1] == 7 && nref == 2) || (w[1] == 9 && nref == 3)) {
    s.compatible = false;
    s.NWTAB = w[4], s.NWALL = w[5], s.NWTAB2 = w[6], s.NWALL2 = w[7];
    if (nref == 3) s.NWTAB3 = w[8], s.NWALL3 = w[9];
  } else {
    return false;
  }
  const std::array<std::int64_t, 3> extent{s.NWALL, nref >= 2 ? s.NWALL2 : 1, nref == 3 ? s.NWALL3 : 1};
  const std::array<std::int64_t, 3> highest{s.NWTAB, nref >= 2 ? s.NWTAB2 : 0, nref == 3 ? s.NWTAB3 : 0};
  std::int64_t product = 1;
  for (std::size_t k = 0; k < 3; ++k) {
    if (extent[k] < 0 || highest[k] < 0 || highest[k] > extent[k] || extent[k] > kMostTableSize) return false;
    product *= extent[k];
    if (product > kMostTableSize) return false;
  }
  const bool in_units = MDIP02(const_cast<FileSystemContext&>(rc.fs), file) == 1;
  const std::int64_t size = in_units ? written_units(rc.fs, file) : written_words(rc.fs, file);
  return s.IPTAB >= 1 && s.IPTAB <= size - product;
}

// ---- messages --------------------------------------------------------------------------------------------------

void damaged_header(ResultsContext& rc, std::int64_t file, std::int64_t at, const StoredHeader& h) {
  PrintUnit p(rc.fs);
  p.write("(' *** Pointer table header is empty or destroyed.')");
  p.write("('     File:',I4,' Pointer:',I12,' Text:',A)", file, at, name8(h.name).view());
  p.write("('     Header:',6I10)", h.word[1], h.word[2], h.word[3], h.word[4], h.word[5], h.word[6]);
}

void csel73_error(ResultsContext& rc, std::int32_t& ISTAT, std::int32_t status) {
  ISTAT = status;
  PrintUnit(rc.fs).write("(' *** ERROR RETURN FROM CSEL73, ERROR FLAG =',I6)", ISTAT);
}

void psel73_error(ResultsContext& rc, std::int32_t& ISTAT, std::int32_t status) {
  ISTAT = status;
  PrintUnit(rc.fs).write("(' *** ERROR RETURN FROM PSEL73, ERROR FLAG =',I6)", ISTAT);
}

void table_write_lines(ResultsContext& rc, std::int64_t IDGR) {
  PrintUnit p(rc.fs);
  const DGRCAT& c = rc.catalogue;
  p.write("('     Error writing to pointer table.','IDGR: ',A8)", c.name(IDGR).view());
  p.write("(5X,' FILE:',I4,' POINTER:',I12,' SIZE:',I12)", c.word(IDGR, catword::IFTAB),
          c.word(IDGR, catword::IPTAB), c.word(IDGR, catword::NWTAB));
}

// ---- CSEL73's steps ----------------------------------------------------------------------------------------

// Releases every catalogue entry of MD-file `file` from the last to the first, but for the hierarchy
// groups while they hold records.
void release_superelement(ResultsContext& rc, std::int64_t file) {
  DGRCAT& c = rc.catalogue;
  for (std::int64_t entry = c.NCAT; entry >= 1; --entry) {
    const std::int64_t IDGR = catalogue_index(entry);
    if (!c.names(entry).is_blank() && c.word(IDGR, catword::IFTAB) == file) {
      const bool filled = c.word(IDGR, catword::NWTAB) != 0;
      if (!(filled && kept_while_filled(c.names(entry), true))) {
        // A table in memory gives its words back; the slot of a temporary table stays taken.
        const std::int64_t slot = c.word(IDGR, catword::IATAB);
        if (filled && slot > 0 && c.word(IDGR, catword::NWALL) >= 0) {
          RECD03(rc.fs, slot, c.word(IDGR, catword::IPTAB), table_length(rc, IDGR) + 1);
        }
        c.clear_entry(entry);
      }
    }
    lower_top(rc, entry);
  }
  rc.read_cache = 0;
}

enum class Found { kDirectory, kNotFound, kError };

// Walks the control packets of the input file for the "RESULTS" packet of superelement ISEL (0: the
// first); its directory address in `directory`.
Found find_superelement(ResultsContext& rc, std::int64_t file, std::int32_t& ISEL, std::int64_t& directory,
                        std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  PacketWalk walk(rc.fs, file, most_packets(rc.fs, file));
  ControlPacket pk;
  ControlPacket last;
  std::int64_t others = 0;
  auto too_many = [&]() {
    ISTAT = -status73::kResultDataNotFound;
    if (rc.IPSW73 >= kNoteSwitch) {
      p.write("('     Superelement result data not found. IREF:',I8)", ISEL);
      p.write("('     CSEL73, Text: ',A8,' Record:',5I8)", name8(last.name).view(), last.unit(1), last.unit(2), last.unit(3),
              last.unit(4), last.unit(5));
    }
    return Found::kError;
  };
  while (true) {
    if (!walk.read(pk)) {
      if (walk.stop() == WalkStop::kTooManyPackets) return too_many();
      ISTAT = -status73::kAddressableRead;
      p.write("('     Error reading addressable result file.')");
      p.write("('     File:',I4,' Pointer:',I12)", file, walk.pointer());
      return Found::kError;
    }
    if (rc.IPSW73 >= kTraceSwitch) {
      p.write("('     CSEL73, Text: ',A8,' Record:',5I8)", name8(pk.name).view(), pk.unit(1), pk.unit(2), pk.unit(3), pk.unit(4),
              pk.unit(5));
    }
    if (pk.name == "FELDOK") {
      walk.take_units_per_word(pk);
      walk.step_over(pk);
    } else if (pk.name == "SCRATCH" || pk.name == "ALLOCATE") {
      walk.step_over(pk);
    } else if (pk.name == "IEXT") {
      walk.continue_at(walk.pointer_of(pk));
    } else if (pk.name == "RESULTS") {
      const std::int32_t sup = pk.unit(2);
      if (ISEL != 0 && sup != ISEL) {
        walk.step_over(pk);
        continue;
      }
      if (ISEL == 0) ISEL = sup;
      directory = walk.pointer_of(pk);
      return Found::kDirectory;
    } else if (pk.name == "IEND") {
      ISTAT = status73::kReferenceNotFound;
      if (rc.IPSW73 >= kNoteSwitch) p.write("('     Specified Reference not found. IREF:',I8)", ISEL);
      rc.fs.IERR = 0;
      if (ISEL != 1) return Found::kNotFound;
      // Superelement 1 stands for the first superelement on the file.
      ISEL = 0;
      walk.restart();
      others = 0;
    } else {
      last = pk;
      if (++others > kMostOtherPackets) return too_many();
      walk.step_over(pk);
    }
  }
}

// The catalogue entry for a group restored from the input file: the one the look-up finds on that file,
// else the next entry after the one filled last that has this name on the file or is released. 0 when
// the catalogue is full.
std::int64_t entry_for(ResultsContext& rc, const std::string& name, std::int64_t file, std::int64_t& filled_last) {
  std::int32_t IDGR = 0, NREF = 0, ITYPE = 0, st = 0;
  GDGR73(rc, name, IDGR, NREF, ITYPE, st);
  if (IDGR > 0 && rc.catalogue.word(IDGR, catword::IFTAB) == file) return catalogue_entry(IDGR);
  for (std::int64_t entry = filled_last + 1; entry <= kCatalogueEntries; ++entry) {
    const std::int64_t at = catalogue_index(entry);
    const bool same = rc.catalogue.names(entry) == name && rc.catalogue.word(at, catword::IFTAB) == file;
    const bool released = rc.catalogue.names(entry).is_blank() && rc.catalogue.word(at, catword::IFTAB) == 0;
    if (same || released) return entry;
  }
  return 0;
}

}  // namespace

// ---- OPEN73 ------------------------------------------------------------------------------------------------

void OPEN73(ResultsContext& rc, std::int32_t IFILE, std::string_view PREFIX, std::string_view NAME,
            std::string_view EXT, std::span<char> STATUS) {
  FileSystemContext& fs = rc.fs;
  PrintUnit p(fs);
  std::array<char, kJoinedName> joined{};
  frame::FILNAM(PREFIX, NAME, EXT, joined);
  const std::string name = platform::trimmed(std::string_view(joined.data(), joined.size()));
  auto failed = [&]() {
    p.write("(' Error from OPEN73: Could not open file.')");
    p.write("(' File name: ',A)", name);
    platform::assign_text(STATUS, "ERROR");
  };
  // File number 0 would close every MD-file and the library itself: only the MD-files of the toolkit's
  // table can be opened here.
  if (IFILE < 1 || IFILE > rc.toolkit.NMD ||
      static_cast<std::size_t>(IFILE) > rc.toolkit.md_units.size()) {
    failed();
    p.write("(' Illegal MD-file number=',I5)", IFILE);
    return;
  }
  // A name the MD-file open cannot take whole is not cut.
  if (name.size() > kLibraryName) {
    failed();
    return;
  }
  close_chunk_set(rc, IFILE);
  MACL02(fs, IFILE);
  if (fs.IERR > 0) fs.IERR = 0;
  const std::string request =
      platform::trimmed(std::string_view(STATUS.data(), std::min(STATUS.size(), kRequestLength)));
  std::array<char, kLibraryName> library_name{};
  platform::assign_text(library_name, name);
  std::int64_t nws = 1;
  MAOP02(fs, IFILE, nws, rc.toolkit.md_units[static_cast<std::size_t>(IFILE - 1)], library_name, STATUS);
  if (fs.IERR < 0) {
    fs.IERR = 0;
    p.write("(' Error from OPEN73: Could not open file.')");
    p.write("(' File name: ',A)", name);
    platform::assign_text(STATUS, "ERROR");
    return;
  }
  const bool reading = request == "OLD" || request == "READ";
  if (reading && platform::text_equal(std::string_view(STATUS.data(), STATUS.size()), "EMPTY")) {
    p.write("(' Warning from OPEN73: Old file is empty.')");
    p.write("(' File name: ',A)", name);
  }
  std::int32_t st = 0;
  std::int32_t file = IFILE, none = 0;
  if (reading) {
    SRES73(rc, file, kTypeFeldok, none, kTypeDefault, 0, st);
    platform::assign_text(STATUS, "RESULTS");
  } else {
    SRES73(rc, none, kTypeDefault, file, kTypeFeldok, 0, st);
  }
  if (st < 0) failed();
}

// ---- CSEL73 ------------------------------------------------------------------------------------------------

void CSEL73(ResultsContext& rc, std::int32_t& ISEL, std::int32_t& ISTAT) {
  ISTAT = 0;
  if (!input_is_direct(rc)) return;
  LogicalFile& in = rc.input();
  if (ISEL == in.superelement) return;
  const std::int64_t file = in.number;
  in.superelement = -1;
  release_superelement(rc, file);

  std::int64_t directory = 0;
  const Found found = find_superelement(rc, file, ISEL, directory, ISTAT);
  if (found == Found::kNotFound) return;
  if (found == Found::kError) return csel73_error(rc, ISTAT, ISTAT);

  PrintUnit p(rc.fs);
  in.directory_header = directory;
  StoredHeader dh;
  TableShape ds;
  const HeaderRead dr = read_header(rc, file, directory, dh);
  if (dr == HeaderRead::kReadError) {
    rc.fs.IERR = 0;
    p.write("('     Error reading pointer table.')");
    p.write("('     File:',I4,' Pointer:',I12)", file, directory);
    return csel73_error(rc, ISTAT, -status73::kTableRead);
  }
  if (dr == HeaderRead::kDamaged || dh.name != kDirectoryName || !unpack_header(rc, file, dh, ds) ||
      ds.NRTAB % 10 != 1) {
    damaged_header(rc, file, directory, dh);
    return csel73_error(rc, ISTAT, -status73::kTableCorrupted);
  }
  const std::int64_t positions = std::min(ds.NWTAB, kMostDirectoryPositions);
  std::vector<std::int64_t> dir(static_cast<std::size_t>(positions + 1));
  std::int64_t ip = ds.IPTAB;
  MARI02(rc.fs, file, ip, positions + 1, dir);
  if (rc.fs.IERR < 0) {
    rc.fs.IERR = 0;
    p.write("('     Error reading pointer table.')");
    p.write("('     File:',I4,' Pointer:',I12)", file, ds.IPTAB);
    return csel73_error(rc, ISTAT, -status73::kTableRead);
  }

  std::int64_t filled_last = 0;
  for (std::int64_t i = 1; i <= positions; ++i) {
    const std::int64_t at = dir[static_cast<std::size_t>(i)];
    if (at == 0) continue;
    StoredHeader h;
    TableShape s;
    const HeaderRead r = read_header(rc, file, at, h);
    if (r == HeaderRead::kReadError) {
      rc.fs.IERR = 0;
      p.write("('     Error reading pointer table.')");
      p.write("('     File:',I4,' Pointer:',I12)", file, at);
      return csel73_error(rc, ISTAT, -status73::kTableRead);
    }
    if (r == HeaderRead::kDamaged || h.name.empty() || !unpack_header(rc, file, h, s)) {
      damaged_header(rc, file, at, h);
      return csel73_error(rc, ISTAT, -status73::kTableCorrupted);
    }
    const std::int64_t entry = entry_for(rc, h.name, file, filled_last);
    if (entry == 0) {
      p.write("('     Maximum number of Pointer tables exceeded.')");
      return csel73_error(rc, ISTAT, -status73::kTooManyTables);
    }
    filled_last = entry;
    const std::int64_t IDGR = catalogue_index(entry);
    DGRCAT& c = rc.catalogue;
    c.clear_entry(entry);
    c.names(entry) = h.name;
    entry_word(rc, IDGR, catword::IPHED) = at;
    entry_word(rc, IDGR, catword::IPDIR) = ds.IPTAB + i;
    entry_word(rc, IDGR, catword::ISUPEL) = ISEL;
    entry_word(rc, IDGR, catword::IFTAB) = file;
    entry_word(rc, IDGR, catword::NRTAB) = s.NRTAB;
    entry_word(rc, IDGR, catword::IPTAB) = s.IPTAB;
    entry_word(rc, IDGR, catword::NWTAB) = s.NWTAB;
    entry_word(rc, IDGR, catword::NWALL) = s.NWALL;
    entry_word(rc, IDGR, catword::NWTAB2) = s.NWTAB2;
    entry_word(rc, IDGR, catword::NWALL2) = s.NWALL2;
    entry_word(rc, IDGR, catword::NWTAB3) = s.NWTAB3;
    entry_word(rc, IDGR, catword::NWALL3) = s.NWALL3;
    entry_word(rc, IDGR, catword::IORDER) = rc.reading_order;
    c.NCAT = std::max(c.NCAT, entry);
    if (s.compatible && rc.IPSW73 >= kNoteSwitch) {
      p.write("('     Pointer table header ',A8,' expanded in memory.')", name8(h.name).view());
    } else if (!s.compatible && rc.IPSW73 >= kTraceSwitch) {
      p.write("('     Expanded pointer table header ',A8,' read from file.')", name8(h.name).view());
    }
    if (rc.IPSW73 >= kTraceSwitch) {
      p.write("('     CSEL73, Data group restored, IDGR: ',A8,4I10)", name8(h.name).view(), IDGR, s.NRTAB, s.IPTAB, s.NWTAB);
    }
  }
  rc.read_cache = 0;
  in.superelement = ISEL;
}

// ---- PSEL73 ------------------------------------------------------------------------------------------------

void PSEL73(ResultsContext& rc, std::int32_t ISEL, std::int32_t& ISTAT) {
  ISTAT = 0;
  if (!output_is_direct(rc)) return;
  FileSystemContext& fs = rc.fs;
  PrintUnit p(fs);
  if (ISEL == 0) {
    p.write("('  ** Superelement reference',I4,' should not be used.','     it may not be uniquely restored.')",
            ISEL);
  }
  const std::int64_t file = rc.output().number;
  DGRCAT& c = rc.catalogue;

  // The directory: a pointer table "PTAB" of one position per catalogue entry.
  const std::int64_t extent = c.NCAT;
  const std::array<std::int32_t, 1> dims{static_cast<std::int32_t>(extent)};
  std::int32_t st = 0;
  PTAB73(rc, kDirectoryName, dims, kDirectoryCode, st);
  if (st < 0) return psel73_error(rc, ISTAT, st);
  std::int32_t dir = 0, nref = 0, itype = 0;
  GDGR73(rc, kDirectoryName, dir, nref, itype, st);
  rc.read_cache = 0;
  if (dir <= 0 || c.word(dir, catword::IFTAB) != file) return psel73_error(rc, ISTAT, -status73::kTableWrite);
  if (c.word(dir, catword::NWALL) < 0) {
    PTCL73(rc, kDirectoryName, st);
    if (st < 0) return psel73_error(rc, ISTAT, st);
  }
  rc.output().directory_header = c.word(dir, catword::IPHED);
  const std::int64_t dir_table = c.word(dir, catword::IPTAB);
  const bool dir_on_file = c.word(dir, catword::IFTAB) > 0 && dir_table > 2;
  auto write_word = [&](std::int64_t at, std::int64_t value) {
    std::int64_t ip = at;
    const std::array<std::int64_t, 1> v{value};
    MAWI02(fs, file, ip, 1, v);
    return fs.IERR >= 0;
  };
  if (dir_on_file) {
    if (!write_word(dir_table, ISEL) || !write_word(dir_table - 2, extent)) {
      table_write_lines(rc, dir);
      return psel73_error(rc, ISTAT, -status73::kTableWrite);
    }
  }
  // Directory position i holds the header address of entry i; only positions inside the directory's
  // extent are written.
  auto set_position = [&](std::int64_t i, std::int64_t value) {
    if (!dir_on_file || i < 1 || i > extent) return true;
    return write_word(dir_table + i, value);
  };

  for (std::int64_t i = c.NCAT; i >= 1; --i) {
    const std::int64_t IDGR = catalogue_index(i);
    if (IDGR == dir) {
      c.names(i).blank();
      lower_top(rc, i);
      if (!set_position(i, 0)) {
        table_write_lines(rc, IDGR);
        return psel73_error(rc, ISTAT, -status73::kTableWrite);
      }
      continue;
    }
    if (c.word(IDGR, catword::IFTAB) != file) {
      if (!set_position(i, 0)) {
        table_write_lines(rc, IDGR);
        return psel73_error(rc, ISTAT, -status73::kTableWrite);
      }
      continue;
    }
    if (c.word(IDGR, catword::ISUPEL) == 0) c.word(IDGR, catword::ISUPEL) = ISEL;
    if (c.word(IDGR, catword::ISUPEL) != ISEL) {
      if (!set_position(i, 0)) {
        table_write_lines(rc, IDGR);
        return psel73_error(rc, ISTAT, -status73::kTableWrite);
      }
      continue;
    }
    const platform::FixedText<8> name = c.names(i);
    if (c.word(IDGR, catword::NWALL) < 0) {
      PTCL73(rc, name.view(), st);
      if (st < 0) return psel73_error(rc, ISTAT, st);
    }
    const bool on_file = c.word(IDGR, catword::IFTAB) > 0 && c.word(IDGR, catword::IPTAB) > 2;
    if (on_file) {
      PHED73(rc, name.view(), static_cast<std::int32_t>(IDGR), static_cast<std::int32_t>(c.word(IDGR, catword::NRTAB) % 10),
             st);
      if (st < 0) {
        table_write_lines(rc, IDGR);
        return psel73_error(rc, ISTAT, -status73::kTableWrite);
      }
    } else {
      table_write_lines(rc, IDGR);
    }
    if (!set_position(i, on_file ? c.word(IDGR, catword::IPHED) : 0)) {
      table_write_lines(rc, IDGR);
      return psel73_error(rc, ISTAT, -status73::kTableWrite);
    }
    c.word(IDGR, catword::IPDIR) = dir_table + i;
    if (rc.IPSW73 >= kTraceSwitch) {
      p.write("('     PSEL73, Data group header saved,',' IDGR: ',A8,' NREF:',I4,' IND:',I4,' NWALL:',I10)",
              name.view(), c.word(IDGR, catword::NRTAB) % 10, IDGR, c.word(IDGR, catword::NWALL));
    }
  }

  // The directory in the file control information: the "RESULTS" packet of the superelement gets the new
  // address, or a new one replaces the "IEND" packet.
  const std::int64_t directory = c.word(dir, catword::IPHED);
  PacketWalk walk(fs, file, most_packets(fs, file));
  ControlPacket pk;
  std::int64_t others = 0;
  std::int64_t space = kPacketSpaceWithoutAccount;
  std::int64_t space_start = 1;
  auto key_table = [&]() {
    p.write("('     Impossible to update file key table.')");
    psel73_error(rc, ISTAT, -status73::kKeyTableUpdate);
  };
  auto packet_write_failed = [&](std::string_view name) {
    p.write("('     Error writing to addressable results file.','CTEXT: ',A8,' FILE:',I4)", name8(name).view(), file);
    psel73_error(rc, ISTAT, -status73::kAddressableWrite);
  };
  auto write_packet = [&](std::int64_t at, std::string_view name, std::array<std::int32_t, 5> data) {
    const auto head = packed_packet_name(name);
    std::int64_t ip = at;
    MAWS02(fs, file, ip, kPacketNameUnits, head);
    if (fs.IERR >= 0) MAWS02(fs, file, ip, static_cast<std::int64_t>(data.size()), data);
    return fs.IERR >= 0;
  };
  while (true) {
    if (!walk.read(pk)) {
      if (walk.stop() == WalkStop::kTooManyPackets) return key_table();
      p.write("('     Error reading pointer table.')");
      return psel73_error(rc, ISTAT, -status73::kTableRead);
    }
    if (pk.name == "RESULTS" && pk.unit(2) == ISEL) {
      const std::int64_t old = walk.pointer_of(pk);
      std::array<std::int32_t, 2> address{low_unit(directory), walk.units_per_word() == 2 ? high_unit(directory) : 0};
      std::int64_t ip = pk.at + kPacketNameUnits + 2;
      MAWS02(fs, file, ip, 2, address);
      if (fs.IERR < 0) return packet_write_failed(pk.name);
      ISTAT = status73::kSuperelementExists;
      FLSH02(fs, file);
      if (fs.IERR < 0) return packet_write_failed(pk.name);
      StoredHeader h;
      if (old != directory && read_header(rc, file, old, h) == HeaderRead::kOk && h.name == kDirectoryName &&
          h.word[5] >= 0) {
        REMI03(fs, file, old, h.name_words + h.word[1] + h.word[5] + 1);
        if (fs.IERR > 0) fs.IERR = 0;
      }
      if (fs.IERR < 0) fs.IERR = 0;
      if (rc.IPSW73 >= kWarningSwitch) {
        p.write("('     Superelement reference already exists, ','IDGR: ',A8,' IREF:',I8)", name8("RESULTS").view(), ISEL);
      }
      break;
    }
    if (pk.name == "RESULTS") {
      walk.step_over(pk);
    } else if (pk.name == "FELDOK" || pk.name == "SCRATCH") {
      walk.take_units_per_word(pk);
      walk.step_over(pk);
    } else if (pk.name == "ALLOCATE") {
      // New packet space is as large as the file's first block: the account's lowest word that may be
      // allocated, less 1, in units.
      const std::int64_t per = std::max<std::int64_t>(walk.units_per_word(), 1);
      const std::int64_t at = pk.at + kPacketNameUnits + 1 + 6 * per;
      std::array<std::int32_t, 2> u{};
      std::int64_t ip = at;
      if (at + per - 1 <= written_units(fs, file)) MARS02(fs, file, ip, per >= 2 ? 2 : 1, std::span(u).first(per >= 2 ? 2 : 1));
      if (fs.IERR < 0) {
        p.write("('     Error reading pointer table.')");
        return psel73_error(rc, ISTAT, -status73::kTableRead);
      }
      const std::int64_t lowest = per >= 2 ? joined_units(u[0], u[1]) : u[0];
      const std::int64_t size = (lowest - 1) * per;
      space = size >= kSmallestPacketSpace && size <= kLargestPacketSpace ? size : kPacketSpaceWithoutAccount;
      walk.step_over(pk);
    } else if (pk.name == "IEXT") {
      space_start = walk.pointer_of(pk);
      walk.continue_at(space_start);
    } else if (pk.name == "IEND") {
      const std::int64_t space_end = space_start + space - 1;
      const std::int64_t per = walk.units_per_word();
      std::array<std::int32_t, 5> results{5, ISEL, low_unit(directory), per == 2 ? high_unit(directory) : 0, 0};
      const std::array<std::int32_t, 5> end{5, 0, 0, 0, 0};
      std::int64_t at = pk.at;
      // The two packets must leave some room in their packet space; else they go into new space, reached
      // from here by an "IEXT" packet in place of the "IEND" packet.
      if (space_end - (at + 2 * kPacketUnits) + 1 < kLeastRoomLeft) {
        std::int64_t f = file;
        const std::int64_t fresh = IAMS03(fs, f, space);
        if (fs.IERR < 0) {
          p.write("('     Error in allocation of result file record.')");
          return psel73_error(rc, ISTAT, -status73::kRecordAllocation);
        }
        if (fresh > kLargePointer) p.write("('     Large extension pointer',I15)", fresh);
        if (!write_packet(fresh, "RESULTS", results)) return packet_write_failed("RESULTS");
        if (!write_packet(fresh + kPacketUnits, "IEND", end)) return packet_write_failed("IEND");
        const std::array<std::int32_t, 5> link{5, 0, low_unit(fresh), per == 2 ? high_unit(fresh) : 0, 0};
        if (!write_packet(at, "IEXT", link)) return packet_write_failed("IEXT");
      } else {
        if (!write_packet(at, "RESULTS", results)) return packet_write_failed("RESULTS");
        if (!write_packet(at + kPacketUnits, "IEND", end)) return packet_write_failed("IEND");
      }
      FLSH02(fs, file);
      if (fs.IERR < 0) return packet_write_failed("IEND");
      break;
    } else {
      if (++others > kMostOtherPackets) return key_table();
      walk.step_over(pk);
    }
  }

  if (rc.IIN > 0) rc.input().superelement = ISEL;
  // The directory's entry was blanked above; it keeps nothing of the file.
  c.clear_entry(catalogue_entry(dir));
  lower_top(rc, catalogue_entry(dir));
}

// ---- RSEL73 ------------------------------------------------------------------------------------------------

void RSEL73(ResultsContext& rc, std::int32_t& ISTAT) {
  ISTAT = 0;
  const std::int64_t in = input_is_direct(rc) ? rc.input().number : 0;
  const std::int64_t out = output_is_direct(rc) ? rc.output().number : 0;
  close_chunk_set(rc, out);
  close_chunk_set(rc, in);
  if (out > 0) {
    DGRCAT& c = rc.catalogue;
    std::int64_t mode = 0;
    const bool split = SMOD73(rc, "GET", "SPLIT", mode) != 0;
    for (std::int64_t entry = c.NCAT; entry >= 1; --entry) {
      const std::int64_t IDGR = catalogue_index(entry);
      const std::int64_t file = c.word(IDGR, catword::IFTAB);
      const bool ours = !c.names(entry).is_blank() && file != 0 && (file == in || file == out);
      if (ours && (split || !kept_while_filled(c.names(entry), false))) {
        if (rc.IPSW73 >= kTraceSwitch) {
          PrintUnit(rc.fs).write("('     RSEL73, Release of data group, IDGR: ',A8,3I8)", c.names(entry).view(),
                                 c.word(IDGR, catword::NRTAB) % 10, IDGR, c.word(IDGR, catword::NWALL));
        }
        if (c.word(IDGR, catword::NWALL) < 0) {
          std::int32_t st = 0;
          RELSLT(rc, static_cast<std::int32_t>(c.word(IDGR, catword::IATAB)), st);
          if (st < 0) {
            ISTAT = -status73::kScratchNotLocated;
            PrintUnit(rc.fs).write("(' *** ERROR RSEL73, FLAG=',I6,' Scratch array not located.')", ISTAT);
            return;
          }
        }
        c.clear_entry(entry);
      }
      lower_top(rc, entry);
    }
    rc.read_cache = 0;
  }
  for (const std::int64_t k : {rc.IOUT, rc.IIN}) {
    if (k > 0 && is_direct(rc.RESFIL(k))) {
      rc.RESFIL(k).directory_header = 0;
      rc.RESFIL(k).superelement = -1;
    }
  }
}

}  // namespace feldok
