#include "terlan/model/run_trace.hpp"

#include "platform/program_end.hpp"

namespace terlan {

void RUNTRC(TerlanContext&, std::int32_t, std::int32_t, std::int32_t, std::string_view) {}
void end_run(TerlanContext& ctx, std::int32_t) { throw platform::ProgramEnd(ctx.rc().IERR); }
void PRTPAR(TerlanContext&) {}
void PAGEHD(TerlanContext&) {}

}  // namespace terlan
