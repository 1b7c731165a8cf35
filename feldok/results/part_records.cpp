#include "feldok/results/part_records.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/direct_records.hpp"
#include "feldok/results/sequential_records.hpp"

namespace feldok {
namespace {

using seqrec::Name;

// Values moved per library transfer through the staging areas, and per step of an extension's copy.
constexpr std::int64_t kStage = 1028;
constexpr std::int64_t kCopyBlock = 300;
// The units a text line of 72 characters takes when packed.
constexpr std::int32_t kLineUnits = 19;
static_assert(kLineUnits == (72 - 1) / 4 + 2);
// The most units a packed text can take (80 characters).
constexpr std::int32_t kMaxTextUnits = (80 - 1) / 4 + 2;

// ---- the members ---------------------------------------------------------------------------------------

struct Grem73DTraits {
  using Value = double;
  using Length = std::int32_t;
  static constexpr bool kTexts = false;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREM73_D, ERROR FLAG =',I6)";
  static PartPositions& positions(PartState& s) { return s.grem73_d; }
};
struct Grem73RTraits {
  using Value = float;
  using Length = std::int32_t;
  static constexpr bool kTexts = true;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREM73_R, ERROR FLAG =',I6)";
  static PartPositions& positions(PartState& s) { return s.grem73_r; }
};
struct Grem73Traits {
  using Value = float;
  using Length = std::int64_t;
  static constexpr bool kTexts = true;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREM73, ERROR FLAG =',I6)";
  static PartPositions& positions(PartState& s) { return s.grem73; }
};
struct Prem73Traits {
  using Value = float;
  static constexpr bool kTexts = true;
  static PartPositions& positions(PartState& s) { return s.prem73; }
};
struct Prem73DTraits {
  using Value = double;
  static constexpr bool kTexts = false;
  static PartPositions& positions(PartState& s) { return s.prem73_d; }
};

constexpr std::string_view kPrem73ErrorLine = "(' *** ERROR RETURN FROM PREM73, ERROR FLAG =',I6)";

// ---- values and counts ---------------------------------------------------------------------------------

// A length word as an integer of the member's width; false for a value that is no finite number.
template <class L>
bool length_of(double v, L& out) {
  if (!std::isfinite(v)) return false;
  if constexpr (sizeof(L) == 4) {
    out = frame::nint(v);
  } else {
    const double r = std::round(v);
    constexpr double kMax = 9.2e18;
    out = static_cast<L>(std::clamp(r, -kMax, kMax));
  }
  return true;
}

// A 64-bit count handed back through a 32-bit argument.
std::int32_t narrow_count(std::int64_t n) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(n, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// A value into the member's array: single precision keeps a value beyond its range as its largest value.
template <class V>
V to_value(double x) {
  if constexpr (sizeof(V) == 4) {
    bool over = false;
    return seqrec::to_single(x, over);
  } else {
    return x;
  }
}

// The room of a caller's array: NWMAX, never more than the array holds, never below 0.
template <class V>
std::int64_t room_of(std::int32_t nwmax, std::span<V> array) {
  return std::clamp<std::int64_t>(nwmax, 0, static_cast<std::int64_t>(array.size()));
}

// The reference values shown in the reports: NREF of them (1 for NREF 0 and any other), a value not
// passed shown as 0.
struct Refs {
  std::array<std::int32_t, 3> v{0, 0, 0};
  std::size_t n = 1;
  std::span<const std::int32_t> shown() const { return std::span<const std::int32_t>(v.data(), n); }
};
Refs refs_of(std::span<const std::int32_t> IREF, std::int32_t NREF) {
  Refs r;
  r.n = (NREF >= 1 && NREF <= 3) ? static_cast<std::size_t>(NREF) : 1;
  for (std::size_t k = 0; k < 3 && k < IREF.size(); ++k) r.v[k] = IREF[k];
  return r;
}

// ---- the kept positions --------------------------------------------------------------------------------

PartPosition& kept(PartPositions& ps, std::int64_t IDGR) {
  const std::int64_t entry = catalogue_entry(IDGR);
  if (entry < 1 || entry > PartPositions::kEntries) {
    // Catalogue indexes come from the look-ups and always lie inside the catalogue.
    const std::array<std::int64_t, 1> index{entry};
    const std::array<std::int32_t, 1> extent{static_cast<std::int32_t>(PartPositions::kEntries)};
    platform::index_outside("PARTPOS", index, extent);
  }
  return ps.by_entry[static_cast<std::size_t>(entry - 1)];
}

void remember(PartPositions& ps, const ResultsContext& rc, std::int64_t IDGR, std::int64_t position) {
  PartPosition& k = kept(ps, IDGR);
  k.name = rc.catalogue.name(IDGR);
  k.file = rc.catalogue.word(IDGR, catword::IFTAB);
  k.base = rc.catalogue.word(IDGR, catword::IPTAB);
  k.position = position;
}

// The position of the last call on this group, when the entry still holds that group and its table.
bool recall(PartPositions& ps, const ResultsContext& rc, std::int64_t IDGR, std::int64_t& position) {
  const PartPosition& k = kept(ps, IDGR);
  if (k.name.is_blank() || !(k.name == rc.catalogue.name(IDGR).view())) return false;
  if (k.file != rc.catalogue.word(IDGR, catword::IFTAB) || k.base != rc.catalogue.word(IDGR, catword::IPTAB)) {
    return false;
  }
  position = k.position;
  return true;
}

// ---- direct-access transfers -----------------------------------------------------------------------------

bool double_group(const ResultsContext& rc, std::int64_t IDGR) {
  return rc.catalogue.word(IDGR, catword::NRTAB) / 100 >= 2;
}

// The pointer-table word at `position`: from the group's array slot, else from its MD-file. False after a
// library error.
bool read_entry(ResultsContext& rc, std::int64_t IDGR, std::int64_t position, std::int64_t& entry) {
  const std::int64_t slot = rc.catalogue.word(IDGR, catword::IATAB);
  const std::int64_t file = rc.catalogue.word(IDGR, catword::IFTAB);
  std::array<std::int64_t, 1> w{0};
  std::int64_t p = position;
  if (slot > 0) {
    NCDR01(rc.fs, slot, p, 1, w);
  } else if (file > 0) {
    MARI02(rc.fs, file, p, 1, w);
  }
  entry = w[0];
  return rc.fs.IERR >= 0;
}

bool write_entry(ResultsContext& rc, std::int64_t IDGR, std::int64_t position, std::int64_t entry) {
  const std::int64_t slot = rc.catalogue.word(IDGR, catword::IATAB);
  const std::int64_t file = rc.catalogue.word(IDGR, catword::IFTAB);
  const std::array<std::int64_t, 1> w{entry};
  std::int64_t p = position;
  if (slot > 0) {
    NCDW01(rc.fs, slot, p, 1, w);
  } else {
    MAWI02(rc.fs, file, p, 1, w);
  }
  return rc.fs.IERR >= 0;
}

// n values of a record from `address` on, in the group's precision (8-byte words or 4-byte units),
// converted to V. False after a library error.
template <class V>
bool read_stored(FileSystemContext& fs, std::int64_t file, bool dbl, std::int64_t address, std::span<V> out) {
  std::vector<std::int64_t> words;
  std::vector<std::int32_t> units;
  const std::int64_t n = static_cast<std::int64_t>(out.size());
  for (std::int64_t k = 0; k < n; k += kStage) {
    const std::int64_t m = std::min(kStage, n - k);
    std::int64_t p = address + k;
    if (dbl) {
      words.assign(static_cast<std::size_t>(m), 0);
      MARD02(fs, file, p, m, words);
    } else {
      units.assign(static_cast<std::size_t>(m), 0);
      MARS02(fs, file, p, m, units);
    }
    if (fs.IERR < 0) return false;
    for (std::int64_t i = 0; i < m; ++i) {
      const double x = dbl ? std::bit_cast<double>(words[static_cast<std::size_t>(i)])
                           : static_cast<double>(std::bit_cast<float>(units[static_cast<std::size_t>(i)]));
      out[static_cast<std::size_t>(k + i)] = to_value<V>(x);
    }
  }
  return true;
}

template <class V>
bool write_stored(FileSystemContext& fs, std::int64_t file, bool dbl, std::int64_t address, std::span<const V> in) {
  std::vector<std::int64_t> words;
  std::vector<std::int32_t> units;
  const std::int64_t n = static_cast<std::int64_t>(in.size());
  for (std::int64_t k = 0; k < n; k += kStage) {
    const std::int64_t m = std::min(kStage, n - k);
    std::int64_t p = address + k;
    if (dbl) {
      words.resize(static_cast<std::size_t>(m));
      for (std::int64_t i = 0; i < m; ++i) {
        words[static_cast<std::size_t>(i)] = std::bit_cast<std::int64_t>(static_cast<double>(in[static_cast<std::size_t>(k + i)]));
      }
      MAWT02(fs, file, p, m, words);
    } else {
      units.resize(static_cast<std::size_t>(m));
      for (std::int64_t i = 0; i < m; ++i) {
        units[static_cast<std::size_t>(i)] = std::bit_cast<std::int32_t>(to_value<float>(static_cast<double>(in[static_cast<std::size_t>(k + i)])));
      }
      MAWS02(fs, file, p, m, units);
    }
    if (fs.IERR < 0) return false;
  }
  return true;
}

// The length word of the record at `address`. False after a library error.
bool read_length(FileSystemContext& fs, std::int64_t file, bool dbl, std::int64_t address, double& v) {
  std::array<double, 1> w{0.0};
  if (!read_stored<double>(fs, file, dbl, address, w)) return false;
  v = w[0];
  return true;
}

// ---- sequential input --------------------------------------------------------------------------------------

// Lines and records of the selected sequential input file, with the read-error reports of a member.
class SequentialIn {
 public:
  SequentialIn(ResultsContext& rc, LogicalFile& file)
      : rc_(rc),
        file_(file),
        io_(rc.fs.fc.io),
        unit_(seqrec::unit_of(file.number)),
        formatted_(seqrec::kind_of(&file) == seqrec::FileKind::Formatted) {}

  bool formatted() const { return formatted_; }
  std::int64_t width() const { return file_.width(); }
  // The status of the last failed read (-7326 formatted, -7327 unformatted), 0 when none failed.
  std::int32_t status() const { return status_; }

  // A line or record with a name field: a blank name is a continuation (16 columns, single precision),
  // any other name the first line of a record (the file's width). `ended` at the end of the file.
  bool named(Name& name, std::array<double, 4>& v, bool& ended) {
    v.fill(0.0);
    if (!fetch(formatted_, ended) || ended) return !failed();
    if (formatted_) {
      name = platform::text_sub(line_, 1, 8);
      const std::string_view layout =
          seqrec::is_blank(name.view()) ? seqrec::kReadFirst16 : seqrec::read_first_layout(width());
      Name dummy;
      const auto items = platform::in_items(dummy, v[0], v[1], v[2], v[3]);
      return convert(platform::read_internal(io_.formats(), line_, layout, items));
    }
    platform::RecordReader r(bytes_);
    std::array<char, 8> text{};
    if (!r.text(text)) return convert(platform::iostat::kTooMuchData);
    name = std::string_view(text.data(), text.size());
    const bool dbl = !seqrec::is_blank(name.view()) && seqrec::wide(width());
    for (double& x : v) {
      if (!number(r, dbl, x)) return convert(platform::iostat::kTooMuchData);
    }
    return true;
  }

  // One JXT continuation line of up to four values at the file's width.
  bool values_line(std::array<double, 4>& v, bool& ended) {
    v.fill(0.0);
    if (!fetch(true, ended) || ended) return !failed();
    const auto items = platform::in_items(v[0], v[1], v[2], v[3]);
    return convert(platform::read_internal(io_.formats(), line_, seqrec::read_cont_layout(width()), items));
  }

  // One JXB record of exactly m values without a name, at the width's precision.
  bool unnamed(std::int64_t m, std::vector<double>& v, bool& ended) {
    v.assign(static_cast<std::size_t>(m), 0.0);
    if (!fetch(false, ended) || ended) return !failed();
    platform::RecordReader r(bytes_);
    const bool dbl = seqrec::wide(width());
    for (double& x : v) {
      if (!number(r, dbl, x)) return convert(platform::iostat::kTooMuchData);
    }
    return true;
  }

  // A text line of 72 characters: "(A72)" in a JXT file, a record in a JXB file, blank-padded or cut.
  bool text72(std::string& text, bool& ended) {
    if (!fetch(formatted_, ended) || ended) return !failed();
    if (formatted_) {
      text.assign(platform::text_sub(line_, 1, 72));
    } else {
      text.assign(reinterpret_cast<const char*>(bytes_.data()), std::min<std::size_t>(bytes_.size(), 72));
    }
    text.resize(72, ' ');
    return true;
  }

  // The first line of the next record, met while continuing this one: read ahead for the next reader.
  void stash(const Name& name, const std::array<double, 4>& v) {
    file_.pending_name = name;
    for (std::int32_t i = 1; i <= 4; ++i) {
      bool over = false;
      file_.ahead_single(i) = seqrec::to_single(v[static_cast<std::size_t>(i - 1)], over);
      file_.ahead_double(i) = v[static_cast<std::size_t>(i - 1)];
    }
  }

  // The file ends inside the record: the next reader ends the data.
  void ended_inside() {
    file_.pending_name = "ENDFILE";
    file_.ahead_single(1) = 0.0f;
  }

  // The report of a failed read (the caller adds its error line). The file is taken as ended, so that a
  // caller reading on cannot loop on a damaged file.
  void report(std::string_view member_trace, std::string_view name, std::int64_t first, std::int64_t last,
              std::span<const double> placed) {
    PrintUnit p(rc_.fs);
    std::array<char, 72> text{};
    frame::IOSTXT(ios_, text);
    if (formatted_) {
      p.write("('     Error reading formatted results file.')");
      p.write("('     Status',I6)", ios_);
    } else {
      p.write("('     Error reading unformatted results file.')");
      p.write("('     Status',I8,' Unit',I4,' Record length',I8)", ios_, unit_, file_.record_size);
      p.write("('     ',A72)", std::string_view(text.data(), text.size()));
      p.write(member_trace, name, first, last);
      if (!placed.empty()) p.write(seqrec::kCont16, placed);
      file_.pending_name = "ENDFILE";
      return;
    }
    p.write("('     ',A72)", std::string_view(text.data(), text.size()));
    file_.pending_name = "ENDFILE";
  }

 private:
  bool failed() const { return status_ != 0; }
  bool fetch(bool line, bool& ended) {
    ended = false;
    const std::int32_t ios = line ? io_.read_line(unit_, line_) : io_.read_record(unit_, bytes_);
    if (ios == platform::iostat::kEndOfFile) {
      ended = true;
      return true;
    }
    return convert(ios);
  }
  bool convert(std::int32_t ios) {
    if (ios == 0) return true;
    ios_ = ios;
    status_ = formatted_ ? seqrec::kReadFormatted : seqrec::kReadUnformatted;
    return false;
  }
  static bool number(platform::RecordReader& r, bool dbl, double& x) {
    if (dbl) return r.f64(x);
    float s = 0.0f;
    const bool ok = r.f32(s);
    x = s;
    return ok;
  }

  ResultsContext& rc_;
  LogicalFile& file_;
  platform::IoContext& io_;
  std::int32_t unit_;
  bool formatted_;
  std::int32_t status_ = 0;
  std::int32_t ios_ = 0;
  std::string line_;
  std::vector<std::byte> bytes_;
};

// ---- the part readers ------------------------------------------------------------------------------------

template <class Traits>
class PartRead {
 public:
  using V = typename Traits::Value;
  using L = typename Traits::Length;

  PartRead(ResultsContext& rc, std::string_view name, std::int32_t& nw, std::span<const std::int32_t> iref,
           std::int32_t nref, std::int32_t ip, std::span<V> array, std::int32_t& nwmax, std::int32_t& ierr)
      : rc_(rc),
        p_(rc.fs),
        name_(name),
        nw_(nw),
        iref_(iref),
        nref_(nref),
        ip_(ip),
        array_(array),
        nwmax_(nwmax),
        ierr_(ierr),
        room_(room_of(nwmax, array)),
        refs_(refs_of(iref, nref)) {}

  void run();

 private:
  void direct();
  bool position(std::int64_t& position);
  void sequential(LogicalFile& file);
  void texts(SequentialIn& in, LogicalFile& file);
  void lines(SequentialIn& in);
  void counted_formatted(SequentialIn& in, LogicalFile& file);
  void counted_unformatted(SequentialIn& in, LogicalFile& file);
  void counted_by_names(SequentialIn& in, LogicalFile& file, std::int64_t rest);
  void too_long(std::int64_t unread, const LogicalFile& file);
  void read_failed(SequentialIn& in, std::int64_t first, std::int64_t last);
  void value_trace(std::int64_t n);
  void error_line() { p_.write(Traits::kErrorLine, ierr_); }
  void set(std::int64_t k, double x) {
    if (k >= 1 && k <= room_) array_[static_cast<std::size_t>(k - 1)] = to_value<V>(x);
  }
  double at(std::int64_t k) const {
    return k >= 1 && k <= room_ ? static_cast<double>(array_[static_cast<std::size_t>(k - 1)]) : 0.0;
  }
  std::int64_t ref(std::size_t k) const { return k < iref_.size() ? iref_[k] : 0; }

  ResultsContext& rc_;
  PrintUnit p_;
  Name name_;
  std::int32_t& nw_;
  std::span<const std::int32_t> iref_;
  std::int32_t nref_;
  std::int32_t ip_;
  std::span<V> array_;
  std::int32_t& nwmax_;
  std::int32_t& ierr_;
  std::int64_t room_;
  Refs refs_;
  std::int32_t idgr_ = 0;
  std::int32_t group_nref_ = 0;
  std::int32_t type_ = 0;
};

template <class Traits>
void PartRead<Traits>::run() {
  std::int32_t st = 0;
  DGRLOK(rc_, name_.view(), idgr_, group_nref_, type_, st);
  ierr_ = st;
  LogicalFile* file = seqrec::input_file(rc_);
  switch (seqrec::kind_of(file)) {
    case seqrec::FileKind::Feldok:
      direct();
      return;
    case seqrec::FileKind::Formatted:
    case seqrec::FileKind::Unformatted:
      sequential(*file);
      return;
    case seqrec::FileKind::None:
      break;
  }
  ierr_ = seqrec::kImpossibleType;
  p_.write("('     Impossible file type for operation. ',A)", file != nullptr ? file->code.view() : std::string_view());
  error_line();
}

template <class Traits>
void PartRead<Traits>::value_trace(std::int64_t n) {
  if (rc_.IPSW73 <= 3) return;
  std::array<double, 4> v{};
  const std::int64_t m = std::min<std::int64_t>(n, 4);
  for (std::int64_t k = 1; k <= m; ++k) v[static_cast<std::size_t>(k - 1)] = at(k);
  p_.write("(19X,A8,1P,4E16.8)", name_.view(), std::span<const double>(v.data(), static_cast<std::size_t>(std::max<std::int64_t>(m, 0))));
}

// ---- direct access ----

// The pointer-table position by the caller's NREF; false (7305, 7321 with their notes) when there is none.
template <class Traits>
bool PartRead<Traits>::position(std::int64_t& position) {
  DGRCAT& cat = rc_.catalogue;
  const std::int64_t idgr = idgr_;
  const std::int64_t base = cat.word(idgr, catword::IPTAB);
  const std::int64_t w3 = cat.word(idgr, catword::NWTAB);
  const std::int64_t w4 = cat.word(idgr, catword::NWALL);
  const std::int64_t w15 = cat.word(idgr, catword::NWALL2);
  const std::int64_t w16 = cat.word(idgr, catword::NWALL3);
  const std::int64_t r1 = ref(0), r2 = ref(1), r3 = ref(2);
  // References inside the extents whose position does not fit 64 bits (a damaged catalogue) are outside
  // the table as well.
  const auto placed = [&](std::int32_t n, const std::array<std::int64_t, 3>& r) {
    return direct::table_position(base, w15, w16, n, r, position);
  };
  bool valid = false;
  if (nref_ == 0 || nref_ == 1) {
    valid = w3 != 0 && r1 >= 1 && r1 <= w3 && placed(1, {r1, 0, 0});
    if (valid) cat.word(idgr, catword::IDSEQ) = r1;
  } else if (nref_ == 2) {
    if (w4 <= 0) {
      ierr_ = status73::kTableTemporary;
      if (rc_.IPSW73 > 0) p_.write("('     Pointer table is temporary and not completed.',1X,A8)", name_.view());
      return false;
    }
    valid = r1 >= 1 && r1 <= w4 && r2 >= 1 && r2 <= w15 && placed(2, {r1, r2, 0});
    if (valid) {
      cat.word(idgr, catword::IDSEQ) = r1;
      cat.word(idgr, catword::IDSEQ2) = r2;
    }
  } else if (nref_ == 3) {
    valid = w4 > 0 && r1 >= 1 && r1 <= w4 && r2 >= 1 && r2 <= w15 && r3 >= 1 && r3 <= w16 &&
            placed(3, {r1, r2, r3});
    if (valid) {
      cat.word(idgr, catword::IDSEQ) = r1;
      cat.word(idgr, catword::IDSEQ2) = r2;
      cat.word(idgr, catword::IDSEQ3) = r3;
    }
  } else {
    // Without reference values the call goes on with the record of this group's last call; a group
    // without one has no position (a position of another group would address a foreign entry).
    valid = recall(Traits::positions(rc_.parts), rc_, idgr, position);
  }
  if (!valid) {
    ierr_ = status73::kReferenceOutside;
    if (rc_.IPSW73 > 0) {
      p_.write("('     Reference outside pointer table.',' IDGR: ',A8,' NREF:',I4,' IREF:',3I8)", name_.view(), nref_,
               refs_.shown());
    }
    return false;
  }
  remember(Traits::positions(rc_.parts), rc_, idgr, position);
  return true;
}

template <class Traits>
void PartRead<Traits>::direct() {
  if (rc_.IPSW73 > 3) p_.write("('     GREM73, IDGR: ',A8,3I8)", name_.view(), refs_.shown());
  if (idgr_ == 0) {
    ierr_ = status73::kTableNotEstablished;
    if (rc_.IPSW73 > 0) p_.write("('     Pointer table does not exist, IDGR: ',A8)", name_.view());
    return;
  }
  std::int64_t at_table = 0;
  if (!position(at_table)) return;
  std::int64_t address = 0;
  if (!read_entry(rc_, idgr_, at_table, address)) {
    ierr_ = -status73::kTableRead;
    p_.write("('     Error reading from pointer table. IDGR: ',A8)", name_.view());
    error_line();
    return;
  }
  if (address <= 0) {
    ierr_ = status73::kRecordNotEstablished;
    if (rc_.IPSW73 > 0) {
      p_.write("('     Record does not exist.',' IDGR: ',A8,' NREF:',I4,' IREF:',3I8)", name_.view(), nref_,
               refs_.shown());
    }
    return;
  }
  const std::int64_t file = rc_.catalogue.word(idgr_, catword::IFTAB);
  const bool dbl = double_group(rc_, idgr_);
  double first = 0.0;
  if (!read_length(rc_.fs, file, dbl, address, first)) {
    ierr_ = -status73::kAddressableRead;
    p_.write("('     Error reading from results file. IDGR: ',A8,2I8)", name_.view(), ip_, nwmax_);
    error_line();
    return;
  }
  // A length that is no finite number is a destroyed record like one below 1.
  L nwg = 0;
  const bool finite = length_of(first, nwg);
  if (!finite || nwg < 1) {
    nw_ = narrow_count(nwg);
    ierr_ = -status73::kRecordDestroyed;
    p_.write("('     Record is empty or destroyed.',' IDGR:',A8)", name_.view());
    p_.write("('     POINTER:',I12,' NWG:',I8)", address, narrow_count(nwg));
    p_.write("('     NREF:',I4,' IREF:',3I8)", nref_, refs_.shown());
    error_line();
    return;
  }
  // A position before the record's first value is outside the record as one beyond its end.
  if (ip_ < 1 || nwg < ip_) {
    nw_ = narrow_count(nwg);
    ierr_ = status73::kOutsideRecord;
    if (rc_.IPSW73 > 0) p_.write("('     Pointer is outside record size. ',A8,2I8)", name_.view(), ref(0), ip_);
    return;
  }
  std::int64_t count = static_cast<std::int64_t>(nwg) - ip_ + 1;
  if (room_ < count) {
    ierr_ = status73::kLongerThanBuffer;
    count = room_;
  }
  nw_ = narrow_count(count);
  if (!read_stored<V>(rc_.fs, file, dbl, address + ip_ - 1, array_.first(static_cast<std::size_t>(count)))) {
    ierr_ = -status73::kAddressableRead;
    p_.write("('     Error reading from results file. IDGR: ',A8,2I8)", name_.view(), ip_, nwmax_);
    error_line();
    return;
  }
  value_trace(count);
}

// ---- sequential files ----

template <class Traits>
void PartRead<Traits>::sequential(LogicalFile& file) {
  if (rc_.IPSW73 > 3) p_.write("('     GREM73, IDGR: ',A8)", name_.view());
  SequentialIn in(rc_, file);
  if (type_ == 4) {
    if constexpr (!Traits::kTexts) {
      ierr_ = -status73::kUnsupportedType;
      p_.write("('     Impossible data group type. IDGR: ',A8)", name_.view());
      error_line();
    } else {
      texts(in, file);
    }
  } else if (type_ == 2 || type_ == 3 || type_ == 5) {
    lines(in);
  } else if (in.formatted()) {
    counted_formatted(in, file);
  } else {
    counted_unformatted(in, file);
  }
}

template <class Traits>
void PartRead<Traits>::read_failed(SequentialIn& in, std::int64_t first, std::int64_t last) {
  ierr_ = in.status();
  std::vector<double> placed;
  for (std::int64_t k = first; k <= last && k <= room_; ++k) placed.push_back(at(k));
  in.report("('     GREM73, IDGR: ',A8,2I8)", name_.view(), first, last, placed);
  error_line();
}

// The part cannot take the record in whole lines or records: -7304, nothing read.
template <class Traits>
void PartRead<Traits>::too_long(std::int64_t unread, const LogicalFile& file) {
  ierr_ = -status73::kLongerThanBuffer;
  if (rc_.IPSW73 > 0) {
    p_.write("('     Record is too long to fit in record array.')");
    p_.write("('     IDGR: ',A8,' NWR: ',I6,' NREC:',I6,' LENREC:',I6)", name_.view(), unread, nwmax_,
             file.record_size);
  }
  error_line();
}

// Texts: the lines L1 .. L2 that the reader left (read-ahead values 3 and 4), each packed after the other.
// A line is counted before it is read and taken only when its units fit.
template <class Traits>
void PartRead<Traits>::texts(SequentialIn& in, LogicalFile& file) {
  const std::int32_t first = seqrec::nint_or_zero(file.ahead_single(3));
  const std::int32_t last = seqrec::nint_or_zero(file.ahead_single(4));
  std::int64_t t = 1;
  nw_ = 0;
  std::string text;
  // No line numbers left (0, 0 after a complete text): nothing to read.
  for (std::int32_t j = std::max(first, 1); j <= last; ++j) {
    if (t + kLineUnits - 1 > room_) {
      if (t == 1) {
        too_long(static_cast<std::int64_t>(last - j + 1) * kLineUnits, file);
        return;
      }
      ierr_ = status73::kLongerThanBuffer;
      nwmax_ = narrow_count(t - 1);
      file.ahead_single(3) = static_cast<float>(j);
      file.ahead_single(4) = static_cast<float>(last);
      return;
    }
    bool ended = false;
    if (!in.text72(text, ended)) {
      read_failed(in, 1, t - 1);
      return;
    }
    if (ended) {
      in.ended_inside();
      break;
    }
    if (rc_.IPSW73 > 0) p_.write("('     ',A)", text);
    std::array<std::int32_t, kMaxTextUnits> unit{};
    std::int64_t nchar = 0, nword = 0;
    TXPK02(std::span<char>(text.data(), text.size()), nchar, unit, nword, 1);
    // The packed units travel as their bit patterns.
    for (std::int64_t i = 0; i < nword; ++i) {
      const std::int64_t k = t + i;
      array_[static_cast<std::size_t>(k - 1)] = static_cast<V>(seqrec::word_to_float(unit[static_cast<std::size_t>(i)]));
    }
    t += nword;
    nw_ = narrow_count(t - 1);
  }
  file.ahead_single(3) = 0.0f;
  file.ahead_single(4) = 0.0f;
}

// Types 2, 3 and 5: lines of a blank name and four values until a line with a name begins the next record.
// NW is the record position of the last value placed.
template <class Traits>
void PartRead<Traits>::lines(SequentialIn& in) {
  std::int64_t t = 1;
  nw_ = narrow_count(static_cast<std::int64_t>(ip_) - 1);
  for (;;) {
    if (t + 3 > room_) {
      ierr_ = status73::kLongerThanBuffer;
      nwmax_ = narrow_count(t - 1);
      return;
    }
    if (rc_.IPSW73 > 2) p_.write("('     GREM73, IDGR: ',A8,3I8)", name_.view(), t, t + 3, 4);
    Name name;
    std::array<double, 4> v{};
    bool ended = false;
    if (!in.named(name, v, ended)) {
      read_failed(in, 1, t - 1);
      return;
    }
    if (ended) {
      in.ended_inside();
      return;
    }
    if (!seqrec::is_blank(name.view())) {
      in.stash(name, v);
      if (t == 1) ierr_ = status73::kOutsideRecord;
      return;
    }
    for (std::int64_t i = 0; i < 4; ++i) set(t + i, v[static_cast<std::size_t>(i)]);
    nw_ = narrow_count(static_cast<std::int64_t>(ip_) + (t + 3) - 1);
    t += 4;
  }
}

// Types 0 and 1 of a JXT file: continuation lines of four values; a part longer than the room is cut to
// whole lines.
template <class Traits>
void PartRead<Traits>::counted_formatted(SequentialIn& in, LogicalFile& file) {
  const std::int64_t unread = std::max(seqrec::nint_or_zero(file.ahead_single(1)), 0);
  std::int64_t count = unread;
  if (unread > room_) {
    if (room_ < 4) {
      too_long(unread, file);
      return;
    }
    ierr_ = status73::kLongerThanBuffer;
    count = 4 * (room_ / 4);
    file.ahead_single(1) = static_cast<float>(unread - count);
  } else {
    file.ahead_single(1) = 0.0f;
  }
  nw_ = narrow_count(count);
  std::array<double, 4> v{};
  for (std::int64_t k = 1; k <= count; k += 4) {
    bool ended = false;
    if (!in.values_line(v, ended)) {
      read_failed(in, 1, k - 1);
      return;
    }
    if (ended) {
      in.ended_inside();
      nw_ = narrow_count(k - 1);
      return;
    }
    for (std::int64_t i = 0; i < 4 && k + i <= count; ++i) set(k + i, v[static_cast<std::size_t>(i)]);
  }
  value_trace(count);
}

// Types 0 and 1 of a JXB file: value-only records of at most the record size, each taken only whole.
template <class Traits>
void PartRead<Traits>::counted_unformatted(SequentialIn& in, LogicalFile& file) {
  std::int64_t rest = std::max(seqrec::nint_or_zero(file.ahead_single(1)), 0);
  const std::int64_t size = file.record_size;
  if (size <= 0) {
    counted_by_names(in, file, rest);
    return;
  }
  if (rest > room_ && size > room_) {
    too_long(rest, file);
    return;
  }
  std::int64_t t = 1;
  std::vector<double> v;
  while (rest > 0) {
    const std::int64_t m = std::min(size, rest);
    if (t + m - 1 > room_) {
      ierr_ = status73::kLongerThanBuffer;
      nw_ = narrow_count(t - 1);
      file.ahead_single(1) = static_cast<float>(rest);
      return;
    }
    bool ended = false;
    if (!in.unnamed(m, v, ended)) {
      read_failed(in, 1, t - 1);
      return;
    }
    if (ended) {
      in.ended_inside();
      nw_ = narrow_count(t - 1);
      return;
    }
    for (std::int64_t i = 0; i < m; ++i) set(t + i, v[static_cast<std::size_t>(i)]);
    if (rc_.IPSW73 > 2) {
      p_.write("('     GREM73, IDGR: ',A8,3I8)", name_.view(), t, t + m - 1, m);
      p_.write(seqrec::kCont16, v);
    }
    t += m;
    rest -= m;
  }
  nw_ = narrow_count(t - 1);
  file.ahead_single(1) = 0.0f;
  value_trace(t - 1);
}

// Types 0 and 1 of a JXB file without a record size: records of a blank name and four single-precision
// values, as the record reader takes them; a record with a name ends the record early and is kept as
// read-ahead.
template <class Traits>
void PartRead<Traits>::counted_by_names(SequentialIn& in, LogicalFile& file, std::int64_t rest) {
  std::int64_t t = 1;
  nw_ = 0;
  while (rest > 0) {
    if (t + 3 > room_) {
      if (t == 1) {
        too_long(rest, file);
        return;
      }
      ierr_ = status73::kLongerThanBuffer;
      file.ahead_single(1) = static_cast<float>(rest);
      return;
    }
    Name name;
    std::array<double, 4> v{};
    bool ended = false;
    if (!in.named(name, v, ended)) {
      read_failed(in, 1, t - 1);
      return;
    }
    if (ended) {
      in.ended_inside();
      return;
    }
    if (!seqrec::is_blank(name.view())) {
      in.stash(name, v);
      return;
    }
    const std::int64_t m = std::min<std::int64_t>(4, rest);
    for (std::int64_t i = 0; i < m; ++i) set(t + i, v[static_cast<std::size_t>(i)]);
    t += m;
    rest -= m;
    nw_ = narrow_count(t - 1);
  }
  file.ahead_single(1) = 0.0f;
  value_trace(t - 1);
}

template <class Traits>
void grem73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<typename Traits::Value> ARRAY, std::int32_t& NWMAX,
            std::int32_t& IERR) {
  PartRead<Traits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR).run();
}

}  // namespace

void GREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<double> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR) {
  grem73<Grem73DTraits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR);
}

void GREM73_R(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR) {
  grem73<Grem73RTraits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR);
}

void GREM73(ResultsContext& rc, std::string_view NAME, std::int32_t& NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<float> ARRAY, std::int32_t& NWMAX, std::int32_t& IERR) {
  grem73<Grem73Traits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR);
}


namespace {

// ---- the part writers ------------------------------------------------------------------------------------

template <class Traits>
class PartWrite {
 public:
  using V = typename Traits::Value;

  PartWrite(ResultsContext& rc, std::string_view name, std::int32_t nw, std::span<const std::int32_t> iref,
            std::int32_t nref, std::int32_t ip, std::span<const V> array, std::int32_t& nwmax, std::int32_t& ierr)
      : rc_(rc),
        p_(rc.fs),
        name_(name),
        nw_(nw),
        iref_(iref),
        nref_(nref),
        ip_(ip),
        array_(array),
        nwmax_(nwmax),
        ierr_(ierr),
        room_(room_of(nwmax, array)),
        refs_(refs_of(iref, nref)) {}

  void run();

 private:
  void direct();
  bool position(std::int64_t& position);
  bool extend(std::int64_t at_table, std::int64_t& address, std::int64_t& nwg);
  void give_back(std::int64_t file, bool dbl, std::int64_t area, std::int64_t length);
  void formatted(LogicalFile& file);
  void unformatted(LogicalFile& file);
  bool texts(LogicalFile& file, bool formatted);
  void error_line() { p_.write(kPrem73ErrorLine, ierr_); }
  void fail(std::int32_t status, std::string_view report) {
    ierr_ = status;
    p_.write(report);
    error_line();
  }
  bool failed_write(std::int32_t ios, std::int32_t status, std::string_view report) {
    if (ios == platform::iostat::kOk) return false;
    ierr_ = status;
    p_.write(report);
    p_.write("('     Status',I6)", ios);
    error_line();
    return true;
  }
  void impossible_type() {
    ierr_ = -status73::kUnsupportedType;
    p_.write("('     Impossible data group type. IDGR: ',A8)", name_.view());
    error_line();
  }
  void trace(std::int64_t first, std::int64_t last, std::int64_t n, std::span<const V> v) {
    if (rc_.IPSW73 <= 2) return;
    const Name blank;
    p_.write("('     PREM73, IDGR: ',A8,3I8)", blank.view(), first, last, n);
    p_.write(seqrec::kCont16, v);
  }
  std::span<const V> part(std::int64_t first, std::int64_t n) const {
    return array_.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(n));
  }
  std::int64_t ref(std::size_t k) const { return k < iref_.size() ? iref_[k] : 0; }

