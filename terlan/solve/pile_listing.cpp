#include "terlan/solve/pile_listing.hpp"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/frame_context.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/solve/interface_output.hpp"
#include "terlan/solve/matrix_writeback.hpp"

namespace terlan {
namespace {

// Passes over the pile records, as the read-failure message names them.
constexpr std::int32_t kDisplacementPass = 2, kStressPass = 3;

// The start values of the maxima: single-precision 1e24, widened.
constexpr double kMaximumStart = static_cast<double>(1e24f);

// The summary values of one pile: 1 axial head force, 2 lateral head force, 3 lateral head moment, 4 head
// torque, 5 head stress, 6 second maximum stress, 7 its level, 8 axial head displacement, 9 lateral head
// displacement, 10 head rotation, 11 head twist.
using SummaryTable = platform::OneBased<double, 11, kMaxPiles>;

// The digits of IPRT3 that choose the parts of the listing.
struct Digits {
  std::int32_t units = 0, tens = 0, hundreds = 0;
};
Digits digits_of(std::int32_t iprt3) { return {iprt3 % 10, iprt3 / 10 % 10, iprt3 / 100 % 10}; }

// The lines of PRT6 under the routine's name, through checked_write: a line the listing or the message log
// refuses ends the run there.
class Printer {
 public:
  Printer(TerlanContext& ctx, std::string_view routine) : ctx_(ctx), routine_(routine) {}

  std::string_view routine() const { return routine_; }

  template <class... A>
  void lis(std::string_view layout, const A&... a) {
    checked_write(ctx_, routine_, ctx_.rc().nftab.NF14, layout, a...);
  }
  template <class... A>
  void log(std::string_view layout, const A&... a) {
    checked_write(ctx_, routine_, ctx_.rc().nftab.NF16, layout, a...);
  }
  void empty_line() { lis("()"); }

  // A new page with the title lines: the load vector label when the loads come from LOAD.09, and always
  // the superstructure load-case line.
  void title_lines() {
    const RUNCOM& rc = ctx_.rc();
    PAGEHD(ctx_);
    if (rc.LOAPIL == 1) lis("(/1X,A80)", rc.TITLE2);
    lis("(/1X,A80)", rc.TITLE3);
  }

