/*
 * Tracks which status picture a read shows and signals each real change once. The expected order
 * is StartBlink, repeated BlinkStep calls from the caller's timer, then Stop.
 */
#include "ReadingState.h"

#include "ProgramDataDir.h"

#include <QDir>

bool ReadingActive = false;

TReadingState::TReadingState(QObject *parent) : QObject(parent) {}

void TReadingState::show(const QString &picture) {
  if (picture == m_picture)
    return;
  m_picture = picture;
  emit pictureChanged(picture);
}

void TReadingState::StartBlink(int16_t activity) {
  m_offOnReal = activity;
  m_offOn = 1;
  show(QStringLiteral("ON"));
  if (!m_blinking) {
    m_blinking = true;
    emit blinkingChanged(true);
  }
}

void TReadingState::BlinkStep() {
  // The phase is 1 while "ON" is shown and 2 after the activity's turn. Reading thus alternates
  // "ON" and "ONREAD"; with an activity other than reading or writing, "ON" simply stays.
  if (m_offOn == 1) {
    if (m_offOnReal == acReading)
      show(QStringLiteral("ONREAD"));
    else if (m_offOnReal == acWriting)
      show(QStringLiteral("ONWRITE"));
    m_offOn = 2;
  } else {
    show(QStringLiteral("ON"));
    m_offOn = 1;
  }
}

void TReadingState::Stop(bool failed) {
  if (m_blinking) {
    m_blinking = false;
    emit blinkingChanged(false);
  }
  show(failed ? QStringLiteral("ONERROR") : QStringLiteral("OFF"));
}

QString ReportFolder() {
  return QDir(ProgramDataDir()).filePath(QStringLiteral("rep")) + QLatin1Char('/');
}
