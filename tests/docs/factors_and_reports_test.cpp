// Two facts the pages state program by program, held against what each program does:
// - the unit factors: a factor below a threshold (0 included) is taken as 1. Every statement of such a
//   threshold on the front page and the deck pages is tried on the program it is stated for: with each of
//   that program's factors at half the threshold the run must give what it gives with the factor 1, and
//   at twice the threshold something else. So a threshold stated ten times too large or too small fails.
// - the report of the last lines read after an input error: how many lines each program shows, found by
//   refusing a line deep in a deck of the bundled example. Every count of those lines that a page states
//   (in words or digits, in prose or in a table) must be the one of the program it is stated for, and every
//   report a page prints as an example must show as many numbered lines as its heading line says.
// A statement names its programs (or the factors of their decks); one that names none is about the program
// of its section or of its deck page, and on the front page about all three.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

using docstest::CaseRuns;
using docstest::Part;
using docstest::Program;

// ---- the unit factors ------------------------------------------------------------------------------------

struct Factor {
  Program program;
  int code;  // the location of its line
  const char* name;
};
const std::vector<Factor> kFactors = {{Program::Burmet, 215, "FORFAC"}, {Program::Burmet, 220, "LENFAC"},
                                      {Program::Wodrix, 215, "FORFAC"}, {Program::Wodrix, 220, "LENFAC"},
                                      {Program::Terlan, 105, "FFORCE"}, {Program::Terlan, 110, "FLENGT"}};

Program program_of(Part p) {
  return p == Part::Burmet ? Program::Burmet : p == Part::Terlan ? Program::Terlan : Program::Wodrix;
}

// The analysis' deck with one point force, so that its force factor has something to scale.
std::string terlan_deck_with_point_force(int code, const std::string& line) {
  std::vector<std::string> lines = docstest::case_deck(Program::Terlan);
  const std::size_t count = docstest::annotated_line(lines, 305);
  const std::size_t heading = docstest::annotated_line(lines, 310);
  EXPECT_TRUE(count < lines.size() && heading < lines.size()) << "the point force lines of examples/case/TERLAN.INP";
  if (count >= lines.size() || heading >= lines.size()) return {};
  lines[count] = "1";
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(heading) + 1, "1 5.0 5.0 10.0 1000.0 1000.0 1000.0");
  lines[docstest::annotated_line(lines, code)] = line;
  return docstest::joined_lines(lines);
}

class FactorRuns {
 public:
  // Whether the program takes the factor at `value` as 1: its run gives what it gives with 1.0.
  bool taken_as_one(const Factor& f, double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3E", value);
    const docstest::Outcome& one = run(f, "1.0");
    const docstest::Outcome& other = run(f, text);
    EXPECT_EQ(one.status, 0) << docstest::deck_name(f.program) << " with " << f.name << " 1.0\n" << one.log;
    return other.status == one.status && other.files == one.files && other.listing == one.listing;
  }

 private:
  const docstest::Outcome& run(const Factor& f, const std::string& value) {
    const std::string deck = f.program == Program::Terlan ? terlan_deck_with_point_force(f.code, value)
                                                          : CaseRuns::with_line(f.program, f.code, value);
    return runs_.run(f.program, deck);
  }
  CaseRuns runs_;
};

// A threshold as the pages write it: 1e-6, 1E-10, 1.0E-10.
std::vector<docstest::Stated> thresholds_in(const std::string& text) {
  static const std::regex number(R"((^|[^0-9.])1(\.0*)?[eE]-0*([0-9]+)\b)");
  std::vector<docstest::Stated> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it) {
    const auto begin = static_cast<std::size_t>(it->position(0) + (*it)[1].length());
    out.push_back({std::pow(10.0, -std::stod((*it)[3])), begin, static_cast<std::size_t>(it->position(0) + it->length(0))});
  }
  return out;
}

struct ThresholdClaim {
  std::string where;
  double value;
  std::vector<Factor> factors;
};

