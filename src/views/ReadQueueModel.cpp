/*
 * Shows a ReadQueue as a two-column table without keeping any copy of it: each cell is computed
 * from the queue's entries when the view asks. The queue's signals are turned into model signals,
 * a full reset when the list changes and a one-row update when an entry does. The queue is held by
 * reference and must outlive the model. The two text functions at the end work without a model,
 * and the state column uses the first of them.
 */
#include "ReadQueueModel.h"

#include "TLanguageManager.h"

#include <QBrush>
#include <QColor>

namespace {

QString lang(const char *key, const char *text) {
  return LanguageManager().Get(QString::fromLatin1(key), QString::fromUtf8(text));
}

} // namespace

ReadQueueModel::ReadQueueModel(ReadQueue &queue, QObject *parent) : QAbstractTableModel(parent), m_queue(queue) {
  // The rows are read straight from the queue, so there is nothing to copy between the two calls;
  // the reset makes views drop their indexes and ask again.
  connect(&queue, &ReadQueue::listChanged, this, [this] {
    beginResetModel();
    endResetModel();
  });
  // No roles are named in the signal, so the tooltip and the colour are refreshed along with the
  // text.
  connect(&queue, &ReadQueue::entryChanged, this,
          [this](int row) { emit dataChanged(index(row, 0), index(row, ColumnCount - 1)); });
}

int ReadQueueModel::rowCount(const QModelIndex &parent) const {
  // A valid parent is a cell, and cells of a table have no children.
  return parent.isValid() ? 0 : int(m_queue.Entries().size());
}

int ReadQueueModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReadQueueModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  const ReadQueue::Entry &entry = *m_queue.Entries()[size_t(index.row())];
  if (role == Qt::DisplayRole)
    return index.column() == NameColumn ? entry.Meter.name.trimmed() : ReadQueueStateText(entry);
  // The tooltip gives the reason in whatever status the entry has, also where the cell's text
  // leaves it out, as for Waiting or Done.
  if (role == Qt::ToolTipRole && index.column() == StateColumn && !entry.Reason.isEmpty())
    return entry.Reason;
  // A failure is to be seen at a glance.
  if (role == Qt::ForegroundRole && entry.Status == ReadQueue::Failed)
    return QBrush(QColor(200, 0, 0));
  return {};
}

QVariant ReadQueueModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    return {};
  return section == NameColumn ? lang("rqMeter", "Прибор") : lang("rqState", "Состояние");
}

// Texts are not cached, so telling the views that header and cells changed is enough to have them
// fetched in the new language.
void ReadQueueModel::Retranslate() {
  emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
  // An empty queue would give a last row of -1 and so an invalid index.
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

QString ReadQueueStateText(const ReadQueue::Entry &entry) {
  switch (entry.Status) {
  case ReadQueue::Waiting: return lang("rqWaiting", "ожидает");
  case ReadQueue::Reading: return lang("rqReading", "читается, записей: %1").arg(entry.Stored);
  case ReadQueue::Done: return lang("rqDone", "записей: %1").arg(entry.Stored);
  case ReadQueue::Failed:
    return entry.Reason.isEmpty() ? lang("rqFailedNoReason", "ошибка")
                                  : lang("rqFailed", "ошибка: %1").arg(entry.Reason);
  case ReadQueue::Skipped: return lang("rqSkipped", "пропущен: %1").arg(entry.Reason);
  case ReadQueue::Stopped: return lang("rqStoppedEntry", "не читался: %1").arg(entry.Reason);
  }
  // Reached only by a status value outside the cases above; the cell is then empty.
  return {};
}

QString ReadQueueTotalsText(const ReadQueue &queue) {
  const ReadQueue::Totals totals = queue.Count();
  // The arguments fill %1 to %6 in order, so a translation may move the placeholders but must keep
  // their numbers.
  return lang("rqTotals", "Приборов: %1, прочитано: %2, ошибок: %3, пропущено: %4, ожидает: %5, записей: %6")
      .arg(queue.Entries().size())
      .arg(totals.Done)
      .arg(totals.Failed)
      .arg(totals.Skipped)
      .arg(totals.Pending)
      .arg(totals.Stored);
}
