// Where the curves of BURMET end before they are filled up to 23 points, as the pages state it: the
// listings page's table of the last point by method (1000 times the largest diameter of the deck, the
// curve's own diameter, or its own first point for LINEAR), the same page's sentences on the outer rows of
// soft and stiff clay, and the soil page's far end of the curves at about 1000 times the largest diameter.
// BURMET runs on examples/case (diameters 1.524 and 2.0, sand over soft clay) and on copies of it with
// other method codes for every layer, or with SUSTIF lowered so that the clay is stiff; the last point of
// each positive branch is the one after which the displacement only grows by 1.0 per row.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using namespace docstest;

constexpr double kLargest = 2.0;  // the last diameter of examples/case (location 410)
enum Kind { Py, Tz, Qz };
const char* const kKindName[] = {"p-y", "t-z", "q-z"};

// The layers the cases look at, with the depth table's TZ/D and QZ/D at their depth (examples/case: 0.01
// everywhere; QZ/D 0.05 down to level 12.0, 0.10 from 12.5).
struct Layer {
  int number;
  double tz_d, qz_d;
};
const Layer kSand = {1, 0.01, 0.05};
const Layer kClay = {8, 0.01, 0.10};

struct Curve {
  int layer = 0;
  double diam = 0;
  std::array<std::vector<double>, 3> positive;  // the displacements of rows 13 to 23, per kind
};

// The curves of a BURMET listing's COMPLETE P-Y / T-Z / Q-Z RESULTS pages.
std::vector<Curve> curves_of(const std::string& listing, const std::vector<double>& diameters) {
  std::vector<Curve> out;
  static const std::regex head(R"(COMPLETE P-Y / T-Z / Q-Z RESULTS\s+LAYER:\s*(\d+)\s+DEPTH:\s*\S+\s+DIAM:\s*(\S+))");
  static const std::regex row(R"(^\s+(\d+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+)\s*$)");
  std::smatch m;
  for (const std::string& line : testsupport::lines_of(listing)) {
    if (std::regex_search(line, m, head)) {
      Curve c;
      c.layer = std::stoi(m[1]);
      const double printed = std::stod(m[2]);
      c.diam = diameters.front();
      for (const double d : diameters) {
        if (std::abs(d - printed) < std::abs(c.diam - printed)) c.diam = d;
      }
      out.push_back(c);
    } else if (!out.empty() && std::regex_match(line, m, row) && std::stoi(m[1]) >= 13) {
      for (int k = 0; k < 3; ++k) out.back().positive[k].push_back(std::stod(m[3 + 2 * k]));
    }
  }
  return out;
}

// The displacement of the last point before the fill.
double last_point(const std::vector<double>& d) {
  std::size_t k = d.size() - 1;
  while (k > 0 && std::abs(d[k] - d[k - 1] - 1.0) < 0.01) --k;
  return d[k];
}

// The rule a row of the listings page's table gives, with the first cell's multiplier and what it
// multiplies.
struct Rule {
  enum Of { Largest, Own, FirstPoint } of = Largest;
  double times = 0;
  double py_times = 0, axial_times = 0;  // LINEAR's own rules: p-y times D, t-z and q-z times TZ/D x D
  double py_first = 0;                    // and the first point of its p-y curve, times D
  std::string methods;
  int line = 0;
};

std::string plain(std::string s) {
  for (std::size_t at; (at = s.find("**")) != std::string::npos;) s.erase(at, 2);
  return s;
}

std::vector<Rule> table_rules() {
  std::vector<Rule> out;
  for (const Statement& s : page_statements("listings.md")) {
    if (s.form != Form::TableRow) continue;
    const std::vector<std::string> cells = cells_of(plain(s.text));
    if (cells.size() != 2) continue;
    std::smatch m;
    Rule r;
    r.methods = cells[1];
    r.line = s.line;
    if (std::regex_search(cells[0], m, std::regex(R"((\d+) times the largest curve diameter)"))) {
      r.of = Rule::Largest;
    } else if (std::regex_search(cells[0], m, std::regex(R"((\d+) times the curve's own diameter)"))) {
      r.of = Rule::Own;
    } else if (std::regex_search(cells[0], m, std::regex(R"((\d+) times the curve's own first point)"))) {
      r.of = Rule::FirstPoint;
    } else {
      continue;
    }
    r.times = std::stod(m[1]);
    if (std::regex_search(r.methods, m, std::regex(R"(p-y at (\d+) times the curve's own diameter)"))) r.py_times = std::stod(m[1]);
    if (std::regex_search(r.methods, m, std::regex(R"(\((\d+) x ([0-9.]+) D\))")) && std::stod(m[1]) == r.times) {
      r.py_first = std::stod(m[2]);
    }
    if (std::regex_search(r.methods, m, std::regex(R"(t-z and q-z at (\d+) times the displacement)"))) {
      r.axial_times = std::stod(m[1]);
    }
    out.push_back(r);
  }
  return out;
}

