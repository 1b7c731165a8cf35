// The three programs run on decks of the bundled example examples/case changed line by line, for the tests
// that hold what a page states against what the programs do. A line is found by the comment above it that
// names its location code ("* 215  FORFAC ..."), as the example decks have one above every value line.
// Each distinct deck runs once: a test asks for as many variants as its page states facts, and many of
// them coincide.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace docstest {

enum class Program { Burmet, Wodrix, Terlan };

inline const char* deck_name(Program p) {
  return p == Program::Burmet ? "BURMET.INP" : p == Program::Wodrix ? "WODRIX.INP" : "TERLAN.INP";
}

// The lines of a deck of examples/case.
inline std::vector<std::string> case_deck(Program p) {
  return testsupport::read_lines(std::string(testsupport::source_dir()) + "/examples/case/" + deck_name(p));
}

inline std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

// The index of the value line under the comment "* CODE  ...", or lines.size() when there is none.
inline std::size_t annotated_line(const std::vector<std::string>& lines, int code) {
  const std::string head = "* " + std::to_string(code) + " ";
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    if (lines[k].rfind(head, 0) == 0) return k + 1;
  }
  return lines.size();
}

// The words of a value line.
inline std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::string w;
  for (const char c : line + " ") {
    if (c == ' ' || c == '\t') {
      if (!w.empty()) words.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  return words;
}

struct Outcome {
  int status = -1;
  std::string log;      // the message log
  std::string listing;  // the listing, its run details filtered and the echo of the deck cut out
  std::map<std::string, std::string> files;  // the data files written
};

// The listing without the echo of the deck (from its heading to the ruler after the last line), which
// copies the deck as it stands.
inline std::string without_deck_echo(const std::string& listing) {
  const std::size_t head = listing.find("ECHO PRINT OF INPUT DATA TO PROGRAM");
  if (head == std::string::npos) return listing;
  const std::string ruler = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  const std::size_t first = listing.find(ruler, head);
  const std::size_t second = first == std::string::npos ? first : listing.find(ruler, first + ruler.size());
  if (second == std::string::npos) return listing;
  return listing.substr(0, head) + listing.substr(second + ruler.size());
}

// The listing without the lines that tell when and where it was made: those holding a time of day
// (hh:mm:ss), a date or the seconds used. Coarser than the golden files' filter and much quicker on the long
// listings of many runs.
inline std::string without_run_details(const std::string& listing) {
  std::string out;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    const std::string_view line(listing.data() + start, end - start);
    bool detail = line.find("TIME") != std::string_view::npos || line.find("DATE") != std::string_view::npos ||
                  line.find("Time") != std::string_view::npos;
    for (std::size_t k = 2; !detail && k + 3 < line.size(); ++k) {
      const auto digit = [&](std::size_t i) { return line[i] >= '0' && line[i] <= '9'; };
      detail = line[k] == ':' && digit(k - 1) && digit(k + 1) && k + 3 < line.size() && line[k + 3] == ':';
      detail = detail || (line[k] == '-' && digit(k - 1) && k + 4 < line.size() && line[k + 4] == '-' &&
                          std::isupper(static_cast<unsigned char>(line[k + 1])) != 0);
    }
    if (!detail) out.append(line).append("\n");
    start = end + 1;
  }
  return out;
}

// Runs the programs of examples/case on decks of one's own; the analysis gets the data files the two
// generators make of the example's own decks.
class CaseRuns {
 public:
  const Outcome& run(Program p, const std::string& deck) {
    const std::string key = std::string(deck_name(p)) + "\n" + deck;
    const auto at = runs_.find(key);
    if (at != runs_.end()) return at->second;
    testsupport::TempDir dir;
    if (p == Program::Terlan) {
      for (const auto& [name, bytes] : analysis_inputs()) testsupport::write_file(dir.file(name), bytes);
    }
    testsupport::write_file(dir.file(deck_name(p)), deck);
    const char* exe = p == Program::Burmet ? testsupport::burmet_exe()
                      : p == Program::Wodrix ? testsupport::wodrix_exe()
                                             : testsupport::terlan_exe();
    const std::string stem = p == Program::Burmet ? "BURMET" : p == Program::Wodrix ? "WODRIX" : "TERLAN";
    Outcome o;
    o.status = testsupport::run_program(exe, {}, dir.path()).exit_status;
    auto read = [&](const std::string& name) {
      return testsupport::file_exists(dir.file(name)) ? testsupport::read_file(dir.file(name)) : std::string();
    };
    o.log = read(stem + ".MLG");
    o.listing = without_run_details(without_deck_echo(read(stem + ".LIS")));
    const std::vector<const char*> data = p == Program::Burmet   ? std::vector<const char*>{"SOIL.10"}
                                          : p == Program::Wodrix ? std::vector<const char*>{"PILE.07", "LOAD.09"}
                                                                 : std::vector<const char*>{"INTERF.15", "MINDL.11"};
    for (const char* name : data) o.files[name] = read(name);
    return runs_.emplace(key, o).first->second;
  }

  // The deck of examples/case with the value line of location `code` replaced by `line`.
  static std::string with_line(Program p, int code, const std::string& line) {
    std::vector<std::string> lines = case_deck(p);
    const std::size_t at = annotated_line(lines, code);
    EXPECT_LT(at, lines.size()) << deck_name(p) << " of examples/case has no line under the comment \"* " << code << "\"";
    if (at < lines.size()) lines[at] = line;
    return joined_lines(lines);
  }

 private:
  const std::map<std::string, std::string>& analysis_inputs() {
    if (!inputs_.empty()) return inputs_;
    testsupport::TempDir gen;
    for (const Program p : {Program::Burmet, Program::Wodrix}) {
      testsupport::write_file(gen.file(deck_name(p)), joined_lines(case_deck(p)));
      const auto r = testsupport::run_program(p == Program::Burmet ? testsupport::burmet_exe() : testsupport::wodrix_exe(),
                                              {}, gen.path());
      EXPECT_EQ(r.exit_status, 0) << deck_name(p);
    }
    for (const char* name : {"SOIL.10", "PILE.07", "LOAD.09"}) inputs_[name] = testsupport::read_file(gen.file(name));
    return inputs_;
  }

  std::map<std::string, Outcome> runs_;
  std::map<std::string, std::string> inputs_;
};

}  // namespace docstest
