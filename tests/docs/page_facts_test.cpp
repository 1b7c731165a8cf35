// Facts the pages state in their tables, each read from the page and shown by runs of the programs on the
// decks of examples/case changed line by line (or, for two limits no small run reaches, read from the
// sources):
// - the unit of every column of the listings' tables of docs/listings.md: the decks run again with the
//   force factor 2 and the length factor 4 describe the same model in other units, so a column of unit
//   force^a x length^b must print 2^a 4^b times its values (to the printed digits; the curves' points 1000
//   diameters out and the filling points beyond them, which go on by 1.0 length unit each, left out);
// - the limits table of docs/README.md: each limit checked where the deck gives the count, with the
//   count one above the limit refused with the program's message (which prints the limit, where it does)
//   and the count at the limit not refused by it;
// - the files table of docs/README.md: every file it names is there after the chain has run twice on
//   examples/jacket (an M-file, a restart file), a work file is not, and every file with an old copy has
//   its `.bak`;
// - thresholds of the warnings and errors in the tables of docs/listings.md and docs/wodrix-input.md: a
//   value just beyond the stated threshold gives the message, one just inside does not;
// - the exit statuses of docs/messages.md, from normal runs and from runs the tests already refuse (a
//   count above its limit, a missing data file, a message log or listing that cannot be made);
// - the start values of the curve modifications in docs/burmet-input.md: a deck that leaves the
//   modifications out gives what a deck that writes the page's start values for every layer gives, and the
//   default of TZ/D (0 becomes the page's value) on a deck with t-z curves that use it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using docstest::CaseRuns;
using docstest::Program;

CaseRuns& runs() {
  static CaseRuns r;
  return r;
}

// The deck of examples/case with the lines under the given location codes replaced.
std::string deck(Program p, const std::map<int, std::string>& lines) {
  std::vector<std::string> d = docstest::case_deck(p);
  for (const auto& [code, line] : lines) {
    const std::size_t at = docstest::annotated_line(d, code);
    EXPECT_LT(at, d.size()) << docstest::deck_name(p) << " has no line " << code;
    if (at < d.size()) d[at] = line;
  }
  return docstest::joined_lines(d);
}

// The rows of every table of a page, each with the cells of its table's header row.
struct TableRow {
  std::vector<std::string> header, cells;
  std::string where;
};
std::vector<TableRow> table_rows(const char* page) {
  std::vector<TableRow> rows;
  std::vector<std::string> header;
  int last = -10;
  for (const docstest::Statement& s : docstest::page_statements(page)) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    // A row two lines below the one before (the ruler between) or further starts a table: its header.
    if (s.line > last + 2) {
      header = cells;
    } else {
      rows.push_back({header, cells, std::string(page) + " line " + std::to_string(s.line)});
    }
    last = s.line;
  }
  return rows;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The line of a text that holds a piece, and the numbers after the piece on it (or on the next line when it
// has none there).
std::optional<std::vector<double>> after(const std::string& text, const std::string& piece) {
  const std::vector<std::string> lines = testsupport::lines_of(text);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t at = lines[k].find(piece);
    if (at == std::string::npos) continue;
    std::vector<double> v = testsupport::numbers_of_words(lines[k].substr(at + piece.size()));
    if (v.empty() && k + 1 < lines.size()) v = testsupport::numbers_of_words(lines[k + 1]);
    return v;
  }
  return std::nullopt;
}

// ---- units of the listings' columns --------------------------------------------------------------------

// The powers of force and length of a unit as the page writes it ("stress", "force / length^3",
// "force x length^2", "degrees", "").
std::optional<std::pair<int, int>> powers(std::string unit) {
  unit = std::regex_replace(lower(unit), std::regex(R"(\s+)"), "");
  if (unit.empty() || unit == "degrees" || unit == "radians") return std::pair{0, 0};
  int f = 0, l = 0, sign = 1;
  static const std::regex term(R"(^(x|/)?(force|length|stress)(\^([0-9]+))?)");
  std::smatch m;
  while (!unit.empty()) {
    if (!std::regex_search(unit, m, term)) return std::nullopt;
    if (m[1] == "/") sign = -1;
    else if (m[1] == "x") sign = 1;
    const int n = m[4].matched ? std::stoi(m[4]) : 1;
    if (m[2] == "force") f += sign * n;
    if (m[2] == "length") l += sign * n;
    if (m[2] == "stress") f += sign * n, l -= 2 * sign * n;
    unit = m.suffix();
  }
  return std::pair{f, l};
}

// Half a unit of the last digit a printed number shows.
double half_unit(const std::string& w) {
  const std::size_t e = w.find_first_of("Ee");
  const std::string mantissa = w.substr(0, e);
  const std::size_t point = mantissa.find('.');
  const int decimals = point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const int exponent = e == std::string::npos ? 0 : std::stoi(w.substr(e + 1));
  return 0.5 * std::pow(10.0, exponent - decimals);
}

// The values of a listing's tables: per column name the printed words, in order. A table is a header line of
// column names followed by rows of as many numbers; the cross-section tables of WODRIX head their columns
// in two lines and are named here as the page names them.
std::map<std::string, std::vector<std::string>> table_values(const std::string& listing, const std::set<std::string>& names) {
  std::map<std::string, std::vector<std::string>> out;
  const std::vector<std::string> lines = testsupport::lines_of(listing);
  static const std::vector<std::string> kSections1 = {"CROSS", "MAT", "OUTER DIAMETER", "WALL THICKNESS", "CRSS SCTN AREA",
                                                      "SECTION MODULUS", "UNIT WGHT PILE WALL", "UNIT WGHT PILE FLD"};
  static const std::vector<std::string> kSections2 = {"CROSS", "MAT", "YIELD STRESS", "ELASTIC MODULUS", "AXIAL STIFFNESS",
                                                      "SHEAR STIFFNESS", "BENDING STIFFNESS", "TORSIONAL STIFFNESS"};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::vector<std::string> columns = docstest::words_of(lines[k]);
    if (columns.empty()) continue;
    if (lines[k].find("OUTER      WALL") != std::string::npos) columns = kSections1;
    else if (lines[k].find("YIELD     ELASTIC") != std::string::npos) columns = kSections2;
    else if (std::none_of(columns.begin(), columns.end(), [&](const std::string& c) { return names.count(c) != 0; }) ||
             !testsupport::numbers_of_words(lines[k]).empty()) {
      continue;
    }
    for (std::size_t j = k + 1; j < lines.size(); ++j) {
      const std::vector<std::string> words = docstest::words_of(lines[j]);
      if (words.empty()) continue;
      const std::vector<double> v = testsupport::numbers_of_words(lines[j]);
      if (v.size() != words.size()) {
        if (j == k + 1) continue;  // the second header line
        break;
      }
      if (words.size() != columns.size()) continue;  // a tip row without its element
      for (std::size_t c = 0; c < columns.size(); ++c) out[columns[c]].push_back(words[c]);
    }
  }
  return out;
}

