/*
 * Builds the page of one heat calculator and keeps the read job, the controls and the stored
 * readings in step. Signals of m_job update the progress line and, when a read ends or the current
 * data change, load the view again. A change of the filter, a picker or the tab ends in
 * RefreshView, which reads the controls, has m_readings load and hands the result to the chart.
 * While m_refreshing is set, RefreshView returns at once, so code can move several controls and
 * load once. FirstBuildTree has to run before SetView.
 */
#include "TZRV2KWorkerForm.h"

#include "ChangeNotifier.h"
#include "ColumnModel.h"
#include "HeatSchemeNames.h"
#include "LanguageText.h"
#include "TMeterTreeModel.h"
#include "TReadingChart.h"
#include "TReadingTable.h"
#include "TReadingTableModel.h"
#include "TcbVisibles.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedLayout>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The pickers show the meters' zone-free wall-clock values as they are.
QDateTime wallClock(const QDateTimeEdit *picker) {
  // Labels the digits as UTC and converts nothing: 02:30 in the picker gives 02:30 UTC. UTC has no
  // daylight-saving gap, so no wall-clock hour turns invalid or moves.
  return QDateTime(picker->date(), picker->time(), Qt::UTC);
}

// Takes date and time out of the value and joins them again as local time, the picker's own. A UTC
// value set directly would be converted and shown shifted by the zone's offset.
void showWallClock(QDateTimeEdit *picker, const QDateTime &value) {
  picker->setDateTime(QDateTime(value.date(), value.time()));
}

QString tableTitle(uint16_t tableType) {
  switch (tableType) {
  case tblDays: return Lang("cwTAB2", "Дневные данные");
  case tblHours: return Lang("cwTAB3", "Почасовые данные");
  default: return Lang("cwTAB1", "Текущие данные");
  }
}

} // namespace

// m_job takes data() from the base class, which the language builds before any member. setTexts
// reads the job and writes to the controls, so it runs after both exist. The view is not loaded
// here but in FirstBuildTree.
TZRV2KWorkerForm::TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : TAbstructCounterForm(meter, db, parent), m_job(db, data()) {
  createControls();
  connectControls();
  setTexts();
  connect(&ChangeNotifier::Instance(), &ChangeNotifier::optionsChanged, this, &TZRV2KWorkerForm::RenameColumns);
}

void TZRV2KWorkerForm::createControls() {
  UsePageLook();
  m_progress = AddProgressLine();
  AddControl(createFilterFrame());
  SetBody(createDataArea());
}

