#pragma once
// The page of a heat calculator: owns the meter's read job, shows its status picture and what the
// running read has stored so far, and the stored readings of one table type as a grid or as
// charts, over the whole store or a period of whole days.

#include "HeatPageView.h"
#include "TAbstructCounterForm.h"
#include "TDateFilter.h"
#include "THeatCalculatorRead.h"

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QStackedLayout;
class QTabBar;
class TReadingChart;
class TReadingTable;
class TReadingTableModel;

// What the report button asks for: the statement of the page's meter over the filter's period,
// with the scheme names of the stored configuration.
struct THeatReportRequest {
  PCounterData Meter;
  bool Period = false;
  QString Scheme1, Scheme2;
  QDateTime From, To;
};

class TZRV2KWorkerForm : public TAbstructCounterForm {
  Q_OBJECT
public:
  TZRV2KWorkerForm(const TCounterData &meter, TCounterDB &db, QWidget *parent = nullptr);

  // Loads the column lists and the configuration, turns the filter on and shows the current values.
  void FirstBuildTree() override;
  void ReadData() override;
  void StopRead() override;
  bool IsReading() const override { return m_job.IsReading(); }
  void DelData(const QDate &delDate) override;
  void SetCWLang() override;
  THeatCalculatorRead &Job() { return m_job; }
  // Rebuilds the grid for the shown table type and the filter; with the filter on, the pickers
  // first move to whole days (00:00:00 and 23:59:59).
  void RefreshView();
  // The options changed: the grid's titles and texts and the chart follow without a new fetch.
  void RenameColumns();
  // What the page shows; setting it (after FirstBuildTree) loads the view once. A view without
  // its days keeps the period shown.
  THeatPageView View() const;
  void SetView(const THeatPageView &view);

signals:
  void reportRequested(const THeatReportRequest &request);

protected:
  void ShowMeter() override { showProgress(); }

private:
  // The page's own texts in the language in use.
  void setTexts();
  void createControls();
  QWidget *createFilterFrame();
  QWidget *createDisplayFrame();
  QWidget *createDataArea();
  void connectControls();
  void handleReadStarted();
  void handleRecordStored(uint16_t tableType);
  void handleMeterReloaded();
  void handleReadFinished();
  void handleClockAhead(const QDateTime &stamp);
  void handleFilterToggled(bool checked);
  void handleTabChanged(int index);
  void editColumnVisibility();
  void handleColumnResizeFinished(int column, int width);
  void handleStartReport();
  void showReportHint();
  void showProgress();

  THeatCalculatorRead m_job;
  TDateFilter m_filter;
  bool m_refreshing = false;
  int m_stored = 0;
  QDateTime m_clockAhead; // of a record the meter dated ahead of the clock in the last read
  uint16_t m_readTable = 0;

  QLabel *m_progress;
  QWidget *GroupBox1;
  QCheckBox *cbFilter;
  QLabel *Label1;
  QDateTimeEdit *dtS;
  QLabel *Label2;
  QDateTimeEdit *dtPO;
  QPushButton *StartReport;
  QWidget *RadioGroup1;
  QRadioButton *rbTable;
  QRadioButton *rbChart;
  QTabBar *tsDataChange;
  QStackedLayout *m_dataArea;
  TReadingTableModel *m_readings;
  TReadingTable *cTree;
  TReadingChart *chTree;
};
