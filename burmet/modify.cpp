// CurveView modification: local scour, modification values, extension to all slots, sequence check.
#include "burmet/modify.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "burmet/curve_view.hpp"
#include "burmet/solctl.hpp"
#include "frame/frame_context.hpp"

namespace burmet {

namespace {

// Scales the two outermost points of each branch of a curve of `count` points.
void scale_end_points(CurveView& cv, double stress_factor, double displacement_factor) {
  // With 9 points h is 4, so the slots taken are 15, 16, 9 and 8. With 3 points h is 1 and the
  // inner slot of both branches is the origin slot itself.
  const std::int32_t h = cv.count / 2;
  for (const std::int32_t k : {kOriginSlot + h - 1, kOriginSlot + h, kOriginSlot - h + 1, kOriginSlot - h}) {
    cv.p(k) *= stress_factor;
    cv.y(k) *= displacement_factor;
  }
}

// Compression above the origin slot, tension and the origin below it.
void modify_axial(CurveView& cv, double compression, double tension, double displacement, double end_stress,
                  double end_displacement) {
  // Runs over all 23 slots, whatever the count; the slots outside the curve are written anew by
  // extend later.
  for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
    cv.p(k) *= k > kOriginSlot ? compression : tension;
    cv.y(k) *= displacement;
  }
  // Works on top of the branch factors, so an outer point carries the product of both.
  scale_end_points(cv, end_stress, end_displacement);
}

// Fills every slot outside the curve: the end stresses kept, the displacements one length unit further
// per slot.
void extend(CurveView& cv) {
  const std::int32_t h = cv.count / 2;
  const std::int32_t f = kOriginSlot - h;
  // A curve of 23 points has f = 1: it fills the table and its count is right already.
  if (f <= 1) return;
  // With 9 points f is 8 and l is 16: slot 7 lies 1.0 below slot 8 and slot 1 lies 7.0 below it,
  // while slot 23 lies 7.0 above slot 16.
  for (std::int32_t k = f - 1; k >= 1; --k) {
    cv.p(k) = cv.p(f);
    cv.y(k) = cv.y(f) - static_cast<double>(f - k);
  }
  const std::int32_t l = kOriginSlot + h;
  for (std::int32_t k = l + 1; k <= kMaxSlt; ++k) {
    cv.p(k) = cv.p(l);
    cv.y(k) = cv.y(l) + static_cast<double>(k - l);
  }
  cv.count = kMaxSlt;
}

// False after the message when a displacement does not exceed the one before it by EPS.
bool sequence_ok(BurmetContext& ctx, CurveView& cv, std::string_view kind, std::string_view name) {
  const auto& s = ctx.solctl;
  const std::int32_t f = kOriginSlot - cv.count / 2;
  for (std::int32_t k = f + 1; k <= f + cv.count - 1; ++k) {
    // Equal displacements fail too. After extend the count is 23, so the pairs (1,2) to (22,23)
    // are all compared; stresses are not looked at.
    if (cv.y(k) - cv.y(k - 1) < s.EPS) {
      ctx.fc.io.write(s.NFMSG, "(/' **** SR/MODIFY : ',A,' DATA SEQUENCE ERROR'/' NDIA,LAY,N,',A,'(N),',A,'(N-1)=',3I5,2E12.4)",
                      kind, name, name, cv.ND, cv.NL, k, cv.y(k), cv.y(k - 1));
      ctx.solctl.IERR = 1;
      return false;
    }
  }
  return true;
}

}  // namespace

