#include "TZRV2KWorkerForm.h"

#include "ColumnModel.h"
#include "LanguageText.h"
#include "TMeterTreeModel.h"
#include "TReadingTable.h"
#include "TReadingTableModel.h"
#include "TReadingView.h"
#include "TcbVisibles.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

// The pickers show the meters' zone-free wall-clock values as they are.
QDateTime wallClock(const QDateTimeEdit *picker) { return QDateTime(picker->date(), picker->time(), Qt::UTC); }

void showWallClock(QDateTimeEdit *picker, const QDateTime &value) {
  picker->setDateTime(QDateTime(value.date(), value.time()));
}

} // namespace

TZRV2KWorkerForm::TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : TAbstructCounterForm(meter, db, parent), m_job(db, data()) {
  createControls();
  connectControls();
}

void TZRV2KWorkerForm::createControls() {
  QPalette background = palette();
  background.setColor(QPalette::Window, QColor::fromRgba(TReadingView::PageColor));
  setPalette(background);
  setAutoFillBackground(true);
  // The stored column widths were chosen for texts of this size.
  QFont small = font();
  small.setPointSize(PagePointSize);
  setFont(small);

  m_progress = new QLabel(this);
  m_progress->setObjectName(QStringLiteral("progress"));
  m_progress->setWordWrap(true);
  AddToHeader(m_progress);
  AddBesideHeader(createFilterFrame());
  SetBody(createDataArea());
}

QGroupBox *TZRV2KWorkerForm::createFilterFrame() {
  GroupBox1 = new QGroupBox(Lang("cwFilter", " Выборка по дате "), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  cbFilter = new QCheckBox(GroupBox1);
  cbFilter->setObjectName(QStringLiteral("cbFilter"));
  Label1 = new QLabel(Lang("cwFilterS", "Выборка с:"), GroupBox1);
  Label2 = new QLabel(Lang("cwFilterPO", "по"), GroupBox1);
  const QString format = QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm:ss");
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
  auto *row = new QHBoxLayout(GroupBox1);
  row->addWidget(cbFilter);
  row->addWidget(Label1);
  row->addWidget(dtS);
  row->addWidget(Label2);
  row->addWidget(dtPO);
  return GroupBox1;
}

QWidget *TZRV2KWorkerForm::createDataArea() {
  auto *area = new QWidget(this);
  tsDataChange = new QTabBar(area);
  tsDataChange->setObjectName(QStringLiteral("tsDataChange"));
  tsDataChange->setExpanding(false);
  tsDataChange->addTab(Lang("cwTAB1", "Текущие данные"));
  tsDataChange->addTab(Lang("cwTAB2", "Дневные данные"));
  tsDataChange->addTab(Lang("cwTAB3", "Почасовые данные"));
  m_readings = new TReadingTableModel(this);
  cTree = new TReadingTable(m_readings, area);
  cTree->setObjectName(QStringLiteral("cTree"));
  auto *layout = new QVBoxLayout(area);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tsDataChange);
  layout->addWidget(cTree, 1);
  return area;
}

void TZRV2KWorkerForm::connectControls() {
  connect(&m_job.State(), &TReadingState::pictureChanged, this, &TZRV2KWorkerForm::ShowStatusPicture);
  connect(&m_job, &THeatCalculatorRead::readStarted, this, [this] {
    m_stored = 0;
    showProgress();
  });
  connect(&m_job, &THeatCalculatorRead::recordStored, this, [this] {
    ++m_stored;
    showProgress();
  });
  connect(&m_job, &THeatCalculatorRead::currentDataChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(&m_job, &THeatCalculatorRead::readFinished, this, &TZRV2KWorkerForm::handleReadFinished);
  connect(cbFilter, &QCheckBox::toggled, this, &TZRV2KWorkerForm::handleFilterToggled);
  connect(dtS, &QDateTimeEdit::dateTimeChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(dtPO, &QDateTimeEdit::dateTimeChanged, this, &TZRV2KWorkerForm::RefreshView);
  connect(tsDataChange, &QTabBar::currentChanged, this, &TZRV2KWorkerForm::handleTabChanged);
  connect(cTree->horizontalHeader(), &QHeaderView::sectionClicked, this, &TZRV2KWorkerForm::handleHeaderClicked);
  connect(cTree, &TReadingTable::columnResizeFinished, this, &TZRV2KWorkerForm::handleColumnResizeFinished);
}

void TZRV2KWorkerForm::FirstBuildTree() {
  m_job.FirstBuild();
  showProgress();
  cbFilter->setChecked(true);
}

void TZRV2KWorkerForm::ReadData() { m_job.ReadData(); }

void TZRV2KWorkerForm::StopRead() { m_job.StopRead(); }

void TZRV2KWorkerForm::RefreshView() {
  // Moving the pickers to whole days changes them, which must not start a second refresh.
  if (m_refreshing)
    return;
  m_refreshing = true;
  const auto done = qScopeGuard([this] { m_refreshing = false; });
  m_filter.Enabled = cbFilter->isChecked();
  m_filter.From = wallClock(dtS);
  m_filter.To = wallClock(dtPO);
  if (m_filter.Enabled) {
    m_filter.NormalizeToWholeDays();
    showWallClock(dtS, m_filter.From);
    showWallClock(dtPO, m_filter.To);
  }
  m_readings->RefreshView(DataBase(), FData, m_job.ShownTable(), m_job.ShownColumns(), m_filter);
}

void TZRV2KWorkerForm::handleReadFinished() {
  showProgress();
  RefreshView();
  emit readFinished();
}

void TZRV2KWorkerForm::handleFilterToggled(bool checked) {
  dtS->setEnabled(checked);
  dtPO->setEnabled(checked);
  RefreshView();
}

void TZRV2KWorkerForm::handleTabChanged(int index) {
  m_job.SelectTable(uint16_t(index + 1));
  RefreshView();
}

void TZRV2KWorkerForm::handleHeaderClicked() {
  TcbVisibles dialog(this);
  dialog.FTType = m_job.ShownTable();
  dialog.Execute(m_job.ShownColumns());
  SaveColumnVisibilities(DataBase(), FData.ID, m_job.ShownTable(), m_job.ShownColumns());
  RefreshView();
}

void TZRV2KWorkerForm::handleColumnResizeFinished(int column, int width) {
  m_readings->StoreColumnWidth(DataBase(), column, width);
}

void TZRV2KWorkerForm::showProgress() {
  SetTitle(QLatin1Char('[') + Lang("ncZRV2KHeater", "ЗРВ-2К") + QStringLiteral("]   ") + CounterNodeText(FData));
  const QString lastRead = FData.LastRead.isValid() && FData.LastRead.date().year() > 1900
                               ? QLocale().toString(FData.LastRead, QLocale::ShortFormat)
                               : Lang("cwNeverRead", "ещё не читался");
  QString text = Lang("cwLastRead", "Последнее чтение:") + QLatin1Char(' ') + lastRead;
  if (m_job.IsReading() || m_stored > 0)
    text += QStringLiteral("\n") + Lang("cwStored", "Записей сохранено:") + QLatin1Char(' ') + QString::number(m_stored);
  m_progress->setText(text);
}
