/*
 * Shows a collector job and passes the operator's wishes on to it. Requests go down through
 * ReadData, WriteInfo and ReplayDump; the job answers by signals, whose handlers keep three
 * figures (dump bytes, current meter, stored records) and let showProgress build the progress line
 * from them. The tree displays the job's own dump model, so the page holds no copy of the dumps.
 */
#include "TcReader.h"

#include "LanguageText.h"
#include "TMeterTreeModel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// More digits than the collector's depth can hold are of no use.
constexpr int DepthDigits = 6;
constexpr int DepthEditWidth = 41;

} // namespace

// The order matters: connectControls needs the button, tree and action that createControls makes,
// and SetCWLang writes into the labels and the progress line.
TcReader::TcReader(const TCounterData &meter, TCounterDB &db, QWidget *parent)
    : TAbstructCounterForm(meter, db, parent), m_job(db, data()) {
  createControls();
  connectControls();
  SetCWLang();
}

void TcReader::createControls() {
  UsePageLook();
  m_progress = AddProgressLine();
  createSettings();
  SetBody(createDumpTree());
}

void TcReader::createSettings() {
  auto *settings = new QWidget(this);
  Label1 = new QLabel(settings);
  cbClear = new QCheckBox(settings);
  cbClear->setObjectName(QStringLiteral("cbClear"));
  Label2 = new QLabel(settings);
  cDays = new QLineEdit(settings);
  cDays->setObjectName(QStringLiteral("cDays"));
  // The pattern accepts an empty field and at most 999999, which fits an int, so toInt in
  // WriteInfo cannot overflow on typed digits.
  cDays->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(DepthDigits)), cDays));
  cDays->setFixedWidth(DepthEditWidth);
  WriteData = new QPushButton(settings);
  WriteData->setObjectName(QStringLiteral("WriteData"));
  auto *grid = new QGridLayout(settings);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(cbClear, 0, 1);
  grid->addWidget(Label2, 1, 0);
  grid->addWidget(cDays, 1, 1);
  grid->addWidget(WriteData, 0, 2, 2, 1, Qt::AlignVCenter);
  AddControl(settings);
}

QWidget *TcReader::createDumpTree() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  QPalette window = Panel1->palette();
  // The panel takes the background colour of item views, so the frameless tree and the panel
  // around it look like one surface.
  window.setColor(QPalette::Window, window.color(QPalette::Base));
  Panel1->setPalette(window);
  Panel1->setAutoFillBackground(true);
  crTree = new QTreeView(Panel1);
  crTree->setObjectName(QStringLiteral("crTree"));
  // The model lists the newest dump first: the one the operator has just read.
  crTree->setModel(&m_job.DumpTree());
  crTree->setFrameShape(QFrame::NoFrame);
  crTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  crTree->setExpandsOnDoubleClick(true);
  crTree->setContextMenuPolicy(Qt::CustomContextMenu);
  // One unnamed column: a header would only show its number.
  crTree->setHeaderHidden(true);
  // The tree owns the action; the menu built at each right click only borrows it, so the action
  // and its connection outlive the menu.
  ReplayAgain = new QAction(crTree);
  ReplayAgain->setObjectName(QStringLiteral("ReplayAgain"));
  auto *layout = new QVBoxLayout(Panel1);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(crTree);
  return Panel1;
}

// Everything with words in it is set again here, the progress line included, since its text is put
// together from translated pieces.
void TcReader::SetCWLang() {
  SetTitle(QStringLiteral("[VA-4]   ") + CounterNodeText(FData));
  Label1->setText(Lang("crClearLabel", "Стереть данные в приборе"));
  Label2->setText(Lang("crDepthLabel", "Задать глубину чтения в записях"));
  WriteData->setText(Lang("crWriteData", "Записать в прибор"));
  ReplayAgain->setText(Lang("crReplayAgain", "Обработать дамп заново"));
  m_job.DumpTree().SetLang();
  showProgress();
}

// The size of a stored dump goes through the same handler as running progress, so the line ends on
// the stored size. The end of a write is passed straight on as readFinished, without
// handleReadFinished, so it neither changes the progress line nor expands the tree.
void TcReader::connectControls() {
  connect(&m_job.State(), &TReadingState::pictureChanged, this, &TcReader::ShowStatusPicture);
  connect(&m_job, &TCollectorJob::readStarted, this, &TcReader::handleReadStarted);
  connect(&m_job, &TCollectorJob::dumpProgress, this, &TcReader::handleDumpProgress);
  connect(&m_job, &TCollectorJob::dumpStored, this, [this](int64_t, qint64 size) { handleDumpProgress(size); });
  connect(&m_job, &TCollectorJob::meterStarted, this, &TcReader::handleMeterStarted);
  connect(&m_job, &TCollectorJob::recordStored, this, &TcReader::handleRecordStored);
  connect(&m_job, &TCollectorJob::meterTreeChanged, this, &TcReader::meterTreeChanged);
  connect(&m_job, &TCollectorJob::readFinished, this, &TcReader::handleReadFinished);
  connect(&m_job, &TCollectorJob::writeFinished, this, &TcReader::readFinished);
  connect(WriteData, &QPushButton::clicked, this, &TcReader::WriteInfo);
  connect(crTree, &QWidget::customContextMenuRequested, this, &TcReader::handleTreeContextMenu);
  connect(ReplayAgain, &QAction::triggered, this, &TcReader::handleReplayAgain);
}

