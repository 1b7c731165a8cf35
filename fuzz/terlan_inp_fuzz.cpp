// Fuzz harness: the fuzzer's bytes as TERLAN.INP, one whole TERLAN run on them.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_run.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::run_in_fresh_directory(data, size, {"TERLAN.INP", {}}, {"TERLAN", "/RUN-MODE=BATCH"}, "TERLAN",
                                  terlan::PROGID, terlan::AppMain);
  return 0;
}
