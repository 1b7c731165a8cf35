/*
 * Prints the input summaries on the listing and works out the axial capacities of the piles. PRT2
 * splits the output code into digits and calls one function per page, handing each the same
 * Listing, through which the table lines go out. The geometry page comes first because its pass
 * over the pile file also fills the capacity table that the last page prints. Pile records pass
 * through the single buffer ctx.pilrec, so what is needed from one pile must be taken before the
 * next read. The special tip page makes a second pass over the same file.
 */
#include "terlan/model/summaries.hpp"

#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/model/soil_data.hpp"

namespace terlan {
namespace {

// The four-letter words of the tip codes 0 to 3.
constexpr std::string_view kTipWords[] = {"FREE", "FIXD", "ELST", "SPEC"};
// Also the last index of kTipWords: pile_geometry uses it as the upper bound of its table lookup,
// so the word table and this value must change together.
constexpr std::int32_t kSpecialTip = 3;
// Locations of the two passes over the pile records in the read-failure message.
constexpr std::int32_t kGeometryPass = 1, kTipDataPass = 2;

// Every line of the summaries goes through one writer: a line the listing refuses is reported on the
// message log and ends the run with its status, so that no run ends in success after a lost line.
class Listing {
 public:
  // The unit number is copied once, so a Listing keeps writing to the unit that NF14 named when it
  // was built.
  explicit Listing(TerlanContext& ctx) : ctx_(ctx), unit_(ctx.rc().nftab.NF14) {}

  template <class... A>
  void line(std::string_view layout, const A&... a) {
    checked_write(ctx_, "PRT2", unit_, layout, a...);
  }
  // A line holding one blank.
  void blank() { line("(A)", " "); }
  // A new page and the heading of a summary: two empty lines, the title and its line of asterisks, an
  // empty line.
  void page(std::string_view title, std::int32_t stars) {
    // The page change must come before the heading, or the title would land at the foot of the
    // previous page. `stars` is the title's length without its leading blank (31 for the pile
    // geometry title); that blank matches the 1X in front of the asterisks.
    PAGEHD(ctx_);
    line("(//A/1X,A/)", title, std::string(static_cast<std::size_t>(stars), '*'));
  }

