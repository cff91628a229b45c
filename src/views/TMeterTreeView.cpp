/*
 * Shows the meter hierarchy and narrows it by hiding rows in the view, leaving the model
 * untouched. The filter text is kept in m_filter, and a reset or layout change of the model
 * applies it again through reapplyFilter, because hidden rows are a state of the view and not of
 * the data.
 */
#include "TMeterTreeView.h"

#include "MeterNodeDelegate.h"
#include "TMeterTreeModel.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolTip>

TMeterTreeView::TMeterTreeView(QWidget *parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("mainTree"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setExpandsOnDoubleClick(false); // a double click opens the meter's page
  setItemDelegate(new MeterNodeDelegate(this));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, BackgroundColor());
  setPalette(colours);
  connect(this, &QAbstractItemView::doubleClicked, this, &TMeterTreeView::openRequested);
}

void TMeterTreeView::SetTree(TMeterTreeModel *tree) {
  setModel(tree);
  // Every load shows the whole hierarchy, narrowed by the filter.
  connect(tree, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
  // Slots run in the order they were connected: the view's own reset handling from setModel, then
  // expandAll, then the filter.
  connect(tree, &QAbstractItemModel::modelReset, this, &TMeterTreeView::reapplyFilter);
  connect(tree, &QAbstractItemModel::layoutChanged, this, &TMeterTreeView::reapplyFilter);
  expandAll();
}

int TMeterTreeView::NamesWidth() const {
  return sizeHintForColumn(0) + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

void TMeterTreeView::SetFilter(const QString &text) {
  m_filter = text.trimmed();
  reapplyFilter();
}

void TMeterTreeView::reapplyFilter() {
  if (model())
    applyFilter(QModelIndex(), m_filter.isEmpty());
}

// Works depth first. Once a node matches, branchMatches is true for everything below it: with the
// filter "12", a group "House 12" keeps all its children, while a group without "12" stays only if
// a descendant has it. An empty filter starts with true and so unhides every row.
bool TMeterTreeView::applyFilter(const QModelIndex &parent, bool branchMatches) {
  bool anyShown = false;
  for (int row = 0; row < model()->rowCount(parent); ++row) {
    const QModelIndex node = model()->index(row, 0, parent);
    const bool matches = branchMatches || node.data().toString().contains(m_filter, Qt::CaseInsensitive);
    // Runs for a matching node too, since an earlier filter may have left rows below it hidden.
    const bool below = applyFilter(node, matches);
    const bool shown = matches || below;
    setRowHidden(row, parent, !shown);
    anyShown = anyShown || shown;
  }
  return anyShown;
}

void TMeterTreeView::keyPressEvent(QKeyEvent *event) {
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
    emit openRequested(currentIndex());
    return;
  }
  QTreeView::keyPressEvent(event);
}

bool TMeterTreeView::viewportEvent(QEvent *event) {
  if (event->type() != QEvent::ToolTip)
    return QTreeView::viewportEvent(event);
  auto *help = static_cast<QHelpEvent *>(event);
  const QModelIndex node = indexAt(help->pos());
  const QRect shown = visualRect(node);
  // The left edge includes the indentation: a name 180 pixels wide that starts at 40 needs 220, so
  // it gets a tooltip in a viewport of 200.
  if (node.isValid() && shown.left() + sizeHintForIndex(node).width() > viewport()->width())
    QToolTip::showText(help->globalPos(), node.data().toString(), viewport(), shown);
  else
    QToolTip::hideText();
  return true;
}