 private:
  TerlanContext& ctx_;
  std::string_view routine_;
};

// The fixing node f of a pile: |ICTIP| for a negative tip code, else the tip node. From f down the tables
// show the lower end of the element above each node. Node 1 has no element above it, so it always shows
// the upper end of element 1, whatever the tip code.
std::int32_t fixing_node(const RUNCOM& rc, std::int32_t pile) {
  const std::int32_t ictip = rc.ICTIP(pile);
  const std::int32_t f = ictip < 0 ? -ictip : rc.NEL(pile) + 1;
  return f < 2 ? 2 : f;
}

// The stress of the section c under axial force N and bending moments M1, M2: |M| / W + |N / A|, negative
// when N / A is.
double section_stress(const TerlanContext& ctx, std::int32_t c, double N, double M1, double M2) {
  const SECTAB& sec = *ctx.sectab;
  const double axial = N / sec.SECT(c, seccol::kArea);
  const double s = std::sqrt(M1 * M1 + M2 * M2) / sec.SECT(c, seccol::kSectionModulus) + std::abs(axial);
  return ctx.rc().ZERO > axial ? -s : s;
}

// The stress at node n: that of the upper end of the element below (J) when its magnitude exceeds that of
// the lower end of the element above (K), else K. The head has no K and the tip no J (0.0 each).
double node_stress(const TerlanContext& ctx, const PILREC& rec, std::int32_t nel, std::int32_t n) {
  double K = 0.0, J = 0.0;
  if (n > 1) {
    K = section_stress(ctx, rec.ICRSEL(n - 1), rec.ELFRES(endforce::kAxialSecond, n - 1),
                       rec.ELFRES(endforce::kMoment1Second, n - 1), rec.ELFRES(endforce::kMoment2Second, n - 1));
  }
  if (n <= nel) {
    J = section_stress(ctx, rec.ICRSEL(n), rec.ELFRES(endforce::kAxialFirst, n), rec.ELFRES(endforce::kMoment1First, n),
                       rec.ELFRES(endforce::kMoment2First, n));
  }
  return std::abs(J) > std::abs(K) ? J : K;
}

// The global components of a pile-axis triple: TRMATT of the pile times (l1, l2, l3).
void to_global(const PILGEO& geo, std::int32_t pile, double l1, double l2, double l3, double (&g)[3]) {
  for (std::int32_t k = 1; k <= 3; ++k) {
    g[k - 1] = geo.TRMATT(3 * (k - 1) + 1, pile) * l1 + geo.TRMATT(3 * (k - 1) + 2, pile) * l2 +
               geo.TRMATT(3 * (k - 1) + 3, pile) * l3;
  }
}

void head_stiffness_print(TerlanContext& ctx, Printer& out) {
  const RUNCOM& rc = ctx.rc();
  const HEADVL& h = *ctx.headvl;
  out.title_lines();
  out.lis("(//' PILE HEAD GLOBAL STIFFNESS MATRICES AND LOAD ','CORRECTION VECTORS'/1X,A//15X,'K-X',8X,'K-Y',8X,"
          "'K-Z',8X,'K-XX',7X,'K-YY',7X,'K-ZZ',11X,'LOAD CORR'/)",
          std::string(63, '*'));
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    double values[42];
    for (std::int32_t k = 1; k <= 6; ++k) {
      for (std::int32_t c = 1; c <= 6; ++c) values[7 * (k - 1) + c - 1] = h.HSTIFF(j, k, c);
      values[7 * (k - 1) + 6] = h.HLCORR(j, k);
    }
    out.lis("(/'  PILE:',I3,1X,1P,6E11.3,E17.3/(11X,6E11.3,E17.3))", j, std::span<const double>(values));
  }
}

void displacement_table(TerlanContext& ctx, Printer& out, std::int32_t tens) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const PILREC& rec = *ctx.pilrec;
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    const std::int32_t nel = rc.NEL(j);
    if (nel == 0) continue;
    read_old_pile_record(ctx, out.routine(), j, kDisplacementPass);
    out.title_lines();
    out.lis("(//' CONDITIONS ALONG PILE',I4,'   AFTER LOAD INCREMENT',I4,4X,'RESULTING DISPLACEMENTS AND MOMENTS'//"
            "' ND LR CR PY   Z-GLB        PILE ','DISPLACEMENTS GLOBAL',8X,'SOIL DISPLACEMENTS GLOBAL',7X,"
            "'MOMENTS BELOW NODE     AXIAL'/29X,'X',10X,'Y',10X,'Z',10X,'X',10X,'Y',10X,'Z',8X,"
            "'XX-LOCAL   YY-LOCAL    FORCE'/)",
            j, rc.NINC);
    if (rc.MISC(7) == 2) out.lis("(55X,'** LOCAL ROTATIONS XX-YY-ZZ **')");
    const std::int32_t tip = nel + 1;
    const std::int32_t f = fixing_node(rc, j);
    std::int32_t printed = 0;
    for (std::int32_t n = 1; n <= tip; ++n) {
      if (!pile_node_listed(tens, nel, n)) continue;
      double pile[3], soil[3];
      to_global(geo, j, rec.NDSRES(1, n), rec.NDSRES(2, n), rec.NDSRES(3, n), pile);
      if (rc.MISC(7) == 2) {
        for (std::int32_t k = 1; k <= 3; ++k) soil[k - 1] = rec.NDSRES(3 + k, n);
      } else {
        to_global(geo, j, rec.SDRES(1, n), rec.SDRES(2, n), rec.SDRES(3, n), soil);
      }
      double m1 = 0.0, m2 = 0.0, axial = 0.0;
      if (n == tip) {
        m1 = rec.ELFRES(endforce::kMoment1Second, n - 1);
        m2 = rec.ELFRES(endforce::kMoment2Second, n - 1);
        axial = rec.ELFRES(endforce::kAxialSecond, n - 1);
      } else if (n >= f) {
        m1 = rec.ELFRES(endforce::kMoment1Second, n - 1);
        m2 = rec.ELFRES(endforce::kMoment2Second, n - 1);
        axial = rec.ELFRES(endforce::kAxialFirst, n);
      } else {
        m1 = rec.ELFRES(endforce::kMoment1First, n);
        m2 = rec.ELFRES(endforce::kMoment2First, n);
        axial = rec.ELFRES(endforce::kAxialFirst, n);
      }
      const std::int32_t section = n == tip ? rec.ICRSEL(n - 1) : rec.ICRSEL(n);
      out.lis("(4I3,1P,G11.3,1P,6E11.3,1X,3E11.3)", n, rec.LAYNOD(n), section, rec.IDIANO(n), geo.ZNOD(n, j),
              pile[0], pile[1], pile[2], soil[0], soil[1], soil[2], m1, m2, axial);
      if (++printed % 5 == 0) out.empty_line();
    }
  }
  rewind_pile_file(ctx, ctx.rc().NFOLD);
}

