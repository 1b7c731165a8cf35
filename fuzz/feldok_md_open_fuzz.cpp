// Fuzz harness for the reader of an MD-file's control information: MAOP02 with status OLD and with status
// READ on a file named model.jxd (so that the byte-order test is made), reads of its first words and of
// the words after the first block, and MACL02(0). The fuzzer's bytes are the file. Each run works in a
// fresh directory under $TMPDIR (else /tmp), which is removed with everything in it afterwards.
// Checked: every walk ends (a hang is reported by the fuzzer); a file opened READ, and any file found
// byte-swapped, is byte for byte as it was after the final close; a file opened OLD keeps its length in
// words or grows to whole blocks and changes in its first block only; no handle is left open; every
// packet word of the file is 0 again after the close. A mismatch aborts with a line naming it.
#include <cstddef>
#include <cstdint>

#include "fuzz/md_open_run.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  mdopenrun::each_status("md-open-fuzz", data, size, {"READ", "OLD"}, {{0, 0}, 2, {}});
  return 0;
}
