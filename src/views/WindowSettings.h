#pragma once
// Where the windows keep how the operator arranged them on this computer (the main window's
// place, splitters and open pages, the last databases): $XDG_CONFIG_HOME/zrv2/zrv2reader.conf,
// usually ~/.config/zrv2/zrv2reader.conf. It stays out of the database, which computers with
// other screens may share.

#include "HeatPageView.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

// Read at each call, so that a changed XDG_CONFIG_HOME takes effect at once.
QString WindowSettingsPath();

// How the main window was left: its frame (size, position, maximised), the states of its splitters
// (by object name), and, for the database it showed, the open pages, what each heat calculator
// page showed (by meter ID), the active page and the selected node.
struct WindowSession {
  QByteArray geometry;
  QList<std::pair<QString, QByteArray>> splitters;
  QString dataBase;
  QList<int64_t> pages;
  QHash<int64_t, THeatPageView> views;
  int64_t activePage = 0;
  int64_t selected = 0;
};

WindowSession LoadWindowSession();
void SaveWindowSession(const WindowSession &session);

// The databases opened last, the latest first, at most MaxRecentDataBases.
constexpr int MaxRecentDataBases = 8;
QStringList RecentDataBases();
void RememberDataBase(const QString &path);
