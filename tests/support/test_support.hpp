// Test support: temporary working directories, running a program as a child process, reading files.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Where the source tree's fixtures and the built programs are. The paths are fixed when the tree is
// configured and live in one object of their own (build_paths.cpp), so that no other test object depends on
// the folder the tree or its build lies in.
const char* fixtures_dir();
// The root of the source tree: the user's manual under docs/, the bundled examples, the programs' sources.
const char* source_dir();
const char* burmet_exe();
const char* wodrix_exe();
const char* terlan_exe();
// The emulator the test runs under (the cross builds' tests run under qemu-user, and ctest names it in
// OFFSHORE_PILES_EMULATOR), or empty on the processor itself. A few tests look at what the emulator
// does not pass on as the system does (the address-space limit, page residency, its own thread) and
// say so where it is set.
std::string emulator();

// A fresh directory under $TMPDIR (else /tmp), removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// Changes the working directory for the lifetime of the object.
class ChangeDir {
 public:
  explicit ChangeDir(const std::string& dir);
  ~ChangeDir();

 private:
  std::string old_;
};

struct RunResult {
  int exit_status = -1;  // WEXITSTATUS, or -1 when killed by a signal
  std::string out;       // standard output
  std::string err;       // standard error
};

// Runs `exe` with `args` in `workdir`, standard input from /dev/null, extra environment entries set (an
// empty value unsets the variable). Waits at most `timeout_seconds`.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                      const std::map<std::string, std::string>& env = {}, int timeout_seconds = 60);

std::string read_file(const std::string& path);
std::vector<std::string> read_lines(const std::string& path);  // without line ends
// The last line of the file that is not all blanks, its trailing blanks cut; "" when there is none.
std::string last_line(const std::string& path);
void write_file(const std::string& path, std::string_view contents);
bool file_exists(const std::string& path);
// Whether this process has a mapping of the file that `path` names (the system lists each mapped file by
// its path, " (deleted)" after it once its name is gone).
bool mapped_in_process(const std::string& path);

// The one documented filter for golden listings: replaces dates (DD-MMM-CCYY, CCYYMMDD after "DATE"),
// times (hh:mm:ss), elapsed seconds after "TIME=", and the machine lines of the banner (computer, user id,
// CPU id, operating system, installation) and the seconds of " TIME USED" with fixed placeholders.
std::string filter_run_details(std::string_view listing);

// Compares `actual` (after filter_run_details) with the golden file tests/fixtures/golden/<name>.
// With the environment variable UPDATE_GOLDEN=1 the golden file is rewritten instead (the update command;
// review its diff). Returns an empty string when equal, else a description of the first difference.
std::string compare_golden(const std::string& name, std::string_view actual);

}  // namespace testsupport