  ResultsContext& rc_;
  PrintUnit p_;
  Name name_;
  std::int32_t nw_;
  std::span<const std::int32_t> iref_;
  std::int32_t nref_;
  std::int32_t ip_;
  std::span<const V> array_;
  std::int32_t& nwmax_;
  std::int32_t& ierr_;
  std::int64_t room_;
  Refs refs_;
  std::int32_t idgr_ = 0;
  std::int32_t group_nref_ = 0;
  std::int32_t type_ = 0;
};

template <class Traits>
void PartWrite<Traits>::run() {
  ierr_ = 0;
  LogicalFile* file = seqrec::output_file(rc_);
  const seqrec::FileKind kind = seqrec::kind_of(file);
  if (kind == seqrec::FileKind::Feldok) {
    direct();
    return;
  }
  if (kind == seqrec::FileKind::Formatted || kind == seqrec::FileKind::Unformatted) {
    // Any name may be written: a name without a table, or of no group, is written by its type (0).
    std::int32_t st = 0;
    DGRLOK(rc_, name_.view(), idgr_, group_nref_, type_, st);
    if (kind == seqrec::FileKind::Formatted) {
      formatted(*file);
    } else {
      unformatted(*file);
    }
    return;
  }
  ierr_ = seqrec::kImpossibleType;
  p_.write("('     Impossible file type for operation. ',A)", file != nullptr ? file->code.view() : std::string_view());
  error_line();
}

