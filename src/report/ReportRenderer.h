#pragma once
// Turns a template and its datasets into a prepared report: reads the data band's records (and
// only then the header datasets), stretches bands to their wrapped text and breaks pages, the
// page header repeated on every page and the page footer at the bottom of each.

#include "PreparedReport.h"
#include "ReportDataset.h"
#include "ReportProgress.h"
#include "ReportTemplate.h"

#include <QList>

class ReportRenderer {
public:
  // Throws ReportError when the template names a dataset that is not given, a field its dataset
  // does not declare, a total outside the data band's dataset, or page numbers in the data band.
  static PreparedReport prepare(const ReportTemplate &report, const QList<ReportDataset *> &datasets,
                                const ReportProgress &progress = {});
};
