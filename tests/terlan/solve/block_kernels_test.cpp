// The block kernels of the factorisation: each continues the 36 sums S(m, j) by A(m, k) F(j, k) in
// increasing k, every product rounded before it is added. Both kernels are compared bit for bit with the
// plain loop over k on a table of cases whose sums tell orders and roundings apart, and with each other;
// the build's choice of kernel is the one its configuration asks for, and the test says which ran.
#include "terlan/solve/block_kernels.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using terlan::BlockKernel;

// The plain loop: each sum on its own, k increasing, the product rounded and then added.
std::array<double, 36> plain_sums(const std::vector<double>& A, const std::vector<double>& F, std::int32_t K,
                                  const std::array<double, 36>& start) {
  std::array<double, 36> S = start;
  for (std::int32_t j = 0; j < 6; ++j) {
    for (std::int32_t m = 0; m < 6; ++m) {
      double s = S[static_cast<std::size_t>(6 * j + m)];
      for (std::int32_t k = 0; k < K; ++k) {
        const double p = A[static_cast<std::size_t>(6 * k + m)] * F[static_cast<std::size_t>(6 * k + j)];
        s = s + p;
      }
      S[static_cast<std::size_t>(6 * j + m)] = s;
    }
  }
  return S;
}

bool same_bits(const std::array<double, 36>& a, const std::array<double, 36>& b) {
  return std::memcmp(a.data(), b.data(), sizeof a) == 0;
}

std::string first_difference(const std::array<double, 36>& got, const std::array<double, 36>& want) {
  for (std::size_t e = 0; e < 36; ++e) {
    if (std::memcmp(&got[e], &want[e], sizeof(double)) != 0) {
      char line[160];
      std::snprintf(line, sizeof line, "S(%zu, %zu) = %.17g, the plain loop gives %.17g", e % 6 + 1, e / 6 + 1,
                    got[e], want[e]);
      return line;
    }
  }
  return "none";
}

const double kE = std::ldexp(1.0, -27);  // (1 + e)(1 - e) = 1 - e^2 needs 54 bits
const double kTwo53 = std::ldexp(1.0, 53);

// A case: K columns of A and F and the sums to start from.
struct KernelCase {
  const char* name;
  std::int32_t K;
  std::vector<double> A, F;
  std::array<double, 36> start{};
};
void PrintTo(const KernelCase& c, std::ostream* os) { *os << c.name; }

// Random values of mixed magnitudes and signs, with exact zeros of both signs among them.
KernelCase random_case(const char* name, std::int32_t K, std::uint64_t seed, bool start_from_random) {
  KernelCase c{name, K, {}, {}, {}};
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> scale(-30, 30), pick(0, 15);
  const auto value = [&] {
    switch (pick(rng)) {
      case 0: return 0.0;
      case 1: return -0.0;
      default: return std::ldexp(u(rng), scale(rng));
    }
  };
  c.A.resize(static_cast<std::size_t>(6 * K));
  c.F.resize(static_cast<std::size_t>(6 * K));
  for (double& v : c.A) v = value();
  for (double& v : c.F) v = value();
  if (start_from_random) {
    for (double& v : c.start) v = value();
  }
  return c;
}

// Every term of every sum in one place: sums whose rows (m) and factor rows (j) are all told apart by
// the terms, so that a lane taking another lane's value or the terms in another order is seen.
KernelCase rounding_case(const char* name, std::int32_t K, double a1, double f1, double a2, double f2, double a3,
                         double f3) {
  KernelCase c{name, K, std::vector<double>(static_cast<std::size_t>(6 * K)),
               std::vector<double>(static_cast<std::size_t>(6 * K)), {}};
  const double a[] = {a1, a2, a3}, f[] = {f1, f2, f3};
  for (std::int32_t k = 0; k < K && k < 3; ++k) {
    for (std::int32_t r = 0; r < 6; ++r) {
      // Row r and factor row r scale the same terms by powers of 2, which round alike.
      c.A[static_cast<std::size_t>(6 * k + r)] = std::ldexp(a[k], r);
      c.F[static_cast<std::size_t>(6 * k + r)] = std::ldexp(f[k], -r);
    }
  }
  return c;
}

