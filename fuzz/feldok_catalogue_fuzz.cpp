// Fuzz harness for the one place the direct-access layer interprets a file's bytes: the byte-order test
// of ICAT00 on a file named model.jxd opened READ and then OLD, followed by a read of its first words.
// The fuzzer's bytes are the file. Each run works in a fresh directory under $TMPDIR (else /tmp), which is
// removed with everything in it afterwards.
// Checked against an independent reading of the bytes: the file counts as swapped exactly when it holds
// two words, the first (low byte first) above 65535 and the second "FELD" and four blanks; the swap flag,
// the slot's mode and ISTAT follow from that; the words read back are the file's bytes, each 4-byte group
// reversed when swapped; no handle is left open. A mismatch aborts with a line naming it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "feldok/files/basic_io.hpp"
#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_files.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"

namespace {

using fuzzrun::fail;

bool swapped_by_bytes(const std::uint8_t* data, std::size_t size) {
  if (size < 16) return false;
  std::uint64_t first = 0;
  for (int b = 7; b >= 0; --b) first = (first << 8) | data[b];
  return static_cast<std::int64_t>(first) > 65535 && std::memcmp(data + 8, "FELD    ", 8) == 0;
}

void catalogue_and_read(const std::uint8_t* data, std::size_t size, std::int64_t mode) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  platform::OpenRequest log;
  log.path = "FELDOK" + std::to_string(mode) + ".LIS";
  log.status = "NEW";
  if (fc.io.open(27, log) != 0) fail("print file not opened");
  fs.IW = 27;
  fs.LENGT = 100;
  feldok::lay_out_file_area(fs);

  constexpr std::int64_t kIndt = 20;
  std::int64_t mx = 0, istat = mode;
  if (feldok::ICAT00(fs, kIndt, 1, mx, 22, "model.jxd", istat, feldok::kDirectAccess) != 0) fail("open failed");
  const bool swapped = swapped_by_bytes(data, size);
  const std::int64_t words = static_cast<std::int64_t>(size / 8);
  const std::int64_t handle = feldok::packet_word(fs, kIndt, feldok::packet::kHandle);
  if (fs.swap_flag.at(handle) != (swapped ? 1 : 0)) fail("swap flag differs from the bytes");
  if (feldok::CioSwapMode(fs, 0, 2) != (swapped ? feldok::kSwapDetected : feldok::kSwapTest))
    fail("slot mode differs from the bytes");
  const std::int64_t want_istat =
      swapped && mode == feldok::kIstatOld ? feldok::kIstatRead : (words > 0 ? feldok::kIstatUnknown : 0);
  if (istat != want_istat) fail("ISTAT differs");
  if (feldok::packet_word(fs, kIndt, feldok::packet::kFileEnd) != (words > 0 ? words : -1)) fail("file end differs");

  const std::int64_t n = std::min<std::int64_t>(std::max<std::int64_t>(words, 1), 64);
  std::vector<std::int64_t> back(static_cast<std::size_t>(n), 0);
  const std::int64_t got = feldok::IINP00(fs, kIndt, n, back, 0, kIndt);
  if (words == 0) {
    if (got != feldok::kTransferEnd) fail("an empty file gave words");
  } else {
    if (got != n) fail("read moved another count");
    std::vector<std::uint8_t> want(data, data + 8 * n);
    if (swapped)
      for (std::size_t g = 0; g + 4 <= want.size(); g += 4) std::reverse(want.begin() + g, want.begin() + g + 4);
    if (std::memcmp(back.data(), want.data(), want.size()) != 0) fail("words read differ from the file");
  }
  if (feldok::ICLU00(fs, kIndt, 0) != 0) fail("close failed");
  if (fs.cio.open_count() != 0) fail("a handle is left open");
  fc.io.close(27);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::in_fresh_directory("catalogue-fuzz", [&] {
    fuzzrun::write_whole_file("model.jxd", data, size);
    catalogue_and_read(data, size, feldok::kIstatRead);
    catalogue_and_read(data, size, feldok::kIstatOld);
  });
  return 0;
}
