// The numbers of a line of blank-separated words, as the tests read listings and decks.
#pragma once

#include <exception>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

// Every word of the line as a number; empty when any word is not wholly a number.
inline std::vector<double> numbers_of_words(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> values;
  std::string word;
  while (in >> word) {
    std::size_t used = 0;
    double v = 0.0;
    try {
      v = std::stod(word, &used);
    } catch (const std::exception&) {
      return {};
    }
    if (used != word.size()) return {};
    values.push_back(v);
  }
  return values;
}

}  // namespace testsupport
