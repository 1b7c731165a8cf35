// The lines the programs put together at run time ("TERLAN cannot lock the matrix interface file " + path
// + ": " + ... + ": " + reason) as docs/messages.md quotes them in its first column, whole: every fixed
// piece as the source has it, and where the line ends with a reason after ": ", the reason the page gives
// is one the programs can print there: a text of the sources (a constant such as the lock's "not a regular
// file") or a text of the system's error numbers. The lines of standard error in the programs' own words
// ("TERLAN cannot ...", "another TERLAN run ...") are all held so; the lines in capitals are the quotes
// test's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/docs/source_scan.hpp"
#include "tests/support/test_support.hpp"

namespace {

using namespace docstest;

// A line the sources put together: its fixed pieces, a run-time part between each two (and before the
// first when the line begins with one), and whether it ends with one.
struct Composed {
  std::vector<std::string> pieces;
  bool leading = false, trailing = false;
  std::string where;
};

// The end of the operand that starts at `j` (a name, a call, a member chain): the index after it.
std::size_t operand_end(const std::vector<Token>& tk, std::size_t j) {
  int depth = 0;
  for (; j < tk.size(); ++j) {
    if (opens(tk[j])) ++depth;
    if (closes(tk[j])) {
      if (depth == 0) return j;
      --depth;
      continue;
    }
    if (depth == 0 && (is(tk[j], "+") || is(tk[j], ";") || is(tk[j], ",") || is(tk[j], "?") || is(tk[j], ":"))) return j;
  }
  return j;
}

std::vector<Composed> composed_lines(const std::vector<Source>& sources) {
  std::vector<Composed> out;
  for (const Source& src : sources) {
    const std::vector<Token>& tk = src.tokens;
    std::set<std::size_t> used;
    for (std::size_t i = 0; i < tk.size(); ++i) {
      if (tk[i].kind != Kind::String || used.count(i) != 0) continue;
      Composed c;
      c.where = src.path + ":" + std::to_string(tk[i].line);
      c.leading = i > 0 && is(tk[i - 1], "+");
      c.pieces.push_back(tk[i].text);
      std::size_t k = i + 1;
      bool gap = false;
      while (k < tk.size() && is(tk[k], "+")) {
        if (k + 1 < tk.size() && tk[k + 1].kind == Kind::String) {
          used.insert(k + 1);
          if (gap) {
            c.pieces.push_back(tk[k + 1].text);
          } else {
            c.pieces.back() += tk[k + 1].text;
          }
          gap = false;
          k += 2;
          continue;
        }
        const std::size_t end = operand_end(tk, k + 1);
        if (!gap) c.pieces.emplace_back();  // a run-time part: an empty piece stands for it below
        gap = true;
        k = end;
      }
      c.trailing = gap;
      if (gap) c.pieces.pop_back();
      // Pieces and gaps alternate: pieces[0] gap pieces[1] gap ...; empty entries were the gaps' places.
      std::vector<std::string> fixed;
      for (const std::string& p : c.pieces) {
        if (!p.empty()) fixed.push_back(p);
      }
      c.pieces = fixed;
      if (c.pieces.size() + (c.leading ? 1 : 0) + (c.trailing ? 1 : 0) >= 2) out.push_back(c);
    }
  }
  return out;
}

std::string escaped(const std::string& s) {
  std::string out;
  for (const char c : s) {
    if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) out += '\\';
    out += c;
  }
  return out;
}

// The pattern of a composed line: its pieces with the run-time parts between them. A run-time part inside
// the line is a name or a path (no blanks), unless `worded_parts`: then it may be words ("a directory").
std::regex pattern_of(const Composed& c, bool worded_parts = false) {
  // The last part after ": ", a reason, is any text.
  std::string re = c.leading ? "([^ ]*?)" : "()";
  for (std::size_t k = 0; k < c.pieces.size(); ++k) {
    if (k > 0) re += worded_parts ? "(.+?)" : "([^ ]+?)";
    re += escaped(c.pieces[k]);
  }
  // A run-time part at the end is a name too, but after ": " a reason of any words.
  const bool reason = !c.pieces.empty() && c.pieces.back().size() >= 2 &&
                      c.pieces.back().compare(c.pieces.back().size() - 2, 2, ": ") == 0;
  re += !c.trailing ? "()" : reason ? "(.*)" : "([^ ]*)";
  return std::regex(re);
}

