#include "terlan/model/support_matching.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/record_lookup.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/messages.hpp"
#include "frame/numbers.hpp"
#include "platform/fixed_text.hpp"
#include "platform/format.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/constants.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/soil_data.hpp"
#include "terlan/model/work_arrays.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kComponents = 6;
constexpr std::int32_t kInteractionNodes = 100;
constexpr std::int32_t kInteractionComponents = 3;

constexpr std::string_view kZerjac = "ZERJAC";
constexpr std::string_view kZerjacKdmr = "ZERJAC_KDMR";

// The M-file on the direct-access side: MD-file 1 for the whole run.
constexpr std::int32_t kMFile = 1;
constexpr std::int32_t kSeverityNone = 0;
// The value array of the record readers on the pile data file route.
constexpr std::int32_t kRecordValues = 200;
// The superelement's stiffness matrix element, and the position of its first node number.
constexpr std::int32_t kSuperelementType = 70;
constexpr std::int32_t kFirstNodePosition = 6;
// The support tables hold 100 entries; the node list is examined up to one number more.
constexpr std::int32_t kMaxSupports = 100;
constexpr std::int32_t kNodesExamined = kMaxSupports + 1;
// The T-file route's tolerance in units of EPS.
constexpr double kTFileToleranceFactor = 10.0;

// Error numbers of the consistency checks.
constexpr std::int32_t kErrSupportCount = 310;
constexpr std::int32_t kErrSupportPile = 320;
constexpr std::int32_t kErrSupportOnFixedPile = 330;
constexpr std::int32_t kErrPileWithoutSupport = 340;
constexpr std::int32_t kErrSupportDistance = 350;
// Two supports rest on one pile (or, on the T-file route, on one M-file node): the pile's head stiffness
// and fixed loads would enter the interface equations twice and its head displacement would follow only
// the later support, so the model is refused like the others of the consistency checks.
constexpr std::int32_t kErrSharedPile = 360;

constexpr std::string_view kReadingText = "WHEN READING FROM MATRIX INTERFACE FILE.";

// ---- layouts --------------------------------------------------------------------------------------------------
constexpr std::string_view kUsedLayout = "(/' SUPERSTRUCTURE USED :'/1X,A)";
constexpr std::string_view kDummyLayout =
    "(/' AT LEAST ONE DUMMY PILE HEAD EXISTS (PILE NO.:',I5,'), THE PROGRAM THEREFORE'/"
    "' ASSUMES THE SUPERSTRUCTURE TO',' BE CONNECTED TO DUMMY PILEHEADS.')";
constexpr std::string_view kTableHeadLayout =
    "(/' NUMBER OF SUPERSTRUCTURE SUPPORT JOINTS =',I5/' SUP.STRUCT NODE  PILE HEAD NO.')";
constexpr std::string_view kTableLineLayout = "(8X,I4,5X,I7)";
constexpr std::string_view kListingHeadLayout =
    "(//' **** AT LEAST ONE OF THE SUPERSTRUCTURE NODES DID NOT',' HAVE THE SAME COORDINATES'/"
    "6X,'AS ANY OF THE (DUMMY) PILEHEADS IN TERLAN.'//6X,'TRANSFORMED NODAL COORDINATES OF SUPERSTRUCTURE:'/)";
constexpr std::string_view kListingHeadKdmrLayout =
    "(//' **** AT LEAST ONE OF THE SUPERSTRUCTURE CONNECTION ','NODES DID NOT HAVE THE'/"
    "6X,'SAME COORDINATES AS ANY OF THE (DUMMY) PILEHEADS IN ','TERLAN.'//"
    "6X,'TRANSFORMED HIGHEST LEVEL NODAL COORDINATES OF ','SUPERSTRUCTURE'/6X,'CONNECTION NODES:'/)";
