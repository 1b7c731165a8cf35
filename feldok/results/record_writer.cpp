#include "feldok/results/record_writer.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_space.hpp"
#include "feldok/results/sequential_records.hpp"
#include "feldok/results/table_words.hpp"

namespace feldok {
namespace {

using seqrec::Name;

// What sets the three writers apart.
struct Pres73Traits {
  using Value = float;
  static constexpr std::string_view kFixed16 = "(A8,4F16.2)";
  static constexpr std::string_view kFixed24 = "(A8,4F24.2)";
  static constexpr bool kIendFirstRecordOnly = true;
  static constexpr bool kBlankAfterIend = false;
  static constexpr std::string_view kEstablishedWords = "(20X,5I16)";
};
struct Pres73RTraits {
  using Value = float;
  static constexpr std::string_view kFixed16 = "(A8,4(8X,F8.2))";
  static constexpr std::string_view kFixed24 = "(A8,4(16X,F8.2))";
  static constexpr bool kIendFirstRecordOnly = true;
  static constexpr bool kBlankAfterIend = true;
  static constexpr std::string_view kEstablishedWords = "(20X,5I16)";
};
struct Pres73DTraits {
  using Value = double;
  static constexpr std::string_view kFixed16 = "(A8,4F16.8)";
  static constexpr std::string_view kFixed24 = "(A8,4F24.8)";
  static constexpr bool kIendFirstRecordOnly = false;
  static constexpr bool kBlankAfterIend = true;
  static constexpr std::string_view kEstablishedWords = "(20X,5I10)";
};

// One write of one record: the caller's values, the file, and the reports.
template <class Traits>
class RecordWrite {
 public:
  using V = typename Traits::Value;

  RecordWrite(ResultsContext& rc, LogicalFile& file, std::string_view name, std::int32_t nw,
              std::span<const V> data, std::int32_t& ndim, std::int32_t& istat)
      : rc_(rc),
        file_(file),
        io_(rc.fs.fc.io),
        unit_(seqrec::unit_of(file.number)),
        name_(name),
        nw_(nw),
        data_(data),
        ndim_(ndim),
        istat_(istat),
        lines_(io_, unit_) {
    const std::int64_t avail = std::min<std::int64_t>({nw, ndim, static_cast<std::int64_t>(data.size())});
    avail_ = static_cast<std::int32_t>(std::max<std::int64_t>(avail, 0));
  }

  void formatted();
  void unformatted();

