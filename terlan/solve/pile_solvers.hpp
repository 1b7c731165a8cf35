// The element solutions of one pile: the axial (AXSLV), torsional (TORSLV) and lateral (LATSLV, or
// LATSLV_NEW with the exact shear integral) problems, each marched element by element from the tip (or from
// the lowest node that takes part) up to the head.
// Each routine works on the pile record in ctx.pilrec (the record of pile IP, already read), with the soil
// springs KLAT1, KLAT2, KAXL, TORSTF, TIPSPR left there by the spring routines, the element loads, the
// special node values and the soil displacement increments SDINC. It returns the head forces F and the head
// displacements U that belong to the given tip values X, and leaves DSPNEW, ELFINC and ELSINC of the whole
// pile in the record. All values are increments of the current iteration, in pile axes; node 1 is the head.
// Tip codes (ICTIP of the pile):
//   1      a fixed tip: the tip value given is a force and the tip displacement 0
//   -k     the torsional and lateral solutions start at node k and everything below it stays zero (the
//          axial solution always covers the whole pile)
//   other  the tip value is a displacement and the tip spring acts
// Softening: except in a first load vector of a single increment (LVEC = 1 and NUMINC = 1), an element whose
// section yield value SECT(c, seccol::kYield) is at least EPS and not above the element's ELSTRS has its stiffnesses
// divided by 100.
// Trace: when MISC(11) is not 0, each routine prints a heading and one line per element on that unit.
// Terms: the head stiffness solves each pile from several tip values on the same springs. The parts of the
// element and node solutions that do not depend on the tip values are formed once per pile into PileTerms
// (form_pile_terms) and the solvers given them take them from there; they are the values the solvers
// without terms form at each element, from the same operations in the same order, so both give the same
// results to the last bit. Terms hold for the record they were formed from, while its springs, soil
// displacement increments, loads, special node values, stresses and QINC stay as they were: the solvers
// change none of these.
// Failure: the solvers never stop the run. A non-positive element factor is reported by ERRMSG with the
// pile, the element and the factor:
//   1110         axial
//   1210         torsion
//   1310, 1320   lateral
// The solution goes on with that factor and IERR is cleared right after the message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

#include "platform/one_based.hpp"
#include "terlan/model/pile_record.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// A six-entry pile or head vector in component order: 1, 2 lateral translation, 3 axial, 4, 5 rotation,
// 6 twist.
using PileVector = platform::OneBased<double, 6>;

// The parts of the solutions of one pile that do not depend on the tip values. The areas are not cleared:
// form_pile_terms writes every node and element of the pile that the solvers read (nodes 1..NEL+1, the
// axial terms of elements 1..NEL, the torsional and lateral ones of the elements above the start node),
// and each index is checked against the most nodes or elements of a pile, as for any table. The head
// stiffness forms them for each pile afresh, in an area of its own call.
struct PileTerms {
  // The 0-based place of 1-based index i in a, checked as for any table.
  template <class A>
  static std::size_t at(const A&, const char* name, std::int32_t i) {
    static constexpr std::array<std::int32_t, 1> kExtent{static_cast<std::int32_t>(std::tuple_size_v<A>)};
    return platform::table_offset(name, kExtent, i);
  }
  // Per node and component: the special spring SPV1, the special load SPV2 x QINC and the given soil
  // displacement SPV3 x QINC; the second-order moments.
  struct Passage {
    double spring, load, given;
  };
  struct Node {
    const Passage& component(std::int32_t k) const { return passage[at(passage, "PILETERMS_COMPONENT", k)]; }
    Passage& component(std::int32_t k) { return passage[at(passage, "PILETERMS_COMPONENT", k)]; }
    std::array<Passage, 6> passage;
    double somom1, somom2;
  };
  struct Axial {
    std::int32_t js;
    double L, EA, k, s_u, q, c, ks, temperature;
  };
  struct Torsion {
    std::int32_t js;
    double L, h, k, a, c, area;
  };
  // The element in the frame of the direction of movement at its lower node.
  struct Lateral {
    std::int32_t js;
    double c, s, s_a, s_b, s_au, s_bu, q_a, q_b, k_na, k_nb, L, L2, fb, k_a, k_b, D_a, D_b, qL2_a, qL2_b;
    // The 0.375 k L^2 / GA form.
    double fs, q12_a, q12_b, Cs_a, Cs_b;
    // The exact shear integral.
    double EI, Eq, G3, Q4_a, Q2_a, Qb_q, sk3_a, sk3_b, Bsk_a, Bsk_b;
  };

