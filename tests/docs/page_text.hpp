// The manual's pages as the tests of their facts read them: each page cut into its statements (a sentence
// of a paragraph or of a list item, a row of a table, a line of a code block), each statement with the
// headings above it, and the programs a statement speaks of, so that a fact the page states for one
// program can be held against what that program does.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace docstest {

// The parts of the package whose facts the pages state. The load vectors of WODRIX.INP are read by a
// reader of their own, which shows fewer lines after an error, and so count as a part of their own.
enum class Part { Burmet, Wodrix, WodrixLoads, Terlan };
inline const char* part_name(Part p) {
  switch (p) {
    case Part::Burmet: return "BURMET";
    case Part::Wodrix: return "WODRIX";
    case Part::WodrixLoads: return "WODRIX (load vectors)";
    case Part::Terlan: return "TERLAN";
  }
  return "?";
}

enum class Form { Prose, TableRow, Code };

struct Statement {
  std::string text;
  std::vector<std::string> headings;  // the headings above it, outermost first
  Form form = Form::Prose;
  int line = 0;  // of the page, from 1
  std::string where(const std::string& page) const { return page + " line " + std::to_string(line); }
};

inline std::string page_path(std::string_view name) {
  return std::string(testsupport::source_dir()) + "/docs/" + std::string(name);
}

// Splits a paragraph at the ends of its sentences: a full stop, question or exclamation mark followed by
// a blank (or the end), not inside a code span and not between digits ("1.0E-10").
inline std::vector<std::string> sentences_of(const std::string& paragraph) {
  std::vector<std::string> out;
  std::string s;
  bool code = false;
  for (std::size_t i = 0; i < paragraph.size(); ++i) {
    const char c = paragraph[i];
    s += c;
    if (c == '`') code = !code;
    const bool end = !code && (c == '.' || c == '?' || c == '!') &&
                     (i + 1 == paragraph.size() || paragraph[i + 1] == ' ');
    if (end) {
      out.push_back(testsupport::trim_space(s));
      s.clear();
    }
  }
  if (!testsupport::trim_space(s).empty()) out.push_back(testsupport::trim_space(s));
  return out;
}

// The statements of a page in their order.
inline std::vector<Statement> statements_of(const std::string& text) {
  std::vector<Statement> out;
  std::vector<std::string> headings;
  std::string paragraph;
  int paragraph_line = 0;
  bool code = false;
  const std::vector<std::string> lines = testsupport::lines_of(text);
  auto flush = [&] {
    if (!paragraph.empty()) {
      for (const std::string& s : sentences_of(paragraph)) out.push_back({s, headings, Form::Prose, paragraph_line});
    }
    paragraph.clear();
  };
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const std::string bare = testsupport::trim_blanks(line);
    const int number = static_cast<int>(k + 1);
    if (bare.rfind("```", 0) == 0) {
      flush();
      code = !code;
      continue;
    }
    if (code) {
      out.push_back({line, headings, Form::Code, number});
      continue;
    }
    if (!line.empty() && line[0] == '#') {
      flush();
      const std::size_t level = line.find_first_not_of('#');
      headings.resize(std::min(headings.size(), level - 1));
      while (headings.size() < level - 1) headings.emplace_back();
      headings.push_back(testsupport::trim_space(line.substr(level)));
      continue;
    }
    if (bare.empty()) {
      flush();
      continue;
    }
    if (bare[0] == '|') {
      flush();
      if (bare.rfind("|---", 0) != 0) out.push_back({bare, headings, Form::TableRow, number});
      continue;
    }
    // A list item starts a paragraph of its own; a bold line standing alone ("**`BURMET.INP`**") heads
    // what follows like a heading of the next level.
    if (bare.rfind("- ", 0) == 0 || (bare.size() > 2 && std::isdigit(static_cast<unsigned char>(bare[0])) != 0 &&
                                     bare.find(". ") != std::string::npos && bare.find(". ") < 4)) {
      flush();
    }
    if (bare.size() > 4 && bare.rfind("**", 0) == 0 && bare.substr(bare.size() - 2) == "**" &&
        bare.find("**", 2) == bare.size() - 2) {
      flush();
      headings.push_back(bare);
      continue;
    }
    if (paragraph.empty()) paragraph_line = number;
    paragraph += (paragraph.empty() ? "" : " ") + bare;
  }
  flush();
  return out;
}

inline std::vector<Statement> page_statements(std::string_view name) {
  return statements_of(testsupport::read_file(page_path(name)));
}

// The cells of a table row, without the outer bars.
inline std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  std::string cell;
  bool code = false;
  for (std::size_t i = 1; i < row.size(); ++i) {
    if (row[i] == '`') code = !code;
    if (row[i] == '|' && !code) {
      cells.push_back(testsupport::trim_space(cell));
      cell.clear();
    } else {
      cell += row[i];
    }
  }
  return cells;
}

// A row of a table on a page, with its place for messages.
struct TableRow {
  std::vector<std::string> cells;
  std::string where;
};

