// A LOAD.09 that holds fewer load vectors than the deck asks for, on both routes of the pile model: the
// bundled case (PILE.07 from the pile-model generator) and the T-file example (T1.FEM). The programs run
// as a user runs them; the run is to end at the open of LOAD.09, before it makes any output file after it
// anew and before any load vector is solved.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/terlan/interface/example_runs.hpp"

namespace {

using exampletest::contains;
using exampletest::ExampleDir;

// The bytes of the first load vector of a LOAD.09 (a label record, a count record and as many pile
// records), from the file's own record frames: a length word before and after each record.
std::size_t first_vector_bytes(const std::string& file) {
  const auto word = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      v |= static_cast<std::uint32_t>(static_cast<unsigned char>(file.at(at + k))) << (8 * k);
    }
    return static_cast<std::size_t>(v);
  };
  std::size_t at = 0;
  const auto skip = [&] { at += 8 + word(at); };
  skip();  // label
  const std::size_t piles = word(at + 4);
  skip();  // count
  for (std::size_t k = 0; k < piles; ++k) skip();
  return at;
}

struct ShortFileCase {
  const char* name;
  const char* example;
  bool cut_in_record;  // cut inside the second vector's first pile record, else after the first vector
  int exit_status;
  const char* status_field;
};
void PrintTo(const ShortFileCase& c, std::ostream* os) { *os << c.name; }
class ShortLoadFile : public testing::TestWithParam<ShortFileCase> {};

// The example's LOAD.09 cut to its first load vector (of the deck's two), or cut inside a record of the
// second: the run ends at the open of LOAD.09 with the line that names the file, the load vectors it holds
// whole and NUMVEC, and the status of the read that failed (255 for the end of the file, 93 for the cut
// record's 605). The interaction file, the restart file (the deck made to store one) and the interface
// output file of an earlier run are left as they were, and no ".bak" is made of them; the listing shows
// no load vector, the log neither the soil data nor the pile model.
TEST_P(ShortLoadFile, EndsTheRunAtItsOpenLeavingTheEarlierFiles) {
  const ShortFileCase& c = GetParam();
  const bool tfile = std::string(c.example) == "tfile";
  ExampleDir run(c.example, tfile ? exampletest::kTFileInputs : exampletest::kCaseInputs);
  ASSERT_EQ(testsupport::run_program(testsupport::burmet_exe(), {}, run.dir.path()).exit_status, 0);
  if (!tfile) ASSERT_EQ(testsupport::run_program(testsupport::wodrix_exe(), {}, run.dir.path()).exit_status, 0);
  run.change("TERLAN.INP", "ISTART  0: no restart file\n0\n", "ISTART  0: no restart file\n10\n");

  const std::string load = run.read("LOAD.09");
  const std::size_t first = first_vector_bytes(load);
  ASSERT_LT(first, load.size());
  const std::string cut = load.substr(0, c.cut_in_record ? first + 88 + 12 + 30 : first);
  testsupport::write_file(run.file("LOAD.09"), cut);
  const std::vector<std::string> earlier = {"MINDL.11", "RESTART.17", "INTERF.15"};
  for (const std::string& name : earlier) {
    testsupport::write_file(run.file(name), "the " + name + " of an earlier run\n");
  }

  const testsupport::RunResult r = run.terlan();
  const std::string mlg = run.read("TERLAN.MLG");
  EXPECT_EQ(r.exit_status, c.exit_status) << mlg;
  EXPECT_TRUE(contains(mlg, std::string("\n **** SR/TERLA1 : FILE \"LOAD.09\" HOLDS FEWER LOAD VECTORS THAN NUMVEC  "
                                        "HELD,NUMVEC=    1    2  IERR=") +
                                c.status_field + "\n\n ERROR EXIT FROM TERLAN\n"))
      << mlg;
  EXPECT_FALSE(contains(mlg, "SR/LOAD")) << mlg;
  EXPECT_FALSE(contains(mlg, "SOIL DATA FILE USED")) << mlg;
  EXPECT_FALSE(contains(mlg, "PILE INPUT")) << mlg;
  EXPECT_FALSE(contains(run.read("TERLAN.LIS"), "LOAD VECTOR NUMBER"));
  for (const std::string& name : earlier) {
    EXPECT_TRUE(run.read(name) == "the " + name + " of an earlier run\n") << name << " was written";
    EXPECT_FALSE(testsupport::file_exists(run.file(name + ".bak"))) << name;
  }
  EXPECT_TRUE(run.read("LOAD.09") == cut);
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ShortLoadFile,
    testing::Values(ShortFileCase{"PileFileFirstVectorOnly", "case", false, 255, "   -1"},
                    ShortFileCase{"PileFileRecordCutShort", "case", true, 93, "  605"},
                    ShortFileCase{"TFileFirstVectorOnly", "tfile", false, 255, "   -1"},
                    ShortFileCase{"TFileRecordCutShort", "tfile", true, 93, "  605"}),
    [](const testing::TestParamInfo<ShortFileCase>& i) { return std::string(i.param.name); });

}  // namespace
