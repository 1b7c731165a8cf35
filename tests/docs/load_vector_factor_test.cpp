// The load vector's FACTOR as the WODRIX page states it: the loads are multiplied by it whatever its value
// (0, a negative one, one as small as the page names), while only FORFAC and LENFAC below the threshold are
// replaced by 1.0. WODRIX runs on examples/case with the first vector's FACTOR changed; its first row's
// loads (FX FY FZ of the deck) must stand in LOAD.09 multiplied by the factor.
#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "platform/word_order.hpp"
#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace docstest;

// Whether the file holds the three values one after the other as 8-byte reals (at any 4-byte offset).
bool holds(const std::string& file, double a, double b, double c) {
  for (std::size_t at = 0; at + 24 <= file.size(); at += 4) {
    std::array<double, 3> v{};
    platform::from_file_order(reinterpret_cast<const std::byte*>(file.data()) + at, std::span<double>(v));
    if (v[0] == a && v[1] == b && v[2] == c) return true;
  }
  return false;
}

TEST(LoadVectorFactor, TheLoadsAreMultipliedByAnyFactor) {
  // The page's sentence on the vector's FACTOR and the smallest factor it says is used as it stands.
  std::string sentence;
  for (const Statement& s : page_statements("wodrix-input.md")) {
    if (s.form == Form::Prose && s.text.find("multiplied by its `FACTOR`") != std::string::npos) sentence = s.text;
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(sentence, m, std::regex(R"(as small as ([0-9.E+-]+) is used as it stands)"))) << sentence;
  const double small = std::stod(m[1]);
  EXPECT_NE(sentence.find("`FACTOR` of 0 gives the vector no loads"), std::string::npos) << sentence;
  EXPECT_NE(sentence.find("a negative one turns them round"), std::string::npos) << sentence;

  // The first vector's first row in examples/case: FX 1500, FY 600, FZ 20000 (kN) at the dummy head.
  const std::vector<std::string> deck = case_deck(Program::Wodrix);
  const std::vector<std::string> row = words_of(deck.at(annotated_line(deck, 2101)));
  ASSERT_EQ(row.size(), 7u);
  const double fx = std::stod(row[1]), fy = std::stod(row[2]), fz = std::stod(row[3]);
  CaseRuns runs;
  for (const double factor : {1.0, 0.0, -2.0, small, 0.5 * small}) {
    char line[32];
    std::snprintf(line, sizeof line, "%.17g", factor);
    const Outcome& o = runs.run(Program::Wodrix, CaseRuns::with_line(Program::Wodrix, 1401, line));
    ASSERT_EQ(o.status, 0) << o.log;
    const std::string& file = o.files.at("LOAD.09");
    EXPECT_TRUE(holds(file, fx * factor, fy * factor, fz * factor)) << "FACTOR " << line;
    if (factor != 1.0) {
      EXPECT_FALSE(holds(file, fx, fy, fz)) << "FACTOR " << line << " was taken as 1.0";
    }
  }
}

}  // namespace