 private:
  TerlanContext& ctx_;
  std::int32_t unit_;
};

// Layer L, diameter number D and area At of the tip of pile i, from its record.
struct Tip {
  std::int32_t L = 0, D = 0;
  double At = 0.0;
};
// A pile of nel elements has nel + 1 nodes, so the tip is node nel + 1 and its diameter is that of
// element nel. Needs at least one element, and `rec` must hold the record of pile i. The area is
// the full circle, with no wall thickness deducted: a diameter of 2 gives PI.
Tip tip_of(const TerlanContext& ctx, std::int32_t i, const PILREC& rec) {
  const std::int32_t nel = ctx.rc().NEL(i);
  const double d = rec.DIAEL(nel);
  return {rec.LAYNOD(nel + 1), rec.IDIANO(nel + 1), ctx.rc().PI / 4.0 * d * d};
}

// The capacity work table: seven values per pile, 0 for a pile without elements.
using CapacityTable = platform::OneBased<double, 7, kMaxPiles>;

void pile_geometry(TerlanContext& ctx, Listing& lis, CapacityTable& capacity) {
  RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const SOILCV& soil = *ctx.soilcv;
  // A reference to the shared buffer, not a copy: its contents change with each
  // read_old_pile_record below.
  const PILREC& rec = *ctx.pilrec;
  rewind_pile_file(ctx, ctx.rc().NFOLD);
  lis.page(" SUMMARY OF PILE GEOMETRY VALUES", 31);
  lis.line("('  PIL CNCT NUM TIP',6X,'PILE HEAD COORDINATES',9X,'PILE TIP COORDINATES     MAX PILE TIP')");
  lis.line("('  NUM  TO  ELM CODE',7X,'X',9X,'Y',9X,'Z',9X,'X',9X,'Y',9X,'Z',5X,'STRESS')");
  lis.blank();
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const std::int32_t nel = rc.NEL(i);
    const std::int32_t tip = nel + 1;
    if (nel == 0) {
      // Without elements the tip index is 1, so head and tip coordinates come out the same. No
      // record is read for such a pile, the code word is left blank and its capacity row is not
      // filled.
      lis.line("(I4,2I5,1X,4X,1P6G10.3,E11.3)", i, rc.IFIX(i), nel, geo.XNOD(1, i), geo.YNOD(1, i), geo.ZNOD(1, i),
               geo.XNOD(tip, i), geo.YNOD(tip, i), geo.ZNOD(tip, i), 0.0);
    } else {
      read_old_pile_record(ctx, "PRT2", i, kGeometryPass);
      const AxialCapacity values = axial_capacity(ctx, i, rec);
      // Kept now because the next read replaces the record; axial_capacities prints the rows later
      // without going back to the file.
      for (std::int32_t k = 1; k <= 7; ++k) capacity(k, i) = values(k);
      const std::int32_t c = rc.ICTIP(i);
      // Only tip code 0 and the negative codes show a stress from the q-z summary; codes 1 to 3
      // print 0.
      const double stress = c < 1 ? soil.QZSUM(1, rec.IDIANO(tip), rec.LAYNOD(tip)) : 0.0;
      if (c >= 0) {
        // Codes above 3 are refused when the pile records are built.
        const std::string_view word = c <= kSpecialTip ? kTipWords[c] : "";
        lis.line("(I4,2I5,1X,A4,1P6G10.3,E11.3)", i, rc.IFIX(i), nel, word, geo.XNOD(1, i),
                 geo.YNOD(1, i), geo.ZNOD(1, i), geo.XNOD(tip, i), geo.YNOD(tip, i), geo.ZNOD(tip, i), stress);
      } else {
        // A negative code is printed as its last two digits between dashes: -23 gives 23 / 10 = 2
        // and 23 % 10 = 3, hence "-23-", and -5 gives "-05-".
        lis.line("(I4,2I5,1X,'-',2I1,'-',2(F10.3,2F9.3),1PE11.3)", i, rc.IFIX(i), nel, (-c / 10) % 10, -c % 10,
                 geo.XNOD(1, i), geo.YNOD(1, i), geo.ZNOD(1, i), geo.XNOD(tip, i), geo.YNOD(tip, i),
                 geo.ZNOD(tip, i), stress);
      }
    }
    if (i % 5 == 0) lis.blank();
  }
  rewind_pile_file(ctx, ctx.rc().NFOLD);
}

void cross_sections(TerlanContext& ctx, Listing& lis) {
  const RUNCOM& rc = ctx.rc();
  const SECTAB& sec = *ctx.sectab;
  rewind_pile_file(ctx, ctx.rc().NFOLD);
  lis.page(" SUMMARY OF CROSS SECTION DATA", 29);
  // LTFILE changes only the column headings; the values printed below come from the same columns
  // either way.
  lis.line("(' SECT DIAM      WALL      AREA     SCT MODLS   EA',8X,'GA',8X,'EI',8X,'GIP',5X,A)",
           rc.LTFILE ? " RO WALL  RO FLUID  TEMP.COEF" : "GAM WALL  GAM FLUID TEMP.COEF");
  lis.blank();
  for (std::int32_t c = 1; c <= rc.NUMCRS; ++c) {
    using namespace seccol;
    lis.line("(I4,1P2G10.3,9E10.3)", c, sec.SECT(c, kDiameter), sec.SECT(c, kThickness), sec.SECT(c, kArea),
             sec.SECT(c, kSectionModulus), sec.SECT(c, kAxial), sec.SECT(c, kShear), sec.SECT(c, kBending),
             sec.SECT(c, kTorsion), sec.SECT(c, kWallWeight), sec.SECT(c, kFluidWeight), sec.SECT(c, kEpsTmp));
    if (c % 5 == 0) lis.blank();
  }
  lis.blank();
  bool any_yield = false;
  for (std::int32_t c = 1; c <= rc.NUMCRS; ++c) {
    // A yield stress below EPS counts as not given, and the section is then treated as linearly
    // elastic in this list.
    if (sec.SECT(c, seccol::kYield) >= rc.EPS) {
      any_yield = true;
      lis.line("(7X,'CROSS SECTION',I4,'  HAS YIELD STRESS =',1PE11.3,'  FOR INCREMENTAL LOADING')", c,
               sec.SECT(c, seccol::kYield));
    }
  }
  if (!any_yield) lis.line("(7X,'ALL CROSS SECTIONS ARE LINEARLY ELASTIC')");
}

void soil_layers(TerlanContext& ctx, Listing& lis) {
  const RUNCOM& rc = ctx.rc();
  const SOILCV& soil = *ctx.soilcv;
  lis.page(" SUMMARY OF SOIL LAYER DATA", 26);
  lis.line("(' LAYER Z-BOTTOM   NPY  ','NTZ  REV-CODE  E-MODULUS  POISSON  G-MODULUS  MAX-AXIAL',"
           "' MAX-LTRL(1) STF-AXIAL STF-LTRL(1)')");
  lis.line("(40X,'F/L**2',14X,'F/L**2     F/L**2     F/L**2    F/L**3  ','    F/L**3')");
  lis.blank();
  for (std::int32_t L = 1; L <= rc.LAYER; ++L) {
    // The 0P before F7.2 is needed: the scale factor 1P stays in force until changed and would
    // print a Poisson's ratio of 0.30 as 3.00. The curve columns show only the first diameter's
    // values.
    lis.line("(I4,1X,1PG11.4,2I5,3X,A4,E14.3,0PF7.2,2X,1P5E11.3)", L, soil.ZBOTM(L), soil.NPY(1, L),
             soil.NTZ(1, L), soil.IREV(L) == 1 ? "OPEN" : "CLOS", soil.LAYVAL(4, L), soil.LAYVAL(5, L),
             soil.LAYVAL(6, L), soil.TZSUM(1, 1, L), soil.PYSUM(1, 1, L), soil.TZSUM(2, 1, L), soil.PYSUM(2, 1, L));
    if (L % 5 == 0) lis.blank();
  }
  lis.line("(/' PILE DIAMETER(S) USED TO GENERATE P-Y DATA')");
  // NUMDIA lies in 1..50 once the soil data file is read.
  if (rc.NUMDIA > 0) {
    // The layout is used again after five values, so 12 diameters fill lines of 5, 5 and 2.
    lis.line("(5F10.4)", std::span<const double>(soil.PYDIAM.storage().data(), static_cast<std::size_t>(rc.NUMDIA)));
  }
  lis.line("(/' ABOVE SOIL VALUES WERE GENERATED WITH SCOUR LINE AT',' ELEVATION =',1PG10.3)", soil.ZMUDL);
  lis.line("(//' SOIL MODULUS FOR MINDLIN INTERACTION VALUES :','  E = E0 + E1 * Z'/)");
  lis.line("(4X,'E0   =',1PE12.3/4X,'E1   =',E12.3/4X,'POIS =',0PF8.3)", rc.ESOL0, rc.ESOL1, rc.POSAVR);
}

void soil_displacements(TerlanContext& ctx, Listing& lis) {
  const RUNCOM& rc = ctx.rc();
  const SOILCV& soil = *ctx.soilcv;
  lis.page(" SUMMARY OF SPECIFIED SOIL DISPLACEMENTS", 39);
  lis.line("(' LEVEL  Z-','VALUE     X-DSP      Y-DSP      Z-DSP',7X,'HOLE')");
  lis.blank();
  for (std::int32_t k = 1; k <= rc.NSDSP; ++k) {
    lis.line("(I4,F11.3,F10.4,3F11.4)", k, soil.SDLEV(k), soil.SDVAL(1, k), soil.SDVAL(2, k), soil.SDVAL(3, k),
             soil.SDVAL(4, k));
    if (k % 5 == 0) lis.blank();
  }
}

void special_tips(TerlanContext& ctx, Listing& lis) {
  const RUNCOM& rc = ctx.rc();
  const SOILCV& soil = *ctx.soilcv;
  const PILREC& rec = *ctx.pilrec;
  lis.page(" SPECIAL PILE TIP AXIAL FORCE/DISPLACEMENT DATA", 46);
  lis.line("(3X,'PILE   SOIL LAYER    MAX COMPR FORCE',5X,'MAX TENSILE FORCE')");
  lis.line("(12X,'NUMBER')");
  lis.blank();
  rewind_pile_file(ctx, ctx.rc().NFOLD);
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) == 0) continue;
    // The record is read before the tip code is tested, because the file is sequential: skipping
    // the read would hand this pile's record to the next pile.
    read_old_pile_record(ctx, "PRT2", i, kTipDataPass);
    if (rc.ICTIP(i) != kSpecialTip) continue;
    const Tip t = tip_of(ctx, i, rec);
    // Stress times tip area gives the force. The tensile value keeps the sign of the curve
    // summary, whereas axial_capacity takes its magnitude.
    lis.line("(I5,I11,1PE19.3,E23.3)", i, t.L, soil.QZSUM(1, t.D, t.L) * t.At, soil.QZSUM(3, t.D, t.L) * t.At);
  }
  rewind_pile_file(ctx, ctx.rc().NFOLD);
}