TEST(PageFacts, ListingColumnsHaveTheirUnits) {
  // Per column name its unit, from every table of docs/listings.md with a unit column.
  std::map<std::string, std::pair<std::string, std::string>> units;  // name -> unit, where
  for (const TableRow& r : table_rows("listings.md")) {
    if (r.header.size() != 3 || lower(r.header[0]) != "column" || lower(r.header[2]) != "unit" || r.cells.size() != 3) continue;
    std::vector<std::string> list;
    if (r.cells[0].find(',') != std::string::npos) {
      for (std::string n : docstest::words_of(std::regex_replace(r.cells[0], std::regex(R"(,)"), " "))) list.push_back(n);
    } else if (r.cells[0] == "PY TZ QZ") {
      list = {"PY", "TZ", "QZ"};
    } else {
      list = {r.cells[0]};
    }
    for (const std::string& n : list) units[n] = {r.cells[2], r.where};
  }
  ASSERT_GE(units.size(), 30u) << "the unit columns of docs/listings.md";
  std::set<std::string> names;
  for (const auto& [n, u] : units) names.insert(n);

  const double kForce = 2.0, kLength = 4.0;
  std::map<std::string, int> compared;
  for (const Program p : {Program::Burmet, Program::Wodrix}) {
    const docstest::Outcome& a = runs().run(p, docstest::joined_lines(docstest::case_deck(p)));
    const docstest::Outcome& b = runs().run(p, deck(p, {{215, "2.0"}, {220, "4.0"}}));
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0) << b.log;
    const auto va = table_values(a.listing, names), vb = table_values(b.listing, names);
    for (const auto& [name, words] : va) {
      const auto u = units.find(name);
      if (u == units.end()) continue;
      SCOPED_TRACE(std::string(docstest::deck_name(p)) + ", column " + name + ", unit \"" + u->second.first + "\" (" +
                   u->second.second + ")");
      const std::optional<std::pair<int, int>> pw = powers(u->second.first);
      ASSERT_TRUE(pw) << "a unit the test does not read";
      const double scale = std::pow(kForce, pw->first) * std::pow(kLength, pw->second);
      ASSERT_EQ(vb.at(name).size(), words.size());
      int failures = 0;
      for (std::size_t k = 0; k < words.size() && failures < 3; ++k) {
        const double x = std::stod(words[k]), y = std::stod(vb.at(name)[k]);
        if (x == 0.0 && y == 0.0) continue;
        // The outer points of a curve lie 1000 diameters out and beyond them the points that fill it up to
        // 23 go on by 1.0 length unit each, whatever the unit (docs/burmet-input.md): not values of a unit.
        if (name.find("DISPLC") != std::string::npos && std::fabs(x) >= 1000.0) continue;
        ++compared[name];
        const double room = half_unit(words[k]) * scale + half_unit(vb.at(name)[k]) + 1e-12 * std::fabs(y);
        if (std::fabs(y - x * scale) > room) {
          ++failures;
          ADD_FAILURE() << "value " << k + 1 << ": " << words[k] << " with the factors 1 and 1, " << vb.at(name)[k]
                        << " with " << kForce << " and " << kLength << "; the unit gives " << x * scale;
        }
      }
    }
  }
  // Every column of a unit but the few the example prints as zeros only was held.
  for (const auto& [name, u] : units) {
    const std::optional<std::pair<int, int>> pw = powers(u.first);
    if (!pw || *pw == std::pair{0, 0} || name == "DSIGZ" || name == "UNIT WGHT PILE FLD") continue;
    EXPECT_GT(compared[name], 0) << "column " << name << " (" << u.second << "): not found in a listing with non-zero values";
  }
}

// ---- limits --------------------------------------------------------------------------------------------

struct LimitCase {
  const char* row;   // the start of the limit's first cell
  int piece;         // which of "a / b" in the value cell
  Program program;
  std::function<std::string(int)> deck;  // the deck with the count
  const char* message;                   // the refusal's text before its numbers
};

std::string rows_of(const std::string& row, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += row + (k + 1 < n ? "\n" : "");
  return out;
}

