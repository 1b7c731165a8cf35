// The head tables of the T-file example against those of examples/case, as examples/tfile/README.md
// states it: every " PILE HEAD GLOBAL RESULTING DISPLACEMENTS" table the same to the printed digits, and in
// the " PILE HEAD GLOBAL RESULTING FORCES" tables just the values the page counts differing, the moments by
// 1 or 2 units of their last printed digit and the one force it names by the figures it gives. Both
// examples run through the chain script as shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstddef>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

// One table of one increment: its rows of words as printed (PILE CON X Y Z and six values).
struct Table {
  std::string kind;
  int increment = 0;
  std::vector<std::vector<std::string>> rows;
};

std::vector<Table> head_tables(const std::string& listing) {
  std::vector<Table> tables;
  int increment = 0;
  const std::vector<std::string> lines = testsupport::lines_of(listing);
  const std::regex heading(R"( PILE HEAD GLOBAL RESULTING (DISPLACEMENTS|FORCES)\s*)");
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].starts_with(" LOAD INCREMENT NUMBER  =")) ++increment;
    std::smatch m;
    if (!std::regex_match(lines[k], m, heading)) continue;
    Table t{m[1], increment, {}};
    for (std::size_t j = k + 1; j < lines.size() && j < k + 40; ++j) {
      std::vector<std::string> words;
      std::string w;
      for (const char c : lines[j] + " ") {
        if (c != ' ') {
          w += c;
        } else if (!w.empty()) {
          words.push_back(w);
          w.clear();
        }
      }
      if (words.size() == 11 && words[0] == std::to_string(t.rows.size() + 1)) t.rows.push_back(words);
      else if (!t.rows.empty() && !words.empty()) break;
    }
    tables.push_back(t);
  }
  return tables;
}

std::string listing_of(const docstest::Example& e) {
  testsupport::TempDir dir;
  docstest::copy_example(e, dir);
  const testsupport::RunResult r = docstest::run_chain(dir, e.wodrix);
  EXPECT_EQ(r.exit_status, 0) << e.name << ": " << r.err;
  return testsupport::read_file(dir.file("TERLAN.LIS"));
}

// Units of the last printed digit between two values in 1PE12.4 form ("7.1931E+01").
long last_digit_units(const std::string& a, const std::string& b) {
  const std::size_t ea = a.find('E'), eb = b.find('E');
  if (ea == std::string::npos || a.substr(ea) != b.substr(eb)) return 100000;
  std::string ma = a.substr(0, ea), mb = b.substr(0, eb);
  const auto digits = [](std::string m) {
    m.erase(std::remove(m.begin(), m.end(), '.'), m.end());
    return std::stol(m);
  };
  return std::labs(digits(ma) - digits(mb));
}

TEST(TfileHeadTables, DisplacementsAreTheCasesAndTheForcesDifferWhereThePageSays) {
  const std::string page = testsupport::read_file(docstest::source_path("examples/tfile/README.md"));
  std::string text;
  for (const std::string& line : testsupport::lines_of(page)) text += " " + testsupport::trim_blanks(line);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(([0-9]+) values of ([0-9]+) of the ([0-9]+) increments differ from those of `examples/case`: )"
                 R"((\w+) moments \(of ([0-9]+) to ([0-9]+) kNm\) by 1 or 2 units of their last printed digit, and one small )"
                 R"(force, the X-FRC of pile ([0-9]+) after increment ([0-9]+) .* in its fourth digit: ([0-9.E+-]+) against )"
                 R"(([0-9.E+-]+)\.)")))
      << "examples/tfile/README.md";
  const int values = std::stoi(m[1]), increments = std::stoi(m[2]), all = std::stoi(m[3]);
  const std::string nine = m[4];
  const double smallest = std::stod(m[5]), largest = std::stod(m[6]);
  const std::string pile = m[7];
  const int force_increment = std::stoi(m[8]);
  const std::string tfile_force = m[9], case_force = m[10];

  const std::vector<Table> tfile = head_tables(listing_of(docstest::tfile_example()));
  const std::vector<Table> cases = head_tables(listing_of(docstest::case_example()));
  ASSERT_EQ(tfile.size(), cases.size());
  ASSERT_FALSE(tfile.empty());
  EXPECT_EQ(tfile.back().increment, all);

  int differing = 0, moments = 0;
  std::set<int> where;
  for (std::size_t t = 0; t < tfile.size(); ++t) {
    ASSERT_EQ(tfile[t].kind, cases[t].kind);
    ASSERT_EQ(tfile[t].rows.size(), cases[t].rows.size()) << tfile[t].kind << " " << tfile[t].increment;
    for (std::size_t r = 0; r < tfile[t].rows.size(); ++r) {
      for (std::size_t c = 0; c < 11; ++c) {
        const std::string& a = tfile[t].rows[r][c];
        const std::string& b = cases[t].rows[r][c];
        if (a == b) continue;
        EXPECT_EQ(tfile[t].kind, "FORCES") << "displacements differ: increment " << tfile[t].increment << " " << a
                                           << " against " << b;
        ++differing;
        where.insert(tfile[t].increment);
        if (c >= 8) {
          ++moments;
          EXPECT_LE(last_digit_units(a, b), 2) << a << " against " << b;
          EXPECT_GE(std::abs(std::stod(b)), smallest - 0.5) << b;
          EXPECT_LE(std::abs(std::stod(b)), largest + 0.5) << b;
        } else {
          EXPECT_EQ(c, 5u) << "only the X-FRC named: " << a << " against " << b;
          EXPECT_EQ(tfile[t].rows[r][0], pile);
          EXPECT_EQ(tfile[t].increment, force_increment);
          EXPECT_EQ(a, tfile_force);
          EXPECT_EQ(b, case_force);
        }
      }
    }
  }
  EXPECT_EQ(differing, values);
  EXPECT_EQ(static_cast<int>(where.size()), increments);
  EXPECT_EQ(nine, "nine");
  EXPECT_EQ(moments, 9);
}

}  // namespace
