// The units tables of docs/README.md ("scaled by | values") held row by row to the readers:
// - BURMET: every value the table names and the soil-curve generator's readers scale where they read it
//   ("rd.scaled_value(505, s.LENFAC, s.ZSURF)", "s.GAMTOT(t) = rd.val(2) * sf / s.LENFAC") stands in the
//   row of that scale, and a value the readers take as it stands stands in the row "nothing";
// - TERLAN: the rows of its two factors and of "nothing" are the factors the analysis' reader scales
//   with, each location of the deck that the reader scales is named on docs/terlan-input.md with "times"
//   its factor, and a value the table names with its factor is read scaled by it.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

std::string read(const std::string& relative) { return testsupport::read_file(docstest::source_path(relative)); }

// The rows of the units table after the paragraph that opens with the program's name in bold on
// docs/README.md ("**`BURMET`** (F = `FORFAC`, ...").
std::vector<std::pair<std::string, std::string>> units_rows(const std::string& program) {
  std::vector<std::pair<std::string, std::string>> out;
  bool after = false, table = false;
  for (const std::string& line : testsupport::lines_of(read("docs/README.md"))) {
    if (line.rfind("**`" + program + "`**", 0) == 0) {
      after = true;
      continue;
    }
    if (!after) continue;
    if (line.rfind("|", 0) != 0) {
      if (table) break;
      continue;
    }
    table = true;
    const std::vector<std::string> cells = docstest::cells_of(line);
    if (cells.size() != 2 || cells[0] == "scaled by" || cells[0].rfind("---", 0) == 0) continue;
    out.emplace_back(cells[0], cells[1]);
  }
  return out;
}

// The scale of a factor expression of the soil-curve generator's readers, as the table writes it.
std::string burmet_scale(std::string e) {
  e = std::regex_replace(e, std::regex(R"(\s+)"), " ");
  if (e == "s.LENFAC") return "L";
  if (e == "s.FORFAC") return "F";
  if (e == "sf") return "F/L²";
  if (e == "sf / s.LENFAC") return "F/L³";
  return "? " + e;
}

// Per value name the scale the readers give it ("nothing" where they take it as it stands).
std::map<std::string, std::string> burmet_scales() {
  std::map<std::string, std::string> out;
  for (const char* file : {"burmet/input_reader.cpp", "burmet/soil_sections.cpp", "burmet/curve_sections.cpp"}) {
    const std::string text = read(file);
    static const std::regex scaled_value(R"(rd\.scaled_value\([0-9]+, ([^,]+), s\.([A-Z0-9]+)\))");
    static const std::regex scale(R"(rd\.scale\([0-9]+, s\.([A-Z0-9]+)\([a-z]+\), ([^)]+)\))");
    static const std::regex product(R"(s\.([A-Z0-9]+)\([a-z]+\) = rd\.val\([0-9]+\)( \* ([^;?]+?))?( > eps \?[^;]*)?;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), scaled_value); it != std::sregex_iterator(); ++it) {
      out[(*it)[2]] = burmet_scale((*it)[1]);
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), scale); it != std::sregex_iterator(); ++it) {
      out[(*it)[1]] = burmet_scale((*it)[2]);
    }
    for (auto it = std::sregex_iterator(text.begin(), text.end(), product); it != std::sregex_iterator(); ++it) {
      // "rd.val(4) > eps ? rd.val(4) * sf : rd.val(4)": the scale of a positive value.
      if ((*it)[4].matched) {
        std::smatch m;
        const std::string rest = (*it)[4];
        out[(*it)[1]] = std::regex_search(rest, m, std::regex(R"(\* ([^:]+?) :)")) ? burmet_scale(m[1]) : "?";
        continue;
      }
      out[(*it)[1]] = (*it)[2].matched ? burmet_scale((*it)[3]) : "nothing";
    }
  }
  return out;
}

