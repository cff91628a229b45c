#pragma once
// Turns Ctrl-C (SIGINT) and SIGTERM into a Qt signal on the main thread, so that a command can
// stop its read cleanly instead of dying mid-exchange.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

class InterruptWatcher : public QObject {
  Q_OBJECT
public:
  explicit InterruptWatcher(QObject *parent = nullptr);
  ~InterruptWatcher() override;

signals:
  void interrupted();

private:
  std::unique_ptr<QSocketNotifier> m_notifier;
};
