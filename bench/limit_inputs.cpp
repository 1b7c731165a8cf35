// Writes the generators' inputs at their limits (bench/limit_inputs.hpp) into a directory:
//   limit_inputs DIR   ->   DIR/BURMET.INP, DIR/WODRIX.INP
// The whole-program benchmark builds the same texts itself; this program is for runs by hand (strace -c,
// a profiler) on exactly those inputs.
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/limit_inputs.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"BURMET.INP", benchinput::burmet_limit_input()},
                                   {"WODRIX.INP", benchinput::wodrix_limit_input()}}) {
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