// The order of the p-y steps matters: factors, gap, stress bound, end points, then extension and
// check. An error return leaves the curves of later layers and diameters unmodified.
void MODIFY(BurmetContext& ctx) {
  auto& s = ctx.solctl;
  auto& c = ctx.crvtab;
  for (std::int32_t nd = 1; nd <= s.NUMDIA; ++nd) {
    for (std::int32_t nl = 1; nl <= s.NUMLAY; ++nl) {
      CurveView py = py_curve(c, nl, nd);
      CurveView tz = tz_curve(c, nl, nd);
      CurveView qz = qz_curve(c, nl, nd);
      // Only the stresses go to zero here; the displacements stay, so that the curve can still be
      // extended and pass the sequence check.
      if (s.ZLAY(nl) <= s.ZSURF + s.SCRLOC) {
        for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
          py.p(k) = 0.0;
          tz.p(k) = 0.0;
          qz.p(k) = 0.0;
        }
      } else {
        // The curve's six modification values, read once (MODIFY changes curves only, never the values).
        std::array<double, 6> m{};
        for (std::int32_t k = 1; k <= 6; ++k) m[static_cast<std::size_t>(k - 1)] = s.PYMOD(k, nd, nl);
        auto M = [&m](std::int32_t k) { return m[static_cast<std::size_t>(k - 1)]; };
        for (std::int32_t k = 1; k <= kMaxSlt; ++k) {
          py.p(k) *= M(1);
          py.y(k) *= M(2);
        }
        if (M(3) >= s.EPS) {
          const std::int32_t n = py.count;
          // The gap adds two points: 21 become 23 and fit, 23 would become 25. The test also keeps
          // the shifts below inside slots 1 to 23.
          if (n + 2 > s.MAXSLT) {
            s.IERR = 1;
            ctx.fc.io.write(s.NFMSG, "(/' **** SR/MODIFY : GAP GAVE P-Y MAX POINTS ERROR'/' NDIA,LAY,NUMPNTS,MAX=',4I5)",
                            nd, nl, n + 2, s.MAXSLT);
            return;
          }
          const std::int32_t h = n / 2;
          // Both loops start at the outermost point and move inwards, so each write lands on a
          // slot already copied; the other direction would spread one point over the branch.
          for (std::int32_t k = kOriginSlot - h; k <= kOriginSlot - 1; ++k) {
            py.p(k - 1) = py.p(k);
            py.y(k - 1) = py.y(k) - M(3);
          }
          for (std::int32_t k = kOriginSlot + h; k >= kOriginSlot + 1; --k) {
            py.p(k + 1) = py.p(k);
            py.y(k + 1) = py.y(k) + M(3);
          }
          // The freed slots 11 and 13 bound the gap at zero stress. With a gap of 0.05, a point at
          // 0.02 moves from slot 13 to slot 14 and to 0.07.
          py.p(kOriginSlot - 1) = 0.0;
          py.y(kOriginSlot - 1) = -M(3);
          py.p(kOriginSlot + 1) = 0.0;
          py.y(kOriginSlot + 1) = M(3);
          py.count = n + 2;
        }
        // Values near 0 and near 1 both leave the stresses unbounded. With 0.6 and a largest
        // stress of 200, everything is held within -120 and 120.
        if (M(4) >= s.EPS && M(4) <= 1.0 - s.EPS) {
          double pmax = 0.0;
          for (std::int32_t k = 1; k <= kMaxSlt; ++k) pmax = std::max(pmax, py.p(k));
          const double bound = M(4) * pmax;
          for (std::int32_t k = 1; k <= kMaxSlt; ++k) py.p(k) = std::clamp(py.p(k), -bound, bound);
        }
        // Comes after the bound, so an end factor above 1 can lift the end stresses over it.
        scale_end_points(py, M(5), M(6));
        auto T = [&](std::int32_t k) { return s.TZMOD(k, nd, nl); };
        modify_axial(tz, T(1), T(2), T(3), T(4), T(5));
        auto Q = [&](std::int32_t k) { return s.QZMOD(k, nd, nl); };
        modify_axial(qz, Q(1), Q(2), Q(3), Q(4), Q(5));
      }
      extend(py);
      extend(tz);
      extend(qz);
      // The first kind that fails ends the test, so one message is written at most.
      if (!sequence_ok(ctx, py, "P-Y", "PYDSP") || !sequence_ok(ctx, tz, "T-Z", "TZDSP") ||
          !sequence_ok(ctx, qz, "Q-Z", "QZDSP")) {
        return;
      }
    }
  }
}

}  // namespace burmet
