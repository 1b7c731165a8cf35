// The element solutions of one pile: the axial (AXSLV), torsional (TORSLV) and lateral (LATSLV, or
// LATSLV_NEW with the exact shear integral) problems, each marched element by element from the tip (or from
// the lowest node that takes part) up to the head.
// Each routine works on the pile record in ctx.pilrec (the record of pile IP, already read), with the soil
// springs KLAT1, KLAT2, KAXL, TORSTF, TIPSPR left there by the spring routines, the element loads, the
// special node values and the soil displacement increments SDINC. It returns the head forces F and the head
// displacements U that belong to the given tip values X, and leaves DSPNEW, ELFINC and ELSINC of the whole
// pile in the record. All values are increments of the current iteration, in pile axes; node 1 is the head.
// Tip codes (ICTIP of the pile): 1 a fixed tip, the tip value given is a force and the tip displacement 0;
// -k: the torsional and lateral solutions start at node k and everything below it stays zero (the axial
// solution always covers the whole pile); any other value: the tip value is a displacement and the tip
// spring acts.
// Softening: except in a first load vector of a single increment (LVEC = 1 and NUMINC = 1), an element whose
// section yield value SECT(c, 12) is at least EPS and not above the element's ELSTRS has its stiffnesses
// divided by 100.
// Trace: when MISC(11) is not 0, each routine prints a heading and one line per element on that unit.
// Failure: the solvers never stop the run. A non-positive element factor is reported by ERRMSG (1110 axial,
// 1210 torsion, 1310 and 1320 lateral) with the pile, the element and the factor; the solution goes on with
// that factor and IERR is cleared right after the message.
#pragma once

#include <cstdint>

#include "platform/one_based.hpp"
#include "terlan/model/run_context.hpp"

namespace terlan {

// A six-entry pile or head vector in component order: 1, 2 lateral translation, 3 axial, 4, 5 rotation,
// 6 twist.
using PileVector = platform::OneBased<double, 6>;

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
// shear stiffness SECT(c, 6) / 2.
void LATSLV_NEW(TerlanContext& ctx, std::int32_t IP, PileVector& X, PileVector& F, PileVector& U);

}  // namespace terlan
