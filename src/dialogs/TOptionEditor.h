#pragma once
// The in-place editor of parameter lists (the main window's line parameters, the options
// dialog's line styles): an edit field or a drop-down list by row kind; a list offers its choices
// only (the port list also takes a typed name), and a choice is accepted at once. Enter accepts,
// Escape leaves everything as it was, Up and Down accept and move to the neighbouring row.

#include "TMeterParameters.h"

#include <QStyledItemDelegate>
#include <functional>
#include <vector>

class TOptionEditor : public QStyledItemDelegate {
  Q_OBJECT
public:
  // What a list model gives for the value column besides its text.
  enum Role { KindRole = Qt::UserRole + 1, WidthRole };

  using ModemSource = std::function<std::vector<TModemItem>()>;
  using LineIdHandler = std::function<void(int64_t)>;

  explicit TOptionEditor(QObject *parent = nullptr);

  // The modem list of kind 11 and what a choice in it does (at once, before the list closes).
  void SetModemSource(ModemSource source) { m_modems = std::move(source); }
  void SetLineIDHandler(LineIdHandler handler) { m_setLineID = std::move(handler); }

  // A line-width cell (kind 13 with a width) shows the width's number and its picture.
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
  void setEditorData(QWidget *editor, const QModelIndex &index) const override;
  void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
  void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const override;

  // The picture of line width `index` (0-4) in the line-width list.
  static QPixmap LineWidthPicture(int index);

protected:
  bool eventFilter(QObject *object, QEvent *event) override;

private:
  void SetLineID(int64_t modemId) const;
  void acceptAndClose(QWidget *editor);

  ModemSource m_modems;
  LineIdHandler m_setLineID;
};

// The serial ports of this computer, as the port lists show them.
QStringList SerialPortNames();
