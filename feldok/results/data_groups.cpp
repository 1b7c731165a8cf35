#include "feldok/results/data_groups.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/print_unit.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"

namespace feldok {
namespace {

constexpr std::string_view kTraceFound = "('     Pointer table, IDGR: ',A,'  IND:',I4,'  NREF:',I2,'  IREC:',I2)";
constexpr std::string_view kTracePredefined = "('     Predefined data group, IDGR: ',A,'  NREF:',I2,'  IREC:',I2)";
constexpr std::string_view kTraceUnknown = "('     Unknown data group type, IDGR: ',A)";
constexpr std::string_view kBlankName = "('     Data group name is blank, IDGR: ',A)";

// The look-ups trace from this print switch on.
constexpr std::int64_t kTraceSwitch = 4;

// The catalogue entry (1..NCAT) whose name is NAME and whose file is `file`; 0 when none. A file number
// of 0 stands for no file selected: no entry counts as belonging to it.
std::int64_t find_entry(const DGRCAT& cat, std::string_view NAME, std::int64_t file) {
  if (file == 0) return 0;
  for (std::int64_t i = 1; i <= cat.NCAT; ++i) {
    const std::int64_t idgr = catalogue_index(i);
    if (cat.word(idgr, catword::IFTAB) == file && cat.name(idgr) == NAME) return i;
  }
  return 0;
}

// The cached entry when it still is NAME on `file`.
bool cache_holds(const DGRCAT& cat, std::int64_t entry, std::string_view NAME, std::int64_t file) {
  if (entry < 1 || entry > kCatalogueEntries || file == 0) return false;
  const std::int64_t idgr = catalogue_index(entry);
  return cat.word(idgr, catword::IFTAB) == file && cat.name(idgr) == NAME;
}

// A catalogue hit: IDGR, NREF and ITYPE from the entry, and its trace.
void found(ResultsContext& rc, std::string_view NAME, std::int64_t entry, std::int32_t& IDGR, std::int32_t& NREF,
           std::int32_t& ITYPE) {
  IDGR = static_cast<std::int32_t>(catalogue_index(entry));
  const std::int64_t code = rc.catalogue.word(IDGR, catword::NRTAB);
  NREF = group_nref(code);
  ITYPE = group_type(code);
  if (rc.IPSW73 >= kTraceSwitch) PrintUnit(rc.fs).write(kTraceFound, NAME, IDGR, NREF, ITYPE);
}

// A group known but not established: NREF and ITYPE from its code, IDGR 0, 7309, and its trace.
void known(ResultsContext& rc, std::string_view NAME, std::int64_t code, std::int32_t& IDGR, std::int32_t& NREF,
           std::int32_t& ITYPE, std::int32_t& ISTAT) {
  IDGR = 0;
  NREF = group_nref(code);
  ITYPE = group_type(code);
  ISTAT = status73::kTableNotEstablished;
  if (rc.IPSW73 >= kTraceSwitch) PrintUnit(rc.fs).write(kTracePredefined, NAME, NREF, ITYPE);
}

void unknown(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF, std::int32_t& ITYPE,
             std::int32_t& ISTAT) {
  IDGR = 0;
  NREF = 0;
  ITYPE = 0;
  ISTAT = status73::kUnknownGroup;
  if (rc.IPSW73 >= kTraceSwitch) PrintUnit(rc.fs).write(kTraceUnknown, NAME);
}

}  // namespace

std::size_t DataGroupTable::checked(std::int64_t n) {
  if (n < 1 || n > kPredefinedGroups) {
    const std::array<std::int64_t, 1> index{n};
    const std::array<std::int32_t, 1> extent{kPredefinedGroups};
    platform::index_outside("DGRTAB", index, extent);
  }
  return static_cast<std::size_t>(n - 1);
}

// NAME is trimmed once; a name whose first character differs cannot compare equal, so that most of the
// 200 are passed over after one comparison (the accessors look groups up by the thousand).
std::int64_t DataGroupTable::find(std::string_view NAME) const {
  const std::string_view wanted = NAME.substr(0, platform::blank_trimmed_length(NAME));
  if (wanted.empty()) return 0;
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const std::string_view g = groups[k].name;
    if (g.empty() || g.front() != wanted.front()) continue;
    if (g.substr(0, platform::blank_trimmed_length(g)) == wanted) return static_cast<std::int64_t>(k) + 1;
  }
  return 0;
}

