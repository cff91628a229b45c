#include "ProgramDataDir.h"

#include <QCoreApplication>
#include <QDir>

QString ProgramDataDir() {
  if (!QCoreApplication::instance())
    return QDir::currentPath();
  const QDir programFolder(QCoreApplication::applicationDirPath());
  if (programFolder.exists(QStringLiteral("language")))
    return programFolder.path();
  return QDir::cleanPath(programFolder.filePath(QStringLiteral("../share/zrv2")));
}