QWidget *TZRV2KWorkerForm::createFilterFrame() {
  // Rows without a frame or title (the title is their tooltip) keep the header to the picture's height.
  GroupBox1 = new QWidget(this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  cbFilter = new QCheckBox(GroupBox1);
  cbFilter->setObjectName(QStringLiteral("cbFilter"));
  Label1 = new QLabel(GroupBox1);
  Label2 = new QLabel(GroupBox1);
  // The filter always covers whole days, so the pickers show days and leave room in the header.
  const QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // One reading of the clock serves both pickers, so the first period is a calendar month, such as
  // 15 March to 15 April. Where the earlier month lacks the day, addMonths takes its last one: 31
  // March gives 28 or 29 February.
  const QDateTime now = QDateTime::currentDateTime();
  dtS = new QDateTimeEdit(now.addMonths(-1), GroupBox1);
  dtS->setObjectName(QStringLiteral("dtS"));
  dtPO = new QDateTimeEdit(now, GroupBox1);
  dtPO->setObjectName(QStringLiteral("dtPO"));
  for (QDateTimeEdit *picker : {dtS, dtPO}) {
    picker->setDisplayFormat(format);
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
    // A narrow window squeezes the title beside the filter, never the dates.
    picker->setMinimumWidth(picker->sizeHint().width());
  }
  StartReport = new QPushButton(GroupBox1);
  StartReport->setObjectName(QStringLiteral("StartReport"));
  StartReport->setEnabled(false);
  auto *row = new QHBoxLayout(GroupBox1);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(cbFilter);
  row->addWidget(Label1);
  row->addWidget(dtS);
  row->addWidget(Label2);
  row->addWidget(dtPO);
  row->addWidget(StartReport);
  return GroupBox1;
}

QWidget *TZRV2KWorkerForm::createDisplayFrame() {
  RadioGroup1 = new QWidget(this);
  RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
  rbTable = new QRadioButton(RadioGroup1);
  rbTable->setObjectName(QStringLiteral("rbTable"));
  rbTable->setChecked(true);
  rbChart = new QRadioButton(RadioGroup1);
  rbChart->setObjectName(QStringLiteral("rbChart"));
  auto *row = new QHBoxLayout(RadioGroup1);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(rbTable);
  row->addWidget(rbChart);
  return RadioGroup1;
}

QWidget *TZRV2KWorkerForm::createDataArea() {
  auto *area = new QWidget(this);
  tsDataChange = new QTabBar(area);
  tsDataChange->setObjectName(QStringLiteral("tsDataChange"));
  tsDataChange->setExpanding(false);
  // The first tab added becomes current and emits currentChanged, which reaches no handler here
  // because connectControls runs later.
  for (int tab = 0; tab < 3; ++tab)
    tsDataChange->addTab(QString());
  m_readings = new TReadingTableModel(this);
  cTree = new TReadingTable(m_readings, area);
  cTree->setObjectName(QStringLiteral("cTree"));
  chTree = new TReadingChart(area);
  chTree->setObjectName(QStringLiteral("chTree"));
  m_dataArea = new QStackedLayout;
  // The order is a contract with the rbTable handler, which picks index 0 for the grid and 1 for
  // the chart.
  m_dataArea->addWidget(cTree);
  m_dataArea->addWidget(chTree);
  // The table or chart switch shares the row of the table types.
  auto *tabRow = new QHBoxLayout;
  tabRow->addWidget(tsDataChange, 0, Qt::AlignBottom);
  tabRow->addStretch(1);
  tabRow->addWidget(createDisplayFrame());
  auto *layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addLayout(tabRow);
  layout->addLayout(m_dataArea, 1);
  return area;
}

void TZRV2KWorkerForm::SetCWLang() {
  setTexts();
  // Column titles and chart legends name their fields in the language too.
  RenameColumns();
}

void TZRV2KWorkerForm::setTexts() {
  GroupBox1->setToolTip(Lang("cwFilter", " Выборка по дате ").trimmed());
  Label1->setText(Lang("cwFilterS", "Выборка с:"));
  Label2->setText(Lang("cwFilterPO", "по"));
  RadioGroup1->setToolTip(Lang("cwReflection", " Способ отображения ").trimmed());
  rbTable->setText(Lang("cwByWay", "В виде таблицы"));
  rbChart->setText(Lang("cwByChart", "В виде графиков"));
  StartReport->setText(Lang("cwReport", "Отчет"));
  showReportHint();
  // Tabs 0 to 2 stand for table types 1 to 3; handleTabChanged and SetView use the same shift of
  // one.
  for (int tab = 0; tab < 3; ++tab)
    tsDataChange->setTabText(tab, tableTitle(uint16_t(tab + 1)));
  showProgress();
}

// From here on a control set in code acts like a click by the operator, so SetView has to hold
// m_refreshing.
void TZRV2KWorkerForm::connectControls() {
  connect(&m_job.State(), &TReadingState::pictureChanged, this, &TZRV2KWorkerForm::ShowStatusPicture);
  connect(&m_job, &THeatCalculatorRead::readStarted, this, &TZRV2KWorkerForm::handleReadStarted);
  connect(&m_job, &THeatCalculatorRead::recordStored, this, &TZRV2KWorkerForm::handleRecordStored);
  connect(&m_job, &THeatCalculatorRead::currentDataChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(&m_job, &THeatCalculatorRead::meterReloaded, this, &TZRV2KWorkerForm::handleMeterReloaded);
  connect(&m_job, &THeatCalculatorRead::readFinished, this, &TZRV2KWorkerForm::handleReadFinished);
  connect(&m_job, &THeatCalculatorRead::clockAhead, this, &TZRV2KWorkerForm::handleClockAhead);
  connect(cbFilter, &QCheckBox::toggled, this, &TZRV2KWorkerForm::handleFilterToggled);
  connect(dtS, &QDateTimeEdit::dateTimeChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(dtPO, &QDateTimeEdit::dateTimeChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(StartReport, &QPushButton::clicked, this, &TZRV2KWorkerForm::handleStartReport);
  // The two buttons share a parent and exclude each other, so this one signal covers both: rbTable
  // unchecked means the chart is chosen.
  connect(rbTable, &QRadioButton::toggled, this,
          [this](bool checked) { m_dataArea->setCurrentIndex(checked ? 0 : 1); });
  connect(tsDataChange, &QTabBar::currentChanged, this, &TZRV2KWorkerForm::handleTabChanged);
  connect(cTree->horizontalHeader(), &QHeaderView::sectionClicked, this, &TZRV2KWorkerForm::editColumnVisibility);
  connect(chTree, &TReadingChart::visibilityRequested, this, &TZRV2KWorkerForm::editColumnVisibility);
  connect(cTree, &TReadingTable::columnResizeFinished, this, &TZRV2KWorkerForm::handleColumnResizeFinished);
}

// The first load comes from the last line: checking the filter fires toggled, whose handler calls
// RefreshView. FirstBuild goes first because that load asks the job for its columns.
void TZRV2KWorkerForm::FirstBuildTree() {
  m_job.FirstBuild();
  showProgress();
  cbFilter->setChecked(true);
}

void TZRV2KWorkerForm::ReadData() {
  m_job.ReadData();
}

void TZRV2KWorkerForm::StopRead() {
  m_job.StopRead();
}

void TZRV2KWorkerForm::DelData(const QDate &delDate) {
  TAbstructCounterForm::DelData(delDate);
  RefreshView();
}

void TZRV2KWorkerForm::RefreshView() {
  // Moving the pickers to whole days changes them, which must not start a second refresh.
  if (m_refreshing)
    return;
  // The guard clears the flag on every way out, exceptions included; a flag left set would stop
  // the page from refreshing for good.
  m_refreshing = true;
  const auto done = qScopeGuard([this] { m_refreshing = false; });
  m_filter.Enabled = cbFilter->isChecked();
  m_filter.From = wallClock(dtS);
  m_filter.To = wallClock(dtPO);
  // A choice of 5 to 7 May becomes 5 May 00:00:00 to 7 May 23:59:59, so the last day counts in
  // full.
  if (m_filter.Enabled) {
    m_filter.NormalizeToWholeDays();
    showWallClock(dtS, m_filter.From);
    showWallClock(dtPO, m_filter.To);
  }
  // The chart is drawn from what the grid has just loaded, even when the grid fails half-way.
  const auto drawChart = qScopeGuard([this] { chTree->ShowView(m_readings->View()); });
  // Scope guards run in reverse order: the chart is drawn while m_refreshing is still set, then
  // the flag falls.
  m_readings->RefreshView(DataBase(), FData, m_job.ShownTable(), m_job.ShownColumns(), m_filter);
}

void TZRV2KWorkerForm::RenameColumns() {
  m_readings->RenameColumns(FData.EType);
  // The chart follows the options too: its legend units, operating times and line styles.
  m_readings->RebuildSeries(DataBase(), FData.EType);
  chTree->ShowView(m_readings->View());
}

THeatPageView TZRV2KWorkerForm::View() const {
  return {rbChart->isChecked(), m_job.ShownTable(), cbFilter->isChecked(), dtS->date(), dtPO->date()};
}

void TZRV2KWorkerForm::SetView(const THeatPageView &view) {
  {
    // Each control would load the view again on its own.
    m_refreshing = true;
    const auto done = qScopeGuard([this] { m_refreshing = false; });
    (view.Chart ? rbChart : rbTable)->setChecked(true);
    // A stored type outside the range moves to the nearest valid one, so the index names an
    // existing tab. The tab's handler still runs and selects the table in the job; only its
    // refresh is held back.
    tsDataChange->setCurrentIndex(std::clamp<int>(view.Table, tblCurrent, tblHours) - 1);
    if (view.From.isValid() && view.To.isValid() && view.From <= view.To) {
      dtS->setDateTime(QDateTime(view.From, QTime(0, 0)));
      dtPO->setDateTime(QDateTime(view.To, QTime(23, 59, 59)));
    }
    cbFilter->setChecked(view.Period);
  }
  // The braces above end the guard first; with the flag still set this call would do nothing.
  RefreshView();
}

// Table 0 means that no record has come in yet, and showProgress then names no table.
void TZRV2KWorkerForm::handleReadStarted() {
  m_stored = 0;
  m_clockAhead = QDateTime();
  m_readTable = 0;
  showProgress();
}

void TZRV2KWorkerForm::handleRecordStored(uint16_t tableType) {
  ++m_stored;
  m_readTable = tableType;
  showProgress();
}

void TZRV2KWorkerForm::handleMeterReloaded() {
  showProgress();
  emit meterChanged(FData);
}

// readFinished goes out last because the window ties it to deleting a closed page and to starting
// the next queued meter; the page's own work is done by then.
void TZRV2KWorkerForm::handleReadFinished() {
  showProgress();
  RefreshView();
  emit readFinished();
}

void TZRV2KWorkerForm::handleClockAhead(const QDateTime &stamp) {
  m_clockAhead = stamp;
  showProgress();
}

void TZRV2KWorkerForm::handleFilterToggled(bool checked) {
  dtS->setEnabled(checked);
  dtPO->setEnabled(checked);
  StartReport->setEnabled(checked);
  showReportHint();
  RefreshView();
}

void TZRV2KWorkerForm::handleTabChanged(int index) {
  m_job.SelectTable(uint16_t(index + 1));
  RefreshView();
}

void TZRV2KWorkerForm::editColumnVisibility() {
  TcbVisibles dialog(this);
  dialog.FTType = m_job.ShownTable();
  dialog.Execute(m_job.ShownColumns());
  SaveColumnVisibilities(DataBase(), FData.ID, m_job.ShownTable(), m_job.ShownColumns());
  RefreshView();
}

void TZRV2KWorkerForm::handleColumnResizeFinished(int column, int width) {
  m_readings->StoreColumnWidth(DataBase(), column, width);
}

// The button works only with the filter on, and RefreshView has then moved both pickers to whole
// days, so the request covers full days.
void TZRV2KWorkerForm::handleStartReport() {
  const auto [scheme1, scheme2] = HeatSchemeNames(m_job.Config());
  emit reportRequested({data(), cbFilter->isChecked(), scheme1, scheme2, wallClock(dtS), wallClock(dtPO)});
}

// A greyed button says what it waits for.
void TZRV2KWorkerForm::showReportHint() {
  StartReport->setToolTip(StartReport->isEnabled()
                              ? Lang("cwReportHint", "Отчетная ведомость за потребленное тепло за выбранный период")
                              : Lang("cwReportNeedsPeriod", "Ведомость строится за период: включите выборку по дате"));
}

// Builds the whole line anew from the fields, so a caller changes its field first and then calls
// this. A LastRead in 1900 or earlier, such as 30.12.1899, counts as never read.
void TZRV2KWorkerForm::showProgress() {
  SetTitle(QLatin1Char('[') + Lang("ncZRV2KHeater", "ЗРВ-2К") + QStringLiteral("]   ") + CounterNodeText(FData));
  const QString lastRead = FData.LastRead.isValid() && FData.LastRead.date().year() > 1900
                               ? QLocale().toString(FData.LastRead, QLocale::ShortFormat)
                               : Lang("cwNeverRead", "ещё не читался");
  QString text = Lang("cwLastRead", "Последнее чтение:") + QLatin1Char(' ') + lastRead;
  if (m_job.IsReading() && m_readTable != 0)
    text += QStringLiteral("   ") + Lang("cwReadingTable", "Читаются:") + QLatin1Char(' ') + tableTitle(m_readTable);
  // After the read the count stays if anything was stored; a read that stored nothing drops it.
  if (m_job.IsReading() || m_stored > 0)
    text += QStringLiteral("   ") + Lang("cwStored", "Записей сохранено:") + QLatin1Char(' ') +
            QString::number(m_stored);
  // The warning stays until the next read, so that the operator sees it after the read too.
  if (m_clockAhead.isValid())
    text += QStringLiteral("   ") + Lang("cwClockAheadStatus", "Часы прибора спешат: запись от %1")
                                        .arg(QLocale().toString(m_clockAhead, QLocale::ShortFormat));
  m_progress->setText(text);
}
