#pragma once
// Tables as files for other programs: a line naming what the table covers, the titles of its
// columns, and each row with its numbers as numbers, its times as times and the rest as text.
// A meter's reading table is written with its values rounded as the grid shows them and its error
// words as the grid writes them.

#include "TDateFilter.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>
#include <variant>

class TReadingView;

namespace ReadingTableExport {

// A table to write, cell by cell. Numbers are written as given (rounding is the grid's to do).
class Grid {
public:
  using Cell = std::variant<std::monostate, QString, double, int64_t, QDateTime>;
  virtual ~Grid() = default;
  virtual int ColumnCount() const = 0;
  virtual QString Title(int column) const = 0;
  virtual int RowCount() const = 0;
  virtual Cell Value(int row, int column) const = 0;
  // Times as dates alone.
  virtual bool DatesOnly() const { return false; }
  // A column's width in a workbook, in characters: the first (the time) wider than the numbers.
  virtual double WorkbookWidth(int column) const { return column == 0 ? 20 : 14; }
};

// "Выборка с … по …" for a period, "Все записи" without one.
QString PeriodText(const TDateFilter &period);

// Comma-separated, "." as the decimal point and times as yyyy-MM-dd HH:mm:ss whatever the
// locale, CR LF line ends, UTF-8 with a byte-order mark so that spreadsheets take the titles right.
QByteArray Csv(const Grid &grid, const QString &caption);
void WriteCsv(const Grid &grid, const QString &caption, const QString &path);
// One sheet: the caption, the titles in bold (kept in view when scrolling), then the rows;
// numbers in the shown number format, times as date-times. Throws ReportError when it cannot write.
void WriteXlsx(const Grid &grid, const QString &caption, const QString &path);

// The visible columns of a meter's reading table over its period.
QByteArray Csv(const TReadingView &view, const TDateFilter &period);
void WriteCsv(const TReadingView &view, const TDateFilter &period, const QString &path);
void WriteXlsx(const TReadingView &view, const TDateFilter &period, const QString &path);

} // namespace ReadingTableExport