// ---- direct access ----

// The pointer-table position by the state of the table and the caller's NREF; false (7305 with its note)
// when there is none.
template <class Traits>
bool PartWrite<Traits>::position(std::int64_t& position) {
  DGRCAT& cat = rc_.catalogue;
  const std::int64_t idgr = idgr_;
  const std::int64_t base = cat.word(idgr, catword::IPTAB);
  const std::int64_t w3 = cat.word(idgr, catword::NWTAB);
  const std::int64_t w4 = cat.word(idgr, catword::NWALL);
  const std::int64_t w15 = cat.word(idgr, catword::NWALL2);
  const std::int64_t w16 = cat.word(idgr, catword::NWALL3);
  const std::int64_t r1 = ref(0), r2 = ref(1), r3 = ref(2);
  PartPositions& kept_positions = Traits::positions(rc_.parts);
  // References inside the extents whose position does not fit 64 bits (a damaged catalogue) are outside
  // the table as well.
  const auto placed = [&](std::int32_t n, const std::array<std::int64_t, 3>& r) {
    return direct::table_position(base, w15, w16, n, r, position);
  };
  bool valid = false;
  if (w4 > 0) {
    if (nref_ == 0) {
      valid = w3 != 0 && r1 >= 0 && r1 <= w3;
      if (valid && r1 == 0) {
        valid = placed(1, {cat.word(idgr, catword::IDSEQ), 0, 0});
      } else if (valid) {
        valid = placed(1, {r1, 0, 0});
        if (valid) cat.word(idgr, catword::IDSEQ) = r1;
      }
    } else if (nref_ == 1) {
      valid = w3 != 0 && r1 >= 1 && r1 <= w3 && placed(1, {r1, 0, 0});
      if (valid) cat.word(idgr, catword::IDSEQ) = r1;
    } else if (nref_ == 2) {
      valid = r1 >= 1 && r1 <= w4 && r2 >= 1 && r2 <= w15 && placed(2, {r1, r2, 0});
      if (valid) {
        cat.word(idgr, catword::IDSEQ) = r1;
        cat.word(idgr, catword::IDSEQ2) = r2;
      }
    } else if (nref_ == 3) {
      valid = r1 >= 1 && r1 <= w4 && r2 >= 1 && r2 <= w15 && r3 >= 1 && r3 <= w16 && placed(3, {r1, r2, r3});
      if (valid) {
        cat.word(idgr, catword::IDSEQ) = r1;
        cat.word(idgr, catword::IDSEQ2) = r2;
        cat.word(idgr, catword::IDSEQ3) = r3;
      }
    } else {
      // Without reference values: the record of this group's last call (none: no position).
      valid = recall(kept_positions, rc_, idgr, position);
    }
  } else if (w4 == -1) {
    // A temporary table: a direct table for one reference value, an arrival list for two or three, whose
    // writer leaves the position it offers in word 8.
    if (nref_ == 1) {
      valid = w3 != 0 && r1 >= 1 && r1 <= w3 && placed(1, {r1, 0, 0});
      if (valid) cat.word(idgr, catword::IDSEQ) = r1;
    } else if (nref_ < 1) {
      valid = placed(1, {cat.word(idgr, catword::IDSEQ), 0, 0});
    } else {
      valid = true;
      position = cat.word(idgr, catword::IPSEQ);
    }
  } else if (w4 < -1) {
    valid = recall(kept_positions, rc_, idgr, position);
  }
  if (!valid) {
    ierr_ = status73::kReferenceOutside;
    if (rc_.IPSW73 > 0) {
      p_.write("('     Reference outside pointer table.',' IDGR:',A8,' NIREF:',I8,' IREF:',3I8)", name_.view(), nref_,
               refs_.shown());
    }
    return false;
  }
  remember(kept_positions, rc_, idgr, position);
  return true;
}

