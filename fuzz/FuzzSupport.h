#pragma once
// What the fuzz targets share: the application object the code under test expects (its folders,
// event dispatch, fonts), and the check that turns a broken promise into a crash libFuzzer keeps.

#include <cstdio>
#include <cstdlib>

// Made once, before the first input; lives until the program ends.
template <class Application>
void MakeApplication(int *argc, char ***argv) {
  static Application application(*argc, *argv);
}

inline void FuzzCheck(bool holds, const char *promise) {
  if (holds)
    return;
  std::fprintf(stderr, "broken: %s\n", promise);
  std::abort();
}