// The statements of a page that give the threshold below which a unit factor is taken as 1.
std::vector<ThresholdClaim> threshold_claims(const std::string& page, std::vector<std::string>& unplaced) {
  static const std::regex about(R"(factor)", std::regex::icase);
  static const std::regex as_one(R"(as 1(\.0*)?([^0-9.E]|$))");
  std::vector<ThresholdClaim> claims;
  for (const docstest::Statement& s : docstest::page_statements(page)) {
    if (s.form == docstest::Form::Code || !std::regex_search(s.text, about) || !std::regex_search(s.text, as_one)) continue;
    const std::vector<docstest::Stated> values = thresholds_in(s.text);
    if (values.empty()) continue;
    if (s.form == docstest::Form::TableRow) {
      // A row of a deck page: the factor of its location or of the name in its value cell.
      const std::set<Part> parts = docstest::default_parts(page, s);
      std::vector<Factor> factors;
      for (const Factor& f : kFactors) {
        if (parts.size() != 1 || program_of(*parts.begin()) != f.program) continue;
        if (s.text.find(std::string("`") + f.name + "`") != std::string::npos) factors.push_back(f);
      }
      if (factors.empty() || values.size() != 1) {
        unplaced.push_back(s.where(page) + ": " + s.text);
        continue;
      }
      claims.push_back({s.where(page), values.front().value, factors});
      continue;
    }
    for (const auto& [value, parts] : docstest::parts_of_values(page, s, values)) {
      std::vector<Factor> factors;
      for (const Factor& f : kFactors) {
        for (const Part p : parts) {
          if (p != Part::WodrixLoads && program_of(p) == f.program) factors.push_back(f);
        }
      }
      if (factors.empty()) {
        unplaced.push_back(s.where(page) + ": " + s.text);
        continue;
      }
      claims.push_back({s.where(page), value.value, factors});
    }
  }
  return claims;
}

TEST(UnitFactors, EveryThresholdAPageStatesIsTheOneOfItsProgram) {
  FactorRuns runs;
  const std::vector<std::string> pages = {"README.md", "burmet-input.md", "wodrix-input.md", "terlan-input.md"};
  for (const std::string& page : pages) {
    std::vector<std::string> unplaced;
    const std::vector<ThresholdClaim> claims = threshold_claims(page, unplaced);
    for (const std::string& u : unplaced) ADD_FAILURE() << "a factor threshold the test cannot give to a program: " << u;
    // The front page states it for every program, each deck page for its own.
    std::set<Program> stated;
    for (const ThresholdClaim& c : claims) {
      for (const Factor& f : c.factors) stated.insert(f.program);
    }
    const std::set<Program> want = page == "README.md"         ? std::set<Program>{Program::Burmet, Program::Wodrix, Program::Terlan}
                                   : page == "burmet-input.md" ? std::set<Program>{Program::Burmet}
                                   : page == "wodrix-input.md" ? std::set<Program>{Program::Wodrix}
                                                               : std::set<Program>{Program::Terlan};
    EXPECT_EQ(stated, want) << "docs/" << page << " does not state the threshold of every factor it should";
    for (const ThresholdClaim& c : claims) {
      for (const Factor& f : c.factors) {
        SCOPED_TRACE(c.where + ": " + docstest::deck_name(f.program) + " " + f.name);
        EXPECT_TRUE(runs.taken_as_one(f, 0.5 * c.value)) << "a factor of half the stated threshold is not taken as 1";
        EXPECT_FALSE(runs.taken_as_one(f, 2.0 * c.value)) << "a factor of twice the stated threshold is taken as 1";
      }
    }
  }
}

// ---- the report of the last lines read -----------------------------------------------------------------

struct Report {
  int heading = -1;  // the N of " The N last lines read ..."
  int shown = 0;     // the numbered lines below it
};

// The report of a refused deck in the message log.
Report report_of(const std::string& log) {
  Report r;
  static const std::regex heading(R"(The +([0-9]+) last lines read)");
  static const std::regex numbered(R"(^ *[0-9]+ :( |$))");
  std::smatch m;
  if (!std::regex_search(log, m, heading)) return r;
  r.heading = std::stoi(m[1]);
  const std::vector<std::string> lines = testsupport::lines_of(log.substr(static_cast<std::size_t>(m.position(0))));
  for (std::size_t k = 1; k < lines.size(); ++k) {
    if (std::regex_search(lines[k], numbered)) ++r.shown;
  }
  return r;
}