// A deck of examples/case with every layer's three method codes replaced, or none when `codes` is empty,
// and SUSTIF given.
std::string deck(const std::string& codes, const std::string& sustif) {
  std::string text = CaseRuns::with_line(Program::Burmet, 260, sustif);
  if (codes.empty()) return text;
  std::vector<std::string> lines = testsupport::lines_of(text);
  static const std::regex layer_row(R"(^(\d+ \d+ \d+ [0-9.]+) \d+ \d+ \d+$)");
  int replaced = 0;
  for (std::string& l : lines) {
    std::smatch m;
    if (std::regex_match(l, m, layer_row)) {
      l = std::string(m[1]) + " " + codes;
      ++replaced;
    }
  }
  EXPECT_EQ(replaced, 3) << "the layer rows of examples/case/BURMET.INP";
  return joined_lines(lines);
}

struct Case {
  std::string codes;   // the codes given to every layer, or empty for the example's own
  std::string sustif;  // location 260
  Layer layer;
  Kind kind;
  std::vector<std::string> keys;  // the words the methods cell of the case's row holds, and no other row's
};

const std::vector<Case> kCases = {
    {"", "200.0", kSand, Py, {"API87", "in sand"}},
    {"", "200.0", kClay, Py, {"ISO-04", "soft clay"}},
    {"", "200.0", kSand, Tz, {"API93"}},
    {"", "200.0", kSand, Qz, {"API93"}},
    {"", "200.0", kClay, Tz, {"KRAFT"}},
    {"", "200.0", kClay, Qz, {"ELAPLA"}},
    {"", "1.0", kClay, Py, {"ISO-04", "SUSTIF"}},
    {"284 293 293", "200.0", kClay, Py, {"API84", "soft clay"}},
    {"284 293 293", "200.0", kSand, Py, {"API84", "in sand"}},
    {"284 293 293", "1.0", kClay, Py, {"API84", "SUSTIF"}},
    {"287 293 293", "1.0", kClay, Py, {"API87", "SUSTIF"}},
    {"380 200 200", "200.0", kClay, Py, {"VRK80"}},
    {"570 200 200", "200.0", kClay, Py, {"MODMAT"}},
    {"101 101 101", "200.0", kClay, Py, {"AUTO-1 to AUTO-3"}},
    {"102 102 102", "200.0", kSand, Py, {"AUTO-1 to AUTO-3"}},
    {"103 103 103", "200.0", kClay, Py, {"AUTO-1 to AUTO-3"}},
    {"101 101 101", "200.0", kClay, Tz, {"AUTO-1 to AUTO-3"}},
    {"103 103 103", "200.0", kSand, Qz, {"AUTO-1 to AUTO-3"}},
    {"100 100 100", "200.0", kSand, Py, {"LINEAR (100)"}},
    {"100 100 100", "200.0", kClay, Py, {"LINEAR (100)"}},
    {"100 100 100", "200.0", kSand, Tz, {"LINEAR (100)"}},
    {"100 100 100", "200.0", kClay, Qz, {"LINEAR (100)"}},
    {"100 100 100", "200.0", kSand, Qz, {"LINEAR (100)"}},
};

class FilledRows : public ::testing::Test {
 protected:
  // The curves of the case's layer, both diameters.
  std::vector<Curve> curves(const Case& c) {
    const Outcome& o = runs_.run(Program::Burmet, deck(c.codes, c.sustif));
    EXPECT_EQ(o.status, 0) << c.codes << " " << c.sustif << "\n" << o.log;
    std::vector<Curve> out;
    for (const Curve& curve : curves_of(o.listing, {1.524, kLargest})) {
      if (curve.layer == c.layer.number) out.push_back(curve);
    }
    EXPECT_EQ(out.size(), 2u) << "layer " << c.layer.number << " of the listing";
    return out;
  }
  CaseRuns runs_;
};

