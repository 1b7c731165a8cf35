// A fresh library in a temporary directory with its own TMPDIR, a fixed user, process and clock, for the
// tests of the direct-access file layer. IO packets are laid out in a small file area.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "tests/feldok/files/library_fixture.hpp"

namespace testsupport {

class FixedLibrarySystem : public platform::SystemInfo {
 public:
  std::map<std::string, std::string> vars;
  std::string user_name() const override { return "anna"; }
  std::int32_t process_id() const override { return 4242; }
  std::optional<std::string> env(std::string_view name) const override {
    auto it = vars.find(std::string(name));
    if (it == vars.end()) return std::nullopt;
    return it->second;
  }
  platform::LocalTime local_time() const override { return {2011, 3, 30, 9, 5, 3}; }
};

class DirectIoFixture : public LibraryFixture {
 protected:
  static constexpr std::int64_t kFirst = 1;    // base of packet 1
  static constexpr std::int64_t kSecond = 20;  // base of packet 2

  DirectIoFixture() {
    tmpdir_ = std::filesystem::current_path() / "tmp";
    std::filesystem::create_directory(tmpdir_);
    system_.vars["TMPDIR"] = tmpdir_.string();
    fc.sys = &system_;
    fs.LENGT = 4000;
    feldok::lay_out_file_area(fs);
  }

  // Lines written on IW so far, each without its trailing blanks.
  std::vector<std::string> printed() {
    std::vector<std::string> out = lines();
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  // Lines printed from line `from` on.
  std::vector<std::string> printed_from(std::size_t from) {
    auto all = printed();
    if (from >= all.size()) return {};
    return {all.begin() + static_cast<std::ptrdiff_t>(from), all.end()};
  }

  std::int64_t word(std::int64_t indt, std::int64_t r) { return feldok::packet_word(fs, indt, r); }
  std::vector<std::int64_t> packet(std::int64_t indt) {
    std::vector<std::int64_t> p;
    for (std::int64_t r = 1; r <= feldok::kPacketWords; ++r) p.push_back(word(indt, r));
    return p;
  }

  // Names of the files in the test's TMPDIR.
  std::vector<std::string> tmp_files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(tmpdir_)) names.push_back(e.path().filename().string());
    return names;
  }

  std::filesystem::path tmpdir_;
  FixedLibrarySystem system_;
};

}  // namespace testsupport
