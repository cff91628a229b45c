#pragma once
// What a counter counted between two readings. A reading at or above the previous one counted the
// difference. Below it, three cases are told apart, since billing the whole counter for a reading
// that merely dropped would bill years of consumption as one day:
// - a roll-over: the previous value stood in the last tenth before the next power of ten and the
//   reading is small, in the first tenth below it: the register went over the top and started
//   again at zero; the step is what it counted up to the top and after;
// - a restart: the reading fell to under 1 % of the previous one (a replaced or reset meter
//   counting from zero); the step is the reading itself;
// - any other decrease (a corrected or damaged reading): nothing was counted.

#include <cfloat>

enum class CounterStepKind { Counted, RollOver, Restart, WentBack };

struct TCounterStep {
  double Value = 0; // what was counted
  CounterStepKind Kind = CounterStepKind::Counted;
  double WentBackBy = 0; // previous less current, for a decrease; 0 otherwise

  bool Flagged() const { return Kind != CounterStepKind::Counted; }
  // The same step in a unit `divisor` times larger.
  TCounterStep Scaled(double divisor) const { return {Value / divisor, Kind, WentBackBy / divisor}; }
};

// The smallest power of ten above `previous` (1 for anything below 1).
inline double CounterWrapModulus(double previous) {
  double modulus = 1;
  // The bound keeps a non-finite or absurd stored value from looping for ever.
  while (modulus <= previous && modulus <= DBL_MAX / 10)
    modulus *= 10;
  return modulus;
}

// The step from `previous` to `current`, in the units the values are stored in. Operating times
// are given in the device's seconds, so that every view sees the same step.
inline TCounterStep CounterStep(double previous, double current) {
  if (current >= previous)
    return {current - previous, CounterStepKind::Counted, 0};
  const double modulus = CounterWrapModulus(previous);
  if (previous >= modulus * 0.9 && current < modulus / 10)
    return {(modulus - previous) + current, CounterStepKind::RollOver, 0};
  if (current >= 0 && current < previous / 100)
    return {current, CounterStepKind::Restart, 0};
  return {0, CounterStepKind::WentBack, previous - current};
}
