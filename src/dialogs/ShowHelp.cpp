/*
 * Picks the help document by looking at the disk on each call: the compiled file first, then the
 * manual beside the program, then the installed one. The functions that take a folder work for any
 * folder; the others supply the running program's folder and the interface language.
 */
#include "ShowHelp.h"

#include "TLanguageManager.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace {

QString programFolder() {
  return QCoreApplication::applicationDirPath();
}

} // namespace

QString ManualLanguage() {
  const QString locale = LanguageManager().Get(QStringLiteral("locale"), QStringLiteral("ru_RU"));
  return locale.startsWith(QLatin1String("ru")) ? QStringLiteral("ru") : QStringLiteral("en");
}

QString ManualPath(const QString &programFolder, const QString &language) {
  const QDir folder(programFolder);
  const QString page = QStringLiteral("manual/%1/index.html").arg(language);
  const QString beside = QDir::cleanPath(folder.filePath(page));
  // cleanPath resolves the "..": from /opt/bin the page is sought under
  // /opt/share/doc/zrv2/manual.
  const QString installed = QDir::cleanPath(folder.filePath(QStringLiteral("../share/doc/zrv2/") + page));
  if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
    return installed;
  return beside;
}

QString HelpFilePath(const QString &programFolder, const QString &language) {
  const QString compiled = QDir(programFolder).filePath(QStringLiteral("MeterHelp.chm"));
  return QFileInfo::exists(compiled) ? compiled : ManualPath(programFolder, language);
}

QString HelpFilePath() {
  return HelpFilePath(programFolder(), ManualLanguage());
}

QUrl ManualContactAddress() {
  // Goes to the HTML manual even when a compiled help file exists, since the fragment names a spot
  // in that page.
  QUrl address = QUrl::fromLocalFile(ManualPath(programFolder(), ManualLanguage()));
  address.setFragment(QStringLiteral("contact"));
  return address;
}

void ShowHelp() {
  QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFilePath()));
}
