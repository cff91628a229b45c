#pragma once
// Turns Ctrl-C (SIGINT) and SIGTERM into a Qt signal on the main thread, so that a program can
// stop its read and close in order instead of dying mid-exchange.
//
// The embedded database engine claims both signals for itself when it starts and answers them by
// closing every attachment while the program goes on. While a watcher exists the engine is told
// to leave them to the program, whether the engine started before the watcher or after it.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class InterruptWatcher : public QObject {
  Q_OBJECT
public:
  explicit InterruptWatcher(QObject *parent = nullptr);
  ~InterruptWatcher() override;

  // True once a signal has come; for a step that runs without an event loop and asks at points
  // where stopping is clean.
  bool arrived();
  // SIGINT or SIGTERM, whichever came first; 0 while none has.
  int signalNumber() const { return m_signal; }

signals:
  void interrupted();

private:
  bool drainSignals();

  std::unique_ptr<QSocketNotifier> m_notifier;
  bool m_arrived = false;
  int m_signal = 0;
};
