/*
 * Lists the meters of one place for a chosen period and computes them one per timer tick, so that
 * the window can handle events in between. Reload copies the dates, loads the last read outcomes
 * and the meter list, and starts the timer; computeNext then takes one meter, appends its row and
 * starts the timer again until m_next reaches the end of m_pending. A changed date or a
 * metersChanged signal runs Reload again, which replaces the run in progress. Rows pass from
 * PlaceOverviewModel through a sorting proxy to the table, and export reads them from there.
 */
#include "TPlacePage.h"

#include "ChangeNotifier.h"
#include "ExceptionMessage.h"
#include "LanguageText.h"
#include "MeterNodeDelegate.h"
#include "PlaceOverviewModel.h"
#include "ReadingTableExport.h"
#include "TLogThread.h"
#include "TMeterTreeModel.h"
#include "TableSelectionText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A problem cell is tinted with the colour of the tree's mark for the same state.
class MarkTintDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant mark = index.data(PlaceOverviewModel::MarkRole);
    if (!mark.isValid())
      return;
    QColor tint = MeterNodeDelegate::MarkColor(TMeterMark(mark.toInt()));
    // An alpha of 90 out of 255 mixes in about a third of the colour, so the background still
    // shows through.
    tint.setAlpha(90);
    option->backgroundBrush = tint;
  }
};

// The rows in the order and with the columns the table shows.
class ShownRows : public ReadingTableExport::Grid {
public:
  // Walks the titles from left to right: if columns 0, 1, 2 were dragged into the order 2, 0, 1
  // and column 0 is hidden, m_columns holds 2, 1. The list is taken once, while the model is held
  // by reference, so the object must not outlive the table's model.
  explicit ShownRows(const QTableView &table) : m_model(*table.model()) {
    const QHeaderView &header = *table.horizontalHeader();
    for (int visual = 0; visual < header.count(); ++visual)
      if (const int column = header.logicalIndex(visual); !header.isSectionHidden(column))
        m_columns << column;
  }
  int ColumnCount() const override { return int(m_columns.size()); }
  QString Title(int column) const override { return m_model.headerData(m_columns[column], Qt::Horizontal).toString(); }
  int RowCount() const override { return m_model.rowCount(); }
  Cell Value(int row, int column) const override {
    const QVariant value = m_model.index(row, m_columns[column]).data(PlaceOverviewModel::ExportRole);
    // The type of the value decides the type of the exported cell. A type not listed here, a plain
    // int included, is exported as text, and a missing value as an empty text.
    switch (value.typeId()) {
    case QMetaType::Double: return value.toDouble();
    case QMetaType::LongLong: return int64_t(value.toLongLong());
    case QMetaType::QDateTime: return value.toDateTime();
    default: return value.toString();
    }
  }

private:
  const QAbstractItemModel &m_model;
  QList<int> m_columns;
};

} // namespace

TPlacePage::TPlacePage(int64_t placeId, TCounterDB &db, const TMeterTreeModel &tree, QWidget *parent)
    : QWidget(parent), m_placeId(placeId), m_db(db), m_tree(tree) {
  // Comes first because SetLang and Reload both use the widgets and the model created here.
  createControls();
  SetLang();
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::languageChanged, this, &TPlacePage::SetLang);
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::metersChanged, this, &TPlacePage::Reload);
  Reload();
}

