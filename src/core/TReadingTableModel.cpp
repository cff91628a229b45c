/*
 * Puts a TReadingView behind Qt's table model interface. RefreshView loads the rows inside a model
 * reset, and the const queries then compute their answers from the view on each request, so
 * nothing is cached here but the period. Changes that keep the rows are announced by narrower
 * signals instead of a reset, which lets attached views keep their selection and scroll position.
 */
#include "TReadingTableModel.h"

#include <QScopeGuard>

TReadingTableModel::TReadingTableModel(QObject *parent) : QAbstractTableModel(parent) {}

void TReadingTableModel::RefreshView(TCounterDB &db, const TCounterData &meter, uint16_t tableType,
                                     TFieldInfoCollection &list, TDateFilter &filter) {
  beginResetModel();
  // The guard also runs when the database call throws; without it attached views would stay inside
  // a reset that never ends.
  const auto end = qScopeGuard([this] { endResetModel(); });
  m_view.RefreshView(db, meter, tableType, list, filter);
  // Copied after the call because the view takes the filter by reference and may change its
  // bounds. After an exception the earlier period stays.
  m_period = filter;
}

void TReadingTableModel::StoreColumnWidth(TCounterDB &db, int column, int width) {
  m_view.StoreColumnWidth(db, column, width);
  emit headerDataChanged(Qt::Horizontal, column, column);
}

void TReadingTableModel::RenameColumns(uint8_t energyUnit) {
  m_view.RenameColumns(energyUnit);
  // Without columns the last section would be -1, which is no valid range to announce; the same
  // holds for the rows below.
  if (columnCount() == 0)
    return;
  emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

int TReadingTableModel::rowCount(const QModelIndex &parent) const {
  // The table is flat: a valid parent is a cell, and cells have no children.
  return parent.isValid() ? 0 : m_view.RowCount();
}

int TReadingTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() ? 0 : m_view.ColumnCount();
}

QVariant TReadingTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid() || index.row() >= m_view.RowCount() || index.column() >= m_view.ColumnCount())
    return {};
  switch (role) {
  case Qt::DisplayRole: return m_view.CellText(index.row(), index.column());
  case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
  case CellColorRole:
    // A colour of 0 means the default fill, so it is answered with an empty QVariant.
    if (const uint32_t color = m_view.CellColor(index.row(), index.column()))
      return color;
    return {};
  case Qt::ToolTipRole:
    if (const QString note = m_view.StepNote(index.row(), index.column()); !note.isEmpty())
      return note;
    return {};
  default: return {};
  }
}

QVariant TReadingTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  // Row headers count from 1: section 0 reads 1.
  if (orientation == Qt::Vertical)
    return role == Qt::DisplayRole && section >= 0 && section < m_view.RowCount() ? QVariant(section + 1) : QVariant();
  if (orientation != Qt::Horizontal || section < 0 || section >= m_view.ColumnCount())
    return {};
  const TFieldInfo &item = m_view.ColumnItem(section);
  switch (role) {
  case Qt::DisplayRole: return m_view.ColumnAt(section).Title;
  case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
  case ColumnWidthRole: return item.FWidth;
  case ColumnHiddenRole: return item.FVisible == 0;
  case ColumnFirstWidthRole: return item.HasFirstWidth();
  default: return {};
  }
}
