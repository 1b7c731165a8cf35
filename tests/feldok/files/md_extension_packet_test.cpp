// An "EXTEND" packet of damaged control information: a length of 0 or below is not taken as the file's
// maximum length, so the file stays open as it was opened and the final close gives it back whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "feldok/files/md_files.hpp"
#include "tests/feldok/files/md_open_fixture.hpp"

namespace {

using testsupport::packet_name_units;
using testsupport::read_file;

struct ExtendCase {
  std::string status;
  std::int32_t limit;  // the length the packet gives
};

class ExtendPacket : public testsupport::MdOpenFixture, public testing::WithParamInterface<ExtendCase> {
 protected:
  static std::vector<std::int32_t> packets(std::initializer_list<std::pair<std::string, std::vector<std::int32_t>>> p) {
    std::vector<std::int32_t> u;
    for (const auto& [name, data] : p) {
      const auto n = packet_name_units(name);
      u.insert(u.end(), n.begin(), n.end());
      u.insert(u.end(), data.begin(), data.end());
    }
    return u;
  }
};

TEST_P(ExtendPacket, NonPositiveLengthLeavesTheFileOpenAsItWasOpened) {
  const ExtendCase& c = GetParam();
  make_file("main.dat",
            packets({{"FELDOK", {7, 0, 1, 2, 1500, 0, 0}}, {"EXTEND", {8, c.limit, 0, 0, 0, 0, 16, 0}},
                     {"IEND", {5, 0, 0, 0, 0}}}),
            1500);
  const std::string before = read_file("main.dat");
  open(1, "main.dat", c.status);
  EXPECT_EQ(fs.IERR, -7);  // no extension file is reserved for it
  const std::int64_t kmax = KMAX(1);
  EXPECT_NE(kmax, 0);
  EXPECT_EQ(kmax < 0, c.status == "READ");
  EXPECT_EQ(fs.cio.open_count(), 1U);

  fs.IERR = 0;
  feldok::MACL02(fs, 0);
  EXPECT_EQ(fs.IERR, 0);
  EXPECT_EQ(fs.cio.open_count(), 0U);
  for (std::int64_t f = 1; f <= 3; ++f) {
    EXPECT_EQ(KMAX(f), 0) << "file " << f;
    EXPECT_EQ(MRC(f), 0) << "file " << f;
  }
  if (c.status == "READ") {
    EXPECT_EQ(read_file("main.dat"), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, ExtendPacket,
                         testing::Values(ExtendCase{"OLD", 0}, ExtendCase{"READ", 0}, ExtendCase{"OLD", -5},
                                         ExtendCase{"READ", -5}));

}  // namespace
