#pragma once
// The meter tree of the main window (mainTree): places as plain group nodes, heat calculators
// and data collectors in bold green with their kind icon.

#include "MeterNodeDelegate.h"

#include <QColor>
#include <QTreeView>

class TMeterTreeModel;

class TMeterTreeView : public QTreeView {
  Q_OBJECT
public:
  explicit TMeterTreeView(QWidget *parent = nullptr);
  void SetTree(TMeterTreeModel *tree);
  // The width that shows every name whole, indented as the tree draws it, with room for a scroll bar.
  int NamesWidth() const;

  // How devices are written: bold, in this colour.
  static QColor DeviceColor() { return MeterNodeDelegate::DeviceColor(); }
  // The background of the tree and the event log.
  static QColor BackgroundColor() { return MeterNodeDelegate::BackgroundColor(); }
};
