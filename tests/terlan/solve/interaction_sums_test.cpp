// Tests of MINSUM's side-by-side sums: every sum of every node, 1 to 4 nodes side by side, has the bits of
// the plain sum written out here in the kernel's order, one node at a time (element sources and point
// forces, terms that tell the order of the additions and the rounding of each product apart, negative
// zeros). On a processor with the wider registers the kernel's clone for them is the one that runs.
#include "terlan/solve/interaction_sums.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The node forces of eight elements: element place p has its forces at p, p + kStep, p + 2 kStep.
constexpr std::size_t kStep = 8;

struct Entry {
  std::ptrdiff_t source;  // element place 0..7, or -k for point force k
  std::array<double, 9> G;
};
using Node = std::vector<Entry>;

struct Model {
  std::vector<double> nodfrc = std::vector<double>(3 * kStep, 1.0);
  terlan::PFORCE pf;
  double qinc = 1.0, vfact = 1.0;
  terlan::InteractionFactors factors() const { return {nodfrc.data(), kStep, &pf, qinc, vfact}; }
};

// The sums as the contract writes them: per component m, the entries in order; an element adds G(m) F1,
// G(3 + m) F2, G(6 + m) F3 one after the other, a point force ((fx G(m) + fy G(3 + m)) + fz G(6 + m)) x QINC
// x VFACT(3); from +0.
std::array<double, 3> plain_sums(const Model& md, const Node& node) {
  std::array<double, 3> u{0.0, 0.0, 0.0};
  for (const Entry& e : node) {
    for (std::size_t m = 0; m < 3; ++m) {
      if (e.source >= 0) {
        const auto p = static_cast<std::size_t>(e.source);
        u[m] += e.G[m] * md.nodfrc[p];
        u[m] += e.G[3 + m] * md.nodfrc[p + kStep];
        u[m] += e.G[6 + m] * md.nodfrc[p + 2 * kStep];
      } else {
        const std::int32_t k = static_cast<std::int32_t>(-e.source);
        const double t = md.pf.PFFX(k) * e.G[m] + md.pf.PFFY(k) * e.G[3 + m] + md.pf.PFFZ(k) * e.G[6 + m];
        u[m] += t * md.qinc * md.vfact;
      }
    }
  }
  return u;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The kernel's sums of the nodes side by side against each node's plain sums, bit for bit.
void expect_plain_bits(const Model& md, const std::vector<Node>& nodes) {
  std::vector<std::vector<std::ptrdiff_t>> sources(nodes.size());
  std::vector<std::vector<double>> values(nodes.size());
  std::vector<terlan::InteractionNode> in(nodes.size());
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    for (const Entry& e : nodes[n]) {
      sources[n].push_back(e.source);
      values[n].insert(values[n].end(), e.G.begin(), e.G.end());
    }
    in[n] = {values[n].data(), sources[n].data(), nodes[n].size()};
  }
  std::vector<std::array<double, 3>> sums(nodes.size(), {7.0, 7.0, 7.0});
  terlan::sum_interaction_nodes(md.factors(), in, sums);
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    const std::array<double, 3> want = plain_sums(md, nodes[n]);
    for (std::size_t m = 0; m < 3; ++m) {
      EXPECT_EQ(bits(sums[n][m]), bits(want[m]))
          << "node " << n + 1 << " component " << m + 1 << ": " << sums[n][m] << " against " << want[m];
    }
  }
}

const double kE = std::ldexp(1.0, -27);   // (1 + e)(1 - e) = 1 - e^2 needs 54 bits
const double kTwo53 = std::ldexp(1.0, 53);  // 2^53 + 1 rounds back to 2^53

// Value G(i) (1..9) is g of the component's position in every force, the rest 0.
Entry element(std::ptrdiff_t place, double g1, double g2, double g3) {
  return {place, {g1, g1, g1, g2, g2, g2, g3, g3, g3}};
}

// Cases worked by hand, one node each unless said; every value here is what the plain sums give:
// - in order: 2^53 + 1 - 2^53 is 0 (2^53 + 1 rounds to 2^53), across entries and across the forces of one
//   entry; another order gives 1 (or 2^53);
// - each product rounded: -1 + (1 + e)(1 - e) is 0, a fused multiply-add would give -e^2;
// - a point force: (2^53 fx + fy) + (-2^53) fz is 0 where fy + fz first would not be;
// - negative zeros: terms of -0 summed from +0 give +0 (a sum started from -0 would stay -0), and a node
//   without entries gives +0.
struct HandCase {
  const char* name;
  std::vector<Node> nodes;
  std::array<double, 3> forces_of_place0;  // F1, F2, F3 of element place 0
  std::array<double, 3> want;              // the sums of the first node, all three components alike
};

class InteractionSumsByHand : public testing::TestWithParam<HandCase> {};

