/*
 * Reads the pile model input into the shared PILCTL tables, one section after another, and stops
 * at the first error. The input is first copied without comments to the unit NFTMP, and the
 * sections are then read from that copy in a fixed order. The control section must come first,
 * because its unit factors scale the later values and its counts bound the later loops and table
 * indexes. LINCNT runs along with the reading, so that a failure can be reported at the line it
 * concerns. READPI is the entry point and turns the outcome into IERR, while the two read_copy
 * functions do the reading of single lines with message texts supplied by the caller.
 */
#include "wodrix/input_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "frame/input_copy.hpp"
#include "frame/input_reader.hpp"
#include "frame/numbers.hpp"
#include "gencommon/linrpt.hpp"
#include "gencommon/write_error.hpp"
#include "wodrix/constants.hpp"

namespace wodrix {
namespace {

using namespace reader_code;

// Row codes of a value that is no longer a finite number once scaled by the unit factors (a modulus of
// 1e308 times a force factor of 10): such a value would reach the pile data file as infinity.
constexpr std::int32_t kMaterialNotFinite = 7;
// These numbers follow on from the codes of the row checks, 1 to 6 for a cross section and 1 to 7
// for a segment, so IERR in the message still names one cause.
constexpr std::int32_t kSectionNotFinite = 7;
constexpr std::int32_t kSegmentNotFinite = 8;

bool all_finite(std::initializer_list<double> values) {
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

constexpr std::size_t kLineWidth = 80;

// Holds the state of one pass over the copy. Each section method expects the copy to stand at the
// start of its section and leaves it just behind the last line it read, so the methods work only
// in the order used by run(). A result other than kOk means that the message is already written
// and must be passed up unchanged.
class Reader {
 public:
  explicit Reader(WodrixContext& wc) : wc_(wc), pc_(wc.pc), io_(wc.fc.io) {}

  std::int32_t run();

 private:
  // Every message of the reader begins with an empty line.
  template <class... A>
  void message(std::string_view layout, const A&... a) {
    io_.write(pc_.NFMSG, layout, a...);
  }
  // Writes the message and returns kNotAccepted, so that a check can refuse a row in a single
  // return statement.
  template <class... A>
  std::int32_t fail(std::string_view layout, const A&... a) {
    message(layout, a...);
    return kNotAccepted;
  }

  std::int32_t copy_without_comments();
  std::int32_t read_text(std::int32_t location, std::string& line);
  std::int32_t read_values(std::int32_t n, std::int32_t location);
  std::int32_t section_start(std::int32_t location, std::string_view name, std::int32_t text_lines);
  std::int32_t expect_blank(std::int32_t location, std::string_view name);

  std::int32_t control_section();
  std::int32_t material_section();
  std::int32_t cross_section_section();
  std::int32_t segment_section();
  std::int32_t geometry_section();
  std::int32_t segment_table();
  std::int32_t tip_fix_table();
  std::int32_t special_section();

  // Item k, counted from 1, of the value line read last. The next read_values reuses the same
  // buffer, so anything needed later must be taken out before that.
  double val(std::int32_t k) const { return vals_[static_cast<std::size_t>(k) - 1]; }
  // Counts, numbers and codes arrive as doubles like every other item and become integers here.
  std::int32_t ival(std::int32_t k) const { return frame::nint(val(k)); }

  WodrixContext& wc_;
  PILCTL& pc_;
  platform::IoContext& io_;
  std::array<double, kValueCapacity> vals_{};
};

// The copy stops at the end of the input, at its "END" line or at a read that fails; a failed read is kept
// with the copy, so that the readers report it where they reach it. Every line of the copy is checked as it
// is written, and so is the rewind that completes it: a copy that could not be written is reported as the
// write failure it is, never later as an end of file in the user's intact input.
std::int32_t Reader::copy_without_comments() {
  const std::int32_t status =
      frame::copy_without_comments(io_, pc_.NFINP, pc_.NFTMP, frame::TitleLine::MayEndCopy, wc_.input_copy);
  if (status == 0) return kOk;
  gencommon::write_error_report(io_, pc_.NFMSG, "READPI", pc_.NFTMP, status);
  // This code makes READPI leave out the line report, since the trouble lies in writing the copy
  // and not at a line of the input.
  return kWriteFailed;
}

// The reader's messages of a line that could not be read.
constexpr ReaderTexts kTexts = {"(/,' **** SR/READPI : FORMAT ERROR AT LOCATION =',I5)",
                                "(/,' **** SR/READPI : END-OF-FILE AT LOCATION = ',I5)",
                                "(/,' **** SR/READPI : ERROR FROM SR/LINERD AT LOCATION = ',I5)"};

// One text line of the copy (only its first 80 characters count).
std::int32_t Reader::read_text(std::int32_t location, std::string& line) {
  // The line is not counted here: the caller raises LINCNT before the call. read_values, in
  // contrast, does its own counting.
  const std::int32_t c = read_copy_text(wc_, kTexts, location, line);
  if (c == kOk && line.size() > kLineWidth) line.resize(kLineWidth);
  return c;
}

// One value line of n numbers (n = -2: the line carries its own count after two values).
std::int32_t Reader::read_values(std::int32_t n, std::int32_t location) {
  // Counted before the read, because read_copy_values takes LINCNT - 1 as the number of lines
  // already behind it.
  ++pc_.LINCNT;
  return read_copy_values(wc_, kTexts, n, location, vals_);
}

// Consumes one line and refuses it unless it is blank. Since read_text has cut the line to 80
// characters, text from column 81 onwards does not make it non-blank.
std::int32_t Reader::expect_blank(std::int32_t location, std::string_view name) {
  ++pc_.LINCNT;
  std::string line;
  if (const std::int32_t c = read_text(location, line); c != kOk) return c;
  if (!platform::FixedText<kLineWidth>(line).is_blank()) {
    // The width 44 is the exact length of this text with its trailing blank, which separates it
    // from the quoted section name. A changed text needs a changed width.
    const platform::FixedText<44> head(" **** SR/READPI : NO BLANK LINE AT START OF ");
    const std::string quoted = "\"" + std::string(name) + "\"";
    const platform::FixedText<kLineWidth> shown(line);
    return fail("(/,2A,/,1X,A)", head, quoted, shown);
  }
  return kOk;
}

// Passes over the blank line and the given number of heading lines, so that the next read meets
// the first value line. The headings are read but not compared with anything; the name serves only
// the message about a missing blank line.
std::int32_t Reader::section_start(std::int32_t location, std::string_view name, std::int32_t text_lines) {
  if (const std::int32_t c = expect_blank(location, name); c != kOk) return c;
  std::string line;
  for (std::int32_t k = 1; k <= text_lines; ++k) {
    ++pc_.LINCNT;
    if (const std::int32_t c = read_text(location, line); c != kOk) return c;
  }
  return kOk;
}

// Reads nine lines of one number each, and checks the counts only after the last of them. The line
// report for a bad count therefore points to the end of the section; the count is identified by
// the message text.
std::int32_t Reader::control_section() {
  if (const std::int32_t c = section_start(200, "CONTROL SECTION", 1); c != kOk) return c;
  std::array<double, 9> v{};
  constexpr std::array<std::int32_t, 9> kLocations = {215, 220, 225, 230, 235, 240, 245, 250, 255};
  for (std::size_t k = 0; k < v.size(); ++k) {
    if (const std::int32_t c = read_values(1, kLocations[k]); c != kOk) return c;
    // Saved at once, as the next line overwrites item 1.
    v[k] = val(1);
  }
  // A factor below EPS, which includes zero and negative values, means no conversion and becomes
  // 1.0.
  pc_.FORFAC = v[0] < pc_.EPS ? 1.0 : v[0];
  pc_.LENFAC = v[1] < pc_.EPS ? 1.0 : v[1];
  pc_.NUMPIL = frame::nint(v[2]);
  pc_.NUMCRS = frame::nint(v[3]);
  pc_.NUMMAT = frame::nint(v[4]);
  pc_.NUMSEG = frame::nint(v[5]);
  pc_.NLOAD = frame::nint(v[6]);
  pc_.JPRINT = frame::nint(v[7]);
  pc_.JECHO = frame::nint(v[8]);

  // The four counts are checked against the table limits here because the later sections use them
  // as loop ends and index bounds without testing them again.
  if (pc_.NUMPIL < 1 || pc_.NUMPIL > pc_.MAXPIL) {
    return fail("(/,' **** SR/READPI : NUMPIL PROBLEM  NUMPIL,MAX=',2I5)", pc_.NUMPIL, pc_.MAXPIL);
  }
  if (pc_.NUMCRS < 1 || pc_.NUMCRS > pc_.MAXCRS) {
    return fail("(/,' **** SR/READPI : NUMCRS PROBLEM  NUMCRS,MAX=',2I5)", pc_.NUMCRS, pc_.MAXCRS);
  }
  if (pc_.NUMMAT < 1 || pc_.NUMMAT > pc_.MAXMAT) {
    return fail("(/,' **** SR/READPI : NUMMAT PROBLEM  NUMMAT,MAX=',2I5)", pc_.NUMMAT, pc_.MAXMAT);
  }
  if (pc_.NUMSEG < 1 || pc_.NUMSEG > pc_.MAXSEG) {
    return fail("(/,' **** SR/READPI : NUMSEG PROBLEM  NUMSEG,MAX=',2I5)", pc_.NUMSEG, pc_.MAXSEG);
  }
  // An output switch out of range does not stop the run: the message shows the value as read, then
  // it is moved to the nearest limit, so 5 becomes 2 and -1 becomes 0.
  if (pc_.JPRINT < 0 || pc_.JPRINT > 2) {
    message("(/,' WARNING FROM SR/READPI :  JPRINT=',I5)", pc_.JPRINT);
    pc_.JPRINT = std::clamp(pc_.JPRINT, 0, 2);
  }
  if (pc_.JECHO < 0 || pc_.JECHO > 1) {
    message("(/,' WARNING FROM SR/READPI :  JECHO=',I5)", pc_.JECHO);
    pc_.JECHO = std::clamp(pc_.JECHO, 0, 1);
  }
  return kOk;
}

// Expects exactly NUMMAT rows, numbered 1, 2, 3 and so on without gaps.
std::int32_t Reader::material_section() {
  if (const std::int32_t c = section_start(300, "MATERIAL TYPES SECTION", 2); c != kOk) return c;
  // Moduli and yield stress are force per length squared, unit weight is force per length cubed.
  // With FORFAC = 1000 and LENFAC = 0.5, sf is 1000 / 0.5 / 0.5 = 4000 and uw is 8000.
  const double sf = pc_.FORFAC / pc_.LENFAC / pc_.LENFAC;
  const double uw = sf / pc_.LENFAC;
  for (std::int32_t j = 1; j <= pc_.NUMMAT; ++j) {
    if (const std::int32_t c = read_values(6, 300 + j); c != kOk) return c;
    if (ival(1) != j) {
      return fail("(/,' **** SR/READPI : MATERIAL TYPES SEQUENCE ERROR',2I5)", j, ival(1));
    }
    pc_.EMOD(j) = val(2) * sf;
    pc_.GMOD(j) = val(3) * sf;
    pc_.SIGYLD(j) = val(4) * sf;
    pc_.GAMMAT(j) = val(5) * uw;
    // Stored as read, since no unit factor applies to it.
    pc_.EPSTMP(j) = val(6);
    if (!all_finite({pc_.EMOD(j), pc_.GMOD(j), pc_.SIGYLD(j), pc_.GAMMAT(j)})) {
      return fail("(/,' **** SR/READPI : MATERIAL ERROR  MAT,IERR=',2I5)", j, kMaterialNotFinite);
    }
    const double e = pc_.EMOD(j);
    const double g = pc_.GMOD(j);
    const double sy = pc_.SIGYLD(j);
    // Both tests run and the later one wins, so a row with both moduli too small reports 2. A
    // nonzero code also skips the ratio checks below, which divide by g.
    std::int32_t code = 0;
    if (e < pc_.EPS) code = 1;
    if (g < pc_.EPS) code = 2;
    if (code == 0) {
      // Poisson's ratio from E = 2G(1 + nu). E = 210 and G = 80 give 210 / 160 - 1 = 0.3125, which
      // passes; E = 200 and G = 50 give 1.0, which brings a warning but does not refuse the row.
      const double nu = e / (2.0 * g) - 1.0;
      if (nu < -pc_.EPS || nu > kPoissonLimit) {
        message("(/,' WARNING FROM SR/READPI :  N,EMOD,GMOD=',I5,1P,2E12.4)", j, e, g);
      }
      // A yield stress below EPS skips this check, which also keeps the division away from zero. E
      // = 210000 with 350 gives 600 and passes; with 21 it gives 10000 and is warned about.
      if (sy >= pc_.EPS && (e / sy < 50.0 || e / sy > 5000.0)) {
        message("(/,' WARNING FROM SR/READPI :  N,EMOD,SIGYLD=',I5,1P,2E12.4)", j, e, sy);
      }
    }
    // This returns before the stored code is looked at, so a row with a bad modulus and a negative
    // EPSTMP reports 6. Values down to -EPS count as zero.
    if (pc_.EPSTMP(j) < -pc_.EPS) {
      return fail("(/,' **** SR/READPI : MATERIAL ERROR  MAT,IERR=',2I5)", j, 6);
    }
    if (pc_.EPSTMP(j) > kEpsTmpLimit) {
      message("(/,' WARNING FROM SR/READPI :  N,EPSTMP=',I5,1P,E12.4)", j, pc_.EPSTMP(j));
    }
    if (code != 0) return fail("(/,' **** SR/READPI : MATERIAL ERROR  MAT,IERR=',2I5)", j, code);
  }
  return kOk;
}

// Rows may leave out section numbers, which are then filled by interpolation. The first row must
// be 1 and the numbers must rise; the loop ends at the row numbered NUMCRS, and a number beyond it
// is refused with code 4.
std::int32_t Reader::cross_section_section() {
  if (const std::int32_t c = section_start(400, "CROSS SECTION TYPE DATA", 2); c != kOk) return c;
  const double ff = pc_.FORFAC;
  const double lf = pc_.LENFAC;
  const double uw = ff / lf / lf / lf;
  std::int32_t previous = 0;
  for (std::int32_t r = 1;; ++r) {
    if (const std::int32_t c = read_values(9, 400 + r); c != kOk) return c;
    const std::int32_t i = ival(1);
    if (r == 1 && i != 1) return fail("(/,' **** SR/READPI : FIRST CROSS SECTION MUST BE 1')");
    if (r > 1 && i <= previous) {
      return fail("(/,' **** SR/READPI : CROSS SECTION SEQUENCE ERROR',2I5)", i, previous);
    }
    const std::int32_t mat = ival(2);
    const double d = val(3) * lf;
    const double t = val(4) * lf;
    const double axial = val(5) * ff;
    const double bending = val(6) * ff * lf * lf;
    const double shear = val(7) * ff;
    const double torsion = val(8) * ff * lf * lf;
    const double fluid = val(9) * uw;
    if (!all_finite({d, t, axial, bending, shear, torsion, fluid})) {
      return fail("(/,' **** SR/READPI : CROSS SECTION ERROR  NUM,IERR=',2I5)", i, kSectionNotFinite);
    }
    // A section number beyond the table is refused below; its values are not stored, so that they cannot
    // land outside the section arrays.
    if (i <= pc_.NUMCRS) {
      pc_.SECMAT(i) = mat;
      pc_.SECINP(secinp::kDiameter, i) = d;
      pc_.SECINP(secinp::kThickness, i) = t;
      pc_.SECINP(secinp::kAxial, i) = axial;
      pc_.SECINP(secinp::kBending, i) = bending;
      pc_.SECINP(secinp::kShear, i) = shear;
      pc_.SECINP(secinp::kTorsion, i) = torsion;
      pc_.SECINP(secinp::kFluidWeight, i) = fluid;
    }
    // The tests run in rising order and the last one that applies is reported, so a missing
    // material (5) hides a bad thickness (2 or 3). The thickness may reach half the diameter: for
    // d = 1.0, t = 0.5 passes and t = 0.6 gives code 3.
    std::int32_t code = 0;
    if (d < pc_.EPS) code = 1;
    if (t < pc_.EPS) code = 2;
    if (t > d / 2.0 + pc_.EPS) code = 3;
    if (i > pc_.NUMCRS) code = 4;
    if (mat <= 0) code = 5;
    if (mat > pc_.NUMMAT) code = 6;
    if (code != 0) return fail("(/,' **** SR/READPI : CROSS SECTION ERROR  NUM,IERR=',2I5)", i, code);
    // Fills the g omitted sections with the middle values of g equal steps between the two given
    // rows. For rows 2 and 5, g is 2 and f is 0.25 and 0.75, so diameters 1.0 and 2.0 give 1.25
    // and 1.75. Row i must be stored and checked before this, as it is one end of the
    // interpolation.
    if (i > previous + 1 && previous >= 1) {
      const std::int32_t g = i - previous - 1;
      for (std::int32_t m = 1; m <= g; ++m) {
        const double f = (static_cast<double>(m) - 0.5) / static_cast<double>(g);
        // A material number cannot be interpolated, so the omitted sections take that of the lower
        // given section.
        pc_.SECMAT(previous + m) = pc_.SECMAT(previous);
        for (std::int32_t k = 1; k <= 7; ++k) {
          const double vp = pc_.SECINP(k, previous);
          pc_.SECINP(k, previous + m) = vp + (pc_.SECINP(k, i) - vp) * f;
        }
      }
    }
    previous = i;
    if (i == pc_.NUMCRS) return kOk;
  }
}

// Each segment names two cross sections, which may be equal or stand in either order, as only
// their range 1 to NUMCRS is checked. This relies on the cross section table being complete.
std::int32_t Reader::segment_section() {
  if (const std::int32_t c = section_start(500, "PILE SEGMENT TYPE DATA", 2); c != kOk) return c;
  for (std::int32_t u = 1; u <= pc_.NUMSEG; ++u) {
    if (const std::int32_t c = read_values(5, 500 + u); c != kOk) return c;
    if (ival(1) != u) return fail("(/,' **** SR/READPI : SEGMENT SEQUENCE ERROR',2I5)", u, ival(1));
    const std::int32_t f = ival(2);
    const std::int32_t l = ival(3);
    const double len = val(4) * pc_.LENFAC;
    const std::int32_t ne = ival(5);
    if (!std::isfinite(len)) return fail("(/,' **** SR/READPI : SEGMENT ERROR  NUM,IERR=',2I5)", u, kSegmentNotFinite);
    pc_.SEGSEC(1, u) = f;
    pc_.SEGSEC(2, u) = l;
    pc_.SEGLEN(u) = len;
    pc_.SEGNEL(u) = ne;
    // The last test that applies sets the code. If the first section number is 0 and the second
    // exceeds NUMCRS, the row reports 4, not 1.
    std::int32_t code = 0;
    if (f <= 0) code = 1;
    if (f > pc_.NUMCRS) code = 3;
    if (l <= 0) code = 2;
    if (l > pc_.NUMCRS) code = 4;
    if (len < pc_.EPS) code = 5;
    if (ne <= 0) code = 6;
    if (ne > kMaxElm) code = 7;
    if (code != 0) return fail("(/,' **** SR/READPI : SEGMENT ERROR  NUM,IERR=',2I5)", u, code);
  }
  return kOk;
}

// Works like the cross section table: the first row is pile 1, numbers rise, the row for NUMPIL
// ends the loop, and piles left out in between are placed by interpolation.
std::int32_t Reader::geometry_section() {
  if (const std::int32_t c = section_start(600, "PILE GEOMETRY SECTION", 2); c != kOk) return c;
  const double lf = pc_.LENFAC;
  std::int32_t previous = 0;
  for (std::int32_t r = 1;; ++r) {
    if (const std::int32_t c = read_values(9, 600 + r); c != kOk) return c;
    const std::int32_t p = ival(1);
    const std::int32_t ngen = ival(2);
    const std::int32_t nsym = ival(3);
    if (r == 1 && p != 1) return fail("(/,' **** SR/READPI : FIRST PILE IN GEOMET TABLE NOT NO. 1')");
    if (r > 1 && p <= previous) {
      return fail("(/,' **** SR/READPI : PILE GEOMETRY SEQUENCE ERROR',2I5)", p, previous);
    }
    bool finite = true;
    for (std::int32_t k = 4; k <= 9; ++k) finite = finite && std::isfinite(val(k) * lf);
    // Coordinates that are no longer finite once scaled are refused with the row's message.
    if (p > pc_.NUMPIL || ngen < 0 || ngen >= p || nsym < 0 || nsym > 2 || !finite) {
      return fail("(/,' **** SR/READPI : PILE,NGEN,NSYM=',3I5)", p, ngen, nsym);
    }
    pc_.NGEN(p) = ngen;
    pc_.NSYM(p) = nsym;
    for (std::int32_t k = 1; k <= 3; ++k) {
      pc_.PHEAD(k, p) = val(3 + k) * lf;
      pc_.PTIP(k, p) = val(6 + k) * lf;
    }
    if (p > previous + 1 && previous >= 1) {
      // Piles can be left out only between two rows that give NGEN and NSYM as zero. Codes 1 and 2
      // concern the row before the gap, 3 and 4 the row after it; with both values nonzero in the
      // later row, 4 is reported.
      std::int32_t code = 0;
      if (pc_.NGEN(previous) != 0) code = 1;
      if (pc_.NSYM(previous) != 0) code = 2;
      if (ngen != 0 && nsym == 0) code = 3;
      if (nsym != 0) code = 4;
      if (code != 0) {
        return fail("(/,' **** SR/READPI : OMITTED PILES  NGEN/NSYM NOT ZERO',3I5)", previous, p, code);
      }
      // Omitted piles divide the distance evenly, unlike the half steps used for cross sections.
      // Between piles 3 and 7 the span is 4 and f is 0.25, 0.5 and 0.75, so head coordinates 0 and
      // 8 give 2, 4 and 6.
      const double span = static_cast<double>(p - previous);
      for (std::int32_t m = 1; m < p - previous; ++m) {
        const double f = static_cast<double>(m) / span;
        const std::int32_t q = previous + m;
        for (std::int32_t k = 1; k <= 3; ++k) {
          pc_.PHEAD(k, q) = pc_.PHEAD(k, previous) + (pc_.PHEAD(k, p) - pc_.PHEAD(k, previous)) * f;
          pc_.PTIP(k, q) = pc_.PTIP(k, previous) + (pc_.PTIP(k, p) - pc_.PTIP(k, previous)) * f;
        }
        // Zero here makes segment_table expect a row of its own for each interpolated pile.
        pc_.NGEN(q) = 0;
        pc_.NSYM(q) = 0;
      }
    }
    previous = p;
    if (p == pc_.NUMPIL) return kOk;
  }
}

// Starts with a single text line and no blank line check, so section_start is not used. It needs
// the NGEN values of the geometry section to know which piles have a row.
std::int32_t Reader::segment_table() {
  std::string line;
  ++pc_.LINCNT;
  if (const std::int32_t c = read_text(700, line); c != kOk) return c;
  for (std::int32_t p = 1; p <= pc_.NUMPIL; ++p) {
    // A pile with nonzero NGEN has no row in this table, and its NSEGP is not set here.
    if (pc_.NGEN(p) != 0) continue;
    if (const std::int32_t c = read_values(-2, 700 + p); c != kOk) return c;
    if (ival(1) != p) {
      return fail("(/,' **** SR/READPI : PILE',I4.3,' EXPECTED IN SEGMENT ','TABLE , NOT',I4.3)", p, ival(1));
    }
    // The count comes second and the segment types follow it: a row 3 2 5 6 gives pile 3 two
    // segments of types 5 and 6. A count of 0 is accepted and stores an empty list.
    const std::int32_t n = ival(2);
    if (n < 0 || n > pc_.MAXSGP) {
      return fail("(/,' **** SR/READPI : PILE SEGMENT TABLE  NP,SEG,MAX=',3I5)", p, n, pc_.MAXSGP);
    }
    for (std::int32_t k = 1; k <= n; ++k) {
      const std::int32_t u = ival(2 + k);
      if (u < 1 || u > pc_.NUMSEG) {
        return fail("(/,' **** SR/READPI : PILE SEGMENT TABLE  NP,I,SEG(I)=',3I5)", p, k, u);
      }
      pc_.SEGLST(k, p) = u;
    }
    pc_.NSEGP(p) = n;
  }
  return kOk;
}

// Each row gives one tip code and one IFIX value to the piles np1 to np2. Ranges must rise without
// overlap, the first starting at pile 1, and the table ends with the row whose np2 is NUMPIL.
std::int32_t Reader::tip_fix_table() {
  std::string line;
  ++pc_.LINCNT;
  if (const std::int32_t c = read_text(800, line); c != kOk) return c;
  std::int32_t previous_np2 = 0;
  for (std::int32_t h = 1;; ++h) {
    if (const std::int32_t c = read_values(4, 800 + h); c != kOk) return c;
    const std::int32_t np1 = ival(1);
    const std::int32_t np2 = ival(2);
    const std::int32_t itip = ival(3);
    const std::int32_t ifix = ival(4);
    // The last test that applies is reported. After a range 1 to 4, a row starting at 4 gives code
    // 1; a first row starting at 2 gives code 6 whatever else is wrong with it.
    std::int32_t code = 0;
    if (np1 <= previous_np2) code = 1;
    if (np1 > np2) code = 2;
    if (np2 > pc_.NUMPIL) code = 3;
    if (itip > 3) code = 4;
    if (ifix < 0 || ifix > pc_.NUMPIL) code = 5;
    if (h == 1 && np1 != 1) code = 6;
    if (code != 0) {
      return fail("(/,' **** SR/READPI : PILE TIP/FIX TABLE  NP1,NP2,ITIP,','IFIX,IERR=',/,5I5)", np1, np2,
                  itip, ifix, code);
    }
    for (std::int32_t p = np1; p <= np2; ++p) {
      pc_.ICTIP(p) = itip;
      pc_.IFIX(p) = ifix;
    }
    previous_np2 = np2;
    if (np2 == pc_.NUMPIL) return kOk;
  }
}

// Reads rows until one starts with a number of 0 or less. Each accepted row is one entry, valid
// for a range of piles and a range of nodes.
std::int32_t Reader::special_section() {
  if (const std::int32_t c = section_start(900, "SPECIAL PILE NODE VALUES", 2); c != kOk) return c;
  const double ff = pc_.FORFAC;
  const double lf = pc_.LENFAC;
  for (std::int32_t k = 1;; ++k) {
    if (k > pc_.MAXSPC) return fail("(/,' **** SR/READPI : SPEC NODE VALUES  NOW,MAX=',2I5)", k, pc_.MAXSPC);
    if (const std::int32_t c = read_values(11, 900 + k); c != kOk) return c;
    const std::int32_t np1 = ival(1);
    // The end row is recognised by its first item alone; its other items are not checked.
    if (np1 <= 0) return kOk;
    const std::int32_t np2 = ival(2);
    const std::int32_t nd1 = ival(3);
    const std::int32_t nd2 = ival(4);
    const std::int32_t kind = ival(5);
    // With np1 already known to be positive, these tests keep both ranges inside the pile and node
    // limits, on which the TNODE loop below depends.
    std::int32_t code = 0;
    if (np2 < np1) code = 1;
    if (np2 > pc_.NUMPIL) code = 2;
    if (nd1 <= 0) code = 3;
    if (nd1 > nd2) code = 4;
    if (nd2 > kMaxNod) code = 5;
    if (kind < kSpecSpring || kind > kSpecTemperature) code = 6;
    if (code != 0) {
      return fail("(/,' **** SR/READPI : SPEC NODE VALUES  NOW,NP1,NP2,ND1,',',ND2,CODE=',/,6I5)", k, np1,
                  np2, nd1, nd2, kind);
    }
    std::array<double, 6> v{};
    for (std::int32_t c = 1; c <= 6; ++c) v[static_cast<std::size_t>(c) - 1] = val(5 + c);
    switch (kind) {
      // The first three values are force per length, the last three force times length. With ff =
      // 1000 and lf = 0.5 they are multiplied by 2000 and 500.
      case kSpecSpring:
        for (std::size_t c = 0; c < 3; ++c) v[c] *= ff / lf;
        for (std::size_t c = 3; c < 6; ++c) v[c] *= ff * lf;
        break;
      case kSpecLoad:
        for (std::size_t c = 0; c < 3; ++c) v[c] *= ff;
        for (std::size_t c = 3; c < 6; ++c) v[c] *= ff * lf;
        break;
      // Only the first three values are lengths here; the last three stay as read, as do all the
      // values of a temperature row.
      case kSpecSoilDispl:
        for (std::size_t c = 0; c < 3; ++c) v[c] *= lf;
        break;
      default:
        break;
    }
    // A value that is no longer finite once scaled is refused with the row's value message.
    for (const double x : v) {
      if (!std::isfinite(x)) return fail("(/,' **** SR/READPI : SPEC NODE VALUES  NOW,VAL=',I5,1P,E12.4)", k, x);
    }
    if (kind == kSpecSpring) {
      for (const double x : v) {
        // Spring values may not be negative, apart from a rounding margin smaller than EPS.
        if (!(x > -pc_.EPS)) return fail("(/,' **** SR/READPI : SPEC NODE VALUES  NOW,VAL=',I5,1P,E12.4)", k, x);
      }
    }
    // Nothing is stored until the whole row has passed, so a refused row leaves no partial entry,
    // and NSPEC counts accepted rows only.
    pc_.SPCCOD(k) = kind;
    pc_.SPCRNG(1, k) = np1;
    pc_.SPCRNG(2, k) = np2;
    pc_.SPCRNG(3, k) = nd1;
    pc_.SPCRNG(4, k) = nd2;
    for (std::int32_t c = 1; c <= 6; ++c) pc_.SPCVAL(c, k) = v[static_cast<std::size_t>(c) - 1];
    pc_.NSPEC = k;
    // Temperatures also go straight into the node table, using the first value only. Where rows
    // overlap, the later row replaces the earlier one.
    if (kind == kSpecTemperature) {
      for (std::int32_t p = np1; p <= np2; ++p) {
        for (std::int32_t n = nd1; n <= nd2; ++n) pc_.TNODE(n, p) = v[0];
      }
    }
  }
}

std::int32_t Reader::run() {
  if (const std::int32_t c = copy_without_comments(); c != kOk) return c;
  pc_.LINCNT = 1;
  std::string line;
  if (const std::int32_t c = read_text(200, line); c != kOk) return c;
  pc_.LABEL = line;
  if (const std::int32_t c = control_section(); c != kOk) return c;
  if (const std::int32_t c = material_section(); c != kOk) return c;
  if (const std::int32_t c = cross_section_section(); c != kOk) return c;
  if (const std::int32_t c = segment_section(); c != kOk) return c;
  if (const std::int32_t c = geometry_section(); c != kOk) return c;
  if (const std::int32_t c = segment_table(); c != kOk) return c;
  if (const std::int32_t c = tip_fix_table(); c != kOk) return c;
  if (const std::int32_t c = special_section(); c != kOk) return c;
  // Only the blank line ahead of the load vectors is checked here. The copy is left standing
  // directly behind it, and with NLOAD of zero or less nothing more is read.
  if (pc_.NLOAD > 0) {
    if (const std::int32_t c = expect_blank(1100, "LOAD VECTOR SECTION"); c != kOk) return c;
  }
  return kOk;
}

}  // namespace

// Expects LINCNT to include the line about to be read already. A positive status is a read error
// and a negative one the end of the copy, which counts as a read error too if the copying was cut
// short at this point.
std::int32_t read_copy_text(WodrixContext& wc, const ReaderTexts& texts, std::int32_t location, std::string& line) {
  PILCTL& pc = wc.pc;
  const std::int32_t status = wc.fc.io.read_line(pc.NFTMP, line);
  // A line that WODRIX.INP could not give is the read failure at this location, not an end of file.
  if (status > 0 || (status < 0 && wc.input_copy.cut_at(pc.LINCNT - 1))) {
    wc.fc.io.write(pc.NFMSG, texts.read_failed, location);
    return kUnreadable;
  }
  if (status < 0) {
    wc.fc.io.write(pc.NFMSG, texts.end_of_file, location);
    return kEndOfFile;
  }
  return kOk;
}

// Reads one logical value line into values, and like read_copy_text expects the line to be counted
// beforehand.
std::int32_t read_copy_values(WodrixContext& wc, const ReaderTexts& texts, std::int32_t n, std::int32_t location,
                              std::span<double> values) {
  PILCTL& pc = wc.pc;
  std::int32_t count = n;
  std::int32_t physical = 0;
  const frame::ValueLine outcome = frame::read_value_line(wc.fc, wc.input_copy, pc.LINCNT - 1, count, location,
                                                          pc.NFTMP, pc.NFMSG, pc.LINBUF.span(), values, physical);
  // A value line continued over further physical lines counts each of them, so that the line report
  // ends on the line where the reading stopped.
  if (physical > 1) pc.LINCNT += physical - 1;
  if (outcome == frame::ValueLine::CutCopy) {
    wc.fc.io.write(pc.NFMSG, texts.read_failed, location);
    return kUnreadable;
  }
  if (outcome == frame::ValueLine::LinerdError) {
    wc.fc.io.write(pc.NFMSG, texts.linerd_error, location);
    return kLinerdFailed;
  }
  return kOk;
}

// The caller learns the result from IERR alone, 0 for success and 1 for failure. After a failure
// the tables may hold the sections and rows stored up to that point, so they must not be used.
void READPI(WodrixContext& wc) {
  PILCTL& pc = wc.pc;
  Reader reader(wc);
  const std::int32_t code = reader.run();
  if (code != kOk) {
    if (code != kWriteFailed) gencommon::LINRPT(wc.fc, pc.NFTMP, pc.NFMSG, pc.LINCNT, code);
    pc.IERR = 1;
    return;
  }
  pc.IERR = 0;
}

}  // namespace wodrix
