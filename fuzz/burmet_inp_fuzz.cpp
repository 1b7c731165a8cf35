// Fuzz harness: the fuzzer's bytes as BURMET.INP, one whole BURMET run on them.
#include <cstddef>
#include <cstdint>

#include "burmet/control.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "gencommon/genapp.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The empty braces mean no companion file lies beside BURMET.INP, so the run's only inputs are
  // the fuzzer's bytes and the fixed argument list.
  fuzzrun::run_in_fresh_directory(data, size, {"BURMET.INP", {}}, {"BURMET", "/RUN-MODE=BATCH"}, "BURMET",
                                  burmet::PROGID, [](frame::FrameContext& fc) {
                                    gencommon::GENAPP(fc, burmet::PROGID,
                                                   [](frame::FrameContext& f) { burmet::CONTRL(f); });
                                  });
  // libFuzzer takes 0 as an input it may keep in the corpus; -1 would bar it.
  return 0;
}
