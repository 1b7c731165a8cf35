// The API sand resistance of docs/burmet-input.md ("p-y codes", sand): the page's table of the factors C1,
// C2 and C3 against their closed forms, and the largest p-y stress of three sand layers of the first-yield
// example's BURMET.INP (docs/first-yield/) against a hand calculation with those closed forms: A pu with
// pu = min((C1 X + C2 D) s / D, C3 s) and A = max(0.9, 3 - 0.8 X / D) (static curves), s the effective
// vertical stress by hand from the submerged unit weights of the deck's soil types. The layers are chosen
// so that both the shallow and the deep resistance govern. The page's worked figures of the loose sand
// are held to its digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <numbers>
#include <regex>
#include <string>
#include <vector>

#include "tests/docs/example_chain.hpp"
#include "tests/support/number_words.hpp"
#include "tests/support/test_support.hpp"
#include "tests/support/text_lines.hpp"

namespace {

struct Factors {
  double C1, C2, C3;
};

// The closed forms, PHIR in degrees.
Factors factors(double phir) {
  const double pi = std::numbers::pi;
  const double phi = phir * pi / 180.0, a = phi / 2.0, b = pi / 4.0 + phi / 2.0, K0 = 0.4;
  const double tbp = std::tan(b - phi), Ka = tbp * tbp, tb = std::tan(b), tp = std::tan(phi), ta = std::tan(a);
  return {K0 * tp * std::sin(b) / (tbp * std::cos(a)) + tb * tb * ta / tbp + K0 * tb * (tp * std::sin(b) - ta),
          tb / tbp - Ka, Ka * (std::pow(tb, 8) - 1.0) + K0 * tp * std::pow(tb, 4)};
}

std::string fixed(double v, int decimals) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

int decimals_of(const std::string& printed) {
  const std::size_t dot = printed.find('.');
  return dot == std::string::npos ? 0 : static_cast<int>(printed.size() - dot - 1);
}

// The cells of the table row of the page that begins with `head`.
std::vector<std::string> row(const std::string& page, const std::string& head) {
  for (const std::string& line : testsupport::lines_of(page)) {
    const std::string t = testsupport::trim_blanks(line);
    if (!t.starts_with(head)) continue;
    std::vector<std::string> cells;
    std::size_t at = 0;
    while ((at = t.find('|', at)) != std::string::npos) {
      const std::size_t next = t.find('|', at + 1);
      if (next == std::string::npos) break;
      cells.push_back(testsupport::trim_blanks(t.substr(at + 1, next - at - 1)));
      at = next;
    }
    return std::vector<std::string>(cells.begin() + 1, cells.end());
  }
  ADD_FAILURE() << "no row " << head;
  return {};
}

TEST(SandResistance, ThePagesFactorsAreTheClosedForms) {
  const std::string page = testsupport::read_file(docstest::source_path("docs/burmet-input.md"));
  const std::vector<std::string> angles = row(page, "| `PHIR` (degrees) | 30 |");
  const std::vector<std::string> c1 = row(page, "| C1 |"), c2 = row(page, "| C2 |"), c3 = row(page, "| C3 |");
  ASSERT_FALSE(angles.empty());
  ASSERT_EQ(c1.size(), angles.size());
  ASSERT_EQ(c2.size(), angles.size());
  ASSERT_EQ(c3.size(), angles.size());
  for (std::size_t k = 0; k < angles.size(); ++k) {
    const Factors f = factors(std::stod(angles[k]));
    EXPECT_EQ(c1[k], fixed(f.C1, decimals_of(c1[k]))) << angles[k];
    EXPECT_EQ(c2[k], fixed(f.C2, decimals_of(c2[k]))) << angles[k];
    EXPECT_EQ(c3[k], fixed(f.C3, decimals_of(c3[k]))) << angles[k];
  }
}

TEST(SandResistance, TheLargestPyStressOfSandLayersIsTheHandCalculation) {
  testsupport::TempDir dir;
  testsupport::write_file(dir.file("BURMET.INP"),
                          testsupport::read_file(docstest::source_path("docs/first-yield/BURMET.INP")));
  const testsupport::RunResult r = testsupport::run_program(testsupport::burmet_exe(), {}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.err;
  const std::string listing = testsupport::read_file(dir.file("BURMET.LIS"));

  // The deck's soils: loose sand to 6 m (GAMTOT 19, 30 degrees), clay to 14 m (18), dense sand (20, 38
  // degrees), water above the mudline (GAMWAT 10); D = 1.8.
  const double D = 1.8;
  const auto sigma = [](double z) {
    return 9.0 * std::min(z, 6.0) + 8.0 * std::clamp(z - 6.0, 0.0, 8.0) + 10.0 * std::max(z - 14.0, 0.0);
  };
  struct Layer {
    int number;
    double X, phir;
    bool deep;  // whether the deep resistance governs
  };
  for (const Layer& l : {Layer{5, 2.5, 30.0, false}, Layer{17, 14.5, 38.0, false}, Layer{27, 42.5, 38.0, true}}) {
    const Factors f = factors(l.phir);
    const double s = sigma(l.X);
    const double shallow = (f.C1 * l.X + f.C2 * D) * s / D, deep = f.C3 * s;
    EXPECT_EQ(deep < shallow, l.deep) << "layer " << l.number;
    const double A = std::max(0.9, 3.0 - 0.8 * l.X / D);
    const double hand = A * std::min(shallow, deep);

    char head[80];
    std::snprintf(head, sizeof head, "RESULTS   LAYER: %2d  DEPTH:", l.number);
    const std::size_t at = listing.find(head);
    ASSERT_NE(at, std::string::npos) << head;
    double largest = 0.0;
    const std::size_t end = listing.find("COMPLETE P-Y", at);
    for (const std::string& line : testsupport::lines_of(listing.substr(at, end == std::string::npos ? end : end - at))) {
      const std::vector<double> n = testsupport::numbers_of_words(line);
      if (n.size() == 7) largest = std::max(largest, std::abs(n[1]));
    }
    EXPECT_NEAR(largest, hand, 5e-4 * hand) << "layer " << l.number;
  }

  // The page's worked figures of layer 5.
  const std::string page = testsupport::read_file(docstest::source_path("docs/burmet-input.md"));
  std::string text;
  for (const std::string& line : testsupport::lines_of(page)) text += " " + testsupport::trim_blanks(line);
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m,
                                std::regex(R"(s ([0-9.]+) kPa\) thus has pu = \([0-9. x+]+\) x [0-9.]+ / [0-9.]+ = )"
                                           R"(([0-9.]+) kPa, A = [0-9 .x/-]+ = ([0-9.]+) and the largest p-y stress A pu )"
                                           R"(= ([0-9.]+), as its curve page in `BURMET.LIS` prints it)")));
  const Factors f = factors(30.0);
  EXPECT_EQ(m[1].str(), fixed(sigma(2.5), 1));
  EXPECT_EQ(m[2].str(), fixed((1.91 * 2.5 + 2.67 * D) * sigma(2.5) / D, 1)) << "with the page's rounded factors";
  EXPECT_EQ(m[3].str(), fixed(3.0 - 0.8 * 2.5 / D, 2));
  EXPECT_EQ(m[4].str(), fixed((3.0 - 0.8 * 2.5 / D) * (f.C1 * 2.5 + f.C2 * D) * sigma(2.5) / D, 1));
}

}  // namespace