void point_forces(TerlanContext& ctx, Listing& lis) {
  const RUNCOM& rc = ctx.rc();
  const PFORCE& pf = ctx.pforce;
  lis.page(" SPECIFIED POINT FORCES", 22);
  lis.line("(3X,'NUM',5X,'X-GLB',6X,'Y-GLB',6X,'Z-GLB',8X,'X-FORCE',4X,'Y-FORCE',4X,'Z-FORCE')");
  lis.blank();
  for (std::int32_t k = 1; k <= rc.IFRC; ++k) {
    lis.line("(I5,3X,1P3G11.4,2X,3E11.3)", k, pf.PFX(k), pf.PFY(k), pf.PFZ(k), pf.PFFX(k), pf.PFFY(k), pf.PFFZ(k));
    if (k % 5 == 0) lis.blank();
  }
}

void axial_capacities(TerlanContext& ctx, Listing& lis, const CapacityTable& capacity) {
  const RUNCOM& rc = ctx.rc();
  lis.page(" SUMMARY OF PILE AXIAL CAPACITIES", 32);
  lis.line("(' PILE  SELF WGHT     SKIN FRICTION        TIP RESISTANCE','    RESULTING CAPACITY')");
  lis.line("(15X,3('    COMPRESN  TENSION'))");
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) == 0) continue;
    lis.line("(/I4,1PE12.3,3(E11.3,E10.3))", i, capacity(1, i), capacity(2, i), capacity(3, i), capacity(4, i),
             capacity(5, i), capacity(6, i), capacity(7, i));
  }
}

}  // namespace

