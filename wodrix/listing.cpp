/*
 * Turns the finished pile model in PILCTL into report pages, and draws numbered points on a
 * character grid. PRINT_WDRX drives one Printer, whose page methods send their lines through put,
 * so the first nonzero status silences the calls after it and is looked at once, after the last
 * page. The pages only read PILCTL, so its section tables, node coordinates and element counts
 * must be filled before the call. SKETCH uses no Printer: it takes points and unit from its caller
 * and returns the write status itself.
 */
#include "wodrix/listing.hpp"

#include <algorithm>
#include <cassert>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/frame_context.hpp"
#include "gencommon/write_error.hpp"
#include "wodrix/constants.hpp"

namespace wodrix {
namespace {

// Three letters per month without separators, so month 3 starts at offset 6 and gives MAR.
constexpr std::string_view kMonths = "JANFEBMARAPRMAYJUNJULAUGSEPOCTNOVDEC";

// Holds references to the context and a view of idt, so both must outlive the Printer. The page
// methods are void because status_ carries a failure across them.
class Printer {
 public:
  Printer(WodrixContext& wc, std::string_view release, std::span<const std::int32_t, 6> idt)
      : pc_(wc.pc), io_(wc.fc.io), release_(release), idt_(idt) {}

  // Every line of the pages is checked: after the first failed write nothing more is written, and the
  // failure is reported when the pages end, so that a cut listing never passes for a printed one.
  template <class... A>
  void put(std::string_view layout, const A&... a) {
    if (status_ != 0) return;
    status_ = io_.write(pc_.NFLIS, layout, a...);
  }
  std::int32_t status() const { return status_; }

  void page_header() {
    const std::int32_t month = idt_[1];
    // A month outside 1..12 prints as three blanks, which keeps substr inside the table and the
    // header columns in place.
    const std::string_view name =
        month >= 1 && month <= 12 ? kMonths.substr(static_cast<std::size_t>(month - 1) * 3, 3) : "   ";
    // The '1' in the first column is the Fortran carriage control for a new page. The date is
    // printed as day-month-year although idt starts with the year.
    put("(/,'1',/,' WODRIX Output   Program Version = ',A,5X,'Time = ',I2.2,'-',A,'-',I4.4,2X,I2.2,':',I2.2,"
        "':',I2.2)",
        release_, idt_[2], name, idt_[0], idt_[3], idt_[4], idt_[5]);
  }
  void label_block() { put("(/,1X,A,/,' ')", pc_.LABEL.view()); }

  void sections();
  void pile_page(std::int32_t p);
  void dummy_page();
  void check_sums();

