/*
 * Keeps the bookkeeping around one run: a derived job checks mayBegin, calls begin, reports
 * trouble through fail, and closes with end, which turns the recorded failure into the final
 * state.
 */
#include "ReadingJob.h"

#include "TLanguageManager.h"
#include "TLogThread.h"

TReadingJob::TReadingJob(QObject *parent) : QObject(parent) {
  m_blinkTimer.setInterval(500);
  connect(&m_blinkTimer, &QTimer::timeout, &m_state, &TReadingState::BlinkStep);
}

const QString &TReadingJob::FailureReason() const {
  static const QString none;
  return m_failure ? *m_failure : none;
}

bool TReadingJob::mayBegin() {
  // One reader at a time in the whole program, writes included.
  if (!ReadingActive)
    return true;
  LogAdd(LanguageManager().Get(QStringLiteral("cwReadOther"), QStringLiteral("Идет чтение другого счетчика.")));
  return false;
}

void TReadingJob::begin(int16_t activity) {
  m_readingActive.emplace();
  m_jobState = TJobState::Running;
  m_failure.reset();
  m_state.StartBlink(activity);
  m_blinkTimer.start();
}

void TReadingJob::fail(const QString &reason) {
  // An empty reason still marks the run failed but leaves room for a better one: fail("") and then
  // fail("x") keeps "x".
  if (!m_failure || m_failure->isEmpty())
    m_failure = reason;
}

void TReadingJob::failInstead(const QString &reason) {
  m_failure = reason;
}

bool TReadingJob::end() {
  const bool failed = failing();
  m_readingActive.reset();
  m_jobState = failed ? TJobState::Failed : TJobState::Finished;
  m_blinkTimer.stop();
  m_state.Stop(failed);
  return failed;
}