const std::vector<LimitCase>& limit_cases() {
  static const std::vector<LimitCase> cases = {
      {"piles", 0, Program::Wodrix, [](int n) { return deck(Program::Wodrix, {{225, std::to_string(n)}}); }, "NUMPIL PROBLEM  NUMPIL,MAX="},
      {"piles", 0, Program::Terlan, [](int n) { return deck(Program::Terlan, {{115, std::to_string(n)}}); }, "NUMBER OF PILES   NPH,MAX="},
      {"elements per pile", 0, Program::Wodrix,
       [](int n) { return deck(Program::Wodrix, {{504, "  4 4 4 22.4034 " + std::to_string(n - 18)}}); },
       "PILE ELEMENT NUMBER ERROR  NP,NEL,MAX="},
      {"segments per pile", 1, Program::Wodrix, [](int n) { return deck(Program::Wodrix, {{240, std::to_string(n)}}); },
       "NUMSEG PROBLEM  NUMSEG,MAX="},
      {"cross sections", 0, Program::Wodrix, [](int n) { return deck(Program::Wodrix, {{230, std::to_string(n)}}); },
       "NUMCRS PROBLEM  NUMCRS,MAX="},
      {"materials", 0, Program::Wodrix, [](int n) { return deck(Program::Wodrix, {{235, std::to_string(n)}}); },
       "NUMMAT PROBLEM  NUMMAT,MAX="},
      {"special node value rows", 0, Program::Wodrix,
       [](int n) {
         // The end row is a row of the table.
         return deck(Program::Wodrix, {{901, rows_of("  1 1 1 1 2 0 0 0 0 0 0", n - 1) + "\n  0 0 0 0 0 0 0 0 0 0 0"}});
       },
       "SPEC NODE VALUES  NOW,MAX="},
      {"soil layers", 0, Program::Burmet, [](int n) { return deck(Program::Burmet, {{235, std::to_string(n)}}); }, "NUMLAY ERROR  NUMLAY,MAX="},
      {"soil layers", 0, Program::Terlan, [](int n) { return deck(Program::Terlan, {{130, std::to_string(n)}}); }, "SOIL LAYERS   LAYER,MAX="},
      {"soil types", 0, Program::Burmet, [](int n) { return deck(Program::Burmet, {{225, std::to_string(n)}}); }, "NUMTYP ERROR  NUMTYP,MAX="},
      {"soil types", 1, Program::Burmet, [](int n) { return deck(Program::Burmet, {{230, std::to_string(n)}}); }, "NUMTQZ ERROR  NUMTQZ,MAX="},
      {"curve diameters", 0, Program::Burmet, [](int n) { return deck(Program::Burmet, {{405, std::to_string(n)}}); }, "NUMDIA,MAXDIA="},
      {"given soil displacement levels", 0, Program::Burmet, [](int n) { return deck(Program::Burmet, {{240, std::to_string(n)}}); },
       "NUMDSP ERROR  NUMDSP,MAX="},
      {"given soil displacement levels", 0, Program::Terlan, [](int n) { return deck(Program::Terlan, {{135, std::to_string(n)}}); },
       "SOIL DISPL LEVELS   NSDSP,MAX="},
      {"point loads on the soil surface", 0, Program::Burmet, [](int n) { return deck(Program::Burmet, {{585, std::to_string(n)}}); },
       "NUMFRC ERROR  NUMFRC,MAX="},
      {"point loads on the soil surface", 1, Program::Terlan, [](int n) { return deck(Program::Terlan, {{305, std::to_string(n)}}); },
       "POINT FORCES   IFRC,MAX="},
      {"load vectors", 0, Program::Terlan, [](int n) { return deck(Program::Terlan, {{140, std::to_string(n)}}); }, "LOAD VECTORS   NUMVEC,MAX="},
      {"increments per load vector", 0, Program::Terlan,
       [](int n) { return deck(Program::Terlan, {{421, "1 " + std::to_string(n) + " 0 1.0 0.0 0.0"}}); },
       "LOAD VECTOR INCRMNTS  N,NUMINC,MAX="},
      {"iterations per increment", 0, Program::Terlan,
       [](int n) { return deck(Program::Terlan, {{601, "1 1 " + std::to_string(n) + " 11 1000 0 0.4 0.0001 0 0 0 0 0 0"}}); },
       "LOAD INCREMENT LINE   MAXIT="},
  };
  return cases;
}

std::optional<int> limit_of_page(const std::string& row, int piece) {
  for (const TableRow& r : table_rows("README.md")) {
    if (r.header.empty() || r.header[0] != "limit" || r.cells.size() < 2 || r.cells[0].rfind(row, 0) != 0) continue;
    std::vector<std::string> pieces;
    std::string value = r.cells[1];
    for (std::size_t at; (at = value.find(" / ")) != std::string::npos; value = value.substr(at + 3)) pieces.push_back(value.substr(0, at));
    pieces.push_back(value);
    if (piece >= static_cast<int>(pieces.size())) return std::nullopt;
    std::smatch m;
    if (!std::regex_search(pieces[static_cast<std::size_t>(piece)], m, std::regex(R"(^\s*([0-9]+))"))) return std::nullopt;
    return std::stoi(m[1]);
  }
  return std::nullopt;
}

