// Test support for the backup rule of every new file: what may stand under a new file's name (a file
// through a symbolic link, an empty one, a link that leads nowhere, links in a loop, a directory, a FIFO, a
// link to a null device), planted beside a ".bak" that holds the last good file, and the checks of what an
// open NEW must leave of each. The name is `name` in the directory `dir` (ending in "/", or empty for the
// working directory); a link under it leads to "store/" + name, whose own ".bak" holds data as well. The
// null device is one made in the test's directory where the test may make devices (null_device), so that
// a fault that moves what a link leads to cannot take the machine's /dev/null.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>

#include "tests/support/special_files.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

enum class Standing {
  LinkToFile,
  LinkToEmptyFile,
  DanglingLink,
  Loop,
  Directory,
  LinkToDirectory,
  Fifo,
  LinkToNullDevice,
};

struct StandingCase {
  const char* label;
  Standing standing;
  const char* what;  // what the refusal line names, "" when the new file is made
};

inline void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.label; }

inline const StandingCase kStandingCases[] = {
    {"LinkToAFile", Standing::LinkToFile, ""},
    {"LinkToAnEmptyFile", Standing::LinkToEmptyFile, ""},
    {"DanglingLink", Standing::DanglingLink, ""},
    {"LinksInALoop", Standing::Loop, "a loop of symbolic links"},
    {"Directory", Standing::Directory, "a directory"},
    {"LinkToADirectory", Standing::LinkToDirectory, "a symbolic link to {store}, a directory"},
    {"Fifo", Standing::Fifo, "a FIFO"},
    {"LinkToANullDevice", Standing::LinkToNullDevice, "a symbolic link to {device}, a character device"},
};

inline constexpr const char* kLastGood = "the last good file\n";
inline constexpr const char* kStoreBackup = "the backup beside the linked file\n";
inline constexpr const char* kOlder = "the file the link leads to\n";

class StandingFile {
 public:
  StandingFile(std::string dir, std::string name, const StandingCase& c)
      : dir_(std::move(dir)), name_(std::move(name)), case_(c) {
    namespace fs = std::filesystem;
    fs::create_directory(dir_ + "store");
    write_file(path() + ".bak", kLastGood);
    write_file(store() + ".bak", kStoreBackup);
    switch (c.standing) {
      case Standing::LinkToFile: write_file(store(), kOlder); break;
      case Standing::LinkToEmptyFile: write_file(store(), ""); break;
      case Standing::DanglingLink: break;
      case Standing::Loop: fs::create_symlink("../" + name_, store()); break;
      case Standing::Directory:
        fs::create_directory(path());
        write_file(path() + "/inside", "x");
        break;
      case Standing::LinkToDirectory: fs::create_directory(store()); break;
      case Standing::Fifo: EXPECT_TRUE(make_fifo(path())); break;
      case Standing::LinkToNullDevice:
        device_ = null_device(dir_ + "store/null");
        if (!device_.empty()) fs::create_symlink(device_, path());
        break;
    }
    if (linked() && c.standing != Standing::LinkToNullDevice) fs::create_symlink("store/" + name_, path());
  }

  // False where no null device may be linked to safely (the test is to be skipped).
  bool usable() const { return case_.standing != Standing::LinkToNullDevice || !device_.empty(); }
  std::string path() const { return dir_ + name_; }
  std::string store() const { return dir_ + "store/" + name_; }
  bool refused() const { return case_.what[0] != '\0'; }
  bool linked() const {
    return case_.standing != Standing::Directory && case_.standing != Standing::Fifo;
  }
  // Where the new file is made: where the link leads, or the name itself.
  std::string new_file() const { return linked() ? store() : path(); }

  // The refusal line as `speaker` says it: "<speaker> cannot make the new file <name>: it is <what>, left
  // as it stands".
  std::string refusal(const std::string& speaker) const {
    std::string what = case_.what;
    const std::string mark = "{store}";
    if (const auto at = what.find(mark); at != std::string::npos) what.replace(at, mark.size(), store());
    const std::string device = "{device}";
    if (const auto at = what.find(device); at != std::string::npos) what.replace(at, device.size(), device_);
    return speaker + " cannot make the new file " + path() + ": it is " + what + ", left as it stands";
  }

  // What the open NEW must leave: the ".bak" beside the name untouched, the link kept, the backup of the
  // file it leads to made beside that file (or kept), and a new empty file where the link leads; a refused
  // name left as it stands.
  void expect_left() const {
    namespace fs = std::filesystem;
    // Only a regular file is read: a FIFO moved over the ".bak" would hold the read for ever.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(path() + ".bak")));
    EXPECT_EQ(read_file(path() + ".bak"), kLastGood);
    EXPECT_EQ(read_file(store() + ".bak"), case_.standing == Standing::LinkToFile ? kOlder : kStoreBackup);
    if (linked()) {
      ASSERT_TRUE(fs::is_symlink(path()));
      EXPECT_EQ(fs::read_symlink(path()).string(),
                case_.standing == Standing::LinkToNullDevice ? device_ : "store/" + name_);
    }
    switch (case_.standing) {
      case Standing::Loop: EXPECT_TRUE(fs::is_symlink(store())); break;
      case Standing::Directory: EXPECT_EQ(read_file(path() + "/inside"), "x"); break;
      case Standing::LinkToDirectory: EXPECT_TRUE(fs::is_directory(store())); break;
      case Standing::Fifo: EXPECT_TRUE(fs::is_fifo(fs::symlink_status(path()))); break;
      case Standing::LinkToNullDevice: EXPECT_TRUE(fs::is_character_file(fs::symlink_status(device_))); break;
      default:
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(new_file())));
        EXPECT_EQ(read_file(new_file()), "");
    }
  }

 private:
  std::string dir_;
  std::string name_;
  StandingCase case_;
  std::string device_;  // the null device a link leads to
};

}  // namespace testsupport
