// A started toolkit as the analysis starts it (toolkit_fixture.hpp) with MD-file 1 opened as a new
// direct-access results file "RESULTS.JXD" and selected as the output.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/md_control.hpp"
#include "feldok/files/md_files.hpp"
#include "platform/fixed_text.hpp"
#include "tests/feldok/results/toolkit_fixture.hpp"

namespace testsupport {

class DirectFiles : public ToolkitFixture {
 protected:
  static constexpr std::int32_t kResultsFile = 1;

  void SetUp() override {
    ToolkitFixture::SetUp();
    start_messages_ = lines(kMessageUnit).size();  // the start's version line and blank line
    open_md_file(kResultsFile, "RESULTS.JXD", "NEW");
    ASSERT_EQ(fs.IERR, 0);
    select(0, "DEFAULT", kResultsFile, "FELDOK");
  }

  // MACL02 and MAOP02 of MD-file `ifile` on the toolkit's unit for it, as the results-file open does; the
  // status word as it returns.
  std::string open_md_file(std::int64_t ifile, const std::string& name, const std::string& status) {
    feldok::MACL02(fs, ifile);
    if (fs.IERR > 0) fs.IERR = 0;
    std::vector<char> n(260, ' ');
    std::copy(name.begin(), name.end(), n.begin());
    std::array<char, 8> st{};
    platform::assign_text(st, status);
    std::int64_t nws = 1;
    feldok::MAOP02(fs, ifile, nws, rc.toolkit.md_units.at(static_cast<std::size_t>(ifile - 1)), n, st);
    std::string s(st.begin(), st.end());
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  // The output file becomes the input too (its temporary tables are completed).
  std::int32_t select_output_as_input() { return select(kResultsFile, "FELDOK", kResultsFile, "FELDOK"); }

  // Lines printed on IW since the last mark, trailing blanks cut.
  std::vector<std::string> printed() {
    std::vector<std::string> all = lines();
    std::vector<std::string> out(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark_, all.size())), all.end());
    for (auto& l : out) l.erase(l.find_last_not_of(' ') + 1);
    return out;
  }
  void mark() { mark_ = lines().size(); }
  bool printed_line(std::string_view text) {
    for (const auto& l : printed())
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  // Message-log lines written after the toolkit's start.
  std::vector<std::string> messages() {
    std::vector<std::string> all = lines(kMessageUnit);
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(start_messages_, all.size())), all.end()};
  }

 private:
  std::size_t mark_ = 0;
  std::size_t start_messages_ = 0;
};

}  // namespace testsupport
