#include "TReadingTable.h"

#include "TReadingTableModel.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Fills a cell with the colour the model gives it.
class RowColorDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant color = index.data(TReadingTableModel::CellColorRole);
    if (color.isValid())
      option->backgroundBrush = QColor::fromRgba(color.toUInt());
  }
};

} // namespace

TReadingTable::TReadingTable(TReadingTableModel *model, QWidget *parent) : QTableView(parent), m_model(model) {
  setModel(model);
  setItemDelegate(new RowColorDelegate(this));
  setSelectionMode(QAbstractItemView::NoSelection);
  setFocusPolicy(Qt::NoFocus);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  QHeaderView *header = horizontalHeader();
  header->setFixedHeight(HeaderHeight);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->viewport()->installEventFilter(this);

  connect(model, &QAbstractItemModel::modelReset, this, &TReadingTable::applyColumnLayout);
  connect(header, &QHeaderView::sectionResized, this, &TReadingTable::handleSectionResized);
}

bool TReadingTable::eventFilter(QObject *watched, QEvent *event) {
  // A drag of a column's edge, or a double click on it, ends with the button's release.
  if (event->type() == QEvent::MouseButtonRelease && m_resizedColumn >= 0) {
    const int column = m_resizedColumn;
    m_resizedColumn = -1;
    emit columnResizeFinished(column, columnWidth(column));
  }
  return QTableView::eventFilter(watched, event);
}

void TReadingTable::applyColumnLayout() {
  m_applyingLayout = true;
  for (int column = 0; column < m_model->columnCount(); ++column) {
    int width = m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnWidthRole).toInt();
    // A width the user never chose must not cut dates and large counters short; the widened
    // width is only shown, and stored once the user resizes the column.
    if (m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnFirstWidthRole).toBool())
      width = std::max({width, textWidth(column), horizontalHeader()->sectionSizeHint(column)});
    setColumnWidth(column, width);
    setColumnHidden(column,
                    m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnHiddenRole).toBool());
  }
  m_applyingLayout = false;
  m_resizedColumn = -1;
}

// The rows come in time order, so the first and the last row hold the narrowest and the widest
// counters; measuring those two keeps a tab change over years of rows quick.
int TReadingTable::textWidth(int column) const {
  const int rows = m_model->rowCount();
  int widest = 0;
  for (int row : {0, rows - 1})
    if (row >= 0)
      widest = std::max(widest, fontMetrics().horizontalAdvance(m_model->index(row, column).data().toString()));
  // The cell's text margins, as the item delegate leaves them.
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
  return widest + margin + (showGrid() ? 1 : 0);
}

void TReadingTable::handleSectionResized(int column) {
  if (!m_applyingLayout && !isColumnHidden(column))
    m_resizedColumn = column;
}
