/*
 * Draws and edits the cells of option lists, where the row's kind, read through KindRole, decides
 * between no editor, a text field and a drop-down list. The view creates an editor, fills it from
 * the model and writes it back through setModelData; a choice in a list or a plain Up or Down key
 * commits and closes it through acceptAndClose. Line widths travel as a zero-based index under
 * WidthRole, all other values as text. The serial port names offered here also serve the options
 * dialog.
 */
#include "TOptionEditor.h"

#include "LineStyles.h"
#include "TOptionRow.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSerialPortInfo>

namespace {

constexpr int LineWidthItemHeight = 18;

// The line-width index `width` as the lists show it: its number, then the line it stands for.
constexpr int LineWidthNumberLeft = 2;
constexpr int LineWidthPictureLeft = 20;
// The picture spans 20 to 80 from the left edge, clear of the number before it.
constexpr int LineWidthPictureWidth = 60;

void paintLineWidth(QPainter *painter, const QStyleOptionViewItem &option, int width) {
  const bool selected = option.state & QStyle::State_Selected;
  // The standard painting is bypassed, so the background has to be filled here, selected or not.
  painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  const QRect textRect = option.rect.adjusted(LineWidthNumberLeft, 0, 0, 0);
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, QString::number(width + 1));
  const QPixmap picture = TOptionEditor::LineWidthPicture(width);
  // Centres the picture by its logical height, which differs from its pixel height on a scaled
  // screen: in a row 24 high, a picture of 18 starts 3 below the top.
  painter->drawPixmap(option.rect.left() + LineWidthPictureLeft,
                      option.rect.top() + (option.rect.height() - int(picture.deviceIndependentSize().height())) / 2,
                      picture);
}

// Items of the line-width list.
class LineWidthItemDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    // The item's row is itself the width index, so the list needs one item per width, in ascending
    // order.
    paintLineWidth(painter, option, index.row());
  }
  QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override {
    return QSize(QStyledItemDelegate::sizeHint(option, index).width() + LineWidthPictureLeft + LineWidthPictureWidth,
                 LineWidthItemHeight);
  }
};

QAbstractItemView *viewOf(QWidget *editor) {
  // Editors sit on the view's viewport.
  QWidget *viewport = editor->parentWidget();
  // Gives null when the editor is not placed that way; eventFilter then closes the editor without
  // moving on.
  return viewport ? qobject_cast<QAbstractItemView *>(viewport->parentWidget()) : nullptr;
}

} // namespace

TOptionEditor::TOptionEditor(QObject *parent) : QStyledItemDelegate(parent) {}

QSize TOptionEditor::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const {
  const QSize size = QStyledItemDelegate::sizeHint(option, index);
  // Both tests are needed: a missing kind reads as 0, and only a cell with a width value can be
  // drawn as a line.
  if (index.data(KindRole).toInt() != orLineColor || index.data(WidthRole).isNull())
    return size;
  // At least 82 wide (20 + 60 + 2), so that the picture is not cut off.
  return QSize(std::max(size.width(), LineWidthPictureLeft + LineWidthPictureWidth + LineWidthNumberLeft),
               size.height());
}

void TOptionEditor::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const {
  if (index.data(KindRole).toInt() != orLineColor || index.data(WidthRole).isNull()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem item = option;
  // The option passed in is constant, so a copy receives the colours and state that belong to this
  // cell.
  initStyleOption(&item, index);
  paintLineWidth(painter, item, index.data(WidthRole).toInt());
}

QWidget *TOptionEditor::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
  const int kind = index.data(KindRole).toInt();
  switch (OptionRowEditor(kind)) {
  case TOptionEditorKind::None: return nullptr;
  case TOptionEditorKind::EditField: {
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    return edit;
  }
  case TOptionEditorKind::DropDown: break;
  }
  auto *list = new QComboBox(parent);
  // Only the port may be typed (one not plugged in now, a pseudo-terminal); every other list
  // holds all the values its setting can take, and a typed one would be stored as a default.
  list->setEditable(kind == orCOMPort);
  // Typed text is used as the value but does not become a new item.
  list->setInsertPolicy(QComboBox::NoInsert);
  if (kind == orLineID) {
    for (const TModemItem &modem : m_modems ? m_modems() : std::vector<TModemItem>())
      list->addItem(modem.name, QVariant::fromValue<qlonglong>(modem.ID));
    // Connected after the items are added, since adding the first one already changes the current
    // index and would set a modem nobody chose.
    connect(list, &QComboBox::currentIndexChanged, this, [this, list](int item) {
      const QVariant id = list->itemData(item);
      // With nothing selected there is no item data, and no modem is set.
      if (id.isValid())
        SetLineID(id.toLongLong());
    });
  } else if (kind == orCOMPort) {
    list->addItems(SerialPortNames());
  } else {
    list->addItems(OptionRowChoices(kind));
  }
  if (kind == orLineColor) {
    list->setItemDelegate(new LineWidthItemDelegate(list));
    list->setIconSize(QSize(LineWidthPictureWidth, LineWidthItemHeight));
  }
  // A choice made in the open list is the operator's answer: accept it at once.
  auto *self = const_cast<TOptionEditor *>(this);
  // This signal reports the operator's choice only, even of the item already current. It comes
  // after currentIndexChanged, so for a modem SetLineID has run by then.
  connect(list, &QComboBox::activated, self, [self, list] { self->acceptAndClose(list); });
  return list;
}

