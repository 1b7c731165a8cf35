// Comment lines are invisible to the programs (docs/README.md, "The input language of the decks"): the
// decks of each bundled example, with their comment lines ("*" or "C" in column 1 of any line but the
// first) and as the same decks with those lines taken out, give the same data files byte for byte
// (SOIL.10, PILE.07, LOAD.09, MINDL.11, INTERF.15), and listings and message logs that differ only in
// their time stamps and in the echo of the input, which copies the deck as it stands.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

// The deck without its comment lines; `removed` counts them.
std::string without_comments(const std::string& deck, std::size_t& removed) {
  const std::vector<std::string> lines = testsupport::lines_of(deck);
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (docstest::comment_line(lines[k], k)) {
      ++removed;
      continue;
    }
    text += lines[k] + "\n";
  }
  return text;
}

// A line of the input echo in a listing: the record number in five columns, "----", a blank, the record.
bool echo_line(const std::string& line) {
  if (line.size() < 10 || line.compare(5, 5, "---- ") != 0) return false;
  bool digit = false;
  for (std::size_t k = 0; k < 5; ++k) {
    if (line[k] >= '0' && line[k] <= '9') {
      digit = true;
    } else if (line[k] != ' ') {
      return false;
    }
  }
  return digit;
}

// A listing or log after the filter for run details, without the lines of the input echo.
std::string comparable(const std::string& path) {
  std::string kept;
  for (const std::string& line : testsupport::lines_of(testsupport::filter_run_details(testsupport::read_file(path)))) {
    if (!echo_line(line)) kept += line + "\n";
  }
  return kept;
}

class AnnotatedExample : public testing::TestWithParam<docstest::Example> {};

TEST_P(AnnotatedExample, RunsAsTheDecksWithoutTheirCommentLines) {
  const docstest::Example& e = GetParam();
  testsupport::TempDir annotated, plain;
  docstest::copy_example(e, annotated);
  docstest::copy_example(e, plain);
  std::size_t removed = 0;
  for (const char* name : e.inputs) {
    if (!docstest::is_deck(name)) continue;
    testsupport::write_file(plain.file(name), without_comments(testsupport::read_file(annotated.file(name)), removed));
  }
  ASSERT_GT(removed, 0u) << "the example's decks hold no comment line";

  for (const testsupport::TempDir* dir : {&annotated, &plain}) {
    const auto r = docstest::run_chain(*dir, e.wodrix);
    ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  }

  for (const char* name : {"SOIL.10", "PILE.07", "LOAD.09", "MINDL.11", "INTERF.15"}) {
    SCOPED_TRACE(name);
    const bool there = testsupport::file_exists(annotated.file(name));
    ASSERT_EQ(testsupport::file_exists(plain.file(name)), there);
    if (!there) continue;
    const std::string a = testsupport::read_file(annotated.file(name));
    EXPECT_FALSE(a.empty());
    EXPECT_TRUE(a == testsupport::read_file(plain.file(name))) << "the files differ";
  }
  for (const char* name : {"SOIL.10", "INTERF.15"}) EXPECT_TRUE(testsupport::file_exists(annotated.file(name))) << name;

  std::vector<std::string> programs{"BURMET", "TERLAN"};
  if (e.wodrix) programs.push_back("WODRIX");
  for (const std::string& program : programs) {
    for (const char* ext : {".LIS", ".MLG"}) {
      const std::string name = program + ext;
      EXPECT_EQ(comparable(annotated.file(name)), comparable(plain.file(name))) << name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, AnnotatedExample,
                         testing::Values(docstest::case_example(), docstest::jacket_example(),
                                         docstest::tfile_example()),
                         [](const testing::TestParamInfo<docstest::Example>& i) { return std::string(i.param.name); });

}  // namespace
