#include "terlan/solve/interface_equations.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "feldok/files/matrix_routines.hpp"
#include "feldok/results/record_lookup.hpp"
#include "frame/frame_context.hpp"
#include "frame/numbers.hpp"
#include "terlan/model/message_printers.hpp"
#include "terlan/model/pile_geometry.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_control.hpp"
#include "terlan/model/run_trace.hpp"
#include "terlan/solve/block_kernels.hpp"
#include "terlan/solve/load_vectors.hpp"
#include "terlan/solve/pair_lanes.hpp"
#include "terlan/solve/superelement_matrix.hpp"

namespace terlan {
namespace {

constexpr double kSmallestPivotRatio = 1e-10;   // a reduced pivot below this share of its assembled value
constexpr std::int32_t kErrNotPositiveDefinite = 1400;  // + 10 x STATUS

// Locations of the error lines.
constexpr std::int32_t kBuildWithoutJacket = 2;
constexpr std::int32_t kReadAssembledRow = 1;
constexpr std::int32_t kAbmultRead = 1;

// MISC switches.
constexpr std::int32_t kMiscEquations = 1;  // 1: residual check, 2: print of the block rows
constexpr std::int32_t kMiscHeadPrint = 7;

// The routine that reports a refused line of SOLVE1's own prints.
constexpr std::string_view kSolveRoutine = "SOLVE1";

[[noreturn]] void solver_error(TerlanContext& ctx, std::int32_t block, std::int32_t location, std::int32_t status) {
  to_listing_and_log(ctx, "SOLVER", "(/' ERROR OCCURED IN SR/SOLVER    BLOCK,LOCATION =',2I5)", block, location);
  error_end(ctx, status, kRunCodeStop);
}

// The block row of `reals` values between the table and the work file.
std::int32_t move_row(TerlanContext& ctx, std::int32_t op, std::int32_t unit, EquationRow& row, std::int32_t reals) {
  std::int32_t status = 0;
  SPEED_DA(ctx, op, unit, 0, reals, {}, row.storage(), status);
  return status;
}

// The tables must hold what N6 asks of them: the last element of each is reached once through its checked
// accessor, so that the loops below may run on the raw storage.
void check_extent(EquationRow& row, std::int32_t nb) {
  if (nb > 0) (void)row(36 * nb);
}
void check_extent(EquationVector& v, std::int32_t n6) {
  if (n6 > 0) (void)v(n6);
}
template <class Factor>
void check_factor_extent(Factor& f, std::int32_t nb) {
  if (nb > 0) (void)f(18 * nb * (nb + 1));
}

// Where factor row k starts in the factor table: rows 1..k-1 of 36, 72, ... values before it.
constexpr std::size_t factor_row(std::int32_t k) { return static_cast<std::size_t>(18 * k * (k - 1)); }

// The first block h = 1..d of block row d (6 rows over d blocks, column by column) that holds a value
// other than 0 or -0 (a NaN is not 0); the diagonal block d when none before it does.
std::int32_t first_coupled_block(const double* A, std::int32_t d) {
  // A value is 0 when its bits apart from the sign are 0 (a NaN or an infinity has exponent bits); the
  // bits of a block are gathered first and looked at once.
  constexpr std::uint64_t kSign = std::uint64_t{1} << 63;
  for (std::int32_t h = 1; h < d; ++h) {
    const double* b = A + 36 * (h - 1);
    std::uint64_t magnitude = 0;
    for (std::int32_t e = 0; e < 36; ++e) magnitude |= std::bit_cast<std::uint64_t>(b[e]) & ~kSign;
    if (magnitude != 0) return h;
  }
  return d;
}

bool all_finite(const double* v, std::int32_t n) {
  for (std::int32_t i = 0; i < n; ++i) {
    if (!std::isfinite(v[i])) return false;
  }
  return true;
}

// Counts a block product in the work arrays under the kernel that formed it.
void count_product(EQUATION_WORK& w, BlockKernel ran) {
  if (ran == BlockKernel::wide) {
    ++w.wide_block_products;
  } else {
    ++w.generic_block_products;
  }
}

// Z - S, as DOTACC gives it with K = -1.
inline double take_sum(double S, double Z) { return static_cast<double>(-1) * S + Z; }

// Forward pass, step 3, for the earlier factor row h: the columns c = 6(h-1)+1..6h of the block row A
// become A(m, c) := (A(m, c) - sum over k < c of A(m, k) L(c, k)) / L(c, c), c increasing. The sums over the
// columns of the earlier blocks are taken for all 36 (m, c) at once, each continued in increasing k over the
// block itself once its earlier columns are final. The first `skip` columns of A are 0 and every L(c, k)
// there is finite: their terms are all 0 and leave each sum as it was, so they are not taken. The sums
// over the earlier blocks are one block product of the kernel `kernel`; the kernel that ran is counted.
void reduce_by_factor_row(EQUATION_WORK& w, BlockKernel kernel, double* A, const double* F, std::int32_t h,
                          std::int32_t skip) {
  const std::int32_t k0 = 6 * (h - 1);
  std::array<double, 36> sums{};
  double* const S = sums.data();
  if (k0 > skip) count_product(w, block_product(kernel, A + 6 * skip, F + 6 * skip, k0 - skip, sums));
  // The six rows of a column go two at a time: each lane its own sum and its own division.
  for (std::int32_t j = 1; j <= 6; ++j) {
    const std::int32_t c = k0 + j;
    const double* fc = F + 6 * (c - 1);  // column c of the factor row: L(., c)
    double* ac = A + 6 * (c - 1);
    const double* s = S + 6 * (j - 1);
    Pair s0 = load_pair(s), s1 = load_pair(s + 2), s2 = load_pair(s + 4);
    for (std::int32_t jj = 1; jj < j; ++jj) {
      const double* a = A + 6 * (k0 + jj - 1);
      const double l = F[6 * (k0 + jj - 1) + (j - 1)];
      const Pair ll = {l, l};
      s0 += load_pair(a) * ll;
      s1 += load_pair(a + 2) * ll;
      s2 += load_pair(a + 4) * ll;
    }
    const Pair pivot = {fc[j - 1], fc[j - 1]};
    store_pair(ac, (load_pair(ac) - s0) / pivot);
    store_pair(ac + 2, (load_pair(ac + 2) - s1) / pivot);
    store_pair(ac + 4, (load_pair(ac + 4) - s2) / pivot);
  }
}

// The two routes of the interface equations: the routine name of the reports and whether the supports
// are addressed on the M-file by their own number (pile file) or by their M-file node (T-file).
struct BuildRoute {
  std::string_view routine;
  bool by_mfile_node;
};
constexpr BuildRoute kPileFileRoute{"BUILD", false};
constexpr BuildRoute kTFileRoute{"BUILD_KDMR", true};

constexpr std::int32_t kStiffnessType = 1;       // AMATRIX matrix type of the stiffness matrix
constexpr std::int32_t kUpperTriangle = 1;       // its storage code
constexpr std::int32_t kSixAndSix = 6006;        // AMDSTIFF value 5: 1000 x dofs of node I + dofs of node J
constexpr std::int32_t kBlockValues = 200;       // room for an AMDSTIFF record
constexpr std::int32_t kBlockFirstValue = 6;     // element (1, 1) of the block
constexpr std::int32_t kFoundByBuild = 1;        // status of a fault the routine finds itself
constexpr std::int32_t kBuildWithJacket = 1;     // location of a failed write with a superstructure

using Block = platform::OneBased<double, 6, 6>;

// The name under which a test makes the table of the held superstructure rows fail to allocate.
constexpr std::string_view kHeldRowsName = "SUPERSTRUCTURE_ROWS";

// The line of a block row that could not be written: the pile of the row and the location, on the listing
// (while it is open) and the message log; then the error end.
[[noreturn]] void row_write_failed(TerlanContext& ctx, const BuildRoute& route, std::int32_t pile,
                                   std::int32_t location, std::int32_t status) {
  const std::string layout =
      "(/' ERROR OCCURED IN SR/" + std::string(route.routine) + "  PILE,LOCATION =',2I5)";
  to_listing_and_log(ctx, route.routine, layout, pile, location);
  error_end(ctx, status, kRunCodeStop);
}

// With MISC(1) = 2: the diagonal block of block row t + 1 beside its loads, under the heading's number.
void print_row(TerlanContext& ctx, const BuildRoute& route, std::int32_t number, std::int32_t pile, std::int32_t t,
               const EquationRow& EQWORK, const EquationVector& EQLOAD) {
  const std::int32_t NF16 = ctx.rc().nftab.NF16;
  checked_write(ctx, route.routine, NF16, "(//' STIFFNESSES AND LOADS  SUPPORT,PILE=',2I5/)", number, pile);
  for (std::int32_t r = 1; r <= 6; ++r) {
    const auto a = [&](std::int32_t c) { return EQWORK(6 * (6 * t + c - 1) + r); };
    checked_write(ctx, route.routine, NF16, "(1P,6E11.3,E13.3)", a(1), a(2), a(3), a(4), a(5), a(6),
                  EQLOAD(6 * t + r));
  }
}

// Without a superstructure every pile with IFIX 0 or its own number is a support of its own, uncoupled.
void assemble_without_jacket(TerlanContext& ctx, const BuildRoute& route, std::int32_t NF18, EquationRow& EQWORK,
                             EquationVector& EQLOAD) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  std::int32_t status = 0;
  rc.NSUPRT = 0;
  REWIND_DA(ctx, NF18, status);
  if (rc.NPH < 1) return;
  rc.IOPDA = kSpeedWrite;
  for (std::int32_t o = 1; o <= rc.NPH; ++o) {
    if (rc.IFIX(o) != 0 && rc.IFIX(o) != o) continue;
    const std::int32_t t = rc.NSUPRT;
    rc.NSUPRT = t + 1;
    const std::int32_t reals = 36 * (t + 1);
    check_extent(EQWORK, t + 1);
    check_extent(EQLOAD, 6 * (t + 1));
    std::fill_n(EQWORK.storage().data(), reals, 0.0);
    for (std::int32_t c = 1; c <= 6; ++c) {
      for (std::int32_t r = 1; r <= 6; ++r) EQWORK(6 * (6 * t + c - 1) + r) = hv.HSTIFF(o, r, c);
      EQLOAD(6 * t + c) = hv.FIXLOD(o, c) * rc.QINC - hv.HLCORR(o, c);
    }
    status = move_row(ctx, rc.IOPDA, NF18, EQWORK, reals);
    if (status != 0) row_write_failed(ctx, route, o, kBuildWithoutJacket, status);
    if (rc.MISC(kMiscEquations) == 2) print_row(ctx, route, t + 1, o, t, EQWORK, EQLOAD);
  }
  REWIND_DA(ctx, NF18, status);
}

// The superstructure's block of row node `a` and column node `b` (M-file nodes) in the analysis axes.
// AMDSTIFF(matrix, I, J) with I <= J holds at element (l, m) the force at dof l of node J per unit
// displacement m of node I: the block of row node J and column node I. So the record (b, a) is the block
// itself when b <= a, and the record (a, b) is its transpose when b > a (the matrix is symmetric).
void superstructure_block(TerlanContext& ctx, const BuildRoute& route, std::int32_t matrix, std::int32_t a,
                          std::int32_t b, const Block& TRAN66, Block& block) {
  const std::int32_t I = std::min(a, b), J = std::max(a, b);
  const std::int32_t iref[] = {matrix, I, J};
  std::array<double, kBlockValues> q{};  // values past the record's end read 0
  std::int32_t nw = 0, status = 0;
  feldok::GRES73_D(ctx.results, "AMDSTIFF", nw, iref, 3, q, kBlockValues, status);
  if (status != 0) {
    const ReportValue v[] = {{"NODE I:", I}, {"NODE J:", J}};
    matrix_file_failed(ctx, route.routine, "GRES73", "NODAL STIFFNESS FOR SUPERSTRUCTURE NOT FOUND",
                       kReadingMatrixFile, v, status);
  }
  const std::int32_t dofs = nw >= 5 ? frame::nint(q[4]) : 0;
  if (dofs != kSixAndSix) {
    const ReportValue v[] = {{"NODE I:", I}, {"DEGREES OF FREEDOM:", dofs / 1000}, {"NODE J:", J},
                             {"DEGREES OF FREEDOM:", dofs % 1000}};
    matrix_file_failed(ctx, route.routine, "GRES73", "NUMBER OF DEGREES OF FREEDOM IS NOT 6 FOR STRUCT.",
                       kReadingMatrixFile, v, kFoundByBuild);
  }
  const bool transposed = b > a;
  for (std::int32_t l = 1; l <= 6; ++l) {
    for (std::int32_t m = 1; m <= 6; ++m) {
      const double e = q[static_cast<std::size_t>(kBlockFirstValue - 1 + 6 * (l - 1) + (m - 1))];
      if (transposed) block(m, l) = e;
      else block(l, m) = e;
    }
  }
  if (ctx.rc().NOPOS) return;
  // block := TRAN66t block TRAN66.
  Block C{"C"};
  std::int64_t st = 0;
  feldok::MULT10(ctx.fs, TRAN66.storage(), block.storage(), C.storage(), 6, 6, 6, 2, st);
  if (st == 0) feldok::MULT10(ctx.fs, C.storage(), TRAN66.storage(), block.storage(), 6, 6, 6, 1, st);
  if (st != 0) error_end(ctx, static_cast<std::int32_t>(st), kRunCodeStop);
}

// The rows held for the build ahead: kept when they were formed for the same stiffness matrix, route,
// axes and support nodes, else dropped (and the table taken when it is not yet had) and formed again as
// the build goes. Returns the table, or nullptr when the memory for it cannot be had.
SuperstructureRows* held_rows(TerlanContext& ctx, const BuildRoute& route, std::int32_t matrix, const Block& TRAN66,
                              const std::vector<std::int32_t>& nodes) {
  SuperstructureRows& held = ctx.eqwork->superstructure;
  if (held.unavailable) return nullptr;
  const bool nopos = ctx.rc().NOPOS;
  std::array<double, 36> tran66{};
  std::copy_n(TRAN66.storage().data(), 36, tran66.begin());
  const bool same = held.by_mfile_node == route.by_mfile_node && held.matrix == matrix && held.nopos == nopos &&
                    std::memcmp(held.tran66.data(), tran66.data(), sizeof tran66) == 0 && held.nodes == nodes;
  if (same && held.rows > 0) return &held;
  held.rows = 0;
  held.by_mfile_node = route.by_mfile_node;
  held.matrix = matrix;
  held.nopos = nopos;
  held.tran66 = tran66;
  const std::size_t n = nodes.size();
  try {
    if (ctx.failing_allocation == kHeldRowsName) throw std::bad_alloc();
    held.nodes = nodes;
    held.values.assign(18 * n * (n + 1), 0.0);
  } catch (const std::bad_alloc&) {
    held = SuperstructureRows{};
    held.unavailable = true;
    return nullptr;
  }
  return &held;
}

// With a superstructure: block row i holds the superstructure's blocks of support i against supports
// 1..i, turned into the analysis axes, with the head stiffness of its pile added on the diagonal. The
// superstructure's part of each row is formed from the M-file once, at the first build, and taken from
// the rows held at every later one (with the same reads of the file's element and matrix records, so that
// a file that no longer holds them fails as before). While the matrix routines or the results layer
// trace their calls, every row is formed from the file, so that each traced call is made.
void assemble_with_jacket(TerlanContext& ctx, const BuildRoute& route, std::int32_t NF18, EquationRow& EQWORK,
                          EquationVector& EQLOAD) {
  RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  std::int32_t status = 0;
  REWIND_DA(ctx, NF18, status);
  Block TRAN66{"TRAN66"};
  std::int64_t tran_status = 0;
  build_tran66(ctx, TRAN66, tran_status);
  if (tran_status != 0) error_end(ctx, static_cast<std::int32_t>(tran_status), kRunCodeStop);

  const SuperelementMatrix se = find_superelement_matrix(ctx, route.routine, kStiffnessAmatrixMissing);
  const std::optional<AmatrixEntry> stiffness = se.entries.first_of_type(kStiffnessType);
  if (!stiffness) {
    matrix_file_failed(ctx, route.routine, "GRES73", "SUPERSTRUCTURE STIFFNESS MATRIX NOT FOUND", kReadingMatrixFile,
                       {}, kFoundByBuild);
  }
  if (stiffness->storage != kUpperTriangle) {
    matrix_file_failed(ctx, route.routine, "GRES73", "SUPERSTRUCTURE STIFFNESS MATRIX NOT STORED AS",
                       "UPPER TRIANGLE ON MATRIX INTERFACE FILE.", {}, kFoundByBuild);
  }
  if (rc.NSUPRT < 1) {
    REWIND_DA(ctx, NF18, status);
    return;
  }
  const auto node = [&](std::int32_t k) { return route.by_mfile_node ? ctx.route.support.NODE_COUPL(k) : k; };
  std::vector<std::int32_t> nodes(static_cast<std::size_t>(rc.NSUPRT));
  for (std::int32_t k = 1; k <= rc.NSUPRT; ++k) nodes[static_cast<std::size_t>(k - 1)] = node(k);
  SuperstructureRows* const held = held_rows(ctx, route, stiffness->number, TRAN66, nodes);
  const bool traced = ctx.fs.IPSW01 > 0 || ctx.results.IPSW73 > 0;
  rc.IOPDA = kSpeedWrite;
  Block block{"block"};
  for (std::int32_t i = 1; i <= rc.NSUPRT; ++i) {
    const std::int32_t t = i - 1;
    const std::int32_t reals = 36 * i;
    check_extent(EQWORK, i);
    check_extent(EQLOAD, 6 * i);
    const std::int32_t a = node(i);
    double* const row = EQWORK.storage().data();
    if (held != nullptr && !traced && i <= held->rows) {
      std::copy_n(held->values.data() + factor_row(i), reals, row);
    } else {
      for (std::int32_t k = 1; k <= i; ++k) {
        superstructure_block(ctx, route, stiffness->number, a, node(k), TRAN66, block);
        for (std::int32_t m = 1; m <= 6; ++m) {
          for (std::int32_t l = 1; l <= 6; ++l) EQWORK(6 * (6 * (k - 1) + m - 1) + l) = block(l, m);
        }
      }
      if (held != nullptr && i == held->rows + 1) {
        std::copy_n(row, reals, held->values.data() + factor_row(i));
        held->rows = i;
      }
    }
    const std::int32_t P = rc.ISUPPL(i);
    for (std::int32_t c = 1; c <= 6; ++c) {
      EQLOAD(6 * t + c) = hv.FIXLOD(P, c) * rc.QINC - hv.HLCORR(P, c);
      for (std::int32_t r = 1; r <= 6; ++r) EQWORK(6 * (6 * t + c - 1) + r) += hv.HSTIFF(P, r, c);
    }
    status = move_row(ctx, rc.IOPDA, NF18, EQWORK, reals);
    if (status != 0) row_write_failed(ctx, route, P, kBuildWithJacket, status);
    if (rc.MISC(kMiscEquations) == 2) print_row(ctx, route, a, P, t, EQWORK, EQLOAD);
  }
  REWIND_DA(ctx, NF18, status);
}

void assemble_rows(TerlanContext& ctx, const BuildRoute& route, std::int32_t NF18, EquationRow& EQWORK,
                   EquationVector& EQLOAD) {
  if (ctx.rc().JACK != 0) {
    assemble_with_jacket(ctx, route, NF18, EQWORK, EQLOAD);
  } else {
    assemble_without_jacket(ctx, route, NF18, EQWORK, EQLOAD);
  }
}

// The solution spread over the supports of the superstructure.
void spread_with_jacket(TerlanContext& ctx, const EquationVector& X) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  for (std::int32_t k = 1; k <= rc.NSUPRT; ++k) {
    for (std::int32_t c = 1; c <= 6; ++c) hv.DSPINC(rc.ISUPPL(k), c) = X(6 * (k - 1) + c);
  }
}

