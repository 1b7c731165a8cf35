// Fuzz harness for GREC73 and GREC73_R on a JXT file (the fuzzer's bytes); see feldok_grec_run.hpp.
#include <cstddef>
#include <cstdint>

#include "fuzz/feldok_grec_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return grecfuzz::run(data, size, true);
}
