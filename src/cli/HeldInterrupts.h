#pragma once
// Notes Ctrl-C (SIGINT) and SIGTERM instead of dying at once, for a step that has no event loop;
// the owner asks at points where stopping is clean. The previous handlers come back afterwards.

#include <csignal>

class HeldInterrupts {
public:
  HeldInterrupts();
  ~HeldInterrupts();
  HeldInterrupts(const HeldInterrupts &) = delete;
  HeldInterrupts &operator=(const HeldInterrupts &) = delete;

  // True once an interrupt has arrived.
  bool arrived() const;

private:
  struct sigaction m_previousInt {};
  struct sigaction m_previousTerm {};
};
