// Data files a run is writing, and what a failed or killed run leaves of them.
// A generator guards each data file it creates (SOIL.10, PILE.07, LOAD.09) right after opening it. When the
// run ends with a non-zero code, or the process is ended by SIGTERM, SIGINT or SIGHUP, every guarded file is
// left empty, so that no half-written file stands under its real name: the last good one is in its ".bak".
// A run that ends with code 0 releases them untouched.
// A work file of a run (the analysis's copy of a direct-access M-file, which takes the M-file's name only at
// the end) is removed instead by those signals, so that a run ended so leaves nothing of it behind.
// This table is the package's one piece of process-wide mutable state, because a signal handler can reach
// nothing else. It is a fixed table of absolute paths, changed only outside the handler (each entry is
// written whole before the count that publishes it); the handler only reads it and calls only
// async-signal-safe functions (open with O_TRUNC, unlink, lseek, write, close, _exit).
// Failure: guard_output_file returns false when the table is full or the path does not fit; nothing is
// guarded then and the caller reports it as the open failure of that file.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr std::size_t kMaxGuardedFiles = 16;
inline constexpr std::size_t kMaxGuardedPath = 4096;
inline constexpr std::size_t kMaxWorkFiles = 4;

// Guards the file at path (made absolute against the working directory now). Guarding a path twice keeps
// one entry.
bool guard_output_file(std::string_view path);
// Every guarded file to length 0 (the error end of a run); the files stay guarded.
void empty_guarded_files();
// Nothing is guarded any more, and no work file is removed by a signal (the start and the normal end of a
// run).
void release_guarded_files();
// The file at path (made absolute now) is removed when the process is ended by SIGTERM, SIGINT or SIGHUP,
// until drop_work_file forgets it again; false when the table is full or the path does not fit.
bool remove_work_file_on_kill(std::string_view path);
void drop_work_file(std::string_view path);
// The number of work files a signal would remove now (tests).
std::size_t work_file_count();
// The number of files guarded now (tests).
std::size_t guarded_file_count();

// The file descriptor the signal handler writes its one line to (-1: none) and the program name in it:
// " **** <program> : RUN ENDED BY SIGNAL <n>". The frame sets the message log's descriptor when it opens
// the log; the record layer clears it (forget_kill_log) before it closes that descriptor.
void set_kill_log(int fd, std::string_view program);
// No kill log any more when it is `fd` (a descriptor about to be closed); any other log stays.
void forget_kill_log(int fd);
// The descriptor of the kill log now, -1 for none (tests).
int kill_log();
// A line the handler writes on the kill log after its own (the analysis's note that its matrix interface
// file was left as read, or that it was written back), cut to kMaxKillNote characters, and with
// `also_standard_error` on standard error as well; an empty text, and release_guarded_files, clear it. The
// note now (tests).
inline constexpr std::size_t kMaxKillNote = 4200;
void set_kill_note(std::string_view line, bool also_standard_error = false);
std::string_view kill_note();
// SIGTERM, SIGINT and SIGHUP: the line (and the note) at the end of the kill log, the note on standard
// error too when it was set so, every guarded file emptied, then the process ends with status 128 + the signal number. Scratch files need nothing: the
// record layer unlinks them as soon as they are open. SIGXFSZ is ignored, so that a write beyond the file-size limit fails with
// a status the caller reports, as on a full disk. Installing twice is harmless.
void install_kill_handlers();

// SIGTERM, SIGINT and SIGHUP are held back while an object of this type lives (a step that must not be cut
// short, such as a file taking the name of the one it replaces): one that arrives meanwhile stays pending
// and acts when the object goes, through the handlers above.
class KillSignalsHeld {
 public:
  KillSignalsHeld();
  ~KillSignalsHeld();
  KillSignalsHeld(const KillSignalsHeld&) = delete;
  KillSignalsHeld& operator=(const KillSignalsHeld&) = delete;

 private:
  sigset_t before_{};
  bool held_ = false;
};

}  // namespace platform