// The shear and stress table of every pile with elements (tens digit) and the collection of the summary
// values (hundreds digit), in one pass over the pile records.
void stress_table(TerlanContext& ctx, Printer& out, const Digits& d, SummaryTable& sum) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const PILREC& rec = *ctx.pilrec;
  const bool collect = d.hundreds != 0;
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    const std::int32_t nel = rc.NEL(j);
    if (nel == 0) continue;
    read_old_pile_record(ctx, out.routine(), j, kStressPass);
    const std::int32_t tip = nel + 1;
    if (collect) {
      for (std::int32_t v = 1; v <= 11; ++v) sum(v, j) = 0.0;
      sum(1, j) = rec.ELFRES(endforce::kAxialFirst, 1);
      const double shear1 = rec.ELFRES(endforce::kShear1First, 1), shear2 = rec.ELFRES(endforce::kShear2First, 1);
      const double moment1 = rec.ELFRES(endforce::kMoment1First, 1), moment2 = rec.ELFRES(endforce::kMoment2First, 1);
      sum(2, j) = std::sqrt(shear1 * shear1 + shear2 * shear2);
      sum(3, j) = std::sqrt(moment1 * moment1 + moment2 * moment2);
      sum(4, j) = rec.ELFRES(endforce::kTorsionFirst, 1);
      sum(7, j) = geo.ZNOD(1, j);
      sum(8, j) = rec.NDSRES(3, 1);
      sum(9, j) = std::sqrt(rec.NDSRES(1, 1) * rec.NDSRES(1, 1) + rec.NDSRES(2, 1) * rec.NDSRES(2, 1));
      sum(10, j) = std::sqrt(rec.NDSRES(4, 1) * rec.NDSRES(4, 1) + rec.NDSRES(5, 1) * rec.NDSRES(5, 1));
      sum(11, j) = rec.NDSRES(6, 1);
    }
    if (d.tens != 0) {
      out.title_lines();
      out.lis("(//' CONDITIONS ALONG PILE',I4,'   AFTER LOAD INCREMENT',I4,4X,'RESULTING SHEAR AND STRESSES'//"
              "' NODE LAY  Z-GLB       ','SHEAR BELOW NODE      MAX      CONTACT STRESSES BETWEEN PILE ',"
              "'AND SOIL     LAST SECANT STIFFNESSES'/22X,'X-LOCAL    ',"
              "'Y-LOCAL    STRESS     X-LOCAL   Y-LOCAL    AXIAL    TORSION','    MAX DSP   MIN DSP    AXIAL'/)",
              j, rc.NINC);
      if (rc.MISC(7) == 2) out.lis("(49X,'*** TORSIONAL TORSIONAL ***'/49X,'*** ROTATION','  MOMENT    ***')");
    }
    const std::int32_t f = fixing_node(rc, j);
    // The running values of the second maximum: the smallest magnitude while the stress falls from the head
    // (0 once it has stopped falling) and the largest magnitude met since.
    double falling = 0.0, largest = 0.0;
    std::int32_t printed = 0;
    for (std::int32_t n = 1; n <= tip; ++n) {
      const double stress = node_stress(ctx, rec, nel, n);
      if (collect) {
        const double v = std::abs(stress);
        if (n == 1) {
          sum(5, j) = stress;
          falling = v;
        } else if (v < falling) {
          falling = v;
          if (n == tip) {
            sum(6, j) = stress;
            sum(7, j) = geo.ZNOD(n, j);
          }
        } else {
          falling = 0.0;
          if (v > largest) {
            largest = v;
            sum(6, j) = stress;
            sum(7, j) = geo.ZNOD(n, j);
          }
        }
      }
      if (!pile_node_listed(d.tens, nel, n)) continue;
      const double shear1 = n >= f ? rec.ELFRES(endforce::kShear1Second, n - 1) : rec.ELFRES(endforce::kShear1First, n);
      const double shear2 = n >= f ? rec.ELFRES(endforce::kShear2Second, n - 1) : rec.ELFRES(endforce::kShear2First, n);
      const double dia = n == tip ? rec.DIAEL(n - 1) : rec.DIAEL(n);
      double contact1 = rec.SOLRES(1, n) / dia;
      double contact2 = rec.SOLRES(2, n) / dia;
      if (rc.MISC(7) == 2) {
        contact1 = rec.NDSRES(6, n);
        contact2 = n == tip ? rec.ELFRES(endforce::kTorsionSecond, n - 1) : rec.ELFRES(endforce::kTorsionFirst, n);
      }
      const double axial_contact = rec.SOLRES(3, n) / dia / rc.PI;
      double axial_spring = rec.KAXL(n);
      if (n == tip) axial_spring = rc.ICTIP(j) == 1 ? 0.0 : rec.TIPSPR(2);
      out.lis("(2I4,1P,G11.3,1P,3E11.3,1X,4E10.2,1X,3E10.2)", n, rec.LAYNOD(n), geo.ZNOD(n, j), shear1, shear2,
              stress, contact1, contact2, axial_contact, rec.SOLRES(4, n), rec.KLAT1(n), rec.KLAT2(n), axial_spring);
      if (++printed % 5 == 0) out.empty_line();
    }
  }
  rewind_pile_file(ctx, ctx.rc().NFOLD);
}

