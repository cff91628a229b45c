/*
 * Draws tree nodes in two passes: the base delegate paints the row from an option that
 * initStyleOption has adjusted, then paint lays a dot over the icon. The option handed to paint
 * does not carry the icon yet, so initStyleOption is run again on a copy before the dot is placed.
 */
#include "MeterNodeDelegate.h"

#include "Enumerations.h"
#include "Pictures.h"
#include "TMeterTreeModel.h"

#include <QApplication>
#include <QPainter>

MeterNodeDelegate::MeterNodeDelegate(QObject *parent, TextOf textOf)
    : QStyledItemDelegate(parent), m_heatCalculator(PictureIcon(QStringLiteral("heat_calculator"))),
      m_collector(PictureIcon(QStringLiteral("collector"))), m_textOf(textOf) {}

// Selected rows keep the style's highlighted text colour so they stay readable.
void MeterNodeDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // Behind a proxy model the cast gives null and the text stays the one the model supplies.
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

QColor MeterNodeDelegate::MarkColor(TMeterMark mark) {
  switch (mark) {
  case TMeterMark::NeverRead: return QColor(150, 150, 150);
  case TMeterMark::ReadOk: return QColor(30, 160, 50);
  case TMeterMark::ReadFailed: return QColor(220, 20, 20);
  case TMeterMark::Overdue: return QColor(240, 150, 0);
  case TMeterMark::None: break;
  }
  // An invalid colour tells paint to leave the icon without a dot.
  return {};
}

// The lower right quarter of the icon, so that the kind stays recognisable.
QRect MeterNodeDelegate::MarkRect(const QStyleOptionViewItem &option) {
  const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
  const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, option.widget);
  // QRect's right() and bottom() are the last pixels inside: an icon 16 wide at x = 0 has right()
  // 15, so the dot covers 8 to 15.
  return QRect(icon.right() - 7, icon.bottom() - 7, 8, 8);
}

void MeterNodeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  QStyledItemDelegate::paint(painter, option, index);
  const QColor colour = MarkColor(TMeterMark(index.data(TMeterTreeModel::MarkRole).toInt()));
  if (!colour.isValid())
    return;
  QStyleOptionViewItem shown = option;
  initStyleOption(&shown, index);
  // The painter goes on to other rows, so pen, brush and antialiasing must be put back.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing);
  painter->setPen(QPen(Qt::white, 1));
  painter->setBrush(colour);
  painter->drawEllipse(MarkRect(shown));
  painter->restore();
}
