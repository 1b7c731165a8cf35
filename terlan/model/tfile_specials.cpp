#include "terlan/model/tfile_specials.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>
#include <utility>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/results/pile_accessors.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/work_arrays.hpp"

namespace terlan {
namespace {

namespace st73 = feldok::status73;

constexpr std::string_view kTinfo1 = "TINFO1";
constexpr std::string_view kStfrcdis = "STFRCDIS";
constexpr std::string_view kReading = "WHEN READING FROM PILE INPUT INTERFACE FILE.";

constexpr std::string_view kElements = "GELMNT1";
constexpr std::string_view kSprings = "MGSPRNG";
constexpr std::string_view kLoads = "BNLOAD";
constexpr std::string_view kBoundaries = "BNBCD";
constexpr std::string_view kDisplacements = "BNDISPL";

constexpr std::int32_t kSpringToGround = 18;  // GELMNT1 element type
constexpr std::int32_t kComponents = 6;       // components, degrees of freedom and codes an entry holds
constexpr std::int32_t kPrescribed = 2;       // boundary code of a prescribed displacement
constexpr std::int32_t kLoadCase = 1;         // the only load case read
constexpr std::int32_t kRecordRoom = 200;     // values asked of the readers; only the first few are used

// Options of the matrix routines: INSM11 replaces the block; MULT10 forms TRANS transposed times the
// vector, added to the result (12) or replacing it (2).
constexpr std::int32_t kReplaceBlock = 0;
constexpr std::int32_t kAddTransposedProduct = 12;
constexpr std::int32_t kTransposedProduct = 2;

// Positions of the upper triangle, row by row from MGSPRNG position 4, of the diagonal terms K11 .. K66.
constexpr std::array<std::int32_t, kComponents> kDiagonal{4, 10, 15, 19, 22, 24};

// GREC73 status codes of a record read: a type-5 chain's 7351 and 7352, and 7304 for a record longer
// than the room asked for (its first values are delivered, the walk goes on after it).
bool record_read(std::int32_t st) {
  return st == 0 || st == st73::kMoreRecords || st == st73::kLastRecord || st == st73::kLongerThanBuffer;
}

// One record as a reader gave it. A value beyond the record's own counts as 0.0, so that no count from
// the file reaches past the values read.
struct Record {
  platform::OneBased<float, kRecordRoom> q{"RECORD"};
  std::int32_t nw = 0;

  double value(std::int32_t k) const { return k >= 1 && k <= nw && k <= kRecordRoom ? static_cast<double>(q(k)) : 0.0; }
  std::int32_t integer(std::int32_t k) const { return frame::nint(static_cast<float>(value(k))); }
};

// Value lines of a report: up to five, of which the printers show the first four.
struct Lines {
  std::array<MessageLine, 5> text;
  std::array<std::int32_t, 5> values{};
  std::int32_t n = 0;

  Lines(std::initializer_list<std::pair<std::string_view, std::int32_t>> lines) {
    for (const auto& [t, v] : lines) {
      text[static_cast<std::size_t>(n)] = t;
      values[static_cast<std::size_t>(n)] = v;
      ++n;
    }
  }
};

class Reader {
 public:
  explicit Reader(TerlanContext& ctx) : ctx_(ctx), sp_(ctx.route.specials), model_(ctx.route.model) {}

  std::int32_t run();

 private:
  // Whether the step may go on after a status s other than 0 that STSRPT reported: a warning is kept
  // (the first one becomes the result), an error is the result.
  // A warning does not stop the reading: the entry keeps the value it states and the entries and tables
  // after it are read all the same, so that one record missing from the file cannot silently drop every
  // later spring, load and boundary condition.
  bool warned(std::int32_t s) {
    if (s < 0) {
      result_ = s;
      return false;
    }
    if (warning_ == 0) warning_ = s;
    return true;
  }

  void status_report(std::string_view called, std::string_view text1, std::string_view text2, const Lines& lines,
                     std::int32_t s) {
    platform::FixedText<108> path = ctx_.rc().TFPATH;
    STSRPT(ctx_.fc, {kTinfo1, called}, text1, text2, lines.text, lines.values, lines.n, path.span(), s);
  }
  void status_report(std::string_view called, std::string_view text1, std::int32_t s) {
    status_report(called, text1, kReading, Lines{}, s);
  }

