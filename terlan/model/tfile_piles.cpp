#include "terlan/model/tfile_piles.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/pile_accessors.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "platform/format.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/work_arrays.hpp"

namespace terlan {
namespace {

constexpr std::string_view kRoutine = "PILEIN_KDMR";
constexpr std::string_view kReading = "WHEN READING FROM PILE INPUT INTERFACE FILE.";
constexpr std::int32_t kTFile = 2;  // MD-file of the T-file
constexpr std::int32_t kRecordValues = 200;
constexpr std::int32_t kAttributes = 6;
constexpr std::int32_t kElementValues = 6;   // GELMNT1 positions 2..7
constexpr std::int32_t kPipeValues = 8;      // GPIPE positions 2..9
constexpr std::int32_t kBeamValues = 16;     // GBEAMG positions 2..17
constexpr std::int32_t kMaterialValues = 6;  // MISOSEL positions 2..7
constexpr std::int32_t kElementNumbers = 20;  // room for a JXTGF1 answer (a per-node list of a beam has 2)
constexpr std::int32_t kLoadCase = 1;
// Attribute keys in the order of CROSS_ATTR's rows.
constexpr std::int32_t kYieldStress = 1, kEaNew = 2, kEiNew = 3, kGaNew = 4, kGipNew = 5, kRoFluid = 6;

// Positions in the T-file's records (1-based, as the interface files' page counts them). The pipe, beam and
// material tables keep each record from position 2 on: position p in row p - 1.
constexpr std::int32_t kFirstKept = 2;
constexpr std::int32_t kept_row(std::int32_t position) { return position - kFirstKept + 1; }
constexpr std::int32_t kTableNumber = 2;  // GPIPE, GBEAMG and MISOSEL: the record's own number
constexpr std::int32_t kPipeGeometry = kTableNumber, kPipeDiameter = 4, kPipeWall = 5;  // GPIPE
constexpr std::int32_t kBeamArea = 4, kBeamIx = 5, kBeamIy = 6, kBeamWy = 10;             // GBEAMG
constexpr std::int32_t kMaterialEmod = 3, kMaterialPoisson = 4, kMaterialDensity = 5;    // MISOSEL
constexpr std::int32_t kMaterialExpansion = 7;                                           // MISOSEL
constexpr std::int32_t kTemperature1 = 9, kTemperature2 = 10;                             // BEISTE
constexpr std::int32_t kIdentLevel = 2, kIdentType = 3;                                   // IDENT
constexpr std::int32_t kElementNumber = 3;   // GELMNT1: the internal element number
constexpr std::int32_t kNodeExternal = 2;    // GNODE: the node's own number
constexpr std::int32_t kCoordinateX = 3;     // GCOORD: x, then y and z

// The value lines of a report (at most four).
struct ValueLines {
  std::array<MessageLine, 4> text;
  std::array<std::int32_t, 4> value{};
  std::int32_t n = 0;

  ValueLines() = default;
  ValueLines(std::string_view t, std::int32_t v) { add(t, v); }
  ValueLines& add(std::string_view t, std::int32_t v) {
    text[static_cast<std::size_t>(n)] = t;
    value[static_cast<std::size_t>(n)] = v;
    ++n;
    return *this;
  }
};

// The reads of MD-file 2 for PILEIN_KDMR: every record goes into one buffer of 200 values, cleared before
// each read so that positions past a short record read 0. A failed read is reported and ends the run.
class TFileReader {
 public:
  explicit TFileReader(TerlanContext& ctx) : ctx_(ctx), q_(kRecordValues, 0.0F) {}

  // Position p (1-based) of the record last read, widened.
  double at(std::int32_t p) const { return static_cast<double>(q_.at(static_cast<std::size_t>(p - 1))); }
  std::int32_t whole(std::int32_t p) const { return frame::nint(at(p)); }
  std::span<float> buffer() { return q_; }