void GDGR73(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF, std::int32_t& ITYPE,
            std::int32_t& ISTAT) {
  IDGR = 0;
  NREF = 0;
  ITYPE = 0;
  ISTAT = 0;
  const DGRCAT& cat = rc.catalogue;
  const std::int64_t in = rc.input_number();
  std::int64_t entry = cache_holds(cat, rc.read_cache, NAME, in) ? rc.read_cache : 0;
  // Records written in this run are read back through the output file's entries.
  if (entry == 0) entry = find_entry(cat, NAME, in);
  if (entry == 0) entry = find_entry(cat, NAME, rc.output_number());
  if (entry != 0) {
    rc.read_cache = entry;
    found(rc, NAME, entry, IDGR, NREF, ITYPE);
    return;
  }
  if (const std::int64_t n = DGRTAB.find(NAME); n != 0) {
    known(rc, NAME, DGRTAB.code(n), IDGR, NREF, ITYPE, ISTAT);
    return;
  }
  unknown(rc, NAME, IDGR, NREF, ITYPE, ISTAT);
}

void PDGR73(ResultsContext& rc, std::string_view NAME, std::int32_t& IDGR, std::int32_t& NREF, std::int32_t& ITYPE,
            std::int32_t& ISTAT) {
  IDGR = 0;
  ISTAT = 0;
  const DGRCAT& cat = rc.catalogue;
  const std::int64_t out = rc.output_number();
  std::int64_t entry = cache_holds(cat, rc.write_cache, NAME, out) ? rc.write_cache : 0;
  // The last entry of that name on another file: a group read from the input file is written to the
  // output file under its own type code.
  std::int64_t elsewhere = 0;
  if (entry == 0) {
    for (std::int64_t i = 1; i <= cat.NCAT; ++i) {
      const std::int64_t idgr = catalogue_index(i);
      if (!(cat.name(idgr) == NAME)) continue;
      if (out != 0 && cat.word(idgr, catword::IFTAB) == out) {
        entry = i;
        break;
      }
      elsewhere = i;
    }
  }
  if (entry != 0) {
    rc.write_cache = entry;
    found(rc, NAME, entry, IDGR, NREF, ITYPE);
    return;
  }
  if (const std::int64_t n = DGRTAB.find(NAME); n != 0) {
    known(rc, NAME, DGRTAB.code(n), IDGR, NREF, ITYPE, ISTAT);
    return;
  }
  if (elsewhere != 0) {
    known(rc, NAME, cat.word(catalogue_index(elsewhere), catword::NRTAB), IDGR, NREF, ITYPE, ISTAT);
    return;
  }
  if (platform::blank_trimmed_length(NAME) == 0) PrintUnit(rc.fs).write(kBlankName, NAME);
  unknown(rc, NAME, IDGR, NREF, ITYPE, ISTAT);
}

