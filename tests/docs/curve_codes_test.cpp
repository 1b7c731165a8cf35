// The tables of curve codes of docs/burmet-input.md ("| `PY-CODE` | Listed as | ..."), row by row: the
// name each code is listed as is the one the soil-curve generator's listing prints for it.
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "burmet/listing.hpp"
#include "tests/docs/page_text.hpp"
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
