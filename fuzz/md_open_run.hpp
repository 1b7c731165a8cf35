// What the harnesses of an MD-file's open share: the library started on a print file of its own, the
// fuzzer's file "model.jxd" opened as MD-file 1 with a status word, reads of its first words, of the words
// after the first block and of its last words, the close with its checks, and the check of the file's
// bytes afterwards. Every fault found aborts with a line on standard error naming it.
// Checked: a read that succeeds advances the pointer by the values read; after MACL02(0) no packet is
// left open and no handle is left; a file opened READ, found byte-swapped or not opened is byte for byte
// as it was; any other keeps its length in words or grows to whole blocks, and changes in its first block
// only.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <initializer_list>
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
#include "fuzz/fuzz_run.hpp"

namespace mdopenrun {

inline constexpr std::int64_t kNWR = 1024;
inline constexpr std::int32_t kPrintUnit = 27;

inline std::string file_bytes(const char* name) {
  std::ifstream f(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

struct OpenRun {
  std::vector<std::int64_t> cd_units;  // units of the two CD files (0: none)
  std::int64_t packets = 2;            // packets of 19 words checked closed after MACL02(0)
  // Called after the reads on a file that was opened, before the close.
  std::function<void(feldok::FileSystemContext&)> more;
};

// One open, read and close of "model.jxd" (holding `original`) with status word `status`: the print file
// "FELDOK_<status>.LIS" on unit 27 with the messages on it, OPEN00 with CD-array 10, two MD-files, NWR
// 1024 and a pool of a few dozen buffers, then MAOP02 with unit 31.
inline void open_read_close(const std::string& original, const char* status, const OpenRun& run) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  platform::OpenRequest log;
  log.path = std::string("FELDOK_") + status + ".LIS";
  log.status = "NEW";
  if (fc.io.open(kPrintUnit, log) != 0) fuzzrun::fail("print file not opened");
  fs.IW = kPrintUnit;
  frame::MESSAG(fc, kPrintUnit, 5, 5);
  fs.LENGT = 40000;  // a pool of a few dozen buffers
  std::int64_t NCDA = 10, NMDF = 2, NSF = 0, NWR = kNWR;
  std::vector<std::int64_t> MNWSR, MNWS{1, 1}, MCDFU = run.cd_units, MMDFU{0, 0}, MSFU;
  feldok::OPEN00(fs, NCDA, NMDF, NSF, NWR, MNWSR, MNWS, MCDFU, MMDFU, MSFU);
  if (fs.IERR != 0) fuzzrun::fail("library not started");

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
      if (fs.IERR == 0 && p != ipt + nw) fuzzrun::fail("pointer not advanced by the values read");
    }
    std::array<std::int32_t, 6> units{};
    fs.IERR = 0;
    std::int64_t ip = 1;
    feldok::MARS02(fs, 1, ip, 6, units);
    if (run.more) run.more(fs);
  }
  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  for (std::int64_t w = 1; w <= 19 * run.packets; ++w) {
    const std::int64_t r = (w - 1) % 19 + 1;
    if ((r == feldok::packet::kMaxLength || r == feldok::packet::kWrittenLength) && fs.IA.word(w + 1) != 0)
      fuzzrun::fail("a packet is left open after the close");
  }
  if (fs.cio.open_count() != 0) fuzzrun::fail("a handle is left open");
  fc.io.close(kPrintUnit);

  const std::string after = file_bytes("model.jxd");
  if (std::string(status) == "READ" || swapped || !opened) {
    if (after != original) fuzzrun::fail("a file that may only be read was changed");
  } else {
    if (after.size() != original.size() && after.size() % (8 * kNWR) != 0)
      fuzzrun::fail("the file grew by less than a whole block");
    const std::size_t same = std::min(after.size(), original.size());
    for (std::size_t b = 8 * kNWR; b < same; ++b)
      if (after[b] != original[b]) fuzzrun::fail("a word after the first block was changed");
  }
}

// In a fresh directory `stem`.XXXXXX (see fuzz_run.hpp), the fuzzer's bytes written anew as "model.jxd"
// before each status word of `statuses` in turn and opened, read and closed with it.
inline void each_status(const char* stem, const std::uint8_t* data, std::size_t size,
                        std::initializer_list<const char*> statuses, const OpenRun& run) {
  const std::string original(reinterpret_cast<const char*>(data), size);
  fuzzrun::in_fresh_directory(stem, [&] {
    for (const char* status : statuses) {
      fuzzrun::write_whole_file("model.jxd", original.data(), original.size());
      open_read_close(original, status, run);
    }
  });
}

}  // namespace mdopenrun
