// Places the records of a formatted T-file on a direct-access results file the way a copy into such a
// file leaves them, for the accessors' tests and fuzz harness: one pointer table per group on the file,
// records of types 0 and 1 at the position of their first reference value, records of types 2, 3 and 5
// (no table prepared) at their sequence number, a catalogue entry per group on that file.
// The records are read with the sequential reader from a logical file of their own; the current
// selection is left as it was.
// Failure: read_tfile stops at the first status that is neither a record nor the end and gives it;
//   place_tfile leaves out a group it cannot lay out (a group of no predefined name, a text group, a
//   reference outside 1..max_extent, two records at one position) and names each one left out.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/numbers.hpp"

namespace testsupport {

struct TRecord {
  std::string name;
  std::vector<float> q;  // values 1..NW
};

// The records of the formatted file open on `unit`, read through logical file `logical`; `status` the
// reader's last status (7301 at an end record).
inline std::vector<TRecord> read_tfile(feldok::ResultsContext& rc, std::int32_t unit, std::int64_t logical,
                                       std::int32_t& status, std::size_t max_records = 100000) {
  const std::int64_t iin = rc.IIN;
  feldok::LogicalFile& f = rc.RESFIL(logical);
  f = feldok::LogicalFile{};
  f.number = unit;
  f.code = feldok::kTypeFormatted;
  rc.IIN = logical;
  std::vector<TRecord> out;
  std::vector<float> q(800);
  while (out.size() < max_records) {
    std::array<char, 8> name{};
    std::int32_t nw = 0, maxw = static_cast<std::int32_t>(q.size());
    status = 0;
    feldok::GREC73(rc, name, nw, q, maxw, status);
    // A data record comes with its group's look-up status (a predefined group without a table here).
    if (status != 0 && status != feldok::status73::kTableNotEstablished &&
        status != feldok::status73::kUnknownGroup) {
      break;
    }
    std::string n(name.begin(), name.end());
    n.erase(n.find_last_not_of(' ') + 1);
    out.push_back({n, std::vector<float>(q.begin(), q.begin() + std::clamp(nw, 0, maxw))});
  }
  f.release();
  rc.IIN = iin;
  return out;
}

namespace tfile_detail {

inline std::string place_group(feldok::ResultsContext& rc, std::int64_t ifile, const std::string& name,
                               const std::vector<const TRecord*>& members, std::int64_t max_extent) {
  feldok::FileSystemContext& fs = rc.fs;
  const std::int64_t n = feldok::DGRTAB.find(name);
  if (n <= 0) return name + ": no predefined group";
  const std::int64_t code = feldok::DGRTAB.code(n);
  const std::int32_t type = feldok::group_type(code);
  // Types 2, 3 and 5 without a prepared table are kept in sequence; the others by their reference.
  const bool in_sequence = type == 2 || type == 3 || type == 5;
  if (!in_sequence && (type == 4 || feldok::group_nref(code) != 1)) return name + ": not laid out here";
  const std::int64_t nrtab = in_sequence ? 10 * type : code;
  std::vector<std::int64_t> position;
  for (std::size_t i = 0; i < members.size(); ++i) {
    const std::vector<float>& q = members[i]->q;
    const std::int64_t p = in_sequence ? static_cast<std::int64_t>(i + 1) : q.size() >= 2 ? frame::nint(q[1]) : 0;
    if (p < 1 || p > max_extent) return name + ": reference outside the table";
    if (q.empty()) return name + ": empty record";
    if (std::find(position.begin(), position.end(), p) != position.end()) return name + ": two records at one place";
    position.push_back(p);
  }
  if (feldok::kCatalogueEntries <= rc.catalogue.NCAT) return name + ": catalogue full";
  const std::int64_t extent = *std::max_element(position.begin(), position.end());

  std::int64_t f = ifile;
  const std::int64_t table = feldok::IAMI03(fs, f, extent);
  std::int64_t ip = table;
  feldok::MDCI02(fs, ifile, ip, extent, 0);
  for (std::size_t i = 0; i < members.size() && fs.IERR >= 0; ++i) {
    const std::vector<float>& q = members[i]->q;
    std::vector<std::int32_t> units;
    for (const float v : q) units.push_back(std::bit_cast<std::int32_t>(v));
    std::int64_t at = feldok::IAMS03(fs, f, static_cast<std::int64_t>(units.size()));
    const std::int64_t address = at;
    feldok::MAWS02(fs, ifile, at, static_cast<std::int64_t>(units.size()), units);
    std::int64_t entry = table + position[i] - 1;
    const std::array<std::int64_t, 1> word{address};
    feldok::MAWI02(fs, ifile, entry, 1, word);
  }
  if (fs.IERR < 0) return name + ": library error " + std::to_string(fs.IERR);

  feldok::DGRCAT& cat = rc.catalogue;
  ++cat.NCAT;
  const std::int64_t idgr = feldok::catalogue_index(cat.NCAT);
  cat.clear_entry(cat.NCAT);
  cat.name(idgr) = name;
  namespace w = feldok::catword;
  cat.word(idgr, w::IPTAB) = table - 1;
  cat.word(idgr, w::NWTAB) = extent;
  cat.word(idgr, w::NWALL) = extent;
  cat.word(idgr, w::IFTAB) = ifile;
  cat.word(idgr, w::NRTAB) = nrtab;
  cat.word(idgr, w::IORDER) = 1;
  rc.read_cache = 0;
  rc.write_cache = 0;
  return "";
}

}  // namespace tfile_detail

// Lays the records out on MD-file `ifile` (names in first-appearance order); the groups left out, one
// line each ("" when none).
inline std::string place_tfile(feldok::ResultsContext& rc, std::int64_t ifile, const std::vector<TRecord>& records,
                               std::int64_t max_extent = 100000) {
  std::vector<std::string> groups;
  for (const TRecord& r : records) {
    if (std::find(groups.begin(), groups.end(), r.name) == groups.end()) groups.push_back(r.name);
  }
  std::string left_out;
  for (const std::string& g : groups) {
    std::vector<const TRecord*> members;
    for (const TRecord& r : records) {
      if (r.name == g) members.push_back(&r);
    }
    const std::string why = tfile_detail::place_group(rc, ifile, g, members, max_extent);
    if (!why.empty()) left_out += why + "\n";
    if (rc.fs.IERR < 0) break;
  }
  return left_out;
}

}  // namespace testsupport