// A failed step of an extension gives the new area back. The library's error flag keeps the failure.
template <class Traits>
void PartWrite<Traits>::give_back(std::int64_t file, bool dbl, std::int64_t area, std::int64_t length) {
  const std::int64_t failure = rc_.fs.IERR;
  rc_.fs.IERR = 0;
  if (dbl) {
    REMD03(rc_.fs, file, area, length);
  } else {
    REMS03(rc_.fs, file, area, length);
  }
  if (rc_.fs.IERR >= 0) rc_.fs.IERR = failure;
}

// The record at `address` of length `nwg` moves to a new area of NW values. The new area is written
// completely (length word, the old values) before the table points at it, so that a failure on the way
// leaves the record as it was and gives the new area back; the old area is released last.
template <class Traits>
bool PartWrite<Traits>::extend(std::int64_t at_table, std::int64_t& address, std::int64_t& nwg) {
  if (type_ == 5) {
    ierr_ = -status73::kCannotExtend;
    p_.write("('     Data group type 5. IDGR: ',A8,' cannot be extended by PREM73')", name_.view());
    p_.write("(24X,'NWR: ',I8,' NWG: ',I8)", nwg, nw_);
    error_line();
    return false;
  }
  FileSystemContext& fs = rc_.fs;
  const std::int64_t file = rc_.catalogue.word(idgr_, catword::IFTAB);
  const bool dbl = double_group(rc_, idgr_);
  const std::int64_t length = nw_;
  // Each library call of the extension; a call refused by the tests' failure injection fails as a
  // failed transfer does.
  auto call = [&](auto&& library) -> bool {
    if (rc_.parts.refuse_call()) {
      fs.IERR = -1;
      return false;
    }
    library();
    return fs.IERR >= 0;
  };
  std::int64_t area = 0;
  if (!call([&] {
        std::int64_t f = file;
        area = dbl ? IAMD03(fs, f, length) : IAMS03(fs, f, length);
      })) {
    fail(-status73::kRecordAllocation, "('     Error in allocation of result file record.')");
    return false;
  }
  const std::array<double, 1> head{static_cast<double>(length)};
  if (!call([&] { write_stored<double>(fs, file, dbl, area, head); })) {
    give_back(file, dbl, area, length);
    fail(-status73::kAddressableWrite, "('     Error writing to addressable results file.')");
    return false;
  }
  // The old values 2 .. NWG, 300 at a time, passed as they are stored.
  std::vector<double> block;
  for (std::int64_t k = 2; k <= nwg; k += kCopyBlock) {
    const std::int64_t m = std::min(kCopyBlock, nwg - k + 1);
    block.assign(static_cast<std::size_t>(m), 0.0);
    if (!call([&] { read_stored<double>(fs, file, dbl, address + k - 1, block); })) {
      give_back(file, dbl, area, length);
      fail(-status73::kAddressableRead, "('     Error reading from results file.')");
      return false;
    }
    if (!call([&] { write_stored<double>(fs, file, dbl, area + k - 1, block); })) {
      give_back(file, dbl, area, length);
      fail(-status73::kAddressableWrite, "('     Error writing to addressable results file.')");
      return false;
    }
  }
  if (!call([&] { write_entry(rc_, idgr_, at_table, area); })) {
    give_back(file, dbl, area, length);
    fail(-status73::kTableWrite, "('     Error writing to pointer table.')");
    return false;
  }
  const std::int64_t old = address, old_length = nwg;
  address = area;
  nwg = length;
  if (!call([&] {
        if (dbl) {
          REMD03(fs, file, old, old_length);
        } else {
          REMS03(fs, file, old, old_length);
        }
      })) {
    // The record has moved; only its old area could not be given back.
    fail(-status73::kRecordNotReleased, "('     Failure to release record.')");
    return false;
  }
  return true;
}