 private:
  // Value k of the record; nothing beyond the caller's values (NW, NDIM and the array) is read: 0.
  V value(std::int64_t k) const { return k >= 1 && k <= avail_ ? data_[static_cast<std::size_t>(k - 1)] : V(0); }
  // Values first..last (those beyond the caller's values 0): the caller's own values where they reach.
  std::span<const V> values(std::int64_t first, std::int64_t last) {
    if (first >= 1 && first <= last && last <= avail_)
      return data_.subspan(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    work_.clear();
    for (std::int64_t k = first; k <= last; ++k) work_.push_back(value(k));
    return work_;
  }
  void look_up();
  bool failed(std::int32_t ios, std::int32_t status, std::string_view report);
  bool failed_line(std::int32_t ios) {
    return failed(ios, seqrec::kWriteFormatted, "('     Error writing to formatted results file.')");
  }
  bool failed_record(std::int32_t ios) {
    return failed(ios, seqrec::kWriteUnformatted, "('     Error writing to unformatted results file.')");
  }
  void short_of_values(std::int64_t at);
  void error_lines();
  void trace_header(std::int64_t a, std::int64_t b = kNone, std::int64_t c = kNone);
  bool unpack_text(std::int64_t at, std::size_t length, std::string& text, std::int32_t& words);
  bool formatted_texts();
  bool unformatted_texts();
  void unformatted_counted(std::int32_t l);
  void unformatted_lines();
  bool dbl() const { return seqrec::wide(file_.width()); }

  static constexpr std::int64_t kNone = std::numeric_limits<std::int64_t>::min();

  ResultsContext& rc_;
  LogicalFile& file_;
  platform::IoContext& io_;
  std::int32_t unit_;
  Name name_;
  std::int32_t nw_;
  std::span<const V> data_;
  std::int32_t& ndim_;
  std::int32_t& istat_;
  std::int32_t avail_ = 0;
  std::int32_t type_ = 0;
  std::int32_t nref_ = 0;
  seqrec::LineOut lines_;
  std::vector<V> work_;
};

template <class Traits>
void RecordWrite<Traits>::look_up() {
  // An unknown name, or one without a pointer table, is no error here: it is written by its type (0 when
  // unknown).
  seqrec::look_up(rc_, name_.view(), nref_, type_);
}

template <class Traits>
void RecordWrite<Traits>::error_lines() {
  PrintUnit p(rc_.fs);
  p.write("(' *** ERROR RETURN FROM PRES73, ERROR FLAG =',2I6)", istat_, rc_.fs.IERR);
  if (rc_.IPSW73 < 0) return;
  // The reference values of the record, where its type keeps them.
  std::array<std::int32_t, 3> ref{0, 0, 0};
  if (nref_ >= 1) ref[0] = seqrec::nint_or_zero(value(type_ == 3 ? 3 : 2));
  if (nref_ >= 2) ref[1] = seqrec::nint_or_zero(value(type_ == 5 ? 6 : 3));
  if (nref_ >= 3) ref[2] = seqrec::nint_or_zero(value(4));
  p.write("('     Pointer table error. IDGR:',A8,I8,3I8)", name_.view(), nref_, ref[0], ref[1], ref[2]);
}

// A failed write (status `ios`): ISTAT `status`, the report and the error lines. False when it went well.
template <class Traits>
bool RecordWrite<Traits>::failed(std::int32_t ios, std::int32_t status, std::string_view report) {
  if (ios == platform::iostat::kOk) return false;
  istat_ = status;
  PrintUnit p(rc_.fs);
  p.write(report);
  p.write("('     Status',I6)", ios);
  error_lines();
  return true;
}

// A text that would reach beyond the caller's values: the record ends before it (7304, NDIM the values
// written).
template <class Traits>
void RecordWrite<Traits>::short_of_values(std::int64_t at) {
  istat_ = seqrec::kLongerThanBuffer;
  ndim_ = static_cast<std::int32_t>(at - 1);
}

template <class Traits>
void RecordWrite<Traits>::trace_header(std::int64_t a, std::int64_t b, std::int64_t c) {
  PrintUnit p(rc_.fs);
  if (c != kNone) {
    p.write("('     PRES73, IDGR: ',A8,3I8)", name_.view(), a, b, c);
  } else if (b != kNone) {
    p.write("('     PRES73, IDGR: ',A8,2I8)", name_.view(), a, b);
  } else {
    p.write("('     PRES73, IDGR: ',A8,I8)", name_.view(), a);
  }
}

// The packed text at value `at`: its first `length` characters (blank-padded) and the units it takes.
// False when the text reaches beyond the caller's values.
template <class Traits>
bool RecordWrite<Traits>::unpack_text(std::int64_t at, std::size_t length, std::string& text,
                                      std::int32_t& words) {
  if (at < 1 || at > avail_) return false;
  std::array<std::int32_t, 33> unit{};
  unit[0] = seqrec::float_to_word(static_cast<float>(value(at)));
  words = std::max<std::int32_t>(unit[0] & 255, 1);
  if (at + words - 1 > avail_ || words > static_cast<std::int32_t>(unit.size())) return false;
  for (std::int32_t i = 1; i < words; ++i) unit[static_cast<std::size_t>(i)] = seqrec::float_to_word(static_cast<float>(value(at + i)));
  std::array<char, 132> buffer{};
  std::int64_t nchar = 0, nword = 0;
  TXPK02(buffer, nchar, std::span<std::int32_t>(unit.data(), static_cast<std::size_t>(words)), nword, 2);
  text.assign(buffer.data(), std::min(length, buffer.size()));
  text.resize(length, ' ');
  return true;
}

// ---- JXT ------------------------------------------------------------------------------------------------

template <class Traits>
void RecordWrite<Traits>::formatted() {
  look_up();
  const std::int32_t l = seqrec::nint_or_zero(value(1));
  const std::string_view first = seqrec::first_layout(file_.width());
  if (type_ < 2) {
    std::int32_t n = std::min(nw_, ndim_);
    if (l > ndim_) {
      n = 4 * (n / 4);
      ndim_ = n;
      istat_ = seqrec::kLongerThanBuffer;
    }
    std::int32_t ios = 0;
    if (n > 4) {
      ios = lines_.values<V>(first, name_.view(), values(1, 4));
      if (ios == 0) ios = lines_.values<V>(seqrec::cont_layout(file_.width()), {}, values(5, n));
    } else if (seqrec::same(name_.view(), "IEND") || seqrec::begins_format(name_.view())) {
      ios = lines_.values<V>(seqrec::wide(file_.width()) ? Traits::kFixed24 : Traits::kFixed16, name_.view(),
                             values(1, n));
    } else {
      ios = lines_.values<V>(first, name_.view(), values(1, n));
    }
    if (failed_line(ios)) return;
  } else if (type_ == 4) {
    if (nref_ <= 1 && !formatted_texts()) return;
  } else {
    std::int32_t n = std::min(nw_, ndim_);
    if (l > ndim_) {
      n = 4 * (n / 4) + 1;
      ndim_ = n;
      istat_ = seqrec::kLongerThanBuffer;
    }
    std::int32_t ios = lines_.values<V>(first, name_.view(), values(2, std::min(n, 5)));
    // Continuation lines are read with the 16-column layout whatever the width.
    if (ios == 0 && n > 5) ios = lines_.values<V>(seqrec::kCont16, {}, values(6, n));
    if (failed_line(ios)) return;
  }
  if (Traits::kBlankAfterIend && seqrec::same(file_.pending_name.view(), "IEND")) file_.pending_name.blank();
}

// The text record of a JXT file: the first line at the file's width, then the texts as lines. False
// after an error.
template <class Traits>
bool RecordWrite<Traits>::formatted_texts() {
  const std::string_view first = seqrec::first_layout(file_.width());
  PrintUnit p(rc_.fs);
  std::string text;
  std::int32_t words = 0;
  if (nref_ == 0) {
    if (failed_line(lines_.values<V>(first, name_.view(), values(2, 5)))) return false;
    const std::int32_t nlin = seqrec::nint_or_zero(value(4));
    std::int64_t at = 6;
    for (std::int32_t i = 1; i <= nlin; ++i) {
      if (!unpack_text(at, 72, text, words)) {
        short_of_values(at);
        return true;
      }
      if (failed_line(lines_.text(seqrec::kLine72, text))) return false;
      at += words;
    }
    return true;
  }
  const std::array<V, 4> head{V(4), value(2), value(3), value(4)};
  if (failed_line(lines_.values<V>(first, name_.view(), std::span<const V>(head)))) return false;
  std::int64_t at = 5;
  for (const std::int64_t set : {3, 4}) {
    const std::int32_t code = seqrec::nint_or_zero(value(set));
    const std::int32_t count = code / 100;
    const std::size_t k = static_cast<std::size_t>(std::clamp(code % 100, 0, 64));
    for (std::int32_t i = 1; i <= count; ++i) {
      if (!unpack_text(at, k, text, words)) {
        short_of_values(at);
        return true;
      }
      if (failed_line(lines_.text(seqrec::kNameLine, text))) return false;
      if (rc_.IPSW73 >= 3) p.write(seqrec::kNameLine, text);
      at += words;
    }
  }
  return true;
}

// ---- JXB ------------------------------------------------------------------------------------------------

template <class Traits>
void RecordWrite<Traits>::unformatted() {
  const std::string_view name = name_.view();
  std::int32_t l = seqrec::nint_or_zero(value(1));
  if (seqrec::same(name, "IRECSIZE")) {
    file_.record_size = seqrec::nint_or_zero(value(2));
    file_.record_size_written = true;
    type_ = 0;
  } else if ((Traits::kIendFirstRecordOnly && seqrec::same(name, "IEND")) || seqrec::begins_format(name)) {
    type_ = 0;
    l = 4;
  } else {
    look_up();
  }
  file_.pending_name = name_;
  if (type_ < 2) {
    unformatted_counted(l);
  } else if (type_ == 4 && nref_ <= 1) {
    if (!unformatted_texts()) return;
  } else {
    unformatted_lines();
  }
  if (istat_ < 0) return;
  if (seqrec::begins_format(name)) {
    file_.number_width = seqrec::nint_or_zero(value(2));
  } else if (Traits::kBlankAfterIend && seqrec::same(file_.pending_name.view(), "IEND")) {
    file_.pending_name.blank();
  }
}

// Types 0 and 1: the first record, then the values 5 to L in records of the record size.
template <class Traits>
void RecordWrite<Traits>::unformatted_counted(std::int32_t l) {
  const bool trace = rc_.IPSW73 >= 3;
  if (trace) trace_header(nw_);
  // A reader starts at record size 0, which only an "IRECSIZE" record changes. Before the first record
  // that continues in records of the output's size (1024 from the selection) the file gets one, unless it
  // has one already: otherwise the reader would take the unnamed continuation records for names and
  // values, and lose the record and those after it.
  if (l > 4 && file_.record_size > 0 && !file_.record_size_written) {
    const Name irecsize("IRECSIZE");
    const std::array<V, 4> size{V(2), static_cast<V>(file_.record_size), V(0), V(0)};
    if (failed_record(seqrec::write_values<V>(io_, unit_, &irecsize, std::span<const V>(size), dbl()))) return;
    file_.record_size_written = true;
  }
  if (rc_.IPSW73 >= 4) PrintUnit(rc_.fs).write(seqrec::kFirst16, name_.view(), values(1, 4));
  if (failed_record(seqrec::write_values<V>(io_, unit_, &name_, values(1, 4), dbl()))) return;
  l = std::min(l, ndim_);
  const std::int64_t size = file_.record_size;
  std::int64_t k = 5;
  while (k <= l) {
    std::int64_t last = 0;
    std::int32_t ios = 0;
    if (size > 0) {
      last = std::min<std::int64_t>(l, k + size - 1);
      if (trace) trace_header(k, last, last - k + 1);
      ios = seqrec::write_values<V>(io_, unit_, nullptr, values(k, last), dbl());
    } else {
      // Without a record size the continuation is a blank name and four single-precision values, the
      // last four padded with zeros: the form the readers take at record size 0.
      last = k + 3;
      if (trace) trace_header(k, last, 4);
      const Name blank;
      ios = seqrec::write_values<V>(io_, unit_, &blank, values(k, last), false);
    }
    if (failed_record(ios)) return;
    k = last + 1;
  }
  if (nw_ > ndim_) {
    istat_ = seqrec::kLongerThanBuffer;
    ndim_ = std::max(l, 0);
  }
}

// Types 2, 3 and 5 (and higher, and texts of NREF 2 or more): the first record with values 2 to 5, then
// blank-name records of four single-precision values.
template <class Traits>
void RecordWrite<Traits>::unformatted_lines() {
  const std::int32_t l = seqrec::nint_or_zero(value(1));
  std::int32_t n = std::min(nw_, ndim_);
  if (l > ndim_) {
    n = 4 * (n / 4) + 1;
    ndim_ = n;
    istat_ = seqrec::kLongerThanBuffer;
  }
  const bool trace = rc_.IPSW73 >= 3;
  if (trace) trace_header(nw_);
  if (rc_.IPSW73 >= 4) PrintUnit(rc_.fs).write(seqrec::kFirst16, name_.view(), values(2, 5));
  if (failed_record(seqrec::write_values<V>(io_, unit_, &name_, values(2, 5), dbl()))) return;
  file_.pending_name.blank();
  if (n <= 5) return;
  if (seqrec::same(name_.view(), "BNWALO") || seqrec::same(name_.view(), "BEWALO1")) {
    // These two are read with their length taken from the first record: the rest in one record.
    if (trace) trace_header(6, n, n - 5);
    failed_record(seqrec::write_values<V>(io_, unit_, nullptr, values(6, n), false));
    return;
  }
  const Name blank;
  // The last group is padded with zeros, as a JXT reader rebuilds a short last line.
  for (std::int64_t k = 6; k <= n; k += 4) {
    if (trace) trace_header(k, k + 3, 4);
    if (failed_record(seqrec::write_values<V>(io_, unit_, &blank, values(k, k + 3), false))) return;
  }
}

// The text record of a JXB file. False after an error.
template <class Traits>
bool RecordWrite<Traits>::unformatted_texts() {
  PrintUnit p(rc_.fs);
  const bool trace = rc_.IPSW73 >= 3;
  if (trace) trace_header(nw_);
  std::string text;
  std::int32_t words = 0;
  if (nref_ == 0) {
    if (rc_.IPSW73 >= 4) PrintUnit(rc_.fs).write(seqrec::kFirst16, name_.view(), values(2, 5));
    if (failed_record(seqrec::write_values<V>(io_, unit_, &name_, values(2, 5), dbl()))) return false;
    const std::int32_t nlin = seqrec::nint_or_zero(value(4));
    std::int64_t at = 6;
    for (std::int32_t i = 1; i <= nlin; ++i) {
      if (!unpack_text(at, 72, text, words)) {
        short_of_values(at);
        return true;
      }
      if (trace) p.write(seqrec::kLine72, text);
      if (failed_record(seqrec::write_text_record(io_, unit_, text, 72))) return false;
      at += words;
    }
    return true;
  }
  if (rc_.IPSW73 >= 4) PrintUnit(rc_.fs).write(seqrec::kFirst16, name_.view(), values(1, 4));
  if (failed_record(seqrec::write_values<V>(io_, unit_, &name_, values(1, 4), dbl()))) return false;
  std::int64_t at = 5;
  for (const std::int64_t set : {3, 4}) {
    const std::int32_t code = seqrec::nint_or_zero(value(set));
    const std::int32_t count = code / 100;
    const std::size_t k = static_cast<std::size_t>(std::clamp(code % 100, 0, 64));
    for (std::int32_t i = 1; i <= count; ++i) {
      if (!unpack_text(at, k, text, words)) {
        short_of_values(at);
        return true;
      }
      if (trace) p.write(seqrec::kNameLine, text);
      if (failed_record(seqrec::write_text_record(io_, unit_, text, k))) return false;
      at += words;
    }
  }
  return true;
}

// ---- JXD ------------------------------------------------------------------------------------------------

// Library error codes the direct-access write turns into the protected-file status.
constexpr std::int64_t kWriteProtected = -219;       // a write on a file protected against writing
constexpr std::int64_t kAllocationProtected = -319;  // an allocation on such a file
// NWALL of a temporary table.
constexpr std::int64_t kTemporaryTable = -1;
// Values converted to the group's precision at a time.
constexpr std::size_t kConversionValues = 1088;

// The words of MD-file IFILE that can be read: its written length and that of its extension files after
// their control words. A link that names no MD-file ends the count.
std::int64_t readable_words(FileSystemContext& fs, std::int64_t IFILE) {
  if (IFILE < 1 || IFILE > fs.NMDF) return 0;
  std::int64_t indt = kPacketWords * (IFILE - 1) + 1;
  std::int64_t words = std::max<std::int64_t>(packet_word(fs, indt, packet::kWrittenLength), 0);
  for (std::int64_t hops = 0; hops < fs.NMDF; ++hops) {
    const std::int64_t link = packet_word(fs, indt, packet::kExtension);
    if (link <= 0 || link % kPacketWords != 0 || link / kPacketWords > fs.NMDF) break;
    indt = link - (kPacketWords - 1);
    words += std::max<std::int64_t>(packet_word(fs, indt, packet::kWrittenLength) - fs.NWR, 0);
  }
  return words;
}

// One write of one record to a direct-access results file: the steps of the write in their order, each
// returning false when the write ends there (ISTAT says how).
template <class Traits>
class DirectWrite {
 public:
  using V = typename Traits::Value;

