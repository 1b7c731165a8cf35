// What the MD-file benchmarks share: MD-file 1 of a started library opened by MAOP02 under a path, and
// the new raw file the baseline writes.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "platform/fixed_text.hpp"

namespace bench {

// MAOP02 of MD-file 1 under `path` (blank-padded to 260 characters) with status word `status`, block-size
// option `nws` and unit `unit`; whether it left IERR 0.
inline bool open_md_file(feldok::FileSystemContext& fs, const std::string& path, const char* status, std::int64_t nws,
                         std::int64_t unit) {
  std::vector<char> n(260, ' ');
  std::copy(path.begin(), path.end(), n.begin());
  std::array<char, 8> st{};
  platform::assign_text(st, status);
  feldok::MAOP02(fs, 1, nws, unit, n, st);
  return fs.IERR == 0;
}

// The raw file `path` made anew (one found there removed first), open for reading and writing; -1 when it
// cannot be made.
inline int new_raw_file(const std::string& path) {
  std::filesystem::remove(path);
  return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
}

}  // namespace bench
