// Fuzz harness for the part readers GREM73_D, GREM73_R and GREM73 on a sequential interface file (the
// fuzzer's bytes: a JXT file when they begin with a letter or a blank, else a JXB file of record size
// 1024). The file is read to its end as the results copier reads it: GREC73 for each record and, while a
// reader answers 7304, the part readers in turn (the member and NWMAX chosen from the input's size).
// Checked on every call: nothing is placed past NWMAX (a guard element stays); the status is one the
// readers give; NWMAX is never raised; the data ends within one call per line or record; after the end
// every further call gives -7301. A fault aborts with a line naming it.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/part_records.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace {

using toolkitrun::fail;

bool known_status(std::int32_t st) {
  switch (st) {
    case 0: case 7301: case 7302: case 7304: case 7309: case 7331: case 7332: case 7354:
    case -7301: case -7304: case -7308: case -7326: case -7327: case -7337: case -7339:
      return true;
    default:
      return false;
  }
}

constexpr float kGuardF = -777.0f;
constexpr double kGuardD = -777.0;

// One part read by member `m` (0 GREM73_D, 1 GREM73_R, 2 GREM73) into a guarded array of `room` values.
std::int32_t part(feldok::ResultsContext& rc, std::string_view name, int m, std::int32_t room, std::int32_t ip) {
  const std::array<std::int32_t, 1> iref{0};
  std::int32_t nw = 0, nwmax = room, st = 0;
  const std::size_t n = static_cast<std::size_t>(room);
  if (m == 0) {
    std::vector<double> a(n + 1, kGuardD);
    feldok::GREM73_D(rc, name, nw, iref, 0, ip, std::span<double>(a), nwmax, st);
    if (a[n] != kGuardD) fail("a value placed past NWMAX");
  } else {
    std::vector<float> a(n + 1, kGuardF);
    if (m == 1) {
      feldok::GREM73_R(rc, name, nw, iref, 0, ip, std::span<float>(a), nwmax, st);
    } else {
      feldok::GREM73(rc, name, nw, iref, 0, ip, std::span<float>(a), nwmax, st);
    }
    if (a[n] != kGuardF) fail("a value placed past NWMAX");
  }
  if (nwmax > room) fail("NWMAX raised");
  return st;
}

void read_all(bool formatted, std::size_t size) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_print(fc, toolkitrun::kPrintUnit, "FELDOK.LIS", "UNKNOWN");
  fs.IW = toolkitrun::kPrintUnit;
  feldok::ResultsContext rc(fs);
  toolkitrun::open_sequential_input(fc, rc, formatted);
  rc.RESFIL(1).record_size = formatted ? 0 : feldok::kDefaultRecordSize;
  rc.IPSW73 = 3;

  const int member = static_cast<int>(size % 3);
  const std::int32_t maxw = 4 + static_cast<std::int32_t>(size % 61);
  const std::int32_t room = 4 + static_cast<std::int32_t>((size / 3) % 1030);
  std::vector<float> q(static_cast<std::size_t>(maxw) + 1, kGuardF);
  const std::size_t limit = 2 * size + 4;
  bool ended = false;
  std::size_t calls = 0;
  while (!ended) {
    if (++calls > limit) fail("the data did not end");
    std::array<char, 8> name{};
    std::int32_t nw = 0, m = maxw, st = 0;
    feldok::GREC73(rc, name, nw, std::span<float>(q.data(), static_cast<std::size_t>(maxw)), m, st);
    if (q.back() != kGuardF) fail("a value written past MAXW");
    if (!known_status(st)) fail("a status the record reader does not give");
    if (st == -7301 || st == -7326 || st == -7327) {
      ended = true;
      break;
    }
    std::int32_t ip = std::max(nw, 0) + 1;
    while (st == 7304) {
      if (++calls > limit) fail("a record did not end");
      st = part(rc, std::string_view(name.data(), name.size()), member, room, ip);
      if (!known_status(st)) fail("a status the part readers do not give");
      ip += room;
      if (st == -7326 || st == -7327) ended = true;
    }
  }
  std::array<char, 8> name{};
  std::int32_t nw = 0, m = maxw, st = 0;
  feldok::GREC73(rc, name, nw, std::span<float>(q.data(), static_cast<std::size_t>(maxw)), m, st);
  if (st != -7301) fail("a call after the end did not give -7301");
  fc.io.close_all();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzrun::in_fresh_directory("part-fuzz", [&] {
    fuzzrun::write_whole_file("input.jx", data, size);
    const bool formatted = size > 0 && (std::isalpha(data[0]) != 0 || data[0] == ' ');
    read_all(formatted, size);
  });
  return 0;
}