  DirectWrite(ResultsContext& rc, std::string_view name, std::int32_t nw, std::span<const V> data,
              std::int32_t& ndim, std::int32_t& istat)
      : rc_(rc), fs_(rc.fs), name_(name), nw_(nw), data_(data), ndim_(ndim), istat_(istat) {
    const std::int64_t avail = std::min<std::int64_t>({nw, ndim, static_cast<std::int64_t>(data.size())});
    avail_ = static_cast<std::int32_t>(std::max<std::int64_t>(avail, 0));
  }

  void run() {
    if (!look_up()) return;
    if (!take_references()) return;
    if (!keep_table()) return;
    if (!existing_entry()) return;
    if (type_ == 5) {
      if (!chain()) return;
    } else {
      if (!allocate()) return;
      if (!enter(address_)) return;
    }
    write_values();
  }

 private:
  // Value k of the record as the caller gave it; nothing beyond the caller's values is read (0).
  double value(std::int64_t k) const {
    return k >= 1 && k <= avail_ ? static_cast<double>(data_[static_cast<std::size_t>(k - 1)]) : 0.0;
  }
  std::int64_t& word(std::int32_t w) { return rc_.catalogue.word(idgr_, w); }
  bool double_precision() { return word(catword::NRTAB) / 100 >= 2; }
  bool temporary() { return word(catword::NWALL) == kTemporaryTable; }
  // The room a record takes: the values offered or its length, whichever is larger.
  std::int64_t record_length() const { return std::max<std::int64_t>(nw_, seqrec::nint_or_zero(value(1))); }