TEST(PageFacts, TheLimitsTableIsWhatTheProgramsRefuse) {
  for (const LimitCase& c : limit_cases()) {
    SCOPED_TRACE(std::string("limit \"") + c.row + "\" (" + docstest::deck_name(c.program) + "), \"" + c.message + "\"");
    const std::optional<int> limit = limit_of_page(c.row, c.piece);
    ASSERT_TRUE(limit) << "the limits table of docs/README.md has no value for the row";
    const docstest::Outcome& over = runs().run(c.program, c.deck(*limit + 1));
    const std::optional<std::vector<double>> shown = after(over.log, c.message);
    EXPECT_NE(over.status, 0);
    ASSERT_TRUE(shown) << "a count of " << *limit + 1 << " is not refused:\n" << over.log;
    if (std::string(c.message).find(",MAX") != std::string::npos) {
      ASSERT_FALSE(shown->empty());
      EXPECT_EQ(shown->back(), *limit) << "the largest count the message gives";
    }
    const docstest::Outcome& at = runs().run(c.program, c.deck(*limit));
    EXPECT_FALSE(after(at.log, c.message)) << "a count of " << *limit << " is refused:\n" << at.log;
  }
  // Three limits no small run reaches, from the sources: the segments of a pile (a segment table row of 51
  // segments does not fit in the 80 columns of its line, and a row that carries its own count cannot go on
  // to the next), the supports of a superstructure and the interaction entries of a pile node.
  const std::string segments = testsupport::read_file(docstest::source_path("wodrix/pilctl.hpp"));
  const std::string supports = testsupport::read_file(docstest::source_path("terlan/model/support_matching.cpp"));
  const std::string entries = testsupport::read_file(docstest::source_path("terlan/model/source_code.hpp"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(segments, m, std::regex(R"(kMaxSgp = ([0-9]+);)")));
  EXPECT_EQ(limit_of_page("segments per pile", 0), std::stoi(m[1]));
  ASSERT_TRUE(std::regex_search(supports, m, std::regex(R"(kMaxSupports = ([0-9]+);)")));
  EXPECT_EQ(limit_of_page("superstructure supports", 0), std::stoi(m[1]));
  ASSERT_TRUE(std::regex_search(entries, m, std::regex(R"(kMaxInteractionEntries = ([0-9]+);)")));
  EXPECT_EQ(limit_of_page("interaction entries per pile node", 0), std::stoi(m[1]));
}

// ---- the files table -----------------------------------------------------------------------------------

TEST(PageFacts, TheFilesTableNamesTheFilesOfARun) {
  testsupport::TempDir dir;
  docstest::copy_example(docstest::jacket_example(), dir);
  // A restart file as well (ISTART 10).
  std::vector<std::string> t = testsupport::lines_of(testsupport::read_file(dir.file("TERLAN.INP")));
  const std::size_t at = docstest::annotated_line(t, 145);
  ASSERT_LT(at, t.size());
  t[at] = "10";
  testsupport::write_file(dir.file("TERLAN.INP"), docstest::joined_lines(t));
  for (int k = 0; k < 2; ++k) {
    const auto r = docstest::run_chain(dir, true);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  }
  // The files examples/jacket does not make: no load vectors, no T-file.
  const std::set<std::string> not_made = {"LOAD.09", "T1.FEM"};
  static const std::regex file(R"(`(\.?[A-Z][A-Z0-9]*\.[A-Za-z0-9.]+)`)");
  int present = 0, kept = 0;
  for (const TableRow& r : table_rows("README.md")) {
    if (r.header.size() != 6 || r.header[0] != "file" || r.cells.size() != 6) continue;
    const std::string names = r.cells[0].substr(0, r.cells[0].find(" ("));  // not the names of a remark
    const std::string form = r.cells[4], old = r.cells[5];
    for (std::sregex_iterator it(names.begin(), names.end(), file), end; it != end; ++it) {
      const std::string name = (*it)[1];
      SCOPED_TRACE(r.where + ": " + name);
      if (not_made.count(name) != 0 || old == "never written") continue;
      if (form == "scratch") {
        EXPECT_FALSE(testsupport::file_exists(dir.file(name))) << "a work file left in the directory";
        continue;
      }
      EXPECT_TRUE(testsupport::file_exists(dir.file(name))) << "not in the directory after the run";
      ++present;
      if (old.rfind("yes", 0) == 0) {
        EXPECT_TRUE(testsupport::file_exists(dir.file(name + ".bak"))) << "no old copy after the second run";
        ++kept;
      }
      if (form == "empty") {
        EXPECT_EQ(testsupport::read_file(dir.file(name)), "");
      }
    }
  }
  EXPECT_EQ(present, 17) << "the files of the table found";
  EXPECT_EQ(kept, 13) << "the files with an old copy";
}

// ---- thresholds ----------------------------------------------------------------------------------------

struct ThresholdCase {
  const char* page;
  const char* row;         // a piece of the row's first cells
  const char* threshold;   // in the row, group 1 (and 2) the stated values
  Program program;
  std::function<std::string(double)> deck;  // the deck with the value
  const char* message;                      // the message the program gives beyond
  // The values just beyond and just inside each stated threshold.
  std::function<std::vector<std::pair<double, bool>>(const std::vector<double>&)> tries;
  std::optional<int> code = std::nullopt;  // the message's last number, where it names a code
};

constexpr double kEmod = 2.1E8;

// A value as a deck line gives it, with the digits a threshold of 1E-10 needs.
std::string num(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.9E", v);
  return text;
}

std::vector<std::pair<double, bool>> above(const std::vector<double>& t) { return {{t[0] * 1.02, true}, {t[0] * 0.98, false}}; }
std::vector<std::pair<double, bool>> not_above(const std::vector<double>& t) { return {{t[0] * 0.5, true}, {t[0] * 2, false}}; }
std::vector<std::pair<double, bool>> below_negative(const std::vector<double>& t) {
  return {{-t[0] * 2, true}, {-t[0] * 0.5, false}};
}

const std::vector<ThresholdCase>& threshold_cases() {
  static const std::vector<ThresholdCase> cases = {
      {"listings.md", "N,EPSTMP=", R"(`EPSTMP` above ([0-9.E+-]+))", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{301, "  1 2.1E8 8.1E7 3.55E5 78.5 " + num(v)}}); },
       "N,EPSTMP=", above},
      {"listings.md", "N,EMOD,SIGYLD=", R"(outside ([0-9.]+) to ([0-9.]+))", Program::Wodrix,
       [](double ratio) { return deck(Program::Wodrix, {{301, "  1 2.1E8 8.1E7 " + num(kEmod / ratio) + " 78.5 1.2E-5"}}); },
       "N,EMOD,SIGYLD=",
       [](const std::vector<double>& t) {
         return std::vector<std::pair<double, bool>>{{t[0] * 0.98, true}, {t[0] * 1.02, false}, {t[1] * 1.02, true}, {t[1] * 0.98, false}};
       }},
      {"listings.md", "N,EMOD,GMOD=", R"(outside ([0-9.]+) to ([0-9.]+))", Program::Wodrix,
       [](double nu) {
         char g[40];
         std::snprintf(g, sizeof g, "%.9E", kEmod / (2 * (1 + nu)));
         return deck(Program::Wodrix, {{301, std::string("  1 2.1E8 ") + g + " 3.55E5 78.5 1.2E-5"}});
       },
       "N,EMOD,GMOD=",
       [](const std::vector<double>& t) {
         return std::vector<std::pair<double, bool>>{{t[0] - 0.002, true}, {t[0] + 0.002, false}, {t[1] + 0.002, true}, {t[1] - 0.002, false}};
       }},
      {"listings.md", "TYP,GAMTOT,GAMMAW=", R"(below ([0-9.]+) or above ([0-9.]+) times)", Program::Burmet,
       [](double ratio) {
         return deck(Program::Burmet, {{602, "2 " + num(10.0 * ratio) + " 0.0 10.0 210.0 0.02 0.0 0.5 0 0.9 0.02"}});
       },
       "TYP,GAMTOT,GAMMAW=",
       [](const std::vector<double>& t) {
         return std::vector<std::pair<double, bool>>{{t[0] * 0.98, true}, {t[0] * 1.02, false}, {t[1] * 1.02, true}, {t[1] * 0.98, false}};
       }},
      {"listings.md", "SUSTIF = ", R"(above ([0-9]+) times `ATMPRS`)", Program::Burmet,
       [](double times) { return deck(Program::Burmet, {{260, num(101.3 * times)}}); }, "SUSTIF = ", above},
      {"listings.md", "\"CONV\" CHANGED TO", R"(criterion below ([0-9.E+-]+))", Program::Terlan,
       [](double conv) {
         char c[40];
         std::snprintf(c, sizeof c, "%.3E", conv);
         return deck(Program::Terlan, {{601, std::string("1 1 50 11 1000 0 0.4 ") + c + " 0 0 0 0 0 0"}});
       },
       "\"CONV\" CHANGED TO",
       [](const std::vector<double>& t) { return std::vector<std::pair<double, bool>>{{t[0] * 0.9, true}, {t[0] * 1.1, false}}; }},
      {"wodrix-input.md", "`EMOD`", R"(^above ([0-9.E+-]+)$)", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{301, "  1 " + num(v) + " 8.1E7 3.55E5 78.5 1.2E-5"}}); },
       "MATERIAL ERROR  MAT,IERR=", not_above, 1},
      {"wodrix-input.md", "`GMOD`", R"(^above ([0-9.E+-]+)$)", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{301, "  1 2.1E8 " + num(v) + " 3.55E5 78.5 1.2E-5"}}); },
       "MATERIAL ERROR  MAT,IERR=", not_above, 2},
      {"wodrix-input.md", "`EPSTMP`", R"(below -([0-9.E+-]+): the message with 6)", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{301, "  1 2.1E8 8.1E7 3.55E5 78.5 " + num(v)}}); },
       "MATERIAL ERROR  MAT,IERR=", below_negative, 6},
      {"wodrix-input.md", "`D`", R"(^above ([0-9.E+-]+)$)", Program::Wodrix,
       // A wall of 1.1E-10: above its own threshold and, with the check's allowance, no thicker than D / 2.
       [](double v) { return deck(Program::Wodrix, {{401, "  1 1 " + num(v) + " 1.1E-10 0 0 0 0 0"}}); },
       "CROSS SECTION ERROR  NUM,IERR=", not_above, 1},
      {"wodrix-input.md", "`T`", R"(^above ([0-9.E+-]+) and at most)", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{401, "  1 1 2.0 " + num(v) + " 0 0 0 0 0"}}); },
       "CROSS SECTION ERROR  NUM,IERR=", not_above, 2},
      {"wodrix-input.md", "`LENGTH`", R"(^above ([0-9.E+-]+)$)", Program::Wodrix,
       [](double v) { return deck(Program::Wodrix, {{501, "  1 1 1 " + num(v) + " 6"}}); },
       "SEGMENT ERROR  NUM,IERR=", not_above, 5},
      {"wodrix-input.md", "1", R"(each must be above -([0-9.E+-]+))", Program::Wodrix,
       [](double v) {
         return deck(Program::Wodrix, {{901, "  1 1 2 2 1 " + num(v) + " 0 0 0 0 0\n  0 0 0 0 0 0 0 0 0 0 0"}});
       },
       "SPEC NODE VALUES  NOW,VAL=", below_negative},
  };
  return cases;
}

