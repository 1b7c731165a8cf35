// The messages page of the manual (docs/messages.md) against the programs as they are.
// Numbers: every error number the analysis can print has its own row in the page's table of numbered
// messages, and every row there is a number the analysis can print. The numbers are found in the sources:
// each call of the numbered-message printer ERRMSG under terlan/, its number argument followed to its value
// through named constants, through the functions and lambdas that pass a number on (their own callers are
// then scanned), through the status family 1400 + 10 x STATUS (the status values the file assigns) and
// through the one relay listed below. A number argument the scan cannot follow fails the test with the call
// named, so that a new message can never go without its row unseen.
// Texts: every message text that the programs themselves write through a layout (the first quoted piece of
// a layout that names an error, a warning or a routine's message) appears on the page as printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/docs/deck_runs.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/source_scan.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

using namespace docstest;

// ---- the function around a call ------------------------------------------------------------------------

struct Enclosing {
  std::string name;                 // the function's name, or the name a lambda is bound to
  bool lambda = false;
  std::vector<std::string> params;  // the parameters' names in order
};

std::vector<std::string> parameter_names(const std::vector<Token>& tk, std::size_t open, std::size_t close) {
  std::vector<std::string> names;
  std::vector<Token> param;
  int depth = 0;
  auto finish = [&] {
    std::string name;
    for (const Token& t : param) {
      if (is(t, "=")) break;
      if (t.kind == Kind::Identifier) name = t.text;
    }
    if (!param.empty()) names.push_back(name);
    param.clear();
  };
  for (std::size_t j = open + 1; j < close; ++j) {
    const Token& t = tk[j];
    if (opens(t) || is(t, "<")) ++depth;
    if (closes(t) || is(t, ">")) --depth;
    if (is(t, ">>")) depth -= 2;
    if (depth == 0 && is(t, ",")) {
      finish();
      continue;
    }
    param.push_back(t);
  }
  finish();
  return names;
}

std::size_t matching_open(const std::vector<Token>& tk, std::size_t close, std::string_view open_text,
                          std::string_view close_text) {
  int depth = 0;
  for (std::size_t j = close + 1; j-- > 0;) {
    if (is(tk[j], close_text)) ++depth;
    if (is(tk[j], open_text) && --depth == 0) return j;
  }
  return 0;
}

// The innermost function or lambda whose body holds token `at`; none at namespace level.
std::optional<Enclosing> enclosing_function(const std::vector<Token>& tk, std::size_t at) {
  static const std::set<std::string> kStatements = {"if", "for", "while", "switch", "catch", "sizeof", "decltype"};
  static const std::set<std::string> kQualifiers = {"const", "noexcept", "override", "final", "mutable"};
  int depth = 0;
  for (std::size_t j = at; j-- > 0;) {
    if (is(tk[j], "}")) {
      ++depth;
      continue;
    }
    if (!is(tk[j], "{")) continue;
    if (depth > 0) {
      --depth;
      continue;
    }
    // An unmatched "{": what stands before it decides whether it opens a function's body.
    std::size_t k = j;
    while (k > 0 && tk[k - 1].kind == Kind::Identifier && kQualifiers.count(tk[k - 1].text) != 0) --k;
    if (k == 0 || !is(tk[k - 1], ")")) continue;
    const std::size_t close = k - 1;
    const std::size_t open = matching_open(tk, close, "(", ")");
    if (open == 0) continue;
    const Token& before = tk[open - 1];
    if (is(before, "]")) {
      const std::size_t capture = matching_open(tk, open - 1, "[", "]");
      Enclosing e;
      e.lambda = true;
      if (capture >= 2 && is(tk[capture - 1], "=") && tk[capture - 2].kind == Kind::Identifier) {
        e.name = tk[capture - 2].text;
      }
      e.params = parameter_names(tk, open, close);
      return e;
    }
    if (before.kind != Kind::Identifier || kStatements.count(before.text) != 0) continue;
    return Enclosing{before.text, false, parameter_names(tk, open, close)};
  }
  return std::nullopt;
}

