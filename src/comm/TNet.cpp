/*
 * Supplies the sleeping waits a line falls back on, keeps the reason of a failed connect, and
 * turns port names into device paths.
 */
#include "TNet.h"

#include "TLogThread.h"

#include <QThread>

void TNet::Pause(int milliseconds) {
  // msleep takes an unsigned value: a negative one would become a very long sleep.
  if (milliseconds > 0)
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool TNet::WaitForBytes(QDeadlineTimer deadline) {
  Pause(int(qMax<qint64>(0, deadline.remainingTime())));
  return false;
}

void TNet::ReportConnectFailure(const QString &text) {
  m_connectFailure = text;
  LogAdd(text);
}

QString SerialDevicePath(const QString &portName) {
  const QString name = portName.trimmed();
  return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}
