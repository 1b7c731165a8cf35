// Process entry of BURMET. The frame carries the program's road; main only hands it argv.
#include "burmet/control.hpp"
#include "frame/frame_context.hpp"
#include "frame/run_frame.hpp"
#include "gencommon/genapp.hpp"

int main(int argc, char** argv) {
  return frame::run_program(argc, argv, "BURMET", burmet::PROGID, [](frame::FrameContext& fc) {
    gencommon::GENAPP(fc, burmet::PROGID, [](frame::FrameContext& f) { burmet::CONTRL(f); });
  });
}
