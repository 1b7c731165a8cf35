// What the harnesses of a coupled run on the FELDOK matrix interface file "M21.JXD" share: a fresh run
// context whose MD-files are all closed on the way out, the run's start (constants, listing, log and the
// message module on the log), and the M-file opened through the run's own interface-file open.
#pragma once

#include <cstdint>
#include <utility>

#include "feldok/files/md_files.hpp"
#include "frame/file_units.hpp"
#include "frame/frame_context.hpp"
#include "frame/messages.hpp"
#include "fuzz/terlan_reader_run.hpp"
#include "terlan/model/interface_files.hpp"
#include "terlan/model/run_context.hpp"
#include "terlan/model/run_control.hpp"

namespace fuzzrun {

// Calls `body(ctx, args...)` on a fresh run context of `fc`; every MD-file is closed on the way out, as
// the run's end closes them.
template <class Body, class... Args>
void on_fresh_run(frame::FrameContext& fc, Body&& body, Args&&... args) {
  terlan::TerlanContext ctx(fc);
  body(ctx, std::forward<Args>(args)...);
  ctx.fs.IERR = 0;
  feldok::MACL02(ctx.fs, 0);
}

// The run constants set, TERLAN.LIS and TERLAN.MLG opened, and the message module reporting on the log
// as the run control sets it up (the toolkit starts only with it).
inline void start_run(terlan::TerlanContext& ctx) {
  terlan::set_run_constants(ctx);
  terlan::RUNCOM& rc = ctx.rc();
  open_listing_and_log(ctx.fc, rc);
  frame::MESSAG(ctx.fc, rc.nftab.NF16, 5, 2);
}

// The file system's start-up report "FELDOK.MNT" on NF27, then the M-file opened as the run opens it:
// the toolkit started, "M21.JXD" OLD as MD-file 1, selected as input and output and its superelement 0
// restored. Then the run is a coupled run on jacket 1 whose axes are the global axes, with MFPATH
// "M21.JXD". False where a step fails (the run's own report is on the log).
inline bool open_feldok_mfile(terlan::TerlanContext& ctx) {
  terlan::RUNCOM& rc = ctx.rc();
  rc.LMFILE = true;
  rc.MFNAME = "M21";
  rc.MFEXT = ".JXD";
  rc.MFFORM = "FELDOK";
  std::int32_t status = 0;
  frame::OPNFMT(ctx.fc, rc.nftab.NF27, "", "FELDOK", ".MNT", "NEW", status);
  if (status != 0) return false;
  terlan::open_interface_files(ctx, status);
  if (status != 0) return false;
  rc.MFPATH = "M21.JXD";
  rc.JACK = 1;
  for (std::int32_t k = 1; k <= 3; ++k) rc.COS(k, k) = 1.0;
  return true;
}

}  // namespace fuzzrun
