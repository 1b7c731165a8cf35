// The ranges and defaults that the deck pages give for the values of the decks, tried on the programs. The
// pages' tables of lines (a location code, the names of its values, what is allowed) and of columns (the
// columns of a row such as 600 + t, read on its first row) are read; for every value whose allowed range
// is a number range ("1 to 100", "0 to 0.5", "0 to below 1.01", "0 or 1", "0, 1, 10, 11", "Above 0", "Not
// negative", "At least 1.01", "At most 45"), the line of the bundled example deck that holds it is run with
// the value at each end of the range, where it must not be refused, and just outside, where it must be,
// with the message the page quotes for it (or, where it quotes none, with an error exit); an end the range
// stops below is itself outside, and a value just below it inside. Where the page says a value outside is
// only warned of and replaced by the nearer end ("becomes", "nearer"), the run outside must give what the
// run at that end gives; where it says 0 becomes a default ("0 becomes 0.01"), the run with 0 must give what
// the run with the default gives, and a run with twice the default something else (the example must show
// the value for its default to be held; the defaults it does not show are listed). Ranges bounded by another
// value (`NPH`, 10 x `ATMPRS`) and values the example deck does not hold on a line of their own are left to
// the tests of the pages' rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"

namespace {

using docstest::CaseRuns;
using docstest::Program;

struct Value {
  std::string where;
  std::string name;
  int code = 0;    // the line's location code (the first row of a family)
  int column = 1;  // of the value on its line
  std::string allowed;
  std::string message;  // quoted on the page for a value outside
  std::set<int> codes;  // the codes of the table's message that the row gives for it
};

// Whether the log has the value's message; where the message is the table's, one with a code of the row
// (a value at the end of its range may still make another value of the row fail, with another code).
bool logged(const std::string& log, const Value& v, bool own_code) {
  for (std::size_t at = log.find(v.message); at != std::string::npos; at = log.find(v.message, at + 1)) {
    if (!own_code || v.codes.empty()) return true;
    const std::size_t end = log.find('\n', at);
    const std::string rest = log.substr(at + v.message.size(), end == std::string::npos ? std::string::npos : end - at - v.message.size());
    std::smatch m;
    if (std::regex_search(rest, m, std::regex(R"(([0-9]+)\s*$)")) && v.codes.count(std::stoi(m[1])) != 0) return true;
  }
  return false;
}


std::vector<std::string> backticked(const std::string& cell) {
  std::vector<std::string> out;
  static const std::regex span(R"(`([^`]+)`)");
  for (auto it = std::sregex_iterator(cell.begin(), cell.end(), span); it != std::sregex_iterator(); ++it) {
    out.push_back(testsupport::trim_blanks((*it)[1].str()));
  }
  return out;
}

std::string quoted_message(const std::string& text) {
  std::smatch m;
  if (std::regex_search(text, m, std::regex(R"re("([^"]*[A-Z]{3}[^"]*)")re"))) return m[1];
  if (std::regex_search(text, m, std::regex(R"((refused|warning)\s+`([^`]+)`)"))) return m[2];
  return {};
}

std::optional<int> integer_cell(std::string cell) {
  cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
  if (std::regex_match(cell, std::regex(R"(\s*[0-9]+\s*)"))) return std::stoi(cell);
  return std::nullopt;
}

// The values of a deck page's tables with what the page allows for each.
std::vector<Value> page_values(const std::string& page) {
  std::vector<Value> out;
  int location_col = -1, names_col = -1, column_col = -1, allowed_from = -1;
  std::string header_message;
  int family = 0;
  std::vector<std::string> family_names;
  int last_line = -5;
  for (const docstest::Statement& s : docstest::page_statements(page)) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (s.line > last_line + 1) {  // a heading row: the first after anything but a row (its rule follows)
      location_col = names_col = column_col = allowed_from = -1;
      for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        const std::string& h = cells[static_cast<std::size_t>(c)];
        if (std::regex_search(h, std::regex("^location$", std::regex::icase))) location_col = c;
        if (std::regex_search(h, std::regex("^(values?|name)$", std::regex::icase)) && names_col < 0) names_col = c;
        if (std::regex_search(h, std::regex("^(column|value)$", std::regex::icase)) && c == 0) column_col = c;
        if (allowed_from < 0 && std::regex_search(h, std::regex("^(allowed|range)", std::regex::icase))) allowed_from = c;
      }
      header_message = quoted_message(s.text);
      last_line = s.line + 1;
      continue;
    }
    last_line = s.line;
    if (allowed_from < 0 || static_cast<int>(cells.size()) <= allowed_from) {
      // A table of a family's values: "| `300 + MAT` | `MAT` `EMOD` ... |".
      if (location_col == 0 && cells.size() >= 2) {
        std::smatch m;
        const std::string first = cells[0];
        if (std::regex_search(first, m, std::regex(R"(^`?([0-9]+) \+ [A-Za-z]+`?$)"))) {
          family = std::stoi(m[1]) + 1;
          family_names = backticked(cells[1]);
        }
      }
      continue;
    }
    std::string allowed;
    for (std::size_t c = static_cast<std::size_t>(allowed_from); c < cells.size(); ++c) allowed += cells[c] + "; ";
    Value v;
    v.where = s.where(page);
    v.allowed = allowed;
    v.message = quoted_message(allowed);
    if (std::regex_search(allowed, std::regex(R"(^[^;]*the same message)")) && !out.empty()) v.message = out.back().message;
    // The table's message, where the row gives only the code it shows (several conditions of one value
    // can hold at once, and the page says which code wins, so the code itself is not held here).
    if (v.message.empty()) {
      v.message = header_message;
      static const std::regex code(R"(code ([0-9]+))");
      for (auto it = std::sregex_iterator(allowed.begin(), allowed.end(), code); it != std::sregex_iterator(); ++it) {
        v.codes.insert(std::stoi((*it)[1]));
      }
    }
    std::smatch m;
    if (location_col >= 0) {
      const std::string& loc = cells[static_cast<std::size_t>(location_col)];
      if (std::regex_search(loc, m, std::regex(R"(^`?([0-9]+) \+ [A-Za-z]+`?$)"))) {
        family = std::stoi(m[1]) + 1;
        family_names = names_col >= 0 ? backticked(cells[static_cast<std::size_t>(names_col)]) : std::vector<std::string>{};
        continue;
      }
      const auto code = integer_cell(loc);
      if (!code || names_col < 0) continue;
      const std::vector<std::string> names = backticked(cells[static_cast<std::size_t>(names_col)]);
      if (names.size() != 1) continue;
      v.code = *code;
      v.name = names.front();
    } else if (column_col == 0) {
      const std::string& first = cells[0];
      const bool increments = !s.headings.empty() && s.headings.back().find("Increment lines") != std::string::npos;
      const int code = increments ? 601 : family;
      if (code == 0) continue;
      v.code = code;
      if (const auto n = integer_cell(first)) {
        v.column = *n;
        v.name = names_col >= 0 && names_col < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(names_col)] : first;
        if (column_col == names_col) v.name = first;
        const auto named = backticked(cells[1]);
        if (!named.empty()) v.name = named.front();
      } else {
        const auto named = backticked(first);
        if (named.size() != 1) continue;
        const auto at = std::find(family_names.begin(), family_names.end(), named.front());
        if (at == family_names.end()) continue;
        v.column = static_cast<int>(at - family_names.begin()) + 1;
        v.name = named.front();
      }
    } else {
      continue;
    }
    out.push_back(v);
  }
  return out;
}

