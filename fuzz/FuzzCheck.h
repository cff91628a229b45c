#pragma once
// A promise of the code under test that an input broke becomes a crash, whose input libFuzzer keeps.

#include <cstdio>
#include <cstdlib>

inline void FuzzCheck(bool holds, const char *promise) {
  if (holds)
    return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}