// Sums weight and skin friction over the elements, then adds the tip from tip_of. `rec` must
// already hold pile i, which needs at least one element. Levels grow downwards here, and with a
// positive EPS a node exactly at the scour level counts as above it.
AxialCapacity axial_capacity(const TerlanContext& ctx, std::int32_t i, const PILREC& rec) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const SOILCV& soil = *ctx.soilcv;
  const std::int32_t nel = rc.NEL(i);
  const double scour = ctx.pforce.SCOURL(i) + rc.EPS;
  double SW = 0.0, SFC = 0.0, SFT = 0.0;
  for (std::int32_t e = 1; e <= nel; ++e) {
    SW += rec.ELLOAD(3, e) * rec.ELLEN(e);
    // An element whose lower node lies above the scour level takes no skin friction; one that reaches
    // below it from above takes half its lower node's stress over its whole shaft.
    const double fu = geo.ZNOD(e, i) >= scour ? 1.0 : 0.0;
    const double A = geo.ZNOD(e + 1, i) >= scour ? rc.PI * rec.DIAEL(e) * rec.ELLEN(e) : 0.0;
    const std::int32_t Du = rec.IDIANO(e), Lu = rec.LAYNOD(e);
    const std::int32_t Dl = rec.IDIANO(e + 1), Ll = rec.LAYNOD(e + 1);
    // Mean of the two node stresses times the shaft area. With stresses 20 and 40 and A = 10 this
    // adds 300; if the upper node lies above the scour level, fu = 0 and it adds 200.
    SFC += (fu * soil.TZSUM(1, Du, Lu) + soil.TZSUM(1, Dl, Ll)) * 0.5 * A;
    SFT += (fu * soil.TZSUM(3, Du, Lu) + soil.TZSUM(3, Dl, Ll)) * 0.5 * A;
  }
  const Tip t = tip_of(ctx, i, rec);
  const double TC = soil.QZSUM(1, t.D, t.L) * t.At;
  const double TT = t.At * std::abs(soil.QZSUM(3, t.D, t.L));
  AxialCapacity v("CAPAC");
  v(1) = SW;
  v(2) = SFC;
  v(3) = std::abs(SFT);
  v(4) = TC;
  v(5) = TT;
  // Self weight uses up compressive capacity but helps against pull-out, hence the opposite signs.
  // With SW = 50, SFC = 300, TC = 200, |SFT| = 200 and TT = 20 the results are 450 and 270.
  v(6) = SFC + TC - SW;
  v(7) = SW + std::abs(SFT) + TT;
  return v;
}

void PRT2(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  // For IPRT1 = 1101 the digits are U = 1, T = 0, H = 1 and M = 1. M is not cut to one digit, so
  // 12000 gives 12; only its being nonzero matters.
  const std::int32_t U = rc.IPRT1 % 10;
  const std::int32_t T = (rc.IPRT1 / 10) % 10;
  const std::int32_t H = (rc.IPRT1 / 100) % 10;
  const std::int32_t M = rc.IPRT1 / 1000;
  Listing lis(ctx);
  CapacityTable capacity("CAPAC");

  // Must run before axial_capacities, which prints the table filled here; both depend on U, so the
  // table is never printed unfilled.
  if (U != 0) pile_geometry(ctx, lis, capacity);
  // The fixed-load print switch of the first load vector follows the tens digit alone.
  rc.SUBMODE = T != 0 ? 1 : 0;
  if (U != 0) cross_sections(ctx, lis);
  if (H != 0) soil_layers(ctx, lis);
  if (M != 0 && rc.NSDSP > 0) soil_displacements(ctx, lis);
  if (U != 0) {
    bool special = false;
    for (std::int32_t i = 1; i <= rc.NPH; ++i) special = special || rc.ICTIP(i) == kSpecialTip;
    if (special) special_tips(ctx, lis);
  }
  if (rc.IFRC > 0) point_forces(ctx, lis);
  if (U != 0) axial_capacities(ctx, lis, capacity);
}

}  // namespace terlan
