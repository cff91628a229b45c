#pragma once
// The read queue as the operator sees it: every queued heat calculator with its state, the totals,
// and Stop, which lets the meter being read finish and reads no further one. The panel owns the
// queue; a meter whose page is open is read by its page's job (so the page shows the read), any
// other by a job of the panel's own.

#include "ReadQueue.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QPushButton;
class QTableView;
class ReadQueueModel;
class TCounterDB;

class TReadQueuePanel : public QWidget {
  Q_OBJECT
public:
  // `dataBase` gives the open database (nullptr: none); `pageJob` the job of the meter's open page,
  // or nullptr when no page of it is open.
  TReadQueuePanel(std::function<TCounterDB *()> dataBase, std::function<THeatCalculatorRead *(int64_t meterId)> pageJob,
                  QWidget *parent = nullptr);
  ~TReadQueuePanel() override;

  ReadQueue &Queue() { return *m_queue; }
  ReadQueueModel &Model() { return *m_model; }
  const QLabel &TotalsLine() const { return *m_totals; }
  void SetLang();
  // Pauses of the panel's own reads are multiplied by this (tests).
  void SetTimeScale(double scale) { m_timeScale = scale; }

signals:
  // A read of the panel's own loaded the meter's stored row again.
  void meterChanged(const TCounterData &meter);

private:
  THeatCalculatorRead *startRead(TCounterData &meter);
  void showTotals();

  std::function<TCounterDB *()> m_dataBase;
  std::function<THeatCalculatorRead *(int64_t)> m_pageJob;
  std::vector<std::unique_ptr<THeatCalculatorRead>> m_ownJobs;
  double m_timeScale = 1.0;
  std::unique_ptr<ReadQueue> m_queue;
  ReadQueueModel *m_model;
  QLabel *m_totals;
  QPushButton *m_stop;
  QTableView *m_table;
};