void spread_without_jacket(TerlanContext& ctx, const EquationVector& X) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  std::int32_t k = 0;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.IFIX(i) != 0 && rc.IFIX(i) != i) continue;
    ++k;
    for (std::int32_t c = 1; c <= 6; ++c) hv.DSPINC(i, c) = X(6 * (k - 1) + c);
  }
}

// Members of a pile group follow their group head as a rigid body in the plane of the heads.
void follow_group_heads(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  HEADVL& hv = *ctx.headvl;
  const PILGEO& g = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    const std::int32_t m = rc.IFIX(i);
    if (m <= 0 || m == i) continue;
    const double dx = g.XNOD(1, i) - g.XNOD(1, m);
    const double dy = g.YNOD(1, i) - g.YNOD(1, m);
    const double u1 = hv.DSPINC(m, 1), u2 = hv.DSPINC(m, 2), u3 = hv.DSPINC(m, 3);
    const double u4 = hv.DSPINC(m, 4), u5 = hv.DSPINC(m, 5), u6 = hv.DSPINC(m, 6);
    hv.DSPINC(i, 1) = u1 - u6 * dy;
    hv.DSPINC(i, 2) = u2 + u6 * dx;
    hv.DSPINC(i, 3) = u3 - u5 * dx + u4 * dy;
    hv.DSPINC(i, 4) = u4;
    hv.DSPINC(i, 5) = u5;
    hv.DSPINC(i, 6) = u6;
  }
}

