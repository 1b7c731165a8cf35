// Fuzz harness for the reader of an MD-file's control information: MAOP02 with status OLD and with status
// READ on a file named model.jxd (so that the byte-order test is made), reads of its first words and of
// the words after the first block, and MACL02(0). The fuzzer's bytes are the file. Each run works in a
// fresh directory under $TMPDIR (else /tmp), which is removed with everything in it afterwards.
// Checked: every walk ends (a hang is reported by the fuzzer); a file opened READ, and any file found
// byte-swapped, is byte for byte as it was after the final close; a file opened OLD keeps its length in
// words or grows to whole blocks and changes in its first block only; no handle is left open; every
// packet word of the file is 0 again after the close. A mismatch aborts with a line naming it.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "feldok/files/cio_layer.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/system_start.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what);
  std::abort();
}

std::string file_bytes(const char* name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

constexpr std::int64_t kNWR = 1024;

void open_read_close(const std::string& original, const char* status) {
  frame::FrameContext fc;
  feldok::FileSystemContext fs(fc);
  platform::OpenRequest log;
  log.path = std::string("FELDOK_") + status + ".LIS";
  log.status = "NEW";
  if (fc.io.open(27, log) != 0) fail("print file not opened");
  fs.IW = 27;
  frame::MESSAG(fc, 27, 5, 5);
  fs.LENGT = 40000;  // a pool of a few dozen buffers
  std::int64_t NCDA = 10, NMDF = 2, NSF = 0, NWR = kNWR;
  std::vector<std::int64_t> MNWSR, MNWS{1, 1}, MCDFU{0, 0}, MMDFU{0, 0}, MSFU;
  feldok::OPEN00(fs, NCDA, NMDF, NSF, NWR, MNWSR, MNWS, MCDFU, MMDFU, MSFU);
  if (fs.IERR != 0) fail("library not started");

  std::array<char, 260> name{};
  std::fill(name.begin(), name.end(), ' ');
  const std::string model = "model.jxd";
  std::copy(model.begin(), model.end(), name.begin());
  std::array<char, 8> st{};
  std::fill(st.begin(), st.end(), ' ');
  std::copy(status, status + std::char_traits<char>::length(status), st.begin());
  std::int64_t NWS = 1;
  feldok::MAOP02(fs, 1, NWS, 31, name, st);
  const bool opened = feldok::packet_word(fs, 1, feldok::packet::kMaxLength) != 0;
  const bool swapped = feldok::CioSwapMode(fs, 0, 1) == feldok::kSwapDetected;
  if (opened) {
    const std::int64_t mrc = feldok::packet_word(fs, 1, feldok::packet::kWrittenLength);
    // Values of the file's precision code s take s words each: 64 words' worth of them.
    const std::int64_t s = feldok::packet_word(fs, 1, feldok::packet::kFileCode) % 1000;
    const std::int64_t nw = s >= 1 && s <= 64 ? 64 / s : 0;
    std::vector<std::int64_t> a(64);
    for (const std::int64_t ipt : {std::int64_t{1}, kNWR + 1, mrc / std::max<std::int64_t>(s, 1) - nw}) {
      if (nw == 0 || ipt < 1 || (ipt + nw - 1) * s > mrc) continue;
      fs.IERR = 0;
      std::int64_t p = ipt;
      feldok::MARD02(fs, 1, p, nw, a);
      if (fs.IERR == 0 && p != ipt + nw) fail("pointer not advanced by the values read");
    }
    std::array<std::int32_t, 6> units{};
    fs.IERR = 0;
    std::int64_t ip = 1;
    feldok::MARS02(fs, 1, ip, 6, units);
  }
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  for (std::int64_t w = 1; w <= 38; ++w) {
    const std::int64_t r = (w - 1) % 19 + 1;
    if ((r == feldok::packet::kMaxLength || r == feldok::packet::kWrittenLength) && fs.IA.word(w + 1) != 0)
      fail("a packet is left open after the close");
  }
  if (fs.cio.open_count() != 0) fail("a handle is left open");
  fc.io.close(27);

  const std::string after = file_bytes("model.jxd");
  if (std::string(status) == "READ" || swapped || !opened) {
    if (after != original) fail("a file that may only be read was changed");
  } else {
    if (after.size() != original.size() && after.size() % (8 * kNWR) != 0) fail("the file grew by less than a whole block");
    const std::size_t same = std::min(after.size(), original.size());
    for (std::size_t b = 8 * kNWR; b < same; ++b)
      if (after[b] != original[b]) fail("a word after the first block was changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/md-open-fuzz.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) fail("no run directory");
  const std::filesystem::path dir = buf.data();
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  const std::string original(reinterpret_cast<const char*>(data), size);
  for (const char* status : {"READ", "OLD"}) {
    {
      std::ofstream f("model.jxd", std::ios::binary | std::ios::trunc);
      f.write(original.data(), static_cast<std::streamsize>(original.size()));
      if (!f) fail("input not written");
    }
    open_read_close(original, status);
  }
  std::filesystem::current_path(old);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