  // An error of the file's contents: ERRWRN under TINFO1, status -1.
  bool refused(std::string_view text1, std::string_view text2, const Lines& lines) {
    ERRWRN(ctx_.fc, kTinfo1, text1, text2, lines.text, lines.values, lines.n, -1);
    result_ = -1;
    return false;
  }
  // A node number of the file that must name one of its nodes.
  bool node_inside(std::int32_t node) {
    if (node >= 1 && node <= model_.NTFNOD) return true;
    return refused("ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", kReading,
                   {{"NUMBER:", node}, {"NO. OF RECORDS:", model_.NTFNOD}});
  }
  // An entry's count of components or degrees of freedom, which must fit its six places.
  bool count_fits(std::int32_t record, std::int32_t count) {
    if (count >= 0 && count <= kComponents) return true;
    return refused("MORE THAN 6 COMPONENTS IN 'BNLOAD' OR 'BNBCD' RECORD.", kReading,
                   {{"RECORD NO.:", record}, {"COMPONENTS:", count}});
  }

  template <class T, std::size_t R, class... E>
  bool allocate(platform::OneBasedDynamic<T, R>& table, E... extents) {
    std::int32_t s = 0;
    if (allocate_work_array(ctx_, kTinfo1, table, s, extents...)) return true;
    result_ = s;
    return false;
  }

  // The first record of a group and its number of records; false when the group cannot be walked (the
  // caller reports). st the failing status.
  bool first_record(std::string_view name, std::int32_t& st) {
    st = 0;
    feldok::SFIR73(ctx_.results, name, 0, st);
    return st == 0;
  }
  bool count_records(std::string_view name, std::int32_t& count, std::int32_t& st) {
    std::array<std::int32_t, 3> ext{};
    std::int32_t nref = 0;
    count = 0;
    st = 0;
    feldok::GNRC73(ctx_.results, name, count, ext, nref, st);
    if (count < 0) count = 0;
    return st == 0;
  }
  std::int32_t next_record(std::string_view name, Record& r) {
    std::array<char, 8> n{};
    platform::assign_text(n, name);
    std::int32_t maxw = kRecordRoom, st = 0;
    r.nw = 0;
    feldok::GREC73(ctx_.results, n, r.nw, r.q.storage(), maxw, st);
    if (r.nw > kRecordRoom) r.nw = kRecordRoom;
    return st;
  }

  bool springs();
  bool spring(const Record& element);
  bool loads();
  bool boundaries();