constexpr std::string_view kListingLineLayout = "(12X,I5,3F15.3)";
constexpr std::string_view kListingPilesLayout = "(//6X,'COORDINATES OF (DUMMY) PILEHEADS:'/)";
constexpr std::string_view kDistanceLayout =
    "(//' **** JACKET SUPPORT NUMBERING OR COORDINATE ERROR'//6X,'JACKET SUPPORT NO =',I5/"
    "6X,'SPECIFIED PILE NO =',I5//6X,'SUPPORT COORDINATES X-Y-Z'/3(F15.3/)/6X,'PILE COORDINATES X-Y-Z'/"
    "2(F15.3/),F15.3)";
constexpr std::string_view kCorrespondenceHeadLayout =
    "(/' PILE NODE CORRESPONDENCE TO THE ''M-FILE'' ','NODES (HIGHEST LEVEL IN STRUCT./PILE)'/"
    "1X,'''M-FILE'' NODE NO.   PILE NO.   NODE NO. ON PILE')";
constexpr std::string_view kCorrespondenceNodeLayout = "(4X,I7,8X,I7,7X,I7)";
constexpr std::string_view kCorrespondenceSupportLayout = "(4X,I7,8X,I7,13X,'1')";

using Point = std::array<double, 3>;

double distance(const Point& a, const Point& b) {
  const double dx = a[0] - b[0], dy = a[1] - b[1], dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void clear_results(TerlanContext& ctx) {
  HEADVL& hv = *ctx.headvl;
  for (std::int32_t i = 1; i <= ctx.rc().NPH; ++i) {
    for (std::int32_t c = 1; c <= kComponents; ++c) {
      hv.DSPRES(i, c) = 0.0;
      hv.FRCRES(i, c) = 0.0;
    }
    for (std::int32_t n = 1; n <= kInteractionNodes; ++n) {
      for (std::int32_t c = 1; c <= kInteractionComponents; ++c) ctx.NODFRC(i, n, c) = 0.0;
    }
  }
}

// The reading and matching of one call, for either route.
class Matching {
 public:
  Matching(TerlanContext& ctx, std::string_view routine) : ctx_(ctx), rc_(ctx.rc()), routine_(routine) {}

  // A failed record reader: the report with the M-file's path, then the error end with its status.
  [[noreturn]] void read_failed(std::string_view called, std::string_view text, std::int32_t status,
                                std::string_view line = {}, std::int32_t value = 0) {
    const std::array<MessageLine, 1> lines{MessageLine(line)};
    const std::array<std::int32_t, 1> values{value};
    STSRPT(ctx_.fc, {routine_, called}, text, kReadingText, lines, values, line.empty() ? 0 : 1,
           rc_.MFPATH.span(), status);
    error_end(ctx_, status, kRunCodeStop);
  }

  // The end of the run after failed checks or unmatched nodes: IERR as they left it.
  [[noreturn]] void end() { error_end(ctx_, rc_.IERR, kRunCodeStop); }

  // One layout on the listing (while it is open) and on the message log.
  template <class... A>
  void both(std::string_view layout, const A&... a) {
    to_listing_and_log(ctx_, routine_, layout, a...);
  }
  template <class... A>
  void log(std::string_view layout, const A&... a) {
    checked_write(ctx_, routine_, rc_.nftab.NF16, layout, a...);
  }

  // IDENT and DATE: the description line SSDESC.
  void read_description() {
    std::int32_t st = 0;
    feldok::SFIR73(ctx_.results, "IDENT", 0, st);
    if (st != 0) read_failed("SFIR73", "NOT POSSIBLE TO SET FIRST 'IDENT' RECORD.", st);
    std::vector<float> q(kRecordValues, 0.0f);
    std::int32_t nw = 0;
    if (!next_record("IDENT", q, nw)) read_failed("GREC73", "'IDENT' RECORD NOT FOUND.", last_status_);
    const std::int32_t level = frame::nint(q[1]);
    const std::int32_t type = frame::nint(q[2]);

    feldok::SFIR73(ctx_.results, "DATE", 0, st);
    if (st != 0) read_failed("SFIR73", "NOT POSSIBLE TO SET FIRST 'DATE' RECORD.", st);
    constexpr std::size_t kLine = 80;
    constexpr std::int32_t kLines = 2;
    std::array<char, kLine> head{};
    std::vector<char> lines(kLines * kLine, ' ');
    std::int32_t nhead = 0, nlin = 0;
    const std::array<std::int32_t, 1> first{1};
    feldok::GTXT73(ctx_.results, "DATE", first, 1, head, nhead, kLines, lines, kLine, nlin, st);
    if (st != 0) read_failed("GTXT73", "FIRST 'DATE' AND PROGR. INFORM. NOT FOUND.", st, "DATE RECORD NO.:", 1);
    const std::string_view line1(lines.data(), kLine), line2(lines.data() + kLine, kLine);
    // Columns 25-31 and 53-59 of line 2, then level and type, then columns 19-29 and 53-60 of line 1.
    platform::write_internal(ctx_.fc.io.formats(), rc_.SSDESC.span(),
                             "(A7,A7,', STRUCTURE, LEVEL ',I4,' TYPE ',I5,' OF ',A11,1X,A8)",
                             platform::out_items(line2.substr(24, 7), line2.substr(52, 7), level, type,
                                                 line1.substr(18, 11), line1.substr(52, 8)));
  }

  // The GELMNT1 records up to the type-70 element, read into `q`; its values are left there.
  void find_superelement(std::span<float> q, std::int32_t& nw) {
    std::int32_t st = 0;
    feldok::SFIR73(ctx_.results, "GELMNT1", 0, st);
    if (st != 0) read_failed("SFIR73", "NOT POSSIBLE TO SET FIRST 'GELMNT1' RECORD.", st);
    std::int32_t nrec = 0, nref = 0;
    std::array<std::int32_t, 3> ext{};
    feldok::GNRC73(ctx_.results, "GELMNT1", nrec, ext, nref, st);
    if (st != 0) read_failed("GNRC73", "NOT POSSIBLE TO FIND NO. OF 'GELMNT1' RECORDS.", st);
    for (std::int32_t k = 1; k <= nrec; ++k) {
      if (!next_record("GELMNT1", q, nw)) {
        read_failed("GREC73", "'GELMNT1' RECORD NOT FOUND.", last_status_, "RECORD NO.:", k);
      }
      if (q.size() >= 4 && frame::nint(q[3]) == kSuperelementType) return;
    }
    // No stiffness matrix element is an error of the file: the report carries the error heading.
    rc_.IERR = -1;
    read_failed("GREC73", "NO STIFFNESS MATRIX ELEMENT (TYPE 70) FOUND.", rc_.IERR,
                "NO. OF 'GELMNT1' RECORDS (NREC):", nrec);
  }

  // Step 6 of the reading: the description line on both files, unless this is the matching call.
  void print_description() {
    if (rc_.LVEC != 0) both(kUsedLayout, rc_.SSDESC);
  }

  // The turn of a point of the M-file into pile-group axes (as read with NOPOS).
  Point to_pile_axes(const Point& g) const {
    if (rc_.NOPOS) return g;
    const double x = g[0] - rc_.DELTAX, y = g[1] - rc_.DELTAY, z = g[2] - rc_.DELTAZ;
    const auto& c = rc_.COS;
    return {c(1, 1) * x + c(2, 1) * y + c(3, 1) * z, c(1, 2) * x + c(2, 2) * y + c(3, 2) * z,
            c(1, 3) * x + c(2, 3) * y + c(3, 3) * z};
  }

  Point head(std::int32_t pile) const { return node(1, pile); }
  Point node(std::int32_t n, std::int32_t pile) const {
    const PILGEO& g = *ctx_.pilgeo;
    return {g.XNOD(n, pile), g.YNOD(n, pile), g.ZNOD(n, pile)};
  }

  // Step 1 of the matching: the note of the first dummy pile.
  void dummy_note() { both(kDummyLayout, rc_.IDUMMY(1)); }

  // A point without partner, through the message module at severity 0: the empty line, the heading, the
  // text lines with their values, the transformed coordinates.
  void no_partner(std::string_view first_line, std::span<const std::int32_t> numbers, std::string_view second_line,
                  double tolerance, const Point& p) {
    frame::FrameContext& fc = ctx_.fc;
    frame::MSGPUT(fc, "");
    frame::MSGPUT(fc, "*** ERROR ***");
    frame::MSGPUT(fc, first_line);
    for (const std::int32_t n : numbers) frame::MSGINT(fc, n);
    frame::MSGPUT(fc, second_line);
    frame::MSGREA(fc, tolerance);
    frame::MSGPUT(fc, "COORDINATES AFTER TRANSFORMATION TO PILE COORD. SYST.:");
    frame::MSGPUT(fc, "X': $$$$$$G$$$$, Y': $$$$$$G$$$$, Z': $$$$$$G$$$$");
    for (const double v : p) frame::MSGREA(fc, v);
    frame::MSGUSE(fc, kSeverityNone);
  }

  // Step 6: the support table, one line per support with its node and pile.
  template <class NodeOf>
  void support_table(NodeOf node_of) {
    both(kTableHeadLayout, rc_.NSUPRT);
    for (std::int32_t k = 1; k <= rc_.NSUPRT; ++k) both(kTableLineLayout, node_of(k), rc_.ISUPPL(k));
  }

  // Step 7: the checks 310 to 340 and 360; whether any failed. `node_of` gives the M-file node of a
  // support on the T-file route (0 on the other).
  template <class NodeOf>
  bool checks_failed(NodeOf node_of) {
    bool failed = false;
    auto error = [&](std::int32_t number, std::int32_t a, std::int32_t b, double v) {
      ERRMSG(ctx_, number, a, b, v);
      failed = true;
    };
    const std::int32_t nph = rc_.NPH;
    if (rc_.NSUPRT < 1) error(kErrSupportCount, rc_.NSUPRT, nph, 0.0);
    if (rc_.NSUPRT > nph) error(kErrSupportCount, rc_.NSUPRT, nph, 0.0);
    const std::int32_t supports = std::clamp(rc_.NSUPRT, 0, kMaxSupports);
    for (std::int32_t k = 1; k <= supports; ++k) {
      const std::int32_t p = rc_.ISUPPL(k);
      if (p < 1) error(kErrSupportPile, k, p, 0.0);
      if (p > nph) error(kErrSupportPile, k, p, 0.0);
      if (p >= 1 && p <= nph && rc_.IFIX(p) != 0 && rc_.IFIX(p) != p) {
        error(kErrSupportOnFixedPile, p, rc_.IFIX(p), 0.0);
      }
      for (std::int32_t e = 1; e < k; ++e) {
        if (rc_.ISUPPL(e) == p) {
          error(kErrSharedPile, k, p, 0.0);
          break;
        }
        const std::int32_t node = node_of(k);
        if (node != 0 && node_of(e) == node) {
          error(kErrSharedPile, k, p, static_cast<double>(node));
          break;
        }
      }
    }
    for (std::int32_t p = 1; p <= nph; ++p) {
      if (rc_.IFIX(p) != 0 && rc_.IFIX(p) != p) continue;
      bool carried = false;
      for (std::int32_t k = 1; k <= supports && !carried; ++k) carried = rc_.ISUPPL(k) == p;
      if (!carried) error(kErrPileWithoutSupport, p, rc_.IFIX(p), 0.0);
    }
    return failed;
  }

  // A line of the pile-head block of the listing; a pile number outside the model has no head to show.
  void pile_line(std::int32_t p) {
    if (p < 1 || p > rc_.NPH) return;
    const Point h = head(p);
    both(kListingLineLayout, p, h[0], h[1], h[2]);
  }

  std::int32_t last_status() const { return last_status_; }

  // GREC73 of the next record of a group into q; a record longer than q gives its first values.
  bool next_record(std::string_view group, std::span<float> q, std::int32_t& nw) {
    platform::FixedText<8> name(group);
    std::int32_t maxw = static_cast<std::int32_t>(q.size());
    std::fill(q.begin(), q.end(), 0.0f);
    feldok::GREC73(ctx_.results, name.span(), nw, q, maxw, last_status_);
    return last_status_ == 0 || last_status_ == feldok::status73::kLongerThanBuffer;
  }

 private:
  TerlanContext& ctx_;
  RUNCOM& rc_;
  std::string_view routine_;
  std::int32_t last_status_ = 0;
};

// ---- the pile data file route ---------------------------------------------------------------------------------

// The node list of the type-70 element: NSUPRT and ISUPPL(k) = k. A 101st number is never stored: its
// count is refused at once (310). Every node that does not stand at its own position is reported; the
// matching takes the list as 1..NSUPRT in order, so any other numbering would couple the wrong nodes.
void take_nodes(TerlanContext& ctx, Matching& m, std::span<const float> q, std::int32_t nw) {
  RUNCOM& rc = ctx.rc();
  const std::int32_t last = std::min<std::int32_t>(nw, static_cast<std::int32_t>(q.size()));
  std::int32_t count = 0;
  for (std::int32_t pos = kFirstNodePosition; pos <= last && count < kNodesExamined; ++pos) {
    if (frame::nint(q[static_cast<std::size_t>(pos - 1)]) == 0) break;
    ++count;
  }
  rc.NSUPRT = count;
  if (count > kMaxSupports) {
    ERRMSG(ctx, kErrSupportCount, count, rc.NPH, 0.0);
    m.end();
  }
  bool out_of_order = false;
  for (std::int32_t k = 1; k <= count; ++k) {
    rc.ISUPPL(k) = k;
    const std::int32_t node = frame::nint(q[static_cast<std::size_t>(kFirstNodePosition + k - 2)]);
    if (node != k) {
      m.log(sr_layout(kZerjac, "'SUPERELEMENT NODES NOT NUMBERED 1 TO N IN ORDER'/'  POSITION,NODE=',2I8"), k,
            node);
      out_of_order = true;
    }
  }
  if (out_of_order) {
    rc.IERR = 1;
    m.end();
  }
}

void match_pile_file(TerlanContext& ctx, Matching& m) {
  RUNCOM& rc = ctx.rc();
  const double tolerance = kSupportTolerance * ctx.soilcv->PYDIAM(1);

  rc.NDUMMY = 0;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) != 0) continue;
    rc.IDUMMY(++rc.NDUMMY) = i;
    if (rc.NDUMMY == 1) m.dummy_note();
  }
  std::vector<std::int32_t> candidates;
  if (rc.NDUMMY > 0) {
    for (std::int32_t j = 1; j <= rc.NDUMMY; ++j) candidates.push_back(rc.IDUMMY(j));
  } else {
    for (std::int32_t i = 1; i <= rc.NPH; ++i) candidates.push_back(i);
  }

  const std::int32_t nsup = rc.NSUPRT;  // at most 100: the reading refused more
  platform::OneBased<double, 3, kMaxSupports> xyz("support coordinates");
  auto support = [&](std::int32_t k) { return Point{xyz(1, k), xyz(2, k), xyz(3, k)}; };
  std::array<float, kRecordValues> q{};
  for (std::int32_t k = 1; k <= nsup; ++k) {
    std::int32_t nw = 0, st = 0;
    const std::array<std::int32_t, 1> ref{k};
    q.fill(0.0f);
    feldok::GRES73(ctx.results, "GCOORD", nw, ref, 1, q, kRecordValues, st);
    if (st != 0) {
      m.read_failed("GRES73", "COORDINATE FOR SUPERSTRUCTURE NODE NOT FOUND:", st, "NODE NO. IN SUPERSTRUCTURE:", k);
    }
    const Point p = m.to_pile_axes({q[2], q[3], q[4]});
    for (std::int32_t c = 1; c <= 3; ++c) xyz(c, k) = p[static_cast<std::size_t>(c - 1)];
  }

  bool unmatched = false;
  for (std::int32_t k = 1; k <= nsup; ++k) {
    bool found = false;
    for (const std::int32_t p : candidates) {
      if (distance(support(k), m.head(p)) <= tolerance) {
        rc.ISUPPL(k) = p;
        found = true;
      }
    }
    if (found) continue;
    rc.IERR = -1;
    unmatched = true;
    const std::array<std::int32_t, 1> number{k};
    m.no_partner("THE COORD. OF NODE NO.:$$$$$$$$ OF THE SUPERSTRUCTURE DOES NOT COINCIDE", number,
                 "WITH ANY OF THE PILE HEAD'S COORD. THE DIFFERENCE IS GT.: $$$$$$G$$$ .", tolerance, support(k));
  }
  if (unmatched) m.end();

  auto own_node = [](std::int32_t k) { return k; };
  m.support_table(own_node);
  if (m.checks_failed([](std::int32_t) { return 0; })) {
    m.both(kListingHeadLayout);
    for (std::int32_t k = 1; k <= nsup; ++k) {
      const Point s = support(k);
      m.both(kListingLineLayout, k, s[0], s[1], s[2]);
    }
    m.both(kListingPilesLayout);
    for (const std::int32_t p : candidates) m.pile_line(p);
    m.end();
  }

  bool distant = false;
  for (std::int32_t k = 1; k <= nsup; ++k) {
    const std::int32_t p = rc.ISUPPL(k);
    const Point s = support(k), h = m.head(p);
    const double d = distance(s, h);
    if (d < tolerance) continue;
    ERRMSG(ctx, kErrSupportDistance, k, p, d);
    m.both(kDistanceLayout, k, p, s[0], s[1], s[2], h[0], h[1], h[2]);
    distant = true;
  }
  if (distant) m.end();
}