// The code spans of the first column of the messages page's tables, with their lines.
std::vector<std::pair<std::string, std::string>> first_column_spans() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const Statement& s : page_statements("messages.md")) {
    if (s.form != Form::TableRow) continue;
    const std::vector<std::string> cells = cells_of(s.text);
    if (cells.empty()) continue;
    static const std::regex span("`([^`]+)`");
    const std::string& cell = cells[0];
    for (auto it = std::sregex_iterator(cell.begin(), cell.end(), span); it != std::sregex_iterator(); ++it) {
      out.emplace_back((*it)[1], s.where("docs/messages.md"));
    }
  }
  return out;
}

TEST(ComposedMessages, EveryLineInTheProgramsOwnWordsIsWholeAndItsReasonOneThatCanBePrinted) {
  const std::vector<Source> sources = sources_under({"frame", "platform", "terlan", "gencommon", "burmet", "wodrix", "feldok"});
  const std::vector<Composed> lines = composed_lines(sources);
  ASSERT_GT(lines.size(), 50u);
  // The reasons a line can end with: the texts of the sources and the system's texts of its error numbers.
  std::set<std::string> reasons;
  for (const Source& src : sources) {
    for (const Token& t : src.tokens) {
      if (t.kind == Kind::String) reasons.insert(t.text);
    }
  }
  for (int e = 1; e < 134; ++e) reasons.insert(std::strerror(e));
  int held = 0;
  static const std::regex own_words(R"(^(another )?(TERLAN|BURMET|WODRIX) [a-z]+ )");
  for (const auto& [span, where] : first_column_spans()) {
    // A line of standard error in the programs' own words.
    if (!std::regex_search(span, own_words) && span.rfind("another ", 0) != 0) continue;
    SCOPED_TRACE(where + ": `" + span + "`");
    // The line of most fixed characters that reads so.
    // Parts of names first; only where no line reads so, parts of words.
    const Composed* found = nullptr;
    std::smatch m;
    for (const bool worded : {false, true}) {
      std::size_t most = 0;
      for (const Composed& c : lines) {
        std::smatch here;
        std::size_t fixed = 0;
        for (const std::string& p : c.pieces) fixed += p.size();
        if (fixed > most && std::regex_match(span, here, pattern_of(c, worded))) {
          found = &c;
          m = here;
          most = fixed;
        }
      }
      if (found != nullptr) break;
    }
    ASSERT_NE(found, nullptr) << "no line the sources put together reads so";
    ++held;
    // The reason after the last ": ", where the line ends with a run-time part: a text the programs can
    // print. A page that leaves it out ("... : ` and the system's reason") gives it empty.
    const std::string reason = m[m.size() - 1];
    if (found->trailing && !found->pieces.empty() && found->pieces.back().size() >= 2 &&
        found->pieces.back().compare(found->pieces.back().size() - 2, 2, ": ") == 0 && !reason.empty()) {
      // A reason the programs put together themselves ("may not be opened: owner " + user + ...) reads as
      // one of the composed lines that begin with a fixed piece.
      const bool composed_reason = std::any_of(lines.begin(), lines.end(), [&](const Composed& c) {
        return !c.leading && std::regex_match(reason, pattern_of(c));
      });
      EXPECT_TRUE(reasons.count(reason) == 1 || composed_reason)
          << "the reason \"" << reason << "\" is no text the programs print there (" << found->where << ")";
    }
  }
  EXPECT_GE(held, 4) << "the lines of standard error the messages page quotes";
}

}  // namespace
