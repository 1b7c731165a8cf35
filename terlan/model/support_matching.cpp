#include "terlan/model/support_matching.hpp"

#include <cstdint>

#include "terlan/model/head_values.hpp"

namespace terlan {
namespace {

constexpr std::int32_t kComponents = 6;
constexpr std::int32_t kInteractionNodes = 100;
constexpr std::int32_t kInteractionComponents = 3;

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

}  // namespace

void ZERJAC(TerlanContext& ctx) {
  if (ctx.rc().LVEC > 0) clear_results(ctx);
}

void ZERJAC_KDMR(TerlanContext& ctx) {
  if (ctx.rc().LVEC > 0) clear_results(ctx);
}

}  // namespace terlan
