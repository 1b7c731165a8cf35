#include "feldok/results/record_writer.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/sequential_records.hpp"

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
};
struct Pres73RTraits {
  using Value = float;
  static constexpr std::string_view kFixed16 = "(A8,4(8X,F8.2))";
  static constexpr std::string_view kFixed24 = "(A8,4(16X,F8.2))";
  static constexpr bool kIendFirstRecordOnly = true;
  static constexpr bool kBlankAfterIend = true;
};
struct Pres73DTraits {
  using Value = double;
  static constexpr std::string_view kFixed16 = "(A8,4F16.8)";
  static constexpr std::string_view kFixed24 = "(A8,4F24.8)";
  static constexpr bool kIendFirstRecordOnly = false;
  static constexpr bool kBlankAfterIend = true;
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
  // Values first..last (those beyond the caller's values 0).
  std::span<const V> values(std::int64_t first, std::int64_t last) {
    work_.clear();
    for (std::int64_t k = first; k <= last; ++k) work_.push_back(value(k));
    return work_;
  }
  void look_up();
  bool failed_line(std::int32_t ios);
  bool failed_record(std::int32_t ios);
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

template <class Traits>
bool RecordWrite<Traits>::failed_line(std::int32_t ios) {
  if (ios == platform::iostat::kOk) return false;
  istat_ = seqrec::kWriteFormatted;
  PrintUnit p(rc_.fs);
  p.write("('     Error writing to formatted results file.')");
  p.write("('     Status',I6)", ios);
  error_lines();
  return true;
}

template <class Traits>
bool RecordWrite<Traits>::failed_record(std::int32_t ios) {
  if (ios == platform::iostat::kOk) return false;
  istat_ = seqrec::kWriteUnformatted;
  PrintUnit p(rc_.fs);
  p.write("('     Error writing to unformatted results file.')");
  p.write("('     Status',I6)", ios);
  error_lines();
  return true;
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
        // The next line would reach beyond the caller's values.
        istat_ = seqrec::kLongerThanBuffer;
        ndim_ = static_cast<std::int32_t>(at - 1);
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
        istat_ = seqrec::kLongerThanBuffer;
        ndim_ = static_cast<std::int32_t>(at - 1);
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
        istat_ = seqrec::kLongerThanBuffer;
        ndim_ = static_cast<std::int32_t>(at - 1);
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
        istat_ = seqrec::kLongerThanBuffer;
        ndim_ = static_cast<std::int32_t>(at - 1);
        return true;
      }
      if (trace) p.write(seqrec::kNameLine, text);
      if (failed_record(seqrec::write_text_record(io_, unit_, text, k))) return false;
      at += words;
    }
  }
  return true;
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
  // "FELDOK" files are written by the direct-access branch, which is not built yet; until
  // then such a file is refused as a file of no known type.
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
