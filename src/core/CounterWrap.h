#pragma once
// Counters that roll over: a meter's register restarts at zero after its highest value. A reading
// below the previous one is taken for a roll-over only when the previous value stood in the last
// tenth before the next power of ten; any other decrease is a counter that started again from zero
// (a replaced or reset meter).

#include <cfloat>

// The smallest power of ten above `previous` (1 for anything below 1).
inline double CounterWrapModulus(double previous) {
  double modulus = 1;
  // The bound keeps a non-finite or absurd stored value from looping for ever.
  while (modulus <= previous && modulus <= DBL_MAX / 10)
    modulus *= 10;
  return modulus;
}

// What the counter counted from `previous` to `current`, in the units the values are stored in.
// Operating times are given in the device's seconds, so that every view sees the same step.
inline double CounterStep(double previous, double current) {
  if (current >= previous)
    return current - previous;
  const double modulus = CounterWrapModulus(previous);
  if (previous >= modulus * 0.9)
    return (modulus - previous) + current;
  return current;
}