// ---- the scan of the numbers ---------------------------------------------------------------------------

// A number argument that is copied into stored data before it is passed on: the number comes from the
// calls of `from`, whose argument `position` (0-based) it stands for. Each relay must still be met.
struct Relay {
  std::string file;
  std::string argument;  // the argument's tokens joined by one blank
  std::string from;
  std::size_t position;
};
const std::vector<Relay> kRelays = {
    // The element-factor messages kept while the solutions run side by side are made from what report()
    // was given.
    {"terlan/solve/pile_solvers.cpp", "later . kept [ i ] . number", "report", 2},
};

class NumberScan {
 public:
  explicit NumberScan(std::vector<Source> sources) : sources_(std::move(sources)) { collect_constants(); }

  void run(std::string_view printer, std::size_t position) {
    follow(printer, position, nullptr, false);
    for (const Relay& r : kRelays) {
      if (used_relays_.count(r.file + "|" + r.argument) == 0) {
        failures_.push_back("the relay " + r.argument + " of " + r.file + " is no longer met: revise the test's relays");
      }
    }
  }

  const std::map<std::int64_t, std::set<std::string>>& numbers() const { return numbers_; }
  const std::vector<std::string>& failures() const { return failures_; }

 private:
  struct Constant {
    const Source* source;
    std::vector<Token> expr;
  };

  void collect_constants() {
    for (const Source& src : sources_) {
      const std::vector<Token>& tk = src.tokens;
      for (std::size_t i = 0; i < tk.size(); ++i) {
        if (!is(tk[i], "constexpr")) continue;
        std::size_t j = i + 1;
        int angle = 0;
        while (j < tk.size() && !(angle == 0 && (is(tk[j], "=") || is(tk[j], "{") || is(tk[j], ";") || is(tk[j], "(")))) {
          if (is(tk[j], "<")) ++angle;
          if (is(tk[j], ">")) --angle;
          if (is(tk[j], ">>")) angle -= 2;
          ++j;
        }
        if (j >= tk.size() || is(tk[j], ";") || is(tk[j], "(") || tk[j - 1].kind != Kind::Identifier) continue;
        const std::string name = tk[j - 1].text;
        const std::string end = is(tk[j], "{") ? "}" : ";";
        std::vector<Token> expr;
        int depth = 0;
        for (std::size_t k = j + 1; k < tk.size(); ++k) {
          if (depth == 0 && is(tk[k], end)) break;
          if (opens(tk[k])) ++depth;
          if (closes(tk[k])) --depth;
          expr.push_back(tk[k]);
        }
        constants_[name].push_back({&src, expr});
      }
    }
  }

  // The value of a named constant: the one of the file itself, else the only one of the tree.
  std::optional<std::int64_t> constant(const std::string& name, const Source& where, int depth) const {
    const auto it = constants_.find(name);
    if (it == constants_.end() || depth > 20) return std::nullopt;
    const Constant* chosen = nullptr;
    for (const Constant& c : it->second) {
      if (c.source == &where) chosen = &c;
    }
    if (chosen == nullptr && it->second.size() == 1) chosen = &it->second.front();
    if (chosen == nullptr) {
      std::set<std::int64_t> values;
      for (const Constant& c : it->second) {
        if (const auto v = evaluate(c.expr, *c.source, {}, depth + 1)) values.insert(*v);
      }
      if (values.size() == 1) return *values.begin();
      return std::nullopt;
    }
    return evaluate(chosen->expr, *chosen->source, {}, depth + 1);
  }