  bool look_up();
  bool take_references();
  bool keep_table();
  bool keep_sequence();
  bool keep_single_reference();
  bool keep_references();
  bool extend(std::span<const std::int32_t> extents);
  bool write_header();
  bool existing_entry();
  bool chain();
  bool allocate();
  bool allocate_chained(std::int64_t& address);
  bool enter(std::int64_t address);
  std::int64_t chain_units();
  bool read_chain_word(std::int64_t address, std::int64_t& next);
  bool write_chain_word(std::int64_t address, std::int64_t next);
  void write_values();

  void fail(std::int32_t status);
  void fail(std::int32_t status, std::string_view line) {
    PrintUnit(fs_).write(line);
    fail(status);
  }
  bool library_failed(std::int32_t status, std::string_view line, std::int64_t protected_code);
  void damaged();
  void too_large();

  ResultsContext& rc_;
  FileSystemContext& fs_;
  Name name_;
  std::int32_t nw_;
  std::span<const V> data_;
  std::int32_t& ndim_;
  std::int32_t& istat_;
  std::int32_t avail_ = 0;
  std::int32_t idgr_ = 0;
  std::int32_t nref_ = 0;
  std::int32_t type_ = 0;
  std::array<std::int32_t, 3> ref_{0, 0, 0};
  std::int64_t position_ = 0;  // the record's place in the pointer table
  std::int64_t entry_ = 0;     // what the table holds there
  std::int64_t address_ = 0;   // the record's address on the file
};

// The error lines of every error exit: status and IERR, then the group and the references taken.
template <class Traits>
void DirectWrite<Traits>::fail(std::int32_t status) {
  istat_ = status;
  PrintUnit p(fs_);
  p.write("(' *** ERROR RETURN FROM PRES73, ERROR FLAG =',2I6)", istat_, fs_.IERR);
  if (rc_.IPSW73 < 0) return;
  p.write("('     Pointer table error. IDGR:',A8,I8,3I8)", name_.view(), nref_, ref_[0], ref_[1], ref_[2]);
}

// After a library call: false when IERR is not negative. Otherwise the write ends with `status` after
// `line`, or, when the library found the file protected against writing, with -7319 and IERR reset.
template <class Traits>
bool DirectWrite<Traits>::library_failed(std::int32_t status, std::string_view line,
                                         std::int64_t protected_code) {
  if (fs_.IERR >= 0) return false;
  if (fs_.IERR == protected_code) {
    fs_.IERR = 0;
    fail(-status73::kWriteNotAllowed, "('     Writing is not allowed on this file.')");
  } else {
    fail(status, line);
  }
  return true;
}

// The damaged-table exit: the entry's first eight words.
template <class Traits>
void DirectWrite<Traits>::damaged() {
  PrintUnit p(fs_);
  p.write("('     Pointer table is empty or corrupted, IDGR:',A8)", name_.view());
  static constexpr std::array<std::string_view, 8> kLines{
      "('         IATAB',I10)", "('         IPTAB',I10)", "('         NWTAB',I10)", "('         NWALL',I10)",
      "('         IDSEQ',I10)", "('         IFTAB',I10)", "('         NRTAB',I10)", "('         IPSEQ',I10)"};
  for (std::int32_t w = 1; w <= 8; ++w) p.write(kLines[static_cast<std::size_t>(w - 1)], word(w));
  fail(-status73::kTableCorrupted);
}

// A reference value whose table the file cannot hold: -7335 and its line.
template <class Traits>
void DirectWrite<Traits>::too_large() {
  PrintUnit p(fs_);
  if (nref_ <= 1) {
    p.write("('     Maximum reference value exceeded. IDGR:',A8,'  NREF:',I8,'  IREF:',I8)", name_.view(), nref_,
            ref_[0]);
  } else {
    p.write("('     Maximum reference value exceeded. IDGR:',A8,'  NREF:',I8,'  IREF:',3I8)", name_.view(), nref_,
            std::span<const std::int32_t>(ref_.data(), static_cast<std::size_t>(nref_)));
  }
  fail(-status73::kReferenceTooLarge);
}

// Steps 1 and 2: the group's catalogue entry, a temporary table made for a group that has none here.
template <class Traits>
bool DirectWrite<Traits>::look_up() {
  std::int32_t st = 0;
  PDGR73(rc_, name_.view(), idgr_, nref_, type_, st);
  if (st == seqrec::kUnknownGroup || st == seqrec::kNotEstablished) {
    // An unknown name is a group of one reference value. A group without a prepared table is stored by
    // its references, types 2, 3 and 5 in sequence.
    if (st == seqrec::kUnknownGroup) nref_ = 1;
    std::int32_t code = nref_;
    if (type_ == 4) {
      code = 40 + nref_;
    } else if (type_ >= 2) {
      code = 10 * type_;
    }
    const std::array<std::int32_t, 3> extents{-1, 0, 0};
    std::int32_t made = 0;
    PTAB73(rc_, name_.view(), extents, code, made);
    PDGR73(rc_, name_.view(), idgr_, nref_, type_, st);
    // A table that could not be made ends the write with the status of its creation.
    if (made < 0) {
      fail(made);
      return false;
    }
    if (fs_.IERR < 0) {
      fail(st);
      return false;
    }
  }
  if (idgr_ <= 0 || nref_ < 0 || nref_ > 3) {
    if (idgr_ > 0) {
      damaged();
    } else {
      fail(-status73::kTableNotCreated);
    }
    return false;
  }
  return true;
}

// Step 3: the reference values where the group's type keeps them, each at least 1.
template <class Traits>
bool DirectWrite<Traits>::take_references() {
  PrintUnit p(fs_);
  if (nref_ == 0) {
    if (rc_.IPSW73 >= 2) p.write("('     PRES73, IDGR: ',A8)", name_.view());
    return true;
  }
  ref_[0] = seqrec::nint_or_zero(value(type_ == 3 ? 3 : 2));
  if (nref_ >= 2) ref_[1] = seqrec::nint_or_zero(value(type_ == 5 ? 6 : 3));
  if (nref_ >= 3) ref_[2] = seqrec::nint_or_zero(value(4));
  const std::span<const std::int32_t> refs(ref_.data(), static_cast<std::size_t>(nref_));
  if (rc_.IPSW73 >= 4) p.write("('     PRES73, IDGR: ',A8,3I8)", name_.view(), refs);
  if (std::any_of(refs.begin(), refs.end(), [](std::int32_t r) { return r <= 0; })) {
    p.write("('     Reference is zero or negative. IDGR:',A8,'  NREF:',I8,'  IREF:',3I8)", name_.view(), nref_,
            refs);
    fail(-status73::kReferenceNotPositive);
    return false;
  }
  return true;
}

// PTAB73 to the extents given: status 7305 and its note. False when the extension failed.
template <class Traits>
bool DirectWrite<Traits>::extend(std::span<const std::int32_t> extents) {
  std::int32_t st = 0;
  PTAB73(rc_, name_.view(), extents, static_cast<std::int32_t>(word(catword::NRTAB)), st);
  if (st < 0 || fs_.IERR < 0) {
    fail(st < 0 ? st : -status73::kTableAllocation);
    return false;
  }
  istat_ = status73::kReferenceOutside;
  if (rc_.IPSW73 >= 1) PrintUnit(fs_).write("('     Pointer table extended.',A8,I8)", name_.view(), nref_);
  return true;
}

// PHED73 after a highest reference value went up. False when it failed.
template <class Traits>
bool DirectWrite<Traits>::write_header() {
  std::int32_t st = 0;
  PHED73(rc_, name_.view(), idgr_, nref_, st);
  if (st < 0 || fs_.IERR < 0) {
    fail(st < 0 ? st : -status73::kTableWrite);
    return false;
  }
  return true;
}

// Step 4: the table's bookkeeping and the record's position.
template <class Traits>
bool DirectWrite<Traits>::keep_table() {
  // Negative extents other than that of a temporary table are damage.
  if (word(catword::NWALL) < kTemporaryTable) {
    damaged();
    return false;
  }
  switch (nref_) {
    case 0: return keep_sequence();
    case 1: return keep_single_reference();
    default: return keep_references();
  }
}

template <class Traits>
bool DirectWrite<Traits>::keep_sequence() {
  const std::int64_t seq = word(catword::NWTAB) + 1;
  word(catword::IDSEQ) = seq;
  if (word(catword::NWALL) == 0) {
    damaged();
    return false;
  }
  if (word(catword::NWALL) > 0) {
    if (seq > word(catword::NWALL)) {
      const std::array<std::int32_t, 1> extents{static_cast<std::int32_t>(std::min<std::int64_t>(seq, std::numeric_limits<std::int32_t>::max()))};
      if (!extend(extents)) return false;
    }
    if (seq > word(catword::NWTAB)) {
      word(catword::NWTAB) = seq;
      if (!write_header()) return false;
    }
  }
  word(catword::NWTAB) = std::max(word(catword::NWTAB), seq);
  position_ = word(catword::IPTAB) + seq;
  return true;
}

template <class Traits>
bool DirectWrite<Traits>::keep_single_reference() {
  const std::int64_t r = ref_[0];
  if (temporary()) {
    position_ = word(catword::IPTAB) + r;
    if (r <= word(catword::NWTAB)) {
      std::int64_t ip = position_;
      std::array<std::int64_t, 1> got{0};
      NCDR01(fs_, word(catword::IATAB), ip, 1, got);
      if (library_failed(-status73::kTableRead, "('     Error reading from pointer table.')", 0)) return false;
      entry_ = got[0];
    } else {
      // The table in memory grows to the reference, zero-filled, and PTCL73 lays it out on the file whole.
      // Its growth is checked first (tables::within_bound), so that a damaged number cannot make the table
      // grow to gigabytes.
      if (!tables::within_bound(rc_, r, r - word(catword::NWTAB))) {
        too_large();
        return false;
      }
      tables::count_positions(rc_, r - word(catword::NWTAB));
      const std::int64_t gap = r - word(catword::NWTAB) - 1;
      if (gap > 0) {
        std::int64_t ip = word(catword::IPTAB) + word(catword::NWTAB) + 1;
        CDAC01(fs_, word(catword::IATAB), ip, gap, 0);
        if (library_failed(-status73::kTableWrite, "('     Error writing to pointer table.')", 0)) return false;
      }
      entry_ = 0;
    }
  } else {
    if (r > word(catword::NWALL)) {
      const std::array<std::int32_t, 1> extents{ref_[0]};
      if (!extend(extents)) return false;
    }
    if (r > word(catword::NWTAB)) {
      word(catword::NWTAB) = r;
      if (!write_header()) return false;
    }
    position_ = word(catword::IPTAB) + r;
  }
  word(catword::NWTAB) = std::max(word(catword::NWTAB), r);
  word(catword::IDSEQ) = r;
  return true;
}

template <class Traits>
bool DirectWrite<Traits>::keep_references() {
  const bool three = nref_ == 3;
  if (temporary()) {
    // An arrival list: the records in the order written, with the highest references seen. PTCL73 lays
    // out the table of the product of the highest references: its growth is checked
    // (tables::within_bound) before the references are taken, so that a damaged number cannot make the
    // completed table grow to gigabytes.
    const std::int64_t e1 = std::max<std::int64_t>(word(catword::NWTAB), ref_[0]);
    const std::int64_t e2 = std::max<std::int64_t>(word(catword::NWTAB2), ref_[1]);
    const std::int64_t e3 = three ? std::max<std::int64_t>(word(catword::NWTAB3), ref_[2]) : 1;
    const std::int64_t grown = tables::positions(nref_, e1, e2, e3);
    const std::int64_t before =
        tables::positions(nref_, word(catword::NWTAB), word(catword::NWTAB2), three ? word(catword::NWTAB3) : 1);
    if (!tables::within_bound(rc_, grown, grown - before)) {
      too_large();
      return false;
    }
    tables::count_positions(rc_, grown - before);
    word(catword::IDSEQ) += 1;
    entry_ = 0;
    word(catword::NWTAB) = std::max<std::int64_t>(word(catword::NWTAB), ref_[0]);
    word(catword::NWTAB2) = std::max<std::int64_t>(word(catword::NWTAB2), ref_[1]);
    if (three) word(catword::NWTAB3) = std::max<std::int64_t>(word(catword::NWTAB3), ref_[2]);
    position_ = word(catword::IPTAB) + word(catword::IDSEQ);
    return true;
  }
  if (ref_[0] > word(catword::NWALL) || ref_[1] > word(catword::NWALL2) ||
      (three && ref_[2] > word(catword::NWALL3))) {
    const auto larger = [](std::int32_t r, std::int64_t e) {
      return static_cast<std::int32_t>(std::min<std::int64_t>(std::max<std::int64_t>(r, e), std::numeric_limits<std::int32_t>::max()));
    };
    const std::array<std::int32_t, 3> extents{larger(ref_[0], word(catword::NWALL)),
                                              larger(ref_[1], word(catword::NWALL2)),
                                              larger(ref_[2], word(catword::NWALL3))};
    if (!extend(std::span<const std::int32_t>(extents.data(), static_cast<std::size_t>(nref_)))) return false;
  }
  bool raised = false;
  const auto raise = [&raised](std::int64_t& highest, std::int32_t r) {
    if (r > highest) {
      highest = r;
      raised = true;
    }
  };
  raise(word(catword::NWTAB), ref_[0]);
  raise(word(catword::NWTAB2), ref_[1]);
  if (three) raise(word(catword::NWTAB3), ref_[2]);
  if (raised && !write_header()) return false;
  word(catword::IDSEQ) = ref_[0];
  word(catword::IDSEQ2) = ref_[1];
  if (three) word(catword::IDSEQ3) = ref_[2];
  std::int64_t r = static_cast<std::int64_t>(ref_[0] - 1) * word(catword::NWALL2) + ref_[1];
  if (three) r = (r - 1) * word(catword::NWALL3) + ref_[2];
  position_ = word(catword::IPTAB) + r;
  return true;
}

// Step 5: what the table holds at the position. A temporary table keeps the position in IPSEQ.
template <class Traits>
bool DirectWrite<Traits>::existing_entry() {
  if (temporary()) {
    word(catword::IPSEQ) = position_;
    return true;
  }
  std::array<std::int64_t, 1> got{0};
  std::int64_t ip = position_;
  if (word(catword::IATAB) > 0) {
    NCDR01(fs_, word(catword::IATAB), ip, 1, got);
  } else if (word(catword::IFTAB) > 0) {
    MARI02(fs_, word(catword::IFTAB), ip, 1, got);
  } else {
    // A permanent table that lies nowhere.
    damaged();
    return false;
  }
  if (library_failed(-status73::kTableRead, "('     Error reading from pointer table.')", 0)) return false;
  entry_ = got[0];
  return true;
}

// The chain word in front of the record at `address`: the next record's address (0 none). In a
// single-precision group it is the file's NSPI units before the record, the address as a 64-bit integer
// of low unit first (one unit sign-extended in a file of one unit per word); in a double-precision group
// the word before the record.
template <class Traits>
std::int64_t DirectWrite<Traits>::chain_units() {
  return double_precision() ? 1 : std::max<std::int64_t>(MDIP02(fs_, word(catword::IFTAB)), 1);
}

template <class Traits>
bool DirectWrite<Traits>::read_chain_word(std::int64_t address, std::int64_t& next) {
  const std::int64_t file = word(catword::IFTAB);
  const std::int64_t h = chain_units();
  std::int64_t ip = address - h;
  if (double_precision()) {
    std::array<std::int64_t, 1> w{0};
    MARD02(fs_, file, ip, 1, w);
    next = w[0];
  } else {
    std::vector<std::int32_t> u(static_cast<std::size_t>(h), 0);
    MARS02(fs_, file, ip, h, u);
    next = h == 1 ? std::int64_t{u[0]}
                  : static_cast<std::int64_t>(static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[0])) |
                                              (static_cast<std::uint64_t>(static_cast<std::uint32_t>(u[1])) << 32));
  }
  return fs_.IERR >= 0;
}

template <class Traits>
bool DirectWrite<Traits>::write_chain_word(std::int64_t address, std::int64_t next) {
  const std::int64_t file = word(catword::IFTAB);
  const std::int64_t h = chain_units();
  std::int64_t ip = address - h;
  if (double_precision()) {
    const std::array<std::int64_t, 1> w{next};
    MAWT02(fs_, file, ip, 1, w);
  } else {
    std::vector<std::int32_t> u(static_cast<std::size_t>(h), 0);
    const auto bits = static_cast<std::uint64_t>(next);
    u[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    if (h >= 2) u[1] = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32));
    MAWS02(fs_, file, ip, h, u);
  }
  return !library_failed(-status73::kAddressableWrite, "('     Error writing to addressable results file.')",
                         kWriteProtected);
}

