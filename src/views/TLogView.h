#pragma once
// The event log display of the main window (logMem): one entry per line, the newest selected and
// scrolled into view, errors and warnings in their colours, the record lines of a read folded
// into its progress line; it can show errors only. It shows the latest entries only, so that a
// program that reads for days keeps its memory; the session keeps every entry for saving.

#include "LogSession.h"
#include "LogSink.h"

#include <QListView>
#include <QStringList>

class QSortFilterProxyModel;
class TLogEntries;

class TLogView : public QListView {
  Q_OBJECT
public:
  // Entries shown at most; older ones leave the display but stay in the saved log.
  static constexpr int ShownEntries = 5000;

  explicit TLogView(QWidget *parent = nullptr);

  // Appends a finished entry ("[time stamp]  text") and makes it the focused, only selected one;
  // a record line updates the progress line it folds into instead.
  void AddEntry(const QString &entry, LogKind kind = LogKind::Info);
  // The entries shown (whether filtered out or not), oldest first.
  QStringList Entries() const;
  // Shows the error entries only, or all again.
  void SetErrorsOnly(bool errorsOnly);
  bool ErrorsOnly() const { return m_errorsOnly; }
  // Removes every entry, shown or kept for saving; lines still queued in the log appear afterwards.
  void ClearLog();
  // Writes every entry since the start or the last ClearLog as a ".log" file (LogSession::SaveAs).
  QString SaveLog(const QString &fileName) { return m_session.SaveAs(fileName); }

private:
  TLogEntries *m_entries;
  QSortFilterProxyModel *m_shown;
  bool m_errorsOnly = false;
  LogSession m_session;
};