// Both triples of a global six-vector of pile i into its pile axes.
template <class Global, class Local>
void to_pile_axes(const PILGEO& g, std::int32_t i, const Global& from, Local& to) {
  for (std::int32_t t = 0; t <= 3; t += 3) {
    const double g1 = from(i, t + 1), g2 = from(i, t + 2), g3 = from(i, t + 3);
    for (std::int32_t k = 1; k <= 3; ++k) {
      to(i, t + k) = g.TRMAT(3 * (k - 1) + 1, i) * g1 + g.TRMAT(3 * (k - 1) + 2, i) * g2 +
                     g.TRMAT(3 * (k - 1) + 3, i) * g3;
    }
  }
}

void head_print(TerlanContext& ctx) {
  const RUNCOM& rc = ctx.rc();
  const HEADVL& hv = *ctx.headvl;
  const auto put = [&](std::string_view layout, const auto&... a) {
    checked_write(ctx, kSolveRoutine, rc.nftab.NF16, layout, a...);
  };
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    double v[6];
    for (std::int32_t c = 1; c <= 6; ++c) v[c - 1] = hv.FIXLOD(i, c) * rc.QINC - hv.HLCORR(i, c);
    put("(/' PILE HEAD NUMBER =',I5,4X,'PRINT FROM SR/SOLVER1'/' VECTOR',1P,6E12.4)", i, v[0], v[1], v[2], v[3], v[4],
        v[5]);
    put("(' FRC GL',1P,6E12.4)", hv.FRCINC(i, 1), hv.FRCINC(i, 2), hv.FRCINC(i, 3), hv.FRCINC(i, 4),
        hv.FRCINC(i, 5), hv.FRCINC(i, 6));
    put("(' DSP GL',1P,6E12.4)", hv.DSPINC(i, 1), hv.DSPINC(i, 2), hv.DSPINC(i, 3), hv.DSPINC(i, 4),
        hv.DSPINC(i, 5), hv.DSPINC(i, 6));
    if (rc.NEL(i) != 0) {
      put("(' DSP LC',1P,6E12.4)", hv.DSPLOC(i, 1), hv.DSPLOC(i, 2), hv.DSPLOC(i, 3), hv.DSPLOC(i, 4),
          hv.DSPLOC(i, 5), hv.DSPLOC(i, 6));
    }
  }
}

}  // namespace

