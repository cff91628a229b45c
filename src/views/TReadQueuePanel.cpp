/*
 * Ties a read queue to its table, totals line and stop button, and supplies the job that reads a
 * meter. The queue gets startRead as its callback and reports back through signals, whose handlers
 * refresh the totals and the button's state. Jobs built here stay in m_ownJobs until a later
 * startRead finds them no longer reading.
 */
#include "TReadQueuePanel.h"

#include "ReadQueueModel.h"
#include "THeatCalculatorRead.h"
#include "TLanguageManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

TReadQueuePanel::TReadQueuePanel(std::function<TCounterDB *()> dataBase,
                                 std::function<THeatCalculatorRead *(int64_t meterId)> pageJob, QWidget *parent)
    : QWidget(parent), m_dataBase(std::move(dataBase)), m_pageJob(std::move(pageJob)),
      m_queue(std::make_unique<ReadQueue>([this](TCounterData &meter) { return startRead(meter); })),
      m_model(new ReadQueueModel(*m_queue, this)), m_totals(new QLabel(this)), m_stop(new QPushButton(this)),
      m_table(new QTableView(this)) {
  setObjectName(QStringLiteral("readQueue"));
  m_totals->setObjectName(QStringLiteral("readQueueTotals"));
  m_totals->setTextFormat(Qt::PlainText);
  m_stop->setObjectName(QStringLiteral("readQueueStop"));
  m_table->setObjectName(QStringLiteral("readQueueTable"));
  m_table->setModel(m_model);
  m_table->setSelectionMode(QAbstractItemView::NoSelection);
  m_table->verticalHeader()->hide();
  m_table->horizontalHeader()->setStretchLastSection(true);
  m_table->setWordWrap(false);
  auto *top = new QHBoxLayout;
  top->addWidget(m_totals, 1);
  top->addWidget(m_stop);
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addLayout(top);
  layout->addWidget(m_table, 1);
  connect(m_stop, &QPushButton::clicked, m_queue.get(), &ReadQueue::Stop);
  // Only a changed list refits the name column; entryChanged and finished refresh just the totals.
  connect(m_queue.get(), &ReadQueue::listChanged, this, [this] {
    m_table->resizeColumnToContents(ReadQueueModel::NameColumn);
    showTotals();
  });
  connect(m_queue.get(), &ReadQueue::entryChanged, this, &TReadQueuePanel::showTotals);
  connect(m_queue.get(), &ReadQueue::finished, this, &TReadQueuePanel::showTotals);
  SetLang();
}

// The queue's jobs are disconnected first, so that a job freed here reports to nobody.
TReadQueuePanel::~TReadQueuePanel() {
  m_queue.reset();
  m_ownJobs.clear();
}

THeatCalculatorRead *TReadQueuePanel::startRead(TCounterData &meter) {
  // Jobs whose read has ended (or never began) are done with.
  std::erase_if(m_ownJobs, [](const auto &job) { return !job->IsReading(); });
  // A page's job is returned as it is: it gets no time scale here, is not kept in m_ownJobs, and
  // its reloads are not passed on as meterChanged.
  if (THeatCalculatorRead *job = m_pageJob(meter.ID))
    return job;
  TCounterDB *db = m_dataBase();
  if (!db)
    return nullptr;
  auto job = std::make_unique<THeatCalculatorRead>(*db, &meter);
  job->SetTimeScale(m_timeScale);
  job->FirstBuild();
  // The handler keeps the address of meter, so the record must stay in place for as long as the
  // job can signal.
  connect(job.get(), &THeatCalculatorRead::meterReloaded, this,
          [this, record = &meter] { emit meterChanged(*record); });
  // The move empties job, hence the return through back(). Growth of the vector moves the
  // unique_ptrs, not the jobs, so pointers handed out earlier stay valid.
  m_ownJobs.push_back(std::move(job));
  return m_ownJobs.back().get();
}

void TReadQueuePanel::showTotals() {
  m_totals->setText(ReadQueueTotalsText(*m_queue));
  // At 0 pending the button is disabled, from 1 upwards it can be clicked.
  m_stop->setEnabled(m_queue->Count().Pending > 0);
}

void TReadQueuePanel::SetLang() {
  m_stop->setText(LanguageManager().Get(QStringLiteral("rqStop"), QStringLiteral("Остановить очередь")));
  m_stop->setToolTip(LanguageManager().Get(QStringLiteral("rqStopHint"),
                                           QStringLiteral("Дочитать текущий прибор и не начинать следующие")));
  m_model->Retranslate();
  showTotals();
}