bool near(double actual, double expected, double tolerance) { return std::abs(actual - expected) <= tolerance * std::abs(expected); }

TEST_F(FilledRows, TheLastPointOfEveryMethodIsWhereTheListingsPageSays) {
  const std::vector<Rule> rules = table_rules();
  ASSERT_EQ(rules.size(), 3u) << "the table of the last points on listings.md";
  for (const Case& c : kCases) {
    const Rule* rule = nullptr;
    int found = 0;
    for (const Rule& r : rules) {
      bool all = true;
      for (const std::string& key : c.keys) all = all && r.methods.find(key) != std::string::npos;
      if (all) {
        rule = &r;
        ++found;
      }
    }
    const std::string what = std::string(kKindName[c.kind]) + " of " + c.keys.front() + " (codes " +
                             (c.codes.empty() ? "of the example" : c.codes) + ", SUSTIF " + c.sustif + ", layer " +
                             std::to_string(c.layer.number) + ")";
    ASSERT_EQ(found, 1) << what << ": the rows of listings.md naming it";
    for (const Curve& curve : curves(c)) {
      const std::vector<double>& d = curve.positive[c.kind];
      ASSERT_EQ(d.size(), 11u);
      const double last = last_point(d);
      const std::string where = "listings.md line " + std::to_string(rule->line) + ": " + what + ", diameter " +
                                std::to_string(curve.diam);
      switch (rule->of) {
        case Rule::Largest: EXPECT_TRUE(near(last, rule->times * kLargest, 2e-3)) << where << " ends at " << last; break;
        case Rule::Own: EXPECT_TRUE(near(last, rule->times * curve.diam, 2e-3)) << where << " ends at " << last; break;
        case Rule::FirstPoint: {
          // A LINEAR curve is one straight line to its one point: p-y "(1000 x 0.1 D)".
          if (c.kind == Py) {
            EXPECT_TRUE(near(last, rule->times * rule->py_first * curve.diam, 2e-3)) << where << " ends at " << last;
          }
          const double own = c.kind == Py   ? rule->py_times * curve.diam
                             : c.kind == Tz ? rule->axial_times * c.layer.tz_d * curve.diam
                                            : rule->axial_times * c.layer.qz_d * curve.diam;
          EXPECT_TRUE(near(last, own, 2e-3)) << where << " ends at " << last;
          break;
        }
      }
    }
  }
}

// The sentences on the outer rows: the listings page's of soft and stiff clay (the example's clay, and the
// same with SUSTIF lowered), the soil page's far end of the curves (the example's curves of the methods
// that end at the largest diameter, "about": within 1 %).
TEST_F(FilledRows, TheSentencesOnTheOuterRowsHold) {
  int sentences = 0;
  for (const char* page : {"listings.md", "burmet-input.md"}) {
    for (const Statement& s : page_statements(page)) {
      if (s.form != Form::Prose) continue;
      const std::string text = plain(s.text);
      std::smatch m;
      const std::string where = std::string(page) + " line " + std::to_string(s.line);
      if (std::regex_search(text, m, std::regex(R"(outer rows lie at (\d+) times its own diameter)"))) {
        ++sentences;
        for (const Curve& c : curves({"", "1.0", kClay, Py, {}})) {
          EXPECT_TRUE(near(last_point(c.positive[Py]), std::stod(m[1]) * c.diam, 2e-3)) << where << ": stiff clay, D " << c.diam;
        }
      }
      if (std::regex_search(text, m, std::regex(R"(outer rows lie at (\d+) times the largest diameter)"))) {
        ++sentences;
        for (const Curve& c : curves({"", "200.0", kClay, Py, {}})) {
          EXPECT_TRUE(near(last_point(c.positive[Py]), std::stod(m[1]) * kLargest, 2e-3)) << where << ": soft clay, D " << c.diam;
        }
      }
      if (std::regex_search(text, m, std::regex(R"(far end of the curves lies at about (\d+) times the largest diameter)"))) {
        ++sentences;
        for (const Layer& layer : {kSand, kClay}) {
          for (const Curve& c : curves({"", "200.0", layer, Py, {}})) {
            for (int k = 0; k < 3; ++k) {
              EXPECT_TRUE(near(last_point(c.positive[k]), std::stod(m[1]) * kLargest, 1e-2))
                  << where << ": " << kKindName[k] << " of layer " << layer.number << ", D " << c.diam;
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(sentences, 3) << "the sentences on the outer rows";
}

}  // namespace
