// The first bytes of a direct-access matrix interface file (.JXD) as docs/interface-files.md states them,
// against a file the data-handling library writes: a small superstructure's records copied by the library
// into a new M21.JXD, as a superstructure program makes one (the analysis' write-back opens its new file
// the same way). The count, its packing and the byte range of the name are read from the page's row of the
// form word FELDOK. The page gives the bytes of a file written on a little-endian machine and says that on
// a big-endian one the bytes of every 8-byte word stand the other way round: there the file's words are
// turned round before its bytes are compared.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"
#include "tests/terlan/mfile_builder.hpp"

namespace {

// The row of the form table of docs/interface-files.md that begins with "| `FELDOK` | `.JXD` |".
std::string feldok_row() {
  const std::string text = testsupport::read_file(docstest::source_path("docs/interface-files.md"));
  for (const std::string& line : testsupport::lines_of(text)) {
    if (line.starts_with("| `FELDOK` | `.JXD` |")) return line;
  }
  ADD_FAILURE() << "docs/interface-files.md has no row for the form FELDOK";
  return "";
}

std::uint32_t u32_at(const std::string& raw, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    v |= static_cast<std::uint32_t>(static_cast<unsigned char>(raw[at + k])) << (8 * k);
  }
  return v;
}

TEST(DirectMFile, BeginsAsThePageSays) {
  const std::string row = feldok_row();
  std::smatch count, packing, name;
  const std::regex count_text(R"(its first unit is a count, the integer (\d+))");
  const std::regex packing_text(R"((\d+) \+ 256 x (\d+): the packed name's (\d+) units, this one included)");
  const std::regex name_text(R"(followed by the name `FELDOK` with two blanks; written on a little-endian machine .*)"
                             R"(the count is its first 4 bytes, a little-endian integer, and the name stands in )"
                             R"(bytes (\d+) to (\d+), while on a big-endian machine \(s390x\) the bytes of every )"
                             R"(8-byte word stand the other way round)");
  ASSERT_TRUE(std::regex_search(row, count, count_text)) << row;
  ASSERT_TRUE(std::regex_search(row, packing, packing_text)) << row;
  ASSERT_TRUE(std::regex_search(row, name, name_text)) << row;
  const std::uint32_t page_count = static_cast<std::uint32_t>(std::stoul(count[1]));
  const std::size_t from = std::stoul(name[1]), to = std::stoul(name[2]);
  // The packing the page gives adds up to the count it gives, and the name's characters fill its range.
  EXPECT_EQ(std::stoul(packing[1]) + 256 * std::stoul(packing[2]), page_count);
  EXPECT_EQ(to - from + 1, std::stoul(packing[2]));
  EXPECT_EQ(packing[1], packing[3]);
  EXPECT_EQ((to + 1) / 4, std::stoul(packing[3])) << "the count unit and the name's units end at byte " << to;

  testsupport::TempDir dir;
  testsupport::MFileModel m;
  m.nodes = {{0.0, 0.0, 0.0}, {10.0, 0.0, 0.0}};
  m.loads = {std::vector<double>(12, 1.0)};
  ASSERT_EQ(testsupport::write_mfile(m, dir.file("M21.JXD"), testsupport::MFileForm::Feldok), "");
  std::string raw = testsupport::read_file(dir.file("M21.JXD"));
  ASSERT_GT(raw.size(), to);
  EXPECT_EQ(raw.size() % 8, 0u) << "a file of 8-byte words";
  if (std::endian::native == std::endian::big) {
    for (std::size_t k = 0; k + 8 <= raw.size(); k += 8) std::reverse(raw.begin() + k, raw.begin() + k + 8);
  }

  EXPECT_FALSE(std::isalpha(static_cast<unsigned char>(raw[0]))) << "it does not begin with a letter";
  EXPECT_EQ(u32_at(raw, 0), page_count);
  EXPECT_EQ(raw.substr(from, to - from + 1), "FELDOK  ");
  EXPECT_EQ(raw.find("FELDOK"), from) << "no letters of the name before byte " << from;
}

}  // namespace
