// The guard of the code written for one processor (platform/processor.hpp): it knows the processor the
// compiler builds for, and no source of the tree names a processor's attributes, intrinsics or run-time
// tests outside it, so that the tree builds on every processor. A planted `#include <immintrin.h>`, a
// bare target attribute or an `__builtin_cpu_supports` outside `#if OFFSHORE_PILES_X86_64` fails here on
// x86-64 already, where it would still build.
#include "platform/processor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/test_support.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ProcessorGuard, KnowsTheProcessorTheCompilerBuildsFor) {
#if defined(__x86_64__)
  EXPECT_EQ(OFFSHORE_PILES_X86_64, 1);
#else
  EXPECT_EQ(OFFSHORE_PILES_X86_64, 0);
#endif
}

// The lines of a source with its comments blanked (string literals are not told apart: none of the
// words looked for stands in one).
std::vector<std::string> code_lines(const std::string& path) {
  std::vector<std::string> lines = testsupport::read_lines(path);
  bool in_block = false;
  for (std::string& line : lines) {
    std::string code;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (in_block) {
        if (line.compare(i, 2, "*/") == 0) {
          in_block = false;
          ++i;
        }
      } else if (line.compare(i, 2, "/*") == 0) {
        in_block = true;
        ++i;
      } else if (line.compare(i, 2, "//") == 0) {
        break;
      } else {
        code += line[i];
      }
    }
    line = code;
  }
  return lines;
}

struct Finding {
  std::string where;
  std::string line;
};

// Every line of the tree's C++ sources that names a processor's attributes anywhere but in the guard, or
// its intrinsics, its header or its run-time tests outside an `#if OFFSHORE_PILES_X86_64` region (up to
// its `#else`, `#elif` or `#endif`).
std::vector<Finding> unguarded_lines() {
  static const std::regex attribute(R"(target_clones|gnu::target\b|__attribute__\s*\(\(\s*target\b)");
  static const std::regex specific(
      R"(\w*intrin\.h|\b_mm\d*_\w+|\b__m(64|128|256|512)\w*|\b__builtin_(cpu|ia32)_\w+|\basm\b|\b__asm__\b|\bOFFSHORE_PILES_X86_64_TARGET\b)");
  static const std::regex opens(R"(^\s*#\s*(if|ifdef|ifndef)\b)");
  static const std::regex guard(R"(^\s*#\s*if\s+OFFSHORE_PILES_X86_64\s*$)");
  static const std::regex turns(R"(^\s*#\s*(else|elif)\b)");
  static const std::regex closes(R"(^\s*#\s*endif\b)");
  const fs::path root = testsupport::source_dir();
  std::vector<Finding> found;
  for (const char* folder : {"platform", "frame", "feldok", "terlan", "gencommon", "burmet", "wodrix", "tests",
                             "bench", "fuzz"}) {
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
      const std::string rel = fs::relative(entry.path(), root).string();
      if (rel == "platform/processor.hpp" || rel == "tests/platform/processor_test.cpp") continue;
      // Per open conditional: whether it is the guard and still in its x86-64 branch.
      std::vector<bool> guarded;
      const std::vector<std::string> lines = code_lines(entry.path().string());
      for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        // Cheap tests first: the regular expressions only where they can match.
        const bool directive = line.find('#') != std::string::npos;
        const bool suspect = line.find("target") != std::string::npos || line.find("intrin") != std::string::npos ||
                             line.find("_m") != std::string::npos || line.find("__builtin_") != std::string::npos ||
                             line.find("asm") != std::string::npos || line.find("X86_64_TARGET") != std::string::npos;
        if (!directive && !suspect) continue;
        if (std::regex_search(line, opens)) {
          guarded.push_back(std::regex_search(line, guard));
          continue;
        }
        if (std::regex_search(line, turns)) {
          if (!guarded.empty()) guarded.back() = false;
          continue;
        }
        if (std::regex_search(line, closes)) {
          if (!guarded.empty()) guarded.pop_back();
          continue;
        }
        const bool inside = std::find(guarded.begin(), guarded.end(), true) != guarded.end();
        if (std::regex_search(line, attribute) || (!inside && std::regex_search(line, specific))) {
          found.push_back({rel + ":" + std::to_string(n + 1), line});
        }
      }
    }
  }
  return found;
}

TEST(ProcessorGuard, NothingOfOneProcessorStandsOutsideIt) {
  for (const Finding& f : unguarded_lines()) ADD_FAILURE() << f.where << ": " << f.line;
}

// The scan sees the guarded code it lets through: the wide block kernel is found by the same words once
// the guard is not taken into account.
TEST(ProcessorGuard, TheScanFindsTheWideKernelsIntrinsics) {
  const std::vector<std::string> lines =
      code_lines(std::string(testsupport::source_dir()) + "/terlan/solve/block_kernels.cpp");
  const auto names = [&](const std::string& word) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(word) != std::string::npos; });
  };
  EXPECT_TRUE(names("#include <immintrin.h>"));
  EXPECT_TRUE(names("_mm256_loadu_pd"));
  EXPECT_TRUE(names("__builtin_cpu_supports"));
}

}  // namespace
