// The code tables of docs/terlan-input.md that give each code's text in the listing ("| `ISTART` |
// `RESTART.17` | listing text |", "| `INTER` | interaction | listing text |"), row by row: the text of every
// code of a row is the one the analysis' parameter print (PRTPAR, terlan/model/run_trace.cpp) gives it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/docs/source_scan.hpp"
#include "tests/support/test_support.hpp"

namespace {

const std::string& trace_source() {
  static const std::string text = testsupport::read_file(docstest::source_path("terlan/model/run_trace.cpp"));
  return text;
}

// The print's table of texts, 1-based (parameter_text).
std::vector<std::string> parameter_texts() {
  std::vector<std::string> out;
  std::smatch m;
  const std::string& src = trace_source();
  EXPECT_TRUE(std::regex_search(src, m, std::regex(R"(kParameterTexts = \{([^}]*)\};)")));
  const std::string list = m[1];
  static const std::regex text("\"([^\"]*)\"");
  for (auto it = std::sregex_iterator(list.begin(), list.end(), text); it != std::sregex_iterator(); ++it) out.push_back((*it)[1]);
  return out;
}

// The text of a restart code: "restart" starts at a text and each "if (rc.ISTART == a || ...) restart =" sets
// its own.
std::string restart_text(int code) {
  const std::string& src = trace_source();
  std::smatch m;
  EXPECT_TRUE(std::regex_search(src, m, std::regex(R"re(std::string_view restart = "([^"]*)";)re")));
  std::string text = m[1];
  static const std::regex rule(R"re(if \(((?:rc\.ISTART == [0-9]+(?: \|\| )?)+)\) restart = "([^"]*)";)re");
  for (auto it = std::sregex_iterator(src.begin(), src.end(), rule); it != std::sregex_iterator(); ++it) {
    const std::string cond = (*it)[1];
    static const std::regex value(R"(== ([0-9]+))");
    for (auto v = std::sregex_iterator(cond.begin(), cond.end(), value); v != std::sregex_iterator(); ++v) {
      if (std::stoi((*v)[1]) == code) text = (*it)[2];
    }
  }
  return text;
}

// The text of an interaction code: parameter_text(9 + |INTER|).
std::string interaction_text(int code) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(trace_source(), m, std::regex(R"(parameter_text\(([0-9]+) \+ std::abs\(rc\.INTER\)\))")));
  const std::vector<std::string> texts = parameter_texts();
  const std::size_t k = static_cast<std::size_t>(std::stoi(m[1]) + std::abs(code));
  return k >= 1 && k <= texts.size() ? texts[k - 1] : "?";
}

// The rows of the table headed by `first` (its first cell) whose last cell is the listing text.
void hold(const std::string& first, const std::function<std::string(int)>& text_of, int at_least) {
  int rows = 0;
  const auto headed = [&](const std::vector<std::string>& cells) {
    return cells.size() >= 2 && cells.front() == first && cells.back() == "listing text";
  };
  for (const docstest::TableRow& s : docstest::table_rows_under("terlan-input.md", headed)) {
    const std::vector<std::string>& cells = s.cells;
    // The codes of the row ("11, 12", "-1, -2") and its text: a code span, or "as 1, 2" (the codes named).
    const std::string& listed = cells.back();
    std::vector<int> codes;
    static const std::regex number(R"(-?[0-9]+)");
    for (auto it = std::sregex_iterator(cells[0].begin(), cells[0].end(), number); it != std::sregex_iterator(); ++it) codes.push_back(std::stoi(it->str()));
    ASSERT_FALSE(codes.empty()) << "docs/" << s.where;
    std::smatch m;
    std::vector<std::string> texts;
    if (std::regex_match(listed, m, std::regex("`([^`]+)`"))) {
      texts.assign(codes.size(), m[1]);
    } else if (std::regex_match(listed, m, std::regex(R"(as ([-0-9, ]+))"))) {
      const std::string list = m[1];
      for (auto it = std::sregex_iterator(list.begin(), list.end(), number); it != std::sregex_iterator(); ++it) texts.push_back(text_of(std::stoi(it->str())));
    }
    ASSERT_EQ(texts.size(), codes.size()) << "docs/" << s.where << ": a listing text the test does not read: " << listed;
    for (std::size_t k = 0; k < codes.size(); ++k, ++rows) {
      EXPECT_EQ(texts[k], text_of(codes[k])) << "docs/" << s.where << ": " << first << " " << codes[k];
    }
  }
  EXPECT_GE(rows, at_least) << "the codes of the table " << first;
}

TEST(CodeTables, EveryRestartAndInteractionCodeHasTheListingTextOfItsRow) {
  hold("`ISTART`", restart_text, 6);
  hold("`INTER`", interaction_text, 5);
}


// The MISC flags' table: a value a row gives a flag ("`MISC(9)` | 8 |", "| 11 or more |") is one the analysis
// tests that flag for: MISC(n) compared with the number, or with a constant of that value.
TEST(CodeTables, EveryValueOfTheMiscFlagsTableIsOneTheAnalysisTestsFor) {
  std::set<std::pair<int, int>> tested;
  for (const docstest::Source& src : docstest::sources_under({"terlan"})) {
    std::string text;
    for (const docstest::Token& t : src.tokens) text += (t.kind == docstest::Kind::String ? std::string("\"\"") : t.text) + " ";
    std::map<std::string, int> constants;
    static const std::regex constant(R"((k[A-Za-z0-9]+) = (-?[0-9]+) ;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), constant); it != std::sregex_iterator(); ++it) constants[(*it)[1]] = std::stoi((*it)[2]);
    static const std::regex compared(R"(MISC \( ([0-9]+|k[A-Za-z0-9]+) \) (==|!=|<|>=) ([0-9]+|k[A-Za-z0-9]+))");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), compared); it != std::sregex_iterator(); ++it) {
      auto value = [&](const std::string& w) { return std::isdigit(static_cast<unsigned char>(w[0])) != 0 ? std::stoi(w) : constants.count(w) != 0 ? constants[w] : -99999; };
      tested.insert({value((*it)[1]), value((*it)[3])});
    }
  }
  ASSERT_GE(tested.size(), 8u) << "the tests of the MISC flags in terlan/";
  int rows = 0, flag = 0;
  const auto headed = [](const std::vector<std::string>& cells) {
    return cells.size() == 3 && cells[0] == "flag" && cells[1] == "value";
  };
  for (const docstest::TableRow& s : docstest::table_rows_under("terlan-input.md", headed)) {
    const std::vector<std::string>& cells = s.cells;
    std::smatch m;
    if (std::regex_match(cells[0], m, std::regex(R"(`MISC\(([0-9]+)\)`)"))) flag = std::stoi(m[1]);
    if (!std::regex_match(cells[1], m, std::regex(R"(([0-9]+)( or more)?)"))) continue;
    ++rows;
    EXPECT_EQ(tested.count({flag, std::stoi(m[1])}), 1u)
        << "docs/" << s.where << ": `MISC(" << flag << ")` " << cells[1] << ": the analysis tests the flag for no such value";
  }
  EXPECT_GE(rows, 8) << "the values of the MISC flags' table";
}

}  // namespace
