#pragma once
// The statements of a place for a period in a preview window: the summary, then every meter's
// statement, prepared with a progress dialog; the preview's workbook has a sheet a statement.

#include <QDate>
#include <cstdint>

class QWidget;
class TCounterDB;
class TMeterTreeModel;

// `tree` holds every node. A missing template raises ReportError, the database DatabaseError.
void ShowPlaceReport(QWidget *parent, TCounterDB &db, const TMeterTreeModel &tree, int64_t placeId, const QDate &from,
                     const QDate &to);
