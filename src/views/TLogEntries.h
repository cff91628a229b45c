#pragma once
// The entries the event log display shows, with what each tells (LogKind): errors and warnings in
// their colours, and the per-record lines of a read folded into the line that started their
// archive, which counts them, so that a failure is not scrolled away by thousands of records.

#include "LogSink.h"

#include <QAbstractListModel>
#include <deque>

class TLogEntries : public QAbstractListModel {
  Q_OBJECT
public:
  enum Role { KindRole = Qt::UserRole + 1 };

  explicit TLogEntries(int mostEntries, QObject *parent = nullptr);

  // Adds a finished entry ("[time stamp]  text"); a record line folds into the progress line
  // above it. Returns the row that shows it.
  int Add(const QString &entry, LogKind kind);
  void Clear();
  // The texts shown, oldest first.
  QStringList Texts() const;

  static QColor ErrorColor();
  static QColor WarningColor();

  int rowCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
  struct Entry {
    QString text;
    LogKind kind;
    int records = 0;    // record lines folded into this one
    QString lastRecord; // the text of the newest of them
  };
  QString shownText(const Entry &entry) const;

  int m_mostEntries;
  std::deque<Entry> m_entries;
  int m_progressRow = -1; // the row record lines fold into; -1: none shown
};