template <class Traits>
void PartWrite<Traits>::direct() {
  std::int32_t st = 0;
  DGROUT(rc_, name_.view(), idgr_, group_nref_, type_, st);
  if (idgr_ == 0) {
    ierr_ = status73::kTableNotEstablished;
    p_.write("('     Pointer table does not exist, IDGR:',A8)", name_.view());
    return;
  }
  std::int64_t at_table = 0;
  if (!position(at_table)) return;
  std::int64_t address = 0;
  if (!read_entry(rc_, idgr_, at_table, address)) {
    fail(-status73::kTableRead, "('     Error reading from pointer table.')");
    return;
  }
  if (address <= 0) {
    ierr_ = status73::kRecordNotEstablished;
    if (rc_.IPSW73 > 0) {
      p_.write("('     Record does not exist.',' IDGR:',A8,' NIREF:',I8,' IREF:',3I8)", name_.view(), nref_,
               refs_.shown());
    }
    return;
  }
  const std::int64_t file = rc_.catalogue.word(idgr_, catword::IFTAB);
  const bool dbl = double_group(rc_, idgr_);
  double first = 0.0;
  if (!read_length(rc_.fs, file, dbl, address, first)) {
    fail(-status73::kAddressableRead, "('     Error reading from results file.')");
    return;
  }
  // A length that is no finite number of at least 1 cannot be copied or extended.
  std::int64_t nwg = 0;
  if (!length_of(first, nwg) || nwg < 1) {
    ierr_ = -status73::kRecordDestroyed;
    p_.write("('     Record is empty or destroyed.',' IDGR:',A8)", name_.view());
    p_.write("('     POINTER:',I12,' NWG:',I8)", address, narrow_count(nwg));
    error_line();
    return;
  }
  if (nw_ > nwg && !extend(at_table, address, nwg)) return;
  if (ip_ < 1 || nwg < ip_) {
    ierr_ = status73::kOutsideRecord;
    if (rc_.IPSW73 > 0) {
      p_.write("('     Pointer is outside record size.',' IDGR:',A8,' NIREF:',I8,' IREF:',3I8)", name_.view(), nref_,
               refs_.shown());
      p_.write("(36X,' IPREC:',I8,' NREC:',I8,' NWR: ',I8)", ip_, nwmax_, nwg);
    }
    return;
  }
  std::int64_t count = nwg - ip_ + 1;
  if (room_ < count) {
    ierr_ = status73::kLongerThanBuffer;
    count = room_;
  }
  if (!write_stored<V>(rc_.fs, file, dbl, address + ip_ - 1, part(1, count))) {
    fail(-status73::kAddressableWrite, "('     Error writing to addressable results file.')");
  }
}