// ---- what the page allows ------------------------------------------------------------------------------

struct Probe {
  double value;
  bool refused;  // whether the page says it is refused (or warned of)
};

std::string number_text(double v) {
  char text[40];
  if (v == std::round(v) && std::fabs(v) < 1e9) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    std::snprintf(text, sizeof text, "%.6G", v);
    if (std::stod(text) != v) std::snprintf(text, sizeof text, "%.17G", v);
  }
  return text;
}

// The step just outside a bound: 1 for a range of whole numbers, else a thousandth of the bound (at least
// 0.001), or half the bound for a tiny one.
double step(double bound, bool whole) {
  if (whole) return 1.0;
  if (bound != 0 && std::fabs(bound) < 1e-6) return std::fabs(bound) / 2;
  return std::max(1e-3, std::fabs(bound) * 1e-3);
}

const char* kNumber = R"((-?[0-9]+(?:\.[0-9]*)?(?:[eE]-?[0-9]+)?))";

// The probes of a range as the page writes it at the start of its cell; none for a range of another form.
std::vector<Probe> probes_of(const std::string& allowed, std::pair<double, double>& ends) {
  std::vector<Probe> out;
  std::smatch m;
  const std::string n = kNumber;
  const std::string end = R"((?=[;,.\s]|$))";
  auto whole = [](double a) { return a == std::round(a); };
  // A bound another value multiplies, or a count of characters, is no number range.
  if (std::regex_search(allowed, std::regex("^[^;]*?[0-9]\\s+(x|times)\\s|characters", std::regex::icase))) return out;
  // A factor outside its range is taken as 1 (the factors' own test).
  if (std::regex_search(allowed, std::regex("taken as 1"))) return out;
  if (std::regex_search(allowed, m, std::regex("^" + n + " to below " + n + end, std::regex::icase))) {
    // The upper end itself is refused, and a value just below it taken: the next whole number below, or a
    // hair below an end of reals (1.0099899 below 1.01).
    const double a = std::stod(m[1]), b = std::stod(m[2]);
    const bool w = whole(a) && whole(b);
    const double below = w ? b - 1 : b - step(b, false) / 100;
    out = {{a, false}, {below, false}, {a - step(a, w), true}, {b, true}};
    ends = {a, below};
  } else if (std::regex_search(allowed, m, std::regex("^" + n + " to " + n + end, std::regex::icase))) {
    // The ends are tried as they stand: where a program's bound is a constant of single precision that lies
    // below the end as written (1.01 is 1.0099999905), the page says the range stops below it.
    const double a = std::stod(m[1]), b = std::stod(m[2]);
    const bool w = whole(a) && whole(b);
    out = {{a, false}, {b, false}, {a - step(a, w), true}, {b + step(b, w), true}};
    ends = {a, b};
  } else if (std::regex_search(allowed, m, std::regex("^(-?[0-9]+(?:, -?[0-9]+)*,? or -?[0-9]+)" + end))) {
    std::set<long> set;
    const std::string list = m[1];
    static const std::regex integer("-?[0-9]+");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), integer); it != std::sregex_iterator(); ++it) {
      set.insert(std::stol(it->str()));
    }
    for (const long v : set) {
      out.push_back({static_cast<double>(v), false});
      for (const long o : {v - 1, v + 1}) {
        if (set.count(o) == 0) out.push_back({static_cast<double>(o), true});
      }
    }
    ends = {static_cast<double>(*set.begin()), static_cast<double>(*set.rbegin())};
  } else if (std::regex_search(allowed, m, std::regex("^(-?[0-9]+(?:, -?[0-9]+)+)" + end))) {
    // A list without "or" ("0, 1, 10, 11;"): the same.
    return probes_of(std::regex_replace(std::string(m[1]), std::regex(", (-?[0-9]+)$"), " or $1") + ";", ends);
  } else if (std::regex_search(allowed, m, std::regex("^above " + n + end, std::regex::icase))) {
    const double a = std::stod(m[1]);
    out = {{a + step(a, false), false}, {a - step(a, false), true}};
  } else if (std::regex_search(allowed, m, std::regex("^(not negative|0 or more)", std::regex::icase))) {
    out = {{0.0, false}, {-step(0, false), true}};
  } else if (std::regex_search(allowed, m, std::regex("^at least " + n + end, std::regex::icase))) {
    const double a = std::stod(m[1]);
    out = {{whole(a) ? a : a + step(a, false) / 100, false}, {a - step(a, whole(a)), true}};
  } else if (std::regex_search(allowed, m, std::regex("^at most " + n + end, std::regex::icase))) {
    const double a = std::stod(m[1]);
    out = {{a, false}, {a + step(a, whole(a)), true}};
  }
  return out;
}

