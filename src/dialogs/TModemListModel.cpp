/*
 * Keeps modem rows in memory for a list view and writes name edits to the database. Load sets the
 * database that setData needs. Append and Remove change just the rows held here and never touch
 * the database.
 */
#include "TModemListModel.h"

#include "PlainText.h"

#include <QColor>

namespace {

const QColor OddRowColor(218, 239, 249);

} // namespace

TModemListModel::TModemListModel(QObject *parent) : QAbstractListModel(parent) {}

void TModemListModel::Load(TCounterDB &db) {
  beginResetModel();
  m_db = &db;
  m_modems = LoadModems(db);
  endResetModel();
}

QModelIndex TModemListModel::Append(const TModemRow &modem) {
  // The count before the insert is the new row's number: with three modems it is 3.
  const int row = rowCount();
  beginInsertRows({}, row, row);
  m_modems.push_back(modem);
  endInsertRows();
  return index(row);
}

void TModemListModel::Remove(int row) {
  beginRemoveRows({}, row, row);
  m_modems.erase(m_modems.begin() + row);
  endRemoveRows();
}

int TModemListModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : int(m_modems.size());
}

QVariant TModemListModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= rowCount())
    return {};
  switch (role) {
  case Qt::DisplayRole:
  case Qt::EditRole: return m_modems[size_t(index.row())].config.name;
  case Qt::ToolTipRole:
    return PlainToolTip(m_modems[size_t(index.row())].config.name); // a long name is cut in the list
  // Rows 1, 3, 5 and so on are tinted; the others keep the view's own background.
  case Qt::BackgroundRole: return index.row() % 2 == 1 ? QVariant(OddRowColor) : QVariant();
  default: return {};
  }
}

bool TModemListModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // Before Load there is no database to write to, so an edit is refused.
  if (role != Qt::EditRole || !index.isValid() || !m_db)
    return false;
  TModemRow &modem = m_modems[size_t(index.row())];
  const QString name = value.toString();
  // The database comes first: if the write throws, the list keeps the old name.
  SetModemName(*m_db, modem.ID, name);
  modem.config.name = name;
  emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags TModemListModel::flags(const QModelIndex &index) const {
  return QAbstractListModel::flags(index) | (index.isValid() ? Qt::ItemIsEditable : Qt::NoItemFlags);
}