  // Integer arithmetic of literals, named constants and one free variable (given its value); none for
  // anything else.
  std::optional<std::int64_t> evaluate(const std::vector<Token>& expr, const Source& where,
                                       const std::map<std::string, std::int64_t>& free, int depth) const {
    std::size_t p = 0;
    bool ok = true;
    std::function<std::int64_t()> sum, product, primary;
    primary = [&]() -> std::int64_t {
      if (p >= expr.size()) {
        ok = false;
        return 0;
      }
      const Token& t = expr[p];
      if (is(t, "(")) {
        ++p;
        const std::int64_t v = sum();
        if (p < expr.size() && is(expr[p], ")")) {
          ++p;
        } else {
          ok = false;
        }
        return v;
      }
      if (is(t, "-")) {
        ++p;
        return -primary();
      }
      if (const auto v = integer_literal(t)) {
        ++p;
        return *v;
      }
      if (t.kind == Kind::Identifier) {
        ++p;
        if (const auto f = free.find(t.text); f != free.end()) return f->second;
        if (const auto v = constant(t.text, where, depth)) return *v;
      }
      ok = false;
      return 0;
    };
    product = [&]() -> std::int64_t {
      std::int64_t v = primary();
      while (ok && p < expr.size() && (is(expr[p], "*") || is(expr[p], "/"))) {
        const bool times = is(expr[p], "*");
        ++p;
        const std::int64_t r = primary();
        if (!times && r == 0) ok = false;
        v = times ? v * r : (r == 0 ? 0 : v / r);
      }
      return v;
    };
    sum = [&]() -> std::int64_t {
      std::int64_t v = product();
      while (ok && p < expr.size() && (is(expr[p], "+") || is(expr[p], "-"))) {
        const bool plus = is(expr[p], "+");
        ++p;
        const std::int64_t r = product();
        v = plus ? v + r : v - r;
      }
      return v;
    };
    const std::int64_t v = sum();
    if (!ok || p != expr.size()) return std::nullopt;
    return v;
  }

  // The values a variable of `src` is given by literal assignments ("STATUS = 2;"), 0 left out: a zero
  // status means success, for which nothing is printed.
  std::set<std::int64_t> assigned_values(const Source& src, const std::string& name) const {
    std::set<std::int64_t> out;
    const std::vector<Token>& tk = src.tokens;
    for (std::size_t i = 1; i + 3 < tk.size(); ++i) {
      if (tk[i].kind != Kind::Identifier || tk[i].text != name || !is(tk[i + 1], "=")) continue;
      if (is(tk[i - 1], ".") || is(tk[i - 1], "->")) continue;
      const auto v = integer_literal(tk[i + 2]);
      if (v && is(tk[i + 3], ";") && *v != 0) out.insert(*v);
    }
    return out;
  }

  bool declared_in_header(const std::string& name) const {
    for (const Source& src : sources_) {
      if (src.path.size() < 4 || src.path.substr(src.path.size() - 4) != ".hpp") continue;
      const std::vector<Token>& tk = src.tokens;
      for (std::size_t i = 0; i + 1 < tk.size(); ++i) {
        if (tk[i].kind == Kind::Identifier && tk[i].text == name && is(tk[i + 1], "(")) return true;
      }
    }
    return false;
  }

  // The calls of `name`, with the number at argument `position`. A lambda and a function of one file are
  // called from `file` (where the number was passed on), a function that a header declares from anywhere.
  void follow(std::string_view name, std::size_t position, const Source* file, bool lambda) {
    const bool everywhere = !lambda && (file == nullptr || declared_in_header(std::string(name)));
    const std::string key = std::string(name) + "#" + std::to_string(position) + "#" +
                            (everywhere ? std::string() : file->path);
    if (!followed_.insert(key).second) return;
    std::vector<Call> calls;
    for (const Source& src : sources_) {
      if (!everywhere && &src != file) continue;
      for (Call& c : calls_of(src, name)) calls.push_back(std::move(c));
    }
    if (calls.empty()) {
      failures_.push_back(std::string(name) + " passes a number on at argument " + std::to_string(position + 1) +
                          " but no call of it was found");
      return;
    }
    for (const Call& c : calls) take(c, position);
  }