  // A failed reader call: STSRPT with the T-file path and the status, then the error end.
  [[noreturn]] void failed(std::string_view called, std::string_view text1, std::int32_t status,
                           const ValueLines& lines = {}) {
    STSRPT(ctx_.fc, {kRoutine, called}, text1, kReading, lines.text, lines.value, lines.n, ctx_.rc().TFPATH.span(),
           status);
    error_end(ctx_, status, kRunCodeStop);
  }

  void first(std::string_view name, std::string_view text1) {
    std::int32_t st = 0;
    feldok::SFIR73(ctx_.results, name, 0, st);
    if (st != 0) failed("SFIR73", text1, st);
  }

  std::int32_t count(std::string_view name, std::string_view text1) {
    std::int32_t nrec = 0, nref = 0, st = 0;
    std::array<std::int32_t, 3> extents{};
    feldok::GNRC73(ctx_.results, name, nrec, extents, nref, st);
    if (st != 0) failed("GNRC73", text1, st);
    return nrec;
  }

  // The next record of the group (GREC73); record k of the group for the report.
  void next(std::string_view name, std::string_view text1, std::int32_t k) {
    clear();
    std::array<char, 8> group{};
    platform::assign_text(group, name);
    std::int32_t nw = 0, maxw = kRecordValues, st = 0;
    feldok::GREC73(ctx_.results, group, nw, q_, maxw, st);
    if (st != 0) failed("GREC73", text1, st, ValueLines("RECORD NO.:", k));
  }

  // The record of the group with these reference values (GRES73); the reader's status.
  std::int32_t by_reference(std::string_view name, std::span<const std::int32_t> refs) {
    clear();
    std::int32_t nw = 0, st = 0;
    feldok::GRES73(ctx_.results, name, nw, refs, static_cast<std::int32_t>(refs.size()), q_, kRecordValues, st);
    return st;
  }

 private:
  void clear() { std::fill(q_.begin(), q_.end(), 0.0F); }

