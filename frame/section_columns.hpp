// The columns of a cross-section row of the pile data file PILE.07.
// The pile-model generator writes one row of fifteen reals per cross section and the analysis reads it
// into its section table, filling the same row from a T-file's pipe, material and attributes when the
// piles come from there. Both sides name the columns through these constants, so that writer and
// readers cannot drift apart; the numbers are the file's column order and never change (files written
// before a change would be read wrongly).
#pragma once

#include <cstdint>

namespace frame::seccol {

inline constexpr std::int32_t kDiameter = 1;         // outer diameter
inline constexpr std::int32_t kThickness = 2;        // wall thickness
inline constexpr std::int32_t kArea = 3;             // area A
inline constexpr std::int32_t kSectionModulus = 4;   // section modulus W
inline constexpr std::int32_t kAxial = 5;            // axial stiffness EA
inline constexpr std::int32_t kShear = 6;            // shear stiffness GA
inline constexpr std::int32_t kBending = 7;          // bending stiffness EI
inline constexpr std::int32_t kTorsion = 8;          // torsional stiffness GJ
inline constexpr std::int32_t kWallWeight = 9;       // unit weight of the wall
inline constexpr std::int32_t kFluidWeight = 10;     // unit weight of the fluid inside
inline constexpr std::int32_t kEpsTmp = 11;          // the material's temperature coefficient EPSTMP
inline constexpr std::int32_t kYield = 12;           // yield stress
inline constexpr std::int32_t kEmod = 13;            // Young's modulus E
inline constexpr std::int32_t kGmod = 14;            // shear modulus G
inline constexpr std::int32_t kZero = 15;            // always 0
inline constexpr std::int32_t kCount = 15;           // values in a row

}  // namespace frame::seccol
