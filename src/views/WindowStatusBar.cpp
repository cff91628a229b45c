/*
 * Builds the bar's panels once and then only changes their texts: a timer drives the clock, and
 * the outcomes of reads drive the failure panel, with m_failedMeter linking a failure to the
 * success that may clear it.
 */
#include "WindowStatusBar.h"

#include "LanguageText.h"
#include "TLogThread.h"

#include <QLabel>
#include <QStatusBar>
#include <QTimer>

namespace {

constexpr int ClockWidth = 150;
// A narrow empty panel ends the row.
constexpr int SpareWidth = 50;
constexpr int ClockIntervalMs = 100;

} // namespace

// The bar is the parent of this object and of the labels, so it deletes them.
WindowStatusBar::WindowStatusBar(QStatusBar *bar) : QObject(bar) {
  bar->setObjectName(QStringLiteral("stBar"));
  // The first panel tells why the last read failed; it takes the room a long reason needs.
  m_readOutcome = new QLabel(bar);
  m_readOutcome->setObjectName(QStringLiteral("readOutcome"));
  // Names and reasons may hold angle brackets, which must not be taken for markup.
  m_readOutcome->setTextFormat(Qt::PlainText);
  m_readOutcome->setMinimumWidth(200);
  QPalette failure = m_readOutcome->palette();
  failure.setColor(QPalette::WindowText, QColor(200, 0, 0));
  m_readOutcome->setPalette(failure);
  bar->addWidget(m_readOutcome, 1);
  m_clock = new QLabel(bar);
  m_clock->setObjectName(QStringLiteral("clock"));
  m_clock->setFixedWidth(ClockWidth);
  m_clock->setAlignment(Qt::AlignCenter);
  bar->addWidget(m_clock);
  auto *spare = new QLabel(bar);
  spare->setFixedWidth(SpareWidth);
  bar->addWidget(spare);
  m_ticks = new QTimer(this);
  m_ticks->setInterval(ClockIntervalMs);
  connect(m_ticks, &QTimer::timeout, this, &WindowStatusBar::showTime);
  m_ticks->start();
  // The first tick comes only after an interval; until then the clock would be blank.
  showTime();
}

void WindowStatusBar::ShowReadFailure(int64_t meterId, const QString &meterName, const QString &reason) {
  const QString shown = reason.isEmpty() ? Lang("hmReadFailedNoReason", "причина не известна") : reason;
  // Both texts go in with one arg call, so a percent sign in the name is not taken for a place to
  // fill. A later failure replaces an earlier one.
  m_readOutcome->setText(Lang("hmReadFailed", "Чтение \"%1\" не удалось: %2").arg(meterName, shown));
  m_readOutcome->setToolTip(m_readOutcome->text());
  m_failedMeter = meterId;
}

void WindowStatusBar::ShowReadSuccess(int64_t meterId) {
  // After meter 7 failed, a good read of meter 9 leaves the message standing.
  if (m_failedMeter != meterId)
    return;
  m_readOutcome->clear();
  m_readOutcome->setToolTip(QString());
  m_failedMeter = 0;
}

void WindowStatusBar::showTime() {
  m_clock->setText(TimeStampText());
}