std::vector<KernelCase> cases() {
  std::vector<KernelCase> v;
  v.push_back(random_case("NoColumns", 0, 1, true));
  v.push_back(random_case("OneColumn", 1, 2, false));
  v.push_back(random_case("TwoColumns", 2, 3, true));
  v.push_back(random_case("OneBlock", 6, 4, false));
  v.push_back(random_case("OddLength", 17, 5, true));
  v.push_back(random_case("LongestRow", 6 * 99, 6, false));
  v.push_back(random_case("LongestRowFromSums", 6 * 99, 7, true));
  // -1 + (1 + e)(1 - e): the product rounded first gives 0, a fused one -e^2.
  v.push_back(rounding_case("ProductRoundedBeforeTheAdd", 2, 1.0, -1.0, 1.0 + kE, 1.0 - kE, 0.0, 0.0));
  // 2^53 + 1 - 2^53: 0 in increasing k, 1 in another order.
  v.push_back(rounding_case("TermsInIncreasingOrder", 3, kTwo53, 1.0, 1.0, 1.0, -kTwo53, 1.0));
  // -0 terms only: the sum of a -0 start stays -0, that of a +0 start +0.
  KernelCase z = rounding_case("NegativeZeroTerms", 3, -0.0, 1.0, 1.0, -0.0, -0.0, 1.0);
  for (std::size_t e = 0; e < 36; e += 2) z.start[e] = -0.0;
  v.push_back(z);
  return v;
}

class BlockProduct : public testing::TestWithParam<KernelCase> {};

TEST_P(BlockProduct, GenericKernelGivesThePlainLoop) {
  const KernelCase& c = GetParam();
  std::array<double, 36> S = c.start;
  EXPECT_EQ(terlan::block_product(BlockKernel::generic, c.A.data(), c.F.data(), c.K, S), BlockKernel::generic);
  const std::array<double, 36> want = plain_sums(c.A, c.F, c.K, c.start);
  EXPECT_TRUE(same_bits(S, want)) << first_difference(S, want);
}

TEST_P(BlockProduct, WideKernelGivesTheGenericOnesBits) {
  if (!terlan::wide_block_kernel_available()) GTEST_SKIP() << "this processor has no 256-bit registers (AVX2)";
  const KernelCase& c = GetParam();
  std::array<double, 36> wide = c.start, generic = c.start;
  EXPECT_EQ(terlan::block_product(BlockKernel::wide, c.A.data(), c.F.data(), c.K, wide), BlockKernel::wide);
  terlan::block_product(BlockKernel::generic, c.A.data(), c.F.data(), c.K, generic);
  EXPECT_TRUE(same_bits(wide, generic)) << first_difference(wide, generic);
  const std::array<double, 36> want = plain_sums(c.A, c.F, c.K, c.start);
  EXPECT_TRUE(same_bits(wide, want)) << first_difference(wide, want);
}

INSTANTIATE_TEST_SUITE_P(Cases, BlockProduct, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<KernelCase>& info) { return std::string(info.param.name); });

// The rounding cases hold what they are meant to: the plain loop's values, worked by hand.
TEST(BlockProduct, RoundingCasesHaveTheirHandValues) {
  for (const KernelCase& c : cases()) {
    const std::array<double, 36> S = plain_sums(c.A, c.F, c.K, c.start);
    const std::string name = c.name;
    for (std::size_t e = 0; e < 36; ++e) {
      if (name == "ProductRoundedBeforeTheAdd" || name == "TermsInIncreasingOrder") {
        EXPECT_EQ(S[e], 0.0) << name << " " << e;
      } else if (name == "NegativeZeroTerms") {
        EXPECT_EQ(std::signbit(S[e]), e % 2 == 0) << name << " " << e;
      }
    }
  }
}

// The kernel the factorisation takes: the wide one where the processor has it, the generic one in a
// build configured with OFFSHORE_PILES_GENERIC_BLOCK_KERNEL. The line printed says which this run takes.
TEST(BlockProduct, DefaultKernelIsTheBuildsChoice) {
  const BlockKernel kernel = terlan::default_block_kernel();
  std::printf("block kernel of this build on this processor: %s\n",
              std::string(terlan::block_kernel_name(kernel)).c_str());
#ifdef OFFSHORE_PILES_GENERIC_BLOCK_KERNEL
  EXPECT_EQ(kernel, BlockKernel::generic);
#else
  EXPECT_EQ(kernel, terlan::wide_block_kernel_available() ? BlockKernel::wide : BlockKernel::generic);
#endif
}

}  // namespace