// ---- the T-file route -----------------------------------------------------------------------------------------

void match_tfile(TerlanContext& ctx, Matching& m) {
  RUNCOM& rc = ctx.rc();
  SupportTables& t = ctx.route.support;
  const TFileModel& model = ctx.route.model;
  const double tolerance = kTFileToleranceFactor * rc.EPS;
  std::int32_t status = 0;

  if (rc.NDUMMY > 0) m.dummy_note();

  if (t.NMNODE != model.NPCNOD) {
    rc.IERR = -model.NPCNOD;
    const std::array<MessageLine, 2> lines{MessageLine("NO. OF NODES ON 'M-FILE':"),
                                           MessageLine("PILE+CONN. NODES ON 'T-FILE':")};
    const std::array<std::int32_t, 2> values{t.NMNODE, model.NPCNOD};
    STSRPT(ctx.fc, {kZerjacKdmr, " "}, "NO. OF NODES ON MATRIX INTERFACE FILE IS NOT EQUAL TO NO. OF",
           "PILE NODES PLUS CONNECTION NODES IN STRUCT. FROM 'T-FILE'", lines, values, 2, rc.MFPATH.span(),
           rc.IERR);
    m.end();
  }

  // The M-file's nodes, as read and in pile-group axes.
  if (!allocate_work_array(ctx, kZerjacKdmr, t.XYZG, status, 3, t.NMNODE)) error_end(ctx, status, kRunCodeStop);
  if (!allocate_work_array(ctx, kZerjacKdmr, t.XYZ, status, 3, t.NMNODE)) error_end(ctx, status, kRunCodeStop);
  std::array<float, kRecordValues> q{};
  for (std::int32_t j = 1; j <= t.NMNODE; ++j) {
    std::int32_t nw = 0, st = 0;
    const std::array<std::int32_t, 1> ref{j};
    q.fill(0.0f);
    feldok::GRES73(ctx.results, "GCOORD", nw, ref, 1, q, kRecordValues, st);
    if (st != 0) {
      m.read_failed("GRES73", "COORDINATE FOR PILE OR SUPERSTR. NODE NOT FOUND:", st, "NODE NO. IN SUPERSTRUCTURE:",
                    j);
    }
    const Point g{q[2], q[3], q[4]};
    const Point p = m.to_pile_axes(g);
    for (std::int32_t c = 1; c <= 3; ++c) {
      t.XYZG(c, j) = g[static_cast<std::size_t>(c - 1)];
      t.XYZ(c, j) = p[static_cast<std::size_t>(c - 1)];
    }
  }
  auto mnode = [&](std::int32_t j) { return Point{t.XYZ(1, j), t.XYZ(2, j), t.XYZ(3, j)}; };
  // The lowest M-file node within the tolerance of a point; 0 when there is none.
  auto lowest_node = [&](const Point& p) {
    for (std::int32_t j = 1; j <= t.NMNODE; ++j) {
      if (distance(mnode(j), p) <= tolerance) return j;
    }
    return 0;
  };

  const std::int32_t nsup = rc.NSUPRT;
  if (!allocate_work_array(ctx, kZerjacKdmr, t.XYZ_COUPL, status, 3, nsup)) error_end(ctx, status, kRunCodeStop);
  for (std::int32_t k = 1; k <= nsup; ++k) {
    const Point p = m.to_pile_axes({model.XYZG_COUPL(1, k), model.XYZG_COUPL(2, k), model.XYZG_COUPL(3, k)});
    for (std::int32_t c = 1; c <= 3; ++c) t.XYZ_COUPL(c, k) = p[static_cast<std::size_t>(c - 1)];
  }

  if (!allocate_work_array(ctx, kZerjacKdmr, t.NODE_COUPL, status, nsup)) error_end(ctx, status, kRunCodeStop);
  for (std::int32_t k = 1; k <= nsup; ++k) rc.ISUPPL(k) = 0;
  bool unmatched = false;
  for (std::int32_t k = 1; k <= nsup; ++k) {
    const std::int32_t p = rc.NDUMMY > 0 ? rc.IDUMMY(k) : k;
    const Point c{t.XYZ_COUPL(1, k), t.XYZ_COUPL(2, k), t.XYZ_COUPL(3, k)};
    if (const std::int32_t j = lowest_node(c); j != 0) {
      rc.ISUPPL(k) = p;
      t.NODE_COUPL(k) = j;
      continue;
    }
    rc.IERR = -1;
    unmatched = true;
    const std::array<std::int32_t, 1> number{p};
    m.no_partner("THE COORD. OF 'PILE HEAD NO.':$$$$$$$$ DOES NOT COINCIDE WITH ANY", number,
                 "OF  THE NODES IN THE 'M-FILE'. THE DIFFERENCE IS GT.: $$$$$$G$$$ .", tolerance, c);
  }
  if (unmatched) m.end();

  auto node_of = [&](std::int32_t k) { return t.NODE_COUPL(k); };
  m.support_table(node_of);
  if (m.checks_failed(node_of)) {
    m.both(kListingHeadKdmrLayout);
    for (std::int32_t k = 1; k <= nsup; ++k) {
      const std::int32_t j = t.NODE_COUPL(k);
      const Point s = mnode(j);
      m.both(kListingLineLayout, j, s[0], s[1], s[2]);
    }
    m.both(kListingPilesLayout);
    for (std::int32_t k = 1; k <= nsup; ++k) m.pile_line(rc.NDUMMY > 0 ? rc.IDUMMY(k) : k);
    m.end();
  }

  // Every node of every T-file pile.
  std::int32_t longest = 0;
  t.NPNODE = 0;
  for (std::int32_t i = 1; i <= model.NPILTF; ++i) {
    longest = std::max(longest, rc.NEL(i) + 1);
    t.NPNODE += rc.NEL(i) + 1;
  }
  if (!allocate_work_array(ctx, kZerjacKdmr, t.NODW_DISP, status, longest, model.NPILTF)) {
    error_end(ctx, status, kRunCodeStop);
  }
  bool lost = false;
  for (std::int32_t i = 1; i <= model.NPILTF; ++i) {
    for (std::int32_t n = 1; n <= rc.NEL(i) + 1; ++n) {
      const Point p = m.node(n, i);
      if (const std::int32_t j = lowest_node(p); j != 0) {
        t.NODW_DISP(n, i) = j;
        continue;
      }
      rc.IERR = -1;
      lost = true;
      const std::array<std::int32_t, 2> numbers{n, i};
      m.no_partner("THE COORD. OF NODE NO.:$$$$$$$$ ON PILE: $$$$ DOES NOT COINCIDE WITH ANY", numbers,
                   "OF  THE NODES IN THE 'M-FILE'. THE DIFFERENCE IS GT.: $$$$$$G$$$ .", tolerance, p);
    }
  }
  if (lost) m.end();

  m.log(kCorrespondenceHeadLayout);
  for (std::int32_t i = 1; i <= model.NPILTF; ++i) {
    for (std::int32_t n = 1; n <= rc.NEL(i) + 1; ++n) m.log(kCorrespondenceNodeLayout, t.NODW_DISP(n, i), i, n);
  }
  for (std::int32_t k = 1; k <= nsup; ++k) m.log(kCorrespondenceSupportLayout, t.NODE_COUPL(k), rc.ISUPPL(k));
}

}  // namespace

