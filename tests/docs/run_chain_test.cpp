// The chain script's lines on the increments that did not converge (docs/README.md, "Convergence", and the
// root README): after a complete chain, one line on standard error per increment whose last iteration
// left nodes outside the criterion, naming the increment, its load vector, the nodes outside, the
// iterations made and MAXIT, with "(divergence stop)" when the divergence test ended it early. The
// expected lines are built from what the analysis' listing and message log show of each increment,
// independently of the fields the script reads: the listing's " MAX ITERATIONS REACHED" line and its
// non-convergence warning, the iteration lines of the message log counted one by one, and MAXIT from the
// listing's increment heading. Neither the programs' statuses nor the script's change.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"

namespace {

struct ListedIncrement {
  int vector = 0;
  int increment = 0;
  int maxit = 0;
  bool converged = false;
  int outside = 0;            // " MAX ITERATIONS REACHED" count
  bool divergence = false;    // the listing's non-convergence warning
  int iterations = 0;         // "ITERATION = ... START" lines of the message log
};

// The increments of TERLAN.LIS in order, with their iterations counted in TERLAN.MLG.
std::vector<ListedIncrement> increments_of(const testsupport::TempDir& dir) {
  std::vector<ListedIncrement> listed;
  int vector = 0;
  for (const std::string& line : testsupport::read_lines(dir.file("TERLAN.LIS"))) {
    if (line.starts_with(" LOAD VECTOR NUMBER =")) {
      vector = std::stoi(line.substr(21));
    } else if (line.starts_with(" LOAD INCREMENT NUMBER  =")) {
      ListedIncrement i;
      i.vector = vector;
      i.increment = std::stoi(line.substr(25, 5));
      i.maxit = std::stoi(line.substr(line.find("MAX ITERATIONS") + 14));
      listed.push_back(i);
    } else if (listed.empty()) {
      continue;
    } else if (line.find("NON CONVERGING SOLUTION") != std::string::npos) {
      listed.back().divergence = true;
    } else if (line.starts_with(" MAX ITERATIONS REACHED")) {
      listed.back().outside = std::stoi(line.substr(23));
    } else if (line.starts_with(" CONV CRIT SATISFIED AFTER")) {
      listed.back().converged = true;
    }
  }
  std::size_t k = 0;
  bool in_increment = false;
  for (const std::string& line : testsupport::read_lines(dir.file("TERLAN.MLG"))) {
    if (line.starts_with(" LOAD INCREMENT =") && line.find("START") != std::string::npos) {
      if (in_increment) ++k;
      in_increment = true;
    } else if (in_increment && line.starts_with("      ITERATION =") && line.find("START") != std::string::npos) {
      if (k < listed.size()) ++listed[k].iterations;
    }
  }
  EXPECT_EQ(in_increment ? k + 1 : 0, listed.size()) << "increments in TERLAN.MLG and TERLAN.LIS";
  return listed;
}

std::string expected_lines(const std::vector<ListedIncrement>& listed) {
  std::string lines;
  for (const ListedIncrement& i : listed) {
    if (i.converged) continue;
    lines += "TERLAN: increment " + std::to_string(i.increment) + " of load vector " + std::to_string(i.vector) +
             " did not converge: " + std::to_string(i.outside) + " nodes outside the criterion after " +
             std::to_string(i.iterations) + " of MAXIT " + std::to_string(i.maxit) + " iterations" +
             (i.divergence ? " (divergence stop)" : "") + "\n";
  }
  return lines;
}

// The bundled examples converge in every increment: the script adds nothing to standard error.
class BundledExample : public testing::TestWithParam<docstest::Example> {};

TEST_P(BundledExample, NamesNoIncrement) {
  const docstest::Example& e = GetParam();
  testsupport::TempDir dir;
  docstest::copy_example(e, dir);
  const auto r = docstest::run_chain(dir, e.wodrix);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  const auto listed = increments_of(dir);
  ASSERT_FALSE(listed.empty());
  for (const ListedIncrement& i : listed) EXPECT_TRUE(i.converged) << i.vector << " " << i.increment;
}

INSTANTIATE_TEST_SUITE_P(Examples, BundledExample,
                         testing::Values(docstest::case_example(), docstest::jacket_example(),
                                         docstest::tfile_example()),
                         [](const testing::TestParamInfo<docstest::Example>& i) { return std::string(i.param.name); });

// The storm case of examples/case with its load multiplier doubled, as the manual's user runs it.
struct StormRun {
  const char* name;
  bool third_increment_to_its_limit;  // increment 3: MAXIT 12 and the divergence test off (MISC(9) 8)
  // The increments of load vector 2 that do not converge and whether each ends on the divergence test.
  std::vector<std::pair<int, bool>> unconverged;
};
void PrintTo(const StormRun& s, std::ostream* os) { *os << s.name; }
class StormDoubled : public testing::TestWithParam<StormRun> {};

TEST_P(StormDoubled, NamesEachIncrementThatDidNotConverge) {
  const StormRun& s = GetParam();
  testsupport::TempDir dir;
  docstest::copy_example(docstest::case_example(), dir);
  docstest::change_value_line(dir, "TERLAN.INP", {2, 4, 0, 1.0, 0.0, 0.0}, "2 4 0 2.0 0.0 0.0");
  if (s.third_increment_to_its_limit) {
    docstest::change_value_line(dir, "TERLAN.INP", {2, 3, 50, 11, 1000, 0, 0.75, 0.0001, 0, 0, 0, 0, 0, 0},
                                "2 3 12 11 1000 0 0.75 0.0001 0 0 0 8 0 0");
  }
  const auto r = docstest::run_chain(dir, true);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("TERLAN: exit status 0, last line of TERLAN.MLG: \" NORMAL EXIT FROM TERLAN\""),
            std::string::npos)
      << r.out;

  const auto listed = increments_of(dir);
  std::vector<std::pair<int, bool>> unconverged;
  for (const ListedIncrement& i : listed) {
    if (i.converged) continue;
    EXPECT_EQ(i.vector, 2);
    EXPECT_GT(i.outside, 0);
    // A divergence stop comes before MAXIT; the other end is MAXIT itself.
    EXPECT_EQ(i.divergence, i.iterations < i.maxit) << i.increment;
    unconverged.emplace_back(i.increment, i.divergence);
  }
  EXPECT_EQ(unconverged, s.unconverged);
  EXPECT_EQ(r.err, expected_lines(listed));
}

INSTANTIATE_TEST_SUITE_P(
    Storm, StormDoubled,
    testing::Values(StormRun{"DivergenceStops", false, {{3, true}, {4, true}}},
                    StormRun{"IterationLimit", true, {{3, false}, {4, true}}}),
    [](const testing::TestParamInfo<StormRun>& i) { return std::string(i.param.name); });

}  // namespace
