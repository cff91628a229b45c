#pragma once
// The event log display of the main window (logMem): one entry per line, the newest selected and
// scrolled into view.

#include <QListView>
#include <QStringList>

class QStringListModel;

class TLogView : public QListView {
  Q_OBJECT
public:
  explicit TLogView(QWidget *parent = nullptr);

  // Appends a finished entry ("[time stamp]  text") and makes it the focused, only selected one.
  void AddEntry(const QString &entry);
  QStringList Entries() const;
  // Removes every shown entry; lines still queued in the log appear afterwards.
  void ClearLog();

private:
  QStringListModel *m_entries;
};