  TerlanContext& ctx_;
  TFileSpecials& sp_;
  TFileModel& model_;
  std::int32_t result_ = 0;   // the negative status that ends TINFO1
  std::int32_t warning_ = 0;  // the first warning
};

// The spring elements among the GELMNT1 records.
bool Reader::springs() {
  std::int32_t st = 0;
  if (!first_record(kElements, st)) {
    status_report("SFIR73", "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.", st);
    return warned(st);
  }
  std::int32_t count = 0;
  if (!count_records(kElements, count, st)) {
    status_report("GNRC73", "NOT POSSIBLE TO FIND NO. OF 'GELMNT1' RECORDS.", st);
    return warned(st);
  }
  model_.NTFREC = count;
  if (!allocate(sp_.I_SPRING, count) || !allocate(sp_.R_SPRING, kComponents, count)) return false;

  Record r;
  for (std::int32_t k = 1; k <= count; ++k) {
    st = next_record(kElements, r);
    if (!record_read(st)) {
      status_report("GREC73", "'GELMNT1' RECORD NOT FOUND.", kReading, {{"RECORD NO.:", k}}, st);
      return warned(st);
    }
    if (r.integer(4) == kSpringToGround && !spring(r)) return false;
  }
  return true;
}

// One spring element: its node and its six stiffnesses. A spring whose material or MGSPRNG record is not
// there keeps stiffnesses 0.0 after the warning.
bool Reader::spring(const Record& element) {
  const std::int32_t node = element.integer(6);
  if (!node_inside(node)) return false;
  const std::int32_t k = ++sp_.NSPRNG;
  sp_.I_SPRING(k) = node;

  const std::int32_t external = element.integer(2), internal = element.integer(3);
  const std::int32_t external_node = model_.I_GNODE(node);
  std::array<std::int32_t, 1> material{};
  std::int32_t nval = 0, ierr = 0;
  feldok::JXTGF1(ctx_.results, "MATNO", internal, 1, nval, material, ierr);
  if (ierr != 0) {
    status_report("JXTGF1", "Could not find material no. for support spring on 'T-file'.",
                  "The material shall contain spring stiffnesses.",
                  {{"EXTERNAL ELEMENT NO.:", external},
                   {"INTERNAL ELEMENT NO.:", internal},
                   {"CONN. TO EXT.NODE NO.:", external_node},
                   {"INTERNAL NODE NO.:", node}},
                  ierr);
    return warned(ierr);
  }

  const Lines lines{{"EXTERNAL ELEMENT NO.:", external},
                    {"INTERNAL ELEMENT NO.:", internal},
                    {"CONN. TO EXT.NODE NO.:", external_node},
                    {"INTERNAL NODE NO.:", node},
                    {"MATERIAL NUMBER:", material[0]}};
  Record m;
  std::int32_t irix = 0, st = 0;
  feldok::JXTGIF(ctx_.results, kSprings, m.nw, material, 1, m.q.storage(), kRecordRoom, irix, st);
  if (m.nw > kRecordRoom) m.nw = kRecordRoom;
  if (st != 0 && st != st73::kLongerThanBuffer) {
    status_report("JXTGIF", "Could not get MGSPRNG record for support spring on 'T-file'.",
                  "The MGSPRNG rec. shall contain spring stiffnesses.", lines, st);
    return warned(st);
  }
  if (m.integer(3) != kComponents) {
    return refused("Number of degrees of freedom is not equal to 6 for", "spring element on 'T-file'.", lines);
  }
  for (std::int32_t c = 1; c <= kComponents; ++c) {
    sp_.R_SPRING(c, k) = m.value(kDiagonal[static_cast<std::size_t>(c - 1)]);
  }
  return true;
}

// The nodal loads of load case 1; a file without BNLOAD records has none.
bool Reader::loads() {
  std::int32_t st = 0;
  if (!first_record(kLoads, st)) return true;
  std::int32_t count = 0;
  if (!count_records(kLoads, count, st)) {
    status_report("GNRC73", "NOT POSSIBLE TO FIND NO. OF 'BNLOAD' RECORDS.", st);
    return warned(st);
  }
  if (!allocate(sp_.I_BNLOAD, 2, count) || !allocate(sp_.R_BNLOAD, kComponents, count)) return false;

  Record r;
  for (std::int32_t k = 1; k <= count; ++k) {
    st = next_record(kLoads, r);
    if (!record_read(st)) {
      status_report("GREC73", "'BNLOAD' RECORD NOT FOUND.", kReading, {{"RECORD NO.:", k}}, st);
      return warned(st);
    }
    if (r.integer(2) != kLoadCase) continue;
    const std::int32_t c = r.integer(7);
    if (!count_fits(k, c)) return false;
    const std::int32_t l = ++sp_.NBNLOD;
    sp_.I_BNLOAD(1, l) = r.integer(6);
    sp_.I_BNLOAD(2, l) = c;
    for (std::int32_t j = 1; j <= c; ++j) sp_.R_BNLOAD(j, l) = r.value(7 + j);
  }
  return true;
}

// The boundary records with the prescribed displacements of load case 1 at their nodes; a file without
// BNBCD records has none.
bool Reader::boundaries() {
  std::int32_t st = 0;
  if (!first_record(kBoundaries, st)) return true;
  std::int32_t count = 0;
  if (!count_records(kBoundaries, count, st)) {
    status_report("GNRC73", "NOT POSSIBLE TO FIND NO. OF 'BNBCD' RECORDS.", st);
    return warned(st);
  }
  if (!allocate(sp_.I_BNBCD, 8, count) || !allocate(sp_.R_BNDISPL, kComponents, count)) return false;

  Record r, d;
  for (std::int32_t k = 1; k <= count; ++k) {
    st = next_record(kBoundaries, r);
    if (!record_read(st)) {
      status_report("GREC73", "'BNBCD' RECORD NOT FOUND.", kReading, {{"RECORD NO.:", k}}, st);
      return warned(st);
    }
    const std::int32_t node = r.integer(2), f = r.integer(3);
    if (!count_fits(k, f) || !node_inside(node)) return false;
    const std::int32_t b = ++sp_.NBNBCD;
    sp_.I_BNBCD(1, b) = node;
    sp_.I_BNBCD(2, b) = f;
    bool prescribed = false;
    for (std::int32_t j = 1; j <= f; ++j) {
      sp_.I_BNBCD(2 + j, b) = r.integer(3 + j);
      prescribed = prescribed || sp_.I_BNBCD(2 + j, b) == kPrescribed;
    }

    const std::array<std::int32_t, 2> ref{kLoadCase, node};
    st = 0;
    d.nw = 0;
    feldok::GRES73(ctx_.results, kDisplacements, d.nw, ref, 2, d.q.storage(), kRecordRoom, st);
    if (d.nw > kRecordRoom) d.nw = kRecordRoom;
    if (st == 0 || st == st73::kLastRecord) {
      for (std::int32_t j = 1; j <= f; ++j) {
        sp_.R_BNDISPL(j, b) = d.value(7 + j);
        if (std::abs(sp_.R_BNDISPL(j, b)) > 0.0) sp_.I_BNBCD(2 + j, b) = kPrescribed;
      }
    } else if (prescribed) {
      status_report("GRES73", "NOT FOUND BNDISPL RECORD ON STRUCT. /PILE INPUT INTERFACE FILE",
                    "ALTHOUGH BNBCD RECORD WITH AT LEAST ONE FIX=2 FOUND.",
                    {{"LOCAL LOADCASE NUMBER:", kLoadCase}, {"EXTERNAL NODE NUMBER.:", model_.I_GNODE(node)}}, st);
      if (!warned(st)) return false;
    }
  }
  return true;
}

std::int32_t Reader::run() {
  sp_.NSPRNG = sp_.NBNLOD = sp_.NBNBCD = 0;
  if (springs() && loads()) boundaries();
  return result_ < 0 ? result_ : warning_;
}

// A refused matrix routine of STFRCDIS: its text and status.
std::int32_t matrix_refused(TerlanContext& ctx, std::string_view text, std::int64_t status) {
  const auto s = static_cast<std::int32_t>(status);
  ERRWRN(ctx.fc, kStfrcdis, text, "", {}, {}, 0, s);
  return s;
}

std::span<double> six(std::span<double, kNUMR> reals, std::int32_t field, std::int32_t node) {
  return reals.subspan(static_cast<std::size_t>(field - 1 + kComponents * (node - 1)), kComponents);
}

}  // namespace

void TINFO1(TerlanContext& ctx) {
  ctx.rc().IERR = 0;
  Reader reader(ctx);
  ctx.rc().IERR = reader.run();
}

void STFRCDIS(TerlanContext& ctx, std::int32_t& pile, std::int32_t& NEL) {
  RUNCOM& rc = ctx.rc();
  rc.IERR = 0;
  const TFileModel& model = ctx.route.model;
  const TFileSpecials& sp = ctx.route.specials;
  // A dummy pile has no nodes of its own on the T-file: nothing of the file is assigned to it, its special
  // values stay those of the cleared record.
  if (pile > model.NPILTF) return;

  platform::OneBased<double, 6, 6> TRANS{"TRANS"};
  std::int64_t status = 0;
  const std::span<const double> cos = rc.COS.storage();
  feldok::INSM11(ctx.fs, cos, TRANS.storage(), 3, 3, 6, 6, 1, 1, kReplaceBlock, status);
  if (status != 0) {
    rc.IERR = matrix_refused(ctx, "FIRST PART OF TRANSFORM. MATRIX", status);
    return;
  }
  feldok::INSM11(ctx.fs, cos, TRANS.storage(), 3, 3, 6, 6, 4, 4, kReplaceBlock, status);
  if (status != 0) {
    rc.IERR = matrix_refused(ctx, "SECOND PART OF TRANSFORM. MATRIX", status);
    return;
  }

  PILREC& rec = *ctx.pilrec;
  for (std::int32_t n = 1; n <= NEL + 1; ++n) {
    for (std::int32_t c = 1; c <= kComponents; ++c) rec.SPV2(c, n) = 0.0;
  }
  for (std::int32_t n = 1; n <= NEL + 1; ++n) {
    const std::int32_t m = model.INTERFNODNO(n, pile);
    for (std::int32_t k = 1; k <= sp.NSPRNG; ++k) {
      if (sp.I_SPRING(k) != m) continue;
      for (std::int32_t c = 1; c <= kComponents; ++c) rec.SPV1(c, n) = sp.R_SPRING(c, k);
    }
    for (std::int32_t k = 1; k <= sp.NBNLOD; ++k) {
      if (sp.I_BNLOAD(1, k) != m) continue;
      if (rc.NOPOS) {
        for (std::int32_t c = 1; c <= kComponents; ++c) rec.SPV2(c, n) += sp.R_BNLOAD(c, k);
        continue;
      }
      feldok::MULT10(ctx.fs, TRANS.storage(), sp.R_BNLOAD.column(k), six(rec.reals(), kSPV2, n), 6, 6, 1,
                     kAddTransposedProduct, status);
      if (status != 0) {
        rc.IERR = matrix_refused(ctx, "R_BNLOAD TRANSFORMATION", status);
        return;
      }
    }
    for (std::int32_t k = 1; k <= sp.NBNBCD; ++k) {
      if (sp.I_BNBCD(1, k) != m) continue;
      if (rc.NOPOS) {
        for (std::int32_t c = 1; c <= kComponents; ++c) rec.SPV3(c, n) = sp.R_BNDISPL(c, k);
        continue;
      }
      feldok::MULT10(ctx.fs, TRANS.storage(), sp.R_BNDISPL.column(k), six(rec.reals(), kSPV3, n), 6, 6, 1,
                     kTransposedProduct, status);
      if (status != 0) {
        rc.IERR = matrix_refused(ctx, "R_BNDIPSL TRANSFORMATION", status);
        return;
      }
    }
  }
}

}  // namespace terlan
