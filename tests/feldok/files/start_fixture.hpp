// A fresh library whose scratch files go to a temporary directory of their own, named after a fixed user
// and process id, with the calls of the library start at hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "feldok/files/system_start.hpp"
#include "platform/sysinfo.hpp"
#include "tests/feldok/files/library_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace testsupport {

// The system of the tests: user "tester", process id 123456 and TMPDIR at a directory of the test's.
class ScratchSystem : public platform::SystemInfo {
 public:
  std::string tmpdir;
  std::string user_name() const override { return "tester"; }
  std::int32_t process_id() const override { return 123456; }
  std::optional<std::string> env(std::string_view name) const override {
    if (name == "TMPDIR") return tmpdir;
    return platform::SystemInfo::env(name);
  }
};

// The arguments of one OPEN00 call.
struct StartArgs {
  std::int64_t NCDA = 0, NMDF = 0, NSF = 0, NWR = 0;
  std::vector<std::int64_t> MNWSR, MNWS, MCDFU{0, 0}, MMDFU, MSFU;
};

class StartFixture : public LibraryFixture {
 protected:
  StartFixture() {
    system_.tmpdir = scratch_dir_.path();
    fc.sys = &system_;
  }

  void open00(StartArgs& a) {
    feldok::OPEN00(fs, a.NCDA, a.NMDF, a.NSF, a.NWR, a.MNWSR, a.MNWS, a.MCDFU, a.MMDFU, a.MSFU);
  }

  // The toolkit's start: 50 CD-arrays on units 20 and 21, two MD-files on units 22 and 23.
  static StartArgs toolkit_start() {
    StartArgs a;
    a.NCDA = 50;
    a.NMDF = 2;
    a.MNWS = {1, 1};
    a.MCDFU = {20, 21};
    a.MMDFU = {22, 23};
    return a;
  }

  // The names in the scratch directory (the library's scratch files never show there).
  std::vector<std::string> scratch_entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(scratch_dir_.path())) {
      names.push_back(e.path().filename().string());
    }
    return names;
  }
  const std::string& scratch_dir() const { return scratch_dir_.path(); }

 private:
  TempDir scratch_dir_;
  ScratchSystem system_;
};

}  // namespace testsupport
