// Fuzz harness support: one program run on one input, in a directory of its own.
// run_in_fresh_directory makes a new directory under $TMPDIR (else /tmp), changes into it, writes the
// fuzzer's bytes as the named input file (and any fixed companion files), runs the program's own road
// (frame::run_program with the program's name, identification routine and body, exactly as its process
// entry does), changes back and removes the directory with everything the run left in it. So no run sees a
// file, a lock or a backup of another.
// The run sees fixed_system() instead of the real system, so that its date, time, process number, user
// and machine (which go into listings, messages and temporary names) are the same on every run and the
// fuzzer reaches the same branches from the same inputs on any machine and at any time of day.
// The program end is caught inside run_program; any other exception escaping it ends the harness through
// std::terminate, which the fuzzer reports as a crash. After each run the harness also checks that the
// process has no more open descriptors than before the run and that the working directory could be
// restored; either fault aborts with a line on standard error naming it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "frame/registry.hpp"
#include "platform/sysinfo.hpp"

namespace fuzzrun {

// A fault the harness itself finds: a line "fuzz harness: `what`" on standard error, then abort, which
// the fuzzer reports as a crash.
[[noreturn]] inline void fail(const char* what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what);
  std::abort();
}

struct RunFiles {
  std::string input_name;                                     // the file that receives the fuzzer's bytes
  std::vector<std::pair<std::string, std::string>> companions;  // fixed files written beside it
};

// A system with fixed answers: user "fuzz", process 4242, host "fuzzhost", an x86_64 machine, one
// adapter, the clock standing at 16 December 2026 12:00:00 and the elapsed time at zero. The environment
// is the process' own (scripts/fuzz.sh starts the fuzzers with a fixed one). Harnesses that make their
// own FrameContext point its `sys` here.
const platform::SystemInfo& fixed_system();

// Makes a new, empty directory under $TMPDIR (else /tmp), changes into it, calls `work`, changes back and
// removes the directory with everything in it. With TMPDIR set the directory is $TMPDIR/`stem` (removed
// first if an earlier run left it), so that every run works under the same path; TMPDIR must then be a
// directory of this fuzzer alone. Without it the directory is a new /tmp/`stem`.XXXXXX. A directory that
// cannot be made, entered, left or removed aborts with a line on standard error.
void in_fresh_directory(const char* stem, const std::function<void()>& work);

// Writes `size` bytes as the file `path` (created or emptied first); a failed write aborts.
void write_whole_file(const std::string& path, const void* data, std::size_t size);

// argv[0] is the program name; the rest are the command-line words.
void run_in_fresh_directory(const std::uint8_t* data, std::size_t size, const RunFiles& files,
                            const std::vector<std::string>& argv, const char* program_name,
                            frame::IdentRoutine ident, frame::BodyRoutine body);

}  // namespace fuzzrun
