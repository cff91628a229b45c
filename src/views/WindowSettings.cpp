/*
 * Keeps the window session and the list of recent databases in one INI file. Load and save mirror
 * each other key by key, so a key or default changed in one has to be changed in the other. The
 * session lives in its own group, with the splitters as a nested group and the page views as an
 * array, while the recent list sits outside that group and is untouched by a session save.
 */
#include "WindowSettings.h"

#include <QDir>
#include <QSettings>

namespace {

const char *const SessionGroup = "MainWindow";
const char *const RecentKey = "RecentDataBases";
const char *const ViewsKey = "PageViews";

// Reads relative to the group the caller has open. No stored array gives a count of 0 and an empty
// hash; missing dates turn into invalid QDate values, and a meter listed twice keeps its last
// entry.
QHash<int64_t, THeatPageView> loadPageViews(QSettings &settings) {
  QHash<int64_t, THeatPageView> views;
  const int count = settings.beginReadArray(QLatin1String(ViewsKey));
  for (int i = 0; i < count; ++i) {
    settings.setArrayIndex(i);
    THeatPageView view;
    view.Chart = settings.value(QStringLiteral("Chart")).toBool();
    view.Table = uint16_t(settings.value(QStringLiteral("Table"), int(tblCurrent)).toInt());
    view.Period = settings.value(QStringLiteral("Period"), true).toBool();
    view.From = QDate::fromString(settings.value(QStringLiteral("From")).toString(), Qt::ISODate);
    view.To = QDate::fromString(settings.value(QStringLiteral("To")).toString(), Qt::ISODate);
    views.insert(settings.value(QStringLiteral("Meter")).toLongLong(), view);
  }
  settings.endArray();
  return views;
}

void savePageViews(QSettings &settings, const QHash<int64_t, THeatPageView> &views) {
  // A shorter array does not erase the tail of a longer one: after 5 views, saving 2 would leave
  // the keys of entries 3 to 5 in the file.
  settings.remove(QLatin1String(ViewsKey));
  settings.beginWriteArray(QLatin1String(ViewsKey), int(views.size()));
  int i = 0;
  for (auto view = views.begin(); view != views.end(); ++view) {
    settings.setArrayIndex(i++);
    // int64_t may be long, for which QVariant has no constructor, hence the cast.
    settings.setValue(QStringLiteral("Meter"), qlonglong(view.key()));
    settings.setValue(QStringLiteral("Chart"), view->Chart);
    settings.setValue(QStringLiteral("Table"), int(view->Table));
    settings.setValue(QStringLiteral("Period"), view->Period);
    settings.setValue(QStringLiteral("From"), view->From.toString(Qt::ISODate));
    settings.setValue(QStringLiteral("To"), view->To.toString(Qt::ISODate));
  }
  settings.endArray();
}
} // namespace

// An unset variable and an empty one both lead to ~/.config; with /tmp/c in it the path is
// /tmp/c/zrv2/zrv2reader.conf.
QString WindowSettingsPath() {
  const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
  const QString base = configHome.isEmpty() ? QDir::home().filePath(QStringLiteral(".config"))
                                            : QString::fromLocal8Bit(configHome);
  return QDir(base).filePath(QStringLiteral("zrv2/zrv2reader.conf"));
}

// Without a file the session comes back with empty texts and lists and with IDs of 0.
WindowSession LoadWindowSession() {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(SessionGroup));
  WindowSession session;
  session.geometry = settings.value(QStringLiteral("Geometry")).toByteArray();
  // childKeys lists the keys of the current group only. The group must be closed again before
  // DataBase is read, or that key would be sought among the splitters.
  settings.beginGroup(QStringLiteral("Splitters"));
  for (const QString &name : settings.childKeys())
    session.splitters.append({name, settings.value(name).toByteArray()});
  settings.endGroup();
  session.dataBase = settings.value(QStringLiteral("DataBase")).toString();
  for (const QString &id : settings.value(QStringLiteral("Pages")).toStringList())
    session.pages.append(id.toLongLong());
  session.views = loadPageViews(settings);
  session.activePage = settings.value(QStringLiteral("ActivePage")).toLongLong();
  session.selected = settings.value(QStringLiteral("Selected")).toLongLong();
  return session;
}

void SaveWindowSession(const WindowSession &session) {
  QSettings settings(WindowSettingsPath(), QSettings::IniFormat);
  settings.beginGroup(QLatin1String(SessionGroup));
  settings.setValue(QStringLiteral("Geometry"), session.geometry);
  // Removing the group first drops the states of splitters that the session no longer names.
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
  savePageViews(settings, session.views);
  settings.setValue(QStringLiteral("ActivePage"), qlonglong(session.activePage));
  settings.setValue(QStringLiteral("Selected"), qlonglong(session.selected));
}

QStringList RecentDataBases() {
  return QSettings(WindowSettingsPath(), QSettings::IniFormat).value(QLatin1String(RecentKey)).toStringList();
}

// Taking the path out before putting it in front moves a known database up instead of listing it
// twice. A new path on a full list of 8 makes 9, and the oldest falls off. Paths are compared as
// exact text.
void RememberDataBase(const QString &path) {
  QStringList recent = RecentDataBases();
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > MaxRecentDataBases)
    recent.removeLast();
  QSettings(WindowSettingsPath(), QSettings::IniFormat).setValue(QLatin1String(RecentKey), recent);
}
