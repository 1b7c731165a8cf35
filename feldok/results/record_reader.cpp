#include "feldok/results/record_reader.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/results/direct_records.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/sequential_records.hpp"
#include "frame/file_units.hpp"

namespace feldok {
namespace {

using seqrec::Name;

struct Grec73Traits {
  using Value = float;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREC73, ERROR FLAG =',I6)";
  static constexpr std::string_view kTrace = "('     GREC73, IDGR: ',A8)";
  static constexpr std::string_view kTraceCont = "('     GREC73, IDGR: ',A8,3I8)";
  static constexpr std::string_view kValueTrace = "(19X,A8,4E16.8)";
  static constexpr bool kUnitInReport = true;
  static constexpr bool kEveryNegativeDeclares = true;
  static constexpr bool kBlankNameAfterTable = false;
  static constexpr bool kFormatMirror = false;
  static constexpr bool kTextRoomIsError = false;
};
struct Grec73RTraits {
  using Value = float;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREC73_R, ERROR FLAG =',I6)";
  static constexpr std::string_view kTrace = "('     GREC73_R, IDGR: ',A8)";
  static constexpr std::string_view kTraceCont = "('     GREC73_R, IDGR: ',A8,3I8)";
  static constexpr std::string_view kValueTrace = "(21X,A8,4E16.8)";
  static constexpr bool kUnitInReport = false;
  static constexpr bool kEveryNegativeDeclares = false;
  static constexpr bool kBlankNameAfterTable = true;
  static constexpr bool kFormatMirror = false;
  static constexpr bool kTextRoomIsError = false;
};
// The double-precision member: its messages name GREC73; "FORMAT16" (and a FORMAT of width 16 or less)
// answers 7354 and "FORMAT24" is consumed, the mirror of the single-precision members; a text whose first
// line, or a line of a name group's first block, finds no room is an error (-7304), since a part reader
// could not resume inside the record's head.
struct Grec73DTraits {
  using Value = double;
  static constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM GREC73, ERROR FLAG =',I6)";
  static constexpr std::string_view kTrace = "('     GREC73, IDGR: ',A8)";
  static constexpr std::string_view kTraceCont = "('     GREC73, IDGR: ',A8,3I8)";
  static constexpr std::string_view kValueTrace = "(19X,A8,4E16.8)";
  static constexpr bool kUnitInReport = true;
  static constexpr bool kEveryNegativeDeclares = true;
  static constexpr bool kBlankNameAfterTable = false;
  static constexpr bool kFormatMirror = true;
  static constexpr bool kTextRoomIsError = true;
};

// How a call ends: with a record (or status) to return, or going on with the next record of the file.
enum class Step { Return, Next };

// A first line or record as read: the name and its four values (as read, before any conversion).
struct FirstLine {
  Name name;
  std::array<double, 4> v{};
};

template <class Traits>
class RecordRead {
 public:
  using V = typename Traits::Value;

  RecordRead(ResultsContext& rc, LogicalFile& file, std::span<char> name, std::int32_t& nw, std::span<V> q,
             std::int32_t& maxw, std::int32_t& istat)
      : rc_(rc),
        file_(file),
        io_(rc.fs.fc.io),
        unit_(seqrec::unit_of(file.number)),
        formatted_(seqrec::kind_of(&file) == seqrec::FileKind::Formatted),
        name_out_(name),
        nw_(nw),
        q_(q),
        maxw_(maxw),
        istat_(istat),
        room_(static_cast<std::int32_t>(std::min<std::int64_t>(maxw, static_cast<std::int64_t>(q.size())))),
        line_(rc.sequential_line),
        bytes_(rc.sequential_record) {}

  void run();

 private:
  // ---- reading ----
  bool read_first(FirstLine& f);
  bool read_named(FirstLine& f, bool& ended);
  bool read_values(std::string_view layout, std::span<double> v, bool& ended);
  bool read_unnamed(std::int32_t count, bool single, std::span<double> v, std::int32_t& got, bool& ended);
  bool read_text(std::size_t length, std::string& text, bool& ended);
  bool fetch(bool line, bool& ended);
  bool read_number(platform::RecordReader& r, bool dbl, double& x);
  void note_overflow(std::span<const double> v);
  void stash(const FirstLine& f);
  void cut_to_room();
  void first_after_count();
  void out_of_room(std::int32_t nw, std::int32_t next, std::int32_t texts);
  void no_room_for_head();

  // ---- the records ----
  Step declaration();
  Step counted(std::int32_t status);
  void counted_formatted(std::int32_t status);
  void counted_by_names(std::int32_t status);
  void counted_by_size(std::int32_t status);
  void lines(std::int32_t status);
  void walo(std::int32_t status);
  void text_record();
  void name_group(std::int32_t status);
  bool put_text(std::string_view text, std::int32_t& nw);

  // ---- reports ----
  void end_of_data();
  void read_error(std::int32_t ios);
  void error_line();
  void note(std::string_view layout);
  void overflow_report();
  bool count(double v, std::int32_t& out);
  void set(std::int32_t k, double v) {
    if (k < 1 || k > room_) return;
    if constexpr (std::is_same_v<V, float>) {
      q_[static_cast<std::size_t>(k - 1)] = seqrec::to_single(v, overflow_);
    } else {
      q_[static_cast<std::size_t>(k - 1)] = v;
    }
  }
  double q(std::int32_t k) const { return k >= 1 && k <= room_ ? static_cast<double>(q_[static_cast<std::size_t>(k - 1)]) : 0.0; }
  std::int64_t width() const { return file_.width(); }

