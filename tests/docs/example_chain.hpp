// The bundled examples run through the chain script as the manual tells a user to run them, for the tests
// of the manual's pages: each example's inputs copied into a fresh directory, decks changed line by line
// as a user would edit them, and scripts/run-chain.sh run on them.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace docstest {

struct Example {
  const char* name;                 // folder under examples/
  std::vector<const char*> inputs;  // the files copied into the run's directory
  bool wodrix;                      // whether the chain runs the pile-model generator
};

inline Example case_example() { return {"case", {"BURMET.INP", "WODRIX.INP", "TERLAN.INP"}, true}; }
inline Example jacket_example() {
  return {"jacket", {"BURMET.INP", "WODRIX.INP", "TERLAN.INP", "M21.JXT", "M21.JXB"}, true};
}
inline Example tfile_example() { return {"tfile", {"BURMET.INP", "TERLAN.INP", "T1.FEM", "LOAD.09"}, false}; }
inline void PrintTo(const Example& e, std::ostream* os) { *os << e.name; }

inline std::string source_path(std::string_view relative) {
  return std::string(testsupport::source_dir()) + "/" + std::string(relative);
}

// The list item of a page of docs/ that begins with `start` ("- **Soil springs.**"), its lines joined by
// single blanks.
inline std::string page_item(const std::string& page, const std::string& start) {
  const std::string text = testsupport::read_file(source_path("docs/" + page));
  std::string item;
  bool in = false;
  for (const std::string& line : testsupport::lines_of(text)) {
    if (line.starts_with("- ")) in = line.starts_with(start);
    else if (!line.starts_with("  ")) in = false;
    if (in) item += (item.empty() ? "" : " ") + testsupport::trim_blanks(line);
  }
  EXPECT_FALSE(item.empty()) << page << " has no item \"" << start << "\"";
  return item;
}

inline bool is_deck(std::string_view name) { return name.size() > 4 && name.substr(name.size() - 4) == ".INP"; }

// Copies the example's inputs into dir.
inline void copy_example(const Example& e, const testsupport::TempDir& dir) {
  for (const char* name : e.inputs) {
    const std::string text = testsupport::read_file(source_path(std::string("examples/") + e.name + "/" + name));
    ASSERT_FALSE(text.empty()) << e.name << "/" << name;
    testsupport::write_file(dir.file(name), text);
  }
}

// A comment line of a deck: "*" or "C" in column 1 of any line but the first.
inline bool comment_line(const std::string& line, std::size_t index) {
  return index > 0 && !line.empty() && (line[0] == '*' || line[0] == 'C');
}

// Replaces the one value line of the deck in dir that holds exactly the numbers `now` (as a user finds it,
// whatever its spacing and comment lines) by `replacement`.
inline void change_value_line(const testsupport::TempDir& dir, const std::string& deck, const std::vector<double>& now,
                              const std::string& replacement) {
  std::vector<std::string> lines = testsupport::lines_of(testsupport::read_file(dir.file(deck)));
  std::size_t found = 0;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (comment_line(lines[k], k) || testsupport::numbers_of_words(lines[k]) != now) continue;
    lines[k] = replacement;
    ++found;
  }
  ASSERT_EQ(found, 1u) << deck << ": the value line being changed, to \"" << replacement << "\"";
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  testsupport::write_file(dir.file(deck), text);
}

// scripts/run-chain.sh on dir, with the programs of the build tree.
inline testsupport::RunResult run_chain(const testsupport::TempDir& dir, bool wodrix) {
  return testsupport::run_program("/bin/sh",
                                  {source_path("scripts/run-chain.sh"), dir.path(), testsupport::burmet_exe(),
                                   wodrix ? testsupport::wodrix_exe() : "-", testsupport::terlan_exe()},
                                  dir.path());
}

}  // namespace docstest
