// Two reals side by side in one register, for the loops of the interface equations that carry two sums at
// once: each lane is its own sum and takes the same operations, in the same order, as a real by itself, so
// that a loop written on pairs gives the bits of the loop written on reals.
#pragma once

#include <cstring>

namespace terlan {

typedef double Pair __attribute__((vector_size(16)));

inline Pair load_pair(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_pair(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

}  // namespace terlan
