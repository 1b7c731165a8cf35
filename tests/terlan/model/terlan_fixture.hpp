// A run of the analysis routines in a fresh temporary directory, with a fixed clock.
// The message log (unit 6) and the listing (NF14) are open on TERLAN.MLG and TERLAN.LIS, the message module
// is set up as TERLA1 does, and the run constants are in place.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "platform/program_end.hpp"
#include "platform/sysinfo.hpp"
#include "platform/units.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"
#include "tests/support/load_file_writer.hpp"
#include "tests/support/test_support.hpp"

namespace terlantest {

class FixedClock : public platform::SystemInfo {
 public:
  platform::LocalTime now{2026, 3, 14, 9, 26, 53};
  double mono = 1000.0;
  platform::LocalTime local_time() const override { return now; }
  double monotonic_seconds() const override { return mono; }
  std::string user_name() const override { return "tester"; }
  std::string host_name() const override { return "testhost"; }
};

// The input of the whole-program example: two piles, no superstructure, loads from LOAD.09.
inline std::string example_input() {
  return testsupport::read_file(std::string(testsupport::fixtures_dir()) + "/terlan/two_piles.inp");
}

// A LOAD.09 for the example's deck (one load vector of its two loaded piles) whose first pile record names
// pile 0: the count of its load vectors at the open takes it, and the run ends at its first load vector,
// before anything is solved, with kStopsAtFirstVector on the message log and exit status 1. Runs that are
// to end at the load vectors, after the model was read and the interaction values computed, take it.
inline void write_stopping_load_file(const std::string& path) {
  testsupport::LoadVectorDesc v;
  v.label = "NAMES NO PILE";
  v.loads = {{0, {}}, {0, {}}};
  testsupport::write_load_file(path, {v});
}
inline const std::string kStopsAtFirstVector =
    "\n **** SR/LOAD : PILE NUMBER OUT OF RANGE AT UNIT \"9\"\n  LOAD VECTOR,RECORD,PILE,NPH=    1    1    0    2\n";

inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

struct TerlanRun {
  testsupport::TempDir dir;
  testsupport::ChangeDir cd{dir.path()};
  FixedClock clock;
  frame::FrameContext fc;
  terlan::TerlanContext ctx{fc};

  explicit TerlanRun(bool open_listing = true) {
    fc.sys = &clock;
    terlan::set_run_constants(ctx);
    platform::OpenRequest log;
    log.path = "TERLAN.MLG";
    log.status = "NEW";
    fc.io.open(6, log);
    if (open_listing) {
      platform::OpenRequest lis;
      lis.path = "TERLAN.LIS";
      lis.status = "NEW";
      fc.io.open(ctx.rc().nftab.NF14, lis);
    }
    frame::MESSAG(fc, 6, 5, 2);
  }

  // Writes TERLAN.INP and connects it to NF5, with the scratch copy on NF26, as TERLA1 does.
  void input(const std::string& text) {
    testsupport::write_file(dir.file("TERLAN.INP"), text);
    platform::OpenRequest inp;
    inp.path = "TERLAN.INP";
    inp.status = "OLD";
    fc.io.open(ctx.rc().nftab.NF5, inp);
    platform::OpenRequest tmp;
    tmp.status = "SCRATCH";
    fc.io.open(ctx.rc().nftab.NF26, tmp);
  }

  std::string mlg() {
    fc.io.flush(6);
    return testsupport::read_file(dir.file("TERLAN.MLG"));
  }
  std::string lis() {
    fc.io.flush(ctx.rc().nftab.NF14);
    return testsupport::read_file(dir.file("TERLAN.LIS"));
  }
  std::vector<std::string> mlg_lines() { return split_lines(mlg()); }
  std::vector<std::string> lis_lines() { return split_lines(lis()); }

  // Runs a routine that ends the program; returns the exit code it ended with (-9999 when it returned).
  template <class F>
  std::int32_t ends_with(F&& f) {
    try {
      f();
    } catch (const platform::ProgramEnd& e) {
      return e.code();
    }
    return -9999;
  }
};

}  // namespace terlantest