// How many lines each part shows, from a deck of the example refused at a line far below its 12th.
std::map<Part, int> lines_shown() {
  struct Probe {
    Part part;
    Program program;
    int code;
  };
  const std::vector<Probe> probes = {{Part::Burmet, Program::Burmet, 415},
                                     {Part::Wodrix, Program::Wodrix, 301},
                                     {Part::WodrixLoads, Program::Wodrix, 2201},
                                     {Part::Terlan, Program::Terlan, 405}};
  CaseRuns runs;
  std::map<Part, int> shown;
  for (const Probe& p : probes) {
    const std::vector<std::string> lines = docstest::case_deck(p.program);
    const std::size_t at = docstest::annotated_line(lines, p.code);
    EXPECT_GT(at, 30u) << "the line refused lies too near the top for the report to be cut";
    const docstest::Outcome& o = runs.run(p.program, CaseRuns::with_line(p.program, p.code, "X"));
    EXPECT_EQ(o.status, 1) << docstest::part_name(p.part);
    const Report r = report_of(o.log);
    EXPECT_EQ(r.heading, r.shown) << docstest::part_name(p.part) << ": the report's heading and its lines\n" << o.log;
    EXPECT_GT(r.shown, 0) << docstest::part_name(p.part) << ": no report of the last lines\n" << o.log;
    shown[p.part] = r.shown;
  }
  return shown;
}

// The counts of lines a statement about the report gives: "the last five lines", "up to 12 lines",
// "(at most five)", "The 12 last lines read".
std::vector<docstest::Stated> report_counts_in(const std::string& text) {
  static const std::regex counted(R"(\b([A-Za-z]+|[0-9]+)\s+(last\s+)?lines\b)");
  static const std::regex bounded(R"(\b(at most|up to)\s+(the\s+last\s+)?([A-Za-z]+|[0-9]+)\b)");
  // and the counts of an enumeration after a first one: "(5 lines in TERLAN, 12 elsewhere)".
  static const std::regex listed(R"(,\s+([0-9]+)\s+(elsewhere|in|for)\b)");
  std::map<std::size_t, docstest::Stated> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), listed); it != std::sregex_iterator(); ++it) {
    const auto at = static_cast<std::size_t>(it->position(1));
    found[at] = {std::stod((*it)[1]), at, at + static_cast<std::size_t>(it->length(1))};
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), counted); it != std::sregex_iterator(); ++it) {
    const auto n = docstest::count_word((*it)[1]);
    const auto at = static_cast<std::size_t>(it->position(1));
    if (n) found[at] = {static_cast<double>(*n), at, at + static_cast<std::size_t>(it->length(1))};
  }
  for (auto it = std::sregex_iterator(text.begin(), text.end(), bounded); it != std::sregex_iterator(); ++it) {
    const auto n = docstest::count_word((*it)[3]);
    const auto at = static_cast<std::size_t>(it->position(3));
    if (n) found[at] = {static_cast<double>(*n), at, at + static_cast<std::size_t>(it->length(3))};
  }
  std::vector<docstest::Stated> out;
  for (const auto& [at, s] : found) out.push_back(s);
  return out;
}

// A statement about the report of the last lines read.
bool about_the_report(const std::string& text) {
  static const std::regex report(R"(last\s+(\S+\s+)?lines|lines\s+(it\s+|they\s+)?read\b)", std::regex::icase);
  static const std::regex shows(R"(\breport\b.*\b(shows|holds)\s+(up to|at most)\s+\S+\s+lines)", std::regex::icase);
  return std::regex_search(text, report) || std::regex_search(text, shows);
}

const std::vector<std::string> kReportPages = {"README.md",       "burmet-input.md", "wodrix-input.md",
                                               "terlan-input.md", "listings.md",     "messages.md"};