// ---- sequential files ----

// The text lines packed in ARRAY(1..NW), the part the reader returned, each unpacked and written as a
// line (JXT) or a record of 72 characters (JXB). A line is counted before it is unpacked and written only
// when its units lie within NWMAX. False after an error.
template <class Traits>
bool PartWrite<Traits>::texts(LogicalFile& file, bool formatted) {
  const std::int64_t end = std::min<std::int64_t>(std::max(nw_, 0), static_cast<std::int64_t>(array_.size()));
  const std::int32_t unit = seqrec::unit_of(file.number);
  seqrec::LineOut out(rc_.fs.fc.io, unit);
  std::int64_t at = 1;
  while (at <= end) {
    const std::int32_t head = seqrec::float_to_word(static_cast<float>(array_[static_cast<std::size_t>(at - 1)]));
    const std::int64_t units = head % 256;
    if (units < 1 || units > kMaxTextUnits || at + units - 1 > room_) {
      if (at == 1) {
        ierr_ = -status73::kLongerThanBuffer;
        if (rc_.IPSW73 > 0) {
          p_.write("('     Record is too long to fit in record array.')");
          p_.write("('     IDGR: ',A8,' NWR: ',I6,' NREC:',I6,' LENREC:',I6)", name_.view(), nw_, nwmax_,
                   file.record_size);
        }
        error_line();
        return false;
      }
      ierr_ = status73::kLongerThanBuffer;
      nwmax_ = narrow_count(at - 1);
      return true;
    }
    std::array<std::int32_t, kMaxTextUnits> words{};
    for (std::int64_t i = 0; i < units; ++i) {
      words[static_cast<std::size_t>(i)] = seqrec::float_to_word(static_cast<float>(array_[static_cast<std::size_t>(at - 1 + i)]));
    }
    std::array<char, 72> line{};
    std::int64_t nchar = 0, nword = 0;
    TXPK02(line, nchar, std::span<std::int32_t>(words.data(), static_cast<std::size_t>(units)), nword, 2);
    const std::string_view text(line.data(), line.size());
    if (formatted) {
      if (failed_write(out.text(seqrec::kLine72, text), -status73::kFormattedWrite,
                       "('     Error writing to formatted results file.')")) {
        return false;
      }
    } else if (failed_write(seqrec::write_text_record(rc_.fs.fc.io, unit, text, 72), -status73::kUnformattedWrite,
                            "('     Error writing to unformatted results file.')")) {
      return false;
    }
    at += units;
  }
  return true;
}

