// Constants of the analysis that the system holds in single precision and uses widened to 64 bits.
#pragma once

namespace terlan {

// Threshold of the position values and of the convergence criterion: 1e-6 in single precision.
inline constexpr double kSmallSingle = static_cast<double>(1e-6f);
// Default convergence criterion: 0.001 in single precision.
inline constexpr double kDefaultConv = static_cast<double>(0.001f);
// Tolerance of the mudline check of the soil data file: 0.001 in single precision.
inline constexpr double kMudlineTolerance = static_cast<double>(0.001f);

// Exponent of the stiffness ratio in the lateral soil modulus under a pile tip: 1/12 in single precision
// (0.0833333358168602).
inline constexpr double kTipModulusExponent = static_cast<double>(1.0f / 12.0f);
// Factor of the lateral soil modulus under a pile tip: 1.3 in single precision.
inline constexpr double kTipModulusFactor = static_cast<double>(1.3f);

// The Mindlin interaction kernel and its driver (terlan/model/mindlin.cpp), each value in single precision.
// Smallest distance to a source on another pile or a point force.
inline constexpr double kMindlinOtherDistance = static_cast<double>(0.1f);
// Smallest distance to an element of the field node's own pile, and the horizontal offset below which a
// source counts as straight above or below the field point.
inline constexpr double kMindlinOwnDistance = static_cast<double>(0.001f);
// Smallest admissible ratio of the vertical to the horizontal soil modulus.
inline constexpr double kMindlinSmallestRatio = static_cast<double>(0.01f);
// Depth terms of the moduli under the horizontal terms (the base value of both), then those of the radial
// horizontal term.
inline constexpr double kMindlinHorizontalBase = static_cast<double>(1.22f);
inline constexpr double kMindlinRadialNu = static_cast<double>(0.33f);
inline constexpr double kMindlinRadialConst = static_cast<double>(0.30f);
inline constexpr double kMindlinRadialNu2 = static_cast<double>(1.02f);
// ... of the tangential horizontal term.
inline constexpr double kMindlinTangentialNu = static_cast<double>(0.15f);
inline constexpr double kMindlinTangentialConst = static_cast<double>(0.48f);
inline constexpr double kMindlinTangentialNu2 = static_cast<double>(3.01f);
// ... of the vertical term.
inline constexpr double kMindlinVerticalConst = static_cast<double>(0.74f);
inline constexpr double kMindlinVerticalNu = static_cast<double>(2.45f);
inline constexpr double kMindlinVerticalNu2 = static_cast<double>(10.7f);
inline constexpr double kMindlinVerticalBase = static_cast<double>(1.6f);
// ... of the coupling terms.
inline constexpr double kMindlinCouplingBase = static_cast<double>(0.7f);

// Matching tolerance of a superstructure support against a pile head, in units of the first p-y diameter:
// 0.01 in single precision.
inline constexpr double kSupportTolerance = static_cast<double>(0.01f);

// Relative tolerance of the pile head on its structure node in the T-file, handed to the pile concept
// reader and to the pile records of that route: 0.012 in single precision.
inline constexpr double kPileConceptTolerance = static_cast<double>(0.012f);

}  // namespace terlan
