#include "TMeterTreeView.h"

#include "Enumerations.h"
#include "Pictures.h"
#include "TMeterTreeModel.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

namespace {

// Devices get their kind icon, bold weight and the device colour; places stay as the style draws
// them. Selected rows keep the style's highlighted text colour so they stay readable.
class MeterNodeDelegate : public QStyledItemDelegate {
public:
  explicit MeterNodeDelegate(QObject *parent)
      : QStyledItemDelegate(parent), m_heatCalculator(PictureIcon(QStringLiteral("heat_calculator"))),
        m_collector(PictureIcon(QStringLiteral("collector"))) {}

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const int kind = index.data(TMeterTreeModel::KindRole).toInt();
    if (kind != ctHeatCalculator && kind != ctCollector)
      return;
    option->font.setBold(true);
    option->palette.setColor(QPalette::Text, TMeterTreeView::DeviceColor());
    option->features |= QStyleOptionViewItem::HasDecoration;
    option->icon = kind == ctHeatCalculator ? m_heatCalculator : m_collector;
    option->decorationSize = QSize(16, 16);
  }

private:
  QIcon m_heatCalculator;
  QIcon m_collector;
};

} // namespace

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