// The rows of the tables of `page` whose header row `is_header` takes. A header is a row that does not stand
// right below another row (the ruler between a header and its first row is no statement).
template <class HeaderTest>
std::vector<TableRow> table_rows_under(std::string_view page, const HeaderTest& is_header) {
  std::vector<TableRow> out;
  bool in = false;
  int last = -10;
  for (const Statement& s : page_statements(page)) {
    if (s.form != Form::TableRow) continue;
    std::vector<std::string> cells = cells_of(s.text);
    if (s.line > last + 1) {
      in = is_header(cells);
      last = s.line + 1;
      continue;
    }
    if (in) out.push_back({std::move(cells), s.where(std::string(page))});
    last = s.line;
  }
  return out;
}

// The rows of the tables of `page` whose header begins with the cells `header`.
inline std::vector<TableRow> table_rows(std::string_view page, const std::vector<std::string>& header) {
  return table_rows_under(page, [&](const std::vector<std::string>& cells) {
    return cells.size() >= header.size() && std::equal(header.begin(), header.end(), cells.begin());
  });
}

// ---- numbers as the pages write them -------------------------------------------------------------------

// A count written in digits or in words ("five", "12").
inline std::optional<int> count_word(std::string word) {
  static const char* const kWords[] = {"zero", "one", "two",   "three",  "four",     "five",     "six",
                                       "seven", "eight", "nine", "ten",  "eleven", "twelve", "thirteen",
                                       "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  std::transform(word.begin(), word.end(), word.begin(), [](unsigned char c) { return std::tolower(c); });
  for (int k = 0; k <= 20; ++k) {
    if (word == kWords[k]) return k;
  }
  if (!word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c) != 0; }) &&
      word.size() < 6) {
    return std::stoi(word);
  }
  return std::nullopt;
}

// ---- which part a stretch of text speaks of ------------------------------------------------------------

// The parts a stretch of text names: the programs by name, their deck names and the factors of their
// decks; "load vector" right after WODRIX (or its deck) makes it WODRIX's load vectors.
inline std::set<Part> parts_named(const std::string& text, bool factors = true) {
  std::set<Part> parts;
  auto named = [&](const char* word) {
    return std::regex_search(text, std::regex(std::string("(^|[^A-Za-z0-9_])") + word + "([^A-Za-z0-9_]|$)"));
  };
  if (named("BURMET")) parts.insert(Part::Burmet);
  if (named("TERLAN") || named("FFORCE") || named("FLENGT")) parts.insert(Part::Terlan);
  if (named("WODRIX")) {
    const bool loads = std::regex_search(text, std::regex(R"(WODRIX\S*('s)?\s+load vectors?)"));
    const bool plain = std::regex_search(text, std::regex(R"(WODRIX(?!\S*('s)?\s+load vectors?))"));
    if (loads) parts.insert(Part::WodrixLoads);
    if (plain) parts.insert(Part::Wodrix);
  }
  if (factors && parts.empty() && (named("FORFAC") || named("LENFAC"))) {
    parts.insert(Part::Burmet);
    parts.insert(Part::Wodrix);
  }
  return parts;
}

// The parts a page is about when a statement names none itself: the nearest heading above it that names
// a program, else the program of a deck page, else all three programs.
inline std::set<Part> default_parts(std::string_view page, const Statement& s) {
  for (auto h = s.headings.rbegin(); h != s.headings.rend(); ++h) {
    std::set<Part> named = parts_named(*h, false);
    if (!named.empty()) return named;
  }
  if (page == "burmet-input.md") return {Part::Burmet};
  if (page == "wodrix-input.md") return {Part::Wodrix};
  if (page == "terlan-input.md") return {Part::Terlan};
  return {Part::Burmet, Part::Wodrix, Part::Terlan};
}

// A value a statement gives, at [begin, end) of its text.
struct Stated {
  double value = 0;
  std::size_t begin = 0, end = 0;
};

// The parts each value of a statement is stated for. The text is cut at the values. When parts are named
// before the first value, each value belongs to those named between it and the value before ("BURMET and
// WODRIX take 1e-10, TERLAN 1e-6"); else to those named after it, up to the next value ("below 1e-10 in
// BURMET and WODRIX, below 1e-6 in TERLAN"). Where the statement names no part at all, the page's (see
// default_parts). A value the text gives for a WODRIX deck while it speaks of load vectors is stated for
// the load vectors.
inline std::vector<std::pair<Stated, std::set<Part>>> parts_of_values(std::string_view page, const Statement& s,
                                                                      const std::vector<Stated>& values) {
  std::vector<std::pair<Stated, std::set<Part>>> out;
  if (values.empty()) return out;
  const bool any = !parts_named(s.text).empty();
  const bool before = !parts_named(s.text.substr(0, values.front().begin)).empty();
  static const std::regex loads(R"(load vector)", std::regex::icase);
  for (std::size_t k = 0; k < values.size(); ++k) {
    const std::size_t from = before ? (k == 0 ? 0 : values[k - 1].end) : values[k].end;
    const std::size_t to = before ? values[k].begin : (k + 1 < values.size() ? values[k + 1].begin : s.text.size());
    const std::string stretch = any ? s.text.substr(from, to - from) : s.text;
    std::set<Part> parts = any ? parts_named(stretch) : default_parts(page, s);
    if (parts.count(Part::Wodrix) != 0 && std::regex_search(stretch, loads)) {
      parts.erase(Part::Wodrix);
      parts.insert(Part::WodrixLoads);
    }
    out.emplace_back(values[k], parts);
  }
  return out;
}

}  // namespace docstest