TEST(PageFacts, ThresholdsOfTheTablesAreWhereTheProgramsWarnOrRefuse) {
  for (const ThresholdCase& c : threshold_cases()) {
    SCOPED_TRACE(std::string(c.page) + ": \"" + c.row + "\", " + c.threshold);
    std::vector<double> stated;
    std::string where;
    for (const TableRow& r : table_rows(c.page)) {
      if (r.cells.empty()) continue;
      const bool named = r.cells[0].find(c.row) != std::string::npos;
      if (!named) continue;
      for (std::size_t k = 1; k < r.cells.size() && stated.empty(); ++k) {
        std::smatch m;
        if (!std::regex_search(r.cells[k], m, std::regex(c.threshold))) continue;
        for (std::size_t g = 1; g < m.size(); ++g) stated.push_back(std::stod(m[g]));
        where = r.where;
      }
    }
    ASSERT_FALSE(stated.empty()) << "the page no longer states the threshold in these words";
    SCOPED_TRACE(where);
    for (const auto& [value, beyond] : c.tries(stated)) {
      const docstest::Outcome& o = runs().run(c.program, c.deck(value));
      const std::optional<std::vector<double>> shown = after(o.log, c.message);
      const bool given = shown && (!c.code || (!shown->empty() && shown->back() == *c.code));
      EXPECT_EQ(given, beyond) << "the value " << value << (beyond ? " is beyond" : " is inside")
                               << " the page's threshold; the log:\n" << o.log;
    }
  }
}

// ---- exit statuses -------------------------------------------------------------------------------------

// The exit status of a program run in a directory of examples/case's inputs, after `prepare` has changed it.
int status_of(Program p, const std::function<void(const testsupport::TempDir&)>& prepare) {
  testsupport::TempDir dir;
  for (const Program q : {Program::Burmet, Program::Wodrix, Program::Terlan}) {
    testsupport::write_file(dir.file(docstest::deck_name(q)), docstest::joined_lines(docstest::case_deck(q)));
  }
  if (p == Program::Terlan) {
    for (const char* exe : {testsupport::burmet_exe(), testsupport::wodrix_exe()}) {
      EXPECT_EQ(testsupport::run_program(exe, {}, dir.path()).exit_status, 0);
    }
  }
  prepare(dir);
  const char* exe = p == Program::Burmet ? testsupport::burmet_exe() : p == Program::Wodrix ? testsupport::wodrix_exe() : testsupport::terlan_exe();
  return testsupport::run_program(exe, {}, dir.path()).exit_status;
}

