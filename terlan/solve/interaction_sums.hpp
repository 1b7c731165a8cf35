// MINSUM's sums of the interaction values, up to four nodes side by side.
// A node's entry list (its interaction values, nine per entry, and each entry's source, already checked)
// gives three sums in global axes, u(1..3); each sum starts from +0 and takes the terms of the entries in
// their order:
// - an element source with node forces F1, F2, F3 adds G(m) F1, then G(3 + m) F2, then G(6 + m) F3, each
//   product rounded and then added;
// - point force k with components fx, fy, fz adds ((fx G(m) + fy G(3 + m)) + fz G(6 + m)) x QINC x
//   VFACT(3), each operation rounded in that order.
// Nodes summed together run side by side, each on its own sums, so that the additions of one node do not
// wait for those of another; every value has exactly the bits of the plain sums written above, one node
// at a time, on every processor (no fused multiply-add, no other order). A processor with the wider
// registers takes a node's three sums in one register, in a clone of the kernel built for it (chosen when
// the program starts); the kernel for any other processor is the same code built for the base instruction
// set. Nothing here fails: the caller has checked every source and count.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "terlan/model/run_context.hpp"

namespace terlan {

// The most nodes summed side by side.
inline constexpr std::size_t kNodesSideBySide = 4;

// What every term takes besides its entry: NODFRC's values from the first force of an element on (the
// second and third force of an element lie `step` and 2 `step` places after its first), the point forces,
// QINC and VFACT(3).
struct InteractionFactors {
  const double* nodfrc = nullptr;
  std::size_t step = 0;
  const PFORCE* pf = nullptr;
  double qinc = 0.0;
  double vfact = 0.0;
};

// One node's entries: `count` entries of nine values each from `values` on, and per entry its source: the
// place in NODFRC of the first force of its element (0 or more), or -k for point force k.
struct InteractionNode {
  const double* values = nullptr;
  const std::ptrdiff_t* sources = nullptr;
  std::size_t count = 0;
};

// The sums u(1..3) of each of the nodes (1 to kNodesSideBySide of them) into sums[0 .. nodes.size() - 1].
void sum_interaction_nodes(const InteractionFactors& f, std::span<const InteractionNode> nodes,
                           std::span<std::array<double, 3>> sums);

}  // namespace terlan
