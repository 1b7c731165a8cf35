// Fuzz harness for the reading of an allocation account from an MD-file's control information: a start
// with CD-array 10 on its two CD files, then MAOP02 with a unit (so that an "ALLOCATE" packet goes to
// ALMD03) and status READ, OLD and RESTART on a file named model.jxd, a few allocations, and MACL02(0).
// The fuzzer's bytes are the file. Each run works in a fresh directory under $TMPDIR (else /tmp), which
// is removed with everything in it afterwards (the CD files are scratch files, gone once opened).
// Checked: every walk ends; no area handed out lies in the file's first block (its control information),
// whatever account the file stored; a file opened READ, and any file found byte-swapped, is byte for
// byte as it was after the final close; a file opened otherwise keeps its length in words or grows to
// whole blocks and changes in its first block only; no handle is left open. A mismatch aborts with a
// line naming it.
#include <cstddef>
#include <cstdint>

#include "feldok/files/allocation.hpp"
#include "feldok/files/md_files.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/md_open_run.hpp"

namespace {

// Areas of a few sizes: none may lie in the first block, which holds the control information.
void allocate_some(feldok::FileSystemContext& fs) {
  for (std::int64_t k = 0; k < 6; ++k) {
    fs.IERR = 0;
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMI03(fs, f, 1 + 37 * k);
    if (fs.IERR >= 0 && f == 1 && p >= 1 && p <= mdopenrun::kNWR)
      fuzzrun::fail("an area was handed out in the first block");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mdopenrun::each_status("account-open-fuzz", data, size, {"READ", "OLD", "RESTART"},
                         {{20, 21}, 4, allocate_some});
  return 0;
}
