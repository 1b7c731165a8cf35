// Write-error report of the generators: the one message form, with and without the writer's status, and
// CONTRL's own joining of name and text.
#include "gencommon/write_error.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "frame/frame_context.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Each case names a routine, a unit and perhaps a status, and the one test body reports it on unit
// 6 of a new log, then compares the whole file with the wanted text. An exact match also catches a
// missing empty line, a wrong field width or any extra output.
struct ReportCase {
  const char* routine;
  std::int32_t unit;
  std::optional<std::int32_t> status;
  const char* want;  // the message file after the report
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.routine; }

class WriteErrorReport : public testing::TestWithParam<ReportCase> {};

TEST_P(WriteErrorReport, WritesTheMessageAfterAnEmptyLine) {
  const ReportCase& c = GetParam();
  testsupport::TempDir dir;
  frame::FrameContext fc;
  platform::OpenRequest log;
  log.path = dir.file("LOG");
  log.status = "NEW";
  ASSERT_EQ(fc.io.open(6, log), 0);
  // An absent status takes the shorter call, whose message ends after the unit, without IERR.
  if (c.status) {
    gencommon::write_error_report(fc.io, 6, c.routine, c.unit, *c.status);
  } else {
    gencommon::write_error_report(fc.io, 6, c.routine, c.unit);
  }
  fc.io.close(6);
  EXPECT_EQ(testsupport::read_file(dir.file("LOG")), c.want);
}

// Numbers fill five columns, so 13 prints as "   13". The routine also names the test, so it must
// be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Forms, WriteErrorReport,
    testing::Values(
        ReportCase{"PRINT", 13, 608, "\n **** SR/PRINT : WRITE ERROR ON UNIT   13  IERR=  608\n"},
        ReportCase{"CONTRL", 13, 38, "\n **** SR/CONTRL  WRITE ERROR ON UNIT   13  IERR=   38\n"},
        ReportCase{"READPI", 12, 608, "\n **** SR/READPI : WRITE ERROR ON UNIT   12  IERR=  608\n"},
        ReportCase{"SAVE", 10, std::nullopt, "\n **** SR/SAVE : WRITE ERROR ON UNIT   10\n"},
        ReportCase{"LOADS", 9, std::nullopt, "\n **** SR/LOADS : WRITE ERROR ON UNIT    9\n"}),
    [](const testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.routine); });

}  // namespace