// A record of a type-5 group with room for its chain word in front: its address.
template <class Traits>
bool DirectWrite<Traits>::allocate_chained(std::int64_t& address) {
  std::int64_t file = word(catword::IFTAB);
  const std::int64_t l = record_length();
  if (double_precision()) {
    address = IAMD03(fs_, file, l + 1) + 1;
  } else {
    const std::int64_t h = chain_units();
    address = IAMS03(fs_, file, h + l) + h;
  }
  return !library_failed(-status73::kRecordAllocation, "('     Error in allocation of result file record.')",
                         kAllocationProtected);
}

// Step 6: records of type 5 under the same references are chained, the new one last.
template <class Traits>
bool DirectWrite<Traits>::chain() {
  if (entry_ <= 0) {
    if (!allocate_chained(address_)) return false;
    if (!enter(address_)) return false;
    if (!temporary()) word(catword::IPSEQ) = 0;
    return write_chain_word(address_, 0);
  }
  // The walk ends at a chain word of 0. A link that leaves the file's written words, or more links than
  // the file could hold, is a damaged chain: the write ends before anything is allocated.
  const bool dbl = double_precision();
  const std::int64_t file = word(catword::IFTAB);
  const std::int64_t h = chain_units();
  const std::int64_t words = readable_words(fs_, file);
  const std::int64_t precision = std::max<std::int64_t>(MDPR02(fs_, file), 1);
  const std::int64_t limit = dbl ? words / precision : words * fs_.NSPI;
  const std::int64_t most_links = limit / (h + 1) + 1;
  std::int64_t last = entry_;
  for (std::int64_t links = 0;; ++links) {
    std::int64_t next = 0;
    if (last <= h || last > limit || links > most_links || !read_chain_word(last, next)) {
      damaged();
      return false;
    }
    if (next == 0) break;
    last = next;
  }
  if (!allocate_chained(address_)) return false;
  if (!write_chain_word(last, address_)) return false;
  if (!write_chain_word(address_, 0)) return false;
  // A permanent table's IPSEQ is the readers' word: the address of the next piece of the chain being
  // read. The chain word just linked is no record, so the word is 0 after every write there, and a reader
  // of the same file starts with the table's entries instead of taking the chain word for a destroyed
  // record.
  word(catword::IPSEQ) = temporary() ? last - h : 0;
  return true;
}

