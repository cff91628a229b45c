#include "TReadingTable.h"

#include "ExceptionMessage.h"
#include "LanguageText.h"
#include "ReadingTableExport.h"
#include "TLogThread.h"
#include "TReadingTableModel.h"
#include "TableSelectionText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <algorithm>
#include <exception>

namespace {

// Fills a cell with the colour the model gives it.
class RowColorDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant color = index.data(TReadingTableModel::CellColorRole);
    if (color.isValid())
      option->backgroundBrush = QColor::fromRgba(color.toUInt());
  }
};

} // namespace

TReadingTable::TReadingTable(TReadingTableModel *model, QWidget *parent) : QTableView(parent), m_model(model) {
  setModel(model);
  setItemDelegate(new RowColorDelegate(this));
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setFocusPolicy(Qt::StrongFocus);
  setShowGrid(true);
  setWordWrap(false);
  // The row numbers select whole rows.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  QHeaderView *header = horizontalHeader();
  header->setFixedHeight(HeaderHeight);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionsClickable(true);
  header->setHighlightSections(false);
  header->setStretchLastSection(false);
  header->viewport()->installEventFilter(this);
  // A click on a title opens the column choice; selecting the column under it as well would
  // leave the selection changed behind the dialog.
  disconnect(header, &QHeaderView::sectionPressed, this, nullptr);
  disconnect(header, &QHeaderView::sectionEntered, this, nullptr);

  setContextMenuPolicy(Qt::ActionsContextMenu);
  addMenuAction("cwTableCopy", Lang("cwTableCopy", "Копировать"), [this] { CopySelection(); });
  actions().constLast()->setShortcut(QKeySequence::Copy);
  actions().constLast()->setShortcutContext(Qt::WidgetShortcut);
  addMenuAction("cwTableSelectAll", Lang("cwTableSelectAll", "Выделить всё"), [this] { selectAll(); });
  addMenuAction("cwTableCsv", Lang("cwTableCsv", "Сохранить таблицу в CSV..."),
                [this] { ExportAs(ExportFormat::Csv); });
  addMenuAction("cwTableXlsx", Lang("cwTableXlsx", "Сохранить таблицу в XLSX..."),
                [this] { ExportAs(ExportFormat::Xlsx); });

  connect(model, &QAbstractItemModel::modelReset, this, &TReadingTable::applyColumnLayout);
  connect(header, &QHeaderView::sectionResized, this, &TReadingTable::handleSectionResized);
}

bool TReadingTable::eventFilter(QObject *watched, QEvent *event) {
  // A drag of a column's edge, or a double click on it, ends with the button's release.
  if (event->type() == QEvent::MouseButtonRelease && m_resizedColumn >= 0) {
    const int column = m_resizedColumn;
    m_resizedColumn = -1;
    emit columnResizeFinished(column, columnWidth(column));
  }
  return QTableView::eventFilter(watched, event);
}

void TReadingTable::applyColumnLayout() {
  m_applyingLayout = true;
  for (int column = 0; column < m_model->columnCount(); ++column) {
    int width = m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnWidthRole).toInt();
    // A width the user never chose must not cut dates and large counters short; the widened
    // width is only shown, and stored once the user resizes the column.
    if (m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnFirstWidthRole).toBool())
      width = std::max({width, textWidth(column), horizontalHeader()->sectionSizeHint(column)});
    setColumnWidth(column, width);
    setColumnHidden(column, m_model->headerData(column, Qt::Horizontal, TReadingTableModel::ColumnHiddenRole).toBool());
  }
  m_applyingLayout = false;
  m_resizedColumn = -1;
}

// The rows come in time order, so the first and the last row hold the narrowest and the widest
// counters; measuring those two keeps a tab change over years of rows quick.
int TReadingTable::textWidth(int column) const {
  const int rows = m_model->rowCount();
  int widest = 0;
  for (int row : {0, rows - 1})
    if (row >= 0)
      widest = std::max(widest, fontMetrics().horizontalAdvance(m_model->index(row, column).data().toString()));
  // The cell's text margins, as the item delegate leaves them.
  const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 2;
  return widest + margin + (showGrid() ? 1 : 0);
}

void TReadingTable::handleSectionResized(int column) {
  if (!m_applyingLayout && !isColumnHidden(column))
    m_resizedColumn = column;
}

void TReadingTable::addMenuAction(const char *name, const QString &text, const std::function<void()> &run) {
  auto *action = new QAction(text, this);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, run);
  addAction(action);
}

QString TReadingTable::SelectionText() const {
  return SelectedCellsText(*this);
}

void TReadingTable::CopySelection() const {
  const QString text = SelectionText();
  if (!text.isEmpty())
    QApplication::clipboard()->setText(text);
}

void TReadingTable::keyPressEvent(QKeyEvent *event) {
  if (event == QKeySequence::Copy) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

void TReadingTable::ExportAs(ExportFormat format) {
  if (const QString path = AskExportPath(this, format); !path.isEmpty())
    Export(format, path);
}

QString TReadingTable::AskExportPath(QWidget *parent, ExportFormat format) {
  const QString extension = format == ExportFormat::Csv ? QStringLiteral("csv") : QStringLiteral("xlsx");
  QFileDialog dialog(parent, Lang("cwTableSave", "Сохранить таблицу"), QString(),
                     QStringLiteral("*.%1 (*.%1)").arg(extension));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(extension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return {};
  return dialog.selectedFiles().constFirst();
}

bool TReadingTable::Export(ExportFormat format, const QString &path) {
  return WriteLogged(path, [&] {
    if (format == ExportFormat::Csv)
      ReadingTableExport::WriteCsv(m_model->View(), m_model->Period(), path);
    else
      ReadingTableExport::WriteXlsx(m_model->View(), m_model->Period(), path);
  });
}

bool TReadingTable::WriteLogged(const QString &path, const std::function<void()> &write) {
  const QString shown = QDir::toNativeSeparators(path);
  try {
    write();
  } catch (const std::exception &error) {
    LogAdd(Lang("cwTableSaveFailed", "Не удалось сохранить таблицу в файл %1: %2").arg(shown, ExceptionMessage(error)));
    return false;
  }
  LogAdd(Lang("cwTableSaved", "Таблица сохранена в файл ") + shown);
  return true;
}
