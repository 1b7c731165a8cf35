// Fuzz harness: the fuzzer's bytes as the argument file of a TERLAN run ("TERLAN /ARGFILE=ARGS.TXT"),
// with the bundled example's TERLAN.INP beside it, so that whatever the file sets is carried through the
// whole road, not only through the command-line reader.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

namespace {

// The example's bytes, put into the harness by the build (fuzz/CMakeLists.txt).
constexpr unsigned char kExampleInput[] = {
#include "example_terlan_inp.inc"
};

std::string example_input() { return std::string(std::begin(kExampleInput), std::end(kExampleInput)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The example file is read once: it is the same for every input.
  static const fuzzrun::RunFiles files{"ARGS.TXT", {{"TERLAN.INP", example_input()}}};
  static const std::vector<std::string> argv{"TERLAN", "/ARGFILE=ARGS.TXT"};
  fuzzrun::run_in_fresh_directory(data, size, files, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
  return 0;
}