// Step 7: a record already at the position is kept (7307); otherwise room for the record.
template <class Traits>
bool DirectWrite<Traits>::allocate() {
  if (entry_ > 0) {
    istat_ = status73::kRecordExists;
    if (rc_.IPSW73 >= 0) {
      PrintUnit p(fs_);
      p.write("('     Record is already established. IDGR:',A8,I8,3I8)", name_.view(), nref_,
              std::span<const std::int32_t>(ref_.data(), static_cast<std::size_t>(nref_)));
      p.write(Traits::kEstablishedWords, idgr_, word(catword::IATAB), word(catword::IFTAB), position_, entry_);
    }
    return false;
  }
  std::int64_t file = word(catword::IFTAB);
  const std::int64_t l = record_length();
  if (double_precision()) {
    address_ = IAMD03(fs_, file, l);
  } else if (nref_ == 2) {
    std::int32_t st = 0;
    CHNK73(rc_, name_.view(), std::span<const std::int32_t>(ref_.data(), 2), nref_, file, address_, l, st);
    if (st < 0) {
      fail(st);
      return false;
    }
  } else {
    address_ = IAMS03(fs_, file, l);
  }
  return !library_failed(-status73::kRecordAllocation, "('     Error in allocation of result file record.')",
                         kAllocationProtected);
}