template <class Traits>
void PartWrite<Traits>::formatted(LogicalFile& file) {
  if (type_ == 4) {
    if constexpr (!Traits::kTexts) {
      impossible_type();
    } else {
      texts(file, true);
    }
    return;
  }
  // NW is the number of values of the part, whatever the type.
  std::int64_t count = std::max(nw_, 0);
  if (count >= room_) {
    ierr_ = status73::kLongerThanBuffer;
    count = 4 * (room_ / 4);
    nwmax_ = narrow_count(count);
  }
  if (count <= 0) return;
  // Types 2, 3 and 5 continue in 16-column lines whatever the width, as the readers take them.
  const bool lines = type_ == 2 || type_ == 3 || type_ == 5;
  const std::string_view layout = lines ? seqrec::kCont16 : seqrec::cont_layout(file.width());
  seqrec::LineOut out(rc_.fs.fc.io, seqrec::unit_of(file.number));
  failed_write(out.values<V>(layout, {}, part(1, count)), -status73::kFormattedWrite,
               "('     Error writing to formatted results file.')");
}

template <class Traits>
void PartWrite<Traits>::unformatted(LogicalFile& file) {
  if (seqrec::same(name_.view(), "IRECSIZE")) {
    impossible_type();
    return;
  }
  file.pending_name.blank();
  platform::IoContext& io = rc_.fs.fc.io;
  const std::int32_t unit = seqrec::unit_of(file.number);
  const char* report = "('     Error writing to unformatted results file.')";
  if (type_ == 4) {
    if constexpr (!Traits::kTexts) {
      impossible_type();
    } else {
      texts(file, false);
    }
    return;
  }
  if (type_ == 2 || type_ == 3 || type_ == 5) {
    std::int64_t count = std::max(nw_, 0);
    if (count > room_) {
      ierr_ = status73::kLongerThanBuffer;
      count = 4 * (room_ / 4);
      nwmax_ = narrow_count(count);
    }
    // Records of a blank name and four single-precision values, the last four completed with zeros.
    const Name blank;
    for (std::int64_t k = 1; k <= count; k += 4) {
      std::array<V, 4> four{};
      const std::int64_t m = std::min<std::int64_t>(4, count - k + 1);
      std::copy_n(array_.begin() + (k - 1), m, four.begin());
      trace(k, k + 3, 4, four);
      if (failed_write(seqrec::write_values<V>(io, unit, &blank, std::span<const V>(four), false),
                       -status73::kUnformattedWrite, report)) {
        return;
      }
    }
    return;
  }
  // Types 0 and 1: value-only records of the record size.
  const std::int64_t size = file.record_size;
  if (size <= 0) {
    ierr_ = -status73::kUnformattedWrite;
    p_.write(report);
    error_line();
    return;
  }
  std::int64_t count = std::max(nw_, 0);
  if (count > room_) {
    if (room_ < size) {
      // No whole record fits the values offered.
      ierr_ = -status73::kLongerThanBuffer;
      error_line();
      return;
    }
    ierr_ = status73::kLongerThanBuffer;
    count = size * (room_ / size);
    nwmax_ = narrow_count(count);
  }
  const bool dbl = seqrec::wide(file.width());
  for (std::int64_t k = 1; k <= count; k += size) {
    const std::int64_t m = std::min(size, count - k + 1);
    trace(k, k + m - 1, m, part(k, m));
    if (failed_write(seqrec::write_values<V>(io, unit, nullptr, part(k, m), dbl), -status73::kUnformattedWrite,
                     report)) {
      return;
    }
  }
}

template <class Traits>
void prem73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<const typename Traits::Value> ARRAY, std::int32_t& NWMAX,
            std::int32_t& IERR) {
  PartWrite<Traits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR).run();
}

}  // namespace

void PREM73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
            std::int32_t NREF, std::int32_t IP, std::span<const float> ARRAY, std::int32_t& NWMAX,
            std::int32_t& IERR) {
  prem73<Prem73Traits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR);
}

void PREM73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const std::int32_t> IREF,
              std::int32_t NREF, std::int32_t IP, std::span<const double> ARRAY, std::int32_t& NWMAX,
              std::int32_t& IERR) {
  prem73<Prem73DTraits>(rc, NAME, NW, IREF, NREF, IP, ARRAY, NWMAX, IERR);
}

}  // namespace feldok
