// The worked example "Past first yield" of docs/README.md, run from its decks under docs/first-yield/ with
// the head force and the number of equal increments the page names, and every figure of the page read from
// it and held against the runs.
//
// Two kinds of figure, held in two ways:
// - The engineering facts, held to the page's printed digits and against hand calculations of the tube: its
//   area pi (D^2 - d^2) / 4 and section modulus pi (D^4 - d^4) / (32 D) against the cross-section summary;
//   the yield stress; the first-yield bracket (at the lower load the largest stress is below the yield
//   stress, at the higher one above it), with the stress N / A + M / W of the node of the largest moment of
//   the table along the pile equal to the " Maximum pile stresses" line, and the first-yield moment
//   (SIGYLD - N / A) W between the two loads' largest moments; the elastic answer (1 and 2 increments equal
//   to a run without a yield stress) and its moment above the fully plastic moment SIGYLD (D^3 - d^3) / 6.
// - The answers past first yield (5, 10 and 25 increments) are what the program's softening gives today,
//   and a later change of the softening may well change them: they are held only loosely, so as not to hold
//   such a change back. Each run ends NORMAL EXIT with status 0, every increment converged and no warning,
//   with its stresses above the yield stress; each answer, the page's and the run's, is more than 5 times
//   the elastic one, and the answers of the counts differ by more than 20 %.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

const std::string& item() {
  static const std::string text = docstest::page_item("README.md", "- **Past first yield.**");
  return text;
}

// The groups of the one match of `pattern` in the page's item.
std::smatch says(const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(item(), m, std::regex(pattern))) ADD_FAILURE() << "the page does not say \"" << pattern << "\"";
  return m;
}

double number(const std::smatch& m, std::size_t n) { return m.size() > n ? std::stod(m[n]) : 0.0; }

// A value as the page prints it in E form with `digits` decimals ("3.708E+05").
std::string e_form(double v, int digits = 3) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*E", digits, v);
  return buf;
}

// A value to the decimals of `printed` ("0.230").
double to_decimals_of(double v, const std::string& printed) {
  const std::size_t dot = printed.find('.');
  const double f = std::pow(10.0, dot == std::string::npos ? 0 : static_cast<double>(printed.size() - dot - 1));
  return std::round(v * f) / f;
}

const std::string kNumber = R"(([0-9.]+(?:E[+-]?[0-9]+)?))";

struct Chain {
  int status = -1;
  std::string err, lis, mlg;
};

// The decks of docs/first-yield with the head force `force`, `increments` equal increments up to the full
// load, and the steel's yield stress kept or taken out (0: every section linearly elastic).
const Chain& run_case(double force, int increments, bool yield = true) {
  static std::map<std::tuple<double, int, bool>, Chain> runs;
  const auto key = std::make_tuple(force, increments, yield);
  if (const auto at = runs.find(key); at != runs.end()) return at->second;
  Chain& r = runs[key];
  testsupport::TempDir dir;
  for (const char* name : {"BURMET.INP", "WODRIX.INP", "TERLAN.INP"}) {
    const std::string text = testsupport::read_file(docstest::source_path(std::string("docs/first-yield/") + name));
    EXPECT_FALSE(text.empty()) << "docs/first-yield/" << name;
    testsupport::write_file(dir.file(name), text);
  }
  char load[80];
  std::snprintf(load, sizeof load, "  1 %.1f 0.0 8000.0 0.0 0.0 0.0", force);
  docstest::change_value_line(dir, "WODRIX.INP", {1, 6000, 0, 8000, 0, 0, 0}, load);
  if (!yield) docstest::change_value_line(dir, "WODRIX.INP", {1, 2.1E8, 8.1E7, 3.55E5, 78.5, 1.2E-5}, "  1 2.1E8 8.1E7 0.0 78.5 1.2E-5");

  // The load vector line and the increment lines: equal steps of QTOT up to 1.0, the last one with the
  // tables along the pile and the summary (IPRT3 3110), as the deck's own last line.
  std::vector<std::string> lines = testsupport::lines_of(testsupport::read_file(dir.file("TERLAN.INP")));
  const std::size_t vector_line = docstest::annotated_line(lines, 421);
  const std::size_t first_increment = docstest::annotated_line(lines, 601);
  EXPECT_TRUE(vector_line < lines.size() && first_increment < lines.size()) << "docs/first-yield/TERLAN.INP";
  if (vector_line >= lines.size() || first_increment >= lines.size()) return r;
  lines[vector_line] = "1 " + std::to_string(increments) + " 0 1.0 0.0 0.0";
  lines.resize(first_increment - 1);
  for (int i = 1; i <= increments; ++i) {
    char row[120];
    std::snprintf(row, sizeof row, "1 %d 50 11 %d 0 %.10g 0.0001 0 0 0 0 0 0", i, i == increments ? 3110 : 1000,
                  static_cast<double>(i) / increments);
    lines.push_back(row);
  }
  lines.push_back("END");
  testsupport::write_file(dir.file("TERLAN.INP"), docstest::joined_lines(lines));

  const testsupport::RunResult chain = docstest::run_chain(dir, true);
  r.status = chain.exit_status;
  r.err = chain.err;
  r.lis = testsupport::read_file(dir.file("TERLAN.LIS"));
  r.mlg = testsupport::read_file(dir.file("TERLAN.MLG"));
  return r;
}

