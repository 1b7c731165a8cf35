// Fuzz harness: the fuzzer's bytes as WODRIX.INP, one whole WODRIX run on them.
#include <cstddef>
#include <cstdint>

#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "gencommon/genapp.hpp"
#include "wodrix/run_control.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"WODRIX.INP", {}}, {"WODRIX", "/RUN-MODE=BATCH"}, "WODRIX",
                                  wodrix::PROGID, [](frame::FrameContext& fc) {
                                    // The run control goes to GENAPP as a callback and works on
                                    // the context it is handed there, so neither lambda captures
                                    // anything.
                                    gencommon::GENAPP(fc, wodrix::PROGID,
                                                   [](frame::FrameContext& run) { wodrix::CONTRL_WDRX(run); });
                                  });
  // libFuzzer takes 0 as an input it may keep in the corpus, whatever its size.
  return 0;
}