void DOTACC(const double* X, const double* Y, double& Z, std::int32_t INCX, std::int32_t INCY, std::int32_t N,
            std::int32_t K) {
  double s = 0.0;
  const std::ptrdiff_t incx = INCX, incy = INCY;
  for (std::int32_t j = 0; j < N; ++j) s += X[j * incx] * Y[j * incy];
  Z = K == 0 ? s : static_cast<double>(K) * s + Z;
}

void BUILD(TerlanContext& ctx, std::int32_t, std::int32_t NF18, EquationRow& EQWORK, EquationVector& EQLOAD) {
  assemble_rows(ctx, kPileFileRoute, NF18, EQWORK, EQLOAD);
}

void SOLVER(TerlanContext& ctx, std::int32_t NF18, EquationRow& EQWORK, std::int32_t NF19, EquationRow&,
            EquationVector& EQLOAD, EquationVector& EQSOLN, std::int32_t N6, std::int32_t& STATUS, std::int32_t,
            std::int32_t) {
  const std::int32_t nb = N6 / 6;
  EQUATION_WORK& w = *ctx.eqwork;
  auto& EQFACT = w.EQFACT;
  const BlockKernel kernel = w.generic_block_kernel ? BlockKernel::generic : default_block_kernel();
  check_extent(EQWORK, nb);
  check_factor_extent(EQFACT, nb);
  check_extent(EQLOAD, N6);
  check_extent(EQSOLN, N6);
  double* const L = EQFACT.storage().data();
  double* const X = EQSOLN.storage().data();  // X(r) at X[r - 1]
  std::int32_t status = 0;
  STATUS = 0;

  // The factor rows stay in memory (EQFACT) from the forward pass to the backward pass rather than going
  // through SCRATCH.19 and being read back from it; the sums are the same, term by term in the same order,
  // so the factor and the solution are the same to the last bit.
  //
  // The blocks of a row ahead of its first coupled block are 0 (all of them for a support the others do
  // not reach, as without a superstructure). Their terms in the row's sums are then products of 0 with a
  // finite value, and a sum that starts from 0 and adds such terms first is still 0 after them: they are
  // left out of the reductions, the diagonal block and both substitutions, and every other term stays
  // where it is. So uncoupled supports cost a fixed amount each, not one growing with the square of the
  // number of rows before them, and the result is unchanged. While a factor value or a reduced right-hand
  // side met so far is infinite or NaN (where 0 times it is not 0) every term is taken.
  std::array<std::int32_t, 100> first{};  // first coupled block of each row; nb <= 100 by the extents above
  bool finite = true;

  std::copy_n(EQLOAD.storage().data(), std::max(N6, 0), X);
  REWIND_DA(ctx, NF18, status);
  REWIND_DA(ctx, NF19, status);

  // Forward pass: factorisation and forward substitution, one block row at a time. Each block row is read
  // straight into its place in EQFACT and reduced there, so that it becomes its factor row where it lies
  // (the rows of EQFACT before it are those of L, the row itself the assembled one until it is reduced).
  for (std::int32_t d = 1; d <= nb; ++d) {
    double* const A = L + factor_row(d);
    SPEED_DA(ctx, kSpeedRead, NF18, 0, 36 * d, {}, std::span(A, static_cast<std::size_t>(36 * d)), status);
    if (status != 0) solver_error(ctx, d, kReadAssembledRow, status);
    const std::int32_t f = finite ? first_coupled_block(A, d) : 1;
    first[static_cast<std::size_t>(d - 1)] = f;
    const std::int32_t skip = 6 * (f - 1);  // columns left out of every sum of the row
    for (std::int32_t h = f; h < d; ++h) reduce_by_factor_row(w, kernel, A, L + factor_row(h), h, skip);
    // The diagonal block, row by row, each row followed by its forward substitution. The sums of both
    // over the columns of the earlier blocks are taken first, all at once: those of the diagonal block as
    // the block product of the row with itself (S(g, j), of which the 21 with j <= g are used), the six of
    // the substitution side by side. Each is then continued in increasing k over the diagonal block as
    // its values become final, and taken from its value as DOTACC takes it.
    const std::int32_t c0 = 6 * (d - 1);
    const double* const from = A + 6 * skip;  // A(1, skip + 1)
    std::array<double, 36> diagonal{};
    if (c0 > skip) count_product(w, block_product(kernel, from, from, c0 - skip, diagonal));
    std::array<double, 6> substitution{};
    for (std::int32_t k = 0; k < c0 - skip; ++k) {
      const double* a = from + 6 * k;
      const double x = X[skip + k];
      for (std::int32_t m = 0; m < 6; ++m) substitution[static_cast<std::size_t>(m)] += a[m] * x;
    }
    for (std::int32_t g = 1; g <= 6; ++g) {
      for (std::int32_t j = 1; j <= g; ++j) {
        const std::int32_t c = c0 + j;
        double& agc = A[6 * (c - 1) + (g - 1)];
        const double v = agc;
        double sum = diagonal[static_cast<std::size_t>(6 * (j - 1) + (g - 1))];
        for (std::int32_t k = c0; k < c - 1; ++k) sum += A[6 * k + (g - 1)] * A[6 * k + (j - 1)];
        agc = take_sum(sum, agc);
        if (j == g) {
          if (v <= 0.0) STATUS = 1;
          else if (agc <= 0.0) STATUS = 2;
          else if (agc < kSmallestPivotRatio * v) STATUS = 3;
          if (STATUS != 0) {
            std::copy_n(A, 36 * d, EQWORK.storage().data());
            REWIND_DA(ctx, NF18, status);
            REWIND_DA(ctx, NF19, status);
            return;
          }
          agc = std::sqrt(agc);
        } else {
          agc /= A[6 * (c - 1) + (j - 1)];
        }
      }
      const std::int32_t r = c0 + g;
      double sum = substitution[static_cast<std::size_t>(g - 1)];
      for (std::int32_t k = c0; k < r - 1; ++k) sum += A[6 * k + (g - 1)] * X[k];
      X[r - 1] = take_sum(sum, X[r - 1]);
      X[r - 1] /= A[6 * (r - 1) + (g - 1)];
    }
    // The factor row is the block row as reduced; ahead of its first coupled block it holds the zeros
    // (and any -0) the block row was read with.
    if (finite) finite = all_finite(from, 36 * d - 6 * skip) && all_finite(X + c0, 6);
  }

  // Backward pass: Lt X = Y from the last block row up.
  for (std::int32_t d = nb; d >= 1; --d) {
    const double* const F = L + factor_row(d);
    const std::int32_t c0 = 6 * (d - 1);
    for (std::int32_t i = 0; i <= 5; ++i) {
      const std::int32_t r = 6 * d - i;
      const std::int32_t g = r - c0;
      const double* column = F + 6 * (r - 1);  // L(., r) over the rows of the block
      if (i > 0) DOTACC(column + g, X + r, X[r - 1], 1, 1, i, -1);
      X[r - 1] /= column[g - 1];
    }
    // Columns ahead of the row's first coupled block are 0 in L: X(c) - 0 is X(c) while the six values
    // they would multiply are finite.
    const std::int32_t skip = all_finite(X + c0, 6) ? 6 * (first[static_cast<std::size_t>(d - 1)] - 1) : 0;
    for (std::int32_t c = skip + 1; c <= c0; ++c) DOTACC(F + 6 * (c - 1), X + c0, X[c - 1], 1, 1, 6, -1);
  }
  REWIND_DA(ctx, NF18, status);
  REWIND_DA(ctx, NF19, status);
}