// The number that follows the last `marker` of `text`, 0 when there is none.
double after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.rfind(marker);
  if (at == std::string::npos) return 0.0;
  std::istringstream in(text.substr(at + marker.size(), 40));
  std::string word;
  in >> word;
  const std::vector<double> n = testsupport::numbers_of_words(word);
  return n.empty() ? 0.0 : n[0];
}

// The head's X-DSP in the last " PILE HEAD GLOBAL RESULTING DISPLACEMENTS" table.
double head_displacement(const Chain& r) {
  const std::size_t at = r.lis.rfind(" PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  if (at == std::string::npos) return 0.0;
  for (const std::string& line : testsupport::lines_of(r.lis.substr(at))) {
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() == 11 && n[0] == 1.0) return n[5];
  }
  return 0.0;
}

double largest_stress(const Chain& r) { return after(r.mlg, " Maximum pile stresses ="); }

// The node of the largest moment resultant in the last table " RESULTING DISPLACEMENTS AND MOMENTS": its
// level, moment and axial force.
struct Node {
  double z = 0.0, moment = 0.0, axial = 0.0;
};
Node largest_moment(const Chain& r) {
  Node best;
  const std::size_t at = r.lis.rfind("RESULTING DISPLACEMENTS AND MOMENTS");
  const std::size_t end = r.lis.find("RESULTING SHEAR AND STRESSES", at);
  if (at == std::string::npos || end == std::string::npos) return best;
  for (const std::string& line : testsupport::lines_of(r.lis.substr(at, end - at))) {
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() != 14) continue;
    const double m = std::hypot(n[11], n[12]);
    if (m > best.moment) best = {n[4], m, n[13]};
  }
  return best;
}

// The tube's section from its diameter and wall as the page gives them ("1.8 m x 45 mm").
struct Tube {
  double D, d, area, modulus, plastic, yield;
};
Tube tube() {
  const std::smatch m = says(R"(steel tube ([0-9.]+) m x ([0-9]+) mm)");
  const double D = number(m, 1), d = D - 2.0 * number(m, 2) / 1000.0;
  const double pi = std::numbers::pi;
  const std::smatch y = says(R"(yield stress ([0-9.]+E[0-9]+) kN/m2\))");
  return {D, d, pi * (D * D - d * d) / 4.0, pi * (std::pow(D, 4) - std::pow(d, 4)) / (32.0 * D),
          (D * D * D - d * d * d) / 6.0, number(y, 1)};
}

int page_increments() { return static_cast<int>(number(says(R"(in ([0-9]+) equal increments)"), 1)); }

