// A toolkit started as the analysis starts it (50 array slots on units 20 and 21, two MD-files on units
// 22 and 23, the print unit on a file of its own, the message module on a unit of its own), with the
// calls the tests make on it: the file selection, and an interface file made MD-file 1 as the analysis'
// interface-file open makes it (a FELDOK file opened as MD-file 1, a sequential file copied whole into
// it), MD-file 1 then the input and the output.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "feldok/results/file_selection.hpp"
#include "feldok/results/results_context.hpp"
#include "feldok/results/results_copy.hpp"
#include "feldok/results/superelements.hpp"
#include "feldok/results/toolkit_start.hpp"
#include "frame/messages.hpp"
#include "platform/fixed_text.hpp"
#include "tests/feldok/files/start_fixture.hpp"

namespace testsupport {

class ToolkitFixture : public StartFixture {
 protected:
  static constexpr std::int32_t kMessageUnit = 28;
  static constexpr std::int32_t kInterfaceFile = 1;  // the MD-file of an interface file opened

  ToolkitFixture() : rc(fs) {}

  void SetUp() override {
    StartFixture::SetUp();
    open_print_file(kMessageUnit, "MESSAGES.LIS");
    frame::MESSAG(fc, kMessageUnit, 5, 5);
    ASSERT_EQ(start_toolkit(50), 0);
  }

  // JXTTOL as the analysis calls it, with NARR arrays; its IERR.
  std::int32_t start_toolkit(std::int32_t narr) {
    std::int32_t iw = kPrintUnit, iwstart = kPrintUnit, nmd = 2, ierr = 0;
    std::array<std::int32_t, 2> cd{20, 21}, md{22, 23};
    NARR = narr;
    feldok::JXTTOL(rc, iw, iwstart, NARR, cd, nmd, md, ierr);
    return ierr;
  }

  // SRES73 with print switch `print`; its status.
  std::int32_t select(std::int32_t nin, std::string_view typein, std::int32_t nout, std::string_view typeout,
                      std::int32_t print = 0) {
    std::int32_t st = 0;
    feldok::SRES73(rc, nin, typein, nout, typeout, print, st);
    return st;
  }

  // The FELDOK file `name` `ext` opened "OLD" as MD-file 1 (OPEN73 answers "RESULTS"), selected as input
  // and output, and its superelement 0 restored.
  void open_feldok_interface_file(const std::string& name, const std::string& ext) {
    std::array<char, 50> status{};
    platform::assign_text(status, "OLD");
    feldok::OPEN73(rc, kInterfaceFile, "", name, ext, status);
    ASSERT_EQ(std::string(status.data(), 7), "RESULTS");
    ASSERT_EQ(select(kInterfaceFile, "FELDOK", kInterfaceFile, "FELDOK"), 0);
    std::int32_t isel = 0, st = 0;
    feldok::CSEL73(rc, isel, st);
    ASSERT_EQ(st, 0);
  }

  // The sequential file of form `type` open on `unit` copied whole into MD-file 1 (the copy ends at the
  // end of the file or of its superelement), then MD-file 1 selected as input and output.
  void copy_into_interface_file(std::int32_t unit, std::string_view type) {
    ASSERT_EQ(select(unit, type, kInterfaceFile, "FELDOK"), 0);
    std::int32_t st = 0;
    feldok::MRES73(rc, 0, st);
    ASSERT_TRUE(st == feldok::status73::kEndOfResultFile || st == feldok::status73::kEndOfSuperelement) << st;
    ASSERT_EQ(select(kInterfaceFile, "FELDOK", kInterfaceFile, "FELDOK"), 0);
  }

  feldok::ResultsContext rc;
  std::int32_t NARR = 0;
};

}  // namespace testsupport