void ABMULT(TerlanContext& ctx, std::int32_t NF18, EquationRow& EQWORK, EquationVector& EQSOLN,
            EquationVector& EQRESI, std::int32_t N6, std::int32_t, std::int32_t) {
  const std::int32_t nb = N6 / 6;
  check_extent(EQWORK, nb);
  check_extent(EQSOLN, N6);
  check_extent(EQRESI, N6);
  const double* const A = EQWORK.storage().data();
  const double* const X = EQSOLN.storage().data();
  double* const R = EQRESI.storage().data();
  std::int32_t status = 0;
  REWIND_DA(ctx, NF18, status);
  for (std::int32_t b = 1; b <= nb; ++b) {
    status = move_row(ctx, kSpeedRead, NF18, EQWORK, 36 * b);
    if (status != 0) {
      to_listing_and_log(ctx, "ABMULT", "(/' ERROR OCCURED IN SR/ABMULT   BLOCK,LOC=',2I5)", b, kAbmultRead);
      error_end(ctx, status, kRunCodeStop);
    }
    const std::int32_t c0 = 6 * (b - 1);
    for (std::int32_t d = 1; d <= 6; ++d) DOTACC(A + (d - 1), X, R[c0 + d - 1], 6, 1, 6 * b, 0);
    for (std::int32_t c = 1; c <= c0; ++c) DOTACC(A + 6 * (c - 1), X + c0, R[c - 1], 1, 1, 6, 1);
  }
  REWIND_DA(ctx, NF18, status);
}

