#include "TMeterTreeView.h"

#include "MeterNodeDelegate.h"
#include "TMeterTreeModel.h"

#include <QHeaderView>
#include <QStyle>

TMeterTreeView::TMeterTreeView(QWidget *parent) : QTreeView(parent) {
  setObjectName(QStringLiteral("mainTree"));
  setHeaderHidden(true);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionBehavior(SelectRows);
  setSelectionMode(SingleSelection);
  setEditTriggers(NoEditTriggers);
  setExpandsOnDoubleClick(false);  // a double click opens the meter's page
  setItemDelegate(new MeterNodeDelegate(this));
  QPalette colours = palette();
  colours.setColor(QPalette::Base, BackgroundColor());
  setPalette(colours);
}

void TMeterTreeView::SetTree(TMeterTreeModel *tree) {
  setModel(tree);
  // Every load shows the whole hierarchy.
  connect(tree, &QAbstractItemModel::modelReset, this, &QTreeView::expandAll);
  expandAll();
}

int TMeterTreeView::NamesWidth() const {
  return sizeHintForColumn(0) + 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}
