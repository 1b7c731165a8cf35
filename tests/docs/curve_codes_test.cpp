// The tables of curve codes of docs/burmet-input.md ("| `PY-CODE` | Listed as | ..."), row by row: the
// name each code is listed as is the one the soil-curve generator's listing prints for it; and the value
// codes of the modification options' table are those its reader refuses each value with.
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <regex>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "burmet/listing.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/docs/page_text.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

TEST(CurveCodes, EveryCodeIsListedAsTheListingNamesIt) {
  int rows = 0;
  std::optional<burmet::CurveKind> kind;
  int last = -10;
  for (const docstest::Statement& s : docstest::page_statements("burmet-input.md")) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    if (s.line > last + 2 || (cells.size() >= 2 && cells[1] == "Listed as")) {  // a table's header
      kind.reset();
      if (cells.size() >= 2 && cells[1] == "Listed as") {
        if (cells[0] == "`PY-CODE`") kind = burmet::CurveKind::PY;
        if (cells[0] == "`TZ-CODE`") kind = burmet::CurveKind::TZ;
        if (cells[0] == "`QZ-CODE`") kind = burmet::CurveKind::QZ;
        EXPECT_TRUE(kind) << s.where("docs/burmet-input.md") << ": a table of codes of no kind the test knows: " << cells[0];
      }
    } else if (kind) {
      ++rows;
      const std::optional<int> code = docstest::count_word(cells[0]);
      ASSERT_TRUE(code) << s.where("docs/burmet-input.md") << ": \"" << cells[0] << "\" is no code";
      const std::string listed = testsupport::trim_space(burmet::method_name(burmet::method_name_index(*kind, *code)));
      EXPECT_NE(listed, "?????") << s.where("docs/burmet-input.md") << ": the listing knows no code " << *code;
      EXPECT_EQ(cells[1], listed) << s.where("docs/burmet-input.md") << ": code " << *code;
    }
    last = s.line;
  }
  EXPECT_GE(rows, 20) << "the rows of the three tables of codes";
}

}  // namespace

namespace {

// Per kind (p-y, t-z and q-z alike) and value index of a modification row, the value codes the reader
// refuses it with (modification_value_code in burmet/curve_sections.cpp: "if (m[3] > 1.0 + eps) code =
// 4;").
// A code is kept with the direction of its check ("4>" for a value above its bound, "5<" below).
std::map<std::pair<bool, int>, std::set<std::string>> modification_codes() {
  std::map<std::pair<bool, int>, std::set<std::string>> out;
  const std::string src = testsupport::read_file(docstest::source_path("burmet/curve_sections.cpp"));
  const std::size_t from = src.find("std::int32_t modification_value_code(");
  const std::size_t py = src.find("if (kind == Kind::Py) {", from);
  const std::size_t rest = src.find("\n  }\n", py);
  const std::size_t end = src.find("\n}\n", rest);
  EXPECT_TRUE(from != std::string::npos && py != std::string::npos && rest != std::string::npos && end != std::string::npos);
  static const std::regex check(R"(if \(m\[([0-9])\] ([<>])[^)]*\) (?:return|code =) ([0-9]+);)");
  for (const bool is_py : {true, false}) {
    const std::string body = is_py ? src.substr(py, rest - py) : src.substr(rest, end - rest);
    for (auto it = std::sregex_iterator(body.begin(), body.end(), check); it != std::sregex_iterator(); ++it) {
      out[{is_py, std::stoi((*it)[1]) + 1}].insert((*it)[3].str() + (*it)[2].str());
    }
  }
  return out;
}

TEST(ModificationOptions, EveryValueCodeOfTheTableIsTheReadersOwn) {
  const auto codes = modification_codes();
  ASSERT_GE(codes.size(), 10u) << "the value codes of burmet/curve_sections.cpp";
  int rows = 0;
  for (const docstest::Statement& s : docstest::page_statements("burmet-input.md")) {
    if (s.form != docstest::Form::TableRow) continue;
    const std::vector<std::string> cells = docstest::cells_of(s.text);
    std::smatch m;
    if (cells.size() != 4 || !std::regex_search(cells[0], m, std::regex(R"(`(PY|TZ|QZ)MOD\(([0-9])\)`)"))) continue;
    ++rows;
    // "not negative (1)", "0 to 1 (4 above 1, 5 below 0)": the code leading each item in the brackets, with
    // the direction its item or the cell gives ("above 0", "not negative": a value below is refused).
    std::smatch b;
    ASSERT_TRUE(std::regex_search(cells[3], b, std::regex(R"(\(([^()]*)\)\s*$)"))) << s.where("docs/burmet-input.md");
    std::set<std::string> stated;
    const std::string list = b[1];
    static const std::regex item(R"((^|, )([0-9]+)( (above|below))?)");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), item); it != std::sregex_iterator(); ++it) {
      const bool above = (*it)[4] == "above";
      stated.insert((*it)[2].str() + (above ? ">" : "<"));
    }
    const auto own = codes.find({m[1] == "PY", std::stoi(m[2])});
    ASSERT_TRUE(own != codes.end()) << s.where("docs/burmet-input.md") << ": the reader checks no value " << m[2];
    EXPECT_EQ(stated, own->second) << s.where("docs/burmet-input.md") << ": the value codes of " << m[0];
  }
  EXPECT_GE(rows, 11) << "the rows of the modification options' table";
}

}  // namespace
