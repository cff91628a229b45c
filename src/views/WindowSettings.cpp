#include "WindowSettings.h"

#include <QDir>

QString WindowSettingsPath() {
  const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
  const QString base = configHome.isEmpty() ? QDir::home().filePath(QStringLiteral(".config"))
                                            : QString::fromLocal8Bit(configHome);
  return QDir(base).filePath(QStringLiteral("zrv2/zrv2reader.conf"));
}
