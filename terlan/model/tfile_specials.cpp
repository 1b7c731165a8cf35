#include "terlan/model/tfile_specials.hpp"

namespace terlan {

void TINFO1(TerlanContext& ctx) { ctx.rc().IERR = 0; }

void STFRCDIS(TerlanContext& ctx, std::int32_t& pile, std::int32_t& NEL) {
  (void)pile;
  (void)NEL;
  ctx.rc().IERR = 0;
}

}  // namespace terlan
