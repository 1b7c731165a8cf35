// Process entry and run frame.
// The road of every program: run_program registers the identification routine and the application body
// (APPREG), builds the command text, hands it to the window shell, calls the body and ends through PGEXIT.
// PRGINI starts a run (units, program name, configuration, message log, input file, banner), PRGEND winds
// it up. A program end is the exception platform::ProgramEnd carrying the exit code: PGEXIT flushes and
// closes every unit first, DOEXIT does not. Only run_program (and tests) catch it.
// State: RunFrameState in the run context holds the command text, the run outcome and the start-up's work
// values.
// One run per directory: run_program holds an exclusive flock on "." + program name + ".lock" in the
// working directory from before any file is opened or moved until it returns.
// Failure: a message log or input file that cannot be opened ends the run with code 1; so does a directory
// that another run of the program holds ("another BURMET run is using this directory" on standard error)
// or whose lock file cannot be opened or locked (a line naming the lock file and what stands there, or the
// system's reason).
// At the program end a block that never reached the system turns a code 0 into 1 with one line on standard
// error naming the unit and the status; a line the message log lost is told that way whatever the code.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "frame/registry.hpp"
#include "platform/cio.hpp"
#include "platform/fixed_text.hpp"
#include "platform/sysinfo.hpp"

namespace frame {

struct FrameContext;

struct RunFrameState {
  std::string program_name;    // the program's own name
  std::string command_text;    // built by the process entry, handed to the shell
  std::int32_t outcome = 0;    // exit code when the body returns (set_run_outcome)
  // Start-up work values.
  std::int32_t input_unit = 5;
  std::int32_t output_unit = 6;
  std::int32_t banner_unit = 6;
  static constexpr std::int32_t kConfigUnit = 99;
  std::int32_t config_status = 0;
  bool lost_log_told = false;  // the message log's lost line has been told on standard error
  bool message_log_open = false;     // OPNMLG has opened the message log
  bool out_of_memory_told = false;   // the out-of-memory line has been written on standard error
  std::string out_of_memory_line;    // that line, made at the start of the road
};

inline constexpr std::int32_t kLogicalTrue = -1;
inline constexpr std::int32_t kLogicalFalse = 0;

// The exclusive advisory lock (flock) of a run on "." + program name + ".lock" in the working directory,
// taken by the road before any file is opened or moved and held while the object lives; the lock file is
// opened as platform::take_lock_file opens every lock file (made readable by every user, never through a
// link, read-only where it may only be read, without waiting).
// Failure: held() is false and refusal() the line for standard error: "another TERLAN run is using this
// directory" when another run holds it, else "TERLAN cannot lock this directory: " + the lock file's name
// + ": " + what stands there ("a symbolic link", "a socket", "not a regular file", or a lock file this
// user may not open with its owner and mode), or where nothing tells more, the system's reason, which for
// a file that could be opened in neither way is the reason of the read-write open.
class DirectoryLock {
 public:
  // Our own seam for tests: the system's open (path, flags, mode), called in place of ::open when given;
  // it fails as the system does, setting errno.
  using OpenCall = platform::LockOpenCall;

  explicit DirectoryLock(std::string_view program, const OpenCall& open_call = {});
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  bool held() const { return fd_ >= 0; }
  const std::string& refusal() const { return refusal_; }

 private:
  void refuse(std::string_view program, const std::string& name, int err);
  void refuse(std::string_view program, const std::string& name, std::string_view reason);
  int fd_ = -1;
  std::string refusal_;
};

// Registers the identification routine under "VERSION_0" and the body under "AppMain" (match flag 1).
void APPREG(FrameContext& fc, IdentRoutine ident, BodyRoutine body);

// Our own helper: "/NOHEADER /NAME=" + name, then each word after one blank; a "/KEY=value" word whose
// value holds white space or a "/" gets the value quoted.
std::string build_command_text(std::string_view program_name, std::span<const std::string> words);

void PRGINI(FrameContext& fc, std::string_view name, std::string_view title, std::string_view version,
            std::string_view update, std::string_view notes, std::string_view release,
            std::string_view banner_word, std::int32_t& run_flag);
void PRGEND(FrameContext& fc, std::string_view name);
void OPNMLG(FrameContext& fc, std::string_view name, std::int32_t unit);
void OPNINP(FrameContext& fc, std::string_view name, std::int32_t unit);

[[noreturn]] void PGEXIT(FrameContext& fc, std::int32_t code);
[[noreturn]] void DOEXIT(std::int32_t code);

// The exit code the road ends with when the body returns (a generator's error exit sets 1).
void set_run_outcome(FrameContext& fc, std::int32_t code);

// Out of memory. A program's body that catches std::bad_alloc reports it in its own message log and ends
// through its own error exit; tell_out_of_memory writes the line for standard error, once per run:
// the program name + ": out of memory: 41:INSUFFICIENT VIRTUAL MEMORY". A std::bad_alloc that leaves the
// body (or comes before it) is caught by the road, which writes that line, " **** " + program name +
// " : OUT OF MEMORY" on the message log when it is open (the form of the kill line), and ends the run with
// code 1, every unit closed.
void tell_out_of_memory(FrameContext& fc);

// One line on standard error (the line end added), in one write that needs no memory of its own: for a
// refusal that the message log cannot be counted on to show, as the directory lock's refusal is shown.
void write_standard_error(std::string_view line);

// The whole road; returns the process exit status. previous_instance stands for a previous-instance
// handle being passed to the process entry (the run ends at once with 1). The directory lock is given up
// when the road returns, so one process may run the road many times.
int run_program(int argc, char** argv, std::string_view program_name, IdentRoutine ident, BodyRoutine body,
                bool previous_instance = false);

// The same road on a given system instead of the real one (a fixed clock, process and machine), for
// callers that must see every run take the same branches; `sys` must outlive the call.
int run_program(int argc, char** argv, std::string_view program_name, IdentRoutine ident, BodyRoutine body,
                const platform::SystemInfo& sys);

}  // namespace frame
