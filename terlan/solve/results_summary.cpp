#include "terlan/solve/results_summary.hpp"

#include <array>
#include <cstdint>
#include <string_view>

#include "frame/frame_context.hpp"
#include "platform/one_based.hpp"
#include "terlan/model/head_values.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"

namespace terlan {
namespace {

using HeadTable = platform::OneBased<double, 100, 6>;

constexpr std::string_view kDisplacementColumns =
    "(/' PILE CON',5X,'X',9X,'Y',9X,'Z',13X,'X-DSP',7X,'Y-DSP',7X,'Z-DSP',6X,'XX-ROT',6X,'YY-ROT',6X,"
    "'ZZ-ROT'/)";
constexpr std::string_view kForceColumns =
    "(/' PILE CON',5X,'X',9X,'Y',9X,'Z',13X,'X-FRC',7X,'Y-FRC',7X,'Z-FRC',6X,'XX-MOM',6X,'YY-MOM',6X,"
    "'ZZ-MOM'/)";

constexpr std::string_view kRoutine = "PRTSUM";

// Every line of the summary is checked: a line the listing refuses ends the run with its status, so that
// no run ends in success after a lost line.
template <class... A>
void line(TerlanContext& ctx, std::string_view layout, const A&... a) {
  checked_write(ctx, kRoutine, ctx.rc().nftab.NF14, layout, a...);
}

// One line per pile: its number, the pile it is fixed to, the head-node coordinates and the six values;
// a blank line after every fifth pile.
void pile_lines(TerlanContext& ctx, const HeadTable& values) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    line(ctx, "(2I4,1P,3G11.4,3X,1P,6E12.4)", i, rc.IFIX(i), geo.XNOD(1, i), geo.YNOD(1, i),
         geo.ZNOD(1, i), values(i, 1), values(i, 2), values(i, 3), values(i, 4), values(i, 5), values(i, 6));
    if (i % 5 == 0) line(ctx, "(' ')");
  }
}

// The resultant of the head forces about the origin, over every pile that is not its own group head.
void resultant(TerlanContext& ctx, const HeadTable& f) {
  const RUNCOM& rc = ctx.rc();
  const PILGEO& geo = *ctx.pilgeo;
  std::array<double, 6> r{};
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.IFIX(i) == i) continue;
    const double x = geo.XNOD(1, i), y = geo.YNOD(1, i), z = geo.ZNOD(1, i);
    r[0] += f(i, 1);
    r[1] += f(i, 2);
    r[2] += f(i, 3);
    r[3] += f(i, 4) - f(i, 2) * z + f(i, 3) * y;
    r[4] += f(i, 5) + f(i, 1) * z - f(i, 3) * x;
    r[5] += f(i, 6) - f(i, 1) * y + f(i, 2) * x;
  }
  line(ctx,
       "(/37X,'SUM OF FORCES AND MOMENTS WITH RESPECT TO ORIGIN. ','DUMMY PILES NOT INCLUDED'//"
       "38X,1P,6E12.4)",
       r);
}

void table(TerlanContext& ctx, std::string_view heading, std::string_view columns, const HeadTable& values) {
  line(ctx, heading);
  line(ctx, columns);
  pile_lines(ctx, values);
}

}  // namespace

void PRTSUM(TerlanContext& ctx) {
  const RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;

  if (rc.ICONV != 0) {
    line(ctx, "(//' MAX ITERATIONS REACHED',I7,' NODES OUTSIDE CRITERION')", rc.ICONV);
  } else {
    line(ctx, "(//' CONV CRIT SATISFIED AFTER',I6,' ITERATIONS')", rc.IT);
  }
  if (rc.MISC(1) == 1) line(ctx, "(/' LAST EQUATION SOLUTION ERROR =',1P,E12.3)", rc.EQERR);

  const std::int32_t code = rc.IPRT2;
  if (code % 10 != 0) {
    table(ctx, "(//' PILE HEAD GLOBAL RESULTING DISPLACEMENTS'/1X,40('*'))", kDisplacementColumns, hv.DSPRES);
  }
  if (code / 10 % 10 != 0) {
    table(ctx, "(//' PILE HEAD GLOBAL RESULTING FORCES'/1X,33('*'))", kForceColumns, hv.FRCRES);
    resultant(ctx, hv.FRCRES);
  }
  if (code / 100 % 10 != 0) {
    table(ctx, "(//' PILE HEAD GLOBAL INCREMENTAL DISPLACEMENTS'/1X,42('*'))", kDisplacementColumns, hv.DSPINC);
  }
  if (code / 1000 != 0) {
    table(ctx, "(//' PILE HEAD GLOBAL INCREMENTAL FORCES'/1X,35('*'))", kForceColumns, hv.FRCINC);
    resultant(ctx, hv.FRCINC);
  }
}

}  // namespace terlan