 private:
  PILCTL& pc_;
  platform::IoContext& io_;
  platform::FixedText<11> release_;
  std::span<const std::int32_t, 6> idt_;
  std::int32_t status_ = 0;
};

void Printer::sections() {
  using namespace seccol;
  put("(' CROSS SECTION VALUES',/,' ********************',/,/,"
      "' CROSS       ','OUTER      WALL     CRSS SCTN    SECTION    UNIT WGHT   ','UNIT WGHT',/,"
      "' SECTN MAT  DIAMETER  THICKNESS    AREA       ','MODULUS    PILE WALL   PILE FLD')");
  for (std::int32_t i = 1; i <= pc_.NUMCRS; ++i) {
    // 1P stands after the F10.4 fields because a Fortran scale factor would also multiply F output
    // by ten.
    put("(I4,I5,2F10.4,1X,1P,4E12.3)", i, pc_.SECMAT(i), pc_.SECROW(kDiameter, i), pc_.SECROW(kThickness, i),
        pc_.SECROW(kArea, i), pc_.SECROW(kSectionModulus, i), pc_.SECROW(kWallWeight, i), pc_.SECROW(kFluidWeight, i));
  }
  put("(/,' CROSS         YIELD     ELASTIC     AXIAL      ','SHEAR     BENDING   TORSIONAL',/,"
      "' SECTN MAT    STRESS     ','MODULUS ','  STIFFNESS','  STIFFNESS','  STIFFNESS','  STIFFNESS')");
  for (std::int32_t i = 1; i <= pc_.NUMCRS; ++i) {
    // EMOD is indexed by material and the other columns by section, hence the lookup through
    // SECMAT.
    put("(I4,I5,2X,1P,6E11.3)", i, pc_.SECMAT(i), pc_.SECROW(kYield, i), pc_.EMOD(pc_.SECMAT(i)),
        pc_.SECROW(kAxial, i), pc_.SECROW(kShear, i), pc_.SECROW(kBending, i), pc_.SECROW(kTorsion, i));
  }
}

// Expects a pile with at least one element. Its nel elements join nel + 1 nodes, so each row shows
// node j with the element that starts there, and the tip node gets coordinates only.
void Printer::pile_page(std::int32_t p) {
  const std::int32_t nel = pc_.NEL(p);
  page_header();
  label_block();
  put("(' PILE NUMBER = ',I3.3,'   ELEMENTS =',I3,'   TIP CODE =',I4,5X,'FIXED TO PILE : ',I3.3)", p, nel,
      pc_.ICTIP(p), pc_.IFIX(p));
  put("(/,' NODE    X-COORD    Y-COORD    Z-COORD     ELM CRS  ',' DIAMETER   LENGTH      TEMP-STRN',/,' ')");
  std::int32_t rows = 0;
  for (std::int32_t j = 1; j <= nel + 1; ++j) {
    const double x = pc_.XNODE(j, p);
    const double y = pc_.YNODE(j, p);
    const double z = pc_.ZNODE(j, p);
    if (j <= nel) {
      const std::int32_t s = pc_.ISECEL(j, p);
      const double dx = pc_.XNODE(j + 1, p) - x;
      const double dy = pc_.YNODE(j + 1, p) - y;
      const double dz = pc_.ZNODE(j + 1, p) - z;
      const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
      // Thermal strain of the element: the mean of its two node temperatures times the coefficient
      // of its section's material. Nodes at 20 and 40 give 30 * EPSTMP.
      const double strain = 0.5 * (pc_.TNODE(j, p) + pc_.TNODE(j + 1, p)) * pc_.EPSTMP(pc_.SECMAT(s));
      put("(I5,1X,3G11.4,I6,I4,2X,2G11.4,1P,E12.3)", j, x, y, z, j, s, pc_.SECROW(seccol::kDiameter, s), length,
          strain);
    } else {
      put("(I5,1X,3G11.4)", j, x, y, z);
    }
    // A blank line follows each group of five nodes, but not the last node: with 4 elements, node
    // 5 completes a group and nothing is added.
    if (++rows == 5) {
      rows = 0;
      if (j <= nel) put("(' ')");
    }
  }
  // Length and batter come from the straight line between head and tip, so for a bent pile the
  // length is less than the sum of the element lengths.
  const double dx = pc_.XNODE(nel + 1, p) - pc_.XNODE(1, p);
  const double dy = pc_.YNODE(nel + 1, p) - pc_.YNODE(1, p);
  const double dz = pc_.ZNODE(nel + 1, p) - pc_.ZNODE(1, p);
  const double h = std::sqrt(dx * dx + dy * dy);
  const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The batter keeps the sign of dz: with levels measured downwards a pile going down shows a positive
  // angle.
  const double angle = std::fabs(dz) > pc_.EPS ? std::atan(h / dz) * 180.0 / pc_.PI : 90.0;
  put("(/,/,' TRUE PILE BATTER =',F8.2,' DEGREES',/,/,' PILE LENGTH      =',F13.4)", angle, length);
}

// A pile with no elements is a dummy, of which only node 1 is used. The piles tied to it are found
// by scanning IFIX of all piles for its number.
void Printer::dummy_page() {
  page_header();
  label_block();
  put("(' DUMMY PILE HEAD COORDINATES',/,' ***************************',/,/,"
      "' PILE',' X-HEAD       Y-HEAD       Z-HEAD',7X,'PILES RIGIDLY CONNECTED')");
  for (std::int32_t d = 1; d <= pc_.NUMPIL; ++d) {
    if (pc_.NEL(d) != 0) continue;
    std::vector<std::int32_t> members;
    for (std::int32_t c = 1; c <= pc_.NUMPIL; ++c) {
      if (c != d && pc_.IFIX(c) == d) members.push_back(c);
    }
    // Eight pile numbers fit on a line; 11 members print as 8 beside the coordinates and 3 on a
    // continuation line.
    const std::size_t first = std::min<std::size_t>(members.size(), 8);
    put("(/,I4,1X,3F13.4,6X,8I4.3)", d, pc_.XNODE(1, d), pc_.YNODE(1, d), pc_.ZNODE(1, d),
        std::span<const std::int32_t>(members.data(), first));
    for (std::size_t k = first; k < members.size(); k += 8) {
      const std::size_t n = std::min<std::size_t>(members.size() - k, 8);
      put("(44X,8I4.3)", std::span<const std::int32_t>(members.data() + k, n));
    }
  }
}

void Printer::check_sums() {
  page_header();
  label_block();
  std::array<double, 3> head{};
  std::array<double, 3> tip{};
  for (std::int32_t p = 1; p <= pc_.NUMPIL; ++p) {
    head[0] += pc_.XNODE(1, p);
    head[1] += pc_.YNODE(1, p);
    head[2] += pc_.ZNODE(1, p);
    // A dummy pile has no tip: it adds nothing to the tip sums.
    if (pc_.NEL(p) == 0) continue;
    // The tip is the node after the last element: 10 elements put it at node 11.
    const std::int32_t t = pc_.NEL(p) + 1;
    tip[0] += pc_.XNODE(t, p);
    tip[1] += pc_.YNODE(t, p);
    tip[2] += pc_.ZNODE(t, p);
  }
  put("(' CHECK SUMS FOR PILE NODE COORDINATES',/,' ************************************',/,/,"
      "' PILE HEADS :',9X,'SUM-X =',F13.4,/,22X,'SUM-Y =',F13.4,/,22X,'SUM-Z =',F13.4)",
      head[0], head[1], head[2]);
  put("(/,' PILE TIPS :',10X,'SUM-X =',F13.4,/,22X,'SUM-Y =',F13.4,/,22X,'SUM-Z =',F13.4)", tip[0], tip[1],
      tip[2]);
}

}  // namespace

void PRINT_WDRX(WodrixContext& wc, std::string_view release, std::string_view /*version*/,
                std::span<const std::int32_t, 6> idt) {
  PILCTL& pc = wc.pc;
  Printer out(wc, release, idt);
  out.page_header();
  out.label_block();
  out.sections();
  if (pc.JPRINT >= 2) {
    bool any_dummy = false;
    for (std::int32_t p = 1; p <= pc.NUMPIL; ++p) {
      if (pc.NEL(p) != 0) {
        out.pile_page(p);
      } else {
        // Dummy piles are only noted here, since they share one page after all the pile pages.
        any_dummy = true;
      }
    }
    if (any_dummy) out.dummy_page();
  }
  out.check_sums();
  out.page_header();
  if (out.status() != 0) {
    gencommon::write_error_report(wc.fc.io, pc.NFMSG, "PRINT", pc.NFLIS, out.status());
    pc.IERR = 1;
  }
}

std::int32_t SKETCH(frame::FrameContext& fc, std::span<const double> X, std::span<const double> Y, std::int32_t NPT,
                    std::int32_t NROW, std::int32_t NCOL, std::int32_t NF) {
  // The limits follow from the label: three digits hold at most 999 and need three columns, and
  // the row buffer holds 130 characters.
  assert(NPT >= 1 && NPT <= 999 && NCOL >= 3 && NCOL <= 130);
  assert(X.size() >= static_cast<std::size_t>(NPT) && Y.size() >= static_cast<std::size_t>(NPT));
  if (const std::int32_t st = fc.io.write(NF, "(' ')"); st != 0) return st;
  const auto at = [](std::span<const double> v, std::int32_t i) { return v[static_cast<std::size_t>(i) - 1]; };
  double xmin = 1.0e6;
  double ymin = 1.0e6;
  double xmax = -1.0e6;
  double ymax = -1.0e6;
  for (std::int32_t i = 1; i <= NPT; ++i) {
    const double x = at(X, i);
    const double y = at(Y, i);
    // The margin is added only when a point passes the current bound, so a single point still
    // spans twice kSketchMargin.
    if (x < xmin) xmin = x - kSketchMargin;
    if (x > xmax) xmax = x + kSketchMargin;
    if (y < ymin) ymin = y - kSketchMargin;
    if (y > ymax) ymax = y + kSketchMargin;
  }
  const double dx = (xmax - xmin) / static_cast<double>(NCOL);
  const double dy = (ymax - ymin) / static_cast<double>(NROW);
  platform::FixedText<130> row;
  double bottom = ymin;
  // Rows go out from ymin upwards, so y increases down the page.
  for (std::int32_t r = 1; r <= NROW; ++r) {
    const double top = bottom + dy;
    row.blank();
    for (std::int32_t i = 1; i <= NPT; ++i) {
      const double y = at(Y, i);
      // Both edges count as inside, so a point exactly on a shared edge appears in both rows.
      if (y < bottom || y > top) continue;
      // Clamping before the integer conversion keeps rounding at the borders from giving a column
      // outside the grid.
      const double cell = std::clamp((at(X, i) - xmin) / dx, 0.0, static_cast<double>(NCOL));
      std::int32_t c = std::clamp(static_cast<std::int32_t>(cell) + 1, 1, NCOL);
      // c is the middle digit's column, so it moves one in from either border to fit the whole
      // label. Point 7 prints as 007, and where labels overlap the later point overwrites the
      // earlier one.
      if (c == 1) c = 2;
      if (c == NCOL) c = NCOL - 1;
      row.col(static_cast<std::size_t>(c - 1)) = static_cast<char>('0' + i / 100);
      row.col(static_cast<std::size_t>(c)) = static_cast<char>('0' + (i / 10) % 10);
      row.col(static_cast<std::size_t>(c + 1)) = static_cast<char>('0' + i % 10);
    }
    if (const std::int32_t st = fc.io.write(NF, "(2X,A)", row.sub(1, static_cast<std::size_t>(NCOL))); st != 0) {
      return st;
    }
    bottom = top;
  }
  return 0;
}

}  // namespace wodrix
