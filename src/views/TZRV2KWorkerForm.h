#pragma once
// The page of a heat calculator: owns the meter's read job, shows its status picture and what the
// running read has stored so far, and the stored readings of one table type as a grid, over the
// whole store or a period of whole days.

#include "TAbstructCounterForm.h"
#include "TDateFilter.h"
#include "THeatCalculatorRead.h"

class QCheckBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QTabBar;
class TReadingTable;
class TReadingTableModel;

class TZRV2KWorkerForm : public TAbstructCounterForm {
  Q_OBJECT
public:
  static constexpr int PagePointSize = 8;

  TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  // Loads the column lists and the configuration, turns the filter on and shows the current values.
  void FirstBuildTree() override;
  void ReadData() override;
  void StopRead() override;
  bool IsReading() const override { return m_job.IsReading(); }
  THeatCalculatorRead &Job() { return m_job; }
  // Rebuilds the grid for the shown table type and the filter; with the filter on, the pickers
  // first move to whole days (00:00:00 and 23:59:59).
  void RefreshView();

private:
  void createControls();
  QGroupBox *createFilterFrame();
  QWidget *createDataArea();
  void connectControls();
  void handleReadFinished();
  void handleFilterToggled(bool checked);
  void handleTabChanged(int index);
  void handleHeaderClicked();
  void handleColumnResizeFinished(int column, int width);
  void showProgress();

  THeatCalculatorRead m_job;
  TDateFilter m_filter;
  bool m_refreshing = false;
  int m_stored = 0;

  QLabel *m_progress;
  QGroupBox *GroupBox1;
  QCheckBox *cbFilter;
  QLabel *Label1;
  QDateTimeEdit *dtS;
  QLabel *Label2;
  QDateTimeEdit *dtPO;
  QTabBar *tsDataChange;
  TReadingTableModel *m_readings;
  TReadingTable *cTree;
};
