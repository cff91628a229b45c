/*
 * Replaces the SIGINT and SIGTERM actions for an object's lifetime with a handler that only sets
 * one process-wide flag, then reinstates the saved actions. Constructing another object clears
 * that flag.
 */
#include "HeldInterrupts.h"

namespace {
volatile std::sig_atomic_t interruptArrived = 0;

void onInterrupt(int) { interruptArrived = 1; }
} // namespace

HeldInterrupts::HeldInterrupts() {
  interruptArrived = 0;
  struct sigaction action {};
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &m_previousInt);
  sigaction(SIGTERM, &action, &m_previousTerm);
}

HeldInterrupts::~HeldInterrupts() {
  sigaction(SIGINT, &m_previousInt, nullptr);
  sigaction(SIGTERM, &m_previousTerm, nullptr);
}

bool HeldInterrupts::arrived() const {
  return interruptArrived != 0;
}