  void take(const Call& c, std::size_t position) {
    if (position >= c.args.size()) {
      failures_.push_back(c.where() + ": " + c.text() + " has no argument " + std::to_string(position + 1));
      return;
    }
    const std::vector<Token>& arg = c.args[position];
    const Source& src = *c.source;
    // A parameter of the function around the call: the number comes from that function's callers.
    if (arg.size() == 1 && arg[0].kind == Kind::Identifier) {
      if (const auto e = enclosing_function(src.tokens, c.at)) {
        const auto p = std::find(e->params.begin(), e->params.end(), arg[0].text);
        if (p != e->params.end()) {
          if (e->name.empty()) {
            failures_.push_back(c.where() + ": " + c.text() + " takes its number from a parameter of a lambda " +
                                "without a name");
            return;
          }
          follow(e->name, static_cast<std::size_t>(p - e->params.begin()), &src, e->lambda);
          return;
        }
      }
    }
    if (const auto v = evaluate(arg, src, {}, 0)) {
      numbers_[*v].insert(c.where());
      return;
    }
    // One variable among constants: a family, one member per value the file assigns to the variable.
    std::set<std::string> unknown;
    for (std::size_t k = 0; k < arg.size(); ++k) {
      const Token& t = arg[k];
      if (t.kind != Kind::Identifier || constant(t.text, src, 0)) continue;
      if (k > 0 && (is(arg[k - 1], ".") || is(arg[k - 1], "->"))) unknown.insert("");
      unknown.insert(t.text);
    }
    if (unknown.size() == 1 && !unknown.begin()->empty()) {
      const std::string variable = *unknown.begin();
      const std::set<std::int64_t> values = assigned_values(src, variable);
      bool all = !values.empty();
      for (const std::int64_t value : values) {
        const auto v = evaluate(arg, src, {{variable, value}}, 0);
        if (!v) {
          all = false;
          break;
        }
        numbers_[*v].insert(c.where() + " (" + variable + " = " + std::to_string(value) + ")");
      }
      if (all) return;
    }
    for (const Relay& r : kRelays) {
      if (src.path == r.file && joined(arg) == r.argument) {
        used_relays_.insert(r.file + "|" + r.argument);
        follow(r.from, r.position, &src, false);
        return;
      }
    }
    failures_.push_back(c.where() + ": " + c.text() + ": its number (argument " + std::to_string(position + 1) +
                        ", " + joined(arg) + ") cannot be followed to a value");
  }

  std::vector<Source> sources_;
  std::map<std::string, std::vector<Constant>> constants_;
  std::map<std::int64_t, std::set<std::string>> numbers_;
  std::vector<std::string> failures_;
  std::set<std::string> followed_;
  std::set<std::string> used_relays_;
};

// ---- the page ------------------------------------------------------------------------------------------

std::string page() { return testsupport::read_file(std::string(testsupport::source_dir()) + "/docs/messages.md"); }

// The numbers in the first column of the tables of the section titled "Numbered messages" (up to the next
// heading of its level or above): each row's first cell, backticks dropped, when it is a whole number.
std::map<std::int64_t, int> page_numbers(const std::string& text) {
  std::map<std::int64_t, int> rows;
  std::istringstream in(text);
  std::string line;
  int level = 0;  // of the section's heading while inside it, else 0
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '#') {
      const int l = static_cast<int>(line.find_first_not_of('#'));
      if (level != 0 && l <= level) level = 0;
      if (line.find("Numbered messages") != std::string::npos) level = l;
      continue;
    }
    if (level == 0 || line.empty() || line[0] != '|') continue;
    const std::size_t end = line.find('|', 1);
    std::string cell = testsupport::trim_blanks(line.substr(1, end == std::string::npos ? std::string::npos : end - 1));
    cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
    if (cell.empty() || !std::all_of(cell.begin(), cell.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; })) {
      continue;
    }
    ++rows[std::stoll(cell)];
  }
  return rows;
}

