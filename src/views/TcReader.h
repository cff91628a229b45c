#pragma once
// The page of a data collector: owns the collector's job, reads the collector's memory and replays
// the dump into its heat calculators with the blinking status picture and the progress of the
// transfer and replay, runs the collector's write run (reading depth, erase), and lists the stored
// dumps with their heat calculators, each dump replayable again.

#include "TAbstructCounterForm.h"
#include "TCollectorJob.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeView;

class TcReader : public TAbstructCounterForm {
  Q_OBJECT
public:
  TcReader(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  void FirstBuildTree() override;
  void ReadData() override;
  void StopRead() override;
  void StopBeforeClose() override;
  bool IsReading() const override { return m_job.IsCollecting() || m_job.IsReplaying(); }
  void SetCWLang() override;
  // Sends the depth of cDays and, after the operator confirms it, the erase of cbClear.
  void WriteInfo();
  // Replays the stored dump again, as the operator does after fixing a meter's settings.
  void ReplayDump(int64_t bid);
  TCollectorJob &Job() { return m_job; }

signals:
  // Heat calculators were added to the meter tree by a replay.
  void meterTreeChanged();

private:
  void createControls();
  void createSettings();
  QWidget *createDumpTree();
  void connectControls();
  void handleReadStarted();
  void handleDumpProgress(qint64 bytes);
  void handleMeterStarted(const QString &number);
  void handleRecordStored();
  void handleReadFinished();
  void handleTreeContextMenu(const QPoint &at);
  void handleReplayAgain();
  bool confirmErase();
  void showProgress();

  TCollectorJob m_job;
  qint64 m_dumpBytes = 0;
  QString m_meterNumber;
  int m_stored = 0;

  QLabel *m_progress;
  QLabel *Label1;
  QCheckBox *cbClear;
  QLabel *Label2;
  QLineEdit *cDays;
  QPushButton *WriteData;
  QWidget *Panel1;
  QTreeView *crTree;
  QAction *ReplayAgain;
};
