#pragma once
// The reading table of a meter's page as files for other programs: a line naming the period,
// the titles of the visible columns, and each row with its values as numbers rounded as the grid
// shows them, its time as a time and its error words as the grid writes them.

#include "TDateFilter.h"

#include <QByteArray>
#include <QString>

class TReadingView;

namespace ReadingTableExport {

// "Выборка с … по …" for a period, "Все записи" without one.
QString PeriodText(const TDateFilter &period);

// Comma-separated, "." as the decimal point and times as yyyy-MM-dd HH:mm:ss whatever the
// locale, CR LF line ends, UTF-8 with a byte-order mark so that spreadsheets take the titles right.
QByteArray Csv(const TReadingView &view, const TDateFilter &period);
void WriteCsv(const TReadingView &view, const TDateFilter &period, const QString &path);

// One sheet: the period, the titles in bold (kept in view when scrolling), then the rows;
// numbers in the shown number format, times as date-times. Throws ReportError when it cannot write.
void WriteXlsx(const TReadingView &view, const TDateFilter &period, const QString &path);

} // namespace ReadingTableExport