const char* stem(Program p) { return p == Program::Burmet ? "BURMET" : p == Program::Wodrix ? "WODRIX" : "TERLAN"; }

TEST(PageFacts, ExitStatusesAreThoseTheRunsEndWith) {
  // The runs: a normal one, one refused by its deck (a count above its limit), one whose message log
  // cannot be made (a directory under its name and a full one under the .bak).
  const std::map<Program, std::string> refused = {{Program::Burmet, deck(Program::Burmet, {{235, "101"}})},
                                                  {Program::Wodrix, deck(Program::Wodrix, {{225, "101"}})},
                                                  {Program::Terlan, deck(Program::Terlan, {{115, "101"}})}};
  std::map<Program, int> normal, error, no_log;
  for (const Program p : {Program::Burmet, Program::Wodrix, Program::Terlan}) {
    const docstest::Outcome& n = runs().run(p, docstest::joined_lines(docstest::case_deck(p)));
    normal[p] = n.status;
    EXPECT_NE(n.log.find(std::string("NORMAL EXIT FROM ") + stem(p)), std::string::npos);
    const docstest::Outcome& e = runs().run(p, refused.at(p));
    error[p] = e.status;
    EXPECT_NE(e.log.find(std::string("ERROR EXIT FROM ") + stem(p)), std::string::npos);
    no_log[p] = status_of(p, [&](const testsupport::TempDir& d) {
      std::filesystem::create_directories(d.file(std::string(stem(p)) + ".MLG"));
      std::filesystem::create_directories(d.file(std::string(stem(p)) + ".MLG.bak/full"));
    });
  }
  int rows = 0;
  for (const TableRow& r : table_rows("messages.md")) {
    if (r.header.size() != 3 || r.header[0] != "program" || r.header[1] != "status" || r.cells.size() != 3) continue;
    SCOPED_TRACE(r.where + ": " + r.cells[0] + " | " + r.cells[1]);
    std::vector<Program> programs;
    if (r.cells[0] == "all three") programs = {Program::Burmet, Program::Wodrix, Program::Terlan};
    if (r.cells[0].find("BURMET") != std::string::npos) programs.push_back(Program::Burmet);
    if (r.cells[0].find("WODRIX") != std::string::npos) programs.push_back(Program::Wodrix);
    if (r.cells[0].find("TERLAN") != std::string::npos) programs.push_back(Program::Terlan);
    ASSERT_FALSE(programs.empty());
    const std::string& when = r.cells[2];
    if (r.cells[1] == "128 + signal" || docstest::count_word(r.cells[1])) ++rows;
    for (const Program p : programs) {
      if (r.cells[1] == "128 + signal") {
        // The statuses the row gives for the signals are 128 + the signal's number.
        std::smatch m;
        for (const auto& [status, signal] : std::vector<std::pair<const char*, int>>{{"SIGTERM", 15}, {"SIGINT", 2}, {"SIGHUP", 1}}) {
          ASSERT_TRUE(std::regex_search(when, m, std::regex(std::string(R"(([0-9]+) for )") + status)));
          EXPECT_EQ(std::stoi(m[1]), 128 + signal) << status;
        }
        continue;
      }
      const std::optional<int> status = docstest::count_word(r.cells[1]);
      if (!status) {
        // "the error's status": TERLAN's refused deck ends with its error's status 1, a missing data file
        // with the I/O status (below).
        EXPECT_EQ(r.cells[1], "the error's status");
        continue;
      }
      if (when.find("NORMAL EXIT") != std::string::npos) {
        EXPECT_EQ(normal[p], *status) << stem(p) << ", a normal run";
      }
      if (when.find("ERROR EXIT") != std::string::npos) {
        EXPECT_EQ(error[p], *status) << stem(p) << ", a refused deck";
      }
      if (when.find("a message log that cannot be opened") != std::string::npos) {
        EXPECT_EQ(no_log[p], *status) << stem(p) << ", no message log";
      }
    }
  }
  EXPECT_EQ(rows, 5);

  // TERLAN's statuses after an error, from the second table: a numbered message or an input error gives
  // its status, a file that could not be opened its I/O status modulo 256; every "A gives B" and "B for A"
  // pair of the table is that arithmetic.
  const int missing = status_of(Program::Terlan, [](const testsupport::TempDir& d) { std::filesystem::remove(d.file("SOIL.10")); });
  const int no_listing = status_of(Program::Terlan, [](const testsupport::TempDir& d) {
    std::filesystem::create_directories(d.file("TERLAN.LIS"));
    std::filesystem::create_directories(d.file("TERLAN.LIS.bak/full"));
  });
  int pairs = 0;
  bool file_row = false, input_row = false;
  for (const TableRow& r : table_rows("messages.md")) {
    if (r.header.size() != 3 || r.header[0] != "error that ended the run" || r.cells.size() != 3) continue;
    SCOPED_TRACE(r.where + ": " + r.cells[0]);
    const std::string& exit = r.cells[2];
    if (r.cells[0].find("a numbered message") == 0) {
      input_row = true;
      EXPECT_EQ(docstest::count_word(exit), error[Program::Terlan]) << "TERLAN's refused deck";
    }
    std::smatch m;
    static const std::regex gives(R"((-?[0-9]+) gives ([0-9]+))");
    static const std::regex for_number(R"(([0-9]+) for ([0-9]+) ")");
    for (std::sregex_iterator it(exit.begin(), exit.end(), gives), end; it != end; ++it) {
      const int number = std::stoi((*it)[1]), shown = std::stoi((*it)[2]);
      EXPECT_EQ(((number % 256) + 256) % 256, shown) << (*it)[0];
      ++pairs;
    }
    for (std::sregex_iterator it(exit.begin(), exit.end(), for_number), end; it != end; ++it) {
      EXPECT_EQ(std::stoi((*it)[2]) % 256, std::stoi((*it)[1])) << (*it)[0];
      ++pairs;
    }
    if (r.cells[0].find("a file that could not be opened") == 0) {
      file_row = true;
      ASSERT_TRUE(std::regex_search(exit, m, std::regex(R"(([0-9]+) for "file not found")")));
      EXPECT_EQ(std::stoi(m[1]), missing) << "TERLAN without SOIL.10";
      ASSERT_TRUE(std::regex_search(exit, m, std::regex(R"(([0-9]+) for 601 "file already exists")")));
      EXPECT_EQ(std::stoi(m[1]), no_listing) << "TERLAN whose listing cannot be made";
    }
  }
  EXPECT_TRUE(file_row && input_row);
  EXPECT_GE(pairs, 4);
}