  TerlanContext& ctx_;
  std::vector<float> q_;
};

// A number the model cannot take: ERRWRN with status -1, then the error end.
[[noreturn]] void invalid_model(TerlanContext& ctx, std::string_view text1, std::string_view text2,
                                const ValueLines& lines) {
  ctx.rc().IERR = -1;
  ERRWRN(ctx.fc, kRoutine, text1, text2, lines.text, lines.value, lines.n, ctx.rc().IERR);
  error_end(ctx, ctx.rc().IERR, kRunCodeStop);
}

// An element, node or connection number that names no record of its group.
void check_number(TerlanContext& ctx, std::int32_t number, std::int32_t records) {
  if (number >= 1 && number <= records) return;
  invalid_model(ctx, "ELEMENT OR NODE NUMBER OUTSIDE 'T-FILE' RECORDS.", kReading,
                ValueLines("NUMBER:", number).add("NO. OF RECORDS:", records));
}

template <class T, std::size_t R, std::integral... E>
void allocate(TerlanContext& ctx, platform::OneBasedDynamic<T, R>& table, E... extents) {
  std::int32_t status = 0;
  if (!allocate_work_array(ctx, kRoutine, table, status, extents...)) error_end(ctx, status, kRunCodeStop);
}

// A point of the T-file in pile-group axes: offsets and direction cosines, unless NOPOS.
std::array<double, 3> to_pile_axes(const RUNCOM& rc, double X, double Y, double Z) {
  if (rc.NOPOS) return {X, Y, Z};
  const double dx = X - rc.DELTAX, dy = Y - rc.DELTAY, dz = Z - rc.DELTAZ;
  std::array<double, 3> p{};
  for (std::int32_t j = 1; j <= 3; ++j) {
    p[static_cast<std::size_t>(j - 1)] = rc.COS(1, j) * dx + rc.COS(2, j) * dy + rc.COS(3, j) * dz;
  }
  return p;
}

// Steps 1-2: the T-file selected, its description line PFDESC printed.
void read_description(TerlanContext& ctx, TFileReader& file) {
  RUNCOM& rc = ctx.rc();
  std::int32_t md = kTFile, st = 0;
  feldok::SRES73(ctx.results, md, "FELDOK", md, "FELDOK", 0, st);
  if (st != 0) file.failed("SRES73", "NOT POSSIBLE TO SELECT PILE INPUT INTERFACE FILE.", st);

  file.first("IDENT", "NOT POSSIBLE TO SET FIRST 'IDENT' RECORD.");
  file.next("IDENT", "'IDENT' RECORD NOT FOUND.", 1);
  const std::int32_t level = file.whole(kIdentLevel), type = file.whole(kIdentType);

  file.first("DATE", "NOT POSSIBLE TO SET FIRST 'DATE' RECORD.");
  constexpr std::size_t kLine = 80;
  constexpr std::int32_t kLines = 4;
  std::array<char, kLine> head{};
  std::vector<char> lines(kLines * kLine, ' ');
  std::int32_t nhead = 0, nlin = 0;
  const std::array<std::int32_t, 1> first{1};
  feldok::GTXT73(ctx.results, "DATE", first, 1, head, nhead, kLines, lines, kLine, nlin, st);
  if (st != 0) file.failed("GTXT73", "FIRST 'DATE' AND PROGR. INFORM. NOT FOUND.", st, ValueLines("DATE RECORD NO.:", 1));
  const std::string_view line1(lines.data(), kLine), line2(lines.data() + kLine, kLine);
  const std::string desc =
      platform::format_line("(A,A,', STRUCTURE, LEVEL ',I4,' TYPE ',I5,' OF ',A,1X,A)",
                            platform::out_items(platform::text_sub(line2, 25, 31), platform::text_sub(line2, 53, 59),
                                                level, type, platform::text_sub(line1, 19, 29),
                                                platform::text_sub(line1, 53, 60)));
  rc.PFDESC = desc;
  to_listing_and_log(ctx, kRoutine, "(/' PILE DATA FILE USED : '/1X,A)", rc.PFDESC);
}

// Steps 3-4: the elements, the nodes and their coordinates in both axes.
void read_elements_and_nodes(TerlanContext& ctx, TFileReader& file) {
  RUNCOM& rc = ctx.rc();
  TFileModel& m = ctx.route.model;
  file.first("GELMNT1", "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.");
  m.NTFREC = file.count("GELMNT1", "NOT POSSIBLE TO FIND NO. OF 'GELMNT1' RECORDS.");
  allocate(ctx, m.I_GELMNT1, kElementValues, m.NTFREC);
  for (std::int32_t k = 1; k <= m.NTFREC; ++k) {
    file.next("GELMNT1", "'GELMNT1' RECORD NOT FOUND.", k);
    const std::int32_t e = file.whole(kElementNumber);
    check_number(ctx, e, m.NTFREC);
    for (std::int32_t j = 1; j <= kElementValues; ++j) m.I_GELMNT1(j, e) = file.whole(j + kFirstKept - 1);
  }

  m.NTFNOD = file.count("GNODE", "NOT POSSIBLE TO FIND NO. OF 'GNODE' RECORDS.");
  allocate(ctx, m.I_GNODE, m.NTFNOD);
  for (std::int32_t k = 1; k <= m.NTFNOD; ++k) {
    const std::array<std::int32_t, 1> ref{k};
    if (const std::int32_t st = file.by_reference("GNODE", ref); st != 0) {
      file.failed("GRES73", "EXTERNAL NODE NO. FOR STRUCT./PILE NODE NOT FOUND:", st,
                  ValueLines("NODE NO. IN STRUCTURE/PILE:", k));
    }
    m.I_GNODE(k) = file.whole(kNodeExternal);
  }
  allocate(ctx, m.XYZG, 3, m.NTFNOD);
  allocate(ctx, m.XYZ, 3, m.NTFNOD);
  for (std::int32_t k = 1; k <= m.NTFNOD; ++k) {
    const std::array<std::int32_t, 1> ref{k};
    if (const std::int32_t st = file.by_reference("GCOORD", ref); st != 0) {
      file.failed("GRES73", "COORDINATES FOR STRUCT./PILE NODE NOT FOUND:", st,
                  ValueLines("EXT. NODE NO. IN STRUCTURE/PILE:", m.I_GNODE(k)).add("INTERN. NODE NO. IN STRUCTURE/PILE:", k));
    }
    for (std::int32_t c = 1; c <= 3; ++c) m.XYZG(c, k) = file.at(kCoordinateX + c - 1);
    const std::array<double, 3> p = to_pile_axes(rc, m.XYZG(1, k), m.XYZG(2, k), m.XYZG(3, k));
    for (std::int32_t c = 1; c <= 3; ++c) m.XYZ(c, k) = p[static_cast<std::size_t>(c - 1)];
  }
}

void set_pile_node(TerlanContext& ctx, std::int32_t n, std::int32_t pile, std::int32_t node) {
  const TFileModel& m = ctx.route.model;
  PILGEO& geo = *ctx.pilgeo;
  geo.XNOD(n, pile) = m.XYZ(1, node);
  geo.YNOD(n, pile) = m.XYZ(2, node);
  geo.ZNOD(n, pile) = m.XYZ(3, node);
}

[[noreturn]] void mixed_connections(TerlanContext& ctx, std::int32_t pile, std::int32_t node) {
  RUNCOM& rc = ctx.rc();
  rc.IERR = -2;
  const ValueLines lines = ValueLines("PILE NUMBER:", pile).add("EXTERNAL NODE NO.:", ctx.route.model.I_GNODE(node));
  ERRWRN(ctx.fc, kRoutine, "The structure cannot be connected to both dummy piles", "and normal piles at the same time.",
         lines.text, lines.value, lines.n, rc.IERR);
  error_end(ctx, rc.IERR, kRunCodeStop);
}

// Steps 5-7: the pile concepts, their connections (supports and dummy piles) and meshes.
void read_concepts(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  TFileModel& m = ctx.route.model;
  m.TOLCON = kPileConceptTolerance;
  float ftol = static_cast<float>(m.TOLCON);
  std::int32_t st = 0;
  feldok::GETCPL(ctx.results, rc.MAXPIL, ftol, m.CONNUM.column(), m.FIXTO.column(), m.NPILTF, st);
  if (st != 0) error_end(ctx, st, kRunCodeStop);
  allocate(ctx, m.INTERFELNO, rc.MAXEL, m.NPILTF);
  allocate(ctx, m.INTERFNODNO, rc.MAXNOD, m.NPILTF);
  allocate(ctx, m.CROSS_ATTR, kAttributes, m.NPILTF);
  allocate(ctx, m.ICROSS_ATTR, m.NPILTF);

  platform::OneBased<std::int32_t, kMaxPiles> connection{"CONNECTION"};  // structure node of support k
  rc.NPH = m.NPILTF;
  rc.NSUPRT = 0;
  rc.NDUMMY = 0;
  for (std::int32_t i = 1; i <= m.NPILTF; ++i) {
    const std::int32_t fixto = m.FIXTO(i);
    if (fixto == 0) {
      rc.IERR = -1;
      const ValueLines lines("PILE NUMBER:", i);
      ERRWRN(ctx.fc, kRoutine, "This pile is not connected to any node in the sructure.", "", lines.text, lines.value,
             lines.n, rc.IERR);
      error_end(ctx, rc.IERR, kRunCodeStop);
    }
    const std::int32_t N = std::abs(fixto);
    check_number(ctx, N, m.NTFNOD);
    if (fixto < 0) {
      // A pile fixed to structure node N hangs on the dummy pile standing there.
      if (rc.NSUPRT > rc.NDUMMY) mixed_connections(ctx, i, N);
      std::int32_t j = 1;
      while (j <= rc.NSUPRT && connection(j) != N) ++j;
      if (j <= rc.NSUPRT) {
        rc.IFIX(i) = rc.ISUPPL(j);
      } else {
        if (rc.NPH + 1 > rc.MAXPIL) {
          invalid_model(ctx, "TOO MANY PILES ON 'T-FILE' (DUMMY PILES INCLUDED).", kReading,
                        ValueLines("NUMBER OF PILES:", rc.NPH + 1));
        }
        const std::int32_t d = ++rc.NPH;
        rc.NEL(d) = 0;
        rc.NSUPRT += 1;
        rc.NDUMMY += 1;
        rc.IDUMMY(rc.NDUMMY) = d;
        rc.ISUPPL(rc.NSUPRT) = d;
        rc.IFIX(i) = d;
        connection(rc.NSUPRT) = N;
        set_pile_node(ctx, 1, d, N);
        if (rc.NDUMMY == 1) {
          to_listing_and_log(ctx, kRoutine,
                             "(/' AT LEAST ONE ''DUMMY PILE HEAD'' EXISTS (PILE NO.:',I5,'), THE PROGRAM THEREFORE'/"
                             "' ASSUMES THE SUPERSTRUCTURE TO',' BE CONNECTED TO DUMMY PILEHEADS.')",
                             d);
        }
      }
    } else {
      if (rc.NDUMMY > 0) mixed_connections(ctx, i, N);
      rc.IFIX(i) = 0;
      rc.NSUPRT += 1;
      rc.ISUPPL(rc.NSUPRT) = i;
      connection(rc.NSUPRT) = N;
    }

    std::int32_t nnode = 0;
    feldok::GETCEN(ctx.results, m.CONNUM(i), rc.MAXEL, rc.MAXNOD, m.INTERFELNO.column(i), rc.NEL(i),
                   m.INTERFNODNO.column(i), nnode, st);
    if (st != 0) error_end(ctx, st, kRunCodeStop);
    if (rc.NEL(i) < 1) {
      invalid_model(ctx, "PILE CONCEPT WITHOUT BEAM ELEMENTS ON 'T-FILE'.", kReading, ValueLines("PILE NUMBER:", i));
    }
    for (std::int32_t e = 1; e <= rc.NEL(i); ++e) check_number(ctx, m.INTERFELNO(e, i), m.NTFREC);
    for (std::int32_t n = 1; n <= nnode; ++n) {
      check_number(ctx, m.INTERFNODNO(n, i), m.NTFNOD);
      set_pile_node(ctx, n, i, m.INTERFNODNO(n, i));
    }
  }

  allocate(ctx, m.XYZG_COUPL, 3, rc.NSUPRT);
  for (std::int32_t k = 1; k <= rc.NSUPRT; ++k) {
    for (std::int32_t c = 1; c <= 3; ++c) m.XYZG_COUPL(c, k) = m.XYZG(c, connection(k));
  }
}

// Steps 8-9: the pipes with their beam sections, and the materials.
void read_sections(TerlanContext& ctx, TFileReader& file) {
  TFileModel& m = ctx.route.model;
  file.first("GPIPE", "NOT POSSIBLE TO SET FIRST 'GPIPE' RECORD.");
  m.NGPIPE = file.count("GPIPE", "NOT POSSIBLE TO FIND NO. OF 'GPIPE' RECORDS.");
  allocate(ctx, m.R_GPIPE, kPipeValues, m.NGPIPE);
  allocate(ctx, m.R_GBEAMG, kBeamValues, m.NGPIPE);
  std::vector<float> beam(kRecordValues, 0.0F);
  for (std::int32_t k = 1; k <= m.NGPIPE; ++k) {
    file.next("GPIPE", "'GPIPE' RECORD NOT FOUND.", k);
    for (std::int32_t j = 1; j <= kPipeValues; ++j) m.R_GPIPE(j, k) = file.at(j + kFirstKept - 1);
    const std::array<std::int32_t, 1> geono{file.whole(kPipeGeometry)};
    std::fill(beam.begin(), beam.end(), 0.0F);
    std::int32_t ndata = 0, irix = 0, st = 0;
    feldok::JXTGIF(ctx.results, "GBEAMG", ndata, geono, 1, beam, kRecordValues, irix, st);
    if (st != 0) file.failed("JXTGIF", "'GBEAMG' RECORD NOT FOUND.", st, ValueLines("RECORD NO.:", geono[0]));
    for (std::int32_t j = 1; j <= kBeamValues; ++j) m.R_GBEAMG(j, k) = static_cast<double>(beam[static_cast<std::size_t>(j)]);
  }

  file.first("MISOSEL", "NOT POSSIBLE TO SET FIRST 'MISOSEL' RECORD.");
  m.NMISO = file.count("MISOSEL", "NOT POSSIBLE TO FIND NO. OF 'MISOSEL' RECORDS.");
  allocate(ctx, m.R_MISOSEL, kMaterialValues, m.NMISO);
  for (std::int32_t k = 1; k <= m.NMISO; ++k) {
    file.next("MISOSEL", "'MISOSEL' RECORD NOT FOUND.", k);
    for (std::int32_t j = 1; j <= kMaterialValues; ++j) m.R_MISOSEL(j, k) = file.at(j + kFirstKept - 1);
  }
}

// Step 11.1: the attributes of pile i and its attribute set.
void read_attributes(TerlanContext& ctx, std::int32_t i) {
  const RUNCOM& rc = ctx.rc();
  TFileModel& m = ctx.route.model;
  static constexpr std::array<std::string_view, kAttributes> kKeys{"YLD-STRE", "EA-NEW", "EI-NEW",
                                                                  "GA-NEW", "GIP-NEW", "RO-FLUID"};
  std::array<platform::FixedText<8>, kAttributes> keys;
  for (std::size_t k = 0; k < keys.size(); ++k) keys[k] = kKeys[k];
  std::array<std::int32_t, kAttributes> found{};
  std::array<float, kAttributes> value{};
  m.ICROSS_ATTR(i) = 0;
  for (std::int32_t k = 1; k <= kAttributes; ++k) m.CROSS_ATTR(k, i) = 0.0;
  std::int32_t st = 0;
  feldok::GETCONAT(ctx.results, m.CONNUM(i), keys, found, value, kAttributes, st);
  if (st != 0) error_end(ctx, st, kRunCodeStop);
  bool any = false;
  for (std::int32_t k = 1; k <= kAttributes; ++k) {
    if (found[static_cast<std::size_t>(k - 1)] == 0) continue;
    m.CROSS_ATTR(k, i) = static_cast<double>(value[static_cast<std::size_t>(k - 1)]);
    any = true;
  }
  if (!any) return;
  m.ICROSS_ATTR(i) = i;
  for (std::int32_t j = 1; j < i; ++j) {
    bool same = true;
    for (std::int32_t k = 1; k <= kAttributes; ++k) same = same && std::abs(m.CROSS_ATTR(k, j) - m.CROSS_ATTR(k, i)) <= rc.EPS;
    if (same) {
      m.ICROSS_ATTR(i) = j;
      return;
    }
  }
}

// The first record of a section table whose number (its first stored value, rounded) is `number`; 0 when
// none has it.
std::int32_t record_of(const platform::OneBasedDynamic<double, 2>& table, std::int32_t records, std::int32_t number) {
  for (std::int32_t k = 1; k <= records; ++k) {
    if (frame::nint(table(kept_row(kTableNumber), k)) == number) return k;
  }
  return 0;
}

// Step 11.2: the section row made for element e of pile i, from pipe p and material q, with the
// attributes of set `set` (all 0.0 for set 0).
void make_row(TerlanContext& ctx, std::int32_t c, std::int32_t p, std::int32_t q, std::int32_t set,
              double temperature) {
  const RUNCOM& rc = ctx.rc();
  const TFileModel& m = ctx.route.model;
  SECTAB& sec = *ctx.sectab;
  const auto attribute = [&](std::int32_t k) { return set == 0 ? 0.0 : m.CROSS_ATTR(k, set); };
  const auto given = [&](std::int32_t k) { return attribute(k) > rc.EPS; };
  const double D = m.R_GPIPE(kept_row(kPipeDiameter), p), t = m.R_GPIPE(kept_row(kPipeWall), p);
  const double A = m.R_GBEAMG(kept_row(kBeamArea), p), IX = m.R_GBEAMG(kept_row(kBeamIx), p);
  const double IY = m.R_GBEAMG(kept_row(kBeamIy), p), WY = m.R_GBEAMG(kept_row(kBeamWy), p);
  const double E = m.R_MISOSEL(kept_row(kMaterialEmod), q), nu = m.R_MISOSEL(kept_row(kMaterialPoisson), q);
  const double G = E / (2.0 * (nu + 1.0));
  sec.SECT(c, seccol::kDiameter) = D;
  sec.SECT(c, seccol::kThickness) = t;
  sec.SECT(c, seccol::kArea) = given(kEaNew) ? attribute(kEaNew) / E : A;
  sec.SECT(c, seccol::kSectionModulus) = given(kEiNew) ? 2.0 * attribute(kEiNew) / (D * E) : WY;
  sec.SECT(c, seccol::kAxial) = given(kEaNew) ? attribute(kEaNew) : E * A;
  sec.SECT(c, seccol::kShear) = given(kGaNew) ? attribute(kGaNew) : G * A;
  sec.SECT(c, seccol::kBending) = given(kEiNew) ? attribute(kEiNew) : E * IY;
  sec.SECT(c, seccol::kTorsion) = given(kGipNew) ? attribute(kGipNew) : G * IX;
  sec.SECT(c, seccol::kWallWeight) = m.R_MISOSEL(kept_row(kMaterialDensity), q);
  sec.SECT(c, seccol::kFluidWeight) = attribute(kRoFluid);
  sec.SECT(c, seccol::kEpsTmp) = temperature * m.R_MISOSEL(kept_row(kMaterialExpansion), q);
  sec.SECT(c, seccol::kYield) = attribute(kYieldStress);
  sec.SECT(c, seccol::kEmod) = E;
  sec.SECT(c, seccol::kGmod) = G;
  sec.SECT(c, seccol::kZero) = 0.0;
}

// One number of an element's GELREF1 record (JXTGF1); 0 when the record gives none.
std::int32_t element_number_of(TerlanContext& ctx, TFileReader& file, std::string_view option, std::int32_t element) {
  std::array<std::int32_t, kElementNumbers> values{};
  std::int32_t nval = 0, st = 0;
  feldok::JXTGF1(ctx.results, option, element, kElementNumbers, nval, values, st);
  if (st < 0) {
    file.failed("JXTGF1", "NOT POSSIBLE TO FIND MATERIAL OR GEOMETRY NO. OF ELEMENT.", st,
                ValueLines("ELEMENT NO.:", element));
  }
  return nval > 0 ? values[0] : 0;
}

// Steps 10-11: the counts, then the cross-section row of every element of every T-file pile.
void make_sections(TerlanContext& ctx, TFileReader& file) {
  RUNCOM& rc = ctx.rc();
  TFileModel& m = ctx.route.model;
  std::int32_t largest = 0;
  m.NPCNOD = rc.NSUPRT;
  m.NELTOT = 0;
  for (std::int32_t i = 1; i <= m.NPILTF; ++i) {
    m.NPCNOD += rc.NEL(i) + 1;
    m.NELTOT += rc.NEL(i);
    largest = std::max(largest, rc.NEL(i));
  }
  allocate(ctx, m.IEL_CRS_COMB, 3, m.NELTOT);
  allocate(ctx, m.ICROSS_ALL_PILES, largest, rc.NPH);
  allocate(ctx, m.TEMP_STRAIN, largest, rc.NPH);
  rc.NUMCRS = 0;

  for (std::int32_t i = 1; i <= m.NPILTF; ++i) {
    read_attributes(ctx, i);
    const std::int32_t set = m.ICROSS_ATTR(i);
    for (std::int32_t e = 1; e <= rc.NEL(i); ++e) {
      const std::int32_t element = m.INTERFELNO(e, i);
      const std::array<std::int32_t, 2> refs{kLoadCase, element};
      const std::int32_t st = file.by_reference("BEISTE", refs);
      if (st < 0) error_end(ctx, st, kRunCodeStop);
      const bool found = st == 0 || st == feldok::status73::kMoreRecords || st == feldok::status73::kLastRecord;
      const double temperature = found ? (file.at(kTemperature1) + file.at(kTemperature2)) / 2.0 : 0.0;
      const std::int32_t matno = element_number_of(ctx, file, "MATNO", element);
      const std::int32_t geono = element_number_of(ctx, file, "GEONO", element);

      std::int32_t c = 1;
      while (c <= rc.NUMCRS && !(m.IEL_CRS_COMB(1, c) == matno && m.IEL_CRS_COMB(2, c) == geono &&
                                 m.IEL_CRS_COMB(3, c) == set)) {
        ++c;
      }
      const std::int32_t q = record_of(m.R_MISOSEL, m.NMISO, matno);
      if (c > rc.NUMCRS) {
        if (c > rc.MAXCRS) {
          invalid_model(ctx, "TOO MANY CROSS SECTIONS NEEDED FOR 'T-FILE' MODEL.", kReading,
                        ValueLines("ELEMENT NO.:", element));
        }
        const std::int32_t p = record_of(m.R_GPIPE, m.NGPIPE, geono);
        if (p == 0 || q == 0) {
          invalid_model(ctx, "NO PIPE OR MATERIAL RECORD FOR ELEMENT ON 'T-FILE'.", kReading,
                        ValueLines("ELEMENT NO.:", element).add("GEOMETRY NO.:", geono).add("MATERIAL NO.:", matno));
        }
        // Values that would divide by zero or give no section: E, 1 + nu and the diameter must be positive.
        if (!(m.R_MISOSEL(kept_row(kMaterialEmod), q) > 0.0) || !(m.R_MISOSEL(kept_row(kMaterialPoisson), q) > -1.0) ||
            !(m.R_GPIPE(kept_row(kPipeDiameter), p) > 0.0)) {
          invalid_model(ctx, "MATERIAL OR PIPE DATA NOT VALID FOR ELEMENT.", kReading, ValueLines("ELEMENT NO.:", element));
        }
        rc.NUMCRS = c;
        make_row(ctx, c, p, q, set, temperature);
        m.IEL_CRS_COMB(1, c) = matno;
        m.IEL_CRS_COMB(2, c) = geono;
        m.IEL_CRS_COMB(3, c) = set;
      }
      m.ICROSS_ALL_PILES(e, i) = c;
      // The row's temperature strain is that of the element that made it; each element keeps its own
      // temperature strain here, so that elements of one material and geometry sharing a row still get
      // their own temperatures (the material, and so its expansion, is the row's).
      m.TEMP_STRAIN(e, i) = temperature * m.R_MISOSEL(kept_row(kMaterialExpansion), q);
    }
  }
}

}  // namespace

void PILEIN_KDMR(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  rc.ONE = 1.0;
  rc.IERR = 0;
  TFileReader file(ctx);
  read_description(ctx, file);
  read_elements_and_nodes(ctx, file);
  read_concepts(ctx);
  read_sections(ctx, file);
  make_sections(ctx, file);
}

}  // namespace terlan
