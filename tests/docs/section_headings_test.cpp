// The tables of sections that the pages give for the three decks (the front page's three tables, and the
// table of each deck page) against the decks the programs read: every section a table names, in its order,
// has as many heading lines after its blank line as the deck of the bundled example gives it, and the front
// page's title and location of each section are those of the deck page. The example decks are the programs'
// own measure here: the tests of the deck pages run them line by line and find every value line read under
// the code its comment gives, which a heading line too many or too few would shift. The one section no
// example has, BURMET's given soil displacements, is tried by a run: with as many heading lines as the page
// says the deck goes through, with one more it is refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using docstest::Program;

struct SectionRow {
  std::string title;
  std::optional<int> location;
  int heading_lines = -1;
  std::string where;
};

// The first text of a cell in double quotes or, failing that, in backticks.
std::string quoted_in(const std::string& cell) {
  std::smatch m;
  if (std::regex_search(cell, m, std::regex(R"re("([^"]+)")re"))) return m[1];
  if (std::regex_search(cell, m, std::regex(R"(`\s*([^`]*[A-Z][^`]*?)\s*`)"))) return m[1];
  return {};
}

std::optional<int> first_integer(const std::string& cell) {
  std::smatch m;
  if (std::regex_search(cell, m, std::regex(R"(\b([0-9]+)\b)"))) return std::stoi(m[1]);
  return std::nullopt;
}

// The rows of the tables of sections below the heading `under` (all of the page when empty): tables whose
// heading row has a column of heading lines (or "opened by") and one of the section's name. A row without
// a quoted name (the title line, a table inside a section) is no section.
std::vector<SectionRow> section_rows(const std::string& page, const std::string& under) {
  std::vector<SectionRow> rows;
  const std::vector<docstest::Statement> all = docstest::page_statements(page);
  int name_col = -1, count_col = -1, location_col = -1;
  int table_line = -2;
  for (const docstest::Statement& s : all) {
    if (s.form != docstest::Form::TableRow) continue;
    const bool inside = under.empty() || (!s.headings.empty() && s.headings.back() == under);
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (s.line != table_line + 1) {
      // A new table: its heading row.
      name_col = count_col = location_col = -1;
      for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
        const std::string& h = cells[static_cast<std::size_t>(c)];
        if (std::regex_search(h, std::regex("heading lines|opened by", std::regex::icase))) count_col = c;
        if (name_col < 0 && std::regex_search(h, std::regex("^section", std::regex::icase))) name_col = c;
        if (std::regex_search(h, std::regex("name in messages", std::regex::icase))) name_col = c;
        if (std::regex_search(h, std::regex("^location|read at", std::regex::icase))) location_col = c;
      }
      table_line = s.line + 1;  // and its rule
      continue;
    }
    table_line = s.line;
    if (!inside || name_col < 0 || count_col < 0 || static_cast<int>(cells.size()) <= std::max(name_col, count_col)) continue;
    SectionRow r;
    r.title = quoted_in(cells[static_cast<std::size_t>(name_col)]);
    const std::string& count = cells[static_cast<std::size_t>(count_col)];
    if (r.title.empty() || std::regex_search(count, std::regex("no blank line"))) continue;
    std::smatch m;
    if (std::regex_search(count, m, std::regex(R"(([0-9]+) heading line)"))) {
      r.heading_lines = std::stoi(m[1]);
    } else if (const auto n = first_integer(count)) {
      r.heading_lines = *n;
    }
    if (location_col >= 0 && location_col < static_cast<int>(cells.size())) {
      r.location = first_integer(cells[static_cast<std::size_t>(location_col)]);
    }
    r.where = s.where(page);
    rows.push_back(r);
  }
  return rows;
}

// The heading lines of each section of a deck in order: the lines after each blank line that opens a
// section, comment lines left out, up to the first line with a location comment above it (a value line or
// a text line the deck names), the first line from column 1 (the examples start every heading in column 2,
// and a load vector's label in column 1) or the next blank line.
std::vector<int> deck_heading_lines(const std::vector<std::string>& deck) {
  static const std::regex annotation(R"(^\* [0-9]+ )");
  std::vector<int> counts;
  auto blank = [](const std::string& l) { return testsupport::trim_blanks(l).empty(); };
  auto comment = [&](std::size_t k) { return docstest::comment_line(deck[k], k); };
  for (std::size_t k = 1; k < deck.size() && deck[k].rfind("END", 0) != 0; ++k) {
    if (comment(k) || !blank(deck[k])) continue;
    int n = 0;
    std::size_t j = k + 1;
    for (; j < deck.size() && deck[j].rfind("END", 0) != 0; ++j) {
      if (comment(j)) continue;
      if (blank(deck[j]) || deck[j][0] != ' ' || std::regex_search(deck[j - 1], annotation)) break;
      ++n;
    }
    counts.push_back(n);
    k = j - 1;
  }
  return counts;
}

// The sections of a deck page's own table: its title -> its row.
std::vector<SectionRow> deck_page_sections(Program p) {
  const char* page = p == Program::Burmet ? "burmet-input.md" : p == Program::Wodrix ? "wodrix-input.md" : "terlan-input.md";
  return section_rows(page, "");
}

struct Table {
  Program program;
  std::string page;
  std::string under;  // the heading the table stands below
};

const std::vector<Table> kTables = {
    {Program::Burmet, "README.md", "**`BURMET.INP`**"}, {Program::Wodrix, "README.md", "**`WODRIX.INP`**"},
    {Program::Terlan, "README.md", "**`TERLAN.INP`**"}, {Program::Burmet, "burmet-input.md", ""},
    {Program::Wodrix, "wodrix-input.md", ""},           {Program::Terlan, "terlan-input.md", ""},
};

TEST(SectionTables, EverySectionHasTheHeadingLinesOfTheDeckTheProgramReads) {
  for (const Table& t : kTables) {
    SCOPED_TRACE(t.page + " " + t.under + " (" + docstest::deck_name(t.program) + ")");
    const std::vector<SectionRow> rows = section_rows(t.page, t.under);
    const std::vector<int> deck = deck_heading_lines(docstest::case_deck(t.program));
    // The example has every section but BURMET's last (no given soil displacements).
    const std::size_t sections = t.program == Program::Burmet ? 15 : t.program == Program::Wodrix ? 7 : 6;
    ASSERT_EQ(rows.size(), sections) << "the sections of the table";
    ASSERT_GE(deck.size(), t.program == Program::Burmet ? 14u : sections) << "the sections of the example deck";
    for (std::size_t k = 0; k < rows.size() && k < deck.size(); ++k) {
      EXPECT_EQ(rows[k].heading_lines, deck[k]) << rows[k].where << ": section " << k + 1 << " \"" << rows[k].title << "\"";
    }
  }
}

TEST(SectionTables, TheFrontPageGivesTheTitlesAndLocationsOfTheDeckPages) {
  for (const Table& t : kTables) {
    if (t.page != "README.md") continue;
    SCOPED_TRACE(t.under);
    const std::vector<SectionRow> front = section_rows(t.page, t.under);
    const std::vector<SectionRow> own = deck_page_sections(t.program);
    ASSERT_EQ(front.size(), own.size());
    for (std::size_t k = 0; k < front.size(); ++k) {
      EXPECT_EQ(front[k].title, own[k].title) << front[k].where << " and " << own[k].where;
      EXPECT_EQ(front[k].location, own[k].location) << front[k].where << " and " << own[k].where;
      EXPECT_TRUE(front[k].location.has_value()) << front[k].where;
    }
  }
}

// BURMET's section of given soil displacements, which no example has: one row with as many heading lines
// as each page gives the section is read, one heading line more is refused.
TEST(SectionTables, TheGivenSoilDisplacementsHaveTheHeadingLinesThePagesGive) {
  docstest::CaseRuns runs;
  auto deck = [](int heading_lines) {
    std::vector<std::string> lines = docstest::case_deck(Program::Burmet);
    lines[docstest::annotated_line(lines, 240)] = "1";
    while (!lines.empty() && lines.back().rfind("END", 0) == 0) lines.pop_back();
    lines.push_back("");
    for (int k = 0; k < heading_lines; ++k) lines.push_back(" GIVEN SOIL DISPLACEMENTS, HEADING LINE " + std::to_string(k + 1));
    lines.push_back("20.0 0.01 0.0 0.0 0.0");
    lines.push_back("END");
    return docstest::joined_lines(lines);
  };
  int tried = 0;
  for (const Table& t : kTables) {
    if (t.program != Program::Burmet) continue;
    for (const SectionRow& r : section_rows(t.page, t.under)) {
      if (r.title != "GIVEN SOIL DISPL AND OPEN HOLE") continue;
      ++tried;
      SCOPED_TRACE(r.where);
      ASSERT_GT(r.heading_lines, 0);
      const docstest::Outcome& good = runs.run(Program::Burmet, deck(r.heading_lines));
      EXPECT_EQ(good.status, 0) << good.log;
      const docstest::Outcome& more = runs.run(Program::Burmet, deck(r.heading_lines + 1));
      EXPECT_EQ(more.status, 1) << "one heading line more is read too";
    }
  }
  EXPECT_EQ(tried, 2);
}

}  // namespace
