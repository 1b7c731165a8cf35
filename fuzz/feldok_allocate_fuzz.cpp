// Fuzz harness for the allocation account stored in an MD-file: the "ALLOCATE" packet read back by
// ALMD03 "OLD" after the toolkit's start. The fuzzer's first byte chooses the file's units per word (odd:
// one 4-byte unit per word, which widens the stored values), the rest are the packet's units after its
// packed name (the count unit and the account), written at unit 1 of MD-file 1. Then a run of allocations
// and releases, their sizes taken from the same bytes, goes through the account.
// Checked: ALMD03 either puts the account to use (status 2, IERR 0) or leaves the file without account
// (status 0); every area handed out lies in [IPLU, IPL2) of the account in use and above the file's first
// block when IPLU says so, no two areas handed out and not released overlap, and allocation fails only
// with -3 or -319. Each run works in a fresh directory under $TMPDIR (else /tmp), removed afterwards.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "feldok/files/allocation.hpp"
#include "feldok/files/cd_arrays.hpp"
#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "feldok/files/md_transfer.hpp"
#include "feldok/files/system_start.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace {

using fuzzrun::fail;

void run(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_print(fc, toolkitrun::kPrintUnit, "FELDOK.LIS", "NEW");
  fs.IW = toolkitrun::kPrintUnit;
  std::int64_t NCDA = 50, NMDF = 2, NSF = 0, NWR = 0;
  std::vector<std::int64_t> MNWSR, MNWS{1, 1}, MCDFU{20, 21}, MMDFU{22, 23}, MSFU;
  feldok::OPEN00(fs, NCDA, NMDF, NSF, NWR, MNWSR, MNWS, MCDFU, MMDFU, MSFU);
  if (fs.IERR != 0) fail("start failed");
  std::vector<std::int64_t> lmax{fs.start.LMAX(1), fs.start.LMAX(2)};
  feldok::ALOP03(fs, fs.NWR, MMDFU, lmax);
  if (fs.IERR != 0) fail("accounts not opened");

  std::array<char, 8> name{'A', 'L', 'L', 'O', 'C', 'A', 'T', 'E'};
  std::vector<std::int32_t> units(3);
  std::int64_t nchar = 0, nword = 0;
  feldok::TXPK02(name, nchar, units, nword, 1);
  const std::size_t body = std::min<std::size_t>((size - 1) / 4, 64);
  for (std::size_t k = 0; k < body; ++k) {
    std::uint32_t u = 0;
    for (int b = 3; b >= 0; --b) u = (u << 8) | data[1 + 4 * k + static_cast<std::size_t>(b)];
    units.push_back(static_cast<std::int32_t>(u));
  }
  std::int64_t ip = 1;
  feldok::MAWS02(fs, 1, ip, static_cast<std::int64_t>(units.size()), units);
  if (fs.IERR != 0) fail("packet not written");
  std::int64_t& code = feldok::packet_word(fs, 1, feldok::packet::kFileCode);
  const std::int64_t saved = code;
  if (data[0] & 1) code = 1000 + code % 1000;

  std::int64_t ipu = 1, maxlen = fs.start.LMAX(1);
  std::string keyword = "OLD";
  feldok::ALMD03(fs, 1, fs.NWR, 1, maxlen, keyword, ipu);
  code = saved;
  if (fs.IERR < 0) fail("ALMD03 failed");
  const std::int64_t status = feldok::ICDR00(fs, 10, 11);
  if (status != 0 && status != 2) fail("account neither used nor refused");
  if (status == 2 && fs.IERR != 0) fail("account used with a warning");
  if (fs.IERR != 0 && fs.IERR != 2) fail("another warning");
  fs.IERR = 0;
  const std::int64_t IPLU = feldok::ICDR00(fs, 10, 17);
  const std::int64_t IPL2 = feldok::ICDR00(fs, 10, 16);

  std::map<std::int64_t, std::int64_t> held;  // start -> end of areas handed out
  const std::int64_t S = feldok::NWSI02(fs, 1);
  for (std::size_t k = 0; k < 32 && fs.IERR >= 0; ++k) {
    const std::uint8_t b = data[(1 + k) % size];
    const std::int64_t nw = 1 + b % 7;
    if ((b & 0x80) && !held.empty()) {
      auto it = held.begin();
      std::advance(it, static_cast<long>(b % held.size()));
      feldok::REMI03(fs, 1, it->first, it->second - it->first);
      if (fs.IERR < 0) fail("release failed");
      held.erase(it);
      fs.IERR = 0;
      continue;
    }
    std::int64_t f = 1;
    const std::int64_t p = feldok::IAMI03(fs, f, nw);
    if (p == 0) {
      if (fs.IERR != -3 && fs.IERR != -319) fail("allocation failed with another code");
      if (status != 0 && fs.IERR == -319 && IPL2 >= 0) fail("-319 on a writable file");
      fs.IERR = 0;
      break;
    }
    const std::int64_t end = p + (nw + S - 1) / S * S;
    if (status == 0) fail("area from a file without account");
    if (p < IPLU || end > IPL2) fail("area outside [IPLU, IPL2)");
    auto next = held.lower_bound(p);
    if (next != held.end() && next->first < end) fail("areas overlap");
    if (next != held.begin() && std::prev(next)->second > p) fail("areas overlap");
    held[p] = end;
  }
  feldok::MACL02(fs, 0);
  fc.io.close(27);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::in_fresh_directory("allocate-fuzz", [&] { run(data, size); });
  return 0;
}
