// Fuzz harness: the fuzzer's bytes as the argument file of a TERLAN run ("TERLAN /ARGFILE=ARGS.TXT"),
// with the bundled example's TERLAN.INP beside it, so that whatever the file sets is carried through the
// whole road, not only through the command-line reader.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_run.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/solve/analysis_run.hpp"

namespace {

std::string example_input() {
  std::ifstream in(EXAMPLE_TERLAN_INP, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The example file is read once: it is the same for every input.
  static const fuzzrun::RunFiles files{"ARGS.TXT", {{"TERLAN.INP", example_input()}}};
  static const std::vector<std::string> argv{"TERLAN", "/ARGFILE=ARGS.TXT"};
  fuzzrun::run_in_fresh_directory(data, size, files, argv, "TERLAN", terlan::PROGID, terlan::AppMain);
  return 0;
}
