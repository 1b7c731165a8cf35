/*
 * Turns the input tables into the section rows and pile geometry that the sketch and the pile data
 * file later read. Section rows come first, then one pass builds the piles, by copy, as a single
 * head node or from segments, and a second pass checks tip and fixed-to codes. All results pass
 * through the shared PILCTL area. IERR is set to 1 on failure but not cleared on entry, so it must
 * be zero before the call.
 */
#include "wodrix/pile_build.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "frame/frame_context.hpp"
#include "wodrix/constants.hpp"

namespace wodrix {
namespace {

// Each stiffness has two sources: a given value above EPS wins, otherwise it follows from the
// pipe's diameter, wall and material. Area and section modulus are derived back from a given axial
// or bending stiffness so that they match it.
void section_rows(PILCTL& pc) {
  using namespace seccol;
  for (std::int32_t i = 1; i <= pc.NUMCRS; ++i) {
    const std::int32_t m = pc.SECMAT(i);
    const double d = pc.SECINP(secinp::kDiameter, i);
    const double t = pc.SECINP(secinp::kThickness, i);
    const double e = pc.EMOD(m);
    const double g = pc.GMOD(m);
    pc.SECROW(kDiameter, i) = d;
    pc.SECROW(kThickness, i) = t;
    pc.SECROW(kFluidWeight, i) = pc.SECINP(secinp::kFluidWeight, i);
    pc.SECROW(kZero, i) = 0.0;
    // Exact ring area: with d = 1.0 and t = 0.1 this is PI * 0.09 = 0.283, the same as PI / 4 *
    // (1.0 - 0.64).
    const double a = pc.PI * (d - t) * t;
    const double inner = d - 2.0 * t;
    const double moment = pc.PI / 64.0 * (d * d * d * d - inner * inner * inner * inner);
    const double polar = 2.0 * moment;
    const double ea = pc.SECINP(secinp::kAxial, i);
    if (ea > pc.EPS) {
      pc.SECROW(kAxial, i) = ea;
      pc.SECROW(kArea, i) = ea / e;
    } else {
      pc.SECROW(kAxial, i) = e * a;
      pc.SECROW(kArea, i) = a;
    }
    const double ei = pc.SECINP(secinp::kBending, i);
    if (ei > pc.EPS) {
      pc.SECROW(kBending, i) = ei;
      pc.SECROW(kSectionModulus, i) = (ei / e) * 2.0 / d;
    } else {
      pc.SECROW(kSectionModulus, i) = 2.0 * moment / d;
      pc.SECROW(kBending, i) = e * moment;
    }
    pc.SECROW(kYield, i) = pc.SIGYLD(m);
    pc.SECROW(kEmod, i) = e;
    pc.SECROW(kGmod, i) = g;
    // Shear starts from the wall area a, not from the area stored in the row, so a given axial
    // stiffness leaves it unchanged.
    pc.SECROW(kShear, i) = g * a;
    pc.SECROW(kTorsion, i) = g * polar;
    pc.SECROW(kEpsTmp, i) = pc.EPSTMP(m);
    pc.SECROW(kWallWeight, i) = pc.GAMMAT(m);
    // The given torsional and shear stiffnesses replace the computed ones last.
    if (pc.SECINP(secinp::kTorsion, i) > pc.EPS) pc.SECROW(kTorsion, i) = pc.SECINP(secinp::kTorsion, i);
    if (pc.SECINP(secinp::kShear, i) > pc.EPS) pc.SECROW(kShear, i) = pc.SECINP(secinp::kShear, i);
  }
}

// The source pile s must already be built, since its count, nodes and sections are copied as they
// stand. With NSYM = 0 the PHEAD values act as a shift: a source node at x = 2 with PHEAD 5 lands
// at x = 7. The mirrored cases do not use PHEAD.
void generated_pile(PILCTL& pc, std::int32_t p) {
  const std::int32_t s = pc.NGEN(p);
  pc.NEL(p) = pc.NEL(s);
  for (std::int32_t j = 1; j <= pc.NEL(s) + 1; ++j) {
    double x = pc.XNODE(j, s);
    double y = pc.YNODE(j, s);
    switch (pc.NSYM(p)) {
      case 0:
        x += pc.PHEAD(1, p);
        y += pc.PHEAD(2, p);
        break;
      case 1:
        y = -y;
        break;
      default:
        x = -x;
        break;
    }
    pc.XNODE(j, p) = x;
    pc.YNODE(j, p) = y;
    pc.ZNODE(j, p) = pc.ZNODE(j, s);
  }
  for (std::int32_t e = 1; e <= pc.NEL(s); ++e) pc.ISECEL(e, p) = pc.ISECEL(e, s);
}

// Returns false after a reported error that stops the build.
bool segment_pile(WodrixContext& wc, std::int32_t p) {
  PILCTL& pc = wc.pc;
  std::int32_t total = 0;
  for (std::int32_t k = 1; k <= pc.NSEGP(p); ++k) total += pc.SEGNEL(pc.SEGLST(k, p));
  // The element total is checked before any element is stored, so that a pile of more than 100 elements
  // cannot run past the node and element arrays; the build stops as for a length error.
  if (total > kMaxElm) {
    wc.fc.io.write(pc.NFMSG, "(/,' **** SR/BUILD : PILE ELEMENT NUMBER ERROR  NP,NEL,MAX=',3I5)", p, total,
                   kMaxElm);
    pc.IERR = 1;
    return false;
  }
  std::array<double, kMaxNod> run{};  // running length at node j, node 1 at the head
  std::int32_t nel = 0;
  double s = 0.0;
  for (std::int32_t k = 1; k <= pc.NSEGP(p); ++k) {
    const std::int32_t u = pc.SEGLST(k, p);
    const std::int32_t ne = pc.SEGNEL(u);
    const std::int32_t f = pc.SEGSEC(1, u);
    const std::int32_t l = pc.SEGSEC(2, u);
    const double d = pc.SEGLEN(u) / static_cast<double>(ne);
    for (std::int32_t e = 1; e <= ne; ++e) {
      // Sections are interpolated at element midpoints and cut to whole numbers: f = 3, l = 5, ne
      // = 4 gives 3.75, 4.25, 4.75, 5.25, hence sections 3, 4, 4, 5.
      const double pos = static_cast<double>(f) + 0.5 +
                         static_cast<double>(l - f) * (static_cast<double>(e) - 0.5) / static_cast<double>(ne);
      const std::int32_t sec = std::clamp(static_cast<std::int32_t>(pos), std::min(f, l), std::max(f, l));
      ++nel;
      pc.ISECEL(nel, p) = sec;
      s += d;
      run[static_cast<std::size_t>(nel)] = s;
    }
  }
  pc.NEL(p) = nel;
  const double l1 = s;
  const double dx = pc.PTIP(1, p) - pc.PHEAD(1, p);
  const double dy = pc.PTIP(2, p) - pc.PHEAD(2, p);
  const double dz = pc.PTIP(3, p) - pc.PHEAD(3, p);
  const double l2 = std::sqrt(dx * dx + dy * dy + dz * dz);
  // The mismatch is relative to L1; the floor of EPS avoids a zero divisor here when the segments
  // add up to no length.
  const double divisor = std::fabs(l1) < pc.EPS ? pc.EPS : l1;
  if (std::fabs(l2 - l1) / divisor > kLengthTolerance) {
    wc.fc.io.write(pc.NFMSG, "(/,' **** SR/BUILD : PILE LENGTH ERROR  NP,L1,L2=',I5,2F12.4)", p, l1, l2);
    pc.IERR = 1;
    return false;
  }
  // x and y go along the head-tip line by s / L2, z by s / L1: the tip node has exactly the tip's z and
  // x, y scaled by L1 / L2, and the element lengths follow from these nodes.
  for (std::int32_t j = 1; j <= nel + 1; ++j) {
    const double sj = run[static_cast<std::size_t>(j) - 1];
    pc.XNODE(j, p) = pc.PHEAD(1, p) + dx * sj / l2;
    pc.YNODE(j, p) = pc.PHEAD(2, p) + dy * sj / l2;
    pc.ZNODE(j, p) = pc.PHEAD(3, p) + sj * dz / l1;
  }
  return true;
}

}  // namespace

void BUILD_WDRX(WodrixContext& wc) {
  PILCTL& pc = wc.pc;
  section_rows(pc);
  for (std::int32_t p = 1; p <= pc.NUMPIL; ++p) {
    if (pc.NGEN(p) != 0) {
      generated_pile(pc, p);
    } else if (pc.NSEGP(p) == 0) {
      pc.NEL(p) = 0;
      pc.XNODE(1, p) = pc.PHEAD(1, p);
      pc.YNODE(1, p) = pc.PHEAD(2, p);
      pc.ZNODE(1, p) = pc.PHEAD(3, p);
    } else if (!segment_pile(wc, p)) {
      return;
    }
  }
  // A separate pass is needed because IFIX may name a later pile, whose NEL is final only now.
  for (std::int32_t p = 1; p <= pc.NUMPIL; ++p) {
    // A negative tip code must stay below the tip node number in size: with NEL = 10, -10 passes
    // and -11 fails. The 64-bit negation cannot overflow, even for the lowest int32.
    if (pc.ICTIP(p) < 0 && -static_cast<std::int64_t>(pc.ICTIP(p)) >= pc.NEL(p) + 1) {
      wc.fc.io.write(pc.NFMSG, "(/,' **** SR/BUILD : TIP CODE ERROR  NP,ND,ICTIP=',3I5)", p, pc.NEL(p) + 1,
                     pc.ICTIP(p));
      pc.IERR = 1;
    }
    if (pc.IFIX(p) != 0 && pc.NEL(pc.IFIX(p)) != 0) {
      wc.fc.io.write(pc.NFMSG, "(/,' **** SR/BUILD : PILE ',I3.3,' FIXED TO ',I3.3,' , THIS IS NOT A DUMMY PILE')",
                     p, pc.IFIX(p));
      pc.IERR = 1;
    }
  }
}

}  // namespace wodrix
