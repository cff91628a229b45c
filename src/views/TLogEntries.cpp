/*
 * Keeps a bounded queue of log entries as a list model and builds the visible text of a row on
 * demand. Add either folds a record into the current progress row or appends a new row, dropping
 * the oldest one first when the limit is reached. Both paths rely on m_progressRow, so code that
 * removes or moves rows has to adjust it as well.
 */
#include "TLogEntries.h"

#include "TLanguageManager.h"

#include <QColor>

namespace {

// "[2026.03.10  12:00:00]  text" -> "text".
QString withoutTimeStamp(const QString &entry) {
  const qsizetype end = entry.indexOf(QStringLiteral("]  "));
  // The 3 skips the bracket and its two spaces; an entry without that mark comes back unchanged.
  return end < 0 ? entry : entry.mid(end + 3);
}

} // namespace

TLogEntries::TLogEntries(int mostEntries, QObject *parent) : QAbstractListModel(parent), m_mostEntries(mostEntries) {}

QColor TLogEntries::ErrorColor() {
  return QColor(192, 0, 0);
}
QColor TLogEntries::WarningColor() {
  return QColor(160, 96, 0);
}

int TLogEntries::Add(const QString &entry, LogKind kind) {
  // A record that finds no progress row, as after Clear, becomes a row of its own. Entries of
  // other kinds leave m_progressRow alone, so records still fold into it when an error was
  // appended below.
  if (kind == LogKind::Record && m_progressRow >= 0) {
    Entry &progress = m_entries[size_t(m_progressRow)];
    ++progress.records;
    progress.lastRecord = withoutTimeStamp(entry);
    const QModelIndex changed = index(m_progressRow);
    emit dataChanged(changed, changed);
    return m_progressRow;
  }
  // With a limit of 5000 and 5000 rows held, row 0 goes, a progress row at 7 becomes 6, and the
  // new entry lands in row 4999.
  if (int(m_entries.size()) >= m_mostEntries) {
    beginRemoveRows({}, 0, 0);
    m_entries.pop_front();
    endRemoveRows();
    if (m_progressRow >= 0)
      --m_progressRow; // a progress line that was the first row goes with it (-1)
  }
  const int row = int(m_entries.size());
  beginInsertRows({}, row, row);
  m_entries.push_back({entry, kind, 0, {}});
  endInsertRows();
  if (kind == LogKind::Progress)
    m_progressRow = row;
  return row;
}

void TLogEntries::Clear() {
  beginResetModel();
  m_entries.clear();
  m_progressRow = -1;
  endResetModel();
}

QStringList TLogEntries::Texts() const {
  QStringList texts;
  for (const Entry &entry : m_entries)
    texts << shownText(entry);
  return texts;
}

QString TLogEntries::shownText(const Entry &entry) const {
  if (entry.records == 0)
    return entry.text;
  return entry.text + QStringLiteral("  ") +
         LanguageManager()
             .Get(QStringLiteral("lgFoldedRecords"), QStringLiteral("записей: %1, последняя: %2"))
             .arg(entry.records)
             .arg(entry.lastRecord);
}

int TLogEntries::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant TLogEntries::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= int(m_entries.size()))
    return {};
  const Entry &entry = m_entries[size_t(index.row())];
  switch (role) {
  case Qt::DisplayRole:
  case Qt::ToolTipRole: // a line longer than the display shows whole in its tooltip
    return shownText(entry);
  case Qt::ForegroundRole:
    if (entry.kind == LogKind::Error)
      return ErrorColor();
    if (entry.kind == LogKind::Warning)
      return WarningColor();
    return {};
  case KindRole: return int(entry.kind);
  default: return {};
  }
}