void TOptionEditor::setEditorData(QWidget *editor, const QModelIndex &index) const {
  const QString value = index.data(Qt::EditRole).toString();
  if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
    edit->setText(value);
    edit->selectAll();
    return;
  }
  auto *list = qobject_cast<QComboBox *>(editor);
  if (!list)
    return;
  // Showing the stored value is no choice of the operator's: nothing may be written here.
  const QSignalBlocker quiet(list);
  if (index.data(KindRole).toInt() == orLineColor) {
    // The list is positioned by index, not by text, and a stored index out of range shows the
    // nearest width.
    list->setCurrentIndex(qBound(0, index.data(WidthRole).toInt(), LineWidthCount - 1));
    return;
  }
  const int found = list->findText(value, Qt::MatchExactly);
  // An unknown value gives -1; for a list that takes no typing, setModelData reads this as nothing
  // chosen and writes nothing.
  list->setCurrentIndex(found);
  if (list->isEditable())
    list->setEditText(value);
  else
    // A stored value the list does not offer (a handshake DTR, a deleted modem) is still shown by its name.
    list->setPlaceholderText(value);
}

void TOptionEditor::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const {
  if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
    model->setData(index, edit->text());
  } else if (auto *list = qobject_cast<QComboBox *>(editor)) {
    // Nothing chosen from a list that takes no text: the stored value stays.
    if (!list->isEditable() && list->currentIndex() < 0)
      return;
    // The width goes out as an index under WidthRole, the one role TLineStyleModel accepts for an
    // edit.
    if (index.data(KindRole).toInt() == orLineColor)
      model->setData(index, list->currentIndex(), WidthRole);
    else
      model->setData(index, list->currentText());
  }
}

void TOptionEditor::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &) const {
  // The editor fills the whole cell instead of the area the style would give it.
  editor->setGeometry(option.rect);
}

QPixmap TOptionEditor::LineWidthPicture(int index) {
  // Index 0 gives a pen 1 wide; an index outside the range is drawn as the nearest width.
  const int width = qBound(0, index, LineWidthCount - 1) + 1;
  QPixmap picture(60, LineWidthItemHeight);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // Flat caps end the line exactly at its end points, however thick the pen is.
  painter.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::FlatCap));
  painter.drawLine(2, LineWidthItemHeight / 2, 58, LineWidthItemHeight / 2);
  return picture;
}

void TOptionEditor::SetLineID(int64_t modemId) const {
  // The callback is optional; without it, choosing a modem sets nothing here.
  if (m_setLineID)
    m_setLineID(modemId);
}

void TOptionEditor::acceptAndClose(QWidget *editor) {
  // Closed already while the choice was handled (a modem the database did not take): nothing to accept.
  if (editor->isHidden())
    return;
  // The value has to be committed before the close, after which the view may dispose of the
  // editor.
  emit commitData(editor);
  emit closeEditor(editor, NoHint);
}

bool TOptionEditor::eventFilter(QObject *object, QEvent *event) {
  auto *editor = qobject_cast<QWidget *>(object);
  if (editor && event->type() == QEvent::KeyPress) {
    const auto *key = static_cast<QKeyEvent *>(event);
    // Other modifiers, such as the keypad one, do not count, so arrows that carry it still work.
    const bool plain = !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
    const auto *list = qobject_cast<QComboBox *>(editor);
    // While the list is open, the arrows belong to it and move through its items.
    if ((key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) && plain && !(list && list->view()->isVisible())) {
      QAbstractItemView *view = viewOf(editor);
      // Noted before the editor closes, so the step starts from the row that was being edited.
      const QModelIndex current = view ? view->currentIndex() : QModelIndex();
      acceptAndClose(editor);
      if (current.isValid()) {
        // Up from row 3 goes to row 2. Up from row 0 or Down from the last row gives an invalid
        // index, and the current row stays.
        const QModelIndex next = current.siblingAtRow(current.row() + (key->key() == Qt::Key_Up ? -1 : 1));
        if (next.isValid())
          view->setCurrentIndex(next);
      }
      // The key is used up here; passed on, it would change the value in a closed list.
      return true;
    }
  }
  return QStyledItemDelegate::eventFilter(object, event);
}

QStringList SerialPortNames() {
  // The ports are looked up at each call, so one plugged in since the last call appears.
  QStringList names;
  for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
    names << port.portName();
  return names;
}