// Per location of the control lines the scale they are read with: "case 250: v[i] = v[i] * sf / s.LENFAC;".
std::map<int, std::string> burmet_location_scales() {
  std::map<int, std::string> out;
  const std::string text = read("burmet/input_reader.cpp");
  static const std::regex line(R"(case ([0-9]+): v\[i\] = v\[i\] \* ([^;]+);)");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
    out[std::stoi((*it)[1])] = burmet_scale((*it)[2]);
  }
  return out;
}

TEST(UnitsTables, EveryValueOfTheBurmetTableHasTheScaleItsReaderGivesIt) {
  const std::map<std::string, std::string> scales = burmet_scales();
  ASSERT_GE(scales.size(), 25u) << "the values the readers of burmet/ scale";
  const auto rows = units_rows("BURMET");
  ASSERT_EQ(rows.size(), 5u) << "the rows of BURMET's units table on docs/README.md";
  int held = 0;
  std::set<std::string> named;
  for (const auto& [scale, values] : rows) {
    static const std::regex name("`([A-Z][A-Z0-9]+)`");
    for (auto it = std::sregex_iterator(values.begin(), values.end(), name); it != std::sregex_iterator(); ++it) {
      const std::string v = (*it)[1];
      named.insert(v);
      const auto s = scales.find(v);
      if (s == scales.end()) continue;
      ++held;
      EXPECT_EQ(scale, s->second) << "docs/README.md, BURMET's units: `" << v << "` stands in the row \"" << scale
                                  << "\"; its reader scales it by " << s->second;
    }
  }
  EXPECT_GE(held, 20) << "the values of the table the readers scale";
  // Every value the readers scale is in the table, in the row of its scale; the table names a few by
  // what they are rather than by the reader's name.
  const std::map<std::string, std::string> words = {{"DIAM", "the curve diameters"},
                                                    {"ZDSP", "every value of the given soil displacements"},
                                                    {"DSPX", "every value of the given soil displacements"},
                                                    {"DSPY", "every value of the given soil displacements"},
                                                    {"DSPZ", "every value of the given soil displacements"},
                                                    {"HOLDIA", "every value of the given soil displacements"}};
  for (const auto& [v, s] : scales) {
    if (s == "nothing" || named.count(v) != 0) continue;
    const auto w = words.find(v);
    ASSERT_TRUE(w != words.end()) << "`" << v << "`, scaled by " << s << ", is in no row of BURMET's units table";
    bool in_row = false;
    for (const auto& [scale, values] : rows) in_row = in_row || (scale == s && values.find(w->second) != std::string::npos);
    EXPECT_TRUE(in_row) << "\"" << w->second << "\" (" << v << ", scaled by " << s << ") is not in the row \"" << s << "\"";
  }
}

