/*
 * Finds the data folder by testing for a language folder beside the program.
 */
#include "ProgramDataDir.h"

#include <QCoreApplication>
#include <QDir>

bool HoldsProgramData(const QString &programFolder) {
  return QDir(programFolder).exists(QStringLiteral("language"));
}

QString ProgramDataDir() {
  // Has to come first: applicationDirPath needs an application object.
  if (!QCoreApplication::instance())
    return QDir::currentPath();
  const QString programFolder = QCoreApplication::applicationDirPath();
  if (HoldsProgramData(programFolder))
    return programFolder;
  // A program in /opt/x/bin gets /opt/x/share/zrv2.
  return QDir::cleanPath(QDir(programFolder).filePath(QStringLiteral("../share/zrv2")));
}
