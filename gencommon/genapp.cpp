// Application body of the two generator programs.
#include "gencommon/genapp.hpp"

#include "frame/frame_context.hpp"

namespace gencommon {

void GENAPP(frame::FrameContext& fc, frame::IdentRoutine ident, MainRoutine main_routine) {
  frame::VERSTR id;
  frame::fill_identity(ident, id);
  const platform::FixedText<5> banner_word;
  std::int32_t run_flag = frame::kLogicalFalse;
  frame::PRGINI(fc, id.name, id.title, id.version, id.update, id.notes, id.release, banner_word, run_flag);
  // The main routine reports its error exit through frame::set_run_outcome; the process entry then ends
  // the run with that code instead of 0.
  if (main_routine) main_routine(fc);
  frame::PRGEND(fc, id.name);
}

}  // namespace gencommon
