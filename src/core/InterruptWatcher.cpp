#include "InterruptWatcher.h"

#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <ibase.h>
#include <unistd.h>

namespace {
int pipeEnds[2] = {-1, -1};
std::atomic<int> liveWatchers{0};

// The byte written is the signal's number, so that the program can end with the status of it.
void onSignal(int signalNumber) {
  const char byte = char(signalNumber);
  [[maybe_unused]] const ssize_t ignored = ::write(pipeEnds[1], &byte, 1);
}

// The engine asks before it shuts itself down on a signal; a non-zero answer keeps it running.
// Its own signal handler passes the signal on to ours when ours was installed first.
int keepEngineOnSignal(const int reason, const int, void *) {
  return reason == fb_shutrsn_signal && liveWatchers.load() > 0 ? 1 : 0;
}

void leaveSignalsToTheProgram() {
  static const bool registered = [] {
    ISC_STATUS_ARRAY status{};
    return fb_shutdown_callback(status, keepEngineOnSignal, fb_shut_confirmation, nullptr) == 0;
  }();
  (void)registered;
}
} // namespace

InterruptWatcher::InterruptWatcher(QObject *parent) : QObject(parent) {
  if (pipeEnds[0] < 0 && ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    return;
  ++liveWatchers;
  leaveSignalsToTheProgram();
  m_notifier = std::make_unique<QSocketNotifier>(pipeEnds[0], QSocketNotifier::Read);
  connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] {
    drainSignals();
    m_arrived = true;
    emit interrupted();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

bool InterruptWatcher::drainSignals() {
  bool any = false;
  char drained[16];
  for (ssize_t count; (count = ::read(pipeEnds[0], drained, sizeof drained)) > 0;) {
    any = true;
    if (m_signal == 0)
      m_signal = drained[0];
  }
  return any;
}

bool InterruptWatcher::arrived() {
  if (m_notifier && drainSignals())
    m_arrived = true;
  return m_arrived;
}

InterruptWatcher::~InterruptWatcher() {
  if (!m_notifier)
    return;
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  --liveWatchers;
}
