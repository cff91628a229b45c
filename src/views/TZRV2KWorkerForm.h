#pragma once
// The page of a heat calculator: owns the meter's read job, shows its status picture and what the
// running read has stored so far.

#include "TAbstructCounterForm.h"
#include "THeatCalculatorRead.h"

class QLabel;

class TZRV2KWorkerForm : public TAbstructCounterForm {
  Q_OBJECT
public:
  TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  void FirstBuildTree() override;
  void ReadData() override;
  void StopRead() override;
  bool IsReading() const override { return m_job.IsReading(); }
  THeatCalculatorRead &Job() { return m_job; }

private:
  void showProgress();

  THeatCalculatorRead m_job;
  QLabel *m_progress;
  int m_stored = 0;
};