TEST(UnitsTables, TheTerlanTableAndDeckPageGiveTheFactorsTheReaderScalesWith) {
  const std::string reader = read("terlan/model/input_reader.cpp");
  // Per location of the deck the factors it is read with: in.scaled(LOCATION, COLUMN, rc.FACTOR, ...), a
  // family "600 + k" or a name "location" set to one; a level read at 220 + k and multiplied after.
  std::map<int, std::set<std::string>> factors;
  static const std::regex scaled(R"(in\.scaled\(([0-9]+|[0-9]+ \+ k|location), [0-9]+, rc\.(F[A-Z]+),)");
  for (auto it = std::sregex_iterator(reader.begin(), reader.end(), scaled); it != std::sregex_iterator(); ++it) {
    std::string loc = (*it)[1];
    if (loc == "location") {
      std::smatch m;
      ASSERT_TRUE(std::regex_search(reader, m, std::regex(R"(const std::int32_t location = ([0-9]+) \+ k;)")));
      loc = m[1].str() + " + k";
    }
    factors[std::stoi(loc) + (loc.find('+') != std::string::npos ? 1 : 0)].insert((*it)[2]);
  }
  std::smatch m;
  ASSERT_TRUE(std::regex_search(reader, m, std::regex(R"(in\.values\(([0-9]+) \+ k, 3\)[\s\S]{0,600}?level \*= rc\.(F[A-Z]+);)")));
  factors[std::stoi(m[1]) + 1].insert(m[2]);
  ASSERT_GE(factors.size(), 4u) << "the scaled reads of terlan/model/input_reader.cpp";
  std::set<std::string> all;
  for (const auto& [loc, f] : factors) all.insert(f.begin(), f.end());

  // docs/terlan-input.md: the row of each location (a family's first line) names "times" each factor.
  std::map<int, std::string> row_of;
  for (const docstest::Statement& s : docstest::page_statements("terlan-input.md")) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (cells.empty()) continue;
    const bool increments = !s.headings.empty() && s.headings.back().find("Increment lines") != std::string::npos;
    std::smatch n;
    if (increments && std::regex_match(cells[0], n, std::regex("[0-9]+"))) {
      row_of[601] += s.text;  // the values of the increment lines, 601, 602, ...
    } else if (std::regex_search(cells[0], n, std::regex(R"(^([0-9]+))"))) {
      row_of[std::stoi(n[1])] += s.text;
    }
  }
  for (const auto& [loc, f] : factors) {
    ASSERT_TRUE(row_of.count(loc) != 0) << "docs/terlan-input.md has no row for location " << loc;
    for (const std::string& factor : all) {
      const bool said = row_of[loc].find("times `" + factor + "`") != std::string::npos;
      EXPECT_EQ(said, f.count(factor) != 0) << "docs/terlan-input.md, location " << loc << ": the reader "
                                            << (f.count(factor) != 0 ? "scales" : "does not scale") << " it by " << factor;
    }
  }
  // docs/README.md: a row per factor and one of "nothing"; the values a row names, read scaled by it.
  const auto rows = units_rows("TERLAN");
  std::set<std::string> row_factors;
  for (const auto& [factor, values] : rows) {
    const std::string f = factor == "nothing" ? factor : factor.substr(1, factor.size() - 2);
    EXPECT_TRUE(row_factors.insert(f).second) << "docs/README.md, TERLAN's units: two rows \"" << factor << "\"";
    static const std::regex name("`([A-Z][A-Z0-9]+)`");
    for (auto it = std::sregex_iterator(values.begin(), values.end(), name); it != std::sregex_iterator(); ++it) {
      const std::string v = (*it)[1];
      // The location whose row gives the value.
      int at = 0;
      for (const auto& [loc, text] : row_of) {
        if (text.find("`" + v + "`") != std::string::npos && at == 0) at = loc;
      }
      if (at == 0) continue;
      const bool scaled = factors.count(at) != 0;
      if (f == "nothing") {
        EXPECT_FALSE(scaled) << "docs/README.md, TERLAN's units: `" << v << "` (location " << at << ") is scaled";
      } else {
        EXPECT_TRUE(scaled && factors[at].count(f) != 0) << "docs/README.md, TERLAN's units: `" << v << "` (location " << at
                                                         << ") is not read scaled by " << f;
      }
    }
  }
  all.insert("nothing");
  EXPECT_EQ(row_factors, all) << "docs/README.md, TERLAN's units: the rows are the reader's factors and \"nothing\"";
}


// ---- WODRIX --------------------------------------------------------------------------------------------

// The powers of force and length of a factor expression of the pile-model generator's reader ("ff * lf *
// lf", "sf", "uw"), its local factors defined in the reader as products and quotients of the two.
std::pair<int, int> powers_of(const std::string& e, const std::map<std::string, std::string>& locals, int depth = 0) {
  std::pair<int, int> p{0, 0};
  static const std::regex term(R"(([*/])?\s*([A-Za-z_.]+))");
  const std::string expr = "* " + e;
  for (auto it = std::sregex_iterator(expr.begin(), expr.end(), term); it != std::sregex_iterator(); ++it) {
    const int sign = (*it)[1] == "/" ? -1 : 1;
    const std::string t = (*it)[2];
    std::pair<int, int> q{0, 0};
    if (t == "pc_.FORFAC" || t == "ff") q = {1, 0};
    else if (t == "pc_.LENFAC" || t == "lf") q = {0, 1};
    else if (locals.count(t) != 0 && depth < 4) q = powers_of(locals.at(t), locals, depth + 1);
    else q = {99, 99};
    p.first += sign * q.first;
    p.second += sign * q.second;
  }
  return p;
}

