#include "WindowSettings.h"

#include <QDir>
#include <QSettings>

namespace {

const char *const SessionGroup = "MainWindow";
const char *const RecentKey = "RecentDataBases";


} // namespace

QString WindowSettingsPath() {
  const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
  const QString base = configHome.isEmpty() ? QDir::home().filePath(QStringLiteral(".config"))
                                            : QString::fromLocal8Bit(configHome);
  return QDir(base).filePath(QStringLiteral("zrv2/zrv2reader.conf"));
}

WindowSession LoadWindowSession() {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(SessionGroup));
  WindowSession session;
  session.geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
  settings.beginGroup(QStringLiteral("Splitters"));
  for (const QString &name : settings.childKeys())
    session.splitters.append({name, settings.value(name).toByteArray()});
  settings.endGroup();
  session.dataBase = settings.value(QStringLiteral("DataBase")).toString();
  for (const QString &id : settings.value(QStringLiteral("Pages")).toStringList())
    session.pages.append(id.toLongLong());
  session.activePage = settings.value(QStringLiteral("ActivePage")).toLongLong();
  session.selected = settings.value(QStringLiteral("Selected")).toLongLong();
  return session;
}

void SaveWindowSession(const WindowSession &session) {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(SessionGroup));
  settings.setValue(QStringLiteral("Geometry"), session.geometry);
  settings.remove(QStringLiteral("Splitters"));
  settings.beginGroup(QStringLiteral("Splitters"));
  for (const auto &[name, state] : session.splitters)
    settings.setValue(name, state);
  settings.endGroup();
  settings.setValue(QStringLiteral("DataBase"), session.dataBase);
  QStringList pages;
  for (int64_t id : session.pages)
    pages << QString::number(id);
  settings.setValue(QStringLiteral("Pages"), pages);
  settings.setValue(QStringLiteral("ActivePage"), qlonglong(session.activePage));
  settings.setValue(QStringLiteral("Selected"), qlonglong(session.selected));
}

QStringList RecentDataBases() {
  return QSettings(WindowSettingsPath(), QSettings::IniFormat).value(QLatin1String(RecentKey)).toStringList();
}

void RememberDataBase(const QString &path) {
  QStringList recent = RecentDataBases();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > MaxRecentDataBases)
    recent.removeLast();
  QSettings(WindowSettingsPath(), QSettings::IniFormat).setValue(QLatin1String(RecentKey), recent);
}