  ResultsContext& rc_;
  LogicalFile& file_;
  platform::IoContext& io_;
  std::int32_t unit_;
  bool formatted_;
  std::span<char> name_out_;
  std::int32_t& nw_;
  std::span<V> q_;
  std::int32_t& maxw_;
  std::int32_t& istat_;
  std::int32_t room_;
  Name name_;
  FirstLine first_;
  bool overflow_ = false;
  std::string& line_;              // the line last read (JXT)
  std::vector<std::byte>& bytes_;  // the record last read (JXB)
};

// ---- reports --------------------------------------------------------------------------------------------

template <class Traits>
void RecordRead<Traits>::error_line() {
  PrintUnit(rc_.fs).write(Traits::kErrorLine, istat_);
}

template <class Traits>
void RecordRead<Traits>::note(std::string_view layout) {
  PrintUnit(rc_.fs).write(layout);
}

// The end of the data: -7301 with its line whatever the print switch; every further call ends the same way.
template <class Traits>
void RecordRead<Traits>::end_of_data() {
  istat_ = -seqrec::kEndOfResults;
  file_.pending_name = "ENDFILE";
  note("('     End of result file data.')");
}

// A read error (-7326 formatted, -7327 unformatted) with its report. The file is taken as ended: the next
// call gives -7301, so that a caller reading to the end cannot loop on a damaged file.
template <class Traits>
void RecordRead<Traits>::read_error(std::int32_t ios) {
  PrintUnit p(rc_.fs);
  std::array<char, 72> text{};
  frame::IOSTXT(ios, text);
  const std::string_view t(text.data(), text.size());
  if (formatted_) {
    istat_ = seqrec::kReadFormatted;
    p.write("('     Error reading formatted results file.')");
    if (Traits::kUnitInReport) {
      p.write("('     Status',I6,' Unit',I4)", ios, unit_);
    } else {
      p.write("('     Status',I6)", ios);
    }
  } else {
    istat_ = seqrec::kReadUnformatted;
    p.write("('     Error reading unformatted results file.')");
    p.write("('     Status',I8,' Unit',I4,' Record length',I8)", ios, unit_, file_.record_size);
  }
  p.write("('     ',A72)", t);
  file_.pending_name = "ENDFILE";
}

// A field beyond the single-precision range (the run-time library's status 981): the value is kept as the
// largest single-precision value of its sign.
template <class Traits>
void RecordRead<Traits>::overflow_report() {
  if (!overflow_) return;
  overflow_ = false;
  PrintUnit p(rc_.fs);
  p.write("('     Overflow or Underflow occurred when reading',' formatted results file.')");
  if (Traits::kUnitInReport) {
    p.write("('     Status',I6,' Unit',I4)", seqrec::kConversionOverflow, unit_);
  } else {
    p.write("('     Status',I6)", seqrec::kConversionOverflow);
  }
}

// A count, length or extent out of a value: a NaN or infinite one is a damaged record (-7327).
template <class Traits>
bool RecordRead<Traits>::count(double v, std::int32_t& out) {
  if (seqrec::count_of(v, out)) return true;
  read_error(platform::iostat::kInputConversionError);
  return false;
}

// ---- reading lines and records --------------------------------------------------------------------------

// The next line (JXT) or record (JXB) into line_ or bytes_. False after a read error (reported); `ended`
// at the end of the file.
template <class Traits>
bool RecordRead<Traits>::fetch(bool line, bool& ended) {
  ended = false;
  const std::int32_t ios = line ? io_.read_line(unit_, line_) : io_.read_record(unit_, bytes_);
  if (ios == platform::iostat::kEndOfFile) {
    ended = true;
    return true;
  }
  if (ios != 0) {
    read_error(ios);
    return false;
  }
  return true;
}

// One value of a JXB record, double or single precision. False when the record holds no more.
template <class Traits>
bool RecordRead<Traits>::read_number(platform::RecordReader& r, bool dbl, double& x) {
  if (dbl) return r.f64(x);
  float s = 0.0f;
  const bool ok = r.f32(s);
  x = s;
  return ok;
}

// Values read from a JXT line beyond the single-precision range are remembered for the report.
template <class Traits>
void RecordRead<Traits>::note_overflow(std::span<const double> v) {
  // A double-precision caller takes every value a field can hold.
  if constexpr (!std::is_same_v<V, float>) return;
  for (const double x : v) {
    bool over = false;
    seqrec::to_single(x, over);
    overflow_ = overflow_ || over;
  }
}

// A first line at the file's width. False after an end of file or a read error (reported).
template <class Traits>
bool RecordRead<Traits>::read_first(FirstLine& f) {
  bool ended = false;
  if (!read_named(f, ended)) return false;
  if (ended) {
    end_of_data();
    return false;
  }
  return true;
}

// A line or record with a name field: a blank name is a continuation (16 columns, single precision), any
// other name the first line of a record (the file's width). `ended` at the end of the file.
template <class Traits>
bool RecordRead<Traits>::read_named(FirstLine& f, bool& ended) {
  f.v.fill(0.0);
  if (!fetch(formatted_, ended)) return false;
  if (ended) return true;
  if (formatted_) {
    f.name = platform::text_sub(line_, 1, 8);
    const std::string_view layout =
        seqrec::is_blank(f.name.view()) ? seqrec::kReadFirst16 : seqrec::read_first_layout(width());
    Name dummy;
    const auto items = platform::in_items(dummy, f.v[0], f.v[1], f.v[2], f.v[3]);
    const std::int32_t st = platform::read_internal(io_.formats(), line_, layout, items);
    if (st != 0) {
      read_error(st);
      return false;
    }
    note_overflow(f.v);
    return true;
  }
  platform::RecordReader r(bytes_);
  std::array<char, 8> name{};
  if (!r.text(name)) {
    read_error(platform::iostat::kTooMuchData);
    return false;
  }
  f.name = std::string_view(name.data(), name.size());
  const bool dbl = !seqrec::is_blank(f.name.view()) && seqrec::wide(width());
  for (double& x : f.v) {
    if (!read_number(r, dbl, x)) {
      read_error(platform::iostat::kTooMuchData);
      return false;
    }
  }
  return true;
}

// One line of values with a layout that skips the name columns (JXT only).
template <class Traits>
bool RecordRead<Traits>::read_values(std::string_view layout, std::span<double> v, bool& ended) {
  std::fill(v.begin(), v.end(), 0.0);
  if (!fetch(true, ended)) return false;
  if (ended) return true;
  std::vector<platform::InItem> items;
  for (double& x : v) items.push_back(platform::InItem::of(x));
  const std::int32_t st = platform::read_internal(io_.formats(), line_, layout, items);
  if (st != 0) {
    read_error(st);
    return false;
  }
  note_overflow(v);
  return true;
}

// One JXB record of values without a name: up to `count` values (single or double precision by the
// width) into v; `got` the values it held.
template <class Traits>
bool RecordRead<Traits>::read_unnamed(std::int32_t count, bool single, std::span<double> v, std::int32_t& got,
                                      bool& ended) {
  got = 0;
  if (!fetch(false, ended)) return false;
  if (ended) return true;
  platform::RecordReader r(bytes_);
  const bool dbl = seqrec::wide(width()) && !single;
  const std::int32_t n = std::min<std::int32_t>(count, static_cast<std::int32_t>(v.size()));
  for (std::int32_t i = 0; i < n; ++i) {
    double x = 0.0;
    if (!read_number(r, dbl, x)) break;
    v[static_cast<std::size_t>(i)] = x;
    ++got;
  }
  return true;
}

// A text of `length` characters: a "(8X,A)" or "(A72)" line of a JXT file (columns 9 on, or 1 to 72), a
// record of that length in a JXB file, blank-padded or cut.
template <class Traits>
bool RecordRead<Traits>::read_text(std::size_t length, std::string& text, bool& ended) {
  if (!fetch(formatted_, ended)) return false;
  if (ended) return true;
  if (formatted_) {
    text.assign(length == 72 ? platform::text_sub(line_, 1, 72) : platform::text_sub(line_, 9, 8 + length));
  } else {
    text.assign(reinterpret_cast<const char*>(bytes_.data()), std::min(bytes_.size(), length));
  }
  text.resize(length, ' ');
  return true;
}

// The first line of the next record, met while reading this one: read ahead for the next call.
template <class Traits>
void RecordRead<Traits>::stash(const FirstLine& f) {
  file_.pending_name = f.name;
  for (std::int32_t i = 1; i <= 4; ++i) {
    const double x = f.v[static_cast<std::size_t>(i - 1)];
    bool over = false;
    file_.ahead_single(i) = seqrec::to_single(x, over);
    file_.ahead_double(i) = x;
  }
}

// ---- the call -------------------------------------------------------------------------------------------

template <class Traits>
void RecordRead<Traits>::run() {
  istat_ = 0;
  // The first line always fills Q(1..4): with less room nothing is read.
  if (room_ < 4) {
    istat_ = -seqrec::kLongerThanBuffer;
    error_line();
    return;
  }
  PrintUnit p(rc_.fs);
  for (;;) {
    FirstLine& f = first_;
    if (!seqrec::is_blank(file_.pending_name.view())) {
      if (seqrec::same(file_.pending_name.view(), "ENDFILE")) {
        end_of_data();
        return;
      }
      f.name = file_.pending_name;
      file_.pending_name.blank();
      for (std::int32_t i = 1; i <= 4; ++i) {
        f.v[static_cast<std::size_t>(i - 1)] =
            seqrec::wide(width()) ? file_.ahead_double(i) : static_cast<double>(file_.ahead_single(i));
      }
    } else if (!read_first(f)) {
      return;
    }
    name_ = f.name;
    platform::assign_text(name_out_, name_.view());
    for (std::int32_t i = 1; i <= 4; ++i) set(i, f.v[static_cast<std::size_t>(i - 1)]);
    if (formatted_) overflow_report();
    overflow_ = false;
    if (rc_.IPSW73 >= 2) p.write(Traits::kTrace, name_.view());
    if (rc_.IPSW73 >= 3) p.write(Traits::kValueTrace, name_.view(), q(1), q(2), q(3), q(4));

    std::int32_t nw = 0;
    if (!count(f.v[0], nw)) return;
    nw_ = nw;
    const std::string_view name = name_.view();

    if (nw < 0) {
      bool declares = Traits::kEveryNegativeDeclares || !formatted_;
      if (!declares) {
        std::int32_t nref = 0, type = 0;
        const std::int32_t st = seqrec::look_up(rc_, name, nref, type);
        declares = st != 0 && !(st == seqrec::kNotEstablished && type >= 2 && type <= 4);
      }
      if (declares) {
        if (declaration() == Step::Return) return;
        continue;
      }
    }

    if (seqrec::same(name, "IEND")) {
      if (nw == 0 || nw == 2 || nw == 4) {
        istat_ = seqrec::kEndOfResults;
        if (rc_.IPSW73 >= 1) note("('     End of result file data.')");
        return;
      }
      if (nw == 1) {
        istat_ = seqrec::kEndOfSuperelement;
        if (rc_.IPSW73 >= 1) note("('     End of superelement results.')");
        return;
      }
      counted(0);
      return;
    }
    if (seqrec::same(name, "ENDFILE")) {
      end_of_data();
      return;
    }
    if (seqrec::same(name, "IRECSIZE")) {
      std::int32_t size = 0;
      if (!count(f.v[1], size)) return;
      file_.record_size = size;
      continue;
    }
    if (seqrec::same(name, "TEXT") || seqrec::same(name, "DATE")) {
      text_record();
      return;
    }
    if (seqrec::same(name, "BNWALO") || seqrec::same(name, "BEWALO1")) {
      std::int32_t a = 0, b = 0;
      if (!count(f.v[2], a) || !count(f.v[3], b)) return;
      const std::int64_t n = seqrec::same(name, "BNWALO")
                                 ? std::int64_t{b} * (std::int64_t{a} + 1) + 5
                                 : std::int64_t{b} * (3 * std::int64_t{a} + 4) + 6;
      nw_ = static_cast<std::int32_t>(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX));
      walo(0);
      return;
    }
    // A change of width is consumed when it suits the member's precision and answers 7354 when the
    // caller must change to the other member.
    const bool to_single_member = Traits::kFormatMirror;
    if (seqrec::same(name, "FORMAT16") || seqrec::same(name, "FORMAT24")) {
      const bool to16 = seqrec::same(name, "FORMAT16");
      file_.number_width = to16 ? kWidth16 : kWidth24;
      if (to16 != to_single_member) continue;
      nw_ = 0;
      istat_ = seqrec::kPrecisionChanged;
      return;
    }
    if (seqrec::begins_format(name)) {
      const std::int32_t d = seqrec::truncated(f.v[1]);
      if (d <= 16 || d == 24) {
        file_.number_width = seqrec::truncated(f.v[0]);
        if ((d <= 16) != to_single_member) continue;
        nw_ = 0;
        istat_ = seqrec::kPrecisionChanged;
        return;
      }
    } else if (seqrec::is_blank(name)) {
      p.write("('     Unsupported data type ignored. IDGR: ',A8)", name);
      continue;
    }

    // A data record, read by its group's type; the look-up's status goes back with it.
    std::int32_t nref = 0, type = 0;
    const std::int32_t st = seqrec::look_up(rc_, name, nref, type);
    if (type == 4) {
      name_group(st);
    } else if (type == 2 || type == 3 || type == 5) {
      lines(st);
    } else {
      counted(st);
    }
    return;
  }
}

// ---- declarations ---------------------------------------------------------------------------------------

// A pointer-table declaration: the table is created on the output file and reading goes on.
template <class Traits>
Step RecordRead<Traits>::declaration() {
  const std::int32_t nw = nw_;
  std::int32_t code = 0;
  std::array<std::int32_t, 3> extent{0, 0, 0};
  const FirstLine& f = first_;
  if (nw >= -3) {
    code = -nw - 1;
    if (!count(f.v[1], extent[0]) || !count(f.v[2], extent[1])) return Step::Return;
  } else {
    if (!count(f.v[1], code) || !count(f.v[2], extent[0]) || !count(f.v[3], extent[1])) return Step::Return;
    if (nw < -4) {
      // A declaration holds at most 6 values; a longer one is no declaration this system reads.
      if (-static_cast<std::int64_t>(nw) > 6 || -static_cast<std::int64_t>(nw) > room_) {
        istat_ = seqrec::kDeclarationTooLong;
        error_line();
        return Step::Return;
      }
      std::array<double, 4> more{};
      bool ended = false;
      std::int32_t got = 0;
      if (formatted_) {
        if (!read_values(seqrec::kReadCont16, more, ended)) return Step::Return;
        got = ended ? 0 : 4;
      } else {
        // The further values of a declaration are single precision whatever the width.
        if (!read_unnamed(-nw - 4, true, more, got, ended)) return Step::Return;
      }
      if (ended) {
        file_.pending_name = "ENDFILE";
        nw_ = 4;
        return Step::Return;
      }
      for (std::int32_t k = 5; k <= -nw; ++k) set(k, more[static_cast<std::size_t>(k - 5)]);
      if (!count(more[0], extent[2])) return Step::Return;
    }
  }
  LogicalFile* out = seqrec::output_file(rc_);
  if (out != nullptr) {
    // The code comes from the file and may be any count, so the width's place is found in 64 bits.
    const std::int64_t place = 3 + static_cast<std::int64_t>(code);
    if (place >= 1 && place <= -static_cast<std::int64_t>(nw) && nw < -2 - static_cast<std::int64_t>(code)) {
      std::int32_t w = 0;
      if (!count(q(static_cast<std::int32_t>(place)), w)) return Step::Return;
      out->number_width = w;
      if (w == kWidth24) code += 200;
    } else {
      out->number_width = file_.number_width;
    }
  }
  std::int32_t st = 0;
  PTAB73(rc_, name_.view(), extent, code, st);
  if (st < 0) {
    istat_ = st;
    error_line();
    return Step::Return;
  }
  if (Traits::kBlankNameAfterTable) platform::blank_text(name_out_);
  return Step::Next;
}

// ---- types 0 and 1 --------------------------------------------------------------------------------------

// A record longer than MAXW is cut to a multiple of 4; the values left over are kept for the next call.
template <class Traits>
void RecordRead<Traits>::cut_to_room() {
  file_.ahead_single(1) = 0.0f;
  if (room_ < nw_) {
    istat_ = seqrec::kLongerThanBuffer;
    const std::int32_t nw = 4 * (room_ / 4);
    file_.ahead_single(1) = static_cast<float>(nw_ - nw);
    nw_ = nw;
  }
}

template <class Traits>
Step RecordRead<Traits>::counted(std::int32_t status) {
  istat_ = status;
  if (formatted_) {
    counted_formatted(status);
  } else if (file_.record_size > 0) {
    counted_by_size(status);
  } else {
    counted_by_names(status);
  }
  return Step::Return;
}

// JXT: the continuation lines of four values at the file's width; a record longer than MAXW is cut to a
// multiple of 4, its further lines left for the next call.
template <class Traits>
void RecordRead<Traits>::counted_formatted(std::int32_t status) {
  cut_to_room();
  const std::int32_t nw = nw_;
  std::array<double, 4> v{};
  for (std::int32_t k = 5; k <= nw; k += 4) {
    bool ended = false;
    if (!read_values(seqrec::read_cont_layout(width()), v, ended)) return;
    if (ended) {
      // The file ends inside the record: the values read so far are the record.
      file_.pending_name = "ENDFILE";
      file_.ahead_single(1) = 0.0f;
      nw_ = k - 1;
      return;
    }
    for (std::int32_t i = 0; i < 4 && k + i <= nw; ++i) set(k + i, v[static_cast<std::size_t>(i)]);
    overflow_report();
  }
  (void)status;
}

// JXB at record size 0: continuation records of a blank name and four single-precision values.
template <class Traits>
void RecordRead<Traits>::counted_by_names(std::int32_t status) {
  cut_to_room();
  const std::int32_t nw = nw_;
  PrintUnit p(rc_.fs);
  for (std::int32_t k = 5; k <= nw; k += 4) {
    if (rc_.IPSW73 >= 3) p.write(Traits::kTraceCont, name_.view(), k, k + 3, 4);
    if (k + 3 > room_) {
      istat_ = seqrec::kLongerThanBuffer;
      maxw_ = k - 1;
      nw_ = k - 1;
      return;
    }
    FirstLine c;
    bool ended = false;
    if (!read_named(c, ended)) return;
    if (ended) {
      file_.pending_name = "ENDFILE";
      nw_ = k - 1;
      return;
    }
    if (!seqrec::is_blank(c.name.view())) {
      stash(c);
      nw_ = k - 1;
      return;
    }
    for (std::int32_t i = 0; i < 4; ++i) set(k + i, c.v[static_cast<std::size_t>(i)]);
  }
  (void)status;
}

// JXB at record size r > 0: records of min(r, values left) values at the width's precision.
template <class Traits>
void RecordRead<Traits>::counted_by_size(std::int32_t status) {
  const std::int32_t nw = nw_;
  const std::int64_t r = file_.record_size;
  PrintUnit p(rc_.fs);
  std::vector<double> v;
  std::int32_t k = 5;
  while (k <= nw) {
    const std::int32_t m = static_cast<std::int32_t>(std::min<std::int64_t>(r, nw - k + 1));
    if (rc_.IPSW73 >= 3) p.write(Traits::kTraceCont, name_.view(), k, k + (m - 1), m);
    if (static_cast<std::int64_t>(k) + m - 1 > room_) {
      istat_ = seqrec::kLongerThanBuffer;
      nw_ = k - 1;
      file_.ahead_single(1) = static_cast<float>(nw - (k - 1));
      return;
    }
    v.assign(static_cast<std::size_t>(m), 0.0);
    std::int32_t got = 0;
    bool ended = false;
    if (!read_unnamed(m, false, v, got, ended)) return;
    if (ended) {
      file_.pending_name = "ENDFILE";
      file_.ahead_single(1) = 0.0f;
      nw_ = k - 1;
      return;
    }
    if (got < m) {
      read_error(platform::iostat::kTooMuchData);
      return;
    }
    for (std::int32_t i = 0; i < m; ++i) set(k + i, v[static_cast<std::size_t>(i)]);
    k += m;
  }
  file_.ahead_single(1) = static_cast<float>(nw - (k - 1));
  (void)status;
}

// ---- types 2, 3 and 5 -----------------------------------------------------------------------------------

// Records whose count is not on the file: the first line's four values are values 2 to 5, value 1 the
// count so far (5).
template <class Traits>
void RecordRead<Traits>::first_after_count() {
  for (std::int32_t i = 1; i <= 4; ++i) set(i + 1, first_.v[static_cast<std::size_t>(i - 1)]);
  set(1, 5);
  nw_ = 5;
}

// Value 1 is not on the file: the record is the first line's four values and each following line of a
// blank name, 1 + 4k values; the first line with a name is the next record.
template <class Traits>
void RecordRead<Traits>::lines(std::int32_t status) {
  istat_ = status;
  first_after_count();
  std::int32_t nw = 5;
  if (room_ < nw) {
    // The first line's four values need five places: the fourth is dropped.
    istat_ = seqrec::kLongerThanBuffer;
    nw_ = room_;
    return;
  }
  for (;;) {
    if (nw + 4 > room_) {
      istat_ = seqrec::kLongerThanBuffer;
      maxw_ = nw;
      return;
    }
    FirstLine c;
    bool ended = false;
    if (!read_named(c, ended)) return;
    if (ended) {
      file_.pending_name = "ENDFILE";
      file_.ahead_single(1) = 0.0f;
      return;
    }
    if (!seqrec::is_blank(c.name.view())) {
      stash(c);
      return;
    }
    if (formatted_) overflow_report();
    overflow_ = false;
    for (std::int32_t i = 0; i < 4; ++i) set(nw + 1 + i, c.v[static_cast<std::size_t>(i)]);
    nw += 4;
    set(1, nw);
    nw_ = nw;
  }
}

// BNWALO and BEWALO1: the length comes from the first line, the rest in one read.
template <class Traits>
void RecordRead<Traits>::walo(std::int32_t status) {
  istat_ = status;
  for (std::int32_t i = 1; i <= 4; ++i) set(i + 1, first_.v[static_cast<std::size_t>(i - 1)]);
  set(1, nw_);
  if (nw_ > room_) {
    istat_ = seqrec::kLongerThanBuffer;
    nw_ = room_;
  }
  const std::int32_t nw = nw_;
  if (nw <= 5) return;
  if (formatted_) {
    std::array<double, 4> v{};
    for (std::int32_t k = 6; k <= nw; k += 4) {
      bool ended = false;
      if (!read_values(seqrec::kReadCont16, v, ended)) return;
      if (ended) {
        file_.pending_name = "ENDFILE";
        nw_ = k - 1;
        return;
      }
      for (std::int32_t i = 0; i < 4 && k + i <= nw; ++i) set(k + i, v[static_cast<std::size_t>(i)]);
      overflow_report();
    }
    return;
  }
  std::vector<double> v(static_cast<std::size_t>(nw - 5), 0.0);
  std::int32_t got = 0;
  bool ended = false;
  // The values after the first record are single precision whatever the width.
  if (!read_unnamed(nw - 5, true, v, got, ended)) return;
  if (ended) {
    file_.pending_name = "ENDFILE";
    nw_ = 5;
    return;
  }
  for (std::int32_t i = 0; i < got; ++i) set(6 + i, v[static_cast<std::size_t>(i)]);
  nw_ = 5 + got;
}

// ---- texts ----------------------------------------------------------------------------------------------

// Packs a text into the next free values; false (7304, MAXW the values kept) when it does not fit.
template <class Traits>
bool RecordRead<Traits>::put_text(std::string_view text, std::int32_t& nw) {
  std::array<std::int32_t, 24> unit{};
  std::array<char, 80> buffer{};
  const std::size_t n = std::min(text.size(), buffer.size());
  std::copy_n(text.data(), n, buffer.data());
  std::int64_t nchar = 0, nword = 0;
  TXPK02(std::span<char>(buffer.data(), n), nchar, unit, nword, 1);
  // The packed words travel as their bit patterns, not as converted values.
  for (std::int64_t i = 0; i < nword; ++i) {
    const std::int32_t k = nw + 1 + static_cast<std::int32_t>(i);
    if (k >= 1 && k <= room_) q_[static_cast<std::size_t>(k - 1)] = static_cast<V>(seqrec::word_to_float(unit[static_cast<std::size_t>(i)]));
  }
  nw += static_cast<std::int32_t>(nword);
  return true;
}

// No room for text `next` of `texts`: the values so far are the record (7304, MAXW their count), and the
// text is left for a continuation.
template <class Traits>
void RecordRead<Traits>::out_of_room(std::int32_t nw, std::int32_t next, std::int32_t texts) {
  istat_ = seqrec::kLongerThanBuffer;
  maxw_ = nw;
  file_.ahead_single(3) = static_cast<float>(next);
  file_.ahead_single(4) = static_cast<float>(texts);
  set(1, nw);
  nw_ = nw;
}

// Not even the first text, or a text of a name group's first block, fits: nothing of the texts is
// delivered (-7304).
template <class Traits>
void RecordRead<Traits>::no_room_for_head() {
  istat_ = -seqrec::kLongerThanBuffer;
  error_line();
}

// "TEXT" and "DATE": the first line holds values 2 to 5, then the number of lines given by value 4 of
// 72 characters each.
template <class Traits>
void RecordRead<Traits>::text_record() {
  PrintUnit p(rc_.fs);
  if (rc_.IPSW73 >= 1) p.write("(5X,A8,1P,4E16.8)", name_.view(), first_.v[0], first_.v[1], first_.v[2], first_.v[3]);
  std::int32_t lines = 0;
  if (!count(first_.v[2], lines)) return;
  first_after_count();
  std::int32_t nw = 5;
  if (room_ < nw) {
    if (Traits::kTextRoomIsError && lines > 0) {
      no_room_for_head();
      return;
    }
    istat_ = seqrec::kLongerThanBuffer;
    nw_ = room_;
    file_.ahead_single(3) = 1.0f;
    file_.ahead_single(4) = static_cast<float>(lines);
    return;
  }
  std::string text;
  for (std::int32_t i = 1; i <= lines; ++i) {
    // Room is tested before the line is read, so that the line is left for a continuation.
    if (static_cast<std::int64_t>(nw) + seqrec::packed_units(72) > room_) {
      if (Traits::kTextRoomIsError && i == 1) {
        no_room_for_head();
        return;
      }
      out_of_room(nw, i, lines);
      return;
    }
    bool ended = false;
    if (!read_text(72, text, ended)) return;
    if (ended) {
      file_.pending_name = "ENDFILE";
      break;
    }
    if (rc_.IPSW73 >= 1) p.write("('     ',A)", text);
    put_text(text, nw);
    nw_ = nw;
  }
  set(1, nw);
  nw_ = nw;
  file_.ahead_single(3) = static_cast<float>(static_cast<double>(lines) + 1.0);
  file_.ahead_single(4) = static_cast<float>(lines);
}

// A name group (type 4): A div 100 texts of A mod 100 characters, then B div 100 texts of B mod 100, with
// A and B the first line's values 3 and 4. Room for each text is tested before it is read.
template <class Traits>
void RecordRead<Traits>::name_group(std::int32_t status) {
  istat_ = status;
  PrintUnit p(rc_.fs);
  std::array<std::int32_t, 2> code{0, 0};
  if (!count(first_.v[2], code[0]) || !count(first_.v[3], code[1])) return;
  std::int32_t nw = 4;
  std::string text;
  bool first_block = true;
  for (const std::int32_t c : code) {
    const std::int32_t texts = std::max(c, 0) / 100;
    const std::int32_t k = std::max(c, 0) % 100;
    for (std::int32_t i = 1; i <= texts; ++i) {
      if (static_cast<std::int64_t>(nw) + seqrec::packed_units(k) > room_) {
        if (Traits::kTextRoomIsError && (first_block || nw == 4)) {
          no_room_for_head();
          return;
        }
        out_of_room(nw, i, texts);
        return;
      }
      bool ended = false;
      if (!read_text(static_cast<std::size_t>(k), text, ended)) return;
      if (ended) {
        file_.pending_name = "ENDFILE";
        set(1, nw);
        nw_ = nw;
        return;
      }
      if (rc_.IPSW73 >= 3) p.write(seqrec::kNameLine, text);
      put_text(text, nw);
    }
    first_block = false;
  }
  set(1, nw);
  nw_ = nw;
  const std::int32_t last = std::max(code[1], 0) / 100;
  file_.ahead_single(3) = static_cast<float>(last + 1);
  file_.ahead_single(4) = static_cast<float>(last);
}

// ---- direct-access files ------------------------------------------------------------------------------

// The next position of a group's walk through its pointer table, as an odometer over the extents in the
// group's reading order. False at the end of the table, with the counters set so that the next call
// starts again at the first entry. An order code the table has no rule for reads in order 1.
enum class Advance { Position, End, Temporary, Outside };

inline Advance advance(ResultsContext& rc, const direct::Group& g, std::int64_t& pos) {
  auto w = [&](std::int32_t word) -> std::int64_t& { return g.w(rc, word); };
  const std::int64_t iptab = w(catword::IPTAB);
  if (g.nref <= 1) {
    const std::int64_t next = w(catword::IDSEQ) + 1;
    if (next > w(catword::NWTAB) || next < 1) {
      w(catword::IDSEQ) = 0;
      return Advance::End;
    }
    w(catword::IDSEQ) = next;
    return direct::table_position(iptab, 0, 0, 1, {next, 0, 0}, pos) ? Advance::Position : Advance::Outside;
  }
  if (w(catword::NWALL) <= 0) return Advance::Temporary;
  std::int64_t order = w(catword::IORDER);
  if (order < 1 || order > (g.nref == 2 ? 2 : 3)) order = 1;
  // The wheels, fastest first, as (counter word, extent word).
  std::array<std::pair<std::int32_t, std::int32_t>, 3> wheel{};
  std::int32_t n = g.nref;
  const std::pair<std::int32_t, std::int32_t> r1{catword::IDSEQ, catword::NWALL};
  const std::pair<std::int32_t, std::int32_t> r2{catword::IDSEQ2, catword::NWALL2};
  const std::pair<std::int32_t, std::int32_t> r3{catword::IDSEQ3, catword::NWALL3};
  if (n == 2) {
    wheel = order == 1 ? std::array{r2, r1, r3} : std::array{r1, r2, r3};
  } else if (order == 1) {
    wheel = {r3, r2, r1};
  } else if (order == 2) {
    wheel = {r3, r1, r2};
  } else {
    wheel = {r1, r2, r3};
  }
  const std::int32_t start_word = order == 1 ? catword::IDSEQ : catword::IDSEQ2;
  bool end = false;
  for (std::int32_t i = 0; i < n; ++i) {
    if (w(wheel[static_cast<std::size_t>(i)].second) < 1) end = true;
  }
  if (!end && w(start_word) == 0) {
    for (std::int32_t i = 0; i < n; ++i) w(wheel[static_cast<std::size_t>(i)].first) = 1;
  } else if (!end) {
    end = true;
    for (std::int32_t i = 0; i < n && end; ++i) {
      std::int64_t& c = w(wheel[static_cast<std::size_t>(i)].first);
      if (c + 1 <= w(wheel[static_cast<std::size_t>(i)].second) && c + 1 >= 1) {
        ++c;
        end = false;
      } else {
        c = 1;
      }
    }
  }
  // A counter of a slower wheel that no walk has set yet starts at 1.
  for (std::int32_t i = 0; i < n && !end; ++i) {
    std::int64_t& c = w(wheel[static_cast<std::size_t>(i)].first);
    if (c < 1) c = 1;
  }
  if (end) {
    if (n == 2) {
      w(catword::IDSEQ) = order == 1 ? 1 : 0;
      w(catword::IDSEQ2) = order == 1 ? 0 : 1;
    } else {
      w(catword::IDSEQ) = w(catword::IDSEQ2) = w(catword::IDSEQ3) = 0;
    }
    return Advance::End;
  }
  const bool ok = direct::table_position(iptab, w(catword::NWALL2), w(catword::NWALL3), n,
                                         {w(catword::IDSEQ), w(catword::IDSEQ2), w(catword::IDSEQ3)}, pos);
  return ok ? Advance::Position : Advance::Outside;
}

// The next record of the named group on a direct-access file: the rest of a type-5 chain, else the next
// established entry of the pointer table.
template <class Traits>
void next_direct(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<typename Traits::Value> Q,
                 std::int32_t& MAXW, std::int32_t& ISTAT) {
  PrintUnit p(rc.fs);
  const direct::Name name(std::string_view(NAME.data(), NAME.size()));
  if (rc.IPSW73 >= 4) p.write(Traits::kTrace, name.view());
  direct::Group g;
  direct::find_group(rc, name.view(), g);
  if (g.IDGR == 0) {
    ISTAT = status73::kTableNotEstablished;
    if (rc.IPSW73 >= 1) p.write("('     Pointer table does not exist. IDGR: ',A8)", name.view());
    return;
  }
  auto fail = [&](std::int32_t status) {
    ISTAT = status;
    p.write(Traits::kErrorLine, ISTAT);
  };
  auto destroyed = [&](std::int64_t address, std::int64_t nwg) {
    direct::record_report(rc, name.view(), address, nwg, g.nref, direct::counters(rc, g));
    fail(-status73::kRecordDestroyed);
  };
  std::int64_t address = 0;
  if (g.type == 5 && g.w(rc, catword::IPSEQ) > 0) {
    address = g.w(rc, catword::IPSEQ);
    if (!direct::count_link(rc, g, address, false) || !direct::address_inside(rc, g, address)) {
      g.w(rc, catword::IPSEQ) = 0;
      destroyed(address, 0);
      return;
    }
  } else {
    for (;;) {
      std::int64_t pos = 0;
      const Advance a = advance(rc, g, pos);
      if (a == Advance::Temporary) {
        ISTAT = status73::kTableTemporary;
        if (rc.IPSW73 >= 1) p.write("('     Pointer table is temporary and not completed. IDGR: ',A8)", name.view());
        return;
      }
      if (a == Advance::End) {
        ISTAT = status73::kEndOfDataGroup;
        if (rc.IPSW73 >= 1) p.write("('     End of data group type. IDGR: ',A8)", name.view());
        return;
      }
      std::array<std::int64_t, 1> entry{};
      if (a == Advance::Outside || !direct::read_entries(rc, g, pos, entry)) {
        p.write("('     Error reading pointer table.')");
        fail(-status73::kTableRead);
        return;
      }
      if (entry[0] > 0) {
        address = entry[0];
        direct::count_link(rc, g, address, true);
        break;
      }
    }
    if (!direct::address_inside(rc, g, address)) {
      destroyed(address, 0);
      return;
    }
  }
  auto read_error = [&]() {
    p.write("('     Error reading addressable results file.',' IDGR:',A8,' NREF:',I4,' TYPE:',I4,' CAT:',I6,"
            "' IDSEQ:',I8)",
            name.view(), g.nref, g.type, g.IDGR, g.w(rc, catword::IDSEQ));
    fail(-status73::kAddressableRead);
  };
  if (g.type == 5) {
    std::int64_t next = 0;
    if (!direct::read_chain_word(rc, g, address, next)) {
      g.w(rc, catword::IPSEQ) = 0;
      read_error();
      return;
    }
    g.w(rc, catword::IPSEQ) = next;
    ISTAT = next > 0 ? status73::kMoreRecords : status73::kLastRecord;
  }
  std::int32_t nwg = 0;
  const direct::Length l = direct::read_length(rc, g, address, nwg);
  if (l == direct::Length::ReadError) {
    read_error();
    return;
  }
  if (l == direct::Length::Destroyed) {
    NW = nwg;
    if (g.type == 5) g.w(rc, catword::IPSEQ) = 0;
    destroyed(address, nwg);
    return;
  }
  const auto room = static_cast<std::int32_t>(std::min<std::int64_t>(MAXW, static_cast<std::int64_t>(Q.size())));
  NW = nwg;
  if (nwg > room) {
    ISTAT = status73::kLongerThanBuffer;
    NW = std::max(room, 0);
  }
  if (!direct::read_values(rc, g, address, NW, Q)) {
    read_error();
    return;
  }
  direct::repair_texts(rc, name.view(), g, Q, NW);
  if (rc.IPSW73 >= 4) {
    auto v = [&](std::int32_t k) { return k <= NW ? static_cast<double>(Q[static_cast<std::size_t>(k - 1)]) : 0.0; };
    p.write(Traits::kValueTrace, name.view(), v(1), v(2), v(3), v(4));
  }
}

template <class Traits>
void grec73(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<typename Traits::Value> Q,
            std::int32_t& MAXW, std::int32_t& ISTAT) {
  ISTAT = 0;
  LogicalFile* file = seqrec::input_file(rc);
  const seqrec::FileKind kind = seqrec::kind_of(file);
  if (kind == seqrec::FileKind::Formatted || kind == seqrec::FileKind::Unformatted) {
    RecordRead<Traits>(rc, *file, NAME, NW, Q, MAXW, ISTAT).run();
    return;
  }
  if (kind == seqrec::FileKind::Feldok) {
    next_direct<Traits>(rc, NAME, NW, Q, MAXW, ISTAT);
    return;
  }
  ISTAT = seqrec::kImpossibleType;
  PrintUnit p(rc.fs);
  p.write("('     Impossible file type for operation. ',A)", file != nullptr ? file->code.view() : std::string_view());
  p.write(Traits::kErrorLine, ISTAT);
}

}  // namespace

void GREC73(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<float> Q, std::int32_t& MAXW,
            std::int32_t& ISTAT) {
  grec73<Grec73Traits>(rc, NAME, NW, Q, MAXW, ISTAT);
}

void GREC73_R(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<float> Q,
              std::int32_t& MAXW, std::int32_t& ISTAT) {
  grec73<Grec73RTraits>(rc, NAME, NW, Q, MAXW, ISTAT);
}

}  // namespace feldok

namespace feldok {

void GREC73_D(ResultsContext& rc, std::span<char> NAME, std::int32_t& NW, std::span<double> ARRAY,
              std::int32_t& NWMAX, std::int32_t& IERR) {
  grec73<Grec73DTraits>(rc, NAME, NW, ARRAY, NWMAX, IERR);
}

}  // namespace feldok
