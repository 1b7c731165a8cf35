#include "terlan/solve/matrix_writeback.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/results/pointer_tables.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_writer.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/text_records.hpp"
#include "frame/banner.hpp"
#include "platform/fixed_text.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/amatrix_entries.hpp"
#include "terlan/solve/load_vectors.hpp"

namespace terlan {
namespace {

namespace st73 = feldok::status73;

constexpr std::string_view kDisplacements = "AMDDISP";
constexpr std::string_view kControl = "AMATRIX";
constexpr std::string_view kDate = "DATE";

// The pointer table of AMDDISP: three references, double precision.
constexpr std::int32_t kDisplacementTableCode = 203;
// AMATRIX: reference 1, at most 200 values; its first eight values are the header.
constexpr std::int32_t kControlReference = 1;
constexpr std::int32_t kControlValues = 200;
constexpr std::int32_t kControlHeader = 8;
// The entry of the displacement matrix: matrix type 5, matrix number 1, the rest 0.
constexpr std::int32_t kDisplacementType = 5;
constexpr std::array<float, 8> kDisplacementEntry{5.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
// An AMDDISP record: 12 values, matrix number 1, six degrees of freedom.
constexpr std::int32_t kRecordValues = 12;
// The location the pile-record read failure names.
constexpr std::int32_t kPileNodePass = 1;
// The status of a failure found here, not by a called routine.
constexpr std::int32_t kOwnFailure = -1;
// The DATE record: four header lines of 72 characters, reference values (1, 0).
constexpr std::int32_t kDateLines = 4;

constexpr std::string_view kToFile = "'TERLAN' TO MATRIX INTERFACE FILE.";

// The route the write-back runs on: the routine name of its reports, and whether pile nodes are written.
struct Route {
  std::string_view routine;
  bool pile_nodes = false;
};

class WriteBack {
 public:
  WriteBack(TerlanContext& ctx, bool pile_nodes, const ResultsCallHook& hook)
      : ctx_(ctx), rc_(ctx.rc()), route_{pile_nodes ? "PRT6_KDMR" : "PRT6", pile_nodes}, hook_(hook) {}

  void run() {
    if (rc_.JACK != 1) return;
    if (rc_.LVEC == 1 && rc_.NINC == 1) prepare();
    if (rc_.NINC == rc_.NUMINC) write_displacements();
  }

 private:
  // ---- reports ----
  void before(std::string_view routine, std::string_view group) const {
    if (hook_) hook_(routine, group);
  }

  // The failure report of a called routine, then the end of the run.
  [[noreturn]] void failed(std::string_view called, std::string_view text1, std::string_view text2,
                           std::span<const MessageLine> lines, std::span<const std::int32_t> values,
                           std::int32_t status) {
    STSRPT(ctx_.fc, {route_.routine, called}, text1, text2, lines, values, static_cast<std::int32_t>(values.size()),
           rc_.MFPATH.span(), status);
    error_end(ctx_, status, kRunCodeStop);
  }
  [[noreturn]] void failed(std::string_view called, std::string_view text1, std::string_view text2,
                           std::int32_t status) {
    failed(called, text1, text2, {}, {}, status);
  }

  std::int32_t node_maximum() const {
    return route_.pile_nodes ? rc_.NSUPRT + ctx_.route.support.NPNODE : rc_.NSUPRT;
  }

  // ---- preparation at the first increment of the first load vector ----
  void prepare() {
    const bool deleted = establish_table();
    std::int32_t status = 0;
    before("PTXT73", kDate);
    DATINF(ctx_, rc_.MFPATH.span(), status);
    register_matrix(deleted);
  }

  // PTAB73 on AMDDISP; an old table is reported, deleted with its records and made again. Whether an old
  // table was deleted.
  bool establish_table() {
    const std::int32_t nodes = node_maximum();
    const std::array<std::int32_t, 3> maxima{1, nodes, rc_.NUMVEC};
    const std::array<MessageLine, 2> lines{"NUMBER OF 'NODES' TO BE WRITTEN:", "NUMBER OF LOADCASES TO BE WRITTEN:"};
    const std::array<std::int32_t, 2> values{nodes, rc_.NUMVEC};
    std::int32_t status = 0;
    before("PTAB73", kDisplacements);
    feldok::PTAB73(ctx_.results, kDisplacements, maxima, kDisplacementTableCode, status);
    bool deleted = false;
    if (status == st73::kTableExists || status == st73::kTableReduction) {
      if (status == st73::kTableExists) {
        STSRPT(ctx_.fc, {route_.routine, "PTAB73"}, "DISPLACEMENT RECORDS EXIST ALREADY ON MATR. INTERF.",
               "FILE. THEY ARE DELETED BEFORE NEW ARE WRITTEN.", {}, {}, 0, rc_.MFPATH.span(), status);
      } else {
        STSRPT(ctx_.fc, {route_.routine, "PTAB73"}, "DISPL. REC.S EXIST ALREADY ON MATR. INTERF. FILE",
               "WITH LESS NODES OR LOADC. - DELETED BEFORE NEW WRITTEN.", lines, values, 2, rc_.MFPATH.span(),
               status);
      }
      status = 0;
      before("DTAB73", kDisplacements);
      feldok::DTAB73(ctx_.results, kDisplacements, status);
      // A position of the old table that held no record does not stop its deletion: the table and every
      // record it held are gone.
      if (status != 0 && status != st73::kRecordNotEstablished) {
        failed("DTAB73", "NOT POSSIBLE TO DELETE EXISTING DISPL. VECTORS ('AMDDISP')",
               "WHEN UPDATING MATRIX INTERFACE FILE. ", status);
      }
      deleted = true;
      status = 0;
      before("PTAB73", kDisplacements);
      feldok::PTAB73(ctx_.results, kDisplacements, maxima, kDisplacementTableCode, status);
    }
    if (status != 0) {
      const std::array<MessageLine, 2> counts{"NUMBER OF 'NODES':", "NUMBER OF LOADCASES:"};
      failed("PTAB73", "NOT POSSIBLE TO ESTABLISH POINTER TABLE FOR DATA",
             "GROUP TYPE 'AMDDISP' ON MATR. INTERFACE FILE.", counts, values, status);
    }
    return deleted;
  }

  // The displacement matrix's entry in AMATRIX, the old record deleted and the new one written.
  void register_matrix(bool deleted) {
    const std::array<std::int32_t, 1> reference{kControlReference};
    std::array<float, kControlValues> q{};
    std::int32_t NW = 0, status = 0;
    before("GRES73", kControl);
    feldok::GRES73_R(ctx_.results, kControl, NW, reference, 1, q, kControlValues, status);
    if (status != 0) {
      failed("GRES73", "NOT FOUND MATRIX CONTROL DATA ('AMATRIX') FOR SUPER-",
             "STRUCT. WHEN READING FROM MATRIX INTERFACE FILE. ", status);
    }
    const std::size_t read = static_cast<std::size_t>(std::clamp(NW, 0, kControlValues));
    const std::vector<double> values(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(read));
    const AmatrixEntries entries = amatrix_entries(values);
    const std::int32_t old_count = entries.NV;
    const std::int32_t E = entries.E;

    std::optional<AmatrixEntry> reused;
    if (deleted) {
      reused = entries.first_of_type(kDisplacementType);
      if (!reused) {
        ERRWRN(ctx_.fc, route_.routine, "POINTER TABLES FOR DISPLACEMENTS EXIST ON 'MIF' FILE",
               "BUT NO REC.S FOUND ON 'AMATRIX' REC. WITH MATRTYP=5", {}, {}, 0, kOwnFailure);
      }
    }
    std::int32_t NV = old_count;
    std::int32_t first = 0;
    if (reused) {
      first = reused->first_value;
    } else {
      NV = old_count + E;
      first = NV - E + 1;
    }
    // The record holds at most 200 values: an entry that would not fit is refused before the old record is
    // deleted, so that the file keeps its AMATRIX as it was. A record without its header or without an
    // entry length has no place for an entry either.
    if (E < 1 || old_count < kControlHeader || old_count > kControlValues - (reused ? 0 : E)) {
      failed("PRES73", "NOT POSSIBLE TO WRITE MATRIX CONTROL DATA ('AMATRIX') FOR",
             "SUPERSTRUCT. WHEN CHANGING MATRIX INTERFACE FILE. ", kOwnFailure);
    }
    q[0] = static_cast<float>(NV);
    for (std::int32_t v = 0; v < E; ++v) {
      const std::size_t at = static_cast<std::size_t>(first - 1 + v);
      q.at(at) = v < static_cast<std::int32_t>(kDisplacementEntry.size()) ? kDisplacementEntry[static_cast<std::size_t>(v)]
                                                                           : 0.0f;
    }

    std::int32_t NWREC = old_count;
    status = 0;
    before("DREC73", kControl);
    feldok::DREC73(ctx_.results, kControl, NWREC, reference, 1, status);
    if (status != 0) {
      failed("DREC73", "NOT POSSIBLE TO DELETE MATRIX CONTROL DATA ('AMATRIX') FOR",
             "SUPERSTRUCT. WHEN UPDATING MATRIX INTERFACE FILE. ", status);
    }
    std::int32_t NDIM = NV;
    status = 0;
    before("PRES73", kControl);
    feldok::PRES73_R(ctx_.results, kControl, NV, std::span<const float>(q.data(), static_cast<std::size_t>(NV)), NDIM,
                     status);
    if (status != 0) {
      failed("PRES73", "NOT POSSIBLE TO WRITE MATRIX CONTROL DATA ('AMATRIX') FOR",
             "SUPERSTRUCT. WHEN CHANGING MATRIX INTERFACE FILE. ", status);
    }
  }

  // ---- displacements at the last increment of the load vector ----

  // d := TRAN66·u, or u itself with NOPOS.
  void to_superstructure(const std::array<double, 6>& u, std::array<double, 6>& d) {
    if (rc_.NOPOS) {
      d = u;
      return;
    }
    std::int64_t status = 0;
    feldok::MULT10(ctx_.fs, TRAN66_.storage(), u, d, 6, 6, 1, 1, status);
    if (status != 0) error_end(ctx_, static_cast<std::int32_t>(status), kRunCodeStop);
  }

  // One AMDDISP record; its status.
  std::int32_t write_record(std::int32_t node, const std::array<double, 6>& d) {
    std::array<double, kRecordValues> record{static_cast<double>(kRecordValues), 1.0, static_cast<double>(node),
                                             static_cast<double>(rc_.LVEC), 0.0, 6.0};
    std::copy(d.begin(), d.end(), record.begin() + 6);
    std::int32_t NDIM = kRecordValues, status = 0;
    before("PRES73", kDisplacements);
    feldok::PRES73_D(ctx_.results, kDisplacements, kRecordValues, record, NDIM, status);
    return status;
  }

  void write_displacements() {
    if (!rc_.NOPOS) {
      std::int64_t status = 0;
      build_tran66(ctx_, TRAN66_, status);
      if (status != 0) error_end(ctx_, static_cast<std::int32_t>(status), kRunCodeStop);
    }
    const HEADVL& hv = *ctx_.headvl;
    for (std::int32_t k = 1; k <= rc_.NSUPRT; ++k) {
      const std::int32_t P = rc_.ISUPPL(k);
      std::array<double, 6> u{}, d{};
      for (std::int32_t c = 1; c <= 6; ++c) u[static_cast<std::size_t>(c - 1)] = hv.DSPRES(P, c);
      to_superstructure(u, d);
      const std::int32_t node = route_.pile_nodes ? ctx_.route.support.NODE_COUPL(k) : k;
      if (const std::int32_t status = write_record(node, d); status != 0) {
        const std::array<std::int32_t, 4> values{P, node, rc_.LVEC, rc_.NINC};
        if (route_.pile_nodes) {
          const std::array<MessageLine, 4> lines{"PILE HEAD NO.:", "SUPERSTRUCT. NODE NO.:", "LOCAL LOADCASE:",
                                                 "LOAD VECTOR INCREMENT NO:"};
          failed("PRES73", "NOT POSSIBLE TO WRITE CONN. DISPL. VECTORS FROM", kToFile, lines, values, status);
        }
        const std::array<MessageLine, 4> lines{"PILE GROUP NODE NO.:", "SUPERSTRUCT. NODE NO.:", "LOCAL LOADCASE:",
                                               "LOAD VECTOR INCREMENT NO:"};
        failed("PRES73", "NOT POSSIBLE TO WRITE NODAL DISPL. VECTORS FROM", kToFile, lines, values, status);
      }
    }
    if (route_.pile_nodes) write_pile_nodes();
  }

  // The displacements of every node of every T-file pile, from the pile records of the file read this pass.
  void write_pile_nodes() {
    const PILGEO& geo = *ctx_.pilgeo;
    const PILREC& rec = *ctx_.pilrec;
    const SupportTables& support = ctx_.route.support;
    rewind_pile_file(ctx_, rc_.NFOLD);
    for (std::int32_t j = 1; j <= ctx_.route.model.NPILTF; ++j) {
      read_old_pile_record(ctx_, route_.routine, j, kPileNodePass);
      for (std::int32_t i = 1; i <= rc_.NEL(j) + 1; ++i) {
        std::array<double, 6> u{}, d{};
        // Global k = TRMATT(3(k-1)+1)·l1 + TRMATT(3(k-1)+2)·l2 + TRMATT(3(k-1)+3)·l3, for the translations
        // (l = NDSRES(1..3)) and the rotations (l = NDSRES(4..6)) apart.
        for (std::int32_t half = 0; half < 2; ++half) {
          for (std::int32_t k = 1; k <= 3; ++k) {
            double g = 0.0;
            for (std::int32_t l = 1; l <= 3; ++l) g += geo.TRMATT(3 * (k - 1) + l, j) * rec.NDSRES(3 * half + l, i);
            u[static_cast<std::size_t>(3 * half + k - 1)] = g;
          }
        }
        to_superstructure(u, d);
        const std::int32_t node = support.NODW_DISP(i, j);
        const std::int32_t status = write_record(node, d);
        // A node that shares its M-file node with a support or another pile node (a pile head at its own
        // connection node) has its record for this load case already: that is no failure.
        if (status != 0 && status != st73::kRecordExists) {
          const std::array<MessageLine, 4> lines{"PILE NUMBER:", "NODE NUMBER ON PILE:", "SUPERSTRUCT. NODE NO.:",
                                                 "LOCAL LOADCASE:"};
          const std::array<std::int32_t, 4> values{j, i, node, rc_.LVEC};
          failed("PRES73", "NOT POSSIBLE TO WRITE PILE NODE DISPLACEM. FROM", kToFile, lines, values, status);
        }
      }
    }
    rewind_pile_file(ctx_, rc_.NFOLD);
  }

  TerlanContext& ctx_;
  RUNCOM& rc_;
  Route route_;
  const ResultsCallHook& hook_;
  platform::OneBased<double, 6, 6> TRAN66_{"TRAN66"};
};

}  // namespace

void write_back_displacements(TerlanContext& ctx, bool pile_nodes) {
  write_back_displacements(ctx, pile_nodes, ResultsCallHook{});
}

void write_back_displacements(TerlanContext& ctx, bool pile_nodes, const ResultsCallHook& before_call) {
  WriteBack(ctx, pile_nodes, before_call).run();
}

void DATINF(TerlanContext& ctx, std::span<char> path, std::int32_t& status) {
  platform::FixedText<10> name, version, update;
  platform::FixedText<100> title, notes;
  platform::FixedText<11> release;
  PROGID(name.span(), title.span(), version.span(), update.span(), notes.span(), release.span());
  std::int32_t NLIN = kDateLines;
  std::array<platform::FixedText<72>, kDateLines> lines;
  frame::HDRTXT(ctx.fc, name.view(), version.view(), update.view(), NLIN, lines);
  std::array<std::string_view, kDateLines> texts;
  for (std::size_t i = 0; i < texts.size(); ++i) texts[i] = lines[i].view();
  const std::array<std::int32_t, 2> reference{1, 0};
  status = 0;
  feldok::PTXT73(ctx.results, kDate, reference, 0, "", 0, texts, NLIN, status);
  if (status == st73::kReferenceOutside) status = 0;
  if (status != 0) {
    const std::array<MessageLine, 1> label{"NLIN:"};
    const std::array<std::int32_t, 1> value{NLIN};
    STSRPT(ctx.fc, {"DATINF", "PTXT73"}, "NOT ABLE TO WRITE 'DATE' RECORD ON ", "MATRIX INTERFACE FILE ('MIF').", label,
           value, 1, path, status);
    error_end(ctx, status, kRunCodeStop);
  }
}

}  // namespace terlan
