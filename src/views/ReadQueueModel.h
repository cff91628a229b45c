#pragma once
// The entries of a read queue as a table: each meter's name and its state (waiting, reading, the
// records stored, failed with the reason), and the queue's totals as one line.

#include "ReadQueue.h"

#include <QAbstractTableModel>

class ReadQueueModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Column { NameColumn, StateColumn, ColumnCount };

  explicit ReadQueueModel(ReadQueue &queue, QObject *parent = nullptr);

  int rowCount(const QModelIndex &parent = {}) const override;
  int columnCount(const QModelIndex &parent = {}) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  // The texts were chosen in another language.
  void Retranslate();

private:
  ReadQueue &m_queue;
};

// The state of one entry as the panel writes it.
QString ReadQueueStateText(const ReadQueue::Entry &entry);
// "Read N of M, failed F, records R" in the interface language.
QString ReadQueueTotalsText(const ReadQueue &queue);
