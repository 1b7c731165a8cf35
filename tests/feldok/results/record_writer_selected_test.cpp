// The record writers on a binary sequential output selected through SRES73, read back as a user of the
// library reads it: by the readers of a fresh selection of the file as input, and by a copy into a
// direct-access file.
#include "feldok/results/record_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "feldok/results/record_lookup.hpp"
#include "tests/feldok/results/copy_fixture.hpp"

namespace {

using testsupport::CopyFiles;
using testsupport::read_file;
using testsupport::Record;
using testsupport::record_lengths;

// XYZREC (a name of no data group: type 0) of 10 values, then a GNODE record of node 4, then IEND.
const std::vector<double> kLong{10, 3, 2.5, -1.25, 5, 6, 7.5, 8, 9.125, 10};
const std::vector<double> kNode{5, 1, 4, 12.5, -3.75};

class SelectedOutput : public CopyFiles {
 protected:
  // The three records written by PRES73_R on a new unformatted file selected as the output.
  void write_file_of_three(const std::string& path) {
    open_unit(kOut, path, "NEW", false);
    ASSERT_EQ(select(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
    ASSERT_EQ(put("XYZREC", kLong), 0);
    ASSERT_EQ(put("GNODE", kNode), 0);
    ASSERT_EQ(put("IEND", {2, 0, 0, 0}), 0);
    ASSERT_EQ(fc.io.close(kOut), 0);
  }

  // Every record of the file as GREC73_D delivers it (as records_of does with GREC73_R).
  std::vector<Record> records_of_double(const std::string& path) {
    open_unit(kIn, path, "OLD", false);
    EXPECT_EQ(select(kIn, "UNFORMATTED", 0, "NONE"), 0);
    std::vector<Record> all;
    for (int guard = 0; guard < 100; ++guard) {
      std::array<char, 8> name{};
      std::vector<double> q(200);
      std::int32_t nw = 0, maxw = 200, st = 0;
      feldok::GREC73_D(rc, name, nw, q, maxw, st);
      Record r{std::string(name.data(), 8), st, {}};
      for (std::int32_t i = 0; i < std::clamp(nw, 0, maxw); ++i) r.v.push_back(q[static_cast<std::size_t>(i)]);
      all.push_back(r);
      if (st != 0 && st != feldok::status73::kUnknownGroup && st != feldok::status73::kTableNotEstablished) break;
    }
    EXPECT_EQ(fc.io.close(kIn), 0);
    return all;
  }
};

// The file reads back whole, by both readers: the 10 values of XYZREC (continued in one unnamed record
// of 6 values after the record size the writer put in front of it), the GNODE record and the end.
TEST_F(SelectedOutput, LongRecordReadsBackWhole) {
  write_file_of_three("XYZ.JXB");
  // IRECSIZE, XYZREC 1-4, XYZREC 5-10, GNODE 2-5, IEND: a name of 8 bytes and four 4-byte values, or 6
  // values of 4 bytes.
  EXPECT_EQ(record_lengths(read_file("XYZ.JXB")), (std::vector<std::uint32_t>{24, 24, 24, 24, 24}));
  EXPECT_EQ(read_file("XYZ.JXB").substr(4, 8), "IRECSIZE");
  const std::vector<Record> want{{"XYZREC  ", feldok::status73::kUnknownGroup, kLong},
                                 {"GNODE   ", feldok::status73::kTableNotEstablished, kNode},
                                 {"IEND    ", feldok::status73::kEndOfResultFile, {}}};
  std::vector<Record> single = records_of("XYZ.JXB", false);
  for (Record& r : single)
    if (r.status == feldok::status73::kEndOfResultFile) r.v.clear();
  EXPECT_EQ(single, want);
  std::vector<Record> wide = records_of_double("XYZ.JXB");
  for (Record& r : wide)
    if (r.status == feldok::status73::kEndOfResultFile) r.v.clear();
  EXPECT_EQ(wide, want);
}

// The output holds one record size: an "IRECSIZE" record of the caller's own (or MRES73's) is not
// followed by another, and neither is a second long record.
TEST_F(SelectedOutput, OneRecordSizeRecordPerOutput) {
  open_unit(kOut, "TWO.JXB", "NEW", false);
  ASSERT_EQ(select(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
  ASSERT_EQ(put("IRECSIZE", {2, 3, 0, 0}), 0);
  ASSERT_EQ(put("XYZREC", kLong), 0);
  ASSERT_EQ(put("XYZREC", kLong), 0);
  ASSERT_EQ(fc.io.close(kOut), 0);
  ASSERT_EQ(select(0, "DEFAULT", -kOut, "UNFORMATTED"), 0);  // the unit's logical file released
  // IRECSIZE 3; twice XYZREC 1-4, 5-7, 8-10.
  EXPECT_EQ(record_lengths(read_file("TWO.JXB")), (std::vector<std::uint32_t>{24, 24, 12, 12, 24, 12, 12}));
  open_unit(kOut, "LONG.JXB", "NEW", false);
  ASSERT_EQ(select(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
  ASSERT_EQ(put("XYZREC", kLong), 0);
  ASSERT_EQ(put("XYZREC", kLong), 0);
  ASSERT_EQ(fc.io.close(kOut), 0);
  ASSERT_EQ(select(0, "DEFAULT", -kOut, "UNFORMATTED"), 0);
  // IRECSIZE 1024; twice XYZREC 1-4, 5-10.
  EXPECT_EQ(record_lengths(read_file("LONG.JXB")), (std::vector<std::uint32_t>{24, 24, 24, 24, 24}));
  // A file of short records only needs none.
  open_unit(kOut, "SHORT.JXB", "NEW", false);
  ASSERT_EQ(select(0, "DEFAULT", kOut, "UNFORMATTED"), 0);
  ASSERT_EQ(put("XYZREC", {4, 1, 2, 3}), 0);
  ASSERT_EQ(fc.io.close(kOut), 0);
  EXPECT_EQ(record_lengths(read_file("SHORT.JXB")), (std::vector<std::uint32_t>{24}));
}

// MRES73 from such a file into a direct-access file gives both records, whole, to the readers there.
TEST_F(SelectedOutput, CopyIntoDirectAccessFileKeepsEveryValue) {
  write_file_of_three("XYZ.JXB");
  EXPECT_EQ(copy_from("XYZ.JXB", false), feldok::status73::kEndOfResultFile);
  ASSERT_EQ(select_output_as_input(), 0);
  std::vector<float> q(50);
  std::int32_t nw = 0, maxw = 50, st = 0;
  const std::array<std::int32_t, 1> three{3};
  feldok::GRES73_R(rc, "XYZREC", nw, three, 1, q, maxw, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(nw, 10);
  EXPECT_EQ(std::vector<double>(q.begin(), q.begin() + 10), kLong);
  const std::array<std::int32_t, 1> node{4};
  feldok::GRES73_R(rc, "GNODE", nw, node, 1, q, maxw, st);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(nw, 5);
  EXPECT_EQ(std::vector<double>(q.begin(), q.begin() + 5), kNode);
}

}  // namespace