// Step 8: the record's address at its position.
template <class Traits>
bool DirectWrite<Traits>::enter(std::int64_t address) {
  const std::array<std::int64_t, 1> a{address};
  std::int64_t ip = position_;
  if (word(catword::IATAB) > 0) {
    NCDW01(fs_, word(catword::IATAB), ip, 1, a);
  } else if (word(catword::IFTAB) > 0) {
    MAWI02(fs_, word(catword::IFTAB), ip, 1, a);
  }
  return !library_failed(-status73::kTableWrite, "('     Error writing to pointer table.')", kWriteProtected);
}

// Step 9: values 1 to min(NW, NDIM) at the address, in the group's precision.
template <class Traits>
void DirectWrite<Traits>::write_values() {
  const std::int32_t n = avail_;
  if (n < nw_) {
    istat_ = status73::kLongerThanBuffer;
    ndim_ = n;
  }
  const std::int64_t file = word(catword::IFTAB);
  const bool dbl = double_precision();
  std::int64_t ip = address_;
  std::array<std::int64_t, kConversionValues> words{};
  std::array<std::int32_t, kConversionValues> units{};
  for (std::int32_t k = 0; k < n && fs_.IERR >= 0;) {
    const auto m = static_cast<std::int32_t>(std::min<std::int64_t>(n - k, kConversionValues));
    for (std::int32_t i = 0; i < m; ++i) {
      const V v = data_[static_cast<std::size_t>(k + i)];
      if (dbl) {
        words[static_cast<std::size_t>(i)] = std::bit_cast<std::int64_t>(static_cast<double>(v));
      } else {
        units[static_cast<std::size_t>(i)] = std::bit_cast<std::int32_t>(static_cast<float>(v));
      }
    }
    if (dbl) {
      MAWT02(fs_, file, ip, m, std::span<const std::int64_t>(words.data(), static_cast<std::size_t>(m)));
    } else {
      MAWS02(fs_, file, ip, m, std::span<const std::int32_t>(units.data(), static_cast<std::size_t>(m)));
    }
    k += m;
  }
  library_failed(-status73::kAddressableWrite, "('     Error writing to addressable results file.')",
                 kWriteProtected);
}

