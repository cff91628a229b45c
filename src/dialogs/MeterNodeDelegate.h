#pragma once
// How every meter tree draws its nodes: devices in bold in the device colour with their kind
// icon, places as the style draws them. A tree may give devices a text of its own. A heat
// calculator whose model gives it a mark (TMeterTreeModel::MarkRole) gets a dot of the mark's
// colour on its icon.

#include "LastReadOutcome.h"
#include "TCounterData.h"

#include <QColor>
#include <QIcon>
#include <QStyledItemDelegate>

class MeterNodeDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  using TextOf = QString (*)(const TCounterData &);

  // `textOf`, when given, makes the text of every node from its record.
  explicit MeterNodeDelegate(QObject *parent, TextOf textOf = nullptr);

  // How devices are written: bold, in this colour.
  static QColor DeviceColor() { return QColor(0, 101, 36); }
  // The background of the meter trees and the event log.
  static QColor BackgroundColor() { return QColor(248, 247, 224); }
  // The dot of a mark; invalid for none.
  static QColor MarkColor(TMeterMark mark);
  // Where the dot of a node drawn in `option` lies.
  static QRect MarkRect(const QStyleOptionViewItem &option);

  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
  QIcon m_heatCalculator;
  QIcon m_collector;
  TextOf m_textOf;
};