std::int32_t SMOD73(ResultsContext& rc, std::string_view OPER, std::string_view KEY, std::int64_t& MODE) {
  using platform::text_equal;
  if (text_equal(OPER, "PUT")) {
    rc.storage_mode = MODE;
    return 0;
  }
  if (!text_equal(OPER, "GET")) return 0;
  MODE = 0;
  // The modes each key is true for: 1 SPLIT, 2 SPLIT+SUPER, 3 MATRIX, 4 SPLIT+MATRIX, 5 SPLIT+SUPER+MATRIX.
  struct KeyModes {
    std::string_view key;
    std::array<std::int64_t, 4> modes;  // 0 fills the list
  };
  constexpr std::array<KeyModes, 5> kKeys{{
      {"SPLIT", {1, 2, 4, 5}},
      {"SPLIT+SUPER", {2, 5, 0, 0}},
      {"SPLIT+SUPER+MATRIX", {5, 0, 0, 0}},
      {"MATRIX", {3, 4, 5, 0}},
      {"SPLIT+MATRIX", {4, 5, 0, 0}},
  }};
  for (const KeyModes& k : kKeys) {
    if (!text_equal(KEY, k.key)) continue;
    MODE = rc.storage_mode;
    const bool on = rc.storage_mode != 0 &&
                    std::find(k.modes.begin(), k.modes.end(), rc.storage_mode) != k.modes.end();
    return on ? -1 : 0;
  }
  return 0;
}

void TXRP73(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::span<std::int32_t> REC,
            std::int32_t NW) {
  if (CioSwapMode(rc.fs, 0, IFILE) <= 0) return;
  if (!rc.type41_listed) {
    for (std::int64_t n = 1; n <= kPredefinedGroups; ++n) {
      if (DGRTAB.code(n) == 41) rc.type41_names.emplace_back(DGRTAB.name(n));
    }
    rc.type41_listed = true;
  }
  std::int64_t first = 0;
  if (platform::text_equal(NAME, "DATE") || platform::text_equal(NAME, "TEXT")) {
    first = 6;
  } else if (std::any_of(rc.type41_names.begin(), rc.type41_names.end(),
                         [&](const platform::FixedText<8>& n) { return n == NAME; })) {
    first = 5;
  } else {
    return;
  }
  // A packed text is its count unit (units + 256 x characters, at most 21 units) and its characters, four
  // to a unit. TXSW02 repairs it as 8-byte words, each unit's four characters followed by four blanks.
  const std::int64_t last = std::min<std::int64_t>(NW, static_cast<std::int64_t>(REC.size()));
  std::array<std::int64_t, 256> words{};
  constexpr std::uint64_t kBlankHigh = 0x20202020ULL << 32;
  for (std::int64_t i = first; i <= last;) {
    const std::int64_t units = std::min<std::int64_t>(last - i + 1, static_cast<std::int64_t>(words.size()));
    const auto at = static_cast<std::size_t>(i - 1);
    words[0] = REC[at];
    for (std::int64_t j = 1; j < units; ++j) {
      words[static_cast<std::size_t>(j)] =
          static_cast<std::int64_t>(kBlankHigh | static_cast<std::uint32_t>(REC[at + static_cast<std::size_t>(j)]));
    }
    const std::int64_t count = TXSW02(rc.fs, IFILE, std::span<std::int64_t>(words.data(), static_cast<std::size_t>(units)));
    // A text of no units would not advance: the rest of the record stays as read.
    if (count <= 0) return;
    for (std::int64_t j = 1; j < std::min(count, units); ++j) {
      REC[at + static_cast<std::size_t>(j)] =
          static_cast<std::int32_t>(static_cast<std::uint32_t>(words[static_cast<std::size_t>(j)] & 0xFFFFFFFF));
    }
    i += count;
  }
}

void TXRP73(ResultsContext& rc, std::string_view NAME, std::int64_t IFILE, std::span<float> REC, std::int32_t NW) {
  if (CioSwapMode(rc.fs, 0, IFILE) <= 0) return;
  const std::size_t n = std::min<std::size_t>(REC.size(), static_cast<std::size_t>(std::max(NW, 0)));
  std::vector<std::int32_t> units(n);
  for (std::size_t k = 0; k < n; ++k) units[k] = std::bit_cast<std::int32_t>(REC[k]);
  TXRP73(rc, NAME, IFILE, std::span<std::int32_t>(units), NW);
  for (std::size_t k = 0; k < n; ++k) REC[k] = std::bit_cast<float>(units[k]);
}

}  // namespace feldok