void summary_and_maxima(TerlanContext& ctx, Printer& out, const SummaryTable& sum) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  const HEADVL& h = *ctx.headvl;
  out.title_lines();
  const std::string rule(25, '=');
  out.lis("(/1X,A/' SUMMARY OF PILE SOLUTIONS'/1X,A///' PILE CON      LOCAL PILE HEAD FORCES AND MOMENTS',8X,"
          "'HEAD     2.MAX     AT     LOCAL PILE HEAD DISPLACEMENTS',' AND ROTATIONS'/14X,"
          "'AXL-FRC   LAT-FRC   LAT-MOM   AXL-MOM','     STRESS    STRESS  Z-LEVEL      AXL-DSP   LAT-DSP',"
          "'   LAT-ROT   AXL-ROT'/)",
          rule, rule);

  // The maxima keep their start values, pile 0 and level 0.0 when no pile has elements.
  double stress = -kMaximumStart, stress_level = 0.0;
  double compression = -kMaximumStart, compression_dsp = 0.0;
  double tension = kMaximumStart, tension_dsp = 0.0;
  double displacement = -kMaximumStart;
  std::int32_t stress_pile = 0, compression_pile = 0, tension_pile = 0, displacement_pile = 0;
  double signed_stress = stress;
  for (std::int32_t j = 1; j <= rc.NPH; ++j) {
    if (rc.NEL(j) == 0) continue;
    out.lis("(/2I4,3X,1P,4E10.2,2X,2E10.2,0P,F10.2,2X,1P,4E10.2)", j, rc.IFIX(j), sum(1, j), sum(2, j), sum(3, j),
            sum(4, j), sum(5, j), sum(6, j), sum(7, j), sum(8, j), sum(9, j), sum(10, j), sum(11, j));
    if (std::abs(sum(5, j)) > stress) {
      stress = std::abs(sum(5, j));
      signed_stress = sum(5, j);
      stress_pile = j;
      stress_level = geo.ZNOD(1, j);
    }
    if (std::abs(sum(6, j)) > stress) {
      stress = std::abs(sum(6, j));
      signed_stress = sum(6, j);
      stress_pile = j;
      stress_level = sum(7, j);
    }
    if (sum(1, j) > compression) {
      compression = sum(1, j);
      compression_pile = j;
      compression_dsp = sum(8, j);
    }
    if (sum(1, j) < tension) {
      tension = sum(1, j);
      tension_pile = j;
      tension_dsp = sum(8, j);
    }
    const double translation =
        std::sqrt(h.DSPRES(j, 1) * h.DSPRES(j, 1) + h.DSPRES(j, 2) * h.DSPRES(j, 2) + h.DSPRES(j, 3) * h.DSPRES(j, 3));
    if (translation > displacement) {
      displacement = translation;
      displacement_pile = j;
    }
  }
  out.log("(/' Maximum pile stresses =   ',1P,E11.3,0P,' for pile',3X,I3.3,' at z-level =',F8.2)", signed_stress,
          stress_pile, stress_level);
  out.log("(/' Maximum pile compression =',1P,E11.3,0P,' for pile',3X,I3.3,' DSP.AXL =',1P,E13.3)", compression,
          compression_pile, compression_dsp);
  out.log("(/' Maximum pile tension =    ',1P,E11.3,0P,' for pile',3X,I3.3,' DSP.AXL =',1P,E13.3)", tension,
          tension_pile, tension_dsp);
  out.log("(/' Maximum resulting displ = ',1P,E11.3,0P,' for pile',3X,I3.3)", displacement, displacement_pile);
}

}  // namespace

