// Fuzz harness support: one program run on one input, in a directory of its own.
#include "fuzz/fuzz_run.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "frame/run_frame.hpp"

namespace fuzzrun {

namespace {

// Takes a std::string so that callers can join paths and strerror text. The abort runs no
// destructors and no clean-up, so the run's directory stays on disk.
[[noreturn]] void harness_fault(const std::string& what) {
  std::fprintf(stderr, "fuzz harness: %s\n", what.c_str());
  std::abort();
}

// Open descriptors of the process (the directory stream's own descriptor not counted).
int open_descriptor_count() {
  // Opening this listing takes a descriptor itself, which then shows up among the entries.
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    // Skips "." and ".."; the descriptors' own entries are plain numbers.
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  // With 0, 1 and 2 open and the stream on 3, four entries are counted and 3 is returned.
  return count - 1;
}

class FixedSystem final : public platform::SystemInfo {
 public:
  std::string user_name() const override { return "fuzz"; }
  std::int32_t process_id() const override { return 4242; }
  std::string host_name() const override { return "fuzzhost"; }
  std::string machine() const override { return "x86_64"; }
  std::string kernel_release() const override { return "6.1.0-fuzz"; }
  std::vector<std::array<std::uint8_t, 6>> adapter_addresses() const override {
    return {{0x02, 0x00, 0x00, 0x00, 0x42, 0x42}};
  }
  platform::LocalTime local_time() const override { return {2026, 12, 16, 12, 0, 0}; }
  double monotonic_seconds() const override { return 0.0; }
};

// The directory of this fuzzer's runs, given by TMPDIR; empty when TMPDIR is not set.
std::string own_temporary_directory() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && tmp[0] != '\0') ? std::string(tmp) : std::string();
}

}  // namespace

const platform::SystemInfo& fixed_system() {
  // Built on the first call and kept until the process exits, so a context may hold its address
  // across runs.
  static const FixedSystem fixed;
  return fixed;
}

void write_whole_file(const std::string& path, const void* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) harness_fault("cannot create " + path + ": " + std::strerror(errno));
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // One write may take fewer bytes than asked, so the loop moves on by `n` until nothing is
    // left; a size of 0 leaves an empty file and never touches `data`.
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      harness_fault("cannot write " + path + ": " + std::strerror(errno));
    }
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  ::close(fd);
}

void in_fresh_directory(const char* stem, const std::function<void()>& work) {
  // With a null buffer getcwd allocates the result itself, hence the free once it is copied.
  char* home = ::getcwd(nullptr, 0);
  if (home == nullptr) harness_fault(std::string("getcwd: ") + std::strerror(errno));
  const std::string back(home);
  std::free(home);

  std::string dir;
  if (const std::string own = own_temporary_directory(); !own.empty()) {
    dir = own + "/" + stem;
    std::error_code ec;
    // A directory that does not exist is no error here, so the first run passes too; mkdir below
    // would fail on one left over.
    std::filesystem::remove_all(dir, ec);
    if (ec) harness_fault("cannot remove " + dir + ": " + ec.message());
    if (::mkdir(dir.c_str(), 0700) != 0) harness_fault("mkdir " + dir + ": " + std::strerror(errno));
  } else {
    std::string templ = std::string("/tmp/") + stem + ".XXXXXX";
    // mkdtemp replaces the X's inside `templ`, so the real name is known only after the call.
    if (::mkdtemp(templ.data()) == nullptr) harness_fault("mkdtemp " + templ + ": " + std::strerror(errno));
    dir = templ;
  }
  if (::chdir(dir.c_str()) != 0) harness_fault("chdir " + dir + ": " + std::strerror(errno));

  work();

  // Leaving comes before removing: otherwise the process would stand in a deleted directory and
  // the next getcwd would fail. It also makes a relative $TMPDIR resolve as it did at the start.
  if (::chdir(back.c_str()) != 0) harness_fault("chdir back to " + back + ": " + std::strerror(errno));
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (ec) harness_fault("cannot remove " + dir + ": " + ec.message());
}

void run_in_fresh_directory(const std::uint8_t* data, std::size_t size, const RunFiles& files,
                            const std::vector<std::string>& argv, const char* program_name,
                            frame::IdentRoutine ident, frame::BodyRoutine body) {
  const int descriptors_before = open_descriptor_count();
  in_fresh_directory("fuzzrun", [&] {
    // The names are relative and land in the new directory; a companion named like the input would
    // overwrite it.
    write_whole_file(files.input_name, data, size);
    for (const auto& [name, contents] : files.companions) write_whole_file(name, contents.data(), contents.size());

    // A copy, since `args` needs writable characters; `words` must not grow once the pointers are
    // taken.
    std::vector<std::string> words = argv;
    std::vector<char*> args;
    for (auto& w : words) args.push_back(w.data());
    // The closing null is not part of the count: two words give argc 2 and three entries.
    args.push_back(nullptr);
    frame::run_program(static_cast<int>(words.size()), args.data(), program_name, ident, std::move(body),
                       fixed_system());
  });

  const int descriptors_after = open_descriptor_count();
  // Only a rise is a fault: 4 before and 6 after reports 2.
  if (descriptors_after > descriptors_before) {
    harness_fault("the run left " + std::to_string(descriptors_after - descriptors_before) +
                  " descriptor(s) open");
  }
}

}  // namespace fuzzrun