void ZERJAC(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (rc.LVEC > 0) {
    clear_results(ctx);
    return;
  }
  Matching m(ctx, kZerjac);
  m.read_description();
  std::vector<float> q(kRecordValues, 0.0f);
  std::int32_t nw = 0;
  m.find_superelement(q, nw);
  take_nodes(ctx, m, q, nw);
  m.print_description();
  if (rc.LVEC < 0) return;
  match_pile_file(ctx, m);
}

void ZERJAC_KDMR(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  if (rc.LVEC > 0) {
    clear_results(ctx);
    return;
  }
  Matching m(ctx, kZerjacKdmr);
  std::int32_t in = kMFile, out = kMFile, st = 0;
  feldok::SRES73(ctx.results, in, feldok::kTypeFeldok, out, feldok::kTypeFeldok, 0, st);
  if (st != 0 && st != feldok::status73::kNoResultData) {
    m.read_failed("SRES73", "NOT POSSIBLE TO SELECT MATRIX INTERFACE FILE.", st);
  }
  m.read_description();

  SupportTables& t = ctx.route.support;
  std::int32_t nref = 0;
  std::array<std::int32_t, 3> ext{};
  feldok::GNRC73(ctx.results, "GCOORD", t.NMNODE, ext, nref, st);
  if (st != 0) m.read_failed("GNRC73", "NOT POSSIBLE TO FIND NO. OF 'GCOORD' RECORDS.", st);
  const std::int64_t buffer = std::int64_t{t.NMNODE} + 8;
  if (rc.LVEC < 0 || static_cast<std::int64_t>(t.REC_GELMNT1.size()) != buffer) {
    std::int32_t status = 0;
    if (!allocate_work_array(ctx, kZerjacKdmr, t.REC_GELMNT1, status, buffer)) error_end(ctx, status, kRunCodeStop);
  }
  std::int32_t nw = 0;
  m.find_superelement(t.REC_GELMNT1.storage(), nw);
  m.print_description();
  if (rc.LVEC < 0) return;
  match_tfile(ctx, m);
}

}  // namespace terlan