bool pile_node_listed(std::int32_t tens, std::int32_t NEL, std::int32_t n) {
  if (tens == 0 || n < 1 || n > NEL + 1) return false;
  if (tens == 1) return true;
  // Nodes 1..15 and NEL-4..NEL+1: a short pile shows each node once, and never a node beyond its tip.
  return n <= 15 || n >= NEL - 4;
}

namespace {

// The results routine of both routes: its steps in their order, every report under the routine's name.
void results_routine(TerlanContext& ctx, std::string_view routine, bool pile_nodes) {
  const RUNCOM& rc = ctx.rc();
  const Digits d = digits_of(rc.IPRT3);
  Printer out(ctx, routine);
  if (d.units != 0) head_stiffness_print(ctx, out);
  write_back_displacements(ctx, pile_nodes);
  write_interface_output(ctx, routine);
  if (d.tens != 0) displacement_table(ctx, out, d.tens);
  if (d.tens != 0 || d.hundreds != 0) {
    SummaryTable sum{"PRT6 SUMMARY"};
    stress_table(ctx, out, d, sum);
    if (d.hundreds != 0) summary_and_maxima(ctx, out, sum);
  }
}

}  // namespace

void PRT6(TerlanContext& ctx) { results_routine(ctx, "PRT6", false); }

void PRT6_KDMR(TerlanContext& ctx) { results_routine(ctx, "PRT6_KDMR", true); }

}  // namespace terlan