TEST(MessagesPage, EveryNumberTheAnalysisPrintsHasItsRow) {
  NumberScan scan(sources_under({"terlan"}));
  scan.run("ERRMSG", 1);
  for (const std::string& f : scan.failures()) ADD_FAILURE() << f;

  const std::map<std::int64_t, int> rows = page_numbers(page());
  for (const auto& [number, where] : scan.numbers()) {
    std::string from;
    for (const std::string& w : where) from += "\n  " + w;
    EXPECT_EQ(rows.count(number), 1u) << "error " << number << " has no row in docs/messages.md; printed at" << from;
  }
  for (const auto& [number, count] : rows) {
    EXPECT_EQ(scan.numbers().count(number), 1u) << "docs/messages.md has a row for " << number
                                                << ", which the analysis never prints";
    EXPECT_EQ(count, 1) << "error " << number << " has " << count << " rows";
  }
}

// ---- the texts -----------------------------------------------------------------------------------------

// The quoted pieces of a layout ('' inside a piece stands for one quote); an unclosed piece runs to the end.
std::vector<std::string> quoted_pieces(std::string_view layout) {
  std::vector<std::string> out;
  for (std::size_t p = 0; p < layout.size(); ++p) {
    if (layout[p] != '\'') continue;
    std::string piece;
    std::size_t q = p + 1;
    for (; q < layout.size(); ++q) {
      if (layout[q] == '\'') {
        if (q + 1 < layout.size() && layout[q + 1] == '\'') {
          piece += '\'';
          ++q;
          continue;
        }
        break;
      }
      piece += layout[q];
    }
    out.push_back(piece);
    p = q;
  }
  return out;
}

// Whether a piece names an error, a warning or a routine's message, with words of its own beyond the marker.
bool message_piece(const std::string& piece) {
  const bool marked = piece.find("ERROR") != std::string::npos || piece.find("WARNING") != std::string::npos ||
                      piece.find("PROBLEM") != std::string::npos || piece.find("SR/") != std::string::npos;
  if (!marked) return false;
  std::string rest = piece;
  for (const std::string_view marker : {"SR/", "****", "***"}) {
    for (std::size_t at; (at = rest.find(marker)) != std::string::npos;) rest.erase(at, marker.size());
  }
  return std::count_if(rest.begin(), rest.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }) >= 3;
}

struct Text {
  std::string text;
  std::string where;
};

// The message texts written through layouts: the first message piece of every layout literal, and the
// first quoted piece of the text given to the analysis' message forms (" **** SR/" + routine + " : ", and
// its warning form).
std::vector<Text> message_texts(const std::vector<Source>& sources) {
  std::vector<Text> out;
  for (const Source& src : sources) {
    std::set<std::size_t> form_texts;
    for (const std::string_view form : {"sr_layout", "warning_layout"}) {
      for (const Call& c : calls_of(src, form)) {
        if (c.args.size() < 2) continue;
        if (c.args[1].size() != 1 || c.args[1][0].kind != Kind::String) {
          continue;  // the text comes from elsewhere: a layout of edit descriptors only
        }
        const std::vector<std::string> pieces = quoted_pieces(c.args[1][0].text);
        if (!pieces.empty()) out.push_back({testsupport::trim_blanks(pieces.front()), c.where()});
      }
    }
    for (const Token& t : src.tokens) {
      if (t.kind != Kind::String) continue;
      const std::string_view v = t.text;
      const std::size_t first = v.find_first_not_of(' ');
      if (first == std::string_view::npos || v[first] != '(') continue;
      for (const std::string& piece : quoted_pieces(v)) {
        if (!message_piece(piece)) continue;
        out.push_back({testsupport::trim_blanks(piece), src.path + ":" + std::to_string(t.line)});
        break;
      }
    }
  }
  return out;
}

