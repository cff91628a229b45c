#include "ShowHelp.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

QString HelpFilePath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("MeterHelp.chm"));
}

void ShowHelp() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFilePath()));
}
