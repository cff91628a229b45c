#pragma once
// The stored readings of one meter for one table type and period, as the table and the chart of
// the meter's page show them: the grid columns with their titles, one record per row, the cell
// texts computed when asked, and the chart's series with their points. Widget-free; colours are
// 0xAARRGGBB values the widgets turn into their own.

#include "ColumnModel.h"
#include "CounterWrap.h"
#include "TChartSeries.h"
#include "TCounterData.h"
#include "TDateFilter.h"
#include "TFieldInfo.h"
#include "TZRV2KRealRec.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

class TCounterDB;

class TReadingView {
public:
  // A grid column: the position in the shown list of the item it shows, and its title. Not
  // the column's own number: the current values leave TRUN2 out, so the items after it sit one
  // column further left.
  struct Column {
    int ItemIndex;
    QString Title;
  };

  // The page's background and the fill of every second row (from the first row, counted 0).
  static constexpr uint32_t PageColor = 0xFFE1FAE4;
  static constexpr uint32_t OddRowColor = 0xFFDAEFF9;

  // Rebuilds columns, rows and chart for the meter's `list` of `tableType` (loading the list
  // when it is empty). With the filter on, its bounds are first widened to whole days. Database
  // errors pass to the caller; what was built up to them stays. The view reads and edits `list`
  // itself, which must therefore outlive it or the next RefreshView (the page owns both).
  void RefreshView(TCounterDB &db, const TCounterData &meter, uint16_t tableType, TFieldInfoCollection &list,
                   TDateFilter &filter);
  // The columns alone, without rows or chart, for a caller that reads the rows itself
  // (ReadingRowCursor) and asks for their cells with the Record... functions.
  void RefreshColumns(TCounterDB &db, const TCounterData &meter, uint16_t tableType, TFieldInfoCollection &list);
  void Clear();

  uint16_t TableType() const { return m_tableType; }
  int RowCount() const { return int(m_rows.size()); }
  int ColumnCount() const { return int(m_columns.size()); }
  const Column &ColumnAt(int column) const { return m_columns[size_t(column)]; }
  // The list item that grid column `column` shows.
  const TFieldInfo &ColumnItem(int column) const { return (*m_list)[ColumnAt(column).ItemIndex]; }
  // After the user resized a grid column: the item it shows takes the width, which is written
  // through at once. A database error passes to the caller with the item already changed.
  void StoreColumnWidth(TCounterDB &db, int column, int width);
  // Titles the columns again from their items, as the options (time unit) and the meter's
  // energy unit now stand; rows and widths stay.
  void RenameColumns(uint8_t energyUnit);
  // Makes the chart's series again from the loaded rows, with the line colours and widths now
  // stored and the options' units; the rows are not fetched again.
  void RebuildSeries(TCounterDB &db, uint8_t energyUnit);
  const TZRV2KRealRec &Row(int row) const { return m_rows[size_t(row)]; }
  // The background of a row: OddRowColor for odd rows, 0 (the widget's default) for the others.
  static uint32_t RowColor(int row) { return row % 2 ? OddRowColor : 0; }
  // The fill that marks a step that did not simply count, by its kind (0 for a plain count).
  static uint32_t StepColor(CounterStepKind kind);
  // A cell's fill: its step's colour when the step is flagged, else its row's.
  uint32_t CellColor(int row, int column) const;

  // A cell as its column holds it: a number in the column's shown unit (not yet rounded), the
  // record's time, the 16 error bits, or nothing for a damaged column (shown as a bare 0).
  using CellValue = std::variant<double, QDateTime, uint16_t, std::monostate>;
  CellValue CellValueAt(int row, int column) const;
  // The cell as the grid shows it, in the display locale.
  QString CellText(int row, int column) const;
  // The step a difference column shows in this row, in the column's shown unit, when it was a
  // roll-over, a restart or a decrease; nothing for a plain count and for every other cell.
  std::optional<TCounterStep> FlaggedStepAt(int row, int column) const;
  // What the operator reads of that step (the grid's tooltip, the chart's mark); "" when none.
  QString StepNote(int row, int column) const;
  static QString StepNote(const TCounterStep &step);
  // The same for a record that is not loaded, after `previous` (null for the first row).
  CellValue RecordCellValue(int column, const TZRV2KRealRec &record, const TZRV2KRealRec *previous) const;
  QString RecordCellText(int column, const TZRV2KRealRec &record, const TZRV2KRealRec *previous) const;
  std::optional<TCounterStep> RecordFlaggedStep(int column, const TZRV2KRealRec &record,
                                                const TZRV2KRealRec *previous) const;
  QString RecordStepNote(int column, const TZRV2KRealRec &record, const TZRV2KRealRec *previous) const;

  const QString &ChartTitle() const { return m_chartTitle; }
  const std::vector<TChartSeries> &Series() const { return m_series; }

  // The value rounded to the configured decimals (ties to even), thousands grouped.
  static QString FormatValue(double value);
  // V1 less V2, each in its column's shown unit.
  double Balance(const TZRV2KRealRec &record) const;
  // The 16 bits, the most significant first.
  static QString ErrorBits(uint16_t value);
  // The error word as the grid and the chart show it: "0x" and four hex digits.
  static QString ErrorWord(uint16_t value);
  // A stored colour (0x00BBGGRR) as 0xAARRGGBB; `fallback` for system colours and other values
  // outside the 24-bit range.
  static uint32_t ColorFromStored(int64_t stored, uint32_t fallback);
  // The colour of series number `index` when no line style is stored for it.
  static uint32_t DefaultSeriesColor(int index);

private:
  QString columnTitle(const TFieldInfo &item, uint8_t energyUnit) const;
  // The loaded row before `row`; null for the first.
  const TZRV2KRealRec *previousRow(int row) const { return row > 0 ? &m_rows[size_t(row - 1)] : nullptr; }
  // The series of every visible value column, or of one grid column.
  void addSeries(TCounterDB &db, uint8_t energyUnit);
  void addSeries(TCounterDB &db, int column, uint8_t energyUnit);
  // The points of every loaded row, or of the loaded row `row` (counted from 0), in every series.
  void addPoints();
  void addPoints(size_t row);
  // The computed column's number for the rows r and p (p = the previous row, r itself first).
  double computedValue(const TFieldInfo &item, const TZRV2KRealRec &r, const TZRV2KRealRec &p) const;
  // The counter step of a difference column from p to r in its shown unit; nothing for the
  // other computed columns.
  std::optional<TCounterStep> counterStep(const TFieldInfo &item, const TZRV2KRealRec &r, const TZRV2KRealRec &p) const;

  TFieldInfoCollection *m_list = nullptr;
  int64_t m_meterId = 0;
  uint16_t m_tableType = 0;
  TUnitCodes m_unitCodes;
  std::vector<Column> m_columns;
  std::vector<TZRV2KRealRec> m_rows;
  QString m_chartTitle;
  std::vector<TChartSeries> m_series;
};
