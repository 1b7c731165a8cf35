#include "feldok/results/results_copy.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include "feldok/files/print_unit.hpp"
#include "feldok/results/data_groups.hpp"
#include "feldok/results/part_records.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/superelements.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"

namespace feldok {
namespace {

using Name = platform::FixedText<8>;

// Buffer lengths: a whole record, a whole record of a group of type 2 to 5 (1 + 4k values), a piece of a
// part copy.
constexpr std::int32_t kWholeRecord = 1028;
constexpr std::int32_t kWholeLinedRecord = 1025;
constexpr std::int32_t kPiece = 1024;

// The number widths of the sequential forms; the double-precision loop serves widths above 20.
constexpr std::int64_t kWideAbove = 20;

// The second value of "FORMAT16", as the single-precision constant the files carry.
constexpr float kWidthMark16 = 16.8f;

constexpr std::string_view kErrorLine = "(' *** ERROR RETURN FROM MRES73, ERROR FLAG =',I6)";

bool same(std::string_view a, std::string_view b) { return platform::text_equal(a, b); }

// A catalogue word taken as an extent; false for a word that no pointer table can hold.
bool extent_of(std::int64_t w, std::int32_t& out) {
  if (w < 0 || w > std::numeric_limits<std::int32_t>::max()) return false;
  out = static_cast<std::int32_t>(w);
  return true;
}

bool superelement_group(std::string_view name) { return same(name, "HIERARCH") || same(name, "HSUPTRAN"); }

// The two loops of the copy of records.
enum class Loop { Single, Double };

// How a copy of records ends: its group is finished (7303), the input reported its end (7301, 7302), or
// the error exit.
enum class Outcome { GroupEnd, CopyEnd, Error };

// One call of MRES73.
class Copy {
 public:
  Copy(ResultsContext& rc, std::int32_t IOPT, std::int32_t& IERR)
      : rc_(rc), iopt_(IOPT), option_(IOPT % 10), ierr_(IERR) {}

  void run();

 private:
  // ---- the selected files ----
  LogicalFile* input() { return rc_.IIN > 0 ? &rc_.input() : nullptr; }
  LogicalFile* output() { return rc_.IOUT > 0 ? &rc_.output() : nullptr; }
  static std::string_view code_of(const LogicalFile* f) { return f != nullptr ? f->code.view() : std::string_view{}; }
  static std::int64_t number_of(const LogicalFile* f) { return f != nullptr ? f->number : 0; }
  bool input_is_feldok() { return same(code_of(input()), kTypeFeldok); }
  bool output_is_feldok() { return same(code_of(output()), kTypeFeldok); }
  std::int64_t output_width() { return output() != nullptr ? output()->width() : 0; }
  void set_output_width(std::int64_t w) {
    if (output() != nullptr) output()->number_width = w;
  }

  bool same_file();
  void by_group();
  Outcome records(Loop loop);
  Loop choose_loop() const;
  void whole_record_buffer();
  bool part_copy(Loop loop);
  bool pseudo_record(std::string_view name, std::int32_t nw, std::array<float, 4> values);
  void end_of_copy();
  void error_exit();

  ResultsContext& rc_;
  std::int32_t iopt_;
  std::int32_t option_;
  std::int32_t& ierr_;

