/*
 * Collects the rows and columns that hold a selected visible cell, then walks every crossing of
 * the two, so the text is a full rectangle even when the selection is not.
 */
#include "TableSelectionText.h"

#include <QItemSelectionModel>
#include <QList>
#include <QSet>
#include <QStringList>
#include <QTableView>
#include <algorithm>

QString SelectedCellsText(const QTableView &view) {
  const QAbstractItemModel *model = view.model();
  QSet<int> rowSet, columnSet;
  const QModelIndexList selected = view.selectionModel()->selectedIndexes();
  for (const QModelIndex &index : selected)
    if (!view.isColumnHidden(index.column())) {
      rowSet.insert(index.row());
      columnSet.insert(index.column());
    }
  // A selection that lies only in hidden columns ends here too, without a title line.
  if (rowSet.isEmpty())
    return {};
  QList<int> rows(rowSet.cbegin(), rowSet.cend());
  QList<int> columns(columnSet.cbegin(), columnSet.cend());
  // Sets have no order of their own; these are model numbers, so columns moved in the header still
  // come out in model order.
  std::sort(rows.begin(), rows.end());
  std::sort(columns.begin(), columns.end());
  QStringList lines, fields;
  for (int column : columns)
    fields << model->headerData(column, Qt::Horizontal).toString();
  lines << fields.join(QLatin1Char('\t'));
  for (int row : rows) {
    fields.clear();
    for (int column : columns) {
      const QModelIndex index = model->index(row, column);
      fields << (view.selectionModel()->isSelected(index) ? index.data().toString() : QString());
    }
    lines << fields.join(QLatin1Char('\t'));
  }
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
