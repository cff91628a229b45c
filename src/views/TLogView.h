#pragma once
// The event log display of the main window (logMem): one entry per line, the newest selected and
// scrolled into view. It shows the latest entries only, so that a program that reads for days
// keeps its memory; the session keeps every entry for saving.

#include "LogSession.h"

#include <QListView>
#include <QStringList>

class QStringListModel;

class TLogView : public QListView {
  Q_OBJECT
public:
  // Entries shown at most; older ones leave the display but stay in the saved log.
  static constexpr int ShownEntries = 5000;

  explicit TLogView(QWidget *parent = nullptr);

  // Appends a finished entry ("[time stamp]  text") and makes it the focused, only selected one.
  void AddEntry(const QString &entry);
  // The entries shown, oldest first.
  QStringList Entries() const;
  // Removes every entry, shown or kept for saving; lines still queued in the log appear afterwards.
  void ClearLog();
  // Writes every entry since the start or the last ClearLog as a ".log" file (LogSession::SaveAs).
  QString SaveLog(const QString &fileName) { return m_session.SaveAs(fileName); }

private:
  QStringListModel *m_entries;
  LogSession m_session;
};