class Runs {
 public:
  explicit Runs(Program p) : program_(p) {}
  const docstest::Outcome& with(const Value& v, double value) {
    std::vector<std::string> lines = docstest::case_deck(program_);
    const std::size_t at = docstest::annotated_line(lines, v.code);
    std::vector<std::string> words = at < lines.size() ? docstest::words_of(lines[at]) : std::vector<std::string>{};
    if (v.column > static_cast<int>(words.size())) return none_;
    words[static_cast<std::size_t>(v.column - 1)] = number_text(value);
    std::string line;
    for (const std::string& w : words) line += (line.empty() ? "" : " ") + w;
    lines[at] = line;
    return runs_.run(program_, docstest::joined_lines(lines));
  }
  // Whether the example holds the value on a line that is not a table's ending row of zeros.
  bool holds(const Value& v) {
    const std::vector<std::string> lines = docstest::case_deck(program_);
    const std::size_t at = docstest::annotated_line(lines, v.code);
    if (at >= lines.size()) return false;
    const std::vector<std::string> words = docstest::words_of(lines[at]);
    const bool ending = words.size() > 1 && std::all_of(words.begin(), words.end(), [](const std::string& w) { return w == "0"; });
    return static_cast<int>(words.size()) >= v.column && !ending;
  }

 private:
  Program program_;
  CaseRuns runs_;
  docstest::Outcome none_;
};