TEST(LastLinesReport, EveryCountAPageStatesIsTheOneOfItsProgram) {
  const std::map<Part, int> shown = lines_shown();
  // The generators show more lines than the analysis: the counts differ, so a page that gives one count
  // for all three is wrong for some.
  ASSERT_EQ(shown.size(), 4u);
  int claims = 0;
  for (const std::string& page : kReportPages) {
    for (const docstest::Statement& s : docstest::page_statements(page)) {
      if (s.form == docstest::Form::Code || !about_the_report(s.text)) continue;
      for (const auto& [value, parts] : docstest::parts_of_values(page, s, report_counts_in(s.text))) {
        if (parts.empty()) {
          ADD_FAILURE() << "a count of the report the test cannot give to a program: " << s.where(page) << ": " << s.text;
          continue;
        }
        for (const Part p : parts) {
          ++claims;
          EXPECT_EQ(static_cast<int>(value.value), shown.at(p))
              << s.where(page) << ": the count of the last lines read stated for " << docstest::part_name(p) << "\n  "
              << s.text;
        }
      }
    }
  }
  EXPECT_GE(claims, 6) << "the pages state the count of the report's lines less often than the test knows them to";
}

// A report printed on a page: the N of its heading, the line numbers below it (a "..." line stands for
// the lines left out), and the parts its block or section speaks of.
TEST(LastLinesReport, EveryReportAPageShowsHasTheLinesItsHeadingSays) {
  const std::map<Part, int> shown = lines_shown();
  static const std::regex heading(R"(The +([0-9]+) last lines read)");
  static const std::regex numbered(R"(^ *([0-9]+) :( |$))");
  int reports = 0;
  for (const std::string& page : kReportPages) {
    const std::vector<docstest::Statement> all = docstest::page_statements(page);
    for (std::size_t k = 0; k < all.size(); ++k) {
      std::smatch m;
      if (all[k].form != docstest::Form::Code || !std::regex_search(all[k].text, m, heading)) continue;
      ++reports;
      const int n = std::stoi(m[1]);
      std::vector<int> numbers;
      bool elided = false;   // a "..." between numbered lines
      bool leading = false;  // a "..." above them
      std::string block;
      for (std::size_t j = 0; j < all.size(); ++j) {
        if (all[j].form == docstest::Form::Code && all[j].headings == all[k].headings &&
            std::abs(all[j].line - all[k].line) < 40) {
          block += all[j].text + "\n";
        }
      }
      for (std::size_t j = k + 1; j < all.size() && all[j].form == docstest::Form::Code && all[j].line == all[j - 1].line + 1;
           ++j) {
        std::smatch l;
        if (std::regex_search(all[j].text, l, numbered)) numbers.push_back(std::stoi(l[1]));
        if (testsupport::trim_blanks(all[j].text) == "...") (numbers.empty() ? leading : elided) = true;
      }
      const std::string where = all[k].where(page);
      ASSERT_FALSE(numbers.empty()) << where << ": no numbered lines below the report's heading";
      if (leading) {
        // Only the last lines are shown: the report cannot reach back before line 1.
        EXPECT_GE(numbers.back(), n) << where << ": a report of " << n << " lines that ends at line " << numbers.back();
      } else {
        const int lines = elided ? numbers.back() - numbers.front() + 1 : static_cast<int>(numbers.size());
        EXPECT_EQ(lines, n) << where << ": the report says " << n << " lines";
      }
      // The program that made it: named in the block (its routines' names) or in the section.
      std::set<Part> parts;
      if (block.find("SR/READSP") != std::string::npos) parts.insert(Part::Terlan);
      if (block.find("SR/READPI") != std::string::npos) parts.insert(Part::Wodrix);
      if (block.find("SR/LOADS") != std::string::npos) parts.insert(Part::WodrixLoads);
      if (std::regex_search(block, std::regex(R"(SR/READG[E23]|SR/CONTRL  ERROR FROM SR/READG)"))) parts.insert(Part::Burmet);
      if (parts.empty()) parts = docstest::default_parts(page, all[k]);
      bool fits = false;
      for (const Part p : parts) fits = fits || shown.at(p) == n;
      EXPECT_TRUE(fits) << where << ": no program the report can come from shows " << n << " lines";
    }
  }
  EXPECT_GE(reports, 4);
}

}  // namespace