// ---- default rules of the soil-curve deck --------------------------------------------------------------

TEST(PageFacts, CurveModificationsLeftOutAreTheirStartValues) {
  // The start values of the page's table, per kind: PYMOD(1..6), TZMOD(1..5), QZMOD(1..5).
  std::map<std::string, std::vector<std::string>> start;
  for (const TableRow& r : table_rows("burmet-input.md")) {
    if (r.header.size() != 4 || r.header[2] != "Start value" || r.cells.size() != 4) continue;
    std::smatch m;
    const std::regex name(R"(`(PY|TZ|QZ)MOD\(([0-9])\)`)");
    const std::string& cell = r.cells[0];
    for (std::sregex_iterator it(cell.begin(), cell.end(), name), end; it != end; ++it) {
      const std::string kind = (*it)[1];
      const std::size_t k = static_cast<std::size_t>(std::stoi((*it)[2]));
      std::string v = r.cells[2];
      // "1 for t-z, **0 for q-z**": the value for the kind.
      if (std::regex_search(v, m, std::regex(std::string(R"(([0-9.]+)\**\s+for\s+)") + (kind == "TZ" ? "t-z" : kind == "QZ" ? "q-z" : "p-y")))) {
        v = m[1];
      }
      std::vector<std::string>& list = start[kind];
      if (list.size() < k) list.resize(k);
      list[k - 1] = std::regex_replace(v, std::regex(R"(\*)"), "");
    }
  }
  ASSERT_EQ(start["PY"].size(), 6u);
  ASSERT_EQ(start["TZ"].size(), 5u);
  ASSERT_EQ(start["QZ"].size(), 5u);
  // The example's deck, which has no modification rows, against one with a row of start values for all its
  // layers and diameters in each section (the ending rows after them).
  std::vector<std::string> lines = docstest::case_deck(Program::Burmet);
  std::vector<std::string> with;
  int section = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (lines[k].find("DATA MODIFICATION SECTION") != std::string::npos) section = 1;
    if (section == 1 && docstest::words_of(lines[k]).size() > 4 && lines[k].rfind("0 0 0", 0) == 0) {
      // The kind of the section is in its title, the last one above.
      std::string title;
      for (std::size_t j = k; j-- > 0;) {
        if (lines[j].find("MODIFICATION SECTION") != std::string::npos) {
          title = lines[j];
          break;
        }
      }
      const std::string key = title.find("P-Y") != std::string::npos ? "PY" : title.find("T-Z") != std::string::npos ? "TZ" : "QZ";
      std::string row = "1 17 0";
      for (const std::string& v : start[key]) row += " " + v;
      with.push_back(row);
      section = 0;
    }
    with.push_back(lines[k]);
  }
  const docstest::Outcome& left_out = runs().run(Program::Burmet, docstest::joined_lines(lines));
  const docstest::Outcome& given = runs().run(Program::Burmet, docstest::joined_lines(with));
  ASSERT_EQ(left_out.status, 0);
  ASSERT_EQ(given.status, 0) << given.log;
  EXPECT_NE(left_out.files.at("SOIL.10"), "");
  EXPECT_TRUE(left_out.files.at("SOIL.10") == given.files.at("SOIL.10"))
      << "a deck with rows of the page's start values does not give what the deck without rows gives";
}

TEST(PageFacts, ZeroTzOverDTakesThePagesDefault) {
  // TZ/D is used by the t-z codes 100 to 103 only: the layers of the example given t-z code 101.
  std::optional<double> stated;
  for (const TableRow& r : table_rows("burmet-input.md")) {
    std::smatch m;
    if (r.cells.size() == 4 && r.cells[1] == "`TZDRAT`" && std::regex_search(r.cells[3], m, std::regex(R"(0 becomes ([0-9.]+))"))) {
      stated = std::stod(m[1]);
    }
  }
  ASSERT_TRUE(stated) << "the TZDRAT row of docs/burmet-input.md and its default";
  auto with_tzd = [](double tzd) {
    char v[32];
    std::snprintf(v, sizeof v, "%.17g", tzd);
    return deck(Program::Burmet, {{801, "1 6 1 12.0 287 101 293"},
                                  {802, "7 12 2 30.0 404 101 200"},
                                  {803, "13 17 2 70.0 404 101 200"},
                                  {721, std::string("0.0 2.0 2.0 0.0 ") + v + " 200.0 0.30 0.05"},
                                  {722, std::string("12.0 45.0 40.0 0.0 ") + v + " 4800.0 0.30 0.05"},
                                  {723, std::string("12.5 30.0 30.0 0.0 ") + v + " 400.0 0.45 0.10"},
                                  {724, std::string("70.0 120.0 120.0 0.0 ") + v + " 1350.0 0.45 0.10"}});
  };
  const docstest::Outcome& zero = runs().run(Program::Burmet, with_tzd(0.0));
  const docstest::Outcome& given = runs().run(Program::Burmet, with_tzd(*stated));
  const docstest::Outcome& twice = runs().run(Program::Burmet, with_tzd(2 * *stated));
  ASSERT_EQ(zero.status, 0) << zero.log;
  ASSERT_EQ(given.status, 0) << given.log;
  // The program keeps the default as a constant of single precision (0.01 as 0.0099999998).
  const docstest::Outcome& single = runs().run(Program::Burmet, with_tzd(static_cast<double>(static_cast<float>(*stated))));
  EXPECT_TRUE(zero.files.at("SOIL.10") == given.files.at("SOIL.10") || zero.files.at("SOIL.10") == single.files.at("SOIL.10"))
      << "TZDRAT 0 is not the default " << *stated;
  EXPECT_FALSE(twice.files.at("SOIL.10") == given.files.at("SOIL.10")) << "the deck does not show TZDRAT";
}