std::string wodrix_scale(std::pair<int, int> p) {
  static const std::map<std::pair<int, int>, std::string> kRows = {
      {{0, 0}, "nothing"}, {{0, 1}, "L"},      {{1, 0}, "F"},      {{1, 1}, "F x L"},
      {{1, 2}, "F x L²"},  {{1, -1}, "F / L"}, {{1, -2}, "F/L²"}, {{1, -3}, "F/L³"}};
  const auto r = kRows.find(p);
  return r == kRows.end() ? "?" : r->second;
}

TEST(UnitsTables, EveryNamedValueOfTheWodrixTableHasTheScaleItsReaderGivesIt) {
  const std::string reader = read("wodrix/input_reader.cpp");
  // The reader's local factors: "const double sf = pc_.FORFAC / pc_.LENFAC / pc_.LENFAC;" and the like.
  std::map<std::string, std::string> locals;
  static const std::regex local(R"(const double ([a-z]+) = ((?:pc_\.[A-Z]+|[a-z]+)(?:\s*[*/]\s*(?:pc_\.[A-Z]+|[a-z]+))*);)");
  for (auto it = std::sregex_iterator(reader.begin(), reader.end(), local); it != std::sregex_iterator(); ++it) locals[(*it)[1]] = (*it)[2];
  // Per row family (300 + MAT, 400 + r, ...) and value the scale of its reading: "val(K) * EXPR", "val(N + k)
  // * EXPR" for k = 1, 2, 3, and a value stored or counted as it stands ("= val(K);", "ival(K)").
  std::map<std::pair<int, int>, std::string> scale;
  static const std::regex row(R"(read_values\([0-9]+, ([0-9]+) \+ [a-z]+\))");
  std::vector<std::pair<int, std::size_t>> starts;
  for (auto it = std::sregex_iterator(reader.begin(), reader.end(), row); it != std::sregex_iterator(); ++it) {
    starts.emplace_back(std::stoi((*it)[1]), static_cast<std::size_t>(it->position()));
  }
  for (std::size_t n = 0; n < starts.size(); ++n) {
    const std::size_t end = n + 1 < starts.size() ? starts[n + 1].second : reader.size();
    const std::string body = reader.substr(starts[n].second, end - starts[n].second);
    const int base = starts[n].first;
    static const std::regex scaled(R"(\bval\(([0-9]+)( \+ k)?\) \* ([a-z_.A-Z]+(?: \* [a-z_.A-Z]+)*);)");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), scaled); it != std::sregex_iterator(); ++it) {
      const int k = std::stoi((*it)[1]);
      const std::string s = wodrix_scale(powers_of((*it)[3], locals));
      for (int j = (*it)[2].matched ? 1 : 0; j <= ((*it)[2].matched ? 3 : 0); ++j) scale[{base, k + j}] = s;
    }
    static const std::regex plain(R"((= val\(([0-9]+)\);|\bival\(([0-9]+)\)))");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), plain); it != std::sregex_iterator(); ++it) {
      const int k = std::stoi((*it)[2].matched ? (*it)[2] : (*it)[3]);
      scale.emplace(std::pair{base, k}, "nothing");
    }
  }
  // The page's names of the rows' values: "| `400 + r` | `NUM` `MAT` `D` ... |".
  std::map<std::string, std::string> of_name;
  for (const docstest::Statement& st : docstest::page_statements("wodrix-input.md")) {
    if (st.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(st.text);
    std::smatch m;
    if (cells.size() != 2 || !std::regex_match(cells[0], m, std::regex(R"(`([0-9]+) \+ [A-Za-z]+`)"))) continue;
    const int base = std::stoi(m[1]);
    int column = 0;
    static const std::regex name("`([^`]+)`");
    for (auto it = std::sregex_iterator(cells[1].begin(), cells[1].end(), name); it != std::sregex_iterator(); ++it) {
      ++column;
      const auto s = scale.find({base, column});
      if (s != scale.end()) of_name[(*it)[1]] = s->second;
    }
  }
  ASSERT_GE(of_name.size(), 15u) << "the values of docs/wodrix-input.md's rows that the reader scales or takes as they stand";
  const auto rows = units_rows("WODRIX");
  ASSERT_GE(rows.size(), 6u) << "the rows of WODRIX's units table on docs/README.md";
  int held = 0;
  for (const auto& [s, values] : rows) {
    static const std::regex name("`([A-Z][A-Z0-9]+)`");
    for (auto it = std::sregex_iterator(values.begin(), values.end(), name); it != std::sregex_iterator(); ++it) {
      const auto v = of_name.find((*it)[1]);
      if (v == of_name.end()) continue;
      ++held;
      EXPECT_EQ(s, v->second) << "docs/README.md, WODRIX's units: `" << (*it)[1] << "` stands in the row \"" << s
                              << "\"; the reader scales it by " << v->second;
    }
  }
  EXPECT_GE(held, 10) << "the values of WODRIX's units table held to the reader";
}