template <class Traits>
void pres73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const typename Traits::Value> DATA,
            std::int32_t& NDIM, std::int32_t& ISTAT) {
  ISTAT = 0;
  LogicalFile* file = seqrec::output_file(rc);
  const seqrec::FileKind kind = seqrec::kind_of(file);
  if (kind == seqrec::FileKind::Formatted || kind == seqrec::FileKind::Unformatted) {
    RecordWrite<Traits> w(rc, *file, NAME, NW, DATA, NDIM, ISTAT);
    file->pending_name = NAME;
    if (kind == seqrec::FileKind::Formatted) {
      w.formatted();
    } else {
      w.unformatted();
    }
    return;
  }
  if (kind == seqrec::FileKind::Feldok) {
    DirectWrite<Traits>(rc, NAME, NW, DATA, NDIM, ISTAT).run();
    return;
  }
  ISTAT = seqrec::kImpossibleType;
  PrintUnit p(rc.fs);
  p.write("('     Impossible file type.')");
  p.write("(' *** ERROR RETURN FROM PRES73, ERROR FLAG =',2I6)", ISTAT, rc.fs.IERR);
  if (rc.IPSW73 >= 0) p.write("('     Pointer table error. IDGR:',A8,I8,3I8)", Name(NAME).view(), 0, 0, 0, 0);
}

}  // namespace

void PRES73(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const float> DATA,
            std::int32_t& NDIM, std::int32_t& ISTAT) {
  pres73<Pres73Traits>(rc, NAME, NW, DATA, NDIM, ISTAT);
}

void PRES73_R(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const float> DATA,
              std::int32_t& NDIM, std::int32_t& ISTAT) {
  pres73<Pres73RTraits>(rc, NAME, NW, DATA, NDIM, ISTAT);
}

void PRES73_D(ResultsContext& rc, std::string_view NAME, std::int32_t NW, std::span<const double> DATA,
              std::int32_t& NDIM, std::int32_t& ISTAT) {
  pres73<Pres73DTraits>(rc, NAME, NW, DATA, NDIM, ISTAT);
}

}  // namespace feldok
