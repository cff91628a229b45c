#include "MeterNodeDelegate.h"

#include "Enumerations.h"
#include "Pictures.h"
#include "TMeterTreeModel.h"

MeterNodeDelegate::MeterNodeDelegate(QObject *parent, TextOf textOf)
    : QStyledItemDelegate(parent), m_heatCalculator(PictureIcon(QStringLiteral("heat_calculator"))),
      m_collector(PictureIcon(QStringLiteral("collector"))), m_textOf(textOf) {}

// Selected rows keep the style's highlighted text colour so they stay readable.
void MeterNodeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const auto *tree = qobject_cast<const TMeterTreeModel *>(index.model());
  if (m_textOf && tree && tree->Record(index))
    option->text = m_textOf(*tree->Record(index));
  const int kind = index.data(TMeterTreeModel::KindRole).toInt();
  if (kind != ctHeatCalculator && kind != ctCollector)
    return;
  option->font.setBold(true);
  option->palette.setColor(QPalette::Text, DeviceColor());
  option->features |= QStyleOptionViewItem::HasDecoration;
  option->icon = kind == ctHeatCalculator ? m_heatCalculator : m_collector;
  option->decorationSize = QSize(16, 16);
}
