// The frame's run context: every data area of the program frame and support library for one run.
// A fresh FrameContext is the state at process start, so every test starts from a new one. Programs make
// exactly one, in `main`, and hand it down; subsystem contexts hold a reference to it.
// Module headers declare `struct FrameContext;` and take it by reference; only .cpp files include this.
#pragma once

#include "frame/command_line.hpp"
#include "frame/config.hpp"
#include "frame/file_units.hpp"
#include "frame/messages.hpp"
#include "frame/registry.hpp"
#include "frame/run_frame.hpp"
#include "frame/stores.hpp"
#include "platform/sysinfo.hpp"
#include "platform/units.hpp"

namespace frame {

struct FrameContext {
  platform::IoContext io;                                   // numbered units and parsed layouts
  const platform::SystemInfo* sys = &platform::real_system();  // tests point this at a fixed system

  FileUnitsState files;     // temporary name (file_units)
  struct UNITNO unitno;            // standard units (stores)
  struct PRGNAM prgnam;            // program name (stores)
  struct NAMVAL namval;            // named values (stores)
  struct TAGBUF tagbuf;            // tagged lines (stores)
  FuncTable functable;      // named routines and version registry (registry)
  MSGCOM msgcom;            // message module (messages)
  CommandLineState cmdline;  // KnownArgTable / ArgValueTable, batch mode (command_line)
  CFGTAB cfgtab;            // installation configuration (config)
  RunFrameState run;        // command text, run outcome, start-up work values (run_frame)
};

}  // namespace frame
