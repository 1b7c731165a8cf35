#include "feldok/files/md_files.hpp"

namespace feldok {

void MACL02(FileSystemContext& fs, std::int64_t IFIL) {
  const std::int64_t ifil = IFIL % (std::int64_t{1} << 30);
  // Before the system start there is no MD-file, no buffer pool and no CD storage: nothing to write back
  // or close, and the error flag stays as it was.
  if (!fs.started) return;
  (void)ifil;
}

}  // namespace feldok
