#pragma once
// Until the window has a report preview: the statement the page's report button asks for is
// written as a PDF into the database's folder.

#include "TZRV2KWorkerForm.h"

class TMeterTreeModel;

// The file of the statement: "report_<meter ID>_<first day>_<last day>.pdf" beside the database.
QString ReportFileBesideDatabase(const QString &databasePath, const THeatReportRequest &request);

// Prepares the statement and writes it; returns the file written, or nothing when the request has
// no period. A missing template raises ReportError (an empty file would look like a statement).
QString WriteReportBesideDatabase(const THeatReportRequest &request, TCounterDB &db, const QString &databasePath,
                                  const TMeterTreeModel *tree);
