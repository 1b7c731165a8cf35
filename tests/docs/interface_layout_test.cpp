// The layouts that docs/interface-files.md gives are enough to read the files with a reader of one's own:
// the INTERF.15 and LOAD.09 of the bundled example (examples/case) read here by a few lines of byte
// arithmetic that know nothing but the page (no reader of the package), checked against the analysis'
// listing of the same run.
// - INTERF.15: direct access, records of 1024 bytes without framing; record 1 the second and third title
//   lines (80 bytes each) and the load vector and increment (int32 at bytes 160 and 164); record 1 + j
//   the 12 float64 of pile j, head displacement and head force for each component in turn. After the run
//   it holds the last increment of the last load vector; with the thousands digit of IPRT3 1 there are no
//   pile records, so the file is NPH + 1 records long.
// - LOAD.09: framed records (4-byte little-endian byte count before and after); per load vector a label of
//   80 bytes, a count (int32) and per loaded pile an int32 and 6 float64.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fixed_text.hpp"
#include "tests/docs/example_chain.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"

namespace {

// Little-endian values at a byte offset, as the page gives them.
std::uint32_t u32_at(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes.at(at + k))) << (8 * k);
  return v;
}
std::int32_t i32_at(const std::string& bytes, std::size_t at) { return static_cast<std::int32_t>(u32_at(bytes, at)); }
double f64_at(const std::string& bytes, std::size_t at) {
  std::uint64_t bits = 0;
  for (std::size_t k = 0; k < 8; ++k) {
    bits |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes.at(at + k))) << (8 * k);
  }
  double v = 0.0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// The records of a framed sequential file: each a byte count, the data and the count again.
std::vector<std::string> framed_records(const std::string& bytes) {
  std::vector<std::string> records;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::uint32_t n = u32_at(bytes, at);
    EXPECT_LE(at + 8 + n, bytes.size()) << "record at byte " << at;
    if (at + 8 + n > bytes.size()) break;
    EXPECT_EQ(u32_at(bytes, at + 4 + n), n) << "closing count of the record at byte " << at;
    records.push_back(bytes.substr(at + 4, n));
    at += 8 + n;
  }
  return records;
}

// The last table of a heading in TERLAN.LIS: per pile row the pile number and its six values, with the
// printed texts of the values.
struct Row {
  int pile = 0;
  std::vector<std::string> printed;  // the six values as printed
};
std::vector<Row> last_table(const std::vector<std::string>& lines, std::string_view heading) {
  std::vector<Row> rows;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (platform::trimmed(lines[k]) != heading) continue;
    rows.clear();
    for (std::size_t j = k + 4; j < lines.size(); ++j) {
      const std::vector<double> v = testsupport::numbers_of_words(lines[j]);
      if (lines[j].find_first_not_of(' ') == std::string::npos) continue;
      if (v.size() != 11) break;
      Row r;
      r.pile = static_cast<int>(v[0]);
      std::istringstream in(lines[j]);
      std::string word;
      for (int w = 0; in >> word; ++w) {
        if (w >= 5) r.printed.push_back(word);
      }
      rows.push_back(r);
    }
  }
  return rows;
}

// A value printed as d.dddE+xx stands for any value within half a unit of its last digit.
void expect_printed(double value, const std::string& printed, const std::string& what) {
  const double shown = std::stod(printed);
  if (shown == 0.0) {
    EXPECT_EQ(value, 0.0) << what;
    return;
  }
  const double half_unit = 0.5e-4 * std::pow(10.0, std::floor(std::log10(std::fabs(shown)))) * (1 + 1e-9);
  EXPECT_NEAR(value, shown, half_unit) << what << " printed " << printed;
}

TEST(InterfaceLayout, HeadValuesOfINTERF15AsTheListingShowsThem) {
  testsupport::TempDir dir;
  docstest::copy_example(docstest::case_example(), dir);
  const auto r = docstest::run_chain(dir, true);
  ASSERT_EQ(r.exit_status, 0) << r.out << r.err;
  const std::vector<std::string> lis = testsupport::read_lines(dir.file("TERLAN.LIS"));

  // The last increment of the listing: its load vector and increment.
  int vector = 0, last_vector = 0, last_increment = 0;
  for (const std::string& line : lis) {
    if (line.starts_with(" LOAD VECTOR NUMBER =")) vector = std::stoi(line.substr(21));
    if (line.starts_with(" LOAD INCREMENT NUMBER  =")) {
      last_vector = vector;
      last_increment = std::stoi(line.substr(25, 5));
    }
  }
  const auto displacements = last_table(lis, " PILE HEAD GLOBAL RESULTING DISPLACEMENTS");
  const auto forces = last_table(lis, " PILE HEAD GLOBAL RESULTING FORCES");
  ASSERT_EQ(displacements.size(), 5u) << "the example's five piles";
  ASSERT_EQ(forces.size(), displacements.size());

  const std::string interf = testsupport::read_file(dir.file("INTERF.15"));
  const std::size_t piles = displacements.size();
  ASSERT_EQ(interf.size(), (piles + 1) * 1024) << "record 1 and one record per pile, 1024 bytes each";
  EXPECT_EQ(i32_at(interf, 160), last_vector);
  EXPECT_EQ(i32_at(interf, 164), last_increment);
  for (std::size_t j = 1; j <= piles; ++j) {
    ASSERT_EQ(displacements[j - 1].pile, static_cast<int>(j));
    for (std::size_t k = 0; k < 6; ++k) {
      const std::size_t at = 1024 * j + 16 * k;
      expect_printed(f64_at(interf, at), displacements[j - 1].printed[k],
                     "displacement " + std::to_string(k + 1) + " of pile " + std::to_string(j));
      expect_printed(f64_at(interf, at + 8), forces[j - 1].printed[k],
                     "force " + std::to_string(k + 1) + " of pile " + std::to_string(j));
    }
    // Behind the twelve values the record is zero.
    EXPECT_EQ(interf.substr(1024 * j + 96, 1024 - 96), std::string(1024 - 96, '\0'));
  }

  // The second title line is the label of the load vector, the one LOAD.09 holds for it.
  const std::vector<std::string> loads = framed_records(testsupport::read_file(dir.file("LOAD.09")));
  std::vector<std::string> labels;
  for (std::size_t k = 0; k + 1 < loads.size();) {
    ASSERT_EQ(loads[k].size(), 80u) << "label record " << k + 1;
    labels.push_back(platform::trimmed(loads[k]));
    ASSERT_EQ(loads[k + 1].size(), 4u);
    const std::int32_t count = i32_at(loads[k + 1], 0);
    for (std::int32_t p = 0; p < count; ++p) EXPECT_EQ(loads.at(k + 2 + p).size(), 4u + 6u * 8u);
    k += 2 + static_cast<std::size_t>(count);
  }
  ASSERT_EQ(labels.size(), static_cast<std::size_t>(last_vector));
  EXPECT_EQ(platform::trimmed(interf.substr(0, 80)), labels.back());
  EXPECT_NE(labels.back().find("STORM"), std::string::npos) << labels.back();
}

}  // namespace
