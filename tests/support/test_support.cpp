/*
 * Runs a program as a child process, captures what it writes and compares text with stored golden
 * files. run_program sends both output streams to files in the caller's work directory and returns
 * them with the exit status. compare_golden passes the text it is given through filter_run_details
 * before it stores or compares it, so golden files hold masked text and are not masked again when
 * read. The working directory and the environment are shared by the whole process, so ChangeDir
 * affects everything that runs during its lifetime.
 */
#include "tests/support/test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace fs = std::filesystem;

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/pilework.XXXXXX";
  std::vector<char> buf(templ.begin(), templ.end());
  // mkdtemp replaces the six X's in place, so it needs a writable, null-terminated copy.
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  // Make everything removable again (tests may take write permission away).
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // Added before the increment, which is what enters a directory: one without read permission
    // can then still be listed.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(path_, ec);
}

ChangeDir::ChangeDir(const std::string& dir) : old_(fs::current_path().string()) { fs::current_path(dir); }
ChangeDir::~ChangeDir() {
  std::error_code ec;
  // The error code form keeps a failure, such as a removed old directory, from throwing out of the
  // destructor.
  fs::current_path(old_, ec);
}

// `workdir` must be absolute: the child opens the capture files after its chdir, the parent reads
// them from its own directory. `exe` is not looked up in PATH, and a relative one is resolved
// against `workdir`.
RunResult run_program(const std::string& exe, const std::vector<std::string>& args, const std::string& workdir,
                      const std::map<std::string, std::string>& env, int timeout_seconds) {
  RunResult result;
  const std::string out_path = workdir + "/.stdout.capture";
  const std::string err_path = workdir + "/.stderr.capture";
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(workdir.c_str()) != 0) _exit(127);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const auto& [k, v] : env) {
      // An empty value unsets the variable; variables not named in `env` are inherited.
      if (v.empty()) {
        unsetenv(k.c_str());
      } else {
        setenv(k.c_str(), v.c_str(), 1);
      }
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied from
    // the parent, which exit would run and flush a second time.
    _exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  for (;;) {
    // Polls without blocking so that the deadline can be checked between attempts. After the kill
    // a blocking wait reaps the child, so no zombie is left.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // A child ended by a signal, the timeout's SIGKILL included, gives -1.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  std::error_code ec;
  fs::remove(out_path, ec);
  fs::remove(err_path, ec);
  return result;
}

std::string emulator() {
  const char* name = std::getenv("OFFSHORE_PILES_EMULATOR");
  return name != nullptr ? name : "";
}

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  // A file that cannot be opened gives "", the same as an empty one.
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path, std::ios::binary);
  std::string line;
  while (std::getline(f, line)) lines.push_back(line);
  return lines;
}

std::string last_line(const std::string& path) {
  std::vector<std::string> lines = read_lines(path);
  while (!lines.empty() && lines.back().find_first_not_of(' ') == std::string::npos) lines.pop_back();
  if (lines.empty()) return "";
  std::string l = lines.back();
  // The loop has left a line with a character other than a blank, so the search succeeds here.
  l.erase(l.find_last_not_of(' ') + 1);
  return l;
}

void write_file(const std::string& path, std::string_view contents) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

bool file_exists(const std::string& path) {
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as existing.
  return fs::exists(fs::symlink_status(path, ec));
}

bool mapped_in_process(const std::string& path) {
  std::ifstream maps("/proc/self/maps");
  // The kernel adds this suffix when a mapped file has been unlinked. The blank put before the
  // path below ties the match to its start: /lib/a.so does not match /opt/lib/a.so.
  const std::string deleted = path + " (deleted)";
  const auto ends_with = [](const std::string& line, const std::string& end) {
    return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
  };
  for (std::string line; std::getline(maps, line);) {
    if (ends_with(line, " " + path) || ends_with(line, " " + deleted)) return true;
  }
  return false;
}

std::string filter_run_details(std::string_view listing) {
  std::string s(listing);
  static const std::regex months(R"(\b\d\d-(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)-\d{4}\b)",
                                 std::regex::icase);
  static const std::regex clock(R"(\b\d\d:\d\d:\d\d\b)");
  static const std::regex elapsed(R"(TIME=\s*[0-9.]+)");
  static const std::regex used(R"(TIME USED = +\d+ SECONDS)");
  static const std::regex user(R"((User id +: )\S+ *)");
  static const std::regex machine(
      R"((?:^|\n)([^\n]*(?:COMPUTER|Computer|USER|User|CPU id|CPU ID|Operating system|OPERATING SYSTEM|Installation|INSTALLATION|ACCOUNT|Account)[^\n:]*:)[^\n]*)");
  // Release dates of the programs are part of their identity and stay.
  std::string out;
  std::smatch m;
  std::string rest = s;
  // A loop rather than regex_replace, because each date found is either kept or masked. The search
  // ignores case but the release comparison does not: 27-APR-2011 stays, 27-Apr-2011 becomes
  // DD-MMM-CCYY.
  while (std::regex_search(rest, m, months)) {
    const std::string found = m.str();
    const bool release = found == "27-APR-2011" || found == "30-MAR-2011";
    out += m.prefix().str() + (release ? found : "DD-MMM-CCYY");
    rest = m.suffix().str();
  }
  out += rest;
  out = std::regex_replace(out, clock, "hh:mm:ss");
  out = std::regex_replace(out, elapsed, "TIME=<s>");
  out = std::regex_replace(out, used, "TIME USED = <s> SECONDS");
  out = std::regex_replace(out, user, "$1<user> ");
  out = std::regex_replace(out, machine, "\n$1 <machine>");
  // The machine replacement starts with a line end even when it matched at the very start of the
  // text; that added one is taken off again.
  if (!s.empty() && s[0] != '\n' && !out.empty() && out[0] == '\n') out.erase(0, 1);
  return out;
}

std::string compare_golden(const std::string& name, std::string_view actual) {
  const std::string path = std::string(fixtures_dir()) + "/golden/" + name;
  const std::string filtered = filter_run_details(actual);
  const char* update = std::getenv("UPDATE_GOLDEN");
  // Only the exact value 1 rewrites the golden file, and the result then counts as a match.
  if (update != nullptr && std::string(update) == "1") {
    fs::create_directories(fs::path(path).parent_path());
    write_file(path, filtered);
    return {};
  }
  if (!file_exists(path)) return "golden file missing: " + path + " (run with UPDATE_GOLDEN=1)";
  const std::string want = read_file(path);
  if (want == filtered) return {};
  std::istringstream a(want), b(filtered);
  std::string la, lb;
  for (int line = 1;; ++line) {
    const bool ga = static_cast<bool>(std::getline(a, la));
    const bool gb = static_cast<bool>(std::getline(b, lb));
    // getline drops line ends, so texts such as "a\n" and "a" run out together without a differing
    // line.
    if (!ga && !gb) return "differs in line ends";
    if (!ga || !gb || la != lb) {
      return name + " line " + std::to_string(line) + ":\n  golden: " + (ga ? la : "<end>") +
             "\n  actual: " + (gb ? lb : "<end>");
    }
  }
}

}  // namespace testsupport