void BUILD_KDMR(TerlanContext& ctx, std::int32_t, std::int32_t NF18, EquationRow& EQWORK,
                EquationVector& EQLOAD) {
  assemble_rows(ctx, kTFileRoute, NF18, EQWORK, EQLOAD);
}

void SOLVE1(TerlanContext& ctx) {
  RUNCOM& rc = ctx.rc();
  EQUATION_WORK& w = *ctx.eqwork;
  const NFTAB& nf = rc.nftab;
  if (rc.LTFILE) {
    BUILD_KDMR(ctx, nf.NF8, nf.NF18, w.EQWORK, w.EQLOAD);
  } else {
    BUILD(ctx, nf.NF8, nf.NF18, w.EQWORK, w.EQLOAD);
  }

  const std::int32_t N6 = 6 * rc.NSUPRT;
  std::int32_t STATUS = 0;
  SOLVER(ctx, nf.NF18, w.EQWORK, nf.NF19, w.FACROW, w.EQLOAD, w.EQSOLN, N6, STATUS, nf.NF14, nf.NF16);
  if (STATUS != 0) {
    ERRMSG(ctx, kErrNotPositiveDefinite + 10 * STATUS, N6, rc.NSUPRT, w.EQWORK(1));
    error_end(ctx, rc.IERR, kRunCodeStop);
  }

  if (rc.MISC(kMiscEquations) == 1) {
    ABMULT(ctx, nf.NF18, w.EQWORK, w.EQSOLN, w.EQRESI, N6, nf.NF14, nf.NF16);
    rc.EQERR = 0.0;
    std::int32_t at = 0;
    for (std::int32_t i = 1; i <= N6; ++i) {
      const double e = std::abs(w.EQRESI(i) - w.EQLOAD(i));
      if (e >= rc.EQERR) {
        rc.EQERR = e;
        at = i;
      }
    }
    checked_write(ctx, kSolveRoutine, nf.NF16, "(5X,' EQUATION SOLUTION ERROR   ELM , ERR =',I5,E12.3)", at,
                  rc.EQERR);
  }

  if (rc.JACK != 0) {
    spread_with_jacket(ctx, w.EQSOLN);
  } else {
    spread_without_jacket(ctx, w.EQSOLN);
  }
  if (rc.IGROUP != 0) follow_group_heads(ctx);

  HEADVL& hv = *ctx.headvl;
  const PILGEO& g = *ctx.pilgeo;
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) != 0) to_pile_axes(g, i, hv.DSPINC, hv.DSPLOC);
  }
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    for (std::int32_t r = 1; r <= 6; ++r) {
      double f = 0.0;
      for (std::int32_t c = 1; c <= 6; ++c) f += hv.HSTIFF(i, r, c) * hv.DSPINC(i, c);
      hv.FRCINC(i, r) = f + hv.HLCORR(i, r);
    }
  }
  if (rc.MISC(kMiscHeadPrint) == 1) head_print(ctx);
  for (std::int32_t i = 1; i <= rc.NPH; ++i) {
    if (rc.NEL(i) != 0) to_pile_axes(g, i, hv.FRCINC, hv.FRCLOC);
  }
}

}  // namespace terlan
