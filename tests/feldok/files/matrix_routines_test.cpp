#include "feldok/files/matrix_routines.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "platform/one_based.hpp"
#include "platform/program_end.hpp"
#include "tests/feldok/files/library_fixture.hpp"
#include "tests/support/test_support.hpp"

namespace {

using Matrix = std::vector<double>;

// Small integers, about half of them 0, from a fixed sequence: products and sums of them are exact in any
// order of summation, and whole groups of zero multipliers turn up often.
class SmallIntegers {
 public:
  explicit SmallIntegers(std::uint32_t seed) : state_(seed) {}
  double next() {
    state_ = state_ * 1664525u + 1013904223u;
    const int v = static_cast<int>((state_ >> 24) % 10);  // 0..9
    return v < 5 ? 0.0 : static_cast<double>(v - 7);      // 0 (half), -2, -1, 0, 1, 2
  }
  Matrix matrix(std::size_t n) {
    Matrix m(n);
    for (double& v : m) v = next();
    return m;
  }

 private:
  std::uint32_t state_;
};

// A matrix that no routine would write: NaNs with payloads, negative zeros and plain values.
Matrix marked(std::size_t n) {
  Matrix m(n);
  for (std::size_t i = 0; i < n; ++i) {
    if (i % 3 == 0) {
      std::uint64_t bits = 0x7FF8000000000000ull + 0x1234ull + i;
      std::memcpy(&m[i], &bits, sizeof bits);
    } else {
      m[i] = i % 3 == 1 ? -0.0 : static_cast<double>(i) + 0.25;
    }
  }
  return m;
}

bool same_bytes(const Matrix& a, const Matrix& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

std::string i5(std::int64_t v) {
  char text[32];
  std::snprintf(text, sizeof text, "%5lld", static_cast<long long>(v));
  return text;
}

// C from op(A) op(B) by the plain triple loop of the definitions; the symmetric forms take the lower
// triangle with the diagonal and mirror it.
Matrix reference_product(const Matrix& A, const Matrix& B, const Matrix& C0, int L, int MC, int NC, int IOP) {
  const int magnitude = std::abs(IOP);
  const int d = magnitude % 10;
  const bool a_t = d == 2 || d == 4;
  const bool b_t = d == 3 || d == 4;
  const bool accumulate = (magnitude >= 10 && magnitude < 20) || magnitude >= 30;
  const bool symmetric = magnitude > 20;
  const double sign = IOP < 0 ? -1.0 : 1.0;
  auto op_a = [&](int i, int k) { return a_t ? A[(i - 1) * L + (k - 1)] : A[(k - 1) * MC + (i - 1)]; };
  auto op_b = [&](int k, int j) { return b_t ? B[(k - 1) * NC + (j - 1)] : B[(j - 1) * L + (k - 1)]; };
  Matrix C(static_cast<std::size_t>(MC) * NC);
  for (int j = 1; j <= NC; ++j) {
    for (int i = 1; i <= MC; ++i) {
      double sum = 0.0;
      for (int k = 1; k <= L; ++k) sum += op_a(i, k) * op_b(k, j);
      const std::size_t at = (j - 1) * MC + (i - 1);
      C[at] = (accumulate ? C0[at] : 0.0) + sign * sum;
    }
  }
  if (symmetric) {
    for (int j = 2; j <= NC; ++j) {
      for (int i = 1; i < j; ++i) C[(j - 1) * MC + (i - 1)] = C[(i - 1) * MC + (j - 1)];
    }
  }
  return C;
}

class MULT10Test : public testsupport::LibraryFixture {};
class INSM11Test : public testsupport::LibraryFixture {};

// Every accepted option, every inner dimension 1..9 and every shape up to 17 x 17 (square for the
// symmetric forms) against the triple loop; the entries are small integers, so equality is exact.
TEST_F(MULT10Test, EveryOptionAndShapeEqualsThePlainProduct) {
  std::vector<int> options;
  for (int iop = -19; iop <= 19; ++iop) options.push_back(iop);
  for (int base : {21, 31}) {
    for (int d = 0; d < 4; ++d) {
      options.push_back(base + d);
      options.push_back(-(base + d));
    }
  }
  SmallIntegers values(20261215u);
  int calls = 0;
  int mismatches = 0;
  std::string first;
  for (int iop : options) {
    const bool symmetric = std::abs(iop) > 20;
    for (int L = 1; L <= 9; ++L) {
      for (int MC = 1; MC <= 17; ++MC) {
        for (int NC = symmetric ? MC : 1; NC <= (symmetric ? MC : 17); ++NC) {
          const Matrix A = values.matrix(static_cast<std::size_t>(MC) * L);
          const Matrix B = values.matrix(static_cast<std::size_t>(L) * NC);
          const Matrix C0 = values.matrix(static_cast<std::size_t>(MC) * NC);
          Matrix C = C0;
          std::int64_t status = -7;
          feldok::MULT10(fs, A, B, C, L, MC, NC, iop, status);
          ++calls;
          const Matrix want = reference_product(A, B, C0, L, MC, NC, iop);
          if (status != -7 || C != want) {
            if (mismatches++ == 0) {
              first = "IOP " + std::to_string(iop) + " L " + std::to_string(L) + " MC " + std::to_string(MC) +
                      " NC " + std::to_string(NC) + " status " + std::to_string(status);
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first: " << first;
  EXPECT_EQ(calls, 39 * 9 * 17 * 17 + 16 * 9 * 17);
  EXPECT_TRUE(lines().empty());  // no line without a trace or a refusal
}

// The threads of this process.
std::size_t process_threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Afterwards the process runs on its own thread alone (worker threads of the BLAS would wait busily for
// work they are never given), and a column update long enough for the BLAS to share out among threads is
// still the plain sum.
TEST_F(MULT10Test, UseOneBlasThreadLeavesTheProcessOnOneThread) {
  // qemu-user keeps a thread of its own in the process beside the program's.
  const std::size_t own = testsupport::emulator().empty() ? 1u : 2u;
  feldok::use_one_blas_thread();
  EXPECT_EQ(process_threads(), own);
  SmallIntegers values(7u);
  const int n = 1 << 20;
  const Matrix A = values.matrix(static_cast<std::size_t>(n));
  const Matrix B0 = values.matrix(static_cast<std::size_t>(n));
  Matrix B = B0;
  std::int64_t status = 0;
  feldok::INSM11(fs, A, B, n, 1, n, 1, 1, 1, 1, status);
  EXPECT_EQ(status, 0);
  Matrix want(B0.size());
  for (std::size_t i = 0; i < want.size(); ++i) want[i] = B0[i] + A[i];
  EXPECT_EQ(B, want);
  EXPECT_EQ(process_threads(), own);
}

// The general products keep the results the analysis always had: each element is the sum over the inner
// dimension in its order, starting from 0, every term fused into the sum with one rounding, and then added
// to C or put in its place. Cases whose results tell these rules apart, worked by hand (e = 2^-27, so that
// (1+e)(1-e) = 1 - e^2 needs 54 bits):
// - fused: -1 + (1+e)(1-e) is -e^2 exactly; rounding the product first would give 0;
// - in order: 2^53 + 1 - 2^53 is 0 (2^53 + 1 rounds to 2^53); another order would give 1;
// - from 0 and then added: C = 2^53 accumulating (1)(1) + (1)(1) becomes 2^53 + 2, where adding each term
//   to C in turn would give 2^53 (each 2^53 + 1 rounds back to 2^53).
// A set C starts from +0: -0 + ... is never kept, a NaN in C never reaches the result.
struct RoundingCase {
  const char* label;
  Matrix A;  // 1 x L
  Matrix B;  // L x 1
  double c0;
  int iop;
  double want;
};
class MULT10RoundingTest : public testsupport::LibraryFixture, public testing::WithParamInterface<RoundingCase> {};

TEST_P(MULT10RoundingTest, ElementAsTheFusedSumInOrder) {
  const RoundingCase& c = GetParam();
  Matrix C{c.c0};
  std::int64_t status = 0;
  feldok::MULT10(fs, c.A, c.B, C, static_cast<std::int32_t>(c.A.size()), 1, 1, c.iop, status);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(same_bytes(C, Matrix{c.want})) << C[0] << " want " << c.want;
}

const double kE = std::ldexp(1.0, -27);
const double kTwo53 = std::ldexp(1.0, 53);

INSTANTIATE_TEST_SUITE_P(
    Cases, MULT10RoundingTest,
    testing::Values(RoundingCase{"FusedTerm", {1.0, 1.0 + kE}, {-1.0, 1.0 - kE}, 0.0, 1, -kE * kE},
                    RoundingCase{"FusedTermTransposed", {1.0, 1.0 + kE}, {-1.0, 1.0 - kE}, 0.0, 4, -kE * kE},
                    RoundingCase{"FusedTermSubtracted", {1.0, 1.0 + kE}, {-1.0, 1.0 - kE}, 0.0, -1, kE * kE},
                    RoundingCase{"InOrder", {kTwo53, 1.0, -kTwo53}, {1.0, 1.0, 1.0}, 0.0, 1, 0.0},
                    RoundingCase{"SumThenAddedToC", {1.0, 1.0}, {1.0, 1.0}, kTwo53, 11, kTwo53 + 2.0},
                    RoundingCase{"SumThenSubtractedFromC", {1.0, 1.0}, {1.0, 1.0}, kTwo53, -11, kTwo53 - 2.0},
                    RoundingCase{"SetStartsFromPlusZero", {-0.0}, {0.0}, -0.0, 1, 0.0},
                    RoundingCase{"SetIgnoresNaNInC", {2.0}, {3.0}, std::numeric_limits<double>::quiet_NaN(), 1, 6.0},
                    RoundingCase{"AccumulatedNaNInCStays", {2.0}, {3.0}, std::numeric_limits<double>::quiet_NaN(), 10,
                                 std::numeric_limits<double>::quiet_NaN()}),
    [](const testing::TestParamInfo<RoundingCase>& info) { return std::string(info.param.label); });

// A multiplier that is NaN is never skipped as a zero, whether it stands alone, in the pair or in a group
// of four whose other multipliers are 0, and whether B is used plainly or transposed.
struct NanCase {
  int iop;
  int L;
  int k;  // the inner index of the NaN
};
class MULT10NanTest : public testsupport::LibraryFixture, public testing::WithParamInterface<NanCase> {};

TEST_P(MULT10NanTest, NanMultiplierReachesC) {
  const NanCase c = GetParam();
  const int M = 3;
  const int j = 2;  // the column of C whose multipliers hold the NaN
  const int d = std::abs(c.iop) % 10;
  const bool b_t = d == 3 || d == 4;
  Matrix A(static_cast<std::size_t>(M) * c.L, 1.0);
  Matrix B(static_cast<std::size_t>(M) * c.L, 0.0);
  B[b_t ? (c.k - 1) * M + (j - 1) : (j - 1) * c.L + (c.k - 1)] = std::numeric_limits<double>::quiet_NaN();
  Matrix C(static_cast<std::size_t>(M) * M, 5.0);
  std::int64_t status = 0;
  feldok::MULT10(fs, A, B, C, c.L, M, M, c.iop, status);
  auto at = [&](int i, int jj) { return C[(jj - 1) * M + (i - 1)]; };
  for (int i = j; i <= M; ++i) EXPECT_TRUE(std::isnan(at(i, j))) << i;
  EXPECT_TRUE(std::isnan(at(2, 3)));  // the upper triangle copied from the lower
  for (int i = 1; i <= M; ++i) EXPECT_FALSE(std::isnan(at(i, 1))) << i;
  EXPECT_FALSE(std::isnan(at(1, 2)));
  EXPECT_EQ(status, 0);
}

INSTANTIATE_TEST_SUITE_P(Positions, MULT10NanTest,
                         testing::Values(NanCase{21, 1, 1}, NanCase{21, 7, 1}, NanCase{21, 7, 3},
                                         NanCase{21, 7, 6}, NanCase{-31, 4, 4}, NanCase{23, 6, 2},
                                         NanCase{-24, 5, 5}, NanCase{32, 8, 8}),
                         [](const testing::TestParamInfo<NanCase>& info) {
                           const NanCase& c = info.param;
                           return std::string(c.iop < 0 ? "Minus" : "Plus") + std::to_string(std::abs(c.iop)) +
                                  "L" + std::to_string(c.L) + "K" + std::to_string(c.k);
                         });

struct RefusedCall {
  int L;
  int MC;
  int NC;
  int IOP;
};
class MULT10RefusalTest : public testsupport::LibraryFixture, public testing::WithParamInterface<RefusedCall> {};

// A refused call leaves C as it was to the last bit, gives -1 and writes the three-part report whatever
// the print switch.
TEST_P(MULT10RefusalTest, LeavesCUnchangedAndReports) {
  const RefusedCall c = GetParam();
  fs.IPSW01 = -1;
  const Matrix A = marked(200), B = marked(200);
  Matrix C = marked(200);
  const Matrix before = C;
  std::int64_t status = 3;
  feldok::MULT10(fs, A, B, C, c.L, c.MC, c.NC, c.IOP, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(same_bytes(C, before));
  const std::vector<std::string> want{
      "",
      " *** ERROR RETURN FROM  FELDOK ROUTINE MULT10 ***",
      "     ERROR FLAG IERR =   -1",
      "",
      "",
      " ENTERING FELDOK ROUTINE MULT10 WITH L,MC,NC,IOP=" + i5(c.L) + i5(c.MC) + i5(c.NC) + i5(c.IOP),
      "",
      "",
      " LEAVING  FELDOK ROUTINE MULT10",
      ""};
  EXPECT_EQ(lines(), want);
}

std::vector<RefusedCall> refused_calls() {
  std::vector<RefusedCall> calls{{0, 2, 2, 1},  {2, 0, 2, 1},   {2, 2, 0, 1},  {-1, 2, 2, 21},
                                 {2, 2, -3, 0}, {3, 2, 3, 21},  {3, 3, 2, -34}, {2, 2, 2, 41},
                                 {2, 2, 2, 44}, {2, 2, 2, -43}, {2, 2, 2, 54},  {2, 2, 2, 101},  {2, 2, 2, -52}};
  for (int m : {20, 25, 26, 27, 28, 29, 30, 35, 36, 37, 38, 39, 40}) {
    calls.push_back({2, 2, 2, m});
    calls.push_back({2, 2, 2, -m});
  }
  return calls;
}
INSTANTIATE_TEST_SUITE_P(Calls, MULT10RefusalTest, testing::ValuesIn(refused_calls()));

TEST_F(MULT10Test, TraceWithPrintSwitchOn) {
  fs.IPSW01 = 1;
  const Matrix A{2}, B{3};
  Matrix C{0};
  std::int64_t status = -7;
  feldok::MULT10(fs, A, B, C, 1, 1, 1, 21, status);
  EXPECT_EQ(C, Matrix{6});
  EXPECT_EQ(status, -7);
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "", " ENTERING FELDOK ROUTINE MULT10 WITH L,MC,NC,IOP=    1    1    1   21", ""}));
  // A refusal with the switch on: the trace, then the report.
  feldok::MULT10(fs, A, B, C, 1, 1, 1, 25, status);
  const std::vector<std::string> all = lines();
  ASSERT_EQ(all.size(), 3u + 3u + 10u);
  EXPECT_EQ(all[4], " ENTERING FELDOK ROUTINE MULT10 WITH L,MC,NC,IOP=    1    1    1   25");
  EXPECT_EQ(all[7], " *** ERROR RETURN FROM  FELDOK ROUTINE MULT10 ***");
}

// A trace line that cannot be written makes the call a failure for the caller.
TEST_F(MULT10Test, FailedTraceWriteGivesFailureStatus) {
  fs.IPSW01 = 1;
  const Matrix A{2}, B{3};
  Matrix C{0};
  std::int64_t status = 0;
  fc.io.fail_after(platform::IoOp::Write, 1, ENOSPC);
  feldok::MULT10(fs, A, B, C, 1, 1, 1, 1, status);
  EXPECT_EQ(status, -1);
}

TEST_F(MULT10Test, ShortSpanEndsTheRun) {
  const Matrix A(6, 1.0), B(6, 1.0);
  Matrix C(3, 0.0);  // 2 x 2 asked
  std::int64_t status = 0;
  try {
    feldok::MULT10(fs, A, B, C, 3, 2, 2, 1, status);
    FAIL() << "no end of the run";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code(), platform::kInternalErrorCode);
  }
  EXPECT_EQ(C, Matrix(3, 0.0));
}

// ---- INSM11 ----------------------------------------------------------------------------------------

// Every block that fits a 6 x 5 B, with each of the three options, against a loop; the values outside
// the block stay as they were, and the caller's status keeps its preset -7.
TEST_F(INSM11Test, EveryFittingBlockMatchesALoop) {
  const int MB = 6, NB = 5;
  SmallIntegers values(7u);
  int mismatches = 0;
  std::string first;
  for (int iop : {0, 1, -1}) {
    for (int MA = 1; MA <= MB; ++MA) {
      for (int NA = 1; NA <= NB; ++NA) {
        for (int IB = 1; IB + MA - 1 <= MB; ++IB) {
          for (int JB = 1; JB + NA - 1 <= NB; ++JB) {
            const Matrix A = values.matrix(static_cast<std::size_t>(MA) * NA);
            const Matrix B0 = values.matrix(static_cast<std::size_t>(MB) * NB);
            Matrix B = B0, want = B0;
            for (int j = 1; j <= NA; ++j) {
              for (int i = 1; i <= MA; ++i) {
                double& w = want[(JB + j - 2) * MB + (IB + i - 2)];
                const double a = A[(j - 1) * MA + (i - 1)];
                w = iop == 0 ? a : w + iop * a;
              }
            }
            std::int64_t status = -7;
            feldok::INSM11(fs, A, B, MA, NA, MB, NB, IB, JB, iop, status);
            if (status != -7 || B != want) {
              if (mismatches++ == 0) {
                first = "IOP " + std::to_string(iop) + " MA " + std::to_string(MA) + " NA " +
                        std::to_string(NA) + " at " + std::to_string(IB) + "," + std::to_string(JB);
              }
            }
          }
        }
      }
    }
  }
  EXPECT_EQ(mismatches, 0) << "first: " << first;
  EXPECT_TRUE(lines().empty());
}

TEST_F(INSM11Test, ThreeByThreeIntoSixBySix) {
  const Matrix A(9, 1.0);
  Matrix B(36, 0.0);
  std::int64_t status = 0;
  feldok::INSM11(fs, A, B, 3, 3, 6, 6, 4, 4, 0, status);
  for (int j = 1; j <= 6; ++j) {
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(B[(j - 1) * 6 + (i - 1)], i >= 4 && j >= 4 ? 1.0 : 0.0) << i << j;
  }
  EXPECT_EQ(status, 0);
}

struct RefusedInsert {
  int MA, NA, MB, NB, IB, JB, IOP;
};
class INSM11RefusalTest : public testsupport::LibraryFixture,
                          public testing::WithParamInterface<RefusedInsert> {};

TEST_P(INSM11RefusalTest, LeavesBUnchangedAndReports) {
  const RefusedInsert c = GetParam();
  const Matrix A = marked(100);
  Matrix B = marked(100);
  const Matrix before = B;
  std::int64_t status = 0;
  feldok::INSM11(fs, A, B, c.MA, c.NA, c.MB, c.NB, c.IB, c.JB, c.IOP, status);
  EXPECT_EQ(status, -1);
  EXPECT_TRUE(same_bytes(B, before));
  const std::string text = " ENTERING FELDOK ROUTINE INSM11 WITH MA,NA,MB,NB,IB,JB=";
  const std::vector<std::string> want{
      "",
      " *** ERROR RETURN FROM FELDOK ROUTINE INSM11 ***",
      "     ERROR FLAG IERR =   -1",
      "",
      "",
      text + i5(c.MA) + i5(c.NA) + i5(c.MB) + i5(c.NB) + i5(c.IB) + i5(c.JB),
      "",
      "",
      text + i5(c.IOP),
      "",
      " LEAVING FELDOK ROUTINE INSM11",
      ""};
  EXPECT_EQ(lines(), want);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, INSM11RefusalTest,
    testing::Values(RefusedInsert{3, 3, 6, 6, 5, 4, 0}, RefusedInsert{3, 3, 6, 6, 4, 5, 0},
                    RefusedInsert{3, 3, 6, 6, 4, 4, 2}, RefusedInsert{3, 3, 6, 6, 4, 4, -2},
                    RefusedInsert{0, 3, 6, 6, 1, 1, 0}, RefusedInsert{3, 0, 6, 6, 1, 1, 1},
                    RefusedInsert{3, 3, 0, 6, 1, 1, 0}, RefusedInsert{3, 3, 6, -1, 1, 1, 0},
                    RefusedInsert{3, 3, 6, 6, 0, 1, 0}, RefusedInsert{3, 3, 6, 6, 1, -4, -1},
                    RefusedInsert{7, 1, 6, 6, 1, 1, 0}, RefusedInsert{1, 1, 6, 6, 7, 1, 1}));

TEST_F(INSM11Test, TraceWithPrintSwitchOn) {
  fs.IPSW01 = 2;
  const Matrix A{4};
  Matrix B{0, 0};
  std::int64_t status = -7;
  feldok::INSM11(fs, A, B, 1, 1, 2, 1, 2, 1, -1, status);
  EXPECT_EQ(B, (Matrix{0, -4}));
  EXPECT_EQ(status, -7);
  const std::string text = " ENTERING FELDOK ROUTINE INSM11 WITH MA,NA,MB,NB,IB,JB=";
  EXPECT_EQ(lines(), (std::vector<std::string>{"", text + "    1    1    2    1    2    1", "", "",
                                               text + "   -1", "", " LEAVING FELDOK ROUTINE INSM11", ""}));
}

}  // namespace