void TcReader::FirstBuildTree() {
  m_job.FirstBuildTree();
}

void TcReader::ReadData() {
  m_job.ReadData();
}

void TcReader::StopRead() {
  m_job.StopRead();
}

// IsReading counts a replay as well as a collection, so closing asks the job to end both.
void TcReader::StopBeforeClose() {
  m_job.StopRead();
  m_job.CancelReplay();
}

void TcReader::WriteInfo() {
  // An empty depth is sent as 0, and the field shows that 0 before any question is asked.
  if (cDays->text().isEmpty())
    cDays->setText(QStringLiteral("0"));
  const bool clear = cbClear->isChecked();
  // Erased data cannot be read again: nothing is sent unless the operator means it.
  if (clear && !confirmErase())
    return;
  m_job.WriteInfo(clear, cDays->text().toInt());
}

// Only Yes returns true; closing the box or pressing Escape counts as No.
bool TcReader::confirmErase() {
  // Enter answers No: a key pressed out of habit must not lose data that was not read.
  return QMessageBox::question(this, Lang("crEraseTitle", "Стирание данных"),
                               Lang("crEraseConfirm", "Стереть все данные в памяти накопителя? Непрочитанные "
                                                      "данные будут потеряны."),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void TcReader::ReplayDump(int64_t bid) {
  m_job.ReplayDump(bid);
}

// Clears the figures of the previous run. handleMeterStarted leaves m_stored alone, so the count
// runs on over all meters until the next readStarted.
void TcReader::handleReadStarted() {
  m_dumpBytes = 0;
  m_meterNumber.clear();
  m_stored = 0;
  showProgress();
}

void TcReader::handleDumpProgress(qint64 bytes) {
  m_dumpBytes = bytes;
  showProgress();
}

void TcReader::handleMeterStarted(const QString &number) {
  m_meterNumber = number;
  showProgress();
}

void TcReader::handleRecordStored() {
  ++m_stored;
  showProgress();
}

// Only the meter number goes: the byte and record totals stay readable after the end. The page is
// brought up to date before the signal, so its receivers find it finished.
void TcReader::handleReadFinished() {
  m_meterNumber.clear();
  showProgress();
  crTree->expandAll();
  emit readFinished();
}

void TcReader::handleTreeContextMenu(const QPoint &at) {
  const QModelIndex index = crTree->indexAt(at);
  // A click below the last row hits no node and opens no menu.
  if (!index.isValid())
    return;
  // handleReplayAgain takes the dump from the current index, so the clicked node has to become
  // current before the menu opens.
  crTree->setCurrentIndex(index);
  ReplayAgain->setEnabled(!IsReading());
  QMenu menu;
  menu.addAction(ReplayAgain);
  // The position is relative to the viewport, not to the tree's outer frame, so it is mapped from
  // there.
  menu.exec(crTree->viewport()->mapToGlobal(at));
}

void TcReader::handleReplayAgain() {
  const QModelIndex index = crTree->currentIndex();
  if (index.isValid())
    ReplayDump(index.data(TDumpTreeModel::BidRole).toLongLong());
}

// Each part appears only when it has something to say. With 2048 bytes, meter 17 and 3 records all
// three stand in a row, three spaces apart; while a run is on the record count shows even at 0,
// and an idle page that has done nothing yet shows an empty line.
void TcReader::showProgress() {
  QStringList parts;
  if (m_dumpBytes > 0)
    parts << Lang("crDumpBytes", "Прочитано байт дампа:") + QLatin1Char(' ') + QString::number(m_dumpBytes);
  if (!m_meterNumber.isEmpty())
    parts << Lang("crReplayMeter", "Обрабатывается прибор") + QStringLiteral(" [") + m_meterNumber + QLatin1Char(']');
  if (IsReading() || m_stored > 0)
    parts << Lang("cwStored", "Записей сохранено:") + QLatin1Char(' ') + QString::number(m_stored);
  m_progress->setText(parts.join(QStringLiteral("   ")));
}
