#pragma once
// What both reading jobs of a page (or zrv2cli) share: the program-wide one-read flag held while
// the job runs, the status picture with its blink, the time scale of its readers, and how the job
// stands with the first reason it failed.

#include "ReadingState.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

enum class TJobState {
  Idle, // never ran
  Running,
  Stopping,  // the operator stopped the read or the collector's transfer: what came is still stored
  Cancelled, // the operator wants no further replay run
  Finished,
  Failed,
};

class TReadingJob : public QObject {
  Q_OBJECT
public:
  TReadingState &State() { return m_state; }
  // Why the last run failed, in a few words; empty when it did not fail or gave no reason.
  const QString &FailureReason() const;
  // Pauses of the readers are multiplied by this (tests).
  void SetTimeScale(double scale) { m_timeScale = scale; }

protected:
  explicit TReadingJob(QObject *parent);

  // False (with the log line "another meter is being read") while any read runs in the program.
  static bool mayBegin();
  TJobState jobState() const { return m_jobState; }
  // Takes the one-read flag, blinks with `activity` and forgets how the last run went.
  void begin(int16_t activity);
  // What the operator asked of the run in progress (Stopping, Cancelled).
  void setJobState(TJobState state) { m_jobState = state; }
  // Marks the run failed; the first reason given is the one it keeps.
  void fail(const QString &reason);
  // The first reason given from now on is the one the run keeps, whatever came before.
  void failInstead(const QString &reason);
  bool failing() const { return m_failure.has_value(); }
  // Lets the one-read flag go and shows how the run ended; whether it failed.
  bool end();
  double timeScale() const { return m_timeScale; }

  // A started reader frees itself once its run has ended: from here on the job only watches it.
  template <class Reader, class Start> static Reader *launch(std::unique_ptr<Reader> reader, Start start) {
    Reader *running = reader.release();
    std::invoke(start, running);
    return running;
  }

private:
  TReadingState m_state;
  QTimer m_blinkTimer;
  double m_timeScale = 1.0;
  TJobState m_jobState = TJobState::Idle;
  std::optional<QString> m_failure;
  std::optional<TReadingActiveGuard> m_readingActive;
};
