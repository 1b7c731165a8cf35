// Process entry of WODRIX. The frame carries the program's road; main only hands it argv.
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "gencommon/genapp.hpp"
#include "wodrix/run_control.hpp"

int main(int argc, char** argv) {
  return frame::run_program(argc, argv, "WODRIX", wodrix::PROGID, [](frame::FrameContext& fc) {
    gencommon::GENAPP(fc, wodrix::PROGID, [](frame::FrameContext& run) { wodrix::CONTRL_WDRX(run); });
  });
}