// ---- the columns of two lines of docs/listings.md ------------------------------------------------------

// The row of docs/listings.md's table of messages that begins with the given line.
std::string listings_row(const std::string& line) {
  for (const docstest::Statement& s : docstest::page_statements("listings.md")) {
    if (s.form == docstest::Form::TableRow && s.text.rfind("| `" + line + "`", 0) == 0) return s.text;
  }
  ADD_FAILURE() << "docs/listings.md has no row for \"" << line << "\"";
  return {};
}

TEST(ListingsPage, TheStiffWarningsColumnsAreInTheOrderThePrintGivesThem) {
  // The page's words for each value the line prints after pile, node and curve.
  const std::map<std::string, std::string> meaning{{"DRES", "resulting relative displacement"},
                                                   {"QR", "resulting soil stress"},
                                                   {"DINC", "increment's relative displacement"},
                                                   {"STF", "spring as computed"},
                                                   {"KMAX", "initial stiffness"}};
  const std::string source = testsupport::read_file(docstest::source_path("terlan/solve/soil_springs.cpp"));
  std::smatch m;
  ASSERT_TRUE(std::regex_search(source, m, std::regex(R"re(\(' \*\* WARNING IN STIFF',3I5,1P5E9\.2\)",\s*NP,\s*NN,\s*NOPT,([^)]*)\))re")))
      << "the print of the warning in terlan/solve/soil_springs.cpp";
  std::vector<std::string> printed;
  const std::string args = m[1];
  static const std::regex name("[A-Z]+");
  for (auto it = std::sregex_iterator(args.begin(), args.end(), name); it != std::sregex_iterator(); ++it) printed.push_back(it->str());
  ASSERT_EQ(printed.size(), meaning.size()) << args;

  const std::string row = listings_row(" ** WARNING IN STIFF");
  const std::size_t columns = row.find("Columns:");
  ASSERT_NE(columns, std::string::npos) << row;
  std::size_t last = columns;
  for (const std::string& value : printed) {
    ASSERT_EQ(meaning.count(value), 1u) << "a value the page does not name: " << value;
    const std::size_t at = row.find(meaning.at(value), columns);
    ASSERT_NE(at, std::string::npos) << "the row does not name the " << meaning.at(value);
    EXPECT_GT(at, last) << "the row names the " << meaning.at(value) << " before a value printed ahead of it";
    last = at;
  }
}

// The last column (TEMP.COEF) of the rows of the summary of cross sections of a listing.
std::vector<double> temperature_column(const std::string& listing) {
  std::vector<double> out;
  const std::size_t head = listing.find(" SUMMARY OF CROSS SECTION DATA");
  if (head == std::string::npos) return out;
  const std::vector<std::string> lines = testsupport::lines_of(listing.substr(head));
  std::size_t k = 0;
  while (k < lines.size() && lines[k].find("TEMP.COEF") == std::string::npos) ++k;
  for (++k; k < lines.size(); ++k) {
    const std::vector<double> v = testsupport::numbers_of_words(lines[k]);
    if (v.empty() && out.empty()) continue;
    if (v.size() != 12) break;
    out.push_back(v.back());
  }
  return out;
}

TEST(ListingsPage, TheCrossSectionSummarysLastColumnIsTheCoefficientOrTheStrainAsTheRouteHasIt) {
  const std::string item = docstest::page_item("listings.md", "- ` SUMMARY OF CROSS SECTION DATA`");
  EXPECT_TRUE(std::regex_search(item, std::regex(R"(`TEMP\.COEF`: on the pile-file route\s+the material's temperature coefficient)")))
      << item;
  EXPECT_TRUE(std::regex_search(item, std::regex(R"(on the T-file route the section's\s+temperature strain)"))) << item;

  // examples/case: the coefficient of its one material (EPSTMP of WODRIX.INP); examples/tfile: the same
  // material with its expansion on the T-file, and no BEISTE record, so a temperature strain of 0.
  const std::vector<std::string> wodrix = docstest::case_deck(Program::Wodrix);
  const std::vector<double> material = testsupport::numbers_of_words(wodrix.at(docstest::annotated_line(wodrix, 301)));
  ASSERT_EQ(material.size(), 6u);
  const std::string tfile = testsupport::read_file(docstest::source_path("examples/tfile/T1.FEM"));
  ASSERT_EQ(tfile.find("BEISTE"), std::string::npos);
  const std::size_t misosel = tfile.find("MISOSEL");
  ASSERT_NE(misosel, std::string::npos);
  const std::vector<double> record = testsupport::numbers_of_words(
      std::regex_replace(tfile.substr(misosel + 7, 160), std::regex("\n[A-Z][\\s\\S]*"), ""));
  ASSERT_GE(record.size(), 6u);
  const double expansion = record[5];  // position 7, the record's name at 1
  ASSERT_NEAR(expansion, material[5], 1e-12);

  for (const docstest::Example& e : {docstest::case_example(), docstest::tfile_example()}) {
    testsupport::TempDir dir;
    docstest::copy_example(e, dir);
    const testsupport::RunResult r = docstest::run_chain(dir, e.wodrix);
    ASSERT_EQ(r.exit_status, 0) << e.name << ": " << r.err;
    const std::vector<double> column = temperature_column(testsupport::read_file(dir.file("TERLAN.LIS")));
    ASSERT_FALSE(column.empty()) << e.name;
    for (const double v : column) EXPECT_EQ(v, e.wodrix ? material[5] : 0.0) << e.name;
  }
}

}  // namespace