  const Node& node(std::int32_t n) const { return nodes_[at(nodes_, "PILETERMS_NODE", n)]; }
  Node& node(std::int32_t n) { return nodes_[at(nodes_, "PILETERMS_NODE", n)]; }
  const Axial& axial(std::int32_t e) const { return axial_[at(axial_, "PILETERMS_AXIAL", e)]; }
  Axial& axial(std::int32_t e) { return axial_[at(axial_, "PILETERMS_AXIAL", e)]; }
  const Torsion& torsion(std::int32_t e) const { return torsion_[at(torsion_, "PILETERMS_TORSION", e)]; }
  Torsion& torsion(std::int32_t e) { return torsion_[at(torsion_, "PILETERMS_TORSION", e)]; }
  const Lateral& lateral(std::int32_t e) const { return lateral_[at(lateral_, "PILETERMS_LATERAL", e)]; }
  Lateral& lateral(std::int32_t e) { return lateral_[at(lateral_, "PILETERMS_LATERAL", e)]; }

  // The pile and the shear form the terms were formed for (0: none yet).
  std::int32_t pile = 0;
  bool exact_shear = false;
  // No solution from these terms prints anything: there is no trace unit and no element factor to report.
  bool quiet = false;

 private:
  std::array<Node, kMaxNodes> nodes_;
  std::array<Axial, kMaxElements> axial_;
  std::array<Torsion, kMaxElements> torsion_;
  std::array<Lateral, kMaxElements> lateral_;
};

// The terms of pile IP (its record in ctx.pilrec) for the lateral solution of the given shear form.
void form_pile_terms(const TerlanContext& ctx, std::int32_t IP, bool exact_shear, PileTerms& terms);

// X3: the axial tip displacement in and out (for tip code 1 the tip force in, 0 out); F3: the axial force
// at the head, below the head node's special spring; U3: the axial head displacement.
void AXSLV(TerlanContext& ctx, std::int32_t IP, double& X3, double& F3, double& U3);

// X6: the tip twist (for tip code 1 the tip torque; X6 is then left as given); F6: the head torque; U6: the
// head twist.
void TORSLV(TerlanContext& ctx, std::int32_t IP, double& X6, double& F6, double& U6);

// X entries 1, 2, 4, 5: the tip displacements and rotations (for tip code 1 the tip forces and moments, and
// X(1..5) are 0 afterwards); F and U entries 1, 2, 4, 5: the head forces and moments and the head
// displacements and rotations. Shear deformation with 0.375 k L^2 / GA terms.
void LATSLV(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U);

// As LATSLV, with the shear deformation of each element the exact integral of its shear force over the
// shear stiffness SECT(c, seccol::kShear) / 2.
void LATSLV_NEW(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U);

// AXSLV, TORSLV and LATSLV (LATSLV_NEW when exact_shear) of pile IP, with the results, the record and the
// messages of these three calls made in this order. Without a trace the three run side by side in one pass
// over the elements, and the messages of their factors are made after it, in the order of the calls.
void pile_solution(TerlanContext& ctx, std::int32_t IP, bool exact_shear, double& X3, double& F3, double& U3,
                   double& X6, double& F6, double& U6, PileVector& X, PileVector& F, PileVector& U);

// As LATSLV or LATSLV_NEW (as the terms were formed), from the terms of pile IP.
void lateral_solution(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U,
                      const PileTerms& terms);

// Pile IP solved from each of several sets of tip values, in turn, as the calls above would solve it: the
// results of each, and the record and the messages as the last call leaves them. Where the terms are quiet
// the solutions are made side by side, element by element, each with its own operations in their order;
// otherwise one after the other (AXSLV, TORSLV, and LATSLV or LATSLV_NEW as the terms were formed).
inline constexpr std::size_t kLateralSolutions = 5;
void axial_solutions(TerlanContext& ctx, std::int32_t IP, std::span<double, 2> X3, std::span<double, 2> F3,
                     std::span<double, 2> U3, const PileTerms& terms);
void torsion_solutions(TerlanContext& ctx, std::int32_t IP, std::span<double, 2> X6, std::span<double, 2> F6,
                       std::span<double, 2> U6, const PileTerms& terms);
void lateral_solutions(TerlanContext& ctx, std::int32_t IP, std::span<PileVector, kLateralSolutions> X,
                       std::span<PileVector, kLateralSolutions> F, std::span<PileVector, kLateralSolutions> U,
                       const PileTerms& terms);

}  // namespace terlan
