#pragma once
// The panels of the window's status bar: why the last read failed, and a running clock.

#include <QObject>
#include <cstdint>

class QLabel;
class QStatusBar;
class QTimer;

class WindowStatusBar : public QObject {
  Q_OBJECT
public:
  // Fills `bar` with its panels and starts the clock.
  explicit WindowStatusBar(QStatusBar *bar);

  // The read of `meterId` failed: its name and reason stay shown until it is read well.
  void ShowReadFailure(int64_t meterId, const QString &meterName, const QString &reason);
  // The read of `meterId` went well: a failure it left goes.
  void ShowReadSuccess(int64_t meterId);

private:
  void showTime();

  QLabel *m_readOutcome;
  int64_t m_failedMeter = 0; // whose failure the bar shows
  QLabel *m_clock;
  QTimer *m_ticks;
};
