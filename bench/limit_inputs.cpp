// Writes the inputs at the limits (bench/limit_inputs.hpp) into a directory:
//   limit_inputs DIR           ->   DIR/BURMET.INP, DIR/WODRIX.INP (the whole-program benchmark's inputs)
//   limit_inputs --chain DIR   ->   DIR/BURMET.INP, DIR/WODRIX.INP with one load vector, DIR/TERLAN.INP
//                                   (the chain benchmark's inputs)
// The benchmarks build the same texts themselves; this program is for runs by hand (strace -c, a
// profiler) on exactly those inputs.
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/limit_inputs.hpp"

int main(int argc, char** argv) {
  const bool chain = argc == 3 && std::string(argv[1]) == "--chain";
  if (argc != 2 && !chain) {
    std::fprintf(stderr, "usage: %s [--chain] DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[argc - 1];
  std::vector<std::pair<std::string, std::string>> files = {
      {"BURMET.INP", benchinput::burmet_limit_input()},
      {"WODRIX.INP", chain ? benchinput::wodrix_limit_input(1) : benchinput::wodrix_limit_input()}};
  if (chain) files.emplace_back("TERLAN.INP", benchinput::terlan_limit_input());
  for (const auto& [name, text] : files) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::fprintf(stderr, "%s: cannot write %s/%s\n", argv[0], dir.c_str(), name.c_str());
      return 1;
    }
  }
  return 0;
}
