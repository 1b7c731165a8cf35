// Writes a listing or message log to standard output as the golden listings are compared: through
// filter_run_details, its dates, times and the lines that name the user, the machine and the installation
// masked. scripts/cross-check.sh compares the runs of two processors with it.
//
//   filter_listing FILE
#include <iostream>

#include "tests/support/test_support.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: filter_listing FILE\n";
    return 2;
  }
  std::cout << testsupport::filter_run_details(testsupport::read_file(argv[1]));
  return std::cout.flush() ? 0 : 1;
}
