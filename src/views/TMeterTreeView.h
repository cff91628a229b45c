#pragma once
// The meter tree of the main window (mainTree): places as plain group nodes, heat calculators
// and data collectors in bold green with their kind icon. A filter narrows it to the nodes whose
// text (name, address and serial number) holds what the operator typed.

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
  // Shows only the nodes whose text holds `text` (ignoring case), the places above them, and the
  // whole branch of a place that matches; an empty text shows everything. Kept across loads.
  void SetFilter(const QString &text);
  const QString &Filter() const { return m_filter; }

  // How devices are written: bold, in this colour.
  static QColor DeviceColor() { return MeterNodeDelegate::DeviceColor(); }
  // The background of the tree and the event log.
  static QColor BackgroundColor() { return MeterNodeDelegate::BackgroundColor(); }

signals:
  // Enter or a double click on a node: the operator wants its page.
  void openRequested(const QModelIndex &node);

protected:
  void keyPressEvent(QKeyEvent *event) override;
  // A name the tree's width cuts off shows whole in its tooltip.
  bool viewportEvent(QEvent *event) override;

private:
  // Hides the children of `parent` that do not match; true when any row below it stays shown.
  bool applyFilter(const QModelIndex &parent, bool branchMatches);
  void reapplyFilter();

  QString m_filter;
};