  // The record name handed to the readers and writers, and the copy by data group's current group.
  std::array<char, 8> name_{};
  bool by_group_ = false;
  Name group_;
  std::int32_t precision_ = 0;
  std::int32_t ndata_ = 0;
  std::int32_t buffer_length_ = kWholeRecord;
  std::vector<float> single_ = std::vector<float>(kWholeRecord);
  std::vector<double> double_ = std::vector<double>(kWholeRecord);
};

// Input and output are one file: both direct access on one MD-file, or both sequential on one unit
// (a formatted input and an unformatted output on one unit included).
bool Copy::same_file() {
  const bool in_feldok = input_is_feldok();
  const bool out_feldok = output_is_feldok();
  if (in_feldok != out_feldok) return false;
  return number_of(input()) == number_of(output());
}

// A pseudo-record of at most four single-precision values through the second-build writer; its status
// in IERR. False (after the error exit) when the write failed.
bool Copy::pseudo_record(std::string_view name, std::int32_t nw, std::array<float, 4> values) {
  const Name n(name);
  std::int32_t ndim = buffer_length_;
  PRES73_R(rc_, n.view(), nw, values, ndim, ierr_);
  if (ierr_ < 0) {
    error_exit();
    return false;
  }
  return true;
}

void Copy::error_exit() { PrintUnit(rc_.fs).write(kErrorLine, ierr_); }

// A sequential output ends with the end-of-superelement record "IEND" 1.0; a direct-access output keeps
// the input's end status.
void Copy::end_of_copy() {
  if (output_is_feldok()) return;
  if (rc_.copy.buffer_length > 0) buffer_length_ = rc_.copy.buffer_length;
  pseudo_record("IEND", 4, {1.0f, 0.0f, 0.0f, 0.0f});
}

void Copy::run() {
  ierr_ = 0;
  LogicalFile* in = input();
  LogicalFile* out = output();
  if (rc_.IPSW73 >= 3) {
    PrintUnit(rc_.fs).write("('     MRES73 opt',I4,' from ',A,I4,' to ',A,I4)", iopt_, code_of(in), number_of(in),
                            code_of(out), number_of(out));
  }
  // One file cannot be copied into itself. This is tested before anything is written, so that an
  // unformatted output on the unit of the input never puts its record-size record into the input.
  if (same_file()) {
    ierr_ = status73::kImpossibleFileType;
    PrintUnit p(rc_.fs);
    p.write("(' *** Impossible file type for operation.'/'     Input  file:',A,' Unit',I4/'     Output file:',A,"
            "' Unit',I4)",
            code_of(in), number_of(in), code_of(out), number_of(out));
    p.write(kErrorLine, ierr_);
    return;
  }
  if (same(code_of(out), kTypeUnformatted)) {
    out->record_size = kDefaultRecordSize;
    buffer_length_ = kWholeRecord;
    if (!pseudo_record("IRECSIZE", 4, {2.0f, 1024.0f, 0.0f, 0.0f})) return;
  }
  if (output_is_feldok() && iopt_ < 10) {
    std::int32_t st = 0;
    RSEL73(rc_, st);
    if (st < 0) {
      ierr_ = st;
      error_exit();
      return;
    }
  }
  if (input_is_feldok()) {
    by_group();
    return;
  }
  // A sequential input is copied record by record until it ends; its loop is chosen by the output's
  // width alone.
  Outcome o = Outcome::GroupEnd;
  while (o == Outcome::GroupEnd) o = records(choose_loop());
  if (o == Outcome::CopyEnd) end_of_copy();
}

// The double-precision loop serves an output wider than 20 columns and, in the copy by data group, a
// group of precision digit 2.
Loop Copy::choose_loop() const {
  const LogicalFile* out = rc_.IOUT > 0 ? &rc_.output() : nullptr;
  const bool wide = out != nullptr && out->width() > kWideAbove;
  return wide || (by_group_ && precision_ == 2) ? Loop::Double : Loop::Single;
}

void Copy::by_group() {
  by_group_ = true;
  DGRCAT& cat = rc_.catalogue;
  const std::int64_t in_md = number_of(input());
  for (std::int64_t i = 1; i <= cat.NCAT; ++i) {
    const std::int64_t IDGR = catalogue_index(i);
    group_ = cat.name(IDGR);
    std::int64_t code = cat.word(IDGR, catword::NRTAB);
    precision_ = static_cast<std::int32_t>(std::max<std::int64_t>(code / 100, 1));
    const std::int32_t type = group_type(code);
    const std::int32_t nref = group_nref(code);
    if (same(group_.view(), "RVNODDIS")) {
      code = 100 * precision_ + 10 * type + nref;
    } else {
      if (!output_is_feldok() && output_width() > 16) {
        buffer_length_ = kWholeRecord;
        if (!pseudo_record("FORMAT16", 1, {kWidthMark16, 0.0f, 0.0f, 0.0f})) return;
      }
      set_output_width(kWidth16);
    }
    if (cat.word(IDGR, catword::IFTAB) != in_md) continue;
    if (option_ == 1 && superelement_group(group_.view())) continue;
    if (option_ == 2 && !superelement_group(group_.view())) continue;
    if (cat.word(IDGR, catword::NWTAB) == 0) continue;
    std::int32_t st = 0;
    if (cat.word(IDGR, catword::NWALL) < 0) {
      PTCL73(rc_, group_.view(), st);
      ierr_ = st;
      if (st < 0) {
        error_exit();
        return;
      }
    }
    std::array<std::int32_t, 3> iref{0, 0, 0};
    bool sound = extent_of(cat.word(IDGR, catword::NWTAB), iref[0]);
    if (nref == 2 || nref == 3) sound = sound && extent_of(cat.word(IDGR, catword::NWTAB2), iref[1]);
    if (nref == 3) sound = sound && extent_of(cat.word(IDGR, catword::NWTAB3), iref[2]);
    if (!sound) {
      ierr_ = -status73::kTableCorrupted;
      error_exit();
      return;
    }
    // The group is read from its start.
    cat.word(IDGR, catword::IDSEQ) = 0;
    cat.word(IDGR, catword::IPSEQ) = 0;
    if (nref == 2 || nref == 3) cat.word(IDGR, catword::IDSEQ2) = 0;
    if (nref == 3) cat.word(IDGR, catword::IDSEQ3) = 0;
    // A sequential output declares only what its reader cannot take from the record names alone.
    if (output_is_feldok() || nref == 0 || nref == 2 || nref == 3 || type == 4 || precision_ == 2) {
      st = 0;
      PTAB73(rc_, group_.view(), iref, static_cast<std::int32_t>(code), st);
      ierr_ = st;
      if (st < 0) {
        error_exit();
        return;
      }
    }
    rc_.copy.type = type;
    switch (records(choose_loop())) {
      case Outcome::GroupEnd:
        break;
      case Outcome::CopyEnd:
        end_of_copy();
        return;
      case Outcome::Error:
        return;
    }
  }
  end_of_copy();
}

// The buffer length of a whole record by the type of the group being copied.
void Copy::whole_record_buffer() {
  const std::int32_t t = rc_.copy.type;
  buffer_length_ = t >= 2 && t <= 5 ? kWholeLinedRecord : kWholeRecord;
  rc_.copy.buffer_length = buffer_length_;
  if (by_group_) platform::assign_text(name_, group_.view());
}

Outcome Copy::records(Loop loop) {
  for (;;) {
    whole_record_buffer();
    std::int32_t st = 0;
    if (loop == Loop::Single) {
      GREC73_R(rc_, name_, ndata_, single_, buffer_length_, st);
    } else {
      GREC73_D(rc_, name_, ndata_, double_, buffer_length_, st);
    }
    rc_.copy.buffer_length = buffer_length_;
    switch (st) {
      case 0:
      case status73::kLongerThanBuffer:
      case status73::kTableNotEstablished:
      case status73::kUnknownGroup:
      case status73::kMoreRecords:
      case status73::kLastRecord:
        break;
      case status73::kEndOfResultFile:
      case status73::kEndOfSuperelement:
        ierr_ = st;
        return Outcome::CopyEnd;
      case status73::kEndOfDataGroup:
        if (loop == Loop::Double) {
          // The output goes back to 16 columns after a double-precision group.
          if (!output_is_feldok() && output_width() > 16) {
            if (!pseudo_record("FORMAT16", 2, {2.0f, kWidthMark16, 0.0f, 0.0f})) return Outcome::Error;
          }
          set_output_width(kWidth16);
        }
        if (by_group_) return Outcome::GroupEnd;
        loop = choose_loop();
        continue;
      case status73::kPrecisionChanged:
        loop = loop == Loop::Single ? Loop::Double : Loop::Single;
        continue;
      default:
        ierr_ = st;
        error_exit();
        return Outcome::Error;
    }
    const Name name(std::string_view(name_.data(), name_.size()));
    if (loop == Loop::Single) {
      PRES73_R(rc_, name.view(), ndata_, single_, buffer_length_, ierr_);
    } else {
      PRES73_D(rc_, name.view(), ndata_, double_, buffer_length_, ierr_);
    }
    if (st == status73::kLongerThanBuffer) {
      if (!part_copy(loop)) return Outcome::Error;
      continue;
    }
    if (ierr_ != 0 && ierr_ != status73::kReferenceOutside && ierr_ != status73::kRecordExists) {
      error_exit();
      return Outcome::Error;
    }
  }
}

// The rest of a record longer than the buffer, piece by piece from the position after the whole-record
// part, in the precision of the loop that met it. False after the error exit.
bool Copy::part_copy(Loop loop) {
  if (ierr_ < 0) {
    error_exit();
    return false;
  }
  const Name name(std::string_view(name_.data(), name_.size()));
  std::int64_t position = std::min(ndata_, buffer_length_) + std::int64_t{1};
  std::int32_t IDGR = 0, nref = 0, type = 0, st = 0;
  GDGR73(rc_, name.view(), IDGR, nref, type, st);
  if (st == status73::kUnknownGroup) nref = 1;
  rc_.copy.type = type;
  // The reference values of the record just copied, where its type keeps them.
  auto value = [&](std::size_t k) {
    return loop == Loop::Single ? static_cast<double>(single_[k - 1]) : double_[k - 1];
  };
  std::array<std::int32_t, 3> iref{0, 0, 0};
  if (nref == 0) {
    const std::int64_t seq = IDGR > 0 ? rc_.catalogue.word(IDGR, catword::IDSEQ) : 0;
    iref[0] = static_cast<std::int32_t>(std::clamp<std::int64_t>(seq, 0, std::numeric_limits<std::int32_t>::max()));
  } else {
    for (std::int32_t j = 1; j <= std::min(nref, 3); ++j) iref[static_cast<std::size_t>(j - 1)] = frame::nint(value(static_cast<std::size_t>(j + 1)));
    if (type == 3) iref[0] = frame::nint(value(3));
    if (type == 5 && nref == 2) iref[1] = frame::nint(value(6));
  }
  for (;;) {
    buffer_length_ = kPiece;
    const auto ip = static_cast<std::int32_t>(position);
    if (loop == Loop::Single) {
      GREM73_R(rc_, name.view(), ndata_, iref, nref, ip, single_, buffer_length_, st);
    } else {
      GREM73_D(rc_, name.view(), ndata_, iref, nref, ip, double_, buffer_length_, st);
    }
    if (st == status73::kOutsideRecord) return true;
    // A piece of a sequential input carries its name's look-up status, as a whole record does.
    if (!input_is_feldok() && (st == status73::kTableNotEstablished || st == status73::kUnknownGroup)) st = 0;
    if (st != 0 && st != status73::kLongerThanBuffer) {
      ierr_ = st;
      error_exit();
      return false;
    }
    // The part reader of a sequential input gives, for a record of type 2, 3 or 5, the position of its
    // last value; a sequential output takes the number of values of the piece, a direct-access output the
    // length the record needs.
    const bool lined = !input_is_feldok() && type >= 2 && type <= 5;
    const std::int32_t moved = lined ? static_cast<std::int32_t>(std::max<std::int64_t>(ndata_ - position + 1, 0)) : ndata_;
    if (st != status73::kLongerThanBuffer && moved <= 0) return true;
    const std::int32_t nw = output_is_feldok() ? ndata_ : moved;
    if (loop == Loop::Single) {
      PREM73(rc_, name.view(), nw, iref, nref, ip, single_, buffer_length_, ierr_);
    } else {
      PREM73_D(rc_, name.view(), nw, iref, nref, ip, double_, buffer_length_, ierr_);
    }
    rc_.copy.buffer_length = buffer_length_;
    if (ierr_ < 0) {
      error_exit();
      return false;
    }
    if (st == status73::kLongerThanBuffer || ierr_ == status73::kLongerThanBuffer) {
      // A piece that moves nothing while more is announced would never end the record.
      const std::int64_t step = std::min(moved, buffer_length_);
      if (step < 1 || position + step > std::numeric_limits<std::int32_t>::max()) {
        ierr_ = -status73::kLongerThanBuffer;
        error_exit();
        return false;
      }
      position += step;
      continue;
    }
    if (ierr_ == 0) return true;
    error_exit();
    return false;
  }
}

}  // namespace

void MRES73(ResultsContext& rc, std::int32_t IOPT, std::int32_t& IERR) { Copy(rc, IOPT, IERR).run(); }

}  // namespace feldok
