#include "TNet.h"

#include <QThread>

void TNet::Pause(int milliseconds) {
  if (milliseconds > 0)
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

QString SerialDevicePath(const QString &portName) {
  const QString name = portName.trimmed();
  return name.startsWith(QLatin1Char('/')) ? name : QStringLiteral("/dev/") + name;
}