TEST_P(InteractionSumsByHand, AreThePlainSums) {
  const HandCase& c = GetParam();
  Model md;
  for (std::size_t k = 0; k < 3; ++k) md.nodfrc[k * kStep] = c.forces_of_place0[k];
  md.pf.PFFX(1) = 1.0;
  md.pf.PFFY(1) = 1.0;
  md.pf.PFFZ(1) = 1.0;
  md.qinc = 2.0;
  md.vfact = 0.5;
  expect_plain_bits(md, c.nodes);
  const std::array<double, 3> got = plain_sums(md, c.nodes[0]);
  for (std::size_t m = 0; m < 3; ++m) EXPECT_EQ(bits(got[m]), bits(c.want[m])) << "the plain sum itself, " << m;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InteractionSumsByHand,
    testing::Values(
        HandCase{"InOrderAcrossEntries",
                 {{element(0, kTwo53, 0, 0), element(0, 1.0, 0, 0), element(0, -kTwo53, 0, 0)}},
                 {1.0, 1.0, 1.0},
                 {0.0, 0.0, 0.0}},
        HandCase{"InOrderAcrossForces", {{element(0, kTwo53, 1.0, -kTwo53)}}, {1.0, 1.0, 1.0}, {0.0, 0.0, 0.0}},
        HandCase{"EachProductRounded",
                 {{element(0, -1.0, 0, 0), element(0, 0, 1.0 + kE, 0)}},
                 {1.0, 1.0 - kE, 1.0},
                 {0.0, 0.0, 0.0}},
        HandCase{"PointForceInOrder", {{{-1, {kTwo53, kTwo53, kTwo53, 1, 1, 1, -kTwo53, -kTwo53, -kTwo53}}}},
                 {1.0, 1.0, 1.0},
                 {0.0, 0.0, 0.0}},
        HandCase{"NegativeZeroTerms",
                 {{element(0, -0.0, -0.0, -0.0), {-1, {-0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0, -0.0}}},
                  {}},
                 {1.0, 1.0, 1.0},
                 {0.0, 0.0, 0.0}},
        HandCase{"NodesSideBySideKeepTheirOwnOrder",
                 {{element(0, kTwo53, 0, 0), element(0, 1.0, 0, 0), element(0, -kTwo53, 0, 0)},
                  {element(0, 1.0, 0, 0), element(0, kTwo53, 0, 0)},
                  {element(0, -0.0, 0, 0)},
                  {element(0, 0, 1.0 + kE, 0), element(0, -1.0, 0, 0), element(0, 1.0, 0, 0)}},
                 {1.0, 1.0 - kE, 1.0},
                 {0.0, 0.0, 0.0}}),
    [](const testing::TestParamInfo<HandCase>& i) { return std::string(i.param.name); });

// 1 to 4 nodes side by side with entry counts that end at different steps (0 to 500), element sources and
// point forces mixed, values and forces of every magnitude and both signs, negative zeros among them: any
// other order of the additions, a fused product or a term of another node would change some bits.
struct RandomCase {
  const char* name;
  std::vector<std::size_t> counts;
};

class InteractionSumsSideBySide : public testing::TestWithParam<RandomCase> {};

TEST_P(InteractionSumsSideBySide, EveryNodeHasThePlainBits) {
  std::mt19937_64 gen(54056);
  std::uniform_real_distribution<double> any(-1.0, 1.0);
  const auto value = [&] {
    if (gen() % 23 == 0) return -0.0;
    return std::ldexp(any(gen), static_cast<int>(gen() % 60) - 30);
  };
  Model md;
  for (double& f : md.nodfrc) f = value();
  for (std::int32_t k = 1; k <= 3; ++k) {
    md.pf.PFFX(k) = value();
    md.pf.PFFY(k) = value();
    md.pf.PFFZ(k) = value();
  }
  md.qinc = 0.7;
  md.vfact = 1.3;
  std::vector<Node> nodes;
  for (const std::size_t count : GetParam().counts) {
    Node node;
    for (std::size_t j = 0; j < count; ++j) {
      Entry e{gen() % 5 == 0 ? -static_cast<std::ptrdiff_t>(1 + gen() % 3) : static_cast<std::ptrdiff_t>(gen() % kStep),
              {}};
      for (double& g : e.G) g = value();
      node.push_back(e);
    }
    nodes.push_back(node);
  }
  expect_plain_bits(md, nodes);
}

INSTANTIATE_TEST_SUITE_P(Counts, InteractionSumsSideBySide,
                         testing::Values(RandomCase{"OneNode", {37}}, RandomCase{"TwoNodes", {5, 500}},
                                         RandomCase{"ThreeNodes", {13, 1, 64}},
                                         RandomCase{"FourNodes", {9, 200, 0, 33}},
                                         RandomCase{"FourNodesOfOneCount", {41, 41, 41, 41}},
                                         RandomCase{"FourEmptyNodes", {0, 0, 0, 0}}),
                         [](const testing::TestParamInfo<RandomCase>& i) { return std::string(i.param.name); });

}  // namespace
