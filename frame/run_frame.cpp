#include "frame/run_frame.hpp"

#include <memory>

#include "frame/frame_context.hpp"
#include "platform/program_end.hpp"

namespace frame {

void APPREG(FrameContext&, IdentRoutine, BodyRoutine) {}
std::string build_command_text(std::string_view program_name, std::span<const std::string>) {
  return "/NOHEADER /NAME=" + std::string(program_name);
}
void PRGINI(FrameContext&, std::string_view, std::string_view, std::string_view, std::string_view,
            std::string_view, std::string_view, std::string_view, std::int32_t& run_flag) {
  run_flag = kLogicalTrue;
}
void PRGEND(FrameContext&, std::string_view) {}
void OPNMLG(FrameContext&, std::string_view, std::int32_t) {}
void OPNINP(FrameContext&, std::string_view, std::int32_t) {}
void PGEXIT(FrameContext& fc, std::int32_t code) {
  fc.io.close_all();
  throw platform::ProgramEnd(code);
}
void DOEXIT(std::int32_t code) { throw platform::ProgramEnd(code); }
void set_run_outcome(FrameContext& fc, std::int32_t code) { fc.run.outcome = code; }
int run_program(int, char**, std::string_view, IdentRoutine, BodyRoutine, bool previous_instance) {
  if (previous_instance) return 1;
  return 0;
}

}  // namespace frame