// The deck page's letters: the Letter table gives each letter its factors, and a row of a value carries
// its letter in the meaning cell ("Unit weight of water, W"); the reader scales the value so.
TEST(UnitsTables, TheLettersOfTheSoilDeckPageAreTheScalesItsReadersGive) {
  std::map<std::string, std::string> letter_scale;
  std::map<std::string, std::string> as_row = {{"`LENFAC`", "L"}, {"`FORFAC`", "F"},
                                               {"`FORFAC` / `LENFAC` / `LENFAC`", "F/L²"},
                                               {"`FORFAC` / `LENFAC` / `LENFAC` / `LENFAC`", "F/L³"},
                                               {"nothing", "nothing"}};
  std::map<std::string, std::string> scales = burmet_scales();
  const std::map<int, std::string> by_location = burmet_location_scales();
  int held = 0;
  std::vector<std::string> header;
  int last = -10;
  for (const docstest::Statement& st : docstest::page_statements("burmet-input.md")) {
    if (st.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(st.text);
    // A header row: any row not right below another (the ruler below a header is no statement).
    if (st.line > last + 1) {
      header = cells;
      last = st.line + 1;
      continue;
    }
    last = st.line;
    if (header.size() == 3 && header[0] == "Letter") {
      ASSERT_TRUE(as_row.count(cells[2]) != 0) << st.where("docs/burmet-input.md") << ": factors the test does not read: " << cells[2];
      letter_scale[cells[0]] = as_row[cells[2]];
      continue;
    }
    if (header.size() < 3 || header[2] != "Meaning, conversion") continue;
    std::smatch m;
    if (!std::regex_match(cells[1], m, std::regex("`([A-Z][A-Z0-9]*)`"))) continue;
    // A control line read among a list of values: its location's scale.
    if (const std::optional<int> loc = docstest::count_word(cells[0]); loc && by_location.count(*loc) != 0) scales[m[1]] = by_location.at(*loc);
    const auto s = scales.find(m[1]);
    std::smatch l;
    if (!std::regex_search(cells[2], l, std::regex(R"(, ([LFSW])(?=$|[ :;(]))"))) continue;
    ASSERT_TRUE(letter_scale.count(l[1]) != 0) << "the Letter table of docs/burmet-input.md has no " << l[1];
    ASSERT_TRUE(s != scales.end()) << st.where("docs/burmet-input.md") << ": `" << m[1] << "` (" << l[1] << ") is read by no scaled read the test finds";
    ++held;
    EXPECT_EQ(letter_scale[l[1]], s->second) << st.where("docs/burmet-input.md") << ": `" << m[1] << "` is given " << l[1]
                                             << "; its reader scales it by " << s->second;
  }
  EXPECT_EQ(letter_scale.size(), 5u) << "the Letter table of docs/burmet-input.md";
  EXPECT_GE(held, 15) << "the values of docs/burmet-input.md with a letter";
}

}  // namespace
