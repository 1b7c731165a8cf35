#include "terlan/model/run_control.hpp"

#include "platform/fixed_text.hpp"
#include "platform/program_end.hpp"

namespace terlan {

void PROGID(std::span<char> name, std::span<char> title, std::span<char> version, std::span<char> update,
            std::span<char> notes, std::span<char> release) {
  platform::assign_text(name, "TERLAN");
  platform::assign_text(title, "Structure/Pile/Soil Interaction Analysis");
  platform::assign_text(version, "V6.4-04");
  platform::blank_text(update);
  platform::blank_text(notes);
  platform::assign_text(release, "27-APR-2011");
}

void TERLA1(TerlanContext&) {}
void AppMain(frame::FrameContext&) {}
void error_end(TerlanContext& ctx, std::int32_t status, std::int32_t) {
  ctx.rc().IERR = status != 0 ? status : 1;
  throw platform::ProgramEnd(ctx.rc().IERR);
}
bool restart_store_allowed(TerlanContext&) { return false; }

}  // namespace terlan