TEST(FirstYield, TheTubeIsTheHandCalculationsAndTheListingsSummary) {
  const Tube t = tube();
  const std::smatch m = says(R"(\(area ([0-9.]+) m2, section modulus ([0-9.]+) m3, yield stress )");
  EXPECT_DOUBLE_EQ(number(m, 1), to_decimals_of(t.area, m[1])) << "the area by hand: " << t.area;
  EXPECT_DOUBLE_EQ(number(m, 2), to_decimals_of(t.modulus, m[2])) << "the section modulus by hand: " << t.modulus;
  EXPECT_EQ(t.yield, 3.55E5) << "the yield stress of docs/first-yield/WODRIX.INP";

  const Chain& r = run_case(4000.0, page_increments());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(after(r.lis, "HAS YIELD STRESS ="), t.yield) << "the cross-section summary of TERLAN.LIS";
  // SECT DIAM WALL AREA SCT MODLS ...: the row of section 1 below the heading.
  const std::size_t head = r.lis.find(" SECT DIAM      WALL      AREA     SCT MODLS");
  ASSERT_NE(head, std::string::npos);
  for (const std::string& line : testsupport::lines_of(r.lis.substr(head))) {
    const std::vector<double> n = testsupport::numbers_of_words(line);
    if (n.size() < 5 || n[0] != 1.0) continue;
    EXPECT_EQ(e_form(n[3]), e_form(t.area)) << line;
    EXPECT_EQ(e_form(n[4]), e_form(t.modulus)) << line;
    break;
  }
}

TEST(FirstYield, TheFirstYieldLoadLiesBetweenThePagesTwoLoads) {
  const Tube t = tube();
  const int increments = page_increments();
  const std::smatch m = says("At ([0-9]+) kN the head moves ([0-9.]+) m and the largest stress is " + kNumber +
                             ", below the yield stress; at ([0-9]+) kN ([0-9.]+) m and " + kNumber +
                             ", above it, at ([0-9.]+) m, where the table along the pile gives the moment " +
                             kNumber + " kNm and the axial force ([0-9]+) kN");
  ASSERT_EQ(m.size(), 10u);
  const Chain& below = run_case(number(m, 1), increments);
  const Chain& above = run_case(number(m, 4), increments);
  ASSERT_EQ(below.status, 0) << below.err;
  ASSERT_EQ(above.status, 0) << above.err;

  EXPECT_DOUBLE_EQ(number(m, 2), to_decimals_of(head_displacement(below), m[2]));
  EXPECT_EQ(m[3].str(), e_form(largest_stress(below)));
  EXPECT_DOUBLE_EQ(number(m, 5), to_decimals_of(head_displacement(above), m[5]));
  EXPECT_EQ(m[6].str(), e_form(largest_stress(above)));
  // The bracket: below the yield stress at the one, above it at the other.
  EXPECT_LT(largest_stress(below), t.yield);
  EXPECT_GT(largest_stress(above), t.yield);

  // The stress of the higher load by hand, N / A + M / W at the node of the largest moment, is the stress
  // of the message log, and its figures are the page's.
  const Node n = largest_moment(above);
  EXPECT_DOUBLE_EQ(number(m, 7), n.z);
  EXPECT_EQ(m[8].str(), e_form(n.moment));
  EXPECT_DOUBLE_EQ(number(m, 9), std::round(n.axial));
  EXPECT_NEAR(n.axial / t.area + n.moment / t.modulus, largest_stress(above), 1e-3 * largest_stress(above));
  const std::smatch sum = says(R"(([0-9]+) / ([0-9.]+) \+ ([0-9]+) / ([0-9.]+) = )" + kNumber);
  EXPECT_EQ(sum[5].str(), e_form(number(sum, 1) / number(sum, 2) + number(sum, 3) / number(sum, 4)));
  EXPECT_DOUBLE_EQ(number(sum, 3), n.moment);

  // The first-yield moment (SIGYLD - N / A) W lies between the largest moments of the two loads.
  const std::smatch y = says(R"(where the moment reaches \(([0-9.]+E[0-9]+) - ([0-9]+) / ([0-9.]+)\) x ([0-9.]+) = )" +
                             kNumber + " kNm");
  const double first_yield = (t.yield - n.axial / t.area) * t.modulus;
  EXPECT_EQ(y[5].str(), e_form(first_yield, 2));
  EXPECT_EQ(y[5].str(), e_form((number(y, 1) - number(y, 2) / number(y, 3)) * number(y, 4), 2));
  EXPECT_LT(largest_moment(below).moment, first_yield);
  EXPECT_GT(n.moment, first_yield);
}