bool same(const docstest::Outcome& a, const docstest::Outcome& b) {
  return a.status == b.status && a.files == b.files && a.listing == b.listing;
}

struct Page {
  const char* name;
  Program program;
  std::size_t ranges;  // at least as many ranges are tried
};
void PrintTo(const Page& p, std::ostream* os) { *os << p.name; }

class DeckRanges : public testing::TestWithParam<Page> {};

TEST_P(DeckRanges, EveryRangeAndDefaultThePageGivesIsTheProgramsOwn) {
  const Page& page = GetParam();
  Runs runs(page.program);
  std::size_t ranges = 0, defaults = 0;
  std::vector<std::string> defaults_not_shown;
  const std::vector<Value> values = page_values(page.name);
  for (const Value& v : values) {
    // A count the line carries of its own values ("NSEG" of "SEG(1..NSEG)") changes what the line holds.
    const bool count = std::any_of(values.begin(), values.end(),
                                   [&](const Value& o) { return o.name.find("(1.." + v.name + ")") != std::string::npos; });
    if (count) continue;
    if (!runs.holds(v)) continue;
    SCOPED_TRACE(v.where + ": " + v.name + " (line " + std::to_string(v.code) + ", value " + std::to_string(v.column) +
                 "): " + v.allowed);
    std::pair<double, double> ends{0, 0};
    const std::vector<Probe> probes = probes_of(v.allowed, ends);
    const bool warning = v.message.find("WARNING") != std::string::npos;
    const bool nearer = warning && std::regex_search(v.allowed, std::regex("becomes|become|nearer", std::regex::icase));
    if (!probes.empty()) ++ranges;
    for (const Probe& p : probes) {
      const docstest::Outcome& o = runs.with(v, p.value);
      const bool said = !v.message.empty() && logged(o.log, v, !p.refused);
      const bool refused = warning || !v.message.empty() ? said : o.status != 0;
      EXPECT_EQ(refused, p.refused) << number_text(p.value) << (p.refused ? " is not refused" : " is refused")
                                    << (v.message.empty() ? "" : " with \"" + v.message + "\"") << "\n" << o.log;
      if (nearer && p.refused) {
        const double end = std::fabs(p.value - ends.first) < std::fabs(p.value - ends.second) ? ends.first : ends.second;
        EXPECT_TRUE(same(o, runs.with(v, end))) << number_text(p.value) << " does not give what " << number_text(end) << " gives";
      }
    }
    std::smatch m;
    if (std::regex_search(v.allowed, m, std::regex(std::string(R"((^|[;,.]\s*)0 becomes )") + kNumber))) {
      // The first row of the example (of a family of rows) whose outcome the value changes.
      const double d = std::stod(m[2]);
      bool shown = false;
      for (int row = 0; row < 10 && !shown; ++row) {
        Value w = v;
        w.code = v.code + row;
        if (!runs.holds(w)) break;
        const docstest::Outcome& given = runs.with(w, d);
        if (same(given, runs.with(w, 2 * d))) continue;
        shown = true;
        ++defaults;
        // The programs keep some defaults as constants of single precision (0.01 as 0.0099999998).
        const docstest::Outcome& zero = runs.with(w, 0.0);
        EXPECT_TRUE(same(zero, given) || same(zero, runs.with(w, static_cast<double>(static_cast<float>(d)))))
            << "line " << w.code << ": 0 does not give what the default " << number_text(d) << " gives";
      }
      if (!shown) defaults_not_shown.push_back(v.name + " (" + v.where + ")");
    }
  }
  EXPECT_GE(ranges, page.ranges) << "the ranges of docs/" << page.name << " the test could try";
  std::printf("docs/%s: %zu ranges and %zu defaults tried\n", page.name, ranges, defaults);
  if (!defaults_not_shown.empty()) {
    std::string list;
    for (const std::string& d : defaults_not_shown) list += "\n  " + d;
    std::printf("defaults of docs/%s the example does not show:%s\n", page.name, list.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, DeckRanges,
                         testing::Values(Page{"burmet-input.md", Program::Burmet, 37}, Page{"wodrix-input.md", Program::Wodrix, 14},
                                         Page{"terlan-input.md", Program::Terlan, 12}),
                         [](const testing::TestParamInfo<Page>& i) {
                           return std::string(i.param.program == Program::Burmet   ? "Burmet"
                                              : i.param.program == Program::Wodrix ? "Wodrix"
                                                                                   : "Terlan");
                         });

}  // namespace
