#pragma once
// Counters that roll over: a meter's register restarts at zero after its highest value, so a
// reading below the previous one means the counter passed the next power of ten.

#include <cfloat>

// The smallest power of ten above `previous` (1 for anything below 1).
inline double CounterWrapModulus(double previous) {
  double modulus = 1;
  // The bound keeps a non-finite or absurd stored value from looping for ever.
  while (modulus <= previous && modulus <= DBL_MAX / 10)
    modulus *= 10;
  return modulus;
}