TEST(FirstYield, PastFirstYieldTheRunEndsNormallyAndItsAnswerDependsOnTheIncrements) {
  const Tube t = tube();
  const double force = number(says(R"(At ([0-9]+) kN every increment converges and every run ends NORMAL EXIT)"), 1);
  const std::smatch e = says(R"(the head moves ([0-9.]+) m with 1 and with 2 increments \(the elastic answer, stress )" +
                             kNumber + ", moment " + kNumber + R"( kNm: more than the tube's fully plastic moment, )" +
                             R"(([0-9.]+E[0-9]+) x \(([0-9.]+)\^3 - ([0-9.]+)\^3\) / 6 = )" + kNumber + " kNm");
  ASSERT_EQ(e.size(), 8u);
  const std::smatch past = says(R"(([0-9.]+) m with ([0-9]+), ([0-9.]+) m with ([0-9]+) and ([0-9.]+) m with ([0-9]+)\.)");
  ASSERT_EQ(past.size(), 7u);

  // The elastic answer: the same load on the tube without a yield stress.
  const Chain& elastic = run_case(force, page_increments(), false);
  ASSERT_EQ(elastic.status, 0) << elastic.err;
  EXPECT_NE(elastic.lis.find("ALL CROSS SECTIONS ARE LINEARLY ELASTIC"), std::string::npos);
  const double y_elastic = head_displacement(elastic);
  ASSERT_GT(y_elastic, 0.0);

  // The plastic moment by hand, and the elastic moment above it.
  EXPECT_NEAR(number(e, 5), t.D, 1e-9);
  EXPECT_NEAR(number(e, 6), t.d, 1e-9);
  EXPECT_EQ(e[7].str(), e_form(t.yield * t.plastic, 2));

  struct Count {
    int increments;
    double page;  // the head displacement the page gives, m
  };
  std::vector<Count> counts = {{1, number(e, 1)}, {2, number(e, 1)}};
  for (std::size_t k = 1; k + 1 < past.size(); k += 2) {
    counts.push_back({static_cast<int>(number(past, k + 1)), number(past, k)});
  }
  std::vector<double> past_runs, past_page;
  for (const Count& c : counts) {
    const Chain& r = run_case(force, c.increments);
    // No failure, no non-convergence, no warning: only the stresses tell.
    EXPECT_EQ(r.status, 0) << c.increments << " increments: " << r.err;
    EXPECT_NE(r.mlg.rfind(" NORMAL EXIT FROM TERLAN"), std::string::npos) << c.increments;
    EXPECT_EQ(r.err.find("did not converge"), std::string::npos) << c.increments << ": " << r.err;
    EXPECT_EQ(r.lis.find("MAX ITERATIONS REACHED"), std::string::npos) << c.increments;
    for (const char* word : {"WARNING", "OVERSHOOT", "ERROR MESSAGE"}) {
      EXPECT_EQ(r.mlg.find(word), std::string::npos) << c.increments << ": " << word;
      EXPECT_EQ(r.lis.find(word), std::string::npos) << c.increments << ": " << word;
    }
    EXPECT_GT(largest_stress(r), t.yield) << c.increments;
    const double y = head_displacement(r);
    if (c.increments <= 2) {
      // The elastic answer, to the page's digits: the yield is found too late to soften anything.
      EXPECT_NEAR(y, y_elastic, 1e-3 * y_elastic) << c.increments << " increments";
      EXPECT_DOUBLE_EQ(c.page, to_decimals_of(y, e[1])) << c.increments << " increments";
      EXPECT_EQ(e[2].str(), e_form(largest_stress(r))) << c.increments << " increments";
      const Node n = largest_moment(r);
      EXPECT_EQ(e[3].str(), e_form(n.moment)) << c.increments << " increments";
      EXPECT_GT(n.moment, t.yield * t.plastic) << "the elastic moment is beyond the plastic moment";
    } else {
      // What today's softening gives, held loosely (see the header).
      EXPECT_GT(y, 5.0 * y_elastic) << c.increments << " increments";
      EXPECT_GT(c.page, 5.0 * y_elastic) << c.increments << " increments, the page";
      past_runs.push_back(y);
      past_page.push_back(c.page);
    }
  }
  ASSERT_GE(past_runs.size(), 2u);
  for (const std::vector<double>* v : {&past_runs, &past_page}) {
    const auto [low, high] = std::minmax_element(v->begin(), v->end());
    EXPECT_GT(*high, 1.2 * *low) << "the answer depends on the number of increments";
  }
}

}  // namespace
