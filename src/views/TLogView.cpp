#include "TLogView.h"

#include <QStringListModel>

TLogView::TLogView(QWidget *parent) : QListView(parent), m_entries(new QStringListModel(this)) {
  setModel(m_entries);
  setEditTriggers(NoEditTriggers);
  setSelectionMode(SingleSelection);
  setUniformItemSizes(true);  // keeps long logs fast
  setAlternatingRowColors(false);
}

void TLogView::AddEntry(const QString &entry) {
  m_session.Append(entry);
  if (m_entries->rowCount() >= ShownEntries)
    m_entries->removeRows(0, m_entries->rowCount() - ShownEntries + 1);
  const int row = m_entries->rowCount();
  m_entries->insertRows(row, 1);
  const QModelIndex index = m_entries->index(row);
  m_entries->setData(index, entry);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  scrollTo(index);
}

QStringList TLogView::Entries() const { return m_entries->stringList(); }

void TLogView::ClearLog() {
  m_entries->setStringList({});
  m_session.Clear();
}