void TPlacePage::createControls() {
  m_title = new QLabel(this);
  m_title->setObjectName(QStringLiteral("placeTitle"));
  m_title->setTextFormat(Qt::PlainText);
  QFont bold = m_title->font();
  bold.setBold(true);
  m_title->setFont(bold);
  m_fromLabel = new QLabel(this);
  m_toLabel = new QLabel(this);
  // The same days as a meter's page starts with: the month up to today.
  const QDate today = QDate::currentDate();
  // Qt shortens the day where the month before has fewer: 31 May gives 30 April.
  m_from = new QDateEdit(today.addMonths(-1), this);
  m_from->setObjectName(QStringLiteral("placeFrom"));
  m_to = new QDateEdit(today, this);
  m_to->setObjectName(QStringLiteral("placeTo"));
  for (QDateEdit *picker : {m_from, m_to}) {
    picker->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    picker->setCalendarPopup(true);
    picker->setMinimumWidth(picker->sizeHint().width());
    // Connected only after the first dates are set; Reload would otherwise run before m_rows
    // exists.
    connect(picker, &QDateEdit::dateChanged, this, &TPlacePage::Reload);
  }
  m_report = new QPushButton(this);
  m_report->setObjectName(QStringLiteral("placeReport"));
  connect(m_report, &QPushButton::clicked, this, [this] { emit reportRequested(m_placeId, From(), To()); });
  m_progress = new QLabel(this);
  m_progress->setObjectName(QStringLiteral("placeProgress"));

  m_rows = new PlaceOverviewModel(this);
  m_sorted = new QSortFilterProxyModel(this);
  m_sorted->setSourceModel(m_rows);
  // Rows are ordered by the values of SortRole, not by the text the cells display.
  m_sorted->setSortRole(PlaceOverviewModel::SortRole);
  m_table = new QTableView(this);
  m_table->setObjectName(QStringLiteral("placeRows"));
  m_table->setModel(m_sorted);
  m_table->setItemDelegate(new MarkTintDelegate(m_table));
  m_table->setSortingEnabled(true);
  m_table->sortByColumn(-1, Qt::AscendingOrder); // tree order until a title is clicked
  m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_table->setWordWrap(false);
  m_table->setAlternatingRowColors(true);
  m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
  m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  m_table->horizontalHeader()->setSectionsMovable(true);
  m_table->installEventFilter(this);
  connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
    // The index belongs to the proxy, which fetches data from the matching source row, so the id
    // is right in any sort order.
    emit meterOpenRequested(index.data(PlaceOverviewModel::MeterIdRole).toLongLong());
  });
  m_table->setContextMenuPolicy(Qt::ActionsContextMenu);
  addMenuAction("cwTableCopy", "Копировать", [this] { QApplication::clipboard()->setText(SelectionText()); });
  addMenuAction("cwTableSelectAll", "Выделить всё", [this] { m_table->selectAll(); });
  addMenuAction("cwTableCsv", "Сохранить таблицу в CSV...", [this] { exportAs(TReadingTable::ExportFormat::Csv); });
  addMenuAction("cwTableXlsx", "Сохранить таблицу в XLSX...", [this] { exportAs(TReadingTable::ExportFormat::Xlsx); });

  m_step = new QTimer(this);
  m_step->setSingleShot(true);
  // An interval of zero fires as soon as the event loop has dealt with the events already waiting.
  m_step->setInterval(0);
  connect(m_step, &QTimer::timeout, this, &TPlacePage::computeNext);

  auto *period = new QHBoxLayout;
  period->addWidget(m_fromLabel);
  period->addWidget(m_from);
  period->addWidget(m_toLabel);
  period->addWidget(m_to);
  period->addWidget(m_report);
  period->addSpacing(12);
  period->addWidget(m_progress, 1);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(m_title);
  layout->addLayout(period);
  layout->addWidget(m_table, 1);
}

void TPlacePage::addMenuAction(const char *name, const char *text, const std::function<void()> &run) {
  auto *action = new QAction(this);
  action->setObjectName(QString::fromLatin1(name));
  connect(action, &QAction::triggered, this, run);
  m_table->addAction(action);
  // The action has no text yet; SetLang looks it up by the name and text kept here, so actions
  // must be added before the constructor calls it.
  m_menu.append({action, name, text});
}

void TPlacePage::SetLang() {
  m_title->setText(CounterPathName(m_tree, m_placeId));
  m_fromLabel->setText(Lang("cwFilterS", "Выборка с:"));
  m_toLabel->setText(Lang("cwFilterPO", "по"));
  m_report->setText(Lang("ppReport", "Отчет"));
  for (const MenuEntry &entry : m_menu)
    entry.action->setText(Lang(entry.name, entry.text));
  // Changes the wording without a Reload, so a run in progress goes on and no row is computed
  // again.
  m_rows->Retranslate();
  showProgress();
}

QDate TPlacePage::From() const {
  return m_from->date();
}
QDate TPlacePage::To() const {
  return m_to->date();
}

void TPlacePage::SetPeriod(const QDate &from, const QDate &to) {
  // Without the blockers each setDate would start its own Reload, the first one with the new start
  // and the old end.
  const QSignalBlocker holdFrom(m_from), holdTo(m_to);
  m_from->setDate(from);
  m_to->setDate(to);
  Reload();
}

bool TPlacePage::IsLoading() const {
  // Turns false when the last meter is taken, one tick before loaded is emitted; it is also false
  // for a place without meters.
  return m_next < m_pending.size();
}