TEST(MessagesPage, EveryMessageTextOfTheProgramsIsQuoted) {
  const std::vector<Text> texts = message_texts(sources_under({"burmet", "wodrix", "gencommon", "terlan"}));
  const std::string text = page();
  std::set<std::string> missing;
  for (const Text& t : texts) {
    if (t.text.empty()) continue;
    if (text.find(t.text) == std::string::npos && missing.insert(t.text).second) {
      ADD_FAILURE() << "docs/messages.md does not quote \"" << t.text << "\" (" << t.where << ")";
    }
  }
}

TEST(MessagesPage, TheAnalysisDeckEndsAtATextLineWhereItsRowSaysAndAtAValueLineInTheReadersWords) {
  // TERLAN.INP of examples/case cut after each of its lines up to the first increment line: a cut where a
  // text line belongs gives the SR/READSP form of the end of the file at its location, one where a value
  // line belongs the input-line reader's form and then SR/READSP's line naming that reader.
  const std::vector<std::string> deck = docstest::case_deck(docstest::Program::Terlan);
  const std::size_t first_increment = docstest::annotated_line(deck, 601);
  ASSERT_LT(first_increment, deck.size());
  static const std::regex own(R"( \*\*\*\* SR/READSP : END-OF-FILE AT LOCATION = +([0-9]+))");
  static const std::regex value(R"( \*\*\*\* SR/READ : END-OF-FILE AT LOCATION = +([0-9]+))");
  std::set<int> at_text, at_value;
  docstest::CaseRuns runs;
  for (std::size_t k = 0; k <= first_increment; ++k) {
    if (k > 0 && docstest::comment_line(deck[k - 1], k - 1)) continue;
    const std::vector<std::string> cut(deck.begin(), deck.begin() + static_cast<std::ptrdiff_t>(k));
    const docstest::Outcome& o = runs.run(docstest::Program::Terlan, docstest::joined_lines(cut));
    std::smatch m;
    if (std::regex_search(o.log, m, own)) at_text.insert(std::stoi(m[1]));
    if (std::regex_search(o.log, m, value)) {
      at_value.insert(std::stoi(m[1]));
      EXPECT_NE(o.log.find(" **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION = " +
                           std::string(5 - std::min<std::size_t>(5, m[1].length()), ' ') + m[1].str()),
                std::string::npos)
          << "cut after line " << k << ":\n" << o.log;
    }
    EXPECT_NE(o.status, 0) << "cut after line " << k;
  }
  EXPECT_FALSE(at_value.empty());

  std::string row;
  for (const std::string& line : testsupport::lines_of(page())) {
    if (line.rfind("| `**** SR/READSP : END-OF-FILE AT LOCATION = `", 0) == 0) row = line;
  }
  ASSERT_FALSE(row.empty()) << "the row of the SR/READSP end of file";
  const std::string locations = row.substr(row.find('|', 2) + 1, row.find('|', row.find('|', 2) + 1) - row.find('|', 2) - 1);
  std::set<int> stated;
  static const std::regex item(R"(([0-9]+)( to ([0-9]+))?)");
  for (auto it = std::sregex_iterator(locations.begin(), locations.end(), item); it != std::sregex_iterator(); ++it) {
    const int a = std::stoi((*it)[1]), b = (*it)[3].matched ? std::stoi((*it)[3]) : a;
    for (int c = a; c <= b; ++c) stated.insert(c);
  }
  EXPECT_EQ(stated, at_text) << "the locations of the row: " << locations;
  EXPECT_NE(row.find("\" **** SR/READ : END-OF-FILE AT LOCATION =\""), std::string::npos)
      << "the row does not say what a deck cut at a value line gives";
  EXPECT_NE(row.find("\" **** SR/READSP : ERROR FROM SR/LINERD AT LOCATION =\""), std::string::npos) << row;
}

}  // namespace
