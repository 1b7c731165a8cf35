// Shared body of the two GREC73 harnesses: the fuzzer's bytes are a sequential interface file (JXT or
// JXB) read to its end with GREC73 and then, from the start again, with GREC73_R, with a varying MAXW.
// Each run works in a fresh directory under $TMPDIR (else /tmp), removed with everything in it afterwards;
// a declaration in the bytes writes its pointer-table record on an output file there.
// Checked on every call: nothing is written into Q past MAXW; the status is one the readers give; NW stays
// within MAXW for a record; the file ends within one call per line or record (plus the pseudo-records'
// own steps); after the data ended every further call gives -7301. A fault aborts with a line naming it.
#pragma once

#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "feldok/results/record_reader.hpp"
#include "feldok/results/results_context.hpp"
#include "frame/frame_context.hpp"
#include "fuzz/fuzz_run.hpp"
#include "fuzz/toolkit_run.hpp"

namespace grecfuzz {

using toolkitrun::fail;

inline bool known_status(std::int32_t st) {
  switch (st) {
    case 0: case 7301: case 7302: case 7304: case 7309: case 7331: case 7354:
    case -7301: case -7304: case -7308: case -7316: case -7317: case -7326: case -7327: case -7337:
      return true;
    default:
      return false;
  }
}

inline void read_all(bool formatted, std::size_t size, bool second_build, std::int32_t maxw) {
  frame::FrameContext fc;
  fc.sys = &fuzzrun::fixed_system();
  feldok::FileSystemContext fs(fc);
  toolkitrun::open_print(fc, toolkitrun::kPrintUnit, "FELDOK.LIS", "UNKNOWN");
  fs.IW = toolkitrun::kPrintUnit;
  feldok::ResultsContext rc(fs);
  toolkitrun::open_sequential_input(fc, rc, formatted);
  toolkitrun::open_sequential(fc, rc, 2, 32, "output.jx", "UNKNOWN", formatted, "output not opened");
  rc.IOUT = 2;
  rc.IPSW73 = 3;

  constexpr float kGuard = -777.0f;
  std::vector<float> q(static_cast<std::size_t>(maxw) + 16, kGuard);
  // Every call reads at least one line or record or takes one read ahead, so the data ends within twice
  // as many calls as the file has bytes.
  const std::size_t limit = 2 * size + 4;
  bool ended = false;
  for (std::size_t call = 0; call < limit; ++call) {
    std::array<char, 8> name{};
    std::int32_t nw = 0, m = maxw, st = 0;
    const std::span<float> qs(q.data(), static_cast<std::size_t>(maxw));
    if (second_build) {
      feldok::GREC73_R(rc, name, nw, qs, m, st);
    } else {
      feldok::GREC73(rc, name, nw, qs, m, st);
    }
    for (std::size_t i = static_cast<std::size_t>(maxw); i < q.size(); ++i) {
      if (q[i] != kGuard) fail("a value written past MAXW");
    }
    if (!known_status(st)) fail("a status the readers do not give");
    if (m > maxw) fail("MAXW raised");
    if ((st == 0 || st == 7309 || st == 7331 || st == 7304) && nw > maxw) fail("NW past MAXW");
    if (ended) {
      if (st != -7301) fail("a call after the end did not give -7301");
      break;
    }
    if (st == -7301 || st == -7326 || st == -7327) ended = true;
    if (st == -7304) fail("MAXW of at least 4 refused");
  }
  if (!ended) fail("the data did not end");
  fc.io.close_all();
}

inline int run(const std::uint8_t* data, std::size_t size, bool formatted) {
  fuzzrun::in_fresh_directory("grec-fuzz", [&] {
    fuzzrun::write_whole_file("input.jx", data, size);
    // MAXW from the size, so that cuts at MAXW are met at every length.
    const std::int32_t maxw = 4 + static_cast<std::int32_t>(size % 61);
    read_all(formatted, size, false, maxw);
    std::filesystem::remove("output.jx");
    read_all(formatted, size, true, 2000);
  });
  return 0;
}

}  // namespace grecfuzz
