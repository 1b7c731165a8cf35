#include "terlan/solve/interaction_sums.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/processor.hpp"

namespace terlan {
namespace {

// Four values side by side in the lanes of a register: each lane takes exactly the operations of a
// single value, so the lanes give the bits that the same sums of single values give.
using Quad = double __attribute__((vector_size(4 * sizeof(double))));

// The values of four doubles from `at` on. A four-wide value is never passed to or returned from a
// function, which the processors without the wider registers would pass otherwise than those with them.
[[gnu::always_inline]] inline void load_quad(Quad& v, const double* at) { std::memcpy(&v, at, sizeof v); }

// What force 3 gives components 1..3, G[6..8], in lanes 0..2, taken from G[5..8] so that nothing past the
// entry is read.
[[gnu::always_inline]] inline void load_third_force(Quad& v, const double* G) {
  Quad from5;
  load_quad(from5, G + 5);
  v = __builtin_shufflevector(from5, from5, 1, 2, 3, 3);
}

// A node's three sums while they run, components 1..3 in lanes 0..2 (lane 3 takes values of no meaning).
struct NodeSums {
  Quad u = {0.0, 0.0, 0.0, 0.0};
};

// Adds the entry of values G[0..8] (values 1..9) and source `source` to a node's sums, in the order of the
// force components 1..3. G[0], G[1], G[2] are what force 1 gives components 1, 2, 3, and so on, so the
// three components take each force from values that lie side by side.
[[gnu::always_inline]] inline void add_entry(const InteractionFactors& f, const double* G, std::ptrdiff_t source,
                                             NodeSums& s) {
  Quad g1, g2, g3;
  load_quad(g1, G);
  load_quad(g2, G + 3);
  load_third_force(g3, G);
  if (source >= 0) [[likely]] {
    const double* F = f.nodfrc + source;
    const std::size_t step = f.step;
    const double f1 = F[0], f2 = F[step], f3 = F[2 * step];
    s.u += g1 * Quad{f1, f1, f1, f1};
    s.u += g2 * Quad{f2, f2, f2, f2};
    s.u += g3 * Quad{f3, f3, f3, f3};
  } else {
    const std::int32_t k = static_cast<std::int32_t>(-source);
    const double fx = f.pf->PFFX(k), fy = f.pf->PFFY(k), fz = f.pf->PFFZ(k);
    const double q = f.qinc, v = f.vfact;
    s.u += (Quad{fx, fx, fx, fx} * g1 + Quad{fy, fy, fy, fy} * g2 + Quad{fz, fz, fz, fz} * g3) * Quad{q, q, q, q} *
           Quad{v, v, v, v};
  }
}

// A node being summed: its entries and the first of them not yet summed.
struct NodeLane {
  const InteractionNode* node = nullptr;
  std::size_t next = 0;
  NodeSums sums;
};

// The next `steps` entries of K nodes, the nodes side by side and each entry after the one before, so
// that every node adds its terms in its own order while the additions of the others fill the waits.
// Unrolled over the nodes, so that every node's sums stay in registers from one entry to the next instead
// of going through memory at each.
template <std::size_t K>
[[gnu::always_inline]] inline void sum_side_by_side(const InteractionFactors& f,
                                                    const std::array<NodeLane*, kNodesSideBySide>& lanes,
                                                    std::size_t steps) {
  std::array<NodeSums, K> s;
  std::array<const double*, K> G;
  std::array<const std::ptrdiff_t*, K> source;
  for (std::size_t k = 0; k < K; ++k) {
    s[k] = lanes[k]->sums;
    G[k] = lanes[k]->node->values + 9 * lanes[k]->next;
    source[k] = lanes[k]->node->sources + lanes[k]->next;
  }
  for (std::size_t i = 0; i < steps; ++i) {
#pragma GCC unroll 4
    for (std::size_t k = 0; k < K; ++k) add_entry(f, G[k] + 9 * i, source[k][i], s[k]);
  }
  for (std::size_t k = 0; k < K; ++k) {
    lanes[k]->sums = s[k];
    lanes[k]->next += steps;
  }
}

// The next `steps` entries of the first `running` lanes. An x86-64 processor with the wider registers takes
// the four lanes of a node's sums in one register, in a clone built for it: the same operations in each
// lane, so the same bits.
OFFSHORE_PILES_X86_64_CLONES("avx2", "default")
void sum_running(const InteractionFactors& f, const std::array<NodeLane*, kNodesSideBySide>& lanes,
                 std::size_t running, std::size_t steps) {
  switch (running) {
    case 1: sum_side_by_side<1>(f, lanes, steps); break;
    case 2: sum_side_by_side<2>(f, lanes, steps); break;
    case 3: sum_side_by_side<3>(f, lanes, steps); break;
    default: sum_side_by_side<4>(f, lanes, steps); break;
  }
}

}  // namespace

void sum_interaction_nodes(const InteractionFactors& f, std::span<const InteractionNode> nodes,
                           std::span<std::array<double, 3>> sums) {
  assert(nodes.size() <= kNodesSideBySide && sums.size() >= nodes.size());
  const std::size_t held = std::min(nodes.size(), kNodesSideBySide);
  std::array<NodeLane, kNodesSideBySide> lane;
  for (std::size_t l = 0; l < held; ++l) lane[l].node = &nodes[l];
  // The nodes that still have entries run together, as far as the one with the fewest left; then again
  // with those that have entries left.
  for (;;) {
    std::array<NodeLane*, kNodesSideBySide> running{};
    std::size_t k = 0;
    std::size_t steps = 0;
    for (std::size_t l = 0; l < held; ++l) {
      const std::size_t left = lane[l].node->count - lane[l].next;
      if (left == 0) continue;
      steps = k == 0 ? left : std::min(steps, left);
      running[k++] = &lane[l];
    }
    if (k == 0) break;
    sum_running(f, running, k, steps);
  }
  for (std::size_t l = 0; l < held; ++l) sums[l] = {lane[l].sums.u[0], lane[l].sums.u[1], lane[l].sums.u[2]};
}

}  // namespace terlan
