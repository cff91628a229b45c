#pragma once
// A report's two datasets as plain text, for template authors and for checking the numbers: the
// header's fields in the order it declares them, one "NAME<TAB>value" line each, then a line of
// the rows' field names and one tab-separated line per row.

#include <QTextStream>

class ReportDataset;

// Reads every row before the header, as the renderer does: the header's readings at the end of
// the period are known only once the rows have been read. Values are written as the datasets
// give them: fractions unformatted, date-times as ISO 8601, an unset value as nothing.
void WriteReportDatasets(ReportDataset &header, ReportDataset &rows, QTextStream &out);