void TPlacePage::Reload() {
  // Ends the run in progress before the table is cleared, so no row of the old period can follow
  // the new ones.
  m_step->stop();
  m_pending.clear();
  m_next = 0;
  // Each row of a run is computed with these copies and so covers the same period.
  m_loadFrom = From();
  m_loadTo = To();
  m_rows->Clear(QDateTime::currentDateTime(), m_tree.OverdueDays());
  m_title->setText(CounterPathName(m_tree, m_placeId));
  // When loading the outcomes throws, m_pending stays empty: the error is logged and the run ends
  // with no rows.
  try {
    m_outcomes = LoadLastReadOutcomes(m_db);
    m_pending = MetersOfPlace(m_tree, m_placeId).value_or(std::vector<PlaceMeter>());
  } catch (...) {
    LogAdd(ExceptionMessage(std::current_exception()), LogKind::Error);
  }
  showProgress();
  // Started even with nothing to compute, so loaded is emitted in that case too, and only after
  // Reload has returned.
  m_step->start();
}

void TPlacePage::computeNext() {
  // The tick after the last meter finishes the run: only now is it known which channel columns
  // hold anything, so they are hidden before the widths are set.
  if (!IsLoading()) {
    showUsedChannels();
    m_table->resizeColumnsToContents();
    emit loaded();
    return;
  }
  // m_next moves on before the row is computed, so a meter that throws is logged and skipped
  // instead of being tried again on each tick.
  const PlaceMeter &meter = m_pending[m_next++];
  try {
    // A meter with no stored outcome gets a default-constructed one from value().
    m_rows->Append(
        ComputePlaceOverviewRow(m_db, m_tree, meter, m_outcomes.value(meter.meter.ID), m_loadFrom, m_loadTo));
  } catch (...) {
    LogAdd(ExceptionMessage(std::current_exception()), LogKind::Error);
  }
  // The first rows are sized to be read while the rest come.
  if (m_next == 1)
    m_table->resizeColumnsToContents();
  showProgress();
  m_step->start();
}

void TPlacePage::showProgress() {
  // Counts the meters taken while loading and the rows shown afterwards: of 10 meters with one
  // failure, the text goes from 0 of 10 up to 9 of 10 and ends with 9.
  m_progress->setText(IsLoading() ? Lang("ppLoading", "Загрузка: %1 из %2").arg(m_next).arg(m_pending.size())
                                  : Lang("ppMeters", "Приборов: %1").arg(m_rows->rowCount()));
}

void TPlacePage::showUsedChannels() {
  // ColLine itself is not a channel and stays visible. Each column is set either way, so one
  // hidden by an earlier run returns when its channel is used. A hidden column is also left out of
  // the export.
  for (int column = PlaceOverviewModel::ColFirstChannel; column < PlaceOverviewModel::ColLine; ++column)
    m_table->setColumnHidden(column, !m_rows->ChannelUsed(column));
}

QString TPlacePage::SelectionText() const {
  return SelectedCellsText(*m_table);
}

bool TPlacePage::eventFilter(QObject *watched, QEvent *event) {
  // Ctrl+C copies the whole selection, not only the current cell.
  if (watched == m_table && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent *>(event) == QKeySequence::Copy) {
    QApplication::clipboard()->setText(SelectionText());
    // The event stops here; the table's own copy handling would otherwise replace the clipboard
    // text with the current cell.
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

QString TPlacePage::caption() const {
  // Midnight exists on each day in UTC, while a local clock change can skip it.
  TDateFilter period{true, QDateTime(From(), QTime(0, 0), Qt::UTC), QDateTime(To(), QTime(0, 0), Qt::UTC)};
  period.NormalizeToWholeDays();
  return m_title->text() + QStringLiteral(": ") + ReadingTableExport::PeriodText(period);
}

void TPlacePage::exportAs(TReadingTable::ExportFormat format) {
  // An empty path ends the export before anything is written.
  if (const QString path = TReadingTable::AskExportPath(this, format); !path.isEmpty())
    Export(format, path);
}

bool TPlacePage::Export(TReadingTable::ExportFormat format, const QString &path) {
  return TReadingTable::WriteLogged(path, [&] {
    // Takes sorting, column order and hidden columns as they are at this moment; while IsLoading
    // is true, only the rows computed so far are written.
    const ShownRows rows(*m_table);
    if (format == TReadingTable::ExportFormat::Csv)
      ReadingTableExport::WriteCsv(rows, caption(), path);
    else
      ReadingTableExport::WriteXlsx(rows, caption(), path);
  });
}
